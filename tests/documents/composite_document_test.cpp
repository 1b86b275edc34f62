// Composite documents: pages of a PDF file, a three-frame TIFF and a fragment one after another,
// in composite units (those of the finest part); links of a part taken into the composite's
// numbering at scaled points; combining every part into one PDF file; composites that would hold
// themselves; and the acquisition document over them.

#include "engine/documents/composite_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/documents/acquisition_document.h"
#include "engine/documents/fragment_document.h"
#include "engine/documents/image_document.h"
#include "engine/documents/viewable_render.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/viewer/hot_spot.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/documents/paged_fixtures.h"

namespace TQ {
namespace {

using Graphics::IBitmapDataEx;
using Testing::ErrorOf;
using Testing::ViewOf;

IAppFactory* Factory() { return CApp::Instance()->GetFactory(); }

// The buffer holds exactly w * h bytes, one per Gray8 pixel with no row padding. The 0x80 fill is
// a mid grey that can be told from a white page when rendered pages are sampled. The density is a
// double, so a fraction such as 600.9 can be given.
ISmartPtr<IBitmapDataEx> Frame(uint32_t w, uint32_t h, double dpi) {
  const std::vector<uint8_t> pixels(size_t{w} * h, 0x80);
  ISmartPtr<IBitmapDataEx> frame = Factory()->CreateBitmap(w, h, Graphics::BitmapGray8, pixels.data());
  frame->SetResolutionExact(dpi);
  return frame;
}

// SetImage gives the whole frame chain this one resolution, so a caller whose frames differ in
// density has to set theirs again afterwards.
ISmartPtr<IImageDocument> ImageOf(IBitmapDataEx* image, uint32_t resolution) {
  ISmartPtr<IImageDocument> document = Factory()->CreateImageDocument();
  document->SetImage(image, resolution);
  return document;
}

// Appends the parts in the order given: an index equal to GetCount() is one past the last part and
// still valid for Insert.
ISmartPtr<ICompositeDocument> Composite(const std::vector<IBaseDocument*>& parts) {
  ISmartPtr<ICompositeDocument> composite = Factory()->CreateCompositeDocument();
  for (IBaseDocument* part : parts) composite->Insert(part, composite->GetCount());
  return composite;
}

struct PageBox {
  double width, height;
  bool operator==(const PageBox&) const = default;
};

// GetPageBox reports through its two reference arguments, in the units of the document behind the
// view. For a composite these are the units of its finest part, not those of the part the page
// comes from.
PageBox BoxOf(Viewer::IViewableDocument* view, uint32_t page) {
  PageBox box{};
  view->GetPageBox(page, box.width, box.height);
  return box;
}

TEST(CompositeDocument, PdfTiffAndFragmentPagesFollowInOrderInTheFinestUnits) {
  Testing::CTempFolder folder("composite");
  ASSERT_TRUE(folder.Ok());
  // Frames of 30 × 20 pixels at 72, 50 × 40 at 150 and 64 × 48 at 300 dpi.
  std::vector<std::string> tiffcp = {"tiffcp"};
  // Each entry is size and density split at the colon: "50x40:150" gives -size 50x40, -density 150
  // and the file 50x40.tif.
  for (const char* frame : {"30x20:72", "50x40:150", "64x48:300"}) {
    const std::string spec(frame), name = folder.File(spec.substr(0, spec.find(':')) + ".tif");
    ASSERT_EQ(Testing::RunProgram({"convert", "-size", spec.substr(0, spec.find(':')), "xc:#3366cc", "-units",
                                   "PixelsPerInch", "-density", spec.substr(spec.find(':') + 1), name})
                  .status,
              0);
    tiffcp.push_back(name);
  }
  // tiffcp takes its last argument as the output and the ones before it as inputs, so this name
  // has to be added after the loop. The input order becomes the frame order.
  tiffcp.push_back(folder.File("three.tif"));
  ASSERT_EQ(Testing::RunProgram(tiffcp).status, 0);
  ISmartPtr<CMemoryStream> bytes = Testing::StreamOf(Testing::ReadFileBytes(folder.File("three.tif")));
  ISmartPtr<IBitmapDataEx> frames = Factory()->LoadImage(bytes.Get());
  ASSERT_TRUE(frames);
  ISmartPtr<IImageDocument> tiff = ImageOf(frames.Get(), 72);
  // Each frame at its own density again: SetImage gave the chain one.
  const double densities[] = {72, 150, 300};
  uint32_t index = 0;
  // The index test keeps a chain longer than expected from reading past densities; the number of
  // frames itself is checked further down.
  for (ISmartPtr<IBitmapDataEx> frame = tiff->GetImage(); frame && index < 3; frame = frame->GetNextFrame())
    frame->SetResolutionExact(densities[index++]);
  auto tiffView = ViewOf(tiff.Get());
  ASSERT_EQ(tiffView->GetPageCount(), 3u);
  // The image document takes the density of its finest frame, 300, although it was set up with 72.
  ASSERT_EQ(tiffView->GetResolution(), 300);

  // WidthPdf gives each page a width of its own, so a width tells which page came out: the first
  // page is 100 points wide, the second 101, the fourth 103.
  ISmartPtr<PDF::CDoc> pdf = Testing::OpenPdf(Testing::WidthPdf(2));
  ISmartPtr<IFragmentDocument> fragment = Factory()->CreateFragmentDocument();
  // Page lists count from 1 and keep their order: "2, 1" makes the 101-point page the fragment's
  // first.
  fragment->Open(pdf.Get(), u"2, 1");
  ISmartPtr<ICompositeDocument> composite = Composite({pdf.Get(), tiff.Get(), fragment.Get()});
  EXPECT_EQ(composite->GetType(), 46);
  auto view = ViewOf(composite.Get());
  // Two PDF pages, three frames and two fragment pages.
  ASSERT_EQ(view->GetPageCount(), 7u);
  EXPECT_EQ(view->GetResolution(), 300);

  // PDF units are 72 to the inch and the composite's are 300, so a page 100 points wide becomes
  // 100 * 300 / 72, about 416.67 units.
  const double scale = 300.0 / 72;
  // Rows are indexed by composite page. The TIFF rows keep their pixel sizes, even the 72 dpi
  // frame: the image document's own resolution is already 300, so its boxes are scaled by 300 /
  // 300. The density of a single frame plays no part in the box.
  const struct {
    uint32_t part, page;
    PageBox box;
  } expected[] = {
      {0, 0, {100 * scale, 700 * scale}},
      {0, 1, {101 * scale, 700 * scale}},
      {1, 0, {30, 20}},
      {1, 1, {50, 40}},
      {1, 2, {64, 48}},
      {2, 0, {101 * scale, 700 * scale}},
      {2, 1, {100 * scale, 700 * scale}},
  };
  for (uint32_t page = 0; page < 7; ++page) {
    SCOPED_TRACE(page);
    // The mapping is checked both ways. Composite page 4 is part 1, page 2, since part 0 takes
    // pages 0 and 1; GetCompositePage(1, 2) must lead back to 4.
    EXPECT_EQ(composite->GetPartIndex(page), expected[page].part);
    EXPECT_EQ(composite->GetPartPage(page), expected[page].page);
    EXPECT_EQ(composite->GetCompositePage(expected[page].part, expected[page].page), page);
    const PageBox box = BoxOf(view.Get(), page);
    // A tolerance is needed because 300 / 72 has no exact binary value.
    EXPECT_NEAR(box.width, expected[page].box.width, 1e-9);
    EXPECT_NEAR(box.height, expected[page].box.height, 1e-9);
    // The matrix is the part's own: from the part's units.
    tq_matrix mine, theirs;
    view->GetPageMatrix(page, mine, 0, 96, 1, 0, 0);
    const uint32_t part = expected[page].part;
    auto partView = ViewOf(composite->GetAt(part).Get());
    partView->GetPageMatrix(expected[page].page, theirs, 0, 96, 1, 0, 0);
    // Exact equality, unlike the boxes above: the factor 300 / 72 must not enter the matrix,
    // though it is in the page box. Code that combines the two has to convert between composite
    // and part units itself.
    EXPECT_TRUE(mine.a == theirs.a && mine.d == theirs.d && mine.e == theirs.e && mine.f == theirs.f);
  }
  EXPECT_EQ(ErrorOf([&] { composite->GetPartIndex(7); }), ErrorOutOfRange);
  // Part 1 has pages 0 to 2. Without a check against the part's own count, page 3 would pass as
  // composite page 5, which is the fragment's first page.
  EXPECT_EQ(ErrorOf([&] { composite->GetCompositePage(1, 3); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { BoxOf(view.Get(), 7); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { view->DrawPageDefault(0, nullptr, tq_matrix(), 0); }), ErrorInvalidUse);
}

TEST(CompositeDocument, PagesOfPartsOfOtherResolutionsAreDrawnAtTheirOwnSize) {
  // The composite's units are the 300-dpi part's: the 72-dpi part's pages are measured in them,
  // and still come out at their own size, also through a fragment of the composite.
  ISmartPtr<IImageDocument> coarse = ImageOf(Frame(30, 20, 72).Get(), 72);
  ISmartPtr<IImageDocument> fine = ImageOf(Frame(64, 48, 300).Get(), 300);
  ISmartPtr<ICompositeDocument> composite = Composite({coarse.Get(), fine.Get()});
  ISmartPtr<IFragmentDocument> fragment = Factory()->CreateFragmentDocument();
  // The fragment takes both pages, so its resolution must also come out as 300 through the
  // composite.
  fragment->Open(composite.Get(), u"1-2");
  // Expected pixels are size * dpi / own density, rounded to the nearest. At 72 dpi the fine frame
  // is 64 * 72 / 300 = 15.36, so 15 wide, and 11.52, so 12 high. At 300 dpi the coarse one is 30 *
  // 300 / 72 = 125 wide and 83.33, so 83 high.
  const struct {
    double dpi;
    uint32_t width[2], height[2];
  } cases[] = {{72, {30, 15}, {20, 12}}, {300, {125, 64}, {83, 48}}};
  // The casts give the braced list one element type; two different interface pointers would not
  // let it be deduced.
  for (IBaseDocument* document :
       {static_cast<IBaseDocument*>(composite.Get()), static_cast<IBaseDocument*>(fragment.Get())}) {
    auto view = ViewOf(document);
    ASSERT_EQ(view->GetResolution(), 300);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.dpi);
      // The white background matters: a part drawn too small would leave white, 0xFF, at the pixel
      // sampled below instead of 0x80.
      ISmartPtr<IBitmapDataEx> pages = RenderViewablePages(view.Get(), PDF::OpaqueWhite(), c.dpi, 0, 1);
      uint32_t i = 0;
      // The bound on i protects the two-element arrays, and the count after the loop catches a
      // missing second page.
      for (IBitmapDataEx* page = pages.Get(); page && i < 2; page = page->GetNextFrame().Get(), ++i) {
        EXPECT_EQ(page->GetWidth(), c.width[i]);
        EXPECT_EQ(page->GetHeight(), c.height[i]);
        // The part fills its page: its grey reaches the last whole row's last pixel.
        auto rgb = page->ConvertTo(1080);
        // The row before the last is sampled because rounding up can leave the last one partly
        // covered: 11.52 rows of image on a page 12 rows high. Three bytes per pixel put the last
        // pixel at 3 * (width - 1).
        EXPECT_NEAR(rgb->GetRow(static_cast<int32_t>(page->GetHeight() - 2))[3 * (page->GetWidth() - 1)],
                    0x80, 8);
      }
      EXPECT_EQ(i, 2u);
    }
  }
}

TEST(CompositeDocument, PartsAreInsertedMovedAndRemoved) {
  ISmartPtr<PDF::CDoc> a = Testing::OpenPdf(Testing::WidthPdf(3)), b = Testing::OpenPdf(Testing::WidthPdf(1));
  ISmartPtr<IImageDocument> c = ImageOf(Frame(5, 5, 72).Get(), 72);
  ISmartPtr<ICompositeDocument> composite = Factory()->CreateCompositeDocument();
  // The view is taken while the composite is still empty and is used again after parts were
  // inserted and removed, so it has to follow the changes instead of keeping a page count from its
  // creation.
  auto view = ViewOf(composite.Get());
  EXPECT_EQ(view->GetPageCount(), 0u);
  // With no part to take units from, the composite reports 72.
  EXPECT_EQ(view->GetResolution(), 72);
  composite->Insert(a.Get(), 0);
  composite->Insert(c.Get(), 1);
  // Inserting at an occupied index moves the later parts up: b takes index 1 and c goes to 2.
  composite->Insert(b.Get(), 1);
  // Compares parts by identity, so a composite handing out copies or wrappers would fail.
  const auto order = [&] {
    std::vector<IBaseDocument*> parts;
    for (uint32_t i = 0; i < composite->GetCount(); ++i) parts.push_back(composite->GetAt(i).Get());
    return parts;
  };
  EXPECT_EQ(order(), (std::vector<IBaseDocument*>{a.Get(), b.Get(), c.Get()}));
  composite->Move(2, 0);
  EXPECT_EQ(order(), (std::vector<IBaseDocument*>{c.Get(), a.Get(), b.Get()}));
  // The second index is the part's final position, counted after it has been taken out. Read as
  // "before the part now at 2", the call would give a, c, b.
  composite->Move(0, 2);
  EXPECT_EQ(order(), (std::vector<IBaseDocument*>{a.Get(), b.Get(), c.Get()}));
  // Part 2 starts after the three pages of a and the one of b.
  EXPECT_EQ(composite->GetCompositePage(2, 0), 4u);
  composite->Remove(1);
  EXPECT_EQ(view->GetPageCount(), 4u);

  ISmartPtr<IImageDocument> empty = Factory()->CreateImageDocument();
  ISmartPtr<IFragmentDocument> unopened = Factory()->CreateFragmentDocument();
  // At this point the composite holds two parts, a and c. Insert would therefore accept index 2
  // and refuses 3, while Move, Remove and GetAt already refuse 2. The rows about unsuitable
  // documents use the valid index 0, so the document alone is the reason: a null or an acquisition
  // document is a wrong parameter, one without content is a wrong use.
  const struct {
    const char* what;
    std::function<void()> call;
    EngineErrorCode error;
  } errors[] = {
      {"past the end", [&] { composite->Insert(a.Get(), 3); }, ErrorOutOfRange},
      {"null", [&] { composite->Insert(nullptr, 0); }, ErrorInvalidParam},
      {"acquisition", [&] { composite->Insert(Factory()->CreateAcquisitionDocument().Get(), 0); },
       ErrorInvalidParam},
      {"empty image", [&] { composite->Insert(empty.Get(), 0); }, ErrorInvalidUse},
      {"unopened fragment", [&] { composite->Insert(unopened.Get(), 0); }, ErrorInvalidUse},
      {"move", [&] { composite->Move(0, 2); }, ErrorOutOfRange},
      {"remove", [&] { composite->Remove(2); }, ErrorOutOfRange},
      {"get", [&] { composite->GetAt(2); }, ErrorOutOfRange},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.what);
    EXPECT_EQ(ErrorOf(e.call), e.error);
  }
  // A refused call must leave the parts as they were.
  EXPECT_EQ(composite->GetCount(), 2u);
}

TEST(CompositeDocument, ImagePartsAreLabelledByNumber) {
  ISmartPtr<ICompositeDocument> composite = Factory()->CreateCompositeDocument();
  std::vector<ISmartPtr<IImageDocument>> images;
  for (int i = 0; i < 3; ++i) {
    images.push_back(ImageOf(Frame(4, 4, 72).Get(), 72));
    composite->Insert(images.back().Get(), composite->GetCount());
  }
  auto view = ViewOf(composite.Get());
  // Each image has just a page 0 of its own, so the labels "1", "2" and "3" have to come from the
  // composite page. Adding the page to u'1' works for a single digit, so more than nine images
  // would need another way to build the expected text.
  for (uint32_t page = 0; page < 3; ++page) {
    WString label;
    view->GetPageLabel(label, page);
    EXPECT_TRUE(label == WString(1, static_cast<char16_t>(u'1' + page))) << page;
  }
}

TEST(CompositeDocument, LinksOfAPartLeadToCompositePagesAtScaledPoints) {
  // A 300 dpi image before a three-page PDF file whose first page links to its third.
  ISmartPtr<IImageDocument> image = ImageOf(Frame(10, 10, 300).Get(), 300);
  // The object numbers depend on the page count: with three pages, 5 0 R is the third page and 6 0
  // R the annotation given as the extra object. A different count needs other numbers in both
  // strings.
  ISmartPtr<PDF::CDoc> pdf = Testing::OpenPdf(Testing::WidthPdf(
      3, {"[6 0 R]"}, {"<< /Type /Annot /Subtype /Link /Rect [10 600 50 650] /Dest [5 0 R /Fit] >>"}));
  ISmartPtr<ICompositeDocument> composite = Composite({image.Get(), pdf.Get()});
  auto view = ViewOf(composite.Get());
  ASSERT_EQ(view->GetResolution(), 300);
  // The link's centre in the PDF part's units, then in the composite's.
  tq_matrix matrix;
  ViewOf(pdf.Get())->GetPageMatrix(0, matrix, 0, 72, 1, 0, 0);
  // The middle of /Rect [10 600 50 650]: (10 + 50) / 2 = 30 and (600 + 650) / 2 = 625, still in
  // PDF space until the page matrix is applied.
  tq_point centre(30, 625);
  matrix.TransformPoint(centre);
  const double scale = 300.0 / 72;
  // The composite has to divide the point by 300 / 72 before it asks the PDF part. The smart
  // pointer spot keeps the result alive; link below is a cast of the same object and must not
  // outlive it.
  auto spot = ISmartPtr<IRefObject>::Adopt(view->HitTestLink(centre.x * scale, centre.y * scale, 1, nullptr));
  auto* link = dynamic_cast<Viewer::IHotSpotLocalLink*>(spot.Get());
  ASSERT_TRUE(link);
  tq_point point;
  // The part's own destination is page index 2; the image before it adds one. Left untranslated,
  // the link would lead to the PDF file's second page.
  EXPECT_EQ(link->GetDestination(point), 3);
  // The target must be the composite as well, since the page number above has a meaning in its
  // numbering alone.
  EXPECT_EQ(ISmartPtr<IBaseDocument>::Adopt(link->GetTarget()).Get(),
            static_cast<IBaseDocument*>(composite.Get()));
  // Unscaled, the point misses the link.
  EXPECT_FALSE(ISmartPtr<IRefObject>::Adopt(view->HitTestLink(centre.x, centre.y, 1, nullptr)));
}

TEST(CompositeDocument, EveryPartIsCombinedIntoOnePdfFile) {
  Testing::CTempFolder folder("composite-combine");
  ASSERT_TRUE(folder.Ok());
  ISmartPtr<PDF::CDoc> a = Testing::OpenPdf(Testing::WidthPdf(2)), b = Testing::OpenPdf(Testing::WidthPdf(4));
  ISmartPtr<IFragmentDocument> fragment = Factory()->CreateFragmentDocument();
  // Gives pages of width 103 and 101, in this order.
  fragment->Open(b.Get(), u"4, 2");
  ISmartPtr<ICompositeDocument> composite = Composite({fragment.Get(), a.Get()});
  ISmartPtr<PDF::CDoc> target = PDF::CDoc::CreateNew();
  // Pages are combined between BeginCombine and EndCombine, and the file is saved after both.
  target->BeginCombine(composite.Get(), 0x3F);
  target->CombineAllPages(0, 0x1FFFFFFF, nullptr);
  target->EndCombine();
  const std::string combined = folder.File("combined.pdf");
  target->SaveFile(PDF::Utf8ToWide(AString(combined.c_str())).c_str());
  // With a page range pdfinfo prints one size line for each page, where it would otherwise give a
  // single "Page size" line. It reads the saved file independently of the engine.
  const Testing::ProgramResult info = Testing::RunProgram({"pdfinfo", "-f", "1", "-l", "4", combined});
  ASSERT_EQ(info.status, 0) << info.output;
  std::vector<std::string> widths;
  // Captures the whole-number part of the width. The page number is required between "Page" and
  // "size".
  const std::regex size(R"(Page +\d+ size: +(\d+))");
  for (auto it = std::sregex_iterator(info.output.begin(), info.output.end(), size);
       it != std::sregex_iterator(); ++it)
    widths.push_back((*it)[1]);
  // The fragment's pages come first and in its own order, 4 then 2, followed by both pages of a.
  EXPECT_EQ(widths, (std::vector<std::string>{"103", "101", "100", "101"})) << info.output;

  // Pages one by one, from one part and then another.
  ISmartPtr<PDF::CDoc> picked = PDF::CDoc::CreateNew();
  picked->BeginCombine(composite.Get(), 0x3F);
  // The first argument is the composite page, the second the place in the target. Page 3 lies in
  // a, pages 0 and 1 in the fragment, so the combiner has to change parts between calls; the
  // widths 101, 103 and 101 show the result.
  picked->CombinePage(3, 0, 0x1FFFFFFF);
  picked->CombinePage(0, 1, 0x1FFFFFFF);
  picked->CombinePage(1, 2, 0x1FFFFFFF);
  picked->EndCombine();
  auto pickedView = ViewOf(picked.Get());
  ASSERT_EQ(pickedView->GetPageCount(), 3u);
  EXPECT_EQ(BoxOf(pickedView.Get(), 0).width, 101);
  EXPECT_EQ(BoxOf(pickedView.Get(), 1).width, 103);
  EXPECT_EQ(BoxOf(pickedView.Get(), 2).width, 101);

  // An image part combines as its own page; a part that cannot be combined into PDF (a
  // portfolio) refuses the whole composite.
  composite->Insert(ImageOf(Frame(4, 4, 72).Get(), 72).Get(), 0);
  ISmartPtr<PDF::CDoc> imaged = PDF::CDoc::CreateNew();
  imaged->BeginCombine(composite.Get(), 0x3F);
  imaged->CombineAllPages(0, 0x1FFFFFFF, nullptr);
  imaged->EndCombine();
  auto imagedView = ViewOf(imaged.Get());
  // One image page, two from the fragment and two from a. The image is 4 pixels at 72 dpi and so 4
  // points wide.
  ASSERT_EQ(imagedView->GetPageCount(), 5u);
  EXPECT_EQ(BoxOf(imagedView.Get(), 0).width, 4);
  // The /Collection entry in the catalog is what makes this file a portfolio; it still has an
  // ordinary page.
  ISmartPtr<PDF::CDoc> portfolio = Testing::OpenPdf(Testing::MakePdf(
      {"<< /Type /Catalog /Pages 2 0 R /Collection << /Type /Collection >> >>",
       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 50 50] >>"}));
  composite->Insert(portfolio.Get(), 0);
  auto view = ViewOf(composite.Get());
  ISmartPtr<PDF::CDoc> other = PDF::CDoc::CreateNew();
  // The refusal comes when the combiner is created, before a page could be copied into the target.
  // Adopt releases the combiner should the call succeed after all.
  EXPECT_EQ(ErrorOf([&] { ISmartPtr<PDF::ICombiner>::Adopt(view->CreatePDFCombiner(other.Get(), 0)); }),
            ErrorInvalidUse);
}

TEST(CompositeDocument, CompositesThatWouldHoldThemselvesAreRefused) {
  ISmartPtr<PDF::CDoc> pdf = Testing::OpenPdf(Testing::WidthPdf(2));
  ISmartPtr<ICompositeDocument> composite = Composite({pdf.Get()});
  EXPECT_EQ(ErrorOf([&] { composite->Insert(composite.Get(), 0); }), ErrorInvalidParam);
  // Through a composite that holds it, and through a fragment of it.
  ISmartPtr<ICompositeDocument> outer = Composite({composite.Get()});
  // This would close the loop composite, outer, composite. Comparing the new part with the
  // composite itself does not find it; the parts of the new part have to be searched too.
  EXPECT_EQ(ErrorOf([&] { composite->Insert(outer.Get(), 1); }), ErrorInvalidParam);
  ISmartPtr<IFragmentDocument> fragment = Factory()->CreateFragmentDocument();
  fragment->Open(outer.Get(), u"-");
  // One step further away: the fragment leads to outer and outer to the composite, so the search
  // has to go through fragments as well as composites.
  EXPECT_EQ(ErrorOf([&] { composite->Insert(fragment.Get(), 1); }), ErrorInvalidParam);
  EXPECT_EQ(composite->GetCount(), 1u);
  // The same part twice is no loop.
  outer->Insert(composite.Get(), 1);
  // Both uses of the part count: two pages each.
  EXPECT_EQ(ViewOf(outer.Get())->GetPageCount(), 4u);

  // A fragment that is a part already and is then opened on the composite: counting its pages
  // stops at the nesting limit with an error instead of recursing without end.
  ISmartPtr<IFragmentDocument> late = Factory()->CreateFragmentDocument();
  // Opened on the PDF file first, because Insert refuses an unopened fragment and one that already
  // leads back here. The later Open creates the loop without passing through Insert, so its check
  // cannot catch it.
  late->Open(pdf.Get(), u"1");
  composite->Insert(late.Get(), 1);
  late->Open(composite.Get(), u"-");
  auto view = ViewOf(composite.Get());
  // Page count, resolution and page box each walk the parts, so each of them needs the limit.
  EXPECT_EQ(ErrorOf([&] { view->GetPageCount(); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { view->GetResolution(); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { BoxOf(view.Get(), 0); }), ErrorInvalidParam);
  // The loop holds references both ways: undone, so that both are freed.
  late->Close();
  // The closed fragment is still a part but adds no pages, which leaves the two of the PDF file.
  EXPECT_EQ(view->GetPageCount(), 2u);
}

TEST(CompositeDocument, AChainTenThousandDeepEndsInAnError) {
  ISmartPtr<PDF::CDoc> pdf = Testing::OpenPdf(Testing::WidthPdf(1));
  ISmartPtr<ICompositeDocument> chain = Composite({pdf.Get()});
  // After the assignment the new composite is what keeps the previous one alive. Building must
  // succeed at this depth: the nesting limit applies when pages are counted or looked up, not when
  // parts are inserted.
  for (int i = 0; i < 10000; ++i) chain = Composite({chain.Get()});
  auto view = ViewOf(chain.Get());
  EXPECT_EQ(ErrorOf([&] { view->GetPageCount(); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { chain->GetPartIndex(0); }), ErrorInvalidParam);
  // Sixty-four levels still count.
  ISmartPtr<ICompositeDocument> shallow = Composite({pdf.Get()});
  // The count starts at 1 because shallow is already one composite; 63 more make 64.
  for (int i = 1; i < 64; ++i) shallow = Composite({shallow.Get()});
  EXPECT_EQ(ViewOf(shallow.Get())->GetPageCount(), 1u);
}

TEST(AcquisitionDocument, ImagesBecomePagesOfTheCompositeBelow) {
  ISmartPtr<IAcquisitionDocument> scans = Factory()->CreateAcquisitionDocument();
  EXPECT_EQ(scans->GetType(), 48);
  std::vector<ISmartPtr<IBitmapDataEx>> images = {Frame(10, 10, 200), Frame(20, 10, 200),
                                                  Frame(30, 10, 600.9)};
  // Inserting at index 0 reverses the order: images[2] ends up first and images[0] last.
  for (const auto& image : images) scans->AddImage(image.Get(), 0);
  ASSERT_EQ(scans->GetImageCount(), 3u);
  EXPECT_EQ(scans->GetImageAt(0).Get(), images[2].Get());
  EXPECT_EQ(scans->GetImageAt(2).Get(), images[0].Get());
  // The exact density 600.9 is cut to 600, not rounded to 601.
  EXPECT_EQ(scans->GetImageAt(0)->GetResolution(), 600);
  auto view = ViewOf(scans.Get());
  EXPECT_EQ(view->GetPageCount(), 3u);
  EXPECT_EQ(view->GetResolution(), 600);
  // Leaves images[1], images[0], images[2]; as with a composite's parts, 2 is the final position.
  // The removal below then drops images[1].
  scans->MoveImage(0, 2);
  EXPECT_EQ(scans->GetImageAt(2).Get(), images[2].Get());
  scans->RemoveImage(0);
  EXPECT_EQ(scans->GetImageCount(), 2u);
  EXPECT_FALSE(scans->GetReserved1());
  // Two images are left, so 2 would be the last valid place to add one.
  EXPECT_EQ(ErrorOf([&] { scans->AddImage(images[0].Get(), 3); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { scans->AddImage(nullptr, 0); }), ErrorInvalidParam);
  // A density of 8 dpi is refused, whereas 200 and 600.9 were accepted above.
  EXPECT_EQ(ErrorOf([&] { scans->AddImage(Frame(4, 4, 8).Get(), 0); }), ErrorInvalidParam);
  // Closing empties the list, so even index 0 is out of range afterwards.
  scans->Close();
  EXPECT_EQ(ErrorOf([&] { scans->GetImageAt(0); }), ErrorOutOfRange);
}

}  // namespace
}  // namespace TQ
