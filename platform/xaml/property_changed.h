#pragma once
// The notification through which an object tells its observers (bindings) that one of its
// properties changed, by name.

#include <string>
#include <string_view>

#include "platform/rt/event_source.h"
#include "platform/rt/rt_object.h"

namespace TQ::Platform::Xaml {

class CPropertyChangedEventArgs final : public CRtObject {
 public:
  explicit CPropertyChangedEventArgs(std::u16string_view name) : m_name(name) {}
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Data.PropertyChangedEventArgs";
  }
  const std::u16string& GetPropertyName() const { return m_name; }

 private:
  std::u16string m_name;
};

// Sender, then the arguments.
using PropertyChangedEvent = CEventSource<IRuntimeObject*, CPropertyChangedEventArgs*>;

}  // namespace TQ::Platform::Xaml
