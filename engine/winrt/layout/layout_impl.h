#pragma once
// The public layout document and its parts: the document over the engine's layout document, the
// package it makes, its pages, their placeholders, the layer tree and decoration elements.
//
// Pages, placeholders and layers are kept by the document without counting: their wrappers hold
// a plain pointer and an anchor on the engine document. Every removal made through these classes
// (a page, a placeholder, a layer, closing the document, loading a layout over it) bumps the
// anchor, so an older wrapper raises ErrorInvalidUse instead of reaching a freed part.
// Decoration elements and packages are counted and stand on their own.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/documents/base_document_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/values.h"
#include "tq/uwp/layout/document.h"

namespace TQ::Content {
class IRichContentEx;
}
namespace TQ::Layout {
class IDocument;
class IPageEx;
class IPlaceholderEx;
class ILayer;
class IDecoElement;
class IDecoElementEx;
class IPackage;
}  // namespace TQ::Layout

namespace TQ::UWP {
class SequentialStream;
class tq_color;
class tq_color_i_rgba;
namespace Graphics {
class BitmapData;
}
namespace Viewer {
class ViewableDocument;
}
namespace PDF {
class CompositeImage;
}
}  // namespace TQ::UWP

namespace TQ::UWP::Layout {

class Document;
class Package;
class Page;
class Placeholder;
class Layer;
class DecoElement;
class IProvider;

// A new Document over the engine document (the reference is taken over); null for null.
Platform::CRuntimePtr<Document> WrapLayoutDocument(ISmartPtr<::TQ::Layout::IDocument> document);
// New wrappers of the parts; null for null.
Platform::CRuntimePtr<DecoElement> WrapDecoElement(ISmartPtr<::TQ::Layout::IDecoElement> element);
Platform::CRuntimePtr<Layer> WrapLayer(const CAnchor& anchor, ::TQ::Layout::ILayer* layer);
// The engine element of one of our DecoElement wrappers; null for null.
::TQ::Layout::IDecoElement* UnwrapDecoElement(DecoElement* element);
// The engine layer; null for null; a stale wrapper raises ErrorInvalidUse.
::TQ::Layout::ILayer* UnwrapLayer(Layer* layer);

namespace Impl {

class CLayoutDocumentObject final : public ::TQ::UWP::Impl::TDocumentImpl<::TQ::Layout::IDocument> {
 public:
  explicit CLayoutDocumentObject(ISmartPtr<::TQ::Layout::IDocument> document);
  ~CLayoutDocumentObject();

  // Closing drops the pages: the wrappers of parts go stale.
  void CloseDocument();
  void Close() { CloseDocument(); }

  Platform::CRuntimePtr<IBaseDocument> GetSource() const;
  // ErrorInvalidParam for a document without a viewable of pages, and for this document or any
  // document that shows it (a fragment or composite over it, a layout whose source it is).
  void PutSource(IBaseDocument* value);
  uint32_t GetPageCount() const;
  Platform::CRuntimePtr<Page> GetPage(uint32_t index);
  Platform::CRuntimePtr<Page> AddPage(double width, double height);
  Platform::CRuntimePtr<Page> InsertPage(uint32_t index, double width, double height);
  void MovePage(uint32_t from, uint32_t to);
  void RemovePage(uint32_t index);
  int32_t IndexOfPage(Page* page);
  Platform::CRuntimePtr<DecoElement> CreateDecoElement();
  Platform::CRuntimePtr<IProvider> CreateProvider(int32_t type);
  Platform::CRuntimePtr<Package> CreatePackage();
  Platform::CRuntimePtr<Layer> GetLayers(int32_t flags);
  void ImportNavigation(int32_t flags);

  ::TQ::Layout::IDocument* GetEngine() const noexcept { return m_document.Get(); }
};

class CPackageObject final {
 public:
  CPackageObject(ISmartPtr<::TQ::Layout::IPackage> package, ISmartPtr<::TQ::Layout::IDocument> document);
  ~CPackageObject();

