/*
 * Exercises the rich text model: editing by character position, loading and saving XHTML,
 * splitting lines into runs, plain text streams and automatic text. Text is one sequence in which
 * a carriage return is the line break, with a style object for each character. Loading and saving
 * pass through an accessor holding two strings, the XHTML contents and the default style, so a
 * saved text can be loaded again from the same accessor. Failing calls are checked by their error
 * codes, and the tests show that the text stays usable afterwards.
 */
#include "engine/xhtml/richtext/xhtml_text.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xhtml/richtext/xhtml_text_style.h"
#include "tests/common/engine_error.h"

namespace TQ::XHTML {
namespace {

using Testing::ErrorOf;

std::string Narrow(std::u16string_view text) { return Utf16ToUtf8<std::string>(text); }

WString Wide(const std::string& text) {
  return GetRefStringText(CRefString::CreateFromNarrow(text.c_str(), 65001).Get());
}

// Shows each line break as a bar, so expected texts read on one line; an empty text, for which
// GetText gives null, becomes an empty string.
std::string TextOf(CXHTMLText* text) {
  ISmartPtr<IStr> all = text->GetText();
  std::string out = all ? Narrow(all->GetView()) : "";
  for (char& c : out)
    if (c == '\r') c = '|';
  return out;
}

// Keeps both strings in memory, so that what SaveRichText stores can be handed to LoadRichText
// unchanged.
class CAccessor final : public IRichTextAccessor {
 public:
  ISmartPtr<IStr> GetRichContents() override { return Get(rc); }
  void SetRichContents(const char16_t* text) override { Set(rc, text); }
  ISmartPtr<IStr> GetDefaultStyle() override { return Get(ds); }
  void SetDefaultStyle(const char16_t* text) override { Set(ds, text); }

  // Empty strings are given out as null, so a text without a default style is loaded with none
  // rather than with an empty one.
  static ISmartPtr<IStr> Get(const WString& value) {
    return value.empty() ? nullptr : CRefString::CreateFromWide(value);
  }
  static void Set(WString& value, const char16_t* text) { value = text ? text : u""; }

