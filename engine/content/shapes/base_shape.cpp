#include "engine/content/shapes/base_shape.h"

#include <algorithm>
#include <string_view>

#include "engine/content/model/mark_properties.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/graphics/d2d/path_drawer.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/geometry/angles.h"
#include "engine/graphics/geometry/hit_tests.h"
#include "engine/viewer/tools/tracker_style.h"
#include "engine/viewer/undo/undo_stack.h"

namespace TQ {
namespace Content {

CShapeRebuildScope::CShapeRebuildScope(IRichGroupEx* group) {
  IRichContentEx* content = group ? group->GetChildren()->GetContent() : nullptr;
  m_stack = content ? content->GetUndoStack(false) : nullptr;
  if (m_stack) m_stack->SetRecording(Viewer::UndoRecordRichContent, false);
}

CShapeRebuildScope::~CShapeRebuildScope() {
  if (m_stack) m_stack->SetRecording(Viewer::UndoRecordRichContent, true);
}

PDF::IRawProps* GetShapeProperties(IRichGroupEx* group) {
  IMarkInfoEx* info = group ? group->GetMarkInfo() : nullptr;
  const char16_t* tag = info ? info->GetTagRaw() : nullptr;
  if (!tag || std::u16string_view(tag) != u"tqshape") return nullptr;
  return info->GetPropertiesRaw();
}

namespace {

// The figures of a rich-content path as outline calls; open figures stay open.
class CTrackingPathSource final : public Graphics::IPathSource {
 public:
  explicit CTrackingPathSource(IPath* path) : m_path(path) {}

  void SendPath(Graphics::IPathDrawer* drawer) override {
    tq_vector<FigurePiece> pieces;
    for (IFigure* figure = m_path->GetFigureCount() ? m_path->GetFigure(0) : nullptr; figure;
         figure = figure->GetNext()) {
      tq_point start;
      figure->GetStartPoint(start);
      drawer->MoveTo(start, false);
      pieces.clear();
      GetFigurePieces(figure, pieces);
      for (const FigurePiece& piece : pieces) {
        if (piece.cubic)
          drawer->CurveTo(piece.p[0], piece.p[1], piece.p[2]);
        else
          drawer->LineTo(piece.p[0]);
      }
      drawer->ClosePath(figure->IsClosed());
    }
    drawer->EndPath(false);
  }

