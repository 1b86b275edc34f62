#pragma once
// Lists of points that runtime classes hand out (TQ.UWP.Graphics.PointsArray over a plain engine
// point list).

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/points_array.h"

namespace TQ::Graphics {
class IPointsArray;
}

namespace TQ::UWP::Graphics::Impl {

// The engine list belongs to the object that handed it out; the wrapper holds that owner (one
// counted reference) so that the list stays valid as long as the wrapper lives.
class CPointsArray {
 public:
  // A null list raises ErrorInvalidParam.
  CPointsArray(::TQ::Graphics::IPointsArray* points, IRefObject* owner);
  ~CPointsArray();

  uint32_t GetCount() const;
  // ErrorOutOfRange at or past Count.
  tq_point GetPoint(uint32_t index);
  void SetPoint(uint32_t index, const tq_point& p);
  // Before `index`; Count appends; past Count raises ErrorOutOfRange.
  void InsertPoint(uint32_t index, const tq_point& p);
  void RemovePoint(uint32_t index);

 private:
  ::TQ::Graphics::IPointsArray* m_points;
  ISmartPtr<IRefObject> m_owner;
};

// A list of two points that the wrapper owns, for the boundary sweep.
Platform::CRuntimePtr<PointsArray> SamplePointsArray();

}  // namespace TQ::UWP::Graphics::Impl
