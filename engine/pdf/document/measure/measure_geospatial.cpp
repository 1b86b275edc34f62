/*
 * Reads and edits the entries of a geospatial measure directly in its dictionary, and maps local
 * points to positions through a model fitted to the paired points. The point lists are flat number
 * arrays, so point i sits at elements 2i and 2i+1, and each edit has to keep both halves together.
 * Two results are cached: the records derived from a coordinate system, and the fitted model of
 * the paired points. Edits through the methods here mark these caches as stale, and the next
 * request derives them again. A provider created by the measure uses both when it computes values.
 */
#include "engine/pdf/document/measure/measure_geospatial.h"

#include <cmath>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/measure/map_projections.h"
#include "engine/pdf/document/measure/measure_providers.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// A missing array, an index past the end and an element that is not a number all read as 0, so
// incomplete arrays give zeros instead of errors.
double NumberAt(IArray* array, uint32_t index) {
  INumeric* number = array && index < array->GetCount() ? array->GetNumericAt(index) : nullptr;
  return number ? number->GetReal() : 0;
}

// With create set, the new array is stored under the key while still empty and the callers fill it
// afterwards. Without it the result may be null.
IArray* ArrayEntry(IDictionary* dictionary, const char* key, bool create) {
  IArray* array = dictionary->GetArray(key);
  if (array || !create) return array;
  array = dictionary->GetObjectFactory()->CreateArray(false);
  dictionary->Set(key, array);
  return array;
}

// The count is in array elements, not points: to make room in front of point 3 the callers pass 6.
// A longer array is left as it is.
void PadWithZeros(IArray* array, uint32_t count, IObjectFactory* factory) {
  while (array->GetCount() < count) array->Insert(MakeNumber(factory, 0), array->GetCount());
}

// The unit names of the three "PDU" elements, by code.
constexpr const char* kLinearUnits[] = {"M", "KM", "FT", "USFT", "MI", "NM"};
// The order of the names must follow the codes of DisplayUnitKind, because SetDisplayUnitAt takes
// entry code - 1: area code 2 gives "HA".
constexpr const char* kAreaUnits[] = {"SQM", "HA", "SQKM", "SQFT", "A", "SQMI"};
constexpr const char* kAngleUnits[] = {"DEG", "GRD"};
// What an element that is missing reads as, once "PDU" is written.
constexpr const char* kDefaultUnits[] = {"M", "SQM", "DEG"};

// Decides by the first letter, and looks further only for 'M', where "M" is code 1, "MI" is code 5
// and other names are no unit. The name must not be empty, since its first character is read
// unchecked; DisplayUnitAt sees to that.
int32_t LinearUnitOf(std::string_view name) {
  switch (name[0]) {
    case 'F':
      return DisplayUnitFT;
    case 'K':
      return DisplayUnitKM;
    case 'M':
      if (name.size() == 1) return DisplayUnitM;
      return name[1] == 'I' ? DisplayUnitMI : DisplayUnitNone;
    case 'N':
      return DisplayUnitNM;
    case 'U':
      return DisplayUnitUSFT;
    default:
      return DisplayUnitNone;
  }
}

// The names that start with 'S' differ from the third letter on. "SQM" and "SQMI" share that
// letter too, so the length and then the fourth letter tell them apart. Needs a name that is not
// empty.
int32_t AreaUnitOf(std::string_view name) {
  switch (name[0]) {
    case 'A':
      return DisplayUnitA;
    case 'H':
      return DisplayUnitHA;
    case 'S':
      if (name.size() < 3) return DisplayUnitNone;
      if (name[2] == 'F') return DisplayUnitSQFT;
      if (name[2] == 'K') return DisplayUnitSQKM;
      if (name[2] == 'M') {
        if (name.size() == 3) return DisplayUnitSQM;
        if (name[3] == 'I') return DisplayUnitSQMI;
      }
      return DisplayUnitNone;
    default:
      return DisplayUnitNone;
  }
}

