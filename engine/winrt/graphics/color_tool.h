#pragma once
// The colour tool: converts public colour values between colour kinds and the platform colour,
// through the engine's colour service.

#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ::Graphics {
class IColor;
}

namespace TQ::UWP {
class tq_color;
}

namespace TQ::UWP::Graphics {

class Color final : public Platform::CRtObject {
 public:
  // `service` belongs to the application's factory and outlives every tool. Tools live as long
  // as the factory that hands them out: they leave the count of live objects.
  explicit Color(::TQ::Graphics::IColor* service) : m_service(service) { LeaveLiveCount(); }

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Graphics.Color"; }

  // Writes `source` converted to the kind of `target` into `target` (kind 0 stays as it is).
  // Null for either raises ErrorInvalidParam.
  void Convert(tq_color* source, tq_color* target);
  void FromWindowsColor(Platform::Color color, tq_color* target);
  Platform::Color ToWindowsColor(tq_color* color);

 private:
  ::TQ::Graphics::IColor* m_service;
};

}  // namespace TQ::UWP::Graphics
