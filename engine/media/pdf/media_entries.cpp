/*
 * Gives typed access to dictionary entries. Readers of single values accept a null dictionary and
 * return the fallback, null or 0 when the entry is missing, so lookups can be chained without
 * checks between them. Writers need a real dictionary: they build the new object with that
 * dictionary's own factory and replace what the key held. SubDictionary joins the two, returning
 * an existing dictionary or making one on request.
 */
#include "engine/media/pdf/media_entries.h"

#include <cmath>

#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {
namespace MediaEntries {

IDictionary* SubDictionary(IDictionary* dictionary, const char* key, bool create, bool indirect) {
  // An existing dictionary is returned however it is stored; `indirect` matters only for a new
  // one. `dictionary` must not be null, even without `create`.
  if (IDictionary* found = dictionary->GetDictionary(key)) return found;
  if (!create) return nullptr;
  IObjectFactory* factory = dictionary->GetObjectFactory();
  IDictionary* made = factory->CreateDictionary(nullptr, false);
  dictionary->Set(key, indirect ? static_cast<IObject*>(factory->CreateReference(made)) : made);
  // The dictionary itself, not the reference, so that the caller can fill it at once.
  return made;
}

uint32_t UInt(IDictionary* dictionary, const char* key, uint32_t fallback) {
  INumeric* number = dictionary ? dictionary->GetNumeric(key) : nullptr;
  return number ? number->GetUInt() : fallback;
}

double Real(IDictionary* dictionary, const char* key, double fallback) {
  INumeric* number = dictionary ? dictionary->GetNumeric(key) : nullptr;
  if (!number) return fallback;
  const double value = number->GetReal();
  // A stored infinity or NaN is treated like a missing entry.
  return std::isfinite(value) ? value : fallback;
}

bool Bool(IDictionary* dictionary, const char* key, bool fallback) {
  IBoolean* flag = dictionary ? dictionary->GetBoolean(key) : nullptr;
  return flag ? flag->GetValue() : fallback;
}

const char* Name(IDictionary* dictionary, const char* key) {
  IName* name = dictionary ? dictionary->GetName(key) : nullptr;
  // The characters belong to the name object: use or copy them before the entry is changed.
  return name ? name->GetValue().c_str() : nullptr;
}

ISmartPtr<IStr> Text(IDictionary* dictionary, const char* key) {
  IString* string = dictionary ? dictionary->GetString(key) : nullptr;
  return string ? string->GetText() : nullptr;
}

void SetInt(IDictionary* dictionary, const char* key, uint32_t value) {
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateInteger(value));
}

void SetReal(IDictionary* dictionary, const char* key, double value) {
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateNumeric(value, true, false));
}

void SetBool(IDictionary* dictionary, const char* key, bool value) {
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateBoolean(value, true, false));
}

void SetName(IDictionary* dictionary, const char* key, const char* name) {
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateName(name, true, false));
}

void SetText(IDictionary* dictionary, const char* key, const char16_t* text) {
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateTextString(text, false));
}

void SetPair(IDictionary* dictionary, const char* key, double first, double second) {
  IObjectFactory* factory = dictionary->GetObjectFactory();
  IArray* pair = factory->CreateArray(false);
  pair->Add(factory->CreateNumeric(first, true, false));
  pair->Add(factory->CreateNumeric(second, true, false));
  dictionary->Set(key, pair);
}

double ArrayNumber(IDictionary* dictionary, const char* key, uint32_t index) {
  IArray* array = dictionary ? dictionary->GetArray(key) : nullptr;
  // An index past the end, a missing array and a non-finite number all give 0, which the caller
  // can't tell from a stored 0.
  INumeric* number = array && index < array->GetCount() ? array->GetNumericAt(index) : nullptr;
  const double value = number ? number->GetReal() : 0;
  return std::isfinite(value) ? value : 0;
}

}  // namespace MediaEntries
}  // namespace PDF
}  // namespace TQ
