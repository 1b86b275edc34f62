// The control's properties: the background exchange with the engine configuration ends for
// brushes of any alpha, members set as markup sets them (the XAML type information) reach the
// engine viewer, the designer answers from the control's own fields, the scroll-indicator rules,
// and the buttons design's change notification.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/records/color_record.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/winrt/activation.h"
#include "engine/winrt/viewer_control/buttons_design.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "engine/winrt/xaml/xaml_meta_data_provider.h"
#include "engine/winrt/xaml/xaml_type_tables.h"
#include "platform/rt/box.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/ui_services.h"
#include "platform/xaml/media.h"
#include "tests/winrt/support/ui_host.h"

namespace TQ::UWP::Testing {
namespace {

namespace Xaml = Platform::Xaml;
using Platform::CRuntimePtr;
using Platform::HString;
using Platform::IRuntimeObject;

// Drives a control inside a host and compares two sides: what the control's accessors answer and
// what the engine viewer or its configuration holds. Most tests activate the control through the
// host; the markup test makes it from the XAML type tables instead and has to release it itself. A
// call expected to be refused goes through this helper, which turns the runtime exception into its
// result code, or 0 when the call returns. After the test body the fixture drops the control and
// the host and requires that no runtime object is left, so a test's own references have to end
// with its body.
template <class F>
uint32_t RaisedBy(F&& call) {
  try {
    // Only CRuntimeException is caught below; an exception of another type passes through to the
    // test framework and fails the test.
    call();
  } catch (const Platform::CRuntimeException& e) {
    // The cast to unsigned lets the result compare directly with literals such as 0x80074007u.
    return static_cast<uint32_t>(e.GetResult());
  }
  return 0;
}

// A new fixture object, and with it a new host, is made for each test, so no property value
// carries over from one test to the next.
class PropertiesTest : public ::testing::Test {
 protected:
  // The order matters: the bare pointer is cleared before the host that may own the control goes,
  // and the live objects are counted last, because the host's own objects would otherwise be in
  // the count.
  void TearDown() override {
    control = nullptr;
    ui.reset();
    // The designer test turns this switch on, and it lives outside the fixture. Without the reset
    // the tests that run later would make design-mode controls without an engine viewer.
    Platform::SetDesignModeEnabled(false);
    EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
  }
  // Gives a default Color when the background is null or not a solid brush, so a comparison with a
  // case's colour fails instead of reading through a null pointer.
  Platform::Color ControlColor() {
    auto* brush = Platform::RtCast<Xaml::CSolidColorBrush>(
        control->GetObject(Xaml::CControl::BackgroundProperty()).Get());
    return brush ? brush->GetColor() : Platform::Color{};
  }

