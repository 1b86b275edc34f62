/*
 * Reads and writes shape parameters in a property block and places the handles of box figures. The
 * readers check the kind of an entry before fetching its value and accept null props, so a damaged
 * or missing entry ends in a fallback or false; the writers need a valid block.
 */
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
  // An oversized value is dropped for the fallback, not clamped to the limit.
  return std::fabs(value) <= kMaxShapeCoordinate ? value : fallback;
}

// Removing the key is enough for false, since ReadShapeFlag reads a missing key as false.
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
  // Assigned only after both coordinates passed, so a failed read never leaves half a point.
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

void PlaceEdgeHandles(tq_vector<ShapeHandle>& handles, const tq_rect& r, double rotationDistance) {
  const double L = r.x, T = r.y, R = r.x + r.width, B = r.y + r.height;
  // The zeros are edge middles only for a rectangle centred on the origin. With x -50, y -20,
  // width 100, height 40 and distance 15, the rotation grip lands at (0, -35) and the right handle
  // at (50, 0).
  const ShapeHandle edges[6] = {{{0, 0}, ShapeHandleBody},  {{0, T - rotationDistance}, ShapeHandleRotation},
                                {{L, 0}, ShapeHandleLeft},  {{0, T}, ShapeHandleTop},
                                {{R, 0}, ShapeHandleRight}, {{0, B}, ShapeHandleBottom}};
  if (handles.size() < 6) handles.resize(6);
  std::copy(edges, edges + 6, handles.begin());
}

}  // namespace Content
}  // namespace TQ
