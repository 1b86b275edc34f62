/*
 * Builds rich text in memory, has the writer turn it into PDF content operators, and checks those
 * operators, the fonts added to the resources and the ToUnicode maps. Most tests add text objects
 * to a TextWriter, call Write and search the returned content; two drive the writer's text steps
 * directly on the same graphics, so they open and close the text object or the context themselves.
 * Codes of composite fonts are compared as hex, which HexStringsOf reads back from the content and
 * Hex builds from the expected units. Stream, graphics and resources live as long as the
 * TextWriter, so a second Write adds to what the first left. Tests that depend on an installed
 * font skip when it is missing.
 */
#include "engine/pdf/content/richcontent/rc2pdf_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/content/paths/brush.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/text/rich_font_stream.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_style.h"
#include "engine/fonts/pdf/font.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/document/combine/rc2pdf_context.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/run_program.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace {

using namespace Content::Test;
namespace RC = ::TQ::Content;

// Read only by the test that embeds a font program from a file, which skips if the file cannot be
// opened. The other tests reach the family by name.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The objects are numbered by their place in the list, from 1. TextWriter loads the form as object
// 5 and Helvetica as object 6, so an object inserted before them would shift both numbers and the
// references inside the strings.
std::string TextPdf() {
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 200]>>",
      "<</Type/Page/Parent 2 0 R/Resources<</Font<</F1 6 0 R>>>>/Contents 4 0 R>>",
      StreamObject(""),
      StreamObject("", "/Type/XObject/Subtype/Form/BBox[0 0 100 100]"),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
  });
}

// Counts matches that do not overlap, since each search resumes behind the last match. The piece
// must not be empty: it would be found at the same place again and the loop would not end.
size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
    ++count;
  return count;
}

// A rich content of a form of the document and the text objects on it, written by the writer.
struct TextWriter {
  // The resources are a new, empty dictionary rather than the form's own, so every font a test
  // finds there was put in by the writer. The graphics is bound to both that dictionary and the
  // stream, and therefore has to be made last.
  explicit TextWriter(uint32_t formatFlags = 0) {
    form = CXOForm::FromStream(static_cast<IStreamObject*>(dom->LoadObject(5, 0)));
    content = ISmartPtr<RC::IRichContentEx>::Adopt(new RC::CRichContent(formatFlags, dom.get()));
    content->SetProvider(form->GetRichContentProvider(), 72);
    content->SetLoaded(true);
    resources = dom->GetObjectStorage()->CreateDictionary(nullptr, false);
    stream = MakeRef<Content::CContentStream>(2u);
    graphics = MakeRef<Content::CPDFGraphics>(
        CContentResources::FromDictionary(resources, form->GetDictionary()), stream.Get());
  }
  // The provider comes from the form, which belongs to the document. It is taken off here because
  // a destructor's body runs before the members are destroyed, while form and document still
  // exist.
  ~TextWriter() {
    if (content) content->SetProvider(nullptr, 72);
  }
  // Inserts at the index equal to the count, that is at the end, so that objects are written in
  // the order they are added. The cast relies on the type asked for in the same call.
  RC::IRichTextEx* AddText() {
    RC::IRichCollectionEx* root = content->GetRootCollection();
    return static_cast<RC::IRichTextEx*>(root->CreateObject(root->GetCount(), RC::RichObjectText));
  }
  // A style that names its font by family, for typed characters: the writer has to choose the PDF
  // font and its encoding. The fill is black because the components of the record stay zero.
  RC::ITextStyle* Style(const char16_t* family, double size) {
    RC::ITextStyle* style = content->CreateDefaultTextStyle();
    ColorRecord black{};
    black.tag = ColorTagRGBFloat;
    style->SetFontAndFill(black, family, size, 400, false, 5);
    return style;
  }
  // A style in the document's Helvetica, as the converter makes them.
  RC::ITextStyle* PDFStyle(double size) {
    // With the document's own font attached, the bytes given to AppendCodes are codes of that
    // font. It has a simple WinAnsi encoding, so the byte 'a' is expected in the content as (a),
    // without any choice of font by the writer.
    RC::ITextStyle* style = content->CreateDefaultTextStyle();
    static_cast<RC::ITextStyleEx*>(style)->AttachFontData(static_cast<IRefObject*>(
        static_cast<IFontEx*>(CFont::FromDictionary(static_cast<IDictionary*>(dom->LoadObject(6, 0))))));
    style->SetFontSize(size);
    style->SetFillBrush(content->CreateSolidBrush(ColorRecord{}));
    return style;
  }
  // Each call uses a context of its own but the same graphics and stream. The returned text is the
  // whole stream, so after a second call it holds the operators of both; a test that counts
  // operators should write once.
  std::string Write(uint32_t flags = 0) {
    RC2PDFContext context;
    InitRC2PDFContext(context, graphics.Get(), nullptr, nullptr);
    RC2PDFWriteObject(context, content.Get(), tq_matrix(), flags, true);
    DestroyRC2PDFContext(context);
    return WriteContent(*stream);
  }
  // The resource name of the first font of the subtype.
  std::string FontNamed(const char* kind) {
    // The Font dictionary is null until a font has been added, which the loop condition covers;
    // the result is then empty, as it is when no font has the subtype. Entries can be references,
    // so they are resolved before the cast.
    IDictionary* fonts = resources->GetDictionary("Font");
    for (uint32_t i = 0; fonts && i < fonts->GetCount(); ++i) {
      auto* font = static_cast<IDictionary*>(ResolveObject(fonts->GetEntryAt(i)->second));
      IName* subtype = font ? font->GetName("Subtype") : nullptr;
      if (subtype && subtype->GetValue() == kind) return std::string(fonts->GetEntryAt(i)->first);
    }
    return std::string();
  }
  // The subtypes of the font resources, in the order of their names.
  std::string FontKinds() {
    // Each subtype is followed by a space, the last one too, so one TrueType and one Type0 font
    // give "TrueType Type0 ". An entry without a font or subtype gives "? ", which makes a
    // comparison fail instead of hiding it.
    std::string kinds;
    IDictionary* fonts = resources->GetDictionary("Font");
    for (uint32_t i = 0; fonts && i < fonts->GetCount(); ++i) {
      auto* font = static_cast<IDictionary*>(ResolveObject(fonts->GetEntryAt(i)->second));
      IName* subtype = font ? font->GetName("Subtype") : nullptr;
      kinds += subtype ? std::string(subtype->GetValue()) + " " : std::string("? ");
    }
    return kinds;
  }

