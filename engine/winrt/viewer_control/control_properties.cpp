// The viewer control's properties: the switches of its input paths and overlay buttons, the
// overlay timeout, the scroll-indicator mode, the tool mode, suspension, the read-only access to
// the parts behind the control, and the exchange of the control's Background with the engine
// viewer's background colour.

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "engine/winrt/app/sdk.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer/viewer_canvas.h"
#include "engine/winrt/viewer/viewer_config.h"
#include "engine/winrt/viewer/viewer_event_args.h"
#include "engine/winrt/viewer_control/control_log.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "engine/winrt/viewer_control/system_clipboard.h"
#include "engine/winrt/viewer_control/viewport.h"
#include "platform/rt/boundary_guard.h"
#include "platform/xaml/visual_state_manager.h"
#include "tq/uwp/application.h"

namespace TQ::UWP {

using pdf_orvane_XamlTypeInfo::MemberId;
using Platform::CRuntimePtr;
using Platform::Guarded;
using Platform::IRuntimeObject;
namespace Xaml = Platform::Xaml;

namespace {

// The page-swipe bit in the recognizer's settings word. EnablePageGesture has no field of its own
// in a running control: this bit is its stored value.
constexpr uint32_t kCrossSlide = 0x8000;

}  // namespace

// --- the gesture recognizer's settings (none in the designer) ---

uint32_t PDFOrvaneControl::ReadGestureSettings() const {
  // Without a recognizer the word reads as 0, so the page gesture reports off instead of failing.
  return gestureRecognizer ? gestureRecognizer->GetGestureSettings() : 0;
}

void PDFOrvaneControl::WriteGestureSettings(uint32_t settings) {
  // A write before the recognizer exists is lost, not kept for later, so ConstructInput must have
  // run for a setting to stick.
  if (!gestureRecognizer) return;
  gestureRecognizer->SetGestureSettings(settings);
  // Repeated on each write, so that whenever the page-swipe bit is turned on the swipe direction
  // is already horizontal.
  gestureRecognizer->SetCrossSlideHorizontally(true);
}

// --- construction ---

void PDFOrvaneControl::ConstructProperties() {
  // Made before the layout root gets it as its data context, so bindings in the markup find the
  // object from the start. GetFloatButtonsDesign later hands out this same object.
  buttonsDesign = Platform::NewRtObject<ButtonsDesign>();
  if (m_page.layoutRoot) m_page.layoutRoot->SetDataContext(buttonsDesign.Get());
  // The indicator is set before automatic mode is turned on, because SetScrollingIndicator ignores
  // its argument once automatic mode is active.
  SetScrollingIndicator(Xaml::ScrollingIndicatorMode::MouseIndicator);
  SetScrollingIndicatorAuto(true);
  SetEnablePageGesture(false);
  // The callback answers changes of Background from outside as well as the one OnBackgroundChanged
  // makes itself. It finds the control through the sender and captures nothing. The token is kept
  // because unregistering needs it.
  m_backgroundCallback =
      RegisterPropertyChangedCallback(Xaml::CControl::BackgroundProperty(),
                                      [](Xaml::CDependencyObject* sender, const Xaml::CDependencyProperty*) {
                                        if (auto* control = Platform::RtCast<PDFOrvaneControl>(sender))
                                          control->OnBackgroundChanged();
                                      });
}

// --- plain switches ---

#define TQ_CONTROL_SWITCH(Name, field)           \
  bool PDFOrvaneControl::Get##Name() {           \
    return Guarded(this, [&] { return field; }); \
  }                                              \
  void PDFOrvaneControl::Set##Name(bool value) { \
    Guarded(this, [&] { field = value; });       \
  }