 private:
  IPath* m_path;
};

bool IsFiniteMatrix(const tq_matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

}  // namespace

void DrawTrackingRect(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                      Viewer::CTrackerStyle* style, const tq_rect& rect) {
  if (!context || !style || !IsFiniteMatrix(matrix)) return;
  const tq_point corners[4] = {rect.TopLeft(), rect.TopRight(), rect.BottomRight(), rect.BottomLeft()};
  context->DrawPolygon(corners, 4, style->LineWidth(Viewer::tracker_line_frame), matrix,
                       style->LineColor(Viewer::tracker_line_frame), true, true,
                       style->LineDash(Viewer::tracker_line_frame),
                       style->LineOpacity(Viewer::tracker_line_frame));
}

void DrawTrackingPath(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                      Viewer::CTrackerStyle* style, IPath* path) {
  if (!context || !style || !path || !IsFiniteMatrix(matrix)) return;
  CTrackingPathSource source(path);
  const double width = style->LineWidth(Viewer::tracker_line_frame);
  const double alpha = style->LineOpacity(Viewer::tracker_line_frame);
  context->StrokeOutline(&source, matrix, style->LineColor(Viewer::tracker_line_frame), width, alpha,
                         style->LineDash(Viewer::tracker_line_frame));
}

bool DrawTrackingChild(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                       const tq_matrix& toContent, Viewer::CTrackerStyle* style, IRichObject* child) {
  if (!child || child->GetType() != RichObjectVector) return false;
  IPath* path = static_cast<IRichVectorEx*>(child)->GetPath();
  if (!path || path->GetFigureCount() == 0) return false;
  tq_matrix fromContent = toContent;
  if (!fromContent.Invert()) return false;
  DrawTrackingPath(context, fromContent.Multiplied(matrix), style, path);
  return true;
}

void DrawTrackingGrip(Graphics::IDrawingContextEx* context, Viewer::CTrackerStyle* style,
                      const tq_point& device, int32_t kind, double angle) {
  if (!context || !style || !std::isfinite(device.x) || !std::isfinite(device.y)) return;
  const int32_t hitCode = kind == ShapeHandleAdjust ? 0x400 : kind == ShapeHandleRotation ? 0x200 : 0;
  tq_rect square{};
  style->GetGripRect(square, context, device, hitCode, 0, std::isfinite(angle) ? angle : 0);
}

void DrawTrackingConnector(Graphics::IDrawingContextEx* context, Viewer::CTrackerStyle* style,
                           const tq_point& from, const tq_point& to) {
  if (!context || !style) return;
  if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y))
    return;
  context->DrawLine(from, to, style->GripColor(Viewer::tracker_grip_rotation), 1.0,
                    style->LineOpacity(Viewer::tracker_line_frame), 1);
}

double RotationHandleDistance(const tq_matrix& view, Viewer::CTrackerStyle* style) {
  const double device = style->RotationGripDistance() + style->GripSize(Viewer::tracker_grip_rotation);
  tq_matrix inverse;
  if (!view.GetInverse(inverse)) return device;
  const double content = inverse.ScaleLength(device);
  return std::isfinite(content) ? content : device;
}

double HandleHitMargin(Viewer::CTrackerStyle* style) { return style->HitMargin(); }

double HandleHitReach(Viewer::CTrackerStyle* style, int32_t kind) {
  return style->HitMargin() + style->GripSize(Viewer::TrackerHitGroup(kind));
}

double TurnedAngle(double angle, const tq_point& from, const tq_point& to, bool constrain) {
  const tq_point origin(0, 0);
  const double a1 = Graphics::LineAngle(origin, from);
  const double a2 = Graphics::LineAngle(origin, to);
  double turned = Graphics::AddAngles360(angle, -Graphics::AddAngles360(a1, -a2));
  if (constrain) turned = std::floor((turned + 7.5) / 15) * 15;
  return turned;
}

namespace {

// Proportions kept against the current size: the side that grew the more leads, the other
// follows; a moving top or left edge takes the change, so the opposite edge stays.
void KeepAspect(const tq_size& size, tq_rect& r, bool leftMoving, bool topMoving) {
  if (std::fabs(size.width) < 0.001 || std::fabs(size.height) < 0.001) return;
  const double kx = r.width / size.width;
  const double ky = r.height / size.height;
  if (kx > ky) {
    const double height = size.height * kx;
    if (topMoving) r.y += r.height - height;
    r.height = height;
  } else {
    const double width = size.width * ky;
    if (leftMoving) r.x += r.width - width;
    r.width = width;
  }
}

}  // namespace

bool ResizeByGrip(int32_t kind, const tq_point& p, uint32_t flags, const tq_size& size, tq_rect r,
                  tq_point& offset, tq_size& newSize) {
  const tq_point t0 = r.TopLeft();
  const double right = r.x + r.width;
  const double bottom = r.y + r.height;
  const bool constrain = (flags & DragConstrain) != 0;
  auto setLeft = [&](double left) {
    r.x = left;
    r.width = right - left;
  };
  auto setTop = [&](double top) {
    r.y = top;
    r.height = bottom - top;
  };
  switch (kind) {
    case ShapeHandleTopLeft:
      setLeft(std::min(p.x, right - 3));
      setTop(std::min(p.y, bottom - 3));
      if (constrain) KeepAspect(size, r, true, true);
      break;
    case ShapeHandleTopRight:
      r.width = std::max(p.x, r.x + 3) - r.x;
      setTop(std::min(p.y, bottom - 3));
      if (constrain) KeepAspect(size, r, false, true);
      break;
    case ShapeHandleBottomLeft:
      setLeft(std::min(p.x, right - 3));
      r.height = std::max(p.y, r.y + 3) - r.y;
      if (constrain) KeepAspect(size, r, true, false);
      break;
    case ShapeHandleBottomRight:
      r.width = std::max(p.x, r.x + 3) - r.x;
      r.height = std::max(p.y, r.y + 3) - r.y;
      if (constrain) KeepAspect(size, r, false, false);
      break;
    case ShapeHandleLeft:
    case ShapeHandleRight:
      if (kind == ShapeHandleLeft)
        setLeft(std::min(p.x, right - 3));
      else
        r.width = std::max(p.x, r.x + 3) - r.x;
      // The height follows the width and grows from the top edge.
      if (constrain) {
        r.height = -1;
        KeepAspect(size, r, false, false);
      }
      break;
    case ShapeHandleTop:
    case ShapeHandleBottom:
      if (kind == ShapeHandleTop)
        setTop(std::min(p.y, bottom - 3));
      else
        r.height = std::max(p.y, r.y + 3) - r.y;
      if (constrain) {
        r.width = -1;
        KeepAspect(size, r, false, false);
      }
      break;
    default:
      return false;
  }
  if (constrain || !(flags & DragFromCenter)) {
    offset = {r.x - t0.x, r.y - t0.y};
    newSize = r.Size();
  } else {
    // Shrinking about the centre stops at the smallest box; past it the box would flip and its
    // centre jump.
    const double dw = std::max(r.width - size.width, (3 - size.width) / 2);
    const double dh = std::max(r.height - size.height, (3 - size.height) / 2);
    offset = {-dw, -dh};
    newSize = {size.width + 2 * dw, size.height + 2 * dh};
  }
  return true;
}

bool LocalQuadIntersectsRect(const tq_matrix& toDevice, const tq_quad& quad, const tq_rect& rect) {
  tq_matrix toLocal = toDevice;
  if (!toLocal.Invert()) return false;
  tq_quad local = quad;
  toLocal.TransformPoints(local.p, 4);
  return Graphics::QuadIntersectsRect(local, rect);
}

}  // namespace Content
}  // namespace TQ