  // Declared first so that it is destroyed last: members go in reverse order, and the form, the
  // resources and the content all refer to objects of this document.
  std::unique_ptr<CDom> dom = OpenPdf(TextPdf());
  CXOForm* form = nullptr;
  ISmartPtr<RC::IRichContentEx> content;
  IDictionary* resources = nullptr;
  ISmartPtr<Content::CContentStream> stream;
  ISmartPtr<Content::CPDFGraphics> graphics;
};

// Two things are measured: which fonts were added, and how often the content selects one at size
// 12. A single BT shows that the parts of a line share one text object even when the font changes
// inside it.
TEST(RC2PDFTextTest, CharacterRunsAreClassifiedIntoSimpleAndCompositeParts) {
  struct Case {
    const char* name;
    const char16_t* text;
    uint32_t flags;
    const char* kinds;
    size_t fontSwitches;
  };
  // Neutral characters take the kind of the significant one after them. In "( Ω" that is the Greek
  // letter, so the whole string is one composite part; in "( 1" the digit decides and the string
  // stays simple. "Latin Ωμέγα" has significant characters of both kinds and needs two parts,
  // hence two selections.
  const Case cases[] = {
      {"plain ASCII letters", u"Plain text", 0, "TrueType ", 1},
      {"first letter outside the simple encoding", u"Ωμέγα", 0, "Type0 ", 1},
      {"every run composite with 0x20", u"Plain text", 0x20, "Type0 ", 1},
      {"a parenthesis and a space defer to the letter after them", u"( Ω", 0, "Type0 ", 1},
      {"digits are significant", u"( 1", 0, "TrueType ", 1},
      {"Latin then Greek in two parts", u"Latin Ωμέγα", 0, "TrueType Type0 ", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextWriter w;
    RC::IRichTextEx* text = w.AddText();
    // The length is passed in UTF-16 units without the terminating zero, which the temporary
    // string works out.
    text->AppendText(w.Style(u"DejaVu Sans", 12), c.text,
                     static_cast<uint32_t>(std::u16string(c.text).size()), 0, nullptr);
    const std::string written = w.Write(c.flags);
    EXPECT_EQ(w.FontKinds(), c.kinds) << written;
    EXPECT_EQ(Count(written, " 12 Tf"), c.fontSwitches) << written;
    EXPECT_EQ(Count(written, "BT"), 1u) << written;
  }
}

TEST(RC2PDFTextTest, LinesArePlacedWithTdWhenOnlyTranslatedAndTmOtherwise) {
  TextWriter w;
  RC::IRichTextEx* text = w.AddText();
  RC::ITextStyle* style = w.PDFStyle(10);
  const uint8_t a[] = {'a'}, b[] = {'b'}, c[] = {'c'};
  // Td moves relative to the start of the line before. The second matrix differs from the first
  // only in its shift, so 30 - 10 and 5 - 20 give "20 -15 Td". The third also changes the linear
  // part, which Td cannot express, so all six numbers appear in a Tm.
  const tq_matrix first(1, 0, 0, 1, 10, 20), moved(1, 0, 0, 1, 30, 5), rotated(0, 1, -1, 0, 50, 50);
  text->AppendCodes(style, a, 1, 0, &first);
  text->AppendCodes(style, b, 1, 0, &moved);
  text->AppendCodes(style, c, 1, 0, &rotated);
  const std::string written = w.Write();
  EXPECT_NE(written.find("10 20 Td\n"), std::string::npos) << written;
  EXPECT_NE(written.find("20 -15 Td\n"), std::string::npos) << written;
  EXPECT_NE(written.find("0 1 -1 0 50 50 Tm\n"), std::string::npos) << written;
  EXPECT_EQ(Count(written, "Tm"), 1u) << written;
}

TEST(RC2PDFTextTest, RunsJoinStringsTakeAdjustmentsAndALineBreakUsesTheQuote) {
  TextWriter w;
  RC::IRichTextEx* text = w.AddText();
  RC::ITextStyle* style = w.PDFStyle(10);
  const uint8_t a[] = {'a'}, b[] = {'b'}, c[] = {'c'}, d[] = {'d'};
  // The second run has no adjustment and joins the first as (ab). The -250 before the third closes
  // that string and starts an array element, and the fourth joins the third as (cd).
  text->AppendCodes(style, a, 1, 0, nullptr);
  text->AppendCodes(style, b, 1, 0, nullptr);
  text->AppendCodes(style, c, 1, -250, nullptr);
  RC::ISubText* last = text->AppendCodes(style, d, 1, 0, nullptr);
  RC::ITextStyle* line = style->Clone();
  // The line height is set on a clone, so the runs already appended and the one after the break
  // keep the style without it. It comes out as "14 TL", which the quote operator then uses to move
  // down before showing (ef).
  line->SetLineHeight(14);
  last = last->AddLineBreakAfter(w.content->GetArena(), RC::AsTextStyle(line));
  // The break returns the new last piece of the chain, and the codes of the next line are linked
  // directly behind it.
  static_cast<RC::CSubString*>(last)->SetNext(RC::CSubString::FromCodes(
      w.content->GetArena(), RC::AsTextStyle(style), reinterpret_cast<const uint8_t*>("ef"), 2, 0, nullptr));
  const std::string written = w.Write();
  EXPECT_NE(written.find("[(ab)-250(cd)]TJ\n14 TL\n(ef)'"), std::string::npos) << written;
}

TEST(RC2PDFTextTest, TypedLineFeedsMoveDownByTheLineHeight) {
  TextWriter w;
  RC::IRichTextEx* text = w.AddText();
  RC::ITextStyle* style = w.Style(u"DejaVu Sans", 12);
  style->SetLineHeight(15);
  // The seven units include the line feed, which is not shown as a character: it splits the text
  // into two strings. The distance is the style's line height of 15, not the font size of 12.
  text->AppendText(style, u"one\ntwo", 7, 0, nullptr);
  const std::string written = w.Write();
  EXPECT_NE(written.find("(one)Tj\n15 TL\n(two)'"), std::string::npos) << written;
}

TEST(RC2PDFTextTest, ZeroFontSizeWritesNoNonFiniteNumber) {
  TextWriter w;
  RC::IRichTextEx* text = w.AddText();
  RC::ITextStyle* style = w.PDFStyle(0);
  // Char spacing and the adjustment of 400 give the writer lengths to relate to the font size.
  // With a size of zero a division by it would yield an infinity or a NaN, and neither can be
  // written as a PDF number.
  style->SetCharSpacing(2);
  const uint8_t a[] = {'a'}, b[] = {'b'};
  const tq_matrix at(1, 0, 0, 1, 10, 10);
  text->AppendCodes(style, a, 1, 0, &at);
  text->AppendCodes(style, b, 1, 400, nullptr);
  const std::string written = w.Write();
  EXPECT_NE(written.find(" 0 Tf"), std::string::npos) << written;
  EXPECT_EQ(written.find("nan"), std::string::npos) << written;
  EXPECT_EQ(written.find("inf"), std::string::npos) << written;
}

// The text steps driven directly: pieces are the run's codes.
struct CodesOfRun final : IRC2PDFPieceWriter {
  RC::ISubText* run = nullptr;
  bool done = false;
  // Hands over the codes of the run as one piece and then reports the end. Whoever reuses the
  // object for another run must set both `run` and `done`, or the second run would yield no piece
  // at all.
  bool NextPiece(RC2PDFTextContext&, AString& bytes) override {
    if (done) return false;
    done = true;
    const tq_array<uint8_t>& codes = run->GetCodes();
    bytes.assign(reinterpret_cast<const char*>(codes.Data()), codes.Count());
    return true;
  }
};

TEST(RC2PDFTextTest, SingleRunFlagMakesSmallStartAdjustmentsStartAnElement) {
  struct Case {
    float adjustment;
    const char* shown;
  };
  // With the flag on, 0.05 comes out as 1 while 0.1 is kept as .1. The flag is set only for
  // adjustments below 1 in size, so -250 goes through without it and shows the ordinary case.
  const Case cases[] = {{0.05f, "[(a)1(b)]TJ"}, {0.1f, "[(a).1(b)]TJ"}, {-250, "[(a)-250(b)]TJ"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    TextWriter w;
    RC::IRichTextEx* text = w.AddText();
    RC::ITextStyle* style = w.PDFStyle(10);
    const uint8_t a[] = {'a'}, b[] = {'b'};
    RC::ISubText* first = text->AppendCodes(style, a, 1, 0, nullptr);
    RC::ISubText* second = text->AppendCodes(style, b, 1, c.adjustment, nullptr);
    RC2PDFTextContext tc;
    tc.graphics = w.graphics.Get();
    tc.singleRun = std::fabs(c.adjustment) < 1;
    CodesOfRun pieces;
    tc.pieces = &pieces;
    // The run functions are called here without the surrounding writer, so the test opens the text
    // object itself.
    w.graphics->BeginText();
    pieces.run = first;
    // The first run is written with the flag off in every case; only the second, which carries the
    // adjustment, is meant to be affected.
    tc.singleRun = false;
    RC2PDFWriteTextRun(tc, first);
    pieces.run = second, pieces.done = false;
    tc.singleRun = std::fabs(c.adjustment) < 1;
    RC2PDFWriteTextRun(tc, second);
    // Strings and adjustments are gathered across runs to form one array. The flush has to come
    // before EndText, so that what is still pending lands inside the text object.
    RC2PDFFlushText(tc);
    w.graphics->EndText();
    EXPECT_NE(WriteContent(*w.stream).find(c.shown), std::string::npos) << WriteContent(*w.stream);
  }
}

TEST(RC2PDFTextTest, TextBlockWritesNothingForTheCurrentFormatAndFillsWithoutAPen) {
  TextWriter w;
  RC::IRichTextEx* text = w.AddText();
  RC::ITextStyle* style = w.PDFStyle(10);
  ColorRecord red{};
  red.tag = ColorTagRGBFloat;
  red.SetFloat(0, 1);
  // Only a brush is set for the stroke, no pen. The expected content therefore has neither a
  // rendering mode (Tr) nor a stroke colour (RG).
  style->SetStrokeBrush(w.content->CreateSolidBrush(red));
  style->SetHorizontalScaling(80);
  const uint8_t a[] = {'a'};
  RC::ISubText* run = text->AppendCodes(style, a, 1, 0, nullptr);
  RC2PDFContext context;
  InitRC2PDFContext(context, w.graphics.Get(), nullptr, nullptr);
  RC2PDFTextContext tc;
  tc.writer = &context;
  tc.graphics = w.graphics.Get();
  RC2PDFWriteTextBlock(tc, run);
  const std::string once = WriteContent(*w.stream);
  EXPECT_NE(once.find("80 Tz"), std::string::npos) << once;
  EXPECT_EQ(once.find("Tr"), std::string::npos) << "a stroke brush without a pen fills only: " << once;
  EXPECT_EQ(once.find("RG"), std::string::npos) << once;
  // The context remembers the format already in force, so the same run again adds nothing. As the
  // whole stream is compared, one repeated operator would be enough to fail.
  RC2PDFWriteTextBlock(tc, run);
  EXPECT_EQ(WriteContent(*w.stream), once);
  DestroyRC2PDFContext(context);
}

TEST(RC2PDFTextTest, FontProgramsAreEmbeddedOncePerKey) {
  std::ifstream file(kDejaVu, std::ios::binary);
  if (!file) GTEST_SKIP() << kDejaVu << " is not installed";
  std::stringstream bytes;
  bytes << file.rdbuf();
  TextWriter w;
  // Both streams are made from the same bytes with the same settings. They differ only in the
  // glyph index setting made below, so a second font can be due to that alone.
  ISmartPtr<RC::IRichFontStream> characters =
      w.content->CreateFontStream(BytesStream(bytes.str()).Get(), 400, false, 5);
  ISmartPtr<RC::IRichFontStream> glyphs =
      w.content->CreateFontStream(BytesStream(bytes.str()).Get(), 400, false, 5);
  ASSERT_TRUE(characters && glyphs);
  glyphs->SetGlyphIndexed(true);
  RC::IRichTextEx* text = w.AddText();
  RC::ITextStyle* latin = w.content->CreateDefaultTextStyle();
  latin->SetFontData(characters.Get());
  // The clone keeps the font data and changes only the size. Size is set when a font is selected,
  // so both runs are expected to use one font resource.
  RC::ITextStyle* greek = latin->Clone();
  greek->SetFontSize(14);
  text->AppendText(latin, u"Ωμέγα", 5, 0, nullptr);
  text->AppendText(greek, u"Ωμέγα", 5, 0, nullptr);
  const std::string written = w.Write();
  EXPECT_EQ(w.FontKinds(), "Type0 ") << "two composite runs of one program share its font: " << written;

  RC::ITextStyle* indexed = w.content->CreateDefaultTextStyle();
  indexed->SetFontData(glyphs.Get());
  RC::IRichTextEx* second = w.AddText();
  // Two glyph indices of two bytes each, high byte first: 36 and 37. The count passed with them is
  // in bytes, hence 4.
  const uint8_t glyphCodes[] = {0, 36, 0, 37};
  second->AppendCodes(indexed, glyphCodes, 4, 0, nullptr);
  const std::string again = w.Write();
  EXPECT_EQ(w.FontKinds(), "Type0 Type0 ") << "glyph indices take a font of their own: " << again;
  // No size was set on this style, so the 10 is the default style's. F1 is the second font
  // resource, beside the F0 of the character runs.
  EXPECT_NE(again.find("/F1 10 Tf\n("), std::string::npos) << again;
}

// The codes, as hex, of every string shown with `font` (its resource name) in the written content.
std::vector<std::string> HexStringsOf(const std::string& written, const std::string& font) {
  // Walks the content once. `last` is the latest name read and `current` says whether the font
  // selected by the latest Tf is the wanted one; it holds until the next Tf, so strings shown in
  // other fonts are passed over.
  std::vector<std::string> found;
  std::string last;
  bool current = false;
  auto hex = [](const std::string& bytes) {
    std::string out;
    char digits[4];
    // Read as unsigned so that a byte such as 0xE9 prints as "e9" and is not widened to a negative
    // number with more digits.
    for (unsigned char c : bytes) {
      std::snprintf(digits, sizeof digits, "%02x", c);
      out += digits;
    }
    return out;
  };
  for (size_t at = 0; at < written.size();) {
    const char c = written[at];
    if (c == '(') {
      // A literal string: its escapes read back as the bytes they stand for.
      std::string bytes;
      // Parentheses may stand unescaped in a literal string if they balance, so the depth is
      // counted and only the one that brings it to zero ends the string. Inner ones are kept as
      // bytes.
      int depth = 1;
      for (++at; at < written.size() && depth > 0; ++at) {
        char b = written[at];
        if (b == '\\' && at + 1 < written.size()) {
          const char e = written[++at];
          if (e >= '0' && e <= '7') {
            int value = 0;
            // An octal escape has one to three digits. The loop stops behind the last digit, and
            // the step back afterwards makes up for the step of the outer loop, which would
            // otherwise skip a byte.
            for (int k = 0; k < 3 && at < written.size() && written[at] >= '0' && written[at] <= '7'; ++k)
              value = value * 8 + (written[at++] - '0');
            --at;
            b = static_cast<char>(value);
          } else {
            // Other letters stand for themselves, which covers escaped parentheses and
            // backslashes. Two-byte codes need this: one of their bytes can happen to be a
            // parenthesis.
            b = e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
          }
        } else if (b == '(') {
          ++depth;
        } else if (b == ')' && --depth == 0) {
          // The closing parenthesis is not added to the bytes. Continuing still advances the
          // position, so the walk goes on behind the string.
          continue;
        }
        bytes += b;
      }
      if (current) found.push_back(hex(bytes));
      continue;
    }
    if (c == '<' && at + 1 < written.size() && written[at + 1] != '<') {
      const size_t close = written.find('>', at);
      if (close == std::string::npos) break;
      if (current) found.push_back(written.substr(at + 1, close - at - 1));
      at = close + 1;
      continue;
    }
    if (c == '/') {
      size_t end = at + 1;
      while (end < written.size() && !std::isspace(static_cast<unsigned char>(written[end]))) ++end;
      last = written.substr(at + 1, end - at - 1);
      at = end;
      continue;
    }
    // Matched at the space before the operator, when the font's name has already been read into
    // `last` and the size passed over.
    if (written.compare(at, 3, " Tf") == 0) current = last == font;
    ++at;
  }
  return found;
}

std::string Hex(std::initializer_list<uint32_t> units) {
  std::string out;
  char digits[8];
  for (uint32_t u : units) {
    // Four lower-case digits per unit, high byte first, the form in which two-byte codes are read
    // back: 0x05DD and 0x05D5 give "05dd05d5". Units must fit 16 bits, as a larger one would print
    // more digits.
    std::snprintf(digits, sizeof digits, "%04x", u);
    out += digits;
  }
  return out;
}

// Without shaping, a line with right-to-left letters is written in the order its bidi analysis
// shows it, left to right, cut into simple and composite parts there: digits inside Hebrew stay
// in their own order, left of the Hebrew before them.
TEST(RC2PDFTextTest, RightToLeftLinesAreWrittenInVisualOrderOfTheirAnalysis) {
  struct Case {
    const char* name;
    const char16_t* text;
    const char* simple;
    std::vector<std::string> composite;
  };
  // In the last case the line reads from the left: the second Hebrew word reversed, a space, 42, a
  // space, the first word reversed. Each space stays with the part on its left, which gives 05D3
  // 05D2 0020, then "(42 )", then 05D1 05D0.
  const Case cases[] = {
      {"Hebrew", u"\u05E9\u05DC\u05D5\u05DD", "", {Hex({0x05DD, 0x05D5, 0x05DC, 0x05E9})}},
      {"Hebrew with digits",
       u"\u05E9\u05DC\u05D5\u05DD 123",
       "(123 )",
       {Hex({0x05DD, 0x05D5, 0x05DC, 0x05E9})}},
      {"two Hebrew words around a number",
       u"\u05D0\u05D1 42 \u05D2\u05D3",
       "(42 )",
       {Hex({0x05D3, 0x05D2, 0x0020}), Hex({0x05D1, 0x05D0})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextWriter w;
    RC::IRichTextEx* text = w.AddText();
    text->AppendText(w.Style(u"DejaVu Sans", 12), c.text,
                     static_cast<uint32_t>(std::u16string(c.text).size()), 0, nullptr);
    const std::string written = w.Write();
    // An empty simple part means the line has none, and the search is left out because an empty
    // string is found in any text.
    if (*c.simple) EXPECT_NE(written.find(c.simple), std::string::npos) << written;
    EXPECT_EQ(HexStringsOf(written, w.FontNamed("Type0")), c.composite) << written;
  }
}

// With shaping asked for, typed Arabic and Hebrew are written as the glyph indices hb-shape gives
// for the same font file, in visual order; the ToUnicode map gives each cluster's text, so that
// extraction reads the words in logical order. A right-to-left paragraph ends at its anchor: the
// glyphs start their width left of it, and the pen ends there.
TEST(RC2PDFTextTest, ShapedRunsAreTheGlyphsOfHbShapeInVisualOrder) {
  // fc-match answers with the nearest font even when the family is missing, so the file name has
  // to be checked before the result is used.
  const std::string file = Testing::RunProgram({"fc-match", "-f", "%{file}", "DejaVu Sans"}).output;
  if (file.find("DejaVuSans.ttf") == std::string::npos) GTEST_SKIP() << "DejaVu Sans is not installed";
  struct Case {
    const char* name;
    const char16_t* text;
    const char* utf8;
    bool rightToLeft;
    // The font given as a program of the content instead of by name.
    bool stream;
  };
  const Case cases[] = {
      {"Arabic", u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645",
       "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", false, false},
      {"Hebrew", u"\u05E9\u05DC\u05D5\u05DD", "\u05E9\u05DC\u05D5\u05DD", false, false},
      {"Arabic in a right-to-left paragraph", u"\u0633\u0644\u0627\u0645", "\u0633\u0644\u0627\u0645", true,
       false},
      {"Arabic in a font stream", u"\u0633\u0644\u0627\u0645", "\u0633\u0644\u0627\u0645", false, true},
  };
  std::ifstream program(file, std::ios::binary);
  std::stringstream bytes;
  bytes << program.rdbuf();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextWriter w(RC::RichFormatShapeText);
    RC::IRichTextEx* text = w.AddText();
    ISmartPtr<RC::IRichFontStream> stream =
        c.stream ? w.content->CreateFontStream(BytesStream(bytes.str()).Get(), 400, false, 5) : nullptr;
    RC::ITextStyle* style = w.Style(u"DejaVu Sans", 12);
    // The style by name is replaced altogether: the stream brings the font, and the size has to be
    // set again because a default style does not have the 12.
    if (stream) {
      style = w.content->CreateDefaultTextStyle();
      style->SetFontData(stream.Get());
      style->SetFontSize(12);
    }
    style->SetRightToLeft(c.rightToLeft);
    text->AppendText(style, c.text, static_cast<uint32_t>(std::u16string(c.text).size()), 0, nullptr);
    const std::string written = w.Write();
    EXPECT_EQ(w.FontKinds(), "Type0 ") << written;
    // With the direction forced to right-to-left, hb-shape lists the glyphs in visual order, and
    // the options leave bare numbers between brackets. A list [36|37] would become "00240025", the
    // same form as the codes read from the content.
    const Testing::ProgramResult shaped = Testing::RunProgram(
        {"hb-shape", "--no-glyph-names", "--no-positions", "--no-clusters", "--direction=rtl", file, c.utf8});
    std::string expected;
    ASSERT_EQ(shaped.status, 0) << shaped.output;
    const size_t open = shaped.output.find('['), close = shaped.output.find(']');
    ASSERT_NE(close, std::string::npos) << shaped.output;
    std::istringstream glyphs(shaped.output.substr(open + 1, close - open - 1));
    for (std::string glyph; std::getline(glyphs, glyph, '|');)
      expected += Hex({static_cast<uint32_t>(std::stoul(glyph))});
    const std::vector<std::string> shown = HexStringsOf(written, "F0");
    // The glyphs must come in one string: a line cut in pieces would fail here even if every index
    // were right.
    ASSERT_EQ(shown.size(), 1u) << written;
    EXPECT_EQ(shown[0], expected) << written;
    if (c.rightToLeft) {
      // [width (glyphs) width]: the same number before and after.
      const size_t open = written.find('['), close = written.find("]TJ");
      ASSERT_NE(close, std::string::npos) << written;
      const std::string array = written.substr(open + 1, close - open - 1);
      const std::string before = array.substr(0, array.find_first_of("(<"));
      const std::string after = array.substr(array.find_last_of(")>") + 1);
      // Numbers in a TJ array are thousandths of the font size, and positive ones move the pen
      // left. The first puts the glyphs left of the anchor, their advances bring the pen back to
      // it, and the second moves it left again by the same width. More than 1000 means that the
      // word is wider than one font size.
      EXPECT_GT(std::stod(before), 1000) << written;
      EXPECT_EQ(before, after) << written;
    } else {
      // In the other cases the line starts at its anchor and the glyphs follow each other by their
      // own advances, so a plain string without an array is expected.
      EXPECT_EQ(written.find("TJ"), std::string::npos) << written;
    }
    // Every glyph that starts a cluster has its text.
    auto* font = static_cast<IDictionary*>(ResolveObject(w.resources->GetDictionary("Font")->Get("F0")));
    IStreamObject* toUnicode = font->GetStream("ToUnicode");
    ASSERT_NE(toUnicode, nullptr);
    ISmartPtr<IStream> data;
    toUnicode->GetDecodedData(data, true);
    const std::string map = StreamBytes(data.Get());
    EXPECT_NE(map.find("beginbfchar"), std::string::npos) << map;
    // The Hebrew case starts with this letter, and the map has to give it as the text of a glyph.
    // The map's digits are upper case, unlike those Hex makes.
    if (c.text[0] == 0x05E9) EXPECT_NE(map.find("> <05E9>"), std::string::npos) << map;
  }
}

// A font that lacks the glyphs of a shaped line (a family not installed, written in its
// substitute) writes the line's characters in visual order instead, so that its text stays.
TEST(RC2PDFTextTest, ALineTheFontCannotShowIsWrittenAsCharacters) {
  TextWriter w(RC::RichFormatShapeText);
  RC::IRichTextEx* text = w.AddText();
  // The letters are typed in logical order and expected reversed, as the codes of the characters
  // themselves and not as glyph indices.
  text->AppendText(w.Style(u"No Such Family Here", 12), u"\u0633\u0644\u0627\u0645", 4, 0, nullptr);
  const std::string written = w.Write();
  // Looked up by subtype, since the test does not fix the name the substitute font gets.
  const std::string font = w.FontNamed("Type0");
  ASSERT_FALSE(font.empty()) << written;
  EXPECT_EQ(HexStringsOf(written, font), std::vector<std::string>{Hex({0x0645, 0x0627, 0x0644, 0x0633})})
      << written;
}

// The glyph texts of a glyph font gathered over several writes: what an earlier write recorded
// stays in the map.
TEST(RC2PDFTextTest, GlyphTextsOfEarlierWritesStayInTheToUnicodeMap) {
  if (Testing::RunProgram({"fc-match", "-f", "%{file}", "DejaVu Sans"}).output.find("DejaVuSans") ==
      std::string::npos)
    GTEST_SKIP() << "DejaVu Sans is not installed";
  TextWriter w(RC::RichFormatShapeText);
  RC::IRichTextEx* first = w.AddText();
  first->AppendText(w.Style(u"DejaVu Sans", 12), u"\u05D0", 1, 0, nullptr);
  w.Write();
  RC::IRichTextEx* second = w.AddText();
  second->AppendText(w.Style(u"DejaVu Sans", 12), u"\u05D1", 1, 0, nullptr);
  w.Write();
  // Read after the second write, from the one font resource that both writes are expected to
  // share. Had the map been made anew from the last text alone, the first letter would be absent.
  auto* font = static_cast<IDictionary*>(ResolveObject(w.resources->GetDictionary("Font")->Get("F0")));
  ISmartPtr<IStream> data;
  font->GetStream("ToUnicode")->GetDecodedData(data, true);
  const std::string map = StreamBytes(data.Get());
  EXPECT_NE(map.find("<05D0>"), std::string::npos) << map;
  EXPECT_NE(map.find("<05D1>"), std::string::npos) << map;
}

// A run in a PDF font of another document is written as typed text in a font of its family, and
// an auto text shows its document's value when it is written.
TEST(RC2PDFTextTest, RunsOfAnotherDocumentsFontAndAutoTextsAreWritten) {
  // The other document outlives the content that holds its font.
  std::unique_ptr<CDom> other = OpenPdf(TextPdf());
  TextWriter w;
  RC::IRichTextEx* text = w.AddText();
  RC::ITextStyle* style = w.content->CreateDefaultTextStyle();
  // Object 6 is again Helvetica, but of the other document, so its dictionary must not be entered
  // in the resources written here.
  static_cast<RC::ITextStyleEx*>(style)->AttachFontData(static_cast<IRefObject*>(
      static_cast<IFontEx*>(CFont::FromDictionary(static_cast<IDictionary*>(other->LoadObject(6, 0))))));
  style->SetFontSize(10);
  style->SetFillBrush(w.content->CreateSolidBrush(ColorRecord{}));
  // The run carries its characters along with its codes. The codes have a meaning only in the font
  // of the other document; the characters allow the text to be written in another one.
  text->AppendCodesAndText(style, reinterpret_cast<const uint8_t*>("Hi"), 2, u"Hi", 2, nullptr);
  RC::IRichTextEx* counted = w.AddText();
  counted->AppendText(w.Style(u"DejaVu Sans", 12), u"x", 1, 0, nullptr);
  // The pattern takes the place of the typed "x". Its last character is a placeholder from the
  // private use area, for which the written text has the value 1.
  counted->GetAutoTextPattern()->SetPattern(u"Pages: \uE003");
  const std::string written = w.Write();
  EXPECT_NE(written.find("(Hi)"), std::string::npos) << written;
  EXPECT_NE(written.find("(Pages: 1)"), std::string::npos) << written;
  IDictionary* fonts = w.resources->GetDictionary("Font");
  ASSERT_NE(fonts, nullptr);
  // Every font used must belong to the document being written, because a reference into another
  // document would have no meaning in its file.
  for (uint32_t i = 0; i < fonts->GetCount(); ++i)
    EXPECT_EQ(static_cast<IDictionary*>(ResolveObject(fonts->GetEntryAt(i)->second))->GetDOM(), w.dom.get());
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
