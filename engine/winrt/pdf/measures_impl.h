#pragma once
// The measurement data of pages and annotations: the measure dictionaries (rectilinear and
// geospatial), the measurement viewports of a page, the number-format arrays of a measure and
// their entries.
//
// Every object here is bound to the document it came from and to the part that holds its
// dictionary (the annotation or the page): once the document replaced its content or the part
// was removed, every member raises ErrorInvalidUse.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/graphics/points_array_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/values.h"

namespace TQ::PDF {
class CDoc;
class CGeoCoordSystem;
class CGeoPoints;
class CMeasureFormatter;
class CMeasureUnit;
class IMeasure;
class IMeasureProvider;
class IMeasureViewport;
}  // namespace TQ::PDF

namespace TQ::Graphics {
class IPointsArray;
}

namespace TQ::UWP::Graphics {
class IPointsArray;
}

namespace TQ::UWP::PDF {

class GeoCoordSystem;
class GeoPoints;
class GeospatialProvider;
class IMeasure;
class MeasureFormatter;
class RectilinearProvider;
class MeasureUnit;
class MeasureViewport;

// A new public object over `measure` of the class its kind calls for (rectilinear or
// geospatial); null and other kinds give null. `holder` is the annotation or page whose
// dictionary holds the measure: the object keeps it, and goes stale when it is removed.
Platform::CRuntimePtr<IMeasure> WrapMeasure(ISmartPtr<::TQ::PDF::IMeasure> measure, ::TQ::PDF::CDoc* doc,
                                            IRefObject* holder);
// The engine measure behind a public one, no reference added; null for null and for objects of
// no measure class of this library.
::TQ::PDF::IMeasure* UnwrapMeasure(IMeasure* measure);

// A viewport of `page` (the engine page, kept as holder); null gives null.
Platform::CRuntimePtr<MeasureViewport> MakeMeasureViewport(ISmartPtr<::TQ::PDF::IMeasureViewport> viewport,
                                                           ::TQ::PDF::CDoc* doc, IRefObject* page);

namespace Impl {

// The document and the holder of a measure part, checked together.
class CMeasureAnchor {
 public:
  CMeasureAnchor(::TQ::PDF::CDoc* doc, IRefObject* holder);

  // Raises ErrorInvalidUse once the document replaced its content; the anchor handed back
  // raises once the holder was removed.
  const CAnchor& Get() const;
  ::TQ::PDF::CDoc* GetDoc() const noexcept { return m_doc; }
  // A point list of an engine object that `keeper` keeps alive, as a public list; the list
  // holds this anchor so that the document stays while the list lives.
  Platform::CRuntimePtr<Graphics::IPointsArray> MakePoints(::TQ::Graphics::IPointsArray* points,
                                                           IRefObject* keeper) const;
  IRefObject* GetHolder() const noexcept { return m_holder.GetOwner(); }

 private:
  CAnchor m_document;
  CAnchor m_holder;
  ::TQ::PDF::CDoc* m_doc;
};

// What both measure kinds answer.
class CMeasureObject {
 public:
  CMeasureObject(ISmartPtr<::TQ::PDF::IMeasure> measure, ::TQ::PDF::CDoc* doc, IRefObject* holder);
  virtual ~CMeasureObject();

  const CAnchor& GetAnchor() const { return m_anchor.Get(); }
  ::TQ::PDF::IMeasure* GetMeasure() const noexcept { return m_measure.Get(); }

  int32_t GetKind();
  // Null or a target of the other kind raises ErrorInvalidParam.
  void CopyTo(IMeasure* target);

 protected:
  const CMeasureAnchor& Anchor() const { return m_anchor; }

 private:
  CMeasureAnchor m_anchor;
  ISmartPtr<::TQ::PDF::IMeasure> m_measure;
};

class CMeasureRectilinearObject : public CMeasureObject {
 public:
  using CMeasureObject::CMeasureObject;

  Platform::HString GetRatio();
  void PutRatio(const Platform::HString& value);
  double GetYToXFactor();
  void PutYToXFactor(double value);
  // (0, 0) without "O".
  Graphics::tq_point GetOrigin();
  void PutOrigin(const Graphics::tq_point& value);
  // Null for an array the measure lacks, unless asked to create it.
  Platform::CRuntimePtr<MeasureFormatter> GetXFormats(bool create);
  Platform::CRuntimePtr<MeasureFormatter> GetYFormats(bool create);
  Platform::CRuntimePtr<MeasureFormatter> GetDistanceFormats(bool create);
  Platform::CRuntimePtr<MeasureFormatter> GetAreaFormats(bool create);
  Platform::CRuntimePtr<MeasureFormatter> GetAngleFormats(bool create);
  Platform::CRuntimePtr<MeasureFormatter> GetSlopeFormats(bool create);
  Platform::CRuntimePtr<RectilinearProvider> CreateProvider();

