// The page's lists and content queries against the poppler tools on real and generated files:
// images and fonts by object number (pdfimages -list, pdffonts), the single image of a scanned
// page (img2pdf), the painted box against pdftoppm's pixels and thumbnails against
// pdftoppm -scale-to.

#include "engine/pdf/document/pages/page_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/model/auto_text.h"
#include "engine/content/model/rich_content.h"
#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/xobjects/image_lists.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/content_support.h"
#include "tests/pdf/document/page_pixels.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::OpenPdf;
using Content::Test::StreamBytes;
using Content::Test::StreamObject;
using Testing::ErrorOf;
using Testing::MakePdf;
using Testing::Pixels;
using Testing::ReadPpm;
using Testing::RunProgram;
using Numbers = std::set<uint32_t>;

// The index counts from 0, while the tools count pages from 1.
CPage* PageOf(CDom& dom, uint32_t index) {
  return CPage::FromDictionary(dom.GetDocProps()->GetPageTree()->GetPageDictionaries()[index]);
}

// Zero is never the number of a real PDF object, so it can stand for "no dictionary" or "not a
// document object".
uint32_t ObjNum(IRefObject* object) {
  auto* document = dynamic_cast<IDocObject*>(object);
  return document && document->GetDictionary() ? document->GetDictionary()->GetObjNum() : 0;
}

// Takes over the caller's reference to the list, which is why callers pass a fresh result or a
// detached pointer. The set drops repeats and order, so it shows which images are listed but not
// how often.
Numbers ImageNumbers(IRefObject* list) {
  ISmartPtr<IImages> images = ISmartPtr<IImages>::Adopt(static_cast<IImages*>(list));
  Numbers numbers;
  for (uint32_t i = 0; i < images->GetCount(); ++i) {
    ISmartPtr<IRefObject> image = ISmartPtr<IRefObject>::Adopt(images->GetAt(i));
    numbers.insert(ObjNum(image.Get()));
  }
  return numbers;
}

