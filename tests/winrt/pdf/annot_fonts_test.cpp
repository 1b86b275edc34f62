// The font a free text's or a redaction's appearance string names, through the public classes:
// carried into the built appearance, and into the overlay text an applied redaction leaves on
// the page.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/pdf/objects/model/object.h"
#include "engine/winrt/pdf/annot_shapes_impl.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "tests/winrt/pdf/annot_test_support.h"
#include "tests/winrt/pdf/props_support.h"
#include "tq/uwp/pdf/font.h"
#include "tq/uwp/pdf/fonts.h"
#include "tq/uwp/pdf/free_text.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/redact.h"
#include "tq/uwp/pdf/rich_text.h"
#include "tq/uwp/xhtml/rich_text.h"
#include "tq/uwp/xhtml/rich_text_style.h"
#include "tq/uwp/tq_color_i_rgb.h"

namespace TQ::UWP::PDF {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using namespace AnnotTest;

// A file of the given objects (object 1 the catalog), written with its cross-reference table.
std::string RawPdf(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string WriteTemp(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + "annot_fonts_" + std::to_string(getpid()) + "_" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A page of Helvetica text and a form whose resources hold Courier as /Cour, with one
// annotation whose appearance string names /Cour.
std::string FontPage(const std::string& annot, const std::string& content) {
  return RawPdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /DR << /Font << /Cour 6 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 7 0 R /Annots [4 0 R] >>",
      "<< /Type /Annot /P 3 0 R " + annot + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>",
      Stream("", content),
  });
}

// The base font of every font a page of a file uses, as pdffonts lists them.
std::string PdffontsNames(const std::string& path) {
  return ::TQ::UWP::PDF::Test::RunPeer("pdffonts '" + path + "' 2>/dev/null | awk 'NR > 2 { print $1 }'");
}

TEST_F(AnnotTestBase, TheFontAFreeTextNamesIsTheFontOfItsAppearance) {
  Reloaded file(WriteTemp("freetext_font.pdf",
                          FontPage("/Subtype /FreeText /Rect [100 600 300 650] /Contents (Typed here) "
                                   "/DA (/Cour 11 Tf 1 0 0 rg)",
                                   "BT /F1 12 Tf 72 700 Td (Body text) Tj ET")));
  CRuntimePtr<IAnnot> annot = file.annots->GetAt(0);
  CRuntimePtr<FreeText> text(dynamic_cast<FreeText*>(annot.Get()));
  ASSERT_TRUE(text);
  CRuntimePtr<Font> named = text->GetFont();
  ASSERT_TRUE(named);
  EXPECT_EQ(Utf8(named->GetName()), "Courier");
  EXPECT_EQ(text->GetFontSize(), 11);
  text->UpdateAppearance();
  const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "freetext_font.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  if (::TQ::UWP::PDF::Test::HasTool("mutool")) {
    const std::string at = "trailer/Root/Pages/Kids/1/Annots/1/AP/N";
    // The appearance sets the named font at the named size, and its resources hold that font.
    EXPECT_NE(MutoolShow(saved, at).find("/Cour 11 Tf"), std::string::npos) << MutoolShow(saved, at);
    EXPECT_EQ(MutoolShow(saved, at + "/Resources/Font/Cour/BaseFont"), "/Courier");
  }

  // Another font of the document given through the class: the appearance string and the
  // rebuilt appearance both name it, and the size and colour stay.
  CRuntimePtr<Page> page = MakePage(file.doc.Get(), file.page, nullptr);
  CRuntimePtr<Fonts> fonts = page->GetFonts(0);
  CRuntimePtr<Font> helvetica;
  for (int32_t i = 0; i < fonts->GetCount(); ++i)
    if (Utf8(fonts->Item(i)->GetName()) == "Helvetica") helvetica = fonts->Item(i);
  ASSERT_TRUE(helvetica);
  text->PutFont(helvetica.Get());
  text->UpdateAppearance();
  EXPECT_EQ(Utf8(text->GetFont()->GetName()), "Helvetica");
  EXPECT_EQ(text->GetFontSize(), 11);
  EXPECT_EQ(text->GetTextColor()->GetKind(), 2);
  const std::string again = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "freetext_font2.pdf");
  EXPECT_TRUE(QpdfCheckClean(again));
  if (::TQ::UWP::PDF::Test::HasTool("mutool")) {
    const std::string shown = MutoolShow(again, "trailer/Root/Pages/Kids/1/Annots/1/AP/N/Resources/Font");
    EXPECT_NE(shown.find("Helvetica"), std::string::npos) << shown;
  }
  if (::TQ::UWP::PDF::Test::HasTool("pdftotext")) {
    const std::string drawn = ::TQ::UWP::PDF::Test::RunPeer("pdftotext -q '" + again + "' -");
    EXPECT_NE(drawn.find("Typed here"), std::string::npos) << drawn;
  }
}

