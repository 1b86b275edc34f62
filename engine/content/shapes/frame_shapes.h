#pragma once
// The frames and crosses: the L-figure, the half frame, the cross and the plaque (a box with
// concave quarter-circle corners). Each outline is one closed figure cut from the box by one or
// two parameters that set the bars' widths or the corners' size.

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"

namespace TQ {
namespace Content {

class IShapeLFigure : public IClosedShape {
 public:
  virtual double GetInnerX() = 0;
  virtual void SetInnerX(double x) = 0;
  virtual double GetInnerY() = 0;
  virtual void SetInnerY(double y) = 0;

 protected:
  ~IShapeLFigure() = default;
};

class IShapeHalfFrame : public IClosedShape {
 public:
  virtual double GetInnerX() = 0;
  virtual void SetInnerX(double x) = 0;
  virtual double GetInnerY() = 0;
  virtual void SetInnerY(double y) = 0;

 protected:
  ~IShapeHalfFrame() = default;
};

class IShapeCross : public IClosedShape {
 public:
  virtual double GetTopEdgeRatio() = 0;
  virtual void SetTopEdgeRatio(double ratio) = 0;

 protected:
  ~IShapeCross() = default;
};

class IShapePlaque : public IClosedShape {
 public:
  virtual double GetTopEdgeRatio() = 0;
  virtual void SetTopEdgeRatio(double ratio) = 0;

 protected:
  ~IShapePlaque() = default;
};

// The two-parameter frames: inner x and inner y as fractions of the half size.
template <class I>
class CFrameShape : public CFigureShape<I> {
 public:
  using CFigureShape<I>::CFigureShape;
  CTextBlock* GetTextBlock() override { return nullptr; }
  double GetInnerX() override { return m_innerX; }
  double GetInnerY() override { return m_innerY; }

 protected:
  ~CFrameShape() = default;
  static constexpr int32_t kInnerXKind = 19;
  static constexpr int32_t kInnerYKind = 20;
  ShapeUndoField FindUndoField(int32_t kind) override {
    switch (kind) {
      case kInnerXKind:
        return {.number = &m_innerX};
      case kInnerYKind:
        return {.number = &m_innerY};
      default:
        return {};
    }
  }
  void SaveParams(PDF::IRawProps* props) override;

  double m_innerX = 0;
  double m_innerY = 0;
};

class CShapeLFigure final : public CFrameShape<IShapeLFigure> {
 public:
  using CFrameShape::CFrameShape;
  int32_t GetType() override { return ShapeLFigure; }
  void SetInnerX(double x) override;
  void SetInnerY(double y) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;
  // The six corners of the L; 0 when the outline is the plain box.
  uint32_t GetPoints(tq_point points[6]) const;

 protected:
  void AddOutline(IPath* path) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;
  void GetRotationAnchor(tq_point& anchor) override;
};

class CShapeHalfFrame final : public CFrameShape<IShapeHalfFrame> {
 public:
  explicit CShapeHalfFrame(IRichGroupEx* group) : CFrameShape(group) { m_innerX = m_innerY = -0.5; }
  int32_t GetType() override { return ShapeHalfFrame; }
  void SetInnerX(double x) override;
  void SetInnerY(double y) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;
  // The six points of the frame, or the three of the triangle it becomes.
  uint32_t GetPoints(tq_point points[6]) const;

 protected:
  void AddOutline(IPath* path) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;
};

// The one-parameter figures: corners of side or radius (1 - ratio) · W/2 cut from the box.
template <class I>
class CCornerCutShape : public CFigureShape<I> {
 public:
  using CFigureShape<I>::CFigureShape;
  CTextBlock* GetTextBlock() override { return nullptr; }
  double GetTopEdgeRatio() override { return m_ratio; }
  void SetTopEdgeRatio(double ratio) override;
  void SetSize(const tq_size& size) override;

 protected:
  ~CCornerCutShape() = default;
  static constexpr int32_t kRatioKind = 19;
  ShapeUndoField FindUndoField(int32_t kind) override {
    return kind == kRatioKind ? ShapeUndoField{.number = &m_ratio} : ShapeUndoField{};
  }
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;
  // The lowest ratio of the current box: below it a wide box's horizontal bar has no height.
  double MinimumRatio() const;

  double m_ratio = 0.5;
};

class CShapeCross final : public CCornerCutShape<IShapeCross> {
 public:
  using CCornerCutShape::CCornerCutShape;
  int32_t GetType() override { return ShapeCross; }
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  void AddOutline(IPath* path) override;

 private:
  // The vertical and the horizontal bar, each at least 2 across for the hit tests.
  void GetBars(tq_rect& vertical, tq_rect& horizontal) const;
};

class CShapePlaque final : public CCornerCutShape<IShapePlaque> {
 public:
  using CCornerCutShape::CCornerCutShape;
  int32_t GetType() override { return ShapePlaque; }
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  void AddOutline(IPath* path) override;

 private:
  // The outline with each concave arc replaced by its chord.
  uint32_t GetChordPoints(tq_point points[8]) const;
};

}  // namespace Content
}  // namespace TQ
