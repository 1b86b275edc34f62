/*
 * Draws annotations that are still being made or changed, each renderer casting the note to the
 * interface it needs and drawing nothing if the cast fails. Bitmaps, ink and highlights go to the
 * drawing context together with the page matrix. Underlines, strike-outs and shapes are given in
 * page coordinates instead, so the page matrix is set on the target while they are drawn and the
 * old transform returns when the scope ends.
 */
#include "engine/graphics/renderers/controls/note_renderers.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/regions/region.h"
#include "engine/viewer/dyn_notes.h"

namespace TQ::Graphics {

namespace {

D2D1_POINT_2F PointOf(const tq_point& p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

D2D1_RECT_F RectF(const tq_rect& r) {
  return {static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.x + r.width),
          static_cast<float>(r.y + r.height)};
}

// Replaces the device transform by the page matrix for the lifetime of the scope.
class CPageTransform {
 public:
  // The matrix replaces the old transform and is not multiplied with it, so it must lead from the
  // page all the way to the target. The target pointer is not owned and has to outlive the scope.
  CPageTransform(ID2D1RenderTarget* target, const tq_matrix& matrix) : m_target(target) {
    target->GetTransform(&m_saved);
    target->SetTransform(ToD2DMatrix(matrix));
  }
  ~CPageTransform() { m_target->SetTransform(m_saved); }
  // Copying is barred because a second destructor would set the saved transform again at the wrong
  // time.
  CPageTransform(const CPageTransform&) = delete;
  CPageTransform& operator=(const CPageTransform&) = delete;

 private:
  ID2D1RenderTarget* m_target;
  D2D1_MATRIX_3X2_F m_saved;
};

}  // namespace

// Translates a note's dash code into the number StrokeStyleOf takes. Code 3, for instance, becomes
// 4, and any code without a case of its own, negative ones included, becomes 1.
int32_t NoteDashLineStyle(int32_t dashCode) {
  switch (dashCode) {
    case 2:
      return 2;  // dot
    case 3:
      return 4;  // dash-dot
    case 4:
      return 5;  // dash-dot-dot
    default:
      return 1;
  }
}

void CD2DDynStickyNoteRenderer::DrawNote(const tq_matrix& matrix, uint8_t) {
  auto* note = dynamic_cast<Viewer::IDynStickyNoteEx*>(m_note.Get());
  IBitmapData* icon = note ? note->GetIcon() : nullptr;
  if (!icon || !m_context) return;
  // The icon's own matrix, worked out for the note's current position, applies first and the page
  // matrix second; swapping them would place the icon wrongly.
  const tq_matrix placed = note->GetIconMatrix(note->GetPosition()).Multiplied(matrix);
  m_context->DrawBitmap(icon, &placed, nullptr, 1.0, false);
}

void CD2DDynStampNoteRenderer::DrawNote(const tq_matrix& matrix, uint8_t) {
  auto* note = dynamic_cast<Viewer::IDynStampEx*>(m_note.Get());
  IBitmapData* image = note ? note->GetImage() : nullptr;
  if (!image || !m_context) return;
  // Same order as for the sticky note, but the image matrix already includes the placement.
  const tq_matrix placed = note->GetImageMatrix().Multiplied(matrix);
  m_context->DrawBitmap(image, &placed, nullptr, 1.0, false);
}

void CD2DNoteInkRenderer::DrawNote(const tq_matrix& matrix, uint8_t) {
  auto* note = dynamic_cast<Viewer::IDynInkEx*>(m_note.Get());
  IInkImageEx* ink = note ? note->GetInkIfAny() : nullptr;
  if (ink && m_context) m_context->DrawInk(ink, matrix);
}

void CD2DNoteTextMurkupRenderer::DrawNote(const tq_matrix& matrix, uint8_t) {
  auto* note = dynamic_cast<Viewer::IDynTextMarkup*>(m_note.Get());
  ISmartPtr<IRegion> region = note ? note->GetRegion() : nullptr;
  if (!region || !region->GetCount() || !m_context) return;
  const ColorRecord colour = note->GetColor();
  const uint32_t kind = note->GetKind();
  // A highlight is passed on as a whole region. It returns before the page scope below because
  // DrawQuads receives the matrix itself, and setting it on the target too would apply it twice.
  if (kind == Viewer::DynNoteHighlight) {
    const double none = 0.0;
    m_context->DrawQuads(region.Get(), colour, matrix, 1.0, 1, none);
    return;
  }
  // The strike-out runs through the middle; the underline near the p0–p1 edge.
  const double f = kind == Viewer::DynNoteStrikeOut ? 0.045 : 0.82;
  CPageTransform page(Target(), matrix);
  const uint32_t count = region->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    tq_quad q;
    region->GetAt(i, q);
    // The longer of the two side edges counts as the height, so a skewed quad gets its line
    // thickness from its taller side.
    const double height = std::max(std::hypot(q.p[0].x - q.p[2].x, q.p[0].y - q.p[2].y),
                                   std::hypot(q.p[1].x - q.p[3].x, q.p[1].y - q.p[3].y));
    const tq_point m0((q.p[0].x + q.p[2].x) / 2, (q.p[0].y + q.p[2].y) / 2);
    const tq_point m1((q.p[1].x + q.p[3].x) / 2, (q.p[1].y + q.p[3].y) / 2);
    // With p0 at y 0 and p2 at y 16 the middle is 8: a strike-out runs at 7.64 and an underline at
    // 1.44, both 1 thick. Each end is worked out on its own side, so the line follows a slanted
    // quad.
    const tq_point from(m0.x - (m0.x - q.p[0].x) * f, m0.y - (m0.y - q.p[0].y) * f);
    const tq_point to(m1.x - (m1.x - q.p[1].x) * f, m1.y - (m1.y - q.p[1].y) * f);
    m_context->DrawLine(from, to, colour, height / 16, 1.0, 1);
  }
}

