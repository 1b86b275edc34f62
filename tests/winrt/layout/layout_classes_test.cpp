// The public layout classes over real PDF sources: pages and their refusals, sources that would
// lead back to the document, the booklet, poster and table providers through their public
// settings, packages saved and loaded again, wrappers of removed parts, and hostile settings.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/documents/composite_document.h"
#include "engine/documents/fragment_document.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/layout/layout_document.h"
#include "engine/winrt/documents/document_kinds_impl.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/content/rich_content_impl.h"
#include "engine/winrt/layout/layout_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "engine/winrt/layout/provider_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "tests/layout/providers/provider_fixtures.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/composite_document.h"
#include "tq/uwp/content/pen.h"
#include "tq/uwp/content/radial_gradient_brush.h"
#include "tq/uwp/content/rich_collection.h"
#include "tq/uwp/content/rich_content.h"
#include "tq/uwp/pdf/composite_image.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/content/rich_content.h"
#include "tq/uwp/content/solid_brush.h"
#include "tq/uwp/content/text_style.h"
#include "tq/uwp/fragment_document.h"
#include "tq/uwp/layout/basic_provider.h"
#include "tq/uwp/layout/booklet_provider.h"
#include "tq/uwp/content/color_stops.h"
#include "tq/uwp/content/dash_style.h"
#include "tq/uwp/content/font.h"
#include "tq/uwp/content/i_brush.h"
#include "tq/uwp/content/path.h"
#include "tq/uwp/content/pen.h"
#include "tq/uwp/content/rich_collection.h"
#include "tq/uwp/content/rich_vector.h"
#include "tq/uwp/content/text_style.h"
#include "tq/uwp/layout/deco_element.h"
#include "tq/uwp/layout/document.h"
#include "tq/uwp/layout/layer.h"
#include "tq/uwp/layout/multi_provider.h"
#include "tq/uwp/layout/office_provider.h"
#include "tq/uwp/layout/package.h"
#include "tq/uwp/layout/page.h"
#include "tq/uwp/layout/placeholder.h"
#include "tq/uwp/layout/poster_provider.h"
#include "tq/uwp/layout/provider.h"
#include "tq/uwp/layout/ref_provider.h"
#include "tq/uwp/layout/table_provider.h"
#include "tq/uwp/layout/transform_provider.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/tq_color_i_rgb.h"
#include "tq/uwp/tq_color_i_rgba.h"
#include "engine/winrt/viewer/viewable_document.h"

