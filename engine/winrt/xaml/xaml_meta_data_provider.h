#pragma once
// The library's XAML type information: the provider the markup services ask for the types of the
// viewer control's markup, and the type and member objects it answers with, made on first request
// from the constant tables and kept in the caches of an inner provider.

#include <map>
#include <string>

#include "engine/winrt/xaml/xaml_type_tables.h"
#include "platform/rt/box.h"
#include "platform/xaml/xaml_metadata.h"

namespace TQ::pdf_orvane_XamlTypeInfo {

class XamlMember;
class XamlTypeObject;

// A boxed value of one of the two enumerations: its text is its member name, or the
// enumeration's full name for a value without one.
class XamlEnumBox final
    : public Platform::TRtObject<Platform::IRuntimeObject, Platform::IReference<int32_t>> {
 public:
  XamlEnumBox(int32_t typeRow, int32_t value) : m_typeRow(typeRow), m_value(value) {}
  const char16_t* GetClassName() const noexcept override;
  int32_t GetValue() const override { return m_value; }
  int32_t GetTypeRow() const { return m_typeRow; }
  std::u16string ToString() const;

 private:
  int32_t m_typeRow;
  int32_t m_value;
};

class XamlTypeInfoProvider final : public Platform::CRtObject {
 public:
  const char16_t* GetClassName() const noexcept override {
    return u"XamlTypeInfo.InfoProvider.XamlTypeInfoProvider";
  }
  // Null for a name without a row; an object nobody holds any more is made again.
  Platform::CRuntimePtr<Platform::Xaml::IXamlType> LookupType(std::u16string_view fullName);
  Platform::CRuntimePtr<Platform::Xaml::IXamlMember> LookupMember(std::u16string_view longName);
  // Lets go of the member objects (the members hold the provider: the cache must not hold them
  // back once the provider's owner has gone).
  void ClearCaches();

 protected:
  void OnClose() override { ClearCaches(); }

 private:
  Platform::CRuntimePtr<Platform::Xaml::IXamlType> BuildType(std::u16string_view fullName);

  std::map<std::u16string, Platform::CWeakRef<XamlTypeObject>, std::less<>> m_typeCache;
  std::map<std::u16string, Platform::CRuntimePtr<XamlMember>, std::less<>> m_memberCache;
};

class XamlMetaDataProvider final : public Platform::TRtObject<Platform::Xaml::IXamlMetadataProvider> {
 public:
  const char16_t* GetClassName() const noexcept override {
    return u"TQ.pdf_orvane_XamlTypeInfo.XamlMetaDataProvider";
  }
  // The type's Name only; its Kind is not looked at.
  Platform::CRuntimePtr<Platform::Xaml::IXamlType> GetXamlType(const Platform::Xaml::TypeName& type) override;
  Platform::CRuntimePtr<Platform::Xaml::IXamlType> GetXamlType(const Platform::HString& fullName) override;
  std::vector<Platform::Xaml::XmlnsDefinition> GetXmlnsDefinitions() override;

  ~XamlMetaDataProvider() override;

 protected:
  void OnClose() override;

 private:
  Platform::CRuntimePtr<XamlTypeInfoProvider> m_provider;
};

// The text of the tool-mode enumeration as a boxed tool mode; kInvalidArgument when it does not
// read (the pieces rule of ParseEnumText).
Platform::CRuntimePtr<Platform::IRuntimeObject> ConvertToolModeText(Platform::Xaml::IXamlType* type,
                                                                    const Platform::HString& text);

}  // namespace TQ::pdf_orvane_XamlTypeInfo
