// Part names of XPS packages: resolution against folders, relative references, the pieces of a
// name, the format table, markup rewritten for the other format, and the names a hostile
// package may carry.

#include "engine/xps/part_names.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xps/attribute_readers.h"
#include "tests/common/engine_error.h"

namespace TQ::XPS {
namespace {

using Testing::ErrorOf;

// Checks the functions that resolve, split and relate part names, the table of format names, the
// rewriting of markup for the other format and the reading of hexadecimal bytes. Most tests run a
// table of inputs through one function and compare text; rejected names are tried through both the
// raising and the non-raising form. The tests share no state, and the markup test parses its page
// afresh for each format, since the conversion changes the tree in place.
std::string Narrow(const WString& text) { return Utf16ToUtf8(std::u16string_view(text)); }

TEST(ResolvePartName, FollowsFolderStepsAndTheRootClamp) {
  struct Case {
    const char* base;
    const char* relative;
    const char* expected;
  };
  // A base without a final slash still counts as a folder, and a null base as the root. Escapes
  // are decoded in the result: %31 becomes 1, and %C3%A9 becomes the two UTF-8 bytes of one
  // letter.
  const Case cases[] = {
      {"/Documents/1/Pages/", "../Resources/a.png", "/Documents/1/Resources/a.png"},
      {"/Documents/1/Pages/", "/Resources/a.png", "/Resources/a.png"},
      {"/Documents/1/Pages", "a.png", "/Documents/1/Pages/a.png"},
      {"/a/", "../../../x", "x"},  // above the root the result empties
      {"/Documents/1/", "Pages/./1.fpage", "/Documents/1/Pages/1.fpage"},
      {"/Documents/1/", "Pages/%31.fpage", "/Documents/1/Pages/1.fpage"},
      {"/Documents/1/", "Resources/%C3%A9t%C3%A9.png", "/Documents/1/Resources/\xC3\xA9t\xC3\xA9.png"},
      {"", "FixedDocSeq.fdseq", "/FixedDocSeq.fdseq"},
      {nullptr, "Documents/1/FixedDoc.fdoc", "/Documents/1/FixedDoc.fdoc"},
  };
  for (const Case& c : cases) {
    // A null base is replaced by a label because building a std::string from null is undefined.
    SCOPED_TRACE(std::string(c.base ? c.base : "(null)") + " + " + c.relative);
    EXPECT_EQ(std::string(ResolvePartName(c.base, c.relative).c_str()), c.expected);
  }
  EXPECT_EQ(Narrow(ResolvePartName(u"/Documents/1/Pages/", u"../Resources/\u00e9.png")),
            "/Documents/1/Resources/\xC3\xA9.png");
}

TEST(ResolvePartName, RefusesNamesOutsideThePackagingGrammar) {
  // The names cover escaped dots, backslashes, escaped separators and control characters, broken
  // escapes, empty segments, a trailing dot, names reserved by the packaging format in any case,
  // and references with a scheme or host. The base is a valid folder, so the refusal comes from
  // the name alone.
  const char* const hostile[] = {
      "%2e%2e/%2e%2e/etc/passwd",  // escaped steps are no steps
      "..",                        // a final ".." names no part
      "a/../../..",
      "Pages\\1.fpage",
      "Pages/..\\1.fpage",
      "Pages//1.fpage",
      "Pages/a%2Fb.fpage",
      "Pages/a%5cb.fpage",
      "Pages/a%0Ab.fpage",
      "Pages/bad%zz",
      "Pages/trailing%2",
      "Pages/",
      "Pages/1.",
      ".",
      "/[Content_Types].xml",
      "/[content_types].XML",
      "_rels/.rels",
      "Pages/_RELS/1.fpage.rels",
      "file:///etc/passwd",
      "http://127.0.0.1:9/a.png",
      "//127.0.0.1/share/a.png",
  };
  for (const char* name : hostile) {
    SCOPED_TRACE(name);
    // The output starts filled so that the check for empty shows a refusal clears it and no old
    // name is used by mistake.
    AString out = "stale";
    EXPECT_FALSE(TryResolvePartName("/Documents/1/", name, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(ErrorOf([&] { ResolvePartName("/Documents/1/", name); }), ErrorInvalidParam);
  }
  // The cast picks the narrow overload; a bare nullptr would fit the wide one just as well.
  EXPECT_EQ(ErrorOf([] { ResolvePartName("/a/", static_cast<const char*>(nullptr)); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([] { ResolvePartName(u"/a/", u""); }), ErrorInvalidParam);
  AString none;
  EXPECT_FALSE(TryResolvePartName("/a/", "", none));
}

TEST(MakeRelativeName, LeadsFromTheBasePartToTheTarget) {
  struct Case {
    const char16_t* base;
    const char16_t* target;
    const char* expected;
  };
  // The base is a part, so its last segment is dropped before counting. From
  // /Documents/1/Pages/1.fpage to /Resources/a.png no folder is shared, which takes three steps
  // up; a page in the same folder needs none.
  const Case cases[] = {
      {u"/Documents/1/Pages/1.fpage", u"/Documents/1/Resources/Images/a.png", "../Resources/Images/a.png"},
      {u"/Documents/1/Pages/1.fpage", u"/Resources/a.png", "../../../Resources/a.png"},
      {u"/Documents/1/Pages/1.fpage", u"/Documents/1/Pages/2.fpage", "2.fpage"},
      {u"/Documents/1/FixedDoc.fdoc", u"/Documents/2/FixedDoc.fdoc", "../2/FixedDoc.fdoc"},
      {u"/Documents/1/", u"/Documents/1/Pages/1.fpage", ""},  // a base that is a prefix gives nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(WString(c.target)));
    const WString relative = MakeRelativeName(c.base, c.target);
    EXPECT_EQ(Narrow(relative), c.expected);
    if (!relative.empty()) {
      // The reference leads back to the target from the base's folder.
      const WString base(c.base);
      // The base is cut after its last slash, because ResolvePartName expects a folder where
      // MakeRelativeName takes a part. The row with an empty result has no reference to follow and
      // is skipped.
      EXPECT_EQ(Narrow(ResolvePartName(base.substr(0, base.rfind(u'/') + 1).c_str(), relative.c_str())),
                Narrow(WString(c.target)));
    }
  }
}

TEST(PartNamePieces, SplitAtTheLastDotAndSlash) {
  struct Case {
    const char* name;
    const char* extension;
    const char* stripped;
    const char* file;
  };
  // Two results are easy to get wrong: a name without a dot gives an empty stripped name, not the
  // whole name, and a name without a slash gives an empty file name. Of several dots the last one
  // counts, so font.v2.odttf keeps font.v2.
  const Case cases[] = {
      {"/Documents/1/Pages/1.fpage", ".fpage", "/Documents/1/Pages/1", "1.fpage"},
      {"/Resources/font.v2.odttf", ".odttf", "/Resources/font.v2", "font.v2.odttf"},
      {"/Resources/noext", "", "", "noext"},
      {"plain.xml", ".xml", "plain", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::string(GetExtension(c.name).c_str()), c.extension);
    EXPECT_EQ(std::string(StripExtension(c.name).c_str()), c.stripped);
    EXPECT_EQ(std::string(GetFileName(c.name).c_str()), c.file);
  }
}

TEST(FormatNames, DifferOnlyInTheirBaseAndPairUp) {
  const std::string xps = "http://schemas.microsoft.com/xps/2005/06";
  const std::string oxps = "http://schemas.openxps.org/oxps/v1.0";
  const char* const tails[] = {"/fixedrepresentation",   "/signature-definitions", "/discard-control",
                               "/documentstructure",     "/printticket",           "/required-resource",
                               "/restricted-font",       "/storyfragments",        "",
                               "/resourcedictionary-key"};
  for (uint32_t row = 0; row < 10; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Narrow(WString(GetFormatName(row, FormatXPS))), xps + tails[row]);
    EXPECT_EQ(Narrow(WString(GetFormatName(row, FormatOpenXPS))), oxps + tails[row]);
    // These compare pointers, so both functions must return the very same table entry, not just
    // equal text.
    EXPECT_EQ(GetOtherFormatName(row, FormatXPS), GetFormatName(row, FormatOpenXPS));
    // A format number that is neither of the two is treated as not being XPS, so its other format
    // is XPS.
    EXPECT_EQ(GetOtherFormatName(row, 7), GetFormatName(row, FormatXPS));
  }
  EXPECT_EQ(Narrow(WString(GetFormatName(NameSignatureDefinitionsContentType, FormatXPS))),
            "application/xml");
  EXPECT_EQ(Narrow(WString(GetFormatName(NameSignatureDefinitionsContentType, FormatOpenXPS))),
            "application/vnd.ms-package.xps-signaturedefinitions+xml");
  // A row without an entry gives null, which callers have to expect before using the text.
  EXPECT_EQ(GetFormatName(11, FormatXPS), nullptr);
}

TEST(ConvertMarkupFormat, MakesResourceReferencesRelativeForOpenXpsOnly) {
  const char page[] =
      "<FixedPage xmlns='http://schemas.microsoft.com/xps/2005/06'>"
      "<Canvas xmlns:x='http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key'>"
      "<Path><Path.Fill><ImageBrush ImageSource='/Resources/a.png'/></Path.Fill></Path>"
      "<Glyphs FontUri='../../../Resources/f.ttf'/>"
      "<Canvas><Glyphs FontUri='/Resources/f.ttf'/></Canvas></Canvas></FixedPage>";
  struct Case {
    int32_t format;
    const char* image;
    const char* nestedFont;
    const char* keyNamespace;
  };
  // The page lies three folders deep, so /Resources/a.png becomes ../../../Resources/a.png for
  // OpenXPS. The input is already XPS, so the second row expects absolute references to stay as
  // they are.
  const Case cases[] = {
      {FormatOpenXPS, "../../../Resources/a.png", "../../../Resources/f.ttf",
       "http://schemas.openxps.org/oxps/v1.0/resourcedictionary-key"},
      {FormatXPS, "/Resources/a.png", "/Resources/f.ttf",
       "http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    XML::Document document;
    // The size of the array includes the terminating zero, which is no part of the markup.
    document.LoadFromText(page, sizeof(page) - 1);
    XML::Node* root = document.GetRoot();
    ConvertMarkupFormat(root, u"/Documents/1/Pages/1.fpage", c.format);
    XML::Node* canvas = root->GetFirstChild();
    // Steps from the canvas through Path and Path.Fill to the ImageBrush. The path depends on the
    // exact nesting of the text above, so a changed page needs changed steps.
    XML::Node* brush = canvas->GetFirstChild()->GetFirstChild()->GetFirstChild();
    XML::Node* relativeGlyphs = canvas->GetChild(1);
    XML::Node* nested = canvas->GetChild(2)->GetFirstChild();
    EXPECT_EQ(Narrow(WString(brush->GetAttribute(u"ImageSource"))), c.image);
    // A reference that is already relative stays the same in both formats.
    EXPECT_EQ(Narrow(WString(relativeGlyphs->GetAttribute(u"FontUri"))), "../../../Resources/f.ttf");
    EXPECT_EQ(Narrow(WString(nested->GetAttribute(u"FontUri"))), c.nestedFont);
    EXPECT_EQ(Narrow(WString(canvas->GetAttribute(u"xmlns:x"))), c.keyNamespace);
    EXPECT_EQ(canvas->GetChild(2)->GetAttribute(u"xmlns:x"), nullptr);  // only where it was declared
  }
}

TEST(ParseHexBytes, ReadsPairsSkippingHyphensAndRefusesABrokenPair) {
  struct Case {
    const char* text;
    size_t capacity;
    size_t count;
    const char* bytes;  // as hexadecimal text
    size_t consumed;
  };
  // The count is of bytes stored, while consumed is how far the cursor moved, skipped characters
  // included: in the first row 2 blanks, 8 digits, a hyphen and 4 digits make 15. Reading also
  // stops when the buffer is full, as with 4 of 5 bytes, and at a character that starts no pair.
  const Case cases[] = {
      {"  00112233-4455", 16, 6, "001122334455", 15},
      {"B03DA54C-EE87-4E3A-A8E2-0F7C3E4B1D9A", 16, 16, "b03da54cee874e3aa8e20f7c3e4b1d9a", 36},
      {"ff8", 4, 1, "ff", 2},  // a lone last digit is left
      {"aabbccddee", 4, 4, "aabbccdd", 8},
      {"xyz", 4, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t bytes[16] = {};
    const char* cursor = c.text;
    const size_t count =
        ParseHexBytes(cursor, c.text + std::char_traits<char>::length(c.text), bytes, c.capacity);
    // The loop below reads bytes up to this count, so a wrong count has to end the test here.
    ASSERT_EQ(count, c.count);
    std::string hex;
    for (size_t i = 0; i < count; ++i) {
      static const char digits[] = "0123456789abcdef";
      hex += digits[bytes[i] >> 4];
      hex += digits[bytes[i] & 15];
    }
    EXPECT_EQ(hex, c.bytes);
    EXPECT_EQ(static_cast<size_t>(cursor - c.text), c.consumed);
  }
  const std::u16string wide = u"#4g";
  const char16_t* cursor = wide.data() + 1;
  uint8_t bytes[4];
  // The digit 4 followed by g is a broken pair and raises an error. That differs from "ff8" above,
  // where the text ends after one digit and the digit is left unread.
  EXPECT_EQ(ErrorOf([&] { ParseHexBytes(cursor, wide.data() + wide.size(), bytes, 4); }), ErrorInvalidFormat);
}

}  // namespace
}  // namespace TQ::XPS
