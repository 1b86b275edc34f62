#include "engine/pdf/content/model/glyph_usage.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/log.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/text/text_extractor.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/pages/page.h"
#include "tests/pdf/content/font_fixture.h"

namespace TQ {
namespace PDF {
namespace {

using namespace Content::Test;

// F2 is the TrueType DejaVu Sans (7), F3 its Identity-H form (10); G1 selects F2 through a
// graphics state. In both, the glyph of a printable ASCII code c is c - 29. F5 is DejaVu Sans
// again with code 5 named after a glyph the font does not have.
const char kResources[] =
    "<</Font<</F1 6 0 R/F2 7 0 R/F3 10 0 R/F5<</Type/Font/Subtype/TrueType/BaseFont/DejaVuSans/FirstChar 5"
    "/LastChar 5/Widths[600]/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[5/nosuchglyph]>>"
    "/FontDescriptor 8 0 R>>>>/ExtGState<</G1<</Font[7 0 R 12]>>/G2<</LW 2>>>>>>";

uint16_t Glyph(char c) { return static_cast<uint16_t>(c - 29); }

struct Scan {
  std::unique_ptr<CDom> dom = OpenPdf(DrawingPdf("", kResources));
  IDictionary* resources = static_cast<IDictionary*>(dom->LoadObject(4, 0));
  IDictionary* Font(uint32_t number) { return static_cast<IDictionary*>(dom->LoadObject(number, 0)); }

