#pragma once
// The right-pointing block arrows: the pentagon arrow (a box with a pointed right end), the
// chevron (a pentagon arrow with a matching notch cut into its left end), the notched arrow (a
// head and a shaft whose tail carries a notch) and the striped arrow (a head and a shaft behind
// two stripes). Each outline is one path of the first child.

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"

namespace TQ {
namespace Content {

class IShapePentagonArrow : public IClosedShape {
 public:
  virtual double GetTipBase() = 0;
  virtual void SetTipBase(double value) = 0;

 protected:
  ~IShapePentagonArrow() = default;
};

class IShapeChevronArrow : public IClosedShape {
 public:
  virtual double GetTipBase() = 0;
  virtual void SetTipBase(double value) = 0;

 protected:
  ~IShapeChevronArrow() = default;
};

class IShapeNotchedArrow : public IClosedShape {
 public:
  virtual double GetHeadLength() = 0;
  virtual void SetHeadLength(double value) = 0;
  virtual double GetShaftWidth() = 0;
  virtual void SetShaftWidth(double value) = 0;

 protected:
  ~IShapeNotchedArrow() = default;
};

class IShapeStripedArrow : public IClosedShape {
 public:
  virtual double GetHeadLength() = 0;
  virtual void SetHeadLength(double value) = 0;
  virtual double GetShaftWidth() = 0;
  virtual void SetShaftWidth(double value) = 0;

 protected:
  ~IShapeStripedArrow() = default;
};

// The pentagon arrow and the chevron: where the slanted edges of the point leave the top and
// bottom edges, as a fraction of half the width (1 is the plain box).
template <class I>
class CTipBaseArrow : public CFigureShape<I> {
 public:
  using CFigureShape<I>::CFigureShape;
  CTextBlock* GetTextBlock() override { return nullptr; }
  double GetTipBase() override { return m_tipBase; }
  void SetTipBase(double value) override;

  // The outline's points; 0 when the outline is the plain box.
  virtual uint32_t GetPoints(tq_point points[6]) const = 0;

 protected:
  ~CTipBaseArrow() = default;
  static constexpr int32_t kTipBaseKind = 19;
  ShapeUndoField FindUndoField(int32_t kind) override {
    return kind == kTipBaseKind ? ShapeUndoField{.number = &m_tipBase} : ShapeUndoField{};
  }
  void SaveParams(PDF::IRawProps* props) override;
  void AddOutline(IPath* path) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;
  bool HitTestPointInside(const tq_point& point);
  bool HitTestQuadInside(const tq_quad& quad);
  void LoadTipBase(PDF::IRawProps* props, double fallback);

  double m_tipBase = 0.5;
};

class CShapePentagon final : public CTipBaseArrow<IShapePentagonArrow> {
 public:
  using CTipBaseArrow::CTipBaseArrow;
  int32_t GetType() override { return ShapePentagon; }
  uint32_t GetPoints(tq_point points[6]) const override;
  bool HitTestLocal(const tq_point& point, double) override { return HitTestPointInside(point); }
  bool HitTestQuadLocal(const tq_quad& quad) override { return HitTestQuadInside(quad); }

 protected:
  void LoadOwn(PDF::IRawProps* props) override { LoadTipBase(props, 0.5); }
};

class CShapeChevron final : public CTipBaseArrow<IShapeChevronArrow> {
 public:
  explicit CShapeChevron(IRichGroupEx* group) : CTipBaseArrow(group) { m_tipBase = -0.5; }
  int32_t GetType() override { return ShapeChevron; }
  uint32_t GetPoints(tq_point points[6]) const override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  void LoadOwn(PDF::IRawProps* props) override { LoadTipBase(props, -0.5); }

 private:
  // Where the point's slanted edges leave the top and bottom edges, kept one unit from the left.
  double NotchX() const;
};

// The notched and the striped arrow: the head's length as a fraction of half the width, the
// shaft's width as a fraction of the height.
template <class I>
class CShaftArrow : public CFigureShape<I> {
 public:
  using CFigureShape<I>::CFigureShape;
  CTextBlock* GetTextBlock() override { return nullptr; }
  double GetHeadLength() override { return m_headLength; }
  void SetHeadLength(double value) override;
  double GetShaftWidth() override { return m_shaftWidth; }
  void SetShaftWidth(double value) override;

  // The outline polygon's points (the striped arrow's stripes are not among them).
  virtual uint32_t GetPoints(tq_point points[8]) const = 0;
  bool HitTestLocal(const tq_point& point, double) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  ~CShaftArrow() = default;
  static constexpr int32_t kHeadLengthKind = 7;
  static constexpr int32_t kShaftWidthKind = 19;
  // The setters' ranges.
  virtual double MaxHeadLength() const = 0;
  virtual double MinShaftWidth() const = 0;
  ShapeUndoField FindUndoField(int32_t kind) override {
    switch (kind) {
      case kHeadLengthKind:
        return {.number = &m_headLength};
      case kShaftWidthKind:
        return {.number = &m_shaftWidth};
      default:
        return {};
    }
  }
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

  double m_headLength = 0.5;
  double m_shaftWidth = 0.3;
};

class CShapeNotchedArrow final : public CShaftArrow<IShapeNotchedArrow> {
 public:
  using CShaftArrow::CShaftArrow;
  int32_t GetType() override { return ShapeNotchedArrow; }
  uint32_t GetPoints(tq_point points[8]) const override;

 protected:
  double MaxHeadLength() const override { return 2; }
  double MinShaftWidth() const override { return 0; }
  void AddOutline(IPath* path) override;
};

class CShapeStripedArrow final : public CShaftArrow<IShapeStripedArrow> {
 public:
  using CShaftArrow::CShaftArrow;
  int32_t GetType() override { return ShapeStripedArrow; }
  uint32_t GetPoints(tq_point points[8]) const override;

 protected:
  double MaxHeadLength() const override { return 1.5; }
  double MinShaftWidth() const override { return 0.1; }
  void AddOutline(IPath* path) override;
};

}  // namespace Content
}  // namespace TQ
