// Barcode fields: the value drawn as an image of its symbol, read back from another renderer's
// picture of the page.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/pdf/forms/fields/barcode_image.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CAnnotDoc;
using Testing::RunProgram;

// A page of 500 x 500 with the one text field (object 5) whose entries are given.
std::string FieldFile(const std::string& field) {
  // The strings become objects 1 to 5 in list order, as the references between them show. Object 5
  // is field and widget in one dictionary with no /AP of its own, so an appearance found later
  // comes from UpdateAppearance.
  return Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 500] /Annots [5 0 R] >>",
      "<< /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) >>",
      "<< /Type /Annot /Subtype /Widget /T (code) /FT /Tx /P 3 0 R /F 4 /Rect [50 50 450 450] " + field +
          " >>",
  });
}

// Returns the decoded normal appearance, or "(none)" when the widget has none, so that a failed
// search prints something readable.
std::string Content(IDictionary* widget) {
  IDictionary* ap = widget->GetDictionary("AP");
  IStreamObject* normal = ap ? ap->GetStream("N") : nullptr;
  if (!normal) return "(none)";
  ISmartPtr<IStream> data;
  normal->GetDecodedData(data, true);
  std::string content(data->GetSize(), '\0');
  data->Rewind();
  data->Read(content.data(), static_cast<uint32_t>(content.size()));
  return content;
}

TEST(BarcodeField, TheAppearanceReadsBackAsTheValue) {
  Testing::CTempFolder folder("tq-barcode-field-" + std::to_string(getpid()));
  ASSERT_TRUE(folder.Ok());
  struct Case {
    const char* name;
    std::string entries;
    const char* format;
    const char* value;
  };
  // The values go unescaped into a PDF literal string, so a new case must avoid unbalanced
  // parentheses and backslashes.
  const std::vector<Case> cases = {
      {"qr",
       "/PMD << /Type /PaperMetaData /Width 1 /Height 1 /XSymWidth 6 /XSymHeight 6 /Symbology /QRCode /ECC 1 "
       ">>",
       "QRCode", "Field value 42"},
      {"qr turned", "/MK << /R 90 >> /PMD << /Width 1 /Height 1 /XSymWidth 5 /Symbology /QRCode >>", "QRCode",
       "Turned by MK R"},
      {"pdf417",
       "/PMD << /Width 2 /Height 1 /Resolution 150 /XSymWidth 1 /XSymHeight 1 /Symbology /PDF417 /ECC 2 >>",
       "PDF417", "PDF417 field 1234"},
      {"data matrix", "/PMD << /Width 1 /Height 1 /Resolution 200 /XSymWidth 8 /Symbology /DataMatrix >>",
       "DataMatrix", "Matrix 99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnnotDoc doc(FieldFile(c.entries + " /V (" + c.value + ")"));
    auto* widget = static_cast<IDictionary*>(doc.Object(5));
    // Has to run before Content and Saved, which both look at what it leaves in the document.
    WidgetOf(CreateFieldObject(widget))->UpdateAppearance(false);
    const std::string content = Content(widget);
    // "Do" paints an XObject, here the symbol's image. "RG" sets a stroke colour, which the cross
    // shown for a failed value uses, so its absence rules that fallback out.
    EXPECT_NE(content.find(" Do"), std::string::npos) << content;
    EXPECT_EQ(content.find("RG"), std::string::npos) << content;
    const std::string pdf = folder.File("field.pdf");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before pdftoppm opens it.
    std::ofstream(pdf, std::ios::binary) << doc.Saved();
    const std::string prefix = folder.File("page");
    // With -singlefile the output is page.pgm, with no page number in the name. At 300 dpi the 500
    // point page is about 2083 pixels wide.
    ASSERT_EQ(RunProgram({"pdftoppm", "-r", "300", "-gray", "-singlefile", pdf, prefix}).status, 0);
    const Testing::ProgramResult read =
        RunProgram({"ZXingReader", "-format", c.format, prefix + ".pgm"}, false);
    // The closing quote is part of the search, so a longer text that merely begins with the value
    // does not match.
    EXPECT_NE(read.output.find(std::string("Text:       \"") + c.value + "\""), std::string::npos)
        << read.output;
    // The reader decodes a symbol in either position, so the text alone would not show that /R 90
    // was applied.
    if (std::string(c.name) == "qr turned")
      EXPECT_NE(read.output.find("Rotation:   -90"), std::string::npos) << read.output;
  }
}

TEST(BarcodeField, AValueTheSymbolCannotHoldShowsTheCross) {
  // The largest QR code holds 4296 alphanumeric characters, so 5000 fit in no version at any error
  // correction level.
  const std::string text(5000, 'A');
  CAnnotDoc doc(FieldFile("/PMD << /Width 1 /Height 1 /XSymWidth 1 /Symbology /QRCode >> /V (" + text + ")"));
  auto* widget = static_cast<IDictionary*>(doc.Object(5));
  WidgetOf(CreateFieldObject(widget))->UpdateAppearance(false);
  const std::string content = Content(widget);
  // The reverse of the checks above: the red stroke colour of the cross is present and no image is
  // painted.
  EXPECT_NE(content.find("1 0 0 RG"), std::string::npos) << content;
  EXPECT_EQ(content.find(" Do"), std::string::npos) << content;
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
