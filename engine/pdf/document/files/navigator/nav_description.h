#pragma once
// The description of a navigator package ("navigator.xml"): name, description, identity and
// version, how the module is loaded, its icon, the initial fields and the locales whose string
// files localise its texts. Every read and write goes to the XML documents at once.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/document/files/navigator/nav_package.h"
#include "engine/pdf/document/files/navigator/navigator.h"

namespace TQ {
namespace NAV {

class CFieldsImpl;
class CLocalesImpl;

class INavigatorEx : public INavigator {
 public:
  virtual ISmartPtr<IStr> GetLocalizedString(const char16_t* key) = 0;
  virtual void SetLocalizedString(const char16_t* key, const char16_t* text) = 0;

 protected:
  ~INavigatorEx() = default;
};

class CNavigatorImpl final : public CRefCounter<INavigatorEx> {
 public:
  CNavigatorImpl(CPackageImpl* package, IXmlFile* file);

  ISmartPtr<IStr> GetName() override { return GetLocalized(u"name"); }
  void SetName(const char16_t* text) override { SetLocalized(u"name", text); }
  ISmartPtr<IStr> GetDescription() override { return GetLocalized(u"description"); }
  void SetDescription(const char16_t* text) override { SetLocalized(u"description", text); }
  ISmartPtr<IStr> GetID() override { return GetRootText(u"id"); }
  void SetID(const char16_t* text) override { SetRootText(u"id", text); }
  ISmartPtr<IStr> GetVersion() override { return GetRootText(u"version"); }
  void SetVersion(const char16_t* text) override { SetRootText(u"version", text); }
  ISmartPtr<IStr> GetAPIVersion() override { return GetRootText(u"apiVersion"); }
  void SetAPIVersion(const char16_t* text) override { SetRootText(u"apiVersion", text); }
  int32_t GetLoadType() override;
  void SetLoadType(int32_t type) override;
  ISmartPtr<IStr> GetSource() override { return GetRootText(u"src"); }
  void SetSource(const char16_t* text) override;
  ISmartPtr<IStr> GetIcon() override;
  void SetIcon(const char16_t* text) override;
  IFields* GetFields() override;
  ILocales* GetLocales() override;
  IResources* GetResources() override { return m_package->GetResources(); }
  void CopyTo(INavigator* destination) override { CopyNavigator(this, destination); }
  ISmartPtr<IStr> GetLocalizedString(const char16_t* key) override;
  void SetLocalizedString(const char16_t* key, const char16_t* text) override;

  XML::Node* Root();
  CPackageImpl* GetPackage() const { return m_package; }
  // The text of a localised element ("name", "description", "displayName").
  ISmartPtr<IStr> ReadLocalized(XML::Node* element);
  void WriteLocalized(XML::Node* parent, const char16_t* name, const char16_t* text);
  // The entry names of the locale list file and the string files, read without creating anything.
  void GetLocaleFiles(tq_vector<AString>& names);

 private:
  ~CNavigatorImpl() override;

  ISmartPtr<IStr> GetLocalized(const char16_t* element);
  void SetLocalized(const char16_t* element, const char16_t* text);
  ISmartPtr<IStr> GetRootText(const char16_t* attribute);
  void SetRootText(const char16_t* attribute, const char16_t* text);

  CPackageImpl* m_package;
  ISmartPtr<IXmlFile> m_file;
  std::unique_ptr<CLocalesImpl> m_locales;
  std::unique_ptr<CFieldsImpl> m_fields;
};

class CLocaleImpl final : public CRefCounter<ILocale> {
 public:
  explicit CLocaleImpl(IXmlFile* file);

  ISmartPtr<IStr> GetName() override;
  uint32_t GetCount() override;
  ISmartPtr<IStr> GetKey(uint32_t index) override;
  ISmartPtr<IStr> GetString(const char16_t* key) override;
  void SetString(const char16_t* key, const char16_t* text) override;
  void RemoveString(const char16_t* key) override;

 private:
  ~CLocaleImpl() override = default;
  XML::Node* Root();
  XML::Node* FindString(const char16_t* key);

  ISmartPtr<IXmlFile> m_file;
};

class CLocalesImpl final : public ILocales, public CBaseMemObject {
 public:
  // The list element lives in "locales", or, with "src", in the entry it names.
  explicit CLocalesImpl(CNavigatorImpl* navigator);

  uint32_t GetCount() override;
  ISmartPtr<ILocale> GetAt(uint32_t index) override;
  ISmartPtr<ILocale> Find(const char16_t* id) override;
  // A new locale: its string file and its list element ("id", "strings"). An id is a name
  // inside the package: "/", "\", ".." and control characters are refused.
  ISmartPtr<ILocale> Add(const char16_t* id) override;
  void Remove(const char16_t* id) override;
  ISmartPtr<ILocale> GetDefault() override;
  void SetDefault(const char16_t* id) override;

 private:
  XML::Node* FindChild(const char16_t* id);
  ISmartPtr<ILocale> LocaleOf(XML::Node* child);

  CNavigatorImpl* m_navigator;
  WString m_default;
  ISmartPtr<IXmlFile> m_listFile;
  XML::Node* m_list = nullptr;
};

class CFieldImpl final : public CRefCounter<IField> {
 public:
  CFieldImpl(XML::Node* field, XML::Node* fields, CNavigatorImpl* navigator);

  int32_t GetFieldType() override;
  ISmartPtr<IStr> GetDisplayName() override;
  void SetDisplayName(const char16_t* name) override;
  bool IsVisible() override;
  void SetVisible(bool visible) override;
  bool IsEditable() override;
  void SetEditable(bool editable) override;
  uint32_t GetOrder() override;
  void SetOrder(uint32_t order) override;

 private:
  ~CFieldImpl() override = default;

  XML::Node* m_field;
  XML::Node* m_fields;
  CNavigatorImpl* m_navigator;
};

class CFieldsImpl final : public IFields, public CBaseMemObject {
 public:
  CFieldsImpl(XML::Node* fields, CNavigatorImpl* navigator) : m_fields(fields), m_navigator(navigator) {}

  uint32_t GetCount() override;
  ISmartPtr<IStr> GetName(uint32_t index) override;
  ISmartPtr<IField> GetField(const char16_t* name) override;
  ISmartPtr<IField> AddField(const char16_t* name, int32_t type) override;
  void RemoveField(const char16_t* name) override;

 private:
  XML::Node* Find(const char16_t* name);

  XML::Node* m_fields;
  CNavigatorImpl* m_navigator;
};

}  // namespace NAV
}  // namespace TQ