// Builds a separate dictionary with the target's factory, so later edits of the copy do not reach
// the source system. Only the three entries named here are carried over, and a missing one stays
// missing.
IDictionary* CopyCoordSystem(IDictionary* source, IObjectFactory* factory) {
  IDictionary* copy = factory->CreateDictionary(nullptr, false);
  if (IName* type = source->GetName("Type"))
    copy->Set("Type", factory->CreateName(type->GetValue(), true, false));
  if (INumeric* epsg = source->GetNumeric("EPSG")) copy->Set("EPSG", factory->CreateInteger(epsg->GetUInt()));
  if (IString* wkt = source->GetString("WKT"))
    copy->Set("WKT", factory->CreateString(wkt->GetValue(), true, false));
  return copy;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Coordinate systems

bool CGeoCoordSystem::IsProjected() { return HasName(GetDictionary(), "Type", "PROJCS"); }

void CGeoCoordSystem::SetProjected(bool projected) {
  // A dictionary without "Type" already counts as geographic, so setting false on it writes
  // nothing.
  if (projected == IsProjected()) return;
  GetDictionary()->Set(
      "Type", GetDictionary()->GetObjectFactory()->CreateName(projected ? "PROJCS" : "GEOGCS", true, false));
  m_recordsRead = false;
}

uint32_t CGeoCoordSystem::GetEPSG() {
  INumeric* code = GetDictionary()->GetNumeric("EPSG");
  // 0 stands for a missing code.
  return code ? code->GetUInt() : 0;
}

void CGeoCoordSystem::SetEPSG(uint32_t code) {
  GetDictionary()->Set("EPSG", GetDictionary()->GetObjectFactory()->CreateInteger(code));
  m_recordsRead = false;
}

ISmartPtr<IStr> CGeoCoordSystem::GetWKT() {
  IString* wkt = GetDictionary()->GetString("WKT");
  return wkt ? wkt->GetText() : nullptr;
}

// Null removes the entry. The cached records are dropped in either case, because they may have
// been derived from the old text.
void CGeoCoordSystem::SetWKT(const char16_t* text) {
  m_recordsRead = false;
  if (!text) {
    if (GetDictionary()->Get("WKT")) GetDictionary()->Remove("WKT");
    return;
  }
  GetDictionary()->Set("WKT", GetDictionary()->GetObjectFactory()->CreateTextString(text, false));
}

// Derives the records on the first request and then keeps them. Only the setters of this class
// drop them, so a change to "EPSG" or "WKT" has to go through those. The reference points into
// this object, which the caller must keep alive while using it.
const GeoSystemRecords& CGeoCoordSystem::GetRecords() {
  if (!m_recordsRead) {
    IString* wkt = GetDictionary()->GetString("WKT");
    m_records =
        DeriveGeoSystemRecords(GetEPSG(), wkt ? std::string_view(wkt->GetValue()) : std::string_view());
    m_recordsRead = true;
  }
  return m_records;
}

ISmartPtr<CGeoCoordSystem> GetOrCreateGeoCoordSystem(IDictionary* system) {
  return GetOrCreateDocObject<CGeoCoordSystem>(system);
}

// ---------------------------------------------------------------------------------------------
// Paired points

CGeoPoints::CGeoPoints(IDictionary* measure) : m_measure(measure) { InitKrigingModel(m_model); }

IArray* CGeoPoints::Local(bool create) { return ArrayEntry(m_measure, "LPTS", create); }
IArray* CGeoPoints::Geographic(bool create) { return ArrayEntry(m_measure, "GPTS", create); }

// The geographic list alone decides the count, and an odd number at its end is ignored: 7 numbers
// make 3 points. The local list may be shorter or longer than this.
uint32_t CGeoPoints::GetCount() {
  IArray* geographic = Geographic(false);
  return geographic ? geographic->GetCount() / 2 : 0;
}

void CGeoPoints::CheckIndex(uint32_t index) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
}

