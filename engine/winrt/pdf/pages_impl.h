#pragma once
// The page family of the PDF runtime classes: one page (CPage), the document's page list
// (CPages), a page-label range (CPageLabels) and a page's presentation settings
// (CPageTransition). Each forwards to its engine object; the page list also keeps the Direct3D
// device that the pages it hands out share when they draw into image sources.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/com/com_base.h"
#include "platform/rt/event_source.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "platform/xaml/surface_image_source.h"
#include "tq/uwp/graphics/values.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/doc_part.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/page_labels.h"
#include "tq/uwp/pdf/page_transition.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf/pdf_actions.h"

struct ID3D11Device;
struct IDXGIDevice;

namespace TQ::UWP::Content {
class CAutoText;
class RichContent;
}

namespace TQ::UWP::Graphics {
class CSharedDevice;
}

namespace TQ::UWP::XPS {
class Page;
}

namespace TQ::PDF {
class CDoc;
class IPageEx;
class IPagesEx;
class IPageLabels;
class IPageTransition;
}  // namespace TQ::PDF

namespace TQ::UWP::PDF {

// The makers the document and the other families hand pages out with. Each takes over the
// reference it is given and makes a new wrapper every call; null gives null. Every wrapper of
// the family is anchored on `doc`, the engine document the object belongs to: once the document
// replaces its content (CAnchor::Bump on it) the wrapper raises ErrorInvalidUse.
//   MakePages: the page list of `doc` (the document keeps the one object it hands out).
//   MakePage: `page`, owned by the list `owner` (its device is shared) or by none.
Platform::CRuntimePtr<Pages> MakePages(::TQ::PDF::CDoc* doc);
Platform::CRuntimePtr<Page> MakePage(::TQ::PDF::CDoc* doc, ISmartPtr<::TQ::PDF::IPageEx> page, Pages* owner);
Platform::CRuntimePtr<PageLabels> MakePageLabels(::TQ::PDF::CDoc* doc,
                                                 ISmartPtr<::TQ::PDF::IPageLabels> range);
Platform::CRuntimePtr<PageTransition> MakePageTransition(::TQ::PDF::CDoc* doc,
                                                         ISmartPtr<::TQ::PDF::IPageTransition> transition);
// The engine page behind a public page, no reference added; null for null.
::TQ::PDF::IPageEx* EnginePageOf(Page* page);

namespace Impl {

class CPages {
 public:
  CPages(const CAnchor& anchor, ISmartPtr<::TQ::PDF::IPagesEx> pages);
  ~CPages();

  const CAnchor& GetAnchor() const { return m_anchor; }
  void Attach(::TQ::UWP::PDF::Pages* self) { m_self = Platform::CWeakRef<::TQ::UWP::PDF::Pages>(self); }
  ::TQ::PDF::IPagesEx* GetEnginePages() const { return m_pages.Get(); }
  // The device the pages share: made on first use, and again when the one held was lost.
  IDXGIDevice* SharedDevice();

  int32_t GetCount() const;
  Platform::CRuntimePtr<Page> GetPage(int32_t index);
  Platform::CRuntimePtr<Page> AddPage();
  Platform::CRuntimePtr<Page> InsertPage(int32_t index);
  Platform::CRuntimePtr<Page> InsertPageCopy(Page* page, int32_t index);
  // The XPS page converted into a new page at `index` (0 .. Count); null raises ErrorInvalidParam.
  Platform::CRuntimePtr<Page> InsertXPSPage(::TQ::UWP::XPS::Page* page, int32_t index);
  void MovePage(int32_t from, int32_t to);
  void DeletePage(int32_t index);
  int32_t IndexOf(Page* page);
  Platform::CRuntimePtr<Graphics::BitmapData> RenderPages(tq_color_i_rgba* background, int32_t dpi,
                                                          int32_t flags, int32_t annotMask, int32_t first,
                                                          int32_t last);
  Platform::CRuntimePtr<PageLabels> FirstLabelRange();
  Platform::CRuntimePtr<PageLabels> NextLabelRange(PageLabels* range);
  Platform::CRuntimePtr<PageLabels> GetLabelRange(Page* page);
  Platform::CRuntimePtr<PageLabels> AddLabelRange(Page* page);
  void RemoveLabelRange(PageLabels* range);
  bool IsLabelRangeStart(Page* page);
  void CompactPages(int32_t flags);
  void SetPageCacheLimit(int32_t flags, uint32_t maxPages);
  // Any bit of `flags` also collects what the pages' annotations draw; `options` is reserved.
  Platform::CRuntimePtr<Images> GetImages(int32_t flags, int32_t options);
  Platform::CRuntimePtr<Fonts> GetFonts(int32_t flags);

 private:
  Platform::CRuntimePtr<Page> Wrap(ISmartPtr<::TQ::PDF::IPageEx> page);
  // The index of a page within the list's bounds (`end` also allows Count).
  uint32_t CheckIndex(int32_t index, bool end) const;

  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::IPagesEx> m_pages;
  ISmartPtr<Graphics::CSharedDevice> m_device;
  Platform::CWeakRef<::TQ::UWP::PDF::Pages> m_self;
};

class CPage {
 public:
  CPage(const CAnchor& anchor, ISmartPtr<::TQ::PDF::IPageEx> page,
        Platform::CRuntimePtr<::TQ::UWP::PDF::Pages> owner);
  ~CPage();