// These setters store the value and do nothing more; code that depends on a switch meets the new
// value when it next reads the field. TouchForGesturesOnly, for example, is read by the pointer
// handlers on each event, so it can change between a press and its release.
TQ_CONTROL_SWITCH(EnableKeysScroll, enableKeysScroll)
TQ_CONTROL_SWITCH(EnableBarScroll, enableBarScroll)
TQ_CONTROL_SWITCH(EnableWheelScroll, enableWheelScroll)
TQ_CONTROL_SWITCH(EnableMouseDrag, enableMouseDrag)
TQ_CONTROL_SWITCH(EnableDrawProgress, enableDrawProgress)
TQ_CONTROL_SWITCH(AutoHideNavigationButtons, autoHideNavigationButtons)
TQ_CONTROL_SWITCH(SnapToPageNavigationButtons, snapToPageNavigationButtons)
TQ_CONTROL_SWITCH(EnableOffshoreButtons, enableOffshoreButtons)
TQ_CONTROL_SWITCH(EnableZoomGesture, enableZoomGesture)
TQ_CONTROL_SWITCH(EnableScrollGesture, enableScrollGesture)
TQ_CONTROL_SWITCH(EnableRotateGesture, enableRotateGesture)
TQ_CONTROL_SWITCH(EnableAuxiliaryGesture, enableAuxiliaryGesture)
TQ_CONTROL_SWITCH(TouchForGesturesOnly, touchForGesturesOnly)

#undef TQ_CONTROL_SWITCH

// --- switches of the overlay buttons ---

bool PDFOrvaneControl::GetEnableZoomButtons() {
  return Guarded(this, [&] { return enableZoomButtons; });
}

void PDFOrvaneControl::SetEnableZoomButtons(bool value) {
  Guarded(this, [&] {
    // The field records what the caller asked for, not what is on screen. It is stored in the
    // designer too, where no animation is played.
    enableZoomButtons = value;
    if (m_designMode) return;
    // The buttons belong to a free zoom; a fitting zoom mode has no steps to offer.
    TQ::Viewer::IViewer* viewer = Viewer();
    // Showing needs the switch on, a viewer, fit mode 0 and a document. With the switch on and
    // another fit mode, the hide animation runs while the getter still returns true.
    const bool show = value && viewer && viewer->GetCanvas()->GetFitMode() == 0 && GetDocumentProvider();
    Xaml::CStoryboard* storyboard = show ? m_page.zoomButtonsShow.Get() : m_page.zoomButtonsHide.Get();
    // The storyboard pointer may be null when the page lacks that part; the switch then changes
    // without an animation.
    if (storyboard) storyboard->Begin();
  });
}

bool PDFOrvaneControl::GetEnablePageIndicator() {
  return Guarded(this, [&] { return enablePageIndicator; });
}

void PDFOrvaneControl::SetEnablePageIndicator(bool value) {
  Guarded(this, [&] {
    enablePageIndicator = value;
    if (m_designMode) return;
    // Needs a document besides the switch. Turned on with no document open, it plays the hide
    // animation and keeps the value true.
    const bool show = value && GetDocumentProvider();
    Xaml::CStoryboard* storyboard = show ? m_page.pageIndicatorShow.Get() : m_page.pageIndicatorHide.Get();
    if (storyboard) storyboard->Begin();
  });
}

bool PDFOrvaneControl::GetEnableFavouritesButton() {
  return Guarded(this, [&] { return enableFavouritesButton; });
}

void PDFOrvaneControl::SetEnableFavouritesButton(bool value) {
  Guarded(this, [&] {
    enableFavouritesButton = value;
    if (m_designMode) return;
    // Same rule as the page indicator: a favourites button without a document stays hidden, though
    // the request is remembered.
    const bool show = value && GetDocumentProvider();
    Xaml::CStoryboard* storyboard = show ? m_page.favouritesShow.Get() : m_page.favouritesHide.Get();
    if (storyboard) storyboard->Begin();
  });
}

bool PDFOrvaneControl::GetEnableMenuButton() {
  return Guarded(this, [&] { return enableMenuButton; });
}

void PDFOrvaneControl::SetEnableMenuButton(bool value) {
  Guarded(this, [&] {
    enableMenuButton = value;
    if (m_designMode) return;
    // The menu does not depend on a document, so the switch alone picks the animation.
    Xaml::CStoryboard* storyboard = value ? m_page.menuShow.Get() : m_page.menuHide.Get();
    if (storyboard) storyboard->Begin();
  });
}

bool PDFOrvaneControl::GetEnableHistoryButtons() {
  return Guarded(this, [&] { return enableHistoryButtons; });
}

