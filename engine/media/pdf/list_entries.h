#pragma once
// The arrays of element dictionaries that 3D views, scenes and rich-media contents keep (views,
// measurements, configurations, instances ...): finding an element, the one after it, appending
// a new one and removing one, the array going with its last element.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

class IArray;
class IDictionary;

namespace ListEntries {

// The dictionary of a document object, or null for null and for other objects.
IDictionary* DocDictionary(IRefObject* object);
// The position of `element` in `array`; -1 when it is not there or either is null.
int64_t IndexOf(IArray* array, IDictionary* element);
// 0 for no element, else the position after it, past the elements that repeat one before them;
// an element not in `array` raises ErrorInvalidParam.
uint32_t NextIndex(IArray* array, IDictionary* after);
// A new empty dictionary appended to the array under `key` (made when missing), stored by
// reference (`indirect`) or in place.
IDictionary* Append(IDictionary* owner, const char* key, bool indirect);
// Null removes the whole array; an element is removed from it, and the array when it held only
// that element; an element not found raises ErrorInvalidParam.
void Remove(IDictionary* owner, const char* key, IRefObject* element);

}  // namespace ListEntries
}  // namespace PDF
}  // namespace TQ
