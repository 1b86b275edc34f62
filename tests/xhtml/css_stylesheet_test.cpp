/*
 * Checks what CStylesheet makes of style text, of a bare declaration list and of a byte stream,
 * each through its own factory. Most tests run a table of cases in a loop, with SCOPED_TRACE
 * naming the row so that a failure points at its input. A sheet is held by a smart pointer for the
 * length of one case, and its rules, selectors and declarations are read through raw pointers in
 * that time. Reading past the last rule or import is expected to give null.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/xhtml/css/stylesheet.h"

namespace TQ::CSS {
namespace {

// A null sheet is allowed: the pointer then tests false, which the cases for rejected input rely
// on.
ISmartPtr<CStylesheet> Adopt(CStylesheet* sheet) { return ISmartPtr<CStylesheet>::Adopt(sheet); }

// The size is passed along, so the zero bytes of UTF-16 text get through. Writing leaves the
// position at the end, hence the rewind before a reader gets the stream.
ISmartPtr<IStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

// Needs a rule with a declaration in it, as neither pointer is checked; the caller asserts the
// rule count first.
std::string FirstValueText(CStylesheet* sheet) {
  const CssRule* rule = sheet->GetRule(0);
  return std::string(DeclarationText(GetRuleDeclarations(rule)->At(0)).c_str());
}

TEST(CssStylesheet, ParsesTextAfterTheFirstStyleTag) {
  struct Case {
    const char* text;
    uint32_t rules;
    const char* firstSelector;
  };
  const Case cases[] = {
      {"", 0, nullptr},
      {"<STYLE type='text/css'>\r\n  p {color:red}</STYLE>", 1, "p"},
      {"<html><style>\n a {x:y} b {x:y}</style>", 2, "a"},
      {"<style type=\"text/css\">q{x:y}", 1, "q"},
      // A style tag with other attributes does not match, so its text is parsed as it stands.
      {"<style media=screen>p {x:y}</style>", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ISmartPtr<CStylesheet> sheet = Adopt(CStylesheet::FromText(c.text));
    // Empty text still gives a sheet, one without rules, while FromDeclarations and FromStream
    // give null for empty input.
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->GetRuleCount(), c.rules);
    EXPECT_EQ(sheet->GetDeclarations(), nullptr);
    if (c.firstSelector) EXPECT_EQ(SelectorToText(GetSelector(sheet->GetRule(0), 0)), c.firstSelector);
    // Indexes start at 0, so the count itself is the first one past the end.
    EXPECT_EQ(sheet->GetRule(c.rules), nullptr);
  }
}

TEST(CssStylesheet, ReadsDeclarationListsAndTheirTexts) {
  struct Case {
    const char* style;
    const char* text;  // of the first declaration; null when none
    bool supported;
  };
  // The expected texts are rebuilt from the parsed values and differ from the input: "!important"
  // and the quotes in url() go, and "12px/1.5" gains a blank. With the unit vw, "2em 3vw" keeps
  // just "2em" and counts as unsupported.
  const Case cases[] = {
      {"color: red !important", "red", true},
      {"font-family: Times New Roman, serif", "Times New Roman, serif", true},
      {"border: 1px solid red", "1px solid red", true},
      {"color: rgb(255, 0, 0)", "rgb(255,0,0)", true},
      {"background: url(\"a b.png\") #FFF", "url(a b.png) #FFF", true},
      {"margin: 2em 3px", "2em 3px", true},
      {"margin: 2em 3vw", "2em", false},
      {"font: 12px/1.5 serif", "12px/ 1.5 serif", true},
      {"", nullptr, false},
      {"no colon", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const ISmartPtr<CStylesheet> sheet = Adopt(CStylesheet::FromDeclarations(c.style));
    if (!c.text) {
      EXPECT_FALSE(sheet);
      continue;
    }
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->GetRuleCount(), 0u);
    const CssDeclaration* declaration = sheet->GetDeclarations()->At(0);
    EXPECT_EQ(std::string(DeclarationText(declaration).c_str()), c.text);
    EXPECT_EQ(AreValuesSupported(declaration), c.supported);
  }
}

TEST(CssStylesheet, OffersImportHrefs) {
  const ISmartPtr<CStylesheet> sheet =
      Adopt(CStylesheet::FromText("@import 'a.css'; @import url(b.css) print; p{x:y}"));
  ASSERT_EQ(sheet->GetImportCount(), 2u);
  EXPECT_STREQ(sheet->GetImportHref(0), "a.css");
  EXPECT_STREQ(sheet->GetImportHref(1), "b.css");
  EXPECT_EQ(sheet->GetImportHref(2), nullptr);
  // Imports count as rules too: two of them and the p rule make three.
  EXPECT_EQ(sheet->GetRuleCount(), 3u);
}

TEST(CssStylesheet, ReadsMarkedStreamsAsUtf8) {
  // A byte-order mark, whichever it is, leaves the text intact: "→ ж" in a string value.
  const std::string rule = "p { content: \"\xE2\x86\x92 \xD0\xB6\" }";
  std::string utf16le = "\xFF\xFE";
  std::string utf16be = "\xFE\xFF";
  // Braces make a string of two characters, 'p' giving 70 00 or 00 70. Parentheses would mean a
  // count and a fill character.
  for (unsigned char c : std::string("p { content: \""))
    utf16le += std::string{static_cast<char>(c), 0}, utf16be += std::string{0, static_cast<char>(c)};
  // The length of 6 is needed because a literal would end at its first zero byte. U+2192 is 92 21
  // in little endian and 21 92 in big endian.
  utf16le += std::string("\x92\x21\x20\x00\x36\x04", 6),
      utf16be += std::string("\x21\x92\x00\x20\x04\x36", 6);
  for (unsigned char c : std::string("\" }"))
    utf16le += std::string{static_cast<char>(c), 0}, utf16be += std::string{0, static_cast<char>(c)};
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"plain", rule}, {"utf-8 mark", "\xEF\xBB\xBF" + rule}, {"utf-16le", utf16le}, {"utf-16be", utf16be}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream lives until the end of the whole expression, so the raw pointer holds
    // while the sheet is read.
    const ISmartPtr<CStylesheet> sheet = Adopt(CStylesheet::FromStream(StreamOf(c.bytes).Get()));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->GetRuleCount(), 1u);
    EXPECT_EQ(FirstValueText(sheet.Get()), "\"\xE2\x86\x92 \xD0\xB6\"");
  }
  EXPECT_FALSE(CStylesheet::FromStream(StreamOf("").Get()));
}

}  // namespace
}  // namespace TQ::CSS
