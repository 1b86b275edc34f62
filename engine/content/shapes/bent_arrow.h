#pragma once
// The bent arrow: a bar along the bottom of the box turning up into an arm with a head at the
// top edge; mirrored, with a second head at the far end of the bar, and with rounded bends as its
// flags say.

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"

namespace TQ {
namespace Content {

class IShapeBentArrow : public IClosedShape {
 public:
  virtual bool GetFlip() = 0;
  virtual void SetFlip(bool flip) = 0;
  virtual double GetHeadWidth() = 0;
  virtual void SetHeadWidth(double width) = 0;
  virtual double GetHeadLength() = 0;
  virtual void SetHeadLength(double length) = 0;
  virtual double GetShaftWidth() = 0;
  virtual void SetShaftWidth(double width) = 0;
  virtual bool GetDoubleHeaded() = 0;
  virtual void SetDoubleHeaded(bool doubleHeaded) = 0;
  virtual bool GetRounded() = 0;
  virtual void SetRounded(bool rounded) = 0;
  virtual double GetCornerRadius() = 0;
  virtual void SetCornerRadius(double radius) = 0;

 protected:
  ~IShapeBentArrow() = default;
};

class CShapeBentArrow final : public CFigureShape<IShapeBentArrow> {
 public:
  using CFigureShape::CFigureShape;
  int32_t GetType() override { return ShapeBentArrow; }
  CTextBlock* GetTextBlock() override { return nullptr; }
  bool GetFlip() override { return m_flip; }
  void SetFlip(bool flip) override { ChangeExact(m_flip, flip, kFlipKind); }
  double GetHeadWidth() override { return m_headWidth; }
  void SetHeadWidth(double width) override;
  double GetHeadLength() override { return m_headLength; }
  void SetHeadLength(double length) override;
  double GetShaftWidth() override { return m_shaftWidth; }
  void SetShaftWidth(double width) override;
  bool GetDoubleHeaded() override { return m_doubleHeaded; }
  void SetDoubleHeaded(bool doubleHeaded) override {
    ChangeExact(m_doubleHeaded, doubleHeaded, kDoubleHeadedKind);
  }
  bool GetRounded() override { return m_rounded; }
  void SetRounded(bool rounded) override;
  double GetCornerRadius() override { return m_radius; }
  void SetCornerRadius(double radius) override;
  void SetSize(const tq_size& size) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;
  // The outline's corners p0 … p(n-1), mirrored when flipped.
  uint32_t GetPoints(tq_point points[12]) const;

 protected:
  static constexpr int32_t kHeadWidthKind = 6;
  static constexpr int32_t kHeadLengthKind = 7;
  static constexpr int32_t kFlipKind = 19;
  static constexpr int32_t kDoubleHeadedKind = 20;
  static constexpr int32_t kShaftWidthKind = 21;
  static constexpr int32_t kRoundedKind = 22;
  static constexpr int32_t kRadiusKind = 23;
  ShapeUndoField FindUndoField(int32_t kind) override;
  void AddOutline(IPath* path) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

 private:
  // The proportion limit of the current box.
  double Limit() const;
  // The radius brought within the limit the current proportions give.
  void ReapplyRadius() { SetCornerRadius(m_radius); }

  bool m_rounded = false;
  bool m_flip = false;
  bool m_doubleHeaded = false;
  double m_headWidth = 0.9;
  double m_headLength = 0.5;
  double m_shaftWidth = 0.4;
  double m_radius = 0;
};

}  // namespace Content
}  // namespace TQ
