// The writing side of image XObjects: new pixels from a bitmap, a JPEG or JPEG 2000 file taken
// as it is, re-encoding with another filter, and the PDF/A repairs of an image dictionary.

#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/xobjects/image_decode.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/filters/jpeg/jpeg_codec.h"
#include "engine/pdf/filters/jpx/jpeg2000_codec.h"
#include "engine/pdf/filters/params/filter_params.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

using Graphics::IBitmapDataEx;

// The encoders' parameters for DCT and JPEG 2000 data; "Gray" and "CMYK" tell the JPEG 2000
// encoder how many planes the pixels have.
class CImageEncodeParams final : public Filters::CFilterParams {
 public:
  CImageEncodeParams(uint32_t width, uint32_t height, uint32_t components, int32_t quality)
      : m_components(components) {
    SetInt(AString("Width"), static_cast<int32_t>(width));
    SetInt(AString("Height"), static_cast<int32_t>(height));
    SetInt(AString("Components"), static_cast<int32_t>(components));
    SetInt(AString("Quality"), quality);
  }
  // Gray and CMYK follow from the component count and ignore the fallback; with 3 components both
  // are false, which leaves RGB. Other names go to the stored parameters.
  bool GetBool(const AString& name, bool fallback) override {
    if (name == AString("Gray")) return m_components == 1;
    if (name == AString("CMYK")) return m_components == 4;
    return CFilterParams::GetBool(name, fallback);
  }

 private:
  uint32_t m_components;
};

// Whether pixels of `format` may be encoded with `kind`.
bool FormatTakesFilter(uint32_t format, int32_t kind, uint32_t width, uint32_t height) {
  // Blue-first formats are not in the table, so ReplaceRaster converts them before asking. The
  // 32-pixel minimum is checked here and not in Encode: a 32 x 31 RGB bitmap is refused for DCT
  // but accepted for Flate.
  switch (format) {
    case Graphics::BitmapGray1:
    case Graphics::BitmapIndexed1:
      return kind == ImageFilterNone || kind == ImageFilterFlate || kind == ImageFilterCCITTFax;
    case Graphics::BitmapGray2:
    case Graphics::BitmapGray4:
    case Graphics::BitmapIndexed2:
    case Graphics::BitmapIndexed4:
    case Graphics::BitmapIndexed8:
      return kind == ImageFilterNone || kind == ImageFilterFlate;
    case Graphics::BitmapGray8:
    case Graphics::BitmapRGB:
    case Graphics::BitmapRGBA:
    case Graphics::BitmapCMYK:
      if (kind == ImageFilterNone || kind == ImageFilterFlate) return true;
      // The lossy codecs want at least a few blocks.
      return (kind == ImageFilterDCT || kind == ImageFilterJPX) && width >= 32 && height >= 32;
    default:
      return false;
  }
}

// Null for any other count, such as 2, which ReplaceWithEncodedImage turns into ErrorInvalidParam.
const char* DeviceSpaceOfComponents(uint32_t components) {
  switch (components) {
    case 1:
      return "DeviceGray";
    case 3:
      return "DeviceRGB";
    case 4:
      return "DeviceCMYK";
    default:
      return nullptr;
  }
}

IName* Name(IDictionary* dict, const char* value) {
  return dict->GetObjectFactory()->CreateName(value, true, false);
}

INumeric* Number(IDictionary* dict, double value) {
  return dict->GetObjectFactory()->CreateNumeric(value, true, false);
}

// The pixel rows of `raster` as one stream, without any padding between them.
ISmartPtr<IStream> RasterRows(IBitmapDataEx* raster) {
  const uint32_t width = raster->GetWidth();
  const uint32_t height = raster->GetHeight();
  const uint64_t rowSize = Graphics::CStreamBitmap::RowSize(raster->GetFormat(), width);
  // Write is given a 32-bit length, so a longer row is refused here instead of being cut by the
  // cast below.
  if (rowSize > UINT32_MAX) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = raster->GetRow(static_cast<int32_t>(y));
    if (!row) ThrowEngineError(ErrorInvalidParam);
    rows->Write(row, static_cast<uint32_t>(rowSize));
  }
  raster->GetRow(-1);
  // The stream stands at its end after the writes; the encoder has to start at the first row.
  rows->Rewind();
  return ISmartPtr<IStream>(rows.Get());
}