void CGeoPoints::GetPoint(uint32_t index, tq_point& point) {
  CheckIndex(index);
  IArray* local = Local(false);
  point = tq_point(0, 0);
  // A point whose local pair is missing or incomplete reads as (0, 0). The 64-bit product keeps
  // the comparison from wrapping for a very large index.
  if (!local || local->GetCount() < 2 * static_cast<uint64_t>(index) + 2) return;
  point = tq_point(NumberAt(local, 2 * index), NumberAt(local, 2 * index + 1));
}

// The local list may be shorter than the geographic one, so the pair is replaced, completed or
// appended. With 3 numbers present, point 1 replaces element 2 and appends its y; point 3 first
// pads the list to 6 numbers and then adds x and y as elements 6 and 7.
void CGeoPoints::SetPoint(uint32_t index, const tq_point& point) {
  CheckIndex(index);
  const double values[] = {point.x, point.y};
  RequireFinite(values, 2);
  IArray* local = Local(true);
  IObjectFactory* factory = m_measure->GetObjectFactory();
  if (local->GetCount() > 2 * index) {
    local->SetAt(2 * index, MakeNumber(factory, point.x));
    if (local->GetCount() > 2 * index + 1) {
      local->SetAt(2 * index + 1, MakeNumber(factory, point.y));
    } else {
      local->Insert(MakeNumber(factory, point.y), local->GetCount());
    }
  } else {
    PadWithZeros(local, 2 * index, factory);
    local->Insert(MakeNumber(factory, point.x), local->GetCount());
    local->Insert(MakeNumber(factory, point.y), local->GetCount());
  }
  m_changed = true;
}

// Both lists grow by one pair at the same place, so the pairs behind it stay matched. The checks
// come before the first write, so a bad index or coordinate leaves the dictionary as it was.
void CGeoPoints::InsertPoint(uint32_t index, const tq_point& point) {
  const uint32_t count = GetCount();
  if (index > count) ThrowEngineError(ErrorOutOfRange);
  const double values[] = {point.x, point.y};
  RequireFinite(values, 2);
  IObjectFactory* factory = m_measure->GetObjectFactory();
  double latitude = 0, longitude = 0;
  if (count > 0) {
    // The new point borrows the position of the point it pushes back, or of the last point when
    // appended; callers then set the real one. It is read before the lists change, while the index
    // still names the old point. In an empty list the position is (0, 0).
    const uint32_t from = index < count ? index : count - 1;
    latitude = GetLatitude(from);
    longitude = GetLongitude(from);
  }
  IArray* local = Local(true);
  PadWithZeros(local, 2 * index, factory);
  // Inserting y first and then x at the same index leaves x in front of y. Longitude and latitude
  // below follow the same pattern, so latitude ends up first.
  local->Insert(MakeNumber(factory, point.y), 2 * index);
  local->Insert(MakeNumber(factory, point.x), 2 * index);
  IArray* geographic = Geographic(true);
  geographic->Insert(MakeNumber(factory, longitude), 2 * index);
  geographic->Insert(MakeNumber(factory, latitude), 2 * index);
  m_changed = true;
}

void CGeoPoints::RemovePoint(uint32_t index) {
  CheckIndex(index);
  m_changed = true;
  // Removing the only point takes both entries out of the dictionary instead of leaving empty
  // arrays behind.
  if (GetCount() < 2) {
    m_measure->Remove("GPTS");
    if (m_measure->Get("LPTS")) m_measure->Remove("LPTS");
    return;
  }
  IArray* geographic = Geographic(false);
  // The higher element goes first, because removing the lower one would shift its partner down.
  geographic->RemoveAt(2 * index + 1);
  geographic->RemoveAt(2 * index);
  if (IArray* local = Local(false)) {
    // A short local list may hold both numbers of the pair, only x, or neither, so each removal
    // has its own check.
    if (local->GetCount() > 2 * index + 1) local->RemoveAt(2 * index + 1);
    if (local->GetCount() > 2 * index) local->RemoveAt(2 * index);
  }
}

double CGeoPoints::GetLatitude(uint32_t index) {
  CheckIndex(index);
  return NumberAt(Geographic(false), 2 * index);
}

double CGeoPoints::GetLongitude(uint32_t index) {
  CheckIndex(index);
  return NumberAt(Geographic(false), 2 * index + 1);
}

