/*
 * Gives the base CFigureShape the parts in which four closed figures differ: a type code, an
 * outline, two hit tests and the loading step. The rectangle and the triangle hold parameters of
 * their own, so they also save them and lead undo kinds back to the fields through FindUndoField.
 * The circle and the rhombus add no parameters. Text belongs to the rectangle alone: the other
 * three return null for the text block, which callers have to expect.
 */
#pragma once
// The basic closed figures: the rectangle with its eleven corner styles, the ellipse (circle),
// the triangle with a movable apex and the rhombus.

#include <cstdint>

#include "engine/content/shapes/shape_params.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/shapes/text_block.h"

namespace TQ {
namespace Content {

// As its own text helper the rectangle hands BeginUndo on to the figure, so what is recorded
// through IShapeTextHelper goes to the figure's undo object.
class CShapeRect final : public CFigureShape<IShapeRect>, public IShapeTextHelper {
 public:
  using CFigureShape::CFigureShape;
  int32_t GetType() override { return ShapeRect; }
  // Made empty on first call and kept while the rectangle lives.
  CTextBlock* GetTextBlock() override;
  // The common kinds and the corner parameters, then the text block's.
  bool ApplyUndoItem(CShapeUndoParam* item, bool undo) override;

  // IShapeTextHelper
  CUndoShape* BeginUndo() override { return CFigureShape::BeginUndo(); }
  IRichTextEx* GetTextObject(bool create) override;
  int32_t RemoveTextObject() override;

  uint32_t GetCornerStyle() override { return m_cornerStyle; }
  void SetCornerStyle(uint32_t style) override;
  double GetCornerSize() override { return m_cornerSize; }
  void SetCornerSize(double size) override;
  double GetCornerSize2() override { return m_cornerSize2; }
  void SetCornerSize2(double size) override;

  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  // Undo kinds of the own parameters.
  static constexpr int32_t kCornerStyleKind = 18;
  static constexpr int32_t kCornerSizeKind = 19;
  static constexpr int32_t kCornerSize2Kind = 20;
  // The member that is set tells the field's type, count for the style and number for the sizes.
  // The pointer leads into this object and must not outlive it; an unknown kind gives an empty
  // result.
  ShapeUndoField FindUndoField(int32_t kind) override {
    switch (kind) {
      case kCornerStyleKind:
        return {.count = &m_cornerStyle};
      case kCornerSizeKind:
        return {.number = &m_cornerSize};
      case kCornerSize2Kind:
        return {.number = &m_cornerSize2};
      default:
        return {};
    }
  }
  void AddOutline(IPath* path) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;
  void Rebuild() override;

 private:
  void SaveCorners(PDF::IRawProps* props);

  // The constructors are inherited, so these initialisers alone give the start values; a number
  // added without one would start undefined.
  uint32_t m_cornerStyle = 0;
  double m_cornerSize = 0;
  double m_cornerSize2 = 0;
  CTextBlock* m_text = nullptr;
};

class CShapeCircle final : public CFigureShape<IClosedShape> {
 public:
  using CFigureShape::CFigureShape;
  int32_t GetType() override { return ShapeCircle; }
  CTextBlock* GetTextBlock() override { return nullptr; }
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  void AddOutline(IPath* path) override;
  // There are no parameters to read, hence the unnamed props; a parameter added here would need
  // reading in this place and a SaveParams beside it.
  void LoadOwn(PDF::IRawProps*) override { EnsureOutlineChild(); }
};

class CShapeTriangle final : public CFigureShape<IShapeTriangle> {
 public:
  using CFigureShape::CFigureShape;
  int32_t GetType() override { return ShapeTriangle; }
  CTextBlock* GetTextBlock() override { return nullptr; }
  double GetApex() override { return m_apex; }
  void SetApex(double position) override;
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  // Undo kinds of the own parameters.
  static constexpr int32_t kApexKind = 19;
  // Kinds are read per class: 19 is the apex here but the first corner size in the rectangle, so a
  // kind means something only together with its shape.
  ShapeUndoField FindUndoField(int32_t kind) override {
    switch (kind) {
      case kApexKind:
        return {.number = &m_apex};
      default:
        return {};
    }
  }
  void AddOutline(IPath* path) override;
  void LoadOwn(PDF::IRawProps* props) override;
  void SaveParams(PDF::IRawProps* props) override;

 private:
  void GetPoints(tq_point points[3]) const;
  double m_apex = 0;
};

class CShapeRhombus final : public CFigureShape<IClosedShape> {
 public:
  using CFigureShape::CFigureShape;
  int32_t GetType() override { return ShapeRhombus; }
  CTextBlock* GetTextBlock() override { return nullptr; }
  bool HitTestLocal(const tq_point& point, double tolerance) override;
  bool HitTestQuadLocal(const tq_quad& quad) override;

 protected:
  void AddOutline(IPath* path) override;
  void LoadOwn(PDF::IRawProps*) override { EnsureOutlineChild(); }
};

}  // namespace Content
}  // namespace TQ
