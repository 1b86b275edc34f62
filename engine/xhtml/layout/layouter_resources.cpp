// The layouter's fonts and images: fonts and font files through the target's resource cache,
// image elements resolved and placed on lines, CSS background bitmaps, and whole raster, EMF and
// SVG files laid out as pages or columns of their own.

#include <algorithm>
#include <type_traits>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/content/paths/path.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/documents/doc_loader.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/graphics/d2d/font_metrics.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/xhtml/entity.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/layout/layout_fonts.h"
#include "engine/xhtml/layout/layout_images.h"
#include "engine/xhtml/layout/place_context.h"
#include "engine/xhtml/layout/xhtml_layouter.h"
#include "engine/xhtml/style.h"

namespace TQ::XHTML {
namespace {

constexpr int32_t kDisplayBlock = 2;
constexpr int32_t kFloatNone = 0;

// The page store the layouter fills.
template <class Target>
Content::CRCDocProvider* StoreOf(Target* target) {
  // The branch is chosen at compile time from the static type of the pointer. A pointer that
  // already has the store type comes back as it is, and the cast is compiled just for other target
  // types.
  if constexpr (std::is_same_v<Target, Content::CRCDocProvider>) {
    return target;
  } else {
    return reinterpret_cast<Content::CRCDocProvider*>(target);
  }
}

// With two columns a page per image cannot be had: the image shrinks into the column instead,
// and the settings keep that choice.
void SettleImageMode(CImportProps& props) {
  // Both layout routes call this before they copy the flags into m_flags, because PlaceDrawing
  // reads the layouter's copy. In the other order a two-column import would still open a page for
  // each image. The remaining flag bits stay as they were.
  const uint32_t flags = props.GetFlags();
  if (props.HasTwoColumns() && (flags & LayoutPagePerImage))
    props.SetFlags((flags & ~uint32_t{LayoutPagePerImage}) | LayoutShrinkToFit);
}

double BottomMargin(const CImportProps& props) {
  // What the top margin and the content height leave of the page: a page of 842 with 50 on top and
  // 700 of content gives 92.
  return props.GetPageHeight() - props.GetTopMargin() - props.GetContentHeight();
}

// The scale of a drawing of `size` points in the column under the layout flags.
double ColumnScale(uint32_t flags, const tq_size& size, const tq_size& column) {
  // An empty or negative size, or one that is not a number, keeps scale 1, so the divisions below
  // never meet a zero.
  if (!(size.width > 0 && size.height > 0)) return 1;
  // The tighter direction decides. A drawing of 800 x 400 in a column of 400 x 600 gives min(0.5,
  // 1.5) = 0.5 under either flag. One of 200 x 100 gives min(2, 6) = 2: shrinking caps that at 1,
  // scaling enlarges to 2. Shrinking is tested first and so wins when both flags are set.
  const double fit = std::min(column.width / size.width, column.height / size.height);
  if (flags & LayoutShrinkToFit) return std::min(fit, 1.0);
  if (flags & LayoutScaleToFit) return fit;
  return 1;
}

}  // namespace

ISmartPtr<Graphics::IFontMetrics> CXHTMLLayouter::GetStyleFont(IStyle* style) {
  // The helper is a temporary made for this one call. It works on the layouter's target, resources
  // and document path, and keeps no state of its own from one call to the next.
  return CLayoutFonts(StoreOf(m_target), m_resources, m_documentPath).GetStyleFont(style);
}

ISmartPtr<Content::IRichFontStream> CXHTMLLayouter::FindFontFile(const WString& url) {
  return CLayoutFonts(StoreOf(m_target), m_resources, m_documentPath).FindFontFile(url);
}

ISmartPtr<Content::IRichFontStream> CXHTMLLayouter::AddFontStream(const WString& name, IStream* stream) {
  return CLayoutFonts(StoreOf(m_target), m_resources, m_documentPath).AddFontStream(name, stream);
}

ISmartPtr<Graphics::IFontMetrics> CXHTMLLayouter::FindFallbackFont(char32_t c, uint32_t packedStyle) {
  // The namespace must be spelled out: inside the class the plain name finds this method first,
  // and the call would recurse without end.
  return XHTML::FindFallbackFont(c, packedStyle);
}

ISmartPtr<IXHTMLImage> CXHTMLLayouter::LoadImage(const WString& source, const WString& url, double sizeLimit,
                                                 uint32_t resolution) {
  return CLayoutImages(StoreOf(m_target), m_resources).LoadImage(source, url, sizeLimit, resolution);
}

ISmartPtr<IXHTMLImage> CXHTMLLayouter::ImageFromStream(IStream* stream, double sizeLimit,
                                                       uint32_t resolution) {
  return CLayoutImages(StoreOf(m_target), m_resources).ImageFromStream(stream, sizeLimit, resolution);
}

ISmartPtr<IXHTMLImage> CXHTMLLayouter::ImageFromSvgNode(XML::Node* svg, double widthLimit) {
  return CLayoutImages(StoreOf(m_target), m_resources).ImageFromSvgNode(svg, widthLimit);
}

// Works in three steps: find the source text, turn it into an address, load the image within the
// space at hand. An element without a usable source leaves by the same path as one whose image
// does not load, so it adds no image but still closes its block.
void CXHTMLLayouter::ResolveImageSource(CEntity* image, CXHTMLPlaceContext* context) {
  if (!image || !context) return;
  IStyle* style = image->GetStyle();
  WString source;
  WString url;
  if (!(m_creationFlags & CreateFictionBook)) {
    source = image->GetAttributeText(u"src");
    bool escaped = true;
    // The record attribute is a fallback, read when "src" is empty and some creation flag is set.
    // A record "0003" becomes "kindle:embed:0003". That text is composed here and not taken from
    // an escaped attribute, so it skips the unescaping below.
    if (source.empty() && m_creationFlags) {
      if (WString record = image->GetAttributeText(u"recindex"); !record.empty()) {
        source = u"kindle:embed:" + record;
        escaped = false;
      }
    }
    if (!source.empty()) {
      CUrlParts parts(source, &m_base);
      if (parts.IsEmpty()) {
        // Clearing the source is what keeps the load below from running; the empty url alone would
        // not stop it.
        source.clear();
      } else {
        if (escaped) parts.Unescape();
        url = parts.ToString(true);
      }
    }
  } else {
    // Here the link attribute holds the reference, and it is passed on as both source and url,
    // without being resolved against the base or unescaped.
    source = image->GetAttributeText(m_linkAttribute);
    url = source;
  }
  ISmartPtr<IXHTMLImage> loaded;
  if (!source.empty()) {
    // The smaller of the two measures bounds the image: 300 of free width and 700 of content
    // height give a limit of 300. Without a style the resolution falls back to 96.
    const double limit = std::min(context->GetAvailableWidth(), m_contentSize.height);
    loaded = LoadImage(source, url, limit, style ? static_cast<uint32_t>(style->GetPixelDpi(true)) : 96);
  }
  if (loaded) {
    AddImageItem(loaded.Get(), style, context);
    // A floated image leaves the context's line flags untouched; one in the flow, or without a
    // style, clears them.
    if (!style || style->GetFloat() == kFloatNone) context->ClearLineFlags();
  } else if (style && style->GetDisplay() == kDisplayBlock) {
    // The block opened for the image closes all the same, so that what follows keeps its nesting.
    context->FlushFragments(GetLocale(), true, (m_flags & LayoutWrap) != 0);
    // AddImageItem does the same flush and pop for an image that loaded. Exactly one of the two
    // paths runs for a block image, so its block is popped once.
    context->PopBlock();
  }
}

void CXHTMLLayouter::AddImageItem(IXHTMLImage* image, IStyle* style, CXHTMLPlaceContext* context) {
  if (!image || !context) return;
  ImageSizing sizing;
  sizing.availableWidth = context->GetAvailableWidth();
  sizing.contentHeight = m_contentSize.height;
  sizing.layoutFlags = m_flags;
  sizing.fictionBook = (m_creationFlags & CreateFictionBook) != 0;
  const tq_size size = SizeImageBox(image->GetSize(), style, sizing);
  // The size passed on is the one SizeImageBox worked out from the image's own size, the style and
  // the free space. The innermost open anchor goes with it, so that an image inside a link belongs
  // to that link.
  context->AddImage(image, style, GetInnermostAnchor(), size);
  if (style && style->GetDisplay() == kDisplayBlock) {
    // The flush has to come before the pop, while the image's block is still the current one. It
    // is forced, so a line that is not full is finished as well.
    context->FlushFragments(GetLocale(), true, (m_flags & LayoutWrap) != 0);
    context->PopBlock();
  }
}

ISmartPtr<Content::ISharedBitmap> CXHTMLLayouter::GetBackgroundImage(const WString& reference) {
  return CLayoutImages(StoreOf(m_target), m_resources).GetBackgroundImage(m_base, reference);
}

void CXHTMLLayouter::FillPageBackground(Content::IRichContentEx* page) {
  if (!page) return;
  const float alpha = m_background.GetFloat(3);
  // Component 3 is the opacity. At 0.01 or less the page gets no fill object at all, and the
  // negated test also turns away a value that is not a number.
  if (!(alpha > 0.01f)) return;
  tq_rect box{0, 0, 0, 0};
  page->GetPageBox(box);
  Content::IRichCollectionEx* root = page->GetRootCollection();
  // The fill goes in at index 0, while drawings are added at the end of the collection, so the
  // background comes before them.
  auto* fill = static_cast<Content::IRichVectorEx*>(root->CreateObject(0, Content::RichObjectVector));
  Content::IPath* path = page->CreatePath();
  ISmartPtr<Content::IPathBuilder> builder = path->CreateBuilder();
  builder->BeginFigure({box.x, box.y});
  builder->LineTo({box.x + box.width, box.y});
  builder->LineTo({box.x + box.width, box.y + box.height});
  builder->LineTo({box.x, box.y + box.height});
  builder->EndFigure(true);
  path->SetFlags(Content::PathFillNonZero);
  fill->SetPath(path);
  // The colour record takes the three colour components; the opacity is set on the object itself.
  ColorRecord rgb{};
  rgb.tag = ColorTagRGBFloat;
  for (int i = 0; i < 3; ++i) rgb.SetFloat(i, m_background.GetFloat(i));
  fill->SetFillBrush(page->CreateSolidBrush(rgb));
  fill->SetOpacity(alpha);
}

namespace {

// Where a frame or drawing goes: its own page (mode 0x10) or the next column; no members when
// the loader ended the load. `origin` is the top left corner to draw at, `scale` the factor for
// the size in points.
struct Placement {
  Content::IRichCollectionEx* members = nullptr;
  tq_point origin{0, 0};
  double scale = 1;
};

Placement PlaceDrawing(CXHTMLLayouter& layouter, IDocLoader* docLoader, CImportProps& props,
                       const tq_size& size) {
  Placement at;
  at.origin = {props.GetContentLeft(), props.GetTopMargin()};
  if (layouter.GetLayoutFlags() & LayoutPagePerImage) {
    Content::CRCDocProvider* target = StoreOf(layouter.GetTarget());
    // The loader is asked with the number of pages there are before the new one is made. If it
    // declines, the members stay null, and callers take that as the end of their work.
    if (docLoader && !docLoader->OnPage(target->GetPageCount())) return at;
    // The page is built around the drawing, so the scale stays 1. A drawing of 300 x 200 with side
    // margins of 50 and 50, 40 above and 60 below gets a page of 400 x 300.
    ISmartPtr<Content::IRichContentEx> page =
        target->NewPage(props.GetContentLeft() + props.GetContentRight() + size.width,
                        props.GetTopMargin() + BottomMargin(props) + size.height, false);
    layouter.FillPageBackground(page.Get());
    at.members = page->GetRootCollection();
    return at;
  }
  at.scale = ColumnScale(layouter.GetLayoutFlags(), size, layouter.GetContentSize());
  at.members = layouter.StartPage(props);
  return at;
}

// A drawing imported into the target, placed with its bounding box's corner at the origin.
void PlaceContent(CXHTMLLayouter& layouter, IDocLoader* docLoader, CImportProps& props,
                  Content::IRichContentEx* content) {
  tq_matrix own;
  content->GetMatrix(own);
  tq_rect box{0, 0, 0, 0};
  // The bounds are taken under the content's own matrix, and their corner need not be at zero; the
  // matrix set below makes up for that.
  content->GetBounds(own, box);
  const Placement at = PlaceDrawing(layouter, docLoader, props, {box.width, box.height});
  if (!at.members) return;
  auto* form = static_cast<Content::IRichCompositeEx*>(
      at.members->CreateObject(at.members->GetCount(), Content::RichObjectComposite));
  form->SetContent(content);
  // The offset cancels the scaled corner of the box. With box.x = 10, scale 0.5 and an origin of
  // 50 the shift is 50 - 5 = 45, and the corner lands at 10 * 0.5 + 45 = 50.
  form->SetMatrix(
      tq_matrix(at.scale, 0, 0, at.scale, at.origin.x - box.x * at.scale, at.origin.y - box.y * at.scale));
}

}  // namespace

void CXHTMLLayouter::LayoutImage(IStream* source, CImportProps& props, ILoadProvider* loader) {
  StoreLoader(loader);
  SettleImageMode(props);
  // Flags and content size must be in the layouter before the first PlaceDrawing, which reads both
  // from there for the page mode and the column scale.
  m_flags = props.GetFlags();
  m_contentSize = props.GetContentSize();
  Content::CRCDocProvider* target = StoreOf(m_target);

  // The raster route: every frame on a page or in a column of its own.
  ISmartPtr<Graphics::IBitmapDataEx> frames;
  if (source) {
    // An exception while probing or decoding is not an error of the import: it leaves no frames,
    // and the stream is then tried as an EMF drawing.
    try {
      Graphics::CWICLibrary* library = OS::CSystemTools::Instance()->GetWICLibrary();
      if (!library) ThrowEngineError(ErrorInvalidUse);
      uint32_t width = 0, height = 0, format = 0;
      source->Rewind();
      library->GetImageInfo(source, width, height, format, nullptr);
      // Held to the pixel budget before anything is decoded.
      if (width && height && uint64_t{width} * height <= Filters::GetPixelLimit()) {
        source->Rewind();
        frames = library->DecodeStream(source, nullptr);
      }
    } catch (const IException&) {
      frames.Reset();
    }
  }
  if (frames) {
    for (ISmartPtr<Graphics::IBitmapData> frame(frames.Get()); frame;) {
      const uint32_t dpi = props.GetResolution();
      // A resolution of 2 or more in the settings wins, then the frame's own if it is above 1,
      // then 96. At 300 the scale is 72 / 300 = 0.24, so 600 pixels become 144 points.
      const double resolution = dpi >= 2 ? dpi : frame->GetResolution() > 1 ? frame->GetResolution() : 96;
      const double scale = 72 / resolution;
      const tq_size size{frame->GetWidth() * scale, frame->GetHeight() * scale};
      const Placement at = PlaceDrawing(*this, m_docLoader, props, size);
      // Frames placed so far stay; the ones after this are dropped.
      if (!at.members) return;
      auto* raster = static_cast<Content::IRichRasterEx*>(
          at.members->CreateObject(at.members->GetCount(), Content::RichObjectRaster));
      raster->SetBitmap(frame.Get());
      raster->SetMatrix(tq_matrix(scale * at.scale, 0, 0, scale * at.scale, at.origin.x, at.origin.y));
      // Each frame carries the next one as its attachment. The reference in `next` keeps that one
      // alive while `frame` lets go of its owner. No attachment, or one that is not a bitmap,
      // gives null and ends the loop.
      ISmartPtr<IRefObject> next = frame->GetAttachment();
      frame = ISmartPtr<Graphics::IBitmapData>(dynamic_cast<Graphics::IBitmapData*>(next.Get()));
    }
    return;
  }

  // No raster decoder took the stream: an EMF drawing, else no page.
  if (!source) return;
  ISmartPtr<IRefObject> drawing;
  try {
    drawing = ISmartPtr<IRefObject>(target->GetHolderDocument()->ImportEMF(source, props.GetResolution(), 0));
  } catch (const IException&) {
    drawing.Reset();
  }
  if (!drawing) return;
  if (ISmartPtr<Content::IRichContentEx> content = target->AddPageContent(drawing.Get(), 0))
    PlaceContent(*this, m_docLoader, props, content.Get());
}

void CXHTMLLayouter::LayoutSvg(IStream* source, CImportProps& props, ILoadProvider* loader) {
  // The source and the root name are checked before the loader is stored or the settings are
  // changed, so a refused stream leaves both as they were. Unlike an import that fails further
  // down, these refusals reach the caller as exceptions.
  if (!source) ThrowEngineError(ErrorInvalidParam);
  XML::Document document;
  document.SetOptions(6);
  source->Rewind();
  document.Load(source, false);
  XML::Node* root = document.GetRoot();
  const char16_t* name = root ? root->GetName() : nullptr;
  // The comparison is exact, so a root named "SVG" is refused as well.
  if (!name || WString(name) != u"svg") ThrowEngineError(ErrorInvalidFormat);
  StoreLoader(loader);
  SettleImageMode(props);
  m_flags = props.GetFlags();
  m_contentSize = props.GetContentSize();
  Content::CRCDocProvider* target = StoreOf(m_target);

  // A drawing that cannot be imported makes no page, as a missing image shows nothing.
  ISmartPtr<IRefObject> drawing;
  try {
    drawing = ISmartPtr<IRefObject>(target->GetHolderDocument()->GetDom().GetDocProps()->ImportSVGElement(
        root, props.GetResolution(), 0, m_contentSize.width, m_contentSize.height, nullptr));
  } catch (const IException&) {
    drawing.Reset();
  }
  if (!drawing) return;
  if (ISmartPtr<Content::IRichContentEx> content = target->AddPageContent(drawing.Get(), 0))
    PlaceContent(*this, m_docLoader, props, content.Get());
}

}  // namespace TQ::XHTML
