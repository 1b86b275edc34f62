#pragma once
// The engine's stateless colour service: converts a colour record between grey, RGB, RGBA and
// CMYK, each with byte or float components.

#include "engine/foundation/records/color_record.h"

namespace TQ::Graphics {

class IColor {
 public:
  // Writes the components of target's model (the caller sets target's tag) for the colour of
  // source. An unknown tag on either side, or RGBA to CMYK, raises ErrorInvalidParam (target may
  // then be partly written). Float components are not clamped; float to byte is value x 255
  // limited to 0..255 and truncated, NaN giving 0.
  virtual void Convert(const ColorRecord& source, ColorRecord& target) = 0;

 protected:
  ~IColor() = default;
};

class CColor final : public IColor {
 public:
  void Convert(const ColorRecord& source, ColorRecord& target) override;
};

}  // namespace TQ::Graphics
