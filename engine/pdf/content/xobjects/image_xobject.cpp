/*
 * Reads and edits the dictionary of a PDF image stream and decodes its data into bitmaps. The
 * entry getters look into the dictionary at call time, while the costly results (the colour
 * transformer, the whole raster and one reduced raster) are kept in members. GetRaster and
 * GetReducedRaster both end in DecodeRaster, which settles size and depth, gets the samples whole
 * or through DecodeReduced, applies the colour space and Decode array, then attaches palette,
 * inversion and colour keys. A mask is an image object too, so its raster comes from the same
 * interface and is combined with the colour raster at the end. Data that cannot be decoded raises
 * an engine error rather than giving a null raster.
 */
#include "engine/pdf/content/xobjects/image_xobject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/rgb_helper.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/colour/indexed_transformer.h"
#include "engine/pdf/content/resources/tree_cloner.h"
#include "engine/pdf/content/xobjects/image_decode.h"
#include "engine/pdf/content/xobjects/sample_reducer.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/jpeg/jpeg_codec.h"
#include "engine/pdf/filters/jpx/jpeg2000_codec.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/dom/image_object.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

struct FilterName {
  int32_t kind;
  const char* name;
};
// Searched by FilterNameOfKind. ImageFilterNone and ImageFilterOther have no row, so they give an
// empty name.
constexpr FilterName kFilterNames[] = {
    {ImageFilterASCIIHex, "ASCIIHexDecode"},
    {ImageFilterASCII85, "ASCII85Decode"},
    {ImageFilterLZW, "LZWDecode"},
    {ImageFilterFlate, "FlateDecode"},
    {ImageFilterRunLength, "RunLengthDecode"},
    {ImageFilterCCITTFax, "CCITTFaxDecode"},
    {ImageFilterJBIG2, "JBIG2Decode"},
    {ImageFilterDCT, "DCTDecode"},
    {ImageFilterJPX, "JPXDecode"},
    {ImageFilterCrypt, "Crypt"},
};

// Tells filters apart by a few telling letters instead of comparing whole names. "ASCII85Decode"
// and "ASCIIHexDecode" first differ at index 5, '8' against 'H'. Whatever starts with D, F, L or R
// is taken for the one filter listed under that letter, so a new filter with such an initial needs
// a further test here.
int32_t FilterKindOfName(const AString& name) {
  // Also keeps the reads of name[1] below within the string.
  if (name.size() < 3) return ImageFilterNone;
  switch (name[0]) {
    case 'A':
      if (name.size() > 5 && name[5] == '8') return ImageFilterASCII85;
      if (name.size() > 5 && name[5] == 'H') return ImageFilterASCIIHex;
      return ImageFilterOther;
    case 'C':
      if (name[1] == 'C') return ImageFilterCCITTFax;
      if (name[1] == 'r') return ImageFilterCrypt;
      return ImageFilterOther;
    case 'D':
      return ImageFilterDCT;
    case 'F':
      return ImageFilterFlate;
    case 'J':
      if (name[1] == 'B') return ImageFilterJBIG2;
      if (name[1] == 'P') return ImageFilterJPX;
      return ImageFilterOther;
    case 'L':
      return ImageFilterLZW;
    case 'R':
      return ImageFilterRunLength;
    default:
      return ImageFilterOther;
  }
}

IRefObject* MakeImageObject(IStreamObject* stream) {
  auto* image = new CXOImage(stream);
  return image->AsRefObject();
}

// False is stored as a missing entry, which GetFlagEntry reads back as false.
void SetFlagEntry(IDictionary* dict, const char* key, bool value) {
  if (value) {
    dict->Set(key, dict->GetObjectFactory()->CreateBoolean(true, false, false));
  } else {
    dict->Remove(key);
  }
}

bool GetFlagEntry(IDictionary* dict, const char* key) {
  IBoolean* flag = dict->GetBoolean(key);
  return flag && flag->GetValue();
}

// A missing entry gives 0, which DecodeRaster refuses for width, height and depth.
uint32_t GetUIntEntry(IDictionary* dict, const char* key) {
  INumeric* number = dict->GetNumeric(key);
  return number ? number->GetUInt() : 0;
}

// Every element of "Decode": numbers as floats, anything else 0.
void ReadDecodeArray(IDictionary* dict, tq_array<float>& decode) {
  // A non-numeric element still takes up a slot, because the min/max pairs are found by position
  // and would shift if one were left out.
  IArray* array = dict->GetArray("Decode");
  if (!array) return;
  for (uint32_t i = 0; i < array->GetCount(); ++i) {
    INumeric* number = array->GetNumericAt(i);
    decode.Append(number ? static_cast<float>(number->GetReal()) : 0.0f);
  }
}