// What a PDF/A file accepts as a rendering intent.
bool IsKnownIntent(IObject* value) {
  // The value is resolved first, so a reference to a valid name passes, while anything that is not
  // a name fails.
  auto* name = dynamic_cast<IName*>(ResolveObject(value));
  if (!name) return false;
  const AString& v = name->GetValue();
  return v == "AbsoluteColorimetric" || v == "Perceptual" || v == "RelativeColorimetric" || v == "Saturation";
}

}  // namespace

// Forgets what was derived from the previous data and colour space, so that later reads build it
// again. m_pending is left alone on purpose of order: ReplaceRaster sets it just before calling
// this, and Encode still has to read it.
void CXOImage::DropDecoded() {
  m_raster.Reset();
  m_reduced.Reset();
  m_factorX = m_factorY = 1;
  m_wholeOnly = false;
  m_incomplete = false;
  m_transformer.Reset();
}

// Checks the bitmap, rewrites the dictionary to describe it, then lets Encode produce the data
// from m_pending. Transparency goes into its own entry on the way: an alpha channel becomes an
// SMask, colour keys become a Mask.
void CXOImage::ReplaceRaster(Graphics::IBitmapDataEx* bitmap, int32_t filterKind, int32_t quality) {
  if (!bitmap) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IBitmapDataEx> source(bitmap);
  uint32_t format = bitmap->GetFormat();
  // Blue-first pixels are stored red first.
  if (format == Graphics::BitmapBGRA || format == Graphics::BitmapBGR) {
    try {
      source = bitmap->ConvertTo(format == Graphics::BitmapBGRA ? Graphics::BitmapRGBA : Graphics::BitmapRGB);
    } catch (const CException&) {
      ThrowEngineError(ErrorInvalidParam);
    }
    if (!source) ThrowEngineError(ErrorInvalidParam);
    // The checks below must see the format after the conversion, not the one passed in.
    format = source->GetFormat();
  }
  const uint32_t width = source->GetWidth();
  const uint32_t height = source->GetHeight();
  if (width == 0 || height == 0 || !FormatTakesFilter(format, filterKind, width, height))
    ThrowEngineError(ErrorInvalidParam);
  // The bits under 0xF00 hold the class of the format, and 0x200 marks the indexed ones. Their
  // palette must have entries, since SetRasterColorSpace writes it as the lookup table.
  const bool palette = (format & 0xF00) == 0x200;
  if (palette && source->GetPalette()->GetCount() == 0) ThrowEngineError(ErrorInvalidParam);
  // Everything the encoding needs is checked before the dictionary changes: a failure leaves
  // the image as it was.
  CheckImagePixels(width, height);
  // A bitmap over a stream may hold fewer bytes than its size promises. With 100 rows of 300
  // bytes, a stream of 29,999 bytes gives 299 per row and is refused. Bitmaps without a stream
  // skip this test.
  if (IStream* rows = source->GetStream();
      rows && rows->GetSize() / height < Graphics::CStreamBitmap::RowSize(format, width)) {
    ThrowEngineError(ErrorInvalidParam);
  }

  IDictionary* dict = GetDictionary();
  ISmartPtr<IBitmapDataEx> raster;
  if (format == Graphics::BitmapRGBA) {
    // From here on raster is plain RGB; the alpha has gone into the SMask stream.
    raster = SplitAlpha(source.Get(), filterKind, quality);
  } else {
    raster = source;
    SetMaskFromKeys(raster.Get());
  }
  // A stencil given new 1-bit samples stays a stencil; any other data paints its own colours.
  const bool stencil = IsImageMask() && raster->GetFormat() == Graphics::BitmapGray1;
  if (!stencil) dict->Remove("ImageMask");
  dict->Set("Subtype", Name(dict, "Image"));
  dict->Set("Width", Number(dict, width));
  dict->Set("Height", Number(dict, height));
  // The low four bits of a format are its bits per component.
  dict->Set("BitsPerComponent", Number(dict, raster->GetFormat() & 0xF));
  dict->Remove("Decode");
  // Parameters of the old data (a predictor for rows of another width) would bend the new.
  dict->Remove("DecodeParms");
  if (stencil) {
    dict->Remove("ColorSpace");
  } else {
    SetRasterColorSpace(raster.Get());
  }
  // Encode takes its samples from m_pending, so it must be set first. Encode does not clear it, so
  // a later Encode starts from these pixels again and not from the encoded data.
  m_pending = raster;
  DropDecoded();
  // Without this flag Encode would return at once when the image already uses the requested
  // filter, and the old data would stay under the new dictionary.
  m_modified = true;
  try {
    Encode(filterKind, 0, quality);
  } catch (...) {
    m_modified = false;
    throw;
  }
  m_modified = false;
  m_transformer.Reset();
}

