#pragma once
// The look of a tracker frame: line colours, widths, dashes and opacities, the grips' sizes, shapes
// and colours, the minimum tracked size and the flags that choose the grips. The editor style inside
// holds the frame's look while its object is edited, and the special grips used in every state.

#include <cstdint>

#include "engine/foundation/records/color_record.h"

namespace TQ {
struct tq_point;
struct tq_rect;

namespace Graphics {
class IDrawingContextEx;
}

namespace Viewer {

// Line kinds: the frame, the outline of a whole multi-part selection, each part, and shapes.
enum TrackerLineKind : int32_t {
  tracker_line_frame = 0,
  tracker_line_outline = 1,
  tracker_line_part = 2,
  tracker_line_shape = 3,
};

// Grip kinds: the normal grip and those of hit codes 0x400, 0x200 (rotation) and 0x800.
enum TrackerGripKind : int32_t {
  tracker_grip_normal = 1,
  tracker_grip_second = 2,
  tracker_grip_rotation = 3,
  tracker_grip_fourth = 4,
};

// Grip shapes.
enum TrackerGripShape : int32_t {
  tracker_shape_square = 1,
  tracker_shape_circle = 2,
  tracker_shape_brackets = 3,
  tracker_shape_square_outline = 4,
  tracker_shape_circle_outline = 5,
  tracker_shape_rounded_square = 6,
  tracker_shape_diamond = 7,
  tracker_shape_diamond_outline = 8,
};

// Side-lock flags: a set bit marks that side as free.
constexpr uint32_t kTrackerSideLeft = 0x1000;
constexpr uint32_t kTrackerSideLowY = 0x2000;
constexpr uint32_t kTrackerSideRight = 0x4000;
constexpr uint32_t kTrackerSideHighY = 0x8000;
constexpr uint32_t kTrackerSideLocks = 0xF000;
// Hides the grips of a side-locked frame.
constexpr uint32_t kTrackerHideGrips = 0x10000;

// The grip kind of a handle (cursor) code 0 … 12: 0 for 0, 1 and 11; 1 for the sides and corners;
// 3 for rotation; 2 for anything else.
int32_t TrackerHitGroup(int32_t handleCode);

// The look of a frame while its object is edited, and the settings used in every state. Setters
// keep each value at or above its lower limit.
class IEditorTrackerStyle {
 public:
  virtual void SetFrameWidth(double width) = 0;
  virtual void SetFrameColor(const ColorRecord& colour) = 0;
  virtual void SetFrameDash(int32_t dash) = 0;
  virtual void SetFrameOpacity(uint8_t opacity) = 0;
  virtual void SetGripSize(double size) = 0;
  virtual void SetGripShape(int32_t shape) = 0;
  virtual void SetGripColor(const ColorRecord& colour) = 0;
  // Never below the rotation grip's size.
  virtual void SetRotationGripDistance(double distance) = 0;
  virtual void SetRotationGripSize(double size) = 0;
  virtual void SetRotationGripShape(int32_t shape) = 0;
  virtual void SetRotationGripColor(const ColorRecord& colour) = 0;
  virtual void SetSecondGripSize(double size) = 0;
  virtual void SetSecondGripShape(int32_t shape) = 0;
  virtual void SetSecondGripColor(const ColorRecord& colour) = 0;
  virtual void SetShapeLineWidth(double width) = 0;
  virtual void SetShapeLineColor(const ColorRecord& colour) = 0;
  virtual void SetShapeLineDash(int32_t dash) = 0;
  virtual void SetFourthGripSize(double size) = 0;
  virtual void SetFourthGripShape(int32_t shape) = 0;
  virtual void SetFourthGripColor(const ColorRecord& colour) = 0;

