// Text fields edited through the control, committed and saved, then read by independent peers:
// qpdf's form JSON for the value, pdftoppm for the saved page against the page the viewer draws
// once the control has committed, pdftotext's glyph boxes against the caret of the reopened
// control.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/text/utf8.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/viewer/controls/control_text.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/annotations/annot_test_doc.h"
#include "tests/pdf/document/page_pixels.h"
#include "tests/viewer/controls/xfa_text_form.h"

namespace TQ::Controls {
namespace {

using PDF::Test::CAnnotDoc;

// The side of the MediaBox in points. At 72 dpi a point is a pixel, so the same number sizes the
// view and is the width expected of both rendered pages.
constexpr int kPage = 300;

// Builds a one-page file whose object 5 is field and widget in one, which is why the test fetches
// object 5. The entries go inside its dictionary, so they must be plain key and value pairs such
// as /Rect, /Ff or /MaxLen.
std::string FieldFile(const std::string& entries) {
  return Testing::MakePdf(
      {"<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R] >>",
       "<< /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
       "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> >>",
       "<< /Type /Annot /Subtype /Widget /F 4 /P 3 0 R /T (f) /FT /Tx /DA (/Helv 12 Tf 0 g) " + entries +
           " >>"});
}

// Turns PDF's upward y axis into the view's downward one: y becomes 300 - y. A Rect from 200 to
// 224 thus covers view rows 76 to 100.
tq_matrix PageView() { return tq_matrix(1, 0, 0, -1, 0, kPage); }

// Rows lie top to bottom without padding, three bytes a pixel, so pixel (x, y) starts at (y *
// width + x) * 3. A width of 0 stands for an image that could not be read.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

Image ReadPPM(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  Image image;
  in >> magic >> image.width >> image.height >> max;
  // Exactly one whitespace byte separates the header from the pixels. Left in the stream, it would
  // shift every colour value by one byte.
  in.get();
  image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  // A missing file, another format or a short read all end as the empty image, which the caller's
  // width check then rejects.
  if (magic != "P6" || !in) image = Image();
  return image;
}

// The page as the viewer's page pass draws it, widgets among the annotations, at 72 dpi.
Image RenderPage(CAnnotDoc& doc) {
  ISmartPtr<PDF::IPageEx> page = doc.Dom().GetDocProps()->GetPageTree()->GetPage(0);
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
  ISmartPtr<Graphics::IBitmapDataEx> bitmap =
      ISmartPtr<Graphics::IBitmapDataEx>::Adopt(page->RenderToBitmapWhite(&matrix, 0, 0x100000));
  const Testing::Pixels pixels = bitmap ? Testing::PixelsOf(bitmap.Get()) : Testing::Pixels();
  return Image{static_cast<int>(pixels.width), static_cast<int>(pixels.height), pixels.rgb};
}

// qpdf's JSON form of a text: "u:" and UTF-8, or "b:" and the hex of a PDFDoc string (which
// qpdf chooses for short texts outside ASCII), both given back as UTF-8.
std::string QpdfText(const std::string& value) {
  if (value.rfind("b:", 0) != 0) return value.rfind("u:", 0) == 0 ? value.substr(2) : value;
  std::string text;
  for (size_t i = 2; i + 1 < value.size(); i += 2)
    AppendUtf8(text, static_cast<uint32_t>(std::stoul(value.substr(i, 2), nullptr, 16)));
  return text;
}

class CSink final : public Viewer::IViewerEvents {
 public:
  bool OnEvent(Viewer::IViewerEvent*) override { return true; }
};

// Peak signal-to-noise ratio in decibels over the half-open rectangle [x0, x1) by [y0, y1). The
// row stride is taken from the first image for both, so the two must be equally wide and contain
// the rectangle, which must not be empty.
double Psnr(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
  double sum = 0;
  size_t count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) {
        const size_t i = (static_cast<size_t>(y) * a.width + x) * 3 + c;
        const double d = double(a.rgb[i]) - double(b.rgb[i]);
        sum += d * d;
        ++count;
      }
  const double mse = sum / static_cast<double>(count);
  // Equal areas have no error to divide by, so they get a fixed high score that passes the
  // threshold.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class CCaretSink final : public Viewer::ITextEditCallback {
 public:
  void OnCaretChanged(Viewer::ITextEditorView*, bool) override {}
};

// The pixel rectangle is the Rect of the entries after PageView and has to be changed along with
// it: [20 150 220 224] becomes x 20 to 220, y 76 to 150.
struct Row {
  const char* name;
  std::string entries;
  const char* value;   // the value qpdf reads, UTF-8
  bool caret;          // the text is drawn as one run (not spread into comb cells)
  int x0, y0, x1, y1;  // the widget in view pixels
};

TEST(TextFieldPeers, EditedValuesSaveAsQpdfReadsThemAndDrawAsPdftoppmDrawsThem) {
  const Row rows[] = {
      {"single line", "/Rect [20 200 220 224] /MK << /BG [1] >>", "h\u00E9llo", true, 20, 76, 220, 100},
      {"comb of five", "/Rect [20 200 220 224] /Ff 16777216 /MaxLen 5 /MK << /BG [1] >>", "h\u00E9ll", false,
       20, 76, 220, 100},
      {"centred", "/Rect [20 200 220 224] /Q 1 /MK << /BG [1] >>", "h\u00E9llo", true, 20, 76, 220, 100},
      {"right-aligned", "/Rect [20 200 220 224] /Q 2 /MK << /BG [1] >>", "h\u00E9llo", true, 20, 76, 220,
       100},
      {"multiline with MaxLen 5", "/Rect [20 150 220 224] /Ff 4096 /MaxLen 5 /MK << /BG [1] >>", "h\u00E9ll",
       true, 20, 76, 220, 150},
  };

  Testing::CTempFolder folder("text-field-peers");
  ASSERT_TRUE(folder.Ok());
  Viewer::CViewerConfig config;
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(kPage, kPage, 96, 96, false);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CAnnotDoc doc(FieldFile(row.entries));
    PDF::IWidget* widget =
        PDF::WidgetOf(PDF::CreateFieldObject(static_cast<PDF::IDictionary*>(doc.Object(5))));
    auto control = ISmartPtr<CControlText>::Adopt(new CControlText(widget));
    ISmartPtr<Graphics::CD2DControlRenderer> layout = ISmartPtr<Graphics::CD2DControlRenderer>::Adopt(
        new Graphics::CD2DControlRenderer(context->GetD2DTarget(), nullptr, &config, nullptr, nullptr));
    CCaretSink caret;
    control->SetCaretCallback(&caret);
    control->SetActive(true, nullptr);
    control->SetView(PageView(), tq_rect{0, 0, kPage, kPage}, 72, layout.Get());
    control->InsertText(u"h\u00E9llo\r\nx");
    control->OnKey(8, Viewer::KeyDown);
    control->SetActive(false, nullptr);
    // The commit has to precede both the save and RenderPage, since the peers read the saved file
    // and the live page is drawn from the same document.
    control->Commit(false);
    const std::string path = folder.Write(std::string(row.name) + ".pdf", doc.Saved());

    // The row names contain spaces, hence the quotes around the path. The shell reports the status
    // of jq, the last command of the pipe.
    const Testing::ProgramResult json = Testing::RunProgram(
        {"sh", "-c", "qpdf --json=2 --json-key=acroform '" + path + "' | jq -r '.acroform.fields[0].value'"});
    ASSERT_EQ(json.status, 0) << json.output;
    // jq succeeds without printing when it gets no input, so the status alone is not enough. The
    // check also keeps size() - 1 below from wrapping around.
    ASSERT_FALSE(json.output.empty());
    EXPECT_EQ(QpdfText(json.output.substr(0, json.output.size() - 1)), row.value);

    // Once the control has committed, the viewer draws the page with the widget's new appearance.
    const Image live = RenderPage(doc);
    // With -singlefile pdftoppm adds only ".ppm" to the stem, no page number.
    const std::string stem = folder.File(std::string(row.name));
    ASSERT_EQ(Testing::RunProgram({"pdftoppm", "-cropbox", "-r", "72", "-singlefile", path, stem}).status, 0);
    const Image peer = ReadPPM(stem + ".ppm");
    ASSERT_EQ(peer.width, kPage);
    ASSERT_EQ(live.width, kPage);
    // 30 dB allows a mean squared error of about 65, roughly 8 levels of 255 per channel, which
    // leaves room for different antialiasing.
    EXPECT_GE(Psnr(live, peer, row.x0, row.y0, row.x1, row.y1), 30);

    // The caret after the last character stands on the right edge of pdftotext's last glyph box.
    if (!row.caret) continue;
    CSink sink;
    control->SetActive(true, &sink);
    control->SetView(PageView(), tq_rect{0, 0, kPage, kPage}, 72, layout.Get());
    const Testing::ProgramResult boxes = Testing::RunProgram({"pdftotext", "-bbox", path, "-"});
    ASSERT_EQ(boxes.status, 0);
    // The last word on the page holds the last glyph. Its xMax is in points from the left edge, so
    // it compares directly with view pixels at 72 dpi.
    const size_t word = boxes.output.rfind("<word xMin=");
    ASSERT_NE(word, std::string::npos);
    double xMax = 0;
    std::sscanf(boxes.output.c_str() + boxes.output.find("xMax=", word), "xMax=\"%lf\"", &xMax);
    const tq_rect* rect = control->GetCaretRect();
    // Nothing moves the caret after reopening, so activation itself must put it at the end.
    EXPECT_EQ(control->GetCaretPos(), control->GetLength());
    EXPECT_NEAR(rect->x + rect->width / 2, xMax, 1.0) << boxes.output;
    control->SetActive(false, &sink);
  }
}

