/*
 * Imports small MathML texts through the document's properties and checks the form that comes
 * back: its box, its drawing operators, its font and the error for bad input. Import turns a text
 * into an Imported record with the form, its decoded content and its BBox. Tests that look at
 * embedded fonts then pass that form to SavedText, which hangs it in the catalog of the same
 * document and reads the file back after qpdf. The document must therefore outlive the record,
 * whose form is a plain pointer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/engine_error.h"
#include "tests/vector/import_support.h"

namespace TQ::PDF {
namespace {

using Test::BytesStream;
using Test::EmptyDocument;
using Test::SavedText;
using Test::StreamBytes;
using ::TQ::Testing::ErrorOf;

struct Imported {
  IStreamObject* form = nullptr;
  std::string content;
  double box[4] = {0, 0, 0, 0};
};

// An engine error is not caught here but passes to the caller, which lets ErrorOf see its code.
// When the import gives no document object, the record comes back with a null form, empty content
// and a zero box.
Imported Import(CDom& dom, const std::string& text) {
  ISmartPtr<IRefObject> object = dom.GetDocProps()->ImportMathML(BytesStream(text).Get(), 0);
  Imported result;
  auto* doc = dynamic_cast<IDocObject*>(object.Get());
  if (!doc) return result;
  result.form = static_cast<IStreamObject*>(doc->GetDictionary());
  ISmartPtr<IStream> data;
  result.form->GetDecodedData(data, true);
  if (data) result.content = StreamBytes(data.Get());
  // Without a BBox the box keeps its zeros, and a shorter array fills just its leading entries.
  if (IArray* box = result.form->GetArray("BBox"))
    for (uint32_t i = 0; i < 4 && i < box->GetCount(); ++i) result.box[i] = box->GetNumericAt(i)->GetReal();
  return result;
}

TEST(MathMLImports, AFormulaBecomesAFormWhoseOriginIsItsBaseline) {
  std::unique_ptr<CDom> dom = EmptyDocument();
  const Imported sum = Import(*dom,
                              "<?xml version=\"1.0\"?>\n<math xmlns=\"http://www.w3.org/1998/Math/MathML\" "
                              "display=\"block\"><mrow><msup><mi>x</mi><mn>2</mn></msup><mo>+</mo>"
                              "<mfrac><mn>1</mn><mi mathvariant=\"bold\">y</mi></mfrac></mrow></math>");
  ASSERT_NE(sum.form, nullptr);
  // Form space has y growing upward, so the box runs from a negative bottom to a positive top
  // around the baseline at 0.
  EXPECT_EQ(sum.box[0], 0);
  EXPECT_LT(sum.box[1], 0) << "the descent lies below the origin";
  EXPECT_GT(sum.box[3], 0) << "the ascent above";
  EXPECT_GT(sum.box[2], 20);
  EXPECT_NE(sum.content.find("Tf"), std::string::npos);
  // The rule is looked for as a filled rectangle, whose operator is re, and not as a stroked line.
  EXPECT_NE(sum.content.find(" re"), std::string::npos) << "the fraction rule";
  // Saved, the document is sound and the math font travels with it.
  const std::string saved = SavedText(*dom, sum.form);
  // Empty text is how SavedText reports that qpdf --check did not end with status 0.
  ASSERT_FALSE(saved.empty());
  EXPECT_NE(saved.find("/FontFile"), std::string::npos);
}

// Letters, ASCII signs, a sign outside WinAnsi and stretched fences all come from the one math
// font program: the form shows them through one composite font that embeds it once, and the
// text of every glyph stays readable.
TEST(MathMLImports, AFormulaShowsItsMathFontThroughOneEmbeddedFont) {
  std::unique_ptr<CDom> dom = EmptyDocument();
  const Imported binomial = Import(
      *dom,
      "<math display=\"block\"><mrow><mo stretchy=\"true\">(</mo><mfrac linethickness=\"0\"><mi>n</mi>"
      "<mi>k</mi></mfrac><mo stretchy=\"true\">)</mo></mrow><mo>=</mo><mfrac><mrow><mi>n</mi><mi>!</mi>"
      "</mrow><mrow><mo>(</mo><mi>n</mi><mo>&#x2212;</mo><mi>k</mi><mo>)</mo><mi>!</mi></mrow></mfrac>"
      "</math>");
  ASSERT_NE(binomial.form, nullptr);
  IDictionary* resources = binomial.form->GetDictionary("Resources");
  IDictionary* fonts = resources ? resources->GetDictionary("Font") : nullptr;
  ASSERT_NE(fonts, nullptr);
  ASSERT_EQ(fonts->GetCount(), 1u);
  // The resource name of the font is not known to the test, so the sole entry is taken by
  // position.
  IDictionary* font = fonts->GetDictionary(fonts->GetEntryAt(0)->first);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(font->GetName("Subtype"), nullptr);
  EXPECT_EQ(std::string(font->GetName("Subtype")->GetValue()), "Type0");
  IStreamObject* toUnicode = font->GetStream("ToUnicode");
  ASSERT_NE(toUnicode, nullptr);
  ISmartPtr<IStream> map;
  toUnicode->GetDecodedData(map, true);
  ASSERT_NE(map, nullptr);
  const std::string texts = StreamBytes(map.Get());
  // These are the UTF-16 codes, as hex strings in the map, of the exclamation mark, the equals
  // sign, the minus sign U+2212 and the opening parenthesis.
  for (const char* text : {"<0021>", "<003D>", "<2212>", "<0028>"}) {
    SCOPED_TRACE(text);
    EXPECT_NE(texts.find(text), std::string::npos);
  }
  const std::string saved = SavedText(*dom, binomial.form);
  const size_t program = saved.find("/FontFile3");
  ASSERT_NE(program, std::string::npos);
  // The second search starts one character after the first hit, so it finds a further font program
  // and not the same one again.
  EXPECT_EQ(saved.find("/FontFile3", program + 1), std::string::npos) << "the program is embedded once";
  // The search matches a prefix, so it rules out any name that begins with Type1 as well as a
  // plain Type1 font.
  EXPECT_EQ(saved.find("/Type1"), std::string::npos);
}

TEST(MathMLImports, EntitiesOfThePackagedDtdResolveAndMalformedFormulasAreRefused) {
  std::unique_ptr<CDom> dom = EmptyDocument();
  const Imported greek = Import(*dom, "<math><mi>&#x3B1;</mi><mo>&#x2211;</mo></math>");
  EXPECT_NE(greek.form, nullptr);
  struct Case {
    const char* text;
    // The expected code, where 0 means that the import raises nothing: a root other than math is
    // refused, while a fence with an empty opening sign is accepted.
    int32_t error;
  } cases[] = {
      {"<mrow><mi>x</mi></mrow>", ErrorInvalidFormat},
      {"<math><mfenced open=\"\"><mi>x</mi></mfenced></math>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ErrorOf([&] { Import(*dom, c.text); }), c.error);
  }
  // However deep the text nests, the import ends cleanly: refused, or with what the reader kept.
  std::string deep = "<mi>x</mi>";
  for (int i = 0; i < 1000; ++i) deep = "<mrow>" + deep + "</mrow>";
  // Which of the two outcomes occurs for 1000 nested rows is left open; any other error code fails
  // the test.
  const int32_t error = ErrorOf([&] { Import(*dom, "<math>" + deep + "</math>"); });
  EXPECT_TRUE(error == 0 || error == ErrorInvalidFormat) << error;
}

}  // namespace
}  // namespace TQ::PDF
