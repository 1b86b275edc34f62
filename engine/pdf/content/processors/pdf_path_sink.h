#pragma once
// PDF::Content::CPDFPathSink: path drawing calls written as path operators (m, l, c, re, h) into a
// content stream, remembering whether anything was drawn.

#include "engine/graphics/d2d/path_drawer.h"

namespace TQ {
namespace PDF {
namespace Content {

class CContentStream;

class CPDFPathSink final : public Graphics::IPathDrawer {
 public:
  explicit CPDFPathSink(CContentStream& target) : m_target(target) {}

  void MoveTo(const tq_point& point, bool filled) override;
  void LineTo(const tq_point& point) override;
  void QuarterArcTo(const tq_point&) override {}
  void Rectangle(const tq_rect& rect, bool filled) override;
  void ClosePath(bool close) override;
  void CurveTo(const tq_point& control1, const tq_point& control2, const tq_point& end) override;
  void CurveToEnd(const tq_point&, const tq_point&) override {}
  void CurveToStart(const tq_point&, const tq_point&) override {}
  void AddQuads(Graphics::IRegion*) override {}
  void AddQuad(const tq_quad&) override {}
  void EndPath(bool) override {}

  // A line, curve or rectangle was written.
  bool HasDrawn() const { return m_drawn; }

 private:
  CContentStream& m_target;
  bool m_drawn = false;
};

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
