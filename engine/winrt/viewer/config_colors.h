#pragma once
// Colours of the viewer's settings as they cross to applications: the settings keep 8-bit RGB,
// so a colour read back is opaque and a colour given loses its alpha.

#include "engine/foundation/records/color_record.h"
#include "platform/rt/values.h"

namespace TQ::UWP::Viewer {

inline Platform::Color ColorFromRecord(const ColorRecord& record) {
  ColorRecord rgb{};
  ColorToRGBBytes(rgb, &record);
  return Platform::Color{255, rgb.data[0], rgb.data[1], rgb.data[2]};
}

inline ColorRecord RecordFromColor(Platform::Color color) {
  ColorRecord record{};
  record.tag = ColorTagRGB8;
  record.data[0] = color.R;
  record.data[1] = color.G;
  record.data[2] = color.B;
  return record;
}

}  // namespace TQ::UWP::Viewer
