#include "engine/content/shapes/shape_params.h"

#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace Content {

double ReadShapeNumber(PDF::IRawProps* props, const char16_t* key, double fallback) {
  if (!props || props->GetKind(key) != PDF::RawPropNumber) return fallback;
  const double value = props->GetNumber(key);
  return std::isfinite(value) ? value : fallback;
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

bool ReadShapePoint(PDF::IRawProps* props, const char16_t* key, tq_point& point) {
  if (!props || props->GetKind(key) != PDF::RawPropDictionary) return false;
  ISmartPtr<PDF::IRawProps> block = props->GetChild(key);
  if (!block || block->GetKind(u"x") != PDF::RawPropNumber || block->GetKind(u"y") != PDF::RawPropNumber)
    return false;
  const double x = block->GetNumber(u"x"), y = block->GetNumber(u"y");
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  point = LimitShapePoint({x, y});
  return true;
}

void WriteShapePoint(PDF::IRawProps* props, const char16_t* key, const tq_point& point) {
  if (props->GetKind(key) != PDF::RawPropDictionary) props->CreateChild(key, true);
  ISmartPtr<PDF::IRawProps> block = props->GetChild(key);
  if (!block) return;
  block->SetNumber(u"x", point.x);
  block->SetNumber(u"y", point.y);
}

}  // namespace Content
}  // namespace TQ
