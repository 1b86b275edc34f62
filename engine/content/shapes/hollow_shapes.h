#pragma once
// The figures with a hole: the hollow rectangle (a frame, optionally with rounded corners) and
// the hollow circle (a ring). The outline child holds the outer figure and, while there is a
// hole, the inner one, which the even-odd fill leaves open.

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"

namespace TQ {
namespace Content {

class IShapeHollowRect : public IClosedShape {
 public:
  virtual double GetHoleSize() = 0;
  virtual void SetHoleSize(double size) = 0;
  virtual bool GetRounded() = 0;
  virtual void SetRounded(bool rounded) = 0;
  virtual double GetCornerRadius() = 0;
  virtual void SetCornerRadius(double radius) = 0;

 protected:
  ~IShapeHollowRect() = default;
};

class IShapeHollowCircle : public IClosedShape {
 public:
  virtual double GetHoleSize() = 0;
  virtual void SetHoleSize(double size) = 0;

 protected:
  ~IShapeHollowCircle() = default;
};

// What both share: the hole size, the hole's rectangle and its handle.
template <class I>
class CHollowShape : public CFigureShape<I> {
 public:
  using CFigureShape<I>::CFigureShape;
  CTextBlock* GetTextBlock() override { return nullptr; }
  double GetHoleSize() override { return m_hole; }
  void SetHoleSize(double size) override;

 protected:
  ~CHollowShape() = default;
  // The hole's rectangle; false while there is none: up to the hole threshold of a wide box, or
  // while the inset leaves it no width or height.
  bool GetHole(tq_rect& hole) const;
  // A drag of the hole's handle, on its left edge; only the left half of the box moves it.
  bool DragHole(const tq_point& point);
  virtual int32_t HoleKind() const = 0;

  double m_hole = 0.5;
};

class CShapeHollowRect final : public CHollowShape<IShapeHollowRect> {
 public:
  using CHollowShape::CHollowShape;
  int32_t GetType() override { return ShapeHollowRect; }
  bool GetRounded() override { return m_rounded; }
  void SetRounded(bool rounded) override;
  double GetCornerRadius() override { return m_radius; }
  void SetCornerRadius(double radius) override;
  void SetSize(const tq_size& size) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  static constexpr int32_t kRoundedKind = 19;
  static constexpr int32_t kRadiusKind = 20;
  static constexpr int32_t kHoleKind = 21;
  int32_t HoleKind() const override { return kHoleKind; }
  ShapeUndoField FindUndoField(int32_t kind) override;
  void AddOutline(IPath* path) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

 private:
  bool m_rounded = false;
  double m_radius = 0;
};

class CShapeHollowCircle final : public CHollowShape<IShapeHollowCircle> {
 public:
  using CHollowShape::CHollowShape;
  int32_t GetType() override { return ShapeHollowCircle; }
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  static constexpr int32_t kHoleKind = 19;
  int32_t HoleKind() const override { return kHoleKind; }
  ShapeUndoField FindUndoField(int32_t kind) override {
    return kind == kHoleKind ? ShapeUndoField{.number = &m_hole} : ShapeUndoField{};
  }
  void AddOutline(IPath* path) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;
};

}  // namespace Content
}  // namespace TQ