  // Has to stay declared above `host`: members are initialised in declaration order, and the
  // reference binds to *ui.
  std::unique_ptr<CUiHost> ui = std::make_unique<CUiHost>();
  // Dangles once TearDown has reset `ui`.
  CUiHost& host = *ui;
  // Adds no reference. The object stays alive through the host or, in the markup test, through the
  // local `made`.
  PDFOrvaneControl* control = nullptr;
};

// Counts property changes to show that the exchange stops. The application's set is one change;
// when the configuration takes a new colour, its brush comes back as a second, and that second set
// must not start a third.
TEST_F(PropertiesTest, TheBackgroundExchangeWithTheConfigurationEnds) {
  control = host.Activate();
  int changes = 0;
  control->RegisterPropertyChangedCallback(
      Xaml::CControl::BackgroundProperty(),
      [&](Xaml::CDependencyObject*, const Xaml::CDependencyProperty*) { ++changes; });
  struct Case {
    Platform::Color color;
    int changes;  // the application's set, and the configuration's brush when the colour is new
  } const cases[] = {
      {{255, 10, 20, 30}, 2},
      {{128, 10, 20, 30}, 1},  // same red, green and blue: the configuration has it already
      {{128, 40, 50, 60}, 2},  // not opaque: the configuration's brush keeps the alpha and ends it
      {{0, 1, 2, 3}, 2},
  };
  // The rows run on one control and depend on their order. Row 2 expects 1 change only because row
  // 1 already left 10, 20, 30 in the configuration; run first, it would bring a new colour and
  // count 2.
  for (const Case& c : cases) {
    changes = 0;
    control->SetObject(Xaml::CControl::BackgroundProperty(),
                       Platform::NewRtObject<Xaml::CSolidColorBrush>(c.color).Get());
    // int() makes the channels print as numbers, whatever integer type they have.
    EXPECT_EQ(changes, c.changes) << int(c.color.A) << " " << int(c.color.R);
    const ColorRecord& configured = control->GetEngineViewer()->GetConfig()->GetBackgroundColor();
    // The record holds three channels and has no place for alpha, so alpha is checked on the
    // control's brush below instead.
    EXPECT_EQ(configured.tag, ColorTagRGB8);
    EXPECT_EQ(configured.data[0], c.color.R);
    EXPECT_EQ(configured.data[1], c.color.G);
    EXPECT_EQ(configured.data[2], c.color.B);
    EXPECT_EQ(ControlColor(), c.color) << "the brush keeps its alpha";
  }
  // Other brushes and none leave the configuration alone.
  changes = 0;
  control->SetObject(Xaml::CControl::BackgroundProperty(), nullptr);
  // One change is the application's own set to null; no brush comes back from the configuration.
  EXPECT_EQ(changes, 1);
  // 1 is the red of the last row, {0, 1, 2, 3}, so the configuration still has the colour set
  // before the null.
  EXPECT_EQ(control->GetEngineViewer()->GetConfig()->GetBackgroundColor().data[0], 1);
}

// Goes the way a markup loader goes: find the type by name, activate it, then set boxed values
// through its members. The host does not activate this control, so the test keeps the only
// reference it relies on in `made`.
TEST_F(PropertiesTest, MembersSetAsMarkupSetsThemReachTheEngineViewer) {
  auto provider = Platform::NewRtObject<pdf_orvane_XamlTypeInfo::XamlMetaDataProvider>();
  CRuntimePtr<Xaml::IXamlType> type = provider->GetXamlType(HString(u"TQ.UWP.PDFOrvaneControl"));
  ASSERT_TRUE(type);
  CRuntimePtr<IRuntimeObject> made = type->ActivateInstance();
  control = Platform::RtCast<PDFOrvaneControl>(made.Get());
  ASSERT_TRUE(control);
  auto member = [&](const char16_t* name) { return type->GetMember(HString(name)); };
  // <PDFOrvaneControl ToolMode="tool_mode_select_text" ButtonsTimeout="7" EnableRotateGesture="True"
  //  EnableZoomButtons="False" ScrollingIndicatorAuto="False" ScrollingIndicator="TouchIndicator"/>
  CRuntimePtr<Xaml::IXamlMember> toolMode = member(u"ToolMode");
  // An enum written as text is converted by the member's own type first; the box that comes out is
  // what SetValue takes.
  toolMode->SetValue(made.Get(),
                     toolMode->GetType()->CreateFromString(HString(u"tool_mode_select_text")).Get());
  // uint32_t{7} fixes the type inside the box; a plain 7 would be an int.
  member(u"ButtonsTimeout")->SetValue(made.Get(), Platform::Box(uint32_t{7}).Get());
  member(u"EnableRotateGesture")->SetValue(made.Get(), Platform::Box(true).Get());
  member(u"EnableZoomButtons")->SetValue(made.Get(), Platform::Box(false).Get());
  // Has to come before ScrollingIndicator: while the automatic mode is on, a set of the indicator
  // is ignored.
  member(u"ScrollingIndicatorAuto")->SetValue(made.Get(), Platform::Box(false).Get());
  member(u"ScrollingIndicator")
      ->SetValue(made.Get(), Platform::NewRtObject<pdf_orvane_XamlTypeInfo::XamlEnumBox>(
                                 pdf_orvane_XamlTypeInfo::kScrollingIndicatorModeRow, 1)
                                 .Get());
  // The text tool_mode_select_text arrives as 5 on both sides, unsigned in the engine and signed
  // in the control.
  EXPECT_EQ(control->GetEngineViewer()->GetToolMode(), 5u);
  EXPECT_EQ(control->GetToolMode(), 5);
  EXPECT_EQ(control->GetButtonsTimeout(), 7u);
  EXPECT_TRUE(control->GetEnableRotateGesture());
  EXPECT_FALSE(control->GetEnableZoomButtons());
  EXPECT_EQ(control->GetScrollingIndicator(), Xaml::ScrollingIndicatorMode::TouchIndicator);
  // The scroll bar is checked as well as the property, since the stored mode and the look of the
  // bar can differ.
  EXPECT_EQ(control->GetPage().verticalScrollBar->GetIndicatorMode(),
            Xaml::ScrollingIndicatorMode::TouchIndicator);
  // Read back through the members, as bindings read them.
  uint32_t seconds = 0;
  EXPECT_TRUE(Platform::Unbox(member(u"ButtonsTimeout")->GetValue(made.Get()).Get(), seconds));
  EXPECT_EQ(seconds, 7u);
  bool value = true;
  // EnableKeysScroll was not set above, so this reads its default.
  EXPECT_TRUE(Platform::Unbox(member(u"EnableKeysScroll")->GetValue(made.Get()).Get(), value));
  EXPECT_TRUE(value);
  EXPECT_EQ(member(u"FloatButtonsDesign")->GetValue(made.Get()).Get(),
            static_cast<IRuntimeObject*>(control->GetFloatButtonsDesign().Get()));
  // A refused value refuses in markup too, and changes nothing.
  EXPECT_EQ(
      RaisedBy([&] { member(u"ButtonsTimeout")->SetValue(made.Get(), Platform::Box(uint32_t{0}).Get()); }),
      0x80074007u);
  // Still the 7 from above: the value is refused before anything is stored.
  EXPECT_EQ(control->GetButtonsTimeout(), 7u);
  // Cleared before `made` lets the control go, because it points at the same object. The pump at
  // the end runs what the control may have left queued.
  control = nullptr;
  made.Reset();
  provider.Reset();
  host.Pump();
}

// Design mode goes on before the control is activated; TearDown turns it off again.
TEST_F(PropertiesTest, TheDesignerAnswersFromTheControlsOwnFields) {
  Platform::SetDesignModeEnabled(true);
  control = host.Activate();
  ASSERT_TRUE(control->IsDesignMode());
  // With no engine viewer there is nothing behind the setters below, so a value that comes back
  // can only have been kept by the control itself.
  EXPECT_FALSE(control->GetEngineViewer());
  control->SetToolMode(66);
  EXPECT_EQ(control->GetToolMode(), 66);
  control->SetSuspended(true);
  EXPECT_TRUE(control->GetSuspended());
  control->SetEnablePageGesture(true);
  EXPECT_TRUE(control->GetEnablePageGesture());
  control->SetButtonsTimeout(0);  // accepted in the designer
  EXPECT_EQ(control->GetButtonsTimeout(), 0u);
  EXPECT_FALSE(control->GetCanvas());
  EXPECT_FALSE(control->GetConfig());
  EXPECT_FALSE(control->GetApplication());
  EXPECT_FALSE(control->GetFloatButtonsDesign());
  EXPECT_FALSE(control->GetSystemClipboard());
  control->SetEnableZoomButtons(true);  // no storyboard, no engine: only the field
  EXPECT_TRUE(control->GetEnableZoomButtons());
}

TEST_F(PropertiesTest, EngineBackedMembersAndTheApplication) {
  control = host.Activate();
  // The canvas and configuration faces are new objects on every read; the typed-events object is
  // one for the control's life.
  EXPECT_TRUE(control->GetCanvas());
  // Both results live until the comparison is done, so the second object cannot reuse the address
  // of the first and look equal to it.
  EXPECT_NE(control->GetCanvas().Get(), control->GetCanvas().Get());
  EXPECT_TRUE(control->GetConfig());
  EXPECT_TRUE(control->GetEvents() && control->GetEvents().Get() == control->GetEvents().Get());
  CRuntimePtr<IRuntimeObject> application = control->GetApplication();
  ASSERT_TRUE(application);
  // Unlike the canvas, a second read gives the object already held here.
  EXPECT_EQ(application.Get(), control->GetApplication().Get());
  control->SetToolMode(2);
  EXPECT_EQ(control->GetEngineViewer()->GetToolMode(), 2u);
  // Every member of a closed control raises object-disposed.
  CRuntimePtr<PDFOrvaneControl> held(control);
  // `held` has its own reference, so the object can still be asked after closing. One getter and
  // one setter stand for the members.
  held->Close();
  EXPECT_EQ(RaisedBy([&] { held->GetButtonsTimeout(); }), static_cast<uint32_t>(Platform::kObjectClosed));
  EXPECT_EQ(RaisedBy([&] { held->SetEnableMenuButton(true); }),
            static_cast<uint32_t>(Platform::kObjectClosed));
}

// The stored mode and the look of the bar are followed separately. A set changes them only with
// the automatic mode off and a value other than None; the steps remove one obstacle at a time.
TEST_F(PropertiesTest, ScrollingIndicatorIgnoresNoneUnchangedAndAutomaticSets) {
  control = host.Activate();
  EXPECT_TRUE(control->GetScrollingIndicatorAuto());
  EXPECT_EQ(control->GetScrollingIndicator(), Xaml::ScrollingIndicatorMode::MouseIndicator);
  Xaml::CScrollBar* bar = control->GetPage().verticalScrollBar.Get();
  const Xaml::ScrollingIndicatorMode before = bar->GetIndicatorMode();
  control->SetScrollingIndicator(Xaml::ScrollingIndicatorMode::TouchIndicator);  // the input mode decides
  EXPECT_EQ(control->GetScrollingIndicator(), Xaml::ScrollingIndicatorMode::MouseIndicator);
  EXPECT_EQ(bar->GetIndicatorMode(), before);
  control->SetScrollingIndicatorAuto(false);
  // The automatic mode is off now, so None is ignored for its own sake.
  control->SetScrollingIndicator(Xaml::ScrollingIndicatorMode::None);
  EXPECT_EQ(control->GetScrollingIndicator(), Xaml::ScrollingIndicatorMode::MouseIndicator);
  control->SetScrollingIndicator(Xaml::ScrollingIndicatorMode::TouchIndicator);
  EXPECT_EQ(control->GetScrollingIndicator(), Xaml::ScrollingIndicatorMode::TouchIndicator);
  EXPECT_EQ(bar->GetIndicatorMode(), Xaml::ScrollingIndicatorMode::TouchIndicator);
  // Back to automatic in mouse input: the look follows the input again, the stored mode stays.
  control->SetScrollingIndicatorAuto(true);
  EXPECT_EQ(control->GetScrollingIndicator(), Xaml::ScrollingIndicatorMode::TouchIndicator);
  // No input has been injected since the switch, so the bar still shows the touch look.
  EXPECT_EQ(bar->GetIndicatorMode(), Xaml::ScrollingIndicatorMode::TouchIndicator);
}

TEST_F(PropertiesTest, TheButtonsDesignNotifiesEverySet) {
  control = host.Activate();
  CRuntimePtr<ButtonsDesign> design = control->GetFloatButtonsDesign();
  ASSERT_TRUE(design);
  // The design is the data context of the page, the object that bindings in it resolve against by
  // default.
  EXPECT_EQ(control->GetPage().layoutRoot->GetDataContext().Get(),
            static_cast<IRuntimeObject*>(design.Get()));
  // Colours are written alpha first: {240, 208, 208, 240} is alpha 240 with red 208, green 208 and
  // blue 240.
  struct Start {
    CRuntimePtr<Xaml::CBrush> brush;
    Platform::Color color;
  } const starts[] = {{design->GetBackground(), {240, 208, 208, 240}},
                      {design->GetForeground(), {255, 0, 0, 64}},
                      {design->GetBorder(), {255, 96, 96, 128}}};
  for (const Start& s : starts) {
    auto* solid = Platform::RtCast<Xaml::CSolidColorBrush>(s.brush.Get());
    ASSERT_TRUE(solid);
    EXPECT_EQ(solid->GetColor(), s.color);
  }
  std::vector<std::u16string> heard;
  // The handler captures `design` and `heard` by reference and so takes no reference on the
  // design; it is removed below while both locals still exist.
  auto token = design->AddPropertyChanged([&](IRuntimeObject* sender, Xaml::CPropertyChangedEventArgs* args) {
    EXPECT_EQ(sender, static_cast<IRuntimeObject*>(design.Get()));
    heard.push_back(args->GetPropertyName());
  });
  design->SetForeground(design->GetForeground().Get());  // the brush it holds: still heard
  auto red = Platform::NewRtObject<Xaml::CSolidColorBrush>(Platform::Color{255, 255, 0, 0});
  design->SetBackground(red.Get());
  design->SetBorder(nullptr);
  // Exact equality checks the number and the order too: three sets, three names, none merged or
  // repeated.
  EXPECT_EQ(heard, (std::vector<std::u16string>{u"Foreground", u"Background", u"Border"}));
  EXPECT_EQ(design->GetBackground().Get(), static_cast<Xaml::CBrush*>(red.Get()));
  // Null is accepted as a brush and was announced like any other value.
  EXPECT_FALSE(design->GetBorder());
  design->RemovePropertyChanged(token);
  // Only the library hands it out.
  EXPECT_EQ(RaisedBy([] { ActivateInstance(u"TQ.UWP.ButtonsDesign"); }), 0x80004001u);
}

}  // namespace
}  // namespace TQ::UWP::Testing
