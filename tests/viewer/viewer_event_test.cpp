/*
 * Checks that flags set by a handler stay out of an event's type, that packed pointer and key
 * words come apart into their fields, and that events hold and release counted objects in balance.
 */
#include "engine/viewer/viewer_event.h"

#include <gtest/gtest.h>

namespace TQ::Viewer {
namespace {

TEST(ViewerEvent, FlagsStayOutOfTheCode) {
  CViewerGenericEvent event(viewer_event_scroll_canvas);
  event.Cancel();
  EXPECT_EQ(event.GetType(), uint32_t{viewer_event_scroll_canvas});
  EXPECT_TRUE(event.IsCanceled());
  EXPECT_TRUE(event.IsHandled());
  event.SetHandled(false);
  EXPECT_FALSE(event.IsHandled());
  EXPECT_TRUE(event.IsCanceled());
}

TEST(ViewerEvent, EveryEventCanBeCanceled) {
  CEvent_ViewerPage page(viewer_event_active_page, 3, 1);
  EXPECT_FALSE(IsEventCanceled(&page));
  EventCancel(&page)->CancelEvent();
  EXPECT_TRUE(IsEventCanceled(&page));
  EXPECT_TRUE(page.IsHandled());
  EXPECT_EQ(page.GetFlag(), 1);
  EXPECT_EQ(CEvent_ViewerPage(viewer_event_page_visibility, 2, -1).GetFlag(), 0);
}

TEST(ViewerEvent, PointerAndKeyWordsAreTakenApart) {
  // Wheel down by 120 with Control and Shift, from a pen.
  CEvent_MouseActivity mouse(5, -7, PointerWheel | PointerControl | PointerShift | PointerDevicePen | 0xFF88);
  EXPECT_EQ(mouse.GetAction(), uint32_t{PointerWheel});
  // The low 16 bits are a signed delta: 0xFF88 is 65416, and 65416 - 65536 = -120.
  EXPECT_EQ(mouse.GetWheelDelta(), -120);
  EXPECT_TRUE(mouse.IsControlDown());
  EXPECT_TRUE(mouse.IsShiftDown());
  EXPECT_EQ(mouse.GetModifiers(), uint32_t{PointerControl | PointerShift});
  EXPECT_EQ(mouse.GetDeviceBits(), uint32_t{PointerDevicePen});
  EXPECT_EQ(mouse.GetY(), -7);

  // Bit 0x100 of the first word carries Control, so 0x141 gives code 0x41 with Control down.
  CEvent_KeyboardActivity key(0x141, KeyDown | KeyFlag20 | 3);
  EXPECT_EQ(key.GetKeyCode(), 0x41);
  EXPECT_TRUE(key.IsKeyDown());
  EXPECT_EQ(key.GetRepeatCount(), 3u);
  EXPECT_TRUE(key.IsControlDown());
  EXPECT_FALSE(key.IsShiftDown());
  EXPECT_TRUE(key.HasFlag20());
  EXPECT_FALSE(key.HasFlag19Or21());
}

class CTarget final : public CRefCounter<IRefObject> {};

TEST(ViewerEvent, CountedMembersLiveAsLongAsTheEvent) {
  ISmartPtr<IRefObject> target = MakeRef<CTarget>();
  {
    CEvent_Navigate navigate(target.Get(), -1);
    // AddRef returns the new count: 1 for the test, 1 for the event, 1 just taken, which the
    // Release gives back.
    EXPECT_EQ(target->AddRef(), 3);
    target->Release();
    EXPECT_EQ(navigate.GetTarget().Get(), target.Get());
  }
  EXPECT_EQ(target->AddRef(), 2);
  target->Release();
  CViewerEvent_ObjectRegion region(nullptr, 2);
  region.SetRegion(target.Get());
  // Clearing the region must drop its reference, or the count below would be 3.
  region.SetRegion(nullptr);
  EXPECT_EQ(target->AddRef(), 2);
  target->Release();
}

}  // namespace
}  // namespace TQ::Viewer