void PDFOrvaneControl::SetEnableHistoryButtons(bool value) {
  Guarded(this, [&] {
    enableHistoryButtons = value;
    if (m_designMode) return;
    // Turning the buttons on leaves the display to UpdateHistoryButtons; turning them off hides
    // them directly.
    if (value) {
      UpdateHistoryButtons(true);
    } else if (m_page.historyHide) {
      m_page.historyHide->Begin();
    }
  });
}

bool PDFOrvaneControl::GetEnableNavigationButtons() {
  return Guarded(this, [&] { return enableNavigationButtons; });
}

void PDFOrvaneControl::SetEnableNavigationButtons(bool value) {
  Guarded(this, [&] {
    enableNavigationButtons = value;
    if (m_designMode) return;
    // No animation is chosen here. The viewport refreshes the buttons, and only with a document
    // open; otherwise the stored value waits until something else reads it.
    if (m_viewport && GetDocumentProvider()) m_viewport->UpdateNavigationButtons();
  });
}

// --- timeout, designs, progress, application ---

uint32_t PDFOrvaneControl::GetButtonsTimeout() {
  // Callers deal in seconds while the field holds milliseconds: 5 is stored as 5000 and read back
  // as 5.
  return Guarded(this, [&] { return buttonsTimeoutMs / 1000; });
}

void PDFOrvaneControl::SetButtonsTimeout(uint32_t seconds) {
  Guarded(this, [&] {
    // The designer takes any value; a running control needs some quiet time.
    if (seconds == 0 && !m_designMode) ThrowEngineError(ErrorInvalidParam);
    buttonsTimeoutMs = seconds * 1000u;
  });
}

CRuntimePtr<ButtonsDesign> PDFOrvaneControl::GetFloatButtonsDesign() {
  return Guarded(this, [&] { return buttonsDesign; });
}

CRuntimePtr<IRuntimeObject> PDFOrvaneControl::GetProgress() {
  return Guarded(this, [&]() -> CRuntimePtr<IRuntimeObject> {
    // The brush lives on the progress ring, not in a field of the control, so there is nothing to
    // return without the ring. This getter then throws, where the canvas and events getters return
    // null.
    if (!m_page.drawProgressRing) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
    return m_page.drawProgressRing->GetObject(Xaml::CControl::ForegroundProperty());
  });
}

void PDFOrvaneControl::SetProgress(IRuntimeObject* brush) {
  Guarded(this, [&] {
    // The same condition as in the getter. The brush goes to the ring as it is given, with no
    // check of its class here.
    if (!m_page.drawProgressRing) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
    m_page.drawProgressRing->SetObject(Xaml::CControl::ForegroundProperty(), brush);
  });
}

CRuntimePtr<IRuntimeObject> PDFOrvaneControl::GetApplication() {
  return Guarded(this, [&]() -> CRuntimePtr<IRuntimeObject> {
    // The designer gets null before the SDK is asked, so no application object is needed there.
    if (m_designMode) return nullptr;
    CRuntimePtr<Application> application = Impl::CPDFOrvaneSDK::GetApplication();
    return CRuntimePtr<IRuntimeObject>(application.Get());
  });
}

// --- parts of the engine viewer ---
// The canvas and configuration faces are made anew on every read; the typed-events class is not
// part of the library yet.

CRuntimePtr<IRuntimeObject> PDFOrvaneControl::GetCanvas() {
  return Guarded(this, [&]() -> CRuntimePtr<IRuntimeObject> {
    // Design mode is tested first, so the designer never asks for the viewer and gets null below.
    // Because each read builds a new wrapper, two reads must not be compared by identity.
    TQ::Viewer::IViewer* viewer = m_designMode ? nullptr : Viewer();
    if (!viewer || !viewer->GetCanvas()) return nullptr;
    return Platform::NewRtObject<Viewer::ViewerCanvas>(viewer);
  });
}

