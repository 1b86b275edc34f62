#pragma once
// The arrow callouts: a box with one block arrow to the right, a centred box with arrows to both
// sides, and a centred square box with arrows in all four directions. Their four parameters (head
// width, head length, shaft width, box width) limit each other, so a setter corrects the others
// through their own setters; the outline is always one polygon.

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"

namespace TQ {
namespace Content {

// The operations the three interfaces share, in their order.
class ICalloutArrowParams {
 public:
  virtual double GetHeadWidth() = 0;
  virtual void SetHeadWidth(double value) = 0;
  virtual double GetHeadLength() = 0;
  virtual void SetHeadLength(double value) = 0;
  virtual double GetShaftWidth() = 0;
  virtual void SetShaftWidth(double value) = 0;
  virtual double GetBoxWidth() = 0;
  virtual void SetBoxWidth(double value) = 0;

 protected:
  ~ICalloutArrowParams() = default;
};

class IShapeCalloutArrow : public IClosedShape, public ICalloutArrowParams {
 protected:
  ~IShapeCalloutArrow() = default;
};

class IShapeCalloutLRArrow : public IClosedShape, public ICalloutArrowParams {
 protected:
  ~IShapeCalloutLRArrow() = default;
};

class IShapeCalloutQuadArrow : public IClosedShape, public ICalloutArrowParams {
 protected:
  ~IShapeCalloutQuadArrow() = default;
};

template <class I>
class CCalloutArrowShape : public CFigureShape<I> {
 public:
  using CFigureShape<I>::CFigureShape;
  CTextBlock* GetTextBlock() override { return nullptr; }
  double GetHeadWidth() override { return m_headWidth; }
  double GetHeadLength() override { return m_headLength; }
  double GetShaftWidth() override { return m_shaftWidth; }
  double GetBoxWidth() override { return m_boxWidth; }

  // The outline polygon's points.
  virtual uint32_t GetPoints(tq_point points[32]) const = 0;
  bool HitTestLocal(const tq_point& point, double) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  ~CCalloutArrowShape() = default;
  static constexpr int32_t kHeadWidthKind = 6;
  static constexpr int32_t kHeadLengthKind = 7;
  static constexpr int32_t kShaftWidthKind = 19;
  static constexpr int32_t kBoxWidthKind = 20;
  ShapeUndoField FindUndoField(int32_t kind) override {
    switch (kind) {
      case kHeadWidthKind:
        return {.number = &m_headWidth};
      case kHeadLengthKind:
        return {.number = &m_headLength};
      case kShaftWidthKind:
        return {.number = &m_shaftWidth};
      case kBoxWidthKind:
        return {.number = &m_boxWidth};
      default:
        return {};
    }
  }
  // The creation values, in the order of the fields.
  virtual void GetCreationValues(double values[4]) const = 0;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void AddOutline(IPath* path) override;
  // The body, the rotation grip and the four edge middles, then the four adjustment grips.
  void PlaceHandles(double rotationDistance, const tq_point adjust[4]);

  // Records and stores one parameter; false when the value is the same within 0.001.
  bool Store(double& field, double value, int32_t kind) { return this->ChangeNumber(field, value, kind); }
  // Whether a setter may still correct another one: the corrections converge in a step or two,
  // and the limit keeps a chain fed by inconsistent restored values from running away.
  bool MayCorrect() const { return m_correcting < 8; }
  class CCorrecting {
   public:
    explicit CCorrecting(CCalloutArrowShape* shape) : m_shape(shape) { ++m_shape->m_correcting; }
    ~CCorrecting() { --m_shape->m_correcting; }
    CCorrecting(const CCorrecting&) = delete;
    CCorrecting& operator=(const CCorrecting&) = delete;

   private:
    CCalloutArrowShape* m_shape;
  };

  double m_headWidth = 0.8;
  double m_headLength = 0.5;
  double m_shaftWidth = 0.5;
  double m_boxWidth = 0.5;

 private:
  int m_correcting = 0;
};

// The arrow callout and the left-right arrow callout: head and shaft measured against the
// height, head length and box width sharing the width; a setter corrects the other parameter
// before it stores its own value.
template <class I>
class CSideArrowCallout : public CCalloutArrowShape<I> {
 public:
  using CCalloutArrowShape<I>::CCalloutArrowShape;
  void SetHeadWidth(double value) override;
  void SetHeadLength(double value) override;
  void SetShaftWidth(double value) override;
  void SetBoxWidth(double value) override;

 protected:
  ~CSideArrowCallout() = default;
  // What head length and box width share, and the most either may take.
  virtual double SharedLength() const = 0;
  virtual double MaximumLength() const = 0;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;
  // The box width a drag of its grip to x gives.
  virtual double BoxWidthAt(double x) const = 0;
};

class CShapeArrowCallout final : public CSideArrowCallout<IShapeCalloutArrow> {
 public:
  using CSideArrowCallout::CSideArrowCallout;
  int32_t GetType() override { return ShapeArrowCallout; }
  uint32_t GetPoints(tq_point points[32]) const override;

 protected:
  void GetCreationValues(double values[4]) const override;
  double SharedLength() const override { return 1.95; }
  double MaximumLength() const override { return 1.9; }
  double BoxWidthAt(double x) const override;
  void UpdateHandles(double rotationDistance) override;
};

class CShapeLeftRightArrowCallout final : public CSideArrowCallout<IShapeCalloutLRArrow> {
 public:
  explicit CShapeLeftRightArrowCallout(IRichGroupEx* group);
  int32_t GetType() override { return ShapeLeftRightArrowCallout; }
  uint32_t GetPoints(tq_point points[32]) const override;

 protected:
  void GetCreationValues(double values[4]) const override;
  double SharedLength() const override { return 0.95; }
  double MaximumLength() const override { return 0.95 - 0.05; }
  double BoxWidthAt(double x) const override;
  void UpdateHandles(double rotationDistance) override;
};

class CShapeQuadArrowCallout final : public CCalloutArrowShape<IShapeCalloutQuadArrow> {
 public:
  explicit CShapeQuadArrowCallout(IRichGroupEx* group);
  int32_t GetType() override { return ShapeQuadArrowCallout; }
  void SetHeadWidth(double value) override;
  void SetHeadLength(double value) override;
  void SetShaftWidth(double value) override;
  void SetBoxWidth(double value) override;
  void SetSize(const tq_size& size) override;
  uint32_t GetPoints(tq_point points[32]) const override;

 protected:
  void GetCreationValues(double values[4]) const override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

 private:
  // The limit of the four parameters, all measured against the width: 1 for a box no wider
  // than high, else the height over the width but at least 0.1 + 0.05.
  double Limit() const;
};

}  // namespace Content
}  // namespace TQ
