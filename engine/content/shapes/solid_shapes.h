#pragma once
// The solids in an oblique view: the cube (front, top and side faces) and the upright cylinder
// (body and top cap). Each face is a vector child of its own, painted over the ones before it,
// all with the first child's pen and stroke brush.

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"

namespace TQ {
namespace Content {

class IShapeCube : public IClosedShape {
 public:
  virtual double GetDepth() = 0;
  virtual void SetDepth(double depth) = 0;

 protected:
  ~IShapeCube() = default;
};

class IShapeCylinder : public IClosedShape {
 public:
  virtual double GetDepth() = 0;
  virtual void SetDepth(double depth) = 0;

 protected:
  ~IShapeCylinder() = default;
};

// What the two solids share: the depth, its handle, the children per face and the tracking
// outline of all faces.
template <class I>
class CSolidShape : public CFigureShape<I> {
 public:
  using CFigureShape<I>::CFigureShape;
  CTextBlock* GetTextBlock() override { return nullptr; }
  double GetDepth() override { return m_depth; }
  // The faces are tested as they are, without the tolerance.
  bool HitTestsWiden() const override { return false; }

 protected:
  ~CSolidShape() = default;
  static constexpr int32_t kDepthKind = 19;
  ShapeUndoField FindUndoField(int32_t kind) override {
    return kind == kDepthKind ? ShapeUndoField{.number = &m_depth} : ShapeUndoField{};
  }
  // The faces, child by child; the outline child's path is the first.
  virtual uint32_t GetFaceCount() const = 0;
  virtual void AddFaces(IPath** paths) = 0;
  // A depth handle's y is depth · H/2 in both solids.
  virtual tq_point GetDepthHandle() const = 0;

  void SetDefaults() override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void Rebuild() override;
  void AddOutline(IPath* path) override;
  void DrawOutline(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                   Viewer::CTrackerStyle* style, IRichContentEx* content) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

  double m_depth = -0.25;
};

class CShapeCube final : public CSolidShape<IShapeCube> {
 public:
  using CSolidShape::CSolidShape;
  int32_t GetType() override { return ShapeCube; }
  void SetDepth(double depth) override;
  void SetSize(const tq_size& size) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  uint32_t GetFaceCount() const override { return 3; }
  void AddFaces(IPath** paths) override;
  tq_point GetDepthHandle() const override;
  void UpdateHandles(double rotationDistance) override;

 private:
  // The largest depth of the box: a side face as wide as the box.
  double MaximumDepth() const;
  // How far the faces recede.
  double Recess() const;
  // Which faces the depth leaves: 1 front only, 2 top only, 3 side only, 0 all three.
  int OnlyFace() const;
  void GetTopFace(tq_point points[4]) const;
  void GetSideFace(tq_point points[4]) const;
  tq_rect GetFrontRect() const;
};

class CShapeCylinder final : public CSolidShape<IShapeCylinder> {
 public:
  using CSolidShape::CSolidShape;
  int32_t GetType() override { return ShapeCylinder; }
  void SetDepth(double depth) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  uint32_t GetFaceCount() const override { return 2; }
  void AddFaces(IPath** paths) override;
  tq_point GetDepthHandle() const override;
  void UpdateHandles(double rotationDistance) override;

 private:
  // The vertical radius of the end ellipses.
  double EndRadius() const;
};

}  // namespace Content
}  // namespace TQ