// Grey and indexed formats carry the depth in their low bits: 8-bit grey gives 0x110 | 8 = 0x118,
// 4-bit indexed gives 0x214. A depth outside 1, 2, 4 and 8 gives 0, which DecodeRaster turns into
// an error. The CMYK and RGB formats ignore the depth, so their samples must already be in the
// layout the bitmap expects.
int32_t RasterFormatOf(int32_t family, uint32_t bits) {
  switch (family) {
    case FamilyDeviceGray:
      return bits == 1 || bits == 2 || bits == 4 || bits == 8 ? static_cast<int32_t>(0x110 | bits) : 0;
    case FamilyIndexed:
      return bits == 1 || bits == 2 || bits == 4 || bits == 8 ? static_cast<int32_t>(0x210 | bits) : 0;
    case FamilyDeviceCMYK:
    case FamilyCalCMYK:
      return Graphics::BitmapCMYK;
    default:
      return Graphics::BitmapRGB;
  }
}

}  // namespace

const char* FilterNameOfKind(int32_t kind) {
  for (const FilterName& f : kFilterNames) {
    if (f.kind == kind) return f.name;
  }
  return "";
}

void InstallImageObjects() { SetImageObjectCreator(MakeImageObject); }

CXOImage::CXOImage(IDictionary* stream) : CDocObjectT<IXOImageEx>(stream) {}

CXOImage::~CXOImage() = default;

// Throws instead of returning null, so callers use the result without a test.
IStreamObject* CXOImage::Stream() const {
  auto* stream = dynamic_cast<IStreamObject*>(GetDictionary());
  if (!stream) ThrowEngineError(ErrorInvalidUse);
  return stream;
}

CDom* CXOImage::Dom() const {
  auto* dom = dynamic_cast<CDom*>(GetDictionary()->GetDOM());
  if (!dom) ThrowEngineError(ErrorInvalidUse);
  return dom;
}

// Acts on the bit of value 4 alone. The rasters are decoded again when next asked for; the
// transformer and m_wholeOnly stay, as they do not depend on the dropped bitmaps. The old
// reduction factors may stay too, since GetReducedRaster tests m_reduced before it compares them.
void CXOImage::Compact(uint32_t flags) {
  if (flags & 4) {
    m_raster.Reset();
    m_reduced.Reset();
    // The stored data holds the same samples as the last bitmap written.
    m_pending.Reset();
  }
}

// ---- entries --------------------------------------------------------------------------------

IRefObject* CXOImage::GetOC() { return GetOptionalContentOf(GetDictionary()); }
void CXOImage::SetOC(IRefObject* oc) { SetOptionalContentOf(GetDictionary(), oc); }
// Made at the first call and owned by the image: the caller gets a borrowed pointer and must not
// delete it.
CAssociatedFiles* CXOImage::GetAssociatedFiles() {
  if (!m_associatedFiles) m_associatedFiles = std::make_unique<CAssociatedFiles>(GetDictionary());
  return m_associatedFiles.get();
}

// StructParent wins over StructParents when both are found. The result -1 means neither exists,
// and SetStructParent takes the same value as the order to remove the entry.
int32_t CXOImage::GetStructParent() {
  IDictionary* dict = GetDictionary();
  if (auto* value = static_cast<INumeric*>(FindInheritedEntry(dict, "StructParent", ObjectNumeric))) {
    return value->GetInt();
  }
  if (auto* value = static_cast<INumeric*>(FindInheritedEntry(dict, "StructParents", ObjectNumeric))) {
    return value->GetInt();
  }
  return -1;
}

void CXOImage::SetStructParent(int32_t value) {
  IDictionary* dict = GetDictionary();
  // Removed whatever the new value is: after a call with -1, GetStructParent would otherwise fall
  // back to this entry and still report a parent.
  dict->Remove("StructParents");
  if (value == -1) {
    dict->Remove("StructParent");
    return;
  }
  INumeric* current = dict->GetNumeric("StructParent");
  // An equal value leaves the existing number object in place, so no new object is created for it.
  if (current && current->GetInt() == value) return;
  dict->Set("StructParent", dict->GetObjectFactory()->CreateNumeric(value, false, false));
}

// Clones the stream into another document and returns the image object made for the copy. The
// target must be a different document, and the source must be set on the cloner before Clone runs.
// The caller receives a reference of its own, added just before the return, and has to release it.
IImageObject* CXOImage::CopyToDocument(IDOMService* target) {
  if (!target || target == GetDictionary()->GetDOM()) ThrowEngineError(ErrorInvalidParam);
  CTreeCloner* cloner = target->GetTreeCloner();
  IObjectFactory* factory = target->GetObjectStorage();
  if (!cloner || !factory) ThrowEngineError(ErrorInvalidUse);
  IDOMService* source = GetDictionary()->GetDOM();
  cloner->SetSource(source ? source->GetInstanceSerial() : 0);
  cloner->SetFlags(0);
  IObject* copy = Stream()->Clone(factory, cloner);
  cloner->Finish();
  // Resolved before the type test, so that the test looks at the object itself and not at a
  // reference to it.
  copy = ResolveObject(copy);
  if (!copy || copy->GetType() != ObjectStream) ThrowEngineError(ErrorInvalidFormat);
  IRefObject* object = GetOrCreateImageObject(static_cast<IStreamObject*>(copy));
  auto* image = dynamic_cast<CXOImage*>(object);
  if (!image) ThrowEngineError(ErrorInvalidFormat);
  image->AsRefObject()->AddRef();
  return image;
}