// Separates RGBA rows into an RGB bitmap, which is returned, and a grey mask image, which is
// encoded here and set as the SMask. The dictionary is therefore changed before the caller encodes
// the colours.
ISmartPtr<Graphics::IBitmapDataEx> CXOImage::SplitAlpha(Graphics::IBitmapDataEx* bitmap, int32_t filterKind,
                                                        int32_t quality) {
  const uint32_t width = bitmap->GetWidth();
  const uint32_t height = bitmap->GetHeight();
  ISmartPtr<CMemoryStream> rgb = CMemoryStream::Create();
  ISmartPtr<CMemoryStream> alpha = CMemoryStream::Create();
  tq_array<uint8_t> rgbRow, alphaRow;
  rgbRow.Resize(3 * width, false);
  alphaRow.Resize(width, false);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
    if (!row) ThrowEngineError(ErrorInvalidParam);
    for (uint32_t x = 0; x < width; ++x) {
      // Pixel 2 shows the offsets: its colour bytes 8 to 10 go to 6 to 8 of the RGB row, and byte
      // 11 becomes entry 2 of the alpha row.
      std::memcpy(rgbRow.Data() + 3 * uint64_t{x}, row + 4 * uint64_t{x}, 3);
      alphaRow[x] = row[4 * uint64_t{x} + 3];
    }
    rgb->Write(rgbRow.Data(), 3 * width);
    alpha->Write(alphaRow.Data(), width);
  }
  bitmap->GetRow(-1);
  rgb->Rewind();
  alpha->Rewind();
  auto raster = MakeRef<Graphics::CStreamBitmap>(rgb.Get(), width, height, Graphics::BitmapRGB);
  raster->SetResolutionExact(72);
  // SetRasterColorSpace reads the rendering intent from the bitmap it is given, so the new one has
  // to carry the option over.
  raster->SetTransformOption(bitmap->GetTransformOption());

  IDictionary* dict = GetDictionary();
  IObjectFactory* factory = dict->GetObjectFactory();
  // The stream starts empty; its data arrives through EncodeStream once the dictionary and filter
  // are set.
  IStreamObject* mask = factory->CreateStream(nullptr, ISmartPtr<IStream>(), false);
  mask->Set("Subtype", Name(mask, "Image"));
  mask->Set("Width", Number(mask, width));
  mask->Set("Height", Number(mask, height));
  mask->Set("BitsPerComponent", Number(mask, 8));
  mask->Set("ColorSpace", Name(mask, "DeviceGray"));
  ISmartPtr<IStream> data(alpha.Get());
  // The mask follows a lossy filter of the picture, as one grey component at the same quality. For
  // other filters it is Flate, even when the picture itself is stored without a filter.
  if (filterKind == ImageFilterDCT || filterKind == ImageFilterJPX) {
    mask->Set("Filter", Name(mask, FilterNameOfKind(filterKind)));
    CImageEncodeParams params(width, height, 1, quality);
    Dom()->EncodeStream(mask, data, &params);
  } else {
    mask->Set("Filter", Name(mask, "FlateDecode"));
    Dom()->EncodeStream(mask, data, nullptr);
  }
  dict->Set("SMask", factory->CreateReference(mask));
  // The alpha channel now carries the transparency, and a Mask left behind would describe the old
  // picture.
  dict->Remove("Mask");
  return ISmartPtr<IBitmapDataEx>(raster.Get());
}

