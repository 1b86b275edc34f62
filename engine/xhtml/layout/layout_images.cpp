/*
 * Loads pictures into reference-counted image objects, bitmap or drawing, and works out the box
 * one takes on a line. LoadImage goes from the cache to the loader and then to ImageFromStream,
 * which tries a raster decode first and reads the stream as XML with an svg root when that gives
 * nothing. Drawings from a stream and inline svg nodes meet in ImportDrawing, which makes them
 * content of the target document. Background images go through LoadImage too and share its cache
 * entries. SizeImageBox stands apart: it computes from the natural size, the style and the limits
 * it is given.
 */
#include "engine/xhtml/layout/layout_images.h"

#include <algorithm>

#include "engine/content/model/rich_content.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/documents/doc_loader.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/xhtml/style.h"
#include "engine/xhtml/url_parts.h"

namespace TQ::XHTML {
namespace {

bool IsSvgName(const char16_t* name) {
  if (!name) return false;
  static const char16_t kSvg[] = u"svg";
  int i = 0;
  for (; name[i] && i < 3; ++i) {
    char16_t c = name[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != kSvg[i]) return false;
  }
  // The loop must have matched three letters before name[3] is read: "sv" stops at i == 2, and
  // "svgx" fails on the x.
  return i == 3 && name[3] == 0;
}

bool WithinPixelBudget(uint32_t width, uint32_t height) {
  // Multiplied in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass. An empty side
  // fails.
  return width && height && uint64_t{width} * height <= Filters::GetPixelLimit();
}

// Display ids of the computed style.
constexpr int32_t kDisplayInline = 1;

}  // namespace

CXHTMLImage::CXHTMLImage(Content::ISharedBitmap* bitmap, uint32_t resolution) : m_bitmap(bitmap) {
  uint32_t width = 0, height = 0;
  if (bitmap) bitmap->GetSize(width, height);
  // Pixels to points, with 96 per inch standing in for a resolution of 0: 192 pixels at 96 are 144
  // points.
  const double scale = 72.0 / (resolution ? resolution : 96);
  m_size = {width * scale, height * scale};
}

CXHTMLImage::CXHTMLImage(Content::IRichContentEx* content) : m_content(content) {
  if (!content) return;
  tq_matrix matrix;
  content->GetMatrix(matrix);
  tq_rect box{0, 0, 0, 0};
  content->GetBounds(matrix, box);
  m_size = {box.width, box.height};
}

CXHTMLImage::~CXHTMLImage() = default;

ISmartPtr<Content::ISharedBitmap> DecodeSharedBitmap(IStream* stream) {
  if (!stream) return nullptr;
  try {
    stream->Rewind();
    ISmartPtr<Content::ISharedBitmap> bitmap = MakeRef<Content::CSharedBitmap>();
    // JPEG and JPEG 2000 data stay encoded until drawn: their header size is held to the same
    // budget as the pixels decoded here.
    uint32_t width = 0, height = 0;
    if (bitmap->Load(stream)) {
      bitmap->GetSize(width, height);
      return WithinPixelBudget(width, height) ? bitmap : nullptr;
    }
    Graphics::CWICLibrary* library = OS::CSystemTools::Instance()->GetWICLibrary();
    if (!library) return nullptr;
    uint32_t format = 0;
    // The failed Load may have moved the stream, and reading the header may move it again, so each
    // attempt starts with a rewind.
    stream->Rewind();
    library->GetImageInfo(stream, width, height, format, nullptr);
    if (!WithinPixelBudget(width, height)) return nullptr;
    stream->Rewind();
    ISmartPtr<Graphics::IBitmapDataEx> decoded = library->DecodeStream(stream, nullptr);
    if (!decoded) return nullptr;
    bitmap = MakeRef<Content::CSharedBitmap>();
    bitmap->SetBitmap(decoded.Get());
    return bitmap;
  } catch (const IException&) {
    return nullptr;
  }
}

// `source` goes to the loader and `url` is the key. The limit and the resolution are not part of
// the key, so the first load of an address settles the size for later callers.
ISmartPtr<IXHTMLImage> CLayoutImages::LoadImage(const WString& source, const WString& url, double sizeLimit,
                                                uint32_t resolution) {
  auto& cache = m_target->GetResourceCache();
  if (auto found = cache.find(url); found != cache.end()) {
    // Fonts share the cache: a font file under the same address is no image.
    IRefObject* entry = found->second.Get();
    if (entry && entry->GetType() != IXHTMLImage::kObjectType) return nullptr;
    return ISmartPtr<IXHTMLImage>(static_cast<IXHTMLImage*>(entry));
  }
  ISmartPtr<IXHTMLImage> image;
  if (m_loader && !source.empty()) {
    ISmartPtr<IStream> stream;
    try {
      stream = m_loader->Load(source.c_str(), u"image/*");
    } catch (const IException&) {
      stream.Reset();
    }
    if (stream) image = ImageFromStream(stream.Get(), sizeLimit, resolution);
  }
  cache[url] = ISmartPtr<IRefObject>(image.Get());
  return image;
}

ISmartPtr<IXHTMLImage> CLayoutImages::ImageFromStream(IStream* stream, double sizeLimit,
                                                      uint32_t resolution) {
  if (!stream) return nullptr;
  if (ISmartPtr<Content::ISharedBitmap> bitmap = DecodeSharedBitmap(stream))
    return MakeRef<CXHTMLImage>(bitmap.Get(), resolution);
  try {
    stream->Rewind();
    XML::Document document;
    document.Load(stream, false);
    XML::Node* root = document.GetRoot();
    // Thrown for the catch below, so a wrong root ends in the same null as broken XML.
    if (!root || !IsSvgName(root->GetName())) ThrowEngineError(ErrorInvalidFormat);
    return ImportDrawing(root, sizeLimit);
  } catch (const IException&) {
    return nullptr;
  }
}

// Nothing is cached here: each call imports the element anew.
ISmartPtr<IXHTMLImage> CLayoutImages::ImageFromSvgNode(XML::Node* svg, double widthLimit) {
  if (!svg) return nullptr;
  try {
    return ImportDrawing(svg, widthLimit);
  } catch (const IException&) {
    return nullptr;
  }
}

ISmartPtr<Content::ISharedBitmap> CLayoutImages::GetBackgroundImage(const CUrlParts& base,
                                                                    const WString& reference) {
  if (reference.empty()) return nullptr;
  CUrlParts parts(reference, &base);
  parts.Unescape();
  // The key is the resolved, unescaped address, while the loader gets the reference as written.
  ISmartPtr<IXHTMLImage> image = LoadImage(reference, parts.ToString(true), 0, 96);
  // A drawing is no bitmap: SVG backgrounds paint nothing.
  if (!image || image->IsVector()) return nullptr;
  return ISmartPtr<Content::ISharedBitmap>(image->GetBitmap());
}

ISmartPtr<IXHTMLImage> CLayoutImages::ImportDrawing(XML::Node* svg, double sizeLimit) {
  PDF::CDoc* holder = m_target->GetHolderDocument();
  if (!holder) return nullptr;
  const double limit = std::max(sizeLimit, 0.0);
  // Lengths at 96 per inch, as the page's own pixels; what the drawing refers to comes through
  // the page's loader.
  ISmartPtr<IRefObject> drawing(holder->GetDom().GetDocProps()->ImportSVGElement(
      svg, 96, 0, limit, limit, dynamic_cast<IDocLoader*>(m_loader)));
  if (!drawing) return nullptr;
  ISmartPtr<Content::IRichContentEx> content = m_target->AddPageContent(drawing.Get(), 0);
  if (!content) return nullptr;
  return MakeRef<CXHTMLImage>(content.Get());
}

tq_size SizeImageBox(const tq_size& natural, IStyle* style, const ImageSizing& sizing) {
  double width = natural.width;
  double height = natural.height;
  const double available = sizing.availableWidth;
  bool fit = sizing.fictionBook;
  if (!sizing.fictionBook && style) {
    const double styleWidth = style->GetWidth(&available, false, true);
    const double styleHeight = style->GetHeight(&available, false, true);
    // A style length of 0 or less counts as unset. A natural 200 by 100 with a style width of 50
    // becomes 50 by 25.
    if (styleWidth > 0 && styleHeight <= 0) {
      height = natural.width > 0 ? natural.height * styleWidth / natural.width : 0;
      width = styleWidth;
    } else if (styleWidth <= 0 && styleHeight > 0) {
      width = natural.height > 0 ? natural.width * styleHeight / natural.height : 0;
      height = styleHeight;
    } else if (styleWidth > 0 && styleHeight > 0) {
      width = styleWidth;
      height = styleHeight;
    }
    // A max-width narrows the picture; an unset height keeps the aspect with it.
    const double maxWidth = style->GetMaxWidth(&available);
    if (maxWidth > 0 && width > maxWidth) {
      // The ratio needs the old width, so the height is scaled first: 300 by 150 under a maximum
      // of 100 becomes 100 by 50.
      if (styleHeight <= 0) height *= maxWidth / width;
      width = maxWidth;
    }
    // Either of the two bits asks for fitting. Without a style, a picture outside FictionBook
    // keeps its natural size.
    fit = (sizing.layoutFlags & 0x60) != 0;
  }
  if (fit && width > 0 && height > 0 && (width > available || height > sizing.contentHeight)) {
    // The smaller ratio holds both sides: 400 by 300 in 200 by 200 scales by 0.5 to 200 by 150.
    // With no room at all the scale is not positive and the size stays.
    const double scale = std::min(available / width, sizing.contentHeight / height);
    if (scale > 0) {
      width *= scale;
      height *= scale;
    }
  }
  // Added after the fitting, so the picture alone is held to the column: 200 points with margins
  // of 5 and borders of 1 give a box 212 wide.
  if (style && style->GetDisplay() == kDisplayInline) {
    width += style->GetMarginLeft(&available) + style->GetMarginRight(&available) +
             style->GetBorderLeftWidth() + style->GetBorderRightWidth();
    height += style->GetMarginTop(&available) + style->GetMarginBottom(&available) +
              style->GetBorderTopWidth() + style->GetBorderBottomWidth();
  }
  return {width, height};
}

}  // namespace TQ::XHTML