uint32_t CXOImage::GetWidth() { return GetUIntEntry(GetDictionary(), "Width"); }
uint32_t CXOImage::GetHeight() { return GetUIntEntry(GetDictionary(), "Height"); }

// An image mask has one bit per sample by definition, so its BitsPerComponent entry is not
// consulted.
uint32_t CXOImage::GetBitsPerComponent() {
  if (IsImageMask()) return 1;
  return GetUIntEntry(GetDictionary(), "BitsPerComponent");
}

bool CXOImage::IsImageMask() { return GetFlagEntry(GetDictionary(), "ImageMask"); }
void CXOImage::SetImageMask(bool mask) { SetFlagEntry(GetDictionary(), "ImageMask", mask); }
bool CXOImage::GetInterpolate() { return GetFlagEntry(GetDictionary(), "Interpolate"); }
void CXOImage::SetInterpolate(bool interpolate) { SetFlagEntry(GetDictionary(), "Interpolate", interpolate); }

// Looks at the first letter only. A missing, empty or unknown name counts as relative
// colorimetric.
int32_t CXOImage::GetIntent() {
  IName* name = GetDictionary()->GetName("Intent");
  if (!name || name->GetValue().empty()) return IntentRelativeColorimetric;
  switch (name->GetValue()[0]) {
    case 'A':
      return IntentAbsoluteColorimetric;
    case 'P':
      return IntentPerceptual;
    case 'S':
      return IntentSaturation;
    default:
      return IntentRelativeColorimetric;
  }
}

int32_t CXOImage::GetFilter() {
  IDictionary* dict = GetDictionary();
  IName* name = dict->GetName("Filter");
  if (!name) {
    if (IArray* filters = dict->GetArray("Filter"); filters && filters->GetCount()) {
      // Filters are listed in the order in which decoding applies them, so the last one is the
      // image codec: ["ASCII85Decode", "DCTDecode"] gives ImageFilterDCT.
      name = filters->GetNameAt(filters->GetCount() - 1);
    }
  }
  return name ? FilterKindOfName(name->GetValue()) : ImageFilterNone;
}

// Holds for a single name spelled exactly so. A filter array gives false even if it ends in
// DCTDecode, a case GetFilter does report as ImageFilterDCT.
bool CXOImage::IsDCTEncoded() {
  IName* name = GetDictionary()->GetName("Filter");
  return name && name->GetValue() == "DCTDecode";
}

IArray* CXOImage::GetMaskArray() { return GetDictionary()->GetArray("Mask"); }

IRasterImage* CXOImage::GetMaskImage() {
  IDictionary* dict = GetDictionary();
  IStreamObject* mask = nullptr;
  // The presence of SMask decides, not its type: if it resolves to something that is no stream,
  // the result is null and Mask is not tried.
  if (dict->GetResolved("SMask")) {
    mask = dict->GetStream("SMask");
  } else {
    mask = dict->GetStream("Mask");
  }
  // An image naming itself as its mask is treated as having none; otherwise code that follows
  // masks would come back to the same image.
  if (!mask || mask == GetDictionary()) return nullptr;
  return dynamic_cast<IRasterImage*>(GetOrCreateImageObject(mask));
}

ISmartPtr<IRasterImage> CXOImage::GetSoftMask() { return ISmartPtr<IRasterImage>(GetMaskImage()); }

void CXOImage::SetSoftMask(IRasterImage* mask) {
  IDictionary* dict = GetDictionary();
  // Mask goes first in every case, so a null argument leaves the image with neither kind of mask.
  dict->Remove("Mask");
  if (!mask) {
    dict->Remove("SMask");
    return;
  }
  auto* image = dynamic_cast<CXOImage*>(mask);
  if (!image) return;
  dict->Set("SMask", dict->GetObjectFactory()->CreateReference(image->GetDictionary()));
}

// ---- colour ---------------------------------------------------------------------------------

ISmartPtr<IStream> CXOImage::CodecData() {
  // Yields the bytes the image codec itself reads. With one filter the raw data is already that;
  // with exactly two, the first is undone here, so ["FlateDecode", "DCTDecode"] leaves plain JPEG
  // data.
  ISmartPtr<IStream> raw;
  Stream()->GetRawData(raw);
  if (!raw) ThrowEngineError(ErrorInvalidFormat);
  IArray* filters = GetDictionary()->GetArray("Filter");
  if (filters && filters->GetCount() == 2) {
    ISmartPtr<IStream> in = raw;
    ISmartPtr<IStream> out = CMemoryStream::Create();
    IObject* params = nullptr;
    if (IArray* parms = GetDictionary()->GetArray("DecodeParms"); parms && parms->GetCount()) {
      // DecodeParms runs parallel to Filter, so element 0 belongs to the filter undone here.
      params = parms->GetDictionaryAt(0);
    }
    IName* first = filters->GetNameAt(0);
    if (!first) ThrowEngineError(ErrorInvalidFormat);
    GetDictionary()->GetDOM()->ApplyFilter(first, params, in, out, false, GetDictionary(), nullptr);
    raw = out;
  }
  // The stream may stand at its end after being written, and the callers read the header from the
  // first byte.
  raw->Rewind();
  return raw;
}

