/*
 * Puts an invisible text layer made by the OCR engine over scanned pages and checks the text, the
 * drawing and the page content that come out. Text is rendered into a grey scan, the scan goes
 * into a new page as an image object, AddOcrText runs on that page, and the tests read back its
 * text, its operators or the form that holds the layer. The tests share one engine and assert that
 * it exists before they use it. Pages that give no text must stay unmodified, and walks through
 * nested or looping forms must come to an end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/processors/ocr_text_import.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "platform/ocr/ocr_engine.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/content/text/text_test_file.h"

namespace TQ::PDF::Content {
namespace {

using Test::CTextPage;

// Scans of text: pages of the test's own text rendered at 300 dpi into grey samples, the way a
// scanner hands a page over.
struct Scan {
  // One grey byte per pixel, width * height bytes in all, row after row without padding, which is
  // the layout of an 8-bit DeviceGray image.
  uint32_t width = 0;
  uint32_t height = 0;
  std::string samples;
};

// A point is dpi / 72 pixels, so at 300 dpi a 400 by 150 page gives a scan of about 1667 by 625
// pixels and a 7 by 7 page one of about 29 by 29.
Scan RenderScan(const std::string& content, double pageWidth, double pageHeight, double dpi = 300) {
  // std::to_string writes 400 as 400.000000, which a PDF array takes as a real number.
  CTextPage text(content, {}, {},
                 "/MediaBox [0 0 " + std::to_string(pageWidth) + " " + std::to_string(pageHeight) + "]");
  tq_matrix matrix;
  text.Page()->GetPageMatrix(matrix, 0, dpi, 1, 0, 0);
  ISmartPtr<Graphics::IBitmapDataEx> bitmap =
      ISmartPtr<Graphics::IBitmapDataEx>::Adopt(text.Page()->RenderToBitmapWhite(&matrix, 0, 0));
  Scan scan;
  scan.width = bitmap->GetWidth();
  scan.height = bitmap->GetHeight();
  // Widened before the multiplication, so that the product is not cut to 32 bits.
  scan.samples.resize(size_t{scan.width} * scan.height);
  std::vector<uint8_t> row(size_t{scan.width} * 4);
  for (uint32_t y = 0; y < scan.height; ++y) {
    bitmap->ReadBGRA(0, y, scan.width, 1, row.data(), nullptr);
    // Byte 1 of a BGRA pixel is green. Black text on white has equal colour channels, so one of
    // them is the grey level.
    for (uint32_t x = 0; x < scan.width; ++x)
      scan.samples[size_t{y} * scan.width + x] = static_cast<char>(row[x * 4 + 1]);
  }
  return scan;
}

// The dictionary entries stand before the bar and the raw samples after it. No Filter is named, so
// the data has to be exactly Width * Height bytes.
std::string ImageObject(const Scan& scan) {
  return "stream:/Type /XObject /Subtype /Image /Width " + std::to_string(scan.width) + " /Height " +
         std::to_string(scan.height) + " /ColorSpace /DeviceGray /BitsPerComponent 8|" + scan.samples;
}

Platform::IOcrEngine* Engine() {
  // The recogniser's worker threads wait busily for each other, which on a loaded machine costs
  // far more than it saves; the setting is read when the library is first loaded.
  setenv("OMP_THREAD_LIMIT", "1", 0);
  // Created on the first call and kept until the program ends, which is why the variable is set
  // above this line. The last argument of setenv, 0, leaves a limit set from outside in force.
  static std::unique_ptr<Platform::IOcrEngine> engine = Platform::CreateOcrEngine();
  return engine.get();
}

// The English and Greek lines every scan below is made of (Helvetica's Greek glyphs through a
// Differences encoding on F1's codes 128..).
const std::string kEnglish =
    "BT /F1 28 Tf 20 110 Td (Searchable scanned pages) Tj ET "
    "BT /F1 28 Tf 20 60 Td (Quick brown foxes jump) Tj ET";

std::u16string PageText(CTextPage& page) { return page.Text(0); }

bool Contains(const std::u16string& text, const std::u16string& word) {
  return text.find(word) != std::u16string::npos;
}

// The page is rendered before and after the layer is added. The text must be found by extraction
// while the pixels stay the same.
TEST(OcrTextLayer, RecognisedTextLiesInvisiblyOverTheImage) {
  ASSERT_NE(Engine(), nullptr) << "the OCR engine and its English and Greek data are installed";
  // The page below draws this 400 by 150 scan 300 wide and 112.5 high. Both are three quarters, so
  // the letters keep their shape and the 28 point text stands at 21 points.
  const Scan scan = RenderScan(kEnglish, 400, 150);
  // The image is placed off the origin and scaled unevenly, so that a text layer in the wrong
  // space shows.
  CTextPage page("q 300 0 0 112.5 50 400 cm /Im Do Q", "/Im 20 0 R", {ImageObject(scan)});
  tq_matrix device;
  page.Page()->GetPageMatrix(device, 0, 72, 1, 0, 0);
  ISmartPtr<Graphics::IBitmapDataEx> before =
      ISmartPtr<Graphics::IBitmapDataEx>::Adopt(page.Page()->RenderToBitmapWhite(&device, 0, 0));

  // Has to come after the first render, which is the picture without a layer.
  ASSERT_TRUE(page.Page()->AddOcrText(Engine()));
  const std::u16string text = PageText(page);
  for (const char16_t* word : {u"Searchable", u"scanned", u"pages", u"Quick", u"brown", u"foxes", u"jump"}) {
    EXPECT_TRUE(Contains(text, word)) << std::string(word, word + std::char_traits<char16_t>::length(word));
  }
  // A missing "Searchable" fails here too: find then gives npos, the largest value, which is less
  // than nothing.
  EXPECT_LT(text.find(u"Searchable"), text.find(u"Quick")) << "lines keep their order";

  // The render does not change: the text is invisible.
  ISmartPtr<Graphics::IBitmapDataEx> after =
      ISmartPtr<Graphics::IBitmapDataEx>::Adopt(page.Page()->RenderToBitmapWhite(&device, 0, 0));
  ASSERT_EQ(before->GetWidth(), after->GetWidth());
  ASSERT_EQ(before->GetHeight(), after->GetHeight());
  // b takes its size from a, so a has to be declared first. Both rows are compared with their
  // alpha bytes.
  std::vector<uint8_t> a(size_t{before->GetWidth()} * 4), b(a.size());
  uint32_t differing = 0;
  for (uint32_t y = 0; y < before->GetHeight(); ++y) {
    before->ReadBGRA(0, y, before->GetWidth(), 1, a.data(), nullptr);
    after->ReadBGRA(0, y, after->GetWidth(), 1, b.data(), nullptr);
    // Counts rows, not pixels: one changed byte is enough for a row to differ.
    if (a != b) ++differing;
  }
  EXPECT_EQ(differing, 0u);

  // The layer is one form drawn last, with render mode 3 and one simple font for all lines.
  const std::string content = [&] {
    ISmartPtr<IStream> out;
    static_cast<CContentStream*>(page.Page()->GetContentStream())->Write(out);
    // Writing leaves the stream at its end, so without the rewind the read would find nothing.
    out->Rewind();
    std::string bytes(out->GetSize(), '\0');
    out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return bytes;
  }();
  EXPECT_NE(content.rfind("Do"), std::string::npos);
  IResources* resources = page.Page()->GetResources(false, false);
  IDictionary* xobjects = resources->GetCategory(ResourceXObject);
  // The image that the page came with and the form of the layer.
  ASSERT_EQ(xobjects->GetCount(), 2u);
  IDictionary* form = nullptr;
  for (uint32_t i = 0; i < xobjects->GetCount(); ++i) {
    // The name of the layer's entry is chosen by AddOcrText, so the form is found by its Subtype.
    // An entry that is not a stream gives null and is passed over.
    IDictionary* candidate = AsStream(xobjects->GetResolved(xobjects->GetEntryAt(i)->first));
    IName* subtype = candidate ? candidate->GetName("Subtype") : nullptr;
    if (subtype && subtype->GetValue() == "Form") form = candidate;
  }
  ASSERT_NE(form, nullptr);
  IDictionary* fonts = form->GetDictionary("Resources")->GetDictionary("Font");
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->GetCount(), 1u) << "one font for every line";
}

// The layer's form and its content written out.
struct Layer {
  // Borrowed from the page, so it is used while the CTextPage lives. It stays null, and the
  // content empty, when the page has no form.
  IDictionary* form = nullptr;
  std::string content;
};

// Goes through the page's XObject entries and keeps the last form it meets. Where the page has a
// form of its own, the layer's entry therefore has to follow it.
Layer FindLayer(CTextPage& page) {
  Layer layer;
  IDictionary* xobjects = page.Page()->GetResources(false, false)->GetCategory(ResourceXObject);
  for (uint32_t i = 0; i < xobjects->GetCount(); ++i) {
    IStreamObject* candidate = AsStream(xobjects->GetResolved(xobjects->GetEntryAt(i)->first));
    IName* subtype = candidate ? candidate->GetName("Subtype") : nullptr;
    if (!subtype || subtype->GetValue() != "Form") continue;
    layer.form = candidate;
    ISmartPtr<IStream> data;
    // Decoded, so that the tests can search for operators whether or not the stream is compressed.
    candidate->GetDecodedData(data, true);
    data->Rewind();
    layer.content.resize(data->GetSize());
    data->Read(layer.content.data(), static_cast<uint32_t>(layer.content.size()));
  }
  return layer;
}

// An English line and a Greek line are scanned together. The English one can use a simple font,
// while the Greek one needs two-byte codes, so the layer must end up with one font of each kind.
TEST(OcrTextLayer, GreekLinesGetACompositeFont) {
  ASSERT_NE(Engine(), nullptr);
  // Helvetica's Greek glyphs by name, drawn by a form with a font of its own.
  const std::string greekFont =
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [128 /gamma /lambda "
      "/omega /sigma /alpha /phi /iota /omicron /kappa /epsilon /nu] >> /FirstChar 128 /LastChar 138 "
      "/Widths [500 500 700 580 580 650 250 556 500 480 500] >>";
  // Code 128 is hexadecimal 80, the first name in Differences, and the eleven names match the
  // eleven widths for 128 to 138. No space glyph is used: the -400 in the TJ array moves the pen
  // on by 0.4 * 30 = 12 points, and that gap parts the two words.
  const std::string greekForm =
      "stream:/Type /XObject /Subtype /Form /BBox [0 0 400 150] /Resources << /Font << /G 21 0 R >> >>|"
      "BT /G 30 Tf 20 40 Td [<808182838384> -400 <858681878387858684>] TJ ET";
  // The first "ET " ends the first text object of kEnglish, so the substring keeps the line at y
  // 110 and its closing blank. The form then draws the Greek line at y 40.
  CTextPage source(kEnglish.substr(0, kEnglish.find("ET ") + 3) + " /Gr Do", "/Gr 20 0 R",
                   {greekForm, greekFont}, "/MediaBox [0 0 400 150]");
  // RenderScan makes its page without extra objects, so this page, which needs a form and a font,
  // is sampled here in the same way.
  tq_matrix matrix;
  source.Page()->GetPageMatrix(matrix, 0, 300, 1, 0, 0);
  ISmartPtr<Graphics::IBitmapDataEx> bitmap =
      ISmartPtr<Graphics::IBitmapDataEx>::Adopt(source.Page()->RenderToBitmapWhite(&matrix, 0, 0));
  Scan scan{bitmap->GetWidth(), bitmap->GetHeight(), {}};
  scan.samples.resize(size_t{scan.width} * scan.height);
  std::vector<uint8_t> row(size_t{scan.width} * 4);
  for (uint32_t y = 0; y < scan.height; ++y) {
    bitmap->ReadBGRA(0, y, scan.width, 1, row.data(), nullptr);
    for (uint32_t x = 0; x < scan.width; ++x)
      scan.samples[size_t{y} * scan.width + x] = static_cast<char>(row[x * 4 + 1]);
  }

  CTextPage page("q 400 0 0 150 0 0 cm /Im Do Q", "/Im 20 0 R", {ImageObject(scan)});
  ASSERT_TRUE(page.Page()->AddOcrText(Engine()));
  // Word spaces come from gaps between glyphs: a Greek glyph drawn narrower than its box splits
  // its word.
  const std::u16string text = page.Text(0x100);
  EXPECT_TRUE(Contains(text, u"Searchable")) << "the English line";
  // "philosophia" (its first letter may come back in capitals).
  EXPECT_TRUE(Contains(text, u"\u03b9\u03bb\u03bf\u03c3\u03bf\u03c6\u03b9\u03b1")) << "a Greek word";
  const Layer layer = FindLayer(page);
  ASSERT_NE(layer.form, nullptr);
  IDictionary* fonts = layer.form->GetDictionary("Resources")->GetDictionary("Font");
  ASSERT_NE(fonts, nullptr);
  ASSERT_EQ(fonts->GetCount(), 2u) << "one simple and one composite font";
  bool composite = false;
  for (uint32_t i = 0; i < fonts->GetCount(); ++i) {
    IDictionary* font = fonts->GetDictionary(fonts->GetEntryAt(i)->first);
    IName* subtype = font ? font->GetName("Subtype") : nullptr;
    if (subtype && subtype->GetValue() == "Type0") composite = true;
  }
  EXPECT_TRUE(composite);
  // Greek characters go as two bytes, high byte first: phi is <03C6>.
  EXPECT_NE(layer.content.find("\x03\xC6"), std::string::npos);
  EXPECT_NE(layer.content.find("3 Tr"), std::string::npos) << "invisible";
}

// Looks at the operators of the page after the layer was added. Whatever state the old content
// ends in, the final Do has to run outside any open q or text object.
TEST(OcrTextLayer, TheLayerIsDrawnInThePageSpace) {
  ASSERT_NE(Engine(), nullptr);
  const std::string image = ImageObject(RenderScan(kEnglish, 400, 150));
  // Ends in a blank, so that an ending can be appended as the next operator.
  const std::string draw = "q 400 0 0 150 0 0 cm /Im Do Q ";
  // What the page's content leaves behind must not reach the layer: a matrix, a text object left
  // open, an extra Q (which readers ignore and which must not pop the layer's own q).
  const char* const endings[] = {"", "2 0 0 2 50 50 cm", "BT /F1 12 Tf 10 10 Td", "q 3 0 0 3 0 0 cm q",
                                 "Q Q 2 0 0 2 0 0 cm"};
  for (const char* ending : endings) {
    SCOPED_TRACE(ending);
    CTextPage page(draw + ending, "/Im 20 0 R", {image});
    ASSERT_TRUE(page.Page()->AddOcrText(Engine()));
    tq_array<IOperator*>* operators = page.Page()->GetContentStream()->GetOperators();
    ASSERT_GT(operators->Count(), 0u);
    EXPECT_EQ((*operators)[operators->Count() - 1]->GetType(), OpId_Do) << "the layer is drawn last";
    int depth = 0;
    bool inText = false;
    // Leaves out the last operator, the Do checked above. Writing i + 1 on the left keeps the
    // unsigned count from wrapping.
    for (uint32_t i = 0; i + 1 < operators->Count(); ++i) {
      const int32_t id = (*operators)[i]->GetType();
      if (id == OpId_q) ++depth;
      if (id == OpId_Q) {
        // Checked before the decrement. In "Q Q 2 0 0 2 0 0 cm" both Qs come after a balanced q
        // and Q, so at depth 0 they need a q in front of them or have to go.
        EXPECT_GT(depth, 0) << "no Q is left that readers would ignore";
        --depth;
      }
      if (id == OpId_BT) inText = true;
      if (id == OpId_ET) inText = false;
    }
    // The ending "q 3 0 0 3 0 0 cm q" leaves two levels open, which must be closed before the
    // layer is drawn.
    EXPECT_EQ(depth, 0);
    EXPECT_FALSE(inText);
  }
}

// In these cases AddOcrText returns false instead of raising an error, and the page content is not
// even marked as modified. A missing engine is a caller's mistake and does raise one.
TEST(OcrTextLayer, PagesWithoutReadableImagesStayAsTheyAre) {
  ASSERT_NE(Engine(), nullptr);
  const Scan tiny = RenderScan("BT /F1 10 Tf 1 2 Td (Hi) Tj ET", 7, 7);  // 29 x 29 pixels
  // About 417 by 417 pixels and readable, but without a letter on it, so an empty result must not
  // add an empty layer.
  const Scan blank = RenderScan("", 100, 100);
  const std::string damaged =
      "stream:/Type /XObject /Subtype /Image /Width 300 /Height 300 /ColorSpace /DeviceGray "
      "/BitsPerComponent 8 "
      "/Filter /FlateDecode|not flate data";
  // The dictionary promises 65535 * 65535 = 4,294,836,225 samples, just under 2^32, while the
  // stream holds ten bytes. The size must not be believed before the data is looked at.
  const std::string huge =
      "stream:/Type /XObject /Subtype /Image /Width 65535 /Height 65535 /ColorSpace /DeviceGray "
      "/BitsPerComponent 8|"
      "0123456789";
  struct Case {
    const char* name;
    std::string content;
    // Objects numbered from 20, which is where the page's /Im entry points.
    std::vector<std::string> extra;
  };
  const Case cases[] = {
      {"no images", "BT /F1 12 Tf 10 10 Td (text) Tj ET", {}},
      {"image below the engine's minimum", "q 100 0 0 100 0 0 cm /Im Do Q", {ImageObject(tiny)}},
      {"blank image", "q 100 0 0 100 0 0 cm /Im Do Q", {ImageObject(blank)}},
      {"damaged image", "q 100 0 0 100 0 0 cm /Im Do Q", {damaged}},
      {"65535 x 65535 image of 10 bytes", "q 100 0 0 100 0 0 cm /Im Do Q", {huge}},
      {"image drawn without area",
       "q 0 0 0 0 0 0 cm /Im Do Q",
       {ImageObject(RenderScan(kEnglish, 400, 150))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(c.content, "/Im 20 0 R", c.extra);
    EXPECT_FALSE(page.Page()->AddOcrText(Engine()));
    EXPECT_FALSE(static_cast<CContentStream*>(page.Page()->GetContentStream())->IsModified());
    EXPECT_FALSE(FindLayer(page).form);
  }
  CTextPage page("");
  EXPECT_EQ(Testing::ErrorOf([&] { page.Page()->AddOcrText(nullptr); }), ErrorInvalidParam);
}

// Images can sit in forms, and forms in forms. In the looping cases the form is drawn again before
// the image, so the walk has to turn back at the repeated form and still go on to the image after
// it.
TEST(OcrTextLayer, FormsAreWalkedWithTheirMatricesAndWithoutLoops) {
  ASSERT_NE(Engine(), nullptr);
  const std::string image = ImageObject(RenderScan(kEnglish, 400, 150));
  // Builds a form from its matrix, its XObject entries and its content. The BBox of 1000 by 1000
  // is large enough not to clip the image.
  auto form = [](const std::string& matrix, const std::string& xobjects, const std::string& content) {
    return "stream:/Type /XObject /Subtype /Form /BBox [0 0 1000 1000] /Matrix [" + matrix +
           "] /Resources << /XObject << " + xobjects + " >> >>|" + content;
  };
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> extra;  // objects 20, 21, ...
    // What AddOcrText must return. The form without resources expects false although the page has
    // an /Im: its names are not looked up in the page's resources.
    bool text;
  };
  const Case cases[] = {
      // The form's matrix moves the image to x 100, y 200.
      {"image in a form",
       "/Fm Do",
       {image, form("1 0 0 1 100 200", "/Im 20 0 R", "q 400 0 0 150 0 0 cm /Im Do Q")},
       true},
      {"form drawing itself",
       "/Fm Do",
       {image, form("1 0 0 1 0 0", "/Im 20 0 R /Fm 21 0 R", "/Fm Do q 400 0 0 150 0 0 cm /Im Do Q")},
       true},
      {"forms drawing each other",
       "/Fm Do",
       {image, form("1 0 0 1 0 0", "/Fb 22 0 R", "/Fb Do"),
        form("1 0 0 1 0 0", "/Fm 21 0 R /Im 20 0 R", "/Fm Do q 400 0 0 150 0 0 cm /Im Do Q")},
       true},
      {"form without resources",
       "/Fm Do",
       {image, "stream:/Type /XObject /Subtype /Form /BBox [0 0 10 10]|q 400 0 0 150 0 0 cm /Im Do Q"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextPage page(c.content, "/Im 20 0 R /Fm 21 0 R", c.extra);
    EXPECT_EQ(page.Page()->AddOcrText(Engine()), c.text);
    if (c.text) EXPECT_TRUE(Contains(PageText(page), u"Searchable"));
    IResources* resources = page.Page()->GetResources(false, false);
    IStreamObject* fm = AsStream(resources->GetResource(ResourceXObject, "Fm"));
    // Holds after the looping cases as well, where the walk met a form that was still open.
    EXPECT_EQ(fm->GetFlags() & FlagInUse, 0u) << "marks are cleared";
  }
  // The first character's text matrix lies where the form put the image.
  CTextPage moved("/Fm Do", "/Im 20 0 R /Fm 21 0 R",
                  {image, form("1 0 0 1 100 200", "/Im 20 0 R", "q 400 0 0 150 0 0 cm /Im Do Q")});
  ASSERT_TRUE(moved.Page()->AddOcrText(Engine()));
  const std::string content = FindLayer(moved).content;
  const size_t tm = content.find(" Tm");
  ASSERT_NE(tm, std::string::npos) << content;
  std::vector<double> values;
  // The operands of Tm are expected on the same line. Without a line break before them start is
  // npos, and tm - start - 1 wraps round to tm, so the text from the beginning is taken.
  size_t start = content.rfind('\n', tm);
  std::string operands = content.substr(start == std::string::npos ? 0 : start + 1, tm - start - 1);
  // std::stod skips leading blanks and counts them in used, so each round starts right after the
  // previous number. The substring stops before the blank in front of Tm, as std::stod would throw
  // on a blank rest.
  for (size_t at = 0; at < operands.size();) {
    size_t used = 0;
    values.push_back(std::stod(operands.substr(at), &used));
    at += used;
  }
  ASSERT_EQ(values.size(), 6u) << operands;
  // The form moves the 400 by 150 image to x 100 to 500 and y 200 to 350. The first line was drawn
  // at 20, 110 in the scan, so its start belongs near 120, 310; without the form's matrix both
  // values would fall below the lower bounds.
  EXPECT_GT(values[4], 100);
  EXPECT_LT(values[4], 500);
  EXPECT_GT(values[5], 200);
  EXPECT_LT(values[5], 350);
}

// Each form draws the next one twice, so following every path would reach the image 2^10000 times,
// at a depth of 10000 calls. The walk must be bounded in both and return without text.
TEST(OcrTextLayer, DeeplyNestedFormsAreBounded) {
  ASSERT_NE(Engine(), nullptr);
  constexpr int kForms = 10000;
  std::vector<std::string> extra{ImageObject(RenderScan("", 40, 40))};
  for (int i = 0; i < kForms; ++i) {
    // Form i is object 21 + i and names object 22 + i. The last one, object 10020, names the blank
    // image, object 20.
    const std::string next = "/N " + std::to_string(i + 1 < kForms ? 22 + i : 20) + " 0 R";
    extra.push_back("stream:/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << " +
                    next + " >> >>|/N Do /N Do");
  }
  CTextPage page("/Fm Do", "/Fm 21 0 R", extra);
  EXPECT_FALSE(page.Page()->AddOcrText(Engine()));
}

}  // namespace
}  // namespace TQ::PDF::Content
