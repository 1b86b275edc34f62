/*
 * Defines the record types that carry one drawing entity from its group codes to the importer.
 * Values arrive through the three setters of IEntity, picked by value type and group code, and are
 * read back as public fields. GetKind tells which EntityT a record is, and the importer casts on
 * that number alone, so the two must agree. Kinds without a specialization share the plain
 * template and keep just the fields of CEntityBase.
 */
#pragma once
// The entity records of a drawing's ENTITIES section: one counted record per entity, holding the
// group values kept for its kind. Setters ignore the codes a kind does not keep.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace DXF {

// Kind numbers, in the order of the entity names.
enum EntityKind : int32_t {
  // These values index kKindNames, the maker table and the importer's byKind counters, so a new
  // kind needs its name at the same position.
  Kind3DFace = 0,
  Kind3DSolid,
  KindACADProxy,
  KindArc,
  KindAttDef,
  KindAttrib,
  KindBody,
  KindCircle,
  KindDimension,
  KindEllipse,
  KindHatch,
  KindHelix,
  KindImage,
  KindInsert,
  KindLeader,
  KindLight,
  KindLine,
  KindLWPolyline,
  KindMesh,
  KindMLine,
  KindMLeaderStyle,
  KindMLeader,
  KindMText,
  KindOLEFrame,
  KindOLE2Frame,
  KindPoint,
  KindPolyline,
  KindRay,
  KindRegion,
  KindSection,
  KindSeqEnd,
  KindShape,
  KindSolid,
  KindSpline,
  KindSun,
  KindSurface,
  KindTable,
  KindText,
  KindTolerance,
  KindTrace,
  KindUnderlay,
  KindVertex,
  KindViewport,
  KindWipeout,
  KindXLine,
  // Not a kind but the number of kinds, used as the size of those tables and as the upper bound in
  // range checks.
  KindCount
};

// The entity name written after group code 0 for a kind; null outside the table.
const char* EntityKindName(int32_t kind);
// The kind of an entity name (exact, case-sensitive), or -1.
int32_t EntityKindOf(const char* name, size_t length);

class IEntity : public IRefObject {
 public:
  virtual int32_t GetKind() const = 0;
  virtual void SetString(int32_t code, const std::string& text) = 0;
  virtual void SetReal(int32_t code, double value) = 0;
  virtual void SetInt(int32_t code, int32_t value) = 0;

 protected:
  // Protected, so that a record cannot be deleted through an IEntity pointer; its reference count
  // ends it.
  ~IEntity() = default;
};

struct Point3 {
  double x = 0, y = 0, z = 0;
};

// The fields every kind keeps: extrusion direction (210, 220, 230) and point (10, 20, 30).
class CEntityBase : public CRefCounter<IEntity> {
 public:
  // Text and integers are ignored unless a kind overrides these setters, so they may be called
  // with any code.
  void SetString(int32_t, const std::string&) override {}
  void SetReal(int32_t code, double value) override;
  void SetInt(int32_t, int32_t) override {}

  // The default direction 0, 0, 1 means an unmirrored plane; the importer mirrors x when it finds
  // 0, 0, -1.
  Point3 extrusion{0, 0, 1};
  Point3 point;
};

template <int32_t Kind>
class EntityT : public CEntityBase {
 public:
  int32_t GetKind() const override { return Kind; }
};

// An arc about the inherited point. The angles are in degrees, as the importer multiplies them by
// pi / 180, and the arc runs from startAngle to endAngle with increasing angle, so 350 to 10 spans
// 20 degrees.
template <>
class EntityT<KindArc> : public CEntityBase {
 public:
  int32_t GetKind() const override { return KindArc; }
  void SetReal(int32_t code, double value) override;
  double radius = 0, startAngle = 0, endAngle = 0;
};

template <>
class EntityT<KindCircle> : public CEntityBase {
 public:
  int32_t GetKind() const override { return KindCircle; }
  void SetReal(int32_t code, double value) override;
  double radius = 0;
};

template <>
class EntityT<KindLine> : public CEntityBase {
 public:
  int32_t GetKind() const override { return KindLine; }
  void SetReal(int32_t code, double value) override;
  Point3 end;
};

// The bulge belongs to the segment from this vertex to the next: 0 is a straight line, otherwise
// it is the tangent of a quarter of the arc's included angle, so 1 is a half circle.
template <>
class EntityT<KindVertex> : public CEntityBase {
 public:
  int32_t GetKind() const override { return KindVertex; }
  void SetReal(int32_t code, double value) override;
  double bulge = 0;
};

