// The control's side of its page: the page is loaded once, its 59 numbered elements are stored
// and handled as the code expects, and the page's handlers never keep the control alive nor run
// its code once it has gone.

#include "engine/winrt/xaml/control_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/os/virtual_clock.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/xaml/application.h"
#include "platform/xaml/package_uri.h"
#include "platform/xaml/resource_dictionary.h"
#include "platform/xaml/window.h"

namespace TQ::UWP {
namespace {

using namespace Platform;
using namespace Platform::Xaml;

// Runs the call and turns a thrown CRuntimeException into its result code, so a test can compare
// failures as plain values. A call that returns normally gives kOk; an exception of another type
// passes through and fails the test.
template <class F>
HResult RaisedBy(F&& call) {
  try {
    call();
  } catch (const CRuntimeException& e) {
    return e.GetResult();
  }
  return kOk;
}

// A control that records which of its handlers ran.
class CRecordingControl final : public CUserControl, public IComponentConnector, public IControlPageHandlers {
 public:
  const char16_t* GetClassName() const noexcept override { return u"TQ.Test.ViewerControl"; }
  // The control hands itself to the page as the first argument, the same object the tests pass
  // when they call page.Connect directly.
  void Connect(int32_t id, IRuntimeObject* target) override { page.Connect(this, id, target); }

  // The handlers do nothing but append a short name. Order and repeats are kept, so a test can
  // compare the whole sequence and notice a handler that ran twice, too early or not at all.
  void OnKeyDown(Object*, CKeyRoutedEventArgs*) override { calls.push_back("KeyDown"); }
  void OnPointerWheelChanged(Object*, CPointerRoutedEventArgs*) override {
    calls.push_back("PointerWheelChanged");
  }
  void OnPointerMoved(Object*, CPointerRoutedEventArgs*) override { calls.push_back("PointerMoved"); }
  void OnPointerPressed(Object*, CPointerRoutedEventArgs*) override { calls.push_back("PointerPressed"); }
  void OnPointerReleased(Object*, CPointerRoutedEventArgs*) override { calls.push_back("PointerReleased"); }
  void OnLoaded(Object*, CRoutedEventArgs*) override { calls.push_back("Loaded"); }
  void OnPointerEntered(Object*, CPointerRoutedEventArgs*) override { calls.push_back("PointerEntered"); }
  void OnPointerExited(Object*, CPointerRoutedEventArgs*) override { calls.push_back("PointerExited"); }
  void OnPointerCaptureLost(Object*, CPointerRoutedEventArgs*) override {
    calls.push_back("PointerCaptureLost");
  }
  void OnPointerCanceled(Object*, CPointerRoutedEventArgs*) override { calls.push_back("PointerCanceled"); }
  void OnRootTapped(Object*, CTappedRoutedEventArgs*) override { calls.push_back("RootTapped"); }
  void OnStoryboardCompleted(Object*, Object*) override { calls.push_back("StoryboardCompleted"); }
  void OnVerticalScrollBarValueChanged(Object*, CRangeBaseValueChangedEventArgs*) override {
    calls.push_back("VerticalValueChanged");
  }
  void OnHorizontalScrollBarValueChanged(Object*, CRangeBaseValueChangedEventArgs*) override {
    calls.push_back("HorizontalValueChanged");
  }
  void OnPageIndicatorTapped(Object*, CTappedRoutedEventArgs*) override {
    calls.push_back("PageIndicatorTapped");
  }
  void OnPreviousPageClick(Object*, CRoutedEventArgs*) override { calls.push_back("PreviousPage"); }
  void OnNextPageClick(Object*, CRoutedEventArgs*) override { calls.push_back("NextPage"); }
  void OnFavouritesClick(Object*, CRoutedEventArgs*) override { calls.push_back("Favourites"); }
  void OnMenuClick(Object*, CRoutedEventArgs*) override { calls.push_back("Menu"); }
  void OnTextBoxTextChanged(Object*, CTextChangedEventArgs*) override { calls.push_back("TextChanged"); }
  void OnTextBoxContextMenuOpening(Object*, CContextMenuEventArgs*) override {
    calls.push_back("ContextMenu");
  }
  void OnTextBoxKeyDown(Object*, CKeyRoutedEventArgs*) override { calls.push_back("TextBoxKeyDown"); }
  void OnHistoryBackClick(Object*, CRoutedEventArgs*) override { calls.push_back("HistoryBack"); }
  void OnHistoryForwardClick(Object*, CRoutedEventArgs*) override { calls.push_back("HistoryForward"); }
  void OnZoomOutClick(Object*, CRoutedEventArgs*) override { calls.push_back("ZoomOut"); }
  void OnZoomInClick(Object*, CRoutedEventArgs*) override { calls.push_back("ZoomIn"); }
  void OnIndicatorTextTapped(Object*, CTappedRoutedEventArgs*) override {
    calls.push_back("IndicatorTextTapped");
  }