  Platform::HString GetTitle() const;
  void PutTitle(const Platform::HString& value);
  int32_t GetProviderType() const;
  bool GetHasLayout() const;
  bool GetHasSource() const;
  // A null stream or one an asynchronous operation holds raises ErrorInvalidParam.
  void Load(SequentialStream* stream);
  void Save(SequentialStream* stream);
  Platform::CRuntimePtr<IProvider> LoadProvider();
  void SaveProvider(IProvider* provider);
  // Replaces the document's pages: the wrappers of its parts go stale.
  void LoadLayout();
  void SaveLayout();
  Platform::CRuntimePtr<IBaseDocument> LoadSource();
  void SaveSource();

 private:
  ISmartPtr<::TQ::Layout::IPackage> m_package;
  // The bound document, for the anchors its parts' wrappers hold.
  ISmartPtr<::TQ::Layout::IDocument> m_document;
};

class CPageObject final {
 public:
  CPageObject(const CAnchor& anchor, ::TQ::Layout::IPageEx* page);
  ~CPageObject();

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::Layout::IPageEx* GetEngine() const noexcept { return m_page; }

  double GetWidth() const;
  // Page sizes must be finite, above 0 and within the engine's largest page (ErrorInvalidParam).
  void PutWidth(double value);
  double GetHeight() const;
  void PutHeight(double value);
  uint32_t GetPlaceholderCount() const;
  Platform::CRuntimePtr<Placeholder> GetPlaceholder(uint32_t index);
  Platform::CRuntimePtr<Placeholder> AddPlaceholder();
  Platform::CRuntimePtr<Placeholder> AddDocumentPlaceholder(IBaseDocument* document, int32_t pageIndex);
  void MovePlaceholder(uint32_t from, uint32_t to);
  void RemovePlaceholder(uint32_t index);
  Graphics::tq_matrix GetDrawMatrix(int32_t rotation, uint32_t resolution, double zoom, double x, double y);
  Platform::CRuntimePtr<Graphics::BitmapData> Render(tq_color_i_rgba* background, const Graphics::tq_matrix& matrix,
                                                     int32_t flags, int32_t option);
  Platform::CRuntimePtr<DecoElement> GetBackDeco() const;
  void PutBackDeco(DecoElement* value);
  Platform::CRuntimePtr<DecoElement> GetOverDeco() const;
  void PutOverDeco(DecoElement* value);
  Platform::CRuntimePtr<Viewer::ViewableDocument> CreateDecoViewable(DecoElement* element, int32_t placeholderIndex);
  Platform::CRuntimePtr<Layer> GetDecoLayer(bool over) const;
  void SetDecoLayer(Layer* layer, bool over);

 private:
  CAnchor m_anchor;
  ::TQ::Layout::IPageEx* m_page;
};

class CPlaceholderObject final {
 public:
  CPlaceholderObject(const CAnchor& anchor, ::TQ::Layout::IPlaceholderEx* placeholder);
  ~CPlaceholderObject();

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::Layout::IPlaceholderEx* GetEngine() const noexcept { return m_placeholder; }

  int32_t GetPageIndex() const;
  void PutPageIndex(int32_t value);
  Graphics::tq_rect GetRect() const;
  void PutRect(const Graphics::tq_rect& value);
  Graphics::tq_matrix GetMatrix() const;
  // A matrix with a non-finite entry raises ErrorInvalidParam.
  void PutMatrix(const Graphics::tq_matrix& value);
  Platform::CRuntimePtr<DecoElement> GetBackDeco() const;
  void PutBackDeco(DecoElement* value);
  Platform::CRuntimePtr<DecoElement> GetOverDeco() const;
  void PutOverDeco(DecoElement* value);
  bool GetIsReference() const;
  Platform::CRuntimePtr<Layer> GetLayer() const;
  void PutLayer(Layer* value);
  Platform::CRuntimePtr<Layer> GetDecoLayer(bool over) const;
  void SetDecoLayer(Layer* layer, bool over);
  bool Equals(Placeholder* other) const;

