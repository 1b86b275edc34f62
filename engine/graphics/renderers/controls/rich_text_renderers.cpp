/*
 * Draws two kinds of edited rich text: a box with its fill, layout and border, and a text object
 * shown on its page. The box renderer works from the control's style and part rectangles. The page
 * text renderer goes in layers: DrawFrame, the selection, DrawText, then the move grip. DrawFrame
 * also hands back the corner at which the grip is placed, so it has to run first. DrawText changes
 * the target's transform, and both its normal end and the catch in DrawControl put
 * m_savedTransform back.
 */
#include "engine/graphics/renderers/controls/rich_text_renderers.h"

#include <algorithm>
#include <cmath>

#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_text.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/regions/region.h"
#include "engine/graphics/renderers/controls/rc_text_layout.h"
#include "engine/graphics/renderers/rich/rich_content_renderer.h"
#include "engine/graphics/renderers/rich/rich_text.h"
#include "engine/viewer/rich_text_editor.h"
#include "engine/viewer/tools/tracker.h"
#include "engine/viewer/viewer_config.h"

namespace TQ::Graphics {
namespace {

// The record starts zeroed, so setting the tag is enough: the three channels read as 0.
ColorRecord Black() {
  ColorRecord c{};
  c.tag = ColorTagRGBFloat;
  return c;
}

// The grip drawn at the frame's corner for moving the text object.
constexpr int32_t kMoveGripCode = 0x20;

}  // namespace

CD2DRichTextBoxRenderer::CD2DRichTextBoxRenderer(ID2D1RenderTarget* deviceContext,
                                                 Controls::IControlRichTextBox* control,
                                                 Viewer::IViewerConfig* config, IDrawingContextEx* context)
    : CD2DControlRenderer(deviceContext, control, config, nullptr, context), m_box(control) {}

// Paints from back to front: the fill over part 2, the text in part 0, then the border along part
// 1. The viewer's background override, when its flag is set, replaces the box's own fill colour.
void CD2DRichTextBoxRenderer::DrawControl(uint8_t, const tq_rect&) {
  if (!m_box) return;
  const Controls::BoxStyle& style = m_box->GetBoxStyle();
  const uint32_t flags = m_config ? m_config->GetFlags() : 0;
  const ColorRecord background = (flags & Viewer::ViewerBackgroundOverride) && m_config
                                     ? m_config->GetBackgroundOverrideColor()
                                     : style.background;
  // A box without a fill or border colour keeps a record of no colour: no brush.
  TComPtr<ID2D1Brush> fill;
  if (background.tag != ColorTagNone) fill = TComPtr<ID2D1Brush>::Adopt(CreateBrushRGBA(background));
  tq_rect text{0, 0, 0, 0}, border{0, 0, 0, 0}, outer{0, 0, 0, 0};
  m_box->GetPartRect(0, text);
  m_box->GetPartRect(1, border);
  m_box->GetPartRect(2, outer);
  if (fill) DrawRect(outer, fill.Get(), false, 0, 1);
  // Runs carry their own colours; a run without one takes the box's fill, or black in a box
  // without a fill.
  TComPtr<ID2D1Brush> textBrush = fill;
  if (!textBrush) textBrush = TComPtr<ID2D1Brush>::Adopt(CreateSolidBrush(Black()));
  DrawLayout(text, m_box->GetTextLayout(), textBrush.Get(), 0, 0, m_box->GetEditor());

  TComPtr<ID2D1Brush> line;
  if (style.border.tag != ColorTagNone) line = TComPtr<ID2D1Brush>::Adopt(CreateBrushRGBA(style.border));
  const double width = m_box->GetBorderWidth();
  // The negated comparison also drops a NaN width; a border of 0.01 or less counts as none.
  if (!line || !(width > 0.01) || style.borderStyle == 0) return;
  // The low four bits choose the sides: 1 left, 2 top, 4 right, 8 bottom. For example, 0xA draws
  // the top and the bottom.
  const uint32_t sides = style.borderSides & 0xF;
  // With all four sides set, the border is one closed outline instead of four separate strokes.
  if (sides == 0xF) {
    DrawRect(border, line.Get(), true, width, style.borderStyle);
    return;
  }
  const double left = border.x, top = border.y, right = border.x + border.width,
               bottom = border.y + border.height;
  if (sides & 1) StrokeLine(left, top, left, bottom, line.Get(), style.borderStyle, width);
  if (sides & 2) StrokeLine(left, top, right, top, line.Get(), style.borderStyle, width);
  if (sides & 4) StrokeLine(right, top, right, bottom, line.Get(), style.borderStyle, width);
  if (sides & 8) StrokeLine(left, bottom, right, bottom, line.Get(), style.borderStyle, width);
}

// The settings are copied, so the caller's object need not outlive the renderer; a null pointer
// gives default settings.
CD2DRCTextRenderer::CD2DRCTextRenderer(ID2D1RenderTarget* deviceContext, Controls::IControlRCText* control,
                                       Viewer::IViewerConfig* config, const RenderSettings* settings,
                                       IDrawingContextEx* context)
    : CD2DControlRenderer(deviceContext, control, config, nullptr, context),
      m_text(control),
      m_settings(settings ? *settings : RenderSettings{}),
      m_drawing(context) {}

// Draws the tracker's backing and then its line around the text, 3 units outside it. Without a
// tracker or a drawing context it returns with `corner` unchanged.
void CD2DRCTextRenderer::DrawFrame(const tq_rect& bounds, const tq_matrix& matrix, tq_point& corner) {
  Viewer::CTracker* tracker = m_text->GetTracker();
  if (!tracker || !m_drawing) return;
  const ColorRecord backing = tracker->GetBackingColor();
  // Opacities come as 0 to 255 and are drawn as 0 to 1: 51 becomes 0.2.
  const double backingAlpha = tracker->GetBackingOpacity() / 255.0;
  const ColorRecord line = tracker->LineColor();
  const double lineAlpha = tracker->LineOpacity() / 255.0;
  // Under a right-angle rotation the box stays upright, so it can be transformed first and widened
  // by 3 directly in the output's units.
  if (matrix.IsRightAngleRotation()) {
    tq_rect frame = bounds;
    matrix.TransformRect(frame);
    frame.Inflate(3, 3);
    m_drawing->DrawRectangle(frame, backing, false, 1, backingAlpha, 1, nullptr, true);
    m_drawing->DrawRectangle(frame, line, true, tracker->LineWidth(), lineAlpha, tracker->LineDash(), nullptr,
                             true);
    corner = tq_point{frame.x, frame.y};
    return;
  }
  tq_matrix inverse;
  // Here the margin is added before the matrix applies, so it is scaled by the inverse: under a
  // scale of 2, grow is 1.5, which the matrix turns back into 3. Without an inverse it stays 3.
  const double grow = 3 * (matrix.GetInverse(inverse) ? inverse.GetMaxScale() : 1.0);
  tq_rect frame = bounds;
  frame.Inflate(grow, grow);
  const tq_point points[4] = {{frame.x + frame.width, frame.y},
                              {frame.x, frame.y},
                              {frame.x, frame.y + frame.height},
                              {frame.x + frame.width, frame.y + frame.height}};
  m_drawing->DrawPolygon(points, 4, 1.0, matrix, backing, true, false, 1, backingAlpha);
  m_drawing->DrawPolygon(points, 4, tracker->LineWidth(), matrix, line, true, true, tracker->LineDash(),
                         lineAlpha);
  // DrawPolygon received the matrix along with the points, but the caller needs the corner in
  // output coordinates, so it is transformed here.
  corner = points[2];
  matrix.TransformPoint(corner);
}

// Draws the glyphs through the page's rich content renderer. It returns without drawing when the
// holder, its text or its page is missing, or when the target is no ID2D1DeviceContext.
void CD2DRCTextRenderer::DrawText(const tq_matrix& matrix) {
  Controls::RichTextHolder* holder = m_text->GetHolder();
  if (!holder || !holder->text || !holder->page) return;
  TComPtr<ID2D1DeviceContext> deviceContext;
  if (FAILED(m_deviceContext.As(&deviceContext)) || !deviceContext) return;
  RenderSettings settings = m_settings;
  CD2DRendererRichContent renderer(deviceContext.Get(), holder->page, settings);
  renderer.SetFlags(m_config ? m_config->GetFlags() : 0);
  D2D1_MATRIX_3X2_F transform{};
  // The text's matrix is combined with the saved transform rather than replacing it, so the text
  // keeps the placement the target already had.
  D2DMatrixMultiply(transform, ToD2DMatrix(matrix), m_savedTransform);
  deviceContext->SetTransform(transform);
  CRCText drawer(deviceContext.Get(), &renderer, holder->page, false);
  drawer.DrawText(static_cast<Content::IRichObject*>(holder->text), true);
  deviceContext->SetTransform(m_savedTransform);
}

void CD2DRCTextRenderer::DrawControl(uint8_t, const tq_rect&) {
  if (!m_text) return;
  tq_rect bounds{0, 0, 0, 0};
  m_text->GetTextRect(bounds);
  tq_matrix matrix;
  m_text->GetTextMatrix(matrix);
  tq_point corner{0, 0};
  DrawFrame(bounds, matrix, corner);

  Viewer::IRichTextEditorEx* editor = m_text->GetEditor();
  int32_t start = 0, end = 0;
  CD2DRCTextLayout* layout = m_text->GetTextLayout();
  // The selection goes down before the glyphs, so the text stays readable on top of it.
  if (editor && layout && m_drawing && m_config && editor->GetSelection(start, end, false)) {
    // GetRangeShape returns a reference the caller owns; Adopt takes it over without counting it
    // again.
    ISmartPtr<IRegion> region = ISmartPtr<IRegion>::Adopt(layout->GetRangeShape(start, end));
    if (region) m_drawing->DrawQuads(region.Get(), m_config->GetSelectionColor(), matrix, 0.5, 0, 0.0);
  }
  try {
    // An exception skips the transform reset at the end of DrawText, so the handler below has to
    // do it before the grip is drawn.
    DrawText(matrix);
  } catch (const CException&) {
    // A text that cannot be drawn costs its glyphs; the frame and the grip still show.
    Target()->SetTransform(m_savedTransform);
  }

  Viewer::CTracker* tracker = m_text->GetTracker();
  // The grip appears only while an editor with a tracker of its own is at work on the text.
  if (!editor || !editor->GetTracker() || !tracker || !m_drawing) return;
  tq_matrix saved;
  // `saved` is filled here and handed back in the last call, so that the turn does not leak into
  // later drawing; a return in between would leave it in force.
  m_drawing->Transform(saved, 0);
  // The direction of the matrix's x axis in degrees: a = 0 and b = 1 give 90, and a uniform scale
  // does not change the result.
  const double angle = std::atan2(matrix.b, matrix.a) * 180 / 3.14159265358979323846;
  tq_matrix turn;
  // Turning around the frame's corner keeps that point fixed, so the grip stays attached to the
  // frame while it follows the text's slant.
  turn.RotateAround(angle, corner, true);
  m_drawing->Transform(turn, 2);
  tq_rect grip{0, 0, 0, 0};
  tracker->GetGripRect(grip, m_drawing, corner, kMoveGripCode, 0, 0.0);
  // The control receives the grip's rectangle on each drawing that gets this far; the early return
  // above leaves its previous one in place.
  m_text->SetGripRect(grip);
  m_drawing->Transform(saved, 1);
}

}  // namespace TQ::Graphics
