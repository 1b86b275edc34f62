// Generated widget appearances, read back by poppler (pdftotext, pdftoppm) and mutool from the
// saved file: every check first sees AP N on the widget and NeedAppearances false, so that both
// peers draw the engine's streams and not their own.

#include "engine/pdf/forms/fields/widget_appearance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/forms/fields/barcode_image.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/annotations/annot_test_doc.h"
#include "tests/common/cpu_time.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CAnnotDoc;
using Test::Syntax;
using Testing::RunProgram;

// Height in points of the 400 × 400 MediaBox that the forms measured here have. The tools report y
// from the top of the page, so flipping it, y = kPage − y, gives PDF coordinates. A form with
// another page height would shift every position read through the helpers below.
constexpr double kPage = 400;

// A PDF Rect holds two corners, so the size is added to the origin: (20, 340, 200, 24) gives "[20
// 340 220 364]".
std::string RectText(double x, double y, double w, double h) {
  char text[96];
  // %g turns to an exponent from 1e6 up, which PDF numbers do not have, so this suits page-sized
  // values only; the test of hostile values spells its large numbers out in digits.
  std::snprintf(text, sizeof text, "[%g %g %g %g]", x, y, x + w, y + h);
  return text;
}

// Objects 1 catalog, 2 pages, 3 the page, 4 the form, 5 Helv, 6 ZaDb, widgets from 7 on, all on
// the page. Each widget is a field of its own in Fields, except the first `radioKids`, which are
// the kids of the one field `radioField` (the object after the widgets).
std::string FormFile(const std::vector<std::string>& widgets, const std::string& radioField = "",
                     size_t radioKids = 0) {
  // Object numbers follow the position in the list below: six fixed objects, then the widgets,
  // then the shared parent. With five widgets the parent is object 7 + 5 = 12. An object added
  // before the widgets would break every reference built here.
  const std::string parent = std::to_string(7 + widgets.size());
  std::string annots, fields, kids;
  // Every widget is listed in Annots, but in only one of kids and fields: a radio kid reaches the
  // form through its parent and must not stand in Fields a second time.
  for (size_t i = 0; i < widgets.size(); ++i) {
    const std::string ref = std::to_string(7 + i) + " 0 R ";
    annots += ref;
    (i < radioKids ? kids : fields) += ref;
  }
  // Each reference collected above ends in a blank, so the parent can follow without a separator.
  if (radioKids > 0) fields += parent + " 0 R";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [" + annots + "] >>",
      "<< /Fields [" + fields +
          "] /NeedAppearances false /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 5 0 R /ZaDb 6 0 R >> >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"};
  // The kids carry a Parent entry and take FT, T and V from the radioField text written into that
  // parent; every other widget must bring these entries in its own text.
  for (size_t i = 0; i < widgets.size(); ++i)
    objects.push_back("<< /Type /Annot /Subtype /Widget /P 3 0 R " +
                      (i < radioKids ? "/Parent " + parent + " 0 R " : std::string()) + widgets[i] + " >>");
  if (radioKids > 0) objects.push_back("<< /Kids [" + kids + "] " + radioField + " >>");
  return Testing::MakePdf(objects);
}

// Ties a file of this layout to the code under test: Design makes the input for
// BuildWidgetAppearance, and SavedChecked hands the result to the external tools. Tests with files
// of their own can use it too, as long as they keep the object order it relies on.
class CFormDoc : public CAnnotDoc {
 public:
  using CAnnotDoc::CAnnotDoc;
  // Takes object 1 as the catalog, so each file opened with this class must list the catalog
  // first.
  IDictionary* Form() { return static_cast<IDictionary*>(Object(1))->GetDictionary("AcroForm"); }
  // Fills in only the dictionaries and the type. Flags, values and states are not read from the
  // file here, so a test sets multiline, comb, password and the like itself, even where Ff already
  // has the bit.
  WidgetDesign Design(uint32_t index, int32_t type) {
    WidgetDesign design;
    design.widget = Annot(index);
    IDictionary* parent = design.widget->GetDictionary("Parent");
    // A kid's field is its parent; a merged field and widget has no Parent and is its own field.
    design.field = parent ? parent : design.widget;
    design.form = Form();
    design.fieldType = type;
    return design;
  }
  // The saved file, after checking that every widget has AP N and the form asks for none.
  std::string SavedChecked() {
    // The entry has to be written out as false: a form that merely lacks it fails here. These are
    // EXPECT checks because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns a string.
    EXPECT_EQ(Syntax(Form(), "NeedAppearances"), "false");
    for (uint32_t i = 0; i < Annots()->GetCount(); ++i) {
      IDictionary* ap = Annot(i)->GetDictionary("AP");
      // Resolved but not typed, so a single stream and a dictionary of button states both count as
      // a normal appearance.
      EXPECT_TRUE(ap && ap->GetResolved("N")) << "widget " << i;
    }
    return Saved();
  }
};

// For appearances whose N is one stream, as with text, lists and push buttons. Check boxes and
// radio buttons keep a dictionary of states under N, so their tests go through GetDictionary("N")
// and pick a state by name.
IStreamObject* Normal(IDictionary* widget) {
  IDictionary* ap = widget->GetDictionary("AP");
  return ap ? ap->GetStream("N") : nullptr;
}

// The stream's content with its filters undone. Null gives empty text, so a search in it finds
// nothing instead of crashing the test.
std::string Decoded(IStreamObject* stream) {
  if (!stream) return "";
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, true);
  std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
  // The size is taken first and the position set back, so that the read starts at the first byte
  // whatever the decoding left behind.
  data->Rewind();
  if (!bytes.empty()) data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// How often the operator `op` stands in the content (operators are separated by blanks).
int CountOperator(const std::string& content, const std::string& op) {
  // Whole tokens are compared, so "l" does not match inside a longer word. An operator written
  // straight after its operand, as in ")Tj", is not a token of its own and is not counted; the
  // comb test counts those by substring.
  std::istringstream in(content);
  std::string token;
  int n = 0;
  while (in >> token) n += token == op ? 1 : 0;
  return n;
}

// The content's tokens separated by single blanks.
std::string Tokens(const std::string& content) {
  // Makes a search independent of where the content breaks its lines: ".5 g", a line break and "0
  // 0 150 24 re f" can be found as one run of tokens.
  std::istringstream in(content);
  std::string token, joined;
  while (in >> token) joined += (joined.empty() ? "" : " ") + token;
  return joined;
}

struct Word {
  double x0, y0, x1, y1;  // page space, y up
  std::string text;
};

// The words of pdftotext -bbox.
std::vector<Word> PopplerWords(const std::string& pdf) {
  const std::string out = RunProgram({"pdftotext", "-bbox", pdf, "-"}, false).output;
  std::vector<Word> words;
  // Static, so the pattern is compiled once for all calls. It depends on the attribute order xMin,
  // yMin, xMax, yMax that pdftotext prints; a word that does not match is left out without an
  // error.
  static const std::regex word(
      "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), word); it != std::sregex_iterator(); ++it) {
    // Flipping y swaps the two edges: the tool's yMax is the lower edge in page space. A word from
    // 40 to 50 below the top gets y0 = 400 − 50 = 350 and y1 = 400 − 40 = 360.
    const std::smatch& m = *it;
    words.push_back(
        {std::stod(m[1]), kPage - std::stod(m[4]), std::stod(m[3]), kPage - std::stod(m[2]), m[5]});
  }
  return words;
}

struct Glyph {
  double x0, y0, x1, y1;  // page space, y up
  std::string c;
  std::string dir;  // of its line
};

// The characters of mutool's structured text.
std::vector<Glyph> MutoolGlyphs(const std::string& pdf) {
  // The structured text is XML with a line element around its char elements. It is read line by
  // line with patterns, so the direction seen last belongs to the characters that follow it.
  const std::string out = RunProgram({"mutool", "draw", "-F", "stext", "-o", "-", pdf}, false).output;
  std::vector<Glyph> glyphs;
  std::istringstream in(out);
  std::string line, dir;
  static const std::regex lineDir("<line [^>]*dir=\"([^\"]*)\"");
  static const std::regex quad("<char quad=\"([^\"]*)\".* c=\"([^\"]*)\"");
  while (std::getline(in, line)) {
    std::smatch m;
    // The direction is stored before the test for a character, because a line element has no quad
    // and would be skipped by the continue below.
    if (std::regex_search(line, m, lineDir)) dir = m[1];
    if (!std::regex_search(line, m, quad)) continue;
    std::istringstream q(m[1].str());
    // The quad is four corners as x, y pairs: even places hold x, odd places y. Taking the
    // smallest and largest of each gives an upright box for turned text as well, where the order
    // of the corners differs.
    double v[8];
    for (double& value : v) q >> value;
    Glyph g{std::min({v[0], v[2], v[4], v[6]}),
            kPage - std::max({v[1], v[3], v[5], v[7]}),
            std::max({v[0], v[2], v[4], v[6]}),
            kPage - std::min({v[1], v[3], v[5], v[7]}),
            m[2],
            dir};
    glyphs.push_back(g);
  }
  return glyphs;
}

