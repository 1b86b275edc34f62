/*
 * Text styles are checked here for how they find their font, derive a line height, share resources
 * and move between contents. Expected values for fonts come from outside programs, namely
 * fontconfig's fc-match, HarfBuzz's hb-shape and Python scripts using fontTools, so these and the
 * installed fonts must be present. A style holds either font data, such as a rich font stream, or
 * an explicit font object, and many checks ask which of the two a call has left in place. The
 * fixture gives two contents, so that tests can copy styles across and try objects that belong to
 * the other one.
 */
#include "engine/content/text/text_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/paths/brush.h"
#include "engine/content/paths/pen.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;
using ::TQ::Testing::ReadFileBytes;
using ::TQ::Testing::RunProgram;
using ::TQ::Testing::StreamOf;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// A font collection, from which the fontTools scripts read face 0.
const char* const kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// A missing name becomes visible text, so a comparison fails with a message instead of
// dereferencing null.
std::string Text(const ISmartPtr<IStr>& str) { return str ? Utf16ToUtf8(str->GetText()) : "<null>"; }

// UTF-8 of characters of the basic plane as UTF-16.
std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the sequence, and anything from 0xE0 up is read as three
    // bytes, which covers the basic plane.
    const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    uint32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : (c & 0x0F);
    // Six bits are added for each further byte: CE A9 starts as 0x0E and becomes (0x0E << 6) |
    // 0x29 = 0x3A9, a Greek omega.
    for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(static_cast<char16_t>(code));
    i += length;
  }
  return out;
}

// A final line feed adds no empty entry, so the number of lines equals the number of fields asked
// for from fc-match.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ColorRecord Rgb(float r, float g, float b) {
  ColorRecord c{};
  c.tag = ColorTagRGBFloat;
  c.SetFloat(0, r), c.SetFloat(1, g), c.SetFloat(2, b);
  return c;
}

class TextStyles : public ::testing::Test {
 protected:
  void SetUp() override {
    page = holder.AddPage(612, 792, 0);
    page->GetRootCollection();
    other = holder.AddPage(612, 792, 0);
    other->GetRootCollection();
  }
  // Without an argument the style belongs to the first page; tests needing a foreign owner pass or
  // use the other one.
  CTextStyle* NewStyle(IRichContentEx* content = nullptr) {
    return AsTextStyle((content ? content : page.Get())->CreateDefaultTextStyle());
  }

  // Declared before the page references, so it is destroyed after they have been released.
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
  ISmartPtr<IRichContentEx> other;
};

// The line-height factor of face 0 as fontTools reads it: the Windows ascent and descent with the
// typographic line gap where the OS/2 table gives them, else the hhea values.
double PeerLineFactor(const std::string& path) {
  const char* script =
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "f = TTFont(sys.argv[1], fontNumber=0, lazy=True)\n"
      "u = f['head'].unitsPerEm\n"
      "o = f['OS/2'] if 'OS/2' in f else None\n"
      "if o is not None and o.usWinAscent and o.usWinDescent:\n"
      "    v = max((o.usWinAscent + o.usWinDescent + o.sTypoLineGap) / u, 0.5)\n"
      "else:\n"
      "    h = f['hhea']\n"
      "    v = max((h.ascent + abs(h.descent) + h.lineGap) / u, 0.5)\n"
      "print(repr(v))\n";
  // repr prints the value with full precision, and stod throws if the script printed no number, so
  // a broken peer cannot pass as a zero factor.
  return std::stod(RunProgram({"/usr/bin/python3", "-c", script, path}, false).output);
}