TEST(TextFieldPeers, XFAFieldsEditedThroughTheirPicturesSaveTheDisplayAndTheRawValue) {
  struct Case {
    uint32_t object;
    const char* name;  // the field's full name
    const char16_t* typed;
    const char* value;    // V as qpdf reads it
    const char* element;  // the field's element in the saved datasets packet
    const char* raw;      // and the value it holds
  };
  // The edit picture zz9.99 has room for three integer digits, so "1234.5" is expected to stop at
  // 123, shown and stored as 123.00. For the code, the display picture 999-99 puts a hyphen into V
  // while the datasets keep the bare digits.
  const Case cases[] = {
      {XFAForms::kNum, "form1.num", u"1234.5", "123.00", "num", "123.00"},
      {XFAForms::kCode, "form1.code", u"12345", "123-45", "code", "12345"},
  };
  Testing::CTempFolder folder("xfa-field-peers");
  ASSERT_TRUE(folder.Ok());
  Viewer::CViewerConfig config;
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(kPage, kPage, 96, 96, false);
  // The datasets start without any field elements, so those found after saving come from the
  // commits.
  CAnnotDoc doc(XFAForms::XFADoc(""));
  PDF::CFormFields* form = doc.Dom().GetDocProps()->GetFormFields();
  // The form is loaded and put into XFA mode before the first control is made.
  form->Load(false);
  form->SetXFAMode(1);
  for (const Case& c : cases) {
    auto control = ISmartPtr<CControlText>::Adopt(new CControlText(
        PDF::WidgetOf(PDF::CreateFieldObject(static_cast<PDF::IDictionary*>(doc.Object(c.object))))));
    ISmartPtr<Graphics::CD2DControlRenderer> layout = ISmartPtr<Graphics::CD2DControlRenderer>::Adopt(
        new Graphics::CD2DControlRenderer(context->GetD2DTarget(), nullptr, &config, nullptr, nullptr));
    control->SetActive(true, nullptr);
    control->SetView(PageView(), tq_rect{0, 0, kPage, kPage}, 72, layout.Get());
    control->InsertText(c.typed);
    control->SetActive(false, nullptr);
    control->Commit(false);
  }
  // Both edits are saved together, so the second must leave the first intact.
  const std::string path = folder.Write("xfa.pdf", doc.Saved());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fields are picked by full name, because the list also holds those the test does not edit. A
    // name that matches nothing prints nothing and fails the check for empty output.
    const Testing::ProgramResult json = Testing::RunProgram(
        {"sh", "-c",
         "qpdf --json=2 --json-key=acroform '" + path +
             "' | jq -r '.acroform.fields[] | select(.fullname == \"" + c.name + "\") | .value'"});
    ASSERT_EQ(json.status, 0) << json.output;
    ASSERT_FALSE(json.output.empty());
    EXPECT_EQ(QpdfText(json.output.substr(0, json.output.size() - 1)), c.value);
    const std::string element = "<" + std::string(c.element) + ">";
    const std::string close = "</" + std::string(c.element) + ">";
    // The qdf form leaves streams uncompressed, so grep can see the XML. The template names its
    // fields in attributes and cannot match the element, and comparing the whole output also rules
    // out a second occurrence.
    const Testing::ProgramResult packet =
        Testing::RunProgram({"sh", "-c",
                             "qpdf --qdf --object-streams=disable '" + path + "' - | grep -o '" + element +
                                 "[^<]*" + close + "'"});
    EXPECT_EQ(packet.output, element + c.raw + close + "\n");
  }
}

}  // namespace
}  // namespace TQ::Controls
