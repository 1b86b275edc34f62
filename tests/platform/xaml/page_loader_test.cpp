// The viewer control's page made into objects: every numbered element reaches the code behind in
// order and of the class the code expects; the page's resources and states are in place; pages
// that are missing or wrong fail the loading.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rt/box.h"
#include "platform/rt/hstring.h"
#include "platform/xaml/animation.h"
#include "platform/xaml/controls.h"
#include "platform/xaml/media.h"
#include "platform/xaml/package_uri.h"
#include "platform/xaml/resource_dictionary.h"
#include "platform/xaml/visual_state_manager.h"
#include "platform/xaml/xaml_loader.h"
#include "platform/xaml/xaml_markup.h"
#include "tests/platform/xaml/xaml_test_support.h"

namespace TQ::Platform::Xaml {
namespace {

using Test::RaisedBy;
using Test::XamlTest;

// Loads XAML from the package folder and from strings, and checks the objects, connections and
// errors that come of it. The recording control here stands in for the code behind: the loader
// calls its Connect once per numbered element, and it keeps the ids and targets in the order of
// the calls. Connections come as 1, 2, 3 and on, so the target of an id sits at index id - 1. A
// control that has been loaded is closed at the end of its test.
class CRecordingControl final : public CUserControl, public IComponentConnector {
 public:
  const char16_t* GetClassName() const noexcept override { return u"TQ.Test.RecordingControl"; }
  void Connect(int32_t id, IRuntimeObject* target) override {
    ids.push_back(id);
    // The control itself is connection 1; holding it here would keep it alive.
    targets.emplace_back(target == static_cast<IRuntimeObject*>(this) ? nullptr : target);
    // Thrown after the id is recorded, so the failing connection is itself in ids.
    if (id == failAt) ThrowRuntimeError(kInvalidCast);
  }
  static constexpr HResult kInvalidCast = static_cast<HResult>(0x80004002u);
  std::vector<int32_t> ids;
  std::vector<CRuntimePtr<IRuntimeObject>> targets;
  // Page ids begin at 1, so -1 lets every connection succeed.
  int32_t failAt = -1;

