/*
 * Converts between PDF corner arrays and rectangles with an origin and extents, and edits
 * dictionaries without going through their own Set and Remove. The quiet functions change the
 * dictionary's entries directly, then do the follow-up by hand: a container value is linked to its
 * new parent, and the dictionary is flagged as modified.
 */
#include "engine/pdf/document/properties/document_values.h"

#include <cmath>

#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

double FiniteElement(IArray* array, uint32_t index) {
  if (index >= array->GetCount()) return 0;
  INumeric* number = array->GetNumericAt(index);
  if (!number) return 0;
  const double value = number->GetReal();
  return std::isfinite(value) ? value : 0;
}

}  // namespace

tq_rect ReadRectArray(IArray* array) {
  if (!array) return tq_rect{0, 0, 0, 0};
  const double x1 = FiniteElement(array, 0);
  const double y1 = FiniteElement(array, 1);
  const double x2 = FiniteElement(array, 2);
  const double y2 = FiniteElement(array, 3);
  tq_rect rect{x1, y1, x2 - x1, y2 - y1};
  // Two finite values can still differ by more than a double holds.
  if (!std::isfinite(rect.width)) rect.width = 0;
  // With y1 = -1e308 and y2 = 1e308 the difference is infinite, so the height becomes 0 while y
  // stays at -1e308.
  if (!std::isfinite(rect.height)) rect.height = 0;
  // The array [100 200 50 80] arrives here as origin (100, 200) with extents -50 and -120, and
  // leaves as origin (50, 80), 50 by 120.
  rect.Normalize();
  return rect;
}

INumeric* MakeNumber(IObjectFactory* factory, double value) {
  return factory->CreateNumeric(value, true, false);
}

IArray* MakeRectArray(IObjectFactory* factory, const tq_rect& rect) {
  IArray* array = factory->CreateArray(false);
  const double values[4] = {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
  for (double value : values) array->Add(MakeNumber(factory, value));
  return array;
}

bool HasName(IDictEntries* dictionary, std::string_view key, std::string_view name) {
  if (!dictionary) return false;
  IName* value = dictionary->GetName(key);
  return value && value->GetValue() == name;
}

void MarkObjectModified(IObject* object) {
  if (object) object->SetFlags(static_cast<uint8_t>(object->GetFlags() | FlagModified));
}

// The value must not be null, since its type is read to tell containers, which need a parent, from
// plain values.
void QuietSet(IDictionary* dictionary, std::string_view key, IObject* value) {
  dictionary->GetEntries()->Set(key, value);
  if (value->GetType() == ObjectArray) {
    static_cast<IArray*>(value)->SetParent(dictionary);
  } else if (value->GetType() == ObjectDictionary || value->GetType() == ObjectStream) {
    static_cast<IDictionary*>(value)->SetParent(dictionary);
  }
  MarkObjectModified(dictionary);
}

void QuietRemove(IDictionary* dictionary, std::string_view key) {
  if (dictionary->GetEntries()->Remove(key)) MarkObjectModified(dictionary);
}

}  // namespace PDF
}  // namespace TQ