Numbers FontNumbers(IRefObject* list) {
  // Takes over the reference as ImageNumbers does. The cast goes down by way of the font interface
  // to the concrete class, which gives the font dictionaries by index.
  ISmartPtr<CFonts> fonts = ISmartPtr<CFonts>::Adopt(static_cast<CFonts*>(static_cast<IFonts*>(list)));
  Numbers numbers;
  for (uint32_t i = 0; i < fonts->GetCount(); ++i) numbers.insert(fonts->GetDictionary(i)->GetObjNum());
  return numbers;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Image XObjects pdfimages lists for the pages (images and stencil masks; soft masks and explicit
// masks are not resources, inline images have no object).
Numbers PeerImages(const std::string& file, int first, int last) {
  // Both page numbers are inclusive and count from 1, so one page is asked for by giving the same
  // number twice.
  const Testing::ProgramResult out = RunProgram(
      {"pdfimages", "-list", "-f", std::to_string(first), "-l", std::to_string(last), file}, false);
  EXPECT_EQ(out.status, 0);
  Numbers numbers;
  const std::vector<std::string> lines = Lines(out.output);
  // The first two lines are the column heads and the rule below them.
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::vector<std::string> words = Words(lines[i]);
    // The third word is the type of the picture and the eleventh its object number; shorter lines
    // cannot hold both.
    if (words.size() < 12 || (words[2] != "image" && words[2] != "stencil")) continue;
    const uint32_t number = static_cast<uint32_t>(std::stoul(words[10]));
    if (number) numbers.insert(number);
  }
  return numbers;
}

// Fonts pdffonts lists for the pages, by object number (the last two words of a line).
Numbers PeerFonts(const std::string& file, int first, int last) {
  const Testing::ProgramResult out =
      RunProgram({"pdffonts", "-f", std::to_string(first), "-l", std::to_string(last), file}, false);
  EXPECT_EQ(out.status, 0);
  Numbers numbers;
  const std::vector<std::string> lines = Lines(out.output);
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::vector<std::string> words = Words(lines[i]);
    if (words.size() < 3) continue;
    // Counted from the end, since the font type can be more than one word, as in "Type 1". The
    // last word is the generation, the one before it the object number.
    numbers.insert(static_cast<uint32_t>(std::stoul(words[words.size() - 2])));
  }
  return numbers;
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps the bytes as they are on platforms that would translate line ends; offsets
  // inside a PDF depend on them.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The documentation PDFs installed with the system, unpacked into `folder`; those missing are
// left out.
std::vector<std::string> SystemPdfs(const Testing::CTempFolder& folder) {
  const char* sources[] = {
      "/usr/share/doc/libtasn1-doc/libtasn1.pdf",
      "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf",
      "/usr/share/doc/fonts-hosny-amiri/Documentation-Arabic.pdf.gz",
      "/usr/share/doc/liblcms2-dev/LittleCMS2.14 API.pdf.gz",
      "/usr/share/doc/liblcms2-dev/LittleCMS2.14 tutorial.pdf.gz",
      "/usr/share/doc/liblcms2-dev/LittleCMS2.14 Plugin API.pdf.gz",
  };
  // The list may come back empty, so each test that uses it adds at least one generated file of
  // its own.
  std::vector<std::string> files;
  int n = 0;
  for (const char* source : sources) {
    const std::string path(source);
    if (!std::ifstream(path).good()) continue;
    std::string bytes;
    if (path.ends_with(".gz")) {
      // With -c the unpacked bytes go to the output and the installed file stays untouched. A file
      // that fails to unpack is left out like a missing one.
      const Testing::ProgramResult out = RunProgram({"gzip", "-dc", path}, false);
      if (out.status != 0) continue;
      bytes = out.output;
    } else {
      bytes = ReadFile(path);
    }
    // Numbered by the files found, so names stay distinct and free of the spaces some sources
    // have.
    files.push_back(folder.Write("system" + std::to_string(n++) + ".pdf", bytes));
  }
  return files;
}

std::unique_ptr<CDom> OpenFile(const std::string& path) { return OpenPdf(ReadFile(path)); }

// A page of text in two fonts, one of them reached through a form, and two images, one of them
// drawn by the form, and an annotation whose appearance uses a third font.
std::string MixedPdf() {
  // The tests name these objects by number, which is the place in this list counted from 1: 5
  // Helvetica, 6 the first image, 7 the form, 8 Times, 9 the form's image, 10 the annotation, 11
  // the second page, 12 Courier, 13 the appearance. Add new objects at the end, or the references
  // and expected sets all shift. The image data is exactly as long as the size asks: 2 * 2 * 3 =
  // 12 bytes in RGB and 4 in gray.
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[]/DR<</Font<</Helv 12 0 R/F1 5 0 R>>>>>>>>",
      "<</Type/Pages/Kids[3 0 R 11 0 R]/Count 2>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]/Contents 4 0 R/Annots[10 0 R]"
      "/Resources<</Font<</F1 5 0 R>>/XObject<</Im1 6 0 R/Fm1 7 0 R>>>>>>",
      StreamObject("BT /F1 12 Tf 20 170 Td (Hello) Tj ET q 40 0 0 30 20 20 cm /Im1 Do Q /Fm1 Do"),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>",
      StreamObject(std::string(12, '\x80'),
                   "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceRGB"
                   "/BitsPerComponent 8"),
      StreamObject("BT /F2 10 Tf 150 100 Td (Form) Tj ET q 30 0 0 30 200 20 cm /Im2 Do Q",
                   "/Type/XObject/Subtype/Form/BBox[0 0 300 200]/Resources<</Font<</F2 8 0 R>>/XObject<</Im2 "
                   "9 0 R>>>>"),
      "<</Type/Font/Subtype/Type1/BaseFont/Times-Roman/Encoding/WinAnsiEncoding>>",
      StreamObject(std::string(4, '\x40'),
                   "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceGray"
                   "/BitsPerComponent 8"),
      "<</Type/Annot/Subtype/FreeText/Rect[200 150 290 190]/DA(/Helv 10 Tf 0 g)/AP<</N 13 0 R>>>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]/Contents 14 0 R"
      "/Resources<</Font<</F1 5 0 R>>/XObject<</Im1 6 0 R>>>>>>",
      "<</Type/Font/Subtype/Type1/BaseFont/Courier/Encoding/WinAnsiEncoding>>",
      StreamObject("BT /Helv 10 Tf 2 10 Td (Note) Tj ET",
                   "/Type/XObject/Subtype/Form/BBox[0 0 90 40]/Resources<</Font<</Helv 12 0 R>>>>"),
      StreamObject("q 50 0 0 50 100 100 cm /Im1 Do Q"),
  });
}