 private:
  Platform::CRuntimePtr<MeasureFormatter> Formatter(::TQ::PDF::CMeasureFormatter* formats);
};

class CMeasureGeospatialObject : public CMeasureObject {
 public:
  using CMeasureObject::CMeasureObject;

  // The region where the registration holds, in the viewport's unit square.
  Platform::CRuntimePtr<Graphics::IPointsArray> GetBounds();
  Platform::CRuntimePtr<GeoPoints> GetPoints();
  int32_t GetLinearUnit();
  // 0 raises ErrorInvalidParam; a code outside the unit table writes nothing.
  void PutLinearUnit(int32_t value);
  int32_t GetAreaUnit();
  void PutAreaUnit(int32_t value);
  int32_t GetAngularUnit();
  void PutAngularUnit(int32_t value);
  Platform::CRuntimePtr<GeospatialProvider> CreateProvider();
  // A new system is always geographic; `projected` only matters to the engine's own callers.
  Platform::CRuntimePtr<GeoCoordSystem> GetGeographicSystem(bool create, bool projected);
  Platform::CRuntimePtr<GeoCoordSystem> GetDisplaySystem(bool create, bool projected);

 private:
  Platform::CRuntimePtr<GeoCoordSystem> System(ISmartPtr<::TQ::PDF::CGeoCoordSystem> system);
};

// The registration points of a geospatial measure: as a point list the local positions in the
// viewport's unit square ("LPTS"; inserting adds a geographic pair too, a copy of its neighbour's
// or zeros for the first, and removing the last point removes "GPTS" and "LPTS"), and their
// latitude and longitude ("GPTS"). The measure owns the engine list; the list holds the measure.
class CGeoPointsObject : public Graphics::Impl::CPointsArray {
 public:
  CGeoPointsObject(::TQ::PDF::CGeoPoints* points, ISmartPtr<::TQ::PDF::IMeasure> measure,
                   const CMeasureAnchor& anchor);
  ~CGeoPointsObject();

  const CAnchor& GetAnchor() const { return m_anchor.Get(); }

  // Indexes at or past the count raise ErrorOutOfRange.
  double GetLatitude(int32_t index);
  void SetLatitude(int32_t index, double value);
  double GetLongitude(int32_t index);
  void SetLongitude(int32_t index, double value);

 private:
  CMeasureAnchor m_anchor;
  ::TQ::PDF::CGeoPoints* m_points;
};

// A geographic ("GEOGCS") or projected ("PROJCS") coordinate system of a geospatial measure.
class CGeoCoordSystemObject {
 public:
  CGeoCoordSystemObject(ISmartPtr<::TQ::PDF::CGeoCoordSystem> system, const CMeasureAnchor& anchor);
  ~CGeoCoordSystemObject();

  const CAnchor& GetAnchor() const { return m_anchor.Get(); }

  bool GetIsProjected();
  void PutIsProjected(bool value);
  // 0 without "EPSG"; a negative code raises ErrorInvalidParam.
  int32_t GetEPSG();
  void PutEPSG(int32_t value);
  Platform::HString GetWKT();
  // Null removes "WKT".
  void PutWKT(const Platform::HString& value);

 private:
  CMeasureAnchor m_anchor;
  ISmartPtr<::TQ::PDF::CGeoCoordSystem> m_system;
};

class CMeasureViewportObject {
 public:
  CMeasureViewportObject(ISmartPtr<::TQ::PDF::IMeasureViewport> viewport, ::TQ::PDF::CDoc* doc,
                         IRefObject* page);
  ~CMeasureViewportObject();

  const CAnchor& GetAnchor() const { return m_anchor.Get(); }
  ::TQ::PDF::IMeasureViewport* GetViewport() const noexcept { return m_viewport.Get(); }

  Platform::HString GetName();
  // Null is written as the empty text.
  void PutName(const Platform::HString& value);
  // All zero without "BBox".
  Graphics::tq_rect GetBBox();
  // A width or height of 0 raises ErrorInvalidParam.
  void PutBBox(const Graphics::tq_rect& value);
  Platform::CRuntimePtr<IMeasure> GetMeasure(bool create, int32_t type);

 private:
  CMeasureAnchor m_anchor;
  ISmartPtr<::TQ::PDF::IMeasureViewport> m_viewport;
};

// One number-format array of a measure, which makes and keeps the engine formatter: the object
// holds the measure so that the formatter lives as long as it does.
class CMeasureFormatterObject {
 public:
  CMeasureFormatterObject(::TQ::PDF::CMeasureFormatter* formats, ISmartPtr<::TQ::PDF::IMeasure> measure,
                          const CMeasureAnchor& anchor);
  ~CMeasureFormatterObject();

