/*
 * Maps entity names to kind numbers, kind numbers to new records, and group values to the fields
 * of those records. A name goes through EntityKindOf to a number, and CreateEntity turns that
 * number into the matching EntityT. The SetReal overrides then take one group at a time: each
 * handles the codes of its own kind and passes the others to CEntityBase, which keeps the point
 * and the extrusion and drops the rest.
 */
#include "engine/vector/dxf/dxf_entity.h"

#include <cstring>
#include <utility>

namespace TQ {
namespace DXF {

namespace {

// Indexed by EntityKind, so the order must follow the enum. A kind added there without a name here
// leaves a null last entry, on which EntityKindOf would call strlen.
constexpr const char* kKindNames[KindCount] = {
    "3DFACE",    "3DSOLID",  "ACAD_PROXY_ENTITY",
    "ARC",       "ATTDEF",   "ATTRIB",
    "BODY",      "CIRCLE",   "DIMENSION",
    "ELLIPSE",   "HATCH",    "HELIX",
    "IMAGE",     "INSERT",   "LEADER",
    "LIGHT",     "LINE",     "LWPOLYLINE",
    "MESH",      "MLINE",    "MLEADERSTYLE",
    "MLEADER",   "MTEXT",    "OLEFRAME",
    "OLE2FRAME", "POINT",    "POLYLINE",
    "RAY",       "REGION",   "SECTION",
    "SEQEND",    "SHAPE",    "SOLID",
    "SPLINE",    "SUN",      "SURFACE",
    "TABLE",     "TEXT",     "TOLERANCE",
    "TRACE",     "UNDERLAY", "VERTEX",
    "VIEWPORT",  "WIPEOUT",  "XLINE",
};

template <int32_t K>
ISmartPtr<IEntity> Make() {
  return ISmartPtr<IEntity>::Adopt(new EntityT<K>());
}

// Expands to one Make function per number in the sequence, so kMakers[kind] builds EntityT<kind>
// from a run-time number. It does not check kind; CreateEntity does that first.
template <int32_t... K>
ISmartPtr<IEntity> MakeOf(int32_t kind, std::integer_sequence<int32_t, K...>) {
  using Maker = ISmartPtr<IEntity> (*)();
  static constexpr Maker kMakers[] = {&Make<K>...};
  return kMakers[kind]();
}

}  // namespace

const char* EntityKindName(int32_t kind) {
  return kind >= 0 && kind < KindCount ? kKindNames[kind] : nullptr;
}

int32_t EntityKindOf(const char* name, size_t length) {
  for (int32_t kind = 0; kind < KindCount; ++kind) {
    const char* candidate = kKindNames[kind];
    // The length is compared first, so name need not end in a zero byte, and MLEADER does not
    // match the start of MLEADERSTYLE.
    if (std::strlen(candidate) == length && std::memcmp(candidate, name, length) == 0) return kind;
  }
  return -1;
}

ISmartPtr<IEntity> CreateEntity(int32_t kind) {
  if (kind < 0 || kind >= KindCount) return nullptr;
  return MakeOf(kind, std::make_integer_sequence<int32_t, KindCount>());
}

void CEntityBase::SetReal(int32_t code, double value) {
  switch (code) {
    case 10:
      point.x = value;
      break;
    case 20:
      point.y = value;
      break;
    case 30:
      point.z = value;
      break;
    case 210:
      extrusion.x = value;
      break;
    case 220:
      extrusion.y = value;
      break;
    case 230:
      extrusion.z = value;
      break;
    default:
      break;
  }
}

void EntityT<KindArc>::SetReal(int32_t code, double value) {
  switch (code) {
    case 40:
      radius = value;
      break;
    case 50:
      startAngle = value;
      break;
    case 51:
      endAngle = value;
      break;
    default:
      CEntityBase::SetReal(code, value);
      break;
  }
}

void EntityT<KindCircle>::SetReal(int32_t code, double value) {
  if (code == 40) {
    radius = value;
  } else {
    CEntityBase::SetReal(code, value);
  }
}

void EntityT<KindLine>::SetReal(int32_t code, double value) {
  switch (code) {
    case 11:
      end.x = value;
      break;
    case 21:
      end.y = value;
      break;
    case 31:
      end.z = value;
      break;
    default:
      CEntityBase::SetReal(code, value);
      break;
  }
}

void EntityT<KindVertex>::SetReal(int32_t code, double value) {
  if (code == 42) {
    bulge = value;
  } else {
    CEntityBase::SetReal(code, value);
  }
}

void EntityT<KindLWPolyline>::SetReal(int32_t code, double value) {
  // Every vertex has a bulge: the last 42 after its coordinates, else 0.
  auto append = [&](std::vector<double>& list) {
    // With the groups 10, 20, 42 = 1, 10, 20 the list of bulges goes [0], [0], [1], [1, 0], [1,
    // 0]: whichever coordinate comes first adds the 0, and its partner finds it there.
    list.push_back(value);
    if (bulge.size() < list.size()) bulge.push_back(0);
  };
  switch (code) {
    case 10:
      append(x);
      break;
    case 20:
      append(y);
      break;
    case 30:
      point.z = value;
      break;
    case 42:
      // A 42 ahead of all coordinates is kept and becomes the first vertex's bulge, because append
      // then finds the list long enough.
      if (bulge.empty()) {
        bulge.push_back(value);
      } else {
        bulge.back() = value;
      }
      break;
    default:
      CEntityBase::SetReal(code, value);
      break;
  }
}

void EntityT<KindInsert>::SetReal(int32_t code, double value) {
  switch (code) {
    case 41:
      scale.x = value;
      break;
    case 42:
      scale.y = value;
      break;
    case 43:
      scale.z = value;
      break;
    case 44:
      columnSpacing = value;
      break;
    case 45:
      rowSpacing = value;
      break;
    case 50:
      rotation = value;
      break;
    default:
      CEntityBase::SetReal(code, value);
      break;
  }
}

void EntityT<KindInsert>::SetInt(int32_t code, int32_t value) {
  if (code == 70) columns = value;
  if (code == 71) rows = value;
}

}  // namespace DXF
}  // namespace TQ
