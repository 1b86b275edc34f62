// Image files from arbitrary bytes through the imaging library: the file's information, the decoded
// chain of frames, and the first frame for drawing; then each decoded frame of a small image written
// in every file type and read back at the same size. An engine error is an acceptable answer; a
// crash, hang, sanitizer report, runaway allocation or a read-back of another size is not.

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

// Small frames of short chains are written: every write costs a pass through six encoders.
constexpr uint64_t kMaxEncodedPixels = 1u << 10;
constexpr uint32_t kMaxEncodedFrames = 4;

// Reading JPEG XR runs the library in a child process, which costs more than the rest of a run:
// its files are read back for one input in eight.
void EncodeAndReadBack(Graphics::CWICLibrary& library, Graphics::IBitmapDataEx* frame, int32_t quality,
                       bool readJpegXR) {
  for (int32_t type = OS::ImageFileBMP; type <= OS::ImageFileJPEGXR; ++type) {
    try {
      ISmartPtr<CMemoryStream> written = CMemoryStream::Create();
      library.EncodeBitmap(frame, written.Get(), type, quality);
      if (type == OS::ImageFileJPEGXR && !readJpegXR) continue;
      written->Rewind();
      ISmartPtr<Graphics::IBitmapDataEx> back = library.DecodeStream(written.Get(), nullptr);
      if (!back || back->GetWidth() != frame->GetWidth() || back->GetHeight() != frame->GetHeight())
        __builtin_trap();
    } catch (const IException&) {
    }
  }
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
    uint32_t frames = 0;
    for (ISmartPtr<IRefObject> at(bitmap.Get()); at;
         at = static_cast<Graphics::IBitmapDataEx*>(at.Get())->GetAttachment(), ++frames) {
      auto* frame = static_cast<Graphics::IBitmapDataEx*>(at.Get());
      if (frame->GetHeight() > 0) frame->GetRow(static_cast<int32_t>(frame->GetHeight() - 1));
      frame->GetRow(-1);
    }
    // A frame written as TIFF takes the rest of the chain along.
    if (frames <= kMaxEncodedFrames) {
      const int32_t quality = size ? data[size - 1] % 101 : 90;
      for (ISmartPtr<IRefObject> at(bitmap.Get()); at;
           at = static_cast<Graphics::IBitmapDataEx*>(at.Get())->GetAttachment()) {
        auto* frame = static_cast<Graphics::IBitmapDataEx*>(at.Get());
        if (frame->GetWidth() && frame->GetHeight() &&
            uint64_t{frame->GetWidth()} * frame->GetHeight() <= kMaxEncodedPixels)
          EncodeAndReadBack(library, frame, quality, size % 8 == 0);
      }
    }
  } catch (const IException&) {
  }
  try {
    library.DecodeToWICBitmap(StreamOf(data, size).Get(), nullptr);
  } catch (const IException&) {
  }
  return 0;
}
