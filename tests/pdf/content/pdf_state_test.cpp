/*
 * Checks the state that PDF content operators change: its starting values, what a copy keeps,
 * which setters report a change, how colour components become RGB, and how far a shown string
 * moves the pen. The first three tests call the state objects directly. The last one builds a
 * page, takes glyph positions from mutool's trace and from the text extractor, and compares the
 * distance between two glyphs with what GetTextAdvance returns for the same font and spacing. It
 * needs the mutool program at run time.
 */
#include "engine/pdf/content/richcontent/pdf_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/content/colour/device_transformer.h"
#include "engine/pdf/content/text/text_extractor.h"
#include "engine/pdf/document/pages/page.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/font_fixture.h"

namespace TQ {
namespace PDF {
namespace {

using namespace Content::Test;

// The value-initialised record starts with a count of 0, and each SetFloat takes the next index
// while raising the count: three values end at indexes 0 to 2 with a count of 3. No limit is
// checked here, so callers must stay within the record's capacity.
ColorRecord Components(std::initializer_list<float> values) {
  ColorRecord color{};
  color.tag = ColorTagN;
  for (float v : values) color.SetFloat(color.count++, v);
  return color;
}

// The tag is compared as well as the values, so a record still holding bytes or N components fails
// even if its numbers agree. The float comparison allows a few units in the last place for
// rounding.
void ExpectRGB(const PDFStateRecord& record, float r, float g, float b) {
  EXPECT_EQ(record.rgb.tag, ColorTagRGBFloat);
  EXPECT_FLOAT_EQ(record.rgb.GetFloat(0), r);
  EXPECT_FLOAT_EQ(record.rgb.GetFloat(1), g);
  EXPECT_FLOAT_EQ(record.rgb.GetFloat(2), b);
}

TEST(PDFStateTest, FreshStateAndTheCopyForQ) {
  // The document outlives the states, which hold its font.
  std::unique_ptr<CDom> dom = OpenPdf(DrawingPdf());
  auto state = MakeRef<CPDFState>();
  EXPECT_EQ(state->lineWidth, 1);
  EXPECT_EQ(state->miterLimit, 10);
  EXPECT_EQ(state->text.horizontalScaling, 100);
  EXPECT_EQ(state->text.fontSize, 10);
  EXPECT_EQ(state->text.renderMode, 0);
  EXPECT_TRUE(state->text.fill);
  for (const PDFStateRecord* record : {&state->fill, &state->stroke}) {
    EXPECT_EQ(record->alpha, 1);
    EXPECT_EQ(record->intent, 2);
    ExpectRGB(*record, 0, 0, 0);
  }

  CFont* font = CFont::FromDictionary(static_cast<IDictionary*>(dom->LoadObject(6, 0)));
  // SetFont answers whether anything changed: the same font and size again give false, and a new
  // size alone gives true.
  EXPECT_TRUE(state->text.SetFont(12, font));
  EXPECT_FALSE(state->text.SetFont(12, font));
  EXPECT_TRUE(state->text.SetFont(11, font));
  state->text.MoveTextLine(10, 20);
  state->fill.transformer = MakeRef<CDeviceTransformer>(FamilyDeviceRGB, nullptr, OutputRGB);
  auto copy = MakeRef<CPDFState>(*state);
  EXPECT_EQ(copy->text.font.Get(), static_cast<IFontEx*>(font));
  EXPECT_EQ(copy->text.fontSize, 11);
  EXPECT_EQ(copy->text.lineMatrix.e, 10);
  EXPECT_EQ(copy->text.lineMatrix.f, 20);
  // MoveTextLine also moves the text matrix, as the next test shows, yet the copy's text matrix is
  // the identity; the 10, 20 carries over in the line matrix alone.
  EXPECT_TRUE(copy->text.textMatrix.IsIdentity());
  EXPECT_EQ(copy->fill.transformer.Get(), state->fill.transformer.Get());
}

TEST(PDFStateTest, TextSettersReportChanges) {
  PDFTextState text;
  EXPECT_TRUE(text.SetRenderMode(3));
  EXPECT_FALSE(text.fill || text.stroke || text.clip);
  EXPECT_FALSE(text.SetRenderMode(3));
  EXPECT_TRUE(text.SetRenderMode(7));
  EXPECT_TRUE(text.clip && !text.fill && !text.stroke);
  // A mode outside 0 to 7 still counts as a change, and it turns all three flags off.
  EXPECT_TRUE(text.SetRenderMode(9));
  EXPECT_FALSE(text.fill || text.stroke || text.clip);
  EXPECT_TRUE(text.SetCharSpacing(2));
  EXPECT_FALSE(text.SetCharSpacing(2));

  text.pendingAdjustment = 5;
  // Differences of 0.0005 and 0.0009 from the identity count as no change in the return value, but
  // matrixChanged must still be set and the pending adjustment of 5 dropped.
  EXPECT_FALSE(text.SetTextMatrix(tq_matrix(1, 0, 0, 1.0005, 0.0009, 0)));
  EXPECT_TRUE(text.matrixChanged);
  EXPECT_EQ(text.pendingAdjustment, 0);
  EXPECT_TRUE(text.SetTextMatrix(tq_matrix(2, 0, 0, 2, 5, 5)));
  // The offset goes through the current matrix: 1 * 2 + 5 = 7 on both axes.
  text.MoveTextLine(1, 1);
  EXPECT_EQ(text.lineMatrix.e, 7);
  EXPECT_EQ(text.textMatrix.f, 7);
  // The unscaled getters divide the scale out (2 / 2 = 1), and the setter multiplies it back in (1
  // * 2 = 2).
  text.scale = tq_point(2, 2);
  text.StartLine();
  EXPECT_EQ(text.GetLineStartMatrix().a, 1);
  EXPECT_EQ(text.GetUnscaledTextMatrix().a, 1);
  text.SetTextMatrixFromUnscaled(tq_matrix(1, 0, 0, 1, 1, 1));
  EXPECT_EQ(text.textMatrix.a, 2);
}

// Device families take components as they are; other families convert; without a transformer
// grey, RGB and CMYK records convert by the device formulas and the rest is black.
TEST(PDFStateTest, ColoursReachRGB) {
  // For CMYK, black is added to each ink and the sum taken from 1: {0.1, 0.2, 0.3, 0.4} gives 1 -
  // 0.5, 1 - 0.6 and 1 - 0.7. Two components match no device family, hence black.
  struct Case {
    const char* name;
    int32_t family;  // 0: no transformer
    ColorRecord color;
    float r, g, b;
    bool converted;
  } cases[] = {
      {"DeviceRGB components", FamilyDeviceRGB, Components({0.1f, 0.2f, 0.3f}), 0.1f, 0.2f, 0.3f, false},
      {"DeviceGray components", FamilyDeviceGray, Components({0.4f}), 0.4f, 0.4f, 0.4f, false},
      {"DeviceCMYK components", FamilyDeviceCMYK, Components({0.1f, 0.2f, 0.3f, 0.4f}), 0.5f, 0.4f, 0.3f,
       false},
      {"no transformer, one component", 0, Components({0.25f}), 0.25f, 0.25f, 0.25f, false},
      {"no transformer, three components", 0, Components({1, 0.5f, 0}), 1, 0.5f, 0, false},
      {"no transformer, four components", 0, Components({0, 0, 0, 1}), 0, 0, 0, false},
      {"no transformer, two components", 0, Components({1, 1}), 0, 0, 0, false},
      {"no transformer, RGB bytes", 0, ColorRecord{ColorTagRGB8, {255, 0, 255}, 0}, 1, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PDFStateRecord record;
    InitPDFStateRecord(record);
    // The transformer has to be in place before SetColor, because the RGB values are read straight
    // after that call.
    if (c.family) record.transformer = MakeRef<CDeviceTransformer>(c.family, nullptr, OutputRGB);
    record.SetColor(c.color);
    ExpectRGB(record, c.r, c.g, c.b);
    EXPECT_EQ(record.converted, c.converted);
    EXPECT_EQ(record.pattern, nullptr);
    if (c.family) {
      // The components stay in the record beside the RGB values, so a grey colour still counts one
      // component although its RGB has three.
      EXPECT_EQ(record.components.count, c.color.count);
    }
  }
}

// The advance of shown strings against the glyph positions mutool reports and the glyph quads our
// extractor measures for the same content: each string is followed by one more glyph, whose
// origin is where the pen went.
TEST(PDFStateTest, TextAdvanceMatchesTheGlyphPositionsOfMutool) {
  struct Case {
    uint32_t font;
    const char* resource;
    std::string bytes;
    float size, tc, tw, tz;
    bool vertical;
  };
  // The length is given because the text holds zero bytes; built from the literal alone, the
  // string would be empty.
  const std::string wide = std::string("\0A\0 \0B", 6);
  // Spacing in the first row: three codes at 2 and one blank at 5 make 11, which the 80 percent
  // scale brings to 8.8 on top of the scaled glyph widths. In the F3 row only character spacing
  // counts: 3 * 1 * 0.9 = 2.7.
  const Case cases[] = {
      {6, "F1", "A B", 12, 2, 5, 80, false},  {6, "F1", "AV  V", 9.5f, -0.5f, 3, 100, false},
      {7, "F2", "A B", 12, 0, 4, 120, false}, {7, "F2", "xyz{", 20, 1, 0, 50, false},
      {10, "F3", wide, 12, 1, 7, 90, false},  // word spacing is not for the two-byte 32
      {18, "F4", wide, 10, 1, 7, 150, true},  // vertical writing has no horizontal scaling
  };
  std::string content;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string marker = c.font >= 10 ? std::string("\0X", 2) : "X";
    // Tc, Tw and Tz outlive ET, so each case sets all of them again. BT resets the text matrix,
    // which makes the Td offsets absolute: the lines start at y 20, 60, 100 and so on.
    content += "BT /" + std::string(c.resource) + " " + std::to_string(c.size) + " Tf " +
               std::to_string(c.tc) + " Tc " + std::to_string(c.tw) + " Tw " + std::to_string(c.tz) +
               " Tz 10 " + std::to_string(40 * i + 20) + " Td (" + c.bytes + ") Tj (" + marker + ") Tj ET\n";
  }
  const std::string pdf = DrawingPdf(content, "<</Font<</F1 6 0 R/F2 7 0 R/F3 10 0 R/F4 18 0 R>>>>");
  Testing::CTempFolder folder("pdf-state");
  ASSERT_TRUE(folder.Ok());
  const std::string trace =
      Testing::RunProgram({"mutool", "trace", folder.Write("advance.pdf", pdf)}, false).output;
  std::vector<std::pair<double, double>> glyphs;
  const std::regex glyph("<g [^>]*x=\"([-0-9.e]+)\" y=\"([-0-9.e]+)\"");
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), glyph); it != std::sregex_iterator();
       ++it) {
    glyphs.emplace_back(std::atof((*it)[1].str().c_str()), std::atof((*it)[2].str().c_str()));
  }