  // Held by value and public: the page's fields live exactly as long as the control, and the tests
  // read and change them directly.
  CControlPage page;
  std::vector<std::string> calls;

 protected:
  // The page drops its element references while the control is still whole; the base class closes
  // after that.
  void OnClose() override {
    page.ReleaseElements();
    CUserControl::OnClose();
  }
};

// Gives the tests an application, a virtual clock and a leak check. A test that loads a page has
// to close the control or release the page's elements before it ends, or the live count in
// TearDown may not match.
class ControlPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before the application exists, so the application's own objects must also be gone
    // when TearDown compares.
    m_live = GetLiveObjectCount();
    application = CApplication::Create();
    clock.emplace();
    SetInstalledLocation("");  // the resource folder of the build, where the page is installed
  }
  // Undoes SetUp in reverse: the clock goes before the application. The test body's local pointers
  // are already destroyed here, so what is still counted after the application is released was
  // leaked.
  void TearDown() override {
    clock.reset();
    // A test may have pointed the location at another folder, so the value from SetUp is put back.
    SetInstalledLocation("");
    application->Close();
    application.Reset();
    EXPECT_EQ(GetLiveObjectCount(), m_live) << "runtime objects left alive";
  }
  // The control is passed for both parameters of InitializeComponent, since it is the user
  // control, the connector and the handler object in one.
  CRuntimePtr<CRecordingControl> MakeLoaded() {
    CRuntimePtr<CRecordingControl> control = NewRtObject<CRecordingControl>();
    control->page.InitializeComponent(control.Get(), control.Get());
    return control;
  }
  // Builds new arguments for each tap, so no state carries over from one raise to the next.
  static CRuntimePtr<CTappedRoutedEventArgs> Tap() {
    return NewRtObject<CTappedRoutedEventArgs>(Point{3, 4}, PointerDeviceType::Mouse);
  }

  CRuntimePtr<CApplication> application;
  // Optional, so that the clock can be built after the live count is taken and destroyed before
  // the application closes.
  std::optional<OS::CVirtualClock> clock;

 private:
  uint64_t m_live = 0;
};

