#pragma once
// Lists of points that runtime classes hand out: the interface every such list follows and the
// class over a plain engine point list.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "platform/rt/rt_object.h"

namespace TQ::Graphics {
class IPointsArray;
}

namespace TQ::UWP::Graphics {

class IPointsArray : public Platform::IRuntimeObject {
 public:
  virtual uint32_t GetCount() = 0;
  // ErrorOutOfRange at or past Count.
  virtual tq_point GetPoint(uint32_t index) = 0;
  virtual void SetPoint(uint32_t index, tq_point p) = 0;
  // Before `index`; Count appends; past Count raises ErrorOutOfRange.
  virtual void InsertPoint(uint32_t index, tq_point p) = 0;
  virtual void RemovePoint(uint32_t index) = 0;

 protected:
  ~IPointsArray() = default;
};

// The engine list belongs to the object that handed it out; the wrapper holds that owner (one
// counted reference) so that the list stays valid as long as the wrapper lives.
class PointsArray final : public Platform::TRtObject<IPointsArray> {
 public:
  PointsArray(::TQ::Graphics::IPointsArray* points, IRefObject* owner);
  ~PointsArray() override;

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Graphics.PointsArray"; }

  uint32_t GetCount() override;
  tq_point GetPoint(uint32_t index) override;
  void SetPoint(uint32_t index, tq_point p) override;
  void InsertPoint(uint32_t index, tq_point p) override;
  void RemovePoint(uint32_t index) override;

 private:
  ::TQ::Graphics::IPointsArray* m_points;
  ISmartPtr<IRefObject> m_owner;
};

}  // namespace TQ::UWP::Graphics
