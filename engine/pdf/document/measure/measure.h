#pragma once
// What every measure shares: the owner's rectangle a measure asks for, the measure interface of
// rectilinear and geospatial measures, the providers that turn picked points into values, and the
// factory that gives a "Measure" dictionary its measure object.

#include <cstdint>
#include <memory>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/geometry/points_array.h"

namespace TQ {
namespace PDF {

class IDictionary;

// How a measure is chosen: from the dictionary's "Subtype", or as a given kind.
enum MeasureKind : int32_t {
  MeasureKindFromSubtype = 0,
  MeasureKindRectilinear = 1,
  MeasureKindGeospatial = 2,
};

// The values a provider computes from its points.
enum MeasureValueKind : int32_t {
  MeasureValueX = 1,
  MeasureValueY = 2,
  MeasureValueDistance = 3,
  MeasureValuePath = 4,
  MeasureValueArea = 5,
  MeasureValueAngle = 6,
  MeasureValueSlope = 7,
  MeasureValueDirection = 8,
  MeasureValueLatitude = 9,
  MeasureValueLongitude = 10,
};

// The rectangle of the object that owns a measure (a viewport, a measuring annotation).
class IMeasureBBox {
 public:
  // False when the owner has no rectangle.
  virtual bool GetBBox(tq_rect& rect) = 0;

 protected:
  ~IMeasureBBox() = default;
};

// A list of points measured with a measure. Plain objects, owned by whoever created them.
class IMeasureProvider : public Graphics::IPointsArray {
 public:
  virtual ~IMeasureProvider() = default;
  virtual bool HasEnoughPoints(int32_t kind) = 0;
  // ErrorInvalidUse for a kind the measure does not support or too few points.
  virtual double GetValue(int32_t kind) = 0;
  virtual void Clear() = 0;
  virtual bool CanFormat(int32_t kind) = 0;
  // The value as the measure's number formats write it.
  virtual ISmartPtr<IStr> Format(int32_t kind, double& value) = 0;
};

class IMeasure : public IRefObject {
 public:
  // 1 rectilinear, 2 geospatial.
  virtual int32_t GetMeasureType() = 0;
  // Copies this measure's entries into `target`, a measure of the same kind (ErrorInvalidParam
  // otherwise).
  virtual void CopyTo(IMeasure* target) = 0;
  virtual std::unique_ptr<IMeasureProvider> CreateProvider() = 0;

 protected:
  ~IMeasure() = default;
};

// The measure object attached to `dictionary`, created on first use: geospatial for "Subtype"
// "GEO" or kind 2, rectilinear otherwise (see the kinds). A missing "Subtype" is written for a
// given kind. The owner is remembered, not counted: it outlives its measure. No reference is
// added; null for a null dictionary or a kind other than 0, 1 and 2.
IMeasure* CreateMeasureObject(IDictionary* dictionary, IMeasureBBox* owner, int32_t kind);
IMeasure* GetMeasureObject(IDictionary* dictionary, IMeasureBBox* owner, int32_t kind);

}  // namespace PDF
}  // namespace TQ
