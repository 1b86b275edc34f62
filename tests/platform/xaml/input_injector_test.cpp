// The input injector routes as the platform does: enter before the first event of a pointer,
// touch contacts leave after their up, Tapped only for a press and release without travel (and
// not for the right button), modifiers held in the window's key state while an event is routed,
// keys and typed text to the focused text box, and a failing handler costs only its event.

#include "platform/xaml/input_injector.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rt/ui_services.h"
#include "platform/xaml/controls.h"
#include "platform/xaml/window.h"
#include "tests/platform/xaml/xaml_test_support.h"

namespace TQ::Platform::Xaml::Test {
namespace {

// Injects touch, mouse, pen and keyboard input into a grid set as the window's content, and checks
// which routed events arrive and in what order. Handlers made by one recording lambda write an
// entry per pointer event into four lists: name and pointer id, point, modifiers and the state of
// key 17. Tapped writes to the log alone, so after a tap the log's indices run ahead of those of
// the other lists. Queued moves arrive only when the dispatcher runs.
class InputInjectorTest : public XamlTest {
 protected:
  void SetUp() override {
    XamlTest::SetUp();
    root = NewRtObject<CGrid>();
    application->GetWindow()->SetContent(root.Get());
    // Makes one handler per event name. The inner lambda copies the name pointer, which is sound
    // because the names are string literals.
    auto record = [this](const char* name) {
      return [this, name](IRuntimeObject*, CPointerRoutedEventArgs* args) {
        const PointerPoint p = args->GetCurrentPoint(nullptr);
        log.push_back(std::string(name) + ":" + std::to_string(p.pointerId));
        points.push_back(p);
        modifiers.push_back(args->GetKeyModifiers());
        controlDown.push_back((GetWindowKeyState(17) & KeyStateDown) != 0);
      };
    };
    root->PointerEntered().Add(record("entered"));
    root->PointerPressed().Add(record("pressed"));
    root->PointerMoved().Add(record("moved"));
    root->PointerReleased().Add(record("released"));
    root->PointerExited().Add(record("exited"));
    root->PointerCanceled().Add(record("canceled"));
    root->PointerWheelChanged().Add(record("wheel"));
    root->Tapped().Add([this](IRuntimeObject*, CTappedRoutedEventArgs* args) {
      log.push_back("tapped:" + std::to_string(static_cast<int>(args->GetPointerDeviceType())));
    });
  }
  void TearDown() override {
    // The injector was built on the root, so it goes before the root is taken out of the window
    // and released.
    injector.reset();
    application->GetWindow()->SetContent(nullptr);
    root.Reset();
    CFocusManager::Reset();
    XamlTest::TearDown();
  }
  // Makes the injector on first use, so a test can drop it and another call would make a new one.
  CInputInjector& Inject() {
    if (!injector) injector = std::make_unique<CInputInjector>(root.Get());
    return *injector;
  }

