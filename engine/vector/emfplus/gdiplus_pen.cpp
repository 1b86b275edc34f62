#include "engine/vector/emfplus/gdiplus_pen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/pdf/content/graphics/pdf_graphics.h"

namespace TQ::PDF {

double DirectionAngle(const tq_point& from, const tq_point& to) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0) || !std::isfinite(length)) return 0;
  const double a = std::acos(std::clamp(dx / length, -1.0, 1.0)) * 180.0 / std::numbers::pi;
  return dy < 0 ? -a : a;
}

namespace {

// The cap's own space: y along the arriving line, one unit a pen width, origin at the line end.
// Null when the placement is not finite (a zero-width pen still draws nothing wrong).
bool CapMatrix(const tq_point& from, const tq_point& to, double penWidth, tq_matrix& m) {
  m = tq_matrix();
  m.Translate(to.x, to.y, false);
  m.Scale(penWidth, penWidth, false);
  m.Rotate(DirectionAngle(from, to) - 90.0, false);
  return IsFinite(m) && penWidth > 0;
}

}  // namespace

void CDefaultCustomLineCap::Draw(Content::CPDFGraphics& graphics, const tq_point& from, const tq_point& to,
                                 double penWidth) const {
  if (!IsFilled() && !IsStroked()) return;
  tq_matrix m;
  if (!CapMatrix(from, to, penWidth, m)) return;
  graphics.SaveState();
  graphics.Concat(m);
  if (IsFilled()) {
    DrawPathData(graphics, *m_fill);
    graphics.SetEvenOdd(!m_fill->IsWinding());
    graphics.EndPath(4);
  }
  if (IsStroked()) {
    DrawPathData(graphics, *m_line);
    graphics.EndPath(3);
  }
  graphics.RestoreState();
}

void CAdjustableArrowCustomLineCap::Draw(Content::CPDFGraphics& graphics, const tq_point& from,
                                         const tq_point& to, double penWidth) const {
  // The head spans `width` pen widths across and `height` along the line, its tip at the line
  // end; the middle inset pulls the base's centre towards the tip.
  const double w = m_width, h = m_height;
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return;
  tq_matrix m;
  if (!CapMatrix(from, to, penWidth, m)) return;
  const double inset = std::isfinite(m_middleInset) ? m_middleInset : 0.0;
  const tq_point tip{0, 0};
  const tq_point left{-w / 2, -h}, right{w / 2, -h}, base{0, -h + inset};
  graphics.SaveState();
  graphics.Concat(m);
  graphics.MoveTo(tip);
  const tq_point rest[3] = {left, base, right};
  graphics.LineTo(rest, 3);
  graphics.ClosePath(true);
  graphics.SetEvenOdd(false);
  graphics.EndPath(m_filled ? 4 : 3);
  graphics.RestoreState();
}

}  // namespace TQ::PDF
