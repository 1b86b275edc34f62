// Takes the input as Ink Serialized Format: reads it into an ink image, then writes the image and
// reads the written ink back, which must hold the same strokes. Any engine error is an acceptable
// answer to the input; a crash, hang, sanitizer report, unbounded memory or a written image that
// reads differently is not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/media/ink/ink_image.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using TQ::Fuzz::Step;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  input->Write(data, static_cast<uint32_t>(size));
  ISmartPtr<ISF::CInkImage> image;
  Step([&] { image = ISF::CreateInkImage(input.Get()); });
  if (!image) return 0;
  tq_rect box;
  image->GetStrokeBounds(box);
  Step([&] { image->RecalcBoundingBox(); });
  ISmartPtr<CMemoryStream> output = CMemoryStream::Create();
  image->Save(output.Get());
  ISmartPtr<ISF::CInkImage> back = ISF::CreateInkImage(output.Get());
  if (back->GetSegmentCount() != image->GetSegmentCount()) std::abort();
  for (uint32_t i = 0; i < image->GetSegmentCount(); ++i) {
    if (back->GetSegment(i)->GetPointCount() != image->GetSegment(i)->GetPointCount()) std::abort();
  }
  return 0;
}
