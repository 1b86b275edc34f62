/*
 * Moves a control between visual states by stopping one storyboard and beginning another. The
 * groups hang on an element as an attached property, and the page loader or other code fills them
 * through GetVisualStateGroups, which makes the list if there is none. GoToState reads the
 * property directly, so asking for a state on an element without groups returns false and leaves
 * no empty list behind.
 */
#include "platform/xaml/visual_state_manager.h"

#include "platform/xaml/controls.h"

namespace TQ::Platform::Xaml {

const CDependencyProperty* CVisualStateManager::VisualStateGroupsProperty() {
  static const CDependencyProperty* p =
      CDependencyProperty::RegisterAttached(u"VisualStateGroups", PropertyType::Object, "VisualStateManager");
  return p;
}

CRuntimePtr<CVisualStateGroupList> CVisualStateManager::GetVisualStateGroups(CFrameworkElement* element) {
  if (!element) ThrowRuntimeError(kInvalidPointer);
  CRuntimePtr<CVisualStateGroupList> groups =
      element->GetObjectAs<CVisualStateGroupList>(VisualStateGroupsProperty());
  if (!groups) {
    groups = NewRtObject<CVisualStateGroupList>();
    element->SetObject(VisualStateGroupsProperty(), groups.Get());
  }
  return groups;
}

bool CVisualStateManager::GoToState(CControl* control, std::u16string_view name, bool) {
  if (!control) ThrowRuntimeError(kInvalidPointer);
  control->CheckNotClosed();
  CRuntimePtr<CFrameworkElement> root(control);
  // Once a user control's content is a framework element, only the content's groups are searched,
  // not the control's own.
  if (auto* user = RtCast<CUserControl>(control)) {
    CRuntimePtr<CUIElement> content = user->GetContent();
    if (auto* element = RtCast<CFrameworkElement>(content.Get()))
      root = CRuntimePtr<CFrameworkElement>(element);
  }
  CRuntimePtr<CVisualStateGroupList> groups =
      root->GetObjectAs<CVisualStateGroupList>(VisualStateGroupsProperty());
  if (!groups) return false;
  for (const auto& group : groups->groups) {
    // The first match in group order wins, so a state name used in two groups is reachable only in
    // the earlier one.
    for (const auto& state : group->states) {
      if (state->name != name) continue;
      if (group->m_current.Get() == state.Get()) return true;
      CRuntimePtr<CVisualState> previous = std::move(group->m_current);
      if (previous && previous->storyboard) previous->storyboard->Stop();
      // Set before Begin, so GetCurrentState already gives the new state while its storyboard
      // starts. A state without a storyboard is still entered.
      group->m_current = state;
      if (state->storyboard) state->storyboard->Begin();
      return true;
    }
  }
  return false;
}

}  // namespace TQ::Platform::Xaml