CRuntimePtr<IRuntimeObject> PDFOrvaneControl::GetConfig() {
  return Guarded(this, [&]() -> CRuntimePtr<IRuntimeObject> {
    TQ::Viewer::IViewer* viewer = m_designMode ? nullptr : Viewer();
    if (!viewer || !viewer->GetConfig()) return nullptr;
    // The wrapper takes the control as well as the viewer, since its background setter also has to
    // update the control's own brush.
    return Platform::NewRtObject<Viewer::ViewerConfig>(viewer, this);
  });
}

// The same typed-events object on every read; the designer, which has no viewer, gives null.
CRuntimePtr<IRuntimeObject> PDFOrvaneControl::GetEvents() {
  return Guarded(this, [&]() -> CRuntimePtr<IRuntimeObject> {
    // The viewport owns the object, so before it exists the result is null, the same as in the
    // designer.
    if (m_designMode || !m_viewport) return nullptr;
    return m_viewport->GetTypedEventsObject();
  });
}

CRuntimePtr<IRuntimeObject> PDFOrvaneControl::GetSystemClipboard() {
  return Guarded(this, [&]() -> CRuntimePtr<IRuntimeObject> {
    if (m_designMode) return nullptr;
    // Unlike the canvas and configuration, this is one stored object, so repeated reads give the
    // same one.
    return CRuntimePtr<IRuntimeObject>(m_clipboard);
  });
}

// --- tool mode and suspension ---

int32_t PDFOrvaneControl::GetToolMode() {
  return Guarded(this, [&]() -> int32_t {
    // The designer has a value of its own, so a mode set there reads back without an engine
    // viewer.
    if (m_designMode) return designToolMode;
    TQ::Viewer::IViewer* viewer = Viewer();
    // A running control without a viewer throws here instead of reporting a default mode that the
    // engine never had.
    if (!viewer) ThrowEngineError(ErrorInvalidUse);
    return static_cast<int32_t>(viewer->GetToolMode());
  });
}

void PDFOrvaneControl::SetToolMode(int32_t mode) {
  Guarded(this, [&] {
    if (m_designMode) {
      designToolMode = mode;
      return;
    }
    TQ::Viewer::IViewer* viewer = Viewer();
    if (!viewer) ThrowEngineError(ErrorInvalidUse);
    ControlLog(4, "set ToolMode: ", static_cast<uint32_t>(mode));
    // The number passes through unchecked by the control; whether a mode is valid is left to the
    // engine.
    viewer->SetToolMode(static_cast<uint32_t>(mode));
  });
}

bool PDFOrvaneControl::GetSuspended() {
  // The viewport holds the real state. Until there is one, the control answers from
  // designSuspended, which is also where SetSuspended stores an early value.
  return Guarded(this, [&] { return m_viewport ? m_viewport->GetSuspended() : designSuspended; });
}

void PDFOrvaneControl::SetSuspended(bool suspended) {
  Guarded(this, [&] {
    if (m_designMode || !m_viewport) {
      designSuspended = suspended;
      return;
    }
    // Setting the current value again must change nothing: going on would cut off a running
    // gesture and forget the tracked pointer.
    if (suspended == m_viewport->GetSuspended()) return;
    // The gesture is finished while the viewport is still in its old state. Once suspended, the
    // pointer handlers return early and the recognizer would not see the end of the contact.
    if (gestureRecognizer) gestureRecognizer->CompleteGesture();
    m_viewport->SetSuspended(suspended);
    if (suspended) ShowDrawProgress(false);
    // A release that arrives during suspension is ignored by OnPointerReleased. Without this reset
    // the old ID would keep the slot, and new presses would not match it and so never reach the
    // engine.
    activePointerId = 0;
  });
}

// --- gestures and scroll indicators ---

bool PDFOrvaneControl::GetEnablePageGesture() {
  // Outside the designer the answer comes straight from the recognizer, so it also reflects
  // settings written elsewhere.
  return Guarded(
      this, [&] { return m_designMode ? designPageGesture : (ReadGestureSettings() & kCrossSlide) != 0; });
}

void PDFOrvaneControl::SetEnablePageGesture(bool value) {
  Guarded(this, [&] {
    if (m_designMode) {
      designPageGesture = value;
      return;
    }
    const uint32_t settings = ReadGestureSettings();
    // Changes one bit and keeps the rest: 0x0041 becomes 0x8041 when turned on and 0x0041 again
    // when turned off. Where no touch screen was found at construction the bit is still stored,
    // but no CrossSliding handler listens.
    WriteGestureSettings(value ? settings | kCrossSlide : settings & ~kCrossSlide);
  });
}

