/*
 * Keeps per-object values on top of property records that are shared by the whole process.
 * Registration puts a record into one locked registry, and the pointer it returns is the key for
 * every later read and write on an object. A write is checked against the property's form, stored
 * in the object's own list and compared with the value that was effective before; when the two
 * differ, the property's callback runs first and then the callbacks registered on that object.
 * Clearing goes through the same comparison against the default. The registry has a mutex, while
 * the objects rely on being used from one thread.
 */
#include "platform/xaml/dependency_object.h"

#include <charconv>
#include <map>
#include <memory>
#include <mutex>

#include "platform/rt/box.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/rt/hstring.h"
#include "platform/xaml/xaml_values.h"

namespace TQ::Platform::Xaml {

namespace {

// Registered properties by owner and UTF-8 name; never freed.
struct CRegistry {
  // Guards the map alone. The records it hands out are const and have no setters, so they are read
  // without it.
  std::mutex lock;
  std::map<std::pair<std::string, std::string>, std::unique_ptr<CDependencyProperty>> properties;
};

// Built on the first call, so a property registered from a static initializer of any source file
// finds the registry ready.
CRegistry& Registry() {
  static CRegistry registry;
  return registry;
}

// Checks the form without converting: an int32_t 5 does not fit a Double property, the caller has
// to pass 5.0.
bool Matches(PropertyType type, const PropertyValue& value) {
  // The empty value stands for a null object, so it fits no other form. Going back to the default
  // takes ClearValue, not an empty value.
  if (std::holds_alternative<std::monostate>(value)) return type == PropertyType::Object;
  switch (type) {
    case PropertyType::Object:
      return std::holds_alternative<CRuntimePtr<IRuntimeObject>>(value);
    case PropertyType::Boolean:
      return std::holds_alternative<bool>(value);
    // An enumeration travels as a plain int32_t. Whether the number has a name is not checked
    // here.
    case PropertyType::Int32:
    case PropertyType::Enum:
      return std::holds_alternative<int32_t>(value);
    case PropertyType::UInt32:
      return std::holds_alternative<uint32_t>(value);
    case PropertyType::Double:
      return std::holds_alternative<double>(value);
    case PropertyType::String:
      return std::holds_alternative<std::u16string>(value);
    case PropertyType::Color:
      return std::holds_alternative<Color>(value);
    case PropertyType::Rect:
      return std::holds_alternative<Rect>(value);
    case PropertyType::TimeSpan:
      return std::holds_alternative<TimeSpan>(value);
  }
  return false;
}

}  // namespace

bool SameValue(const PropertyValue& a, const PropertyValue& b) {
  // Values of different alternatives differ even when the numbers agree: int32_t 1 is not uint32_t
  // 1.
  if (a.index() != b.index()) {
    // A null object and no value are one: both read as null.
    const auto isNull = [](const PropertyValue& v) {
      if (std::holds_alternative<std::monostate>(v)) return true;
      const auto* object = std::get_if<CRuntimePtr<IRuntimeObject>>(&v);
      return object && !*object;
    };
    return isNull(a) && isNull(b);
  }
  if (const auto* x = std::get_if<double>(&a)) {
    const double y = std::get<double>(b);
    // NaN compares unequal to itself, so without the second test storing NaN over NaN would run
    // the callbacks each time.
    return *x == y || (std::isnan(*x) && std::isnan(y));
  }
  // Two boxes with the same content are still different objects, so replacing one with the other
  // is a change.
  if (const auto* x = std::get_if<CRuntimePtr<IRuntimeObject>>(&a))
    return x->Get() == std::get<CRuntimePtr<IRuntimeObject>>(b).Get();
  if (const auto* x = std::get_if<Rect>(&a)) {
    const Rect& y = std::get<Rect>(b);
    return x->X == y.X && x->Y == y.Y && x->Width == y.Width && x->Height == y.Height;
  }
  if (const auto* x = std::get_if<bool>(&a)) return *x == std::get<bool>(b);
  if (const auto* x = std::get_if<int32_t>(&a)) return *x == std::get<int32_t>(b);
  if (const auto* x = std::get_if<uint32_t>(&a)) return *x == std::get<uint32_t>(b);
  if (const auto* x = std::get_if<std::u16string>(&a)) return *x == std::get<std::u16string>(b);
  if (const auto* x = std::get_if<Color>(&a)) return *x == std::get<Color>(b);
  if (const auto* x = std::get_if<TimeSpan>(&a)) return *x == std::get<TimeSpan>(b);
  return true;  // both without a value
}

CDependencyProperty::CDependencyProperty(std::u16string name, PropertyType type, std::string ownerType,
                                         PropertyValue defaultValue, PropertyChangedCallback callback,
                                         std::vector<Enumeration> names, bool attached)
    : m_name(std::move(name)),
      m_type(type),
      m_ownerType(std::move(ownerType)),
      m_default(std::move(defaultValue)),
      m_callback(std::move(callback)),
      m_names(std::move(names)),
      m_attached(attached) {
  // Converted once, because the registry key and the lookups from markup use UTF-8 while the
  // public name is UTF-16.
  m_nameUtf8 = HString(m_name).ToUtf8();
}

// Completes the default, builds the record and then enters it under the lock. A default of the
// wrong form and a duplicate name both raise kInvalidArgument, and the registry stays as it was.
const CDependencyProperty* CDependencyProperty::Register(std::u16string_view name, PropertyType type,
                                                         std::string_view ownerType,
                                                         PropertyValue defaultValue,
                                                         PropertyChangedCallback callback,
                                                         std::vector<Enumeration> names, bool attached) {
  // An omitted default becomes the zero of its type, so GetValue on an untouched object yields a
  // value of the property's own form. Object keeps the empty value, which reads as null.
  if (std::holds_alternative<std::monostate>(defaultValue)) {
    switch (type) {
      case PropertyType::Boolean:
        defaultValue = false;
        break;
      case PropertyType::Int32:
      case PropertyType::Enum:
        // Zero is used even when no enumeration name has that value; NameOf then returns an empty
        // name for the default.
        defaultValue = int32_t{0};
        break;
      case PropertyType::UInt32:
        defaultValue = uint32_t{0};
        break;
      case PropertyType::Double:
        defaultValue = 0.0;
        break;
      case PropertyType::String:
        defaultValue = std::u16string();
        break;
      case PropertyType::Color:
        defaultValue = Color{};
        break;
      case PropertyType::Rect:
        defaultValue = Rect{};
        break;
      case PropertyType::TimeSpan:
        defaultValue = TimeSpan{};
        break;
      case PropertyType::Object:
        break;
    }
  }
  if (!Matches(type, defaultValue)) ThrowRuntimeError(kInvalidArgument);
  // Plain new, since the constructor is private and std::make_unique could not call it. The work
  // is done before the lock is taken to keep the locked part short.
  std::unique_ptr<CDependencyProperty> made(
      new CDependencyProperty(std::u16string(name), type, std::string(ownerType), std::move(defaultValue),
                              std::move(callback), std::move(names), attached));
  CRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.lock);
  // Taken before the ownership moves into the map, because made is empty after a successful
  // insertion.
  const CDependencyProperty* property = made.get();
  // The key copies both strings before the call runs, and std::move by itself moves nothing. When
  // the key exists, try_emplace leaves made alone and the new record is freed as the exception
  // leaves.
  auto [it, added] = registry.properties.try_emplace({made->m_ownerType, made->m_nameUtf8}, std::move(made));
  // A second registration of one name is refused: markup could not tell the two apart.
  if (!added) ThrowRuntimeError(kInvalidArgument);
  return property;
}