// One byte per pixel, rows from the top, 0 black and 255 white. At does not check its arguments,
// so the tests assert the size or that there are pixels before they index.
struct Gray {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // An empty image has mean 0, the same as a black one, so emptiness has to be checked apart from
  // the mean.
  double Mean() const {
    double sum = 0;
    for (uint8_t p : pixels) sum += p;
    return pixels.empty() ? 0 : sum / pixels.size();
  }
};

// Reads a binary PGM. A file that is missing, is of another kind or has a maximum other than 255
// gives an empty image, which the callers notice by its size.
Gray ReadPgm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  Gray image;
  int max = 0;
  in >> magic >> image.width >> image.height >> max;
  // Exactly one blank separates the header from the pixels. Skipping all blanks would also swallow
  // leading pixels whose value happens to be that of a blank character.
  in.get();
  if (magic != "P5" || max != 255) return Gray{};
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
  return image;
}

// The widget's Rect (page space, points) at 144 dpi: pixels (x, y from the top, w, h).
struct Crop {
  int x, y, w, h;
};
// At 144 dpi a point is two pixels, and y is counted from the top edge of the Rect. (20, 300, 30,
// 30) becomes x = 40, y = (400 − 300 − 30) · 2 = 140, and 60 by 60 pixels.
Crop CropOf(double x, double y, double w, double h) {
  return {static_cast<int>(std::lround(x * 2)), static_cast<int>(std::lround((kPage - y - h) * 2)),
          static_cast<int>(std::lround(w * 2)), static_cast<int>(std::lround(h * 2))};
}

Gray PopplerCrop(const std::string& pdf, const Crop& c, const Testing::CTempFolder& folder) {
  // With -singlefile pdftoppm adds only the extension, no page number, so the name to read is
  // known. Every call writes the same file again, which is fine because the image is read before
  // the next call.
  const std::string out = folder.File("crop");
  RunProgram({"pdftoppm", "-r", "144", "-gray", "-x", std::to_string(c.x), "-y", std::to_string(c.y), "-W",
              std::to_string(c.w), "-H", std::to_string(c.h), "-singlefile", pdf, out});
  return ReadPgm(out + ".pgm");
}

// Draws the whole page, 800 × 800 pixels for these forms, and cuts the part out here, so that the
// result covers the same pixels as the crop pdftoppm makes by itself.
Gray MutoolCrop(const std::string& pdf, const Crop& c, const Testing::CTempFolder& folder) {
  const std::string out = folder.File("page.pgm");
  RunProgram({"mutool", "draw", "-r", "144", "-c", "gray", "-o", out, pdf});
  const Gray page = ReadPgm(out);
  Gray crop;
  // Also catches a page that could not be read, whose size is 0 × 0. The empty result counts as
  // full disagreement below.
  if (page.width < c.x + c.w || page.height < c.y + c.h) return crop;
  crop.width = c.w;
  crop.height = c.h;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) crop.pixels.push_back(static_cast<uint8_t>(page.At(c.x + x, c.y + y)));
  return crop;
}

// The share of pixels on which the two drawings differ by more than a quarter of the range.
double Disagreement(const Gray& a, const Gray& b) {
  // Images that cannot be compared count as wholly different, so a failed rendering can never pass
  // as agreement.
  if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 1;
  size_t differing = 0;
  // The bytes are promoted to int before the subtraction, so it cannot wrap. The threshold of 64
  // lets edges differ by their smoothing: of the 3600 pixels of a 30-point box, a limit of 0.03
  // allows fewer than 108 to differ by more than that.
  for (size_t i = 0; i < a.pixels.size(); ++i) differing += std::abs(a.pixels[i] - b.pixels[i]) > 64 ? 1 : 0;
  return static_cast<double>(differing) / a.pixels.size();
}

// The first four arguments are the edges of the inner box, the last four the origin and size of
// the outer one. Half a point is allowed on each side for rounding and for font boxes that reach
// slightly over.
bool Inside(double x0, double y0, double x1, double y1, double rx, double ry, double rw, double rh) {
  const double slack = 0.5;
  return x0 >= rx - slack && x1 <= rx + rw + slack && y0 >= ry - slack && y1 <= ry + rh + slack;
}

// The tests assert this, so a machine without one of the tools fails them rather than skipping
// them.
bool HavePeers() {
  return RunProgram({"pdftotext", "-v"}).status == 0 && RunProgram({"mutool", "-v"}).status == 0 &&
         RunProgram({"pdftoppm", "-v"}).status == 0;
}

// ---------------------------------------------------------------------------------------------
// Text fields

TEST(WidgetAppearance, TextFieldWordsLieInsideRectAndQuaddingOrdersTheirX) {
  ASSERT_TRUE(HavePeers());
  // Three single-line fields with the same value, left, centred and right; a multiline field; a
  // password field.
  const std::string mk = "/MK << /BC [0] /BG [1 1 0.9] >> /DA (/Helv 10 Tf 0 g)";
  CFormDoc doc(FormFile({
      "/FT /Tx /T (left) /Q 0 /Rect " + RectText(20, 340, 200, 24) + " " + mk,
      "/FT /Tx /T (centre) /Q 1 /Rect " + RectText(20, 300, 200, 24) + " " + mk,
      "/FT /Tx /T (right) /Q 2 /Rect " + RectText(20, 260, 200, 24) + " " + mk,
      "/FT /Tx /T (notes) /Ff 4096 /Rect " + RectText(20, 150, 120, 90) + " " + mk,
      "/FT /Tx /T (secret) /Ff 8192 /Rect " + RectText(240, 340, 120, 24) + " " + mk,
      "/FT /Tx /T (auto) /Rect " + RectText(240, 300, 120, 30) + " /DA (/Helv 0 Tf 0 0 1 rg)",
  }));
  // The same numbers in the same order as the Rects in the file above; the two lists must be
  // changed together.
  const struct {
    double x, y, w, h;
  } rects[] = {{20, 340, 200, 24}, {20, 300, 200, 24},  {20, 260, 200, 24},
               {20, 150, 120, 90}, {240, 340, 120, 24}, {240, 300, 120, 30}};
  // Field 3 is the multiline one and field 4 the password, matching Ff 4096 and 8192 in the file.
  // The flags are repeated here because Design does not read them.
  for (uint32_t i = 0; i < 6; ++i) {
    WidgetDesign design = doc.Design(i, WidgetFieldText);
    design.hasValue = true;
    design.value = i == 3   ? u"one two three four five six seven eight nine ten eleven twelve"
                   : i == 4 ? u"abc"
                            : u"Grüße Welt";
    design.multiline = i == 3;
    design.password = i == 4;
    BuildWidgetAppearance(design);
    EXPECT_NE(Decoded(Normal(doc.Annot(i))).find("/Tx BMC"), std::string::npos) << i;
  }
  Testing::CTempFolder folder("widget-text");
  const std::string pdf = folder.Write("form.pdf", doc.SavedChecked());
  const std::vector<Word> words = PopplerWords(pdf);
  const std::vector<Glyph> glyphs = MutoolGlyphs(pdf);
  ASSERT_FALSE(words.empty());
  ASSERT_FALSE(glyphs.empty());

  // Every word and glyph lies inside the Rect of the widget it belongs to.
  for (const Word& w : words) {
    bool inside = false;
    for (const auto& r : rects) inside = inside || Inside(w.x0, w.y0, w.x1, w.y1, r.x, r.y, r.w, r.h);
    EXPECT_TRUE(inside) << "pdftotext word " << w.text << " at " << w.x0 << "," << w.y0;
  }
  for (const Glyph& g : glyphs) {
    bool inside = false;
    for (const auto& r : rects) inside = inside || Inside(g.x0, g.y0, g.x1, g.y1, r.x, r.y, r.w, r.h);
    EXPECT_TRUE(inside) << "mutool glyph " << g.c << " at " << g.x0 << "," << g.y0;
  }

  // Q orders the x of the same word: left < centre < right, by both peers.
  const auto firstX = [&](double y, const std::string& text) {
    for (const Word& w : words)
      if (w.text == text && w.x1 <= 220 && w.y0 >= y && w.y1 <= y + 24) return w.x0;
    return -1.0;
  };
  const double left = firstX(340, "Grüße"), centre = firstX(300, "Grüße"), right = firstX(260, "Grüße");
  EXPECT_GT(left, 20);
  // In Helvetica at size 10 the value is about 51 points wide in a 200-point box, so each step
  // from left to centre to right moves it by around 70 points. The margin of 20 tells the three
  // apart without fixing the padding.
  EXPECT_LT(left + 20, centre);
  EXPECT_LT(centre + 20, right);
  const auto glyphX = [&](double y) {
    for (const Glyph& g : glyphs)
      if (g.c == "G" && g.x1 <= 220 && g.y0 >= y && g.y1 <= y + 24) return g.x0;
    return -1.0;
  };
  // "G" is the first letter of the word, so its left edge in mutool has to agree with the word's
  // left edge in pdftotext.
  EXPECT_NEAR(glyphX(340), left, 1);
  EXPECT_NEAR(glyphX(300), centre, 1);
  EXPECT_NEAR(glyphX(260), right, 1);

  // The multiline value wraps onto several lines, all inside its Rect.
  std::vector<double> lineTops;
  for (const Word& w : words) {
    if (!Inside(w.x0, w.y0, w.x1, w.y1, 20, 150, 120, 90)) continue;
    bool known = false;
    // Words whose tops are less than 2 points apart count as one line, so the number of tops is
    // the number of lines.
    for (double t : lineTops) known = known || std::fabs(t - w.y1) < 2;
    if (!known) lineTops.push_back(w.y1);
  }
  EXPECT_GE(lineTops.size(), 3u);

  // The password shows three asterisks; its characters never reach the page.
  int stars = 0;
  for (const Glyph& g : glyphs)
    stars += g.c == "*" && Inside(g.x0, g.y0, g.x1, g.y1, 240, 340, 120, 24) ? 1 : 0;
  EXPECT_EQ(stars, 3);
  // The stars alone would not show that the value is hidden, so the words of the whole page are
  // searched for it as well.
  for (const Word& w : words) EXPECT_EQ(w.text.find("abc"), std::string::npos);
}