bool PDFOrvaneControl::GetScrollingIndicatorAuto() {
  return Guarded(this, [&] { return scrollingIndicatorAuto; });
}

void PDFOrvaneControl::SetScrollingIndicatorAuto(bool value) {
  Guarded(this, [&] {
    scrollingIndicatorAuto = value;
    // Back to automatic: the look follows the input mode again.
    const bool touchLook = scrollingIndicatorMode == Xaml::ScrollingIndicatorMode::TouchIndicator;
    if (value && touchInputMode != touchLook)
      Xaml::CVisualStateManager::GoToState(this, touchLook ? u"TouchIndicator" : u"MouseIndicator", true);
  });
}

Xaml::ScrollingIndicatorMode PDFOrvaneControl::GetScrollingIndicator() {
  return Guarded(this, [&] { return scrollingIndicatorMode; });
}

void PDFOrvaneControl::SetScrollingIndicator(Xaml::ScrollingIndicatorMode mode) {
  Guarded(this, [&] {
    // Three calls are ignored: a mode of None, a call while automatic mode is on, and a repeat of
    // the current mode. To fix the look by hand, turn automatic mode off first.
    if (mode == Xaml::ScrollingIndicatorMode::None || scrollingIndicatorAuto ||
        mode == scrollingIndicatorMode)
      return;
    // The field is updated along with the visual state, and the repeat test above relies on it to
    // avoid replaying the transition.
    scrollingIndicatorMode = mode;
    Xaml::CVisualStateManager::GoToState(
        this, mode == Xaml::ScrollingIndicatorMode::TouchIndicator ? u"TouchIndicator" : u"MouseIndicator",
        true);
  });
}

// --- the background ---

void PDFOrvaneControl::OnBackgroundChanged() {
  try {
    if (m_designMode) return;
    // Only a solid brush has one colour to hand over. With a gradient or image brush, or none, the
    // cast gives null and the engine keeps its background.
    auto* brush =
        Platform::RtCast<Xaml::CSolidColorBrush>(GetObject(Xaml::CControl::BackgroundProperty()).Get());
    TQ::Viewer::IViewer* viewer = Viewer();
    if (!brush || !viewer) return;
    // The last step of this method sets Background again, which calls it once more. That second
    // pass ends at the comparison below. For a half-transparent red brush (alpha 128, 255, 0, 0)
    // the configuration gives back 255, 0, 0, the three bytes match, and it returns. Comparing
    // alpha would make it repeat without end.
    const Platform::Color color = brush->GetColor();
    ColorRecord configured{};
    // The configured colour may be stored in another form, so it is first converted to RGB bytes
    // that can be compared with the brush's.
    ColorToRGBBytes(configured, &viewer->GetConfig()->GetBackgroundColor());
    // The configuration keeps red, green and blue only: alpha takes no part in the comparison,
    // or a brush that is not opaque would never match what the configuration gives back.
    if (configured.data[0] == color.R && configured.data[1] == color.G && configured.data[2] == color.B)
      return;
    ColorRecord record{};
    // The tag tells the engine how to read the data bytes, here as 8-bit red, green and blue in
    // that order.
    record.tag = ColorTagRGB8;
    record.data[0] = color.R;
    record.data[1] = color.G;
    record.data[2] = color.B;
    viewer->GetConfig()->SetBackgroundColor(record);
    // The configuration's background setter gives the control a brush of the colour as given.
    SetObject(Xaml::CControl::BackgroundProperty(),
              Platform::NewRtObject<Xaml::CSolidColorBrush>(color).Get());
  } catch (...) {
  }
}

// --- the members as markup sets them ---

