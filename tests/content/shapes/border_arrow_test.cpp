// Border lines and arrow heads: clamps, head sizes from the pen, the seven head figures, the
// stored forms, and the "Clr" text written and read the same under a decimal-comma locale.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/shapes/arrow_head.h"
#include "engine/content/shapes/border_line.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "tests/common/engine_error.h"
#include "tests/content/shapes/shape_test_support.h"

namespace TQ::Testing {
namespace {

using namespace Content;

// Width and length are pulled to the nearer limit: 0.5 becomes 1 and 100 becomes 32. A kind is
// treated differently: 0 and 8 name no head and leave the triangle in place.
TEST(ArrowHead, ClampsAndIgnoresOutOfRangeValues) {
  CArrowHead head(nullptr, true);
  head.SetWidth(0.5);
  EXPECT_EQ(head.GetWidth(), 1);
  head.SetLength(100);
  EXPECT_EQ(head.GetLength(), 32);
  head.SetKind(8);
  EXPECT_EQ(head.GetKind(), ArrowHeadTriangle);
  head.SetKind(0);
  EXPECT_EQ(head.GetKind(), ArrowHeadTriangle);
  // A valid kind comes last, so the two rejections above cannot pass just because the setter
  // stores nothing.
  head.SetKind(ArrowHeadBar);
  EXPECT_EQ(head.GetKind(), ArrowHeadBar);
  // Open and bar heads count as stroked, the round one does not.
  EXPECT_TRUE(CArrowHead::IsStrokedHeadKind(ArrowHeadOpen));
  EXPECT_TRUE(CArrowHead::IsStrokedHeadKind(ArrowHeadBar));
  EXPECT_FALSE(CArrowHead::IsStrokedHeadKind(ArrowHeadRound));
}

// The square head, unturned (flag B alone), spans its size around the end point.
TEST(ArrowHead, SizeFollowsThePenWidth) {
  CShapePage page;
  struct Case {
    double lineWidth, width, length, wantX, wantY;
  };
  // Below 2 units one unit is added; a pen of width 0 counts as 0.1.
  const Case cases[] = {{1, 3, 3, 4, 4}, {4, 3, 3, 12, 12}, {0, 3, 3, 1.3, 1.3}, {1.5, 2, 5, 4, 8.5}};
  // In the last case a pen of 1.5 gives 2 * 1.5 + 1 = 4 across and 5 * 1.5 + 1 = 8.5 along. A pen
  // of 4 gets no extra unit, so 3 * 4 = 12.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lineWidth);
    CArrowHead head(nullptr, false);
    head.SetKind(ArrowHeadSquare);
    head.SetWidth(c.width);
    head.SetLength(c.length);
    IPath* path = page.Content()->CreatePath();
    head.DrawArrowHead(path, c.lineWidth, {10, 20}, false, true);
    tq_rect bounds;
    path->GetBounds(bounds);
    // Width spans x and length spans y. The fourth case alone has unequal factors, so it is the
    // one that would show them swapped.
    EXPECT_NEAR(bounds.width, c.wantX, 1e-4);
    EXPECT_NEAR(bounds.height, c.wantY, 1e-4);
    EXPECT_NEAR(bounds.x + bounds.width / 2, 10, 1e-4);
    EXPECT_NEAR(bounds.y + bounds.height / 2, 20, 1e-4);
  }
}

// The keys are passed in the same order to the writer and the reader; a different order in one of
// them would exchange the values.
TEST(ArrowHead, StoredKeysRoundTripAndLeaveMissingOnesAlone) {
  CShapePage page;
  IShapeObject* shape = page.Make({ShapeLine, 100, 0, 0, 1, {}});
  PDF::IRawProps* props = shape->GetGroup()->GetMarkInfo()->GetPropertiesRaw();
  CArrowHead head(nullptr, true);
  head.SetKind(ArrowHeadDiamond);
  head.SetWidth(7.5);
  head.SetLength(2);
  head.WriteArrowHead(props, u"SH", u"SL", u"SW");
  // The kind is stored as its plain number, so renumbering the head constants would change what
  // stored documents mean.
  EXPECT_EQ(props->GetNumber(u"SH"), 5);
  CArrowHead back(nullptr, true);
  back.ReadArrowHead(props, u"SH", u"SL", u"SW");
  EXPECT_EQ(back.GetKind(), 5);
  EXPECT_EQ(back.GetWidth(), 7.5);
  EXPECT_EQ(back.GetLength(), 2);
  // A kind that names no head, NaN and a missing key keep the current values.
  props->SetNumber(u"SH", 1e12);
  // NaN compares false with every number, so a plain test against a low and a high limit would let
  // it through.
  props->SetNumber(u"SL", std::numeric_limits<double>::quiet_NaN());
  props->Remove(u"SW");
  // Reading goes into the head that already holds 5, 7.5 and 2, which tells keeping a value apart
  // from falling back to a default.
  back.ReadArrowHead(props, u"SH", u"SL", u"SW");
  EXPECT_EQ(back.GetKind(), 5);
  EXPECT_EQ(back.GetWidth(), 7.5);
  EXPECT_EQ(back.GetLength(), 2);
}

TEST(BorderLine, StoredFormAndColourForms) {
  CShapePage page;
  IShapeObject* shape = page.Make({ShapeRect, 100, 60, 0, 0, {}});
  PDF::IRawProps* props = shape->GetGroup()->GetMarkInfo()->GetPropertiesRaw();
  ColorRecord none{};
  none.tag = ColorTagNone;
  ISmartPtr<CBorderLine> plain = MakeRef<CBorderLine>(page.Content()->CreatePen(2.5), none, BorderSolid);
  plain->WriteBorderLine(props, u"BrL");
  ISmartPtr<PDF::IRawProps> stored = props->GetChild(u"BrL");
  // No colour and the solid style are expressed by leaving the keys out, so the reader has to
  // supply both when it finds neither.
  EXPECT_EQ(stored->GetKind(u"Clr"), PDF::RawPropNone);
  EXPECT_EQ(stored->GetKind(u"LS"), PDF::RawPropNone);
  ISmartPtr<CBorderLine> back = CBorderLine::ReadBorderLine(stored.Get(), page.Content());
  EXPECT_EQ(back->GetLineStyle(), 1u);
  EXPECT_EQ(back->GetPen()->GetWidth(), 2.5);
  EXPECT_EQ(back->GetPen()->GetLineCap(), 2);
  EXPECT_EQ(back->GetColor()->tag, ColorTagNone);

  struct ColourCase {
    const char16_t* text;
    uint8_t tag;
    float first;
  };
  // The first field is the colour tag and the rest are components. A comma separates fields and is
  // no decimal sign: "0,5" is tag 0 followed by 5, not one half.
  const ColourCase colours[] = {{u"33,0.5,0,0,0", ColorTagGrayFloat, 0.5f},
                                {u"34,1,.5,0,0", ColorTagRGBFloat, 1},
                                {u"36,0,0,0,1", ColorTagCMYKFloat, 0},
                                // Components the text lacks read as 0.
                                {u"34,0.25", ColorTagRGBFloat, 0.25f},
                                {u"0,1,1,1,1", ColorTagNone, 0},
                                {u"0,5", ColorTagNone, 0},
                                {u"", ColorTagNone, 0}};
  for (const ColourCase& c : colours) {
    const ColorRecord color = ParseBorderColor(c.text);
    EXPECT_EQ(color.tag, c.tag);
    // A record without a colour has no component worth comparing.
    if (c.tag != ColorTagNone) {
      EXPECT_EQ(color.GetFloat(0), c.first);
    }
  }
  // Byte forms become floats; RGBA is no border colour.
  ColorRecord bytes{};
  bytes.tag = ColorTagRGB8;
  bytes.data[0] = 255, bytes.data[1] = 51, bytes.data[2] = 0;
  back->SetColor(bytes);
  EXPECT_EQ(back->GetColor()->tag, ColorTagRGBFloat);
  // 51 / 255 = 0.2, compared with a float tolerance because the division may round.
  EXPECT_FLOAT_EQ(back->GetColor()->GetFloat(1), 0.2f);
  ColorRecord rgba{};
  rgba.tag = ColorTagRGBAFloat;
  // The colour is refused with an error instead of being accepted with its alpha dropped.
  EXPECT_EQ(ErrorOf([&] { back->SetColor(rgba); }), ErrorInvalidParam);

  // Six entries are needed for the dash-dot-dot pattern, the longest one requested here.
  double pattern[6];
  // Zero entries mean an unbroken line; an unknown style such as 99 gives the same result.
  EXPECT_EQ(BorderDashPattern(BorderSolid, 2, pattern), 0u);
  EXPECT_EQ(BorderDashPattern(99, 2, pattern), 0u);
  // The count is asserted because the array is not initialised and its entries are read next.
  ASSERT_EQ(BorderDashPattern(BorderDotted, 2, pattern), 2u);
  EXPECT_EQ(pattern[1], 3);
  ASSERT_EQ(BorderDashPattern(BorderDashDotDot, 2, pattern), 6u);
  EXPECT_EQ(pattern[4], 2);
  EXPECT_EQ(pattern[5], 6);
}

TEST(BorderLine, ADecimalCommaLocaleChangesNeitherTheColourTextNorItsReading) {
  CShapePage page;
  IShapeObject* shape = page.Make({ShapeRect, 100, 60, 0, 0, {}});
  PDF::IRawProps* props = shape->GetGroup()->GetMarkInfo()->GetPropertiesRaw();
  ColorRecord red{};
  red.tag = ColorTagRGBFloat;
  // 1, 0.5 and 0.125 are exact in binary, so the values read back can be compared without a
  // tolerance.
  red.SetFloat(0, 1), red.SetFloat(1, 0.5f), red.SetFloat(2, 0.125f);
  ISmartPtr<CBorderLine> line = MakeRef<CBorderLine>(page.Content()->CreatePen(0.75), red, BorderDashDot);
  auto write = [&](const char16_t* key) {
    line->WriteBorderLine(props, key);
    ISmartPtr<PDF::IRawProps> stored = props->GetChild(key);
    // The text is copied into a string of its own, because the property object is released when
    // the lambda returns.
    return std::u16string(stored->GetText(u"Clr")->GetView());
  };
  const std::u16string underC = write(u"C");
  // The tag 34 comes first, then four components: RGB leaves the fourth at 0, and fractions lose
  // their leading zero.
  EXPECT_EQ(underC, u"34,1,.5,.125,0");
  // The reference text has to be written before this object exists, while numbers still use a
  // decimal point.
  DecimalCommaLocale locale;
  if (!locale.Active()) GTEST_SKIP() << "no localedef on this host";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  // This proves that the C library really prints a comma now; otherwise the comparison below would
  // pass without testing anything.
  ASSERT_STREQ(probe, "0,5");
  // A new key is used, so the text cannot be left over from the first write.
  EXPECT_EQ(write(u"De"), underC);
  ISmartPtr<CBorderLine> back = CBorderLine::ReadBorderLine(props->GetChild(u"De").Get(), page.Content());
  EXPECT_EQ(back->GetColor()->tag, ColorTagRGBFloat);
  EXPECT_EQ(back->GetColor()->GetFloat(1), 0.5f);
  EXPECT_EQ(back->GetColor()->GetFloat(2), 0.125f);
  EXPECT_EQ(back->GetLineStyle(), static_cast<uint32_t>(BorderDashDot));
  EXPECT_EQ(back->GetPen()->GetWidth(), 0.75);
}

}  // namespace
}  // namespace TQ::Testing