// Ranges win over a single key when the bitmap has both. With neither, the old Mask is removed,
// because it belonged to the pixels being replaced.
void CXOImage::SetMaskFromKeys(Graphics::IBitmapDataEx* bitmap) {
  IDictionary* dict = GetDictionary();
  const tq_array<uint8_t>* ranges = bitmap->GetColorKeyRanges();
  uint32_t key = 0;
  if (ranges && ranges->Count()) {
    IArray* mask = dict->GetObjectFactory()->CreateArray(false);
    for (uint32_t i = 0; i < ranges->Count(); ++i) mask->Insert(Number(dict, (*ranges)[i]), 0xFFFFFFFF);
    dict->Set("Mask", mask);
  } else if (bitmap->GetColorKey(key)) {
    // The key holds the first channel in its highest byte (0xRRGGBB, 0xCCMMYYKK): each
    // channel's byte becomes its minimum and maximum.
    const uint32_t channels = (bitmap->GetFormat() >> 4) & 0xF;
    IArray* mask = dict->GetObjectFactory()->CreateArray(false);
    for (uint32_t i = 0; i < channels; ++i) {
      // For an RGB key of 0x102030 the shifts are 16, 8 and 0, and the array becomes [16 16 32 32
      // 48 48].
      const uint32_t byte = (key >> (8 * (channels - 1 - i))) & 0xFF;
      mask->Insert(Number(dict, byte), 0xFFFFFFFF);
      mask->Insert(Number(dict, byte), 0xFFFFFFFF);
    }
    dict->Set("Mask", mask);
  } else {
    dict->Remove("Mask");
  }
}