TEST_F(ControlPage, OurPageFillsEveryFieldAndWiresEveryHandler) {
  CRuntimePtr<CRecordingControl> control = MakeLoaded();
  CControlPage& page = control->page;
  EXPECT_TRUE(page.contentLoaded);
  // These are borrowed pointers; the references stay with the page, so the array is good while the
  // page keeps its elements.
  const IRuntimeObject* fields[] = {
      page.clipGeometry.Get(),
      page.layoutRoot.Get(),
      page.indicatorStates.Get(),
      page.noIndicatorState.Get(),
      page.touchIndicatorState.Get(),
      page.mouseIndicatorState.Get(),
      page.verticalBarHide.Get(),
      page.verticalBarShow.Get(),
      page.horizontalBarHide.Get(),
      page.horizontalBarShow.Get(),
      page.zoomButtonsHide.Get(),
      page.zoomButtonsShow.Get(),
      page.pageIndicatorHide.Get(),
      page.pageIndicatorShow.Get(),
      page.favouritesHide.Get(),
      page.favouritesShow.Get(),
      page.editorStoryboard.Get(),
      page.previousHide.Get(),
      page.previousShow.Get(),
      page.nextHide.Get(),
      page.nextShow.Get(),
      page.menuHide.Get(),
      page.menuShow.Get(),
      page.historyHide.Get(),
      page.historyShow.Get(),
      page.backDisabledLook.Get(),
      page.backEnabledLook.Get(),
      page.forwardDisabledLook.Get(),
      page.forwardEnabledLook.Get(),
      page.pageImage.Get(),
      page.verticalScrollBar.Get(),
      page.horizontalScrollBar.Get(),
      page.sbsResourceHost.Get(),
      page.zoomButtonGroup.Get(),
      page.pageIndicator.Get(),
      page.previousButton.Get(),
      page.nextButton.Get(),
      page.favouritesButton.Get(),
      page.menuButton.Get(),
      page.editingLayer.Get(),
      page.editorTextBox.Get(),
      page.focusTextBox.Get(),
      page.editingBox.Get(),
      page.mediaHost.Get(),
      page.designPlaceholder.Get(),
      page.drawProgressElement.Get(),
      page.drawProgressRing.Get(),
      page.editingRotation.Get(),
      page.editingTranslation.Get(),
      page.editingLayerTranslation.Get(),
      page.historyBackButton.Get(),
      page.historyForwardButton.Get(),
      page.menuResourceHost.Get(),
      page.pageNumberText.Get(),
      page.pageCountText.Get(),
      page.zoomText.Get(),
  };
  // Guards the list above, not the page: a row added or lost changes the size. It is below the
  // page's 59 numbers because some elements, such as the zoom buttons, have no field.
  EXPECT_EQ(std::size(fields), 56u);
  for (size_t i = 0; i < std::size(fields); ++i) EXPECT_TRUE(fields[i]) << "field " << i;
  EXPECT_EQ(control->GetContent().Get(), static_cast<CUIElement*>(page.layoutRoot.Get()));
  EXPECT_TRUE(control->GetResources()->HasKey(u"SBSWin10"));
  EXPECT_TRUE(control->GetResources()->HasKey(u"MenuWin10"));

  // The root's handlers, in the order they were attached.
  application->GetWindow()->SetContent(control.Get());
  // Making the control the window's content has already logged "Loaded", which is why that name
  // leads the list although no line here raises it.
  PointerPoint data;
  control->RaisePointerPressed(NewRtObject<CPointerRoutedEventArgs>(data).Get());
  control->RaisePointerWheelChanged(NewRtObject<CPointerRoutedEventArgs>(data).Get());
  control->RaiseKeyDown(NewRtObject<CKeyRoutedEventArgs>(40).Get());
  EXPECT_EQ(control->calls,
            (std::vector<std::string>{"Loaded", "PointerPressed", "PointerWheelChanged", "KeyDown"}));
  control->calls.clear();
  // The elements' handlers; routed events bubble to the root as well.
  page.previousButton->RaiseClick();
  page.nextButton->RaiseClick();
  page.favouritesButton->RaiseClick();
  page.menuButton->RaiseClick();
  page.historyBackButton->RaiseClick();
  page.historyForwardButton->RaiseClick();
  // One tap gives two entries, the element's own handler first and the root's after it. The button
  // clicks above add one entry each.
  page.pageIndicator->RaiseTapped(Tap().Get());
  page.zoomText->RaiseTapped(Tap().Get());
  // The maximum is raised first so that 5 lies within the range. That step logs nothing: the
  // expected list has a single entry for each bar.
  page.verticalScrollBar->SetValue(CRangeBase::MaximumProperty(), 10.0);
  page.verticalScrollBar->SetValue(5.0);
  page.horizontalScrollBar->SetValue(CRangeBase::MaximumProperty(), 10.0);
  page.horizontalScrollBar->SetValue(5.0);
  page.editorTextBox->ReplaceSelection(u"a");
  page.editorTextBox->OpenContextMenu(1, 1);
  page.verticalBarShow->Begin();
  // Two storyboards begin but one "StoryboardCompleted" is expected, from the show storyboard
  // alone.
  page.verticalBarHide->Begin();  // no Completed handler of its own
  // Moves virtual time on so the storyboards can finish without a real wait.
  clock->Advance(1000);
  CRuntimePtr<CCoreDispatcher> dispatcher = CCoreDispatcher::GetForCurrentThread();
  // Runs the work still queued, so handler calls posted to the dispatcher are in the log before it
  // is compared.
  dispatcher->RunUntilIdle();
  // The 15 entries add up as 6 clicks, 2 taps with 2 entries each, 2 scroll values, 1 text change,
  // 1 context menu and 1 finished storyboard.
  const std::vector<std::string> expected = {
      "PreviousPage",        "NextPage",       "Favourites",           "Menu",
      "HistoryBack",         "HistoryForward", "PageIndicatorTapped",  "RootTapped",
      "IndicatorTextTapped", "RootTapped",     "VerticalValueChanged", "HorizontalValueChanged",
      "TextChanged",         "ContextMenu",    "StoryboardCompleted"};
  EXPECT_EQ(control->calls, expected);
  // The zoom buttons are known by their handlers alone: the last two buttons of the page.
  control->calls.clear();
  // The key press reaches the text box's handler first, then bubbles to the root's.
  page.editorTextBox->PressKey(65);
  EXPECT_EQ(control->calls, (std::vector<std::string>{"TextBoxKeyDown", "KeyDown"}));
  // Takes the control out of the window before closing it, so the window no longer refers to a
  // closed control.
  application->GetWindow()->SetContent(nullptr);
  control->Close();
}

