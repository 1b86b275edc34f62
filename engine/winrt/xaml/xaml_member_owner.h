#pragma once
// What the classes with markup-visible members (the viewer control, the buttons design) give the
// type information: each member's value in its plain form, read and written by the member's own
// property, with that property's whole behaviour.

#include "engine/winrt/xaml/xaml_type_tables.h"
#include "platform/xaml/dependency_object.h"

namespace TQ::UWP {

class IXamlMemberOwner {
 public:
  // Booleans as bool, ButtonsTimeout as uint32_t seconds, ScrollingIndicator and ToolMode as
  // int32_t, the other members as objects (null stays null).
  virtual Platform::Xaml::PropertyValue GetXamlMember(pdf_orvane_XamlTypeInfo::MemberId member) = 0;
  // The same forms back; read-only members are never set.
  virtual void SetXamlMember(pdf_orvane_XamlTypeInfo::MemberId member,
                             const Platform::Xaml::PropertyValue& value) = 0;

 protected:
  ~IXamlMemberOwner() = default;
};

}  // namespace TQ::UWP
