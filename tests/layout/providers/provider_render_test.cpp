// Provider pages drawn: the layouts the providers make over the script's mixed source (A4, A5,
// landscape, /Rotate 90, a moved media box) rendered at 96 dpi against the same placements
// composed by the script and drawn by pdftoppm and mutool; and the poster's glue zones in their
// grey where the sheets overlap.

#include <gtest/gtest.h>

#include <functional>

#include "engine/documents/search/search_provider.h"
#include "engine/layout/providers/basic_providers.h"
#include "engine/layout/providers/booklet_provider.h"
#include "engine/layout/providers/multi_provider.h"
#include "engine/layout/providers/poster_provider.h"
#include "engine/layout/providers/table_provider.h"
#include "tests/layout/layout_fixtures.h"
#include "tests/layout/providers/provider_fixtures.h"

namespace TQ {
namespace {

using namespace Layout;
using Testing::CTempFolder;
using Testing::kLayoutScript;
using Testing::Rgb;
using Testing::RunProgram;

// Opens the shared mixed source and puts a new, empty layout over it, so the pages one test
// inserts never show up in another. The local document pointer ends with this function, and the
// drawing done afterwards relies on the layout holding its own reference.
ISmartPtr<CLayoutDocument> OverPages() {
  ISmartPtr<PDF::CDoc> pdf = Testing::OpenPdfFile(Testing::LayoutSources().File("pages.pdf"));
  auto layout = MakeRef<CLayoutDocument>();
  layout->SetSource(pdf.Get());
  return layout;
}

// Every case fills its own layout, which is then written out as JSON. The script composes a PDF
// from that JSON and the same source, so the expected pages follow the placements the provider
// recorded. What is compared is how those placements are drawn, not whether the provider chose the
// right ones.
TEST(ProviderRender, SheetsAgreeWithPdftoppmAndMutool) {
  const struct Case {
    const char* name;
    std::function<void(CLayoutDocument*)> fill;
  } cases[] = {
      {"basic, reversed",
       [](CLayoutDocument* layout) {
         auto p = Testing::MakeProvider<IBasicProvider>(layout, LayoutProviderBasic);
         p->SetPageSet(PageSetAll, nullptr, 0, true);
         p->InsertPages(0);
       }},
      {"booklet, saddle stitch",
       [](CLayoutDocument* layout) {
         auto p = Testing::MakeProvider<IBookletProvider>(layout, LayoutProviderBooklet);
         p->SetOrder(2);
         // An A4 sheet lying on its side. The four margins differ from each other, as do the two
         // trailing numbers, so a mixed up side or axis moves the pages and shows in the
         // comparison.
         p->SetSheet({841.9, 595.3}, {20, 15, 25, 30}, 8, 12);
         p->SetAlignment(2, 3, 2, 1, 3);
         p->InsertPages(0);
       }},
      {"table 3 x 2, order 6, gaps",
       [](CLayoutDocument* layout) {
         auto p = Testing::MakeProvider<ITableProvider>(layout, LayoutProviderTable);
         p->SetGrid(3, 2, 6);
         p->SetSheet({841.9, 595.3}, {10, 20, 30, 40}, 12, 18);
         // Cells are addressed by column, then row: (2, 1) is the last cell of this 3 x 2 grid.
         // Two cells get an alignment of their own and the other four keep theirs, so both kinds
         // occur on one sheet.
         p->SetCellAlignment(1, 0, 8, 1, 1);
         p->SetCellAlignment(2, 1, 3, 2, 3);
         p->InsertPages(0);
       }},
      {"transform, turned to fit",
       [](CLayoutDocument* layout) {
         auto p = Testing::MakeProvider<ITransformProvider>(layout, LayoutProviderTransform);
         p->SetSheet({595.3, 841.9}, {30, 40, 20, 10});
         p->SetTransform(2, 2, 3, 1, 4);
         p->InsertPages(0);
       }},
      {"poster without marks, then basic",
       [](CLayoutDocument* layout) {
         auto multi = Testing::MakeProvider<IMultiProvider>(layout, LayoutProviderMulti);
         ISmartPtr<IPosterProvider> poster(dynamic_cast<IPosterProvider*>(multi->AddProvider(10).Get()));
         // The index counts from 0, so 3 is the fourth source page.
         poster->SetPageSet(PageSetOnePage, nullptr, 3, false);
         poster->SetSheet({595.3, 841.9}, {20, 30, 10, 40});
         poster->SetPoster({1100, 1300}, {30, 20, 10, 40}, true);
         // The glue keeps its width of 40 while its colour stays blank and both lines have width
         // 0. That makes this the case without marks, and leaves the placement of the tiles to
         // compare.
         poster->SetGlue(40, ColorRecord{}, true);
         poster->SetGlueLine(0, ColorRecord{}, 1);
         poster->SetCutLine(0, ColorRecord{}, 1);
         // A descending range gives page 5 before page 4. As the second member, this one adds its
         // pages after the poster's sheets.
         multi->AddProvider(1)->SetPageSet(PageSetRange, u"5-4", 0, false);
         multi->InsertPages(0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = OverPages();
    c.fill(layout.Get());
    // With no pages the loop below would compare nothing and the case would pass.
    ASSERT_GT(layout->GetPageCount(), 0u);
    CTempFolder work("provider-render");
    const std::string json = work.Write("layout.json", Testing::LayoutJson(layout.Get()));
    const std::string expected = work.File("expected.pdf");
    ASSERT_EQ(RunProgram({"/usr/bin/python3", kLayoutScript, "expect", json,
                          Testing::LayoutSources().File("pages.pdf"), expected})
                  .status,
              0);
    // Both peers draw at 96 dpi, the resolution of our own rendering, because the images are
    // compared pixel by pixel.
    ASSERT_EQ(RunProgram({"pdftoppm", "-r", "96", expected, work.File("poppler")}).status, 0);
    ASSERT_EQ(
        RunProgram({"mutool", "draw", "-q", "-r", "96", "-o", work.File("mupdf-%d.ppm"), expected}).status,
        0);
    const uint32_t count = layout->GetPageCount();
    // pdftoppm pads its file numbers to the width of the page count, while the %d given to mutool
    // does not pad. With 12 pages, the third is poppler-03.ppm but mupdf-3.ppm. Two digits cover
    // layouts of up to 99 pages.
    const int digits = count >= 10 ? 2 : 1;
    for (uint32_t i = 0; i < count; ++i) {
      SCOPED_TRACE("layout page " + std::to_string(i));
      std::string number = std::to_string(i + 1);
      number.insert(0, digits - number.size(), '0');
      const Rgb ours = Testing::RenderLayoutPage(layout.Get(), i);
      const Rgb poppler = Testing::ReadPpm(work.File("poppler-" + number + ".ppm"));
      const Rgb mupdf = Testing::ReadPpm(work.File("mupdf-" + std::to_string(i + 1) + ".ppm"));
      ASSERT_FALSE(ours.rgb.empty());
      ASSERT_FALSE(poppler.rgb.empty());
      ASSERT_FALSE(mupdf.rgb.empty());
      // The two limits complement each other. 40 dB allows a root mean square error of about 2.55
      // out of 255 over the page, an average in which a small but solid mistake could vanish; the
      // limit on the largest cluster of differing pixels catches that one.
      EXPECT_GE(Testing::PsnrToPeers(ours, {&poppler, &mupdf}), 40.0);
      EXPECT_LE(Testing::LargestDifferingCluster(ours, {&poppler, &mupdf}), 8u);
    }
  }
}

// A4 defaults: the glue zones right of the first two columns and below the first two rows are
// grey 230 over the poster, and nothing is drawn right of the last column's narrow tile.
TEST(ProviderRender, PosterGlueZonesSitWhereTheSheetsOverlap) {
  auto layout = OverPages();
  auto poster = Testing::MakeProvider<IPosterProvider>(layout.Get(), LayoutProviderPoster);
  // Nine sheets are three columns by three rows. A tile is about 538.6 points wide, and a poster
  // of 1190.6 points needs 2.2 of them, hence a narrow third column.
  ASSERT_EQ(poster->InsertPages(0), 9u);
  // g is the width of a glue zone. W and H are what remains of an A4 sheet beside and above the
  // zones, and so the step from one tile to the next.
  const double g = 56.69291338582677, W = 595.3 - g, H = 841.9 - g;
  // Takes a position in points from the sheet's top-left and cuts it down to a pixel: 50 points is
  // 66.67, so column 66. The colour comes back as text so that a failed comparison prints readable
  // values.
  auto pixel = [](const Rgb& image, double x, double y) {
    const size_t at = (size_t(y * 96 / 72) * image.width + size_t(x * 96 / 72)) * 3;
    return std::to_string(image.rgb[at]) + "," + std::to_string(image.rgb[at + 1]) + "," +
           std::to_string(image.rgb[at + 2]);
  };
  const std::string glue = "230,230,230", page = "20,20,20", white = "255,255,255";
  const Rgb first = Testing::RenderLayoutPage(layout.Get(), 0);
  EXPECT_EQ(pixel(first, W + g / 2, 300), glue);
  EXPECT_EQ(pixel(first, 300, H + g / 2), glue);
  EXPECT_EQ(pixel(first, 300, 300), page);
  // The page's black square, 20 points at the poster's top-left, shows 40 points wide.
  EXPECT_EQ(pixel(first, 30, 30), "0,0,0");
  // 50 points lies 10 points past the doubled square's edge, so the page's own grey is back.
  EXPECT_EQ(pixel(first, 50, 30), page);
  // Sheets run row by row: index 8 is the bottom right one, and index 2 below is the last of the
  // top row.
  const Rgb last = Testing::RenderLayoutPage(layout.Get(), 8);
  // The part of the poster left for the third column, about 113.4 points.
  const double tail = 1190.6 - 2 * W;
  EXPECT_EQ(pixel(last, tail / 2, 40), page);
  EXPECT_EQ(pixel(last, tail + 30, 40), white);
  const Rgb right = Testing::RenderLayoutPage(layout.Get(), 2);
  EXPECT_EQ(pixel(right, tail / 2, H + g / 2), glue) << "the last column keeps its bottom zone";
  EXPECT_NE(pixel(right, tail + 20, 300), glue) << "and has none on its right";
}

// Labels sit inside the glue zones they name: the digits' pixels, in the label colour, fall in
// the right zone beside the middle of the tile's edge and in the bottom zone below its middle.
TEST(ProviderRender, PosterLabelsSitInTheirGlueZones) {
  auto layout = OverPages();
  auto poster = Testing::MakeProvider<IPosterProvider>(layout.Get(), LayoutProviderPoster);
  // The red is chosen to be told apart from the grey page, the grey glue and black by the test on
  // each pixel below.
  poster->SetLabel(u"DejaVu Sans", {ColorTagRGB8, {200, 0, 0}, 0}, 30, 700, false, 5);
  ASSERT_EQ(poster->InsertPages(0), 9u);
  const Rgb sheet = Testing::RenderLayoutPage(layout.Get(), 0);
  const double g = 56.69291338582677, W = 595.3 - g, H = 841.9 - g;
  // These rectangles collect bounds: x and y hold the smallest position seen, width and height the
  // largest, not an extent. The start value of 1e9 also tells later whether any pixel was found.
  tq_rect right{1e9, 1e9, 0, 0}, below{1e9, 1e9, 0, 0};
  uint32_t outside = 0;
  for (uint32_t y = 0; y < sheet.height; ++y) {
    for (uint32_t x = 0; x < sheet.width; ++x) {
      const uint8_t* p = &sheet.rgb[(size_t{y} * sheet.width + x) * 3];
      // Half covered edge pixels over the grey 230 glue drop out here: green falls below 100 only
      // once the label covers more than about 57 percent of the pixel.
      if (!(p[0] > 150 && p[1] < 100 && p[2] < 100)) continue;
      const double px = x * 72.0 / 96, py = y * 72.0 / 96;
      // The corner where both zones meet belongs to neither, so label pixels there count as
      // outside.
      tq_rect* zone = px >= W && py < H ? &right : py >= H && px < W ? &below : nullptr;
      if (!zone) {
        ++outside;
        continue;
      }
      zone->x = std::min(zone->x, px), zone->y = std::min(zone->y, py);
      zone->width = std::max(zone->width, px), zone->height = std::max(zone->height, py);
    }
  }
  EXPECT_EQ(outside, 0u);
  ASSERT_LT(right.x, 1e9) << "a label in the right zone";
  ASSERT_LT(below.x, 1e9) << "a label in the bottom zone";
  // The right zone's digit is turned (wider than high), the bottom zone's upright, each near the
  // middle of its tile edge.
  EXPECT_GT(right.width - right.x, right.height - right.y);
  EXPECT_GT(below.height - below.y, below.width - below.x);
  // H / 2 is about 392.6, so the digit has to lie between about 352.6 and 472.6 points down the
  // sheet.
  EXPECT_GT(right.y, H / 2 - 40);
  EXPECT_LT(right.height, H / 2 + 80);
  EXPECT_GT(below.x, W / 2 - 60);
  EXPECT_LT(below.width, W / 2 + 40);
}

// Source page k (1-based) says "page k", and pages 3 and 6 also "quince": the booklet's search
// finds the word on exactly the sheets on which pdftotext reads it in the composed pages.
TEST(ProviderRender, BookletSearchFindsTheSheetsThatShowAWord) {
  // An object's number is its index plus one: the font is object 3, and the empty second entry is
  // filled in once the page numbers are known.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (uint32_t k = 1; k <= 8; ++k) {
    // Each page takes two objects, itself and its content stream right after it. Page 1 is object
    // 4 with content 5, page 8 is object 18 with content 19.
    const uint32_t page = static_cast<uint32_t>(objects.size()) + 1;
    const std::string text =
        "BT /F1 24 Tf 72 500 Td (page " + std::to_string(k) + (k == 3 || k == 6 ? " quince" : "") + ") Tj ET";
    objects.push_back(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 419.53 595.28] /Resources << /Font << /F1 3 0 R >> "
        ">> /Contents " +
        std::to_string(page + 1) + " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    kids += std::to_string(page) + " 0 R ";
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 8 >>";
  CTempFolder work("booklet-search");
  const std::string sourcePath = work.Write("words.pdf", Testing::MakePdf(objects));
  ISmartPtr<PDF::CDoc> source = Testing::OpenPdfFile(sourcePath);
  auto layout = MakeRef<CLayoutDocument>();
  layout->SetSource(source.Get());
  auto booklet = Testing::MakeProvider<IBookletProvider>(layout.Get(), LayoutProviderBooklet);
  booklet->SetOrder(2);
  // Two source pages go on each side, so eight pages make four layout pages: 8 and 1, 2 and 7, 6
  // and 3, 4 and 5.
  ASSERT_EQ(booklet->InsertPages(0), 4u);

  const std::string json = work.Write("layout.json", Testing::LayoutJson(layout.Get()));
  const std::string expected = work.File("expected.pdf");
  ASSERT_EQ(RunProgram({"/usr/bin/python3", kLayoutScript, "expect", json, sourcePath, expected}).status, 0);
  std::vector<uint32_t> read;
  // Reading one page per run ties each hit to its sheet. A sheet is noted once per occurrence,
  // counted from 0 as the search counts, so the lists can be compared directly.
  for (uint32_t i = 1; i <= 4; ++i) {
    const auto text =
        RunProgram({"pdftotext", "-f", std::to_string(i), "-l", std::to_string(i), expected, "-"});
    ASSERT_EQ(text.status, 0);
    size_t at = 0;
    while ((at = text.output.find("quince", at)) != std::string::npos) read.push_back(i - 1), at += 6;
  }
  ISmartPtr<ISearchProvider> search = ISmartPtr<ISearchProvider>::Adopt(layout->CreateSearchProvider());
  search->Start(u"quince", 0, 0);
  std::vector<uint32_t> found;
  while (search->FindNext(nullptr)) found.push_back(search->GetPage());
  // The first check compares with an independent reader, the second with a fixed answer, so two
  // empty lists cannot pass.
  EXPECT_EQ(found, read);
  EXPECT_EQ(found, (std::vector<uint32_t>{2, 2})) << "sheet 3 shows pages 6 and 3";
}

}  // namespace
}  // namespace TQ
