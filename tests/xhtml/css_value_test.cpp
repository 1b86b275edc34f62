/*
 * Checks how CValue splits the text of a CSS value into tokens and what it reads from each one:
 * kind, keyword group and id, number, colour or length. A reader stands on its first token once
 * built and moves on with Next, which returns false when there is nothing more, the kind then
 * being ValueEnd. Comma lists appear as start and end marks among the tokens. CValueTokens keeps
 * the tokens of a text for replay, and one test steps a replaying reader and a plain one side by
 * side to show that they agree.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/xhtml/css/value.h"

namespace TQ::CSS {
namespace {

TEST(CssValue, ClassifiesTokens) {
  struct Case {
    const char* text;
    int32_t kind;
    int32_t group;  // keywords and units; -1 when not checked
    int32_t id;
    double number;
    const char* token;  // null when not checked
  };
  // A percentage is kept as a fraction, so 50% gives 0.5. Text that merely begins like a number,
  // such as 1e3 or 5foo, stays text, yet the leading 1 or 5 is left in m_number. Keywords match in
  // capitals too, and eight hex digits are not taken as a colour.
  const Case cases[] = {
      {"10px", ValueDimension, 0, 13, 10, nullptr},
      {"1.5", ValueNumber, -1, 0, 1.5, nullptr},
      {"-.5em", ValueDimension, 0, 16, -0.5, nullptr},
      {"50%", ValuePercentage, -1, 0, 0.5, nullptr},
      {"1e3", ValueText, -1, 0, 1, "1e3"},
      {"5foo", ValueText, -1, 0, 5, "5foo"},
      {"pink", ValueText, -1, 0, 0, "pink"},
      {"BOLD", ValueKeyword, 7, 0, 0, nullptr},
      {"sans-serif", ValueKeyword, 4, 1, 0, nullptr},
      {"lower-alpha", ValueKeyword, 9, 10, 0, nullptr},
      {"pre-wrap", ValueKeyword, 17, 2, 0, nullptr},
      {"'Times New Roman'", ValueText, -1, 0, 0, "Times New Roman"},
      {"url('a b.png')", ValueUrl, -1, 0, 0, "a b.png"},
      {"URL(x.png)", ValueUrl, -1, 0, 0, "x.png"},
      {"format(\"TrueType\")", ValueFormat, -1, 0, 0, "TrueType"},
      {"format('x')", ValueFormat, -1, 0, 0, "'x'"},
      {"#ff000080", ValueText, -1, 0, 0, "#ff000080"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CValue value(c.text);
    EXPECT_EQ(value.m_kind, c.kind);
    // The id is compared along with the group only, so the 0 in the id column means nothing in
    // rows whose group is -1.
    if (c.group >= 0) {
      EXPECT_EQ(value.m_group, c.group);
      EXPECT_EQ(value.m_id, c.id);
    }
    EXPECT_DOUBLE_EQ(value.m_number, c.number);
    if (c.token) {
      EXPECT_EQ(std::string(value.m_token.c_str()), c.token);
    }
  }
}

TEST(CssValue, ReadsColours) {
  struct Case {
    const char* text;
    float r, g, b, a;
  };
  // Short hex doubles each digit: #1a2 is 0x11, 0xaa, 0x22, or 17, 170 and 34. Values out of range
  // are clamped, so 300 gives 1, -5 gives 0 and an alpha of 2 gives 1. A percentage is a share of
  // the full channel.
  const Case cases[] = {
      {"Red", 1, 0, 0, 1},
      {"RED", 1, 0, 0, 1},
      {"transparent", 0, 0, 0, 0},
      {"orange", 1, 165 / 255.f, 0, 1},
      {"#F00", 1, 0, 0, 1},
      {"#ff0000", 1, 0, 0, 1},
      {"#1a2", 17 / 255.f, 170 / 255.f, 34 / 255.f, 1},
      {"rgb(300,-5,128)", 1, 0, 128 / 255.f, 1},
      {"rgba(50%,100%,0%,2)", 0.5f, 1, 0, 1},
      {"rgb( 255 , 0 , 0 )", 1, 0, 0, 1},
      {"RGBA(0,0,255,0.25)", 0, 0, 1, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CValue value(c.text);
    ASSERT_EQ(value.m_kind, ValueColor);
    EXPECT_EQ(value.m_color.tag, ColorTagRGBAFloat);
    EXPECT_NEAR(value.m_color.GetFloat(0), c.r, 1e-6);
    EXPECT_NEAR(value.m_color.GetFloat(1), c.g, 1e-6);
    EXPECT_NEAR(value.m_color.GetFloat(2), c.b, 1e-6);
    EXPECT_NEAR(value.m_color.GetFloat(3), c.a, 1e-6);
    // A colour function is a single token, commas and blanks included, so nothing follows it.
    EXPECT_FALSE(value.Next());
  }
  const CValue none("none");
  EXPECT_TRUE(none.IsNone());
  EXPECT_NEAR(none.m_color.GetFloat(3), 1, 0);  // opaque black until a colour is read
}

TEST(CssValue, ConvertsLengthsToPoints) {
  struct Case {
    const char* text;
    double points;
  };
  // An inch is 72 points, so 2cm is 2 / 2.54 inches or about 56.7 points, and a pica is 12.
  // Pixels, ems and bare numbers come back unscaled: 12px gives 12 and 3em gives 3.
  const Case cases[] = {{"2cm", 2 * 72 / 2.54}, {"5mm", 5 * 72 / 25.4}, {"1.5in", 108}, {"2pc", 24},
                        {"12px", 12},           {"12pt", 12},           {"3em", 3},     {"7", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NEAR(CValue(c.text).GetPoints(), c.points, 1e-9);
  }
}

TEST(CssValue, ReadsListsAndSequences) {
  struct Case {
    const char* text;
    const char* tokens;  // kind:token per read, list marks as "(" and ")"
  };
  // The start mark comes before the first item although the comma follows it, so the reader has to
  // look ahead. An item that no comma joins to the list ends it, as c does in "a, b c". A list
  // still open when the text ends gets no end mark.
  const Case cases[] = {
      {"Times, serif", "( 4:Times 5:serif"},
      {"bold italic", "5:bold 5:italic"},
      {"a, b c", "( 4:a 4:b ) 4:c"},
      {"12px/1.5 'A B', serif", "( 7:12px 6:1.5 ) ( 4:A B 5:serif"},
      {"rgb(1, 2, 3) url(a b)", "9:rgb(1, 2, 3) 11:a b"},
      {"  ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CValue value(c.text);
    std::string seen;
    // The guard keeps a reader that never reaches ValueEnd from hanging the test; the longest row
    // needs seven reads.
    for (int guard = 0; value.m_kind != ValueEnd && guard < 20; ++guard) {
      if (!seen.empty()) seen += ' ';
      if (value.m_kind == ValueListStart)
        seen += '(';
      else if (value.m_kind == ValueListEnd)
        seen += ')';
      else
        seen += std::to_string(value.m_kind) + ":" + value.m_token.c_str();
      value.Next();
    }
    if (c.tokens[0] == 0) {
      EXPECT_EQ(value.m_kind, ValueEnd);
    }
    EXPECT_EQ(seen, c.tokens);
    EXPECT_FALSE(value.Next());
  }
}

// A reader replaying kept tokens must see what a reader of the text sees, token for token,
// including past the states it keeps and after the end.
TEST(CssValue, ReplayedTokensEqualReadingTheText) {
  // Both long texts are sized from kKept, so they outrun the kept states whatever its value. Every
  // third name is quoted and holds a blank: 'Fa m'0, Fam1, Fam2, 'Fa m'3.
  std::string longList;
  for (int i = 0; i < 3 * static_cast<int>(CValueTokens::kKept); ++i)
    longList += (i ? ", " : "") + std::string(i % 3 ? "Fam" : "'Fa m'") + std::to_string(i);
  std::string longSequence;
  for (int i = 0; i < 2 * static_cast<int>(CValueTokens::kKept) + 5; ++i)
    longSequence += std::to_string(i) + (i % 2 ? "px " : "em red ");
  const std::string texts[] = {
      "",
      "   ",
      "italic bold 12px/1.5 Georgia, serif",
      "1px solid #ABC",
      "rgb(10%, 20%, 30%) url('a b.png') no-repeat 50% top",
      "transparent",
      "a, b c / d",
      "\"\xD0\xB6x\", 'Times New Roman', monospace",
      "-.5em 1e3 5foo format(\"truetype\")",
      longList,
      longSequence,
  };
  // Joins the fields into one string so that a single comparison covers them. The colour goes in
  // as raw bytes and must therefore match bit for bit.
  const auto state = [](const CValue& v) {
    return std::to_string(v.m_kind) + "|" + std::to_string(v.m_group) + "|" + std::to_string(v.m_id) + "|" +
           std::to_string(v.m_number) + "|" + std::string(v.m_token.c_str()) + "|" +
           std::to_string(v.m_inList) + "|" + std::to_string(v.m_listCount) + "|" +
           std::string(reinterpret_cast<const char*>(v.m_color.data), sizeof v.m_color.data) +
           std::to_string(v.GetPoints());
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const CValueTokens tokens(text);
    CValue read(text), replayed(tokens);
    EXPECT_EQ(tokens.GetFirstKind(), read.m_kind);
    // The cap stops an endless reader, and the check after the loop then fails. The long texts
    // give about three tokens or more per kept state, so a much larger kKept needs a higher cap.
    for (int step = 0; step < 400; ++step) {
      ASSERT_EQ(state(replayed), state(read)) << "token " << step;
      const bool more = read.Next();
      ASSERT_EQ(replayed.Next(), more) << "token " << step;
      // Asking for step > 0 sends a text without tokens round twice, so its state is compared
      // again after a failed Next.
      if (!more && step > 0 && read.m_kind == ValueEnd) {
        EXPECT_FALSE(read.Next());
        EXPECT_FALSE(replayed.Next());
        break;
      }
    }
    EXPECT_EQ(replayed.m_kind, ValueEnd);
  }
}

TEST(CssValue, WidensTokenText) {
  const CValue value("\"\xD0\xB6x\"");
  EXPECT_EQ(value.GetTextUtf8(), WString(u"\u0436x"));
  // GetText makes one character of each byte, two for U+0436 and one for x, while GetTextUtf8
  // decodes them into two characters.
  EXPECT_EQ(value.GetText().size(), 3u);
}

}  // namespace
}  // namespace TQ::CSS
