// The rich text of annotations and fields against independent readers: pikepdf stores the
// fixtures, lxml with tinycss2 walks their XHTML, xmllint checks what we write back and qpdf
// shows the entries that stay.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/text/utf8.h"
#include "engine/pdf/annotations/appearance/rich_text.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/xhtml/richtext/xhtml_text.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Testing::RunProgram;

// Checks rich text by comparing text output of two readers. Runs flattens the engine's document
// into one JSON-like line, which has to match byte for byte the line a Python script prints for
// the same annotation. The first test loads three annotations, stores them back, saves the file
// and has the script walk it again, so a loss on reading or on writing shows up as a differing
// line. The second test needs no outside program: it covers the style built from the default
// appearance alone and what storing does to the dictionary.
const std::string kScript = std::string(TQ_SOURCE_DIR) + "/tests/pdf/annotations/rich_text_peers.py";

std::string Narrow(std::u16string_view text) { return Utf16ToUtf8<std::string>(text); }

// Escapes just quotes, backslashes and newlines and passes other bytes through, so UTF-8 text
// stays as it is: a"b becomes "a\"b". The script's output has to follow the same escaping, since
// whole lines are compared.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return out + "\"";
}

// The runs as the walk prints them: [text, family, size, weight, italic, colour, underline,
// line-through, align], each line break a run of its own.
std::string Runs(XHTML::CXHTMLText* text) {
  std::vector<std::pair<std::string, std::string>> runs;  // text, style fields
  for (int32_t i = 0; i < text->GetLength(); ++i) {
    const char16_t c = text->GetCharAt(i);
    // A break gets an empty style key. Styled keys are not empty, so text after a break starts a
    // new run even in the same style, and two breaks in a row stay two runs.
    if (c == u'\r') {
      runs.emplace_back("\n", "");
      continue;
    }
    auto* style = static_cast<XHTML::IRichTextStyleEx*>(text->GetStyleAt(i));
    WString colour;
    style->ToCss(colour, XHTML::RichStyleColor);
    // The size is compared as text with one decimal, so 12 prints as "12.0" and differences below
    // that precision do not count.
    char size[32];
    std::snprintf(size, sizeof size, "%.1f", style->GetFontSize());
    static const char* const kAlign[] = {"left", "left", "center", "right", "justify"};
    const int32_t align = style->GetTextAlign();
    std::ostringstream fields;
    // ToCss yields a whole declaration such as "color:#ff0000;". Skipping the 6 characters of
    // "color:" and taking 7 leaves "#ff0000". An alignment outside 1 to 4 prints as "justify".
    fields << ", " << Quoted(Narrow(GetRefStringText(style->GetFontName().Get()))) << ", " << Quoted(size)
           << ", " << style->GetWeight() << ", " << (style->IsItalic() ? "true" : "false") << ", "
           << Quoted(Narrow(colour).substr(6, 7)) << ", " << (style->IsUnderline() ? "true" : "false") << ", "
           << (style->IsLineThrough() ? "true" : "false") << ", "
           << Quoted(kAlign[align >= 1 && align <= 4 ? align : 4]);
    const std::string key = fields.str();
    const std::string one = Narrow(std::u16string_view(&c, 1));
    // Neighbouring characters with equal style keys join into one run, so the result does not
    // depend on how the document splits its text inside.
    if (!runs.empty() && runs.back().second == key) {
      runs.back().first += one;
    } else {
      runs.emplace_back(one, key);
    }
  }
  std::string out = "[";
  for (const auto& [chars, key] : runs) out += (out.size() > 1 ? ", [" : "[") + Quoted(chars) + key + "]";
  return out + "]";
}

