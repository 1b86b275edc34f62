#pragma once
// The navigator interfaces: a portfolio's presentation module with its description, initial
// fields, localised strings and resource files. They are implemented twice, over the
// "Navigator" dictionary of a portfolio and over a navigator package, with the same operations,
// so that a navigator is copied from either form into the other through them.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
class IStream;
namespace NAV {

enum NavFieldType : int32_t {
  NavFieldNone = 0,
  NavFieldText = 1,
  NavFieldDate = 2,
  NavFieldNumber = 3,
  NavFieldFileName = 4,
  NavFieldDescription = 5,
  NavFieldCreationDate = 6,
  NavFieldModDate = 7,
  NavFieldSize = 8,
  NavFieldCompressedSize = 9,
};

enum NavLoadType : int32_t {
  NavLoadDefault = 1,
  NavLoadModule = 2,
};

// The object kind of a navigator stored in a PDF portfolio.
constexpr int32_t kPdfNavigatorKind = 29;

class IField : public IRefObject {
 public:
  virtual int32_t GetFieldType() = 0;
  virtual ISmartPtr<IStr> GetDisplayName() = 0;
  virtual void SetDisplayName(const char16_t* name) = 0;
  virtual bool IsVisible() = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsEditable() = 0;
  virtual void SetEditable(bool editable) = 0;
  virtual uint32_t GetOrder() = 0;
  virtual void SetOrder(uint32_t order) = 0;

 protected:
  ~IField() = default;
};

class IFields {
 public:
  virtual uint32_t GetCount() = 0;
  virtual ISmartPtr<IStr> GetName(uint32_t index) = 0;
  virtual ISmartPtr<IField> GetField(const char16_t* name) = 0;
  virtual ISmartPtr<IField> AddField(const char16_t* name, int32_t type) = 0;
  virtual void RemoveField(const char16_t* name) = 0;

 protected:
  ~IFields() = default;
};

class ILocale : public IRefObject {
 public:
  virtual ISmartPtr<IStr> GetName() = 0;
  virtual uint32_t GetCount() = 0;
  virtual ISmartPtr<IStr> GetKey(uint32_t index) = 0;
  virtual ISmartPtr<IStr> GetString(const char16_t* key) = 0;
  virtual void SetString(const char16_t* key, const char16_t* text) = 0;
  virtual void RemoveString(const char16_t* key) = 0;

 protected:
  ~ILocale() = default;
};

class ILocales {
 public:
  virtual uint32_t GetCount() = 0;
  virtual ISmartPtr<ILocale> GetAt(uint32_t index) = 0;
  virtual ISmartPtr<ILocale> Find(const char16_t* name) = 0;
  virtual ISmartPtr<ILocale> Add(const char16_t* name) = 0;
  virtual void Remove(const char16_t* name) = 0;
  virtual ISmartPtr<ILocale> GetDefault() = 0;
  virtual void SetDefault(const char16_t* name) = 0;

 protected:
  ~ILocales() = default;
};

class IResources {
 public:
  virtual uint32_t GetCount() = 0;
  virtual ISmartPtr<IStr> GetName(uint32_t index) = 0;
  // The resource's bytes in a new stream.
  virtual ISmartPtr<IStream> Get(const char16_t* name) = 0;
  virtual void Add(const char16_t* name, IStream* data) = 0;
  virtual void Remove(const char16_t* name) = 0;

 protected:
  ~IResources() = default;
};

class INavigator : public IRefObject {
 public:
  virtual ISmartPtr<IStr> GetName() = 0;
  virtual void SetName(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetDescription() = 0;
  virtual void SetDescription(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetID() = 0;
  virtual void SetID(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetVersion() = 0;
  virtual void SetVersion(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetAPIVersion() = 0;
  virtual void SetAPIVersion(const char16_t* text) = 0;
  virtual int32_t GetLoadType() = 0;
  virtual void SetLoadType(int32_t type) = 0;
  virtual ISmartPtr<IStr> GetSource() = 0;
  virtual void SetSource(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetIcon() = 0;
  virtual void SetIcon(const char16_t* text) = 0;
  virtual IFields* GetFields() = 0;
  virtual ILocales* GetLocales() = 0;
  virtual IResources* GetResources() = 0;
  virtual void CopyTo(INavigator* destination) = 0;

 protected:
  ~INavigator() = default;
};

// Copies `source` into `destination` (the one copy of both navigator forms): descriptive texts,
// load type, locales (only the default one into a PDF navigator, which keeps one), fields and
// resources. The source needs a module and a locale, the destination neither.
void CopyNavigator(INavigator* source, INavigator* destination);

}  // namespace NAV
}  // namespace TQ