namespace TQ::UWP::Layout {
namespace {

using Platform::CRuntimePtr;
using UWP::Testing::Boundary;
using UWP::Testing::ResultOf;

// NaN compares false with every number, so a range check written as "refuse if below or above"
// lets it through. The tests pass it to see that the settings refuse it explicitly.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Finite, so a test for infinity or NaN alone would accept it. Only an upper limit on sizes turns
// it away.
constexpr double kHuge = 1e30;
// Ten millimetres in points.
constexpr double kTenMm = 28.3465;

// Each call makes an engine document of its own, with no pages and no source, so nothing carries
// over from one test to the next.
CRuntimePtr<Document> NewLayout() { return WrapLayoutDocument(MakeRef<::TQ::Layout::CLayoutDocument>()); }

// All pages have the same size, A4 unless told otherwise. The engine document is a local here, so
// after the return it is reached through the wrapper alone.
CRuntimePtr<IBaseDocument> PdfSource(size_t pages, TQ::Testing::PageSize size = TQ::Testing::kA4) {
  ISmartPtr<::TQ::PDF::CDoc> pdf = TQ::Testing::OpenPdf(TQ::Testing::SizedPdf(TQ::Testing::Repeat(pages, size)));
  return WrapDocument(ISmartPtr<::TQ::IBaseDocument>(pdf.Get()));
}

// The type number and T must agree, since the number picks the provider and T only casts it. The
// pairs are those checked in ProvidersComeAsTheClassOfTheirType: 1 basic, 2 office, 3 transform,
// 10 poster, 11 booklet, 12 table, 50 multi.
template <class T>
CRuntimePtr<T> Create(Document* layout, int32_t type) {
  return Platform::RtAs<T>(layout->CreateProvider(type));
}

// The source pages each layout page shows, 1-based, "L"/"R" by the half of the page the
// placeholder starts in.
std::vector<std::string> Sides(Document* layout) {
  std::vector<std::string> sides;
  for (uint32_t i = 0; i < layout->GetPageCount(); ++i) {
    CRuntimePtr<Page> page = layout->GetPage(i);
    std::string text;
    for (uint32_t k = 0; k < page->GetPlaceholderCount(); ++k) {
      CRuntimePtr<Placeholder> p = page->GetPlaceholder(k);
      // A negative index means the placeholder shows no source page, so it adds nothing to the
      // text.
      if (p->GetPageIndex() < 0) continue;
      // Entries follow the placeholder order and are separated by a space. A placeholder at x 0
      // with page index 9 and one starting at half the width with index 2 read "L10 R3". A start
      // exactly on the middle counts as right.
      text += (text.empty() ? "" : " ") + std::string(p->GetRect().x < page->GetWidth() / 2 ? "L" : "R") +
              std::to_string(p->GetPageIndex() + 1);
    }
    // A page with nothing to show still adds an empty string, which keeps the vector's index equal
    // to the layout page's index.
    sides.push_back(text);
  }
  return sides;
}

TEST(LayoutDocument, PagesAndTheirRefusals) {
  auto layout = NewLayout();
  // A new document has no pages, so even index 0 is out of range.
  EXPECT_EQ(ResultOf([&] { layout->GetPage(0); }), Boundary(ErrorOutOfRange));
  auto first = layout->AddPage(595, 842);
  // Inserting at the page count is the one index past the last page that is allowed, and it
  // appends. With one page present the new page gets index 1.
  auto appended = layout->InsertPage(layout->GetPageCount(), 300, 400);
  EXPECT_EQ(layout->GetPageCount(), 2u);
  EXPECT_EQ(layout->IndexOfPage(appended.Get()), 1);
  // With two pages, 0 to 2 are places to insert at, and 5 would leave a gap.
  EXPECT_EQ(ResultOf([&] { layout->InsertPage(5, 100, 100); }), Boundary(ErrorOutOfRange));
  // Equal indices change nothing, even past the last page.
  EXPECT_EQ(ResultOf([&] { layout->MovePage(7, 7); }), 0);
  EXPECT_EQ(ResultOf([&] { layout->MovePage(0, 7); }), Boundary(ErrorOutOfRange));
  // No page at all is an error, while a live page of another document is a valid question with the
  // answer -1.
  EXPECT_EQ(ResultOf([&] { layout->IndexOfPage(nullptr); }), Boundary(ErrorInvalidParam));
  auto other = NewLayout();
  EXPECT_EQ(layout->IndexOfPage(other->AddPage(100, 100).Get()), -1);
  // Two calls give two wrappers over one engine page.
  auto a = layout->GetPage(0), b = layout->GetPage(0);
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_EQ(a->GetImplementation()->GetEngine(), b->GetImplementation()->GetEngine());
  // Removal has no append case: with two pages the last valid index is 1.
  EXPECT_EQ(ResultOf([&] { layout->RemovePage(2); }), Boundary(ErrorOutOfRange));

  // Null is accepted as "no source" and is not an error, unlike the null arguments refused
  // elsewhere.
  layout->PutSource(nullptr);
  EXPECT_FALSE(layout->GetSource());
  auto source = PdfSource(2);
  layout->PutSource(source.Get());
  // GetSource may hand out another wrapper than the one put in, so the engine documents behind the
  // two are compared and not the pointers.
  EXPECT_TRUE(IsSameEngineObject(Platform::RtCast<Platform::IRuntimeObject>(layout->GetSource().Get()),
                                 Platform::RtCast<Platform::IRuntimeObject>(source.Get()), EngineFamily::Document));
}

TEST(LayoutDocument, ProvidersComeAsTheClassOfTheirType) {
  auto layout = NewLayout();
  // The lambdas capture nothing, so they convert to plain function pointers. Each one tells
  // whether the wrapper's dynamic class is the one expected for the number.
  const struct Case {
    int32_t type;
    bool (*is)(IProvider*);
  } cases[] = {
      {1, [](IProvider* p) { return dynamic_cast<BasicProvider*>(p) != nullptr; }},
      {2, [](IProvider* p) { return dynamic_cast<OfficeProvider*>(p) != nullptr; }},
      {3, [](IProvider* p) { return dynamic_cast<TransformProvider*>(p) != nullptr; }},
      {10, [](IProvider* p) { return dynamic_cast<PosterProvider*>(p) != nullptr; }},
      {11, [](IProvider* p) { return dynamic_cast<BookletProvider*>(p) != nullptr; }},
      {12, [](IProvider* p) { return dynamic_cast<TableProvider*>(p) != nullptr; }},
      {50, [](IProvider* p) { return dynamic_cast<MultiProvider*>(p) != nullptr; }},
  };
  // Three things must agree for each number: the type the wrapper reports, the wrapper's class,
  // and the type of the engine provider beneath it. A wrong entry in the mapping could satisfy one
  // and fail another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CRuntimePtr<IProvider> provider = layout->CreateProvider(c.type);
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->GetType(), c.type);
    EXPECT_TRUE(c.is(provider.Get()));
    EXPECT_EQ(UnwrapProvider(provider.Get())->GetProviderType(), c.type);
  }
  // Type 51 is refused here although it is a real provider type: it can only be made inside a
  // multi provider, as the lines below do.
  for (int32_t type : {0, 4, 51})
    EXPECT_EQ(ResultOf([&] { layout->CreateProvider(type); }), Boundary(ErrorNotImplemented)) << type;
  auto multi = Create<MultiProvider>(layout.Get(), 50);
  // The new provider belongs to the multi provider at once, so the count is 1 with no further
  // call. It starts without a document.
  auto ref = Platform::RtAs<RefProvider>(multi->AddProvider(51));
  ASSERT_TRUE(ref);
  EXPECT_FALSE(ref->GetDocument());
  EXPECT_EQ(multi->GetProviderCount(), 1u);
}

TEST(LayoutDocument, ASourceThatLeadsBackToTheDocumentIsRefused) {
  // Four ways back to the layout are built: the layout itself, a fragment of it, a composite
  // holding that fragment, and a second layout whose source is the first.
  auto layout = NewLayout();
  layout->PutSource(PdfSource(3).Get());
  auto fragment = WrapFragmentDocument(MakeRef<::TQ::CFragmentDocument>());
  fragment->Open(layout.Get(), Platform::HString(u"1"));
  auto composite = WrapCompositeDocument(MakeRef<::TQ::CCompositeDocument>());
  composite->Insert(Platform::RtCast<Platform::IRuntimeObject>(PdfSource(1).Get()), 0);
  // The fragment comes second, behind a harmless PDF, so a check that looked only at the first
  // member of a composite would miss the loop.
  composite->Insert(fragment.Get(), 1);
  auto inner = NewLayout();
  // This direction is allowed, since at this point the first layout does not lead to the inner
  // one. The loop would close only with the reverse call below.
  inner->PutSource(layout.Get());

  // A search that followed the loop round and round would show up as lost time, so the four
  // refusals together must take less than two seconds.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(ResultOf([&] { layout->PutSource(layout.Get()); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { layout->PutSource(fragment.Get()); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { layout->PutSource(composite.Get()); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { layout->PutSource(inner.Get()); }), Boundary(ErrorInvalidParam));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  // The refusals leave the source as it was.
  EXPECT_EQ(UnwrapDocument(layout->GetSource().Get())->GetType(), DocumentKindPDF);
}

