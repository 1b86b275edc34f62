#pragma once
// The public document kinds over the engine's format-neutral documents: images, fragments and
// composites of other documents, and pages of rich content. (Laid-out text comes with the text
// documents' layer.)

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/documents/base_document_impl.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "tq/uwp/composite_document.h"
#include "tq/uwp/fragment_document.h"
#include "tq/uwp/graphics/values.h"
#include "tq/uwp/image_document.h"
#include "tq/uwp/simple_document.h"

namespace TQ {
class IImageDocument;
class IFragmentDocument;
class ICompositeDocument;
namespace Content {
class ISimpleDocument;
}
}  // namespace TQ

namespace TQ::Platform {
class CCoreDispatcher;
}
namespace TQ::Platform::Xaml {
class CBitmapImage;
}

namespace TQ::UWP {

// New wrappers that take over the engine document; null for null.
Platform::CRuntimePtr<ImageDocument> WrapImageDocument(ISmartPtr<TQ::IImageDocument> document);
Platform::CRuntimePtr<FragmentDocument> WrapFragmentDocument(ISmartPtr<TQ::IFragmentDocument> document);
Platform::CRuntimePtr<CompositeDocument> WrapCompositeDocument(ISmartPtr<TQ::ICompositeDocument> document);
Platform::CRuntimePtr<SimpleDocument> WrapSimpleDocument(ISmartPtr<TQ::Content::ISimpleDocument> document);

namespace Impl {

// The page drawing of the image, fragment and composite documents, through the viewable form.
template <class Engine>
class TViewablePageDocument : public TDocumentImpl<Engine> {
 public:
  uint32_t GetPageCount() const;
  // The two integers are handed on unchanged (the engine has no use for them yet).
  Platform::CRuntimePtr<Graphics::BitmapData> RenderPages(const Platform::Color& background, uint32_t dpi,
                                                          int32_t a, int32_t b, uint32_t firstPage,
                                                          uint32_t lastPage);
  Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> RenderPage(
      uint32_t pageIndex, double width, double height, const Graphics::tq_matrix& matrix, int32_t flags,
      const Platform::Color& background, Platform::CCoreDispatcher* dispatcher);

 protected:
  using TDocumentImpl<Engine>::TDocumentImpl;
};

class CImageDocument final : public TViewablePageDocument<TQ::IImageDocument> {
 public:
  explicit CImageDocument(ISmartPtr<TQ::IImageDocument> document);
  ~CImageDocument();

  // The loaded bitmap, null while none is.
  Platform::CRuntimePtr<Graphics::BitmapData> GetImage() const;
  // Shows the bitmap's frames as pages, at the bitmap's resolution (96 dpi when it has none
  // usable). A null image raises ErrorInvalidParam.
  void Load(Graphics::BitmapData* image);
};

class CFragmentDocument final : public TViewablePageDocument<TQ::IFragmentDocument> {
 public:
  explicit CFragmentDocument(ISmartPtr<TQ::IFragmentDocument> document);
  ~CFragmentDocument();

  // The pages of `source` that `pageRanges` names. A null source raises ErrorInvalidParam; an
  // object that is no document of ours closes the fragment; a null range text raises
  // ErrorInvalidParam.
  void Open(Platform::IRuntimeObject* source, const Platform::HString& pageRanges);
  Platform::CRuntimePtr<IBaseDocument> GetSource() const;
  // ErrorOutOfRange at or past the page count; counts as a use of the page.
  uint32_t GetSourcePage(uint32_t index);
  // ErrorInvalidParam when the fragment does not show the page.
  uint32_t FindPage(uint32_t sourcePage);
  void UnloadPage(uint32_t index);
  // At most `count` recently used pages stay loaded; 0 stops tracking.
  void SetPageLimit(uint32_t count, int32_t options);
};

class CCompositeDocument final : public TViewablePageDocument<TQ::ICompositeDocument> {
 public:
  explicit CCompositeDocument(ISmartPtr<TQ::ICompositeDocument> document);
  ~CCompositeDocument();

  uint32_t GetCount() const;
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

class CSimpleDocument final : public TDocumentImpl<TQ::Content::ISimpleDocument> {
 public:
  explicit CSimpleDocument(ISmartPtr<TQ::Content::ISimpleDocument> document);
  ~CSimpleDocument();

  uint32_t GetPageCount() const;
  Platform::CRuntimePtr<OutlineItem> GetOutline() const;
  // ErrorInvalidParam for a page index at or past the page count.
  Platform::CRuntimePtr<OutlineItem> FindOutlineItem(uint32_t pageIndex, int32_t options);
  int32_t UpdateLinks(int32_t a, int32_t b);
  Platform::CRuntimePtr<Graphics::BitmapData> RenderPages(const Platform::Color& background, uint32_t dpi,
                                                          int32_t a, int32_t b, uint32_t firstPage,
                                                          uint32_t lastPage);
  Platform::HString GetText(int32_t options, uint32_t firstPage, uint32_t lastPage);
  Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> RenderPage(
      uint32_t pageIndex, double width, double height, const Graphics::tq_matrix& matrix, int32_t flags,
      const Platform::Color& background, Platform::CCoreDispatcher* dispatcher);
};

// For the boundary sweep: empty documents of each kind. No engine document of rich-content
// pages exists in the library itself yet, so the tests' support code makes the simple one.
Platform::CRuntimePtr<ImageDocument> SampleImageDocument();
Platform::CRuntimePtr<FragmentDocument> SampleFragmentDocument();
Platform::CRuntimePtr<CompositeDocument> SampleCompositeDocument();
Platform::CRuntimePtr<SimpleDocument> SampleSimpleDocument();

}  // namespace Impl
}  // namespace TQ::UWP
