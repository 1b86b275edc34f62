#pragma once
// The shape interfaces every shape class implements, and the factory that makes the shape of a
// type code for a rich group.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"

namespace TQ {
class IStr;
template <class T>
class ISmartPtr;
namespace Content {

class IRichGroupEx;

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

 protected:
  ~IShapeEx() = default;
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
