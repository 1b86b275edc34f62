/*
 * Keeps resources in a flat list searched from the front, and applies a style by turning each
 * setter's text into a typed value on the target object.
 */
#include "platform/xaml/resource_dictionary.h"

#include "platform/xaml/xaml_types.h"

namespace TQ::Platform::Xaml {

void CResourceDictionary::Insert(std::u16string key, IRuntimeObject* value) {
  CheckNotClosed();
  for (auto& entry : m_entries) {
    if (entry.first == key) {
      entry.second = CRuntimePtr<IRuntimeObject>(value);
      return;
    }
  }
  m_entries.emplace_back(std::move(key), CRuntimePtr<IRuntimeObject>(value));
}

CRuntimePtr<IRuntimeObject> CResourceDictionary::Lookup(std::u16string_view key) const {
  for (const auto& entry : m_entries)
    if (entry.first == key) return entry.second;
  return nullptr;
}

void CResourceDictionary::OnClose() {
  // The entries leave the member before they are released, which happens when this function ends,
  // after the base has closed. Code run by a release finds the dictionary already empty.
  decltype(m_entries) gone;
  gone.swap(m_entries);
  CDependencyObject::OnClose();
}

void CStyle::ApplyTo(CDependencyObject* object) const {
  if (!object) ThrowRuntimeError(kInvalidPointer);
  for (const auto& setter : m_setters) {
    const CDependencyProperty* property = FindXamlProperty(object->GetXamlTypeName(), setter->property);
    PropertyValue value;
    if (!property || !ConvertXamlText(property, setter->value, value)) ThrowRuntimeError(kInvalidArgument);
    object->SetValue(property, std::move(value));
  }
}

}  // namespace TQ::Platform::Xaml
