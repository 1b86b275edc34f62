#pragma once
// The round shapes cut from the ellipse inscribed in the box: the partial circle (a pie slice or,
// with its chord, a circle segment), the tear drop (an ellipse with a tip in its top-right
// quarter) and the block arc (the part of a ring between two angles).

#include <cstdint>

#include "engine/content/shapes/path_helpers.h"
#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"

namespace TQ {
namespace Content {

class IShapePartialCircle : public IClosedShape {
 public:
  virtual double GetStartAngle() = 0;
  virtual void SetStartAngle(double degrees) = 0;
  virtual double GetSweepAngle() = 0;
  virtual void SetSweepAngle(double degrees) = 0;
  virtual bool GetChord() = 0;
  virtual void SetChord(bool chord) = 0;

 protected:
  ~IShapePartialCircle() = default;
};

class IShapeTearDrop : public IClosedShape {
 public:
  virtual bool GetStraightTip() = 0;
  virtual void SetStraightTip(bool straight) = 0;
  virtual double GetTipDistance() = 0;
  virtual void SetTipDistance(double distance) = 0;

 protected:
  ~IShapeTearDrop() = default;
};

class IShapeBlockArc : public IClosedShape {
 public:
  virtual double GetStartAngle() = 0;
  virtual void SetStartAngle(double degrees) = 0;
  virtual double GetSweepAngle() = 0;
  virtual void SetSweepAngle(double degrees) = 0;
  virtual double GetHoleSize() = 0;
  virtual void SetHoleSize(double size) = 0;

 protected:
  ~IShapeBlockArc() = default;
};

// What the partial circle and the block arc share: the start and sweep angles, their handles on
// the box ellipse and the guide ellipse of the tracking outline.
template <class I>
class CSweepShape : public CFigureShape<I> {
 public:
  CSweepShape(IRichGroupEx* group, double start, double sweep)
      : CFigureShape<I>(group), m_start(start), m_sweep(sweep) {}
  CTextBlock* GetTextBlock() override { return nullptr; }
  double GetStartAngle() override { return m_start; }
  void SetStartAngle(double degrees) override;
  double GetSweepAngle() override { return m_sweep; }
  void SetSweepAngle(double degrees) override;

 protected:
  ~CSweepShape() = default;
  static constexpr int32_t kStartKind = 19;
  static constexpr int32_t kSweepKind = 20;
  void LoadAngles(PDF::IRawProps* props, double start, double sweep);
  void SaveAngles(PDF::IRawProps* props);
  // Handles 0 to 5: body, rotation and the four edge middles.
  void PlaceEdgeHandles(double rotationDistance, uint32_t count);
  // A drag of the start or the end grip; false for a pointer at the centre, whose angle is none.
  bool DragAngle(bool start, const tq_point& point, uint32_t flags);
  void DrawGuides(Graphics::IDrawingContextEx* context, const tq_matrix& matrix, Viewer::CTrackerStyle* style,
                  IRichContentEx* content, const tq_point* innerRadii);

  double m_start;
  double m_sweep;
  // The arc points of the last hit test's sector.
  CSectorPoints m_sector;
};

class CShapePartialCircle final : public CSweepShape<IShapePartialCircle> {
 public:
  explicit CShapePartialCircle(IRichGroupEx* group) : CSweepShape(group, 0, 270) {}
  int32_t GetType() override { return ShapePartialCircle; }
  bool GetChord() override { return m_chord; }
  void SetChord(bool chord) override { ChangeExact(m_chord, chord, kChordKind); }
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  static constexpr int32_t kChordKind = 21;
  ShapeUndoField FindUndoField(int32_t kind) override;
  void AddOutline(IPath* path) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;
  void DrawOutline(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                   Viewer::CTrackerStyle* style, IRichContentEx* content) override;

 private:
  bool m_chord = false;
};

class CShapeBlockArc final : public CSweepShape<IShapeBlockArc> {
 public:
  explicit CShapeBlockArc(IRichGroupEx* group) : CSweepShape(group, 270, 90) {}
  int32_t GetType() override { return ShapeBlockArc; }
  double GetHoleSize() override { return m_hole; }
  void SetHoleSize(double size) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  static constexpr int32_t kHoleKind = 21;
  ShapeUndoField FindUndoField(int32_t kind) override;
  void AddOutline(IPath* path) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;
  void DrawOutline(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                   Viewer::CTrackerStyle* style, IRichContentEx* content) override;

 private:
  // The radii of the hole's ellipse; false when the figure is a pie slice.
  bool GetHoleRadii(tq_point& radii) const;
  double m_hole = 0.5;
};

class CShapeTearDrop final : public CFigureShape<IShapeTearDrop> {
 public:
  using CFigureShape::CFigureShape;
  int32_t GetType() override { return ShapeTearDrop; }
  CTextBlock* GetTextBlock() override { return nullptr; }
  bool GetStraightTip() override { return m_straight; }
  void SetStraightTip(bool straight) override { ChangeExact(m_straight, straight, kStraightKind); }
  double GetTipDistance() override { return m_tip; }
  void SetTipDistance(double distance) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  static constexpr int32_t kTipKind = 19;
  static constexpr int32_t kStraightKind = 20;
  ShapeUndoField FindUndoField(int32_t kind) override;
  void AddOutline(IPath* path) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

 private:
  tq_point GetTip() const;
  bool m_straight = true;
  double m_tip = 1;
};

}  // namespace Content
}  // namespace TQ
