// Storyboards of discrete key frames on the virtual clock, and visual states entered by name.

#include <gtest/gtest.h>

#include <string>

#include "platform/xaml/animation.h"
#include "platform/xaml/controls.h"
#include "platform/xaml/visual_state_manager.h"
#include "platform/xaml/xaml_loader.h"
#include "tests/platform/xaml/xaml_test_support.h"

namespace TQ::Platform::Xaml {
namespace {

using Test::RaisedBy;
using Test::XamlTest;

// Plays storyboards from inline markup against a virtual clock and checks a scroll bar's
// properties between steps. The fixture wraps a markup body in a UserControl, loads it into a test
// control and finds elements in it by name. The key frame test moves time with clock->Advance, in
// milliseconds, and runs the dispatcher before it counts Completed calls. Each test closes its
// control at the end, because the base fixture's TearDown compares the number of live runtime
// objects with the number at the start.
class Storyboards : public XamlTest {
 protected:
  CRuntimePtr<CUserControl> Load(const std::string& body) {
    const std::string text = "<UserControl xmlns='urn:tq:xaml:presentation' xmlns:x='urn:tq:xaml:language'>" +
                             body + "</UserControl>";
    // The object is made first and the markup is loaded into it. CTestControl is declared further
    // down, which is fine because member function bodies see the whole class.
    CRuntimePtr<CUserControl> control(NewRtObject<CTestControl>().Get());
    LoadXamlComponent(control.Get(), reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr);
    return control;
  }
  // The lookup also reaches names that are not child elements: `hide` sits in a Grid's resources
  // and `g` is a visual state group.
  template <class T>
  static CRuntimePtr<T> Named(CFrameworkElement* scope, const char16_t* name) {
    return As<T>(scope->FindName(name).Get());
  }
  class CTestControl final : public CUserControl {
   public:
    const char16_t* GetClassName() const noexcept override { return u"TQ.Test.Control"; }
  };
};

TEST_F(Storyboards, FramesLandAtTheirKeyTimesAndCompletedFollowsTheLast) {
  CRuntimePtr<CUserControl> control = Load(
      "<Grid x:Name='root'><Grid.Resources>"
      "<Storyboard x:Name='hide'>"
      "<DoubleAnimationUsingKeyFrames Storyboard.TargetName='bar' Storyboard.TargetProperty='Opacity'>"
      "<DiscreteDoubleKeyFrame KeyTime='0' Value='0.5'/><DiscreteDoubleKeyFrame KeyTime='0:0:0.3' Value='0'/>"
      "</DoubleAnimationUsingKeyFrames>"
      "<ObjectAnimationUsingKeyFrames Storyboard.TargetName='bar' Storyboard.TargetProperty='Visibility'>"
      "<DiscreteObjectKeyFrame KeyTime='0:0:0.5' Value='Collapsed'/></ObjectAnimationUsingKeyFrames>"
      "</Storyboard></Grid.Resources>"
      "<ScrollBar x:Name='bar'/></Grid>");
  CRuntimePtr<CStoryboard> hide = Named<CStoryboard>(control.Get(), u"hide");
  CRuntimePtr<CScrollBar> bar = Named<CScrollBar>(control.Get(), u"bar");
  ASSERT_TRUE(hide && bar);
  int completed = 0;
  // Capturing by reference adds no reference to the storyboard. A smart pointer copied into the
  // storyboard's own handler could keep it alive past TearDown's count.
  hide->Completed().Add([&](IRuntimeObject* sender, IRuntimeObject*) {
    EXPECT_EQ(sender, hide.Get());
    ++completed;
  });
  // The longest animation sets the length: opacity ends at 0.3 s, visibility at 0.5 s. In units of
  // 100 ns, 0.5 s is 5,000,000.
  EXPECT_EQ(hide->GetDuration().Duration, 5'000'000);
  hide->Begin();
  EXPECT_EQ(bar->GetOpacity(), 0.5);  // key time 0: at once
  EXPECT_EQ(hide->GetCurrentState(), ClockState::Active);
  // One millisecond short of the 0.3 s frame. A discrete frame does not interpolate, so the
  // opacity is still exactly 0.5.
  clock->Advance(299);
  EXPECT_EQ(bar->GetOpacity(), 0.5);
  clock->Advance(1);
  EXPECT_EQ(bar->GetOpacity(), 0.0);
  EXPECT_EQ(bar->GetVisibility(), Visibility::Visible);
  // 299 + 1 + 200 = 500 ms, the visibility frame and the end of the storyboard.
  clock->Advance(200);
  EXPECT_EQ(bar->GetVisibility(), Visibility::Collapsed);
  dispatcher->RunUntilIdle();
  EXPECT_EQ(completed, 1);
  // Filling means that the run has ended but its last values still hold, until Stop takes them
  // away.
  EXPECT_EQ(hide->GetCurrentState(), ClockState::Filling);
  // Stop gives back the values from before; a stop midway voids the frames to come.
  hide->Stop();
  EXPECT_EQ(bar->GetOpacity(), 1.0);
  EXPECT_EQ(bar->GetVisibility(), Visibility::Visible);
  hide->Begin();
  clock->Advance(100);
  hide->Stop();
  // The second run stopped at 100 ms, ahead of its frames at 300 and 500 ms. This step goes past
  // both, so a frame still pending would show, and so would a second Completed call.
  clock->Advance(1000);
  dispatcher->RunUntilIdle();
  EXPECT_EQ(bar->GetOpacity(), 1.0);
  EXPECT_EQ(completed, 1);
  control->Close();
}

TEST_F(Storyboards, VisualStatesSwitchOneStatePerGroup) {
  CRuntimePtr<CUserControl> control = Load(
      "<Grid x:Name='root'><VisualStateManager.VisualStateGroups><VisualStateGroup x:Name='g'>"
      "<VisualState x:Name='TouchIndicator'><Storyboard>"
      "<ObjectAnimationUsingKeyFrames Storyboard.TargetName='bar' Storyboard.TargetProperty='IndicatorMode'>"
      "<DiscreteObjectKeyFrame KeyTime='0' Value='TouchIndicator'/></ObjectAnimationUsingKeyFrames>"
      "</Storyboard></VisualState>"
      "<VisualState x:Name='MouseIndicator'><Storyboard>"
      "<ObjectAnimationUsingKeyFrames Storyboard.TargetName='bar' Storyboard.TargetProperty='IndicatorMode'>"
      "<DiscreteObjectKeyFrame KeyTime='0' Value='MouseIndicator'/></ObjectAnimationUsingKeyFrames>"
      "</Storyboard></VisualState>"
      "</VisualStateGroup></VisualStateManager.VisualStateGroups>"
      "<ScrollBar x:Name='bar'/></Grid>");
  CRuntimePtr<CScrollBar> bar = Named<CScrollBar>(control.Get(), u"bar");
  EXPECT_TRUE(CVisualStateManager::GoToState(control.Get(), u"TouchIndicator", true));
  // The frame has key time 0, so it takes effect within GoToState and the clock need not move.
  EXPECT_EQ(bar->GetIndicatorMode(), ScrollingIndicatorMode::TouchIndicator);
  EXPECT_TRUE(CVisualStateManager::GoToState(control.Get(), u"MouseIndicator", true));
  EXPECT_EQ(bar->GetIndicatorMode(), ScrollingIndicatorMode::MouseIndicator);
  // State names are case-sensitive. An unknown name returns false and leaves the group in the
  // state it had, as the next check shows.
  EXPECT_FALSE(CVisualStateManager::GoToState(control.Get(), u"mouseindicator", true));
  EXPECT_EQ(Named<CVisualStateGroup>(control.Get(), u"g")->GetCurrentState()->name, u"MouseIndicator");
  dispatcher->RunUntilIdle();
  control->Close();
}

TEST_F(Storyboards, ATargetThatIsNotThereStartsNothing) {
  CRuntimePtr<CUserControl> control = Load(
      "<Grid><Grid.Resources><Storyboard x:Name='s'>"
      "<DoubleAnimationUsingKeyFrames Storyboard.TargetName='missing' Storyboard.TargetProperty='Opacity'>"
      "<DiscreteDoubleKeyFrame KeyTime='0' Value='0'/></DoubleAnimationUsingKeyFrames>"
      "</Storyboard></Grid.Resources></Grid>");
  CRuntimePtr<CStoryboard> s = Named<CStoryboard>(control.Get(), u"s");
  // RaisedBy returns kOk when nothing is thrown, so a Begin that quietly succeeded would fail here
  // too.
  EXPECT_EQ(RaisedBy([&] { s->Begin(); }), kInvalidArgument);
  EXPECT_EQ(s->GetCurrentState(), ClockState::Stopped);
  control->Close();
}

}  // namespace
}  // namespace TQ::Platform::Xaml