// Writes ColorSpace from the bitmap's format and, where it differs, Intent from its transform
// option. The transformer is dropped first because it was made for the previous colour space.
void CXOImage::SetRasterColorSpace(Graphics::IBitmapDataEx* bitmap) {
  if (!bitmap) ThrowEngineError(ErrorInvalidParam);
  m_transformer.Reset();
  IDictionary* dict = GetDictionary();
  IObjectFactory* factory = dict->GetObjectFactory();
  const uint32_t format = bitmap->GetFormat();
  switch (format) {
    case Graphics::BitmapGray1:
    case Graphics::BitmapGray2:
    case Graphics::BitmapGray4:
    case Graphics::BitmapGray8:
      dict->Set("ColorSpace", Name(dict, "DeviceGray"));
      break;
    case Graphics::BitmapRGB:
      dict->Set("ColorSpace", Name(dict, "DeviceRGB"));
      break;
    case Graphics::BitmapCMYK:
      dict->Set("ColorSpace", Name(dict, "DeviceCMYK"));
      break;
    case Graphics::BitmapIndexed1:
    case Graphics::BitmapIndexed2:
    case Graphics::BitmapIndexed4:
    case Graphics::BitmapIndexed8: {
      Graphics::IPaletteData* palette = bitmap->GetPalette();
      const uint32_t count = palette ? palette->GetCount() : 0;
      const uint8_t* entries = palette ? palette->GetData() : nullptr;
      if (count == 0 || !entries) ThrowEngineError(ErrorInvalidParam);
      const uint32_t kind = palette->GetKind();
      // The ramp has to match at every level: 2-bit samples need 0, 85, 170, 255, and 4-bit
      // samples need multiples of 17. A palette with fewer entries than levels stays a palette.
      const uint32_t levels = 1u << (format & 0xF);
      // A palette that is the plain grey ramp of the depth is no palette at all.
      bool ramp = kind == Graphics::BitmapGray8 && count >= levels;
      for (uint32_t i = 0; ramp && i < levels; ++i) ramp = entries[i] == i * 255 / (levels - 1);
      if (ramp) {
        dict->Set("ColorSpace", Name(dict, "DeviceGray"));
        break;
      }
      const char* base = kind == Graphics::BitmapGray8  ? "DeviceGray"
                         : kind == Graphics::BitmapCMYK ? "DeviceCMYK"
                                                        : "DeviceRGB";
      const uint32_t size = kind == Graphics::BitmapGray8 ? 1 : kind == Graphics::BitmapCMYK ? 4 : 3;
      ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
      for (uint32_t i = 0; i < count; ++i) {
        // Lookup entries are written red first, so the blue-first bytes are reversed and the
        // fourth byte is dropped.
        if (kind == Graphics::BitmapBGRA) {
          const uint8_t* e = entries + 4 * uint64_t{i};
          const uint8_t rgb[3] = {e[2], e[1], e[0]};
          bytes->Write(rgb, 3);
        } else {
          // Grey and CMYK entries are as long as they are written; any other kind gives its
          // first three bytes.
          const uint32_t stride = kind == Graphics::BitmapGray8 ? 1 : 4;
          bytes->Write(entries + uint64_t{stride} * i, size);
        }
      }
      bytes->Rewind();
      IStreamObject* lookup = factory->CreateStream(nullptr, ISmartPtr<IStream>(), false);
      ISmartPtr<IStream> data(bytes.Get());
      Dom()->EncodeStream(lookup, data, nullptr);
      IArray* space = factory->CreateArray(false);
      space->Insert(Name(dict, "Indexed"), 0xFFFFFFFF);
      space->Insert(Name(dict, base), 0xFFFFFFFF);
      // An Indexed space states its highest index, not its length: 16 entries give 15.
      space->Insert(Number(dict, count - 1), 0xFFFFFFFF);
      space->Insert(factory->CreateReference(lookup), 0xFFFFFFFF);
      dict->Set("ColorSpace", space);
      break;
    }
    default:
      ThrowEngineError(ErrorNotImplemented);
  }
  const int32_t intent = bitmap->GetTransformOption();
  if (intent != GetIntent()) {
    switch (intent) {
      case IntentPerceptual:
        dict->Set("Intent", Name(dict, "Perceptual"));
        break;
      case IntentSaturation:
        dict->Set("Intent", Name(dict, "Saturation"));
        break;
      case IntentAbsoluteColorimetric:
        dict->Set("Intent", Name(dict, "AbsoluteColorimetric"));
        break;
      // Relative colorimetric is expressed by having no Intent entry. An option outside the four
      // leaves the entry as it is.
      case IntentRelativeColorimetric:
        dict->Remove("Intent");
        break;
      default:
        break;
    }
  }
}