void CGeoPoints::SetLatitude(uint32_t index, double latitude) {
  CheckIndex(index);
  RequireFinite(latitude);
  // The index check has already shown that the array exists and holds this pair, so neither needs
  // testing again.
  Geographic(false)->SetAt(2 * index, MakeNumber(m_measure->GetObjectFactory(), latitude));
  m_changed = true;
}

void CGeoPoints::SetLongitude(uint32_t index, double longitude) {
  CheckIndex(index);
  RequireFinite(longitude);
  Geographic(false)->SetAt(2 * index + 1, MakeNumber(m_measure->GetObjectFactory(), longitude));
  m_changed = true;
}

// Setting the fit already in use keeps the model; a real change only marks it, and the work waits
// for the next interpolation.
void CGeoPoints::SetFit(GeoFitKind fit) {
  if (fit != GeoFitAffine && fit != GeoFitKriging) ThrowEngineError(ErrorInvalidParam);
  if (fit == m_fit) return;
  m_fit = fit;
  m_changed = true;
}

// Reads the pairs into m_controls and m_positions and fits the model to them. The positions are
// stored as x longitude, y latitude, the reverse of the order in "GPTS": the numbers 50, 8 become
// the point (8, 50). Without a plane these degrees are fitted directly; with one they are
// projected first.
void CGeoPoints::Rebuild(const GeoSystemRecords* plane) {
  const uint32_t count = GetCount();
  m_controls.resize(count);
  m_positions.resize(count);
  IArray* localPoints = Local(false);
  IArray* geographicPoints = Geographic(false);
  for (uint32_t i = 0; i < count; ++i) {
    m_controls[i] = tq_point(0, 0);
    if (localPoints && localPoints->GetCount() >= 2 * i + 2)
      m_controls[i] = tq_point(NumberAt(localPoints, 2 * i), NumberAt(localPoints, 2 * i + 1));
    m_positions[i] = tq_point(NumberAt(geographicPoints, 2 * i + 1), NumberAt(geographicPoints, 2 * i));
  }
  if (plane) {
    // "GPTS" hold latitudes and longitudes in every system; a projected one projects them.
    std::unique_ptr<IMapProj> projection =
        CreateMapProjection(plane->ellipsoid, plane->projection, plane->projectionKind);
    if (!projection) ThrowEngineError(ErrorInvalidUse);
    for (tq_point& position : m_positions) {
      if (!std::isfinite(position.x) || !std::isfinite(position.y)) ThrowEngineError(ErrorInvalidFormat);
      // Starting from NaN means that a projection that leaves its result unwritten is caught by
      // the check below like one that gives no finite result.
      tq_point projected(std::nan(""), std::nan(""));
      projection->Forward(position, projected);
      if (!std::isfinite(projected.x) || !std::isfinite(projected.y)) ThrowEngineError(ErrorInvalidFormat);
      position = projected;
    }
  }
  // The affine fit is tried only when chosen. When it is not chosen, or FitAffine reports failure,
  // the kriging model is built, and m_affine records which of the two Interpolate has to apply.
  m_affine = m_fit == GeoFitAffine && FitAffine(m_controls, m_positions, m_affineFit);
  if (!m_affine) BuildKrigingSystem(m_model, m_controls, m_positions);
  m_plane = plane ? std::optional<GeoSystemRecords>(*plane) : std::nullopt;
  m_changed = false;
}

// The limit is checked before Rebuild sizes anything by the count. One model is kept at a time, so
// calls that alternate between degrees and a plane, or between two planes, rebuild it every time.
// The two vectors must be different objects, because the output is overwritten before the input is
// read. Without control points each result is (0, 0).
void CGeoPoints::Interpolate(const GeoSystemRecords* plane, const std::vector<tq_point>& local,
                             std::vector<tq_point>& out) {
  if (GetCount() > kMaxControlPoints) ThrowEngineError(ErrorInvalidFormat);
  // An absent plane matches only a model built in degrees; a given one must equal the stored
  // records, so a changed coordinate system leads to a new fit.
  const bool samePlane = plane ? m_plane && *m_plane == *plane : !m_plane;
  if (m_changed || !samePlane) Rebuild(plane);
  out.assign(local.size(), tq_point(0, 0));
  if (m_controls.empty()) return;
  for (size_t i = 0; i < local.size(); ++i) {
    out[i] = m_affine ? ApplyAffine(m_affineFit, local[i])
                      : InterpolatePoint(m_model, m_controls, m_positions, local[i]);
  }
}