TEST_F(ControlPage, ConnectStoresReplacesAndRefusesAsTheNumbersSay) {
  CRuntimePtr<CRecordingControl> control = MakeLoaded();
  CControlPage& page = control->page;
  // A second InitializeComponent loads nothing.
  control->calls.clear();
  // The address is remembered because a second load would store a different image object in the
  // field.
  CImage* image = page.pageImage.Get();
  control->page.InitializeComponent(control.Get(), control.Get());
  EXPECT_EQ(page.pageImage.Get(), image);
  // Numbers outside the page change nothing but contentLoaded.
  page.contentLoaded = false;
  CRuntimePtr<CButton> button = NewRtObject<CButton>();
  // 0 and 60 lie just outside the page's numbers, 1 to 59. The flag was cleared first, so a true
  // value can come from this call alone.
  page.Connect(control.Get(), 0, button.Get());
  EXPECT_TRUE(page.contentLoaded);
  page.contentLoaded = false;
  page.Connect(control.Get(), 60, button.Get());
  EXPECT_TRUE(page.contentLoaded);
  // A stored element is replaced; an element with handlers gets them again.
  page.Connect(control.Get(), 37, button.Get());
  EXPECT_EQ(page.previousButton.Get(), button.Get());
  // Connecting the same button again does not replace its handler but adds another, so the single
  // click below logs "PreviousPage" twice.
  page.Connect(control.Get(), 37, button.Get());
  button->RaiseClick();
  EXPECT_EQ(control->calls, (std::vector<std::string>{"PreviousPage", "PreviousPage"}));
  // A target of the wrong class: invalid cast, the field keeps what it held.
  CRuntimePtr<CTextBlock> text = NewRtObject<CTextBlock>();
  page.contentLoaded = false;
  // The flag is set before the cast is tried: it reads true below even though this call throws.
  EXPECT_EQ(RaisedBy([&] { page.Connect(control.Get(), 37, text.Get()); }), kInvalidCast);
  EXPECT_EQ(page.previousButton.Get(), button.Get());
  EXPECT_TRUE(page.contentLoaded);
  // A null target is not skipped; for this number it fails like an object of the wrong class.
  EXPECT_EQ(RaisedBy([&] { page.Connect(control.Get(), 1, nullptr); }), kInvalidCast);
  EXPECT_EQ(CControlPage::GetBindingConnector(5, text.Get()), nullptr);
  control->Close();
}

TEST_F(ControlPage, AMissingPageFailsWithThePlatformError) {
  SetInstalledLocation(TQ_SOURCE_DIR "/tests/data/no-such-package");
  CRuntimePtr<CRecordingControl> control = NewRtObject<CRecordingControl>();
  EXPECT_EQ(RaisedBy([&] { control->page.InitializeComponent(control.Get(), control.Get()); }),
            kFileNotFound);
  // The flag means that loading has begun, not that it succeeded: here it is true while layoutRoot
  // is empty.
  EXPECT_TRUE(control->page.contentLoaded);
  EXPECT_FALSE(control->page.layoutRoot);
  // A second call loads nothing, as the first had begun.
  EXPECT_EQ(RaisedBy([&] { control->page.InitializeComponent(control.Get(), control.Get()); }), kOk);
  control->Close();
}

TEST_F(ControlPage, HandlersInvokedAfterTheControlHasGoneRunNoControlCode) {
  // Declared outside the inner block so that the button, the storyboard and the handler outlive
  // the control.
  CRuntimePtr<CButton> previous;
  CRuntimePtr<CStoryboard> show;
  std::function<void(IRuntimeObject*, CRoutedEventArgs*)> handler;
  {
    CRuntimePtr<CRecordingControl> control = MakeLoaded();
    previous = control->page.previousButton;
    show = control->page.verticalBarShow;
    // A handler made directly, attached to no event, so its own result can be seen without an
    // event dealing with it.
    handler = CControlPage::MakeHandler(control.Get(), &IControlPageHandlers::OnPreviousPageClick);
    CWeakRef<CRecordingControl> weak(control.Get());
    // The elements are released without closing the control, so that dropping the last reference
    // is what ends it.
    control->page.ReleaseElements();
    control.Reset();
    // The page's elements and handlers do not keep the control alive.
    EXPECT_FALSE(weak.Resolve());
  }
  // Releasing the elements detaches nothing: the handler attached at load is still on the button.
  EXPECT_EQ(previous->Click().GetHandlerCount(), 1u);
  CRuntimePtr<CRoutedEventArgs> args = NewRtObject<CRoutedEventArgs>();
  // Called directly, the handler finds its control gone and raises kDisconnected to the caller.
  EXPECT_EQ(RaisedBy([&] { handler(previous.Get(), args.Get()); }), kDisconnected);
  // Raised through the element, the handler is dropped and the raise goes on.
  previous->RaiseClick();
  EXPECT_EQ(previous->Click().GetHandlerCount(), 0u);
  // The storyboard's event behaves the same way: raising it returns normally and removes the dead
  // handler, taking the count to 0.
  show->Completed().Raise(show.Get(), nullptr);
  EXPECT_EQ(show->Completed().GetHandlerCount(), 0u);
  // The control can no longer close these two, so the test does it before its pointers go.
  previous->Close();
  show->Close();
}

}  // namespace
}  // namespace TQ::UWP