TEST(PageLists, ImagesAndFontsOfEveryPageAreThoseThePopplerToolsList) {
  Testing::CTempFolder folder("page-lists");
  ASSERT_TRUE(folder.Ok());
  std::vector<std::string> files = SystemPdfs(folder);
  files.push_back(folder.Write("mixed.pdf", MixedPdf()));
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::unique_ptr<CDom> dom = OpenFile(file);
    CPages* pages = dom->GetDocProps()->GetPageTree();
    // The longer manuals are checked on their first pages: enough for every kind they hold.
    const uint32_t count = std::min<uint32_t>(pages->GetCount(), 12);
    // The loop index counts from 0 for the engine; the tools get the same page as i + 1.
    for (uint32_t i = 0; i < count; ++i) {
      SCOPED_TRACE(testing::Message() << "page " << i + 1);
      CPage* page = PageOf(*dom, i);
      const int number = static_cast<int>(i + 1);
      EXPECT_EQ(ImageNumbers(page->GetImages(nullptr, false)), PeerImages(file, number, number));
      // Passing true takes in the fonts of annotation appearances, which pdffonts lists as well.
      EXPECT_EQ(FontNumbers(page->GetFonts(true)), PeerFonts(file, number, number));
    }
    // The list of the whole page tree comes from another call than the lists of its pages, so it
    // is compared on its own, and only for documents short enough to be read in full.
    if (pages->GetCount() <= 12)
      EXPECT_EQ(ImageNumbers(pages->GetImages(nullptr, false)), PeerImages(file, 1, pages->GetCount()));
  }
}

TEST(PageLists, TheDocumentListsAddTheFormsDefaultFontsOnceAndEachSharedImageOnce) {
  std::unique_ptr<CDom> dom = OpenPdf(MixedPdf());
  CDocProps* props = dom->GetDocProps();
  ISmartPtr<IRefObject> images = props->GetImages(false);
  // Image 6 is used by both pages and 9 only inside the form; each is expected among the
  // document's images.
  EXPECT_EQ(ImageNumbers(images.Detach()), (Numbers{6, 9}));
  // Helvetica is on the first page and in the form's defaults; Courier only in the defaults and
  // in the annotation's appearance.
  ISmartPtr<IRefObject> fonts = props->GetFonts(false);
  // A second pointer beside `fonts`, made without Adopt because `fonts` still holds its own
  // reference and gives it away below.
  ISmartPtr<CFonts> list = ISmartPtr<CFonts>(static_cast<CFonts*>(static_cast<IFonts*>(fonts.Get())));
  // The count is checked besides the set, because a set would hide a font listed twice. Helvetica
  // is reached from both pages and the defaults and still counts once.
  EXPECT_EQ(list->GetCount(), 3u);
  EXPECT_EQ(FontNumbers(fonts.Detach()), (Numbers{5, 8, 12}));
  // Times is found although only the form uses it. Courier, object 12, joins the first page's
  // fonts only when annotations are asked for.
  EXPECT_EQ(FontNumbers(PageOf(*dom, 0)->GetFonts(false)), (Numbers{5, 8}));
  EXPECT_EQ(FontNumbers(PageOf(*dom, 0)->GetFonts(true)), (Numbers{5, 8, 12}));
  // The second page draws image 6 alone, so nothing from the first page may show up here.
  EXPECT_EQ(ImageNumbers(PageOf(*dom, 1)->GetImages(nullptr, false)), (Numbers{6}));
}

TEST(PageLists, PicturesAreTheImagesTheContentPlacesWithTheirQuadrilaterals) {
  std::unique_ptr<CDom> dom = OpenPdf(MixedPdf());
  CPage* page = PageOf(*dom, 0);
  ISmartPtr<IPictures> pictures =
      ISmartPtr<IPictures>::Adopt(static_cast<IPictures*>(page->GetPictures(PictureOptions{})));
  ASSERT_EQ(pictures->GetCount(), 2u);
  // The order is that of drawing: the page's own image first, then the one inside the form.
  const uint32_t objects[] = {6, 9};
  const double corners[][2] = {{20, 20}, {200, 20}};
  for (uint32_t i = 0; i < 2; ++i) {
    ISmartPtr<IRefObject> image = ISmartPtr<IRefObject>::Adopt(pictures->GetAt(i));
    EXPECT_EQ(ObjNum(image.Get()), objects[i]);
    tq_quad quad;
    pictures->GetPlacement(i, quad);
    // The first corner is where the unit square's origin lands, the last two numbers of the cm
    // operator: 20 20 for the first image and 200 20 for the second. The form has no matrix of its
    // own, so its coordinates are those of the page.
    EXPECT_NEAR(quad.p[0].x, corners[i][0], 1e-6);
    EXPECT_NEAR(quad.p[0].y, corners[i][1], 1e-6);
  }
  PictureOptions withForms;
  // The form itself now counts as a picture beside the two images, which makes three.
  withForms.includeForms = true;
  ISmartPtr<IPictures> all =
      ISmartPtr<IPictures>::Adopt(static_cast<IPictures*>(page->GetPictures(withForms)));
  EXPECT_EQ(all->GetCount(), 3u);
}

