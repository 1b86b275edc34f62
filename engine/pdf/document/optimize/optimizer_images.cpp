// The optimizer's data steps: resampling, converting and recompressing the images that pages
// draw, and re-encoding the other streams with Flate where that saves bytes.

#include <deque>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/optimize/optimizer.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/flate/z_stream.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/image_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

using Graphics::IBitmapDataEx;

IObject* Resolved(IObject* object) {
  if (object && object->GetType() == ObjectIndirect) return static_cast<IIndirect*>(object)->Resolve();
  return object;
}

// The image XObjects that a walk over pages and their annotations' appearances reaches, in the
// order it reaches them.
class CImageCollector final : public CResourceWalker, public IResourceCallback {
 public:
  CImageCollector() : CResourceWalker(this, KindXObject) {}
  bool OnXObject(IStreamObject* xobject) override {
    IName* subtype = xobject->GetName("Subtype");
    if (subtype && subtype->GetValue() == "Image") m_images.push_back(xobject);
    return true;
  }
  tq_vector<IStreamObject*> m_images;
};

int32_t ClassOfFormat(uint32_t format) {
  switch (format) {
    case Graphics::BitmapGray1:
    case Graphics::BitmapIndexed1:
      return ImageClassBitonal;
    case Graphics::BitmapGray2:
    case Graphics::BitmapGray4:
    case Graphics::BitmapGray8:
      return ImageClassGray;
    default:
      return ImageClassColor;
  }
}

int32_t ClassOfImage(IXOImage* image) {
  if (image->GetBitsPerComponent() == 1) return ImageClassBitonal;
  const int32_t family = image->GetColorFamily();
  return family == FamilyDeviceGray || family == FamilyCalGray ? ImageClassGray : ImageClassColor;
}

// Whether the image's pixels may be replaced by a plain bitmap without losing what the
// dictionary says about them: a device colour space by name, 1 to 8 bits, no masks of any kind,
// no decode ranges.
bool IsReplaceable(IStreamObject* stream) {
  IBoolean* mask = stream->GetBoolean("ImageMask");
  if (mask && mask->GetValue()) return false;
  if (stream->Get("SMask") || stream->Get("Mask") || stream->Get("Decode")) return false;
  if (INumeric* inData = stream->GetNumeric("SMaskInData"); inData && inData->GetInt() != 0) return false;
  INumeric* bits = stream->GetNumeric("BitsPerComponent");
  if (!bits) return false;
  const int32_t depth = bits->GetInt();
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return false;
  IObject* space = stream->GetResolved("ColorSpace");
  if (!space || space->GetType() != ObjectName) return false;
  const AString& name = static_cast<IName*>(space)->GetValue();
  return name == "DeviceGray" || name == "DeviceRGB" || name == "DeviceCMYK";
}

// The compression a new bitmap of `format` can take, starting from `kind`.
int32_t FitCompression(int32_t kind, uint32_t format, uint32_t width, uint32_t height) {
  switch (kind) {
    case ImageFilterNone:
    case ImageFilterFlate:
      return kind;
    case ImageFilterDCT:
    case ImageFilterJPX: {
      const bool fits =
          format == Graphics::BitmapGray8 || format == Graphics::BitmapRGB || format == Graphics::BitmapCMYK;
      return fits && width >= 32 && height >= 32 ? kind : ImageFilterFlate;
    }
    case ImageFilterCCITTFax:
      return format == Graphics::BitmapGray1 || format == Graphics::BitmapIndexed1 ? kind : ImageFilterFlate;
    default:
      return ImageFilterFlate;
  }
}

// The filter kind of a filter name, read from its letters.
int32_t FilterKindOfName(const AString& name) {
  const size_t length = name.size();
  if (length <= 2) return ImageFilterOther;
  switch (name[0]) {
    case 'A':
      if (length < 6) return ImageFilterOther;
      return name[5] == '8' ? ImageFilterASCII85 : name[5] == 'H' ? ImageFilterASCIIHex : ImageFilterOther;
    case 'C':
      return name[1] == 'C' ? ImageFilterCCITTFax : name[1] == 'r' ? ImageFilterCrypt : ImageFilterOther;
    case 'D':
      return ImageFilterDCT;
    case 'F':
      return ImageFilterFlate;
    case 'J':
      return name[1] == 'B' ? ImageFilterJBIG2 : name[1] == 'P' ? ImageFilterJPX : ImageFilterOther;
    case 'L':
      return ImageFilterLZW;
    case 'R':
      return ImageFilterRunLength;
    default:
      return ImageFilterOther;
  }
}