const CDependencyProperty* CDependencyProperty::RegisterAttached(std::u16string_view name, PropertyType type,
                                                                 std::string_view ownerType,
                                                                 PropertyValue defaultValue,
                                                                 std::vector<Enumeration> names) {
  // Passes an empty property callback, so changes of an attached property reach just the callbacks
  // registered on the object.
  return Register(name, type, ownerType, std::move(defaultValue), {}, std::move(names), true);
}

// Matches both names exactly and does not look at base classes. The pointer outlives the lock
// because entries are not removed.
const CDependencyProperty* CDependencyProperty::Find(std::string_view ownerType, std::string_view name) {
  CRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.lock);
  auto it = registry.properties.find(std::make_pair(std::string(ownerType), std::string(name)));
  return it == registry.properties.end() ? nullptr : it->second.get();
}

// When several names share a value the first in the list wins. The view points at the text given
// at registration.
std::string_view CDependencyProperty::NameOf(int32_t value) const {
  for (const Enumeration& e : m_names)
    if (e.value == value) return e.name;
  return {};
}

// Each case parses into a local first, so value keeps its old content when the text is refused.
bool CDependencyProperty::ConvertText(std::string_view text, PropertyValue& value) const {
  switch (m_type) {
    case PropertyType::Boolean: {
      bool b = false;
      if (!ParseBooleanText(text, b)) return false;
      value = b;
      return true;
    }
    case PropertyType::Int32: {
      int32_t n = 0;
      // The whole text must be the number: "12px" stops at the p and is refused, as are an empty
      // text, a leading space or plus sign, and a number that overflows.
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (error != std::errc() || end != text.data() + text.size()) return false;
      value = n;
      return true;
    }
    case PropertyType::UInt32: {
      uint32_t n = 0;
      // For an unsigned target from_chars knows no minus sign, so "-1" is refused instead of
      // wrapping.
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (error != std::errc() || end != text.data() + text.size()) return false;
      value = n;
      return true;
    }
    case PropertyType::Double: {
      double d = 0;
      if (!ParseDoubleText(text, d)) return false;
      value = d;
      return true;
    }
    case PropertyType::String:
      value = std::u16string(HString::FromUtf8(text).View());
      return true;
    case PropertyType::Enum:
      // Names match exactly, including case. A number as text is not taken unless it is itself a
      // name.
      for (const Enumeration& e : m_names) {
        if (e.name == text) {
          value = e.value;
          return true;
        }
      }
      return false;
    case PropertyType::Color: {
      Color c;
      if (!ParseColorText(text, c)) return false;
      value = c;
      return true;
    }
    case PropertyType::Rect: {
      Rect r;
      if (!ParseRectText(text, r)) return false;
      value = r;
      return true;
    }
    case PropertyType::TimeSpan: {
      TimeSpan t;
      if (!ParseTimeSpanText(text, t)) return false;
      value = t;
      return true;
    }
    case PropertyType::Object:
      value = Box(HString::FromUtf8(text));
      return true;
  }
  return false;
}