// Overwrites both arguments: family with the kind of colour space, array with its defining array
// or null. For JPEG 2000 data the header is read on each call and may overrule the dictionary.
void CXOImage::ResolveImageColorSpace(int32_t& family, IArray*& array) {
  family = FamilyUnknown;
  array = nullptr;
  GetColorSpaceFamily(GetDictionary()->GetResolved("ColorSpace"), family, array);
  if (GetFilter() != ImageFilterJPX) return;
  // JPEG 2000 data says itself how many components it has.
  ISmartPtr<IStream> raw = CodecData();
  Filters::Jpeg2000Info info;
  try {
    Filters::Jpeg2000Codec::GetInfo(raw.Get(), info);
  } catch (const CException&) {
    ThrowEngineError(ErrorInvalidFormat);
  }
  // A count of 0 is reported as a broken format, while another unusable count, such as 2, is
  // reported as an invalid parameter.
  if (info.Components != 1 && info.Components != 3 && info.Components != 4) {
    if (info.Components == 0) ThrowEngineError(ErrorInvalidFormat);
    ThrowEngineError(ErrorInvalidParam);
  }
  ISmartPtr<ICSTransformer> transformer;
  if (family != FamilyUnknown) transformer = Dom()->GetColorSpaceTransformer(family, array);
  // The declared space is kept if it takes as many components as the data has. Otherwise the
  // device space of that count replaces it: three components under a one-component ColorSpace
  // become DeviceRGB, and the array is cleared because it described the rejected space.
  if (!transformer || transformer->GetComponentCount() != info.Components) {
    family = info.Components == 1   ? FamilyDeviceGray
             : info.Components == 3 ? FamilyDeviceRGB
                                    : FamilyDeviceCMYK;
    array = nullptr;
  }
}

// Fills min and max of a*, then min and max of b*. The defaults of -100 to 100 stand if there is
// no Range array or it has fewer than four elements.
void CXOImage::LabRange(float range[4]) {
  range[0] = range[2] = -100;
  range[1] = range[3] = 100;
  int32_t family = FamilyUnknown;
  IArray* array = nullptr;
  ResolveImageColorSpace(family, array);
  // An ICC space drawn through its Lab alternate takes the alternate's Range.
  if (family == FamilyICCBased && array) {
    IStreamObject* profile = array->GetCount() > 1 ? array->GetStreamAt(1) : nullptr;
    array = nullptr;
    if (profile) GetColorSpaceFamily(profile->GetResolved("Alternate"), family, array);
  }
  IDictionary* parameters = array && array->GetCount() > 1 ? array->GetDictionaryAt(1) : nullptr;
  IArray* values = parameters ? parameters->GetArray("Range") : nullptr;
  if (!values || values->GetCount() < 4) return;
  for (uint32_t i = 0; i < 4; ++i) {
    INumeric* number = values->GetNumericAt(i);
    const double v = number ? number->GetReal() : 0;
    // A value that is not finite leaves its default in place; a finite one is held within 1000
    // either way, so 5000 becomes 1000. An element that is not a number counts as 0.
    if (std::isfinite(v)) range[i] = static_cast<float>(std::clamp(v, -1000.0, 1000.0));
  }
}

int32_t CXOImage::GetColorFamily() {
  // A mask has no colour space of its own; its single bits are handled as grey.
  if (IsImageMask()) return FamilyDeviceGray;
  int32_t family = FamilyUnknown;
  IArray* array = nullptr;
  ResolveImageColorSpace(family, array);
  return family;
}

// Either returns a transformer or throws, never null. The member owns it and the caller borrows
// it. Pattern spaces are refused, as they cannot describe samples.
ICSTransformer* CXOImage::GetTransformer() {
  if (m_transformer) return m_transformer.Get();
  ISmartPtr<ICSTransformer> transformer;
  if (IsImageMask()) {
    transformer = Dom()->GetColorSpaceTransformer(FamilyDeviceGray, nullptr);
  } else {
    int32_t family = FamilyUnknown;
    IArray* array = nullptr;
    ResolveImageColorSpace(family, array);
    if (family != FamilyUnknown && family != FamilyPattern) {
      transformer = Dom()->GetColorSpaceTransformer(family, array);
    }
  }
  if (!transformer) ThrowEngineError(ErrorInvalidFormat);
  m_transformer = transformer;
  return m_transformer.Get();
}

// ---- decoding -------------------------------------------------------------------------------

ISmartPtr<Graphics::IBitmapDataEx> CXOImage::GetRaster() {
  if (!m_raster) {
    // DecodeRaster takes its factors by reference and may write to them, hence the variables.
    uint32_t fx = 1, fy = 1;
    m_raster = DecodeRaster(fx, fy);
  }
  return m_raster;
}