// The rich contents of a free text as editable rich text: built from RC with DS (or, without RC,
// from Contents), edited, and written back into RC, DS and Q, which qpdf and a reload read.
TEST_F(AnnotTestBase, AFreeTextsRichContentsComeAndGoAsEditableRichText) {
  Reloaded file(WriteTemp(
      "freetext_rc.pdf",
      FontPage("/Subtype /FreeText /Rect [100 600 300 650] /Contents (Plain words) /DA (/Cour 11 Tf 0 g) "
               "/DS (font: 10pt Helvetica) /RC (<?xml version=\"1.0\"?><body xmlns=\"http://www.w3.org/1999/xhtml\">"
               "<p>Rich <b>bold</b> words</p></body>)",
               "BT /F1 12 Tf 72 700 Td (Body text) Tj ET")));
  CRuntimePtr<FreeText> text(dynamic_cast<FreeText*>(file.annots->GetAt(0).Get()));
  ASSERT_TRUE(text);
  CRuntimePtr<RichText> rich = text->GetRichContents();
  ASSERT_TRUE(rich);
  CRuntimePtr<::TQ::UWP::XHTML::RichText> content = rich->GetContent();
  ASSERT_TRUE(content);
  EXPECT_EQ(Utf8(content->GetText()), "Rich bold words");
  EXPECT_GT(content->GetCharStyle(6)->GetFontWeight(), 400) << "the bold run";
  EXPECT_EQ(content->GetCharStyle(0)->GetFontWeight(), 400);
  // Each call builds a new text: an edit of one is not seen by the next until it is stored.
  content->InsertText(content->GetLength(), HString(u" added"), nullptr);
  EXPECT_EQ(Utf8(rich->GetContent()->GetText()), "Rich bold words");
  rich->PutContent(content.Get());
  EXPECT_EQ(Utf8(rich->GetContent()->GetText()), "Rich bold words added");

  const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "freetext_rc.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  Reloaded again(saved);
  CRuntimePtr<FreeText> back(dynamic_cast<FreeText*>(again.annots->GetAt(0).Get()));
  ASSERT_TRUE(back);
  EXPECT_EQ(Utf8(back->GetRichContents()->GetContent()->GetText()), "Rich bold words added");
  EXPECT_NE(Utf8(back->GetRichContents()->GetXhtmlText()).find("added"), std::string::npos);

  // Null removes the rich contents; the text then comes from Contents.
  back->GetRichContents()->PutContent(nullptr);
  EXPECT_TRUE(back->GetRichContents()->GetXhtmlText().IsEmpty());
  EXPECT_EQ(Utf8(back->GetRichContents()->GetContent()->GetText()), "Plain words");
}

TEST_F(AnnotTestBase, TheOverlayTextOfAnAppliedRedactionIsSetInTheFontItNames) {
  for (const char* tool : {"pdftotext", "pdffonts"})
    if (!::TQ::UWP::PDF::Test::HasTool(tool)) GTEST_SKIP() << tool << " missing";
  Reloaded file(
      WriteTemp("redact_font.pdf", FontPage("/Subtype /Redact /Rect [68 695 260 712] "
                                            "/QuadPoints [68 712 260 712 68 695 260 695] /IC [1 1 1] "
                                            "/OverlayText (WITHHELD) /DA (/Cour 10 Tf 0 0 1 rg)",
                                            "BT /F1 12 Tf 72 700 Td (SECRET-4711 number) Tj ET\n"
                                            "BT /F1 12 Tf 72 600 Td (Kept line) Tj ET")));
  CRuntimePtr<IAnnot> annot = file.annots->GetAt(0);
  CRuntimePtr<Redact> redact(dynamic_cast<Redact*>(annot.Get()));
  ASSERT_TRUE(redact);
  ASSERT_TRUE(redact->GetFont());
  EXPECT_EQ(Utf8(redact->GetFont()->GetName()), "Courier");
  EXPECT_EQ(redact->GetFontSize(), 10);
  CRuntimePtr<Page> page = MakePage(file.doc.Get(), file.page, nullptr);
  EXPECT_TRUE(page->ApplyRedactions(0, redact.Get()));
  const std::string saved = ::TQ::UWP::PDF::Test::SaveDoc(file.doc.Get(), "redact_font.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  const std::string text = ::TQ::UWP::PDF::Test::RunPeer("pdftotext -q '" + saved + "' -");
  EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
  EXPECT_NE(text.find("WITHHELD"), std::string::npos) << text;
  EXPECT_NE(text.find("Kept line"), std::string::npos) << text;
  // The overlay is set in Courier, which the page uses now beside its own Helvetica.
  const std::string fonts = PdffontsNames(saved);
  EXPECT_NE(fonts.find("Courier"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Helvetica"), std::string::npos) << fonts;
}

}  // namespace
}  // namespace TQ::UWP::PDF
