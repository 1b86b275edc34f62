// An image XObject over a fuzzed image dictionary and fuzzed data: the input is the dictionary's
// entries (text between "<<" and ">>"), a NUL byte, then the image data. The raster is decoded
// whole and reduced, read as pixels and converted; the mask image, when the entries name
// object 4 (a small grey image), is combined. The same entries and data also run as an inline
// image. Any engine error is an acceptable answer; a crash, hang, sanitizer report or unbounded
// memory is not.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/xobjects/image_decode.h"
#include "engine/pdf/content/xobjects/image_inline.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/dom/image_object.h"
#include "engine/pdf/objects/model/object.h"
#include "fuzz/mini_pdf.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

void Exercise(Graphics::IBitmapDataEx* raster) {
  if (!raster) return;
  const uint32_t width = raster->GetWidth();
  const uint32_t height = raster->GetHeight();
  if (uint64_t{width} * height > (1u << 20)) return;
  std::vector<uint8_t> pixels(size_t{4} * width);
  for (uint32_t y = 0; y < height; ++y) raster->ReadBGRA(0, y, width, 1, pixels.data(), nullptr);
  raster->ConvertTo(Graphics::BitmapRGB);
  raster->Crop(0, 0, width, height);
}

void DecodeInline(std::string_view entries, std::string_view data, CDom& dom) {
  std::string content = "BI " + std::string(entries) + " ID " + std::string(data) + " EI";
  ISmartPtr<PDF::Content::CContentStream> stream = MakeRef<PDF::Content::CContentStream>(2u);
  ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
  bytes->Write(content.data(), static_cast<uint32_t>(content.size()));
  bytes->Rewind();
  stream->ParseData(bytes.Get(), nullptr);
  for (PDF::Content::IOperator* op : *stream->GetOperators()) {
    if (op->GetType() != PDF::Content::OpId_BI) continue;
    InlineImageInfo info;
    static_cast<const PDF::Content::Operator_BI*>(op)->DecodeImage(info);
    if (uint64_t{info.width} * info.height > (1u << 20)) return;
    std::vector<uint8_t> out(size_t{4} * info.width * info.height);
    const ColorSpaceLookup lookup = [&](std::string_view name) {
      return dom.GetColorSpaceTransformer(ColorSpaceFamilyFromName(name), nullptr);
    };
    const uint32_t grey = 0xFF000000u;
    DecodeImageRecord(info, out.data(), out.size(), Graphics::BitmapBGRA, lookup, nullptr);
    DecodeImageRecord(info, out.data(), out.size() / 2, Graphics::BitmapGray8, lookup, &grey);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // Keep single inputs small: the budget of a decoded image, not the fuzzer, bounds the work.
  Filters::SetPixelLimit(1u << 22);
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const size_t split = input.find('\0');
  if (split == std::string_view::npos) return 0;
  const std::string_view entries = input.substr(0, split);
  const std::string_view data = input.substr(split + 1);
  InstallImageObjects();
  try {
    CDom dom;
    ISmartPtr<CMemoryStream> source = CMemoryStream::Create();
    const std::string file = Fuzz::MiniPdf(
        {Fuzz::StreamObject("/Type /XObject /Subtype /Image " + std::string(entries), data),
         "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
         "/Length 4 >>\nstream\n\x10\x80\xC0\xFF\nendstream"});
    source->Write(file.data(), static_cast<uint32_t>(file.size()));
    source->Rewind();
    ISmartPtr<IStream> holder(source.Get());
    dom.Load(holder);
    auto* stream = dynamic_cast<IStreamObject*>(dom.LoadObject(3, 0));
    if (!stream) return 0;
    auto* image = dynamic_cast<CXOImage*>(GetOrCreateImageObject(stream));
    if (!image) return 0;
    try {
      image->GetWidth();
      image->GetFilter();
      image->GetIntent();
      // Drawn small: decoded reduced (JPEG and JPEG 2000 by their codecs, the rest averaged as
      // it comes) by factors the input's size picks.
      Exercise(image->GetReducedRaster(1u << (size % 5), 1u << (size / 5 % 5)).Get());
      Exercise(image->GetRaster().Get());
      Exercise(image->GetRasterWithAlpha().Get());
      Exercise(image->GetMaskedRaster(4).Get());
    } catch (const IException&) {
    }
    try {
      DecodeInline(entries, data, dom);
    } catch (const IException&) {
    }
  } catch (const IException&) {
  }
  return 0;
}
