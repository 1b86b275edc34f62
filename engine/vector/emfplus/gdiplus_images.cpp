// EMF+ image objects made by the importer: bitmaps, compressed image files and embedded
// metafiles, each turned into an XObject of the target document.

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/values/dict_values.h"
#include "engine/vector/emf/emf_import.h"
#include "engine/vector/emfplus/emfplus_bytes.h"
#include "engine/vector/emfplus/gdiplus_host.h"
#include "engine/vector/emfplus/gdiplus_image.h"
#include "engine/vector/emfplus/gdiplus_importer.h"

namespace TQ::PDF {

namespace {

using GDIPlus::ReadF32;
using GDIPlus::ReadI32;
using GDIPlus::ReadU16;
using GDIPlus::ReadU32;

enum : uint32_t {
  kGray1 = 273,
  kGray8 = 280,
  kIndexed1 = 529,
  kIndexed4 = 532,
  kIndexed8 = 536,
  kRGB = 1080,
  kRGBA = 1096,
  kPaletteBGRA = 2120,
  kCMYK = 32840,
};

// Ties a pixel format of the record to the engine format its rows are converted to.
struct SPixelFormat {
  uint32_t gdiplus;
  uint32_t bits;    // per source pixel
  uint32_t engine;  // engine bitmap format
};
// Formats with 16 bits a channel are reduced to 8, and a format not listed here gives an empty
// image. Each entry needs a matching case in ConvertRow, whose default writes nothing.
constexpr SPixelFormat kFormats[] = {
    {0x30101, 1, kIndexed1}, {0x30402, 4, kIndexed4}, {0x30803, 8, kIndexed8}, {0x101004, 16, kGray8},
    {0x21005, 16, kRGB},     {0x21006, 16, kRGB},     {0x21808, 24, kRGB},     {0x22009, 32, kRGB},
    {0x26200A, 32, kRGBA},   {0xE200B, 32, kRGBA},    {0x10300C, 48, kRGB},    {0x34400D, 64, kRGBA},
    {0x1C400E, 64, kRGBA},   {0x200F, 32, kCMYK},
};

// Null when the DOM is not a CDom; the image makers then return an image without an XObject.
CDocProps* DocPropsOf(IDOMService* dom) {
  auto* document = dynamic_cast<CDom*>(dom);
  return document ? document->GetDocProps() : nullptr;
}

// Pixel size of an image XObject (its Width and Height).
bool ImageSize(IRefObject* image, int32_t& width, int32_t& height) {
  // Fails when the object has no dictionary, lacks either number or has a size of zero or less. In
  // the last case the outputs have already been written, so callers use them only on success.
  auto* object = dynamic_cast<IDocObject*>(image);
  IDictionary* dictionary = object ? object->GetDictionary() : nullptr;
  INumeric* w = dictionary ? dictionary->GetNumeric("Width") : nullptr;
  INumeric* h = dictionary ? dictionary->GetNumeric("Height") : nullptr;
  if (!w || !h) return false;
  width = int32_t(w->GetReal());
  height = int32_t(h->GetReal());
  return width > 0 && height > 0;
}

// Converts one row to the engine's byte order. The input stores its channels in little-endian
// order, blue first, and the engine takes red first. rowBytes matters just to the indexed formats,
// whose packed indices are copied unchanged.
void ConvertRow(uint32_t format, const uint8_t* in, uint8_t* out, uint32_t width, uint64_t rowBytes) {
  switch (format) {
    case 0x30101:
    case 0x30402:
    case 0x30803:
      std::memcpy(out, in, size_t(rowBytes));
      return;
    case 0x101004:
      // Keeps the high byte of each 16-bit grey value: the bytes FF 80 give 80.
      for (uint32_t x = 0; x < width; ++x) out[x] = in[2 * x + 1];
      return;
    case 0x21005:
    case 0x21006:
      for (uint32_t x = 0; x < width; ++x, out += 3) {
        // Stretches 5-bit and 6-bit channels to 0..255, so a full channel becomes exactly 255. A
        // green of 16 out of 31 gives 131, and 32 out of 63 gives 129.
        const uint32_t v = ReadU16(in + 2 * x);
        if (format == 0x21005) {
          out[0] = uint8_t(((v & 0x7C00) >> 10) * 255 / 31);
          out[1] = uint8_t(((v & 0x03E0) >> 5) * 255 / 31);
        } else {
          out[0] = uint8_t(((v & 0xF800) >> 11) * 255 / 31);
          out[1] = uint8_t(((v & 0x07E0) >> 5) * 255 / 63);
        }
        out[2] = uint8_t((v & 0x1F) * 255 / 31);
      }
      return;
    case 0x21808:
    case 0x22009: {
      // The 32-bit form has a fourth byte, which is skipped.
      const uint32_t step = format == 0x21808 ? 3 : 4;
      for (uint32_t x = 0; x < width; ++x, in += step, out += 3)
        out[0] = in[2], out[1] = in[1], out[2] = in[0];
      return;
    }
    case 0x26200A:
    case 0xE200B:
      for (uint32_t x = 0; x < width; ++x, in += 4, out += 4)
        out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = in[3];
      return;
    case 0x10300C:
      // The odd bytes are the high halves of the 16-bit channels; the low halves are dropped.
      for (uint32_t x = 0; x < width; ++x, in += 6, out += 3) out[0] = in[5], out[1] = in[3], out[2] = in[1];
      return;
    case 0x34400D:
    case 0x1C400E:
      for (uint32_t x = 0; x < width; ++x, in += 8, out += 4)
        out[0] = in[5], out[1] = in[3], out[2] = in[1], out[3] = in[7];
      return;
    case 0x200F:
      // The four channels are stored in reverse, so the last byte comes first.
      for (uint32_t x = 0; x < width; ++x, in += 4, out += 4)
        out[0] = in[3], out[1] = in[2], out[2] = in[1], out[3] = in[0];
      return;
    default:
      return;
  }
}

}  // namespace

ISmartPtr<CGDIPlusImage> CGDIPlusImporter::CreateCompressedImage(uint32_t id, const uint8_t* data,
                                                                 uint32_t length) {
  // Starts empty and is filed under its id whatever happens below; DrawImageObject recognises an
  // image that could not be made by its null XObject.
  auto image = MakeRef<CGDIPlusImage>();
  CDocProps* props = DocPropsOf(m_host.GetDOM());
  if (props && length) {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(data, length);
    // Writing leaves the position at the end, and the decoder has to read from the start.
    stream->Rewind();
    try {
      ISmartPtr<IRefObject> xobject = props->CreateImageFromStream(stream.Get());
      int32_t w = 0, h = 0;
      // An XObject of unknown size is not kept, because source rectangles are scaled by the pixel
      // size.
      if (xobject && ImageSize(xobject.Get(), w, h)) {
        image->SetXObject(xobject.Get());
        image->srcWidth = w;
        image->srcHeight = h;
      }
    } catch (const CException& e) {
      // An image file no codec reads draws nothing; anything else is the import's own failure.
      if (e.GetCode() != ErrorInvalidFormat && e.GetCode() != ErrorNotImplemented) throw;
    }
  }
  return Filed(id, image);
}

ISmartPtr<CGDIPlusImage> CGDIPlusImporter::CreateBitmapImage(uint32_t id, int32_t width, int32_t height,
                                                             int32_t stride, uint32_t pixelFormat,
                                                             const uint8_t* pixels, const uint8_t* palette) {
  auto image = MakeRef<CGDIPlusImage>();
  const SPixelFormat* format = nullptr;
  for (const SPixelFormat& f : kFormats)
    if (f.gdiplus == pixelFormat) format = &f;
  CDocProps* props = DocPropsOf(m_host.GetDOM());
  // The reader checked |stride| × height against the record; each row must also hold the pixels
  // its width asks for.
  const uint64_t rowIn = format ? (uint64_t(width > 0 ? width : 0) * format->bits + 7) / 8 : 0;
  // Rows are stored top to bottom, so a negative stride gives an empty image. The row length is
  // rounded up to whole bytes: 10 pixels need 2 bytes at 1 bit and 30 at 24 bits, so a stride of
  // 32 is enough for both.
  if (!format || !props || width <= 0 || height <= 0 || stride < 0 || rowIn > uint64_t(stride))
    return Filed(id, image);
  uint32_t engine = format->engine;
  std::vector<uint8_t> entries;
  if (format->engine == kIndexed1 || format->engine == kIndexed4 || format->engine == kIndexed8) {
    // The table has the full 2, 16 or 256 entries its bit depth can address, so each index finds
    // one; entries the palette does not give stay zero.
    const uint32_t size = 1u << format->bits;
    entries.assign(size_t(size) * 4, 0);
    if (palette) {
      // The palette begins with its flags and entry count, four bytes each, followed by four bytes
      // an entry with alpha last. The loop stops at the smaller of count and table size. With flag
      // bit 0 clear the alpha bytes carry no meaning and are set to opaque.
      const uint32_t flags = ReadU32(palette), count = ReadU32(palette + 4);
      for (uint32_t i = 0; i < count && i < size; ++i) {
        std::memcpy(&entries[4 * size_t(i)], palette + 8 + 4 * size_t(i), 4);
        if (!(flags & 1)) entries[4 * size_t(i) + 3] = 255;
      }
    }
    // A two-entry palette of black then white needs no colour table, so the image is made as 1-bit
    // grey. The order matters: white then black stays indexed, or the picture would come out
    // inverted.
    const bool blackWhite = size == 2 && palette && ReadU32(palette + 4) == 2 && !entries[0] && !entries[1] &&
                            !entries[2] && entries[4] == 255 && entries[5] == 255 && entries[6] == 255;
    if (blackWhite) engine = kGray1;
  }
  // The output row has its own length, as the source stride may include padding and the pixel size
  // can change.
  const uint64_t rowOut = Graphics::CStreamBitmap::RowSize(engine, uint32_t(width));
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  std::vector<uint8_t> row(size_t(rowOut), 0);
  for (int32_t y = 0; y < height; ++y) {
    // The row offset is computed in 64 bits, since stride times row number can exceed 32 bits in a
    // large bitmap.
    ConvertRow(pixelFormat, pixels + uint64_t(stride) * uint64_t(y), row.data(), uint32_t(width), rowIn);
    stream->Write(row.data(), uint32_t(rowOut));
  }
  stream->Rewind();
  auto bitmap = MakeRef<Graphics::CStreamBitmap>(stream.Get(), uint32_t(width), uint32_t(height), engine);
  // A grey image has one byte an entry, an indexed one four; the other formats leave the table
  // empty and get no palette.
  if (engine == kGray1) {
    const uint8_t grey[2] = {0, 255};
    bitmap->SetPalette(kGray8, 2, grey);
  } else if (!entries.empty()) {
    bitmap->SetPalette(kPaletteBGRA, uint32_t(entries.size() / 4), entries.data());
  }
  bitmap->SetResolution(72);
  ISmartPtr<IRefObject> xobject = props->CreateImage(bitmap.Get(), 255, 50);
  int32_t w = 0, h = 0;
  if (xobject && ImageSize(xobject.Get(), w, h)) {
    image->SetXObject(xobject.Get());
    image->srcWidth = w;
    image->srcHeight = h;
  }
  return Filed(id, image);
}

// Runs an embedded EMF through the import again and keeps the resulting form as the image. Types 1
// and 2 are not drawn; they set a result flag when option 4 asks for it.
ISmartPtr<CGDIPlusImage> CGDIPlusImporter::CreateMetafileImage(uint32_t id, uint32_t type,
                                                               const uint8_t* data, uint32_t size) {
  const uint32_t options = m_host.GetImportOptions();
  if ((options & 4) && (type == 1 || type == 2)) m_host.AddResultFlags(4);
  auto image = MakeRef<CGDIPlusImage>();
  // The header fields read below end with the four bytes at offset 84, so at least 88 bytes are
  // needed.
  if (type < 3 || type > 5 || size <= 87) return Filed(id, image);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(data, size);
  stream->Rewind();
  // Nested imports go one level deeper each; past the limit the image stays empty, so a
  // metafile that holds itself ends there.
  IStreamObject* form = RunEMFImport(m_host.GetTarget(), m_host.GetDOM(), stream.Get(), 0, 0, options & ~1u,
                                     m_host.GetDepth() + 1);
  if (!form) return Filed(id, image);
  tq_rect box{};
  ArrayToRect(form->GetArray("BBox"), box);
  image->SetXObject(GetXObject(form));
  // DrawImageObject scales source pixels to this box, so it must be the form's own BBox and not
  // the default unit square.
  image->bounds = box;
  // The source rectangle: the frame (0.01 mm) in reference device pixels.
  const double frameLeft = ReadI32(data + 24), frameTop = ReadI32(data + 28);
  const double frameRight = ReadI32(data + 32), frameBottom = ReadI32(data + 36);
  const double deviceX = ReadI32(data + 72), deviceY = ReadI32(data + 76);
  const double mmX = ReadI32(data + 80), mmY = ReadI32(data + 84);
  // Pixels are the frame in hundredths of a millimetre times device pixels per millimetre, divided
  // by 100. A device of 1920 pixels and 480 mm with a frame from 0 to 10000 gives 1920 × 10000 /
  // 480 / 100 = 400. Without a positive device size the source size stays 0 and DrawImageObject
  // draws nothing.
  if (mmX > 0 && mmY > 0) {
    const double x = deviceX * frameLeft / mmX / 100, y = deviceY * frameTop / mmY / 100;
    const double right = deviceX * frameRight / mmX / 100, bottom = deviceY * frameBottom / mmY / 100;
    // Converting a double beyond the int32_t range is undefined, so such values and non-finite
    // ones become 0 rather than the nearest limit.
    auto clampInt = [](double v) { return std::isfinite(v) && std::fabs(v) < 2e9 ? int32_t(v) : 0; };
    image->srcX = clampInt(x);
    image->srcY = clampInt(y);
    // The size is taken from the unrounded edges, so the origin's truncation does not add to its
    // error.
    image->srcWidth = clampInt(right - x);
    image->srcHeight = clampInt(bottom - y);
  }
  return Filed(id, image);
}

}  // namespace TQ::PDF
