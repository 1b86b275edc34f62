#pragma once
// A glyph builder that maps every point through an affine matrix before passing it on: the
// components of composite glyphs and the accents of seac glyphs are drawn through one. It lives
// on the reader's stack for one glyph or one component and is never handed out.

#include "engine/fonts/programs/font_file.h"

namespace TQ {

class CTransformGlyphBuilder final : public CRefCounter<IGlyphBuilder> {
 public:
  // `matrix` holds six coefficients a b c d e f, (x, y) ↦ (a·x + c·y + e, b·x + d·y + f), and
  // must outlive the builder. BeginGlyph and EndGlyph reach the target only with `forward` set,
  // so that components do not open glyphs of their own.
  CTransformGlyphBuilder(IGlyphBuilder* target, const double* matrix, bool forward)
      : m_target(target), m_matrix(matrix), m_forward(forward) {}

  void BeginGlyph(uint32_t glyph) override;
  void MoveTo(double x, double y) override;
  void LineTo(double x, double y) override;
  void QuadTo(double cx, double cy, double x, double y) override;
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
  void ClosePath() override;
  void EndGlyph() override;

 private:
  double MapX(double x, double y) const { return m_matrix[0] * x + m_matrix[2] * y + m_matrix[4]; }
  double MapY(double x, double y) const { return m_matrix[1] * x + m_matrix[3] * y + m_matrix[5]; }

  IGlyphBuilder* m_target;
  const double* m_matrix;
  bool m_forward;
};

}  // namespace TQ
