#pragma once
// The moon (the left half of an ellipse with a narrower half ellipse cut out of it) and the bevel
// (a box drawn as a raised button: an inner rectangle and four slanted border faces over three
// vector children).

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"

namespace TQ {
namespace Content {

class IShapeMoon : public IClosedShape {
 public:
  virtual double GetThickness() = 0;
  virtual void SetThickness(double value) = 0;

 protected:
  ~IShapeMoon() = default;
};

class IShapeBevel : public IClosedShape {
 public:
  virtual double GetBevelWidth() = 0;
  virtual void SetBevelWidth(double value) = 0;

 protected:
  ~IShapeBevel() = default;
};

class CShapeMoon final : public CFigureShape<IShapeMoon> {
 public:
  using CFigureShape::CFigureShape;
  int32_t GetType() override { return ShapeMoon; }
  CTextBlock* GetTextBlock() override { return nullptr; }
  double GetThickness() override { return m_thickness; }
  void SetThickness(double value) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  static constexpr int32_t kThicknessKind = 19;
  ShapeUndoField FindUndoField(int32_t kind) override {
    return kind == kThicknessKind ? ShapeUndoField{.number = &m_thickness} : ShapeUndoField{};
  }
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void AddOutline(IPath* path) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

 private:
  // The inner half ellipse's horizontal radius; below 3 there is no cut-out.
  double InnerRadius() const { return (1 - m_thickness) * GetLocalRect().width; }

  double m_thickness = 0.25;
};

class CShapeBevel final : public CFigureShape<IShapeBevel> {
 public:
  using CFigureShape::CFigureShape;
  int32_t GetType() override { return ShapeBevel; }
  CTextBlock* GetTextBlock() override { return nullptr; }
  double GetBevelWidth() override { return m_bevelWidth; }
  void SetBevelWidth(double value) override;
  void SetSize(const tq_size& size) override;
  // The point or quadrilateral meets the box: the faces fill it.
  bool HitTestLocal(const tq_point& point, double) override {
    return ShapeBoxContains(GetLocalRect(), point);
  }
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  static constexpr int32_t kBevelWidthKind = 19;
  ShapeUndoField FindUndoField(int32_t kind) override {
    return kind == kBevelWidthKind ? ShapeUndoField{.number = &m_bevelWidth} : ShapeUndoField{};
  }
  void SetDefaults() override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void Rebuild() override;
  void AddOutline(IPath* path) override;
  void DrawOutline(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                   Viewer::CTrackerStyle* style, IRichContentEx* content) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

 private:
  // The largest bevel width of the current box: the faces meet on the short side's middle.
  double MaximumWidth() const;
  // The faces into the inner, the left-and-top and the right-and-bottom path.
  void AddFaces(IPath* inner, IPath* leftTop, IPath* rightBottom) const;

  double m_bevelWidth = 0.25;
};

}  // namespace Content
}  // namespace TQ
