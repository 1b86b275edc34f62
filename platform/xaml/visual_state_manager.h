#pragma once
// Visual states: named storyboards in groups, one current state per group, entered by name.

#include <string>
#include <vector>

#include "platform/xaml/animation.h"

namespace TQ::Platform::Xaml {

class CControl;
class CFrameworkElement;

class CVisualState final : public CDependencyObject {
 public:
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.VisualState"; }
  std::string_view GetXamlTypeName() const override { return "VisualState"; }
  std::u16string name;
  CRuntimePtr<CStoryboard> storyboard;

 protected:
  void OnClose() override {
    storyboard.Reset();
    CDependencyObject::OnClose();
  }
};

class CVisualStateGroup final : public CDependencyObject {
 public:
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.VisualStateGroup"; }
  std::string_view GetXamlTypeName() const override { return "VisualStateGroup"; }
  std::u16string name;
  std::vector<CRuntimePtr<CVisualState>> states;
  CVisualState* GetCurrentState() const { return m_current.Get(); }

 protected:
  void OnClose() override {
    states.clear();
    m_current.Reset();
    CDependencyObject::OnClose();
  }

 private:
  friend class CVisualStateManager;
  CRuntimePtr<CVisualState> m_current;
};

// The groups an element carries (the attached VisualStateManager.VisualStateGroups).
class CVisualStateGroupList final : public CDependencyObject {
 public:
  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.VisualStateGroupList"; }
  std::string_view GetXamlTypeName() const override { return "VisualStateGroupList"; }
  std::vector<CRuntimePtr<CVisualStateGroup>> groups;

 protected:
  void OnClose() override {
    groups.clear();
    CDependencyObject::OnClose();
  }
};

class CVisualStateManager {
 public:
  static const CDependencyProperty* VisualStateGroupsProperty();
  // The groups of `element`, made on first use.
  static CRuntimePtr<CVisualStateGroupList> GetVisualStateGroups(CFrameworkElement* element);

  // Enters the state `name` of the control: the groups of its page's root (a user control's
  // content) or its own. The group's previous state's storyboard stops and the new one begins.
  // False when no group has the state; entering the current state again changes nothing.
  static bool GoToState(CControl* control, std::u16string_view name, bool useTransitions);
};

}  // namespace TQ::Platform::Xaml
