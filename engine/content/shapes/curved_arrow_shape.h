#pragma once
// The curved arrow: an elliptical band from the left end of the top edge down to the bottom of
// the box and up the right side to a head whose tip touches the top edge, drawn as a back part
// (the left half of the band) and a front part (the rest with the head), one vector child each.

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"

namespace TQ {
namespace Content {

class IShapeCurvedArrow : public IClosedShape {
 public:
  virtual bool GetFlip() = 0;
  virtual void SetFlip(bool flip) = 0;
  virtual double GetHeadWidth() = 0;
  virtual void SetHeadWidth(double value) = 0;
  virtual double GetHeadLength() = 0;
  virtual void SetHeadLength(double value) = 0;
  virtual double GetBandWidth() = 0;
  virtual void SetBandWidth(double value) = 0;

 protected:
  ~IShapeCurvedArrow() = default;
};

class CShapeCurvedArrow final : public CFigureShape<IShapeCurvedArrow> {
 public:
  using CFigureShape::CFigureShape;
  int32_t GetType() override { return ShapeCurvedArrow; }
  CTextBlock* GetTextBlock() override { return nullptr; }
  bool GetFlip() override { return m_flip; }
  void SetFlip(bool flip) override { ChangeExact(m_flip, flip, kFlipKind); }
  double GetHeadWidth() override { return m_headWidth; }
  void SetHeadWidth(double value) override;
  double GetHeadLength() override { return m_headLength; }
  void SetHeadLength(double value) override;
  double GetBandWidth() override { return m_bandWidth; }
  void SetBandWidth(double value) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

  // The band's two ellipses, the head and the crossing point, unflipped.
  struct CGeometry {
    double b, h, t, o, rx, ry, x1, xh;
    tq_point c1, c2, tip, s;
  };
  CGeometry GetGeometry() const;

 protected:
  static constexpr int32_t kFlipKind = 19;
  static constexpr int32_t kHeadWidthKind = 6;
  static constexpr int32_t kHeadLengthKind = 7;
  static constexpr int32_t kBandWidthKind = 20;
  ShapeUndoField FindUndoField(int32_t kind) override {
    switch (kind) {
      case kFlipKind:
        return {.flag = &m_flip};
      case kHeadWidthKind:
        return {.number = &m_headWidth};
      case kHeadLengthKind:
        return {.number = &m_headLength};
      case kBandWidthKind:
        return {.number = &m_bandWidth};
      default:
        return {};
    }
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
  void AddFront(IPath* path) const;
  void AddBack(IPath* path) const;
  // Where the head-width grip sits, unflipped.
  double HeadWidthGripX() const;

  bool m_flip = false;
  double m_headWidth = 0.8;
  double m_headLength = 0.5;
  double m_bandWidth = 0.4;
};

}  // namespace Content
}  // namespace TQ
