/*
 * Finds, adds and removes dictionaries in an array stored under a key of an owner dictionary.
 * Elements are matched by identity, not by content, and a lookup yields the first place, which
 * NextIndex and Remove rely on. Remove takes a document object and reduces it to its dictionary
 * first.
 */
#include "engine/media/pdf/list_entries.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {
namespace ListEntries {

IDictionary* DocDictionary(IRefObject* object) {
  auto* document = dynamic_cast<IDocObject*>(object);
  return document ? document->GetDictionary() : nullptr;
}

int64_t IndexOf(IArray* array, IDictionary* element) {
  if (!array || !element) return -1;
  const uint32_t count = array->GetCount();
  for (uint32_t i = 0; i < count; ++i)
    if (array->GetDictionaryAt(i) == element) return i;
  return -1;
}

uint32_t NextIndex(IArray* array, IDictionary* after) {
  if (!after) return 0;
  const int64_t index = IndexOf(array, after);
  if (index < 0) ThrowEngineError(ErrorInvalidParam);
  // An element is found again at its first place: one that the array repeats is passed over
  // where it comes again, so that a walk from element to element ends.
  const uint32_t count = array->GetCount();
  uint32_t next = static_cast<uint32_t>(index + 1);
  // In [A, B, A, C] the walk after B skips index 2, since A is first found at 0, and returns 3.
  // After C it returns 4, the count, so the caller must check the range.
  while (next < count) {
    IDictionary* element = array->GetDictionaryAt(next);
    if (!element || IndexOf(array, element) == next) break;
    ++next;
  }
  return next;
}

IDictionary* Append(IDictionary* owner, const char* key, bool indirect) {
  IObjectFactory* factory = owner->GetObjectFactory();
  IArray* array = owner->GetArray(key);
  if (!array) {
    array = factory->CreateArray(false);
    owner->Set(key, array);
  }
  IDictionary* made = factory->CreateDictionary(nullptr, false);
  // The index 0xFFFFFFFF puts it at the end. The dictionary itself is returned, even when the
  // array holds a reference.
  array->Insert(indirect ? static_cast<IObject*>(factory->CreateReference(made)) : made, 0xFFFFFFFF);
  return made;
}

void Remove(IDictionary* owner, const char* key, IRefObject* element) {
  if (!element) {
    owner->Remove(key);
    return;
  }
  IArray* array = owner->GetArray(key);
  const int64_t index = IndexOf(array, DocDictionary(element));
  // A missing array and an object without a dictionary also end here, so `array` is not null
  // below.
  if (index < 0) ThrowEngineError(ErrorInvalidParam);
  if (array->GetCount() == 1) {
    owner->Remove(key);
    return;
  }
  array->RemoveAt(static_cast<uint32_t>(index));
}

}  // namespace ListEntries
}  // namespace PDF
}  // namespace TQ
