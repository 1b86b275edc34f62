// The visual tree as code walks it, over a page from markup: a border's one child, a panel's
// children in order, indexes outside them refused; and the media element as markup makes it.

#include <gtest/gtest.h>

#include <string>

#include "platform/xaml/controls.h"
#include "platform/xaml/media_element.h"
#include "platform/xaml/visual_tree_helper.h"
#include "platform/xaml/xaml_loader.h"
#include "tests/platform/xaml/xaml_test_support.h"

namespace TQ::Platform::Xaml::Test {
namespace {

class VisualTreeTest : public XamlTest {};

TEST_F(VisualTreeTest, ChildrenByIndexAndTheMediaElementFromMarkup) {
  const std::string text =
      "<Grid xmlns='urn:tq:xaml:presentation'>"
      "<Border><MediaElement Volume='0.25' IsMuted='True'/></Border><TextBlock/><Canvas/></Grid>";
  CRuntimePtr<IRuntimeObject> made = LoadXaml(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  auto grid = As<CGrid>(made.Get());
  ASSERT_TRUE(grid);
  EXPECT_EQ(CVisualTreeHelper::GetChildrenCount(grid.Get()), 3);
  auto border = As<CBorder>(CVisualTreeHelper::GetChild(grid.Get(), 0).Get());
  ASSERT_TRUE(border);
  EXPECT_TRUE(As<CCanvas>(CVisualTreeHelper::GetChild(grid.Get(), 2).Get()));
  EXPECT_EQ(CVisualTreeHelper::GetParent(border.Get()).Get(), static_cast<CDependencyObject*>(grid.Get()));
  EXPECT_EQ(RaisedBy([&] { CVisualTreeHelper::GetChild(grid.Get(), 3); }), kInvalidArgument);
  EXPECT_EQ(RaisedBy([&] { CVisualTreeHelper::GetChild(grid.Get(), -1); }), kInvalidArgument);

  ASSERT_EQ(CVisualTreeHelper::GetChildrenCount(border.Get()), 1);
  auto element = As<CMediaElement>(CVisualTreeHelper::GetChild(border.Get(), 0).Get());
  ASSERT_TRUE(element);
  EXPECT_EQ(CVisualTreeHelper::GetChildrenCount(element.Get()), 0);
  EXPECT_EQ(element->GetVolume(), 0.25);
  EXPECT_TRUE(element->GetIsMuted());
  EXPECT_FALSE(element->GetIsFullWindow());
  // Nothing opened: closed, no position to seek, no picture; play and stop change nothing.
  EXPECT_EQ(element->GetCurrentState(), MediaElementState::Closed);
  EXPECT_FALSE(element->GetCanSeek());
  element->Play();
  element->Stop();
  element->SetPosition(TimeSpan::FromMilliseconds(500));
  EXPECT_EQ(element->GetPosition().Duration, 0);
  EXPECT_EQ(element->GetCurrentState(), MediaElementState::Closed);
  MediaFrame frame;
  EXPECT_EQ(element->GetCurrentFrame(&frame), kFalse);
  // A source that is no media stream source is refused.
  EXPECT_EQ(RaisedBy([&] { element->SetMediaStreamSource(grid.Get()); }), kInvalidArgument);
  grid->Close();
}

}  // namespace
}  // namespace TQ::Platform::Xaml::Test