TEST_F(TextStyles, ANewStyleIsTenPointArialWithTheLineHeightOfItsFont) {
  CTextStyle* style = NewStyle();
  EXPECT_EQ(style->GetFontSize(), 10.0);
  EXPECT_EQ(style->GetHorizontalScaling(), 100.0);
  EXPECT_TRUE(style->IsAutomaticLineHeight());
  // Arial is served by a system font, which becomes the style's data.
  auto* stream = AsRichFontStream(style->GetFontData());
  ASSERT_NE(stream, nullptr);
  // The output has three lines: family, full name and file path. The path is then handed to the
  // fontTools script, so both sides measure the same file.
  const std::vector<std::string> peer =
      Lines(RunProgram({"fc-match", "--format=%{family[0]}\n%{fullname[0]}\n%{file}\n", "Arial"}).output);
  ASSERT_EQ(peer.size(), 3u);
  EXPECT_EQ(Text(style->GetFont()->GetFamilyName()), peer[0]);
  // The factor is relative to the font size, hence the multiplication by the default size of 10.
  EXPECT_NEAR(style->GetLineHeight(), PeerLineFactor(peer[2]) * 10, 1e-4);
  // A line height within 0.001 of the stored one changes nothing; a real one switches off the
  // automatic height.
  style->SetLineHeight(0.0005);
  EXPECT_TRUE(style->IsAutomaticLineHeight());
  style->SetLineHeight(14.5);
  EXPECT_FALSE(style->IsAutomaticLineHeight());
  EXPECT_EQ(style->GetLineHeight(), 14.5);
}