TEST(PageLists, TheSingleImageIsTheOnlyThingAPageDraws) {
  Testing::CTempFolder folder("single-image");
  ASSERT_TRUE(folder.Ok());
  // A scanned page as img2pdf makes it.
  std::string ppm = "P6\n40 30\n255\n";
  // Three raw bytes for each pixel, in no plain color. The braces make a string of exactly three
  // characters, so zero bytes are kept.
  for (int i = 0; i < 40 * 30; ++i) ppm += std::string{char(i % 256), char(i * 7 % 256), char(90)};
  const std::string scan = folder.Write("scan.ppm", ppm);
  const std::string pdf = folder.File("scan.pdf");
  // The steps below need the file, so the test stops here if img2pdf fails.
  ASSERT_EQ(RunProgram({"img2pdf", "-o", pdf, scan}).status, 0);
  {
    std::unique_ptr<CDom> dom = OpenFile(pdf);
    ISmartPtr<IImageObject> image = ISmartPtr<IImageObject>::Adopt(PageOf(*dom, 0)->GetSingleImage());
    ASSERT_TRUE(image);
    // Both sides are sets of one number, so this also holds img2pdf's page to a single image.
    EXPECT_EQ(Numbers{ObjNum(image.Get())}, PeerImages(pdf, 1, 1));
  }

  struct Case {
    const char* name;
    const char* content;
    uint32_t image;  // 0: none
  };
  // State, matrix and marked-content operators paint nothing and are allowed around the image. Any
  // other painting rules it out, before or after it, and so does a second image, even the same
  // one. The form draws nothing but image 5 and still gives none, because only an image the page
  // itself draws counts. The last case builds a path and drops it, so the page shows nothing.
  const Case cases[] = {
      {"cm and Do", "q 100 0 0 80 0 0 cm /Im Do Q", 5},
      {"Do with marked content and a state", "/Artifact BMC q /GS gs 1 0 0 1 5 5 cm /Im Do Q EMC", 5},
      {"text besides", "BT /F1 10 Tf (x) Tj ET /Im Do", 0},
      {"text drawn with '", "/Im Do BT /F1 10 Tf (x) ' ET", 0},
      {"a path filled", "0 0 10 10 re f /Im Do", 0},
      {"a path stroked", "/Im Do 0 0 m 10 10 l S", 0},
      {"a shading", "/Im Do /Sh sh", 0},
      {"two images", "/Im Do /Im2 Do", 0},
      {"the same image twice", "/Im Do /Im Do", 0},
      {"a form", "/Fm Do", 0},
      {"a name the resources lack", "/Nothing Do", 0},
      {"an inline image", "q 10 0 0 10 0 0 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI Q /Im Do", 0},
      {"nothing", "0 0 10 10 re n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one set of resources and differ only in the content, so a result can come
    // only from the operators. /Im is object 5, /Im2 is 6 and /Fm is 7; /Nothing is left out on
    // purpose.
    std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 80]/Contents 4 0 R/Resources<</XObject<</Im 5 0 R/Im2 6 "
        "0 R"
        "/Fm 7 0 R>>/Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>/ExtGState<</GS<</CA 1>>>>"
        "/Shading<</Sh<</ShadingType 2/ColorSpace/DeviceGray/Coords[0 0 1 0]/Function<</FunctionType 2"
        "/Domain[0 1]/N 1>>>>>>>>>>",
        StreamObject(c.content),
        StreamObject("\x10\x20",
                     "/Type/XObject/Subtype/Image/Width 2/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8"),
        StreamObject("\x30\x40",
                     "/Type/XObject/Subtype/Image/Width 1/Height 2/ColorSpace/DeviceGray/BitsPerComponent 8"),
        StreamObject("q 10 0 0 10 0 0 cm /Im Do Q",
                     "/Type/XObject/Subtype/Form/BBox[0 0 100 80]/Resources<</XObject<</Im 5 0 R>>>>"),
    }));
    ISmartPtr<IImageObject> image = ISmartPtr<IImageObject>::Adopt(PageOf(*dom, 0)->GetSingleImage());
    // A null result is turned into 0, the table's value for "none".
    EXPECT_EQ(image ? ObjNum(image.Get()) : 0u, c.image);
  }
}

