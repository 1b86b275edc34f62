#include "engine/pdf/content/richcontent/rc2pdf_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/content/brush.h"
#include "engine/content/rich_collection.h"
#include "engine/content/rich_content.h"
#include "engine/content/rich_font_stream.h"
#include "engine/content/rich_text.h"
#include "engine/content/sub_string.h"
#include "engine/content/text_style.h"
#include "engine/fonts/pdf/font.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/document/rc2pdf_context.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace {

using namespace Content::Test;
namespace RC = ::TQ::Content;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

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

size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
    ++count;
  return count;
}

// A rich content of a form of the document and the text objects on it, written by the writer.
struct TextWriter {
  TextWriter() {
    form = CXOForm::FromStream(static_cast<IStreamObject*>(dom->LoadObject(5, 0)));
    content = ISmartPtr<RC::IRichContentEx>::Adopt(new RC::CRichContent(0, dom.get()));
    content->SetProvider(form->GetRichContentProvider(), 72);
    content->SetLoaded(true);
    resources = dom->GetObjectStorage()->CreateDictionary(nullptr, false);
    stream = MakeRef<Content::CContentStream>(2u);
    graphics = MakeRef<Content::CPDFGraphics>(
        CContentResources::FromDictionary(resources, form->GetDictionary()), stream.Get());
  }
  ~TextWriter() {
    if (content) content->SetProvider(nullptr, 72);
  }
  RC::IRichTextEx* AddText() {
    RC::IRichCollectionEx* root = content->GetRootCollection();
    return static_cast<RC::IRichTextEx*>(root->CreateObject(root->GetCount(), RC::RichObjectText));
  }
  RC::ITextStyle* Style(const char16_t* family, double size) {
    RC::ITextStyle* style = content->CreateDefaultTextStyle();
    ColorRecord black{};
    black.tag = ColorTagRGBFloat;
    style->SetFontAndFill(black, family, size, 400, false, 5);
    return style;
  }
  // A style in the document's Helvetica, as the converter makes them.
  RC::ITextStyle* PDFStyle(double size) {
    RC::ITextStyle* style = content->CreateDefaultTextStyle();
    static_cast<RC::ITextStyleEx*>(style)->AttachFontData(static_cast<IRefObject*>(
        static_cast<IFontEx*>(CFont::FromDictionary(static_cast<IDictionary*>(dom->LoadObject(6, 0))))));
    style->SetFontSize(size);
    style->SetFillBrush(content->CreateSolidBrush(ColorRecord{}));
    return style;
  }
  std::string Write(uint32_t flags = 0) {
    RC2PDFContext context;
    InitRC2PDFContext(context, graphics.Get(), nullptr, nullptr);
    RC2PDFWriteObject(context, content.Get(), tq_matrix(), flags, true);
    DestroyRC2PDFContext(context);
    return WriteContent(*stream);
  }
  // The subtypes of the font resources, in the order of their names.
  std::string FontKinds() {
    std::string kinds;
    IDictionary* fonts = resources->GetDictionary("Font");
    for (uint32_t i = 0; fonts && i < fonts->GetCount(); ++i) {
      auto* font = static_cast<IDictionary*>(ResolveObject(fonts->GetEntryAt(i)->second));
      IName* subtype = font ? font->GetName("Subtype") : nullptr;
      kinds += subtype ? std::string(subtype->GetValue()) + " " : std::string("? ");
    }
    return kinds;
  }

  std::unique_ptr<CDom> dom = OpenPdf(TextPdf());
  CXOForm* form = nullptr;
  ISmartPtr<RC::IRichContentEx> content;
  IDictionary* resources = nullptr;
  ISmartPtr<Content::CContentStream> stream;
  ISmartPtr<Content::CPDFGraphics> graphics;
};

TEST(RC2PDFTextTest, CharacterRunsAreClassifiedIntoSimpleAndCompositeParts) {
  struct Case {
    const char* name;
    const char16_t* text;
    uint32_t flags;
    const char* kinds;
    size_t fontSwitches;
  };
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
  text->AppendCodes(style, a, 1, 0, nullptr);
  text->AppendCodes(style, b, 1, 0, nullptr);
  text->AppendCodes(style, c, 1, -250, nullptr);
  RC::ISubText* last = text->AppendCodes(style, d, 1, 0, nullptr);
  RC::ITextStyle* line = style->Clone();
  line->SetLineHeight(14);
  last = last->AddLineBreakAfter(w.content->GetArena(), RC::AsTextStyle(line));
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
  text->AppendText(style, u"one\ntwo", 7, 0, nullptr);
  const std::string written = w.Write();
  EXPECT_NE(written.find("(one)Tj\n15 TL\n(two)'"), std::string::npos) << written;
}

TEST(RC2PDFTextTest, ZeroFontSizeWritesNoNonFiniteNumber) {
  TextWriter w;
  RC::IRichTextEx* text = w.AddText();
  RC::ITextStyle* style = w.PDFStyle(0);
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
    w.graphics->BeginText();
    pieces.run = first;
    tc.singleRun = false;
    RC2PDFWriteTextRun(tc, first);
    pieces.run = second, pieces.done = false;
    tc.singleRun = std::fabs(c.adjustment) < 1;
    RC2PDFWriteTextRun(tc, second);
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
  ISmartPtr<RC::IRichFontStream> characters =
      w.content->CreateFontStream(BytesStream(bytes.str()).Get(), 400, false, 5);
  ISmartPtr<RC::IRichFontStream> glyphs =
      w.content->CreateFontStream(BytesStream(bytes.str()).Get(), 400, false, 5);
  ASSERT_TRUE(characters && glyphs);
  glyphs->SetGlyphIndexed(true);
  RC::IRichTextEx* text = w.AddText();
  RC::ITextStyle* latin = w.content->CreateDefaultTextStyle();
  latin->SetFontData(characters.Get());
  RC::ITextStyle* greek = latin->Clone();
  greek->SetFontSize(14);
  text->AppendText(latin, u"Ωμέγα", 5, 0, nullptr);
  text->AppendText(greek, u"Ωμέγα", 5, 0, nullptr);
  const std::string written = w.Write();
  EXPECT_EQ(w.FontKinds(), "Type0 ") << "two composite runs of one program share its font: " << written;

  RC::ITextStyle* indexed = w.content->CreateDefaultTextStyle();
  indexed->SetFontData(glyphs.Get());
  RC::IRichTextEx* second = w.AddText();
  const uint8_t glyphCodes[] = {0, 36, 0, 37};
  second->AppendCodes(indexed, glyphCodes, 4, 0, nullptr);
  const std::string again = w.Write();
  EXPECT_EQ(w.FontKinds(), "Type0 Type0 ") << "glyph indices take a font of their own: " << again;
  EXPECT_NE(again.find("/F1 10 Tf\n("), std::string::npos) << again;
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
