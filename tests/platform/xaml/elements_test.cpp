// Dependency properties and the elements over them: change callbacks, the tree, routed events,
// focus, layout, text editing and range values.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/rt/core_dispatcher.h"
#include "platform/xaml/controls.h"
#include "platform/xaml/media.h"
#include "platform/xaml/window.h"
#include "tests/platform/xaml/xaml_test_support.h"

namespace TQ::Platform::Xaml {
namespace {

using Test::RaisedBy;
using Test::XamlTest;

class Elements : public XamlTest {};

TEST_F(Elements, CallbacksRunOnEveryChangeOfTheEffectiveValueOnly) {
  struct Seen {
    double oldValue, newValue;
  };
  // Static, so that the captureless callback below can reach it. Cleared because a repeated run in
  // the same process would find the old entries.
  static std::vector<Seen> seen;
  seen.clear();
  // Static because registering the same name for the same owner twice raises an error, as checked
  // further down. The test can thus run more than once in a process.
  static const CDependencyProperty* property = CDependencyProperty::Register(
      u"Zoom", PropertyType::Double, "ElementsTestOwner", 1.0, [](CDependencyObject*, const auto& args) {
        seen.push_back({std::get<double>(args.oldValue), std::get<double>(args.newValue)});
      });
  CRuntimePtr<CGrid> grid = NewRtObject<CGrid>();
  int registered = 0;
  const int64_t token =
      grid->RegisterPropertyChangedCallback(property, [&](CDependencyObject* sender, auto* p) {
        EXPECT_EQ(sender, grid.Get());
        EXPECT_EQ(p, property);
        ++registered;
      });
  grid->SetValue(property, 1.0);  // the default: no change
  grid->SetValue(property, 2.0);
  grid->SetValue(property, 2.0);  // the same again
  grid->ClearValue(property);     // back to the default: a change
  grid->UnregisterPropertyChangedCallback(property, token);
  grid->SetValue(property, 3.0);
  // The three changes are 1 to 2, 2 to 1 and 1 to 3. The callback on the grid hears two, as it was
  // removed before the third.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].newValue, 2.0);
  EXPECT_EQ(seen[1].oldValue, 2.0);
  EXPECT_EQ(seen[1].newValue, 1.0);
  EXPECT_EQ(registered, 2);
  // A value of the wrong form is refused; objects compare by identity.
  EXPECT_EQ(RaisedBy([&] { grid->SetValue(property, true); }), kInvalidArgument);
  EXPECT_EQ(
      RaisedBy([&] { CDependencyProperty::Register(u"Zoom", PropertyType::Double, "ElementsTestOwner"); }),
      kInvalidArgument);
  int contextChanges = 0;
  grid->RegisterPropertyChangedCallback(CFrameworkElement::DataContextProperty(),
                                        [&](auto*, auto*) { ++contextChanges; });
  CRuntimePtr<CSolidColorBrush> a = NewRtObject<CSolidColorBrush>(Color{255, 1, 2, 3});
  CRuntimePtr<CSolidColorBrush> b = NewRtObject<CSolidColorBrush>(Color{255, 1, 2, 3});
  grid->SetDataContext(a.Get());
  grid->SetDataContext(a.Get());
  grid->SetDataContext(b.Get());
  grid->SetDataContext(nullptr);
  // Both brushes have the same colour, yet going from a to b counts because they are different
  // objects. Setting a twice counts once, and the return to null is the third change.
  EXPECT_EQ(contextChanges, 3);
}

TEST_F(Elements, RoutedEventsBubbleUntilHandledAndFocusMoves) {
  CRuntimePtr<CGrid> root = NewRtObject<CGrid>();
  CRuntimePtr<CBorder> border = NewRtObject<CBorder>();
  CRuntimePtr<CButton> button = NewRtObject<CButton>();
  CRuntimePtr<CTextBox> box = NewRtObject<CTextBox>();
  border->SetChild(button.Get());
  root->AddChild(border.Get());
  root->AddChild(box.Get());
  EXPECT_EQ(button->GetParent(), border.Get());
  EXPECT_EQ(RaisedBy([&] { root->AddChild(button.Get()); }), kInvalidArgument);  // one place in the tree
  std::vector<const char*> order;
  root->Tapped().Add([&](IRuntimeObject* sender, CTappedRoutedEventArgs* args) {
    EXPECT_EQ(sender, root.Get());
    // The sender is the element whose handler is running, while the original source stays the
    // button throughout the route.
    EXPECT_EQ(args->GetOriginalSource(), button.Get());
    order.push_back("root");
  });
  border->Tapped().Add([&](IRuntimeObject*, CTappedRoutedEventArgs*) { order.push_back("border"); });
  CRuntimePtr<CTappedRoutedEventArgs> tap =
      NewRtObject<CTappedRoutedEventArgs>(Point{1, 2}, PointerDeviceType::Touch);
  button->RaiseTapped(tap.Get());
  EXPECT_EQ(order, (std::vector<const char*>{"border", "root"}));
  // Added after the recording handler on the same border, which therefore still runs and notes
  // "border"; what the mark stops is the step up to the root.
  const EventRegistrationToken stop =
      border->Tapped().Add([](IRuntimeObject*, CTappedRoutedEventArgs* args) { args->SetHandled(true); });
  order.clear();
  button->RaiseTapped(NewRtObject<CTappedRoutedEventArgs>(Point{}, PointerDeviceType::Mouse).Get());
  EXPECT_EQ(order, (std::vector<const char*>{"border"}));
  border->Tapped().Remove(stop);

  int clicks = 0;
  button->Click().Add([&](IRuntimeObject*, CRoutedEventArgs*) { ++clicks; });
  button->RaiseClick();
  button->SetIsEnabled(false);
  // A disabled button ignores the click, so the count stays at one.
  button->RaiseClick();
  EXPECT_EQ(clicks, 1);

  int lost = 0, got = 0;
  button->LostFocus().Add([&](IRuntimeObject*, CRoutedEventArgs*) { ++lost; });
  box->GotFocus().Add([&](IRuntimeObject*, CRoutedEventArgs*) { ++got; });
  button->SetIsEnabled(true);
  EXPECT_TRUE(button->Focus(FocusState::Programmatic));
  // Moving focus to the box takes it from the button, which accounts for the one LostFocus and the
  // one GotFocus counted below.
  EXPECT_TRUE(box->Focus(FocusState::Keyboard));
  EXPECT_EQ(CFocusManager::GetFocusedElement().Get(), box.Get());
  EXPECT_EQ(button->GetFocusState(), FocusState::Unfocused);
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(got, 1);
  border->SetVisibility(Visibility::Collapsed);
  EXPECT_FALSE(button->Focus(FocusState::Programmatic));  // a collapsed ancestor
  root->Close();
}

TEST_F(Elements, AFailingClickOrTapHandlerIsReportedAsUnhandledAndEndsOnlyItsRoute) {
  std::vector<HResult> reported;
  // Collects failures that would otherwise go to the handler already in place. The lambda refers
  // to a local vector, so it is removed again at the end of the test.
  SetUnhandledExceptionHandler([&](HResult result) { reported.push_back(result); });
  CRuntimePtr<CBorder> border = NewRtObject<CBorder>();
  CRuntimePtr<CButton> button = NewRtObject<CButton>();
  border->SetChild(button.Get());
  int clicks = 0, taps = 0;
  button->Click().Add([](IRuntimeObject*, CRoutedEventArgs*) { throw std::runtime_error("click handler"); });
  button->Click().Add([&](IRuntimeObject*, CRoutedEventArgs*) { ++clicks; });
  button->Tapped().Add([](IRuntimeObject*, CTappedRoutedEventArgs*) { ThrowRuntimeError(kInvalidArgument); });
  border->Tapped().Add([&](IRuntimeObject*, CTappedRoutedEventArgs*) { ++taps; });
  button->RaiseClick();
  button->RaiseTapped(NewRtObject<CTappedRoutedEventArgs>(Point{}, PointerDeviceType::Touch).Get());
  // The first click handler threw, so the second on the same button never ran. The failed tap
  // likewise did not bubble up to the border.
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(taps, 0);
  // An assertion rather than an expectation, because the next line indexes the vector.
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[1], kInvalidArgument);
  // The next click and tap run as usual.
  button->Click().Clear();
  // Both throwing handlers are gone now, along with the old click counter, which is why that one
  // is added anew below.
  button->Tapped().Clear();
  button->Click().Add([&](IRuntimeObject*, CRoutedEventArgs*) { ++clicks; });
  button->RaiseClick();
  button->RaiseTapped(NewRtObject<CTappedRoutedEventArgs>(Point{}, PointerDeviceType::Touch).Get());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(reported.size(), 2u);
  // Must come before the vector goes out of scope, since the handler holds a reference to it.
  SetUnhandledExceptionHandler(nullptr);
}

TEST_F(Elements, LayoutGivesSizesAndRaisesSizeChangedOncePerChange) {
  CRuntimePtr<CGrid> root = NewRtObject<CGrid>();
  CRuntimePtr<CGrid> inner = NewRtObject<CGrid>();
  CRuntimePtr<CCanvas> canvas = NewRtObject<CCanvas>();
  CRuntimePtr<CBorder> fixed = NewRtObject<CBorder>();
  fixed->SetWidth(30);
  fixed->SetHeight(20);
  canvas->AddChild(fixed.Get());
  root->AddChild(inner.Get());
  root->AddChild(canvas.Get());
  std::vector<Size> sizes;
  inner->SizeChanged().Add(
      [&](IRuntimeObject*, CSizeChangedEventArgs* args) { sizes.push_back(args->GetNewSize()); });
  application->GetWindow()->SetContent(root.Get());
  EXPECT_TRUE(inner->IsLoaded());
  application->GetWindow()->SetSize({400, 300});
  // The same size again must raise nothing.
  application->GetWindow()->SetSize({400, 300});
  // A width that is not a number and a negative height both count as 0.
  root->Arrange({std::nanf(""), -5});
  ASSERT_EQ(sizes.size(), 3u);  // the window's first size, 400 × 300, then 0 × 0
  EXPECT_EQ(sizes[1].Width, 400);
  EXPECT_EQ(sizes[2].Height, 0);
  root->Arrange({10, 10});
  // The canvas lets a child keep the size it asks for, so the border stays 30 wide in a canvas of
  // 10.
  EXPECT_EQ(fixed->GetActualWidth(), 30);
  EXPECT_EQ(canvas->GetActualWidth(), 10);
  application->GetWindow()->SetContent(nullptr);
  // Taking the content out of the window unloads its descendants too, not just the root.
  EXPECT_FALSE(inner->IsLoaded());
}

TEST_F(Elements, TextBoxEditsAsTypingAndKeysWould) {
  CRuntimePtr<CTextBox> box = NewRtObject<CTextBox>();
  int changes = 0;
  // Starts at a value no caret can have, so the check below proves that the handler ran.
  int32_t caretSeen = -1;
  box->TextChanged().Add([&](IRuntimeObject*, CTextChangedEventArgs*) {
    ++changes;
    caretSeen = box->GetSelectionStart();
  });
  box->SetText(u"h\u00E9llo");
  // Setting the text puts the caret at its end. The accented letter is one UTF-16 unit, so the
  // length is 5.
  EXPECT_EQ(box->GetSelectionStart(), 5);
  box->Select(1, 3);
  EXPECT_EQ(box->GetSelectedText(), u"\u00E9ll");
  // Select takes a start and a length, so the three units after "h" are replaced. The caret ends
  // behind the new text, at 1 + 2 = 3.
  box->ReplaceSelection(u"EY");
  EXPECT_EQ(box->GetText(), u"hEYo");
  EXPECT_EQ(box->GetSelectionStart(), 3);
  // TextChanged handlers see the caret where the edit leaves it.
  EXPECT_EQ(caretSeen, 3);
  struct Case {
    VirtualKey key;
    const char16_t* text;
    int32_t caret;
  };
  // Windows virtual-key codes, each row starting from the state the last one left. Backspace (8)
  // at caret 3 turns "hEYo" into "hEo", then Delete (46) at caret 2 removes the "o". Home, End,
  // Left and Right move the caret alone, and Enter (13) does nothing while returns are not
  // accepted.
  const Case keys[] = {{8, u"hEo", 2}, {46, u"hE", 2}, {36, u"hE", 0}, {46, u"E", 0},
                       {35, u"E", 1},  {37, u"E", 0},  {39, u"E", 1},  {13, u"E", 1}};
  for (const Case& c : keys) {
    SCOPED_TRACE(c.key);
    box->PressKey(c.key);
    EXPECT_EQ(box->GetText(), c.text);
    EXPECT_EQ(box->GetSelectionStart(), c.caret);
  }
  box->SetValue(CTextBox::AcceptsReturnProperty(), true);
  box->PressKey(13);
  // Enter adds a single carriage return with no line feed, so it counts as one unit towards the
  // maximum length.
  EXPECT_EQ(box->GetText(), u"E\r");
  // A key handler that marks the key handled keeps it from the box.
  box->KeyDown().Add(
      [](IRuntimeObject*, CKeyRoutedEventArgs* args) { args->SetHandled(args->GetKey() == 8); });
  EXPECT_FALSE(box->PressKey(8));
  EXPECT_EQ(box->GetText(), u"E\r");
  box->SetValue(CTextBox::MaxLengthProperty(), 3);
  // Two of the three permitted units are in use, so only the "x" fits and the rest is cut off.
  box->ReplaceSelection(u"xyz");
  EXPECT_EQ(box->GetText(), u"E\rx");
  box->SetValue(CTextBox::IsReadOnlyProperty(), true);
  box->ReplaceSelection(u"q");
  EXPECT_EQ(box->GetText(), u"E\rx");
  // The seven are SetText, the replacement by "EY", one Backspace, two Deletes, the accepted Enter
  // and the cut "xyz". Caret moves, the handled Backspace and the read-only attempt add none.
  EXPECT_EQ(changes, 7);
  double left = -1;
  box->ContextMenuOpening().Add(
      [&](IRuntimeObject*, CContextMenuEventArgs* args) { left = args->GetCursorLeft(); });
  box->OpenContextMenu(12, 3);
  EXPECT_EQ(left, 12);
  EXPECT_EQ(RaisedBy([&] { box->Select(-1, 0); }), kInvalidArgument);
}

TEST_F(Elements, RangeValuesStayBetweenTheEnds) {
  CRuntimePtr<CScrollBar> bar = NewRtObject<CScrollBar>();
  std::vector<std::pair<double, double>> changes;
  bar->ValueChanged().Add([&](IRuntimeObject*, CRangeBaseValueChangedEventArgs* args) {
    changes.emplace_back(args->GetOldValue(), args->GetNewValue());
  });
  bar->SetValue(CRangeBase::MaximumProperty(), 100.0);
  bar->SetValue(250.0);
  bar->SetValue(-3.0);
  bar->SetValue(40.0);
  bar->SetValue(CRangeBase::MaximumProperty(), 10.0);  // brings the value down with it
  // 250 is held to the maximum of 100 and -3 to 0. Lowering the maximum to 10 is reported as a
  // change of value from 40 to 10, though no one set the value itself.
  const std::vector<std::pair<double, double>> expected = {{0, 100}, {100, 0}, {0, 40}, {40, 10}};
  EXPECT_EQ(changes, expected);
  EXPECT_EQ(bar->GetValue(), 10.0);
  // NaN cannot be brought between the ends by comparison, so it is refused instead of clamped.
  EXPECT_EQ(RaisedBy([&] { bar->SetValue(std::nan("")); }), kInvalidArgument);
}

}  // namespace
}  // namespace TQ::Platform::Xaml
