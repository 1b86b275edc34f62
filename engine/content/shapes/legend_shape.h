#pragma once
// The balloon legend: a box, square or rounded, with a text block, and a leader line in a second
// child that leaves the box's border at an anchor and runs through one to three points.

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/shapes/text_block.h"

namespace TQ {
namespace Content {

class CShapeBalloonLegend final : public CFigureShape<IBalloonLegend>, public IShapeTextHelper {
 public:
  using CFigureShape::CFigureShape;
  int32_t GetType() override { return ShapeBalloonLegend; }
  // Made empty on first call and kept while the legend lives.
  CTextBlock* GetTextBlock() override;

  uint32_t GetPointCount() override { return m_count; }
  // New points continue the line by steps of 10 units.
  void SetPointCount(uint32_t count) override;
  double GetAnchorX() override { return m_anchorX; }
  void SetAnchorX(double x) override;
  double GetAnchorY() override { return m_anchorY; }
  void SetAnchorY(double y) override;
  tq_point GetLeaderPoint(uint32_t index) override;
  void SetLeaderPoint(uint32_t index, const tq_point& point) override;
  bool GetRoundedCorners() override { return m_rounded; }
  void SetRoundedCorners(bool rounded) override { ChangeExact(m_rounded, rounded, kRoundedKind); }
  double GetCornerRatio() override { return m_cornerRatio; }
  void SetCornerRatio(double ratio) override;

  // Where the leader leaves the box: the anchor's point, moved onto a rounded corner's arc when
  // it lies within the corner.
  tq_point GetAttachmentPoint() const;

  bool ApplyUndoItem(CShapeUndoParam* item, bool undo) override;
  // IShapeTextHelper
  CUndoShape* BeginUndo() override { return CFigureShape::BeginUndo(); }
  IRichTextEx* GetTextObject(bool create) override;
  int32_t RemoveTextObject() override;

  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  static constexpr int32_t kCountKind = 19;
  static constexpr int32_t kAnchorXKind = 20;
  static constexpr int32_t kAnchorYKind = 21;
  static constexpr int32_t kRoundedKind = 22;
  static constexpr int32_t kCornerRatioKind = 23;
  static constexpr int32_t kFirstPointKind = 24;
  ShapeUndoField FindUndoField(int32_t kind) override;

  void SetDefaults() override;
  void AddOutline(IPath* path) override;
  void Rebuild() override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

 private:
  double CornerRadius() const;
  // The attachment point and the points in use, in order: count + 1 points.
  uint32_t GetLeaderLine(tq_point line[4]) const;

  bool m_rounded = false;
  uint32_t m_count = 1;
  tq_point m_points[3] = {};
  double m_anchorX = 0;
  double m_anchorY = 1;
  double m_cornerRatio = 0;
  CTextBlock* m_text = nullptr;
};

}  // namespace Content
}  // namespace TQ
