/*
 * Declares the objects that present a portfolio's dictionary through the navigator interfaces.
 * CNavigator is the entry point and owns one CFields, CLocales and CResources, created on demand
 * and sharing its dictionary. These three are not reference counted and live as long as the
 * navigator, whereas the CField and CLocale objects they return are handed out in ISmartPtr.
 * Values are read from the dictionary at each call, so it remains the one place where state is
 * kept.
 */
#pragma once
// The navigator of a PDF portfolio: the "Navigator" dictionary of the "Collection", with its
// descriptive texts, initial fields ("InitialFields"), its one locale ("Locale" and the
// "Strings" name tree) and its resource files (the "Resources" name tree of streams).

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/document/files/navigator/navigator.h"

namespace TQ {
namespace PDF {
class IDictionary;
}
namespace NAV {

class CFields;
class CLocale;
class CLocales;
class CResources;

// The text properties differ only in their key and go through GetText and SetText; a getter
// returns null when its entry is missing.
class CNavigator final : public PDF::CDocObjectT<INavigator> {
 public:
  // Returned by GetType, which CopyNavigator compares to choose the PDF rules for locales and
  // field orders.
  static constexpr int32_t kKind = kPdfNavigatorKind;

  explicit CNavigator(PDF::IDictionary* navigator);

  int32_t GetType() const override { return kKind; }

  ISmartPtr<IStr> GetName() override { return GetText("Name"); }
  void SetName(const char16_t* text) override { SetText("Name", text); }
  ISmartPtr<IStr> GetDescription() override { return GetText("Desc"); }
  void SetDescription(const char16_t* text) override { SetText("Desc", text); }
  ISmartPtr<IStr> GetID() override { return GetText("ID"); }
  void SetID(const char16_t* text) override { SetText("ID", text); }
  ISmartPtr<IStr> GetVersion() override { return GetText("Version"); }
  void SetVersion(const char16_t* text) override { SetText("Version", text); }
  ISmartPtr<IStr> GetAPIVersion() override { return GetText("APIVersion"); }
  void SetAPIVersion(const char16_t* text) override { SetText("APIVersion", text); }
  int32_t GetLoadType() override;
  void SetLoadType(int32_t type) override;
  // CopyNavigator takes null here as "no module": it refuses such a source and requires it of a
  // destination.
  ISmartPtr<IStr> GetSource() override { return GetText("SWF"); }
  void SetSource(const char16_t* text) override { SetText("SWF", text); }
  ISmartPtr<IStr> GetIcon() override { return GetText("Icon"); }
  void SetIcon(const char16_t* text) override { SetText("Icon", text); }
  IFields* GetFields() override;
  ILocales* GetLocales() override;
  IResources* GetResources() override;
  void CopyTo(INavigator* destination) override { CopyNavigator(this, destination); }

 private:
  // Private, so outside code cannot delete a navigator directly; it goes away through its
  // references.
  ~CNavigator() override;

  ISmartPtr<IStr> GetText(const char* key);
  void SetText(const char* key, const char16_t* text);

  // Null until the matching getter is first called.
  std::unique_ptr<CFields> m_fields;
  std::unique_ptr<CLocales> m_locales;
  std::unique_ptr<CResources> m_resources;
};

// One entry of "InitialFields", wrapping the field's own dictionary. Missing flags have defaults:
// visible, not editable, order 0.
class CField final : public PDF::CDocObjectT<IField> {
 public:
  static constexpr int32_t kKind = PDF::DocObjectNavField;

  explicit CField(PDF::IDictionary* field);

  int32_t GetKindTag() const override { return kKind; }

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
  ~CField() override = default;
};

// Looks "InitialFields" up anew in each method, because adding the first field creates that
// dictionary and removing the last one drops it.
class CFields final : public IFields, public CBaseMemObject {
 public:
  explicit CFields(PDF::IDictionary* navigator) : m_navigator(navigator) {}

  uint32_t GetCount() override;
  ISmartPtr<IStr> GetName(uint32_t index) override;
  ISmartPtr<IField> GetField(const char16_t* name) override;
  ISmartPtr<IField> AddField(const char16_t* name, int32_t type) override;
  void RemoveField(const char16_t* name) override;

 private:
  // The navigator's dictionary, not "InitialFields" itself; a plain pointer that this class does
  // not release.
  PDF::IDictionary* m_navigator;
};

// Wraps the string tree; its keys are the names the strings are looked up by.
class CLocale final : public PDF::CDocObjectT<ILocale> {
 public:
  static constexpr int32_t kKind = PDF::DocObjectNavLocale;

  // Over the "Strings" dictionary of `navigator`.
  CLocale(PDF::IDictionary* strings, PDF::IDictionary* navigator);

  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IStr> GetName() override;
  uint32_t GetCount() override;
  ISmartPtr<IStr> GetKey(uint32_t index) override;
  ISmartPtr<IStr> GetString(const char16_t* key) override;
  void SetString(const char16_t* key, const char16_t* text) override;
  void RemoveString(const char16_t* key) override;

 private:
  ~CLocale() override = default;

  // Needed for GetName, since "Locale" is an entry of the navigator dictionary.
  PDF::IDictionary* m_navigator;
};

// A list that holds no locale or one, so GetAt accepts index 0 at most and Add returns null once a
// locale is there.
class CLocales final : public ILocales, public CBaseMemObject {
 public:
  explicit CLocales(PDF::IDictionary* navigator) : m_navigator(navigator) {}

  uint32_t GetCount() override;
  ISmartPtr<ILocale> GetAt(uint32_t index) override;
  ISmartPtr<ILocale> Find(const char16_t* name) override;
  ISmartPtr<ILocale> Add(const char16_t* name) override;
  void Remove(const char16_t* name) override;
  ISmartPtr<ILocale> GetDefault() override;
  // Does nothing, because the only locale is the default in any case; CopyNavigator can still call
  // it for both forms.
  void SetDefault(const char16_t*) override {}

 private:
  // The other methods reach the locale through this one, which refreshes m_locale whenever the
  // "Strings" dictionary has changed.
  ISmartPtr<CLocale> Current();

  PDF::IDictionary* m_navigator;
  // Cache for Current(); it may be out of date between calls and should not be read directly.
  ISmartPtr<CLocale> m_locale;
};

// Resource names are keys of the "Resources" tree, which Add creates when needed and Remove drops
// along with its last entry.
class CResources final : public IResources, public CBaseMemObject {
 public:
  explicit CResources(PDF::IDictionary* navigator) : m_navigator(navigator) {}

  uint32_t GetCount() override;
  ISmartPtr<IStr> GetName(uint32_t index) override;
  ISmartPtr<IStream> Get(const char16_t* name) override;
  // Ten bytes or fewer are stored as they are, more Flate-compressed.
  void Add(const char16_t* name, IStream* data) override;
  void Remove(const char16_t* name) override;

 private:
  PDF::IDictionary* m_navigator;
};

}  // namespace NAV
}  // namespace TQ