  // Font object number → glyphs, over the scan of `content`.
  std::map<uint32_t, std::set<uint16_t>> Run(GlyphUsageSet& set, const std::string& content, bool addFonts) {
    ISmartPtr<Content::CContentStream> parsed = ParseContent(content);
    CollectUsedResourceNames(set, parsed.Get(), resources, addFonts);
    std::map<uint32_t, std::set<uint16_t>> found;
    for (uint32_t number : {6u, 7u, 10u}) {
      auto it = set.fonts.find(Font(number));
      if (it != set.fonts.end()) found[number] = std::set<uint16_t>(it->second.begin(), it->second.end());
    }
    return found;
  }
};

TEST(GlyphUsageTest, GlyphsFollowTheCurrentFont) {
  struct Case {
    const char* name;
    std::string content;
    bool addFonts;
    std::map<uint32_t, std::set<uint16_t>> want;
  } cases[] = {
      {"one string", "BT /F2 12 Tf (AB) Tj ET", true, {{7, {Glyph('A'), Glyph('B')}}}},
      {"q and Q restore the font",
       "/F2 12 Tf q /F3 10 Tf <0078> Tj Q (y) Tj",
       true,
       {{7, {Glyph('y')}}, {10, {Glyph('x')}}}},
      {"a graphics state's font", "/G2 gs /G1 gs (A) Tj", true, {{7, {Glyph('A')}}}},
      {"TJ, quotes and invisible text",
       "BT 3 Tr /F3 9 Tf [<0041> -120 <00420043>] TJ /F2 9 Tf (D) ' 1 2 (E) \" ET",
       true,
       {{7, {Glyph('D'), Glyph('E')}}, {10, {Glyph('A'), Glyph('B'), Glyph('C')}}}},
      {"an extra Q keeps the font", "Q /F2 9 Tf q Q Q (A) Tj", true, {{7, {Glyph('A')}}}},
      {"fonts not asked for collect nothing",
       "/F3 9 Tf <0041> Tj /F2 9 Tf (Z) Tj",
       false,
       {{7, {Glyph('Z')}}}},
      {"unknown names select no font", "/F2 9 Tf /F9 9 Tf (A) Tj /G9 gs (B) Tj", true, {{7, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scan scan;
    GlyphUsageSet set;
    InitResourceNameSet(set, nullptr);
    if (!c.addFonts) set.fonts[scan.Font(7)];  // F2 was met before
    EXPECT_EQ(scan.Run(set, c.content, c.addFonts), c.want);
  }
}

// The glyphs of the codes the text extractor walks, by font dictionary.
class CGlyphWalker final : public Content::CTextGeometryExtractor {
 public:
  CGlyphWalker() : CTextGeometryExtractor(0) {}
  bool OnGlyph(const COperandText& text, uint32_t position, bool after) override {
    const Content::TextGState& state = GetTextState();
    auto* font = dynamic_cast<CFont*>(state.font);
    if (!after && font && state.encoding) {
      const auto* bytes = reinterpret_cast<const uint8_t*>(text.bytes);
      uint32_t code = 0;
      if (state.encoding->NextCode(bytes + position, bytes + text.length, code)) {
        glyphs[font->GetDictionary()].insert(state.encoding->GetGlyph(code));
      }
    }
    return CTextGeometryExtractor::OnGlyph(text, position, after);
  }
  std::map<IDictionary*, std::set<uint16_t>> glyphs;
};

TEST(GlyphUsageTest, GlyphsAreThoseTheExtractorWalks) {
  const std::string content =
      "BT /F2 11 Tf 20 300 Td (Glyph usage) Tj q /F3 9 Tf <0048 0069> Tj Q [(xyz) -200 (w)] TJ ET "
      "BT 3 Tr /F3 8 Tf 20 200 Td <0049006E0076> Tj /G1 gs (hidden) ' 2 1 (q) \" ET";
  std::unique_ptr<CDom> dom = OpenPdf(DrawingPdf(content, kResources));
  CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
  IResources* resources = page->GetResources(false, false);
  Content::IContentStream* parsed = page->GetContentStream();

  GlyphUsageSet set;
  InitResourceNameSet(set, nullptr);
  CollectUsedResourceNames(set, parsed, resources->GetDictionary(), true);
  CGlyphWalker walker;
  walker.SetRange(0, 0xFFFFFFFF, false);
  walker.BeginPage(nullptr, parsed->GetOperators(), resources, tq_matrix());
  ASSERT_EQ(walker.glyphs.size(), 2u);
  EXPECT_EQ(set.fonts.size(), 2u);
  for (const auto& [font, glyphs] : walker.glyphs) {
    ASSERT_TRUE(set.fonts.count(font));
    EXPECT_EQ(std::set<uint16_t>(set.fonts.at(font).begin(), set.fonts.at(font).end()), glyphs);
  }
}

TEST(GlyphUsageTest, StreamsAccumulateAndCMYKIsNoted) {
  Scan scan;
  GlyphUsageSet set;
  InitResourceNameSet(set, nullptr);
  scan.Run(set, "/F2 9 Tf (A) Tj 0 0 0 1 k", true);
  EXPECT_TRUE(set.cmykUsed);
  const auto found = scan.Run(set, "/F2 9 Tf (B) Tj", true);
  EXPECT_FALSE(set.cmykUsed);
  EXPECT_EQ(found.at(7), (std::set<uint16_t>{Glyph('A'), Glyph('B')}));
}

// The caller's side of a conversion: the codes it was told.
class CStatus final : public IStatusPDFA {
 public:
  bool OnMessage(IMessagePDFA* message) override {
    codes.push_back(message->GetCode());
    return keepGoing;
  }
  std::vector<int32_t> codes;
  bool keepGoing = true;
};

TEST(GlyphUsageTest, CodesWithoutGlyphsAreReportedToTheConversion) {
  Scan scan;
  CStatus status;
  CConvert2PDFAContext context(43, 0, &status);
  GlyphUsageSet set;
  InitResourceNameSet(set, &context);
  // WinAnsi 5 has neither a name nor a glyph: both warnings, and glyph 0 is recorded like any
  // other.
  scan.Run(set, "/F2 9 Tf (A\x05) Tj", true);
  EXPECT_EQ(status.codes, (std::vector<int32_t>{0x203D, 0x202D}));
  EXPECT_EQ(set.fonts.at(scan.Font(7)), (tq_set<uint16_t>{0, Glyph('A')}));

  // A named code the font has no glyph for: only the missing glyph is reported.
  status.codes.clear();
  scan.Run(set, "/F5 9 Tf (\x05) Tj", true);
  EXPECT_EQ(status.codes, (std::vector<int32_t>{0x202D}));

  // CID 5 has no glyph in the composite font: an error, which ends the conversion.
  status.codes.clear();
  EXPECT_EQ(Testing::ErrorOf([&] { scan.Run(set, "/F3 9 Tf <0005> Tj", true); }), ErrorNonConform);
  EXPECT_EQ(status.codes, (std::vector<int32_t>{0x402D}));

  // CMYK during a conversion asks for the default CMYK space, which the conversion supplies (or,
  // without the application's profile, leaves out) without stopping.
  EXPECT_EQ(Testing::ErrorOf([&] { scan.Run(set, "1 k", true); }), 0);
}

// What the logger writes at `level` while `f` runs.
template <class F>
std::string Logged(int32_t level, F&& f) {
  auto* log = static_cast<Log::CLog*>(Log::CLog::Instance());
  const int32_t saved = log->GetLevel();
  log->SetLevel(level);
  log->CreateLineLock();
  testing::internal::CaptureStderr();
  f();
  const std::string text = testing::internal::GetCapturedStderr();
  log->SetLevel(saved);
  return text;
}

TEST(GlyphUsageTest, ReportsAreLoggedAndCanStopTheConversion) {
  CStatus status;
  CConvert2PDFAContext context(27, 0, &status);
  EXPECT_EQ(context.GetLevel(), 27);
  EXPECT_EQ(Logged(4, [&] { context.Report(0x2004); }), "TQ: PDF/A warning: 4 \n");
  EXPECT_EQ(Logged(3, [&] { context.Report(0x2005); }), "") << "warnings need level 4";
  EXPECT_EQ(Logged(4, [&] { context.Report(0x1001); }), "") << "information is not logged";
  const std::string logged =
      Logged(2, [&] { EXPECT_EQ(Testing::ErrorOf([&] { context.Report(0x4003); }), ErrorNonConform); });
  EXPECT_EQ(logged.rfind("TQ: PDF/A error: 3 \n", 0), 0u) << logged;
  EXPECT_EQ(context.GetCode(), 0x4003);
  status.keepGoing = false;
  EXPECT_EQ(Testing::ErrorOf([&] { context.Report(0x1002); }), ErrorBreakProcessing);
  EXPECT_EQ(status.codes, (std::vector<int32_t>{0x2004, 0x2005, 0x1001, 0x4003, 0x1002}));

  CConvert2PDFAContext silent(27, 0, nullptr);
  silent.Report(0x2014);
  EXPECT_EQ(Testing::ErrorOf([&] { silent.Report(0x400D); }), ErrorNonConform);
  EXPECT_EQ(Testing::ErrorOf([&] { silent.CollectFonts(nullptr, nullptr, true); }), ErrorInvalidParam);
  EXPECT_EQ(Testing::ErrorOf([&] { CConvert2PDFAContext::ConvertDocument(nullptr, 27, 0, nullptr); }),
            ErrorInvalidParam);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
