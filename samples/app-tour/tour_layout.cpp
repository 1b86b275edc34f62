// The layout tour: a 10-page PDF laid out as a folded booklet on landscape sheets (the halves in
// booklet order), stored as a layout package and loaded again into a new layout document; and
// its first page as a poster on 2 x 2 A4 tiles with 10 mm of overlap, one tile drawn.

#include <string>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/platform_streams.h"
#include "samples/app-tour/tours.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/layout/booklet_provider.h"
#include "tq/uwp/layout/document.h"
#include "tq/uwp/layout/package.h"
#include "tq/uwp/layout/page.h"
#include "tq/uwp/layout/placeholder.h"
#include "tq/uwp/layout/poster_provider.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/tq_color_i_rgba.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;

namespace {

// The source pages each side shows, left half first; -1 for an empty half.
std::vector<int32_t> Halves(Layout::Document* layout) {
  std::vector<int32_t> shown;
  for (uint32_t i = 0; i < layout->GetPageCount(); ++i) {
    Platform::CRuntimePtr<Layout::Page> side = layout->GetPage(i);
    int32_t left = -1, right = -1;
    for (uint32_t k = 0; k < side->GetPlaceholderCount(); ++k) {
      Platform::CRuntimePtr<Layout::Placeholder> half = side->GetPlaceholder(k);
      (half->GetRect().x < side->GetWidth() / 2 ? left : right) = half->GetPageIndex();
    }
    shown.push_back(left);
    shown.push_back(right);
  }
  return shown;
}

}  // namespace

int RunLayout() {
  const char* tour = "layout";
  if (!MakePdf("layout-source.pdf", "Page", 10)) return Fail(tour, "ps2pdf could not make the PDF");
  int failures = 0;
  {
    Platform::CRuntimePtr<AppFactory> factory = PDFOrvaneSDK::GetApplication()->GetFactory();
    Platform::CRuntimePtr<PDF::Document> source = factory->CreatePDFDocument();
    source->OpenFile(Platform::HString::FromUtf8(TourFile("layout-source.pdf")));

    // A folded booklet: 10 pages make 6 sides, printed two to a sheet on 3 sheets.
    Platform::CRuntimePtr<Layout::Document> layout = factory->CreateLayoutDocument();
    layout->PutSource(source.Get());
    auto booklet = Platform::RtAs<Layout::BookletProvider>(layout->CreateProvider(11));
    if (!booklet) return Fail(tour, "no booklet provider");
    booklet->SetSheet(841.9, 595.3, 0, 0, 0, 0, 0, 0);
    booklet->SetOrder(2);
    if (booklet->ProducePages(0) != 6) failures += Fail(tour, "the booklet's sides");
    const std::vector<int32_t> order{-1, 0, 1, -1, 9, 2, 3, 8, 7, 4, 5, 6};
    if (Halves(layout.Get()) != order) failures += Fail(tour, "the booklet's order");

    // Stored as a package with its source, layout and provider, and loaded into a new document.
    Platform::CRuntimePtr<Layout::Package> package = layout->CreatePackage();
    package->PutTitle(Platform::HString(u"Booklet"));
    package->SaveSource();
    package->SaveLayout();
    package->SaveProvider(booklet.Get());
    Platform::CRuntimePtr<SequentialStream> stored = factory->CreateStream();
    package->Save(stored.Get());
    const std::string lpk = TourFile("booklet.lpk");
    if (!WriteFile(lpk, BytesOf(stored.Get()))) failures += Fail(tour, "the package cannot be written");
    if (!RunTool({"unzip", "-tq", lpk})) failures += Fail(tour, "unzip does not accept the package");

    Platform::CRuntimePtr<Layout::Document> loaded = factory->CreateLayoutDocument();
    Platform::CRuntimePtr<Layout::Package> reader = loaded->CreatePackage();
    auto file = Platform::CByteStream::OpenFile(lpk, false);
    if (!file) return Fail(tour, "the package does not open");
    reader->Load(factory->CopyStream(file.Get()).Get());
    if (reader->GetTitle().ToUtf8() != "Booklet" || reader->GetProviderType() != 11)
      failures += Fail(tour, "the package's title or provider");
    loaded->PutSource(reader->LoadSource().Get());
    reader->LoadLayout();
    if (Halves(loaded.Get()) != order) failures += Fail(tour, "the loaded booklet's order");

    // A poster of the first page: two columns and two rows of A4 tiles overlapping by 10 mm.
    Platform::CRuntimePtr<Layout::Document> wall = factory->CreateLayoutDocument();
    wall->PutSource(source.Get());
    auto poster = Platform::RtAs<Layout::PosterProvider>(wall->CreateProvider(10));
    if (!poster) return Fail(tour, "no poster provider");
    poster->SetPageSet(9, Platform::HString(), 0, false);
    poster->SetSheet(595.3, 841.9, 0, 0, 0, 0);
    poster->SetGlueZone(28.35, nullptr, false);
    poster->SetPoster(false, 1150, 1626, 0, 0, 0, 0);
    uint32_t columns = 0, rows = 0;
    poster->GetTileCount(columns, rows);
    if (columns != 2 || rows != 2 || poster->ProducePages(0) != 4) failures += Fail(tour, "the poster's tiles");
    // The first tile drawn at 96 dpi: A4 is 793.7 by 1122.5 pixels there.
    Platform::CRuntimePtr<Layout::Page> first = wall->GetPage(0);
    Platform::CRuntimePtr<UWP::Graphics::BitmapData> tile = first->Render(
        tq_color_i_rgba::Create(255, 255, 255, 255).Get(), first->GetDrawMatrix(0, 96, 1, 0, 0), 0, 0);
    if (!tile || tile->GetWidth() < 793 || tile->GetWidth() > 794 || tile->GetHeight() < 1122 ||
        tile->GetHeight() > 1123)
      failures += Fail(tour, "the drawn tile");
  }
  return failures;
}

}  // namespace AppTour
