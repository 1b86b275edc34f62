#pragma once
// Text markup annotations (highlight, underline, squiggly, strike-out) over their quadrilaterals
// ("QuadPoints", each one upper left, upper right, lower left, lower right of the marked text),
// and the caret, which marks an insertion point at the start or end of such text. The
// rectangle follows the quadrilaterals.

#include <cstdint>

#include "engine/graphics/regions/region.h"
#include "engine/pdf/annotations/annot.h"

namespace TQ {
namespace PDF {

class ITextMarkup : public IMarkupAnnot {
 public:
  // The quadrilaterals, with a reference; null without "QuadPoints".
  virtual ISmartPtr<Graphics::IRegion> GetQuadPoints() = 0;
  // Null or empty: ErrorInvalidParam. Sets "Rect", "QuadPoints" and the appearance under "AP".
  virtual void SetQuadPoints(Graphics::IRegion* quads) = 0;

 protected:
  ~ITextMarkup() = default;
};

class CTextMarkup final : public CAnnot<ITextMarkup> {
 public:
  CTextMarkup(IDictionary* dictionary, uint32_t kind) : CAnnot<ITextMarkup>(dictionary, kind) {}

  void SetRect(const tq_rect& rect) override;
  void Transform(const tq_matrix& matrix) override;
  ISmartPtr<Graphics::IRegion> GetQuadPoints() override;
  void SetQuadPoints(Graphics::IRegion* quads) override;

 protected:
  bool BuildsOwnAppearance() override { return true; }
  // Null without a colour or quadrilaterals; writes the rectangle it covers into "Rect".
  IStreamObject* BuildAppearance() override;

 private:
  IStreamObject* BuildBand(const tq_array<tq_quad>& quads, const ColorRecord& colour);
  IStreamObject* BuildLines(const tq_array<tq_quad>& quads, const ColorRecord& colour);

  ISmartPtr<Graphics::IRegion> m_quads;
};

enum CaretSymbol : int32_t { CaretSymbolNone = 0, CaretSymbolParagraph = 1 };

class ICaret : public ITextMarkup {
 public:
  // RD in stored order: left, top, right, bottom; missing entries read 0.
  virtual void GetRD(double& left, double& top, double& right, double& bottom) = 0;
  // Negative margins or margins that do not fit the rectangle: ErrorInvalidParam.
  virtual void SetRD(double left, double top, double right, double bottom) = 0;
  virtual int32_t GetSymbol() = 0;
  // Places the caret at the start of the first or the end of the last quadrilateral, turned
  // with the text, and builds its appearance.
  virtual void SetCaret(Graphics::IRegion* quads, int32_t symbol, bool atStart) = 0;

 protected:
  ~ICaret() = default;
};

class CCaret final : public CAnnot<ICaret> {
 public:
  explicit CCaret(IDictionary* dictionary) : CAnnot<ICaret>(dictionary, AnnotKindCaret) {}

  void SetRect(const tq_rect& rect) override;
  // A caret has no quadrilaterals of its own.
  ISmartPtr<Graphics::IRegion> GetQuadPoints() override { return nullptr; }
  void SetQuadPoints(Graphics::IRegion*) override;
  void GetRD(double& left, double& top, double& right, double& bottom) override;
  void SetRD(double left, double top, double right, double bottom) override;
  int32_t GetSymbol() override;
  void SetCaret(Graphics::IRegion* quads, int32_t symbol, bool atStart) override;

 protected:
  bool BuildsOwnAppearance() override { return true; }
  IStreamObject* BuildAppearance() override;
};

}  // namespace PDF
}  // namespace TQ
