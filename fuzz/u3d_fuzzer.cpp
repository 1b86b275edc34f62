// Takes the input as a U3D file: loads it through the 3D helper's reader, then walks every
// palette entry of the scene with its getters, parents and children, view layers and render
// passes. Any engine error is an acceptable answer to the input; a crash, hang, sanitizer
// report or unbounded memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/media/u3d/decoders.h"
#include "engine/media/u3d/file_reader.h"
#include "engine/media/u3d/line_set_decoder.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using TQ::Fuzz::Step;

namespace {

void WalkNode(U3D::IGroupNode* node) {
  U3D::Matrix4 m;
  for (uint32_t i = 0; i < node->GetParentCount(); ++i) {
    node->GetParent(i)->GetName();
    node->GetParentTransform(i, m);
  }
  for (uint32_t i = 0; i < node->GetChildCount(); ++i) node->GetChild(i)->GetNodeType();
  if (auto* view = dynamic_cast<U3D::CViewNode*>(node)) {
    for (uint32_t i = 0; i < view->GetBackdropCount(); ++i) view->GetBackdrop(i)->GetTextureName();
    for (uint32_t i = 0; i < view->GetOverlayCount(); ++i) view->GetOverlay(i)->GetBlend();
    view->GetViewport();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  input->Write(data, static_cast<uint32_t>(size));
  input->Rewind();
  U3D::CFileReader reader;
  Step([&] { reader.LoadScene(input.Get()); });
  U3D::CSceneGraph* scene = reader.GetSceneGraph();
  if (!scene) return 0;
  for (uint32_t k = 0; k < U3D::CSceneGraph::kPaletteCount; ++k) {
    U3D::CPalette* palette = scene->GetPalette(k);
    for (uint32_t i = 0; i < palette->GetCount(); ++i) {
      palette->GetNameAt(i);
      IRefObject* object = palette->PeekAt(i);
      if (!object) continue;
      if (auto* node = dynamic_cast<U3D::IGroupNode*>(object)) WalkNode(node);
      if (auto* view = dynamic_cast<U3D::CViewResource*>(object))
        for (uint32_t p = 0; p < view->GetPassCount(); ++p) view->GetPass(p)->GetFogFar();
    }
  }
  // The line sets decoded so far, with their links.
  U3D::CPalette* models = reader.GetPalette(1);
  for (uint32_t i = 0; i < models->GetCount(); ++i) {
    auto* chain = static_cast<U3D::CDecoderChain*>(models->PeekAt(i));
    if (!chain) continue;
    auto* lines = dynamic_cast<U3D::CLineSetDecoder*>(chain->GetAt(0));
    if (!lines || !lines->GetGeometry()) continue;
    const uint32_t positions = lines->GetGeometry()->GetCounts().positions;
    for (uint32_t p = 0; p < positions && p < 64; ++p) Step([&] { lines->GetJoinedAt(p); });
  }
  return 0;
}
