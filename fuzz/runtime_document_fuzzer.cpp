// Loads arbitrary bytes through the public PDF document class and walks what its surface reaches:
// the file name and save state, the linearization queries, every revision, a full and an
// incremental save, a combine into a second document, and Close. Any failure the boundary
// reports as an HRESULT is an acceptable answer; a crash, hang, sanitizer report or unbounded
// memory is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_properties.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/pdf/document_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/boundary_guard.h"

using namespace TQ;

namespace {

Platform::CRuntimePtr<UWP::SequentialStream> StreamOf(const uint8_t* data, size_t size) {
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  if (size) memory->Write(data, static_cast<uint32_t>(size));
  memory->Rewind();
  return UWP::SequentialStream::Create(ISmartPtr<IStream>(memory.Get()));
}

Platform::CRuntimePtr<UWP::SequentialStream> EmptyStream() { return StreamOf(nullptr, 0); }

// Runs one member; a failure at the boundary ends only that member.
template <class Call>
void Try(Call call) {
  try {
    call();
  } catch (const Platform::CRuntimeException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (16u << 20)) return 0;
  auto doc = UWP::PDF::MakeDocument(ISmartPtr<PDF::IDocumentEx>(PDF::CDoc::CreateNew().Get()));
  auto input = StreamOf(data, size);
  Try([&] { doc->LoadLinearized(input.Get(), 1); });
  Try([&] { doc->LoadLinearized(input.Get(), 2); });
  bool loaded = false;
  Try([&] {
    doc->Load(input.Get());
    loaded = true;
  });
  if (!loaded) Try([&] { doc->LoadLinearized(StreamOf(data, size).Get(), 0); });
  doc->GetFileName();
  doc->GetCanSaveIncremental();
  int32_t revisions = 0;
  Try([&] {
    revisions = Platform::Guarded(doc.Get(), [&] {
      return doc->GetImplementation()->GetEngine()->GetDocProperties()->GetRevisionCount();
    });
  });
  for (int32_t revision = revisions - 1; revision >= 0 && revision >= revisions - 8; --revision)
    Try([&] { doc->SelectRevision(static_cast<uint32_t>(revision)); });
  Try([&] { doc->Save(EmptyStream().Get()); });
  Try([&] { doc->SaveIncremental(EmptyStream().Get()); });
  // The loaded document as a combine source: every page it has, stopped after a few.
  auto target = UWP::PDF::MakeDocument(ISmartPtr<PDF::IDocumentEx>(PDF::CDoc::CreateNew().Get()));
  target->AddCombineStatus([](uint32_t index, uint32_t) { return index < 4; });
  Try([&] {
    target->BeginCombine(doc.Get(), 0);
    target->CombineAll(0, 0xFFFFFFFFu);
  });
  Try([&] { target->EndCombine(); });
  Try([&] { target->Save(EmptyStream().Get()); });
  doc->CloseDocument();
  return 0;
}