TEST(LayoutProviders, BookletOfTenPagesFoldsIntoThreeSheets) {
  auto layout = NewLayout();
  layout->PutSource(PdfSource(10).Get());
  auto booklet = Create<BookletProvider>(layout.Get(), 11);
  // A landscape A4 sheet with no margins, so each half is 420.95 points wide and a left or right
  // placement is easy to tell from x.
  booklet->SetSheet(841.9, 595.3, 0, 0, 0, 0, 0, 0);
  booklet->SetOrder(2);
  // Ten pages round up to twelve, the next multiple of four, which makes three sheets of two
  // sides. The two pages of a side add up to 13: 12 and 1, 2 and 11, 10 and 3, 4 and 9, 8 and 5, 6
  // and 7. Without 12 and 11 the first two sides show only "R1" and "L2".
  EXPECT_EQ(booklet->ProducePages(0), 6u);
  // Six sides, two to a sheet: pages 11 and 12 stay blank.
  EXPECT_EQ(Sides(layout.Get()),
            (std::vector<std::string>{"R1", "L2", "L10 R3", "L4 R9", "L8 R5", "L6 R7"}));
  // The sample sheet for editing the right half's decoration: one page of the sheet's size.
  auto element = booklet->GetBackDeco(true, true, false);
  auto view = booklet->CreateDecoViewable(element.Get(), 2);
  ASSERT_TRUE(view);
  // The view holds the sample sheet alone, not the six sides produced above.
  EXPECT_EQ(view->GetPageCount(), 1);
  double width = 0, height = 0;
  view->GetPageSize(0, width, height);
  EXPECT_DOUBLE_EQ(width, 841.9);
  EXPECT_DOUBLE_EQ(height, 595.3);
}

TEST(LayoutProviders, PosterOfOnePageOnTwoByTwoTiles) {
  auto layout = NewLayout();
  layout->PutSource(PdfSource(1).Get());
  auto poster = Create<PosterProvider>(layout.Get(), 10);
  // Kind 9 selects one page by its index, here the first, and uses no range.
  poster->SetPageSet(9, Platform::HString(), 0, false);
  poster->SetSheet(595.3, 841.9, 0, 0, 0, 0);
  poster->SetGlueZone(kTenMm, nullptr, false);
  // One sheet is too narrow for 1150 points. Two with a 28.35 overlap cover 2 * 595.3 - 28.35 =
  // 1162.25 in width and 2 * 841.9 - 28.35 = 1655.45 in height, enough for 1150 by 1626.
  poster->SetPoster(false, 1150, 1626, 0, 0, 0, 0);
  uint32_t columns = 0, rows = 0;
  poster->GetTileCount(columns, rows);
  EXPECT_EQ(columns, 2u);
  EXPECT_EQ(rows, 2u);
  EXPECT_EQ(poster->ProducePages(0), 4u);
  ASSERT_EQ(layout->GetPageCount(), 4u);
  // Each tile shows the page moved by one step (printable size less the overlap) per tile.
  for (uint32_t i = 0; i < 4; ++i) {
    auto placeholder = layout->GetPage(i)->GetPlaceholder(0);
    // Tiles run row by row, so i % 2 is the column. Column 0 has no shift and column 1 is shifted
    // left by 595.3 - 28.3465 = 566.95. The vertical shift is not checked here.
    const Graphics::tq_matrix m = placeholder->GetMatrix();
    EXPECT_NEAR(m.e, -static_cast<double>(i % 2) * (595.3 - kTenMm), 0.01) << i;
  }
}

TEST(LayoutProviders, TableOfThreeByTwoPages) {
  auto layout = NewLayout();
  layout->PutSource(PdfSource(8, TQ::Testing::kA5).Get());
  auto table = Create<TableProvider>(layout.Get(), 12);
  // Margins of 10 on all sides and gaps of 5 between cells; both are taken off the sheet before it
  // is divided.
  table->SetSheet(841.9, 595.3, 10, 10, 10, 10, 5, 5);
  table->SetGrid(3, 2, 1);
  EXPECT_EQ(table->GetColumns(), 3u);
  // Eight pages on six cells a sheet: two sheets.
  EXPECT_EQ(table->ProducePages(0), 2u);
  ASSERT_EQ(layout->GetPageCount(), 2u);
  auto sheet = layout->GetPage(0);
  ASSERT_EQ(sheet->GetPlaceholderCount(), 6u);
  // Two gaps lie between three columns and one between two rows: (841.9 - 20 - 10) / 3 = 270.63
  // wide and (595.3 - 20 - 5) / 2 = 285.15 high.
  const double cellWidth = (841.9 - 20 - 2 * 5) / 3, cellHeight = (595.3 - 20 - 5) / 2;
  // Cells fill row by row: k % 3 is the column and k / 3 the row. Cell 4 is the second column of
  // the second row, at x 10 + 275.63 = 285.63 and y 10 + 290.15 = 300.15.
  for (uint32_t k = 0; k < 6; ++k) {
    auto p = sheet->GetPlaceholder(k);
    EXPECT_EQ(p->GetPageIndex(), static_cast<int32_t>(k));
    EXPECT_NEAR(p->GetRect().x, 10 + (k % 3) * (cellWidth + 5), 0.01) << k;
    EXPECT_NEAR(p->GetRect().y, 10 + (k / 3) * (cellHeight + 5), 0.01) << k;
  }
  // The second sheet gets placeholders only for the two pages left over, not empty ones for its
  // other four cells.
  EXPECT_EQ(layout->GetPage(1)->GetPlaceholderCount(), 2u);
}

