// The convert XPS tour: a package made through the factory with two pages of two sizes, a link
// between them, a link target, an outline entry and a title; saved, converted to OpenXPS and read
// back with all of it; its pages drawn through RenderPages at their own sizes; and the OpenXPS
// file read by mutool.

#include <string>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "samples/app-tour/tours.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/tq_color_i_rgba.h"
#include "tq/uwp/xps/core_properties.h"
#include "tq/uwp/xps/doc_structure.h"
#include "tq/uwp/xps/document.h"
#include "tq/uwp/xps/documents.h"
#include "tq/uwp/xps/link.h"
#include "tq/uwp/xps/links.h"
#include "tq/uwp/xps/named_dests.h"
#include "tq/uwp/xps/outline_item.h"
#include "tq/uwp/xps/package.h"
#include "tq/uwp/xps/page.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;
using Platform::CRuntimePtr;
using Platform::HString;

namespace {

CRuntimePtr<XPS::Package> Reopen(AppFactory* factory, XPS::Package* package, std::vector<uint8_t>* bytes) {
  CRuntimePtr<SequentialStream> stream = factory->CreateStream();
  if (package->Save(stream.Get()) <= 0) return nullptr;
  if (bytes) *bytes = BytesOf(stream.Get());
  CRuntimePtr<XPS::Package> again = factory->CreateXPSPackage();
  again->Open(stream.Get());
  return again;
}

}  // namespace

int RunConvertXps() {
  const char* tour = "convert XPS";
  int failures = 0;
  CRuntimePtr<AppFactory> factory = PDFOrvaneSDK::GetApplication()->GetFactory();
  CRuntimePtr<XPS::Package> package = factory->CreateXPSPackage();
  if (!package->GetIsEmpty()) failures += Fail(tour, "a new package is not empty");

  CRuntimePtr<XPS::Document> document = package->GetDocuments()->Add();
  CRuntimePtr<XPS::Page> first = document->AddPage();
  CRuntimePtr<XPS::Page> second = document->AddPage();
  first->PutWidth(480);
  first->PutHeight(320);
  second->PutWidth(200);
  second->PutHeight(300);
  document->GetNamedDests()->Add(HString(u"end"), 1, UWP::Graphics::tq_point{20, 40});
  first->GetLinks()->AddNamedLink(HString(u"end"), nullptr, UWP::Graphics::tq_rect{10, 10, 100, 30});
  first->GetLinks()->AddUriLink(HString(u"https://example.org/"), UWP::Graphics::tq_rect{10, 60, 100, 30});
  CRuntimePtr<XPS::OutlineItem> root = document->GetDocStructure()->CreateOutline(HString(u"en-GB"));
  root->InsertChild(HString(u"The end"), nullptr)->SetTarget(HString(u"end"), document.Get());
  package->CreateCoreProperties();
  package->GetCoreProperties()->PutTitle(HString(u"A converted tour"));

  // Written as XPS, then converted to OpenXPS: the namespaces change, the content stays.
  CRuntimePtr<XPS::Package> xps = Reopen(factory.Get(), package.Get(), nullptr);
  if (!xps || xps->GetFormat() != 1) return Fail(tour, "the XPS package does not read back");
  xps->PutFormat(2);
  std::vector<uint8_t> bytes;
  CRuntimePtr<XPS::Package> oxps = Reopen(factory.Get(), xps.Get(), &bytes);
  if (!oxps || oxps->GetFormat() != 2) return Fail(tour, "the OpenXPS package does not read back");
  CRuntimePtr<XPS::Document> read = oxps->GetDocuments()->GetAt(0);
  if (read->GetPageCount() != 2) failures += Fail(tour, "the converted package's pages");
  CRuntimePtr<XPS::Links> links = read->GetPage(0)->GetLinks();
  if (links->GetCount() != 2 || links->GetAt(0)->GetTargetPage() != 1 ||
      std::u16string(links->GetAt(1)->GetUri().View()) != u"https://example.org/")
    failures += Fail(tour, "the converted package's links");
  if (read->GetNamedDests()->GetPageIndex(HString(u"end")) != 1) failures += Fail(tour, "the link target");
  CRuntimePtr<XPS::OutlineItem> outline = read->GetDocStructure()->GetOutline();
  if (!outline || !outline->GetFirstChild() || outline->GetFirstChild()->GetTargetPage() != 1)
    failures += Fail(tour, "the outline");
  if (!oxps->GetCoreProperties() ||
      std::u16string(oxps->GetCoreProperties()->GetTitle().View()) != u"A converted tour")
    failures += Fail(tour, "the title");

  // Every page drawn at 96 dpi is a frame of its own size.
  CRuntimePtr<tq_color_i_rgba> white = tq_color_i_rgba::Create(255, 255, 255, 255);
  CRuntimePtr<UWP::Graphics::BitmapData> one = read->RenderPages(white.Get(), 96, 0, 0, 0);
  CRuntimePtr<UWP::Graphics::BitmapData> two = read->RenderPages(white.Get(), 96, 0, 1, 1);
  if (!one || one->GetWidth() != 480 || one->GetHeight() != 320 || !two || two->GetWidth() != 200 ||
      two->GetHeight() != 300)
    failures += Fail(tour, "the drawn pages' sizes");

  // An independent reader takes the OpenXPS file.
  const std::string file = TourFile("converted.oxps");
  if (!WriteFile(file, bytes) || !RunTool({"mutool", "draw", "-q", "-o", TourFile("converted-%d.png"), file}))
    failures += Fail(tour, "mutool does not read the OpenXPS package");
  return failures;
}

}  // namespace AppTour