bool IsImageCodec(int32_t kind) {
  return kind == ImageFilterCCITTFax || kind == ImageFilterJBIG2 || kind == ImageFilterDCT ||
         kind == ImageFilterJPX;
}

IDictionary* StageParams(IObject* decodeParms, uint32_t index, uint32_t count) {
  decodeParms = Resolved(decodeParms);
  if (!decodeParms) return nullptr;
  if (decodeParms->GetType() == ObjectArray) {
    auto* array = static_cast<IArray*>(decodeParms);
    return index < array->GetCount() ? array->GetDictionaryAt(index) : nullptr;
  }
  if (count == 1 && (decodeParms->GetType() == ObjectDictionary || decodeParms->GetType() == ObjectStream))
    return static_cast<IDictionary*>(decodeParms);
  return nullptr;
}

// Whether `data` holds whole zlib data, checksum included.
bool IsWholeZlib(IStream* data) {
  data->Rewind();
  uint64_t count = 0;
  const uint64_t size = data->GetSize();
  const uint8_t* bytes = data->GetBuffer(count, 0);
  tq_vector<uint8_t> copy;
  if (!bytes || count < size) {
    copy.resize(size);
    uint64_t read = 0;
    while (read < size) {
      const uint32_t n =
          data->Read(copy.data() + read, static_cast<uint32_t>(std::min<uint64_t>(size - read, 1u << 30)));
      if (n == 0) break;
      read += n;
    }
    if (read != size) return false;
    bytes = copy.data();
  }
  size_t end = 0;
  const bool whole = Filters::FindZlibEnd(bytes, size, end);
  data->Rewind();
  return whole;
}

// The stream's data through every filter of `names`, or null when a stage fails, gives up
// part-way or (for Flate) finds its data cut short or damaged.
ISmartPtr<IStream> DecodeCompletely(IDOMService* dom, IStreamObject* stream, const tq_vector<IName*>& names) {
  ISmartPtr<IStream> input;
  dom->GetRawStreamData(stream, input);
  if (!input) return nullptr;
  IObject* decodeParms = stream->Get("DecodeParms");
  const uint32_t count = static_cast<uint32_t>(names.size());
  const uint64_t incompleteBefore = Filters::IncompleteDecodes();
  try {
    input->Rewind();
    for (uint32_t i = 0; i < count; ++i) {
      if (FilterKindOfName(names[i]->GetValue()) == ImageFilterFlate && !IsWholeZlib(input.Get()))
        return nullptr;
      ISmartPtr<IStream> output(CMemoryStream::Create());
      dom->ApplyFilter(names[i], StageParams(decodeParms, i, count), input, output, false, stream, nullptr);
      output->Rewind();
      input = output;
    }
  } catch (const CException&) {
    return nullptr;
  }
  if (Filters::IncompleteDecodes() != incompleteBefore) return nullptr;
  input->Rewind();
  return input;
}

// The filter names of the stream, first to last; false when "Filter" is neither a name nor an
// array of names.
bool FilterNames(IStreamObject* stream, tq_vector<IName*>& names) {
  IObject* filter = stream->GetResolved("Filter");
  if (!filter) return true;
  if (filter->GetType() == ObjectName) {
    names.push_back(static_cast<IName*>(filter));
    return true;
  }
  if (filter->GetType() != ObjectArray) return false;
  auto* chain = static_cast<IArray*>(filter);
  for (uint32_t i = 0; i < chain->GetCount(); ++i) {
    IName* name = chain->GetNameAt(i);
    if (!name) return false;
    names.push_back(name);
  }
  return true;
}

// Whether the filters before an image codec (all of them without one) decode the image's data
// whole; the codec itself reports data it gave up on through the raster.
bool IsImageDataWhole(IDOMService* dom, IStreamObject* stream) {
  tq_vector<IName*> names;
  if (!FilterNames(stream, names)) return false;
  if (!names.empty() && IsImageCodec(FilterKindOfName(names.back()->GetValue()))) names.pop_back();
  return DecodeCompletely(dom, stream, names) != nullptr;
}

// Clears the visited mark of every object it was handed, also when an error ends the walk.
class CMarks {
 public:
  CMarks() = default;
  CMarks(const CMarks&) = delete;
  CMarks& operator=(const CMarks&) = delete;
  ~CMarks() {
    for (IObject* object : m_marked)
      object->SetFlags(object->GetFlags() & static_cast<uint8_t>(~FlagVisited));
  }
  // True when `object` was not marked yet; it is marked now.
  bool Mark(IObject* object) {
    if (object->GetFlags() & FlagVisited) return false;
    object->SetFlags(object->GetFlags() | FlagVisited);
    m_marked.push_back(object);
    return true;
  }

