#pragma once
// The public document kinds over the engine's format-neutral documents: images, fragments and
// composites of other documents, laid-out text and pages of rich content.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/documents/base_document.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/search/search_provider_impl.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ {
class IImageDocument;
class IFragmentDocument;
class ICompositeDocument;
namespace Content {
class ISimpleDocument;
class CRCOutline;
}  // namespace Content
}  // namespace TQ

namespace TQ::Platform {
class CCoreDispatcher;
}
namespace TQ::Platform::Xaml {
class CBitmapImage;
}

namespace TQ::UWP {

namespace Graphics {
class BitmapData;
}
class OutlineItem;
class SequentialStream;
class tq_color;

// What documents of pages offer besides IBaseDocument: their pages drawn into bitmaps and
// images. Image, fragment and composite documents draw through their viewable forms.
class IPageDocument : public IBaseDocument {
 public:
  virtual uint32_t GetPageCount() = 0;
  // The two integers are handed on unchanged (the engine has no use for them yet).
  virtual Platform::CRuntimePtr<Graphics::BitmapData> RenderPages(Platform::Color background, uint32_t dpi,
                                                                  int32_t a, int32_t b, uint32_t firstPage,
                                                                  uint32_t lastPage) = 0;
  virtual Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> RenderPage(
      uint32_t pageIndex, double width, double height, Graphics::tq_matrix matrix, int32_t flags,
      Platform::Color background, Platform::CCoreDispatcher* dispatcher) = 0;

 protected:
  ~IPageDocument() = default;
};

// Documents made of rich-content pages.
class ISimpleDocument : public IPageDocument {
 public:
  virtual Platform::CRuntimePtr<OutlineItem> GetOutline() = 0;
  // ErrorInvalidParam for a page index at or past the page count.
  virtual Platform::CRuntimePtr<OutlineItem> FindOutlineItem(uint32_t pageIndex, int32_t options) = 0;
  virtual int32_t UpdateLinks(int32_t a, int32_t b) = 0;
  virtual Platform::HString GetText(int32_t options, uint32_t firstPage, uint32_t lastPage) = 0;

 protected:
  ~ISimpleDocument() = default;
};

// The members every document class forwards to its BaseDocument, and the engine document it
// holds (one counted reference, taken over).
template <class Interface, class Engine>
class TDocumentWrapper : public Platform::TRtObject<Interface, IEngineWrapper>, public CDocumentEngineHandle {
 public:
  Platform::CRuntimePtr<Viewer::ViewableDocument> GetViewable() override { return m_base->GetViewable(); }
  Platform::CRuntimePtr<SearchProvider> GetSearchProvider() override { return m_base->GetSearchProvider(); }
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetPrintProvider() override {
    return m_base->GetPrintProvider();
  }
  void CloseDocument() override { m_base->CloseDocument(); }
  // Closing a document lets go of its source; the wrapper itself stays usable.
  void Close() override { CloseDocument(); }
  Platform::EventRegistrationToken AddDocEvents(IDocEvents handler) override {
    return m_base->AddDocEvents(std::move(handler));
  }
  void RemoveDocEvents(Platform::EventRegistrationToken token) override { m_base->RemoveDocEvents(token); }
  TQ::IBaseDocument* GetEngineDocument() const noexcept override { return m_base->GetEngineDocument(); }
  IEngineHandle* GetEngineHandle() const noexcept override {
    return static_cast<CDocumentEngineHandle*>(const_cast<TDocumentWrapper*>(this));
  }

  BaseDocument* GetBaseDocument() const noexcept { return m_base.Get(); }

 protected:
  explicit TDocumentWrapper(ISmartPtr<Engine> document)
      : m_base(Platform::NewRtObject<BaseDocument>(document.Get())), m_document(std::move(document)) {}

  TQ::IBaseDocument* EngineDocument() const noexcept override { return m_base->GetEngineDocument(); }

  Platform::CRuntimePtr<BaseDocument> m_base;
  ISmartPtr<Engine> m_document;
};

// The page drawing of the image, fragment and composite documents, through the viewable form.
template <class Engine>
class TViewablePageDocument : public TDocumentWrapper<IPageDocument, Engine> {
 public:
  uint32_t GetPageCount() override;
  Platform::CRuntimePtr<Graphics::BitmapData> RenderPages(Platform::Color background, uint32_t dpi, int32_t a,
                                                          int32_t b, uint32_t firstPage,
                                                          uint32_t lastPage) override;
  Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> RenderPage(
      uint32_t pageIndex, double width, double height, Graphics::tq_matrix matrix, int32_t flags,
      Platform::Color background, Platform::CCoreDispatcher* dispatcher) override;

