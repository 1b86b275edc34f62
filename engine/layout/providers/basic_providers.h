#pragma once
// Providers that make one layout page per page of their set: the basic provider copies each page
// at its own size, the office provider does the same as stationery (decorations that differ for
// landscape, first and every second page, and optional cover and addition pages), and the
// transform provider puts each page on a sheet of a fixed size, turned, scaled and aligned inside
// the sheet's margins.

#include "engine/layout/providers/property_text.h"
#include "engine/layout/providers/provider.h"

namespace TQ {
namespace Layout {

class IBasicProvider : public IProvider {
 public:
  virtual ISmartPtr<IDecoElement> GetBack(bool create, bool reset) = 0;
  virtual ISmartPtr<IDecoElement> GetOver(bool create, bool reset) = 0;

 protected:
  ~IBasicProvider() = default;
};

// Office variants of the decoration table.
enum OfficeVariant : int32_t {
  OfficeNormal = 0,
  OfficeLandscape = 1,
  OfficeFirstPage = 2,
  OfficeSecondPage = 4,
};

class IOfficeProvider : public IProvider {
 public:
  virtual bool GetLandscapeVariant() = 0;
  virtual void SetLandscapeVariant(bool on) = 0;
  virtual bool GetFirstPageVariant() = 0;
  virtual void SetFirstPageVariant(bool on) = 0;
  virtual bool GetSecondPageVariant() = 0;
  virtual void SetSecondPageVariant(bool on) = 0;
  // With `set` the size is stored; a side below 10 stores (0, 0) and drops the cover decoration.
  virtual tq_size CoverSize(bool set, const tq_size& size) = 0;
  // Makes an element only while the cover exists.
  virtual ISmartPtr<IDecoElement> GetCover(bool create, bool reset) = 0;
  // Variant 0, 1, 2 or 4 (OfficeVariant), else ErrorInvalidParam.
  virtual ISmartPtr<IDecoElement> GetPageBack(int32_t variant, bool create, bool reset) = 0;
  virtual ISmartPtr<IDecoElement> GetContentOver(int32_t variant, bool create, bool reset) = 0;
  virtual ISmartPtr<IDecoElement> GetPageOver(int32_t variant, bool create, bool reset) = 0;
  virtual tq_size AdditionSize(bool set, const tq_size& size) = 0;
  virtual ISmartPtr<IDecoElement> GetAddition(bool create, bool reset) = 0;

 protected:
  ~IOfficeProvider() = default;
};

class ITransformProvider : public IProvider {
 public:
  virtual tq_size GetSheetSize() = 0;
  virtual CMargins GetSheetMargins() = 0;
  virtual int32_t GetFit() = 0;
  virtual int32_t GetHAlign() = 0;
  virtual int32_t GetVAlign() = 0;
  virtual int32_t GetRotation() = 0;
  virtual double GetScale() = 0;
  // Width and height above 10 with more than 10 left inside the margins, else ErrorInvalidParam.
  virtual void SetSheet(const tq_size& size, const CMargins& margins) = 0;
  // The scale counts for fit 1 only (at least 0.01); every other fit stores 1.
  virtual void SetTransform(int32_t fit, int32_t hAlign, int32_t vAlign, double scale, int32_t rotation) = 0;
  virtual ISmartPtr<IDecoElement> GetBack(bool create, bool reset) = 0;
  virtual ISmartPtr<IDecoElement> GetOver(bool create, bool reset) = 0;

 protected:
  ~ITransformProvider() = default;
};

class CBasicProvider final : public CProvider<IBasicProvider, 1> {
 public:
  using CProvider::CProvider;

  uint32_t InsertPages(uint32_t position) override;
  ISmartPtr<IDecoElement> GetBack(bool create, bool reset) override {
    return AccessDeco(m_back, GetDocument(), create, reset);
  }
  ISmartPtr<IDecoElement> GetOver(bool create, bool reset) override {
    return AccessDeco(m_over, GetDocument(), create, reset);
  }

  void SaveProperties(XML::Node* providerElement, IPackage* package) override;
  void LoadProperties(XML::Node* providerElement, IPackage* package) override;
  tq_size GetPageSize(int32_t index) override;
  bool DrawPage(Graphics::IDrawingContext* context, int32_t index, const tq_matrix* matrix,
                IDecoElement* skip) override;

 private:
  ~CBasicProvider() override = default;

  ISmartPtr<IDecoElement> m_back;
  ISmartPtr<IDecoElement> m_over;
};

class COfficeProvider final : public CProvider<IOfficeProvider, 2> {
 public:
  using CProvider::CProvider;