// Keeps one reduced raster, together with the factors it was made for. A factor of 0 counts as 1,
// and 1 by 1 is served by the whole raster.
ISmartPtr<Graphics::IBitmapDataEx> CXOImage::GetReducedRaster(uint32_t factorX, uint32_t factorY) {
  factorX = std::max<uint32_t>(1, factorX);
  factorY = std::max<uint32_t>(1, factorY);
  if ((factorX == 1 && factorY == 1) || m_wholeOnly) return GetRaster();
  // A raster of exactly these factors, whatever else was decoded before: the pixels of a draw
  // never depend on what was drawn earlier.
  if (m_reduced && m_factorX == factorX && m_factorY == factorY) return m_reduced;
  // The reduced raster kept for other factors goes first: the two are never held together.
  m_reduced.Reset();
  ISmartPtr<Graphics::IBitmapDataEx> raster = DecodeRaster(factorX, factorY);
  // DecodeRaster sets both factors back to 1 when CanReduce refuses. A request for 4 by 4 on an
  // indexed image ends here, and later requests for any size go straight to GetRaster.
  if (factorX == 1 && factorY == 1) {
    // The data cannot be averaged: the whole raster serves every size.
    m_wholeOnly = true;
    m_raster = raster;
    return m_raster;
  }
  m_reduced = raster;
  m_factorX = factorX;
  m_factorY = factorY;
  return m_reduced;
}

// Averaging needs samples whose mean is still a meaningful colour. The mean of palette indices 2
// and 4 is 3, an unrelated entry, and an averaged sample may no longer equal the colour key it
// should match.
bool CXOImage::CanReduce() {
  if (GetMaskArray()) return false;
  const int32_t family = GetTransformer()->GetFamily();
  if (family == FamilyIndexed || family == FamilyPattern) return false;
  // Three filters run through a scratch stream that is emptied and written again.
  IArray* chain = GetDictionary()->GetArray("Filter");
  return !chain || chain->GetCount() <= 2;
}