 private:
  tq_vector<IObject*> m_marked;
};

bool IsContainer(IObject* object) {
  const int32_t type = object ? object->GetType() : 0;
  return type == ObjectDictionary || type == ObjectStream || type == ObjectArray;
}

}  // namespace

CImageOptimizer* COptimizer::ImageSettings(int32_t imageClass) {
  const int32_t slot = imageClass == ImageClassColor     ? 0
                       : imageClass == ImageClassGray    ? 1
                       : imageClass == ImageClassBitonal ? 2
                                                         : -1;
  if (slot < 0) ThrowEngineError(ErrorInvalidParam);
  if (!m_imageSettings[slot]) m_imageSettings[slot] = MakeRef<CImageOptimizer>(imageClass);
  return m_imageSettings[slot].Get();
}

IRefObject* COptimizer::GetImageOptimizer(int32_t imageClass) {
  return static_cast<IImageOptimizer*>(ImageSettings(imageClass));
}

IRefObject* COptimizer::FindImageOptimizer(int32_t imageClass) const {
  const int32_t slot = imageClass == ImageClassColor     ? 0
                       : imageClass == ImageClassGray    ? 1
                       : imageClass == ImageClassBitonal ? 2
                                                         : -1;
  if (slot < 0 || !m_imageSettings[slot]) return nullptr;
  return static_cast<IImageOptimizer*>(m_imageSettings[slot].Get());
}

void COptimizer::OptimizeImages(uint32_t flags) {
  flags &= 0x07;
  if (!flags) return;
  CheckUnsigned();
  InstallImageObjects();
  tq_vector<IStreamObject*> images;
  {
    IDocCollections* collections = m_dom->GetDocCollections();
    if (!collections) ThrowEngineError(ErrorInvalidUse);
    const tq_vector<IDictionary*>& pages = collections->GetPages()->GetPageDictionaries();
    CImageCollector collector;
    collector.WalkPages(std::span<IDictionary* const>(pages.data(), pages.size()), true);
    images.swap(collector.m_images);
  }
  for (size_t i = images.size(); i-- > 0;) OptimizeImage(images[i], flags);
}

void COptimizer::OptimizeImage(IStreamObject* stream, uint32_t flags) {
  auto* image = dynamic_cast<CXOImage*>(GetOrCreateImageObject(stream));
  if (!image) return;
  // What would be lost with the dictionary's own description of the pixels is neither
  // resampled nor converted; recompression keeps that description.
  if (!IsReplaceable(stream)) flags &= 0x02;
  if (!flags) return;
  // Data cut short or damaged is left as it is: other readers may still make more of it.
  if (!IsImageDataWhole(m_dom, stream)) return;
  ISmartPtr<IBitmapDataEx> bitmap;
  CImageOptimizer* settings = nullptr;
  if (flags != 0x02) {
    try {
      bitmap = image->GetRaster();
    } catch (const CException&) {
      // Data that does not decode is left as it is.
      return;
    }
    // Pixels of a decoder that gave up part-way would replace data that other readers may
    // still make more of.
    if (!bitmap || image->IsIncomplete()) {
      image->Compact(4);
      return;
    }
    settings = ImageSettings(ClassOfFormat(bitmap->GetFormat()));
  }
  ISmartPtr<IBitmapDataEx> changed;
  if (flags & 0x01) {
    const double factor = settings->DownsampleFactor(bitmap->GetWidth(), bitmap->GetHeight());
    if (factor > 0) changed = bitmap->Scale(settings->GetFilter(), factor);
    // The resizer gives RGB for CMYK pixels: the image would change its colour model unasked.
    if (changed && bitmap->GetFormat() == Graphics::BitmapCMYK &&
        changed->GetFormat() != Graphics::BitmapCMYK)
      changed = nullptr;
  }
  if (flags & 0x04) {
    IBitmapDataEx* current = changed ? changed.Get() : bitmap.Get();
    const int32_t target = settings->GetColorClass();
    uint32_t format = 0;
    if (target == ImageClassColor) format = Graphics::BitmapRGB;
    else if (target == ImageClassGray) format = Graphics::BitmapGray8;
    else if (target == ImageClassBitonal) format = Graphics::BitmapGray1;
    if (format && target != ClassOfFormat(current->GetFormat())) {
      if (ISmartPtr<IBitmapDataEx> converted = current->ConvertTo(format)) changed = converted;
    }
  }
  if (changed) {
    int32_t kind = image->GetFilter();
    if ((flags & 0x02) && settings->GetCompression() != kKeepCompression) kind = settings->GetCompression();
    kind = FitCompression(kind, changed->GetFormat(), changed->GetWidth(), changed->GetHeight());
    image->ReplaceRaster(changed.Get(), kind, settings->GetQuality());
    image->Compact(4);
    return;
  }
  bitmap = nullptr;
  image->Compact(4);
  if (!(flags & 0x02)) return;
  settings = ImageSettings(ClassOfImage(image));
  int32_t kind = settings->GetCompression();
  if (kind == kKeepCompression) return;
  const uint32_t bits = image->GetBitsPerComponent();
  const int32_t family = image->GetColorFamily();
  if (kind == ImageFilterDCT || kind == ImageFilterJPX) {
    if (bits != 8 || family == FamilyICCBased || family == FamilyIndexed || image->GetWidth() < 32 ||
        image->GetHeight() < 32)
      kind = ImageFilterFlate;
  } else if (kind == ImageFilterCCITTFax && bits != 1) {
    kind = ImageFilterFlate;
  }
  if (kind == image->GetFilter()) return;
  image->Encode(kind, 0, settings->GetQuality());
  image->Compact(4);
}