TEST(PageLists, TheContentBoxHoldsEveryPixelPdftoppmPaints) {
  Testing::CTempFolder folder("content-box");
  ASSERT_TRUE(folder.Ok());
  std::vector<std::string> files = SystemPdfs(folder);
  files.push_back(folder.Write("mixed.pdf", MixedPdf()));
  files.push_back(
      folder.Write("shapes.pdf", MakePdf({
                                     "<</Type/Catalog/Pages 2 0 R>>",
                                     "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                                     "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/CropBox[10 10 190 190]"
                                     "/Contents 4 0 R>>",
                                     StreamObject("6 w 40 30 m 150 60 l 90 170 c S 1 0 0 rg 120 120 "
                                                  "30 20 re f 0 0 1 rg 150 0 100 30 re f"),
                                 })));
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    std::unique_ptr<CDom> dom = OpenFile(file);
    // Three pages of each file keep the pixel loop short.
    const uint32_t count = std::min<uint32_t>(dom->GetDocProps()->GetPageTree()->GetCount(), 3);
    for (uint32_t i = 0; i < count; ++i) {
      SCOPED_TRACE(testing::Message() << "page " << i + 1);
      CPage* page = PageOf(*dom, i);
      // The steps from pixels to page coordinates below hold only for an upright page.
      if (page->GetRotate() != 0) continue;
      const std::string number = std::to_string(i + 1);
      const std::string out = folder.File("peer");
      // At 72 dots per inch a pixel is one point, so pixel counts serve as page units. With
      // -singlefile the name gets no page number, only the .ppm ending.
      ASSERT_EQ(
          RunProgram({"pdftoppm", "-r", "72", "-f", number, "-l", number, "-singlefile", file, out}).status,
          0);
      const Pixels peer = ReadPpm(out + ".ppm");
      tq_rect visible;
      page->GetPageBox(visible);
      tq_rect box;
      // False means that the page paints nothing; then `box` is not looked at.
      const bool painted = page->GetContentBBox(box, 0);
      // A pixel pdftoppm paints lies, at least in part, inside the box; one point of slack for
      // the rounding of the page to whole pixels and for antialiasing.
      uint32_t outside = 0, inked = 0;
      for (uint32_t y = 0; y < peer.height; ++y) {
        for (uint32_t x = 0; x < peer.width; ++x) {
          // The row offset is widened to size_t before it is multiplied, so a large page cannot
          // overflow 32 bits.
          const uint8_t* p = &peer.rgb[(size_t{y} * peer.width + x) * 3];
          // Values from 250 up count as paper, so a faint trace of antialiasing is not taken for
          // ink.
          if (p[0] >= 250 && p[1] >= 250 && p[2] >= 250) continue;
          ++inked;
          // Pixel rows run down and PDF coordinates up. With y 0 and height 200, row 0 covers
          // 199..200 and row 199 covers 0..1.
          const double left = visible.x + x, top = visible.y + visible.height - y;
          // The pixel spans left to left + 1 and top - 1 to top. For a box starting at x 20, a
          // pixel at 19 is accepted and one at 18 is not, since 18 + 1 is not above 20 - 1. When
          // nothing was reported as painted, each inked pixel counts as outside.
          const bool inside = painted && left + 1 > box.x - 1 && left < box.x + box.width + 1 &&
                              top > box.y - 1 && top - 1 < box.y + box.height + 1;
          if (!inside) ++outside;
        }
      }
      EXPECT_EQ(outside, 0u) << "of " << inked << " inked pixels";
      // Checked one way only: content painted in white leaves no ink and may still have a box.
      if (inked) EXPECT_TRUE(painted);
    }
  }
}

// The decoded data of the saved page's thumbnail, through qpdf, and its dictionary.
struct PeerThumb {
  std::string dictionary;
  std::string data;
};