 protected:
  ~IEditorTrackerStyle() = default;
};

class ITrackerStyle {
 public:
  virtual uint32_t GetFlags() = 0;
  virtual void SetFlags(uint32_t flags) = 0;
  virtual void GetMinSize(double& width, double& height) = 0;
  // ErrorInvalidParam, changing nothing, for a width or height below 0.1.
  virtual void SetMinSize(double width, double height) = 0;
  virtual void SetGripShape(int32_t shape) = 0;
  virtual void SetGripColor(const ColorRecord& colour) = 0;
  virtual void SetGripSize(double size) = 0;
  virtual void SetFrameWidth(double width) = 0;
  virtual void SetFrameDash(int32_t dash) = 0;
  virtual void SetFrameColor(const ColorRecord& colour) = 0;
  virtual void SetFrameOpacity(uint8_t opacity) = 0;
  virtual void SetShadeColor(const ColorRecord& colour) = 0;
  virtual void SetShadeOpacity(uint8_t opacity) = 0;
  virtual void SetOutlineDash(int32_t dash) = 0;
  virtual void SetOutlineColor(const ColorRecord& colour) = 0;
  virtual void SetOutlineOpacity(uint8_t opacity) = 0;
  virtual void SetPartDash(int32_t dash) = 0;
  virtual void SetPartColor(const ColorRecord& colour) = 0;
  virtual void SetPartOpacity(uint8_t opacity) = 0;
  virtual IEditorTrackerStyle* GetEditorStyle() = 0;

 protected:
  ~ITrackerStyle() = default;
};

class CEditorTrackerStyle final : public IEditorTrackerStyle {
 public:
  CEditorTrackerStyle();

  void SetFrameWidth(double width) override;
  void SetFrameColor(const ColorRecord& colour) override { m_frameColor = colour; }
  void SetFrameDash(int32_t dash) override { m_frameDash = dash; }
  void SetFrameOpacity(uint8_t opacity) override { m_frameOpacity = opacity; }
  void SetGripSize(double size) override;
  void SetGripShape(int32_t shape) override { m_gripShape = shape; }
  void SetGripColor(const ColorRecord& colour) override { m_gripColor = colour; }
  void SetRotationGripDistance(double distance) override;
  void SetRotationGripSize(double size) override;
  void SetRotationGripShape(int32_t shape) override { m_rotationShape = shape; }
  void SetRotationGripColor(const ColorRecord& colour) override { m_rotationColor = colour; }
  void SetSecondGripSize(double size) override;
  void SetSecondGripShape(int32_t shape) override { m_secondShape = shape; }
  void SetSecondGripColor(const ColorRecord& colour) override { m_secondColor = colour; }
  void SetShapeLineWidth(double width) override;
  void SetShapeLineColor(const ColorRecord& colour) override { m_shapeLineColor = colour; }
  void SetShapeLineDash(int32_t dash) override { m_shapeLineDash = dash; }
  void SetFourthGripSize(double size) override;
  void SetFourthGripShape(int32_t shape) override { m_fourthShape = shape; }
  void SetFourthGripColor(const ColorRecord& colour) override { m_fourthColor = colour; }

 private:
  friend class CTrackerStyle;

  double m_frameWidth;
  ColorRecord m_frameColor;
  int32_t m_frameDash;
  uint8_t m_frameOpacity;
  double m_gripSize;
  int32_t m_gripShape;
  ColorRecord m_gripColor;
  double m_rotationDistance;
  double m_rotationSize;
  int32_t m_rotationShape;
  ColorRecord m_rotationColor;
  double m_secondSize;
  int32_t m_secondShape;
  ColorRecord m_secondColor;
  double m_fourthSize;
  int32_t m_fourthShape;
  ColorRecord m_fourthColor;
  double m_shapeLineWidth;
  ColorRecord m_shapeLineColor;
  int32_t m_shapeLineDash;
};

// A member of its owner, not counted. While the editing flag is set the frame and the normal grip
// answer with the editor style's active settings.
class CTrackerStyle : public ITrackerStyle {
 public:
  explicit CTrackerStyle(uint32_t allowedFlags);