TEST_F(TextStyles, FamiliesResolveAsFontconfigDoesWithWeightAndSlantKept) {
  struct Case {
    const char16_t* family;
    int32_t weight;
    bool italic;
    // Repeats weight and italic in fontconfig's own syntax, so it has to be changed together with
    // the two fields above.
    const char* pattern;
  } cases[] = {
      {u"Arial", 700, true, "Arial:bold:italic"},
      {u"Arial", 400, true, "Arial:italic"},
      {u"Times New Roman", 700, false, "Times New Roman:bold"},
      {u"Courier New", 400, true, "Courier New:italic"},
      {u"DejaVu Serif", 400, false, "DejaVu Serif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const std::vector<std::string> peer =
        Lines(RunProgram({"fc-match", "--format=%{family[0]}\n%{fullname[0]}\n", c.pattern}).output);
    ASSERT_EQ(peer.size(), 2u);
    CTextStyle* style = NewStyle();
    style->SetFontByName(c.family, 12.0, c.weight, c.italic, 5);
    EXPECT_EQ(style->GetFontSize(), 12.0);
    // Known families must end up as stream data; the explicit fallback font would leave this null.
    ASSERT_NE(AsRichFontStream(style->GetFontData()), nullptr);
    IFont* font = style->GetFont();
    EXPECT_EQ(Text(font->GetFamilyName()), peer[0]);
    EXPECT_EQ(Text(font->GetFaceName()), peer[1]);
    // Weight and slant are compared with what was asked for, not with what fc-match reports.
    EXPECT_EQ(font->GetWeight(), c.weight);
    EXPECT_EQ(font->GetStyle(), c.italic ? 1 : 0);
  }
}

TEST_F(TextStyles, AVariableSystemFontIsLoadedAtTheAskedWeight) {
  CTextStyle* style = NewStyle();
  style->SetFontByName(u"Inter", 10.0, 700, false, 5);
  auto* stream = AsRichFontStream(style->GetFontData());
  ASSERT_NE(stream, nullptr);
  // The advance can be read only from a TrueType program, so the cast also checks which kind of
  // font file was loaded.
  auto* program = dynamic_cast<CTrueTypeFont*>(stream->GetFontFile());
  ASSERT_NE(program, nullptr);
  const std::string file = RunProgram({"fc-match", "--format=%{file}", "Inter:bold"}).output;
  // Shapes a single "H" at weight 700, and the "ax" value in the JSON output is its advance in
  // font units. A font left at its default weight would generally give a different width.
  const std::string shaped = RunProgram({"hb-shape", "--font-file=" + file, "--variations=wght=700",
                                         "--no-glyph-names", "--output-format=json", "H"},
                                        false)
                                 .output;
  // The search string is five characters long, so at + 5 points at the number, and stoi stops at
  // the first character after it.
  const size_t at = shaped.find("\"ax\":");
  ASSERT_NE(at, std::string::npos);
  // GetAdvanceWidth returns a fraction of the em, so it is scaled to font units. The half unit of
  // tolerance allows for the peer's whole number.
  EXPECT_NEAR(program->GetAdvanceWidth(program->GlyphIdFromCode('H', true)) * program->GetUnitsPerEm(),
              std::stoi(shaped.substr(at + 5)), 0.5);
}

TEST_F(TextStyles, AnUnknownFamilyFallsBackToArialInTheAskedStyle) {
  CTextStyle* style = NewStyle();
  style->SetFontByName(u"NoSuchFamilyAnywhere", 9.0, 700, true, 5);
  // No stream is attached for an unknown family. The style gets an explicit CRichFont instead,
  // which is named Arial but keeps the weight of 700 and the slant that were asked for.
  EXPECT_EQ(style->GetFontData(), nullptr);
  IFont* font = style->GetFont();
  ASSERT_NE(dynamic_cast<CRichFont*>(font), nullptr);
  EXPECT_EQ(Text(font->GetFamilyName()), "Arial");
  EXPECT_EQ(font->GetWeight(), 700);
  EXPECT_EQ(font->GetStyle(), 1);
  // A null or empty name is an error and does not lead to the fallback.
  EXPECT_EQ(ErrorOf([&] { style->SetFontByName(nullptr, 9.0, 400, false, 5); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { style->SetFontByName(u"", 9.0, 400, false, 5); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { page->CreateFont(u"", 400, false, 5); }), ErrorInvalidParam);
}

TEST_F(TextStyles, RestylingManyTextsSharesOneFontBrushAndStream) {
  std::vector<CTextStyle*> styles;
  for (int i = 0; i < 1000; ++i) {
    CTextStyle* style = NewStyle();
    style->SetFontAndFill(Rgb(1, 0, 0), u"Arial", 11.0, 700, false, 5);
    styles.push_back(style);
  }
  for (CTextStyle* style : styles) {
    // Pointers are compared, not contents: a thousand styles with equal settings must hold the
    // very same stream and brush.
    EXPECT_EQ(style->GetFontData(), styles[0]->GetFontData());
    EXPECT_EQ(style->GetFillBrush(), styles[0]->GetFillBrush());
  }
  CTextStyle* a = NewStyle();
  CTextStyle* b = NewStyle();
  // The fallback font is shared too, though it is an explicit font and not stream data.
  a->SetFontByName(u"NoSuchFamilyAnywhere", 9.0, 400, false, 5);
  b->SetFontByName(u"NoSuchFamilyAnywhere", 9.0, 400, false, 5);
  EXPECT_EQ(a->GetFont(), b->GetFont());
  EXPECT_EQ(page->CreateFont(u"Arial", 400, true, 5), page->CreateFont(u"Arial", 400, true, 5));
  // A shared brush that was edited since is no longer handed out for the old colour.
  IBrush* red = styles[0]->GetFillBrush();
  // Editing the brush through one style recolours it for all styles that hold it. A later request
  // for red must therefore look at the brush's present colour, not just at the colour it was
  // created for.
  static_cast<ISolidBrush*>(red)->SetColor(Rgb(0, 0, 1));
  a->SetFillColor(Rgb(1, 0, 0));
  EXPECT_NE(a->GetFillBrush(), red);
  EXPECT_EQ(a->GetFillColor().GetFloat(0), 1.0f);
  // A zeroed record takes the fill away: the brush becomes null and the colour reads back with the
  // tag for none.
  a->SetFillColor(ColorRecord{});
  EXPECT_EQ(a->GetFillBrush(), nullptr);
  EXPECT_EQ(a->GetFillColor().tag, ColorTagNone);
}

TEST_F(TextStyles, CopiesGoThroughTheCopyMapAndTakeTheirResourcesAlong) {
  IPen* pen = page->CreatePen(2.0);
  IBrush* stroke = page->CreateSolidBrush(Rgb(0, 1, 0));
  std::vector<CTextStyle*> styles;
  for (int i = 0; i < 100; ++i) {
    CTextStyle* style = NewStyle();
    // The unknown family gives each style an explicit CRichFont, which the cast on the copied font
    // further down relies on.
    style->SetFontByName(u"NoSuchFamilyAnywhere", 9.0, 400, true, 5);
    style->SetFillColor(Rgb(1, 0, 0));
    style->SetStrokeBrush(stroke);
    style->SetPen(pen);
    style->SetRise(2.5);
    style->SetBidiLevel(3);
    styles.push_back(style);
  }
  std::vector<ITextStyleEx*> copies;
  // The hundred sources share their pen, brushes and font, and the copies must share theirs as
  // well, so each resource is to be copied into the target once.
  for (CTextStyle* style : styles) copies.push_back(style->CopyTo(other.Get()));
  // Copying the same style into the same content again returns the existing copy.
  EXPECT_EQ(styles[0]->CopyTo(other.Get()), copies[0]);
  for (ITextStyleEx* copy : copies) {
    EXPECT_EQ(copy->GetContent(), other.Get());
    EXPECT_EQ(copy->GetRise(), 2.5);
    EXPECT_EQ(copy->GetBidiLevel(), 3);
    EXPECT_EQ(copy->GetPen(), copies[0]->GetPen());
    EXPECT_EQ(copy->GetFillBrush(), copies[0]->GetFillBrush());
    EXPECT_EQ(copy->GetStrokeBrush(), copies[0]->GetStrokeBrush());
    EXPECT_EQ(copy->GetFont(), copies[0]->GetFont());
  }
  // Being shared is not enough: a copy that still pointed at the source page's pen or brushes
  // would pass the loop above, so their owner is checked here.
  EXPECT_EQ(copies[0]->GetPen()->GetContentPtr(), other.Get());
  EXPECT_EQ(GetBrushEx(copies[0]->GetFillBrush())->GetContentPtr(), other.Get());
  EXPECT_EQ(GetBrushEx(copies[0]->GetStrokeBrush())->GetContentPtr(), other.Get());
  auto* font = dynamic_cast<CRichFont*>(copies[0]->GetFont());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetContent(), other.Get());
  EXPECT_EQ(Text(font->GetFamilyName()), "Arial");
  EXPECT_EQ(font->GetStyle(), 1);
  // The copy can be restyled in its own content, and the source is untouched by that.
  copies[0]->SetPen(copies[0]->GetPen());
  copies[0]->SetFontSize(30.0);
  // The source still has the size 9 given to it by SetFontByName.
  EXPECT_EQ(styles[0]->GetFontSize(), 9.0);
  // A clone without brushes equals its source; any change tells them apart.
  CTextStyle* plain = NewStyle();
  ITextStyle* clone = plain->Clone();
  EXPECT_TRUE(plain->Equals(clone));
  // One changed spacing value has to be enough to make the two unequal.
  clone->SetWordSpacing(1.0);
  EXPECT_FALSE(plain->Equals(clone));
  EXPECT_EQ(ErrorOf([&] { plain->Equals(nullptr); }), ErrorInvalidParam);
}

TEST_F(TextStyles, ObjectsOfAnotherContentAreRefused) {
  CTextStyle* style = NewStyle();
  struct Case {
    const char* name;
    // The actions capture the style and the pages, which a plain function pointer could not do.
    std::function<void()> action;
    // The code depends on the object: foreign fonts and pens give ErrorInvalidParam, while foreign
    // brushes give ErrorInvalidUse.
    EngineErrorCode code;
  } cases[] = {
      {"font of another content", [&] { style->SetFont(other->CreateFont(u"Arial", 400, false, 5)); },
       ErrorInvalidParam},
      {"font that is no rich font", [&] { style->SetFont(style); }, ErrorInvalidParam},
      {"pen of another content", [&] { style->SetPen(other->CreatePen(1.0)); }, ErrorInvalidParam},
      {"fill brush of another content", [&] { style->SetFillBrush(other->CreateSolidBrush(Rgb(1, 0, 0))); },
       ErrorInvalidUse},
      {"stroke brush of another content", [&] { style->SetStrokeBrush(other->CreateBrush(BrushSolid)); },
       ErrorInvalidUse},
      {"scaling of 0.1", [&] { style->SetHorizontalScaling(-0.1); }, ErrorInvalidParam},
      {"scaling NaN", [&] { style->SetHorizontalScaling(std::nan("")); }, ErrorInvalidParam},
      {"no font data", [&] { style->SetFontData(nullptr); }, ErrorInvalidParam},
      {"empty font stream", [&] { style->SetFontData(page->CreateEmptyFontStream().Get()); },
       ErrorInvalidParam},
      {"no font file", [&] { style->SetFontFile(nullptr); }, ErrorInvalidParam},
      {"font file that is no font", [&] { style->SetFontFile(StreamOf("nothing").Get()); },
       ErrorInvalidFormat},
  };
  // Taken before the first refused call. A refusal must leave font data, pen, brush and scaling as
  // they were, which is also what lets one style serve all the cases.
  IRefObject* data = style->GetFontData();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.action), c.code);
    EXPECT_EQ(style->GetFontData(), data);
    EXPECT_EQ(style->GetPen(), nullptr);
    EXPECT_EQ(style->GetFillBrush(), nullptr);
    EXPECT_EQ(style->GetHorizontalScaling(), 100.0);
  }
  style->SetHorizontalScaling(0.11);
  EXPECT_NEAR(style->GetHorizontalScaling(), 0.11, 1e-6);
}