Xaml::PropertyValue PDFOrvaneControl::GetXamlMember(MemberId member) {
  // Turns a null pointer into the empty value, so markup sees "no value" instead of an object
  // value that holds null.
  auto object = [](CRuntimePtr<IRuntimeObject> value) -> Xaml::PropertyValue {
    if (!value) return Xaml::PropertyValue{};
    return value;
  };
  switch (member) {
    case MemberId::SystemClipboard:
      return object(GetSystemClipboard());
    // Enumerations leave as int32_t. SetXamlMember looks for exactly that type, so getter and
    // setter must keep the same representation for a value read here to be accepted there.
    case MemberId::ScrollingIndicator:
      return static_cast<int32_t>(GetScrollingIndicator());
    case MemberId::ScrollingIndicatorAuto:
      return GetScrollingIndicatorAuto();
    case MemberId::TouchForGesturesOnly:
      return GetTouchForGesturesOnly();
    case MemberId::EnablePageGesture:
      return GetEnablePageGesture();
    case MemberId::EnableAuxiliaryGesture:
      return GetEnableAuxiliaryGesture();
    case MemberId::EnableRotateGesture:
      return GetEnableRotateGesture();
    case MemberId::EnableScrollGesture:
      return GetEnableScrollGesture();
    case MemberId::EnableZoomGesture:
      return GetEnableZoomGesture();
    case MemberId::Suspended:
      return GetSuspended();
    case MemberId::Application:
      return object(GetApplication());
    case MemberId::Progress:
      return object(GetProgress());
    case MemberId::FloatButtonsDesign:
      return object(CRuntimePtr<IRuntimeObject>(GetFloatButtonsDesign().Get()));
    // This one is uint32_t, not int32_t, and SetXamlMember expects the same.
    case MemberId::ButtonsTimeout:
      return GetButtonsTimeout();
    case MemberId::EnableHistoryButtons:
      return GetEnableHistoryButtons();
    case MemberId::EnableMenuButton:
      return GetEnableMenuButton();
    case MemberId::EnableFavouritesButton:
      return GetEnableFavouritesButton();
    case MemberId::EnableOffshoreButtons:
      return GetEnableOffshoreButtons();
    case MemberId::SnapToPageNavigationButtons:
      return GetSnapToPageNavigationButtons();
    case MemberId::AutoHideNavigationButtons:
      return GetAutoHideNavigationButtons();
    case MemberId::EnableNavigationButtons:
      return GetEnableNavigationButtons();
    case MemberId::EnableDrawProgress:
      return GetEnableDrawProgress();
    case MemberId::EnablePageIndicator:
      return GetEnablePageIndicator();
    case MemberId::EnableZoomButtons:
      return GetEnableZoomButtons();
    case MemberId::EnableMouseDrag:
      return GetEnableMouseDrag();
    case MemberId::EnableWheelScroll:
      return GetEnableWheelScroll();
    case MemberId::EnableBarScroll:
      return GetEnableBarScroll();
    case MemberId::EnableKeysScroll:
      return GetEnableKeysScroll();
    case MemberId::Events:
      return object(GetEvents());
    case MemberId::ToolMode:
      return GetToolMode();
    case MemberId::Config:
      return object(GetConfig());
    case MemberId::Canvas:
      return object(GetCanvas());
    case MemberId::Document:
      return object(CRuntimePtr<IRuntimeObject>(GetDocument().Get()));
    default:
      return Xaml::PropertyValue{};
  }
}