// The factors are both request and answer: they come back as 1 if the data had to be decoded
// whole. The steps depend on their order: size checks before decoding, Decode before normalising,
// and the format chosen from the depth that normalising leaves. The result is not cached here;
// that is left to the callers.
ISmartPtr<Graphics::IBitmapDataEx> CXOImage::DecodeRaster(uint32_t& factorX, uint32_t& factorY) {
  IDictionary* dict = GetDictionary();
  const int32_t family = GetColorFamily();
  uint32_t width = GetWidth();
  uint32_t height = GetHeight();
  uint32_t bits = GetBitsPerComponent();
  // JPEG 2000 data carries its own depth, which is what its decoder writes: the entry may be
  // missing or say otherwise.
  if (GetFilter() == ImageFilterJPX) {
    Filters::Jpeg2000Info info;
    try {
      ISmartPtr<IStream> raw = CodecData();
      Filters::Jpeg2000Codec::GetInfo(raw.Get(), info);
    } catch (const CException&) {
      ThrowEngineError(ErrorInvalidFormat);
    }
    bits = info.Bits;
  }
  if (family == FamilyUnknown || family == FamilyPattern || width == 0 || height == 0 || bits == 0) {
    ThrowEngineError(ErrorInvalidFormat);
  }
  // The 0 tested above and odd depths such as 12 stop here, before any row size is worked out from
  // them.
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) ThrowEngineError(ErrorInvalidFormat);
  // JPEG data decodes at the size its header states; a dictionary that says otherwise would
  // read its rows in the wrong places.
  if (GetFilter() == ImageFilterDCT) {
    Filters::JpegInfo info;
    try {
      ISmartPtr<IStream> jpeg = CodecData();
      // Zero sizes in the header are passed over, so the non-zero size already checked stays in
      // force.
      if (Filters::JpegCodec::GetInfo(jpeg.Get(), info, false) && info.Width && info.Height) {
        width = info.Width;
        height = info.Height;
      }
    } catch (const CException&) {
      // A header that cannot be read leaves the dictionary's size; decoding reports the damage.
    }
  }
  // The size is known before any data is decoded: an image beyond the pixel budget stops here.
  // A mask is kept packed and read a strip at a time, so its bytes are what it costs.
  if (IsImageMask() && bits == 1)
    CheckImageMaskBytes(width, height);
  else
    CheckImagePixels(width, height);
  // Held by its own reference, because the indexed case below may swap it for a device transformer
  // without touching the cached one.
  ISmartPtr<ICSTransformer> transformer(GetTransformer());
  // The working depth changes with reduction, widening and normalising, but the colour keys are
  // written at the depth of the stored samples.
  const uint32_t originalBits = bits;

  ImageSamples samples;
  samples.width = width;
  samples.height = height;
  samples.bits = bits;
  samples.components = transformer->GetComponentCount();
  if (samples.components == 0) ThrowEngineError(ErrorInvalidFormat);

  ISmartPtr<IStream> data;
  // The count is taken before decoding and compared once the samples are read; a difference means
  // that a decoder stopped early in between.
  const uint64_t incompleteBefore = Filters::IncompleteDecodes();
  const bool reduced = (factorX > 1 || factorY > 1) && CanReduce();
  if (reduced) {
    // The reduced samples are made in their own block: no copy of them is read again.
    samples.data = DecodeReduced(samples, factorX, factorY);
    width = samples.width;
    height = samples.height;
    bits = samples.bits;
  } else {
    // Tells the caller that this is the whole raster.
    factorX = factorY = 1;
    Stream()->GetDecodedData(data, false);
  }
  const uint64_t dataSize = data ? data->GetSize() : 0;
  // Indexed data that holds three or four samples a pixel is a device image.
  if (transformer->GetFamily() == FamilyIndexed) {
    // Bytes of one sample per pixel, with rows padded to whole bytes. At 8 bits, 100 by 50 pixels
    // make a plane of 5000, so 15000 bytes give n = 3 and the image is read as DeviceRGB. The
    // plane cannot be 0, since width, height and depth were checked above.
    const uint64_t plane = ((uint64_t{bits} * width + 7) / 8) * height;
    const uint64_t n = dataSize / plane;
    if (n == 3 || n == 4) {
      transformer = Dom()->GetColorSpaceTransformer(n == 3 ? FamilyDeviceRGB : FamilyDeviceCMYK, nullptr);
      if (!transformer) ThrowEngineError(ErrorInvalidFormat);
      samples.components = transformer->GetComponentCount();
    }
  }
  if (!reduced) ReadImageSamples(data.Get(), samples);
  data.Reset();
  m_incomplete = Filters::IncompleteDecodes() != incompleteBefore;
  if (Log::ILog* log = Log::CLog::Instance(); m_incomplete && log && log->IsLevel(2)) {
    LogLine(log) << "TQ: Image decoder gave up part-way: " << width << " x " << height
                 << ", drawn as far as decoded\n";
  }
  if (samples.Size() > 0xFFFFF) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(5)) {
      log->StartLine();
      log->WriteNarrow("TQ: Decode raster image: ");
      log->WriteUInt64(samples.Size());
      log->WriteNarrow("\n");
      log->EndLine();
    }
  }
  int32_t tfamily = transformer->GetFamily();
  // The RGB raster format has no variant for smaller depths, so its samples have to be whole
  // bytes.
  if (tfamily == FamilyDeviceRGB && bits < 8) {
    WidenSamples(samples);
    bits = 8;
  }
  tq_array<float> decode;
  ReadDecodeArray(dict, decode);
  uint32_t maxIndex = 255;
  auto* indexed = dynamic_cast<CIndexedTransformer*>(transformer.Get());
  // An Indexed space without a usable base (one that names itself, say) has no colours.
  if (indexed && !indexed->GetBase()) ThrowEngineError(ErrorInvalidFormat);
  // Limits decoded indices to the last entry of the palette.
  if (indexed) maxIndex = indexed->GetHival();
  // Grey images take their Decode array through the grey map, Lab images into the colour
  // library's Lab encoding.
  if (tfamily == FamilyLab) {
    float range[4];
    LabRange(range);
    ApplyLabDecode(samples, decode, range);
  } else if (tfamily != FamilyDeviceGray) {
    ApplyDecodeArray(samples, decode, tfamily == FamilyIndexed, maxIndex);
  }
  const int32_t intent = GetIntent();
  NormalizeImageSamples(samples, transformer.Get(), intent, false);
  // Read again because normalising can lower the depth, as it does for 16-bit grey.
  bits = samples.bits;
  const int32_t format =
      IsConvertedFamily(tfamily) ? static_cast<int32_t>(Graphics::BitmapRGB) : RasterFormatOf(tfamily, bits);
  if (format == 0) ThrowEngineError(ErrorInvalidFormat);

  auto bitmap =
      MakeRef<Graphics::CStreamBitmap>(samples.data.Get(), width, height, static_cast<uint32_t>(format));
  bitmap->SetResolutionExact(72);
  bitmap->SetTransformOption(intent);
  // Grey samples stay as they are and their Decode array goes into the palette, which has one
  // entry per possible value: 2 for 1-bit data, 256 for 8-bit data, the full size of map.
  if (tfamily == FamilyDeviceGray) {
    uint8_t map[256];
    BuildGrayMap(bits, decode, map);
    // 16-bit grey was reduced to its high bytes: the map of the 8-bit values applies.
    bitmap->SetPalette(Graphics::BitmapGray8, 1u << bits, map);
  } else if (indexed) {
    // GetPaletteArrays gives access to the bitmap's own arrays, so filling them changes the bitmap
    // directly. Each colour takes four bytes: 16 colours make 64. Over a CMYK base the lookup
    // bytes are kept as well, beside the converted colours.
    tq_array<uint32_t> palette;
    indexed->GetPalette(palette, intent);
    if (palette.Count() >= 1) {
      tq_array<uint8_t>* entries = nullptr;
      tq_array<uint8_t>* source = nullptr;
      bitmap->GetPaletteArrays(entries, source);
      entries->Clear();
      entries->Append(reinterpret_cast<const uint8_t*>(palette.Data()), 4 * palette.Count());
      source->Clear();
      if (indexed->IsBaseCMYK()) indexed->GetLookup(*source);
      bitmap->SetPaletteKind(indexed->IsBaseCMYK() ? Graphics::BitmapCMYK : Graphics::BitmapBGRA);
    }
  }
  // In a PDF image mask, a sample of 0 marks the page and 1 leaves it untouched, the reverse of
  // what coverage values mean.
  bitmap->SetInverted(IsImageMask());

  // Colour keys: "Mask" as an array of min/max pairs.
  if (IArray* mask = GetMaskArray()) {
    const uint32_t n = mask->GetCount();
    // Takes up to six components, the room in values. An odd, empty or longer array is ignored and
    // the image is drawn without keys.
    if (n % 2 == 0 && n > 0 && n <= 12) {
      uint32_t values[12];
      bool ranges = false;
      for (uint32_t i = 0; i < n; ++i) {
        INumeric* number = mask->GetNumericAt(i);
        int64_t v = number ? number->GetInt() : 0;
        // Keys follow the samples: 16-bit values were cut to their high bytes, RGB of
        // fewer bits widened to bytes.
        if (originalBits == 16) v >>= 8;
        // Scales a key to bytes in step with the widened samples: 7 in 4-bit data becomes 7 * 255
        // / 15 = 119.
        if (tfamily == FamilyDeviceRGB && originalBits < 8) v = v * 255 / ((1 << originalBits) - 1);
        values[i] = static_cast<uint32_t>(v) & 0xFF;
      }
      // If min equals max in every pair, the mask names one colour and a single key is enough; one
      // differing pair makes it a list of ranges.
      for (uint32_t i = 0; i < n; i += 2) ranges |= values[i] != values[i + 1];
      if (ranges) {
        // Ranges are given in the image's own colour space. A raster converted to RGB no longer
        // holds those samples, so no ranges are set for it.
        if (!IsConvertedFamily(tfamily)) {
          tq_array<uint8_t> list;
          for (uint32_t i = 0; i < n; ++i) list.Append(static_cast<uint8_t>(values[i]));
          bitmap->SetColorKeyRanges(list);
        }
      } else {
        uint32_t key = 0;
        // The key takes the same way as the pixels, through the same transformer and intent, so
        // that it can match their converted values. The bytes are scaled to 0..1 first, and the
        // result is packed with red highest.
        if (IsConvertedFamily(tfamily)) {
          ColorRecord in{};
          in.tag = ColorTagN;
          in.count = static_cast<uint8_t>(std::min<uint32_t>(n / 2, ColorRecord::kMaxComponents));
          for (uint32_t i = 0; i < in.count; ++i) in.SetFloat(static_cast<int>(i), values[2 * i] / 255.0f);
          ColorRecord out{};
          out.tag = ColorTagRGB8;
          transformer->ConvertColor(in, out, intent);
          key = (uint32_t{out.data[0]} << 16) | (uint32_t{out.data[1]} << 8) | out.data[2];
        } else {
          // Walks the pairs from the last to the first, so the last component lands in the lowest
          // byte: [10 10 20 20 30 30] gives 0x0A141E. Components that would need a shift of 32 or
          // more are left out, since such a shift of a 32-bit value is undefined.
          for (uint32_t i = 1, shift = 0; i <= n; i += 2, shift += 8) {
            uint32_t v = values[n - i];
            // A 1-bit grey sample is 0 or 1, so a larger key such as 255 is taken as 1.
            if (tfamily == FamilyDeviceGray && bits == 1 && v > 1) v = 1;
            key |= shift < 32 ? v << shift : 0;
          }
        }
        // Three components leave the top byte free and it is filled, making the key above
        // 0xFF0A141E. With four components that byte already holds the first one.
        if (n == 6) key |= 0xFF000000u;
        bitmap->SetColorKey(key);
      }
    }
  }
  if (tfamily == FamilyDeviceCMYK || tfamily == FamilyCalCMYK) {
    ISmartPtr<Graphics::CRGBHelper> converter = Dom()->GetOutputTransform(false);
    // Detach hands the reference over to the bitmap instead of releasing it at the end of the
    // block.
    if (converter) bitmap->SetColorConverter(converter.Detach());
  }
  return ISmartPtr<Graphics::IBitmapDataEx>(bitmap.Get());
}

