/*
 * Each concrete arrow supplies its corners through GetPoints, and CPolygonArrow builds drawing and
 * hit testing on that list, so the arrows declare no outline code of their own. Parameters are
 * kept as fractions instead of lengths, which lets an arrow scale with its box. Changes arrive
 * through the setters or through DragOwnHandle, which works on the grips that UpdateHandles
 * places. Undo finds a field by its kind number, while LoadOwn and SaveParams exchange the values
 * with the stored properties.
 */
#pragma once
// The block arrows drawn as one polygon: the block arrow (pointing right, optionally also left),
// the left-right-up arrow and the quad arrow. Their setters correct each other so that the heads
// and shafts keep fitting into the box.

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"

namespace TQ {
namespace Content {

class IShapeBlockArrow : public IClosedShape {
 public:
  virtual bool GetDoubleHeaded() = 0;
  virtual void SetDoubleHeaded(bool doubleHeaded) = 0;
  virtual double GetHeadLength() = 0;
  virtual void SetHeadLength(double length) = 0;
  virtual double GetShaftWidth() = 0;
  virtual void SetShaftWidth(double width) = 0;

 protected:
  ~IShapeBlockArrow() = default;
};

// The three-parameter arrows: head width, head length and shaft width as fractions of W/2.
class IShapeHeadedArrow : public IClosedShape {
 public:
  virtual double GetHeadWidth() = 0;
  virtual void SetHeadWidth(double width) = 0;
  virtual double GetHeadLength() = 0;
  virtual void SetHeadLength(double length) = 0;
  virtual double GetShaftWidth() = 0;
  virtual void SetShaftWidth(double width) = 0;

 protected:
  ~IShapeHeadedArrow() = default;
};

// Adds no methods. As a type of its own it gives CHeadedArrow a separate template argument, so the
// two three-parameter arrows do not share one instantiated base class.
class IShapeLRUArrow : public IShapeHeadedArrow {
 protected:
  ~IShapeLRUArrow() = default;
};

class IShapeQuadArrow : public IShapeHeadedArrow {
 protected:
  ~IShapeQuadArrow() = default;
};

// The polygon every block arrow is drawn and hit-tested as.
template <class I>
class CPolygonArrow : public CFigureShape<I> {
 public:
  using CFigureShape<I>::CFigureShape;
  // These arrows carry no text, so callers must be ready for null.
  CTextBlock* GetTextBlock() override { return nullptr; }
  // Size of the buffer a GetPoints caller has to provide. An array parameter is only a pointer in
  // C++, so the compiler does not insist on 24 elements.
  static constexpr uint32_t kMaxPoints = 24;
  virtual uint32_t GetPoints(tq_point points[kMaxPoints]) const = 0;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  ~CPolygonArrow() = default;
  void AddOutline(IPath* path) override;
  // The body, rotation and four edge-middle handles, then `adjust` adjustment handles.
  void PlaceHandles(double rotationDistance, uint32_t adjust);
};

class CShapeBlockArrow final : public CPolygonArrow<IShapeBlockArrow> {
 public:
  using CPolygonArrow::CPolygonArrow;
  int32_t GetType() override { return ShapeBlockArrow; }
  bool GetDoubleHeaded() override { return m_doubleHeaded; }
  void SetDoubleHeaded(bool doubleHeaded) override;
  double GetHeadLength() override { return m_headLength; }
  void SetHeadLength(double length) override;
  double GetShaftWidth() override { return m_shaftWidth; }
  void SetShaftWidth(double width) override;
  uint32_t GetPoints(tq_point points[kMaxPoints]) const override;

 protected:
  // Kinds are numbered per class: 19 is the double-headed flag here but the shaft width in
  // CHeadedArrow. A kind has a meaning only together with the shape it belongs to.
  static constexpr int32_t kDoubleHeadedKind = 19;
  static constexpr int32_t kHeadLengthKind = 7;
  static constexpr int32_t kShaftWidthKind = 20;
  ShapeUndoField FindUndoField(int32_t kind) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

 private:
  bool m_doubleHeaded = false;
  double m_headLength = 0.7;
  double m_shaftWidth = 0.5;
};

// The left-right-up and the quad arrow: three fractions of W/2 kept fitting one another.
template <class I>
class CHeadedArrow : public CPolygonArrow<I> {
 public:
  // Stores the numbers as given. Limit() is pure virtual at this level and the derived part does
  // not exist yet, so the constructor must not call it; derived classes have to pass values that
  // already fit.
  CHeadedArrow(IRichGroupEx* group, double headWidth, double headLength, double shaftWidth)
      : CPolygonArrow<I>(group), m_headWidth(headWidth), m_headLength(headLength), m_shaftWidth(shaftWidth) {}
  double GetHeadWidth() override { return m_headWidth; }
  double GetHeadLength() override { return m_headLength; }
  double GetShaftWidth() override { return m_shaftWidth; }

 protected:
  ~CHeadedArrow() = default;
  static constexpr int32_t kHeadWidthKind = 6;
  static constexpr int32_t kHeadLengthKind = 7;
  static constexpr int32_t kShaftWidthKind = 19;
  ShapeUndoField FindUndoField(int32_t kind) override;
  void LoadHeads(PDF::IRawProps* props, double headWidth, double headLength, double shaftWidth);
  void SaveParams(PDF::IRawProps* props) override;
  // The proportion limit of the current box.
  virtual double Limit() const = 0;

  double m_headWidth;
  double m_headLength;
  double m_shaftWidth;
};

class CShapeLeftRightUpArrow final : public CHeadedArrow<IShapeLRUArrow> {
 public:
  explicit CShapeLeftRightUpArrow(IRichGroupEx* group) : CHeadedArrow(group, 0.9, 0.5, 0.5) {}
  int32_t GetType() override { return ShapeLeftRightUpArrow; }
  void SetHeadWidth(double width) override;
  void SetHeadLength(double length) override;
  void SetShaftWidth(double width) override;
  // A resize changes the box that Limit() depends on, so fractions that fitted before may no
  // longer fit afterwards.
  void SetSize(const tq_size& size) override;
  uint32_t GetPoints(tq_point points[kMaxPoints]) const override;

 protected:
  double Limit() const override;
  // These are the constructor's numbers again. Change both places together, or the two would stand
  // for different proportions.
  void LoadOwn(PDF::IRawProps* props) override { LoadHeads(props, 0.9, 0.5, 0.5); }
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;
};

class CShapeQuadArrow final : public CHeadedArrow<IShapeQuadArrow> {
 public:
  // All three are fractions of half the width: in a box 200 wide the head is 40 wide and 40 long
  // and the shaft 20 wide.
  explicit CShapeQuadArrow(IRichGroupEx* group) : CHeadedArrow(group, 0.4, 0.4, 0.2) {}
  int32_t GetType() override { return ShapeQuadArrow; }
  void SetHeadWidth(double width) override;
  void SetHeadLength(double length) override;
  void SetShaftWidth(double width) override;
  void SetSize(const tq_size& size) override;
  uint32_t GetPoints(tq_point points[kMaxPoints]) const override;

 protected:
  double Limit() const override;
  void LoadOwn(PDF::IRawProps* props) override { LoadHeads(props, 0.4, 0.4, 0.2); }
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;
};

}  // namespace Content
}  // namespace TQ