TEST_F(TextStyles, FlagsWordFieldsStayApart) {
  CTextStyle* style = NewStyle();
  // Level 4 is even and so reads as left to right.
  style->SetBidiLevel(4);
  style->SetSimulations(3);
  style->SetSideways(true);
  EXPECT_FALSE(style->IsRightToLeft());
  // Changing the direction replaces the level with 1 and does not merely raise 4 to the next odd
  // number.
  style->SetRightToLeft(true);
  EXPECT_EQ(style->GetBidiLevel(), 1);
  // An odd level above 1 is right to left as well, and setting it must not disturb the simulations
  // or the sideways flag.
  style->SetBidiLevel(3);
  EXPECT_TRUE(style->IsRightToLeft());
  EXPECT_EQ(style->GetSimulations(), 3);
  EXPECT_TRUE(style->IsSideways());
  // Clearing is tested as well as setting, since a mask that is too wide would wipe the
  // neighbouring values.
  style->SetSimulations(0);
  EXPECT_TRUE(style->IsSideways());
  EXPECT_EQ(style->GetBidiLevel(), 3);
  style->SetSideways(false);
  EXPECT_EQ(style->GetBidiLevel(), 3);
  EXPECT_FALSE(style->IsSideways());
}

TEST_F(TextStyles, FontDataAndTheExplicitFontReplaceEachOther) {
  CTextStyle* style = NewStyle();
  style->SetFontFile(StreamOf(ReadFileBytes(kDejaVu)).Get());
  EXPECT_EQ(Text(style->GetFont()->GetFamilyName()), "DejaVu Sans");
  EXPECT_FALSE(style->IsPDFFont());
  IFont* arial = page->CreateFont(u"Arial", 400, false, 5);
  ASSERT_NE(arial, nullptr);
  // Setting an explicit font drops the font data, and with it the glyph-indexed state.
  style->SetFont(arial);
  EXPECT_EQ(style->GetFont(), arial);
  EXPECT_EQ(style->GetFontData(), nullptr);
  EXPECT_FALSE(style->IsGlyphIndexed());
  ISmartPtr<IRichFontStream> stream =
      page->CreateFontStream(StreamOf(ReadFileBytes(kDejaVu)).Get(), 400, false, 5);
  // The flag is set on the stream, and the style reports it once it holds that stream as its data.
  stream->SetGlyphIndexed(true);
  // Works in the other direction too: the data takes the place of the explicit font set above.
  style->SetFontData(stream.Get());
  EXPECT_EQ(style->GetFontData(), stream.Get());
  EXPECT_TRUE(style->IsGlyphIndexed());
  // The catalogue's fallback answers for a family it does not know.
  IFont* fallback = page->CreateFont(u"NoSuchFamilyAnywhere", 700, false, 5);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(Text(fallback->GetFamilyName()), "Arial");
  EXPECT_EQ(fallback->GetWeight(), 700);
}