// Covers two placements that plain word boxes would not settle: the middle of each comb cell, and
// the writing direction of a widget turned by MK R. Both need mutool's single characters with the
// direction of their line.
TEST(WidgetAppearance, CombGlyphsSitInTheirCellsAndRotatedTextRunsUpward) {
  ASSERT_TRUE(HavePeers());
  CFormDoc doc(FormFile({
      "/FT /Tx /T (comb) /Ff 16777216 /MaxLen 5 /Rect " + RectText(20, 300, 100, 24) +
          " /MK << /BC [0] >> /BS << /W 1 /S /S >> /DA (/Helv 12 Tf 0 g)",
      "/FT /Tx /T (turned) /Rect " + RectText(200, 200, 100, 20) +
          " /MK << /R 90 /BC [0] >> /DA (/Helv 9 Tf 0 g)",
  }));
  WidgetDesign comb = doc.Design(0, WidgetFieldText);
  comb.hasValue = true;
  comb.value = u"12345";
  comb.comb = true;
  comb.maxLen = 5;
  BuildWidgetAppearance(comb);
  // Five cells have four dividers between them, each a line ending in one "l". The border itself
  // adds none, as the case with MaxLen 1 in the test of comb dividers shows.
  EXPECT_EQ(CountOperator(Decoded(Normal(doc.Annot(0))), "l"), 4);
  WidgetDesign turned = doc.Design(1, WidgetFieldText);
  turned.hasValue = true;
  turned.value = u"Up";
  BuildWidgetAppearance(turned);
  // With R 90 the appearance is laid out in its own upright space, so the 100 × 20 Rect gives a
  // box 20 wide and 100 high.
  EXPECT_EQ(Syntax(Normal(doc.Annot(1)), "BBox"), "[0 0 20 100]");

  Testing::CTempFolder folder("widget-comb");
  const std::string pdf = folder.Write("form.pdf", doc.SavedChecked());
  const std::vector<Glyph> glyphs = MutoolGlyphs(pdf);
  // Cells of 100 − 2 (border) wide content with four gaps of 1: (98 − 4) / 5 each.
  const double cx = 21, cell = (98.0 - 4) / 5;
  int found = 0;
  for (const Glyph& g : glyphs) {
    if (g.c.size() != 1 || g.c[0] < '1' || g.c[0] > '5') continue;
    const int k = g.c[0] - '1';
    EXPECT_NEAR((g.x0 + g.x1) / 2, cx + k * (cell + 1) + cell / 2, 1) << g.c;
    ++found;
  }
  EXPECT_EQ(found, 5);
  int upward = 0;
  for (const Glyph& g : glyphs) {
    if (g.c != "U" && g.c != "p") continue;
    // The tool's y axis points down, so the direction (0, −1) is text that runs up the page.
    EXPECT_EQ(g.dir, "0 -1");
    EXPECT_TRUE(Inside(g.x0, g.y0, g.x1, g.y1, 200, 200, 100, 20)) << g.x0 << "," << g.y0;
    ++upward;
  }
  EXPECT_EQ(upward, 2);
}

// ---------------------------------------------------------------------------------------------
// Buttons

TEST(WidgetAppearance, CheckedBoxesAndLitRadioKidsAreDarkerThanOff) {
  ASSERT_TRUE(HavePeers());
  const std::string mk = "/MK << /BC [0] /BG [1] >> /DA (/ZaDb 0 Tf 0 g)";
  // A check box on, the same box off, and three radio kids with on-states A, B, A under one
  // field whose value is A.
  CFormDoc doc(FormFile(
      {
          "/Rect " + RectText(20, 300, 30, 30) + " /AS /A " + mk,
          "/Rect " + RectText(60, 300, 30, 30) + " /AS /Off " + mk,
          "/Rect " + RectText(100, 300, 30, 30) + " /AS /A " + mk,
          "/FT /Btn /T (yes) /V /Yes /Rect " + RectText(200, 300, 30, 30) + " /AS /Yes " + mk,
          "/FT /Btn /T (no) /V /Off /Rect " + RectText(240, 300, 30, 30) + " /AS /Off " + mk,
      },
      "/FT /Btn /T (choice) /Ff 49152 /V /A", 3));
  // The name of the on state for each widget, not its present state: the last box is off but still
  // needs a stream named Yes. AS in the file chooses which of the streams is shown.
  const char* states[] = {"A", "B", "A", "Yes", "Yes"};
  for (uint32_t i = 0; i < 5; ++i) {
    WidgetDesign design = doc.Design(i, WidgetFieldButton);
    design.buttonKind = i < 3 ? WidgetRadioButton : WidgetCheckBox;
    design.onState = states[i];
    BuildWidgetAppearance(design);
    IDictionary* normal = doc.Annot(i)->GetDictionary("AP")->GetDictionary("N");
    ASSERT_TRUE(normal);
    EXPECT_TRUE(normal->GetStream("Off"));
    EXPECT_TRUE(normal->GetStream(states[i]));
    EXPECT_TRUE(doc.Annot(i)->GetDictionary("AP")->GetDictionary("D"));
  }
  Testing::CTempFolder folder("widget-buttons");
  const std::string pdf = folder.Write("form.pdf", doc.SavedChecked());
  const double xs[] = {20, 60, 100, 200, 240};
  double poppler[5], mutool[5];
  for (int i = 0; i < 5; ++i) {
    // Both tools draw the same file, so each widget is checked twice: the drawings must agree, and
    // then the means must show the mark in each of them.
    const Crop crop = CropOf(xs[i], 300, 30, 30);
    const Gray a = PopplerCrop(pdf, crop, folder), b = MutoolCrop(pdf, crop, folder);
    ASSERT_FALSE(a.pixels.empty());
    ASSERT_FALSE(b.pixels.empty());
    poppler[i] = a.Mean();
    mutool[i] = b.Mean();
    EXPECT_LT(Disagreement(a, b), 0.03) << "widget " << i;
  }
  // Only means of widgets with the same size, border and background are compared, so the drop of
  // at least 5 percent has to come from the mark. Each tool is compared with itself, as their
  // smoothing differs.
  for (const double* means : {poppler, mutool}) {
    // Radio kids 0 and 2 are lit, kid 1 is not; the checked box is darker than the unchecked.
    EXPECT_LT(means[0], means[1] * 0.95);
    EXPECT_LT(means[2], means[1] * 0.95);
    EXPECT_LT(means[3], means[4] * 0.95);
  }
}