void COptimizer::RecompressStreams(uint32_t mask) {
  if (!(mask & 0xFFF)) return;
  CheckUnsigned();
  CMarks marks;
  // Objects with whether they were reached as a "Metadata" value.
  std::deque<std::pair<IObject*, bool>> queue;
  IDictionary* catalog = Catalog();
  marks.Mark(catalog);
  queue.emplace_back(catalog, false);
  while (!queue.empty()) {
    auto [object, metadata] = queue.front();
    queue.pop_front();
    if (object->GetType() == ObjectArray) {
      auto* array = static_cast<IArray*>(object);
      for (uint32_t i = 0; i < array->GetCount(); ++i) {
        IObject* value = array->GetResolvedAt(i);
        if (IsContainer(value) && marks.Mark(value)) queue.emplace_back(value, false);
      }
      continue;
    }
    auto* dictionary = static_cast<IDictionary*>(object);
    if (object->GetType() == ObjectStream)
      RecompressStream(static_cast<IStreamObject*>(object), mask, metadata);
    for (uint32_t i = 0; i < dictionary->GetCount(); ++i) {
      const DictEntry* entry = dictionary->GetEntryAt(i);
      if (!entry) continue;
      IObject* value = Resolved(entry->second);
      if (IsContainer(value) && marks.Mark(value)) queue.emplace_back(value, entry->first == "Metadata");
    }
  }
}

void COptimizer::RecompressStream(IStreamObject* stream, uint32_t mask, bool metadata) {
  if (metadata) return;
  IName* type = stream->GetName("Type");
  if (type && type->GetValue() == "Metadata") return;
  // Data kept in another file is not the stream's to re-encode.
  if (stream->Get("F")) return;
  tq_vector<IName*> names;
  if (!FilterNames(stream, names)) return;
  bool selected = names.empty() && (mask & 0x01);
  for (size_t i = names.size(); i-- > 0;) {
    const int32_t kind = FilterKindOfName(names[i]->GetValue());
    // Image codec data would be stored larger and lose what its codec keeps.
    if (IsImageCodec(kind)) return;
    if (kind <= ImageFilterJPX && (mask & (1u << kind))) selected = true;
  }
  if (!selected) return;
  ISmartPtr<IStream> raw;
  m_dom->GetRawStreamData(stream, raw);
  if (!raw) return;
  const uint64_t stored = raw->GetSize();
  ISmartPtr<IStream> decoded = DecodeCompletely(m_dom, stream, names);
  if (!decoded) return;
  ISmartPtr<CMemoryStream> encoded = CMemoryStream::Create();
  {
    Filters::ZStream deflater(decoded.Get(), true, -1, false);
    deflater.Deflate(encoded.Get());
    deflater.End();
  }
  if (encoded->GetSize() >= stored) return;
  encoded->Rewind();
  IObjectFactory* factory = stream->GetObjectFactory();
  stream->SetData(ISmartPtr<IStream>(encoded.Get()));
  stream->Set("Filter", factory->CreateName("FlateDecode", true, false));
  stream->Set("Length", factory->CreateNumeric(static_cast<double>(encoded->GetSize()), true, false));
  stream->Remove("DecodeParms");
}

}  // namespace PDF
}  // namespace TQ
