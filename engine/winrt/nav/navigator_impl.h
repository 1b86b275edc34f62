#pragma once
// TQ.UWP.NAV: a navigator package and the navigator description it holds, with its fields,
// locales and resources. The same navigator classes serve the navigator of a PDF portfolio,
// whose engine objects implement the same interfaces.
//
// Every wrapper is anchored on the object that owns the navigator (the package, or the document
// of the portfolio) and keeps the engine navigator itself counted, so the lists it hands out stay
// valid while any wrapper of them lives. A field or locale wrapper is also anchored on the
// navigator: removing a field or a locale through the public classes makes the wrappers of its
// navigator's fields and locales stale (ErrorInvalidUse) rather than leave one over a removed
// part.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/nav/field.h"
#include "tq/uwp/nav/fields.h"
#include "tq/uwp/nav/locale.h"
#include "tq/uwp/nav/locales.h"
#include "tq/uwp/nav/nav_package.h"
#include "tq/uwp/nav/navigator.h"
#include "tq/uwp/nav/resources.h"

namespace TQ {
namespace NAV {
class IField;
class IFields;
class ILocale;
class ILocales;
class INavigator;
class INavPackageEx;
class IResources;
}  // namespace NAV
}  // namespace TQ

namespace TQ::UWP {
class SequentialStream;
}

namespace TQ::UWP::NAV::Impl {

// The anchors of a navigator's parts: the owner's, and for fields and locales also the
// navigator's own.
class CNavAnchor {
 public:
  CNavAnchor(const CAnchor& owner, ::TQ::NAV::INavigator* navigator, bool part);
  void Check() const;
  const CAnchor& GetOwner() const { return m_owner; }

 private:
  CAnchor m_owner;
  CAnchor m_navigator;
  bool m_part;
};

class CNavPackage {
 public:
  explicit CNavPackage(ISmartPtr<::TQ::NAV::INavPackageEx> package);
  ~CNavPackage();

  Platform::HString GetPath() const;
  bool GetModified() const;
  // A package that holds a navigator already raises ErrorInvalidUse; a null or busy stream
  // ErrorInvalidParam.
  void Open(SequentialStream* stream);
  void OpenFile(const Platform::HString& path);
  void Save(SequentialStream* stream);
  void SaveFile(const Platform::HString& path);
  // Made on first use in a new package.
  Platform::CRuntimePtr<Navigator> GetNavigator() const;

 private:
  ISmartPtr<::TQ::NAV::INavPackageEx> m_package;
};

class CNavigator {
 public:
  // `owner` is what keeps the navigator: its package, or the portfolio's document.
  CNavigator(ISmartPtr<::TQ::NAV::INavigator> navigator, IRefObject* owner);
  ~CNavigator();

  const CNavAnchor& GetAnchor() const { return m_anchor; }

  Platform::HString GetName() const;
  void PutName(const Platform::HString& value);
  Platform::HString GetDescription() const;
  void PutDescription(const Platform::HString& value);
  Platform::HString GetId() const;
  void PutId(const Platform::HString& value);
  Platform::HString GetVersion() const;
  void PutVersion(const Platform::HString& value);
  Platform::HString GetApiVersion() const;
  void PutApiVersion(const Platform::HString& value);
  // 1 default, 2 module; any other value raises ErrorInvalidParam.
  int32_t GetLoadType() const;
  void PutLoadType(int32_t value);
  Platform::HString GetModule() const;
  void PutModule(const Platform::HString& value);
  Platform::HString GetIcon() const;
  void PutIcon(const Platform::HString& value);
  Platform::CRuntimePtr<Fields> GetFields() const;
  Platform::CRuntimePtr<Locales> GetLocales() const;
  Platform::CRuntimePtr<Resources> GetResources() const;
  void CopyTo(Navigator* target);

  ::TQ::NAV::INavigator* GetEngine() const noexcept { return m_navigator.Get(); }

 private:
  ISmartPtr<::TQ::NAV::INavigator> m_navigator;
  CNavAnchor m_anchor;
};

class CFields {
 public:
  CFields(ISmartPtr<::TQ::NAV::INavigator> navigator, const CAnchor& owner);
  ~CFields();
  const CNavAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetCount() const;
  Platform::HString GetName(uint32_t index);
  Platform::CRuntimePtr<Field> Find(const Platform::HString& name);
  Platform::CRuntimePtr<Field> Add(const Platform::HString& name, int32_t type);
  void Remove(const Platform::HString& name);

