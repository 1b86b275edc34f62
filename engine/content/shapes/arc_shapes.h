#pragma once
// The open curved shapes: the elliptic arc of the box's inscribed ellipse between a start angle
// and a sweep, and the cubic curve from the start point to the end point.

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"

namespace TQ {
namespace Content {

class CShapeArc final : public CFigureShape<IShapeArc> {
 public:
  using CFigureShape::CFigureShape;
  int32_t GetType() override { return ShapeArc; }
  double GetStartAngle() override { return m_start; }
  // Normalised into [0, 360).
  void SetStartAngle(double degrees) override;
  double GetSweepAngle() override { return m_sweep; }
  // Clamped to 15 ... 345.
  void SetSweepAngle(double degrees) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  // Undo kinds of the own parameters.
  static constexpr int32_t kStartKind = 19;
  static constexpr int32_t kSweepKind = 20;
  ShapeUndoField FindUndoField(int32_t kind) override {
    switch (kind) {
      case kStartKind:
        return {.number = &m_start};
      case kSweepKind:
        return {.number = &m_sweep};
      default:
        return {};
    }
  }
  void AddOutline(IPath* path) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;

 private:
  double m_start = 270;
  double m_sweep = 90;
};

class CShapeCurve final : public CShapeParams<CBaseShape<IShapeCurve>> {
 public:
  using CShapeParams::CShapeParams;
  int32_t GetType() override { return ShapeCurve; }
  void SetSize(const tq_size& size) override;
  // A curve is placed by its end points only.
  void SetAngle(double) override {}
  tq_point GetControlPoint1() override { return m_control1; }
  void SetControlPoint1(const tq_point& point) override;
  tq_point GetControlPoint2() override { return m_control2; }
  void SetControlPoint2(const tq_point& point) override;

  tq_matrix GetOutlineMatrix() const override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  // Undo kinds of the own parameters.
  static constexpr int32_t kControl1Kind = 19;
  static constexpr int32_t kControl2Kind = 20;
  ShapeUndoField FindUndoField(int32_t kind) override {
    switch (kind) {
      case kControl1Kind:
        return {.point = &m_control1};
      case kControl2Kind:
        return {.point = &m_control2};
      default:
        return {};
    }
  }
  void SetDefaults() override;
  void AddOutline(IPath* path) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;

 private:
  void ResetControlPoints();
  tq_point m_control1{0, 0};
  tq_point m_control2{0, 0};
};

}  // namespace Content
}  // namespace TQ