  uint32_t GetFlags() override { return m_flags & m_allowedMask; }
  void SetFlags(uint32_t flags) override { m_flags = flags & m_allowedMask; }
  void GetMinSize(double& width, double& height) override;
  void SetMinSize(double width, double height) override;
  void SetGripShape(int32_t shape) override { m_gripShape = shape; }
  void SetGripColor(const ColorRecord& colour) override { m_gripColor = colour; }
  void SetGripSize(double size) override { m_gripSize = size; }
  void SetFrameWidth(double width) override { m_frameWidth = width; }
  void SetFrameDash(int32_t dash) override { m_frameDash = dash; }
  void SetFrameColor(const ColorRecord& colour) override { m_frameColor = colour; }
  void SetFrameOpacity(uint8_t opacity) override { m_frameOpacity = opacity; }
  void SetShadeColor(const ColorRecord& colour) override { m_shadeColor = colour; }
  void SetShadeOpacity(uint8_t opacity) override { m_shadeOpacity = opacity; }
  void SetOutlineDash(int32_t dash) override { m_outlineDash = dash; }
  void SetOutlineColor(const ColorRecord& colour) override { m_outlineColor = colour; }
  void SetOutlineOpacity(uint8_t opacity) override { m_outlineOpacity = opacity; }
  void SetPartDash(int32_t dash) override { m_partDash = dash; }
  void SetPartColor(const ColorRecord& colour) override { m_partColor = colour; }
  void SetPartOpacity(uint8_t opacity) override { m_partOpacity = opacity; }
  IEditorTrackerStyle* GetEditorStyle() override { return &m_editor; }

  ColorRecord LineColor(int32_t lineKind) const;
  int32_t LineDash(int32_t lineKind) const;
  double LineWidth(int32_t lineKind) const;
  // 0 … 1.
  double LineOpacity(int32_t lineKind) const;
  ColorRecord GripColor(int32_t gripKind) const;
  double GripSize(int32_t gripKind) const;
  int32_t GripShape(int32_t gripKind) const;
  double RotationGripDistance() const { return m_editor.m_rotationDistance; }
  // Device units added around every grip when grips are hit-tested; shapes also take it as the
  // tolerance of their body's hit test.
  double HitMargin() const { return m_hitMargin; }
  void SetHitMargin(double margin) { m_hitMargin = margin; }
  ColorRecord ShadeColor() const { return m_shadeColor; }
  // 0 … 1.
  double ShadeOpacity() const { return m_shadeOpacity / 255.0; }
  bool HasSideLocks() const { return (m_allowedMask & kTrackerSideLocks) != 0; }
  bool IsEditing() const { return m_editing; }
  void SetEditing(bool editing) { m_editing = editing; }
  bool IsFrameHidden() const { return m_frameHidden; }

  // The frame's look as the control renderers read it.
  ColorRecord GetBackingColor() const { return m_shadeColor; }
  // 0 … 255.
  uint8_t GetBackingOpacity() const { return m_shadeOpacity; }
  ColorRecord LineColor() const { return LineColor(tracker_line_frame); }
  // 0 … 255.
  uint8_t LineOpacity() const;
  int32_t LineDash() const { return LineDash(tracker_line_frame); }
  double LineWidth() const { return LineWidth(tracker_line_frame); }
  // Draws one grip centred on `point` and gives its hit square; a rotation state other than 0
  // draws the grip unturned.
  virtual void GetGripRect(tq_rect& rect, Graphics::IDrawingContextEx* context, const tq_point& point,
                           int32_t hitCode, int32_t rotationState, double angle);
  // Draws the grip of a hit code (0x200 rotation, 0x400 and 0x800 the second and fourth kinds, any
  // other the normal grip) in the square, by its kind's shape, outlined in the line kind's colour.
  void DrawGripShape(Graphics::IDrawingContextEx* context, const tq_rect& square, uint32_t hitCode,
                     int32_t lineKind) const;

  // Owners keep a style as a plain member; trackers derive from it.
  virtual ~CTrackerStyle() = default;

 protected:
  uint32_t StoredFlags() const { return m_flags; }

 private:
  uint32_t m_flags = 0;
  uint32_t m_allowedMask;
  bool m_editing = false;
  bool m_frameHidden = false;
  double m_minWidth = 12;
  double m_minHeight = 6;
  int32_t m_gripShape = tracker_shape_square;
  ColorRecord m_gripColor;
  double m_gripSize = 4;
  double m_hitMargin = 1;
  double m_frameWidth = 1;
  int32_t m_frameDash = 1;
  ColorRecord m_frameColor;
  uint8_t m_frameOpacity = 255;
  ColorRecord m_shadeColor;
  uint8_t m_shadeOpacity = 0;
  int32_t m_outlineDash = 1;
  ColorRecord m_outlineColor;
  uint8_t m_outlineOpacity = 255;
  int32_t m_partDash = 1;
  ColorRecord m_partColor;
  uint8_t m_partOpacity = 255;
  CEditorTrackerStyle m_editor;
};

}  // namespace Viewer
}  // namespace TQ
