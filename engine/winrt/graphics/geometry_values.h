#pragma once
// The public geometry values (generated from the class list into tq/uwp/graphics/values.h) and
// their copies into and out of the engine's geometry records, field by field (the engine matrix's
// service pointer stays behind).

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "tq/uwp/graphics/values.h"

namespace TQ::UWP::Graphics {

inline ::TQ::tq_point ToEngine(const tq_point& p) {
  ::TQ::tq_point r{};
  r.x = p.x, r.y = p.y;
  return r;
}
inline tq_point FromEngine(const ::TQ::tq_point& p) { return {p.x, p.y}; }

inline ::TQ::tq_rect ToEngine(const tq_rect& r) {
  ::TQ::tq_rect o{};
  o.x = r.x, o.y = r.y, o.width = r.width, o.height = r.height;
  return o;
}
inline tq_rect FromEngine(const ::TQ::tq_rect& r) { return {r.x, r.y, r.width, r.height}; }

inline ::TQ::tq_quad ToEngine(const tq_quad& q) {
  ::TQ::tq_quad o{};
  o.p[0] = ToEngine(q.p1), o.p[1] = ToEngine(q.p2), o.p[2] = ToEngine(q.p3), o.p[3] = ToEngine(q.p4);
  return o;
}
inline tq_quad FromEngine(const ::TQ::tq_quad& q) {
  return {FromEngine(q.p[0]), FromEngine(q.p[1]), FromEngine(q.p[2]), FromEngine(q.p[3])};
}

inline ::TQ::tq_matrix ToEngine(const tq_matrix& m) { return ::TQ::tq_matrix(m.a, m.b, m.c, m.d, m.e, m.f); }
inline tq_matrix FromEngine(const ::TQ::tq_matrix& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

}  // namespace TQ::UWP::Graphics