// Writes a copy of DejaVu Sans with ascent 0.2 em, descent 0.1 em and no line gap.
TEST_F(TextStyles, ALineHeightFactorBelowOneHalfIsRaisedToIt) {
  Testing::CTempFolder folder("style-metrics");
  ASSERT_TRUE(folder.Ok());
  // The hhea and OS/2 tables get the same small values, so the factor is 0.3 whichever of them is
  // used.
  const char* script =
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "f = TTFont(sys.argv[1])\n"
      "u = f['head'].unitsPerEm\n"
      "f['hhea'].ascent, f['hhea'].descent, f['hhea'].lineGap = u // 5, -(u // 10), 0\n"
      "o = f['OS/2']\n"
      "o.usWinAscent, o.usWinDescent, o.sTypoLineGap = u // 5, u // 10, 0\n"
      "f.save(sys.argv[2])\n";
  // An assertion, because the font file read below exists only if the script succeeded.
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", script, kDejaVu, folder.File("small.ttf")}).status, 0);
  CTextStyle* style = NewStyle();
  style->SetFontFile(StreamOf(ReadFileBytes(folder.File("small.ttf"))).Get());
  style->SetFontSize(20.0);
  // The metrics give 0.2 + 0.1 = 0.3, which is raised to 0.5, and 0.5 times the size of 20 is 10.
  // Without the limit the height would be 6.
  EXPECT_NEAR(style->GetLineHeight(), 10.0, 1e-5);
  // The gap starts at 1, so the final 0 proves that the call wrote it.
  double ascent = 0, descent = 0, gap = 1;
  ASSERT_TRUE(style->GetFontMetrics(ascent, descent, gap));
  EXPECT_NEAR(ascent, 0.2, 1e-3);
  // Compares the size of the descent alone and leaves its sign open.
  EXPECT_NEAR(std::fabs(descent), 0.1, 1e-3);
  EXPECT_EQ(gap, 0);
}