// Goes from page number to page object, from there to its /Thumb reference, and then asks for the
// dictionary and the decoded data in two runs. If a step finds nothing, both texts come back empty
// and the caller's checks fail.
PeerThumb ThumbOf(const std::string& file, uint32_t pageNumber) {
  // The saved file numbers its objects anew: the page is found through qpdf's page list.
  const Testing::ProgramResult pages = RunProgram({"qpdf", file, "--show-pages"}, false);
  std::smatch match;
  // The colon right behind the number keeps page 1 from matching page 10.
  const std::string pageLine = "page " + std::to_string(pageNumber) + ": ([0-9]+) 0 R";
  if (!std::regex_search(pages.output, match, std::regex(pageLine))) return {};
  const Testing::ProgramResult page = RunProgram({"qpdf", file, "--show-object=" + match[1].str()}, false);
  if (!std::regex_search(page.output, match, std::regex("/Thumb ([0-9]+) 0 R"))) return {};
  const std::string object = "--show-object=" + match[1].str();
  return {RunProgram({"qpdf", file, object}, false).output,
          RunProgram({"qpdf", file, object, "--filtered-stream-data"}, false).output};
}

std::string SaveTo(CDom& dom, const Testing::CTempFolder& folder, const std::string& name) {
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  // A second reference to the same stream, so `saved` still holds the bytes once Save is done with
  // `output`.
  ISmartPtr<IStream> output(saved.Get());
  dom.Save(output, false);
  return folder.Write(name, StreamBytes(saved.Get()));
}

TEST(PageLists, ThumbnailsFitTheMaximumAndLookLikePdftoppmScaledAlike) {
  Testing::CTempFolder folder("thumbnails");
  ASSERT_TRUE(folder.Ok());
  // All edges are multiples of 10 on a page of 400 by 200. At a scale of 0.2 or 0.1 of the user
  // space unit they land on whole pixels: 220 becomes 44 and 150 becomes 30.
  const std::string shapes =
      "0.9 0.9 0.2 rg 0 0 400 200 re f 1 0 0 rg 40 40 120 80 re f 0 0 1 rg 220 20 160 160 re f "
      "0 0.5 0 rg 100 150 200 40 re f";
  const std::string source = folder.Write(
      "pages.pdf", MakePdf({
                       "<</Type/Catalog/Pages 2 0 R>>",
                       "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3>>",
                       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 200]/Contents 6 0 R>>",
                       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 200]/Rotate 90/Contents 6 0 R>>",
                       "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 200]/UserUnit 2/Contents 6 0 R>>",
                       StreamObject(shapes),
                   }));
  std::unique_ptr<CDom> dom = OpenFile(source);
  // The smaller of the two ratios decides the size. Page 1 is 400 by 200: 80 / 400 = 0.2 gives 80
  // by 40. Page 2 is turned, so 200 by 400 and 40 by 80. Page 3 measures 800 by 400 with its user
  // unit: 40 / 400 = 0.1 is below 100 / 800 and gives 80 by 40.
  struct Case {
    uint32_t maxWidth, maxHeight;
    uint32_t width, height;
  };
  // The shapes' edges fall on whole pixels at these sizes, where both renderers agree; the page
  // with a user unit of 2 fits the maximum all the same.
  const Case cases[] = {{80, 80, 80, 40}, {80, 80, 40, 80}, {100, 40, 80, 40}};
  // All thumbnails are made before the one save, and the checks below read them back from the
  // saved file.
  for (uint32_t i = 0; i < 3; ++i) PageOf(*dom, i)->CreateThumbnail(cases[i].maxWidth, cases[i].maxHeight);
  const std::string saved = SaveTo(*dom, folder, "thumbs.pdf");
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(testing::Message() << "page " << i + 1);
    const Case& c = cases[i];
    const PeerThumb thumb = ThumbOf(saved, i + 1);
    // Find is used because the dictionary is text from qpdf whose other entries do not matter
    // here.
    EXPECT_NE(thumb.dictionary.find("/Width " + std::to_string(c.width)), std::string::npos)
        << thumb.dictionary;
    EXPECT_NE(thumb.dictionary.find("/Height " + std::to_string(c.height)), std::string::npos)
        << thumb.dictionary;
    EXPECT_NE(thumb.dictionary.find("/DeviceRGB"), std::string::npos);
    // Three bytes for each pixel, so 80 * 40 * 3 = 9600 on the first page. The comparison below
    // uses one index for both buffers, which is why a wrong size must stop the test.
    ASSERT_EQ(thumb.data.size(), size_t{c.width} * c.height * 3);
    const std::string number = std::to_string(i + 1);
    const std::string out = folder.File("peer");
    // pdftoppm takes the size of the page before its rotation.
    const bool sideways = i == 1;
    // For page 2 this asks for 80 by 40, and the turned result is 40 by 80, the size of the
    // thumbnail.
    ASSERT_EQ(RunProgram({"pdftoppm", "-scale-to-x", std::to_string(sideways ? c.height : c.width),
                          "-scale-to-y", std::to_string(sideways ? c.width : c.height), "-f", number, "-l",
                          number, "-singlefile", source, out})
                  .status,
              0);
    const Pixels peer = ReadPpm(out + ".ppm");
    ASSERT_EQ(peer.width, c.width);
    ASSERT_EQ(peer.height, c.height);
    double sum = 0;
    // The thumbnail's bytes are plain char, which may be signed; without the cast a 200 could be
    // read as -56.
    for (size_t k = 0; k < peer.rgb.size(); ++k)
      sum += std::abs(double(uint8_t(thumb.data[k])) - double(peer.rgb[k]));
    // An average of two steps out of 255 for each color value allows for rounding, while a shape
    // moved or colored wrongly goes well beyond it.
    EXPECT_LE(sum / double(peer.rgb.size()), 2.0);
  }

  // A maximum below 10 pixels takes the thumbnail away.
  CPage* first = PageOf(*dom, 0);
  // Makes sure there is a thumbnail to lose, or the last check would prove nothing. Below, one
  // side under the limit is enough, whatever the other is.
  ASSERT_TRUE(first->GetDictionary()->Get("Thumb"));
  first->CreateThumbnail(9, 100);
  EXPECT_FALSE(first->GetDictionary()->Get("Thumb"));
}

