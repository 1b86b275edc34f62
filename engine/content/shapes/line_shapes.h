#pragma once
// The connectors: the straight line and the elbow (a line with a bend), open figures drawn with
// the pen only, each with an optional arrow head at either end. Their frame starts at the start
// point; the size is the vector to the end point and may be negative.

#include <cstdint>

#include "engine/content/shapes/arrow_head.h"
#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"

namespace TQ {
namespace Content {

// The two heads a connector may carry and how they reach its stored keys.
class CConnectorHeads {
 public:
  explicit CConnectorHeads(IUndoShapeHelper* owner) : m_start(owner, true), m_end(owner, false) {}

  CArrowHead* GetStart() { return m_hasStart ? &m_start : nullptr; }
  CArrowHead* GetEnd() { return m_hasEnd ? &m_end : nullptr; }
  // True when an end got or lost its head. A new head starts from the default values.
  bool Set(bool hasStart, bool hasEnd);
  // The same, recorded in one undo operation of the owner: a new head as its kind item (from
  // -1), a removed one as its width and length items (to 0) and then its kind item (to -1), so
  // that undo gives the head back before its sizes.
  bool SetRecorded(IUndoShapeHelper* owner, bool hasStart, bool hasEnd);
  // Applies an item of the heads' kinds (5 to 10); false for other kinds and types. A kind item
  // of -1 removes the head, another kind makes a missing head; sizes go to present heads only.
  bool ApplyUndo(CShapeUndoParam* item, bool undo);
  void Load(PDF::IRawProps* props);
  void Save(PDF::IRawProps* props) const;
  double StartInset(double lineWidth) const { return m_hasStart ? m_start.GetInset(lineWidth) : 0; }
  double EndInset(double lineWidth) const { return m_hasEnd ? m_end.GetInset(lineWidth) : 0; }
  // Draws both heads: stroked kinds into the line's path, the others into `fillPath`. True when
  // a head went into `fillPath`.
  bool Draw(IPath* linePath, IPath* fillPath, double lineWidth, const tq_point& start, bool startA,
            bool startB, const tq_point& end, bool endA, bool endB) const;

 private:
  static void Reset(CArrowHead& head);

  CArrowHead m_start, m_end;
  bool m_hasStart = false, m_hasEnd = false;
};

class CShapeLine final : public CShapeParams<CBaseShape<IShapeLine>> {
 public:
  explicit CShapeLine(IRichGroupEx* group) : CShapeParams(group), m_heads(this) {}
  int32_t GetType() override { return ShapeLine; }

  void SetSize(const tq_size& size) override;
  void SetAngle(double angle) override;
  double GetLength() override;
  void SetLength(double length) override;
  CArrowHead* GetStartArrow() override { return m_heads.GetStart(); }
  CArrowHead* GetEndArrow() override { return m_heads.GetEnd(); }
  void SetArrowHeads(bool hasStart, bool hasEnd) override;
  bool ApplyUndoItem(CShapeUndoParam* item, bool undo) override;

  tq_matrix GetOutlineMatrix() const override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  void SetDefaults() override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void Rebuild() override;
  void AddOutline(IPath*) override {}

 private:
  // The size with the line's minimum, without touching the angle.
  void AssignLineSize(tq_size size);
  CConnectorHeads m_heads;
};

class CShapeElbow final : public CShapeParams<CShape2D<IShapeElbow>> {
 public:
  explicit CShapeElbow(IRichGroupEx* group) : CShapeParams(group), m_heads(this) {}
  int32_t GetType() override { return ShapeElbow; }

  void SetAngle(double angle) override;
  bool GetCurved() override { return m_curved; }
  void SetCurved(bool curved) override { ChangeExact(m_curved, curved, kCurvedKind); }
  bool GetAxisAligned() override { return m_axisAligned; }
  void SetAxisAligned(bool aligned) override;
  double GetBend() override { return m_bend; }
  void SetBend(double bend) override;
  CArrowHead* GetStartArrow() override { return m_heads.GetStart(); }
  CArrowHead* GetEndArrow() override { return m_heads.GetEnd(); }
  void SetArrowHeads(bool hasStart, bool hasEnd) override;
  bool ApplyUndoItem(CShapeUndoParam* item, bool undo) override;

  // The rectangle spanned by the start (0, 0) and the end (W, H), normalised.
  tq_rect GetElbowRect() const;
  tq_matrix GetOutlineMatrix() const override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

  // The corner points of the legs, the ends moved in by the heads' insets.
  uint32_t GetLegPoints(tq_point points[4], double lineWidth) const;

 protected:
  // Undo kinds of the own parameters.
  static constexpr int32_t kBendKind = 19;
  static constexpr int32_t kAxisAlignedKind = 20;
  static constexpr int32_t kCurvedKind = 21;
  ShapeUndoField FindUndoField(int32_t kind) override {
    switch (kind) {
      case kBendKind:
        return {.number = &m_bend};
      case kAxisAlignedKind:
        return {.flag = &m_axisAligned};
      case kCurvedKind:
        return {.flag = &m_curved};
      default:
        return {};
    }
  }
  tq_size ClampSize(const tq_size& size) override;
  void SetDefaults() override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void Rebuild() override;
  void AddOutline(IPath*) override {}

 private:
  // The bend as drawn: snapped to the L forms near 0 and 1.
  double DrawnBend() const;
  CConnectorHeads m_heads;
  bool m_curved = false;
  bool m_axisAligned = true;
  double m_bend = 0.5;
};

}  // namespace Content
}  // namespace TQ