// Called when CanReduce has agreed, with samples describing the full size; on return it describes
// the reduced one at 8 bits. The codec's denominator and the reducer's factors multiply to the
// requested reduction: for 16 by 4, JPEG data is decoded at 1/4 and the rows are then averaged by
// 4 across and 1 down.
ISmartPtr<CMemoryStream> CXOImage::DecodeReduced(ImageSamples& samples, uint32_t factorX, uint32_t factorY) {
  uint32_t width = samples.width, height = samples.height;
  // JPEG data is decoded at 1/2, 1/4 or 1/8 of its size by the codec itself; the rest of the
  // reduction, and all of it for other data, is done by averaging the rows as they come.
  uint32_t denominator = 1;
  ISmartPtr<IStream> jpeg;
  if (GetFilter() == ImageFilterDCT && samples.bits == 8) {
    Filters::JpegInfo info;
    try {
      jpeg = CodecData();
      // An unreadable header, or a component count other than the transformer's, drops the codec
      // route; the data then goes through the general decoder and is reduced by averaging alone.
      if (!Filters::JpegCodec::GetInfo(jpeg.Get(), info, false) ||
          static_cast<uint32_t>(info.Components) != samples.components)
        jpeg.Reset();
    } catch (const CException&) {
      jpeg.Reset();
    }
    if (jpeg) {
      // The smaller factor sets the limit, because the codec shrinks both directions alike.
      denominator = std::min({factorX, factorY, 8u});
      // The reducer splits the incoming bytes into rows by this size, so it has to agree with what
      // the codec writes at that denominator.
      width = CSampleReducer::ReducedSize(width, denominator);
      height = CSampleReducer::ReducedSize(height, denominator);
    }
  }
  // JPEG 2000 data is decoded at 1 / 2^n of its resolution by the codec, as far as the
  // codestream allows; the coarser image is then averaged down the rest of the way.
  if (GetFilter() == ImageFilterJPX) {
    // Finds the largest n for which 2^n does not exceed the smaller factor: 8 gives 3, 6 gives 2.
    uint32_t levels = 0;
    while ((2u << levels) <= std::min(factorX, factorY)) ++levels;
    IDictionary* dict = GetDictionary();
    INumeric* w = dict->GetNumeric("Width");
    INumeric* h = dict->GetNumeric("Height");
    ISmartPtr<IStream> coarse(CMemoryStream::Create().Get());
    ISmartPtr<IStream> data = CodecData();
    // The codec returns the levels it really used, which may be fewer than asked. If 3 were wanted
    // for a factor of 8 and 2 come back, the denominator is 4 and the reducer averages by the
    // remaining 2.
    levels = Filters::Jpeg2000Codec::Decode(data.Get(), coarse.Get(), w ? w->GetInt() : 0,
                                            h ? h->GetInt() : 0, false, levels);
    data.Reset();
    denominator = 1u << levels;
    CSampleReducer reducer(CSampleReducer::ReducedSize(width, denominator),
                           CSampleReducer::ReducedSize(height, denominator), samples.components, samples.bits,
                           factorX / denominator, factorY / denominator);
    uint64_t size = 0;
    if (const uint8_t* bytes = coarse->GetBuffer(size, 0)) reducer.Put(bytes, size);
    samples.width = reducer.OutWidth();
    samples.height = reducer.OutHeight();
    samples.bits = 8;
    return reducer.Finish();
  }
  CSampleReducer reducer(width, height, samples.components, samples.bits, factorX / denominator,
                         factorY / denominator);
  // Passes what the decoder writes on to the reducer, so the full-size samples need not be
  // gathered first. The reducer is declared before the sink and so outlives it.
  ISmartPtr<IStream> sink(MakeRef<CReducingStream>(reducer).Get());
  if (jpeg) {
    IDictionary* dict = GetDictionary();
    INumeric* bits = dict->GetNumeric("BitsPerComponent");
    if (bits && bits->GetInt() > 0 && bits->GetInt() != 8) ThrowEngineError(ErrorInvalidFormat);
    INumeric* w = dict->GetNumeric("Width");
    INumeric* h = dict->GetNumeric("Height");
    // Reading the header has moved the position, and decoding starts from the beginning.
    jpeg->Rewind();
    Filters::JpegCodec::Decode(jpeg.Get(), sink.Get(), w ? w->GetInt() : 0, h ? h->GetInt() : 0, denominator);
  } else {
    Stream()->GetDecodedData(sink, true);
  }
  samples.width = reducer.OutWidth();
  samples.height = reducer.OutHeight();
  samples.bits = 8;
  return reducer.Finish();
}