 private:
  CAnchor m_anchor;
  ::TQ::Layout::IPlaceholderEx* m_placeholder;
};

class CLayerObject final {
 public:
  CLayerObject(const CAnchor& anchor, ::TQ::Layout::ILayer* layer);
  ~CLayerObject();

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::Layout::ILayer* GetEngine() const noexcept { return m_layer; }

  Platform::HString GetName() const;
  void PutName(const Platform::HString& value);
  bool GetIsOn() const;
  void PutIsOn(bool value);
  bool GetIsVisible() const;
  Platform::CRuntimePtr<Layer> GetParent() const;
  Platform::CRuntimePtr<Layer> GetFirstChild() const;
  Platform::CRuntimePtr<Layer> GetNextChild(Layer* after);
  Platform::CRuntimePtr<Layer> FindChild(const Platform::HString& name);
  Platform::CRuntimePtr<Layer> AddChild(const Platform::HString& name);
  // Removing layers frees them with their subtrees: the wrappers of parts go stale.
  void RemoveChild(Layer* child);
  void Clear();

 private:
  CAnchor m_anchor;
  ::TQ::Layout::ILayer* m_layer;
};

class CDecoElementObject final {
 public:
  explicit CDecoElementObject(ISmartPtr<::TQ::Layout::IDecoElement> element);
  ~CDecoElementObject();

  ::TQ::Layout::IDecoElement* GetEngine() const noexcept { return m_element.Get(); }

  bool GetIsLoadSuppressed() const;
  bool GetIsPlainPage() const;
  Graphics::tq_rect GetPageBox() const;
  bool GetObjectsBounds(Graphics::tq_rect& bounds);
  // The content's root collection; the element's content loads on the first call.
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetObjects();
  Platform::CRuntimePtr<Platform::IRuntimeObject> CreatePath();
  Platform::CRuntimePtr<Platform::IRuntimeObject> CreateDashStyle();
  Platform::CRuntimePtr<Platform::IRuntimeObject> CreateColorStops();
  // A null or empty family raises ErrorInvalidParam; null when no font matches.
  Platform::CRuntimePtr<Platform::IRuntimeObject> CreateFont(const Platform::HString& family, int32_t weight,
                                                             int32_t style, int32_t stretch);
  Platform::CRuntimePtr<Platform::IRuntimeObject> CreatePen(double width);
  // Kinds 1 (solid) to 5 (pattern), else ErrorInvalidParam.
  Platform::CRuntimePtr<Platform::IRuntimeObject> CreateBrush(int32_t kind);
  Platform::CRuntimePtr<Platform::IRuntimeObject> CreateSolidBrush(tq_color* color);
  Platform::CRuntimePtr<Platform::IRuntimeObject> CreateTextStyle();
  Platform::CRuntimePtr<Platform::IRuntimeObject> CreateContent(double width, double height);
  Platform::CRuntimePtr<Platform::IRuntimeObject> ImportContent(PDF::CompositeImage* form);
  bool Resize(double width, double height, double dx, double dy);

 private:
  // The element's content; ErrorInvalidUse for an element without one.
  ::TQ::Content::IRichContentEx* Content() const;

  ISmartPtr<::TQ::Layout::IDecoElement> m_element;
};

// For the boundary sweep.
Platform::CRuntimePtr<Document> SampleLayoutDocument();
Platform::CRuntimePtr<Package> SamplePackage();
Platform::CRuntimePtr<Page> SamplePage();
Platform::CRuntimePtr<Placeholder> SamplePlaceholder();
Platform::CRuntimePtr<Layer> SampleLayer();
Platform::CRuntimePtr<DecoElement> SampleDecoElement();

}  // namespace Impl
}  // namespace TQ::UWP::Layout