TEST_F(TextStyles, AnApplicationFontIsLoadedFromTheDataTheApplicationHolds) {
  Testing::CTempFolder folder("style-app-font");
  ASSERT_TRUE(folder.Ok());
  // Removes the family, full, PostScript and typographic family names before writing new ones, so
  // that the font cannot be found under its former names in those entries.
  const char* script =
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "f = TTFont(sys.argv[1])\n"
      "n = f['name']\n"
      "for r in list(n.names):\n"
      "    if r.nameID in (1, 4, 6, 16): n.removeNames(nameID=r.nameID)\n"
      "n.setName('Orvane Test Sans', 1, 3, 1, 0x409)\n"
      "n.setName('Orvane Test Sans Regular', 4, 3, 1, 0x409)\n"
      "n.setName('OrvaneTestSans', 6, 3, 1, 0x409)\n"
      "f.save(sys.argv[2])\n";
  ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", script, kDejaVu, folder.File("app.ttf")}).status, 0);
  // The font is registered with the application, not with a page, and under its PostScript name.
  // The lookups below use the family name with spaces, which stands in the font's own name table.
  CApp::Instance()->Settings().AddCustomFont(u"OrvaneTestSans",
                                             StreamOf(ReadFileBytes(folder.File("app.ttf"))).Get());
  CTextStyle* style = NewStyle();
  style->SetFontByName(u"Orvane Test Sans", 10.0, 400, false, 5);
  ASSERT_NE(AsRichFontStream(style->GetFontData()), nullptr);
  EXPECT_EQ(Text(style->GetFont()->GetFamilyName()), "Orvane Test Sans");
  EXPECT_EQ(Text(style->GetFont()->GetFaceName()), "Orvane Test Sans Regular");
  ISmartPtr<IRichFontStream> stream = page->CreateSystemFontStream(u"Orvane Test Sans", 400, false, 5);
  // Stops the test on null, because the stream is dereferenced next.
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(Text(stream->GetFontView()->GetFamilyName()), "Orvane Test Sans");
  // A style made over a font stream's own description takes the stream as its data.
  EXPECT_EQ(AsTextStyle(page->CreateTextStyle(stream->GetFontView()))->GetFontData(), stream.Get());
}

