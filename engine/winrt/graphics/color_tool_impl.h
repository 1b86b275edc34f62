#pragma once
// The colour tool: converts public colour values between colour kinds and the platform colour,
// through the engine's colour service.

#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "tq/uwp/graphics/color.h"

namespace TQ::Graphics {
class IColor;
}

namespace TQ::UWP {
class tq_color;
}

namespace TQ::UWP::Graphics::Impl {

class CColor {
 public:
  // `service` belongs to the application's factory and outlives every tool.
  explicit CColor(::TQ::Graphics::IColor* service) : m_service(service) {}

  // Writes `source` converted to the kind of `target` into `target` (kind 0 stays as it is).
  // Null for either raises ErrorInvalidParam.
  void Convert(tq_color* source, tq_color* target);
  void FromWindowsColor(const Platform::Color& color, tq_color* target);
  Platform::Color ToWindowsColor(tq_color* color);

 private:
  ::TQ::Graphics::IColor* m_service;
};

// The application factory's tool, for the boundary sweep (a tool of its own).
Platform::CRuntimePtr<Color> SampleColor();

}  // namespace TQ::UWP::Graphics::Impl
