#pragma once
// The values the structure tree reads, resolved through references: its names (types, classes,
// attribute keys, UTF-8 both ways) and its dictionaries, arrays and numbers. Anything of another
// kind reads as null.

#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {
namespace StructureValues {

inline AString NameBytes(const char16_t* text) {
  if (!text) ThrowEngineError(ErrorInvalidParam);
  return WideToUtf8(WString(text));
}

inline ISmartPtr<IStr> NameText(const AString& bytes) {
  return CRefString::CreateFromWide(Utf8ToWide(bytes));
}

inline IDictionary* AsDictionary(IObject* object) {
  object = object ? ResolveObject(object) : nullptr;
  if (!object) return nullptr;
  const int32_t type = object->GetType();
  return type == ObjectDictionary || type == ObjectStream ? static_cast<IDictionary*>(object) : nullptr;
}

inline IArray* AsArray(IObject* object) {
  object = object ? ResolveObject(object) : nullptr;
  return object && object->GetType() == ObjectArray ? static_cast<IArray*>(object) : nullptr;
}

inline INumeric* AsNumber(IObject* object) {
  object = object ? ResolveObject(object) : nullptr;
  return object && object->GetType() == ObjectNumeric ? static_cast<INumeric*>(object) : nullptr;
}

}  // namespace StructureValues
}  // namespace PDF
}  // namespace TQ