TEST(LayoutProviders, SheetSettingsRefuseWhatCannotBeLaidOut) {
  auto layout = NewLayout();
  auto poster = Create<PosterProvider>(layout.Get(), 10);
  auto booklet = Create<BookletProvider>(layout.Get(), 11);
  auto table = Create<TableProvider>(layout.Get(), 12);
  auto transform = Create<TransformProvider>(layout.Get(), 3);
  // A zero error marks a setting that must be accepted. The rows run in order on shared providers
  // and some rely on earlier ones: cell 255 is outside only because the grid was just set to 255
  // columns, numbered 0 to 254, and the sheet checked at the end is the one accepted with a margin
  // of 148. The margin limit is exclusive: a quarter of 595 is 148.75, which is refused.
  const struct Case {
    const char* what;
    std::function<void()> call;
    EngineErrorCode error;
  } cases[] = {
      {"poster width 100", [&] { poster->SetSheet(100, 500, 0, 0, 0, 0); }, ErrorInvalidParam},
      {"poster margin below a quarter", [&] { poster->SetSheet(595, 842, 148, 0, 0, 0); }, EngineErrorCode{}},
      {"poster margin of a quarter", [&] { poster->SetSheet(595, 842, 148.75, 0, 0, 0); }, ErrorInvalidParam},
      {"poster NaN sheet", [&] { poster->SetSheet(kNaN, 842, 0, 0, 0, 0); }, ErrorInvalidParam},
      {"poster NaN margin", [&] { poster->SetSheet(595, 842, 0, kNaN, 0, 0); }, ErrorInvalidParam},
      {"poster huge sheet", [&] { poster->SetSheet(kHuge, 842, 0, 0, 0, 0); }, ErrorInvalidParam},
      {"poster size 500", [&] { poster->SetPoster(false, 500, 900, 0, 0, 0, 0); }, ErrorInvalidParam},
      {"poster NaN size", [&] { poster->SetPoster(false, kNaN, 900, 0, 0, 0, 0); }, ErrorInvalidParam},
      {"poster NaN glue", [&] { poster->SetGlueZone(kNaN, nullptr, false); }, ErrorInvalidParam},
      {"booklet inside 10", [&] { booklet->SetSheet(20, 20, 5, 5, 5, 5, 0, 0); }, ErrorInvalidParam},
      {"booklet NaN binding", [&] { booklet->SetSheet(842, 595, 0, 0, 0, 0, kNaN, 0); }, ErrorInvalidParam},
      {"booklet huge", [&] { booklet->SetSheet(842, kHuge, 0, 0, 0, 0, 0, 0); }, ErrorInvalidParam},
      {"table NaN spacing", [&] { table->SetSheet(842, 595, 0, 0, 0, 0, 0, kNaN); }, ErrorInvalidParam},
      {"table grid 0", [&] { table->SetGrid(0, 3, 0); }, ErrorInvalidParam},
      {"table grid 256", [&] { table->SetGrid(256, 1, 0); }, ErrorInvalidParam},
      {"table grid 255", [&] { table->SetGrid(255, 255, 0); }, EngineErrorCode{}},
      {"table cell outside", [&] { table->GetCellFit(255, 0); }, ErrorOutOfRange},
      {"transform inside 10", [&] { transform->SetSheet(30, 30, 10, 10, 10, 10); }, ErrorInvalidParam},
      {"transform NaN", [&] { transform->SetSheet(595, 842, kNaN, 0, 0, 0); }, ErrorInvalidParam},
  };
  // The zero error is mapped to 0 by hand, because success is a plain 0 and not a code passed
  // through Boundary.
  for (const Case& c : cases)
    EXPECT_EQ(ResultOf(c.call), c.error ? Boundary(c.error) : 0) << c.what;
  // A refused setting keeps the sheet it had.
  EXPECT_DOUBLE_EQ(poster->GetSheetSize().width, 595);
  // The accepted margin is still there after the refused 148.75 and the later NaN and huge sheets,
  // so no refused call stored a part of its arguments.
  EXPECT_DOUBLE_EQ(poster->GetSheetMargins().left, 148);
  // Each cell of a decoration must already serve some cell.
  EXPECT_EQ(ResultOf([&] { table->SetCellBackDeco(0, 0, layout->CreateDecoElement().Get()); }),
            Boundary(ErrorInvalidParam));
}

