#include "engine/viewer/tools/tracker.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/memory/memory.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/geometry/angles.h"
#include "engine/graphics/geometry/geometry.h"
#include "engine/graphics/matrix_impl.h"

namespace TQ {
namespace Viewer {

namespace {

constexpr double kTiny = 0.000001;

// The integer part of the angle is a multiple of 90.
bool IsRightAngle(double degrees) {
  if (!std::isfinite(degrees)) return false;
  return std::fmod(std::trunc(degrees), 90.0) == 0;
}

tq_point Mapped(const tq_matrix& m, tq_point p) {
  m.TransformPoint(p);
  return p;
}

tq_rect MappedBox(const tq_matrix& m, tq_rect r) {
  r.Transform(m);
  return r;
}

uint32_t FlipCode(uint32_t code) {
  switch (code) {
    case tracker_hit_top_left:
      return tracker_hit_bottom_left;
    case tracker_hit_bottom_left:
      return tracker_hit_top_left;
    case tracker_hit_top_right:
      return tracker_hit_bottom_right;
    case tracker_hit_bottom_right:
      return tracker_hit_top_right;
    case tracker_hit_top:
      return tracker_hit_bottom;
    case tracker_hit_bottom:
      return tracker_hit_top;
    default:
      return code;
  }
}

// Turns the context by the angle around a point; gives back the transform to restore.
tq_matrix TurnContext(Graphics::IDrawingContextEx* context, double degrees, const tq_point& centre) {
  tq_matrix saved;
  context->Transform(saved, 0);
  tq_matrix turn;
  turn.RotateAround(degrees, centre, true);
  context->Transform(turn, 2);
  return saved;
}

}  // namespace

CTracker::CTracker(bool flipVertical, uint32_t allowedFlags)
    : CTrackerStyle(allowedFlags), m_flagsAtDraw(CTrackerStyle::GetFlags()), m_flipVertical(flipVertical) {
  SetMinSize(12, 6);
}

uint32_t CTracker::GetFlags() {
  uint32_t flags = CTrackerStyle::GetFlags();
  if (HasSideLocks() && m_moveOnlySideLock) flags |= 1;
  return flags;
}

void CTracker::SetFlags(uint32_t flags) {
  CTrackerStyle::SetFlags(flags);
  m_moveOnlySideLock = HasSideLocks() && (flags & 0xF) == 1;
}

void CTracker::SetMatrix(const tq_matrix& pageToView) {
  m_pageToView = pageToView;
  m_viewToPage = pageToView;
  if (!m_viewToPage.Invert()) m_viewToPage.SetIdentity();
}

void CTracker::SetRect(const tq_rect& rect) {
  m_rect = rect;
  if (!HasSideLocks()) return;
  const uint32_t flags = StoredFlags();
  if ((flags & kTrackerSideLocks) == kTrackerSideLocks) return;
  const double left = (flags & kTrackerSideLeft) ? rect.x : m_bounds.x;
  const double low = (flags & kTrackerSideLowY) ? rect.y : m_bounds.y;
  const double right = (flags & kTrackerSideRight) ? rect.Right() : m_bounds.Right();
  const double high = (flags & kTrackerSideHighY) ? rect.Bottom() : m_bounds.Bottom();
  m_rect = tq_rect(left, low, right - left, high - low);
}

void CTracker::AddRect(const tq_rect& rect) {
  m_subRects.push_back(rect);
  if (std::fabs(m_rect.width) < tq_rect::kTolerance || std::fabs(m_rect.height) < tq_rect::kTolerance)
    m_rect = rect;
  else
    m_rect.Union(rect);
}

void CTracker::Reset() {
  m_angle = 0;
  m_angleDelta = 0;
  m_rect = tq_rect(0, 0, 0, 0);
  m_dragTransform.SetIdentity();
  m_subRects.clear();
  m_grips.clear();
}

void CTracker::SetCreating(bool creating) {
  m_aspect = 1.0;
  if (creating && !m_creating) {
    m_angle = 0;
    m_angleDelta = 0;
  }
  m_creating = creating;
}

int32_t CTracker::OnPointer(int32_t x, int32_t y, uint32_t flags) {
  m_ctrl = m_modifiersEnabled && (flags & kTrackerCtrl) != 0;
  m_shift = m_modifiersEnabled && (flags & kTrackerShift) != 0;
  tq_point position(x, y);
  switch (flags & kTrackerActionMask) {
    case kTrackerPress:
      if (m_dragging) return 1;
      m_start = Mapped(m_viewToPage, position);
      m_current = m_start;
      if (m_creating) {
        m_dragging = true;
      } else {
        m_hitCode = HitTest(position.x, position.y);
        m_dragging = m_hitCode != 0;
        m_aspect = m_rect.width < kTiny ? kTiny : m_rect.width / std::max(m_rect.height, kTiny);
      }
      return m_dragging ? 1 : 0;
    case kTrackerMove:
      if (m_dragging && !m_creating && m_hitCode == tracker_hit_rotate && m_ctrl) {
        const tq_point centre = Mapped(m_pageToView, m_rect.Center());
        const double angle = Graphics::LineAngle(centre, position);
        const double snapped = std::floor((angle + 7.5) / 15) * 15 * M_PI / 180;
        const tq_point axis(std::cos(snapped), std::sin(snapped));
        const tq_point v = position - centre;
        const double along = v.x * axis.x + v.y * axis.y;
        position = centre + axis * along;
      }
      m_current = Mapped(m_viewToPage, position);
      if (!m_dragging) return 0;
      if (!m_creating) {
        if (!IsRightAngle(m_angle)) m_bounds.ClampPoint(m_current);
        Track();
      }
      return 2;
    case kTrackerRelease:
    case kTrackerLeave:
      m_dragging = false;
      return 0;
    default:
      return 0;
  }
}

void CTracker::Track() {
  uint32_t code = m_hitCode;
  if (m_flipVertical) code = FlipCode(code);
  if (code == tracker_hit_rotate) {
    const tq_point c = Mapped(m_pageToView, m_rect.Center());
    const tq_point p = Mapped(m_pageToView, m_current);
    m_angleDelta = Graphics::LineAngle(c, p) + 90 - m_angle;
    return;
  }
  tq_point d = m_current - m_start;
  if (m_angle != 0) {
    tq_matrix back;
    back.Rotate(-m_angle, true);
    back.TransformVector(d);
  }
  const bool axisAligned = IsRightAngle(m_angle);
  double minWidth, minHeight;
  GetMinSize(minWidth, minHeight);
  const bool proportional = m_keepAspect || m_ctrl;
  if (proportional) {
    const double a = m_aspect;
    if (a <= 1)
      minHeight = minWidth / a;
    else
      minWidth = a * minHeight;
    const tq_point centre = m_rect.Center();
    bool xDrives;
    if (m_rect.Contains(m_current)) {
      xDrives = (d.x / 2) / (centre.x - m_start.x) > (d.y / 2) / (centre.y - m_start.y);
    } else {
      // Facing a left or right side: beyond the diagonals horizontally.
      xDrives = std::fabs(m_current.x - centre.x) * m_rect.height >
                std::fabs(m_current.y - centre.y) * m_rect.width;
    }
    switch (code) {
      case tracker_hit_top_right:
      case tracker_hit_top:
      case tracker_hit_bottom_left:
      case tracker_hit_left:
        if (xDrives)
          d.y = d.x / a;
        else
          d.x = a * d.y;
        break;
      case tracker_hit_top_left:
      case tracker_hit_bottom_right:
      case tracker_hit_right:
      case tracker_hit_bottom:
        if (xDrives)
          d.y = -d.x / a;
        else
          d.x = -a * d.y;
        break;
      default:
        break;
    }
  }
  code = RotateHitCode(code);
  if (code == tracker_hit_move) {
    TrackMove(d, axisAligned);
    return;
  }
  TrackResize(code, d, axisAligned, minWidth, minHeight);
}

void CTracker::TrackMove(const tq_point& d, bool axisAligned) {
  const tq_rect& r = m_rect;
  if (axisAligned && m_angle == 0) {
    const double right = r.Right();
    const double newRight = std::min(right + d.x, m_bounds.Right());
    const double newLeft = std::max(r.x + (newRight - right), m_bounds.x);
    const double dx = newLeft - r.x;
    const double high = r.Bottom();
    const double newLow = std::max(r.y + d.y, m_bounds.y);
    const double newHigh = std::min(high + (newLow - r.y), m_bounds.Bottom());
    const double dy = newHigh - high;
    m_dragTransform = tq_matrix::MakeTranslate(dx, dy);
    return;
  }
  tq_matrix turn;
  turn.RotateAround(m_angle, r.Center(), true);
  tq_rect box = MappedBox(turn, r);
  const tq_point raw = m_current - m_start;
  box.Offset(raw.x, raw.y);
  box.MoveInside(m_bounds);
  const tq_point shift = box.Center() - r.Center();
  m_dragTransform = tq_matrix::MakeTranslate(shift.x, shift.y);
}

void CTracker::TrackResize(uint32_t code, tq_point d, bool axisAligned, double minWidth, double minHeight) {
  const tq_rect& r = m_rect;
  bool high = false, left = false, right = false, low = false;
  switch (code) {
    case tracker_hit_top_left:
      high = left = true;
      break;
    case tracker_hit_top_right:
      high = right = true;
      break;
    case tracker_hit_bottom_left:
      left = low = true;
      break;
    case tracker_hit_bottom_right:
      right = low = true;
      break;
    case tracker_hit_top:
      high = true;
      d.x = 0;
      break;
    case tracker_hit_left:
      left = true;
      d.y = 0;
      break;
    case tracker_hit_right:
      right = true;
      d.y = 0;
      break;
    case tracker_hit_bottom:
      low = true;
      d.x = 0;
      break;
    default:
      break;
  }
  const double k = m_shift ? 2 : 1;
  const double w = r.width, h = r.height;
  double ox = 0, oy = 0, W = w, H = h;
  if (high) {
    if (axisAligned) {
      d.y = std::min(d.y, m_bounds.Bottom() - r.Bottom());
      if (m_shift) d.y = std::min(d.y, r.y - m_bounds.y);
    }
    H = std::max(h + k * d.y, minHeight);
    if (m_shift) oy = (h - H) / 2;
  }
  if (left) {
    if (axisAligned) {
      d.x = std::max(d.x, m_bounds.x - r.x);
      if (m_shift) d.x = std::max(d.x, r.Right() - m_bounds.Right());
    }
    W = std::max(w - k * d.x, minWidth);
    ox = m_shift ? (w - W) / 2 : w - W;
  }
  if (right) {
    if (axisAligned) {
      d.x = std::min(d.x, m_bounds.Right() - r.Right());
      if (m_shift) d.x = std::min(d.x, r.x - m_bounds.x);
    }
    W = std::max(w + k * d.x, minWidth);
    if (m_shift) ox -= (W - w) / 2;
  }
  if (low) {
    if (axisAligned) {
      d.y = std::max(d.y, m_bounds.y - r.y);
      if (m_shift) d.y = std::max(d.y, r.Bottom() - m_bounds.Bottom());
    }
    H = std::max(h - k * d.y, minHeight);
    oy = m_shift ? (h - H) / 2 : h - H;
  }
  tq_matrix m;
  m.Translate(r.x + ox, r.y + oy, false);
  // A degenerate side keeps its scale: nothing can stretch a zero length.
  m.Scale(w > kTiny ? W / w : 1, h > kTiny ? H / h : 1, false);
  m.Translate(-r.x, -r.y, false);
  if (m_keepAspect || m_ctrl) {
    const double a = m_aspect;
    const tq_rect q = MappedBox(m, r);
    tq_point fixed;
    if (m_shift) {
      fixed = q.Center();
    } else {
      switch (code) {
        case tracker_hit_top_right:
          fixed = {q.x, q.y};
          break;
        case tracker_hit_bottom_right:
          fixed = {q.x, q.Bottom()};
          break;
        case tracker_hit_bottom_left:
          fixed = {q.Right(), q.Bottom()};
          break;
        case tracker_hit_top_left:
          fixed = {q.Right(), q.y};
          break;
        default:
          fixed = {q.x, q.Bottom()};
          break;
      }
    }
    if (q.height > kTiny && q.width > kTiny) {
      if (q.width <= a * q.height)
        m.ScaleAround(1, (q.width / a) / q.height, fixed, true);
      else
        m.ScaleAround((a * q.height) / q.width, 1, fixed, true);
    }
  }
  m_dragTransform = m;
}

uint32_t CTracker::RotateHitCode(uint32_t hitCode) const {
  const double s = m_flipVertical ? 1 : -1;
  double r = s * Graphics::MatrixRotationAngle(m_pageToView) + 360 + 0.5;
  if (!(r > 0)) r = 0;
  const uint32_t turn = static_cast<uint32_t>(std::min(r, 4e9)) % 360;
  struct Map {
    uint32_t from, to;
  };
  static constexpr Map k90[] = {{0x01, 0x02}, {0x02, 0x08}, {0x08, 0x04}, {0x04, 0x01},
                                {0x10, 0x40}, {0x40, 0x80}, {0x80, 0x20}, {0x20, 0x10}};
  static constexpr Map k180[] = {{0x01, 0x08}, {0x08, 0x01}, {0x02, 0x04}, {0x04, 0x02},
                                 {0x10, 0x80}, {0x80, 0x10}, {0x20, 0x40}, {0x40, 0x20}};
  static constexpr Map k270[] = {{0x01, 0x04}, {0x04, 0x08}, {0x08, 0x02}, {0x02, 0x01},
                                 {0x10, 0x20}, {0x20, 0x80}, {0x80, 0x40}, {0x40, 0x10}};
  const Map* table = turn == 90 ? k90 : turn == 180 ? k180 : turn == 270 ? k270 : nullptr;
  if (!table) return hitCode;
  for (int i = 0; i < 8; ++i)
    if (table[i].from == hitCode) return table[i].to;
  return hitCode;
}

tq_rect CTracker::GetCurrentRect() const {
  if (m_creating) {
    tq_rect r;
    r.SetCorners(m_start, m_current);
    r.Intersect(m_bounds);
    return r;
  }
  return MappedBox(m_dragTransform, m_rect);
}

tq_point CTracker::GetOrigin() const { return m_creating ? m_start : m_rect.Center(); }

tq_rect CTracker::GetCreateRect(bool toView) const {
  tq_rect r;
  const tq_point o = GetOrigin();
  if (!m_shift) {
    r = tq_rect(m_start.x, m_start.y, m_current.x - m_start.x, m_current.y - m_start.y);
  } else {
    tq_point v = m_current - o;
    v.Abs();
    r = tq_rect(o.x - v.x, o.y - v.y, 2 * v.x, 2 * v.y);
  }
  r.Normalize();
  r.Intersect(m_bounds);
  const bool proportional = m_keepAspect || m_ctrl;
  const double a = m_aspect;
  if (proportional) {
    // The corner at the start point stays.
    const bool startRight = m_start.x > r.Center().x;
    const bool startHigh = m_start.y > r.Center().y;
    if (a * r.height <= r.width) {
      const double w = a * r.height;
      if (startRight) r.x = r.Right() - w;
      r.width = w;
    } else {
      const double h = r.width / a;
      if (startHigh) r.y = r.Bottom() - h;
      r.height = h;
    }
  }
  if (m_shift) {
    const tq_point edges = m_bounds.EdgeDistances(o);
    double hx = std::min(r.width / 2, edges.x);
    double hy = std::min(r.height / 2, edges.y);
    if (proportional) {
      if (hx < a * hy)
        hy = hx / a;
      else
        hx = a * hy;
    }
    r = tq_rect(o.x - hx, o.y - hy, 2 * hx, 2 * hy);
  }
  if (toView) r.Transform(m_pageToView);
  return r;
}

tq_rect CTracker::ViewFrame() const {
  tq_rect f = MappedBox(m_dragTransform, m_rect);
  f.Transform(m_pageToView);
  return f;
}

uint32_t CTracker::HitTest(double x, double y) const {
  const tq_rect box = MappedBox(m_pageToView, m_rect);
  tq_point p(x, y);
  if (m_angle != 0) {
    tq_matrix back;
    back.RotateAround(-m_angle, box.Center(), true);
    back.TransformPoint(p);
  }
  for (const Grip& grip : m_grips) {
    if (!grip.rect.Contains(p)) continue;
    if (!IsEditing() && m_flagsAtDraw == 1) return tracker_hit_move;
    return grip.code;
  }
  return 0;
}

int32_t CTracker::GetCursor(int32_t x, int32_t y) const {
  if (m_creating) return tracker_cursor_outside;
  const uint32_t code = m_dragging ? m_hitCode : HitTest(x, y);
  switch (code) {
    case tracker_hit_top_left:
      return tracker_cursor_top_left;
    case tracker_hit_top_right:
      return tracker_cursor_top_right;
    case tracker_hit_bottom_left:
      return tracker_cursor_bottom_left;
    case tracker_hit_bottom_right:
      return tracker_cursor_bottom_right;
    case tracker_hit_left:
      return tracker_cursor_left;
    case tracker_hit_top:
      return tracker_cursor_top;
    case tracker_hit_right:
      return tracker_cursor_right;
    case tracker_hit_bottom:
      return tracker_cursor_bottom;
    case tracker_hit_move:
      return tracker_cursor_move;
    case tracker_hit_rotate:
      return tracker_cursor_rotate;
    default:
      break;
  }
  tq_quad quad;
  m_rect.ToQuadPoints(quad, m_flipVertical);
  m_dragTransform.TransformQuad(quad);
  m_pageToView.TransformQuad(quad);
  const double angle = GetAngle();
  if (angle != 0) {
    tq_matrix turn;
    turn.RotateAround(angle, quad.GetBounds().Center(), true);
    turn.TransformQuad(quad);
  }
  return Graphics::PointInQuad(quad, tq_point(x, y)) ? tracker_cursor_inside : tracker_cursor_outside;
}

void CTracker::Draw(Graphics::IDrawingContextEx* context, const tq_matrix* rotation, int32_t lineKind,
                    bool useGivenFlags, uint32_t givenFlags) {
  m_grips.clear();
  const uint32_t flags = useGivenFlags ? givenFlags : GetFlags();
  const bool sideLocks = HasSideLocks();
  if (!m_dragging) {
    m_flagsAtDraw = flags;
    if (m_keepAspect) {
      m_gripMask = 0x10F;
    } else if (IsEditing()) {
      m_gripMask = 0x3FF;
    } else if (sideLocks) {
      uint32_t mask = 0;
      if (flags & kTrackerSideLeft) mask |= tracker_hit_left;
      if (flags & kTrackerSideLowY) mask |= tracker_hit_top;
      if (flags & kTrackerSideRight) mask |= tracker_hit_right;
      if (flags & kTrackerSideHighY) mask |= tracker_hit_bottom;
      if ((flags & kTrackerSideLeft) && (flags & kTrackerSideLowY)) mask |= tracker_hit_top_left;
      if ((flags & kTrackerSideLowY) && (flags & kTrackerSideRight)) mask |= tracker_hit_top_right;
      if ((flags & kTrackerSideLeft) && (flags & kTrackerSideHighY)) mask |= tracker_hit_bottom_left;
      if ((flags & kTrackerSideRight) && (flags & kTrackerSideHighY)) mask |= tracker_hit_bottom_right;
      if (m_moveOnlySideLock) mask |= tracker_hit_move;
      m_gripMask = mask;
    } else {
      switch (flags & 0xF) {
        case 1:
          m_gripMask = 0x101;
          break;
        case 2:
          m_gripMask = 0x00F;
          break;
        case 3:
          m_gripMask = 0x1FF;
          break;
        case 5:
          m_gripMask = 0x300;
          break;
        case 7:
          m_gripMask = 0x3FF;
          break;
        default:
          m_gripMask = 0;
          break;
      }
    }
  }
  if (!context) return;

  if (sideLocks && ShadeOpacity() != 0) {
    const tq_rect boundsView = MappedBox(m_pageToView, m_bounds);
    const tq_rect selection = MappedBox(m_pageToView, GetCurrentRect());
    context->DrawRectangle(boundsView, ShadeColor(), false, 0, ShadeOpacity(), 1, &selection, false);
  }

  tq_rect frame = ViewFrame();
  // A frame from a damaged rectangle (NaN, overflowing numbers) is not drawn and has no grips.
  if (!std::isfinite(frame.x) || !std::isfinite(frame.y) || !std::isfinite(frame.width) ||
      !std::isfinite(frame.height))
    return;
  if (m_subRects.size() >= 2) {
    size_t first = 0;
    if (m_limitSubRects) {
      const double dpi = context->GetDpi();
      const double t = dpi > 0 ? 4 * std::min(frame.width, frame.height) / dpi : 0;
      size_t n = 1;
      if (t >= 1) {
        const double factor = t > 100 ? 10 : (t - 1) / 10;
        const double budget = static_cast<double>(OS::CMemory::Instance().GetCacheBudget());
        n = 1 + static_cast<size_t>(std::min(std::floor(budget * factor), double(m_subRects.size() - 1)));
      }
      first = m_subRects.size() - std::min(n, m_subRects.size());
    }
    for (size_t i = first; i < m_subRects.size(); ++i) {
      tq_rect part = MappedBox(m_dragTransform, m_subRects[i]);
      part.Transform(m_pageToView);
      const bool last = i + 1 == m_subRects.size();
      const int32_t kind = last ? tracker_line_outline : tracker_line_part;
      if (last && ShadeOpacity() != 0)
        context->DrawRectangle(part, ShadeColor(), false, 0, ShadeOpacity(), 1, nullptr, false);
      context->DrawRectangle(part, LineColor(kind), true, LineWidth(kind), LineOpacity(kind), LineDash(kind),
                             nullptr, false);
    }
    const double grow = LineWidth(lineKind);
    frame.Inflate(grow, grow);
  }

  if (m_creating) {
    if (m_dragging) DrawGrip(tracker_hit_move, GetCreateRect(true), context, lineKind);
    return;
  }

  const double angle = GetAngle();
  const bool turn = !rotation && angle != 0;
  tq_matrix saved;
  if (turn) saved = TurnContext(context, angle, frame.Center());
  if (!IsFrameHidden()) DrawGrip(tracker_hit_move, frame, context, lineKind);
  if (sideLocks && (flags & kTrackerHideGrips)) {
    if (turn) context->Transform(saved, 1);
    return;
  }

  const double u = GripSize(tracker_grip_normal);
  const double tol = HitMargin();
  const double c = u + tol;
  const bool small = 2 * c > frame.height || 2 * c > frame.width;
  const bool tiny = 2 * c > frame.height && 2 * c > frame.width;
  const bool narrow = 4 * c > frame.width;
  const bool low = 4 * c > frame.height;
  const uint32_t mask = m_gripMask;

  if ((mask & tracker_hit_rotate) && m_subRects.empty() && 2 * c < frame.width) {
    const tq_point top(frame.Center().x, frame.y);
    const double distance = RotationGripDistance();
    ColorRecord black{};
    black.tag = ColorTagRGB8;
    context->DrawLine(top, tq_point(top.x, top.y - distance), black, LineWidth(lineKind),
                      LineOpacity(lineKind), 1);
    context->DrawEllipse(top, LineColor(lineKind), false, 2, 1, 0, LineOpacity(lineKind), 1);
    const double zero = 0;
    const tq_point centre(top.x, top.y - (distance + GripSize(tracker_grip_rotation)));
    m_grips.push_back(
        {tracker_hit_rotate, GetGripRect(context, centre, tracker_hit_rotate, rotation, &zero)});
  }

  struct Corner {
    uint32_t code;
    tq_point at;
    tq_point outward;
    bool shown;
  };
  const Corner corners[] = {
      {tracker_hit_bottom_right, frame.BottomRight(), {1, 1}, true},
      {tracker_hit_top_left, frame.TopLeft(), {-1, -1}, !tiny},
      {tracker_hit_top_right, frame.TopRight(), {1, -1}, !small && !tiny},
      {tracker_hit_bottom_left, frame.BottomLeft(), {-1, 1}, !small && !tiny},
  };
  for (const Corner& corner : corners) {
    if (!(mask & corner.code) || !corner.shown) continue;
    tq_rect square(corner.at.x - u, corner.at.y - u, 2 * u, 2 * u);
    if (narrow && low) square.Offset(corner.outward.x * u, corner.outward.y * u);
    DrawGrip(corner.code, square, context, lineKind);
    tq_rect hit = square;
    hit.Inflate(tol, tol);
    if (narrow && low) hit.Offset(corner.outward.x * (u - tol), corner.outward.y * (u - tol));
    m_grips.push_back({corner.code, hit});
  }

  struct Side {
    uint32_t code;
    tq_point middle;
    tq_rect band;
    bool shown;
  };
  const Side sides[] = {
      {tracker_hit_bottom,
       {frame.Center().x, frame.Bottom()},
       {frame.x, frame.Bottom() + tol - c, frame.width, 2 * c},
       !narrow},
      {tracker_hit_top,
       {frame.Center().x, frame.y},
       {frame.x, frame.y - tol - c, frame.width, 2 * c},
       !narrow},
      {tracker_hit_right,
       {frame.Right(), frame.Center().y},
       {frame.Right() + tol - c, frame.y, 2 * c, frame.height},
       !low},
      {tracker_hit_left,
       {frame.x, frame.Center().y},
       {frame.x - tol - c, frame.y, 2 * c, frame.height},
       !low},
  };
  for (const Side& side : sides) {
    if (!(mask & side.code) || !side.shown) continue;
    if (!IsEditing())
      DrawGrip(side.code, tq_rect(side.middle.x - u, side.middle.y - u, 2 * u, 2 * u), context, lineKind);
    m_grips.push_back({side.code, side.band});
  }

  if (mask & tracker_hit_move) {
    tq_rect inside = frame;
    if (mask & 0xFF) inside.Deflate(tol, tol);
    m_grips.push_back({tracker_hit_move, inside});
  }
  if (turn) context->Transform(saved, 1);
}

void CTracker::DrawGrip(uint32_t hitCode, const tq_rect& viewRect, Graphics::IDrawingContextEx* context,
                        int32_t lineKind) {
  if (hitCode != tracker_hit_move) {
    DrawGripShape(context, viewRect, hitCode, lineKind);
    return;
  }
  const ColorRecord colour = LineColor(lineKind);
  const double width = LineWidth(lineKind);
  const double alpha = LineOpacity(lineKind);
  const int32_t dash = LineDash(lineKind);
  if (HasSideLocks() && !m_moveOnlySideLock && (m_gripMask & 0xFF) != 0xFF) {
    if (m_gripMask & tracker_hit_bottom)
      context->DrawLine(viewRect.BottomLeft(), viewRect.BottomRight(), colour, width, alpha, dash);
    if (m_gripMask & tracker_hit_top)
      context->DrawLine(viewRect.TopLeft(), viewRect.TopRight(), colour, width, alpha, dash);
    if (m_gripMask & tracker_hit_left)
      context->DrawLine(viewRect.TopLeft(), viewRect.BottomLeft(), colour, width, alpha, dash);
    if (m_gripMask & tracker_hit_right)
      context->DrawLine(viewRect.TopRight(), viewRect.BottomRight(), colour, width, alpha, dash);
    return;
  }
  context->DrawRectangle(viewRect, colour, true, width, alpha, dash, nullptr, false);
}

tq_rect CTracker::GetGripRect(Graphics::IDrawingContextEx* context, const tq_point& centre, uint32_t hitCode,
                              const tq_matrix* rotation, const double* angle) {
  const double size = GripSize(hitCode == tracker_hit_rotate   ? tracker_grip_rotation
                               : hitCode == tracker_hit_second ? tracker_grip_second
                               : hitCode == tracker_hit_fourth ? tracker_grip_fourth
                                                               : tracker_grip_normal);
  if (context) {
    const tq_rect square(centre.x - size, centre.y - size, 2 * size, 2 * size);
    const bool turn = !rotation && angle && *angle != 0;
    tq_matrix saved;
    if (turn) saved = TurnContext(context, *angle, centre);
    DrawGripShape(context, square, hitCode, tracker_line_frame);
    if (turn) context->Transform(saved, 1);
  }
  const double reach = HitMargin() + size;
  tq_rect hit(centre.x - reach, centre.y - reach, 2 * reach, 2 * reach);
  if (rotation) hit.Transform(*rotation);
  return hit;
}

void CTracker::GetGripRect(tq_rect& rect, Graphics::IDrawingContextEx* context, const tq_point& point,
                           int32_t hitCode, int32_t rotationState, double angle) {
  rect = GetGripRect(context, point, static_cast<uint32_t>(hitCode), nullptr,
                     rotationState == 0 ? &angle : nullptr);
}

}  // namespace Viewer
}  // namespace TQ
