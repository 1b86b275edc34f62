#pragma once
// The selection frame that tools put around an object or an area of a page: it draws a frame with
// grips, tells which grip lies under a pointer and turns drags into moves, resizes, rotations or the
// rubber band of a new rectangle. It owns no document object; the tool reads back the result.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/viewer/tools/tracker_style.h"

namespace TQ {
namespace Viewer {

// Grip codes, one bit each, naming positions as seen in the view.
enum TrackerHitCode : uint32_t {
  tracker_hit_none = 0,
  tracker_hit_top_left = 0x001,
  tracker_hit_top_right = 0x002,
  tracker_hit_bottom_left = 0x004,
  tracker_hit_bottom_right = 0x008,
  tracker_hit_top = 0x010,
  tracker_hit_left = 0x020,
  tracker_hit_right = 0x040,
  tracker_hit_bottom = 0x080,
  tracker_hit_move = 0x100,
  tracker_hit_rotate = 0x200,
  tracker_hit_second = 0x400,
  tracker_hit_fourth = 0x800,
};

enum TrackerCursor : int32_t {
  tracker_cursor_outside = 0,
  tracker_cursor_inside = 1,
  tracker_cursor_top_left = 3,
  tracker_cursor_top_right = 4,
  tracker_cursor_bottom_left = 5,
  tracker_cursor_bottom_right = 6,
  tracker_cursor_left = 7,
  tracker_cursor_top = 8,
  tracker_cursor_right = 9,
  tracker_cursor_bottom = 10,
  tracker_cursor_move = 11,
  tracker_cursor_rotate = 12,
};

// Pointer flags as tools receive them.
constexpr uint32_t kTrackerActionMask = 0xF0000;
constexpr uint32_t kTrackerPress = 0x10000;
constexpr uint32_t kTrackerRelease = 0x20000;
constexpr uint32_t kTrackerMove = 0x90000;
constexpr uint32_t kTrackerLeave = 0xE0000;
constexpr uint32_t kTrackerCtrl = 0x100000;
constexpr uint32_t kTrackerShift = 0x200000;

// Page space is the tracked object's; view space is the viewer's device pixels. UI thread only.
class CTracker final : public CTrackerStyle {
 public:
  CTracker(bool flipVertical, uint32_t allowedFlags);
  ~CTracker() override = default;

  // Adds bit 1 when side locks are allowed and the move-only side lock is on.
  uint32_t GetFlags() override;
  void SetFlags(uint32_t flags) override;

  void SetMatrix(const tq_matrix& pageToView);
  void SetBounds(const tq_rect& bounds) { m_bounds = bounds; }
  // Sides that the side-lock flags leave fixed are taken from the bounds.
  void SetRect(const tq_rect& rect);
  const tq_rect& GetRect() const { return m_rect; }
  void AddRect(const tq_rect& rect);
  void Reset();
  void SetAngle(double degrees) { m_angle = degrees; }
  // The frame angle plus the rotation of the drag under way.
  double GetAngle() const { return m_angle + m_angleDelta; }
  void SetKeepAspect(bool keep) { m_keepAspect = keep; }
  // View pixels added around every grip.
  void SetTolerance(double tolerance) { SetHitMargin(tolerance); }
  void SetModifiersEnabled(bool enabled) { m_modifiersEnabled = enabled; }
  bool ModifiersEnabled() const { return m_modifiersEnabled; }
  void SetCreating(bool creating);
  bool IsCreating() const { return m_creating; }
  void LimitSubRects() { m_limitSubRects = true; }

  // 0: not the tracker's input; 1: a drag starts or continues on press; 2: a move changed the drag.
  int32_t OnPointer(int32_t x, int32_t y, uint32_t flags);
  bool IsDragging() const { return m_dragging; }
  void CancelDrag() { m_dragging = false; }
  bool IsMoving() const { return m_dragging && m_hitCode == tracker_hit_move; }
  uint32_t GetHitCode() const { return m_hitCode; }
  uint32_t HitTest(double x, double y) const;
  int32_t GetCursor(int32_t x, int32_t y) const;
  const tq_matrix& GetTransform() const { return m_dragTransform; }
  tq_rect GetCurrentRect() const;
  tq_rect GetCreateRect(bool toView) const;
  tq_point GetOrigin() const;

  // Draws the frame and its grips and rebuilds the hit areas. With a rotation matrix the context is
  // not turned and grip hit areas are mapped by that matrix.
  void Draw(Graphics::IDrawingContextEx* context, const tq_matrix* rotation, int32_t lineKind,
            bool useGivenFlags = false, uint32_t flags = 0);
  void DrawGrip(uint32_t hitCode, const tq_rect& viewRect, Graphics::IDrawingContextEx* context,
                int32_t lineKind);
  tq_rect GetGripRect(Graphics::IDrawingContextEx* context, const tq_point& centre, uint32_t hitCode,
                      const tq_matrix* rotation, const double* angle);
  void GetGripRect(tq_rect& rect, Graphics::IDrawingContextEx* context, const tq_point& point,
                   int32_t hitCode, int32_t rotationState, double angle) override;
  // Maps a grip code seen in the view to the page side it acts on under the view's rotation.
  uint32_t RotateHitCode(uint32_t hitCode) const;

  // The hit areas of the last draw, in hit-test order.
  struct Grip {
    uint32_t code;
    tq_rect rect;
  };
  const std::vector<Grip>& GetGrips() const { return m_grips; }
  uint32_t GetGripMask() const { return m_gripMask; }

 private:
  void Track();
  void TrackMove(const tq_point& d, bool axisAligned);
  void TrackResize(uint32_t code, tq_point d, bool axisAligned, double minWidth, double minHeight);
  tq_rect ViewFrame() const;

  bool m_keepAspect = false;
  tq_matrix m_pageToView;
  tq_matrix m_viewToPage;
  tq_matrix m_dragTransform;
  tq_rect m_rect{};
  tq_rect m_bounds{};
  uint32_t m_gripMask = 0x1ff;
  bool m_creating = false;
  bool m_dragging = false;
  bool m_moveOnlySideLock = false;
  bool m_limitSubRects = false;
  std::vector<tq_rect> m_subRects;
  std::vector<Grip> m_grips;
  tq_point m_start{};
  tq_point m_current{};
  uint32_t m_hitCode = 0;
  uint32_t m_flagsAtDraw;
  bool m_flipVertical;
  double m_aspect = 1.0;
  bool m_ctrl = false;
  bool m_shift = false;
  bool m_modifiersEnabled = true;
  double m_angle = 0;
  double m_angleDelta = 0;
};

}  // namespace Viewer
}  // namespace TQ
