// The rich-text document: the source kind its first bytes give, loads of each kind appending
// pages, plain text decoded as iconv decodes it, the settings a load leaves, thumbnails, rich
// text as one content, and what Close keeps.

#include "engine/documents/rich_text_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/content/model/rich_content.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/foundation/text/utf8.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/os/system_tools.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/richtext/xhtml_text.h"
#include "engine/xhtml/richtext/xhtml_text_style.h"
#include "tests/common/engine_error.h"
#include "tests/common/log_capture.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::XHTML {
namespace {

using ::TQ::Testing::ErrorOf;

// A PNG of one transparent pixel.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06"
    "\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda\x63\x64\x60\xf8\x5f\x0f\x00\x02\x87"
    "\x01\x80\xeb\x47\xba\x92\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    70);

// Encodes UTF-8 text as UTF-16 bytes behind a byte-order mark. The engine's converter gives 16-bit
// units (65001 is the UTF-8 code page), and each unit is split by shifting, so the result doesn't
// depend on the host's byte order. "<" is U+003C: 3C 00 in little-endian order, 00 3C in
// big-endian.
std::string Utf16(const std::string& utf8, bool bigEndian) {
  const WString wide =
      OS::CSystemTools::Instance()->MultiByteToWide(utf8.data(), static_cast<int32_t>(utf8.size()), 65001);
  std::string bytes = bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
  for (char16_t c : wide) {
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    // The two-character initializer list keeps a zero byte as data. ASCII text has a zero high
    // byte in every unit, and a C string would end there.
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// Puts the bytes in a memory stream ready to be read; an empty string gives an empty stream.
// Callers pass StreamOf(...).Get() straight to a load: the temporary pointer lives until the end
// of that full expression, so the stream outlasts the call.
ISmartPtr<IStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position behind the last byte, and a load starting there would find nothing
  // to read.
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

std::string Narrow(std::u16string_view text) { return Utf16ToUtf8<std::string>(text); }

// Joins the text of the pages in page order. The line feed after each page keeps the last word of
// one from running into the first of the next; a document without pages gives an empty string.
std::string AllText(CRichTextDocument& document) {
  std::string text;
  for (uint32_t page = 0; page < document.GetPageCount(); ++page) {
    // One named copy supplies both the pointer and the length of the view, so the two belong to
    // the same text.
    const WString pageText = document.GetPageProvider()->GetPageText(page);
    text += Narrow(std::u16string_view(pageText.data(), pageText.size())) + "\n";
  }
  return text;
}

// Words separated by single blanks.
std::string Words(const std::string& text) {
  std::string words;
  // Remembers that a separator is due but not yet written. A run of blanks sets it repeatedly and
  // still yields one blank, and blanks at the end leave nothing: " a \n b " becomes "a b".
  bool blank = true;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      blank = true;
      continue;
    }
    // The empty check drops blanks at the start, where the flag is already set.
    if (blank && !words.empty()) words += ' ';
    blank = false;
    words += c;
  }
  return words;
}

// The factory hands out the interface; the tests need the concrete class for its loads and
// settings. A factory object of another class would make the cast, and so the result, null.
ISmartPtr<CRichTextDocument> NewDocument() {
  ISmartPtr<IRichTextDocumentEx> made = CApp::Instance()->GetFactory()->CreateRichTextDocument();
  return ISmartPtr<CRichTextDocument>(dynamic_cast<CRichTextDocument*>(made.Get()));
}

const std::string kHtml = "<!DOCTYPE html><html><body><p>Hello from the markup page.</p></body></html>";

// Detection is a static call on raw bytes, so no document is needed. The rows show the order of
// evidence: a byte-order mark makes UTF-16 markup in spite of its many zero bytes, while a zero
// byte without a mark makes the source raster. The 14 bytes of the last row are too few to decide,
// and the kind stays SourceDetect.
TEST(RichTextDocument, FirstBytesTellImagesFromMarkup) {
  // The explicit length of 18 keeps the zero bytes; built from the literal alone, the string would
  // end after its third byte.
  const std::string bmp("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18);
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t kind;
  };
  const Case cases[] = {
      {"HTML", kHtml, SourceMarkup},
      {"HTML after a UTF-8 mark", "\xEF\xBB\xBF" + kHtml, SourceMarkup},
      {"UTF-16 HTML, little-endian mark", Utf16(kHtml, false), SourceMarkup},
      {"UTF-16 HTML, big-endian mark", Utf16(kHtml, true), SourceMarkup},
      {"XHTML", "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body/></html>",
       SourceMarkup},
      {"FictionBook",
       "<?xml version=\"1.0\"?><FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\">",
       SourceMarkup},
      {"plain text", "Just some words of plain text, no markup at all.", SourceMarkup},
      {"PNG", kPng, SourceRaster},
      {"BMP", bmp, SourceRaster},
      {"a tab and a zero byte", std::string("abc\tdefghijklm\0op", 17), SourceRaster},
      {"15 bytes", "<html><p>short", SourceDetect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(
        CRichTextDocument::DetectSourceKind(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
        c.kind);
  }
}

// Follows detection through Load. An image gives a page without words, and a source too short to
// be told apart adds no page and raises no error.
TEST(RichTextDocument, DetectingLoadsLayTheSourceOutAsItsKind) {
  struct Case {
    const char* what;
    std::string bytes;
    uint32_t pages;
    const char* words;
  };
  const Case cases[] = {
      {"HTML", kHtml, 1, "Hello from the markup page."},
      {"UTF-16 HTML with its mark", Utf16(kHtml, false), 1, "Hello from the markup page."},
      {"PNG", kPng, 1, ""},
      {"15 bytes", "<html><p>short", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Loads append pages, so each case needs a document of its own for its page count to hold.
    ISmartPtr<CRichTextDocument> document = NewDocument();
    document->Load(StreamOf(c.bytes).Get(), ImportWrap, SourceDetect);
    ASSERT_EQ(document->GetPageCount(), c.pages);
    EXPECT_EQ(Words(AllText(*document)), c.words);
  }
}

TEST(RichTextDocument, LoadsAppendAndCloseEmptiesTheDocument) {
  ISmartPtr<CRichTextDocument> document = NewDocument();
  EXPECT_EQ(document->GetType(), DocumentKindRichText);
  document->LoadMarkup(StreamOf(kHtml).Get(), ImportWrap);
  document->LoadText(StreamOf("second load\nof plain text").Get(), 65001, ImportWrap);
  // Both the 300 and the extra flag differ from what the earlier loads used, which lets the checks
  // below tell a passing value from a lasting one.
  document->LoadImage(StreamOf(kPng).Get(), 300, ImportWrap | ImportPagePerImage);
  ASSERT_EQ(document->GetPageCount(), 3u);
  EXPECT_EQ(Words(AllText(*document)), "Hello from the markup page. second load of plain text");
  // The resolution held for the image alone; the flags of the last load stay.
  EXPECT_EQ(document->GetSettings().GetResolution(), 96u);
  EXPECT_EQ(document->GetSettings().GetFlags(), uint32_t{ImportWrap | ImportPagePerImage});
  // Search runs over the page store's pages.
  CSearchProvider* search = document->CreateSearchProvider();
  ASSERT_TRUE(search);
  search->Start(u"plain text", 0, 0);
  ASSERT_TRUE(search->FindNext(nullptr));
  // Pages count from 0, so this is the page of the second load. The phrase stands nowhere else,
  // and the next step finds nothing.
  EXPECT_EQ(search->GetPage(), 1u);
  EXPECT_FALSE(search->FindNext(nullptr));
  search->Release();

  ColorRecord red{};
  red.tag = ColorTagRGB8;
  red.data[0] = 255;
  document->SetBackgroundColor(red);
  document->SetLayoutOptions(LayoutOptionParseXml);
  // Any size other than the 12 expected after Close will do; otherwise the check could not show a
  // reset.
  document->GetSettings().SetFontSize(30);
  document->Close();
  EXPECT_EQ(document->GetPageCount(), 0u);
  EXPECT_EQ(document->GetSettings().GetFontSize(), 12.0);
  // ImportPagePerImage, left by the image load, is gone again.
  EXPECT_EQ(document->GetSettings().GetFlags(), uint32_t{ImportWrap});
  // The layout options stay: XHTML is parsed as XML after Close too.
  document->LoadMarkup(
      StreamOf("<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>x &amp; y</p></body></html>").Get(),
      ImportWrap);
  // The words of the three earlier loads are absent, so Close dropped their text, and the closed
  // document takes new loads.
  EXPECT_EQ(Words(AllText(*document)), "x & y");
}

TEST(RichTextDocument, TypedLoadsAndSettingsCheckTheirArguments) {
  ISmartPtr<CRichTextDocument> document = NewDocument();
  struct Case {
    const char* what;
    // The calls are stored and run later by ErrorOf, all on the one document. As each load fails,
    // the document still has no pages when the thumbnail case asks for page 0.
    std::function<void()> run;
    EngineErrorCode code;
  };
  const Case cases[] = {
      {"LoadText(null)", [&] { document->LoadText(nullptr, 0, 1); }, ErrorInvalidParam},
      {"LoadImage(null)", [&] { document->LoadImage(nullptr, 96, 0); }, ErrorInvalidParam},
      {"LoadMarkup(null)", [&] { document->LoadMarkup(nullptr, 0); }, ErrorInvalidParam},
      {"LoadSvg(null)", [&] { document->LoadSvg(nullptr, 96, 0); }, ErrorInvalidParam},
      {"LoadMathML(null)", [&] { document->LoadMathML(nullptr, 96, u"x", 0, 0); }, ErrorInvalidParam},
      {"StreamContainsText without text",
       [&] { document->StreamContainsText(StreamOf("abc").Get(), u"", 0, 0); }, ErrorInvalidParam},
      {"SetPageLayout without room",
       [&] {
         // The first and third values add up to 600, more than the 595 in fifth place, so no width
         // is left for content.
         document->SetPageLayout({300, 10, 300, 10, 595, 842}, -1);
       },
       ErrorInvalidParam},
      {"CreateThumbnail without pages", [&] { document->CreateThumbnail(0, 64); }, ErrorOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.run), c.code);
  }
  EXPECT_EQ(document->EnableImportProvider(false), nullptr);
  EXPECT_TRUE(document->GetImportProps());
}

TEST(RichTextDocument, MathMLKeepsItsTextAndMakesNoPage) {
  ISmartPtr<CRichTextDocument> document = NewDocument();
  // The text kept is the u"x squared" passed here, not the "x" inside the markup. The code page
  // stays with the document, while the resolution of 144 holds for this call only.
  document->LoadMathML(StreamOf("<math><mi>x</mi></math>").Get(), 144, u"x squared", 65001, 0);
  EXPECT_EQ(document->GetPageCount(), 0u);
  EXPECT_EQ(Narrow(document->GetMathMLText()), "x squared");
  EXPECT_EQ(document->GetTextCodePage(), 65001u);
  EXPECT_EQ(document->GetSettings().GetResolution(), 96u);
}

TEST(RichTextDocument, SvgDrawingsBecomeAPage) {
  ISmartPtr<CRichTextDocument> document = NewDocument();
  const std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\"><rect width=\"200\" "
      "height=\"100\" fill=\"red\"/></svg>";
  document->LoadSvg(StreamOf(svg).Get(), 144, 0);
  EXPECT_EQ(document->GetPageCount(), 1u);
  EXPECT_EQ(document->GetSettings().GetResolution(), 96u);
}

TEST(RichTextDocument, PlainTextDecodesAsIconvDoes) {
  // iconv supplies the expected values, so without it there is nothing to compare with.
  if (Testing::RunProgram({"iconv", "--version"}).status != 0) GTEST_SKIP() << "no iconv";
  Testing::CTempFolder folder("tq-rtdoc");
  ASSERT_TRUE(folder.Ok());
  // Every character here exists in Windows-1252, so iconv can convert to it. The euro sign, the
  // curly quotes and the oe ligature lie in 0x80 to 0x9F there, a range Latin-1 gives to control
  // codes, so mixing up the two encodings would show.
  const std::string utf8 =
      "Caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC 5, \xE2\x80\x9Cquoted\xE2\x80\x9D \xC5\x93uvre\n"
      "Zweite Zeile: \xC3\xA4\xC3\xB6\xC3\xBC \xC3\x9F\n";
  const std::string source = folder.Write("source.txt", utf8);
  struct Case {
    const char* encoding;  // iconv's name
    uint32_t codePage;     // what the caller passes
  };
  const Case cases[] = {
      {"UTF-8", 65001},
      {"UTF-8", kDetectCodePage},
      // iconv writes its byte-order mark; the mark decides whatever the caller passed.
      {"UTF-16", 0},
      {"UTF-16", 1252},
      {"WINDOWS-1252", 1252},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + " as " + std::to_string(c.codePage));
    const Testing::ProgramResult encoded =
        Testing::RunProgram({"iconv", "-f", "UTF-8", "-t", c.encoding, source}, false);
    ASSERT_EQ(encoded.status, 0);
    const std::string encodedPath = folder.Write("encoded.txt", encoded.output);
    // The expected text is iconv's own reading of the encoded bytes, not the source string, so
    // both decoders start from the same input.
    const Testing::ProgramResult decoded =
        Testing::RunProgram({"iconv", "-f", c.encoding, "-t", "UTF-8", encodedPath}, false);
    ASSERT_EQ(decoded.status, 0);
    ISmartPtr<CRichTextDocument> document = NewDocument();
    document->LoadText(StreamOf(encoded.output).Get(), c.codePage, ImportWrap);
    // Layout may break lines elsewhere than the source does; comparing words leaves only the
    // decoding to differ.
    EXPECT_EQ(Words(AllText(*document)), Words(decoded.output));
  }
}

TEST(RichTextDocument, StreamContainsTextJoinsLinesAndBlanks) {
  ISmartPtr<CRichTextDocument> document = NewDocument();
  ISmartPtr<IStream> stream = StreamOf("first line ends here\r\nand\t\tthe   second\nbegins");
  // The phrase crosses a CR LF, two tabs, three blanks and a line feed, and each run has to count
  // as one blank. The three calls share one stream that is not rewound here, so the last can
  // succeed only if the method reads from the start itself.
  EXPECT_TRUE(document->StreamContainsText(stream.Get(), u"here and the second begins", 65001, 0));
  // Flag 1 makes letter case count; with 0 the same phrase is found.
  EXPECT_FALSE(document->StreamContainsText(stream.Get(), u"HERE AND", 65001, 1));
  EXPECT_TRUE(document->StreamContainsText(stream.Get(), u"HERE AND", 65001, 0));
}

TEST(RichTextDocument, InfoNamesThumbnailsAndTheLogLine) {
  // The capture has to exist before the load that writes the log line.
  Testing::CLogCapture capture("tq-rtdoc-log", 5);
  ISmartPtr<CRichTextDocument> document = NewDocument();
  // The layout is set before the load because the text is divided into pages while it loads. Three
  // small pages result, each wider than high.
  document->SetPageLayout({20, 20, 20, 20, 300, 200}, -1);
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\n";
  document->LoadText(StreamOf(text).Get(), 65001, ImportWrap);
  ASSERT_EQ(document->GetPageCount(), 3u);
  // Where the log can't be captured only this check is left out; the rest of the test still runs.
  if (capture.Ok()) {
    const std::string lines = capture.Lines();
    EXPECT_TRUE(std::regex_search(lines, std::regex("TQ: XHTML pages: 0 *\\+ 3 *\n"))) << lines;
  }

  // An empty value for a name not yet set adds no entry, while setting a name twice keeps the
  // later value.
  document->SetInfo(u"Title", u"");
  EXPECT_EQ(document->GetPageProvider()->GetDocumentInfo().count(u"Title"), 0u);
  document->SetInfo(u"Title", u"One");
  document->SetInfo(u"Title", u"Two");
  EXPECT_EQ(document->GetPageProvider()->GetDocumentInfo().at(u"Title"), u"Two");

  struct Case {
    uint32_t size;
    uint32_t longest;
  };
  // The size asked for is held between 16 and 1024: 5000 comes down to 1024, 0 goes up to 16 and
  // 150 passes unchanged.
  for (const Case& c : {Case{5000, 1024}, Case{0, 16}, Case{150, 150}}) {
    SCOPED_TRACE(c.size);
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = document->CreateThumbnail(1, c.size);
    ASSERT_TRUE(bitmap);
    // The size applies to the longer side, and the tolerance of 1 allows for rounding to whole
    // pixels.
    EXPECT_NEAR(std::max(bitmap->GetWidth(), bitmap->GetHeight()), c.longest, 1);
  }
  // With three pages the last valid index is 2, so 3 is the first one out of range.
  EXPECT_EQ(ErrorOf([&] { document->CreateThumbnail(3, 64); }), ErrorOutOfRange);
}

TEST(RichTextDocument, RichTextBecomesOneContentOfTheGivenWidth) {
  ISmartPtr<CRichTextDocument> document = NewDocument();
  ISmartPtr<CXHTMLText> empty = CXHTMLText::Create();
  // A text without content gives a null result rather than an empty box or an error.
  EXPECT_FALSE(document->CreateRichTextContent(empty.Get(), 200, 0));

  ISmartPtr<CXHTMLText> text = CXHTMLText::Create();
  text->InsertText(0, u"Rich words in one box", nullptr);
  struct Case {
    double width;
    double pageWidth;
  };
  // Widths of 0 and 0.5 are too small to lay text out in and are replaced by 100000; 240 is taken
  // as given and comes back as the exact width of the page box.
  for (const Case& c : {Case{0, 100000}, Case{0.5, 100000}, Case{240, 240}}) {
    SCOPED_TRACE(c.width);
    ISmartPtr<Content::IRichContentEx> content =
        document->CreateRichTextContent(text.Get(), c.width, ImportWrap);
    ASSERT_TRUE(content);
    tq_rect box;
    content->GetPageBox(box);
    EXPECT_DOUBLE_EQ(box.width, c.pageWidth);
  }
}

}  // namespace
}  // namespace TQ::XHTML
