/*
 * Reads and writes the text, number and sub-dictionary entries behind the map coordinate views,
 * and wraps a dictionary in its view object. Most accessors declared in the header come down to
 * the four entry helpers here. The sub-dictionary getters go through SubDictionary and pass its
 * result to the matching GetOrCreate function, so a caller walks from reference system to datum,
 * and from there to ellipsoid or shift.
 */
#include "engine/pdf/document/measure/coord_ref_system.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace OGC {

using PDF::IDictionary;
using PDF::IObjectFactory;

namespace {

// The dictionary under `key` (null when absent or of another type), or with `create` a new
// indirect one in its place.
IDictionary* SubDictionary(IDictionary* dictionary, const char* key, bool create) {
  // This path makes no write, so looking for a sub-dictionary never adds one.
  if (!create) return dictionary->GetDictionary(key);
  IObjectFactory* factory = dictionary->GetObjectFactory();
  IDictionary* made = factory->CreateDictionary(nullptr, false);
  // The old entry is not looked at: a second call with `create` puts another empty dictionary in
  // place of the first.
  dictionary->Set(key, factory->CreateReference(made));
  return made;
}

}  // namespace

ISmartPtr<IStr> GetTextEntry(IDictionary* dictionary, const char* key) {
  PDF::IString* text = dictionary->GetString(key);
  return text ? text->GetText() : nullptr;
}

void SetTextEntry(IDictionary* dictionary, const char* key, const char16_t* text) {
  // Thrown before the Set, so a refused null leaves the old entry as it was. An empty string
  // passes.
  if (!text) ThrowEngineError(ErrorInvalidParam);
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateTextString(text, false));
}

double GetNumberEntry(IDictionary* dictionary, const char* key) {
  PDF::INumeric* number = dictionary->GetNumeric(key);
  return number ? number->GetReal() : 0;
}

void SetNumberEntry(IDictionary* dictionary, const char* key, double value) {
  // PDF numbers have no form for NaN or infinity, so the value is checked before a number object
  // is made.
  PDF::RequireFinite(value);
  dictionary->Set(key, PDF::MakeNumber(dictionary->GetObjectFactory(), value));
}

ISmartPtr<CGeodeticDatum> CCoordRefSystem::GetDatum(bool create) {
  return GetOrCreateGeodeticDatum(SubDictionary(GetDictionary(), "Datum", create));
}

uint32_t CCoordRefSystem::GetZone() {
  PDF::INumeric* zone = GetDictionary()->GetNumeric("Zone");
  return zone ? zone->GetUInt() : 0;
}

void CCoordRefSystem::SetZone(uint32_t zone) {
  // An unsigned integer is always finite, so this needs no check like the one in SetNumberEntry.
  GetDictionary()->Set("Zone", GetDictionary()->GetObjectFactory()->CreateInteger(zone));
}

ISmartPtr<CEllipsoid> CGeodeticDatum::GetEllipsoid(bool create) {
  return GetOrCreateEllipsoid(SubDictionary(GetDictionary(), "Ellipsoid", create));
}

ISmartPtr<CWGS84Shift> CGeodeticDatum::GetToWGS84(bool create) {
  return GetOrCreateWGS84Shift(SubDictionary(GetDictionary(), "ToWGS84", create));
}

ISmartPtr<CCoordRefSystem> GetOrCreateCoordRefSystem(IDictionary* dictionary) {
  return PDF::GetOrCreateDocObject<CCoordRefSystem>(dictionary);
}
ISmartPtr<CGeodeticDatum> GetOrCreateGeodeticDatum(IDictionary* dictionary) {
  return PDF::GetOrCreateDocObject<CGeodeticDatum>(dictionary);
}
ISmartPtr<CEllipsoid> GetOrCreateEllipsoid(IDictionary* dictionary) {
  return PDF::GetOrCreateDocObject<CEllipsoid>(dictionary);
}
ISmartPtr<CWGS84Shift> GetOrCreateWGS84Shift(IDictionary* dictionary) {
  return PDF::GetOrCreateDocObject<CWGS84Shift>(dictionary);
}

}  // namespace OGC
}  // namespace TQ