TEST(PageLists, APageWithoutExtentGetsNoThumbnail) {
  // An empty media box counts as none, so the crop box is what leaves the page without extent.
  // A page narrower than a pixel at the size asked has no picture either.
  const char* boxes[] = {"[0 0 0 100]", "[0 0 100 0]", "[5 5 5 5]", "[0 0 0.0001 100]"};
  // The first two boxes lack one side, the third both. The last is 0.0001 wide: to fit 100 into 64
  // it is scaled by 0.64 and ends far below one pixel.
  for (const char* box : boxes) {
    SCOPED_TRACE(box);
    std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        std::string("<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/CropBox") + box + "/Contents 4 0 R>>",
        StreamObject("0 0 1 rg 0 0 10 10 re f"),
    }));
    CPage* page = PageOf(*dom, 0);
    // The call must fail with an error and leave no half-made Thumb entry behind.
    EXPECT_EQ(ErrorOf([&] { page->CreateThumbnail(64, 64); }), ErrorInvalidParam);
    EXPECT_FALSE(page->GetDictionary()->Get("Thumb"));
  }
}

// The page-number macro of the document's values and a source of the test's own.
constexpr const char* kPageOfCount = "<FEFF0050006100670065 0020 E001 0020 006F0066 0020 E003>";

// Answers each macro with the same word, so a page updated through it can be told from one that
// used the document's own values.
class CFixedText final : public ::TQ::Content::IAutoText {
 public:
  bool ExpandAutoText(::TQ::Content::IAutoTextMacro* macro) override {
    macro->SetResult(u"fixed");
    return true;
  }
};

TEST(PageLists, AutoTextShowsThePageItIsOnAfterASave) {
  Testing::CTempFolder folder("auto-text");
  ASSERT_TRUE(folder.Ok());
  // The pattern sits in the properties of the marked content and "(old)" is the text shown so far.
  // An update must replace that text.
  const std::string block =
      std::string("BT /F1 12 Tf 20 20 Td /tqautotext <</pattern ") + kPageOfCount + ">> BDC (old) Tj EMC ET";
  // The first two pages share content stream 6 but must end up with different texts, so updating
  // one may not change what the other shows. Font and media box are inherited from the page tree's
  // root.
  std::unique_ptr<CDom> dom = OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3/MediaBox[0 0 200 100]"
      "/Resources<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>>>>>>>",
      "<</Type/Page/Parent 2 0 R/Contents 6 0 R>>",
      "<</Type/Page/Parent 2 0 R/Contents 6 0 R>>",
      "<</Type/Page/Parent 2 0 R/Contents 7 0 R>>",
      StreamObject(block),
      StreamObject("BT /F1 12 Tf 20 20 Td (plain) Tj ET"),
  }));
  CPage* second = PageOf(*dom, 1);
  ISmartPtr<::TQ::Content::IRichContent> before =
      ISmartPtr<::TQ::Content::IRichContent>::Adopt(second->GetRichContent());
  // With null the values come from the document: this page's number and the page count.
  second->UpdateAutoText(nullptr);
  EXPECT_TRUE(second->IsModified());
  // The rich content made from the old text is not the page's any more.
  ISmartPtr<::TQ::Content::IRichContent> after =
      ISmartPtr<::TQ::Content::IRichContent>::Adopt(second->GetRichContent());
  // `before` is still held here, so its address cannot have been given to the new object, and
  // different pointers do mean a new one.
  EXPECT_NE(before.Get(), after.Get());
  CFixedText fixed;
  // Only the first page gets the test's own source; the second was already updated from the
  // document.
  PageOf(*dom, 0)->UpdateAutoText(&fixed);
  // A page without blocks is left as it is.
  CPage* third = PageOf(*dom, 2);
  third->UpdateAutoText(nullptr);
  // An update that finds no block must not mark the page as changed.
  EXPECT_FALSE(third->IsModified());
  for (uint32_t i = 0; i < 3; ++i) PageOf(*dom, i)->Compact(1);
  const std::string saved = SaveTo(*dom, folder, "auto.pdf");
  const char* expected[] = {"fixed", "Page 2 of 3", "plain"};
  for (int i = 0; i < 3; ++i) {
    const std::string number = std::to_string(i + 1);
    // The dash sends the text to the output instead of a file. The page range keeps a text on the
    // wrong page from passing.
    const Testing::ProgramResult text =
        RunProgram({"pdftotext", "-f", number, "-l", number, saved, "-"}, false);
    ASSERT_EQ(text.status, 0);
    EXPECT_NE(text.output.find(expected[i]), std::string::npos) << text.output;
  }
}

