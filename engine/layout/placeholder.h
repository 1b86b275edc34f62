#pragma once
// A placeholder: a rectangle of a layout page that shows one page of the layout document's
// source (a plain placeholder) or of another document (a reference placeholder) through a
// matrix, with its own back and over decorations and layers.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/layout/deco_element.h"

namespace TQ {
class IBaseDocument;
namespace Viewer {
class IViewableDocument;
}
namespace Layout {

class CPage;
class IDecoElement;
class ILayer;

class IPlaceholder : public IRefObject {
 public:
  // False for plain placeholders; a reference placeholder answers true while it holds a page.
  virtual bool IsReference() = 0;
  // A plain placeholder answers -1 unless its index is a page of the current source.
  virtual int32_t GetPageIndex() = 0;
  // Plain placeholders only (ErrorInvalidUse); ErrorOutOfRange without a source or for an index
  // past its last page.
  virtual void SetPageIndex(int32_t index) = 0;
  virtual tq_rect GetRect() = 0;
  // Finite, with width and height of at least 1 (ErrorInvalidParam).
  virtual void SetRect(const tq_rect& rect) = 0;
  virtual tq_matrix GetMatrix() = 0;
  virtual void SetMatrix(const tq_matrix& matrix) = 0;

 protected:
  ~IPlaceholder() = default;
};

class IPlaceholderEx : public IPlaceholder {
 public:
  virtual ILayer* GetLayer() = 0;
  virtual void SetLayer(ILayer* layer) = 0;
  virtual ISmartPtr<IDecoElement> GetBack() = 0;
  virtual void SetBack(IDecoElement* element) = 0;
  virtual ISmartPtr<IDecoElement> GetOver() = 0;
  virtual void SetOver(IDecoElement* element) = 0;
  virtual ILayer* GetDecoLayer(bool over) = 0;
  virtual void SetDecoLayer(ILayer* layer, bool over) = 0;
  // Not counted; null for plain placeholders.
  virtual IBaseDocument* GetRefDocument() = 0;
  virtual Viewer::IViewableDocument* GetRefViewable() = 0;

 protected:
  ~IPlaceholderEx() = default;
};

class CPlaceholder : public CRefCounter<IPlaceholderEx> {
 public:
  explicit CPlaceholder(CPage* page) : m_page(page) {}

  bool IsReference() override { return false; }
  int32_t GetPageIndex() override;
  void SetPageIndex(int32_t index) override;
  tq_rect GetRect() override { return m_rect; }
  void SetRect(const tq_rect& rect) override;
  tq_matrix GetMatrix() override { return m_matrix; }
  void SetMatrix(const tq_matrix& matrix) override { m_matrix = matrix; }
  ILayer* GetLayer() override { return m_layer; }
  void SetLayer(ILayer* layer) override { m_layer = layer; }
  ISmartPtr<IDecoElement> GetBack() override { return m_back; }
  void SetBack(IDecoElement* element) override { m_back.Assign(element); }
  ISmartPtr<IDecoElement> GetOver() override { return m_over; }
  void SetOver(IDecoElement* element) override { m_over.Assign(element); }
  ILayer* GetDecoLayer(bool over) override { return over ? m_overLayer : m_backLayer; }
  void SetDecoLayer(ILayer* layer, bool over) override { (over ? m_overLayer : m_backLayer) = layer; }
  IBaseDocument* GetRefDocument() override { return nullptr; }
  Viewer::IViewableDocument* GetRefViewable() override { return nullptr; }

  // The stored index, whatever the source (packages keep it as it was).
  int32_t GetStoredIndex() const { return m_pageIndex; }
  void SetStoredIndex(int32_t index) { m_pageIndex = index; }
  CPage* GetOwnerPage() const { return m_page; }
  // Drops every layer reference within `layer`'s subtree.
  void ForgetLayer(const ILayer* layer);

 protected:
  ~CPlaceholder() override;

  int32_t m_pageIndex = -1;
  tq_rect m_rect{0, 0, 1, 1};
  tq_matrix m_matrix;
  ISmartPtr<IDecoElement> m_back;
  ISmartPtr<IDecoElement> m_over;
  ILayer* m_layer = nullptr;
  ILayer* m_backLayer = nullptr;
  ILayer* m_overLayer = nullptr;
  CPage* m_page;
};

class CPlaceholderRef final : public CPlaceholder {
 public:
  // Keeps the document and the viewable only when `index` is one of the viewable's pages.
  CPlaceholderRef(CPage* page, IBaseDocument* document, Viewer::IViewableDocument* viewable, int32_t index);

  bool IsReference() override { return m_viewable && m_pageIndex >= 0; }
  int32_t GetPageIndex() override { return m_pageIndex; }
  void SetPageIndex(int32_t) override;
  IBaseDocument* GetRefDocument() override { return m_document.Get(); }
  Viewer::IViewableDocument* GetRefViewable() override { return m_viewable.Get(); }

 private:
  ~CPlaceholderRef() override;

  ISmartPtr<IBaseDocument> m_document;
  ISmartPtr<Viewer::IViewableDocument> m_viewable;
};

}  // namespace Layout
}  // namespace TQ
