/*
 * Answers questions about the visual tree by asking the elements themselves through ForEachChild
 * and GetParent, and keeps no state of its own, so a count or an index holds only until the tree
 * changes.
 */
#include "platform/xaml/visual_tree_helper.h"

namespace TQ::Platform::Xaml {

int32_t CVisualTreeHelper::GetChildrenCount(CDependencyObject* reference) {
  auto* element = dynamic_cast<CUIElement*>(reference);
  if (!element) return 0;
  int32_t count = 0;
  element->ForEachChild([&](CUIElement*) { ++count; });
  return count;
}

CRuntimePtr<CDependencyObject> CVisualTreeHelper::GetChild(CDependencyObject* reference, int32_t index) {
  auto* element = dynamic_cast<CUIElement*>(reference);
  if (!element || index < 0) ThrowRuntimeError(kInvalidArgument);
  CUIElement* found = nullptr;
  int32_t at = 0;
  // The visit cannot be stopped early, so it runs on after the match. With three children, index 2
  // is taken on the third call, while index 3 matches nothing and is refused below.
  element->ForEachChild([&](CUIElement* child) {
    if (at++ == index) found = child;
  });
  if (!found) ThrowRuntimeError(kInvalidArgument);
  return CRuntimePtr<CDependencyObject>(found);
}

CRuntimePtr<CDependencyObject> CVisualTreeHelper::GetParent(CDependencyObject* reference) {
  auto* element = dynamic_cast<CUIElement*>(reference);
  return CRuntimePtr<CDependencyObject>(element ? element->GetParent() : nullptr);
}

}  // namespace TQ::Platform::Xaml
