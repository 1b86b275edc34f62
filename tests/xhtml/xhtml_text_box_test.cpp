/*
 * Exercises a rich text box model on its own and then bound to an automatic text source. The first
 * test drives the colour, border, edge, factor and inset setters and reads each value back, to
 * tell which inputs are kept, replaced, clamped or refused, and ends by creating a control. The
 * second binds the box's text to a source and shows that source and pattern are reported together
 * once a pattern is set, and no more after unbinding.
 */
#include "engine/xhtml/richtext/xhtml_text_box.h"

#include <gtest/gtest.h>

#include "engine/viewer/controls/control.h"
#include "tests/common/engine_error.h"

namespace TQ::XHTML {
namespace {

using Testing::ErrorOf;

// Answers any macro with "7" without looking at its pattern, so an expanded text is one character
// long.
class CSource final : public Content::IAutoText {
 public:
  bool ExpandAutoText(Content::IAutoTextMacro* macro) override {
    macro->SetResult(u"7");
    return true;
  }
};

TEST(XHTMLTextBox, KeepsItsSettingsWithTheirRules) {
  ISmartPtr<CXHTMLTextBox> box = CXHTMLTextBox::Create();
  EXPECT_EQ(box->GetFillColor()->tag, ColorTagNone);
  EXPECT_EQ(box->GetBorderColor()->tag, ColorTagNone);
  EXPECT_EQ(box->GetBorderWidth(), 0);
  EXPECT_EQ(box->GetVerticalAlignment(), 1);
  EXPECT_EQ(box->GetEdgeValue(), 15);
  EXPECT_EQ(box->GetFactor(), 1.0);
  EXPECT_EQ(box->GetLeftInset() + box->GetTopInset() + box->GetRightInset() + box->GetBottomInset(), 0);

  ColorRecord red{};
  red.tag = ColorTagRGB8;
  red.data[0] = 255;
  box->SetFillColor(red);
  box->SetBorderColor(red);
  box->SetBorderStyle(2);
  box->SetBorderWidth(1.5);
  EXPECT_EQ(box->GetFillColor()->tag, ColorTagRGB8);
  EXPECT_EQ(box->GetBorderStyle(), 2);
  EXPECT_EQ(ErrorOf([&] { box->SetBorderWidth(-1); }), ErrorInvalidUse);
  // The refused -1 must leave the earlier width in place.
  EXPECT_EQ(box->GetBorderWidth(), 1.5);
  // So thin a border is stored exactly, yet the style falls from 2 to 0.
  box->SetBorderWidth(0.0005);
  EXPECT_EQ(box->GetBorderWidth(), 0.0005);
  EXPECT_EQ(box->GetBorderStyle(), 0);
  box->SetBorderStyle(2);
  // Taking the colour away resets the style too, which is why it was set to 2 again first.
  box->SetBorderColor(ColorRecord{});
  EXPECT_EQ(box->GetBorderStyle(), 0);
  EXPECT_EQ(box->GetBorderColor()->tag, ColorTagNone);

  box->SetEdgeValue(0);
  EXPECT_EQ(box->GetEdgeValue(), 15);
  box->SetFactor(-2);
  EXPECT_EQ(box->GetFactor(), 0);
  box->SetInsets(1, 2, 3, 4);
  // One negative inset refuses the whole call: the three valid fives must not be stored either.
  EXPECT_EQ(ErrorOf([&] { box->SetInsets(5, 5, 5, -1); }), ErrorInvalidParam);
  EXPECT_EQ(box->GetLeftInset(), 1);
  EXPECT_EQ(box->GetTopInset(), 2);
  EXPECT_EQ(box->GetRightInset(), 3);
  EXPECT_EQ(box->GetBottomInset(), 4);
  ISmartPtr<Controls::IControl> control = box->CreateControl();
  ASSERT_TRUE(control);
  EXPECT_EQ(control->GetKind(), Controls::ControlRichTextBox);
}

TEST(XHTMLTextBox, BindsItsRichTextToAnAutoTextSource) {
  ISmartPtr<CXHTMLTextBox> box = CXHTMLTextBox::Create();
  Content::IAutoText* source = nullptr;
  Content::IAutoTextPattern* pattern = nullptr;
  EXPECT_FALSE(box->GetAutoText(source, pattern));
  ISmartPtr<CXHTMLText> text = box->GetRichText();
  EXPECT_EQ(box->GetRichText().Get(), text.Get());
  text->InsertText(0, u"old", nullptr);
  CSource pages;
  // Binding drops the text "old" at once, before any pattern exists.
  Content::IAutoTextPattern* bound = box->SetAutoTextSource(&pages);
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(text->GetLength(), 0);
  EXPECT_FALSE(box->GetAutoText(source, pattern));  // no pattern yet
  bound->SetPattern(u"\ue000");
  ASSERT_TRUE(box->GetAutoText(source, pattern));
  EXPECT_EQ(source, &pages);
  EXPECT_EQ(pattern, bound);
  EXPECT_EQ(text->GetLength(), 1);
  EXPECT_EQ(box->SetAutoTextSource(nullptr), nullptr);
  EXPECT_FALSE(box->GetAutoText(source, pattern));
}

}  // namespace
}  // namespace TQ::XHTML