// Re-encodes the image from m_pending if set, otherwise from its decoded stream. The arguments,
// depth, colour family and size are checked before the dictionary is touched.
void CXOImage::Encode(int32_t filterKind, int32_t outerFilterKind, int32_t quality) {
  // A different quality alone does not cause a new encoding: same filter and unmodified means
  // nothing happens.
  if (filterKind == GetFilter() && !m_modified) return;
  if (outerFilterKind != ImageFilterNone && outerFilterKind != ImageFilterFlate)
    ThrowEngineError(ErrorInvalidParam);
  IDictionary* dict = GetDictionary();
  // Only data still stored as JPEG 2000 counts here; pending pixels have their depth in the
  // dictionary.
  const bool jpx = GetFilter() == ImageFilterJPX && !m_pending;
  uint32_t bits = GetBitsPerComponent();
  // JPEG 2000 data states its own depth; the dictionary may leave it out.
  if (bits == 0 && jpx) bits = 8;
  const int32_t family = GetColorFamily();
  switch (filterKind) {
    case ImageFilterNone:
    case ImageFilterFlate:
      // An outer Flate is meant for the image codecs only; over raw or Flate data it is refused.
      if (outerFilterKind != ImageFilterNone) ThrowEngineError(ErrorInvalidParam);
      break;
    case ImageFilterCCITTFax:
      // Fax coding takes one bit per pixel, as grey samples or as indices into a palette.
      if (bits != 1 || (family != FamilyDeviceGray && family != FamilyIndexed))
        ThrowEngineError(ErrorInvalidParam);
      break;
    case ImageFilterDCT:
    case ImageFilterJPX:
      // The codecs take bytes: samples of any other depth would be read as something else.
      if (bits != 8 ||
          (family != FamilyDeviceGray && family != FamilyDeviceRGB && family != FamilyDeviceCMYK))
        ThrowEngineError(ErrorInvalidParam);
      break;
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
  const uint32_t width = GetWidth();
  const uint32_t height = GetHeight();
  if (width == 0 || height == 0) ThrowEngineError(ErrorInvalidFormat);
  // The encoders make whole images whatever data they get: the size is checked first.
  CheckImagePixels(width, height);

  ISmartPtr<IStream> data;
  // The samples must be fetched before SetFilterEntries runs, because decoding the old data
  // depends on the Filter entry that still describes it.
  if (m_pending) {
    data = RasterRows(m_pending.Get());
  } else {
    Stream()->GetDecodedData(data, true);
    if (!data) ThrowEngineError(ErrorInvalidFormat);
  }
  if (filterKind == ImageFilterDCT || filterKind == ImageFilterJPX) {
    // Data that came as JPEG 2000 may have had its depth and space from the codestream alone.
    if (!dict->GetNumeric("BitsPerComponent")) dict->Set("BitsPerComponent", Number(dict, 8));
    if (!dict->GetResolved("ColorSpace")) {
      dict->Set("ColorSpace", Name(dict, family == FamilyDeviceGray  ? "DeviceGray"
                                         : family == FamilyDeviceRGB ? "DeviceRGB"
                                                                     : "DeviceCMYK"));
    }
  }
  // EncodeStream comes after the entries are set, so the stream already names the filter its new
  // data is to have.
  SetFilterEntries(filterKind, outerFilterKind, quality);
  if (filterKind == ImageFilterDCT || filterKind == ImageFilterJPX) {
    // The checks above leave three families for these filters, so whatever is neither grey nor RGB
    // is CMYK with 4 components.
    const uint32_t components = family == FamilyDeviceGray ? 1 : family == FamilyDeviceRGB ? 3 : 4;
    CImageEncodeParams params(width, height, components, quality);
    Dom()->EncodeStream(Stream(), data, &params);
  } else {
    Dom()->EncodeStream(Stream(), data, nullptr);
  }
  DropDecoded();
}

// Writes Filter and, for the fax, DCT and JPEG 2000 filters, DecodeParms. It changes entries only;
// the data is encoded by the caller.
void CXOImage::SetFilterEntries(int32_t filterKind, int32_t outerFilterKind, int32_t quality) {
  IDictionary* dict = GetDictionary();
  IObjectFactory* factory = dict->GetObjectFactory();
  if (outerFilterKind == ImageFilterNone) {
    if (filterKind == ImageFilterNone) {
      dict->Remove("Filter");
      return;
    }
    dict->Set("Filter", Name(dict, FilterNameOfKind(filterKind)));
  } else {
    IArray* chain = factory->CreateArray(false);
    // A reader undoes filters in array order, so the outer one comes first: with Flate over DCT,
    // Flate is removed and the JPEG data appears.
    chain->Insert(Name(dict, FilterNameOfKind(outerFilterKind)), 0xFFFFFFFF);
    chain->Insert(Name(dict, FilterNameOfKind(filterKind)), 0xFFFFFFFF);
    dict->Set("Filter", chain);
  }
  if (filterKind != ImageFilterCCITTFax && filterKind != ImageFilterDCT && filterKind != ImageFilterJPX)
    return;
  IDictionary* parms = factory->CreateDictionary(nullptr, false);
  if (filterKind == ImageFilterCCITTFax) {
    // A negative K selects pure two-dimensional (Group 4) coding. Columns must be the image width,
    // or the decoded rows would break at the wrong places.
    parms->Set("K", Number(dict, -1));
    parms->Set("Columns", Number(dict, GetWidth()));
    parms->Set("Rows", Number(dict, GetHeight()));
    parms->Set("BlackIs1", factory->CreateBoolean(true, true, false));
  } else if (filterKind == ImageFilterDCT) {
    parms->Set("Width", Number(dict, GetWidth()));
    parms->Set("Height", Number(dict, GetHeight()));
    parms->Set("Components", Number(dict, GetTransformer()->GetComponentCount()));
    parms->Set("Quality", Number(dict, quality));
  }
  if (outerFilterKind == ImageFilterNone) {
    dict->Set("DecodeParms", parms);
  } else {
    IArray* list = factory->CreateArray(false);
    // DecodeParms is matched to Filter by position, so an empty dictionary keeps the outer
    // filter's place.
    list->Insert(factory->CreateDictionary(nullptr, false), 0xFFFFFFFF);
    list->Insert(parms, 0xFFFFFFFF);
    dict->Set("DecodeParms", list);
  }
}

// Stores the file's bytes unchanged and rewrites the dictionary to match. The format is found by
// trying the JPEG parser and then the JPEG 2000 one; an exception from either only means that the
// data is not of that kind.
void CXOImage::ReplaceWithEncodedImage(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IStream> data(stream);
  int32_t kind = ImageFilterNone;
  uint32_t width = 0, height = 0, components = 0;
  try {
    data->Rewind();
    Filters::JpegInfo info;
    Filters::JpegCodec::GetInfo(data.Get(), info, false);
    if (info.Width && info.Height) {
      kind = ImageFilterDCT;
      width = info.Width;
      height = info.Height;
      components = static_cast<uint32_t>(info.Components);
    }
  } catch (const CException&) {
  }
  if (kind == ImageFilterNone) {
    try {
      // The JPEG attempt has moved the position, so the second parser needs the start again.
      data->Rewind();
      Filters::Jpeg2000Info info;
      Filters::Jpeg2000Codec::GetInfo(data.Get(), info);
      if (info.Width && info.Height) {
        kind = ImageFilterJPX;
        width = info.Width;
        height = info.Height;
        components = info.Components;
      }
    } catch (const CException&) {
    }
  }
  if (kind == ImageFilterNone) ThrowEngineError(ErrorInvalidFormat);
  const char* space = DeviceSpaceOfComponents(components);
  // Last check before the image is changed: a file of 2 components, for example, leaves it as it
  // was.
  if (!space) ThrowEngineError(ErrorInvalidParam);
  data->Rewind();
  IStreamObject* target = Stream();
  target->SetData(data);
  // The bytes do not pass through EncodeStream here, so the length is set by hand.
  target->Set("Length", Number(target, static_cast<double>(data->GetSize())));
  target->Set("Width", Number(target, width));
  target->Set("Height", Number(target, height));
  target->Set("BitsPerComponent", Number(target, 8));
  target->Set("ColorSpace", Name(target, space));
  target->Set("Filter", Name(target, FilterNameOfKind(kind)));
  target->Set("Subtype", Name(target, "Image"));
  target->Remove("Decode");
  target->Remove("Mask");
  target->Remove("Intent");
  // Parameters of the old data (a colour transform, a predictor) would be read into the new.
  target->Remove("DecodeParms");
  // The file has colours of its own: it is no stencil.
  target->Remove("ImageMask");
  // Pixels pending from an earlier ReplaceRaster would otherwise be written over this file by the
  // next Encode.
  m_pending.Reset();
  DropDecoded();
}

// Each repair is reported to the context under its own code as it is made. The context must really
// be a CConvert2PDFAContext, as the cast from void cannot check it.
void CXOImage::ConvertToPDFA(void* context) {
  auto* pdfa = static_cast<CConvert2PDFAContext*>(context);
  if (!pdfa) ThrowEngineError(ErrorInvalidParam);
  IDictionary* dict = GetDictionary();
  struct Removal {
    const char* key;
    int32_t code;
  };
  for (const Removal& r : {Removal{"Metadata", 0x203F}, Removal{"Alternates", 0x2019}, Removal{"OPI", 0x201A},
                           Removal{"Interpolate", 0x201B}}) {
    // Presence is what counts: an Interpolate entry is removed even when it is false.
    if (dict->Get(r.key)) {
      dict->Remove(r.key);
      pdfa->Report(r.code);
    }
  }
  if (IsImageMask()) {
    // A missing entry is left missing; a present one that is not the number 1 is replaced by 1.
    INumeric* bits = dict->GetNumeric("BitsPerComponent");
    if (dict->Get("BitsPerComponent") && !(bits && bits->GetInt() == 1)) {
      dict->Set("BitsPerComponent", Number(dict, 1));
      pdfa->Report(0x2039);
    }
    if (dict->Get("ColorSpace")) {
      dict->Remove("ColorSpace");
      pdfa->Report(0x2038);
    }
    if (dict->Get("Mask")) {
      dict->Remove("Mask");
      pdfa->Report(0x203A);
    }
  }
  // The mask image takes the same repairs; its own masks are never drawn, so the walk stops
  // there (and cannot go round a mask that names its image).
  if (!m_inPDFA) {
    // The flag is set on the mask, not on this image, so the nested call makes the mask's own
    // repairs but skips this block. It is cleared on both ways out, so that the mask can be
    // converted again as an image in its own right.
    if (auto* mask = dynamic_cast<CXOImage*>(GetMaskImage())) {
      mask->m_inPDFA = true;
      try {
        mask->ConvertToPDFA(context);
      } catch (...) {
        mask->m_inPDFA = false;
        throw;
      }
      mask->m_inPDFA = false;
    }
  }
  // A missing Intent is accepted; only an unknown one is removed.
  if (IObject* intent = dict->Get("Intent"); intent && !IsKnownIntent(intent)) {
    dict->Remove("Intent");
    pdfa->Report(0x201C);
  }
  const int32_t level = pdfa->GetLevel();
  // The remaining steps, dropping soft masks and replacing JPEG 2000, apply to these two levels
  // alone.
  if (level != 0x1A && level != 0x1B) return;
  if (dict->Get("SMask")) {
    dict->Remove("SMask");
    pdfa->Report(0x2021);
  }
  // The image's own transparency goes with it: a visible change, so it is reported.
  if (dict->Get("SMaskInData")) {
    dict->Remove("SMaskInData");
    pdfa->Report(0x2021);
  }
  if (GetFilter() == ImageFilterJPX) {
    try {
      // Encode refuses depths other than 8 and families other than grey, RGB and CMYK by raising,
      // which the handler below turns into a reported problem instead of ending the conversion.
      Encode(ImageFilterDCT, ImageFilterNone, 100);
    } catch (const CException&) {
      // Data that cannot be JPEG (an indexed or 16-bit codestream) stays: a problem left.
      pdfa->Report(PDFAError | 0x23);
      return;
    }
    pdfa->Report(0x2023);
  }
}

}  // namespace PDF
}  // namespace TQ