void CGeoPoints::Interpolate(const std::vector<tq_point>& local, std::vector<tq_point>& geographic) {
  Interpolate(nullptr, local, geographic);
}

void CGeoPoints::InterpolateProjected(const GeoSystemRecords& system, const std::vector<tq_point>& local,
                                      std::vector<tq_point>& projected) {
  Interpolate(&system, local, projected);
}

// ---------------------------------------------------------------------------------------------
// The measure

CMeasureGeospatial::CMeasureGeospatial(IDictionary* measure, IMeasureBBox* owner)
    : CDocObjectT(measure), m_owner(owner) {}

// Created once and kept, because the fitted model and the chosen fit live in this object. The
// measure keeps ownership of the returned pointer.
CGeoPoints* CMeasureGeospatial::GetPoints() {
  if (!m_points) m_points = std::make_unique<CGeoPoints>(GetDictionary());
  return m_points.get();
}

// The element selects the table, since the codes overlap: 2 is kilometres for element 0, hectares
// for element 1 and "GRD" for element 2. A missing, empty or unknown name reads as no unit.
int32_t CMeasureGeospatial::DisplayUnitAt(uint32_t element) {
  IArray* units = GetDictionary()->GetArray("PDU");
  IName* name = units && element < units->GetCount() ? units->GetNameAt(element) : nullptr;
  if (!name || name->GetValue().empty()) return DisplayUnitNone;
  const std::string_view text(name->GetValue());
  switch (element) {
    case 0:
      return LinearUnitOf(text);
    case 1:
      return AreaUnitOf(text);
    default:
      return text[0] == 'D' ? DisplayUnitDEG : text[0] == 'G' ? DisplayUnitGRD : DisplayUnitNone;
  }
}

void CMeasureGeospatial::SetDisplayUnitAt(uint32_t element, int32_t code) {
  if (code == DisplayUnitNone) ThrowEngineError(ErrorInvalidParam);
  const char* name = nullptr;
  if (element == 0 && code >= 1 && code <= 6) name = kLinearUnits[code - 1];
  if (element == 1 && code >= 1 && code <= 6) name = kAreaUnits[code - 1];
  if (element == 2 && code >= 1 && code <= 2) name = kAngleUnits[code - 1];
  // Leaving before the array is requested means that an unknown code does not create "PDU" as a
  // side effect.
  if (!name) return;
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IArray* units = ArrayEntry(GetDictionary(), "PDU", true);
  // "PDU" always holds all three units: readers take a short array as no units at all.
  while (units->GetCount() < 3) {
    // The current count picks the default for the next free place. Setting "GRD" without a "PDU"
    // first writes "M", "SQM", "DEG" and then replaces the third.
    units->Insert(factory->CreateName(kDefaultUnits[units->GetCount()], true, false), units->GetCount());
  }
  IName* current = units->GetNameAt(element);
  if (current && current->GetValue() == name) return;
  units->SetAt(element, factory->CreateName(name, true, false));
}

// The projected flag matters only when a system is created; an existing one is returned with the
// type it has. Without create a missing system gives null and the dictionary stays untouched.
ISmartPtr<CGeoCoordSystem> CMeasureGeospatial::CoordSystem(const char* key, bool create, bool projected) {
  if (IDictionary* system = GetDictionary()->GetDictionary(key)) return GetOrCreateGeoCoordSystem(system);
  if (!create) return nullptr;
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IDictionary* system = factory->CreateDictionary(nullptr, false);
  system->Set("Type", factory->CreateName(projected ? "PROJCS" : "GEOGCS", true, false));
  GetDictionary()->Set(key, factory->CreateReference(system));
  return GetOrCreateGeoCoordSystem(system);
}

