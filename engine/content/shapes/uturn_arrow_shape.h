#pragma once
// The U-turn arrow: a left arm the full height of the box, a bar along the bottom and a right arm
// rising to a head that points up; mirrored on request, its bottom corners rounded on request.
// Head length, tip offset and shaft width share the box's height, so most setters correct the
// others after storing their own value.

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"

namespace TQ {
namespace Content {

class IShapeUTurnArrow : public IClosedShape {
 public:
  virtual bool GetFlip() = 0;
  virtual void SetFlip(bool flip) = 0;
  virtual double GetHeadWidth() = 0;
  virtual void SetHeadWidth(double value) = 0;
  virtual double GetHeadLength() = 0;
  virtual void SetHeadLength(double value) = 0;
  virtual double GetTipOffset() = 0;
  virtual void SetTipOffset(double value) = 0;
  virtual double GetShaftWidth() = 0;
  virtual void SetShaftWidth(double value) = 0;
  virtual bool GetRounded() = 0;
  virtual void SetRounded(bool rounded) = 0;
  virtual double GetCornerRadius() = 0;
  virtual void SetCornerRadius(double radius) = 0;

 protected:
  ~IShapeUTurnArrow() = default;
};

class CShapeUTurnArrow final : public CFigureShape<IShapeUTurnArrow> {
 public:
  using CFigureShape::CFigureShape;
  int32_t GetType() override { return ShapeUTurnArrow; }
  CTextBlock* GetTextBlock() override { return nullptr; }
  bool GetFlip() override { return m_flip; }
  void SetFlip(bool flip) override { ChangeExact(m_flip, flip, kFlipKind); }
  double GetHeadWidth() override { return m_headWidth; }
  void SetHeadWidth(double value) override;
  double GetHeadLength() override { return m_headLength; }
  void SetHeadLength(double value) override;
  double GetTipOffset() override { return m_tipOffset; }
  void SetTipOffset(double value) override;
  double GetShaftWidth() override { return m_shaftWidth; }
  void SetShaftWidth(double value) override;
  bool GetRounded() override { return m_rounded; }
  void SetRounded(bool rounded) override;
  double GetCornerRadius() override { return m_radius; }
  void SetCornerRadius(double radius) override;
  void SetSize(const tq_size& size) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

  // The eleven outline points p0 to p10, mirrored when flipped.
  void GetPoints(tq_point points[11]) const;

 protected:
  static constexpr int32_t kHeadWidthKind = 6;
  static constexpr int32_t kHeadLengthKind = 7;
  static constexpr int32_t kFlipKind = 19;
  static constexpr int32_t kRoundedKind = 20;
  static constexpr int32_t kRadiusKind = 21;
  static constexpr int32_t kShaftWidthKind = 22;
  static constexpr int32_t kTipOffsetKind = 23;
  ShapeUndoField FindUndoField(int32_t kind) override {
    switch (kind) {
      case kHeadWidthKind:
        return {.number = &m_headWidth};
      case kHeadLengthKind:
        return {.number = &m_headLength};
      case kFlipKind:
        return {.flag = &m_flip};
      case kRoundedKind:
        return {.flag = &m_rounded};
      case kRadiusKind:
        return {.number = &m_radius};
      case kShaftWidthKind:
        return {.number = &m_shaftWidth};
      case kTipOffsetKind:
        return {.number = &m_tipOffset};
      default:
        return {};
    }
  }
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void AddOutline(IPath* path) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

 private:
  // The box's height over its width, at least 0.05: the unit the fractions share.
  double Proportion() const;
  void ReapplyRadius() { SetCornerRadius(m_radius); }
  // Head length and tip offset brought within what the shaft leaves of the height.
  void FitHeadToShaft();

  bool m_rounded = false;
  bool m_flip = false;
  double m_headWidth = 0.9;
  double m_headLength = 0.5;
  double m_tipOffset = 0.5;
  double m_shaftWidth = 0.5;
  double m_radius = 0;
};

}  // namespace Content
}  // namespace TQ
