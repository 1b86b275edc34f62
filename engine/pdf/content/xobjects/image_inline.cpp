/*
 * Reads the dictionary and data of an inline image operator and turns them into samples, and on
 * request into a bitmap. DecodeImage fills an InlineImageInfo from the dictionary, has DecodeData
 * run the filters, replaces palette indices by colours of the base space and picks the pixel
 * format last, when the final depth and family are known. DecodeInlineBitmap starts from that
 * record, lets the resource set convert it into a packed buffer and copies the rows into a new
 * bitmap. Errors are thrown on the way, so a record may be left partly filled.
 */
#include "engine/pdf/content/xobjects/image_inline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/model/content_factory.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/image_decode.h"
#include "engine/pdf/filters/filter.h"
#include "engine/pdf/filters/filter_factory.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/params/filter_params_op.h"

namespace TQ {
namespace PDF {

// Names not listed, full names and resource names among them, pass through unchanged, so expanding
// a name twice does no harm.
AString ExpandColorSpaceAbbreviation(const AString& name) {
  if (name == "CMYK") return "DeviceCMYK";
  if (name == "G") return "DeviceGray";
  if (name == "I") return "Indexed";
  if (name == "RGB") return "DeviceRGB";
  return name;
}

namespace {

// The value of a key in its abbreviated form, else its full form.
const COperandValue* Lookup(const COperandDict* dict, const char* shortKey, const char* longKey) {
  if (!dict) return nullptr;
  // When both forms are present the abbreviated one wins.
  if (const COperandValue* value = OperandDictGetRaw(dict, shortKey)) return value;
  return OperandDictGetRaw(dict, longKey);
}

// An operand of another kind gives an empty name, not an error.
AString NameOf(const COperandValue& value) {
  return value.kind == OperandName ? NameValueToString(&value.text) : AString();
}

// Negative numbers and NaN give 0, fractions are cut off (12.7 gives 12) and large values stop at
// the top of the range. The tests come before the cast because casting a float that does not fit
// is undefined.
uint32_t UnsignedOf(float v) {
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

// The palette of an indexed space: one 32-bit entry an index, the first colour byte lowest.
struct InlinePalette {
  tq_array<uint32_t> entries;
  // The family of the base space, which tells how many bytes of an entry are used.
  int32_t family = FamilyUnknown;
};

// The family of the space an array names; for Indexed its base, with the palette filled from
// the lookup string.
int32_t ReadIndexedColorSpace(const COperandArray* array, InlineImageInfo& info, InlinePalette& palette) {
  // Also sets `info.colorSpace`: to the base for an Indexed array, otherwise to the array's first
  // name. A null or empty array leaves it alone. The palette stays empty unless the array is
  // Indexed and its third element is a number.
  if (!array || array->count == 0) return FamilyUnknown;
  std::vector<COperandValue> elements;
  for (COperandValue value : *array) elements.push_back(value);
  const AString first = ExpandColorSpaceAbbreviation(NameOf(elements[0]));
  info.colorSpace = first;
  if (first != "Indexed") return ColorSpaceFamilyFromName(first);
  const AString base = elements.size() > 1 ? ExpandColorSpaceAbbreviation(NameOf(elements[1])) : AString();
  info.colorSpace = base;
  const int32_t family = ColorSpaceFamilyFromName(base);
  int64_t hival = -1;
  if (elements.size() >= 3 && elements[2].kind == OperandNumber) {
    const float v = elements[2].number;
    // The highest index is held to 0 to 255, so the palette has between 1 and 256 entries.
    hival = !(v > 0) ? 0 : v > 255 ? 255 : static_cast<int64_t>(v);
  }
  if (hival < 0) return family;
  palette.family = family;
  palette.entries.Resize(static_cast<uint32_t>(hival + 1), true);
  palette.entries.SetCount(static_cast<uint32_t>(hival + 1));
  if (elements.size() > 3 && elements[3].kind == OperandString) {
    // A base outside the three device families gets size 0, which skips the loop that reads the
    // lookup string.
    const uint32_t size = family == FamilyDeviceRGB    ? 3
                          : family == FamilyDeviceGray ? 1
                          : family == FamilyDeviceCMYK ? 4
                                                       : 0;
    const COperandText& lookup = elements[3].text;
    for (uint32_t i = 0; size && i < palette.entries.Count(); ++i) {
      uint32_t entry = 0;
      for (uint32_t b = 0; b < size; ++b) {
        const uint64_t at = uint64_t{i} * size + b;
        // When the lookup string is too short, the missing colour bytes stay zero.
        if (at >= lookup.length) break;
        // The first byte goes lowest: the RGB bytes 10, 20, 30 in hexadecimal make the entry
        // 0x302010. ExpandPalette takes them out in the same order.
        entry |= uint32_t{static_cast<uint8_t>(lookup.bytes[at])} << (8 * b);
      }
      palette.entries[i] = entry;
    }
  }
  return family;
}

// One filter step from `in` into a new stream.
ISmartPtr<IStream> ApplyFilter(const AString& name, const COperandDict* params, const InlineImageInfo& info,
                               IStream* in) {
  Filters::IFilter* filter = Filters::CreateFilter(name);
  // Destroys the filter on leaving the function, also when SetParams or Decode throws.
  struct Destroyer {
    Filters::IFilter* filter;
    ~Destroyer() { filter->Destroy(); }
  } destroyer{filter};
  CFilterParamsOp view(params);
  // The image size is handed to the filter along with its own parameters, capped so that it stays
  // positive as a signed number.
  view.SetInt("Width", static_cast<int32_t>(std::min<uint32_t>(info.width, 0x7FFFFFFF)));
  view.SetInt("Height", static_cast<int32_t>(std::min<uint32_t>(info.height, 0x7FFFFFFF)));
  filter->SetParams(&view);
  ISmartPtr<IStream> out = CMemoryStream::Create();
  // The input was just written or decoded into and may stand at its end, so it is rewound before
  // decoding; the output is rewound for the next reader.
  in->Rewind();
  filter->Decode(in, out.Get());
  out->Rewind();
  return out;
}

// The samples looked up in the palette: 8-bit colour bytes of the base space. Rows start on a
// byte; Decode maps samples linearly to indices, clamped to the last entry.
void ExpandPalette(InlineImageInfo& info, const InlinePalette& palette) {
  // Depths other than these are refused, which also keeps the sample values within the 256 entries
  // of `map`.
  const uint32_t bits = info.bitsPerComponent;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) ThrowEngineError(ErrorInvalidFormat);
  ImageSamples samples;
  samples.width = info.width;
  samples.height = info.height;
  samples.components = 1;
  samples.bits = bits;
  ReadImageSamples(info.data.Get(), samples);
  // The palette must not be empty here, or the subtraction would wrap; DecodeImage checks this
  // before the call.
  const uint32_t last = palette.entries.Count() - 1;
  const uint32_t maxval = (1u << bits) - 1;
  uint32_t map[256];
  for (uint32_t v = 0; v <= maxval; ++v) {
    double index = v;
    if (info.decode.Count() >= 2) {
      // For example, at 4 bits Decode 15 to 0 takes sample 3 to index 12. Adding 0.5 before the
      // floor rounds to the nearest index.
      index =
          std::floor(info.decode[0] + double(v) * (double{info.decode[1]} - info.decode[0]) / maxval + 0.5);
    }
    // The negated test sends NaN to 0 as well as negative results.
    map[v] = !(index > 0) ? 0 : index >= last ? last : static_cast<uint32_t>(index);
  }
  const uint32_t size = palette.family == FamilyDeviceCMYK ? 4 : palette.family == FamilyDeviceRGB ? 3 : 1;
  // This copy serves to work out the size of the result; its data pointer is not used.
  ImageSamples colours = samples;
  colours.components = size;
  colours.bits = 8;
  const uint64_t total = colours.Size();
  if (total > Filters::GetDecodeLimit()) ThrowEngineError(ErrorOutOfMemory);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  out->SetSize(total);
  uint64_t count = 0;
  uint8_t* target = out->GetBuffer(count, 0);
  const uint8_t* bytes = samples.Bytes();
  for (uint32_t y = 0; y < info.height; ++y) {
    const uint8_t* row = bytes + y * samples.RowBytes();
    for (uint32_t x = 0; x < info.width; ++x) {
      uint32_t index = 0;
      switch (bits) {
        case 1:
          index = (row[x >> 3] >> (7 - (x & 7))) & 1;
          break;
        case 2:
          index = (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
          break;
        case 4:
          index = (x & 1) ? row[x >> 1] & 0xF : row[x >> 1] >> 4;
          break;
        default:
          index = row[x];
      }
      const uint32_t entry = palette.entries[map[index]];
      // The target pointer runs on from row to row, which is right because rows of 8-bit samples
      // have no padding.
      for (uint32_t b = 0; b < size; ++b) *target++ = static_cast<uint8_t>(entry >> (8 * b));
    }
  }
  // From here on the record describes a plain 8-bit image in the base space. Decode is cleared
  // because the map above has already applied it, and a later reader would apply it again.
  info.bitsPerComponent = 8;
  info.decode.Clear();
  info.data = out;
}

}  // namespace

// Runs the filters in the order of the dictionary, each on the result of the one before. `out` is
// set at the end, so it keeps its old value when a filter throws. Without a filter, or with an
// empty filter array, it gets a copy of the raw bytes.
void Content::Operator_BI::DecodeData(ISmartPtr<IStream>& out) const {
  ISmartPtr<IStream> raw = CMemoryStream::Create();
  if (data.length) raw->Write(data.bytes, data.length);
  raw->Rewind();
  const COperandValue* filter = Lookup(dictionary, "F", "Filter");
  if (!filter || filter->kind == OperandNull) {
    out = raw;
    return;
  }
  const COperandValue* params = Lookup(dictionary, "DP", "DecodeParms");
  if (params && params->kind == OperandNull) params = nullptr;
  // Carries just the width and height, which ApplyFilter passes on to the filters.
  InlineImageInfo size;
  if (const COperandValue* w = Lookup(dictionary, "W", "Width"); w && w->kind == OperandNumber)
    size.width = UnsignedOf(w->number);
  if (const COperandValue* h = Lookup(dictionary, "H", "Height"); h && h->kind == OperandNumber)
    size.height = UnsignedOf(h->number);
  if (filter->kind == OperandName) {
    // The parameters must have the same form as the filter entry: a dictionary for a single name,
    // an array for an array.
    if (params && params->kind != OperandDict) ThrowEngineError(ErrorInvalidFormat);
    out = ApplyFilter(NameValueToString(&filter->text), params ? params->dict : nullptr, size, raw.Get());
    return;
  }
  if (filter->kind != OperandArray) ThrowEngineError(ErrorInvalidParam);
  if (params && params->kind != OperandArray) ThrowEngineError(ErrorInvalidFormat);
  tq_array<const COperandDict*> paramList;
  if (params) {
    // Entries that are not dictionaries are kept as null, so that the parameters stay lined up
    // with the filters by position.
    for (COperandValue value : *params->array)
      paramList.Append(value.kind == OperandDict ? value.dict : nullptr);
  }
  ISmartPtr<IStream> current = raw;
  uint32_t i = 0;
  for (COperandValue name : *filter->array) {
    const AString filterName = NameOf(name);
    // Filters beyond the end of the parameter list run without parameters.
    current = ApplyFilter(filterName, i < paramList.Count() ? paramList[i] : nullptr, size, current.Get());
    ++i;
  }
  out = current;
}

// A missing width, height or depth is stored as 0 and not refused here, so callers must check the
// size before using the samples.
void Content::Operator_BI::DecodeImage(InlineImageInfo& info) const {
  const COperandValue* w = Lookup(dictionary, "W", "Width");
  info.width = w && w->kind == OperandNumber ? UnsignedOf(w->number) : 0;
  const COperandValue* h = Lookup(dictionary, "H", "Height");
  info.height = h && h->kind == OperandNumber ? UnsignedOf(h->number) : 0;
  const COperandValue* mask = Lookup(dictionary, "IM", "ImageMask");
  // A mask has one bit a sample by definition, so any depth the dictionary gives is passed over.
  if (mask && mask->kind == OperandTrue) {
    info.isMask = true;
    info.bitsPerComponent = 1;
  } else {
    info.isMask = false;
    const COperandValue* bpc = Lookup(dictionary, "BPC", "BitsPerComponent");
    info.bitsPerComponent = bpc && bpc->kind == OperandNumber ? UnsignedOf(bpc->number) : 0;
  }
  InlinePalette palette;
  int32_t family = FamilyUnknown;
  const COperandValue* space = Lookup(dictionary, "CS", "ColorSpace");
  if (space && space->kind == OperandArray) {
    family = ReadIndexedColorSpace(space->array, info, palette);
  } else {
    info.colorSpace = space ? ExpandColorSpaceAbbreviation(NameOf(*space)) : AString();
    // Masks and 1-bit images without a space are grey; a 1-bit image of a named colour space
    // keeps it.
    if (info.isMask || (info.bitsPerComponent == 1 && info.colorSpace.empty()))
      info.colorSpace = "DeviceGray";
    family = ColorSpaceFamilyFromName(info.colorSpace);
  }
  // This intent stays in force when the dictionary has no Intent name.
  info.intent = IntentRelativeColorimetric;
  if (const COperandValue* intent = OperandDictGetRaw(dictionary, "Intent");
      intent && intent->kind == OperandName) {
    info.intent = RenderingIntentFromName(NameOf(*intent).c_str());
  }
  if (const COperandValue* decode = Lookup(dictionary, "D", "Decode");
      decode && decode->kind == OperandArray) {
    info.decode.Resize(8, false);
    // Elements that are not numbers count as 0, so that the later numbers keep their places in the
    // pairs.
    for (COperandValue value : *decode->array)
      info.decode.Append(value.kind == OperandNumber ? value.number : 0.0f);
  }
  // The budget is checked before the filters run, so an oversized image fails without being
  // decoded. A zero size is let past, because CheckImagePixels would throw on it.
  if (info.width && info.height) CheckImagePixels(info.width, info.height);
  DecodeData(info.data);
  if (palette.entries.Count() >= 1) {
    // This has to wait until the data is decoded, because it reads the samples from `info.data`.
    ExpandPalette(info, palette);
    family = palette.family;
  }
  switch (family) {
    case FamilyDeviceRGB:
      info.pixelFormat = 1080;
      break;
    case FamilyDeviceGray: {
      const uint32_t bits = info.bitsPerComponent;
      // The depth is part of the format code: 8 bits give 0x118 and 1 bit gives 0x111. Other
      // depths get 0.
      info.pixelFormat =
          bits == 1 || bits == 2 || bits == 4 || bits == 8 ? static_cast<int32_t>(0x110 | bits) : 0;
      break;
    }
    case FamilyDeviceCMYK:
      info.pixelFormat = 32840;
      break;
    // Reached when Indexed is given as a bare name, without a palette, or as the base of another
    // Indexed space.
    case FamilyIndexed:
      if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(1)) {
        log->StartLine();
        log->WriteNarrow("TQ: Indexed inline image not supported!\n");
        log->EndLine();
      }
      ThrowEngineError(ErrorNotImplemented);
    // Resource names and other families have no format here; the rest of the record is still
    // filled in for the caller.
    default:
      info.pixelFormat = 0;
  }
}

// Masks and device grey images become 8-bit grey bitmaps, other images B, G, R, A. `info` is
// filled on the way and keeps the decoded samples.
ISmartPtr<Graphics::IBitmapDataEx> DecodeInlineBitmap(const Content::Operator_BI& image,
                                                      IResources* resources, InlineImageInfo& info) {
  if (!resources) ThrowEngineError(ErrorInvalidParam);
  image.DecodeImage(info);
  // DecodeImage accepts a missing size, so it is refused here, before the buffers are sized from
  // it.
  if (!info.data || info.width == 0 || info.height == 0) ThrowEngineError(ErrorInvalidFormat);
  // Checked before anything is allocated: the pixels against the image budget.
  CheckImagePixels(info.width, info.height);
  if (info.isMask) {
    // A stencil's samples are one bit of coverage, read as grey.
    info.colorSpace = "DeviceGray";
    info.bitsPerComponent = 1;
  }
  // Reached by an image deeper than 1 bit that names no colour space; there is no default for it.
  if (info.colorSpace.empty()) ThrowEngineError(ErrorInvalidFormat);
  const int32_t family = ColorSpaceFamilyFromName(info.colorSpace);
  const bool grey = !info.isMask && family == FamilyDeviceGray;
  const uint32_t format = info.isMask || grey ? Graphics::BitmapGray8 : Graphics::BitmapBGRA;
  const uint64_t bytes = uint64_t{info.width} * info.height * (format == Graphics::BitmapBGRA ? 4 : 1);
  std::vector<uint8_t> pixels(bytes);
  // The Decode array is applied to the samples here, so that every reader of the bitmap sees it.
  resources->DecodeInlineImage(info, pixels.data(), static_cast<uint32_t>(bytes),
                               static_cast<int32_t>(format), 0);
  // Grey samples come inverted (coverage); a mask keeps them so (255 paints), a grey image
  // takes them back.
  if (grey) {
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(255 - p);
  }
  auto made = Graphics::CStreamBitmap::CreateEmpty(info.width, info.height, format);
  // The buffer is packed without padding: 3 pixels of B, G, R, A take 12 bytes a row. Copying by
  // rows lets the bitmap keep its own row layout.
  const uint64_t row = uint64_t{info.width} * (format == Graphics::BitmapBGRA ? 4 : 1);
  for (uint32_t y = 0; y < info.height; ++y) {
    std::memcpy(made->GetRow(static_cast<int32_t>(y)), pixels.data() + y * row, row);
    made->PutRow(y);
  }
  made->SetResolutionExact(72);
  return ISmartPtr<Graphics::IBitmapDataEx>(made.Get());
}

}  // namespace PDF
}  // namespace TQ
