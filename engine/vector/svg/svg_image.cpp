// Images of the SVG importer. An image element's data comes from a Base64 data: reference or
// through the importer's loader; JPEG and JPEG 2000 files are kept encoded, other rasters are
// decoded by the platform decoder, and what no raster reader takes is imported as an SVG
// drawing into a form of its own. An image that cannot be made is skipped and the import goes
// on. Decoded sizes are held to the process-wide pixel budget.

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/documents/doc_loader.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/base64.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/jpeg/jpeg_codec.h"
#include "engine/pdf/filters/jpx/jpeg2000_codec.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/vector/svg/svg_fragment.h"
#include "engine/vector/svg/svg_importer.h"
#include "engine/vector/svg/svg_style.h"
#include "engine/vector/svg/svg_values.h"

namespace TQ::PDF {

namespace {

using SVG::Begins;
using SVG::Equal;
using SVG::Writable;

// SVG images inside SVG images, each a whole import of its own.
constexpr size_t kMaxImageNesting = 8;

// The SVG drawings being imported as images on this thread, by resolved path, the outermost
// document first (when its loader names it); an empty entry stands for data that has no path.
thread_local std::vector<WString> t_openImages;

// `path` without its fragment against the loader's document folder, with "." and ".."
// segments taken out; a reference with a scheme stays as written.
WString ResolvedPath(IDocLoader* loader, const char16_t* path) {
  WString text(path);
  if (const size_t hash = text.find(u'#'); hash != WString::npos) text.resize(hash);
  for (char16_t c : text) {
    if (c == u'/') break;
    if (c == u':') return text;
  }
  const char16_t* base = loader ? loader->GetDocumentPath() : nullptr;
  const bool absolute = !text.empty() && text[0] == u'/';
  const WString joined = absolute || !base || !*base ? text : WString(base) + u"/" + text;
  std::vector<WString> segments;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t end = joined.find(u'/', start);
    if (end == WString::npos) end = joined.size();
    const WString segment = joined.substr(start, end - start);
    if (segment == u"..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != u".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  WString resolved = !joined.empty() && joined[0] == u'/' ? u"/" : u"";
  for (size_t i = 0; i < segments.size(); ++i) resolved += (i ? u"/" : u"") + segments[i];
  return resolved;
}

// Keeps `key` among the open images while it lives; the outermost import adds its own document.
class COpenImage {
 public:
  COpenImage(IDocLoader* loader, const WString& key) {
    if (t_openImages.empty() && loader) {
      const char16_t* name = loader->GetDocumentName();
      if (name && *name) {
        t_openImages.push_back(ResolvedPath(loader, name));
        ++m_pushed;
      }
    }
    t_openImages.push_back(key);
    ++m_pushed;
  }
  ~COpenImage() {
    for (; m_pushed > 0; --m_pushed) t_openImages.pop_back();
  }
  COpenImage(const COpenImage&) = delete;
  COpenImage& operator=(const COpenImage&) = delete;

  // Whether `key` is being imported, the outermost document (named by `loader` while no image
  // is open yet) included.
  static bool IsOpen(IDocLoader* loader, const WString& key) {
    if (key.empty()) return false;
    if (t_openImages.empty() && loader) {
      const char16_t* name = loader->GetDocumentName();
      return name && *name && ResolvedPath(loader, name) == key;
    }
    for (const WString& open : t_openImages)
      if (open == key) return true;
    return false;
  }

 private:
  uint32_t m_pushed = 0;
};

// The Width and Height of an image XObject.
bool ImageSize(IRefObject* image, double& width, double& height) {
  auto* object = dynamic_cast<IDocObject*>(image);
  IDictionary* dictionary = object ? object->GetDictionary() : nullptr;
  INumeric* w = dictionary ? dictionary->GetNumeric("Width") : nullptr;
  INumeric* h = dictionary ? dictionary->GetNumeric("Height") : nullptr;
  if (!w || !h) return false;
  width = w->GetReal();
  height = h->GetReal();
  return width > 0 && height > 0;
}

bool FormBox(IRefObject* form, tq_rect& box) {
  auto* object = dynamic_cast<IDocObject*>(form);
  IDictionary* dictionary = object ? object->GetDictionary() : nullptr;
  IArray* array = dictionary ? dictionary->GetArray("BBox") : nullptr;
  if (!array || array->GetCount() < 4) return false;
  double v[4];
  for (uint32_t i = 0; i < 4; ++i) {
    INumeric* n = array->GetNumericAt(i);
    if (!n) return false;
    v[i] = n->GetReal();
  }
  box = tq_rect(std::min(v[0], v[2]), std::min(v[1], v[3]), std::fabs(v[2] - v[0]), std::fabs(v[3] - v[1]));
  return box.width > 0 && box.height > 0;
}

bool DeviceComponents(int64_t components) { return components == 1 || components == 3 || components == 4; }

}  // namespace

const char16_t* CSVGImporter::ImageHref(const XML::Node* element) const {
  for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* name = a->GetName();
    const char16_t* local = name;
    for (const char16_t* p = name; p && *p; ++p)
      if (*p == u':') local = p + 1;
    if (!name || !a->GetValue() || !Equal(local, u"href")) continue;
    // xlink:href by its namespace, or the plain href of newer files.
    if (local == name) return a->GetValue();
    const WString prefix(name, static_cast<size_t>(local - name - 1));
    if (Equal(element->LookupNamespace(prefix.c_str(), false), SVG::kXLinkNamespace)) return a->GetValue();
  }
  return nullptr;
}

ISmartPtr<IStream> CSVGImporter::OpenImageData(const char16_t* href) {
  if (Begins(href, "data:")) {
    const char16_t* p = href + 5;
    while (*p && *p != u';') ++p;
    if (*p != u';' || !Begins(p + 1, "base64,")) return nullptr;
    p += 8;
    AString text;
    for (; *p; ++p) text.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    ISmartPtr<CMemoryStream> bytes = Base64DecodeToMemoryStream(text.data(), text.size());
    if (!bytes || bytes->GetSize() == 0) return nullptr;
    bytes->Rewind();
    return ISmartPtr<IStream>(bytes.Get());
  }
  // The reference goes to the loader as written; the loader decides what it may open.
  return m_loader ? m_loader->Load(href, u"image/*") : nullptr;
}

bool CSVGImporter::MakeRasterImage(IStream* data, ImageXObject& image) {
  CDom* dom = dynamic_cast<CDom*>(m_dom);
  CDocProps* props = dom ? dom->GetDocProps() : nullptr;
  if (!props) return false;
  // JPEG, then JPEG 2000, are kept as they are encoded; everything else is decoded. A header
  // that cannot be read, or one of a colour layout no device space holds, tries the next.
  bool encoded = false;
  uint64_t pixels = 0;
  try {
    data->Rewind();
    Filters::JpegInfo info;
    if (Filters::JpegCodec::GetInfo(data, info, false) && info.Width && info.Height &&
        DeviceComponents(info.Components)) {
      encoded = true;
      pixels = uint64_t{info.Width} * info.Height;
    }
  } catch (const IException&) {
  }
  if (!encoded) {
    try {
      data->Rewind();
      Filters::Jpeg2000Info info;
      if (Filters::Jpeg2000Codec::GetInfo(data, info) && info.Width && info.Height &&
          DeviceComponents(info.Components)) {
        encoded = true;
        pixels = uint64_t{info.Width} * info.Height;
      }
    } catch (const IException&) {
    }
  }
  ISmartPtr<IRefObject> xobject;
  if (encoded) {
    // Kept encoded, it is decoded by whoever shows it: it counts against the same budget.
    if (pixels > Filters::GetPixelLimit()) return false;
    try {
      data->Rewind();
      xobject = props->CreateImageFromStream(data);
    } catch (const IException&) {
      xobject.Reset();
    }
  }
  if (!xobject) {
    try {
      data->Rewind();
      ISmartPtr<Graphics::IBitmapDataEx> bitmap =
          OS::CSystemTools::Instance()->GetWICLibrary()->DecodeStream(data, nullptr);
      if (bitmap) xobject = props->CreateImage(bitmap.Get(), 255, 50);
    } catch (const IException&) {
      xobject.Reset();
    }
  }
  double width = 0, height = 0;
  if (!xobject || !ImageSize(xobject.Get(), width, height)) return false;
  image.xobject = xobject;
  // The unit square, upright, over one unit a pixel.
  image.box = tq_rect(0, 0, width, height);
  image.space = tq_matrix(width, 0, 0, -height, 0, height);
  return true;
}

bool CSVGImporter::MakeDrawingImage(IStream* data, const char16_t* href, double width, double height,
                                    ImageXObject& image) {
  CDom* dom = dynamic_cast<CDom*>(m_dom);
  CDocProps* props = dom ? dom->GetDocProps() : nullptr;
  if (!props) return false;
  const bool embedded = Begins(href, "data:");
  const WString key = embedded ? WString() : ResolvedPath(m_loader, href);
  if (COpenImage::IsOpen(m_loader, key)) {
    Skip("reference cycle");
    return false;
  }
  if (t_openImages.size() >= kMaxImageNesting) {
    Skip("depth");
    return false;
  }
  ISmartPtr<SVG::CFragment> fragment = MakeRef<SVG::CFragment>();
  try {
    data->Rewind();
    fragment->Load(data);
  } catch (const IException&) {
    return false;
  }
  // The drawing's own references go through the loader the document's loader keeps for it.
  IDocLoader* nested = nullptr;
  if (m_loader && !embedded) nested = dynamic_cast<IDocLoader*>(m_loader->FindLoaded(href));
  const auto resolution = static_cast<uint32_t>(
      std::min(std::floor(std::hypot(m_resolutionX, m_resolutionY) / std::numbers::sqrt2), 1e6));
  IRefObject* form = nullptr;
  {
    COpenImage open(m_loader, key);
    try {
      form = props->ImportSVGElement(fragment->GetRoot(), resolution, m_flags, width, height, nested);
    } catch (const IException&) {
      form = nullptr;
    }
  }
  // What the drawing drew counts against this import's budget.
  const uint32_t drawn = LastSVGImportCounts().drawn;
  m_drawn += std::min(drawn, kMaxDrawn - std::min(m_drawn, kMaxDrawn));
  tq_rect box;
  if (!form || !FormBox(form, box)) return false;
  image.xobject = ISmartPtr<IRefObject>(form);
  image.box = box;
  // The form's space has its y axis upwards; the element's runs down.
  image.space = tq_matrix(1, 0, 0, -1, 0, box.y * 2 + box.height);
  return true;
}

const CSVGImporter::ImageXObject* CSVGImporter::FindImage(const char16_t* href, double width, double height) {
  const WString key(href);
  if (auto it = m_rasterImages.find(key); it != m_rasterImages.end()) return &it->second;
  const auto sized = std::make_tuple(key, width, height);
  if (auto it = m_drawingImages.find(sized); it != m_drawingImages.end()) return &it->second;
  ImageXObject image;
  ISmartPtr<IStream> data = OpenImageData(href);
  if (data && MakeRasterImage(data.Get(), image)) return &(m_rasterImages[key] = image);
  // A drawing is made for the size it is shown at.
  if (data && MakeDrawingImage(data.Get(), href, width, height, image))
    return &(m_drawingImages[sized] = image);
  // Nothing could be made of it: later uses skip it at once.
  return &(m_rasterImages[key] = ImageXObject());
}

void CSVGImporter::DrawImage(XML::Node* element, const tq_rect& viewport, double opacity,
                             SVG::IStyle* parent) {
  StyleRef style = ResolveStyle(parent, element);
  if (!style->GetDisplay() || !style->GetVisibility()) return;
  const char16_t* href = ImageHref(element);
  const tq_rect rect(
      LengthX(element, u"x", viewport, style.Get()), LengthY(element, u"y", viewport, style.Get()),
      LengthX(element, u"width", viewport, style.Get()), LengthY(element, u"height", viewport, style.Get()));
  if (!href || !(rect.width > 0) || !(rect.height > 0)) return;
  if (!Writable(rect.x) || !Writable(rect.y) || !Writable(rect.x + rect.width) ||
      !Writable(rect.y + rect.height)) {
    Skip("coordinates out of range");
    return;
  }
  bool aligned = true, defer = false, meet = true;
  int32_t alignX = 0, alignY = 0;
  if (const char16_t* v = Attr(element, u"preserveAspectRatio"))
    aligned = SVG::ParsePreserveAspectRatio(v, defer, alignX, alignY, meet);
  tq_matrix transform;
  const bool transformed = GetTransform(element, transform);
  if (!Enter(element)) return;
  const ImageXObject* image = FindImage(href, rect.width, rect.height);
  if (!image || !image->xobject) {
    Skip("image");
    return;
  }
  // The image's content box into the element's rectangle, after its own upright placement.
  tq_matrix placement;
  SVG::AspectRatioMatrix(placement, rect, image->box, aligned, alignX, alignY, meet);
  placement = SVG::Then(image->space, placement);
  IRefObject* xobject = image->xobject.Get();
  m_current->SaveState();
  if (!transformed || ConcatChecked(transform)) {
    auto box = [&] { return rect; };
    WithClipAndMask(style.Get(), viewport, box, [&] {
      DrawWithOpacity(style->GetOpacity() * opacity, [&] {
        m_current->SaveState();
        if (!style->GetOverflow()) m_current->Clip(rect);
        if (ConcatChecked(placement)) {
          // A marker's image must not take the alpha of the shape drawn before it.
          m_current->SetTransparency(1, 1, nullptr);
          m_current->DrawXObject(xobject, nullptr, nullptr, false);
          ++m_counts.drawn;
        }
        m_current->RestoreState();
      });
    });
  }
  m_current->RestoreState();
}

}  // namespace TQ::PDF
