// The overlay font of redaction annotations: the font the DA of the annotation (or its Parent)
// names in the form's default resources, and setting it, which keeps the size and colour.

#include <gtest/gtest.h>

#include <string>

#include "engine/fonts/pdf/font.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/classes/redaction.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

// Redactions 4-9 on the page; the form's resources hold Helv (10) and F2 (11); 12 is a font that
// is in no resources, 13 a parent whose DA the annotation 9 inherits.
std::string RedactFile() {
  return Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] /DA (/F2 0 Tf 0 g)"
      " /DR << /Font << /Helv 10 0 R /F2 11 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] >>",
      "<< /Type /Annot /Subtype /Redact /Rect [10 10 50 50] /DA (/Helv 9 Tf 1 0 0 rg /F2 7 Tf) >>",
      "<< /Type /Annot /Subtype /Redact /Rect [10 10 50 50] /DA (/Cour 10 Tf) >>",
      "<< /Type /Annot /Subtype /Redact /Rect [10 10 50 50] /DA (/Nope 10 Tf) >>",
      "<< /Type /Annot /Subtype /Redact /Rect [10 10 50 50] >>",
      "<< /Type /Annot /Subtype /Redact /Rect [10 10 50 50] /DA (0 0 1 rg) >>",
      "<< /Type /Annot /Subtype /Redact /Rect [10 10 50 50] /Parent 13 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
      "<< /DA (/F2 11 Tf 0 0 1 rg) >>",
  });
}

IRedact* RedactionOf(CAnnotDoc& doc, uint32_t number) {
  auto* redact = dynamic_cast<IRedact*>(CreateAnnotObject(static_cast<IDictionary*>(doc.Object(number)), 0));
  EXPECT_NE(redact, nullptr);
  return redact;
}

IDictionary* FontDictionary(const ISmartPtr<CFont>& font) { return font ? font->GetDictionary() : nullptr; }

TEST(RedactionFont, TheFirstTfOfTheAnnotationsOwnDaNamesTheFont) {
  CAnnotDoc doc(RedactFile());
  struct Case {
    uint32_t annotation;
    uint32_t font;  // object number, 0 for none
  } cases[] = {
      {4, 10},  // the first Tf counts, not the last
      {6, 0},   // a name the resources lack
      {7, 0},   // no DA: the form's DA is not taken
      {8, 0},   // a DA without Tf
      {9, 11},  // the parent's DA
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.annotation);
    ISmartPtr<CFont> font = RedactionOf(doc, c.annotation)->GetOverlayFont();
    EXPECT_EQ(FontDictionary(font), c.font ? doc.Object(c.font) : nullptr);
  }
  // "Cour" is the one name made in the form's resources when missing.
  ISmartPtr<CFont> courier = RedactionOf(doc, 5)->GetOverlayFont();
  ASSERT_NE(courier, nullptr);
  IDictionary* fonts =
      static_cast<IDictionary*>(doc.Object(1))->GetDictionary("AcroForm")->GetDictionary("DR");
  EXPECT_EQ(fonts->GetDictionary("Font")->GetDictionary("Cour"), courier->GetDictionary());
}

TEST(RedactionFont, SettingTheFontKeepsSizeAndColourAndAddsItToTheResources) {
  CAnnotDoc doc(RedactFile());
  IRedact* redact = RedactionOf(doc, 9);
  redact->SetOverlayFont(CFont::FromDictionary(static_cast<IDictionary*>(doc.Object(10))));
  // Written on the annotation itself, with the parent's size and colour.
  EXPECT_EQ(Syntax(static_cast<IDictionary*>(doc.Object(9)), "DA"), "(/Helv 11 Tf 0 0 1 rg )");
  EXPECT_EQ(FontDictionary(redact->GetOverlayFont()), doc.Object(10));

  // A font outside the resources joins them under a name of its own.
  IRedact* plain = RedactionOf(doc, 7);
  plain->SetOverlayFont(CFont::FromDictionary(static_cast<IDictionary*>(doc.Object(12))));
  EXPECT_EQ(FontDictionary(plain->GetOverlayFont()), doc.Object(12));
  IDictionary* fonts = static_cast<IDictionary*>(doc.Object(1))
                           ->GetDictionary("AcroForm")
                           ->GetDictionary("DR")
                           ->GetDictionary("Font");
  EXPECT_EQ(fonts->GetCount(), 3u);

  CAnnotDoc other(RedactFile());
  CFont* foreign = CFont::FromDictionary(static_cast<IDictionary*>(other.Object(11)));
  EXPECT_EQ(ErrorOf([&] { plain->SetOverlayFont(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { plain->SetOverlayFont(foreign); }), ErrorInvalidUse);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
