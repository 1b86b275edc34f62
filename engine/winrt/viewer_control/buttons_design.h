#pragma once
// The three brushes of the viewer control's overlay buttons. The control makes one and sets it as
// the data context of its layout root, so the page's buttons follow its Background, Foreground
// and Border; each set tells the observers through PropertyChanged.

#include <string_view>

#include "engine/winrt/xaml/xaml_member_owner.h"
#include "platform/rt/rt_object.h"
#include "platform/xaml/media.h"
#include "platform/xaml/property_changed.h"

namespace TQ::UWP {

class ButtonsDesign final : public Platform::CRtObject, public IXamlMemberOwner {
 public:
  // Background A=240 R=208 G=208 B=240, foreground 255/0/0/64, border 255/96/96/128.
  ButtonsDesign();
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.ButtonsDesign"; }

  Platform::CRuntimePtr<Platform::Xaml::CBrush> GetBackground();
  void SetBackground(Platform::Xaml::CBrush* brush);
  Platform::CRuntimePtr<Platform::Xaml::CBrush> GetForeground();
  void SetForeground(Platform::Xaml::CBrush* brush);
  Platform::CRuntimePtr<Platform::Xaml::CBrush> GetBorder();
  void SetBorder(Platform::Xaml::CBrush* brush);

  // Raised by every set, also one that keeps the brush it had.
  Platform::EventRegistrationToken AddPropertyChanged(Platform::Xaml::PropertyChangedEvent::Handler handler);
  void RemovePropertyChanged(Platform::EventRegistrationToken token);

  Platform::Xaml::PropertyValue GetXamlMember(pdf_orvane_XamlTypeInfo::MemberId member) override;
  void SetXamlMember(pdf_orvane_XamlTypeInfo::MemberId member,
                     const Platform::Xaml::PropertyValue& value) override;

 protected:
  void OnClose() override;

 private:
  void Set(Platform::CRuntimePtr<Platform::Xaml::CBrush>& field, Platform::Xaml::CBrush* brush,
           std::u16string_view name);

  Platform::CRuntimePtr<Platform::Xaml::CBrush> m_background;
  Platform::CRuntimePtr<Platform::Xaml::CBrush> m_foreground;
  Platform::CRuntimePtr<Platform::Xaml::CBrush> m_border;
  Platform::Xaml::PropertyChangedEvent m_propertyChanged;
};

}  // namespace TQ::UWP
