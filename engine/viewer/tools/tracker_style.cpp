/*
 * Answers what a tracker asks while it draws, namely the look of a line or grip kind, and paints
 * single grips from those answers. A hit code is first reduced to a grip kind, which then selects
 * the fields to read. The editing flag switches the frame and the normal grip over to the embedded
 * editor style, while the second, rotation and fourth grips read that style in either state. The
 * editor style's size, width and distance setters raise low values to a limit; a minimum tracked
 * size that is too low is refused with an error instead.
 */
#include "engine/viewer/tools/tracker_style.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/drawing_context.h"

namespace TQ {
namespace Viewer {

namespace {

ColorRecord Rgb(uint8_t r, uint8_t g, uint8_t b) {
  ColorRecord c{};
  c.tag = ColorTagRGB8;
  c.data[0] = r;
  c.data[1] = g;
  c.data[2] = b;
  return c;
}

constexpr uint32_t kHitRotation = 0x200;
constexpr uint32_t kHitSecond = 0x400;
constexpr uint32_t kHitFourth = 0x800;

// Whole codes are compared, not bits, so a combined mask such as 0x600 counts as a normal grip,
// just like the side and corner codes.
int32_t GripKindOfHit(uint32_t hitCode) {
  switch (hitCode) {
    case kHitRotation:
      return tracker_grip_rotation;
    case kHitSecond:
      return tracker_grip_second;
    case kHitFourth:
      return tracker_grip_fourth;
    default:
      return tracker_grip_normal;
  }
}

}  // namespace

// Works on cursor codes, not on hit bits: the left side is 7 here but 0x20 as a hit code. Code 2,
// negative codes and codes above 12 fall through to 2.
int32_t TrackerHitGroup(int32_t handleCode) {
  if (handleCode == 0 || handleCode == 1 || handleCode == 11) return 0;
  if (handleCode >= 3 && handleCode <= 10) return 1;
  if (handleCode == 12) return 3;
  return 2;
}

// Sizes are half the side of a grip's square, so the normal grip's 5 gives a square of 10. The
// rotation distance of 20 starts above the rotation size of 7, as the setters require.
CEditorTrackerStyle::CEditorTrackerStyle()
    : m_frameWidth(1),
      m_frameColor(Rgb(128, 128, 128)),
      m_frameDash(1),
      m_frameOpacity(255),
      m_gripSize(5),
      m_gripShape(tracker_shape_rounded_square),
      m_gripColor(Rgb(255, 0, 0)),
      m_rotationDistance(20),
      m_rotationSize(7),
      m_rotationShape(tracker_shape_circle),
      m_rotationColor(Rgb(0, 128, 0)),
      m_secondSize(5),
      m_secondShape(tracker_shape_diamond),
      m_secondColor(Rgb(255, 255, 0)),
      m_fourthSize(5),
      m_fourthShape(tracker_shape_circle),
      m_fourthColor(Rgb(255, 0, 255)),
      m_shapeLineWidth(1),
      m_shapeLineColor(Rgb(0, 0, 128)),
      m_shapeLineDash(2) {}

void CEditorTrackerStyle::SetFrameWidth(double width) { m_frameWidth = std::max(width, 1.0); }
void CEditorTrackerStyle::SetGripSize(double size) { m_gripSize = std::max(size, 1.0); }
// Clamps against the current rotation size, so the order of calls matters: with a size of 7,
// asking for 5 stores 7.
void CEditorTrackerStyle::SetRotationGripDistance(double distance) {
  m_rotationDistance = std::max(distance, m_rotationSize);
}
// A larger grip pushes its distance out: size 25 with distance 20 raises the distance to 25.
// Shrinking the grip again leaves it at 25, because only the raised value is stored.
void CEditorTrackerStyle::SetRotationGripSize(double size) {
  m_rotationSize = std::max(size, 3.0);
  SetRotationGripDistance(m_rotationDistance);
}
void CEditorTrackerStyle::SetSecondGripSize(double size) { m_secondSize = std::max(size, 2.0); }
void CEditorTrackerStyle::SetShapeLineWidth(double width) { m_shapeLineWidth = std::max(width, 1.0); }
void CEditorTrackerStyle::SetFourthGripSize(double size) { m_fourthSize = std::max(size, 2.0); }

CTrackerStyle::CTrackerStyle(uint32_t allowedFlags)
    : m_allowedMask(allowedFlags),
      m_gripColor(Rgb(0, 0, 255)),
      m_frameColor(Rgb(0, 0, 120)),
      m_shadeColor(Rgb(128, 128, 255)),
      m_outlineColor(Rgb(0, 0, 120)),
      m_partColor(Rgb(0, 0, 120)) {}

void CTrackerStyle::GetMinSize(double& width, double& height) {
  width = m_minWidth;
  height = m_minHeight;
}

void CTrackerStyle::SetMinSize(double width, double height) {
  // Written as negations so that NaN is refused too.
  if (!(width >= 0.1) || !(height >= 0.1)) ThrowEngineError(ErrorInvalidParam);
  m_minWidth = width;
  m_minHeight = height;
}

// Outline and part lines keep their own colours while editing; shape lines read the editor style
// in either state. Unknown kinds are treated as the frame.
ColorRecord CTrackerStyle::LineColor(int32_t lineKind) const {
  switch (lineKind) {
    case tracker_line_outline:
      return m_outlineColor;
    case tracker_line_part:
      return m_partColor;
    case tracker_line_shape:
      return m_editor.m_shapeLineColor;
    default:
      return m_editing ? m_editor.m_frameColor : m_frameColor;
  }
}

int32_t CTrackerStyle::LineDash(int32_t lineKind) const {
  switch (lineKind) {
    case tracker_line_outline:
      return m_outlineDash;
    case tracker_line_part:
      return m_partDash;
    case tracker_line_shape:
      return m_editor.m_shapeLineDash;
    default:
      return m_editing ? m_editor.m_frameDash : m_frameDash;
  }
}

// Outline and part lines have no width of their own and share the frame's, which is the editor
// style's while editing.
double CTrackerStyle::LineWidth(int32_t lineKind) const {
  if (lineKind == tracker_line_shape) return m_editor.m_shapeLineWidth;
  return m_editing ? m_editor.m_frameWidth : m_frameWidth;
}

// Only the frame kind follows the editing flag here; shape lines use this style's own frame
// opacity even while editing. A stored 255 becomes 1.0 and 51 becomes 0.2.
double CTrackerStyle::LineOpacity(int32_t lineKind) const {
  switch (lineKind) {
    case tracker_line_outline:
      return m_outlineOpacity / 255.0;
    case tracker_line_part:
      return m_partOpacity / 255.0;
    case tracker_line_frame:
      return (m_editing ? m_editor.m_frameOpacity : m_frameOpacity) / 255.0;
    default:
      return m_frameOpacity / 255.0;
  }
}

uint8_t CTrackerStyle::LineOpacity() const { return m_editing ? m_editor.m_frameOpacity : m_frameOpacity; }

ColorRecord CTrackerStyle::GripColor(int32_t gripKind) const {
  switch (gripKind) {
    case tracker_grip_second:
      return m_editor.m_secondColor;
    case tracker_grip_rotation:
      return m_editor.m_rotationColor;
    case tracker_grip_fourth:
      return m_editor.m_fourthColor;
    default:
      return m_editing ? m_editor.m_gripColor : m_gripColor;
  }
}

double CTrackerStyle::GripSize(int32_t gripKind) const {
  switch (gripKind) {
    case tracker_grip_second:
      return m_editor.m_secondSize;
    case tracker_grip_rotation:
      return m_editor.m_rotationSize;
    case tracker_grip_fourth:
      return m_editor.m_fourthSize;
    default:
      return m_editing ? m_editor.m_gripSize : m_gripSize;
  }
}

int32_t CTrackerStyle::GripShape(int32_t gripKind) const {
  switch (gripKind) {
    case tracker_grip_second:
      return m_editor.m_secondShape;
    case tracker_grip_rotation:
      return m_editor.m_rotationShape;
    case tracker_grip_fourth:
      return m_editor.m_fourthShape;
    default:
      return m_editing ? m_editor.m_gripShape : m_gripShape;
  }
}

// With a null context this only measures. The square returned is unturned and without the hit
// margin: a size of 4 at point (100, 50) gives a square from (96, 46) with sides of 8.
void CTrackerStyle::GetGripRect(tq_rect& rect, Graphics::IDrawingContextEx* context, const tq_point& point,
                                int32_t hitCode, int32_t rotationState, double angle) {
  const double size = GripSize(GripKindOfHit(static_cast<uint32_t>(hitCode)));
  const tq_rect square(point.x - size, point.y - size, 2 * size, 2 * size);
  if (context) {
    tq_matrix saved;
    const bool turn = rotationState == 0 && angle != 0;
    if (turn) {
      // The turn is about the grip's own centre, so the grip spins in place. The earlier matrix is
      // kept and put back after drawing, or later drawing would be turned too.
      context->Transform(saved, 0);
      tq_matrix turned;
      turned.RotateAround(angle, point, true);
      context->Transform(turned, 2);
    }
    DrawGripShape(context, square, static_cast<uint32_t>(hitCode), tracker_line_frame);
    if (turn) context->Transform(saved, 1);
  }
  rect = square;
}

// The grip kind gives fill and shape; the line kind gives outline colour and opacity, and that
// opacity applies to the fill too. The line width matters to brackets only. Fills come before
// outlines so that they do not cover them.
void CTrackerStyle::DrawGripShape(Graphics::IDrawingContextEx* context, const tq_rect& square,
                                  uint32_t hitCode, int32_t lineKind) const {
  const int32_t kind = GripKindOfHit(hitCode);
  const ColorRecord fill = GripColor(kind);
  const ColorRecord line = LineColor(lineKind);
  const double alpha = LineOpacity(lineKind);
  const double width = LineWidth(lineKind);
  const tq_point centre = square.Center();
  const double radius = square.width / 2;
  switch (GripShape(kind)) {
    case tracker_shape_square:
      context->DrawRectangle(square, fill, false, 1, alpha, 1, nullptr, false);
      context->DrawRectangle(square, line, true, 1, alpha, 1, nullptr, false);
      break;
    case tracker_shape_circle:
      context->DrawEllipse(centre, fill, false, radius, 1, 0, alpha, 1);
      context->DrawEllipse(centre, line, true, radius, 1, 0, alpha, 1);
      break;
    // Brackets are drawn in the grip's fill colour at twice the line width. A code of no side or
    // corner, such as 0x200, matches none of the tests and draws nothing.
    case tracker_shape_brackets: {
      // The edges that face away from the frame: a corner grip's two, a side grip's one.
      const bool left = hitCode == 0x01 || hitCode == 0x04 || hitCode == 0x20;
      const bool right = hitCode == 0x02 || hitCode == 0x08 || hitCode == 0x40;
      const bool top = hitCode == 0x01 || hitCode == 0x02 || hitCode == 0x10;
      const bool bottom = hitCode == 0x04 || hitCode == 0x08 || hitCode == 0x80;
      const double w = 2 * width;
      if (left) context->DrawLine(square.TopLeft(), square.BottomLeft(), fill, w, alpha, 1);
      if (right) context->DrawLine(square.TopRight(), square.BottomRight(), fill, w, alpha, 1);
      if (top) context->DrawLine(square.TopLeft(), square.TopRight(), fill, w, alpha, 1);
      if (bottom) context->DrawLine(square.BottomLeft(), square.BottomRight(), fill, w, alpha, 1);
      break;
    }
    case tracker_shape_square_outline:
      context->DrawRectangle(square, line, true, 1, alpha, 1, nullptr, false);
      break;
    case tracker_shape_circle_outline:
      context->DrawEllipse(centre, line, true, radius, 1, 0, alpha, 1);
      break;
    case tracker_shape_rounded_square:
      context->DrawRoundedRectangle(square, fill, false, 1, alpha, 0.2, 1, nullptr);
      context->DrawRoundedRectangle(square, line, true, 1, alpha, 0.2, 1, nullptr);
      break;
    case tracker_shape_diamond:
    case tracker_shape_diamond_outline: {
      // A diamond inscribed in the square would cover only half its area, so a copy of the square
      // is grown first. The hit square stays as it was, and the tips reach beyond it.
      tq_rect grown = square;
      grown.Inflate(0.18 * square.width, 0.18 * square.width);
      const tq_point c = grown.Center();
      const tq_point points[4] = {
          {c.x, grown.y}, {grown.Right(), c.y}, {c.x, grown.Bottom()}, {grown.x, c.y}};
      const tq_matrix identity;
      if (GripShape(kind) == tracker_shape_diamond)
        context->DrawPolygon(points, 4, 1.0, identity, fill, true, false, 1, alpha);
      context->DrawPolygon(points, 4, 1.0, identity, line, true, true, 1, alpha);
      break;
    }
    // An unknown shape draws nothing, though GetGripRect still returns its hit square.
    default:
      break;
  }
}

}  // namespace Viewer
}  // namespace TQ