// Polyline flags (70): bit 1 closes the outline.
template <>
class EntityT<KindPolyline> : public CEntityBase {
 public:
  int32_t GetKind() const override { return KindPolyline; }
  void SetInt(int32_t code, int32_t value) override {
    if (code == 70) flags = value;
  }
  int32_t flags = 0;
};

// Holds its vertices itself, one entry per vertex in x, y and bulge, where POLYLINE leaves them to
// the VERTEX records that follow it. Codes 10 and 20 therefore fill the lists and not the
// inherited point. Bit 1 of flags closes the outline.
template <>
class EntityT<KindLWPolyline> : public CEntityBase {
 public:
  int32_t GetKind() const override { return KindLWPolyline; }
  void SetReal(int32_t code, double value) override;
  void SetInt(int32_t code, int32_t value) override {
    if (code == 70) flags = value;
  }
  std::vector<double> x, y, bulge;
  int32_t flags = 0;
};

// The defaults stand for groups the drawing leaves out: unit scale, no rotation, and a single row
// and column.
template <>
class EntityT<KindInsert> : public CEntityBase {
 public:
  int32_t GetKind() const override { return KindInsert; }
  void SetString(int32_t code, const std::string& text) override {
    if (code == 2) blockName = text;
  }
  void SetReal(int32_t code, double value) override;
  void SetInt(int32_t code, int32_t value) override;
  std::string blockName;
  Point3 scale{1, 1, 1};
  double rotation = 0;
  int32_t columns = 1, rows = 1;
  double columnSpacing = 0, rowSpacing = 0;
};

using _3DFaceEntity = EntityT<Kind3DFace>;
using _3DSolidEntity = EntityT<Kind3DSolid>;
using ACADProxyEntity = EntityT<KindACADProxy>;
using ArcEntity = EntityT<KindArc>;
using AttDefEntity = EntityT<KindAttDef>;
using AttribEntity = EntityT<KindAttrib>;
using BodyEntity = EntityT<KindBody>;
using CircleEntity = EntityT<KindCircle>;
using DimensionEntity = EntityT<KindDimension>;
using EllipseEntity = EntityT<KindEllipse>;
using HatchEntity = EntityT<KindHatch>;
using HelixEntity = EntityT<KindHelix>;
using ImageEntity = EntityT<KindImage>;
using InsertEntity = EntityT<KindInsert>;
using LeaderEntity = EntityT<KindLeader>;
using LightEntity = EntityT<KindLight>;
using LineEntity = EntityT<KindLine>;
using LWPolylineEntity = EntityT<KindLWPolyline>;
using MeshEntity = EntityT<KindMesh>;
using MLineEntity = EntityT<KindMLine>;
using MLeaderStyleEntity = EntityT<KindMLeaderStyle>;
using MLeaderEntity = EntityT<KindMLeader>;
using MTextEntity = EntityT<KindMText>;
using OLEFrameEntity = EntityT<KindOLEFrame>;
using OLE2FrameEntity = EntityT<KindOLE2Frame>;
using PointEntity = EntityT<KindPoint>;
using PolylineEntity = EntityT<KindPolyline>;
using RayEntity = EntityT<KindRay>;
using RegionEntity = EntityT<KindRegion>;
using SectionEntity = EntityT<KindSection>;
using SeqEndEntity = EntityT<KindSeqEnd>;
using ShapeEntity = EntityT<KindShape>;
using SolidEntity = EntityT<KindSolid>;
using SplineEntity = EntityT<KindSpline>;
using SunEntity = EntityT<KindSun>;
using SurfaceEntity = EntityT<KindSurface>;
using TableEntity = EntityT<KindTable>;
using TextEntity = EntityT<KindText>;
using ToleranceEntity = EntityT<KindTolerance>;
using TraceEntity = EntityT<KindTrace>;
using UnderlayEntity = EntityT<KindUnderlay>;
using VertexEntity = EntityT<KindVertex>;
using ViewportEntity = EntityT<KindViewport>;
using WipeoutEntity = EntityT<KindWipeout>;
using XLineEntity = EntityT<KindXLine>;

// A new record of the kind (one reference for the caller), or null for a number outside the table.
ISmartPtr<IEntity> CreateEntity(int32_t kind);

}  // namespace DXF
}  // namespace TQ