TEST(LayoutProviders, HostileSettingsStayBounded) {
  const auto started = std::chrono::steady_clock::now();
  auto layout = NewLayout();
  layout->PutSource(PdfSource(1).Get());
  // A million tiles: the largest poster on the smallest sheets.
  auto poster = Create<PosterProvider>(layout.Get(), 10);
  poster->SetPageSet(9, Platform::HString(), 0, false);
  // Just above the smallest sheet: a width of 100 is refused in
  // SheetSettingsRefuseWhatCannotBeLaidOut.
  poster->SetSheet(101, 101, 0, 0, 0, 0);
  // With sheets of 101 points this would need about 991 columns by 1387 rows, well over a million
  // tiles. It must fail in the setter, before any page is made.
  EXPECT_EQ(ResultOf([&] { poster->SetPoster(false, 1e5, 1.4e5, 0, 0, 0, 0); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { poster->SetPoster(false, kHuge, kHuge, 0, 0, 0, 0); }), Boundary(ErrorInvalidParam));
  // The refusals leave the provider usable with the poster size it had, and producing from it must
  // stay within ten thousand pages.
  EXPECT_LE(poster->ProducePages(0), 10000u);
  // Page sizes and matrices that are no numbers.
  auto page = layout->AddPage(595, 842);
  // The four values fail for different reasons: not a number, finite but too large, negative, and
  // infinite. Each must be caught both when a page is made and when a size is changed.
  for (double bad : {kNaN, kHuge, -1.0, std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(ResultOf([&] { layout->AddPage(bad, 842); }), Boundary(ErrorInvalidParam)) << bad;
    EXPECT_EQ(ResultOf([&] { page->PutWidth(bad); }), Boundary(ErrorInvalidParam)) << bad;
    EXPECT_EQ(ResultOf([&] { page->PutHeight(bad); }), Boundary(ErrorInvalidParam)) << bad;
  }
  auto placeholder = page->AddPlaceholder();
  EXPECT_EQ(ResultOf([&] { placeholder->PutMatrix({1, 0, 0, kNaN, 0, 0}); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { placeholder->PutRect({0, 0, kNaN, 10}); }), Boundary(ErrorInvalidParam));
  // The refused matrix left the starting one in place, whose d is 1. The page likewise keeps its
  // width of 595 after all the bad values.
  EXPECT_DOUBLE_EQ(placeholder->GetMatrix().d, 1);
  EXPECT_EQ(page->GetWidth(), 595);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(LayoutPackage, SavedAndLoadedAgain) {
  auto layout = NewLayout();
  layout->PutSource(PdfSource(10).Get());
  auto booklet = Create<BookletProvider>(layout.Get(), 11);
  booklet->SetOrder(2);
  booklet->ProducePages(0);
  auto package = layout->CreatePackage();
  // An empty package answers differently by part: asking for the provider gives null, while
  // loading a layout that was not saved raises InvalidUse.
  EXPECT_FALSE(package->LoadProvider());
  EXPECT_EQ(ResultOf([&] { package->LoadLayout(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { package->Save(nullptr); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { package->SaveProvider(nullptr); }), Boundary(ErrorInvalidParam));
  package->PutTitle(Platform::HString(u"Booklet"));
  package->SaveSource();
  package->SaveLayout();
  package->SaveProvider(booklet.Get());
  // This stream is all that the saving and the loading side share. Whatever the second document
  // shows must have come through its bytes.
  ISmartPtr<IStream> bytes(CMemoryStream::Create().Get());
  package->Save(SequentialStream::Create(bytes).Get());

  auto loaded = NewLayout();
  auto reader = loaded->CreatePackage();
  reader->Load(SequentialStream::Create(bytes).Get());
  EXPECT_EQ(std::u16string(reader->GetTitle().Data()), u"Booklet");
  EXPECT_TRUE(reader->GetHasLayout());
  EXPECT_TRUE(reader->GetHasSource());
  // The provider's type can be read from the package before the provider itself is loaded.
  EXPECT_EQ(reader->GetProviderType(), 11);
  // LoadSource only returns the document; the caller has to put it into the layout. LoadLayout, in
  // contrast, fills the document that created the package.
  loaded->PutSource(reader->LoadSource().Get());
  reader->LoadLayout();
  // Equal sides mean that the placeholders came back with their page indices, their order and the
  // half of the sheet they start in.
  EXPECT_EQ(Sides(loaded.Get()), Sides(layout.Get()));
  auto provider = Platform::RtAs<BookletProvider>(reader->LoadProvider());
  ASSERT_TRUE(provider);
  // Order 2 was set before saving, so reading it here shows that the settings travelled along with
  // the type.
  EXPECT_EQ(provider->GetOrder(), 2);
}

TEST(LayoutLifetime, WrappersOfRemovedPartsRaiseInvalidUse) {
  auto layout = NewLayout();
  auto page = layout->AddPage(595, 842);
  auto placeholder = page->AddPlaceholder();
  auto root = layout->GetLayers(0);
  auto child = root->AddChild(Platform::HString(u"notes"));
  auto grandchild = child->AddChild(Platform::HString(u"inner"));
  const auto InvalidUse = Boundary(ErrorInvalidUse);

  // Removing a layer takes its whole subtree with it, so the wrapper of the grandchild goes dead
  // too, though only its parent was named.
  root->RemoveChild(child.Get());
  EXPECT_EQ(ResultOf([&] { child->GetName(); }), InvalidUse);
  EXPECT_EQ(ResultOf([&] { grandchild->GetIsOn(); }), InvalidUse);
  // The placeholder is still alive here; the error comes from the dead layer passed as the
  // argument.
  EXPECT_EQ(ResultOf([&] { placeholder->PutLayer(child.Get()); }), InvalidUse);

  placeholder = layout->GetPage(0)->GetPlaceholder(0);
  // The removal goes through another page wrapper than the one held in page. The placeholder's
  // wrapper goes dead all the same, since its state depends on the engine part and not on who
  // removed it.
  layout->GetPage(0)->RemovePlaceholder(0);
  EXPECT_EQ(ResultOf([&] { placeholder->GetRect(); }), InvalidUse);

  page = layout->GetPage(0);
  layout->RemovePage(0);
  EXPECT_EQ(ResultOf([&] { page->GetWidth(); }), InvalidUse);
  // A removed page raises an error here, while a live page of another document gives -1. Callers
  // can tell the two apart.
  EXPECT_EQ(ResultOf([&] { layout->IndexOfPage(page.Get()); }), InvalidUse);

  page = layout->AddPage(100, 100);
  // Closing the document ends its pages as well, even one that was not removed by itself.
  layout->CloseDocument();
  EXPECT_EQ(ResultOf([&] { page->AddPlaceholder(); }), InvalidUse);
}

TEST(LayoutLayers, TreeMembersAndForeignLayers) {
  auto layout = NewLayout();
  auto root = layout->GetLayers(0);
  // The root is the one layer without a name and cannot be given one. Its children must have
  // names, and searching for an empty name finds nothing, not even the root.
  EXPECT_TRUE(root->GetName().IsEmpty());
  EXPECT_EQ(ResultOf([&] { root->PutName(Platform::HString(u"x")); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { root->AddChild(Platform::HString()); }), Boundary(ErrorInvalidParam));
  EXPECT_FALSE(root->FindChild(Platform::HString()));
  for (const char16_t* name : {u"a", u"b", u"c"}) root->AddChild(Platform::HString(name));
  std::u16string walk;
  // Null starts the walk, each call takes the layer returned before, and null ends it. The
  // children come in the order they were added.
  for (auto layer = root->GetNextChild(nullptr); layer; layer = root->GetNextChild(layer.Get()))
    walk += layer->GetName().Data();
  EXPECT_EQ(walk, u"abc");
  auto b = root->FindChild(Platform::HString(u"b"));
  b->PutIsOn(false);
  // Visibility depends on the parents: nothing switched "d" off, but it hangs under "b", which is
  // off.
  EXPECT_FALSE(b->AddChild(Platform::HString(u"d"))->GetIsVisible());
  // A layer of another document would stay behind once that document removed it.
  auto page = layout->AddPage(100, 100);
  auto foreign = NewLayout()->GetLayers(0)->AddChild(Platform::HString(u"x"));
  // The error is InvalidParam, not the InvalidUse that a removed layer gives: the layer is alive
  // but belongs to another tree.
  EXPECT_EQ(ResultOf([&] { page->SetDecoLayer(foreign.Get(), true); }), Boundary(ErrorInvalidParam));
  page->SetDecoLayer(b.Get(), true);
  EXPECT_EQ(std::u16string(page->GetDecoLayer(true)->GetName().Data()), u"b");
  auto placeholder = page->AddPlaceholder();
  // Comparing with null is a plain "no" and raises nothing. The next line reaches the same
  // placeholder by a second call and must find it equal.
  EXPECT_FALSE(placeholder->Equals(nullptr));
  EXPECT_TRUE(placeholder->Equals(page->GetPlaceholder(0).Get()));
}

TEST(LayoutProviders, SettingsAreStoredAsGiven) {
  auto layout = NewLayout();
  layout->PutSource(PdfSource(1).Get());
  auto poster = Create<PosterProvider>(layout.Get(), 10);
  auto colour = tq_color_i_rgb::Create(10, 20, 30);
  // Values out of range are replaced without an error: weight 50 reads back as 400, height 0.5 as
  // 1 and style 0 as 5.
  poster->SetNumberLabel(Platform::HString(u"Sans"), colour.Get(), 50, 0.5, false, 0);
  EXPECT_EQ(poster->GetNumberWeight(), 400);
  EXPECT_DOUBLE_EQ(poster->GetNumberHeight(), 1);
  EXPECT_EQ(poster->GetNumberStyle(), 5);
  // An empty font name and a null colour are accepted. The weight then reads 400, although 700 was
  // passed.
  poster->SetNumberLabel(Platform::HString(), nullptr, 700, 20, true, 2);
  EXPECT_TRUE(poster->GetNumberFont().IsEmpty());
  EXPECT_EQ(poster->GetNumberWeight(), 400);
  // A negative line width becomes 0, and the colour is kept all the same.
  poster->SetGlueLine(-2, colour.Get(), 1);
  EXPECT_DOUBLE_EQ(poster->GetGlueLineWidth(), 0);
  ASSERT_TRUE(poster->GetGlueLineColor());

  auto transform = Create<TransformProvider>(layout.Get(), 3);
  // In the first kind of placement the scale counts but is held to at least 0.01, so 0.001 reads
  // 0.01. In the second kind the scale given is dropped: 3 reads 1.
  transform->SetPlacement(1, 0, 0, 0, 0.001);
  EXPECT_DOUBLE_EQ(transform->GetScale(), 0.01);
  transform->SetPlacement(2, 0, 0, 0, 3);
  EXPECT_DOUBLE_EQ(transform->GetScale(), 1);

  auto office = Create<OfficeProvider>(layout.Get(), 2);
  // Arguments without a canvas give an empty size and no error, whereas the decoration getter
  // below raises for a value it does not know.
  const Graphics::tq_size canvas = office->CanvasSize(true, 5, 500);
  EXPECT_EQ(canvas.width, 0);
  EXPECT_EQ(canvas.height, 0);
  EXPECT_EQ(ResultOf([&] { office->GetPageBackDeco(true, false, 3); }), Boundary(ErrorInvalidParam));

  // The page set: a bad kind changes nothing; kind 9 keeps its index and no range.
  auto basic = Create<BasicProvider>(layout.Get(), 1);
  basic->SetPageSet(7, Platform::HString(u"1-3"), 0, true);
  // Kind 10 is unknown, so the whole call is dropped without an error. The range "1-3" and the
  // reversed flag from the call before must both survive.
  basic->SetPageSet(10, Platform::HString(u"2"), 5, false);
  EXPECT_EQ(basic->GetPageSetKind(), 7);
  EXPECT_EQ(std::u16string(basic->GetPageRange().Data()), u"1-3");
  EXPECT_TRUE(basic->GetIsReversed());
  basic->SetPageSet(9, Platform::HString(u"1-3"), 4, false);
  EXPECT_EQ(basic->GetPageIndex(), 4);
  EXPECT_TRUE(basic->GetPageRange().IsEmpty());
  // Index 4 was stored without regard to the source, which has a single page. The mismatch shows
  // only here, as zero pages and not as an error.
  EXPECT_EQ(basic->ProducePages(0), 0u);

  // The decoration rule: made on request, the same element until reset.
  EXPECT_FALSE(basic->GetBackDeco(false, false));
  auto made = basic->GetBackDeco(true, false), again = basic->GetBackDeco(true, false);
  EXPECT_NE(made.Get(), again.Get());
  EXPECT_EQ(UnwrapDecoElement(made.Get()), UnwrapDecoElement(again.Get()));
  // The first flag asks for the element to be made if there is none, the second resets it. After a
  // reset without the first flag there is no element to return.
  EXPECT_FALSE(basic->GetBackDeco(false, true));
}

TEST(LayoutPages, DrawingAndDecorations) {
  auto layout = NewLayout();
  layout->PutSource(PdfSource(1).Get());
  auto page = layout->AddPage(200, 100);
  // Turned by 90 degrees the page is 100 wide: its centre lands at (10 + 50, 20 + 100).
  const Graphics::tq_matrix turned = page->GetDrawMatrix(90, 144, 1, 10, 20);
  // At 144 dpi a point is two pixels. The turned page is 200 by 400 pixels, with its centre 100
  // and 200 from the corner, and the offsets 10 and 20 are added unscaled. So the page point (100,
  // 50) lands on (110, 220).
  EXPECT_NEAR(turned.a * 100 + turned.c * 50 + turned.e, 10 + 100, 1e-9);
  EXPECT_NEAR(turned.b * 100 + turned.d * 50 + turned.f, 20 + 200, 1e-9);
  EXPECT_EQ(ResultOf([&] { page->GetDrawMatrix(0, 96, kNaN, 0, 0); }), Boundary(ErrorInvalidParam));

  auto placeholder = page->AddPlaceholder();
  placeholder->PutPageIndex(0);
  placeholder->PutRect({0, 0, 200, 100});
  auto white = tq_color_i_rgba::Create(255, 255, 255, 255);
  // With zero for both sizes the bitmap takes its size from the page and the matrix: 200 points at
  // 96 dpi are 200 * 96 / 72 = 266.7 pixels, hence 267 with one pixel of tolerance.
  auto bitmap = page->Render(white.Get(), page->GetDrawMatrix(0, 96, 1, 0, 0), 0, 0);
  ASSERT_TRUE(bitmap);
  EXPECT_NEAR(bitmap->GetWidth(), 267, 1);
  EXPECT_EQ(ResultOf([&] { page->Render(white.Get(), {1, 0, 0, kNaN, 0, 0}, 0, 0); }), Boundary(ErrorInvalidParam));

  auto element = layout->CreateDecoElement();
  EXPECT_TRUE(element->GetIsPlainPage());
  EXPECT_EQ(ResultOf([&] { element->ImportContent(nullptr); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { element->CreateBrush(6); }), Boundary(ErrorInvalidParam));
  // The factory members hand out the rich-content classes' wrappers over the element's content.
  auto pen = Platform::RtAs<Content::Pen>(element->CreatePen(2));
  ASSERT_TRUE(pen);
  EXPECT_EQ(pen->GetWidth(), 2);
  auto radial = Platform::RtAs<Content::RadialGradientBrush>(element->CreateBrush(3));
  ASSERT_TRUE(radial);
  EXPECT_EQ(radial->GetKind(), 3);
  auto green = tq_color_i_rgb::Create(0, 128, 0);
  EXPECT_TRUE(Platform::RtAs<Content::SolidBrush>(element->CreateSolidBrush(green.Get())));
  auto style = Platform::RtAs<Content::TextStyle>(element->CreateTextStyle());
  ASSERT_TRUE(style);
  // A new text style starts with a font size of 10, with nothing set on it.
  EXPECT_DOUBLE_EQ(style->GetFontSize(), 10);
  auto nested = Platform::RtAs<Content::RichContent>(element->CreateContent(50, 40));
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->GetObjects()->GetCount(), 0);
  page->PutOverDeco(element.Get());
  // The getter may return a new wrapper, so the elements beneath are compared.
  EXPECT_EQ(UnwrapDecoElement(page->GetOverDeco().Get()), UnwrapDecoElement(element.Get()));
  // The index -1 is accepted below together with an element, so it is the missing element that
  // fails here.
  EXPECT_EQ(ResultOf([&] { page->CreateDecoViewable(nullptr, -1); }), Boundary(ErrorInvalidParam));
  EXPECT_EQ(ResultOf([&] { page->CreateDecoViewable(element.Get(), 1); }), Boundary(ErrorInvalidParam));
  auto view = page->CreateDecoViewable(element.Get(), -1);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->GetPageCount(), 1);
  // Null takes the decoration off the page, and the getter then returns null.
  page->PutOverDeco(nullptr);
  EXPECT_FALSE(page->GetOverDeco());

  // A reference placeholder keeps its page; an object that is no document of ours is refused.
  auto reference = page->AddDocumentPlaceholder(PdfSource(2).Get(), 1);
  EXPECT_TRUE(reference->GetIsReference());
  EXPECT_EQ(ResultOf([&] { reference->PutPageIndex(0); }), Boundary(ErrorInvalidUse));
  // The index is checked against the document passed in, not against the layout's source. Index 1
  // was fine above although the source has one page; 2 is one past the end of this two-page
  // document.
  EXPECT_EQ(ResultOf([&] { page->AddDocumentPlaceholder(PdfSource(2).Get(), 2); }), Boundary(ErrorOutOfRange));
  EXPECT_EQ(ResultOf([&] { page->AddDocumentPlaceholder(nullptr, 0); }), Boundary(ErrorInvalidParam));
}

}  // namespace
}  // namespace TQ::UWP::Layout

namespace TQ::UWP::Layout {
namespace {

// The element's content members hand out the rich-content classes, working on the element's own
// page of content: a filled rectangle made through them bounds the element's objects and is drawn
// over the layout page.
TEST(LayoutPages, DecorationContentGoesThroughTheRichContentClasses) {
  auto layout = NewLayout();
  auto page = layout->AddPage(200, 100);
  auto element = layout->CreateDecoElement();

  auto objects = Platform::RtAs<Content::RichCollection>(element->GetObjects());
  ASSERT_TRUE(objects);
  EXPECT_EQ(objects->GetCount(), 0);
  auto path = Platform::RtAs<Content::Path>(element->CreatePath());
  ASSERT_TRUE(path);
  path->AddRect({20, 30, 60, 40}, false, true);
  // The object joins the collection as soon as it is created, which is why the count below is 1
  // without an insert. It has no path and no brush until the next calls set them.
  auto vector = Platform::RtAs<Content::RichVector>(objects->CreateObject(0, 2));
  ASSERT_TRUE(vector);
  vector->PutPath(path.Get());
  auto black = Platform::RtAs<Content::IBrush>(element->CreateBrush(1));
  ASSERT_TRUE(black);
  vector->PutFillBrush(black.Get());
  EXPECT_EQ(objects->GetCount(), 1);
  Graphics::tq_rect bounds{};
  // Returns false if there are no bounds to give, so the result is checked before the rectangle is
  // read.
  ASSERT_TRUE(element->GetObjectsBounds(bounds));
  EXPECT_NEAR(bounds.x, 20, 0.5);
  EXPECT_NEAR(bounds.width, 60, 0.5);
  EXPECT_NEAR(bounds.height, 40, 0.5);

  EXPECT_TRUE(Platform::RtAs<Content::DashStyle>(element->CreateDashStyle()));
  EXPECT_TRUE(Platform::RtAs<Content::ColorStops>(element->CreateColorStops()));
  EXPECT_TRUE(Platform::RtAs<Content::Pen>(element->CreatePen(2)));
  EXPECT_TRUE(Platform::RtAs<Content::TextStyle>(element->CreateTextStyle()));
  EXPECT_TRUE(Platform::RtAs<Content::Font>(element->CreateFont(Platform::HString(u"Liberation Sans"), 400, 0, 5)));
  // An empty name is refused here, while the poster's number label accepts one.
  EXPECT_EQ(ResultOf([&] { element->CreateFont(Platform::HString(), 400, 0, 5); }), Boundary(ErrorInvalidParam));

  // Drawn over the page at 72 dpi: black inside the rectangle, white beside it.
  page->PutOverDeco(element.Get());
  auto white = tq_color_i_rgba::Create(255, 255, 255, 255);
  // At 72 dpi and scale 1 one unit is one pixel, so pixel x can be read directly as the content's
  // x: 50 lies inside the span 20 to 80, and 150 lies well to the right of it.
  auto bitmap = page->Render(white.Get(), page->GetDrawMatrix(0, 72, 1, 0, 0), 0, 0);
  ASSERT_TRUE(bitmap);
  // The green channel of a pixel, whatever the bytes per pixel of the format.
  auto pixel = [&](int x, int y) {
    // Dividing the row's size by the width gives the bytes per pixel, and integer division drops
    // any padding shorter than the width. The + 1 picks the second byte, which is green in both
    // RGB and BGR order. With four bytes per pixel, x 50 reads byte 201.
    auto row = bitmap->GetRow(static_cast<uint32_t>(y));
    return row.Data()[size_t(x) * (row.Size() / bitmap->GetWidth()) + 1];
  };
  const int h = static_cast<int>(bitmap->GetHeight());
  // The rectangle spans x 20..80 and y 30..70 in the content's units; rows are counted from the
  // top whichever way the content's y runs, so the test looks at its middle.
  EXPECT_LT(pixel(50, h / 2), 64);
  // The limits 64 and 192 leave room for small differences in colour while still keeping black and
  // white apart.
  EXPECT_GT(pixel(150, h / 2), 192);
}

}  // namespace
}  // namespace TQ::UWP::Layout

namespace TQ::UWP::Layout {
namespace {

// A decoration element's content is a plain page of rich content; a form imported into it comes
// as a new page tied to the form, and the element's own objects stay as they were.
TEST(LayoutPages, AFormImportedThroughTheRichContentIsAPageOfItsOwn) {
  auto layout = NewLayout();
  auto element = layout->CreateDecoElement();
  auto objects = Platform::RtAs<Content::RichCollection>(element->GetObjects());
  ASSERT_TRUE(objects);
  // The collection leads back to the content that owns it, so the import below works on the
  // element's own content.
  auto content = objects->GetContent();
  ASSERT_TRUE(content);
  EXPECT_TRUE(content->GetIsPlainPage());
  EXPECT_EQ(ResultOf([&] { content->ImportContent(nullptr); }), Boundary(ErrorInvalidParam));

  ISmartPtr<::TQ::PDF::CDoc> pdf = TQ::Testing::OpenPdf(TQ::Testing::SizedPdf(TQ::Testing::Repeat(1, TQ::Testing::kA4)));
  // The form comes from a PDF that has no tie to the layout, whose source is not even set.
  auto form = PDF::MakePages(pdf.Get())->GetPage(0)->CreateFormXObject(nullptr);
  ASSERT_TRUE(form);
  auto imported = content->ImportContent(form.Get());
  ASSERT_TRUE(imported);
  EXPECT_FALSE(imported->GetIsPlainPage());
  // Both are wrappers, so the engine contents are compared: the import must return a new one and
  // not the content it was called on.
  EXPECT_NE(Content::UnwrapRichContent(imported.Get()), Content::UnwrapRichContent(content.Get()));
  // The collection was taken before the import and still counts zero, so the form was not added to
  // the element's objects.
  EXPECT_EQ(objects->GetCount(), 0);
}

}  // namespace
}  // namespace TQ::UWP::Layout