TEST(PageLists, ListsOverLoopsAndDeepNestingEndCleanly) {
  // Forms that draw each other in a ring, resources that hold themselves, and a chain of forms
  // deeper than any walk follows.
  std::vector<std::string> objects = {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 4 0 R/Resources 5 0 R>>",
      StreamObject("/A Do /Deep Do"),
      "<</XObject<</A 6 0 R/Deep 10 0 R>>/Font<</F1 9 0 R>>/Self 5 0 R>>",
      StreamObject("/B Do q 10 0 0 10 0 0 cm /Im Do Q BT /F1 8 Tf (a) Tj ET",
                   "/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Resources<</XObject<</B 7 0 R/Im 8 0 R>>"
                   "/Font<</F1 9 0 R>>>>"),
      StreamObject("/A Do", "/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Resources<</XObject<</A 6 0 R>>>>"),
      StreamObject("\x80",
                   "/Type/XObject/Subtype/Image/Width 1/Height 1/ColorSpace/DeviceGray/BitsPerComponent 8"),
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
  };
  const uint32_t depth = 3000;
  // The nine objects above take the numbers 1 to 9, so the chain starts at 10, the one named
  // /Deep. Each form draws the next, and the last, object 3009, draws image 8.
  for (uint32_t i = 0; i < depth; ++i) {
    const uint32_t self = static_cast<uint32_t>(objects.size()) + 1;
    const std::string next = i + 1 < depth ? std::to_string(self + 1) : "8";
    objects.push_back(StreamObject(
        "/N Do",
        "/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Resources<</XObject<</N " + next + " 0 R>>>>"));
  }
  std::unique_ptr<CDom> dom = OpenPdf(MakePdf(objects));
  CPage* page = PageOf(*dom, 0);
  const Numbers images = ImageNumbers(page->GetImages(nullptr, true));
  // The ring alone leads to the image, through form 6. Only its presence is asked for, so the test
  // does not depend on how far the chain is followed.
  EXPECT_TRUE(images.count(8));
  // The font is named by the page's resources and again by form 6, and there is no other.
  EXPECT_EQ(FontNumbers(page->GetFonts(true)), (Numbers{9}));
  ISmartPtr<IPictures> pictures =
      ISmartPtr<IPictures>::Adopt(static_cast<IPictures*>(page->GetPictures(PictureOptions{})));
  // How many pictures there are depends on where the walk stops, but the image drawn by form 6
  // must be among them.
  EXPECT_GE(pictures->GetCount(), 1u);
  // The page draws two forms and no image of its own.
  EXPECT_FALSE(ISmartPtr<IImageObject>::Adopt(page->GetSingleImage()));
  tq_rect box;
  EXPECT_TRUE(page->GetContentBBox(box, 0));
  // With one page in the document, its list and the document's must agree, loops and all.
  EXPECT_EQ(ImageNumbers(dom->GetDocProps()->GetImages(true).Detach()), images);
  EXPECT_EQ(FontNumbers(dom->GetDocProps()->GetFonts(true).Detach()), (Numbers{9}));
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