  std::unique_ptr<CDom> dom = OpenPdf(pdf);
  // The extractor's glyph quads over the same page: each starts at its glyph's origin.
  CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
  Content::CTextGeometryExtractor extractor(0);
  ISmartPtr<Graphics::IRegionEx> quads = CApp::Instance()->GetFactory()->CreateRegion();
  extractor.SetRange(0, 0xFFFFFFFF, true);
  extractor.BeginPage(quads.Get(), page->GetContentStream()->GetOperators(), page->GetResources(false, false),
                      tq_matrix());
  // Both lists are read with the same index below, so one glyph missing from either would shift
  // the comparisons after it.
  ASSERT_EQ(quads->GetCount(), glyphs.size());
  // The smallest corner coordinate along the writing direction stands for a glyph's start. Only
  // differences of two starts are used, so a constant offset cancels out.
  const auto start = [&](size_t index, bool vertical) {
    tq_quad quad;
    quads->GetAt(static_cast<uint32_t>(index), quad);
    double low = vertical ? quad.p[0].y : quad.p[0].x;
    for (const tq_point& p : quad.p) low = std::min(low, vertical ? p.y : p.x);
    return low;
  };

  size_t next = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resource);
    PDFTextState text;
    CFont* font = CFont::FromDictionary(static_cast<IDictionary*>(dom->LoadObject(c.font, 0)));
    text.SetFont(c.size, font);
    text.SetCharSpacing(c.tc);
    text.SetWordSpacing(c.tw);
    text.SetHorizontalScaling(c.tz);
    // Fonts from object 10 on take two bytes per code: the six bytes of wide are three codes.
    const uint32_t codes =
        c.font >= 10 ? static_cast<uint32_t>(c.bytes.size() / 2) : static_cast<uint32_t>(c.bytes.size());
    ASSERT_LT(next + codes, glyphs.size()) << trace;
    const tq_point advance = text.GetTextAdvance(c.bytes);
    const auto& first = glyphs[next];
    const auto& after = glyphs[next + codes];
    const double measured = start(next + codes, c.vertical) - start(next, c.vertical);
    if (c.vertical) {
      EXPECT_NEAR(advance.x, 0, 1e-9);
      EXPECT_NEAR(advance.y, after.second - first.second, 1e-4);
      EXPECT_NEAR(advance.y, measured, 1e-4);
    } else {
      EXPECT_NEAR(advance.x, after.first - first.first, 1e-4);
      EXPECT_NEAR(advance.x, measured, 1e-4);
      EXPECT_NEAR(advance.y, 0, 1e-9);
    }
    // The extra one steps over the marker glyph: after the first case, with 3 codes, next is 4.
    next += codes + 1;
  }
  EXPECT_EQ(next, glyphs.size()) << trace;
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