TEST(WidgetAppearance, BeveledPushButtonShadesWhiteAndDarkerAndSwapsWhenPressed) {
  ASSERT_TRUE(HavePeers());
  const std::string entries =
      "/FT /Btn /Ff 65536 /H /P /MK << /BG [0.8] /BC [0] /CA (Go) >> /BS << /S /B /W 2 >>";
  CFormDoc doc(FormFile({"/T (up) /Rect " + RectText(20, 300, 80, 40) + " " + entries,
                         "/T (down) /Rect " + RectText(200, 300, 80, 40) + " " + entries}));
  for (uint32_t i = 0; i < 2; ++i) {
    WidgetDesign design = doc.Design(i, WidgetFieldButton);
    design.buttonKind = WidgetPushButton;
    BuildWidgetAppearance(design);
  }
  // Highlight P gives a down appearance; the second widget shows it as its normal one.
  IDictionary* ap = doc.Annot(1)->GetDictionary("AP");
  ASSERT_TRUE(ap->GetStream("D"));
  // A page drawn by the tools shows only normal appearances. Putting the down appearance under N
  // makes the pressed look visible in the saved file, beside the first button, which keeps its own
  // N.
  ap->Set("N", ap->Get("D"));
  Testing::CTempFolder folder("widget-bevel");
  const std::string pdf = folder.Write("form.pdf", doc.SavedChecked());
  for (int i = 0; i < 2; ++i) {
    const Crop crop = CropOf(i == 0 ? 20 : 200, 300, 80, 40);
    for (const Gray& g : {PopplerCrop(pdf, crop, folder), MutoolCrop(pdf, crop, folder)}) {
      // 80 points at two pixels each; a failed rendering has width 0 and stops here, before At is
      // used.
      ASSERT_EQ(g.width, 160);
      // Inside the 2-point black border (4 pixels) lies the 2-point shading: the left strip
      // upper-left, the bottom strip lower-right.
      const int upperLeft = g.At(6, 40), lowerRight = g.At(80, 73);
      // 0.55 is the gray that BevelColor gives beside white for this BG of 0.8, tested on its own
      // further down; it comes to 140 of 255. Pressing swaps the two strips.
      const int white = 255, dark = static_cast<int>(std::lround(0.55 * 255));
      EXPECT_NEAR(upperLeft, i == 0 ? white : dark, 3) << "button " << i;
      EXPECT_NEAR(lowerRight, i == 0 ? dark : white, 3) << "button " << i;
    }
  }
  const std::vector<Word> words = PopplerWords(pdf);
  // One caption per button, in order from left to right. The second button stands 180 points
  // further right, which is taken off before the captions are compared. Moving down lowers y0, so
  // the 2 is added back there.
  ASSERT_EQ(words.size(), 2u);
  // The pressed caption moves right by the border width and down by it.
  EXPECT_NEAR(words[1].x0 - 180, words[0].x0 + 2, 0.6);
  EXPECT_NEAR(words[1].y0 + 2, words[0].y0, 0.6);
}