uint32_t CMeasureGeospatial::GetCount() {
  IArray* bounds = GetDictionary()->GetArray("Bounds");
  return bounds ? bounds->GetCount() / 2 : 0;
}

void CMeasureGeospatial::GetPoint(uint32_t index, tq_point& point) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  IArray* bounds = GetDictionary()->GetArray("Bounds");
  point = tq_point(NumberAt(bounds, 2 * index), NumberAt(bounds, 2 * index + 1));
}

void CMeasureGeospatial::SetPoint(uint32_t index, const tq_point& point) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  const double values[] = {point.x, point.y};
  RequireFinite(values, 2);
  IArray* bounds = GetDictionary()->GetArray("Bounds");
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  // An index below the count means that both elements exist, so no padding is needed, unlike with
  // the local points.
  bounds->SetAt(2 * index, MakeNumber(factory, point.x));
  bounds->SetAt(2 * index + 1, MakeNumber(factory, point.y));
}

// The region plays no part in the fit and is read from the dictionary at each use, so the edits of
// this list leave the change flag of the paired points alone. An index equal to the count appends.
void CMeasureGeospatial::InsertPoint(uint32_t index, const tq_point& point) {
  if (index > GetCount()) ThrowEngineError(ErrorOutOfRange);
  const double values[] = {point.x, point.y};
  RequireFinite(values, 2);
  IArray* bounds = ArrayEntry(GetDictionary(), "Bounds", true);
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  bounds->Insert(MakeNumber(factory, point.y), 2 * index);
  bounds->Insert(MakeNumber(factory, point.x), 2 * index);
}

// Removing the last point leaves an empty array, which the provider treats as no restriction.
void CMeasureGeospatial::RemovePoint(uint32_t index) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  IArray* bounds = GetDictionary()->GetArray("Bounds");
  bounds->RemoveAt(2 * index + 1);
  bounds->RemoveAt(2 * index);
}

// Entries present here replace those of the target; an entry missing here leaves the target's own
// in place. Everything is created anew with the target's factory, so the two measures share no
// arrays.
void CMeasureGeospatial::CopyTo(IMeasure* target) {
  if (!target || target->GetMeasureType() != MeasureKindGeospatial) ThrowEngineError(ErrorInvalidParam);
  auto* other = dynamic_cast<CMeasureGeospatial*>(target);
  // The type number comes from an interface that other classes may implement, so the cast is
  // checked as well before the dictionary is reached.
  if (!other) ThrowEngineError(ErrorInvalidParam);
  IDictionary* from = GetDictionary();
  IDictionary* to = other->GetDictionary();
  IObjectFactory* factory = to->GetObjectFactory();
  for (const char* key : {"GPTS", "LPTS", "Bounds"}) {
    IArray* source = from->GetArray(key);
    if (!source) continue;
    IArray* copy = factory->CreateArray(false);
    for (uint32_t i = 0; i < source->GetCount(); ++i)
      copy->Insert(MakeNumber(factory, NumberAt(source, i)), i);
    to->Set(key, copy);
  }
  if (IArray* units = from->GetArray("PDU")) {
    IArray* copy = factory->CreateArray(false);
    for (uint32_t i = 0; i < units->GetCount(); ++i) {
      IName* name = units->GetNameAt(i);
      copy->Insert(
          factory->CreateName(name ? std::string_view(name->GetValue()) : std::string_view(), true, false),
          i);
    }
    to->Set("PDU", copy);
  }
  for (const char* key : {"GCS", "DCS"}) {
    if (IDictionary* system = from->GetDictionary(key)) to->Set(key, CopyCoordSystem(system, factory));
  }
  // The arrays were written past the target's point object, which would otherwise go on using a
  // model fitted to its old points.
  other->GetPoints()->SetChanged();
}

std::unique_ptr<IMeasureProvider> CMeasureGeospatial::CreateProvider() {
  return std::make_unique<CGeospatialProvider>(this);
}

}  // namespace PDF
}  // namespace TQ
