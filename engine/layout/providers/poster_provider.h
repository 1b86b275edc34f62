#pragma once
// The poster provider enlarges one source page to a poster size and cuts it into tiles, one tile
// per sheet. Neighbouring tiles overlap by a glue zone; every sheet carries the marks that help
// to glue the sheets together: the glue zones, glue lines, a cut line and the numbers of the
// neighbouring sheets.

#include "engine/foundation/records/color_record.h"
#include "engine/layout/providers/property_text.h"
#include "engine/layout/providers/provider.h"

namespace TQ {
namespace Content {
class IRichContentEx;
}
namespace Layout {

class IPosterProvider : public IProvider {
 public:
  virtual tq_size GetSheetSize() = 0;
  virtual CMargins GetSheetMargins() = 0;
  // Width and height above 100, each margin below a quarter of its side, else ErrorInvalidParam.
  virtual void SetSheet(const tq_size& size, const CMargins& margins) = 0;
  virtual tq_size GetPosterSize() = 0;
  virtual CMargins GetPosterPadding() = 0;
  virtual bool GetAutoRotate() = 0;
  // Width and height above 500, each padding below a quarter of its side, and no more than
  // kMaxProviderPages sheets for the current source page, else ErrorInvalidParam.
  virtual void SetPoster(const tq_size& size, const CMargins& padding, bool autoRotate) = 0;
  virtual double GetGlueWidth() = 0;
  virtual ColorRecord GetGlueColor() = 0;
  virtual bool GetGlueFilled() = 0;
  // Colours are kept in their float form; a negative width is stored as 0.
  virtual void SetGlue(double width, const ColorRecord& color, bool filled) = 0;
  virtual double GetGlueLineWidth() = 0;
  virtual ColorRecord GetGlueLineColor() = 0;
  virtual int32_t GetGlueLineStyle() = 0;
  virtual void SetGlueLine(double width, const ColorRecord& color, int32_t style) = 0;
  virtual double GetCutLineWidth() = 0;
  virtual ColorRecord GetCutLineColor() = 0;
  virtual int32_t GetCutLineStyle() = 0;
  virtual void SetCutLine(double width, const ColorRecord& color, int32_t style) = 0;
  // Empty while labels are off.
  virtual ISmartPtr<IStr> GetLabelFont() = 0;
  virtual ColorRecord GetLabelColor() = 0;
  virtual double GetLabelHeight() = 0;
  virtual int32_t GetLabelWeight() = 0;
  virtual bool GetLabelItalic() = 0;
  virtual int32_t GetLabelStretch() = 0;
  // A null or empty font switches labels off and keeps the other values.
  virtual void SetLabel(const char16_t* font, const ColorRecord& color, double height, int32_t weight,
                        bool italic, int32_t stretch) = 0;
  // (columns, rows) of the current layout.
  virtual void GetTileCount(uint32_t& columns, uint32_t& rows) = 0;

 protected:
  ~IPosterProvider() = default;
};

class CPosterProvider final : public CProvider<IPosterProvider, 10> {
 public:
  explicit CPosterProvider(CLayoutDocument* document);

  // Only kind 9, one page, is taken; any other kind raises ErrorInvalidParam.
  void SetPageSet(int32_t kind, const char16_t* range, int32_t pageIndex, bool reversed) override;
  uint32_t InsertPages(uint32_t position) override;
  tq_size GetSheetSize() override { return m_sheet; }
  CMargins GetSheetMargins() override { return m_margins; }
  void SetSheet(const tq_size& size, const CMargins& margins) override;
  tq_size GetPosterSize() override { return m_poster; }
  CMargins GetPosterPadding() override { return m_padding; }
  bool GetAutoRotate() override { return m_autoRotate; }
  void SetPoster(const tq_size& size, const CMargins& padding, bool autoRotate) override;
  double GetGlueWidth() override { return m_glueWidth; }
  ColorRecord GetGlueColor() override { return m_glueColor; }
  bool GetGlueFilled() override { return m_glueFilled; }
  void SetGlue(double width, const ColorRecord& color, bool filled) override;
  double GetGlueLineWidth() override { return m_glueLineWidth; }
  ColorRecord GetGlueLineColor() override { return m_glueLineColor; }
  int32_t GetGlueLineStyle() override { return m_glueLineStyle; }
  void SetGlueLine(double width, const ColorRecord& color, int32_t style) override;
  double GetCutLineWidth() override { return m_cutLineWidth; }
  ColorRecord GetCutLineColor() override { return m_cutLineColor; }
  int32_t GetCutLineStyle() override { return m_cutLineStyle; }
  void SetCutLine(double width, const ColorRecord& color, int32_t style) override;
  ISmartPtr<IStr> GetLabelFont() override;
  ColorRecord GetLabelColor() override { return m_labelColor; }
  double GetLabelHeight() override { return m_labelHeight; }
  int32_t GetLabelWeight() override { return m_labelWeight; }
  bool GetLabelItalic() override { return m_labelItalic; }
  int32_t GetLabelStretch() override { return m_labelStretch; }
  void SetLabel(const char16_t* font, const ColorRecord& color, double height, int32_t weight, bool italic,
                int32_t stretch) override;
  void GetTileCount(uint32_t& columns, uint32_t& rows) override;

  void SaveProperties(XML::Node* providerElement, IPackage* package) override;
  void LoadProperties(XML::Node* providerElement, IPackage* package) override;
  tq_size GetPageSize(int32_t) override { return m_sheet; }
  bool DrawPage(Graphics::IDrawingContext* context, int32_t index, const tq_matrix* matrix,
                IDecoElement* skip) override;

  // The layout of the poster over the current source page.
  struct CLayout {
    uint32_t columns = 0;
    uint32_t rows = 0;
    uint32_t page = 0;
    // The source page in its own units, and the scale from them to poster points.
    double w = 0, h = 0;
    double scale = 0;
    // The poster's extent with its padding, in points.
    double extentX = 0, extentY = 0;
    bool rotated = false;
  };
  CLayout ComputeLayout() const;
  // Tiles along an extent over a printable length, with glue width `glue`.
  static uint32_t TileCount(double extent, double length, double glue);

 private:
  ~CPosterProvider() override = default;

  CLayout LayoutFor(const tq_size& poster, const CMargins& padding, bool autoRotate) const;
  // Source units to poster points.
  tq_matrix PosterTransform(const CLayout& layout) const;
  // Draws the marks of sheet (r, c) into `content`.
  void DrawSheetMarks(Content::IRichContentEx* content, const CLayout& layout, uint32_t r, uint32_t c,
                      const tq_rect& tile) const;

  tq_size m_sheet = kDefaultSheet;
  CMargins m_margins;
  tq_size m_poster{1190.6, 1683.8};
  CMargins m_padding;
  bool m_autoRotate = false;
  double m_glueWidth = 56.69291338582677;
  ColorRecord m_glueColor{};
  bool m_glueFilled = true;
  double m_glueLineWidth = 1.0;
  ColorRecord m_glueLineColor{};
  int32_t m_glueLineStyle = 1;
  double m_cutLineWidth = 1.0;
  ColorRecord m_cutLineColor{};
  int32_t m_cutLineStyle = 3;
  WString m_labelFont;
  ColorRecord m_labelColor{};
  double m_labelHeight = 24.0;
  bool m_labelItalic = false;
  int32_t m_labelWeight = 400;
  int32_t m_labelStretch = 5;
};

}  // namespace Layout
}  // namespace TQ