void CD2DNoteGeometryRenderer::DrawNote(const tq_matrix& matrix, uint8_t) {
  auto* note = dynamic_cast<Viewer::IDynGeometry*>(m_note.Get());
  if (!note) return;
  ID2D1RenderTarget* target = Target();
  CPageTransform page(target, matrix);
  const float width = static_cast<float>(note->GetLineWidth());
  // Either brush may be null, and that part of the shape is then left out. The line width is in
  // page units, so it scales with the page matrix.
  TComPtr<ID2D1Brush> stroke = TComPtr<ID2D1Brush>::Adopt(CreateBrushRGBA(note->GetStrokeColor()));
  TComPtr<ID2D1Brush> fill = TComPtr<ID2D1Brush>::Adopt(CreateBrushRGBA(note->GetFillColor()));
  TComPtr<ID2D1StrokeStyle> style = StrokeStyleOf(NoteDashLineStyle(note->GetLineStyle()));
  // The casts below are unchecked and rely on GetKind matching the note's real type. Fills come
  // before strokes so that the outline stays on top.
  switch (note->GetKind()) {
    case Viewer::DynNoteRectangle: {
      const D2D1_RECT_F r = RectF(static_cast<Viewer::IDynSquare*>(note)->GetRect());
      if (fill) target->FillRectangle(r, fill.Get());
      if (stroke) target->DrawRectangle(r, stroke.Get(), width, style.Get());
      break;
    }
    case Viewer::DynNoteLine: {
      auto* line = static_cast<Viewer::IDynLine*>(note);
      if (stroke)
        target->DrawLine(PointOf(line->GetStart()), PointOf(line->GetEnd()), stroke.Get(), width,
                         style.Get());
      break;
    }
    case Viewer::DynNoteCircle: {
      const tq_rect r = static_cast<Viewer::IDynCircle*>(note)->GetRect();
      // The absolute values allow for a rectangle dragged backwards: x 10 with width -4 gives
      // centre 8 and radius 2.
      const D2D1_ELLIPSE e{PointOf({r.x + r.width / 2, r.y + r.height / 2}),
                           static_cast<float>(std::fabs(r.width / 2)),
                           static_cast<float>(std::fabs(r.height / 2))};
      if (fill) target->FillEllipse(e, fill.Get());
      if (stroke) target->DrawEllipse(e, stroke.Get(), width, style.Get());
      break;
    }
    case Viewer::DynNotePolyline: {
      auto* poly = static_cast<Viewer::IDynPolyline*>(note);
      const uint32_t count = poly->GetCount();
      // Point 0 is read without a further check, so the count must be tested first. Leaving by
      // break still restores the transform through the page scope.
      if (count < 2 || !m_factory) break;
      TComPtr<ID2D1PathGeometry> path;
      TComPtr<ID2D1GeometrySink> sink;
      if (FAILED(m_factory->CreatePathGeometry(path.ReleaseAndGetAddressOf())) ||
          FAILED(path->Open(sink.ReleaseAndGetAddressOf())))
        break;
      // With the winding rule, parts where the outline overlaps itself in the same direction are
      // filled rather than left as holes.
      sink->SetFillMode(D2D1_FILL_MODE_WINDING);
      tq_point p;
      poly->GetPoint(0, p);
      sink->BeginFigure(PointOf(p), D2D1_FIGURE_BEGIN_FILLED);
      for (uint32_t i = 1; i < count; ++i) {
        poly->GetPoint(i, p);
        sink->AddLine(PointOf(p));
      }
      sink->EndFigure(poly->IsClosed() ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
      if (FAILED(sink->Close())) break;
      // An open figure is still filled as if closed, and outlined without its closing side.
      if (fill) target->FillGeometry(path.Get(), fill.Get(), nullptr);
      if (stroke) target->DrawGeometry(path.Get(), stroke.Get(), width, style.Get());
      break;
    }
    default:
      break;
  }
}

}  // namespace TQ::Graphics