ISmartPtr<Graphics::IBitmapDataEx> CXOImage::GetRasterWithAlpha() {
  IRasterImage* mask = GetMaskImage();
  ISmartPtr<Graphics::IBitmapDataEx> raster = GetRaster();
  if (!mask) return raster;
  ISmartPtr<Graphics::IBitmapDataEx> maskRaster = mask->GetRaster();
  // The soft mask is applied to RGB pixels, so other formats are converted first. The local
  // pointer alone is replaced; m_raster still refers to the raster as decoded.
  if (raster->GetFormat() != Graphics::BitmapRGB) raster = raster->ConvertTo(Graphics::BitmapRGB);
  return raster->ApplySoftMask(maskRaster.Get());
}

// Unlike GetRasterWithAlpha, leaves the colour format alone and passes the option straight on.
// Without a mask the caller gets the cached raster itself, not a copy, so changes to it would show
// in later draws.
ISmartPtr<Graphics::IBitmapDataEx> CXOImage::GetMaskedRaster(int32_t option) {
  ISmartPtr<Graphics::IBitmapDataEx> raster = GetRaster();
  IRasterImage* mask = GetMaskImage();
  if (!mask) return raster;
  ISmartPtr<Graphics::IBitmapDataEx> maskRaster = mask->GetRaster();
  return raster->CombineWithMask(maskRaster.Get(), option);
}

}  // namespace PDF
}  // namespace TQ