 private:
  ::TQ::NAV::IFields& List() const;
  Platform::CRuntimePtr<Field> Wrap(ISmartPtr<::TQ::NAV::IField> field) const;

  ISmartPtr<::TQ::NAV::INavigator> m_navigator;
  CNavAnchor m_anchor;
};

class CField {
 public:
  CField(ISmartPtr<::TQ::NAV::IField> field, ISmartPtr<::TQ::NAV::INavigator> navigator,
         const CAnchor& owner);
  ~CField();
  const CNavAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetType() const;
  Platform::HString GetDisplayName() const;
  void PutDisplayName(const Platform::HString& value);
  bool GetVisible() const;
  void PutVisible(bool value);
  bool GetEditable() const;
  void PutEditable(bool value);
  int32_t GetOrder() const;
  void PutOrder(int32_t value);

 private:
  ISmartPtr<::TQ::NAV::IField> m_field;
  ISmartPtr<::TQ::NAV::INavigator> m_navigator;
  CNavAnchor m_anchor;
};

class CLocales {
 public:
  CLocales(ISmartPtr<::TQ::NAV::INavigator> navigator, const CAnchor& owner);
  ~CLocales();
  const CNavAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetCount() const;
  Platform::CRuntimePtr<Locale> GetAt(uint32_t index);
  Platform::CRuntimePtr<Locale> Find(const Platform::HString& name);
  Platform::CRuntimePtr<Locale> Add(const Platform::HString& name);
  void Remove(const Platform::HString& name);
  Platform::CRuntimePtr<Locale> GetDefault() const;
  void SetDefault(const Platform::HString& name);

 private:
  ::TQ::NAV::ILocales& List() const;
  Platform::CRuntimePtr<Locale> Wrap(ISmartPtr<::TQ::NAV::ILocale> locale) const;

  ISmartPtr<::TQ::NAV::INavigator> m_navigator;
  CNavAnchor m_anchor;
};

class CLocale {
 public:
  CLocale(ISmartPtr<::TQ::NAV::ILocale> locale, ISmartPtr<::TQ::NAV::INavigator> navigator,
          const CAnchor& owner);
  ~CLocale();
  const CNavAnchor& GetAnchor() const { return m_anchor; }

  Platform::HString GetName() const;
  int32_t GetCount() const;
  Platform::HString GetKey(uint32_t index);
  Platform::HString GetString(const Platform::HString& key);
  // An empty value is stored as no value.
  void SetString(const Platform::HString& key, const Platform::HString& value);
  void RemoveString(const Platform::HString& key);

 private:
  ISmartPtr<::TQ::NAV::ILocale> m_locale;
  ISmartPtr<::TQ::NAV::INavigator> m_navigator;
  CNavAnchor m_anchor;
};

class CResources {
 public:
  CResources(ISmartPtr<::TQ::NAV::INavigator> navigator, const CAnchor& owner);
  ~CResources();
  const CNavAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetCount() const;
  Platform::HString GetName(uint32_t index);
  Platform::CRuntimePtr<SequentialStream> Get(const Platform::HString& name);
  void Set(const Platform::HString& name, SequentialStream* data);
  void Remove(const Platform::HString& name);

 private:
  ::TQ::NAV::IResources& List() const;
  bool Knows(const char16_t* name) const;

  ISmartPtr<::TQ::NAV::INavigator> m_navigator;
  CNavAnchor m_anchor;
};

// A new package wrapper taking over the engine package; null for null.
Platform::CRuntimePtr<NavPackage> WrapNavPackage(ISmartPtr<::TQ::NAV::INavPackageEx> package);
// A new navigator wrapper over the engine navigator, anchored on its owner; null for null.
Platform::CRuntimePtr<Navigator> WrapNavigator(ISmartPtr<::TQ::NAV::INavigator> navigator, IRefObject* owner);

// For the boundary sweep: objects of a new package with one field, one locale and one resource.
Platform::CRuntimePtr<NavPackage> SampleNavPackage();
// The navigator of a PDF portfolio.
Platform::CRuntimePtr<Navigator> SampleNavigator();
Platform::CRuntimePtr<Fields> SampleFields();
Platform::CRuntimePtr<Field> SampleField();
Platform::CRuntimePtr<Locales> SampleLocales();
Platform::CRuntimePtr<Locale> SampleLocale();
Platform::CRuntimePtr<Resources> SampleResources();

}  // namespace TQ::UWP::NAV::Impl
