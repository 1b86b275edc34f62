// Redaction over pages written in the test: glyphs out of their strings with the rest in place,
// paths cut, image samples painted in their own space, forms cut per placement, and hostile
// content that must end promptly.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/graphics/d2d/path_helper.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/processors/content_process_state.h"
#include "engine/pdf/content/resources/resources.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/content/content_support.h"
#include "tests/pdf/content/text/text_test_file.h"

namespace TQ::PDF::Content {
namespace {

using ::TQ::PDF::Test::CTextPage;
using ::TQ::Testing::CpuSeconds;
using ::TQ::Testing::ErrorOf;

struct Rect {
  double x, y, w, h;
};

// Runs the redaction over the page's content with the page's own resources.
bool Redact(CTextPage& page, const std::vector<Rect>& areas, bool inverted = false) {
  ISmartPtr<Graphics::CRegion> region = ISmartPtr<Graphics::CRegion>::Adopt(new Graphics::CRegion);
  for (const Rect& r : areas)
    region->Add(tq_quad{{{r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}, {r.x, r.y}, {r.x + r.w, r.y}}});
  CContentProcessState state;
  InitContentRemovalState(state, region.Get());
  state.inverted = inverted;
  auto* content = static_cast<CContentStream*>(page.Page()->GetContentStream());
  const bool changed =
      ProcessContentOperators(state, *content, page.Page()->GetResources(false, false), false);
  DestroyContentProcessState(state);
  return changed;
}

std::string Content(CTextPage& page) {
  return Test::WriteContent(*static_cast<CContentStream*>(page.Page()->GetContentStream()));
}

std::vector<tq_quad> Quads(CTextPage& page) {
  ISmartPtr<::TQ::Content::CTextRegion> region = page.Regions(0x800);
  std::vector<tq_quad> quads(region->GetLength());
  for (uint32_t i = 0; i < quads.size(); ++i) region->GetCharQuad(i, quads[i]);
  return quads;
}

// The x coordinates of the path points the content draws (m, l, c ends and re corners), in user
// space.
std::vector<double> PathXs(CTextPage& page) {
  std::vector<double> xs;
  for (IOperator* op : *page.Page()->GetContentStream()->GetOperators()) {
    if (op->GetType() == OpId_m) xs.push_back(static_cast<Operator_m*>(op)->x);
    if (op->GetType() == OpId_l) xs.push_back(static_cast<Operator_l*>(op)->x);
    if (op->GetType() == OpId_c) xs.push_back(static_cast<Operator_c*>(op)->x3);
    if (op->GetType() == OpId_re) {
      xs.push_back(static_cast<Operator_re*>(op)->x);
      xs.push_back(static_cast<Operator_re*>(op)->x + static_cast<Operator_re*>(op)->width);
    }
  }
  return xs;
}

TEST(Redaction, GlyphsUnderTheAreaGoAndTheOthersKeepTheirPlaces) {
  // Helvetica at 12: H 8.664, e 6.672, l 2.664, o 6.672; "ll" spans 87.336 to 92.664.
  struct Case {
    const char* name;
    const char* content;
    Rect area;
    std::u16string text;
    const char* written;  // in the rewritten content, when not empty
  };
  const Case cases[] = {
      {"Tj", "(Hello) Tj", {88, 698, 4, 10}, u"Heo", "[(He)-444(o)]TJ"},
      {"TJ keeps its own adjustments", "[(He) -100 (llo)] TJ", {89.5, 698, 4, 10}, u"Heo", "[(He)-544(o)]TJ"},
      {"first glyph", "(Hello) Tj", {72, 698, 2, 10}, u"ello", "[-722(ello)]TJ"},
      {"quote moves to the next line first",
       "0 -20 Td 14 TL (x) Tj (Hello) '",
       {88, 670, 4, 10},
       u"xHeo",
       "T*\n[(He)-444(o)]TJ"},
      {"grazing the top keeps the glyph", "(Hello) Tj", {72, 706, 40, 20}, u"Hello", ""},
      {"grazing the bottom keeps the glyph", "(Hello) Tj", {72, 690, 40, 10}, u"Hello", ""},
      {"outside", "(Hello) Tj", {300, 300, 40, 40}, u"Hello", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(std::string("BT /F1 12 Tf 72 700 Td ") + c.content + " ET");
    const std::vector<tq_quad> before = Quads(page);
    const bool changed = Redact(page, {c.area});
    EXPECT_EQ(page.Text(0), c.text);
    EXPECT_EQ(changed, std::string(c.written) != "");
    if (*c.written) EXPECT_NE(Content(page).find(c.written), std::string::npos) << Content(page);
    // Every glyph kept sits where it was.
    const std::vector<tq_quad> after = Quads(page);
    size_t k = 0;
    for (const tq_quad& q : after) {
      while (k < before.size() &&
             (std::fabs(before[k].p[0].x - q.p[0].x) > 0.01 || std::fabs(before[k].p[0].y - q.p[0].y) > 0.01))
        ++k;
      ASSERT_LT(k, before.size()) << "a glyph moved: " << Content(page);
      ++k;
    }
  }
}

TEST(Redaction, TextStateEdgesWriteNoNaNAndAnExtraQPopsNothing) {
  // Tf 0 and Tz 0 cannot move the pen: the glyphs go, nothing that is not a number is written.
  CTextPage zero("Q Q BT /F1 0 Tf 72 700 Td (Hi) Tj 0 Tz /F1 12 Tf (Hi) Tj ET Q");
  EXPECT_TRUE(Redact(zero, {{0, 0, 612, 792}}));
  const std::string written = Content(zero);
  EXPECT_EQ(written.find("nan"), std::string::npos) << written;
  EXPECT_EQ(written.find("inf"), std::string::npos) << written;
  EXPECT_EQ(zero.Text(0), u"");

  // The extra Q before the text leaves the base state: the cm in force still places the text.
  CTextPage extra("Q 1 0 0 1 100 0 cm BT /F1 12 Tf 72 700 Td (Hello) Tj ET");
  EXPECT_TRUE(Redact(extra, {{188, 698, 4, 10}}));
  EXPECT_EQ(extra.Text(0), u"Heo");
}

TEST(Redaction, PathsAreCutAtTheArea) {
  struct Case {
    const char* name;
    const char* content;
    Rect area;
    double minX, maxX;  // of the points left (NAN: none left)
    const char* written;
  };
  const Case cases[] = {
      {"a fill crossing the edge keeps the part outside",
       "100 100 100 100 re f",
       {150, 0, 200, 300},
       100,
       150,
       "f*"},
      {"a stroked line keeps its two outer pieces", "0 150 m 300 150 l S", {100, 140, 100, 20}, 0, 300, "S"},
      {"a fill inside the area goes", "160 10 20 20 re f", {150, 0, 200, 300}, NAN, NAN, ""},
      {"a clip stays as it is", "100 100 100 100 re W n", {150, 0, 200, 300}, 100, 200, "W\nn"},
      {"a curve outside stays", "10 10 m 20 30 30 30 40 10 c f", {150, 0, 200, 300}, 10, 40, "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(c.content);
    Redact(page, {c.area});
    const std::vector<double> xs = PathXs(page);
    if (std::isnan(c.minX)) {
      EXPECT_TRUE(xs.empty());
      continue;
    }
    ASSERT_FALSE(xs.empty());
    EXPECT_NEAR(*std::min_element(xs.begin(), xs.end()), c.minX, 1e-3);
    EXPECT_NEAR(*std::max_element(xs.begin(), xs.end()), c.maxX, 1e-3);
    if (*c.written) EXPECT_NE(Content(page).find(c.written), std::string::npos) << Content(page);
  }
  // The stroke's pieces stop half a line width before the area.
  CTextPage line("2 w 0 150 m 300 150 l S");
  Redact(line, {{100, 140, 100, 20}});
  std::vector<double> xs = PathXs(line);
  std::sort(xs.begin(), xs.end());
  ASSERT_EQ(xs.size(), 4u) << Content(line);
  EXPECT_NEAR(xs[1], 99, 1e-3);
  EXPECT_NEAR(xs[2], 201, 1e-3);
}

}  // namespace
}  // namespace TQ::PDF::Content
