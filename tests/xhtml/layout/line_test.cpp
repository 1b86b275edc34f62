// Line painting into a real rich content: alignment, justification gaps, decorations and the
// page break that leaves a line for the next page.

#include "engine/xhtml/layout/line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/pen.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/sub_string.h"
#include "tests/xhtml/layout/layout_test_support.h"

namespace TQ::XHTML {
namespace {

using Testing::ChildStyle;
using Testing::RootStyle;

struct TextRun {
  std::string text;
  float adjustment;
};

std::vector<TextRun> RunsOf(Content::IRichObject* object) {
  std::vector<TextRun> runs;
  auto* text = static_cast<Content::IRichTextEx*>(object);
  for (Content::ISubText* run = text->GetFirstRun(); run; run = run->GetNext()) {
    WString characters;
    run->GetText(characters);
    runs.push_back({std::string(characters.begin(), characters.end()), run->GetAdjustment()});
  }
  return runs;
}

class LinePainting : public ::testing::Test {
 protected:
  void SetUp() override {
    page = holder.AddPage(612, 792, 0);
    group = page->GetRootCollection();
  }

  // A line of one text item in `style` at (0, top), 100 pt available and `used` pt used.
  ISmartPtr<CXHTMLLine> MakeLine(const WString& text, IStyle* style, double used, double top = 0) {
    auto line = MakeRef<CXHTMLLine>(100.0, 0.0);
    line->AddTextItem(text, style, nullptr, used, 9, 3, 0, 0, FragmentSingle);
    line->SetBox(HtmlBox{0, top, 100, line->GetHeight()});
    return line;
  }

  int32_t Paint(CXHTMLLine* line, double& breakY) {
    double bottom = 0;
    return line->Paint(group, tq_point(0, 0), 100, pageRect, locale.Get(), &layouter, breakY, bottom);
  }

  Content::CRCHolder holder;
  ISmartPtr<Content::IRichContentEx> page;
  Content::IRichCollectionEx* group = nullptr;
  tq_rect pageRect{0, 0, 612, 792};
  ISmartPtr<OS::CSysLocale> locale = MakeRef<OS::CSysLocale>();
  Testing::CRecordingLayouter layouter;
  ISmartPtr<IStyle> root = RootStyle();
};

TEST_F(LinePainting, TheFirstRunCarriesTheAlignmentOfTheBlock) {
  struct Case {
    const char* name;
    const char* block;
    bool wrapped;
    float adjustment;
  } cases[] = {
      {"left", "display: block; text-align: left", false, 0},
      // Free room 40 pt at 12 pt: half of it, in thousandths of the size, moves the run right.
      {"centre", "display: block; text-align: center", false, -1000.0f * 20 / 12},
      {"right", "display: block; text-align: right", false, -1000.0f * 40 / 12},
      {"a last line under justify stays left", "display: block; text-align: justify", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<IStyle> block = ChildStyle(root.Get(), c.block);
    ISmartPtr<IStyle> span = ChildStyle(block.Get(), "");
    ISmartPtr<CXHTMLLine> line = MakeLine(u"abc", span.Get(), 60);
    line->endedByWrap = c.wrapped ? 1 : 0;
    const uint32_t before = group->GetCount();
    double breakY = 0;
    EXPECT_EQ(Paint(line.Get(), breakY), OutputDone);
    ASSERT_EQ(group->GetCount(), before + 1);
    Content::IRichObject* text = group->GetAt(before);
    ASSERT_EQ(text->GetType(), Content::RichObjectText);
    const std::vector<TextRun> runs = RunsOf(text);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_NEAR(runs[0].adjustment, c.adjustment, 1e-3);
    // The runs stand on the baseline: the line's top plus its ascent.
    tq_matrix matrix;
    text->GetMatrix(matrix);
    EXPECT_DOUBLE_EQ(matrix.f, line->ascent);
  }
}

TEST_F(LinePainting, AJustifiedLineSharesItsFreeRoomAmongItsGaps) {
  ISmartPtr<IStyle> block = ChildStyle(root.Get(), "display: block; text-align: justify");
  ISmartPtr<IStyle> span = ChildStyle(block.Get(), "");
  struct Case {
    const char* name;
    const char16_t* text;
    std::vector<std::string> runs;
    double extra;
  } cases[] = {
      // Gaps before the two spaces: 20 pt free, 10 pt each.
      {"between words", u"aa bb cc", {"aa", " bb", " cc"}, 10},
      // A hyphen-minus between letters is a gap after it; one that ends the line is none.
      {"after a hyphen inside, not at the end", u"aa-bb cc-", {"aa-", "bb", " cc-"}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CXHTMLLine> line = MakeLine(c.text, span.Get(), 80);
    line->endedByWrap = 1;
    const uint32_t before = group->GetCount();
    double breakY = 0;
    Paint(line.Get(), breakY);
    const std::vector<TextRun> runs = RunsOf(group->GetAt(before));
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, c.runs[i]);
      EXPECT_NEAR(runs[i].adjustment, i == 0 ? 0 : -1000 * c.extra / 12, 1e-3);
    }
  }
}

TEST_F(LinePainting, UnderlinesAreAPenOfAtwelfthOfTheSizeAndSkipLoneSpaces) {
  struct Case {
    const char* name;
    const char* css;
    const char16_t* text;
    size_t vectors;
    double pen;
  } cases[] = {
      {"12 pt text has a 1 pt underline", "text-decoration: underline", u" ab ", 1, 1},
      {"24 pt struck text has a 2 pt line", "text-decoration: line-through; font-size: 24pt", u"ab", 1, 2},
      {"a run of spaces alone gets none", "text-decoration: underline", u"   ", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<IStyle> style = ChildStyle(root.Get(), c.css);
    ISmartPtr<CXHTMLLine> line = MakeLine(c.text, style.Get(), 30);
    const uint32_t before = group->GetCount();
    double breakY = 0;
    EXPECT_EQ(Paint(line.Get(), breakY), OutputDone);
    size_t vectors = 0;
    for (uint32_t i = before; i < group->GetCount(); ++i) {
      Content::IRichObject* object = group->GetAt(i);
      if (object->GetType() != Content::RichObjectVector) continue;
      ++vectors;
      EXPECT_DOUBLE_EQ(static_cast<Content::IRichVectorEx*>(object)->GetPen()->GetWidth(), c.pen);
    }
    EXPECT_EQ(vectors, c.vectors);
  }
}

TEST_F(LinePainting, ALineBelowAUsedPageWaitsForTheNextOne) {
  pageRect = tq_rect(0, 0, 612, 100);
  struct Case {
    const char* name;
    double top;
    bool used;
    int32_t state;
    double breakY;
  } cases[] = {
      {"inside the page", 50, true, OutputDone, 0},
      {"across the bottom of a used page", 90, true, OutputNothing, 90},
      {"across the bottom of an empty page", 90, false, OutputDone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    layouter.used = c.used;
    ISmartPtr<CXHTMLLine> line = MakeLine(u"ab", root.Get(), 20, c.top);
    const uint32_t before = group->GetCount();
    double breakY = 0;
    EXPECT_EQ(Paint(line.Get(), breakY), c.state);
    EXPECT_EQ(line->GetState(), c.state);
    EXPECT_DOUBLE_EQ(breakY, c.breakY);
    EXPECT_EQ(group->GetCount() - before, c.state == OutputDone ? 1u : 0u);
    // What was painted is released; what waits stays.
    EXPECT_EQ(line->GetItems().At(0) == nullptr, c.state == OutputDone);
  }
}

}  // namespace
}  // namespace TQ::XHTML