CDependencyObject::CDependencyObject() : m_dispatcher(CCoreDispatcher::GetForCurrentThread()) {}

CDependencyObject::~CDependencyObject() = default;

void CDependencyObject::OnClose() {
  // What the object holds may hold it back (a handler over its owner): let go at the close.
  std::vector<Local> locals;
  // The lists are emptied before their contents are destroyed. Releasing a value or handler can
  // run code that comes back to this object, which then finds empty lists instead of
  // half-destroyed ones.
  locals.swap(m_locals);
  std::vector<Callback> callbacks;
  callbacks.swap(m_callbacks);
}

// Compares addresses, which is enough because a property has one record. The result points into
// m_locals and is stale after an insertion or erasure.
const CDependencyObject::Local* CDependencyObject::FindLocal(const CDependencyProperty* property) const {
  for (const Local& local : m_locals)
    if (local.property == property) return &local;
  return nullptr;
}

PropertyValue CDependencyObject::GetValue(const CDependencyProperty* property) const {
  if (!property) ThrowRuntimeError(kInvalidPointer);
  // Returns a copy, so the caller's value survives later changes. After the close the list is
  // empty and reads give the defaults.
  if (const Local* local = FindLocal(property)) return local->value;
  return property->DefaultValue();
}

PropertyValue CDependencyObject::ReadLocalValue(const CDependencyProperty* property) const {
  if (!property) ThrowRuntimeError(kInvalidPointer);
  if (const Local* local = FindLocal(property)) return local->value;
  // Tells a property that was never set from one set to its default, which GetValue cannot.
  return {};
}

void CDependencyObject::SetValue(const CDependencyProperty* property, PropertyValue value) {
  if (!property) ThrowRuntimeError(kInvalidPointer);
  CheckNotClosed();
  if (!Matches(property->Type(), value)) ThrowRuntimeError(kInvalidArgument);
  // The effective value, default included, has to be taken before the list is touched.
  PropertyValue old = GetValue(property);
  bool found = false;
  for (Local& local : m_locals) {
    if (local.property == property) {
      local.value = value;
      found = true;
      break;
    }
  }
  // Stored even when it equals the default: setting 0.0 on a Double with default 0.0 runs no
  // callback, yet ReadLocalValue finds it from then on.
  if (!found) m_locals.push_back(Local{property, value});
  // Comes last, so callbacks that read or set the property again meet the new value already in
  // place.
  if (!SameValue(old, value)) Changed(property, old, value);
}

