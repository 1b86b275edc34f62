#pragma once
// Decorative sheets without text: the folded corner (a sheet with its bottom-right corner turned
// over), the scroll (a sheet with rolled ends) and the wave (a band with waved top and bottom).

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"

namespace TQ {
namespace Content {

// The figures drawn in two children: the sheet in the first, the turned or rolled parts in the
// second, which draws in the first child's pen.
template <class I>
class CSheetShape : public CFigureShape<I> {
 public:
  using CFigureShape<I>::CFigureShape;
  CTextBlock* GetTextBlock() override { return nullptr; }

 protected:
  ~CSheetShape() = default;
  void SetDefaults() override;
  void Rebuild() override;
  // The second child's figures, in the local frame.
  virtual void AddParts(IPath* path) = 0;
};

class CFoldedCorner final : public CSheetShape<IFoldedCorner> {
 public:
  using CSheetShape::CSheetShape;
  int32_t GetType() override { return ShapeFoldedCorner; }
  double GetFoldRatio() override { return m_ratio; }
  void SetFoldRatio(double ratio) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  static constexpr int32_t kRatioKind = 19;
  ShapeUndoField FindUndoField(int32_t kind) override {
    return kind == kRatioKind ? ShapeUndoField{.number = &m_ratio} : ShapeUndoField{};
  }
  void AddOutline(IPath* path) override;
  void AddParts(IPath* path) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

 private:
  // The two ends of the fold on the bottom and right edges, and the fold's tip.
  void GetFold(tq_point& p1, tq_point& p2, tq_point& tip) const;
  double m_ratio = 0.25;
};

class CShapeScroll final : public CSheetShape<IScroll> {
 public:
  using CSheetShape::CSheetShape;
  int32_t GetType() override { return ShapeScroll; }
  bool GetFlip() override { return m_flip; }
  void SetFlip(bool flip) override { ChangeExact(m_flip, flip, kFlipKind); }
  double GetScrollRatio() override { return m_ratio; }
  void SetScrollRatio(double ratio) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  static constexpr int32_t kFlipKind = 19;
  static constexpr int32_t kRatioKind = 20;
  ShapeUndoField FindUndoField(int32_t kind) override {
    if (kind == kFlipKind) return {.flag = &m_flip};
    return kind == kRatioKind ? ShapeUndoField{.number = &m_ratio} : ShapeUndoField{};
  }
  void AddOutline(IPath* path) override;
  void AddParts(IPath* path) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

 private:
  // The roll's size: min(W, H) times the ratio over 4.
  double RollSize() const;
  // The rectangles the hit tests take for the sheet and its rolls; 1 for the whole box.
  uint32_t GetHitRects(tq_rect rects[3]) const;
  bool m_flip = false;
  double m_ratio = 0.25;
};

class CShapeWave final : public CFigureShape<IWave> {
 public:
  using CFigureShape::CFigureShape;
  int32_t GetType() override { return ShapeWave; }
  CTextBlock* GetTextBlock() override { return nullptr; }
  uint32_t GetWaveCount() override { return m_count; }
  void SetWaveCount(uint32_t count) override;
  double GetWaveHeight() override { return m_height; }
  void SetWaveHeight(double height) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  static constexpr int32_t kCountKind = 19;
  static constexpr int32_t kHeightKind = 20;
  ShapeUndoField FindUndoField(int32_t kind) override {
    if (kind == kCountKind) return {.count = &m_count};
    return kind == kHeightKind ? ShapeUndoField{.number = &m_height} : ShapeUndoField{};
  }
  void AddOutline(IPath* path) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

 private:
  uint32_t m_count = 2;
  double m_height = 0.25;
};

// A banner whose middle panel lies lower than its notched ends, joined by folds: rolled folds,
// or with the curved flag straight-edged pieces that bend along large arcs once the drop passes a
// third of the height.
class CShapeRibbon final : public CSheetShape<IRibbon> {
 public:
  using CSheetShape::CSheetShape;
  int32_t GetType() override { return ShapeRibbon; }
  bool GetFlip() override { return m_flip; }
  void SetFlip(bool flip) override { ChangeExact(m_flip, flip, kFlipKind); }
  bool GetCurved() override { return m_curved; }
  // Leaves the fold height as it is, above 1 too.
  void SetCurved(bool curved) override { ChangeExact(m_curved, curved, kCurvedKind); }
  double GetCenterWidth() override { return m_centerWidth; }
  void SetCenterWidth(double width) override;
  double GetFoldHeight() override { return m_foldHeight; }
  void SetFoldHeight(double height) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  static constexpr int32_t kFlipKind = 19;
  static constexpr int32_t kCurvedKind = 20;
  static constexpr int32_t kCenterWidthKind = 21;
  static constexpr int32_t kFoldHeightKind = 22;
  ShapeUndoField FindUndoField(int32_t kind) override;
  void AddOutline(IPath* path) override;
  void AddParts(IPath* path) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void UpdateHandles(double rotationDistance) override;
  bool DragOwnHandle(int32_t index, const tq_point& point, uint32_t flags) override;

 private:
  // Both paths at once: the ends and the middle into `outline`, the folds into `folds`.
  void Build(IPath* outline, IPath* folds) const;
  bool IsBent() const;
  // The hit polygons of the bent style: left end, right end, band.
  void GetBentPolygons(tq_vector<tq_point> polygons[3]) const;
  bool m_flip = false;
  bool m_curved = false;
  double m_centerWidth = 0.5;
  double m_foldHeight = 0.25;
};

}  // namespace Content
}  // namespace TQ
