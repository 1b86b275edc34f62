// Image files from arbitrary bytes through the imaging library's reading side: the file's
// information, the decoded chain of frames, and the first frame for drawing. An engine error is an
// acceptable answer; a crash, hang, sanitizer report or runaway allocation is not.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/pdf/filters/filter_limits.h"
#include "platform/wic/wic_codec.h"

using namespace TQ;

namespace {

ISmartPtr<CMemoryStream> StreamOf(const uint8_t* data, size_t size) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (size) stream->Write(data, static_cast<uint32_t>(size));
  stream->Rewind();
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // Small budgets keep every run quick: 4 Mpixels an image and a chain.
  static const bool limited = [] {
    Filters::SetPixelLimit(uint64_t{1} << 22);
    Platform::Wic::SetPixelBudget(uint64_t{1} << 22);
    return true;
  }();
  (void)limited;
  static Graphics::CWICLibrary library;
  try {
    uint32_t width = 0, height = 0, format = 0;
    double dpi[2] = {};
    library.GetImageInfo(StreamOf(data, size).Get(), width, height, format, dpi);
  } catch (const IException&) {
  }
  try {
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = library.DecodeStream(StreamOf(data, size).Get(), nullptr);
    for (ISmartPtr<IRefObject> at(bitmap.Get()); at;
         at = static_cast<Graphics::IBitmapDataEx*>(at.Get())->GetAttachment()) {
      auto* frame = static_cast<Graphics::IBitmapDataEx*>(at.Get());
      if (frame->GetHeight() > 0) frame->GetRow(static_cast<int32_t>(frame->GetHeight() - 1));
      frame->GetRow(-1);
    }
  } catch (const IException&) {
  }
  try {
    library.DecodeToWICBitmap(StreamOf(data, size).Get(), nullptr);
  } catch (const IException&) {
  }
  return 0;
}
