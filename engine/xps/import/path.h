#pragma once
// A geometry builder that writes abbreviated path markup ("M 10,60 L 40,60 ... Z"). Points are
// written as given, after the transform set on it; the even-odd rule is the default and a
// non-zero geometry starts with "F1 ".

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/text/text_buffer.h"
#include "engine/xps/import/draw_items.h"

namespace TQ::XPS::Import {

class CPath final : public CRefCounter<IPath> {
 public:
  CPath() = default;

  void Clear() override;
  void SetEvenOdd(bool evenOdd) override { m_evenOdd = evenOdd; }
  bool IsEvenOdd() const { return m_evenOdd; }
  void SetTransform(const tq_matrix& matrix) override;
  void EndPath(int32_t) override {}
  void MoveTo(const tq_point& point) override;
  void ClosePath(bool close) override;
  void AddRect(const tq_rect& rect) override { AddRectFigure(rect); }
  void LineTo(const tq_point* points, uint32_t count) override;
  // ErrorInvalidParam unless the count is a multiple of 3.
  void CubicTo(const tq_point* points, uint32_t count) override;
  void CurveTo(const tq_point* points, uint32_t count) override { CubicTo(points, count); }
  // ErrorInvalidParam for an odd count.
  void QuadTo(const tq_point* points, uint32_t count) override;
  void SmoothCurveTo(const tq_point* points, uint32_t count) override;
  void ArcTo(const tq_point& radii, double rotation, const tq_point& end, bool largeArc, bool sweep) override;
  WString GetData() const override;
  bool IsEmpty() const override { return m_text.Count() == 0; }
  void AddRectFigure(const tq_rect& rect) override;

 private:
  ~CPath() override = default;
  void AppendPoints(const char16_t* command, const tq_point* points, uint32_t count);

  CTextBuffer m_text;
  bool m_evenOdd = true;
  bool m_transformed = false;
  tq_matrix m_matrix;
};

}  // namespace TQ::XPS::Import
