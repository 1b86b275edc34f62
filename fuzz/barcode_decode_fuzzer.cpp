// Takes the input as a picture for the barcode reader: byte 0 picks the symbology (low two bits)
// and the pixel layout (bits 2-3: 8-bit grey, 1-bit grey, 8-bit indices over a grey palette of
// the next 256 bytes, B-G-R-A), bytes 1-2 the width; the rest are the rows, as many as there are
// whole ones. Any engine error is an acceptable answer; a crash, hang, sanitizer report or
// unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/media/barcode/barcode.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;
using TQ::Fuzz::Step;

// libZXing 1.4's PDF417 reader frees some of its objects with a size other than the one they were
// made with, which the address sanitizer stops at; the library is built without it, so that report
// is the system library's and is left out here. Everything else is still reported.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1u << 18)) return 0;
  const int32_t kind = 1 + (data[0] & 3) % 3;
  const uint32_t layout = (data[0] >> 2) & 3;
  const uint32_t width = 1 + ((uint32_t{data[1]} << 8 | data[2]) & 0x3FF);
  data += 3;
  size -= 3;
  const uint8_t* palette = nullptr;
  if (layout == 2) {
    if (size < 256) return 0;
    palette = data;
    data += 256;
    size -= 256;
  }
  static const uint32_t formats[4] = {Graphics::BitmapGray8, Graphics::BitmapGray1, Graphics::BitmapIndexed8,
                                      Graphics::BitmapBGRA};
  const uint32_t format = formats[layout];
  const size_t stride = static_cast<size_t>(Graphics::CStreamBitmap::RowSize(format, width));
  const size_t height = size / stride;
  if (height == 0) return 0;
  Step([&] {
    ISmartPtr<Graphics::CStreamBitmap> bitmap =
        Graphics::CStreamBitmap::CreateEmpty(width, static_cast<uint32_t>(height), format);
    if (palette) bitmap->SetPalette(Graphics::BitmapGray8, 256, palette);
    for (size_t y = 0; y < height; ++y) {
      std::memcpy(bitmap->GetRow(static_cast<int32_t>(y)), data + y * stride, stride);
      bitmap->PutRow(static_cast<uint32_t>(y));
    }
    bitmap->GetRow(-1);
    ISmartPtr<Barcode::IBarcode> barcode = MakeRef<Barcode::CBarcode>(kind);
    barcode->Decode(bitmap.Get());
  });
  return 0;
}
