#pragma once
// The cloud and the cloud balloon: a scalloped outline drawn from a fixed design scaled to the
// box, with its inner scallop strokes in a second child; the balloon adds a text block and a
// trail of three growing bubbles that leads from the cloud to its tail point.

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/shapes/text_block.h"

namespace TQ {
namespace Content {

// One bubble of a cloud balloon's trail, in the local frame.
struct CloudBubble {
  tq_point centre;
  double radius;
};

// What both clouds share: the scaled design points (rebuilt only when the size moved), the two
// children and the hit tests of the inscribed ellipse.
template <class I>
class CCloudShape : public CFigureShape<I> {
 public:
  using CFigureShape<I>::CFigureShape;

  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

  // The design points mapped onto the box: the outline (a start point and 22 cubic pieces) and
  // the 11 scallop strokes of four points each.
  const tq_vector<tq_point>& GetOutlinePoints();
  const tq_vector<tq_point>& GetScallopPoints();

 protected:
  ~CCloudShape() = default;

  void SetDefaults() override;
  void Rebuild() override;
  void AddOutline(IPath* path) override;
  void UpdateHandles(double rotationDistance) override;
  // The balloon's bubbles; none for the cloud.
  virtual uint32_t GetBubbles(CloudBubble*) const { return 0; }
  // The text, laid after the outline; nothing for the cloud.
  virtual void LayOutText() {}

 private:
  void FillPoints();

  tq_vector<tq_point> m_outline;
  tq_vector<tq_point> m_scallops;
  // The size the points were mapped for.
  tq_size m_pointsSize{0, 0};
};

class CShapeCloud final : public CCloudShape<IClosedShape> {
 public:
  using CCloudShape::CCloudShape;
  int32_t GetType() override { return ShapeCloud; }
  CTextBlock* GetTextBlock() override { return nullptr; }

 protected:
  void LoadOwn(PDF::IRawProps* props) override;
};

class CShapeCloudBalloon final : public CCloudShape<ICloudBalloon>, public IShapeTextHelper {
 public:
  using CCloudShape::CCloudShape;
  int32_t GetType() override { return ShapeCloudBalloon; }
  // Made empty on first call and kept while the balloon lives.
  CTextBlock* GetTextBlock() override;
  tq_point GetTailPoint() override { return m_tail; }
  void SetTailPoint(const tq_point& point) override;
  bool ApplyUndoItem(CShapeUndoParam* item, bool undo) override;
  void SetFromPoints(const tq_point& p1, const tq_point& p2, bool defaultOnClick) override;

  // IShapeTextHelper
  CUndoShape* BeginUndo() override { return CCloudShape::BeginUndo(); }
  IRichTextEx* GetTextObject(bool create) override;
  int32_t RemoveTextObject() override;

  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;
  // The trail for the current tail point: three bubbles, none while the tail sits at the centre.
  uint32_t GetBubbles(CloudBubble bubbles[3]) const override;

 protected:
  static constexpr int32_t kTailPointKind = 19;
  ShapeUndoField FindUndoField(int32_t kind) override {
    return kind == kTailPointKind ? ShapeUndoField{.point = &m_tail} : ShapeUndoField{};
  }
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void LayOutText() override;
  void UpdateHandles(double rotationDistance) override;
  bool DragHandle(int32_t index, const tq_point& point, uint32_t flags) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

 private:
  tq_point GetDefaultTail() const;

  tq_point m_tail{0, 0};
  CTextBlock* m_text = nullptr;
};

}  // namespace Content
}  // namespace TQ
