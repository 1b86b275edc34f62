#pragma once
// Dependency properties and the objects that carry them: values with defaults from the property's
// metadata, a change callback of the property, and callbacks registered on one object for one
// property, both run on every change of the effective value.

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/rt/event_source.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ::Platform {
class CCoreDispatcher;
}

namespace TQ::Platform::Xaml {

class CDependencyObject;
class CDependencyProperty;

// What a property holds. Objects are runtime objects (boxes included); text is UTF-16.
using PropertyValue = std::variant<std::monostate, bool, int32_t, uint32_t, double, std::u16string, Color,
                                   Rect, TimeSpan, CRuntimePtr<IRuntimeObject>>;

// Equal values make no change: numbers by value (NaN equals NaN), objects by identity.
bool SameValue(const PropertyValue& a, const PropertyValue& b);

// The form a property's value takes; markup texts are converted into it.
enum class PropertyType : int32_t {
  Object,  // any runtime object, null by default
  Boolean,
  Int32,
  UInt32,
  Double,
  String,
  Enum,  // an Int32 named by the property's enumeration names
  Color,
  Rect,
  TimeSpan,
};

struct DependencyPropertyChangedEventArgs {
  const CDependencyProperty* property;
  const PropertyValue& oldValue;
  const PropertyValue& newValue;
};

using PropertyChangedCallback =
    std::function<void(CDependencyObject* object, const DependencyPropertyChangedEventArgs& args)>;
using DependencyPropertyChangedCallback =
    std::function<void(CDependencyObject* sender, const CDependencyProperty* property)>;

// A registered property: registered once for the process and never freed, so it counts as no
// live object; references to it cost nothing.
class CDependencyProperty final : public IRuntimeObject {
 public:
  ~CDependencyProperty() = default;

  struct Enumeration {
    std::string_view name;
    int32_t value;
  };

  // Registers a property of `ownerType` (the class name the markup uses, e.g. "UIElement").
  // Attached properties are found in markup as "Owner.Name" on any element.
  static const CDependencyProperty* Register(std::u16string_view name, PropertyType type,
                                             std::string_view ownerType, PropertyValue defaultValue = {},
                                             PropertyChangedCallback callback = {},
                                             std::vector<Enumeration> names = {}, bool attached = false);
  static const CDependencyProperty* RegisterAttached(std::u16string_view name, PropertyType type,
                                                     std::string_view ownerType,
                                                     PropertyValue defaultValue = {},
                                                     std::vector<Enumeration> names = {});
  // The property `name` (UTF-8) registered by `ownerType` itself; null when none.
  static const CDependencyProperty* Find(std::string_view ownerType, std::string_view name);

  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }
  HResult GetRuntimeClassName(const char16_t** name) override {
    if (!name) return kInvalidPointer;
    *name = u"Windows.UI.Xaml.DependencyProperty";
    return kOk;
  }
  HResult GetTrustLevel(TrustLevel* level) override {
    if (!level) return kInvalidPointer;
    *level = BaseTrust;
    return kOk;
  }

  const std::u16string& Name() const { return m_name; }
  PropertyType Type() const { return m_type; }
  const std::string& OwnerType() const { return m_ownerType; }
  const PropertyValue& DefaultValue() const { return m_default; }
  bool IsAttached() const { return m_attached; }
  const std::vector<Enumeration>& Names() const { return m_names; }
  // The name of an enumeration value, or empty.
  std::string_view NameOf(int32_t value) const;

  // The value of a markup text in this property's form; false when the text does not fit it.
  // Objects are given as text (a box of the string) unless the caller resolves them.
  bool ConvertText(std::string_view text, PropertyValue& value) const;

  void OnChanged(CDependencyObject* object, const DependencyPropertyChangedEventArgs& args) const {
    if (m_callback) m_callback(object, args);
  }

 private:
  CDependencyProperty(std::u16string name, PropertyType type, std::string ownerType,
                      PropertyValue defaultValue, PropertyChangedCallback callback,
                      std::vector<Enumeration> names, bool attached);

  std::u16string m_name;
  std::string m_nameUtf8;
  PropertyType m_type;
  std::string m_ownerType;
  PropertyValue m_default;
  PropertyChangedCallback m_callback;
  std::vector<Enumeration> m_names;
  bool m_attached;
};

// The base of every object of the XAML layer. It belongs to the thread that made it (its
// dispatcher's thread); nothing here takes a lock.
class CDependencyObject : public CRtObject {
 public:
  // The name markup gives the class ("Grid"); the type information of the layer knows its base.
  virtual std::string_view GetXamlTypeName() const = 0;

  PropertyValue GetValue(const CDependencyProperty* property) const;
  // The local value, or std::monostate when the property has none.
  PropertyValue ReadLocalValue(const CDependencyProperty* property) const;
  // A value that equals the effective one changes nothing and runs no callback. A value of the
  // wrong form raises kInvalidArgument.
  void SetValue(const CDependencyProperty* property, PropertyValue value);
  void ClearValue(const CDependencyProperty* property);

  int64_t RegisterPropertyChangedCallback(const CDependencyProperty* property,
                                          DependencyPropertyChangedCallback callback);
  void UnregisterPropertyChangedCallback(const CDependencyProperty* property, int64_t token);

  // The dispatcher of the thread that made the object (null on a thread without one).
  CCoreDispatcher* GetDispatcher() const { return m_dispatcher.Get(); }

  // Typed reads of the effective value; a property of another form gives the type's zero.
  bool GetBoolean(const CDependencyProperty* property) const;
  int32_t GetInt32(const CDependencyProperty* property) const;
  double GetDouble(const CDependencyProperty* property) const;
  std::u16string GetString(const CDependencyProperty* property) const;
  CRuntimePtr<IRuntimeObject> GetObject(const CDependencyProperty* property) const;
  template <class T>
  CRuntimePtr<T> GetObjectAs(const CDependencyProperty* property) const {
    CRuntimePtr<IRuntimeObject> object = GetObject(property);
    return CRuntimePtr<T>(RtCast<T>(object.Get()));
  }
  void SetObject(const CDependencyProperty* property, IRuntimeObject* object) {
    SetValue(property, CRuntimePtr<IRuntimeObject>(object));
  }

 protected:
  CDependencyObject();
  ~CDependencyObject() override;
  void OnClose() override;

 private:
  struct Local {
    const CDependencyProperty* property;
    PropertyValue value;
  };
  struct Callback {
    const CDependencyProperty* property;
    int64_t token;
    DependencyPropertyChangedCallback callback;
  };
  const Local* FindLocal(const CDependencyProperty* property) const;
  void Changed(const CDependencyProperty* property, const PropertyValue& oldValue,
               const PropertyValue& newValue);

  std::vector<Local> m_locals;
  std::vector<Callback> m_callbacks;
  int64_t m_nextToken = 1;
  CRuntimePtr<CCoreDispatcher> m_dispatcher;
};

// The value of `object` as `T` of the layer, or null.
template <class T>
CRuntimePtr<T> As(IRuntimeObject* object) {
  return CRuntimePtr<T>(RtCast<T>(object));
}

}  // namespace TQ::Platform::Xaml
