#pragma once
// Geospatial measures ("Subtype" "GEO"): local points in the unit square of the owner's rectangle
// paired with geographic positions ("LPTS", "GPTS"), the region where the mapping holds
// ("Bounds"), the geographic and display coordinate systems ("GCS", "DCS") and the preferred
// display units ("PDU").

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/geometry/points_array.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/document/measure/geo_interpolation.h"
#include "engine/pdf/document/measure/geo_system_records.h"
#include "engine/pdf/document/measure/measure.h"

namespace TQ {
namespace PDF {

// Display units, per element of "PDU": linear, area and angle.
enum DisplayUnitKind : int32_t {
  DisplayUnitNone = 0,
  // Linear
  DisplayUnitM = 1,
  DisplayUnitKM = 2,
  DisplayUnitFT = 3,
  DisplayUnitUSFT = 4,
  DisplayUnitMI = 5,
  DisplayUnitNM = 6,
  // Area
  DisplayUnitSQM = 1,
  DisplayUnitHA = 2,
  DisplayUnitSQKM = 3,
  DisplayUnitSQFT = 4,
  DisplayUnitA = 5,
  DisplayUnitSQMI = 6,
  // Angle
  DisplayUnitDEG = 1,
  DisplayUnitGRD = 2,
};

class IGeoCoordSystem : public IRefObject {
 public:
  virtual bool IsProjected() = 0;
  virtual void SetProjected(bool projected) = 0;
  virtual uint32_t GetEPSG() = 0;
  virtual void SetEPSG(uint32_t code) = 0;
  virtual ISmartPtr<IStr> GetWKT() = 0;
  virtual void SetWKT(const char16_t* text) = 0;

 protected:
  ~IGeoCoordSystem() = default;
};

class CGeoCoordSystem final : public CDocObjectT<IGeoCoordSystem> {
 public:
  static constexpr int32_t kKind = DocObjectGeoCoordSystem;
  explicit CGeoCoordSystem(IDictionary* system) : CDocObjectT(system) {}
  int32_t GetKindTag() const override { return kKind; }

  bool IsProjected() override;
  void SetProjected(bool projected) override;
  uint32_t GetEPSG() override;
  void SetEPSG(uint32_t code) override;
  ISmartPtr<IStr> GetWKT() override;
  void SetWKT(const char16_t* text) override;

  // The ellipsoid, the projection and its kind, from "EPSG" or "WKT" as they are now.
  const GeoSystemRecords& GetRecords();

 private:
  ~CGeoCoordSystem() override = default;

  GeoSystemRecords m_records;
  bool m_recordsRead = false;
};

ISmartPtr<CGeoCoordSystem> GetOrCreateGeoCoordSystem(IDictionary* system);

class IGeoPoints : public Graphics::IPointsArray {
 public:
  virtual double GetLatitude(uint32_t index) = 0;
  virtual void SetLatitude(uint32_t index, double latitude) = 0;
  virtual double GetLongitude(uint32_t index) = 0;
  virtual void SetLongitude(uint32_t index, double longitude) = 0;

 protected:
  ~IGeoPoints() = default;
};

// How positions between the control points are found: the least-squares affine map (kriging when
// the points do not allow one), or kriging through every control point.
enum GeoFitKind : int32_t {
  GeoFitAffine = 0,
  GeoFitKriging = 1,
};

// The paired points of a measure; owned by the measure. Point i is "LPTS" 2i, 2i+1 (local x, y)
// with "GPTS" 2i, 2i+1 (latitude, longitude); the count is that of "GPTS".
class CGeoPoints final : public IGeoPoints {
 public:
  explicit CGeoPoints(IDictionary* measure);

  uint32_t GetCount() override;
  void GetPoint(uint32_t index, tq_point& point) override;
  void SetPoint(uint32_t index, const tq_point& point) override;
  void InsertPoint(uint32_t index, const tq_point& point) override;
  void RemovePoint(uint32_t index) override;
  double GetLatitude(uint32_t index) override;
  void SetLatitude(uint32_t index, double latitude) override;
  double GetLongitude(uint32_t index) override;
  void SetLongitude(uint32_t index, double longitude) override;

  // Geographic positions (x longitude, y latitude, degrees) of local points; the model is rebuilt
  // after edits. ErrorInvalidFormat for more than kMaxControlPoints control points.
  void Interpolate(const std::vector<tq_point>& local, std::vector<tq_point>& geographic);
  // The same in the plane of a projected system: the control positions are projected first and
  // the fit is made in the plane. ErrorInvalidUse when the system has no projection,
  // ErrorInvalidFormat for a control position it cannot project.
  void InterpolateProjected(const GeoSystemRecords& system, const std::vector<tq_point>& local,
                            std::vector<tq_point>& projected);