void CDependencyObject::ClearValue(const CDependencyProperty* property) {
  if (!property) ThrowRuntimeError(kInvalidPointer);
  for (auto it = m_locals.begin(); it != m_locals.end(); ++it) {
    if (it->property != property) continue;
    // Moved out before the erasure, since the callbacks still need the old value and the entry is
    // gone by then.
    PropertyValue old = std::move(it->value);
    m_locals.erase(it);
    // A local 5 over a default of 5 disappears silently, as the effective value stays 5. The
    // iterator is dead here, hence the return.
    if (!SameValue(old, property->DefaultValue())) Changed(property, old, property->DefaultValue());
    return;
  }
}

void CDependencyObject::Changed(const CDependencyProperty* property, const PropertyValue& oldValue,
                                const PropertyValue& newValue) {
  // The object stays alive while its callbacks run, whatever they release.
  CRuntimePtr<CDependencyObject> self(this);
  // The arguments carry references, so they are bound to copies that live until this call ends,
  // whatever a callback does to the stored values.
  const PropertyValue oldCopy = oldValue;
  const PropertyValue newCopy = newValue;
  property->OnChanged(this, DependencyPropertyChangedEventArgs{property, oldCopy, newCopy});
  // Callbacks may register or unregister others, which would invalidate a walk over m_callbacks.
  // One removed during the round therefore still runs in it, while one added by the property's own
  // callback above is included.
  std::vector<DependencyPropertyChangedCallback> callbacks;
  for (const Callback& c : m_callbacks)
    if (c.property == property) callbacks.push_back(c.callback);
  for (auto& callback : callbacks) callback(this, property);
}

int64_t CDependencyObject::RegisterPropertyChangedCallback(const CDependencyProperty* property,
                                                           DependencyPropertyChangedCallback callback) {
  if (!property || !callback) ThrowRuntimeError(kInvalidPointer);
  CheckNotClosed();
  // One counter serves all properties of the object and starts at 1, so a token is not reused and
  // 0 is never a registration.
  const int64_t token = m_nextToken++;
  m_callbacks.push_back(Callback{property, token, std::move(callback)});
  return token;
}

void CDependencyObject::UnregisterPropertyChangedCallback(const CDependencyProperty* property,
                                                          int64_t token) {
  for (auto it = m_callbacks.begin(); it != m_callbacks.end(); ++it) {
    // Both must match; a token given with another property removes nothing and raises no error.
    if (it->property == property && it->token == token) {
      // Kept until the return, so whatever the callback captured is released after the list is
      // whole again.
      DependencyPropertyChangedCallback gone = std::move(it->callback);
      m_callbacks.erase(it);
      return;
    }
  }
}

// The typed reads look into a local copy, so the result has to be copied out before that copy
// goes.
bool CDependencyObject::GetBoolean(const CDependencyProperty* property) const {
  PropertyValue v = GetValue(property);
  const bool* b = std::get_if<bool>(&v);
  return b && *b;
}

// Serves Enum properties too, as they hold int32_t. A UInt32 property gives 0 here, not its
// number.
int32_t CDependencyObject::GetInt32(const CDependencyProperty* property) const {
  PropertyValue v = GetValue(property);
  const int32_t* n = std::get_if<int32_t>(&v);
  return n ? *n : 0;
}

double CDependencyObject::GetDouble(const CDependencyProperty* property) const {
  PropertyValue v = GetValue(property);
  const double* d = std::get_if<double>(&v);
  return d ? *d : 0.0;
}

std::u16string CDependencyObject::GetString(const CDependencyProperty* property) const {
  PropertyValue v = GetValue(property);
  const std::u16string* s = std::get_if<std::u16string>(&v);
  return s ? *s : std::u16string();
}

CRuntimePtr<IRuntimeObject> CDependencyObject::GetObject(const CDependencyProperty* property) const {
  PropertyValue v = GetValue(property);
  const auto* o = std::get_if<CRuntimePtr<IRuntimeObject>>(&v);
  return o ? *o : nullptr;
}

}  // namespace TQ::Platform::Xaml