  CRuntimePtr<CGrid> root;
  std::unique_ptr<CInputInjector> injector;
  std::vector<std::string> log;
  std::vector<PointerPoint> points;
  std::vector<uint32_t> modifiers;
  std::vector<bool> controlDown;
};

using Log = std::vector<std::string>;

TEST_F(InputInjectorTest, TouchContactsEnterPressReleaseTapAndLeave) {
  Inject().TouchDown(1, 10, 20);
  // Travel of 4 DIPs still taps, while the 30 of contact 2 do not. The contact numbers 1 and 2
  // arrive as pointer ids 11 and 12.
  Inject().TouchUp(1, 14, 20);
  Inject().TouchDown(2, 10, 20);
  Inject().TouchMove(2, 40, 20);
  Inject().TouchUp(2, 40, 20);
  EXPECT_EQ(log, (Log{"entered:11", "pressed:11", "released:11", "tapped:0", "exited:11", "entered:12",
                      "pressed:12", "moved:12", "released:12", "exited:12"}));
  EXPECT_TRUE(points[1].isInContact);
  EXPECT_EQ(points[1].deviceType, PointerDeviceType::Touch);
}

TEST_F(InputInjectorTest, MouseButtonsWheelAndPenReachTheRoot) {
  Inject().MouseMove(5, 5);
  Inject().MouseDown(MouseButton::Right, 5, 5);
  Inject().MouseUp(MouseButton::Right, 5, 5);  // no Tapped for the right button
  Inject().MouseDown(MouseButton::Left, 6, 6);
  Inject().MouseUp(MouseButton::Left, 6, 6);
  Inject().MouseWheel(-240, 6, 6);
  // Until here the mouse has entered only once, however many buttons and wheel turns came. The pen
  // is a pointer of its own, with id 2.
  Inject().MouseLeave();
  Inject().PenDown(30, 30, PenState{0.25f, true, false});
  Inject().PenUp(30, 30);
  EXPECT_EQ(log,
            (Log{"entered:1", "moved:1", "pressed:1", "released:1", "pressed:1", "released:1", "tapped:2",
                 "wheel:1", "exited:1", "entered:2", "pressed:2", "released:2", "tapped:1"}));
  // The points list has no entry for Tapped: the wheel is log entry 7 but point 6, and the pen's
  // press is point 9.
  EXPECT_TRUE(points[2].properties.isRightButtonPressed);
  EXPECT_FALSE(points[2].properties.isLeftButtonPressed);
  EXPECT_EQ(points[6].properties.mouseWheelDelta, -240);
  EXPECT_FLOAT_EQ(points[9].properties.pressure, 0.25f);
  EXPECT_TRUE(points[9].properties.isEraser);
}

TEST_F(InputInjectorTest, QueuedMovesArriveAsOneEventAtTheNextTurn) {
  std::vector<size_t> carried;
  root->PointerMoved().Add([&](IRuntimeObject*, CPointerRoutedEventArgs* args) {
    carried.push_back(args->GetIntermediatePoints(nullptr).size());
  });
  // Nothing is routed while queueing. The dispatcher then delivers one event at the last position,
  // x = 499, with all 500 positions as its intermediate points.
  for (int i = 0; i < 500; ++i) Inject().QueueMouseMove(static_cast<float>(i), 1);
  EXPECT_TRUE(carried.empty());
  dispatcher->RunUntilIdle();
  EXPECT_EQ(carried, (std::vector<size_t>{500}));
  EXPECT_FLOAT_EQ(points.back().position.X, 499);
  for (int i = 0; i < 3; ++i) Inject().QueueMouseMove(1, 1);
  injector.reset();  // a delivery left queued finds no injector and does nothing
  dispatcher->RunUntilIdle();
  EXPECT_EQ(carried.size(), 1u);
}

TEST_F(InputInjectorTest, ModifiersAreDownOnlyWhileTheirEventsAreRouted) {
  Inject().SetModifiers(ModifierControl | ModifierShift);
  // The first event of the mouse, so "entered" comes before it and the wheel has index 1.
  // SetModifiers alone routes nothing.
  Inject().MouseWheel(120, 1, 1);
  Inject().SetModifiers(ModifierNone);
  Inject().MouseMove(2, 2);
  ASSERT_EQ(controlDown.size(), 3u);  // entered, wheel, moved
  EXPECT_TRUE(controlDown[1]);
  EXPECT_EQ(modifiers[1], ModifierControl | ModifierShift);
  EXPECT_FALSE(controlDown[2]);
  EXPECT_EQ(GetWindowKeyState(17), KeyStateNone);
}

TEST_F(InputInjectorTest, KeysAndTypedTextGoToTheFocusedTextBox) {
  CRuntimePtr<CTextBox> box = NewRtObject<CTextBox>();
  root->AddChild(box.Get());
  std::vector<VirtualKey> rootKeys;
  root->KeyDown().Add(
      [&](IRuntimeObject*, CKeyRoutedEventArgs* args) { rootKeys.push_back(args->GetKey()); });
  Inject().KeyDown(34);  // nothing focused inside: the root hears it
  ASSERT_TRUE(box->Focus(FocusState::Programmatic));
  Inject().TypeText(u"ab\u00e9");
  // The root sees keys 34 and 8 but none for the typed text. Key 8 removes the last character, and
  // "ab" stays.
  Inject().PressKey(8);  // Back, taken by the box after bubbling
  EXPECT_EQ(box->GetText(), u"ab");
  EXPECT_EQ(rootKeys, (std::vector<VirtualKey>{34, 8}));
  root->RemoveChild(box.Get());
}

TEST_F(InputInjectorTest, AFailingHandlerIsReportedAndInputGoesOn) {
  // Both failing handlers are added after the recording ones, so the log still shows the events
  // they fail in.
  root->PointerPressed().Add(
      [](IRuntimeObject*, CPointerRoutedEventArgs*) { throw std::runtime_error("bad"); });
  root->PointerMoved().Add(
      [](IRuntimeObject*, CPointerRoutedEventArgs*) { ThrowRuntimeError(kInvalidArgument); });
  std::vector<HResult> reported;
  application->UnhandledException().Add(
      [&](IRuntimeObject*, CUnhandledExceptionEventArgs* args) { reported.push_back(args->GetException()); });
  Inject().TouchDown(1, 0, 0);
  Inject().TouchMove(1, 50, 0);
  Inject().TouchUp(1, 50, 0);
  EXPECT_EQ(log, (Log{"entered:11", "pressed:11", "moved:11", "released:11", "exited:11"}));
  ASSERT_EQ(reported.size(), 2u);
  // The press reports first, so index 1 is the move's error, with its code unchanged.
  EXPECT_EQ(reported[1], kInvalidArgument);
}

}  // namespace
}  // namespace TQ::Platform::Xaml::Test