  GeoFitKind GetFit() const { return m_fit; }
  void SetFit(GeoFitKind fit);

  // Every edit sets it; the next interpolation rebuilds its model.
  void SetChanged() { m_changed = true; }

 private:
  void CheckIndex(uint32_t index);
  IArray* Local(bool create);
  IArray* Geographic(bool create);

  void Interpolate(const GeoSystemRecords* plane, const std::vector<tq_point>& local,
                   std::vector<tq_point>& out);
  void Rebuild(const GeoSystemRecords* plane);

  IDictionary* m_measure;
  bool m_changed = true;
  GeoFitKind m_fit = GeoFitAffine;
  // The plane the model was built in; none for geographic positions.
  std::optional<GeoSystemRecords> m_plane;
  bool m_affine = false;
  AffineFit m_affineFit;
  KrigingModel m_model;
  std::vector<tq_point> m_controls;
  std::vector<tq_point> m_positions;
};

class IMeasureGeospatial : public IMeasure {
 public:
  virtual Graphics::IPointsArray* GetBounds() = 0;
  virtual CGeoPoints* GetPoints() = 0;
  virtual int32_t GetLinearUnit() = 0;
  virtual void SetLinearUnit(int32_t unit) = 0;
  virtual int32_t GetAreaUnit() = 0;
  virtual void SetAreaUnit(int32_t unit) = 0;
  virtual int32_t GetAngleUnit() = 0;
  virtual void SetAngleUnit(int32_t unit) = 0;
  virtual ISmartPtr<CGeoCoordSystem> GetGCS(bool create, bool projected) = 0;
  virtual ISmartPtr<CGeoCoordSystem> GetDCS(bool create, bool projected) = 0;

 protected:
  ~IMeasureGeospatial() = default;
};

class CMeasureGeospatial final : public CDocObjectT<IMeasureGeospatial>, public Graphics::IPointsArray {
 public:
  static constexpr int32_t kKind = DocObjectMeasureGeospatial;
  CMeasureGeospatial(IDictionary* measure, IMeasureBBox* owner);
  int32_t GetKindTag() const override { return kKind; }

  int32_t GetMeasureType() override { return MeasureKindGeospatial; }
  void CopyTo(IMeasure* target) override;
  std::unique_ptr<IMeasureProvider> CreateProvider() override;

  // The "Bounds" list: this object itself.
  Graphics::IPointsArray* GetBounds() override { return this; }
  CGeoPoints* GetPoints() override;
  int32_t GetLinearUnit() override { return DisplayUnitAt(0); }
  void SetLinearUnit(int32_t unit) override { SetDisplayUnitAt(0, unit); }
  int32_t GetAreaUnit() override { return DisplayUnitAt(1); }
  void SetAreaUnit(int32_t unit) override { SetDisplayUnitAt(1, unit); }
  int32_t GetAngleUnit() override { return DisplayUnitAt(2); }
  void SetAngleUnit(int32_t unit) override { SetDisplayUnitAt(2, unit); }
  ISmartPtr<CGeoCoordSystem> GetGCS(bool create, bool projected) override {
    return CoordSystem("GCS", create, projected);
  }
  ISmartPtr<CGeoCoordSystem> GetDCS(bool create, bool projected) override {
    return CoordSystem("DCS", create, projected);
  }

  // "Bounds" as a point list (x y pairs).
  uint32_t GetCount() override;
  void GetPoint(uint32_t index, tq_point& point) override;
  void SetPoint(uint32_t index, const tq_point& point) override;
  void InsertPoint(uint32_t index, const tq_point& point) override;
  void RemovePoint(uint32_t index) override;

  IMeasureBBox* GetOwner() const { return m_owner; }

 private:
  ~CMeasureGeospatial() override = default;
  int32_t DisplayUnitAt(uint32_t element);
  // ErrorInvalidParam for code 0; codes outside the table write nothing.
  void SetDisplayUnitAt(uint32_t element, int32_t code);
  ISmartPtr<CGeoCoordSystem> CoordSystem(const char* key, bool create, bool projected);

  std::unique_ptr<CGeoPoints> m_points;
  IMeasureBBox* m_owner;
};

}  // namespace PDF
}  // namespace TQ
