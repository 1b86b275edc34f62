#pragma once
// The closed polygons: parallelogram, trapezoid, hexagon, octagon and regular pentagon. Each
// outline is one polygon through points of the box and the parameters, or the simpler figure a
// parameter at its limit selects.

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"

namespace TQ {
namespace Content {

// What the polygons share: the point list, drawn and hit-tested alike.
template <class I>
class CPolygonShape : public CFigureShape<I> {
 public:
  using CFigureShape<I>::CFigureShape;
  CTextBlock* GetTextBlock() override { return nullptr; }

  // The outline's points; 0 when the outline is the plain box.
  virtual uint32_t GetPoints(tq_point points[8]) const = 0;

 protected:
  ~CPolygonShape() = default;
  void AddOutline(IPath* path) override;
  // Point lists of quadrilaterals are tested as two triangles, the others by the even-odd rule.
  bool HitTestPolygon(const tq_point& point, bool triangles);
  bool HitTestPolygonQuad(const tq_quad& quad, bool triangles);
};

class CShapeParallelogram final : public CPolygonShape<IShapeParallelogram> {
 public:
  using CPolygonShape::CPolygonShape;
  int32_t GetType() override { return ShapeParallelogram; }
  bool GetFlip() override { return m_flip; }
  void SetFlip(bool flip) override { ChangeExact(m_flip, flip, kFlipKind); }
  double GetSlant() override { return m_slant; }
  void SetSlant(double slant) override;
  uint32_t GetPoints(tq_point points[8]) const override;
  bool HitTestLocal(const tq_point& point, double) override { return HitTestPolygon(point, true); }
  bool HitTestQuadLocal(const tq_quad& quad) override { return HitTestPolygonQuad(quad, true); }

 protected:
  // Undo kinds of the own parameters.
  static constexpr int32_t kSlantKind = 19;
  static constexpr int32_t kFlipKind = 20;
  ShapeUndoField FindUndoField(int32_t kind) override {
    switch (kind) {
      case kSlantKind:
        return {.number = &m_slant};
      case kFlipKind:
        return {.flag = &m_flip};
      default:
        return {};
    }
  }
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;

 private:
  bool m_flip = false;
  double m_slant = -0.5;
};

class CShapeTrapezoid final : public CPolygonShape<IShapeTrapezoid> {
 public:
  using CPolygonShape::CPolygonShape;
  int32_t GetType() override { return ShapeTrapezoid; }
  bool GetSymmetric() override { return m_symmetric; }
  void SetSymmetric(bool symmetric) override;
  double GetTopRightRatio() override { return m_topRight; }
  void SetTopRightRatio(double ratio) override;
  double GetTopLeftRatio() override { return m_topLeft; }
  void SetTopLeftRatio(double ratio) override;
  uint32_t GetPoints(tq_point points[8]) const override;
  bool HitTestLocal(const tq_point& point, double) override { return HitTestPolygon(point, true); }
  bool HitTestQuadLocal(const tq_quad& quad) override { return HitTestPolygonQuad(quad, true); }

 protected:
  // Undo kinds of the own parameters.
  static constexpr int32_t kTopRightKind = 19;
  static constexpr int32_t kTopLeftKind = 20;
  static constexpr int32_t kSymmetricKind = 21;
  ShapeUndoField FindUndoField(int32_t kind) override {
    switch (kind) {
      case kTopRightKind:
        return {.number = &m_topRight};
      case kTopLeftKind:
        return {.number = &m_topLeft};
      case kSymmetricKind:
        return {.flag = &m_symmetric};
      default:
        return {};
    }
  }
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;

 private:
  bool m_symmetric = true;
  double m_topRight = 0.5;
  double m_topLeft = 0.5;
};

class CShapeHexagon final : public CPolygonShape<IShapeHexagon> {
 public:
  using CPolygonShape::CPolygonShape;
  int32_t GetType() override { return ShapeHexagon; }
  double GetTopEdgeRatio() override { return m_ratio; }
  void SetTopEdgeRatio(double ratio) override;
  uint32_t GetPoints(tq_point points[8]) const override;
  bool HitTestLocal(const tq_point& point, double) override { return HitTestPolygon(point, false); }
  bool HitTestQuadLocal(const tq_quad& quad) override { return HitTestPolygonQuad(quad, false); }

 protected:
  // Undo kinds of the own parameters.
  static constexpr int32_t kRatioKind = 19;
  ShapeUndoField FindUndoField(int32_t kind) override {
    switch (kind) {
      case kRatioKind:
        return {.number = &m_ratio};
      default:
        return {};
    }
  }
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;

 private:
  double m_ratio = 0.5;
};

class CShapeOctagon final : public CPolygonShape<IShapeOctagon> {
 public:
  using CPolygonShape::CPolygonShape;
  int32_t GetType() override { return ShapeOctagon; }
  double GetTopEdgeRatio() override { return m_ratio; }
  void SetTopEdgeRatio(double ratio) override;
  void SetSize(const tq_size& size) override;
  uint32_t GetPoints(tq_point points[8]) const override;
  bool HitTestLocal(const tq_point& point, double) override { return HitTestPolygon(point, false); }
  bool HitTestQuadLocal(const tq_quad& quad) override { return HitTestPolygonQuad(quad, false); }

 protected:
  // Undo kinds of the own parameters.
  static constexpr int32_t kRatioKind = 19;
  ShapeUndoField FindUndoField(int32_t kind) override {
    switch (kind) {
      case kRatioKind:
        return {.number = &m_ratio};
      default:
        return {};
    }
  }
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;

 private:
  // The lowest ratio of the current box: the cuts reach the middles of the short sides.
  double MinimumRatio() const;
  double m_ratio = 0.5;
};

class CShapeRegularPentagon final : public CPolygonShape<IClosedShape> {
 public:
  using CPolygonShape::CPolygonShape;
  int32_t GetType() override { return ShapeRegularPentagon; }
  uint32_t GetPoints(tq_point points[8]) const override;
  bool HitTestLocal(const tq_point& point, double) override { return HitTestPolygon(point, false); }
  bool HitTestQuadLocal(const tq_quad& quad) override { return HitTestPolygonQuad(quad, false); }

 protected:
  void LoadOwn(PDF::IRawProps*) override { EnsureOutlineChild(); }
  void SaveParams(PDF::IRawProps*) override {}
};

}  // namespace Content
}  // namespace TQ