TEST(WidgetAppearance, PushButtonStatesFollowHighlightAndCaptions) {
  struct Case {
    std::string entries;
    std::vector<std::string> states;
  };
  // N is there in every case. Highlight P or an AC caption adds D, and an RC caption adds R. TP 1
  // brings all three even with highlight N and no caption or icon.
  const std::vector<Case> cases = {
      {"/H /I /MK << /CA (Go) >>", {"N"}},
      {"/H /P /MK << /CA (Go) >>", {"N", "D"}},
      {"/H /I /MK << /CA (Go) /RC (Over) >>", {"N", "R"}},
      {"/H /I /MK << /CA (Go) /AC (Down) /TP 0 >>", {"N", "D"}},
      {"/H /N /MK << /TP 1 >>", {"N", "R", "D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    CFormDoc doc(FormFile({"/FT /Btn /Ff 65536 /T (b) /Rect [0 0 60 20] " + c.entries}));
    WidgetDesign design = doc.Design(0, WidgetFieldButton);
    BuildWidgetAppearance(design);
    IDictionary* ap = doc.Annot(0)->GetDictionary("AP");
    ASSERT_TRUE(ap);
    // Collected in the fixed order N, R, D, so the expected lists have to be written in that order
    // too.
    std::vector<std::string> built;
    for (const char* key : {"N", "R", "D"})
      if (ap->GetStream(key)) built.push_back(key);
    EXPECT_EQ(built, c.states);
  }
}

TEST(WidgetAppearance, CaptionsSitBelowAboveRightOrLeftOfTheIconAsTextPositionAsks) {
  ASSERT_TRUE(HavePeers());
  // The icon: a form XObject filled black over its whole box.
  const int32_t tps[] = {2, 3, 4, 5};
  std::vector<std::string> widgets;
  for (int i = 0; i < 4; ++i)
    widgets.push_back("/FT /Btn /Ff 65536 /T (b" + std::to_string(i) + ") /Rect " +
                      RectText(20 + 90 * i, 200, 80, 80) + " /MK << /CA (Go) /TP " + std::to_string(tps[i]) +
                      " /I 11 0 R >> /DA (/Helv 10 Tf 0 g)");
  // The content has to stay 18 bytes long to match its Length entry.
  const std::string icon =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 18 >>\nstream\n0 g 0 0 10 10 re "
      "f\nendstream";
  // The four widgets are objects 7 to 10, the icon 11.
  std::vector<std::string> all = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [7 0 R 8 0 R 9 0 R 10 0 R] >>",
      "<< /Fields [7 0 R 8 0 R 9 0 R 10 0 R] /NeedAppearances false /DR << /Font << /Helv 5 0 R >> >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"};
  for (const std::string& w : widgets)
    all.push_back("<< /Type /Annot /Subtype /Widget /P 3 0 R " + w + " >>");
  all.push_back(icon);
  CFormDoc doc(Testing::MakePdf(all));
  for (uint32_t i = 0; i < 4; ++i) BuildWidgetAppearance(doc.Design(i, WidgetFieldButton));
  Testing::CTempFolder folder("widget-tp");
  const std::string pdf = folder.Write("form.pdf", doc.SavedChecked());
  const std::vector<Word> words = PopplerWords(pdf);
  ASSERT_EQ(words.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    // The widgets stand 90 points apart and are 80 wide, which leaves a gap of 10. The third one
    // starts at 20 + 180 = 200 and is centred on x = 240.
    const double left = 20 + 90 * i, centreX = left + 40, centreY = 240;
    const Word* word = nullptr;
    for (const Word& w : words)
      if (w.x0 >= left && w.x1 <= left + 80) word = &w;
    ASSERT_TRUE(word) << "TP " << tps[i];
    const double wx = (word->x0 + word->x1) / 2, wy = (word->y0 + word->y1) / 2;
    // The icon fills the other part: its ink lies on the opposite side of the centre.
    const Gray g = PopplerCrop(pdf, CropOf(left, 200, 80, 80), folder);
    ASSERT_EQ(g.width, 160);
    // Each probe lies 5 points inside the middle of one edge: pixel row 150 of 160 is near the
    // bottom and row 10 near the top. A value under 128 means that the black icon reaches that
    // edge.
    const int belowInk = g.At(80, 150), aboveInk = g.At(80, 10), leftInk = g.At(10, 80),
              rightInk = g.At(150, 80);
    switch (tps[i]) {
      // The icon has to fill the part the caption leaves free, so the probe on the side away from
      // the caption is the one that must be dark.
      case 2:  // caption below the icon
        EXPECT_LT(wy, centreY);
        EXPECT_LT(aboveInk, 128);
        break;
      case 3:  // caption above
        EXPECT_GT(wy, centreY);
        EXPECT_LT(belowInk, 128);
        break;
      case 4:  // caption right of the icon
        EXPECT_GT(wx, centreX);
        EXPECT_LT(leftInk, 128);
        break;
      case 5:  // caption left of the icon
        EXPECT_LT(wx, centreX);
        EXPECT_LT(rightInk, 128);
        break;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Lists

struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
};

Rgb PopplerRgbCrop(const std::string& pdf, const Crop& c, const Testing::CTempFolder& folder) {
  // Without -gray pdftoppm writes a colour file ending in .ppm, whose header is read the same way
  // as in ReadPgm.
  const std::string out = folder.File("rgb");
  RunProgram({"pdftoppm", "-r", "144", "-x", std::to_string(c.x), "-y", std::to_string(c.y), "-W",
              std::to_string(c.w), "-H", std::to_string(c.h), "-singlefile", pdf, out});
  std::ifstream in(out + ".ppm", std::ios::binary);
  std::string magic;
  Rgb image;
  int max = 0;
  in >> magic >> image.width >> image.height >> max;
  in.get();
  if (magic != "P6") return Rgb{};
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
  return image;
}

TEST(WidgetAppearance, OnlySelectedListRowsAreHighlightedAndTheTopIndexSkipsRows) {
  ASSERT_TRUE(HavePeers());
  CFormDoc doc(FormFile({
      "/FT /Ch /T (list) /Rect " + RectText(20, 250, 120, 100) + " /MK << /BC [0] >> /DA (/Helv 10 Tf 0 g)",
      "/FT /Ch /T (scrolled) /Rect " + RectText(200, 250, 120, 100) +
          " /MK << /BC [0] >> /DA (/Helv 10 Tf 0 g)",
      "/FT /Ch /Ff 131072 /T (combo) /Rect " + RectText(20, 150, 150, 24) +
          " /MK << /BC [0] >> /DA (/Helv 10 Tf 0 g)",
  }));
  const tq_vector<WString> options = {u"Alpha", u"Bravo", u"Charlie", u"Delta", u"Echo"};
  WidgetDesign list = doc.Design(0, WidgetFieldChoice);
  list.options = options;
  // One entry per option in the same order, so rows 1 and 3 are selected, Bravo and Delta.
  list.selected = {0, 1, 0, 1, 0};
  BuildWidgetAppearance(list);
  WidgetDesign scrolled = doc.Design(1, WidgetFieldChoice);
  scrolled.options = options;
  // Rows 0 to 2 are skipped and Delta becomes the first row shown. The box has room for all five
  // rows, so only the top index can be what keeps the first three out.
  scrolled.topIndex = 3;
  BuildWidgetAppearance(scrolled);
  WidgetDesign combo = doc.Design(2, WidgetFieldChoice);
  combo.combo = true;
  combo.options = options;
  combo.hasSelectedText = true;
  combo.selectedText = u"Charlie";
  BuildWidgetAppearance(combo);

  Testing::CTempFolder folder("widget-lists");
  const std::string pdf = folder.Write("form.pdf", doc.SavedChecked());
  // Rows are 10 × 1.156 high from the top of the content (inset by the border of 1).
  const double rowHeight = 11.56;
  // The crop is the first widget, 240 × 200 pixels.
  const Rgb image = PopplerRgbCrop(pdf, CropOf(20, 250, 120, 100), folder);
  ASSERT_EQ(image.width, 240);
  for (int row = 0; row < 5; ++row) {
    // A pixel near the right end of the row, away from the text.
    const int y = static_cast<int>((1 + rowHeight * row + rowHeight / 2) * 2);
    const uint8_t* p = image.At(220, y);
    // The expected highlight colour, with 2 steps per channel for the rounding of the renderer.
    const bool highlighted =
        std::abs(p[0] - 153) <= 2 && std::abs(p[1] - 191) <= 2 && std::abs(p[2] - 217) <= 2;
    EXPECT_EQ(highlighted, row == 1 || row == 3) << "row " << row;
  }
  std::vector<std::string> shown;
  for (const Word& w : PopplerWords(pdf))
    if (w.x0 >= 200 && w.x1 <= 320) shown.push_back(w.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"Delta", "Echo"}));
  std::vector<std::string> comboWords;
  // The combo's text area gives up 17 points on the right, so only the part before that strip is
  // searched, and the letters of "Charlie" must be all there is.
  for (const Glyph& g : MutoolGlyphs(pdf))
    if (Inside(g.x0, g.y0, g.x1, g.y1, 20, 150, 150 - 17, 24)) comboWords.push_back(g.c);
  EXPECT_EQ(comboWords.size(), 7u);
  for (uint32_t i = 0; i < 3; ++i) {
    const Crop crop = i == 2 ? CropOf(20, 150, 150, 24) : CropOf(i == 0 ? 20 : 200, 250, 120, 100);
    EXPECT_LT(Disagreement(PopplerCrop(pdf, crop, folder), MutoolCrop(pdf, crop, folder)), 0.03) << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Rules, tables and hostile values

TEST(WidgetAppearance, BorderInsetDropsOrSimplifiesBordersThatDoNotFit) {
  struct Case {
    tq_rect area;
    int32_t style;
    double bw;
    tq_rect content;
    int32_t styleAfter;
    double bwAfter;
  };
  // The first case would leave nothing inside, as 10 − 2 · 5 = 0, so the border is dropped and the
  // area stays whole. Beveled borders are inset twice, once for the line and once for the shading:
  // 100 − 4 · 2 = 92 by 20 − 4 · 2 = 12. In the fourth case a second inset would leave 5 − 6 = −1,
  // so the style falls back to solid with one inset.
  const std::vector<Case> cases = {
      {{0, 0, 10, 10}, BorderSolid, 5, {0, 0, 10, 10}, 0, 0},
      {{0, 0, 100, 20}, BorderSolid, 1, {1, 1, 98, 18}, BorderSolid, 1},
      {{0, 0, 100, 20}, BorderBeveled, 2, {4, 4, 92, 12}, BorderBeveled, 2},
      // The inner rectangle (5 high) is too small for a second inset of 3.
      {{0, 0, 100, 11}, BorderInset, 3, {3, 3, 94, 5}, BorderSolid, 3},
      {{0, 0, 100, 20}, BorderSolid, 1e30, {0, 0, 100, 20}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style * 100 + c.bw);
    // Style and width go in and come back changed, so copies are passed and the table stays as it
    // is.
    int32_t style = c.style;
    double bw = c.bw;
    const tq_rect r = ApplyBorderInset(c.area, style, bw);
    EXPECT_EQ(style, c.styleAfter);
    EXPECT_EQ(bw, c.bwAfter);
    EXPECT_DOUBLE_EQ(r.x, c.content.x);
    EXPECT_DOUBLE_EQ(r.y, c.content.y);
    EXPECT_DOUBLE_EQ(r.width, c.content.width);
    EXPECT_DOUBLE_EQ(r.height, c.content.height);
  }
  // A background of a single gray component; the shades of a bevel are asked for relative to it.
  ColorRecord bg{};
  bg.tag = ColorTagN;
  bg.count = 1;
  bg.SetFloat(0, 0.8f);
  const struct {
    int32_t style, part;
    bool pressed;
    float gray;
  } bevels[] = {{BorderBeveled, 1, false, 1.0f},  {BorderBeveled, 0, false, 0.55f},
                {BorderBeveled, 1, true, 0.55f},  {BorderBeveled, 0, true, 1.0f},
                {BorderInset, 1, false, 0.5019f}, {BorderInset, 0, false, 0.752f},
                {BorderInset, 1, true, 0.0f},     {BorderInset, 0, true, 1.0f}};
  // Part 1 is the upper-left shade and part 0 the lower-right one, as the rendered button above
  // shows. Pressing swaps the two for a beveled border, while an inset border turns to black and
  // white.
  for (const auto& b : bevels) {
    const ColorRecord c = BevelColor(b.style, b.part, b.pressed, bg);
    EXPECT_EQ(c.count, 1);
    EXPECT_NEAR(c.GetFloat(0), b.gray, 1e-6) << b.style << " " << b.part << " " << b.pressed;
  }
}

TEST(WidgetAppearance, ComboTextAreaMultilineSizeAndEmptyValuesFollowTheFrame) {
  struct Case {
    std::string entries;
    int32_t type;
    bool combo, multiline, hasValue;
    std::string expected;  // tokens the content holds
    bool marked;           // a /Tx block
  };
  // From C the text area starts at 2 + 2 = 4 and is 146 − 2 − 19 = 125 wide. Right alignment takes
  // 2 more, which leaves 123. The multiline field's size of 2 is replaced by 12. Without a value
  // only the background is drawn and no marked block is opened.
  const std::vector<Case> cases = {
      // Beveled width 1: C is (2, 2, 146, 20); the text area loses 2 on the left, 2 + 17 on the right.
      {"/BS << /S /B /W 1 >> /MK << /BC [0] /BG [1] >>", WidgetFieldChoice, true, false, true,
       "4 2 125 20 re W n", true},
      {"/Q 2 /BS << /S /B /W 1 >> /MK << /BC [0] /BG [1] >>", WidgetFieldChoice, true, false, true,
       "4 2 123 20 re W n", true},
      {"/DA (/Helv 2 Tf 0 g)", WidgetFieldText, false, true, true, "/Helv 12 Tf", true},
      {"/MK << /BC [0] /BG [0.5] >>", WidgetFieldText, false, false, false, ".5 g 0 0 150 24 re f", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    CFormDoc doc(FormFile({"/T (f) /Rect [0 0 150 24] " + c.entries}));
    WidgetDesign design = doc.Design(0, c.type);
    design.combo = c.combo;
    design.multiline = c.multiline;
    design.hasValue = c.hasValue;
    // The value is set in every case, also where hasValue is false, so the last case shows that
    // the flag decides and not the text.
    design.value = u"text";
    design.options = {u"text"};
    design.hasSelectedText = c.combo;
    design.selectedText = u"text";
    BuildWidgetAppearance(design);
    const std::string content = Tokens(Decoded(Normal(doc.Annot(0))));
    EXPECT_NE(content.find(c.expected), std::string::npos) << content;
    EXPECT_EQ(content.find("/Tx BMC") != std::string::npos, c.marked) << content;
  }
}

TEST(WidgetAppearance, CombDividersOnlyForCellsOfAUnitOrMore) {
  struct Case {
    std::string entries;
    int32_t maxLen;
    int lines;
    bool combText;  // characters placed cell by cell (one TJ spacing them), else one plain Tj
  };
  // Lines need a border colour and a solid or dashed border: beveled ones and those without BC get
  // none but still space the characters by cell. With one cell, or with cells narrower than a
  // unit, the text is written as an ordinary line.
  const std::vector<Case> cases = {
      {"/MK << /BC [0] >>", 5, 4, true},
      {"/MK << /BC [0] >>", 1, 0, false},
      // 200 cells in 98 units: below one unit per cell.
      {"/MK << /BC [0] >>", 200, 0, false},
      {"/MK << /BC [0] >>", 2147483647, 0, false},
      {"/MK << /BC [0] >> /BS << /S /B >>", 5, 0, true},
      {"/MK << >>", 5, 0, true},
      {"/MK << /BC [0] >> /BS << /S /D >>", 3, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries + " MaxLen " + std::to_string(c.maxLen));
    CFormDoc doc(
        FormFile({"/FT /Tx /Ff 16777216 /T (c) /Rect [0 0 100 20] /DA (/Helv 10 Tf 0 g) " + c.entries}));
    // The type and comb flag come from here; the text has three characters whatever maxLen is, so
    // the cell count alone changes between the first four cases.
    WidgetDesign design = doc.Design(0, WidgetFieldText);
    design.comb = true;
    design.maxLen = c.maxLen;
    design.hasValue = true;
    design.value = u"abc";
    BuildWidgetAppearance(design);
    const std::string content = Decoded(Normal(doc.Annot(0)));
    EXPECT_EQ(CountOperator(content, "l"), c.lines);
    // Text operators follow their strings and arrays without a blank.
    const auto count = [&](const std::string& op) {
      int n = 0;
      for (size_t at = content.find(op); at != std::string::npos; at = content.find(op, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("]TJ"), c.combText ? 1 : 0) << content;
    EXPECT_EQ(count(")Tj"), c.combText ? 0 : 1) << content;
  }
}

TEST(WidgetAppearance, ListItemHeightFitsTheLongestOptionAndSkipsFontsWithoutHeight) {
  CFormDoc doc(FormFile({"/FT /Ch /T (l) /Rect [0 0 100 60]"}));
  WidgetDesign design = doc.Design(0, WidgetFieldChoice);
  design.options = {u"a", u"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
                    u"b"};
  // "M" is 0.833 of the size in Helvetica: the long option measures 78 · 0.833 · 12 at 12.
  const double measured = 78 * 0.833 * 12;
  struct Case {
    double sizeIn, width, sizeOut;
  };
  // An explicit size of 10 is kept although the long option does not fit. Size 0 is chosen by the
  // width but never above 12, even with a million points to fill. The size 0.5 is treated like 0
  // and computed again.
  const std::vector<Case> cases = {
      {10, 100, 10}, {0, 100, 12 * 100 / measured}, {0, 1e6, 12}, {0.5, 100, 12 * 100 / measured}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sizeIn);
    // Passed in as the wanted size and read back as the size in use, so each case needs a fresh
    // copy.
    double size = c.sizeIn;
    const double h = ListItemHeight(design, "Helv", tq_size(c.width, 50), size);
    EXPECT_NEAR(size, c.sizeOut, 1e-3);
    // Ascent and descent of Helvetica add up to less than 1: the bounding box counts.
    EXPECT_NEAR(h, size * 1.156, 1e-3);
  }
  // A DR font that tells no metrics at all has no line height, and its list draws no rows.
  CFormDoc bare(FormFile({"/FT /Ch /T (l) /Rect [0 0 100 60] /DA (/Bare 10 Tf 0 g)"}));
  IDictionary* fonts = bare.Form()->GetDictionary("DR")->GetDictionary("Font");
  IObjectFactory* factory = bare.Factory();
  IDictionary* font = factory->CreateDictionary(nullptr, false);
  font->Set("Type", factory->CreateName("Font", true, false));
  font->Set("Subtype", factory->CreateName("Type1", true, false));
  font->Set("BaseFont", factory->CreateName("NoSuchFace", true, false));
  // The font joins the form's DR after the file is opened and before the design is used, so the
  // name Bare in DA finds it there.
  fonts->Set("Bare", factory->CreateReference(font));
  WidgetDesign list = bare.Design(0, WidgetFieldChoice);
  list.options = {u"x", u"y"};
  list.selected = {1, 1};
  double size = 10;
  // A height of 0 offers no step from one row to the next, so the list below must come out without
  // any text, even though both rows are selected.
  EXPECT_EQ(ListItemHeight(list, "Bare", tq_size(100, 60), size), 0);
  BuildWidgetAppearance(list);
  EXPECT_EQ(Decoded(Normal(bare.Annot(0))).find("Tj"), std::string::npos);
}

TEST(WidgetAppearance, FontsMissingFromTheFormJoinItsResourcesAndAreSharedByTheirWidgets) {
  struct Case {
    std::string name;
    std::string resource;
    std::string baseFont;
    bool checkBox;
  };
  // Cour is a name the engine can supply by itself. An unknown name falls back by kind of field:
  // Helv for text and ZaDb for a check box, whose marks come from that font.
  const std::vector<Case> cases = {{"Cour", "Cour", "/Courier", false},
                                   {"Fancy", "Helv", "/Helvetica", false},
                                   {"Fancy", "ZaDb", "/ZapfDingbats", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.checkBox ? " check box" : ""));
    // A form whose DR has no fonts at all.
    CFormDoc doc(Testing::MakePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [5 0 R 6 0 R] >>",
        "<< /Fields [5 0 R 6 0 R] /DR << >> >>",
        "<< /Type /Annot /Subtype /Widget /T (a) /Rect [0 0 100 20] /DA (/" + c.name + " 10 Tf 0 g) >>",
        "<< /Type /Annot /Subtype /Widget /T (b) /Rect [0 30 100 50] /DA (/" + c.name + " 10 Tf 0 g) >>",
    }));
    // Both widgets are built in the same document, so the second one finds the font that the first
    // one added.
    for (uint32_t i = 0; i < 2; ++i) {
      WidgetDesign design = doc.Design(i, c.checkBox ? WidgetFieldButton : WidgetFieldText);
      design.buttonKind = WidgetCheckBox;
      design.onState = "Yes";
      design.hasValue = true;
      design.value = u"x";
      BuildWidgetAppearance(design);
    }
    IDictionary* font = doc.Form()->GetDictionary("DR")->GetDictionary("Font")->GetDictionary(c.resource);
    ASSERT_TRUE(font);
    EXPECT_EQ(Syntax(font, "BaseFont"), c.baseFont);
    // Both appearances write with the one font the form now holds, under its resource name.
    for (uint32_t i = 0; i < 2; ++i) {
      IDictionary* ap = doc.Annot(i)->GetDictionary("AP");
      // A check box has its streams one level deeper, under the name of the state.
      IStreamObject* stream = c.checkBox ? ap->GetDictionary("N")->GetStream("Yes") : ap->GetStream("N");
      ASSERT_TRUE(stream);
      // Compares the dictionary itself, not its contents: a second copy of the same font would
      // fail here.
      EXPECT_EQ(stream->GetDictionary("Resources")->GetDictionary("Font")->GetDictionary(c.resource), font);
      EXPECT_NE(Tokens(Decoded(stream)).find("/" + c.resource + " "), std::string::npos);
    }
  }
}

TEST(WidgetAppearance, CheckBoxWithoutRectGetsThePlaceholderOnlyWhenNormalIsEmptyOrOffAlone) {
  struct Case {
    std::string ap;
    bool placeholder;
  };
  // The mark is added where N is missing, empty or holds nothing but Off. As soon as N has any
  // other state, with or without Off, the existing appearance is left as it is.
  const std::vector<Case> cases = {
      {"", true},
      {"/AP << /N << >> >>", true},
      {"/AP << /N << /Off << /Type /XObject >> >> >>", true},
      {"/AP << /N << /Off << >> /Other << >> >> >>", false},
      {"/AP << /N << /Other << >> >> >>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ap);
    // A Rect with equal corners has no area in which a real mark could be drawn.
    CFormDoc doc(FormFile({"/FT /Btn /T (c) /Rect [5 5 5 5] " + c.ap}));
    WidgetDesign design = doc.Design(0, WidgetFieldButton);
    design.buttonKind = WidgetCheckBox;
    design.onState = "Oui";
    BuildWidgetAppearance(design);
    IDictionary* normal = doc.Annot(0)->GetDictionary("AP")->GetDictionary("N");
    IStreamObject* mark = normal ? normal->GetStream("Oui") : nullptr;
    EXPECT_EQ(mark != nullptr, c.placeholder);
    if (!mark) continue;
    // Saves the state, sets black and restores it, so nothing is painted. The stream is there to
    // give the on state its name.
    EXPECT_EQ(Tokens(Decoded(mark)), "q 0 g Q");
    EXPECT_EQ(Syntax(mark, "BBox"), "[0 0 1 1]");
    EXPECT_EQ(Syntax(mark, "Subtype"), "/Form");
  }
}

TEST(WidgetAppearance, HostileValuesGiveFiniteAppearancesQuickly) {
  // PDF numbers have no exponents.
  const std::string E38 = "1" + std::string(38, '0'), E30 = "1" + std::string(30, '0');
  struct Case {
    std::string entries;
    int32_t type;
  };
  const std::vector<Case> cases = {
      {"/FT /Tx /Rect [0 0 " + E38 + " " + E38 + "] /DA (/Helv 0 Tf 0 g)", WidgetFieldText},
      {"/FT /Tx /Rect [0 0 100 20] /MK << /R 45 >>", WidgetFieldText},
      {"/FT /Tx /Rect [0 0 100 20] /DA (/Helv " + E30 + " Tf 0 g)", WidgetFieldText},
      {"/FT /Tx /Rect [0 0 100 20] /DA (/Helv -4 Tf 0 g)", WidgetFieldText},
      {"/FT /Tx /Rect [0 0 100 20] /BS << /W " + E30 + " >> /MK << /BC [0] >>", WidgetFieldText},
      {"/FT /Ch /Rect [0 0 " + E38 + " " + E38 + "] /DA (/Helv 0 Tf 0 g)", WidgetFieldChoice},
      {"/FT /Btn /Ff 65536 /Rect [0 0 " + E38 + " 30] /MK << /CA (x) /TP 3 >>", WidgetFieldButton},
      {"/FT /Btn /Rect [0 0 " + E38 + " " + E38 + "] /MK << /BG [0.5] /BS << /S /B >> >>", WidgetFieldButton},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    CFormDoc doc(FormFile({"/T (h) " + c.entries}));
    WidgetDesign design = doc.Design(0, c.type);
    // The push button is recognised by its Ff value in the entry text, since the flag is not read
    // from the file.
    design.buttonKind = c.entries.find("65536") != std::string::npos ? WidgetPushButton : WidgetCheckBox;
    design.hasValue = true;
    // Everything is set at once whatever the type, so that each field type meets a megabyte of
    // text, a million options and the largest counts together.
    design.value = WString(1 << 20, u'x');
    design.multiline = true;
    design.comb = true;
    design.maxLen = 2147483647;
    design.topIndex = 2147483647;
    design.options.assign(1000000, WString(u"option"));
    design.combo = false;
    const TQ::Testing::TimeBound start;
    BuildWidgetAppearance(design);
    // A guard against unbounded work only, with room for sanitizers on a loaded machine.
    EXPECT_TRUE(start.Within(10)) << start.Describe();
    const std::string saved = doc.Saved();
    // Numbers that are not finite would show up as these letters. The search is case-sensitive and
    // covers the whole file, so the entries above must not contain either sequence themselves.
    EXPECT_EQ(saved.find("nan"), std::string::npos);
    EXPECT_EQ(saved.find("inf"), std::string::npos);
  }
  // Top index 2³¹ draws no rows; a multiline value of a megabyte writes only what fits.
  CFormDoc doc(FormFile({"/FT /Ch /T (l) /Rect [0 0 100 60]"}));
  WidgetDesign list = doc.Design(0, WidgetFieldChoice);
  list.options.assign(1000000, WString(u"option"));
  // Far beyond the million options, so there is no first row to draw; the index must neither wrap
  // round nor be cut down to the last row.
  list.topIndex = 2147483647;
  BuildWidgetAppearance(list);
  EXPECT_EQ(Decoded(Normal(doc.Annot(0))).find("Tj"), std::string::npos);
}

TEST(WidgetAppearance, SignaturesAndUntypedFieldsGetNothing) {
  for (int32_t type : {WidgetFieldSignature, WidgetFieldNone}) {
    CFormDoc doc(FormFile({"/T (s) /Rect [0 0 100 20]"}));
    // The call succeeds and leaves the widget without an AP entry, rather than reporting an error
    // or writing an empty appearance.
    BuildWidgetAppearance(doc.Design(0, type));
    EXPECT_EQ(Syntax(doc.Annot(0), "AP"), "(none)");
  }
}

TEST(WidgetAppearance, FormatEventRichTextAndXFAButtonsTakeTheirOwnRoutes) {
  CFormDoc doc(FormFile({
      "/FT /Tx /T (amount) /Rect [0 0 100 20] /DA (/Helv 10 Tf 0 g)",
      "/FT /Tx /T (rich) /Ff 33554432 /RV (<body>x</body>) /Rect [0 30 100 50]",
      "/FT /Btn /Ff 65536 /T (xfa) /Rect [0 60 100 80] /MK << /CA (Widget) >>",
  }));
  WidgetDesign amount = doc.Design(0, WidgetFieldText);
  amount.hasValue = true;
  amount.value = u"12";
  // The handler changes the text in place, and what it leaves is what gets drawn: "12" is shown as
  // "$ 12".
  amount.formatEvent = [](WString& text) { text = u"$ " + text; };
  BuildWidgetAppearance(amount);
  EXPECT_NE(Decoded(Normal(doc.Annot(0))).find("($ 12)"), std::string::npos);

  // The rich text of a field is rich text: another object in its place is refused, and the
  // stored appearance stays as it was.
  WidgetDesign rich = doc.Design(1, WidgetFieldText);
  rich.hasValue = true;
  rich.value = u"x";
  rich.richText = true;
  // A plain string object, which is a counted object like rich text but not of that kind.
  ISmartPtr<IStr> content = CRefString::Create(u"x");
  rich.richContent = ISmartPtr<IRefObject>(content.Get());
  EXPECT_EQ(Testing::ErrorOf([&] { BuildWidgetAppearance(rich); }), ErrorInvalidParam);
  // The refusal has to come before anything is written, so the widget still has no normal
  // appearance.
  EXPECT_FALSE(Normal(doc.Annot(1)));
  // Without its rich text the same field draws its plain value.
  rich.richContent = nullptr;
  BuildWidgetAppearance(rich);
  EXPECT_NE(Decoded(Normal(doc.Annot(1))).find("(x)"), std::string::npos);

  // A push button bound to an XFA button gets all three states, whatever its highlight, with
  // the XFA button's captions: its normal one where a state has none.
  WidgetDesign xfa = doc.Design(2, WidgetFieldButton);
  xfa.xfaButton = true;
  // Only the first caption is set. The other two stay empty, so the rollover and down states have
  // to borrow it, and the widget's own CA caption must not appear in any of them.
  xfa.xfaCaptions[0] = u"Go";
  BuildWidgetAppearance(xfa);
  IDictionary* ap = doc.Annot(2)->GetDictionary("AP");
  for (const char* key : {"N", "R", "D"}) {
    EXPECT_TRUE(ap->GetStream(key)) << key;
    EXPECT_NE(Decoded(ap->GetStream(key)).find("(Go)"), std::string::npos) << key;
    EXPECT_EQ(Decoded(ap->GetStream(key)).find("(Widget)"), std::string::npos) << key;
  }
}

TEST(WidgetAppearance, BarcodeParametersReadAndWriteThePaperMetadata) {
  struct Case {
    std::string pmd;
    int32_t symbology;
    double resolution;
  };
  // A resolution that is absent or not a number reads as 300. A symbology outside the known names,
  // or one given as a string instead of a name, reads as none and is not an error.
  const std::vector<Case> cases = {
      {"<< /Symbology /PDF417 >>", BarcodeSymbologyPDF417, 300},
      {"<< /Symbology /QRCode /Resolution 600 >>", BarcodeSymbologyQRCode, 600},
      {"<< /Symbology /DataMatrix /Resolution (x) >>", BarcodeSymbologyDataMatrix, 300},
      {"<< /Symbology /Code128 >>", BarcodeSymbologyNone, 300},
      {"<< /Symbology (QRCode) >>", BarcodeSymbologyNone, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pmd);
    CFormDoc doc(FormFile({"/FT /Tx /T (b) /Rect [0 0 100 100] /PMD " + c.pmd}));
    IDictionary* pmd = doc.Annot(0)->GetDictionary("PMD");
    CBarcodeImage* barcode = CBarcodeImage::FromDictionary(pmd);
    // Asking again for the same dictionary gives the same object, so there is one wrapper for each
    // dictionary.
    EXPECT_EQ(CBarcodeImage::FromDictionary(pmd), barcode);
    EXPECT_EQ(barcode->GetSymbology(), c.symbology);
    EXPECT_EQ(barcode->GetResolution(), c.resolution);
    EXPECT_EQ(barcode->GetWidth(), 0);
    EXPECT_EQ(barcode->GetECC(), 0);
    EXPECT_FALSE(barcode->GetCaption());
  }
  CFormDoc doc(FormFile({"/FT /Tx /T (b) /Rect [0 0 100 100] /PMD << /Caption (old) >>"}));
  IDictionary* pmd = doc.Annot(0)->GetDictionary("PMD");
  CBarcodeImage* barcode = CBarcodeImage::FromDictionary(pmd);
  // The setters write through to the dictionary, which the Syntax checks below confirm. Heights
  // may be negative: −4 is stored as it is.
  barcode->SetWidth(2.5);
  barcode->SetHeight(1);
  barcode->SetResolution(144);
  barcode->SetXSymWidth(2);
  barcode->SetXSymHeight(-4);
  barcode->SetECC(5);
  EXPECT_EQ(GetRefStringText(barcode->GetCaption().Get()), u"old");
  barcode->SetCaption(u"Prüfziffer");
  EXPECT_EQ(GetRefStringText(barcode->GetCaption().Get()), u"Prüfziffer");
  EXPECT_EQ(barcode->GetWidth(), 2.5);
  EXPECT_EQ(Syntax(pmd, "XSymHeight"), "-4");
  EXPECT_EQ(Syntax(pmd, "ECC"), "5");
  EXPECT_EQ(barcode->GetResolution(), 144);
  // Null takes the entry out of the dictionary, so the getter returns nothing rather than an empty
  // text.
  barcode->SetCaption(nullptr);
  EXPECT_FALSE(barcode->GetCaption());
  EXPECT_EQ(Syntax(pmd, "Caption"), "(none)");
  EXPECT_EQ(Testing::ErrorOf([&] { barcode->SetWidth(std::nan("")); }), ErrorInvalidParam);
  // ErrorOf gives 0 when nothing was raised, so a null dictionary is accepted here, while a width
  // that is not a number is refused just above.
  EXPECT_EQ(Testing::ErrorOf([] { CBarcodeImage::FromDictionary(nullptr); }), 0);
}

// ---------------------------------------------------------------------------------------------
// Through the field objects

TEST(WidgetAppearance, FieldObjectsRebuildWhatTheirValuesShow) {
  ASSERT_TRUE(HavePeers());
  const std::string mk = "/MK << /BC [0] /BG [1] >> /DA (/ZaDb 0 Tf 0 g)";
  // Radio kids with on-states A, B, A in unison, then a text field.
  CFormDoc doc(FormFile(
      {
          "/Rect " + RectText(20, 300, 30, 30) + " /AS /Off /AP << /N << /A 20 0 R /Off 20 0 R >> >> " + mk,
          "/Rect " + RectText(60, 300, 30, 30) + " /AS /Off /AP << /N << /B 20 0 R /Off 20 0 R >> >> " + mk,
          "/Rect " + RectText(100, 300, 30, 30) + " /AS /Off /AP << /N << /A 20 0 R /Off 20 0 R >> >> " + mk,
          "/FT /Tx /T (name) /Rect " + RectText(20, 200, 200, 24) + " /DA (/Helv 12 Tf 0 g)",
      },
      "/FT /Btn /T (choice) /Ff 33603584", 3));
  // The file has 6 + 4 + 1 = 11 objects, so the references to object 20 stand for null: the kids
  // have state names but nothing to draw. Ff 33603584 is 33554432 for unison, 32768 for radio and
  // 16384, which keeps one button on.
  IFormField* radio = CreateFieldObject(doc.Annot(0));
  auto* button = dynamic_cast<IFieldButton*>(radio);
  ASSERT_TRUE(button);
  // In unison all kids with the same on state switch together, so checking the first kid, A, also
  // lights the third and leaves B off.
  button->SetChecked(0, true);
  // Button states are drawn again once asked for.
  for (uint32_t i = 0; i < 3; ++i) {
    IFormField* kid = CreateFieldObject(doc.Annot(i));
    // The request must come before the update, and for all three kids, because the saved file is
    // checked for an appearance on every widget.
    dynamic_cast<IFieldButtonEx*>(kid)->SetNeedsAppearance(true);
    WidgetOf(kid)->UpdateAppearance(false);
  }
  IFormField* name = CreateFieldObject(doc.Annot(3));
  auto* text = dynamic_cast<IFieldText*>(name);
  ASSERT_TRUE(text);
  text->SetValue(u"Hello there");
  WidgetOf(name)->UpdateAppearance(false);

  Testing::CTempFolder folder("widget-fields");
  const std::string pdf = folder.Write("form.pdf", doc.SavedChecked());
  std::vector<std::string> shown;
  // The radio kids must add no words, so every word on the page has to lie in the text field.
  for (const Word& w : PopplerWords(pdf)) {
    EXPECT_TRUE(Inside(w.x0, w.y0, w.x1, w.y1, 20, 200, 200, 24)) << w.text;
    shown.push_back(w.text);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"Hello", "there"}));
  double means[3];
  for (int i = 0; i < 3; ++i) {
    const Crop crop = CropOf(20 + 40 * i, 300, 30, 30);
    const Gray a = PopplerCrop(pdf, crop, folder), b = MutoolCrop(pdf, crop, folder);
    means[i] = a.Mean();
    EXPECT_LT(Disagreement(a, b), 0.03) << i;
  }
  // Kids 0 and 2 share the on state A and have to be darker than kid 1, which shows that the
  // unison rule reached the drawn page.
  EXPECT_LT(means[0], means[1] * 0.95);
  EXPECT_LT(means[2], means[1] * 0.95);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