  uint32_t InsertPages(uint32_t position) override;
  bool GetLandscapeVariant() override { return m_landscape; }
  void SetLandscapeVariant(bool on) override { m_landscape = on; }
  bool GetFirstPageVariant() override { return m_firstPage; }
  void SetFirstPageVariant(bool on) override { m_firstPage = on; }
  bool GetSecondPageVariant() override { return m_secondPage; }
  void SetSecondPageVariant(bool on) override { m_secondPage = on; }
  tq_size CoverSize(bool set, const tq_size& size) override {
    return ExtraSize(m_coverSize, m_cover, set, size);
  }
  ISmartPtr<IDecoElement> GetCover(bool create, bool reset) override;
  ISmartPtr<IDecoElement> GetPageBack(int32_t variant, bool create, bool reset) override {
    return AccessDeco(m_table[Slot(0, variant)], GetDocument(), create, reset);
  }
  ISmartPtr<IDecoElement> GetContentOver(int32_t variant, bool create, bool reset) override {
    return AccessDeco(m_table[Slot(1, variant)], GetDocument(), create, reset);
  }
  ISmartPtr<IDecoElement> GetPageOver(int32_t variant, bool create, bool reset) override {
    return AccessDeco(m_table[Slot(2, variant)], GetDocument(), create, reset);
  }
  tq_size AdditionSize(bool set, const tq_size& size) override {
    return ExtraSize(m_additionSize, m_addition, set, size);
  }
  ISmartPtr<IDecoElement> GetAddition(bool create, bool reset) override;

  void SaveProperties(XML::Node* providerElement, IPackage* package) override;
  void LoadProperties(XML::Node* providerElement, IPackage* package) override;
  // 0x100 the cover, 0x200 the addition; otherwise bits 1, 2 and 4 pick the sample variant.
  tq_size GetPageSize(int32_t index) override;
  bool DrawPage(Graphics::IDrawingContext* context, int32_t index, const tq_matrix* matrix,
                IDecoElement* skip) override;

  // The variant a copied page takes (0 normal, 1 landscape, 2 first, 3 second page).
  int32_t VariantOf(uint32_t i, const tq_size& size) const;

 private:
  ~COfficeProvider() override = default;

  // Slot 4 * group + variant; ErrorInvalidParam for a variant other than 0, 1, 2 or 4.
  static uint32_t Slot(uint32_t group, int32_t variant);
  static tq_size ExtraSize(tq_size& stored, ISmartPtr<IDecoElement>& element, bool set, const tq_size& size);
  // The source page of the sample for the variant bits, -1 without one; `size` its size.
  int32_t SamplePage(int32_t bits, tq_size& size) const;

  tq_size m_coverSize{0, 0};
  ISmartPtr<IDecoElement> m_cover;
  tq_size m_additionSize{0, 0};
  ISmartPtr<IDecoElement> m_addition;
  bool m_landscape = false;
  bool m_firstPage = false;
  bool m_secondPage = false;
  ISmartPtr<IDecoElement> m_table[12];
};

class CTransformProvider final : public CProvider<ITransformProvider, 3> {
 public:
  using CProvider::CProvider;

  uint32_t InsertPages(uint32_t position) override;
  tq_size GetSheetSize() override { return m_sheet; }
  CMargins GetSheetMargins() override { return m_margins; }
  int32_t GetFit() override { return m_fit; }
  int32_t GetHAlign() override { return m_hAlign; }
  int32_t GetVAlign() override { return m_vAlign; }
  int32_t GetRotation() override { return m_rotation; }
  double GetScale() override { return m_scale; }
  void SetSheet(const tq_size& size, const CMargins& margins) override;
  void SetTransform(int32_t fit, int32_t hAlign, int32_t vAlign, double scale, int32_t rotation) override;
  ISmartPtr<IDecoElement> GetBack(bool create, bool reset) override {
    return AccessDeco(m_back, GetDocument(), create, reset);
  }
  ISmartPtr<IDecoElement> GetOver(bool create, bool reset) override {
    return AccessDeco(m_over, GetDocument(), create, reset);
  }

  void SaveProperties(XML::Node* providerElement, IPackage* package) override;
  void LoadProperties(XML::Node* providerElement, IPackage* package) override;
  tq_size GetPageSize(int32_t) override { return m_sheet; }
  bool DrawPage(Graphics::IDrawingContext* context, int32_t index, const tq_matrix* matrix,
                IDecoElement* skip) override;

  // The sheet inside its margins.
  tq_rect ContentBox() const;
  // The placeholder matrix of source page `page`, relative to the content box's origin.
  tq_matrix Placement(uint32_t page) const;

 private:
  ~CTransformProvider() override = default;

  tq_size m_sheet = kDefaultSheet;
  CMargins m_margins;
  int32_t m_fit = 2;
  int32_t m_hAlign = 1;
  int32_t m_vAlign = 1;
  int32_t m_rotation = 0;
  double m_scale = 1.0;
  ISmartPtr<IDecoElement> m_back;
  ISmartPtr<IDecoElement> m_over;
};

}  // namespace Layout
}  // namespace TQ
