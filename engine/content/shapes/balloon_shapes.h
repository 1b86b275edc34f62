#pragma once
// The speech balloons: the rectangle callout (square or rounded body) and the circle callout,
// each a body with a tail that runs from a base on the body out to a free tail point, and a text
// block laid inside the body.

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/shapes/text_block.h"

namespace TQ {
namespace Content {

// Sides of a box a tail leaves from.
enum class TailSide { Left, Top, Right, Bottom };

// The side of the box (centred, W by H) that carries the tail to `point`: the box's diagonals
// split the plane into four quarters.
TailSide FindTailSide(const tq_point& point, double width, double height);

// After a resize of the box (position and size before and after), the tail point that keeps the
// tail's tip in place: the tail is stored from the box centre, which moved by the change of
// position plus half the change of size. False when neither extent changed by 0.001 or more (a
// move carries the tail along).
bool KeepTailAfterResize(tq_point& tail, const tq_point& position, const tq_size& size,
                         const tq_point& newPosition, const tq_size& newSize);

// The base of a tail and the figure's winding: the tail runs from b1 over the tail point to b2.
struct CalloutTail {
  TailSide side;
  tq_point b1, b2;
  // The base end nearer the middle of the side (the tail width handle of the rectangle).
  tq_point inner;
};

// What both balloons share: the tail parameters, the text block, the tail kept in place while
// the body is resized, and the hit tests of body and tail triangle.
template <class I>
class CBalloonShape : public CFigureShape<I>, public IShapeTextHelper {
 public:
  using CFigureShape<I>::CFigureShape;

  // Made empty on first call and kept while the shape lives.
  CTextBlock* GetTextBlock() override;
  bool GetStraightTail() override { return m_straight; }
  void SetStraightTail(bool straight) override { this->ChangeExact(m_straight, straight, kStraightKind); }
  double GetTailWidth() override { return m_tailWidth; }
  void SetTailWidth(double width) override;
  tq_point GetTailPoint() override { return m_tail; }
  void SetTailPoint(const tq_point& point) override;

  // The common kinds and the balloon's, then the text block's.
  bool ApplyUndoItem(CShapeUndoParam* item, bool undo) override;
  void SetFromPoints(const tq_point& p1, const tq_point& p2, bool defaultOnClick) override;

  // IShapeTextHelper
  CUndoShape* BeginUndo() override { return CFigureShape<I>::BeginUndo(); }
  IRichTextEx* GetTextObject(bool create) override;
  int32_t RemoveTextObject() override;

  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

  // The base of the tail for the current tail point.
  virtual CalloutTail GetTail() const = 0;
  // Where a new tail points for the current box and parameters.
  virtual tq_point GetDefaultTail() const = 0;

 protected:
  ~CBalloonShape() = default;

  static constexpr int32_t kStraightKind = 19;
  static constexpr int32_t kTailWidthKind = 20;
  static constexpr int32_t kTailPointKind = 21;
  ShapeUndoField FindUndoField(int32_t kind) override;

  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void Rebuild() override;
  bool DragHandle(int32_t index, const tq_point& point, uint32_t flags) override;

  // Family steps of loading and saving, between the tail keys and the text block.
  virtual void LoadBody(PDF::IRawProps*) {}
  virtual void SaveBody(PDF::IRawProps*) {}
  virtual bool BodyContains(const tq_point& point) const = 0;
  virtual bool BodyMeetsQuad(const tq_quad& quad) const = 0;
  // The text rectangle in the local frame, the first child's pen width given.
  virtual tq_rect GetTextRect(double penWidth) const = 0;
  // The tail from b1 over the tail point to b2, after the figure's segments.
  void AppendTail(IFigure* figure, const CalloutTail& tail) const;

  bool m_straight = false;
  double m_tailWidth = 0.2;
  tq_point m_tail{0, 0};
  CTextBlock* m_text = nullptr;
};

class CShapeRectCallout final : public CBalloonShape<IRectBalloon> {
 public:
  using CBalloonShape::CBalloonShape;
  int32_t GetType() override { return ShapeRectCallout; }
  bool GetRoundedCorners() override { return m_rounded; }
  void SetRoundedCorners(bool rounded) override { ChangeExact(m_rounded, rounded, kRoundedKind); }
  double GetCornerRatio() override { return m_cornerRatio; }
  void SetCornerRatio(double ratio) override;

  CalloutTail GetTail() const override;
  tq_point GetDefaultTail() const override;

 protected:
  static constexpr int32_t kRoundedKind = 22;
  static constexpr int32_t kCornerRatioKind = 23;
  ShapeUndoField FindUndoField(int32_t kind) override;
  void AddOutline(IPath* path) override;
  void LoadBody(PDF::IRawProps* props) override;
  void SaveBody(PDF::IRawProps* props) override;
  bool BodyContains(const tq_point& point) const override;
  bool BodyMeetsQuad(const tq_quad& quad) const override;
  tq_rect GetTextRect(double penWidth) const override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

 private:
  // The corner allowance the tail base keeps clear of: W / 2 times the ratio when the corners
  // are rounded and it passes 1, else 0.
  double CornerAllowance() const;

  bool m_rounded = false;
  double m_cornerRatio = 0;
};

class CShapeCircleCallout final : public CBalloonShape<IBalloonCallout> {
 public:
  using CBalloonShape::CBalloonShape;
  int32_t GetType() override { return ShapeCircleCallout; }

  CalloutTail GetTail() const override;
  tq_point GetDefaultTail() const override;

 protected:
  void AddOutline(IPath* path) override;
  bool BodyContains(const tq_point& point) const override;
  bool BodyMeetsQuad(const tq_quad& quad) const override;
  tq_rect GetTextRect(double penWidth) const override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;
};

}  // namespace Content
}  // namespace TQ
