#include "engine/content/shapes/shape_params.h"

#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace Content {

double ReadShapeNumber(PDF::IRawProps* props, const char16_t* key, double fallback) {
  if (!props || props->GetKind(key) != PDF::RawPropNumber) return fallback;
  const double value = props->GetNumber(key);
  return std::isfinite(value) ? value : fallback;
}

double ReadUnclampedShapeNumber(PDF::IRawProps* props, const char16_t* key, double fallback) {
  const double value = ReadShapeNumber(props, key, fallback);
  return std::fabs(value) <= kMaxShapeCoordinate ? value : fallback;
}

void WriteShapeFlag(PDF::IRawProps* props, const char16_t* key, bool value) {
  if (value)
    props->SetBoolean(key, true);
  else
    props->Remove(key);
}

bool ReadShapeFlag(PDF::IRawProps* props, const char16_t* key) {
  return props && props->GetKind(key) == PDF::RawPropBoolean && props->GetBoolean(key);
}

}  // namespace Content
}  // namespace TQ
