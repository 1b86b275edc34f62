#include "engine/pdf/document/files/emb_relationship.h"

#include <cmath>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

CEmbRelationship::CEmbRelationship(IDictionary* target) : CDocObjectT(target) {}

bool CEmbRelationship::IsChild() {
  IName* relation = GetDictionary()->GetName("R");
  if (!relation) ThrowEngineError(ErrorInvalidFormat);
  return !relation->GetValue().empty() && relation->GetValue()[0] == 'C';
}

void CEmbRelationship::SetChild(bool child) {
  const std::string_view value = child ? "C" : "P";
  IName* relation = GetDictionary()->GetName("R");
  if (relation && relation->GetValue() == value) return;
  GetDictionary()->Set("R", GetDictionary()->GetObjectFactory()->CreateName(value, true, false));
}

ISmartPtr<IStr> CEmbRelationship::GetFileName() { return GetText("N"); }

void CEmbRelationship::SetFileName(const char16_t* name) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  IString* current = GetDictionary()->GetString("N");
  if (current && current->EqualsText(name)) return;
  GetDictionary()->Set("N", GetDictionary()->GetObjectFactory()->CreateTextString(name, false));
}

int32_t CEmbRelationship::GetIndex(const char* key) {
  INumeric* number = GetDictionary()->GetNumeric(key);
  if (!number) return -1;
  const double value = number->GetReal();
  // Indices from a file that no 32-bit index can hold name nothing.
  if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0) return -1;
  return static_cast<int32_t>(value);
}

ISmartPtr<IStr> CEmbRelationship::GetText(const char* key) {
  IString* text = GetDictionary()->GetString(key);
  return text ? text->GetText() : nullptr;
}

void CEmbRelationship::SetNameOrIndex(const char* key, const char16_t* name, int32_t index) {
  IDictionary* target = GetDictionary();
  IObjectFactory* factory = target->GetObjectFactory();
  if (name && *name) {
    target->Set(key, factory->CreateTextString(name, false));
  } else if (index != -1) {
    target->Set(key, MakeNumber(factory, index));
  } else {
    ThrowEngineError(ErrorInvalidParam);
  }
}

ISmartPtr<CEmbRelationship> CEmbRelationship::GetTarget(bool create) {
  IDictionary* next = GetDictionary()->GetDictionary("T");
  if (!next) {
    if (!create) return nullptr;
    next = GetDictionary()->GetObjectFactory()->CreateDictionary(nullptr, false);
    GetDictionary()->Set("T", next);
  }
  return GetOrCreateDocObject<CEmbRelationship>(next);
}

}  // namespace PDF
}  // namespace TQ
