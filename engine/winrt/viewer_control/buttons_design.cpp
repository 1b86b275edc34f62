/*
 * Holds three brushes and reports changes to them, serving typed callers and XAML binding through
 * the same accessors. GetXamlMember and SetXamlMember translate a member id and a boxed value into
 * the typed getters and setters. Each typed setter passes through Set, which stores the brush and
 * then raises PropertyChanged with the property's name, so a handler that reads back sees the new
 * value.
 */
#include "engine/winrt/viewer_control/buttons_design.h"

#include "platform/rt/boundary_guard.h"

namespace TQ::UWP {

using pdf_orvane_XamlTypeInfo::MemberId;
using Platform::CRuntimePtr;
using Platform::Guarded;
using Platform::IRuntimeObject;
namespace Xaml = Platform::Xaml;

namespace {

// Channels come alpha first: Solid(255, 0, 0, 64) is an opaque dark blue.
CRuntimePtr<Xaml::CBrush> Solid(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  return CRuntimePtr<Xaml::CBrush>(
      Platform::NewRtObject<Xaml::CSolidColorBrush>(Platform::Color{a, r, g, b}).Get());
}

}  // namespace

ButtonsDesign::ButtonsDesign()
    : m_background(Solid(240, 208, 208, 240)),
      m_foreground(Solid(255, 0, 0, 64)),
      m_border(Solid(255, 96, 96, 128)) {}

// Handlers are dropped before the brushes, and the base class closes last, once the members are
// released.
void ButtonsDesign::OnClose() {
  m_propertyChanged.Clear();
  m_background.Reset();
  m_foreground.Reset();
  m_border.Reset();
  Platform::CRtObject::OnClose();
}

CRuntimePtr<Xaml::CBrush> ButtonsDesign::GetBackground() {
  return Guarded(this, [&] { return m_background; });
}
void ButtonsDesign::SetBackground(Xaml::CBrush* brush) {
  Guarded(this, [&] { Set(m_background, brush, u"Background"); });
}
CRuntimePtr<Xaml::CBrush> ButtonsDesign::GetForeground() {
  return Guarded(this, [&] { return m_foreground; });
}
void ButtonsDesign::SetForeground(Xaml::CBrush* brush) {
  Guarded(this, [&] { Set(m_foreground, brush, u"Foreground"); });
}
CRuntimePtr<Xaml::CBrush> ButtonsDesign::GetBorder() {
  return Guarded(this, [&] { return m_border; });
}
void ButtonsDesign::SetBorder(Xaml::CBrush* brush) {
  Guarded(this, [&] { Set(m_border, brush, u"Border"); });
}

void ButtonsDesign::Set(CRuntimePtr<Xaml::CBrush>& field, Xaml::CBrush* brush, std::u16string_view name) {
  if (field.Get() != brush) field = CRuntimePtr<Xaml::CBrush>(brush);
  // Observers hear of every set, also of one that changed nothing.
  CRuntimePtr<Xaml::CPropertyChangedEventArgs> args =
      Platform::NewRtObject<Xaml::CPropertyChangedEventArgs>(name);
  // A handler may release the last outside reference to this object; this one keeps it alive until
  // Raise returns.
  CRuntimePtr<ButtonsDesign> self(this);
  m_propertyChanged.Raise(this, args.Get());
}

Platform::EventRegistrationToken ButtonsDesign::AddPropertyChanged(
    Xaml::PropertyChangedEvent::Handler handler) {
  return Guarded(this, [&] { return m_propertyChanged.Add(std::move(handler)); });
}

void ButtonsDesign::RemovePropertyChanged(Platform::EventRegistrationToken token) {
  Guarded(this, [&] { m_propertyChanged.Remove(token); });
}

Xaml::PropertyValue ButtonsDesign::GetXamlMember(MemberId member) {
  CRuntimePtr<Xaml::CBrush> brush;
  switch (member) {
    case MemberId::Background:
      brush = GetBackground();
      break;
    case MemberId::Foreground:
      brush = GetForeground();
      break;
    case MemberId::Border:
      brush = GetBorder();
      break;
    default:
      return Xaml::PropertyValue{};
  }
  // A null brush becomes an empty value, the same answer as for an unknown member, rather than an
  // object value holding null.
  if (!brush) return Xaml::PropertyValue{};
  return CRuntimePtr<IRuntimeObject>(brush.Get());
}

// A value that holds no object, or a null one, leaves the brush null, and the setter then clears
// the property.
void ButtonsDesign::SetXamlMember(MemberId member, const Xaml::PropertyValue& value) {
  Xaml::CBrush* brush = nullptr;
  if (const auto* object = std::get_if<CRuntimePtr<IRuntimeObject>>(&value)) {
    brush = Platform::RtCast<Xaml::CBrush>(object->Get());
    // An object that is not a brush fails with E_NOINTERFACE before the member is looked at, so
    // the stored brush stays and no event is raised.
    if (object->Get() && !brush) Platform::ThrowRuntimeError(static_cast<Platform::HResult>(0x80004002u));
  }
  switch (member) {
    case MemberId::Background:
      SetBackground(brush);
      break;
    case MemberId::Foreground:
      SetForeground(brush);
      break;
    case MemberId::Border:
      SetBorder(brush);
      break;
    default:
      break;
  }
}

}  // namespace TQ::UWP