void PDFOrvaneControl::SetXamlMember(MemberId member, const Xaml::PropertyValue& value) {
  // Each get_if gives null unless the value holds exactly that type; nothing is converted. At most
  // one of these four pointers is set.
  const bool* b = std::get_if<bool>(&value);
  const int32_t* n = std::get_if<int32_t>(&value);
  const uint32_t* u = std::get_if<uint32_t>(&value);
  const auto* object = std::get_if<CRuntimePtr<IRuntimeObject>>(&value);
  IRuntimeObject* target = object ? object->Get() : nullptr;
  using Setter = void (PDFOrvaneControl::*)(bool);
  // Boolean members pick their setter in the switch and share the one call at the end. A case that
  // uses break must therefore assign the setter, since calling through a null member pointer is
  // undefined; the other cases return by themselves.
  Setter setter = nullptr;
  switch (member) {
    case MemberId::ScrollingIndicatorAuto:
      setter = &PDFOrvaneControl::SetScrollingIndicatorAuto;
      break;
    case MemberId::TouchForGesturesOnly:
      setter = &PDFOrvaneControl::SetTouchForGesturesOnly;
      break;
    case MemberId::EnablePageGesture:
      setter = &PDFOrvaneControl::SetEnablePageGesture;
      break;
    case MemberId::EnableAuxiliaryGesture:
      setter = &PDFOrvaneControl::SetEnableAuxiliaryGesture;
      break;
    case MemberId::EnableRotateGesture:
      setter = &PDFOrvaneControl::SetEnableRotateGesture;
      break;
    case MemberId::EnableScrollGesture:
      setter = &PDFOrvaneControl::SetEnableScrollGesture;
      break;
    case MemberId::EnableZoomGesture:
      setter = &PDFOrvaneControl::SetEnableZoomGesture;
      break;
    case MemberId::Suspended:
      setter = &PDFOrvaneControl::SetSuspended;
      break;
    case MemberId::EnableHistoryButtons:
      setter = &PDFOrvaneControl::SetEnableHistoryButtons;
      break;
    case MemberId::EnableMenuButton:
      setter = &PDFOrvaneControl::SetEnableMenuButton;
      break;
    case MemberId::EnableFavouritesButton:
      setter = &PDFOrvaneControl::SetEnableFavouritesButton;
      break;
    case MemberId::EnableOffshoreButtons:
      setter = &PDFOrvaneControl::SetEnableOffshoreButtons;
      break;
    case MemberId::SnapToPageNavigationButtons:
      setter = &PDFOrvaneControl::SetSnapToPageNavigationButtons;
      break;
    case MemberId::AutoHideNavigationButtons:
      setter = &PDFOrvaneControl::SetAutoHideNavigationButtons;
      break;
    case MemberId::EnableNavigationButtons:
      setter = &PDFOrvaneControl::SetEnableNavigationButtons;
      break;
    case MemberId::EnableDrawProgress:
      setter = &PDFOrvaneControl::SetEnableDrawProgress;
      break;
    case MemberId::EnablePageIndicator:
      setter = &PDFOrvaneControl::SetEnablePageIndicator;
      break;
    case MemberId::EnableZoomButtons:
      setter = &PDFOrvaneControl::SetEnableZoomButtons;
      break;
    case MemberId::EnableMouseDrag:
      setter = &PDFOrvaneControl::SetEnableMouseDrag;
      break;
    case MemberId::EnableWheelScroll:
      setter = &PDFOrvaneControl::SetEnableWheelScroll;
      break;
    case MemberId::EnableBarScroll:
      setter = &PDFOrvaneControl::SetEnableBarScroll;
      break;
    case MemberId::EnableKeysScroll:
      setter = &PDFOrvaneControl::SetEnableKeysScroll;
      break;
    case MemberId::ScrollingIndicator:
      // A value of another type is ignored without an error, and the indicator stays as it was.
      if (n) SetScrollingIndicator(static_cast<Xaml::ScrollingIndicatorMode>(*n));
      return;
    case MemberId::ButtonsTimeout:
      // A timeout that arrives as int32_t is dropped, even though the number itself would fit.
      if (u) SetButtonsTimeout(*u);
      return;
    case MemberId::ToolMode:
      if (n) SetToolMode(*n);
      return;
    case MemberId::Progress:
      // No type test here: a value that is not an object makes target null, and null is passed on
      // as the brush.
      SetProgress(target);
      return;
    case MemberId::Document: {
      auto* document = Platform::RtCast<Viewer::ViewableDocument>(target);
      // A null target is allowed and passes null to SetDocument. An object of another class is an
      // error, so a wrong binding is not mistaken for a request for no document.
      if (target && !document) Platform::ThrowRuntimeError(kInvalidCast);
      SetDocument(document);
      return;
    }
    // Members that can only be read, such as Canvas, Config, Events and Application, end here, and
    // writing them has no effect.
    default:
      return;
  }
  // Reached only by the boolean members, so the setter is assigned. A value that is not a bool
  // leaves the switch unchanged.
  if (b) (this->*setter)(*b);
}

}  // namespace TQ::UWP