 protected:
  using TDocumentWrapper<IPageDocument, Engine>::TDocumentWrapper;
};

class ImageDocument final : public TViewablePageDocument<TQ::IImageDocument> {
 public:
  // Null for null.
  static Platform::CRuntimePtr<ImageDocument> Wrap(ISmartPtr<TQ::IImageDocument> document);
  explicit ImageDocument(ISmartPtr<TQ::IImageDocument> document);
  ~ImageDocument() override;

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.ImageDocument"; }

  // The loaded bitmap, null while none is.
  Platform::CRuntimePtr<Graphics::BitmapData> GetImage();
  // Shows the bitmap's frames as pages, at the bitmap's resolution (96 dpi when it has none
  // usable). A null image raises ErrorInvalidParam.
  void Load(Graphics::BitmapData* image);
};

class FragmentDocument final : public TViewablePageDocument<TQ::IFragmentDocument> {
 public:
  static Platform::CRuntimePtr<FragmentDocument> Wrap(ISmartPtr<TQ::IFragmentDocument> document);
  explicit FragmentDocument(ISmartPtr<TQ::IFragmentDocument> document);
  ~FragmentDocument() override;

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.FragmentDocument"; }

  // The pages of `source` that `pageRanges` names. A null source raises ErrorInvalidParam; an
  // object that is no document of ours closes the fragment; a null range text raises
  // ErrorInvalidParam.
  void Open(Platform::IRuntimeObject* source, const Platform::HString& pageRanges);
  Platform::CRuntimePtr<IBaseDocument> GetSource();
  // ErrorOutOfRange at or past the page count; counts as a use of the page.
  uint32_t GetSourcePage(uint32_t index);
  // ErrorInvalidParam when the fragment does not show the page.
  uint32_t FindPage(uint32_t sourcePage);
  void UnloadPage(uint32_t index);
  // At most `count` recently used pages stay loaded; 0 stops tracking.
  void SetPageLimit(uint32_t count, int32_t options);
};

class CompositeDocument final : public TViewablePageDocument<TQ::ICompositeDocument> {
 public:
  static Platform::CRuntimePtr<CompositeDocument> Wrap(ISmartPtr<TQ::ICompositeDocument> document);
  explicit CompositeDocument(ISmartPtr<TQ::ICompositeDocument> document);
  ~CompositeDocument() override;

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.CompositeDocument"; }

  uint32_t GetCount();
  // ErrorOutOfRange at or past Count.
  Platform::CRuntimePtr<IBaseDocument> GetAt(uint32_t index);
  // ErrorInvalidParam for null, for an object that is no document of ours, for a kind that has no
  // pages of its own and for a document that holds this composite; ErrorOutOfRange past Count.
  void Insert(Platform::IRuntimeObject* document, uint32_t index);
  void Move(uint32_t from, uint32_t to);
  void RemoveAt(uint32_t index);
  uint32_t GetDocumentOfPage(uint32_t page);
  uint32_t GetPageInDocument(uint32_t page);
  uint32_t GetPageOfDocument(uint32_t document, uint32_t pageInDocument);
  void UnloadPage(uint32_t page);
  void SetPageLimit(uint32_t count, int32_t options);
};

// Plain text laid out into pages: its engine document comes with the text documents' layer, so
// every member raises ErrorNotImplemented until then.
class TextDocument final : public Platform::CRtObject {
 public:
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.TextDocument"; }

  void SetFont(const Platform::HString& family, int32_t weight, int32_t style, double size, int32_t stretch);
  // The layout: left, top, right, bottom margins, page width, page height.
  void Load(SequentialStream* stream, const double (&layout)[6], bool option, int32_t value);
  void SetColor(tq_color* color);
};

class SimpleDocument final : public TDocumentWrapper<ISimpleDocument, TQ::Content::ISimpleDocument> {
 public:
  static Platform::CRuntimePtr<SimpleDocument> Wrap(ISmartPtr<TQ::Content::ISimpleDocument> document);
  explicit SimpleDocument(ISmartPtr<TQ::Content::ISimpleDocument> document);
  ~SimpleDocument() override;

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.SimpleDocument"; }

  uint32_t GetPageCount() override;
  Platform::CRuntimePtr<OutlineItem> GetOutline() override;
  Platform::CRuntimePtr<OutlineItem> FindOutlineItem(uint32_t pageIndex, int32_t options) override;
  int32_t UpdateLinks(int32_t a, int32_t b) override;
  Platform::CRuntimePtr<Graphics::BitmapData> RenderPages(Platform::Color background, uint32_t dpi, int32_t a,
                                                          int32_t b, uint32_t firstPage,
                                                          uint32_t lastPage) override;
  Platform::HString GetText(int32_t options, uint32_t firstPage, uint32_t lastPage) override;
  Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> RenderPage(
      uint32_t pageIndex, double width, double height, Graphics::tq_matrix matrix, int32_t flags,
      Platform::Color background, Platform::CCoreDispatcher* dispatcher) override;
};

}  // namespace TQ::UWP
