#include "engine/pdf/content/resources/blend_mode.h"

#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

constexpr std::string_view kNormal = "Normal";

// The mode of one name: itself when known, else Normal (empty when it is no name).
std::string_view KnownMode(IObject* name) {
  if (!name || name->GetType() != ObjectName) return {};
  static constexpr std::string_view kModes[] = {
      "Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",    "ColorDodge", "ColorBurn",
      "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",    "Saturation", "Color",      "Luminosity",
  };
  const AString& value = static_cast<IName*>(name)->GetValue();
  const std::string_view text(value.c_str(), value.size());
  for (const std::string_view mode : kModes) {
    if (mode == text) return mode;
  }
  return kNormal;
}

}  // namespace

bool ReadBlendMode(IObject* entry, std::string_view& mode) {
  if (!entry) return false;
  if (entry->GetType() == ObjectName) {
    mode = KnownMode(entry);
    return true;
  }
  if (entry->GetType() != ObjectArray) return false;
  auto* list = static_cast<IArray*>(entry);
  mode = kNormal;
  for (uint32_t i = 0; i < list->GetCount(); ++i) {
    IObject* element = list->GetResolvedAt(i);
    if (!element || element->GetType() != ObjectName) continue;
    const std::string_view name(static_cast<IName*>(element)->GetValue().c_str(),
                                static_cast<IName*>(element)->GetValue().size());
    if (KnownMode(element) == name || name == "Compatible") {
      mode = KnownMode(element);
      break;
    }
  }
  return true;
}

}  // namespace PDF
}  // namespace TQ