  const CAnchor& GetAnchor() const { return m_anchor; }
  void Attach(::TQ::UWP::PDF::Page* self) { m_self = Platform::CWeakRef<::TQ::UWP::PDF::Page>(self); }
  ::TQ::PDF::IPageEx* GetEnginePage() const { return m_page.Get(); }

  double GetWidth() const;
  double GetHeight() const;
  int32_t GetRotation() const;
  void PutRotation(int32_t value);
  double GetUserUnit() const;
  void PutUserUnit(double value);
  int32_t GetStructParents() const;
  void PutStructParents(int32_t value);
  Platform::HString GetLabel() const;
  Platform::CRuntimePtr<PageTransition> GetTransition() const;
  // The page's annotation list, bound to the document as the page is.
  Platform::CRuntimePtr<Annots> GetAnnots() const;
  Graphics::tq_rect GetMediaBox() const;
  void PutMediaBox(const Graphics::tq_rect& value);
  Graphics::tq_rect GetCropBox() const;
  void PutCropBox(const Graphics::tq_rect& value);
  bool GetContentBBox(Graphics::tq_rect& box, int32_t flags);
  Graphics::tq_matrix GetMatrix(int32_t rotation, uint32_t dpi, double zoom, double offsetX, double offsetY);
  // Drawn on the caller's thread; the copy into the image source runs on the dispatcher's thread
  // when one is given (inline when that is the caller's own). Null when no image could be made or
  // the dispatcher shut down before it ran the copy.
  Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource> RenderToImageSource(
      double width, double height, const Graphics::tq_matrix& matrix, int32_t flags, int32_t annotMask,
      const Platform::Color& background, Platform::CCoreDispatcher* dispatcher);
  void Compact(int32_t flags);
  Platform::CRuntimePtr<Graphics::BitmapData> RenderToBitmap(const Graphics::tq_matrix& matrix, int32_t flags,
                                                             int32_t annotMask);
  Platform::CRuntimePtr<Graphics::BitmapData> RenderToBitmapWithBackground(tq_color_i_rgba* background,
                                                                           const Graphics::tq_matrix& matrix,
                                                                           int32_t flags, int32_t annotMask);
  // The content kinds of the engine's removal (text, images, fills ...), then the resources no
  // longer used; ErrorInvalidUse for no kind. True when the content changed.
  bool RemoveContent(int32_t kinds);
  Platform::HString GetText(int32_t flags);
  Platform::CRuntimePtr<TextRegion> GetTextRegion(int32_t flags);
  void ScaleContent(double scaleX, double scaleY);
  void RotateContent(int32_t angle, int32_t flags);
  void CreateThumbnail(uint32_t maxWidth, uint32_t maxHeight);
  // Page open (any mask with 0x40) or page close (0x80); others raise ErrorInvalidParam.
  Platform::CRuntimePtr<PDFActions> GetActions(int32_t events);
  Platform::HString GetMetadata() const;
  void PutMetadata(const Platform::HString& value);
  int32_t GetLastRenderFlags() const;

