#pragma once
// A layout page: a rectangle in points that shows pages of other documents through its
// placeholders, between a back and an over decoration, and keeps its links.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/layout/deco_element.h"

namespace TQ {
struct tq_matrix;
class IBaseDocument;
namespace Graphics {
class IDrawingContext;
class IBitmapDataEx;
}  // namespace Graphics
namespace Viewer {
class IViewableDocument;
}
namespace Layout {

class CLayoutDocument;
class CPlaceholder;
class CLink;
class IDecoElement;
class ILayer;
class IPlaceholderEx;

class IPage : public IRefObject {
 public:
  virtual double GetWidth() = 0;
  // Finite, above 0 and at most kMaxPageSize, else ErrorInvalidParam.
  virtual void SetWidth(double width) = 0;
  virtual double GetHeight() = 0;
  virtual void SetHeight(double height) = 0;
  virtual uint32_t GetPlaceholderCount() = 0;
  // Not counted; ErrorOutOfRange past the last one.
  virtual IPlaceholderEx* GetPlaceholder(uint32_t index) = 0;

 protected:
  ~IPage() = default;
};

class IPageEx : public IPage {
 public:
  virtual IPlaceholderEx* AddPlaceholder() = 0;
  // ErrorInvalidParam for null, for this page's own layout document or for a document whose
  // sources lead back to it; ErrorOutOfRange for a page index past the document's last page.
  virtual IPlaceholderEx* AddPlaceholderRef(IBaseDocument* document, int32_t pageIndex) = 0;
  virtual void MovePlaceholder(uint32_t from, uint32_t to) = 0;
  virtual void RemovePlaceholder(uint32_t index) = 0;
  virtual ISmartPtr<IDecoElement> GetBack() = 0;
  virtual void SetBack(IDecoElement* element) = 0;
  virtual ISmartPtr<IDecoElement> GetOver() = 0;
  virtual void SetOver(IDecoElement* element) = 0;
  virtual ILayer* GetDecoLayer(bool over) = 0;
  virtual void SetDecoLayer(ILayer* layer, bool over) = 0;
  // Page points to device units with the rotated page's top-left corner at (x, y).
  virtual void GetPageMatrix(tq_matrix& matrix, int32_t rotation, uint32_t resolution, double zoom, double x,
                             double y) = 0;
  // Starts drawing the page into `context` under `matrix` (identity for null).
  virtual bool Draw(Graphics::IDrawingContext* context, const tq_matrix* matrix, uint32_t flags,
                    uint32_t extra) = 0;
  virtual bool DrawForPrint(Graphics::IDrawingContext* context, const tq_matrix* matrix, uint32_t flags,
                            uint32_t extra) = 0;
  // A new bitmap of the page at 96 dpi (under `matrix` when given) over `background`.
  virtual ISmartPtr<Graphics::IBitmapDataEx> RenderToBitmap(const ColorRecord& background,
                                                            const tq_matrix* matrix, uint32_t flags,
                                                            uint32_t extra) = 0;
  // A new one-page view for editing `decoration` in place: the whole page for placeholder -1,
  // else that placeholder's rectangle. ErrorInvalidParam without a decoration or for another
  // placeholder index.
  virtual ISmartPtr<Viewer::IViewableDocument> CreateDecoViewable(IDecoElement* decoration,
                                                                  int32_t placeholder) = 0;
  // A reference placeholder for an already known viewable.
  virtual IPlaceholderEx* AddPlaceholderFor(IBaseDocument* document, Viewer::IViewableDocument* viewable,
                                            int32_t pageIndex) = 0;

 protected:
  ~IPageEx() = default;
};

// Draw flag that marks a drawing for print.
inline constexpr uint32_t kDrawForPrint = 0x4000000;

class CPage final : public CRefCounter<IPageEx> {
 public:
  CPage(CLayoutDocument* document, double width, double height);

  double GetWidth() override { return m_width; }
  void SetWidth(double width) override;
  double GetHeight() override { return m_height; }
  void SetHeight(double height) override;
  uint32_t GetPlaceholderCount() override { return static_cast<uint32_t>(m_placeholders.size()); }
  IPlaceholderEx* GetPlaceholder(uint32_t index) override;
  IPlaceholderEx* AddPlaceholder() override;
  IPlaceholderEx* AddPlaceholderRef(IBaseDocument* document, int32_t pageIndex) override;
  void MovePlaceholder(uint32_t from, uint32_t to) override;
  void RemovePlaceholder(uint32_t index) override;
  ISmartPtr<IDecoElement> GetBack() override { return m_back; }
  void SetBack(IDecoElement* element) override { m_back.Assign(element); }
  ISmartPtr<IDecoElement> GetOver() override { return m_over; }
  void SetOver(IDecoElement* element) override { m_over.Assign(element); }
  ILayer* GetDecoLayer(bool over) override { return over ? m_overLayer : m_backLayer; }
  void SetDecoLayer(ILayer* layer, bool over) override { (over ? m_overLayer : m_backLayer) = layer; }
  void GetPageMatrix(tq_matrix& matrix, int32_t rotation, uint32_t resolution, double zoom, double x,
                     double y) override;
  bool Draw(Graphics::IDrawingContext* context, const tq_matrix* matrix, uint32_t flags,
            uint32_t extra) override;
  bool DrawForPrint(Graphics::IDrawingContext* context, const tq_matrix* matrix, uint32_t flags,
                    uint32_t extra) override;
  ISmartPtr<Graphics::IBitmapDataEx> RenderToBitmap(const ColorRecord& background, const tq_matrix* matrix,
                                                    uint32_t flags, uint32_t extra) override;
  ISmartPtr<Viewer::IViewableDocument> CreateDecoViewable(IDecoElement* decoration, int32_t placeholder) override;
  IPlaceholderEx* AddPlaceholderFor(IBaseDocument* document, Viewer::IViewableDocument* viewable,
                                    int32_t pageIndex) override;

  CLayoutDocument* GetDocument() const { return m_document; }
  CPlaceholder* GetPlaceholderAt(uint32_t index) const { return m_placeholders[index].Get(); }
  // Links of the page, in the order they were added.
  tq_vector<ISmartPtr<CLink>>& GetLinks() { return m_links; }
  // Drops every layer reference within `layer`'s subtree.
  void ForgetLayer(const ILayer* layer);
  // The document is going: the page no longer reaches it.
  void Detach() { m_document = nullptr; }

 private:
  ~CPage() override;

  double m_width;
  double m_height;
  tq_vector<ISmartPtr<CPlaceholder>> m_placeholders;
  ISmartPtr<IDecoElement> m_back;
  ISmartPtr<IDecoElement> m_over;
  CLayoutDocument* m_document;
  ILayer* m_backLayer = nullptr;
  ILayer* m_overLayer = nullptr;
  tq_vector<ISmartPtr<CLink>> m_links;
};

}  // namespace Layout
}  // namespace TQ
