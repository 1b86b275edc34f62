// The rich text accessor over annotation and field dictionaries: rich contents as strings and
// streams, inheritance along Parent (ending on loops), quadding, the plain text and default
// appearance, and rich contents that expand without bound.

#include "engine/pdf/annotations/appearance/rich_text.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

// A missing string reads as "(null)", which keeps it apart from one that is present but empty.
std::u16string Text(const ISmartPtr<IStr>& text) {
  return text ? std::u16string(text->GetText()) : u"(null)";
}

// Builds the body of a stream object. Length is taken from the data, so packed bytes with zeros in
// them work too; further entries, such as a filter, go into the same dictionary.
std::string Stream(const std::string& data, const std::string& entries = "") {
  return "<< /Length " + std::to_string(data.size()) + " " + entries + " >>\nstream\n" + data + "\nendstream";
}

// Covers the read path for both storage forms and both encodings, then the setters. Objects 4 and
// 5 are the annotations and object 6 is the stream that the first one refers to.
TEST(RichText, RichContentsReadTheSameFromAStreamAndAString) {
  // The literal is split before the "e" because a hex escape takes in as many hex digits as
  // follow: "\x9Fe" would be read as one escape.
  const std::string xhtml =
      "<body><p>Gr\xC3\xBC\xC3\x9F"
      "e</p></body>";
  // The same text as UTF-16BE with its byte-order mark.
  std::string utf16 = "\xFE\xFF";
  for (char16_t c : std::u16string(u"<body><p>Gr\u00fc\u00dfe</p></body>")) {
    utf16 += static_cast<char>(c >> 8);
    utf16 += static_cast<char>(c & 0xFF);
  }
  std::string hex;
  // The unsigned type matters: a signed 0xFE would widen to FFFFFFFE, and the three-byte buffer
  // would keep "FF".
  for (unsigned char c : utf16) {
    char digits[3];
    snprintf(digits, sizeof digits, "%02X", c);
    hex += digits;
  }
  CAnnotDoc doc(
      AnnotFile({"<< /Subtype /FreeText /RC 6 0 R /Contents (plain) /DS (font: 12pt) /DA (/Helv 0 Tf 0 g) >>",
                 "<< /Subtype /FreeText /RC <" + hex + "> >>", Stream(xhtml)},
                {4, 5}));
  CRichText* fromStream = GetMarkupOperations(CreateAnnotObject(doc.Annot(0), 0))->GetRichText();
  CRichText* fromString = GetMarkupOperations(CreateAnnotObject(doc.Annot(1), 0))->GetRichText();
  ASSERT_TRUE(fromStream && fromString);
  // Asking for the same annotation again gives the same accessor, not a second one over the same
  // dictionary.
  EXPECT_EQ(fromStream, GetMarkupOperations(CreateAnnotObject(doc.Annot(0), 0))->GetRichText());
  EXPECT_EQ(Text(fromStream->GetRichContents()), u"<body><p>Gr\u00fc\u00dfe</p></body>");
  EXPECT_EQ(Text(fromString->GetRichContents()), Text(fromStream->GetRichContents()));
  EXPECT_EQ(Text(fromStream->GetPlainText()), u"plain");
  EXPECT_EQ(Text(fromStream->GetDefaultStyle()), u"font: 12pt");
  EXPECT_EQ(Text(fromStream->GetDefaultAppearanceText()), u"/Helv 0 Tf 0 g");
  EXPECT_EQ(Text(fromString->GetPlainText()), u"(null)");

  fromStream->SetRichContents(u"<p>\u20ac</p>");
  EXPECT_EQ(Text(fromStream->GetRichContents()), u"<p>\u20ac</p>");
  // An empty string removes RC instead of storing an empty one, and null does the same for DS
  // below.
  fromStream->SetRichContents(u"");
  EXPECT_EQ(Syntax(doc.Annot(0), "RC"), "(none)");
  fromStream->SetDefaultStyle(nullptr);
  EXPECT_EQ(Syntax(doc.Annot(0), "DS"), "(none)");
}

// Object 5 inherits from object 4, while objects 6 and 7 name each other as parent. Reads climb
// the chain; writes stay on the dictionary the accessor was made for.
TEST(RichText, FieldsInheritAlongParentAndLoopsEndTheWalk) {
  CAnnotDoc doc(AnnotFile({"<< /RV (parent rich) /Q 2 >>", "<< /Parent 4 0 R /Q /Centre /V (value) >>",
                           "<< /Parent 7 0 R >>", "<< /Parent 6 0 R >>"},
                          {}));
  auto* parent = static_cast<IDictionary*>(doc.Object(4));
  auto* child = static_cast<IDictionary*>(doc.Object(5));
  CRichText field(child, true);
  EXPECT_EQ(Text(field.GetRichContents()), u"parent rich");
  // The child's own Q is a name, not a number, so it is passed over and the parent's 2 is used.
  EXPECT_EQ(field.GetQuadding(), 2u);
  EXPECT_EQ(Text(field.GetPlainText()), u"value");
  field.SetRichContents(u"child rich");
  EXPECT_EQ(Syntax(child, "RV"), "(child rich)");
  EXPECT_EQ(Syntax(parent, "RV"), "(parent rich)");

  CRichText looping(static_cast<IDictionary*>(doc.Object(6)), true);
  EXPECT_EQ(Text(looping.GetRichContents()), u"(null)");
  // A loop without any value ends in the defaults: null for text and 0 for quadding.
  EXPECT_EQ(looping.GetQuadding(), 0u);
  EXPECT_EQ(FindInheritedValue(static_cast<IDictionary*>(doc.Object(6)), "RV"), nullptr);

  // An unchanged quadding writes nothing: the stored object stays.
  INumeric* q = parent->GetNumeric("Q");
  // Comparing the object pointers shows that no new number was made, which comparing the values
  // could not tell.
  CRichText(parent, true).SetQuadding(2);
  EXPECT_EQ(parent->GetNumeric("Q"), q);
  CRichText(parent, true).SetQuadding(1);
  EXPECT_EQ(Syntax(parent, "Q"), "1");
}

// Rich contents compressed 1000 to 1 into 100 MB are refused once they pass the limit, quickly
// and without holding the expansion.
TEST(RichText, ACompressedBombIsRefusedWithinBoundedMemory) {
  std::string zeros(100u << 20, ' ');
  // compress2 takes the buffer's capacity in size and returns the packed length there, so the
  // string is cut to that length afterwards.
  uLongf size = compressBound(static_cast<uLong>(zeros.size()));
  std::string packed(size, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                      reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uLong>(zeros.size()), 9),
            Z_OK);
  packed.resize(size);
  zeros.clear();
  zeros.shrink_to_fit();
  CAnnotDoc doc(
      AnnotFile({"<< /Subtype /FreeText /RC 5 0 R >>", Stream(packed, "/Filter /FlateDecode")}, {4}));
  CRichText* text = GetMarkupOperations(CreateAnnotObject(doc.Annot(0), 0))->GetRichText();
  EngineErrorCode code = 0;
  // ErrorOf runs inside the measured call, so the error is caught there and the peak is still
  // returned. The bound of 64 MiB lies well below the 100 MiB that a full expansion would need.
  const int64_t peak = Testing::HeapPeak::Of([&] { code = ErrorOf([&] { text->GetRichContents(); }); });
  EXPECT_EQ(code, ErrorInvalidFormat);
  EXPECT_LT(peak, 64 << 20);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
