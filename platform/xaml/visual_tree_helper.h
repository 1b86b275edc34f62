#pragma once
// The visual tree as code walks it: the elements an element holds directly, by index.

#include <cstdint>

#include "platform/xaml/ui_element.h"

namespace TQ::Platform::Xaml {

class CVisualTreeHelper {
 public:
  // The runtime class whose statics these are.
  static constexpr const char16_t* kClassName = u"Windows.UI.Xaml.Media.VisualTreeHelper";

  // 0 for objects that are no elements.
  static int32_t GetChildrenCount(CDependencyObject* reference);
  // The child at `index`, in the order the element holds them; an index outside them (or an
  // object that is no element) raises kInvalidArgument.
  static CRuntimePtr<CDependencyObject> GetChild(CDependencyObject* reference, int32_t index);
  // The element that holds `reference`, or null.
  static CRuntimePtr<CDependencyObject> GetParent(CDependencyObject* reference);
};

}  // namespace TQ::Platform::Xaml