  // Null when the page has no "Thumb" or it is no image.
  Platform::CRuntimePtr<RasterImage> GetThumbnail() const;
  // The form is made in the target's storage (the page's own document for null); a target that
  // is no PDF document raises ErrorInvalidParam.
  Platform::CRuntimePtr<CompositeImage> CreateFormXObject(Document* target);
  Platform::CRuntimePtr<CompositeImage> CreateFormWithAnnots(int32_t annotMask, Document* target);
  Platform::CRuntimePtr<RasterImage> GetSingleImage();
  // The page's "AF" list (the engine page keeps it; it reads the array afresh on every call).
  Platform::CRuntimePtr<AssociatedFiles> GetAssociatedFiles() const;
  // The image or form fills `rect` (page space), stretched onto it; a page without box and
  // content first takes the object's size, and there a form without `keepAsForm` gives the page
  // its content and resources. Null raises ErrorInvalidParam, as does an object of another
  // document or a rectangle without area; an image whose document replaced its content
  // ErrorInvalidUse.
  void PlaceImage(IImageObject* image, const Graphics::tq_rect& rect, bool keepAsForm);
  // The text drawn with `font` becomes outlines, and the text of every other font stays text;
  // without a font, the text of the fonts `mode` selects (kind bits 1 Type 1, 2 TrueType,
  // 4 Type 3, 8 CID Type 0, 16 CID Type 2; 0x1000 embedded, 0x2000 not available, 0x4000 a
  // system font), every font for 0. Bit 0x10000 of `flags` also converts what forms, patterns
  // and soft masks draw; `includeAnnots` the annotations' appearances. A font of another
  // document raises ErrorInvalidParam, one whose document replaced its content ErrorInvalidUse.
  void VectorizeText(int32_t mode, Font* font, int32_t flags, bool includeAnnots);
  // The drawings of an image the page's resources name; false when the page draws it not. The
  // engine removes images only: a form gives false. Null raises ErrorInvalidParam.
  bool RemoveImage(IImageObject* image);
  // Any bit of `flags` also collects what the annotations draw; `options` is reserved.
  Platform::CRuntimePtr<Images> GetImages(int32_t flags, int32_t options);
  // Any bit of `flags` also lists the forms the content draws.
  Platform::CRuntimePtr<Pictures> GetPictures(int32_t flags);
  // Any bit of `flags` also collects the fonts of the annotations' appearances.
  Platform::CRuntimePtr<Fonts> GetFonts(int32_t flags);
  // Raises AutoText once for each auto-text block of the content.
  void UpdateAutoText();
  // The page's editable content, made on the first call with `flags` as its options (0 for the
  // page's own); written back into the page when the document is saved.
  Platform::CRuntimePtr<Content::RichContent> GetRichContent(int32_t flags);
  // Null or empty name raises ErrorInvalidParam.
  Platform::CRuntimePtr<RawProps> GetPieceInfo(const Platform::HString& name, bool create);
  // With an annotation only that one is drawn into the content and leaves the page (its own
  // kind stands in for the mask); otherwise every annotation of a kind in the mask but replies,
  // popups and redactions. False when the page has none or nothing was flattened.
  bool FlattenAnnots(int32_t annotMask, int32_t flags, IAnnot* annot);
  // The optional content of the page's content stream: of one layer (a named group or a
  // membership), or of every layer for null. True when the content changed.
  bool FlattenLayers(int32_t mode, int32_t flags, ILayer* layer);
  // The content under one redaction, or under every redaction of the page for null, goes and the
  // overlays are drawn in their place; true when anything was redacted.
  bool ApplyRedactions(int32_t flags, Redact* annot);
  // The document part whose page range holds the page; null for none.
  Platform::CRuntimePtr<DocPart> GetDocPart() const;
  // The measurement viewports of the page's "VP" array, each a new wrapper over the one engine
  // viewport of its dictionary: the first for null, else the one after `previous`; null past the
  // last or without "VP". A viewport the array does not hold raises ErrorInvalidParam.
  Platform::CRuntimePtr<MeasureViewport> GetNextViewport(MeasureViewport* previous);
  Platform::CRuntimePtr<MeasureViewport> AddViewport();
  // Null removes "VP" whole, as does removing its only viewport.
  void RemoveViewport(MeasureViewport* viewport);
  // The page's map frames; the page keeps the engine list.
  Platform::CRuntimePtr<OGC::MapFrames> GetMapFrames();

  Platform::EventRegistrationToken AddAutoText(std::function<int32_t(Content::AutoTextMacro*)> handler);
  void RemoveAutoText(Platform::EventRegistrationToken token);
  // Raised by the page's auto-text bridge once per macro: the last handler's answer, 0 without one.
  int32_t RaiseAutoText(Content::AutoTextMacro* macro);

 private:
  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::IPageEx> m_page;
  Platform::CRuntimePtr<::TQ::UWP::PDF::Pages> m_owner;
  ::TQ::PDF::CDoc* Doc() const;

  Platform::CWeakRef<::TQ::UWP::PDF::Page> m_self;
  Platform::CEventSource<Content::AutoTextMacro*, int32_t*> m_autoText;
  // Made on the first UpdateAutoText; holds the page wrapper weakly.
  std::unique_ptr<Content::CAutoText> m_autoTextBridge;
};

class CPageLabels {
 public:
  CPageLabels(const CAnchor& anchor, ISmartPtr<::TQ::PDF::IPageLabels> range);
  ~CPageLabels();

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::PDF::IPageLabels* GetEngineRange() const { return m_range.Get(); }

  int32_t GetStartNumber() const;
  void PutStartNumber(int32_t value);
  int32_t GetStyle() const;
  void PutStyle(int32_t value);
  Platform::HString GetPrefix() const;
  void PutPrefix(const Platform::HString& value);
  static bool IsSameLabel(PageLabels* a, PageLabels* b);

 private:
  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::IPageLabels> m_range;
};

class CPageTransition {
 public:
  CPageTransition(const CAnchor& anchor, ISmartPtr<::TQ::PDF::IPageTransition> transition);
  ~CPageTransition();

  const CAnchor& GetAnchor() const { return m_anchor; }
  int32_t GetDisplayDuration() const;
  void PutDisplayDuration(int32_t value);
  int32_t GetDuration() const;
  void PutDuration(int32_t value);
  int32_t GetStyle() const;
  void PutStyle(int32_t value);
  int32_t GetOptions() const;
  void PutOptions(int32_t value);

 private:
  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::IPageTransition> m_transition;
};

// Live objects over a new one-page document, for the boundary sweep.
Platform::CRuntimePtr<Page> SamplePage();
Platform::CRuntimePtr<Pages> SamplePages();
Platform::CRuntimePtr<PageLabels> SamplePageLabels();
Platform::CRuntimePtr<PageTransition> SamplePageTransition();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
