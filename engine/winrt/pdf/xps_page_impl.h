#pragma once
// The public face of one fixed page of an XPS package (CPage) and of its link list (CLinks). The
// page forwards to its engine page, holds the package the page is part of (so the page stays
// usable while the wrapper lives), and draws into image sources on the device that the runtime
// object which handed it out shares between its pages.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "platform/xaml/surface_image_source.h"
#include "tq/uwp/graphics/values.h"
#include "tq/uwp/xps/link.h"
#include "tq/uwp/xps/links.h"
#include "tq/uwp/xps/page.h"

namespace TQ::XPS {
class CLinks;
class CPackage;
class CPage;
}  // namespace TQ::XPS

namespace TQ::UWP::Graphics {
class CSharedDevice;
}
namespace TQ::UWP::Content {
class RichContent;
}

namespace TQ::UWP::XPS {

class Document;

// The one way pages are handed out: a new wrapper over `page` each call (null gives null),
// holding `owner`, the runtime object that handed it out, for as long as it lives, and drawing
// into image sources on `device`, which the owner's pages share. Either may be null: a page
// without a device draws on one of its own.
Platform::CRuntimePtr<Page> MakePage(ISmartPtr<::TQ::XPS::CPage> page, Platform::IRuntimeObject* owner,
                                     Graphics::CSharedDevice* device);
// The engine page behind a public page, no reference added; null for null.
::TQ::XPS::CPage* EnginePageOf(Page* page);

namespace Impl {

class CPage {
 public:
  CPage(ISmartPtr<::TQ::XPS::CPage> page, Platform::CRuntimePtr<Platform::IRuntimeObject> owner,
        ISmartPtr<Graphics::CSharedDevice> device);
  ~CPage();

  ::TQ::XPS::CPage* GetEnginePage() const { return m_page.Get(); }

  // Sizes in 1/96 inch. A size is written as given; one that is no positive finite number raises
  // ErrorInvalidParam and changes nothing. Each size written tells the document's observer once.
  double GetWidth();
  void PutWidth(double value);
  double GetHeight();
  void PutHeight(double value);
  Platform::HString GetLanguage();
  void PutLanguage(const Platform::HString& value);
  Platform::CRuntimePtr<Links> GetLinks();
  // Content box to device pixels: centred, scaled by dpi / 96 x zoom, turned by `rotation`
  // degrees clockwise, its top-left corner at the offset.
  Graphics::tq_matrix GetMatrix(int32_t rotation, uint32_t dpi, double zoom, double offsetX, double offsetY);
  // With a name the content moves into a Canvas of that name under the matrix; without one each
  // top-level element takes the matrix. `resize` gives the page the extent of its content box
  // through the matrix.
  void WrapContent(const Graphics::tq_matrix& matrix, bool resize, const Platform::HString& name);
  // XPS pages have no annotation appearances of their own: `annotMask` draws nothing more.
  Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource> RenderToImageSource(
      double width, double height, const Graphics::tq_matrix& matrix, int32_t flags, int32_t annotMask,
      const Platform::Color& background, Platform::CCoreDispatcher* dispatcher);
  Platform::CRuntimePtr<Graphics::BitmapData> RenderToBitmap(const Graphics::tq_matrix& matrix, int32_t flags,
                                                             int32_t annotMask);
  // A null background raises ErrorInvalidParam.
  Platform::CRuntimePtr<Graphics::BitmapData> RenderToBitmapWithBackground(tq_color_i_rgba* background,
                                                                           const Graphics::tq_matrix& matrix,
                                                                           int32_t flags, int32_t annotMask);
  // Writes the changed markup back into the package and lets it go; it is read again when next
  // needed. The flags are the PDF page's and change nothing here.
  void Compact(int32_t flags);
  Platform::HString GetText(int32_t flags);
  Platform::CRuntimePtr<TextRegion> GetTextRegion(int32_t flags);
  // The page as editable rich content; every call gives a wrapper of the same content.
  Platform::CRuntimePtr<Content::RichContent> GetRichContent(int32_t flags);
  // The page at its own size (96 dpi) on opaque white; null when nothing was drawn.
  Platform::CRuntimePtr<Graphics::BitmapData> RenderBitmap();

 private:
  ISmartPtr<::TQ::XPS::CPage> m_page;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
  Platform::CRuntimePtr<Platform::IRuntimeObject> m_owner;
  ISmartPtr<Graphics::CSharedDevice> m_device;
};

// The link list of one page: the engine page keeps the list, collected on first use.
class CLinks {
 public:
  explicit CLinks(ISmartPtr<::TQ::XPS::CPage> page);
  ~CLinks();

  ::TQ::XPS::CLinks* GetEngineLinks() const;

  uint32_t GetCount() const;
  // ErrorOutOfRange for an index at or past Count (as for Remove).
  Platform::CRuntimePtr<Link> GetAt(uint32_t index);
  // The next link after `after` (from the start when null) whose area holds the point.
  Platform::CRuntimePtr<Link> FindAt(const Graphics::tq_point& point, Link* after);
  // To a named target of `target` (null: this page's document). A null name raises
  // ErrorInvalidParam.
  void AddNamedLink(const Platform::HString& name, Document* target, const Graphics::tq_rect& rect);
  void AddPageLink(int32_t pageNumber, const Graphics::tq_rect& rect);
  void AddUriLink(const Platform::HString& uri, const Graphics::tq_rect& rect);
  void Remove(uint32_t index);

 private:
  ISmartPtr<::TQ::XPS::CPage> m_page;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
};

// Live objects over a new one-page package, for the boundary sweep.
Platform::CRuntimePtr<Page> SamplePage();
Platform::CRuntimePtr<Links> SampleLinks();

}  // namespace Impl
}  // namespace TQ::UWP::XPS