// A final newline adds no empty line: "a\nb\n" gives two entries. The size check on the walk's
// output relies on this.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first walk supplies the expected lines, one for each annotation in page order. The same
// lines are then required of the engine's reading and of a second walk over the saved file.
TEST(RichTextPeers, RunsEqualAnIndependentWalkAndSurviveBeingStoredBack) {
  Testing::CTempFolder folder("rich-text-peers");
  ASSERT_TRUE(folder.Ok());
  const std::string fixture = folder.File("fixture.pdf");
  ASSERT_EQ(RunProgram({"/usr/bin/python3", kScript, "make", fixture}).status, 0);
  const Testing::ProgramResult walked = RunProgram({"/usr/bin/python3", kScript, "walk", fixture}, false);
  ASSERT_EQ(walked.status, 0);
  const std::vector<std::string> expected = Lines(walked.output);
  ASSERT_EQ(expected.size(), 3u);

  CAnnotDoc doc(Testing::ReadFileBytes(fixture));
  std::vector<std::string> written;
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    IDictionary* annot = doc.Annot(i);
    // The second argument says whether the dictionary is a field. A field type entry decides it
    // here, so that fields go through RV and other annotations through RC.
    CRichText accessor(annot, annot->Get("FT") != nullptr);
    ISmartPtr<XHTML::CXHTMLText> text = accessor.CreateRichTextDocument();
    EXPECT_EQ(Runs(text.Get()), expected[i]);
    accessor.StoreRichTextDocument(text.Get());
    const std::string xhtml = Narrow(accessor.GetRichContents()->GetView());
    written.push_back(folder.Write("stored" + std::to_string(i) + ".xhtml", xhtml));
    // The stored text has to be well-formed XML for a parser that shares no code with the engine;
    // on failure the message carries both the parser's output and the text.
    const Testing::ProgramResult lint = RunProgram({"xmllint", "--noout", written.back()});
    EXPECT_EQ(lint.status, 0) << lint.output << xhtml;
  }

  const std::string saved = folder.Write("saved.pdf", doc.Saved());
  const Testing::ProgramResult again = RunProgram({"/usr/bin/python3", kScript, "walk", saved}, false);
  ASSERT_EQ(again.status, 0);
  // Comparing with the first walk, not with the engine's own runs, keeps an error made alike in
  // reading and writing from cancelling itself out.
  EXPECT_EQ(Lines(again.output), expected);

  // The entries beside the rich text stay: qpdf shows RC or RV, DS and the quadding of each.
  const Testing::ProgramResult shown = RunProgram(
      {"/usr/bin/python3", "-c",
       "import json, subprocess, sys\n"
       "doc = json.loads(subprocess.run(['qpdf', '--json=2', sys.argv[1]], capture_output=True).stdout)\n"
       "values = [o.get('value') for o in doc['qpdf'][1].values()]\n"
       "print(''.join(sorted('%d %s %s %s\\n' % (('/RC' in v) + ('/RV' in v), v.get('/Q'), '/DS' in v,\n"
       "                     v.get('/Contents', v.get('/V'))) for v in values if isinstance(v, dict) and "
       "'/Rect' in v)),\n"
       "      end='')\n",
       saved},
      false);
  ASSERT_EQ(shown.status, 0);
  // Each line gives the number of RC and RV entries, the quadding, whether DS is there, and the
  // plain text. A leading 1 means storing left one kind of rich entry and did not add the other.
  // Sorting makes the order independent of object numbers.
  EXPECT_EQ(shown.output, "1 0 True u:plain 0\n1 1 True u:plain 1\n1 2 True u:plain\n");
}

// Without RC the document is filled from Contents, DA and Q. The first annotation has all three;
// the second has a smaller font and no text.
TEST(RichTextPeers, TheDefaultAppearanceAndThePlainTextFillATextWithoutRichContents) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /FreeText /Rect [0 0 100 100] /DA (/Helv 6.5 Tf 1 0 0 rg) /Q 2 "
                           "/Contents (a\\r\\nb) >>",
                           "<< /Subtype /FreeText /Rect [0 0 100 100] /DA (/Helv 5.9 Tf 0 g) >>"},
                          {4, 5}));
  CRichText accessor(doc.Annot(0), false);
  ISmartPtr<XHTML::CXHTMLText> text = accessor.CreateRichTextDocument();
  // The CR LF pair in Contents becomes a single CR, the character the document uses for a line
  // break.
  ASSERT_EQ(Narrow(text->GetText()->GetView()), "a\rb");
  auto* style = static_cast<XHTML::IRichTextStyleEx*>(text->GetStyleAt(0));
  WString css;
  style->ToCss(css, XHTML::RichStyleSize | XHTML::RichStyleColor | XHTML::RichStyleAlign);
  // The font size drops to whole points, 6.5 to 6.0, and quadding 2 turns into right alignment.
  EXPECT_EQ(Narrow(css), "font-size:6.0pt;color:#ff0000;text-align:right;");
  double lineHeight = 0;
  EXPECT_EQ(style->GetLineHeight(lineHeight), 1);
  EXPECT_DOUBLE_EQ(lineHeight, 1.0);

  CRichText small(doc.Annot(1), false);
  ISmartPtr<XHTML::CXHTMLText> empty = small.CreateRichTextDocument();
  EXPECT_EQ(empty->GetLength(), 0);
  // The size 5.9 counts as 5, so the default of 12 stays. With no characters to ask, the style
  // comes from the document's current style.
  EXPECT_DOUBLE_EQ(empty->GetCurrentStyle()->GetFontSize(), 12);  // 5 points and below keep the size

  // Storing null removes the quadding and the default style. Storing the text afterwards has to
  // bring back RC and a DS built from the text's own style, since DS was just removed.
  accessor.StoreRichTextDocument(nullptr);
  EXPECT_EQ(doc.Annot(0)->Get("Q"), nullptr);
  EXPECT_EQ(doc.Annot(0)->Get("DS"), nullptr);
  accessor.StoreRichTextDocument(text.Get());
  EXPECT_NE(doc.Annot(0)->Get("RC"), nullptr);
  EXPECT_EQ(Narrow(accessor.GetDefaultStyle()->GetView()),
            "font-family:'Helvetica';font-size:6.0pt;color:#ff0000;text-align:right;");
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
