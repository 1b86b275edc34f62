/*
 * Converts single annotations with ConvertToPDFA and checks what remains in their dictionaries and
 * which codes were reported. Convert builds a one-page document around the annotation's text, runs
 * the conversion with a recording sink, and reads F, CA, AP and C back as PDF syntax, so a table
 * row is a comparison of plain strings. The conversion edits the dictionary in place, so results
 * are read from the document, not from the annotation object. The action test looks at A and AA
 * itself and passes no sink.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

// Records the codes the conversion reports.
class CReports final : public IStatusPDFA {
 public:
  bool OnMessage(IMessagePDFA* message) override {
    codes.push_back(message->GetCode());
    return true;
  }
  // Kept in order of arrival with duplicates, so a code reported twice fails against a list that
  // names it once.
  std::vector<int32_t> codes;
};

// Length counts the bytes of the content alone, without the newlines after "stream" and before
// "endstream": "0 0 m 5 5 l S" gives 13.
std::string Form(const std::string& content) {
  return "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length " + std::to_string(content.size()) +
         " >>\nstream\n" + content + "\nendstream";
}

struct Converted {
  std::string flags, opacity, ap, colour;
  std::vector<int32_t> codes;
};

Converted Convert(const std::string& annotation, int32_t level) {
  // AnnotFile numbers its objects from 4: the annotation is 4 and the two forms are 5 and 6, the
  // targets of "5 0 R" and "6 0 R" in the cases.
  CAnnotDoc doc(AnnotFile({annotation, Form("0 0 m 5 5 l S"), Form("0 0 5 5 re f")}, {4}));
  CReports reports;
  CConvert2PDFAContext context(level, 0, &reports);
  IAnnot* annot = CreateAnnotObject(doc.Annot(0), 0);
  GetAnnotEx(annot)->ConvertToPDFA(&context);
  IDictionary* d = doc.Annot(0);
  // Strings and codes are copies, so they outlive doc, which goes on return.
  return {Syntax(d, "F"), Syntax(d, "CA"), Syntax(d, "AP"), Syntax(d, "C"), reports.codes};
}

TEST(AnnotPDFA, FlagsOpacityAppearancesAndColoursConvertByLevel) {
  struct Case {
    const char* name;
    std::string annotation;
    int32_t level;
    Converted expected;
  };
  // F is a bit set in which 2 is Hidden and 4 is Print. Level 0x1B turns 6 into 4 by dropping
  // Hidden; level 0x44 turns 2 into 6, adding Print and keeping Hidden. An empty code list demands
  // that nothing is reported.
  const std::vector<Case> cases = {
      {"print added", "<< /Subtype /Link /F 0 >>", 0x2B, {"4", "(none)", "(none)", "(none)", {0x2017}}},
      {"hidden dropped", "<< /Subtype /Link /F 6 >>", 0x1B, {"4", "(none)", "(none)", "(none)", {0x2017}}},
      {"other level", "<< /Subtype /Link /F 2 >>", 0x44, {"6", "(none)", "(none)", "(none)", {0x2017}}},
      {"unchanged", "<< /Subtype /Link /F 4 >>", 0x2B, {"4", "(none)", "(none)", "(none)", {}}},
      {"CA kept for 2", "<< /Subtype /Square /F 4 /CA 0.5 >>", 0x2B, {"4", ".5", "(none)", "(none)", {}}},
      {"CA removed for 1",
       "<< /Subtype /Square /F 4 /CA 0.5 >>",
       0x1A,
       {"4", "(none)", "(none)", "(none)", {0x2016}}},
      {"N and D reduced",
       "<< /Subtype /Square /F 4 /AP << /N 5 0 R /D 6 0 R >> >>",
       0x2B,
       {"4", "(none)", "<</N 5 0 R>>", "(none)", {0x200A}}},
      {"only N kept",
       "<< /Subtype /Square /F 4 /AP << /N 5 0 R >> >>",
       0x2B,
       {"4", "(none)", "<</N 5 0 R>>", "(none)", {}}},
      // A state dictionary becomes the stream AS selects.
      {"state chosen",
       "<< /Subtype /Square /F 4 /AS /On /AP << /N << /On 6 0 R /Off 5 0 R >> >> >>",
       0x2B,
       {"4", "(none)", "<</N 6 0 R>>", "(none)", {0x200A}}},
      {"state missing",
       "<< /Subtype /Square /F 4 /AS /No /AP << /N << /On 6 0 R >> >> >>",
       0x2B,
       {"4", "(none)", "(none)", "(none)", {0x200A}}},
      {"CMYK to RGB",
       "<< /Subtype /Square /F 4 /C [0 0 0 1] >>",
       0x2B,
       {"4", "(none)", "(none)", "[0 0 0]", {0x2037}}},
      {"widget keeps only its normal appearance",
       "<< /Subtype /Widget /T (w) /FT /Tx /F 4 /AP << /N 5 0 R /D 6 0 R >> >>",
       0x2B,
       {"4", "(none)", "<</N 5 0 R>>", "(none)", {0x200A}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted got = Convert(c.annotation, c.level);
    EXPECT_EQ(got.flags, c.expected.flags);
    EXPECT_EQ(got.opacity, c.expected.opacity);
    EXPECT_EQ(got.ap, c.expected.ap);
    EXPECT_EQ(got.colour, c.expected.colour);
    EXPECT_EQ(got.codes, c.expected.codes);
  }
}

TEST(AnnotPDFA, ActionsFollowTheDocumentsRules) {
  // A link keeps its URI action; a script action goes.
  struct Case {
    const char* annotation;
    bool kept;
  } cases[] = {
      {"<< /Subtype /Link /F 4 /A << /S /URI /URI (x) >> >>", true},
      {"<< /Subtype /Link /F 4 /A << /S /JavaScript /JS (1) >> >>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.annotation);
    CAnnotDoc doc(AnnotFile({c.annotation}, {4}));
    // With a null sink the conversion must still do its work.
    CConvert2PDFAContext context(0x2B, 0, nullptr);
    GetAnnotEx(CreateAnnotObject(doc.Annot(0), 0))->ConvertToPDFA(&context);
    EXPECT_EQ(doc.Annot(0)->GetDictionary("A") != nullptr, c.kept);
  }
  // Page-visibility triggers are simply removed for level 1.
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Square /F 4 /AA << /PO << /S /JavaScript /JS (1) >> >> >>"}, {4}));
  CConvert2PDFAContext context(0x1B, 0, nullptr);
  GetAnnotEx(CreateAnnotObject(doc.Annot(0), 0))->ConvertToPDFA(&context);
  // AA itself stays and only loses its PO entry; a removed AA would read "(none)".
  EXPECT_EQ(Syntax(doc.Annot(0), "AA"), "<<>>");
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
