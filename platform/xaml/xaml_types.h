#pragma once
// What markup may name: the element classes with their bases, the properties found on a class or
// its bases, and markup texts converted into property values.

#include <string_view>

#include "platform/xaml/dependency_object.h"

namespace TQ::Platform::Xaml {

struct CXamlTypeEntry {
  std::string_view name;
  std::string_view base;  // empty for the root of the classes
  // A new object of the class; null for classes markup cannot make.
  CRuntimePtr<CDependencyObject> (*make)();
  // Whether an object is of the class (or derives from it).
  bool (*isInstance)(IRuntimeObject* object);
};

// The class markup names `name`; null when markup knows none.
const CXamlTypeEntry* FindXamlType(std::string_view name);
// The property `name` of the class `typeName` or one of its bases; null when none has it.
const CDependencyProperty* FindXamlProperty(std::string_view typeName, std::string_view name);
// An attached property, "Owner.Name" split in two; null when none is registered.
const CDependencyProperty* FindXamlAttachedProperty(std::string_view owner, std::string_view name);
// A markup text in the form of `property`: as the property converts it, and brush-valued
// properties take a colour text for a new solid colour brush.
bool ConvertXamlText(const CDependencyProperty* property, std::string_view text, PropertyValue& value);

}  // namespace TQ::Platform::Xaml