 protected:
  // Lets go of the page's elements before the base class closes, so the control no longer holds
  // parts of its own page.
  void OnClose() override {
    targets.clear();
    CUserControl::OnClose();
  }
};

class PageLoader : public XamlTest {
 protected:
  void SetUp() override {
    XamlTest::SetUp();
    SetInstalledLocation(TQ_SOURCE_DIR "/resources");
  }
  void TearDown() override {
    SetInstalledLocation("");
    XamlTest::TearDown();
  }
};

// Gives each class a plain function with the same signature, so the table of cases can hold the
// checks as function pointers.
template <class T>
bool IsA(IRuntimeObject* object) {
  return RtCast<T>(object) != nullptr;
}

TEST_F(PageLoader, OurPageConnectsFiftyNineElementsOfTheClassesTheCodeExpects) {
  CRuntimePtr<CRecordingControl> control = NewRtObject<CRecordingControl>();
  // The control is passed twice: as the component to fill and as the connector that is told of the
  // elements.
  CApplication::LoadComponent(control.Get(), u"ms-appx:///viewer/OrvaneViewer.xaml",
                              ComponentResourceLocation::Nested, control.Get());
  // Ends the test on a wrong count; the lookups by id below would otherwise run past the targets.
  ASSERT_EQ(control->ids.size(), 59u);
  for (size_t i = 0; i < 59; ++i) ASSERT_EQ(control->ids[i], static_cast<int32_t>(i + 1));
  // Returns a bare pointer for an id. The targets list owns the object, so the pointer is good
  // until the control closes.
  const auto at = [&](int32_t id) { return control->targets[static_cast<size_t>(id - 1)].Get(); };
  EXPECT_EQ(at(1), nullptr);  // the control itself
  EXPECT_TRUE(IsA<CRectangleGeometry>(at(2)));
  EXPECT_TRUE(IsA<CFrameworkElement>(at(3)));
  // Ids 8 to 30 are 23 storyboards in a row, run one by one further down.
  for (int32_t id = 8; id <= 30; ++id) EXPECT_TRUE(IsA<CStoryboard>(at(id))) << id;
  struct Case {
    int32_t id;
    bool (*is)(IRuntimeObject*);
  };
  const Case cases[] = {
      {31, IsA<CImage>},
      {32, IsA<CScrollBar>},
      {33, IsA<CScrollBar>},
      {34, IsA<CContentControl>},
      {35, IsA<CBorder>},
      {36, IsA<CBorder>},
      {37, IsA<CButton>},
      {40, IsA<CButton>},
      {42, IsA<CTextBox>},
      {43, IsA<CTextBox>},
      {44, IsA<CFrameworkElement>},
      {45, IsA<CFrameworkElement>},
      {46, IsA<CFrameworkElement>},
      {47, IsA<CBorder>},
      {48, IsA<CProgressRing>},
      {49, IsA<CRotateTransform>},
      {50, IsA<CTranslateTransform>},
      {51, IsA<CTranslateTransform>},
      {52, IsA<CButton>},
      {53, IsA<CButton>},
      {54, IsA<CContentControl>},
      {55, IsA<CTextBlock>},
      {56, IsA<CTextBlock>},
      {57, IsA<CButton>},
      {58, IsA<CButton>},
      {59, IsA<CTextBlock>},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.is(at(c.id))) << c.id;
  // The page's root element is the control, whose content is the layout root.
  EXPECT_EQ(control->GetContent().Get(), RtCast<CUIElement>(at(3)));
  CRuntimePtr<CResourceDictionary> resources = control->GetResources();
  // Lookup returns an owning pointer that ends with the statement, so the cast result is only
  // tested here and not kept.
  EXPECT_TRUE(RtCast<CStyle>(resources->Lookup(u"SBSWin10").Get()));
  EXPECT_TRUE(RtCast<CStyle>(resources->Lookup(u"MenuWin10").Get()));
  // A style applies to the class of the resource hosts.
  auto* host = RtCast<CContentControl>(at(34));
  // Sets the style through its property, then reads a value the style brings: the opacity of 0.9
  // shows that its setters have run on this class.
  host->SetObject(CFrameworkElement::StyleProperty(), resources->Lookup(u"SBSWin10").Get());
  EXPECT_DOUBLE_EQ(host->GetOpacity(), 0.9);
  auto* menuHost = RtCast<CContentControl>(at(54));
  menuHost->SetObject(CFrameworkElement::StyleProperty(), resources->Lookup(u"MenuWin10").Get());
  CRuntimePtr<CSolidColorBrush> menuBrush =
      menuHost->GetObjectAs<CSolidColorBrush>(CControl::BackgroundProperty());
  ASSERT_TRUE(menuBrush);
  EXPECT_EQ(menuBrush->GetColor(), (Color{0xE6, 0xF2, 0xF2, 0xF2}));
  // The states the control enters, and the storyboards the overlay runs.
  auto* vertical = RtCast<CScrollBar>(at(32));
  EXPECT_TRUE(CVisualStateManager::GoToState(control.Get(), u"TouchIndicator", true));
  EXPECT_EQ(vertical->GetIndicatorMode(), ScrollingIndicatorMode::TouchIndicator);
  // Entering the second state must replace the first state's value, so both are checked on the
  // same scroll bar.
  EXPECT_TRUE(CVisualStateManager::GoToState(control.Get(), u"MouseIndicator", true));
  EXPECT_EQ(vertical->GetIndicatorMode(), ScrollingIndicatorMode::MouseIndicator);
  for (int32_t id = 8; id <= 30; ++id) {
    SCOPED_TRACE(id);
    auto* storyboard = RtCast<CStoryboard>(at(id));
    // RaisedBy turns an exception into a result, so a storyboard that can't begin fails with its
    // id in the trace and the others still run.
    EXPECT_EQ(RaisedBy([&] { storyboard->Begin(); }), kOk);
    clock->Advance(1000);
    // Stopped before the next begins, so no two of them run at once.
    storyboard->Stop();
  }
  // Runs what the storyboards left queued before the border's visibility is read and the control
  // is closed.
  dispatcher->RunUntilIdle();
  EXPECT_EQ(RtCast<CBorder>(at(36))->GetVisibility(), Visibility::Collapsed);
  control->Close();
}

TEST_F(PageLoader, MissingOrWrongPagesFailTheLoading) {
  CRuntimePtr<CRecordingControl> control = NewRtObject<CRecordingControl>();
  // Three ways a path can fail: a file that isn't there and a folder both give kFileNotFound,
  // while a path with ".." is refused with kInvalidArgument before any page is found.
  EXPECT_EQ(RaisedBy([&] {
              CApplication::LoadComponent(control.Get(), u"ms-appx:///viewer/Missing.xaml",
                                          ComponentResourceLocation::Nested, control.Get());
            }),
            kFileNotFound);
  EXPECT_EQ(RaisedBy([&] {
              CApplication::LoadComponent(control.Get(), u"ms-appx:///../viewer/OrvaneViewer.xaml",
                                          ComponentResourceLocation::Nested, control.Get());
            }),
            kInvalidArgument);
  EXPECT_EQ(RaisedBy([&] {
              CApplication::LoadComponent(control.Get(), u"ms-appx:///viewer",
                                          ComponentResourceLocation::Nested, control.Get());
            }),
            kFileNotFound);
  EXPECT_TRUE(control->ids.empty());
  struct Case {
    const char* what;
    const char* body;
  };
  const Case cases[] = {
      {"an unknown class", "<Frobnicator/>"},
      {"an unknown property", "<Grid Wobble='1'/>"},
      {"a value that does not fit", "<Grid Opacity='high'/>"},
      {"a missing resource", "<Border Background='{StaticResource nothing}'/>"},
      {"a markup extension we do not know", "<Border Background='{Binding x}'/>"},
      {"two names alike", "<Grid><Grid x:Name='a'/><Grid x:Name='a'/></Grid>"},
      {"a resource without key", "<Grid><Grid.Resources><SolidColorBrush/></Grid.Resources></Grid>"},
      {"two contents", "<Border><Grid/><Grid/></Border>"},
      {"content a class does not take", "<TextBlock><Grid/></TextBlock>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The wrapper is valid and declares both namespaces, so the body holds the only fault of each
    // case.
    const std::string text =
        std::string("<UserControl xmlns='urn:tq:xaml:presentation' xmlns:x='urn:tq:xaml:language'>") +
        c.body + "</UserControl>";
    // A new control for each case, so nothing an earlier failed load set can matter to the next.
    CRuntimePtr<CRecordingControl> fresh = NewRtObject<CRecordingControl>();
    EXPECT_EQ(RaisedBy([&] {
                LoadXamlComponent(fresh.Get(), reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                  fresh.Get());
              }),
              kXamlParseFailed);
    // A page with a fault must not have connected anything.
    EXPECT_TRUE(fresh->ids.empty());
    fresh->Close();
  }
  // A root of another class than the component's.
  const std::string grid = "<Grid xmlns='urn:tq:xaml:presentation'/>";
  // The markup is well formed, but its root is a Grid while the component is a user control.
  EXPECT_EQ(RaisedBy([&] {
              LoadXamlComponent(control.Get(), reinterpret_cast<const uint8_t*>(grid.data()), grid.size(),
                                nullptr);
            }),
            kXamlParseFailed);
  // A connection that fails ends the loading with its error; those before it were told.
  control->failAt = 3;
  EXPECT_EQ(RaisedBy([&] {
              CApplication::LoadComponent(control.Get(), u"ms-appx:///viewer/OrvaneViewer.xaml",
                                          ComponentResourceLocation::Nested, control.Get());
            }),
            CRecordingControl::kInvalidCast);
  // Id 3 was recorded before it threw, and 4 and later were not called.
  EXPECT_EQ(control->ids, (std::vector<int32_t>{1, 2, 3}));
  control->Close();
}

// Without a component the loader makes the root from the markup and returns it. The test reads
// back a number from an attribute, text between tags, a name and boxed content.
TEST_F(PageLoader, StandaloneMarkupMakesItsOwnRoot) {
  const std::string text =
      "<Grid xmlns='urn:tq:xaml:presentation' xmlns:x='urn:tq:xaml:language' Width='12.5'>"
      "<TextBlock x:Name='t'>Seite 1</TextBlock><Button Content='OK'/></Grid>";
  CRuntimePtr<IRuntimeObject> made = LoadXaml(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  CRuntimePtr<CGrid> grid = As<CGrid>(made.Get());
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->GetWidth(), 12.5);
  // Ends the test unless both children are there, since the button is read by index below.
  ASSERT_EQ(grid->GetChildren().size(), 2u);
  EXPECT_EQ(As<CTextBlock>(grid->FindName(u"t").Get())->GetText(), u"Seite 1");
  HString content;
  // The button keeps its content as a boxed object, so the string has to be unboxed, and the
  // result tells whether the box held one.
  EXPECT_TRUE(Unbox(RtCast<CButton>(grid->GetChildren()[1].Get())->GetContent().Get(), content));
  EXPECT_EQ(content.View(), u"OK");
}

}  // namespace
}  // namespace TQ::Platform::Xaml
