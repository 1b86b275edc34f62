#pragma once
// The booklet provider puts two pages of its set side by side on each sheet: in reading order
// (two-up) or in the order of a folded, saddle-stitched booklet, each page fitted and aligned in
// its half of the sheet.

#include "engine/layout/providers/property_text.h"
#include "engine/layout/providers/provider.h"

namespace TQ {
namespace Layout {

enum BookletOrder : int32_t {
  BookletTwoUp = 1,
  BookletSaddleStitch = 2,
};

class IBookletProvider : public IProvider {
 public:
  virtual tq_size GetSheetSize() = 0;
  virtual CMargins GetSheetMargins() = 0;
  // The space between the fold and the right (or left) half's box.
  virtual double GetInnerMargin(bool right) = 0;
  virtual int32_t GetOrder() = 0;
  virtual int32_t GetFit() = 0;
  virtual int32_t GetHAlign(bool right) = 0;
  virtual int32_t GetVAlign(bool right) = 0;
  // Width and height above 10 with more than 10 left inside the margins, else ErrorInvalidParam.
  virtual void SetSheet(const tq_size& size, const CMargins& margins, double innerLeft,
                        double innerRight) = 0;
  virtual void SetOrder(int32_t order) = 0;
  virtual void SetAlignment(int32_t fit, int32_t hLeft, int32_t vLeft, int32_t hRight, int32_t vRight) = 0;
  virtual ISmartPtr<IDecoElement> GetBack(bool right, bool create, bool reset) = 0;
  virtual ISmartPtr<IDecoElement> GetOver(bool right, bool create, bool reset) = 0;

 protected:
  ~IBookletProvider() = default;
};

class CBookletProvider final : public CProvider<IBookletProvider, 11> {
 public:
  using CProvider::CProvider;

  uint32_t InsertPages(uint32_t position) override;
  tq_size GetSheetSize() override { return m_sheet; }
  CMargins GetSheetMargins() override { return m_margins; }
  double GetInnerMargin(bool right) override { return right ? m_innerRight : m_innerLeft; }
  int32_t GetOrder() override { return m_order; }
  int32_t GetFit() override { return m_fit; }
  int32_t GetHAlign(bool right) override { return m_hAlign[right]; }
  int32_t GetVAlign(bool right) override { return m_vAlign[right]; }
  void SetSheet(const tq_size& size, const CMargins& margins, double innerLeft, double innerRight) override;
  void SetOrder(int32_t order) override { m_order = order; }
  void SetAlignment(int32_t fit, int32_t hLeft, int32_t vLeft, int32_t hRight, int32_t vRight) override;
  ISmartPtr<IDecoElement> GetBack(bool right, bool create, bool reset) override {
    return AccessDeco(m_back[right], GetDocument(), create, reset);
  }
  ISmartPtr<IDecoElement> GetOver(bool right, bool create, bool reset) override {
    return AccessDeco(m_over[right], GetDocument(), create, reset);
  }

  void SaveProperties(XML::Node* providerElement, IPackage* package) override;
  void LoadProperties(XML::Node* providerElement, IPackage* package) override;
  tq_size GetPageSize(int32_t) override { return m_sheet; }
  // 1 the left half's box, 2 the right half's, anything else the sheet.
  tq_rect GetPageBox(int32_t index) override;
  bool DrawPage(Graphics::IDrawingContext* context, int32_t index, const tq_matrix* matrix,
                IDecoElement* skip) override;

  // The sheets `count` pages make in the current order.
  uint32_t SheetCount(uint32_t count) const;
  // The slots (positions in the page list) shown on sheet `i` of `sheets`, left and right.
  void SheetSlots(uint32_t i, uint32_t sheets, uint32_t& left, uint32_t& right) const;
  // A half's box, at least 5 points wide.
  tq_rect HalfBox(bool right) const;
  // The placeholder matrix of source page `page` in a half's box, relative to the box's origin.
  tq_matrix Placement(uint32_t page, bool right) const;

 private:
  ~CBookletProvider() override = default;

  tq_rect HalfBoxOf(bool right, double minimum) const;

  tq_size m_sheet{841.9, 595.3};
  CMargins m_margins;
  double m_innerLeft = 0;
  double m_innerRight = 0;
  int32_t m_order = BookletTwoUp;
  int32_t m_fit = 2;
  // Left and right half.
  int32_t m_hAlign[2] = {1, 3};
  int32_t m_vAlign[2] = {1, 1};
  ISmartPtr<IDecoElement> m_back[2];
  ISmartPtr<IDecoElement> m_over[2];
};

}  // namespace Layout
}  // namespace TQ