// Whether every character of the text is in face 0's cmap, as fontTools reads it.
bool PeerMapsAll(const std::string& path, const std::string& text) {
  const char* script =
      "import sys\n"
      "from fontTools.ttLib import TTFont\n"
      "f = TTFont(sys.argv[1], fontNumber=0, lazy=True)\n"
      "m = f.getBestCmap()\n"
      "print(1 if all(ord(c) in m for c in sys.argv[2]) else 0)\n";
  // Prints 1 only if all characters are mapped, so a single missing one makes the whole text count
  // as not displayable.
  return RunProgram({"/usr/bin/python3", "-c", script, path, text}, false).output == "1\n";
}

TEST_F(TextStyles, AFontStreamDisplaysWhatItsCmapHoldsAndFittingFindsAFontForTheRest) {
  struct Case {
    const char* font;
    const char* text;
  } cases[] = {
      {kDejaVu, "plain latin"},
      {kDejaVu, "\xCE\xA9\xCE\xB1 \xD7\xA9\xD7\x9C"},  // Greek and Hebrew
      {kDejaVu, "\xE6\x97\xA5\xE6\x9C\xAC"},           // CJK
      {kNotoCjk, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
      {kNotoCjk, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},  // Hebrew
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + c.text);
    CTextStyle* style = NewStyle();
    style->SetFontFile(StreamOf(ReadFileBytes(c.font)).Get());
    const std::u16string text = Utf8ToUtf16(c.text);
    bool low = true;
    // Stays true only while all units are below 256. CanDisplay is expected to accept such text
    // without regard to the cmap, so the script is run only when a higher character occurs, as in
    // the Greek and Hebrew text.
    for (char16_t u : text) low &= u < 256;
    EXPECT_EQ(style->CanDisplay(text.c_str()), low || PeerMapsAll(c.font, c.text));
  }
  // Empty and null text contain no character that could be missing.
  EXPECT_TRUE(NewStyle()->CanDisplay(u""));
  EXPECT_TRUE(NewStyle()->CanDisplay(nullptr));
  // Fitting a style whose font lacks the characters gives it a font that shows them.
  CTextStyle* style = NewStyle();
  style->SetFontFile(StreamOf(ReadFileBytes(kDejaVu)).Get());
  const std::u16string cjk = u"\u65E5\u672C\u8A9E";
  // Confirms that the starting font really lacks these characters; otherwise the check after
  // fitting would prove nothing.
  ASSERT_FALSE(style->CanDisplay(cjk.c_str()));
  // Succeeds only where the system has a font covering these three characters.
  style->FitFontToText(cjk.c_str(), static_cast<int32_t>(cjk.size()));
  EXPECT_TRUE(style->CanDisplay(cjk.c_str()));
}

}  // namespace
}  // namespace TQ::Content
