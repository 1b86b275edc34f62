#pragma once
// Resources by key, and styles: lists of property values set on the element they are applied to.

#include <string>
#include <utility>
#include <vector>

#include "platform/xaml/dependency_object.h"

namespace TQ::Platform::Xaml {

class CResourceDictionary final : public CDependencyObject {
 public:
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.ResourceDictionary"; }
  std::string_view GetXamlTypeName() const override { return "ResourceDictionary"; }

  // A key already present is replaced.
  void Insert(std::u16string key, IRuntimeObject* value);
  CRuntimePtr<IRuntimeObject> Lookup(std::u16string_view key) const;
  bool HasKey(std::u16string_view key) const { return static_cast<bool>(Lookup(key)); }
  size_t Size() const { return m_entries.size(); }

 protected:
  void OnClose() override;

 private:
  std::vector<std::pair<std::u16string, CRuntimePtr<IRuntimeObject>>> m_entries;
};

class CSetter final : public CDependencyObject {
 public:
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Setter"; }
  std::string_view GetXamlTypeName() const override { return "Setter"; }
  // The property's name as markup gives it, and its value as text.
  std::string property;
  std::string value;
};

class CStyle final : public CDependencyObject {
 public:
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Style"; }
  std::string_view GetXamlTypeName() const override { return "Style"; }

  void AddSetter(CRuntimePtr<CSetter> setter) { m_setters.push_back(std::move(setter)); }
  const std::vector<CRuntimePtr<CSetter>>& GetSetters() const { return m_setters; }
  std::string targetType;

  // Sets each setter's value on `object`. A property the object does not have, or a value that
  // does not fit it, raises kInvalidArgument after the setters before it were applied.
  void ApplyTo(CDependencyObject* object) const;

 protected:
  void OnClose() override { m_setters.clear(); }

 private:
  std::vector<CRuntimePtr<CSetter>> m_setters;
};

}  // namespace TQ::Platform::Xaml
