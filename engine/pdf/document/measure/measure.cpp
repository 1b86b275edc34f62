/*
 * Hands out the measure object that belongs to a measure dictionary. An object already attached is
 * returned as it is, and the requested kind and owner then play no part. Otherwise kind 0 lets the
 * "Subtype" decide, while kinds 1 and 2 pick the class themselves.
 */
#include "engine/pdf/document/measure/measure.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/measure/measure_geospatial.h"
#include "engine/pdf/document/measure/measure_rectilinear.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// The measure already attached to the dictionary, of either kind; ErrorInvalidFormat when the
// dictionary carries an object of another kind (a file that uses one dictionary in two roles).
IMeasure* AttachedMeasure(IDictionary* dictionary) {
  IRefObject* attached = dictionary->GetDocObject();
  if (!attached) return nullptr;
  auto* tagged = dynamic_cast<IDocObjectKind*>(attached);
  // The tag is compared before the typed lookup, so the object is not handed back as a class it
  // does not have.
  const int32_t kind = tagged ? tagged->GetKindTag() : 0;
  if (kind == CMeasureRectilinear::kKind) return GetAttachedObject<CMeasureRectilinear>(dictionary);
  if (kind == CMeasureGeospatial::kKind) return GetAttachedObject<CMeasureGeospatial>(dictionary);
  ThrowEngineError(ErrorInvalidFormat);
}

}  // namespace

IMeasure* CreateMeasureObject(IDictionary* dictionary, IMeasureBBox* owner, int32_t kind) {
  if (!dictionary) return nullptr;
  if (IMeasure* attached = AttachedMeasure(dictionary)) return attached;
  if (kind == MeasureKindFromSubtype) {
    // A missing or unknown "Subtype" gives a rectilinear measure here, and no "Subtype" is
    // written.
    if (HasName(dictionary, "Subtype", "GEO")) return new CMeasureGeospatial(dictionary, owner);
    return new CMeasureRectilinear(dictionary, owner);
  }
  if (kind != MeasureKindRectilinear && kind != MeasureKindGeospatial) return nullptr;
  // An existing "Subtype" is left alone even when it names the other kind; the class of the new
  // object follows the argument.
  if (!dictionary->Get("Subtype")) {
    dictionary->Set("Subtype", dictionary->GetObjectFactory()->CreateName(
                                   kind == MeasureKindRectilinear ? "RL" : "GEO", true, false));
  }
  if (kind == MeasureKindRectilinear) return new CMeasureRectilinear(dictionary, owner);
  return new CMeasureGeospatial(dictionary, owner);
}

IMeasure* GetMeasureObject(IDictionary* dictionary, IMeasureBBox* owner, int32_t kind) {
  return CreateMeasureObject(dictionary, owner, kind);
}

}  // namespace PDF
}  // namespace TQ
