#pragma once
// The shape interfaces every shape class implements, and the factory that makes the shape of a
// type code for a rich group.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"

namespace TQ {
class IStr;
template <class T>
class ISmartPtr;
struct tq_matrix;
struct tq_quad;
namespace Graphics {
class IDrawingContextEx;
}
namespace Viewer {
class CTrackerStyle;
}
namespace Content {

class IRichGroupEx;
class IRichContentEx;
class CShapeUndoParam;
class CUndoShape;

// What a handle of a shape does when it is dragged.
enum ShapeHandleKind : int32_t {
  ShapeHandleInactive = 0,
  ShapeHandleTopLeft = 3,
  ShapeHandleTopRight = 4,
  ShapeHandleBottomLeft = 5,
  ShapeHandleBottomRight = 6,
  ShapeHandleLeft = 7,
  ShapeHandleTop = 8,
  ShapeHandleRight = 9,
  ShapeHandleBottom = 10,
  // Moves the whole shape; hit through the shape's own hit test, never drawn.
  ShapeHandleBody = 11,
  ShapeHandleRotation = 12,
  // A parameter of the shape's family.
  ShapeHandleAdjust = 13,
  // A vertex or end point of a line-like shape.
  ShapeHandleVertex = 14,
};

// Drag flags the shape tool adds to the pointer flags. DragConstrain keeps the box's proportions
// while resizing and turns in steps of 15 degrees; DragFromCenter resizes about the box centre
// (not together with DragConstrain).
constexpr uint32_t DragConstrain = 0x100000;
constexpr uint32_t DragFromCenter = 0x200000;

// The parameters of one shape group: its box, rotation and description.
class IShapeObject {
 public:
  virtual int32_t GetType() = 0;
  virtual IRichGroupEx* GetGroup() = 0;
  // The top-left corner of the unrotated box.
  virtual tq_point GetPosition() = 0;
  virtual void SetPosition(const tq_point& position) = 0;
  virtual tq_size GetSize() = 0;
  virtual void SetSize(const tq_size& size) = 0;
  // Degrees, in [0, 360) after SetAngle.
  virtual double GetAngle() = 0;
  virtual void SetAngle(double angle) = 0;
  virtual ISmartPtr<IStr> GetDescription() = 0;
  virtual void SetDescription(const char16_t* text) = 0;
  // Regenerates the group's children and writes the parameters into its "tqshape" properties.
  virtual bool UpdateGroup() = 0;

 protected:
  ~IShapeObject() = default;
};

// The editing side of a shape, what the group drives when it makes or reads one.
class IShapeEx {
 public:
  // Gives a new shape its defaults.
  virtual void InitNew() = 0;
  // Reads the parameters from the group's "tqshape" properties, recording nothing.
  virtual void LoadData() = 0;
  // Draws the outline under `view` (content to device) in the style's frame look and, with
  // `withGrips`, the grips of the handles.
  virtual void DrawTracking(Graphics::IDrawingContextEx* context, const tq_matrix& view,
                            Viewer::CTrackerStyle* style, IRichContentEx* content, bool withGrips) = 0;
  // The shape dragged out from p1 to p2 (content coordinates); `defaultOnClick` on the final call
  // gives a click without a drag the default size.
  virtual void SetFromPoints(const tq_point& p1, const tq_point& p2, bool defaultOnClick) = 0;
  // A device point and quadrilateral under `view`; the tolerance is in device units.
  virtual bool HitTest(const tq_matrix& view, const tq_point& point, double tolerance) = 0;
  virtual bool HitTestQuad(const tq_matrix& view, const tq_quad& quad) = 0;
  // The index of the handle under the device point, or -1.
  virtual int32_t HitTestHandle(const tq_matrix& view, const tq_point& point,
                                Viewer::CTrackerStyle* style) = 0;
  // ShapeHandleKind of the handle; 0 for an index outside the list.
  virtual int32_t GetHandleKind(int32_t index) = 0;
  // One step of a drag of the handle to the device point; `start` on pointer down. True when the
  // shape changed.
  virtual bool TrackHandle(int32_t index, const tq_matrix& view, const tq_point& point, uint32_t flags,
                           bool start) = 0;
  // Assigns the item's old (undo) or new value; false for a kind the shape does not know.
  virtual bool ApplyUndoItem(CShapeUndoParam* item, bool undo) = 0;

 protected:
  ~IShapeEx() = default;
};

// Where a shape's setters, and the parts it owns (an arrow head), record their changes.
class IUndoShapeHelper {
 public:
  // The operation pushed for the next change, or null when nothing records.
  virtual CUndoShape* BeginUndo() = 0;

 protected:
  ~IUndoShapeHelper() = default;
};

// The shape of a type code bound to the group, or null for a code that has no shape class yet
// (or without a group).
IShapeObject* ShapeFactory(IRichGroupEx* group, int32_t shapeType);
// Whether the factory makes a shape for the code.
bool IsShapeTypeBuilt(int32_t shapeType);
// The editing side of a shape the factory made.
IShapeEx* GetShapeEx(IShapeObject* shape);

}  // namespace Content
}  // namespace TQ