  const CAnchor& GetAnchor() const { return m_anchor.Get(); }

  int32_t GetCount();
  // At or past the count (a negative index too) ErrorOutOfRange; null for an entry that is no
  // dictionary.
  Platform::CRuntimePtr<MeasureUnit> GetAt(int32_t index);
  // A null label raises ErrorInvalidParam.
  Platform::CRuntimePtr<MeasureUnit> Add(const Platform::HString& label, double factor);
  void RemoveAt(int32_t index);

 private:
  CMeasureAnchor m_anchor;
  ISmartPtr<::TQ::PDF::IMeasure> m_measure;
  ::TQ::PDF::CMeasureFormatter* m_formats;
};

class CMeasureUnitObject {
 public:
  CMeasureUnitObject(ISmartPtr<::TQ::PDF::CMeasureUnit> unit, const CMeasureAnchor& anchor);
  ~CMeasureUnitObject();

  const CAnchor& GetAnchor() const { return m_anchor.Get(); }

  Platform::HString GetLabel();
  // Null raises ErrorInvalidParam.
  void PutLabel(const Platform::HString& value);
  double GetFactor();
  void PutFactor(double value);
  int32_t GetFormat();
  void PutFormat(int32_t value);
  // Decimal places in decimal style (a "D" outside 1 to 10^6 reads as 2), the denominator in
  // fraction style, 0 when rounding or truncating.
  int32_t GetPrecision();
  // 0, a negative value and more than 6 decimal places raise ErrorInvalidParam; a rounding
  // style ErrorInvalidUse.
  void PutPrecision(int32_t value);
  bool GetNoTrailingZeros();
  void PutNoTrailingZeros(bool value);
  Platform::HString GetDecimalSeparator();
  // Null removes the entry.
  void PutDecimalSeparator(const Platform::HString& value);
  Platform::HString GetThousandsSeparator();
  void PutThousandsSeparator(const Platform::HString& value);
  Platform::HString GetPrefixText();
  void PutPrefixText(const Platform::HString& value);
  Platform::HString GetSuffixText();
  void PutSuffixText(const Platform::HString& value);

 private:
  CMeasureAnchor m_anchor;
  ISmartPtr<::TQ::PDF::CMeasureUnit> m_unit;
};

// Measures a list of page points with the scale and number formats of its measure, which it
// holds.
class CMeasureProviderObject {
 public:
  CMeasureProviderObject(std::unique_ptr<::TQ::PDF::IMeasureProvider> provider,
                         ISmartPtr<::TQ::PDF::IMeasure> measure, const CMeasureAnchor& anchor);
  ~CMeasureProviderObject();

  const CAnchor& GetAnchor() const { return m_anchor.Get(); }

  bool CanMeasure(int32_t kind);
  // A kind the provider does not know or too few points raise ErrorInvalidUse.
  double Measure(int32_t kind);
  void ClearPoints();
  bool CanFormat(int32_t kind);
  // The value in the measure's units and number formats; null when the kind has no formats.
  Platform::HString FormatValue(int32_t kind, double value);
  uint32_t GetCount();
  Graphics::tq_point GetPoint(uint32_t index);
  void SetPoint(uint32_t index, const Graphics::tq_point& p);
  void InsertPoint(uint32_t index, const Graphics::tq_point& p);
  void RemovePoint(uint32_t index);

 private:
  CMeasureAnchor m_anchor;
  ISmartPtr<::TQ::PDF::IMeasure> m_measure;
  std::unique_ptr<::TQ::PDF::IMeasureProvider> m_provider;
};

// The provider of a geospatial measure: points in page space, kept normalised to the viewport.
class CGeospatialProviderObject : public CMeasureProviderObject {
 public:
  using CMeasureProviderObject::CMeasureProviderObject;

  // The engine converts no point: always false, with (0, 0).
  bool TryConvertPoint(const Graphics::tq_point& point, Graphics::tq_point& result);
};

// Objects over a measure of a new document of their own, for the boundary sweep.
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleMeasureRectilinear();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleMeasureGeospatial();
Platform::CRuntimePtr<MeasureViewport> SampleMeasureViewport();
Platform::CRuntimePtr<MeasureFormatter> SampleMeasureFormatter();
Platform::CRuntimePtr<MeasureUnit> SampleMeasureUnit();
Platform::CRuntimePtr<RectilinearProvider> SampleRectilinearProvider();
Platform::CRuntimePtr<GeospatialProvider> SampleGeospatialProvider();
Platform::CRuntimePtr<GeoPoints> SampleGeoPoints();
Platform::CRuntimePtr<GeoCoordSystem> SampleGeoCoordSystem();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