  WString rc, ds;
};

ISmartPtr<CXHTMLText> Loaded(const std::string& xhtml, const std::string& ds = "") {
  ISmartPtr<CXHTMLText> text = CXHTMLText::Create();
  CAccessor accessor;
  accessor.rc = Wide(xhtml);
  accessor.ds = Wide(ds);
  text->LoadRichText(&accessor);
  return text;
}

std::string Css(IRichTextStyle* style, uint32_t mask) {
  WString css;
  // The cast is unchecked: the style must really be an IRichTextStyleEx.
  static_cast<IRichTextStyleEx*>(style)->ToCss(css, mask);
  return Narrow(css);
}

TEST(XHTMLText, InsertsWithSingleLineBreaksAndNeighbouringStyles) {
  ISmartPtr<CXHTMLText> text = CXHTMLText::Create();
  // The pair of carriage return and line feed becomes one break, and so does the lone line feed.
  text->InsertText(0, u"a\r\nb\nc", nullptr);
  EXPECT_EQ(TextOf(text.Get()), "a|b|c");
  ISmartPtr<IRichTextStyleEx> red = text->GetCurrentStyle()->Clone();
  red->SetUnderline(true);
  // In "a|b|c" position 4 is the "c", the last character.
  text->SetStyle(4, 1, red.Get());
  text->InsertText(5, u"de", nullptr);  // takes the style before it
  text->InsertText(0, u">", nullptr);   // at the start: the first character's style
  EXPECT_EQ(TextOf(text.Get()), ">a|b|cde");
  // Pointers are compared: inserted characters share the style object of their neighbour instead
  // of getting an equal copy. In ">a|b|cde" position 7 is the "e", inserted after the styled "c".
  EXPECT_EQ(text->GetStyleAt(7), red.Get());
  EXPECT_NE(text->GetStyleAt(0), red.Get());
  EXPECT_EQ(text->GetDefaultStyle(), text->GetStyleAt(0));

  text->Delete(0, text->GetLength());
  EXPECT_EQ(text->GetText(), nullptr);
  text->InsertLineBreak(0);  // the emptied text keeps its last character's style
  EXPECT_EQ(text->GetStyleAt(0), red.Get());

  // The text is now a single line break of length 1, so 1 is already past the end for reading and
  // styling, while inserting at 1 would still be allowed; that is why the insert case uses 2.
  const struct {
    const char* what;
    std::function<void()> action;
    EngineErrorCode code;
  } errors[] = {
      {"empty insert", [&] { text->InsertText(0, u"", nullptr); }, ErrorInvalidParam},
      {"insert past the end", [&] { text->InsertText(2, u"x", nullptr); }, ErrorOutOfRange},
      {"style past the end", [&] { text->GetStyleAt(1); }, ErrorOutOfRange},
      {"no style", [&] { text->SetStyle(0, 1, nullptr); }, ErrorInvalidParam},
      {"zero count", [&] { text->Delete(0, 0); }, ErrorInvalidParam},
      {"range past the end", [&] { text->Delete(0, 2); }, ErrorOutOfRange},
      {"negative start", [&] { text->SetStyle(-1, 1, red.Get()); }, ErrorOutOfRange},
      {"char past the end", [&] { text->GetCharAt(1); }, ErrorOutOfRange},
  };
  for (const auto& e : errors) EXPECT_EQ(ErrorOf(e.action), e.code) << e.what;
  // None of the refused calls may have changed the text.
  EXPECT_EQ(text->GetLength(), 1);
}

TEST(XHTMLText, ReadsTheElementsOfRichText) {
  // A break stands between paragraphs, not after the last. An empty first paragraph still counts,
  // giving "|q", but the self-closed one between "b" and "c" adds no extra line. Text inside a br
  // element is dropped.
  struct Case {
    const char* xhtml;
    const char* text;
  } cases[] = {
      {"<body><p>one</p><p>two</p></body>", "one|two"},
      {"<body><p>a<br/>b</p><p/><p>c</p></body>", "a|b|c"},
      {"<body>x<span>y<i>z</i></span>\n</body>", "xyz"},
      {"<body><p></p><p>q</p></body>", "|q"},
      {"<body><br>ignored</br>q</body>", "|q"},
      {"<body xmlns=\"http://www.w3.org/1999/xhtml\"><p>Gr\xc3\xbc\xc3\x9f"
       "e &amp; &#x20AC;</p></body>",
       "Grüße & €"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xhtml);
    EXPECT_EQ(TextOf(Loaded(c.xhtml).Get()), c.text);
  }
}

TEST(XHTMLText, ElementsGiveTheirStylesToTheirText) {
  ISmartPtr<CXHTMLText> text = Loaded(
      "<body style=\"font-size:20pt\"><b style=\"color:#ff0000\">B</b><i>I</i>"
      "<span style=\"font-weight:bold;text-decoration:line-through\"><b>C</b></span></body>",
      "font-family:Arial;color:#0000ff");
  ASSERT_EQ(TextOf(text.Get()), "BIC");
  // The 20pt comes from the body's style and Arial from the default style, while the colour stays
  // blue: the style attribute on the b element itself is not applied, only the boldness of the
  // element.
  IRichTextStyle* b = text->GetStyleAt(0);
  EXPECT_DOUBLE_EQ(b->GetFontSize(), 20);
  EXPECT_EQ(b->GetWeight(), 700);
  EXPECT_EQ(Css(b, RichStyleColor | RichStyleFamily), "font-family:'Arial';color:#0000ff;");
  EXPECT_TRUE(text->GetStyleAt(1)->IsItalic());
  // The bold of the preceding b element has ended, so the italic text is back at normal weight.
  EXPECT_EQ(text->GetStyleAt(1)->GetWeight(), 400);
  // A b inside bold text keeps its parent's style object.
  EXPECT_TRUE(text->GetStyleAt(2)->IsStrikethrough());
}

TEST(XHTMLText, WritesOneSpanPerStyleRunWithOnlyTheDifferences) {
  ISmartPtr<CXHTMLText> text = CXHTMLText::Create();
  text->InsertText(0, u"ab\rc", nullptr);
  ISmartPtr<IRichTextStyleEx> big = text->GetCurrentStyle()->Clone();
  big->SetFontSize(20);
  // The text is "ab|c": position 1 is "b", 2 the break and 3 "c". The break keeps the old style,
  // so it parts two runs of the big one.
  text->SetStyle(1, 1, big.Get());
  text->SetStyle(3, 1, big.Get());
  XML::Document document;
  WString defaultStyle;
  text->SaveXhtml(document, defaultStyle);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  document.Save(stream.Get(), false, false);
  std::string saved(stream->GetSize(), '\0');
  // Saving leaves the stream at its end, so it has to be rewound before reading.
  stream->Rewind();
  stream->Read(saved.data(), static_cast<uint32_t>(saved.size()));
  EXPECT_EQ(Narrow(defaultStyle), "font-family:'Helvetica';font-size:12.0pt;");
  // "a" matches the default style and gets a bare span; the other two carry just the size, the one
  // property that differs.
  EXPECT_NE(saved.find("<span>a</span><span style=\"font-size:20.0pt;\">b</span><br/>"
                       "<span style=\"font-size:20.0pt;\">c</span></body>"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("xfa:APIVersion=\"Acrobat:17.12.0\""), std::string::npos);

  // Read back, the text and the styles are the same.
  CAccessor accessor;
  text->SaveRichText(&accessor);
  ISmartPtr<CXHTMLText> again = CXHTMLText::Create();
  again->LoadRichText(&accessor);
  ASSERT_EQ(TextOf(again.Get()), "ab|c");
  // Position 2 is skipped: the break is written as a bare br element, which carries no style to
  // compare.
  for (int32_t i : {0, 1, 3}) EXPECT_EQ(again->GetStyleAt(i)->Compare(text->GetStyleAt(i)), 0u) << i;
}

TEST(XHTMLText, LinesComeAsRunsOfOneStyle) {
  ISmartPtr<CXHTMLText> text = CXHTMLText::Create();
  // Positions: x 0, tab 1, y 2, breaks 3 and 4, no-break space 5, euro sign 6 and the Chinese
  // character 7.
  text->InsertText(0, u"x\ty\r\r\u00a0\u20ac\u4e00", nullptr);
  tq_vector<RichTextRun> runs;
  int32_t position = 0;
  text->GetLineRuns(position, runs);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Narrow(runs[0].text), "x    y");
  EXPECT_TRUE(runs[0].winAnsi);
  // The position moves past the line's break, from 0 to 4, so repeated calls walk through the
  // text.
  EXPECT_EQ(position, 4);
  text->GetLineRuns(position, runs);
  // The vector is refilled on each call, not added to.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Narrow(runs[0].text), " ");  // an empty line
  text->GetLineRuns(position, runs);
  EXPECT_EQ(Narrow(runs[0].text), " \u20ac\u4e00");
  // The euro sign exists in Windows-1252; it is the Chinese character that rules the encoding out.
  EXPECT_FALSE(runs[0].winAnsi);
  EXPECT_EQ(position, text->GetLength());

  ISmartPtr<IStream> plain(CMemoryStream::Create());
  // 14 bytes: a byte order mark of 3, "one" 3, the line end 2, the accented letter 2, the tab 1
  // and "two" 3.
  plain->Write("\xEF\xBB\xBFone\r\n\xC3\xA9\ttwo", 14);
  plain->Rewind();
  text->LoadFromStream(plain.Get(), false, 65001);
  EXPECT_FALSE(text->IsRich());
  // Text loaded as plain can be read line by line but not edited.
  EXPECT_EQ(ErrorOf([&] { text->InsertText(0, u"x", nullptr); }), ErrorInvalidUse);
  position = 0;
  WString line;
  EXPECT_TRUE(text->ReadPlainLine(position, line));
  // The byte order mark is not part of the first line.
  EXPECT_EQ(Narrow(line), "one");
  // Starts on the accented letter, so carriage return and line feed were passed as one break, and
  // the tab again becomes four spaces.
  text->GetLineRuns(position, runs);
  EXPECT_EQ(Narrow(runs[0].text), "\u00e9    two");
}

// Puts the page number, counted from 1, in place of the first "#". The number is one character
// made from '1' plus the index, so index 4 gives "5" and the digits last up to index 8. A pattern
// without "#" is declined, which leaves the text empty.
class CPageSource final : public Content::IAutoText {
 public:
  bool ExpandAutoText(Content::IAutoTextMacro* macro) override {
    const std::u16string pattern = macro->GetPattern();
    if (pattern.find(u'#') == std::u16string::npos) return false;
    std::u16string result = pattern;
    result.replace(result.find(u'#'), 1,
                   std::u16string(1, static_cast<char16_t>(u'1' + macro->GetPageIndex())));
    macro->SetResult(result.c_str());
    return true;
  }
};

TEST(XHTMLText, AutoTextExpandsItsPatternAndSavesAPlaceholder) {
  ISmartPtr<CXHTMLText> text = CXHTMLText::Create();
  // A pattern needs a source first; the same error comes back at the end, once the source is taken
  // away.
  EXPECT_EQ(ErrorOf([&] { text->SetPattern(u"Page #"); }), ErrorInvalidUse);
  CPageSource source;
  text->InsertText(0, u"old", nullptr);
  text->SetAutoTextSource(&source);
  EXPECT_EQ(text->GetLength(), 0);
  EXPECT_FALSE(text->IsAutoText());
  text->SetPattern(u"Page #");
  text->SetAlign(3);
  EXPECT_EQ(TextOf(text.Get()), "Page 1");
  text->UpdateAutoText(4, 0);
  EXPECT_EQ(TextOf(text.Get()), "Page 5");
  // Expanding again replaces the text, but the alignment set on it must survive.
  EXPECT_EQ(text->GetAlign(), 3);
  XML::Document document;
  WString defaultStyle;
  text->SaveXhtml(document, defaultStyle);
  EXPECT_EQ(Narrow(defaultStyle).find("text-align"), std::string::npos);
  // What is saved is the placeholder "!", not the "Page 5" on show, since the expansion belongs to
  // one page.
  EXPECT_EQ(Narrow(document.GetRoot()->GetFirstChild()->GetFirstChild()->GetText()), "!");
  text->SetPattern(u"no placeholder");
  EXPECT_EQ(text->GetLength(), 0);
  text->SetAutoTextSource(nullptr);
  EXPECT_EQ(ErrorOf([&] { text->GetPattern(); }), ErrorInvalidUse);
}

TEST(XHTMLText, HostileXhtmlEndsCleanly) {
  // A billion laughs, an external entity and deep nesting: a clean error or a bounded result.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"lol\">";
  // Each level repeats the one below ten times, so l9 stands for a thousand million copies of
  // "lol", some 3,000,000,000 characters if expanded in full.
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><body>&l9;</body>";
  const std::string external = "<!DOCTYPE body [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><body>&e;x</body>";
  std::string deep;
  // The spans are never closed, so the input is both malformed and 200000 levels deep; a reader
  // that recursed for each level could exhaust its stack.
  for (int i = 0; i < 200000; ++i) deep += "<span>";
  deep += "z";
  for (const std::string& xhtml : {laughs, external, deep}) {
    SCOPED_TRACE(xhtml.substr(0, 40));
    ISmartPtr<CXHTMLText> text = CXHTMLText::Create();
    CAccessor accessor;
    accessor.rc = Wide(xhtml);
    const EngineErrorCode code = ErrorOf([&] { text->LoadRichText(&accessor); });
    // Zero means the load succeeded; either outcome is accepted, as long as the text stays below
    // the limit checked next.
    EXPECT_TRUE(code == 0 || code == ErrorInvalidFormat) << code;
    EXPECT_LT(text->GetLength(), 100000);
    // Lines of the file named by the external entity commonly start with "root:", so finding it
    // would mean the file had been read.
    EXPECT_EQ(TextOf(text.Get()).find("root:"), std::string::npos);
  }
}

}  // namespace
}  // namespace TQ::XHTML
