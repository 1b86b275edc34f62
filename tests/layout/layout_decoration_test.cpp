// Decoration elements: drawn behind and over pages and placeholders (never the skipped one),
// stored in deco.pdf as one Watermark per element named after it (qpdf), and read back by name.

#include <gtest/gtest.h>

#include <string>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/layout/deco_element.h"
#include "engine/layout/package.h"
#include "engine/viewer/viewer_config.h"
#include "tests/common/engine_error.h"
#include "tests/layout/layout_fixtures.h"

namespace TQ {
namespace {

using namespace Testing;

// Draws a one-page layout with a decoration behind the page and another over its placeholder, and
// compares single pixels with the greys the boxes were filled with. It then saves to a package in
// memory, unpacks that to inspect deco.pdf, and opens the same bytes into a second layout, where
// two of the points must read the same. Positions are given in points and turned into 96 dpi
// pixels, so (60, 60) reads pixel (80, 80); they must lie inside the image.
uint8_t GreyAt(const Rgb& image, double x, double y) {
  const uint32_t px = static_cast<uint32_t>(x * 96 / 72), py = static_cast<uint32_t>(y * 96 / 72);
  return image.rgb[(size_t{py} * image.width + px) * 3];
}

TEST(LayoutDecoration, DrawnInOrderAndStoredAsNamedWatermarks) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("pages.pdf"));
  auto layout = NewLayout();
  layout->SetSource(pdf.Get());
  // Source page 1 (grey 40) fills the placeholder at (50, 50) - (150, 150).
  AddPages(layout.Get(), {{200, 200, {{1, {50, 50, 100, 100}, {1, 0, 0, 1, -100, -100}}}}});
  Layout::CPage* page = layout->GetPageAt(0);
  auto back = FilledBox(layout.Get(), {0, 0, 200, 200}, 200);
  // The box is in the placeholder's own coordinates: its corner (0, 0) lands at (50, 50) on the
  // page, so it covers (50, 50) to (70, 70).
  auto over = FilledBox(layout.Get(), {0, 0, 20, 20}, 100);
  page->SetBack(back.Get());
  page->GetPlaceholderAt(0)->SetOver(over.Get());

  const Rgb image = RenderLayoutPage(layout.Get(), 0);
  // RenderLayoutPage returns an empty image when there is no RGB bitmap, and GreyAt would then
  // index an empty vector.
  ASSERT_FALSE(image.rgb.empty());
  EXPECT_EQ(GreyAt(image, 10, 10), 200);   // back decoration
  EXPECT_EQ(GreyAt(image, 100, 100), 40);  // placeholder over it
  EXPECT_EQ(GreyAt(image, 60, 60), 100);   // placeholder's over decoration, at its corner

  ISmartPtr<IStr> backName = back->GetName();
  ISmartPtr<IStr> overName = over->GetName();
  auto package = ISmartPtr<Layout::IPackage>::Adopt(layout->CreatePackage());
  package->SaveSource();
  package->SaveLayout();
  ISmartPtr<IStream> out(CMemoryStream::Create());
  package->Save(out.Get());
  CTempFolder work("layout-deco");
  const std::string path = work.Write("d.lpk", StreamBytes(out.Get()));
  ASSERT_EQ(RunProgram({"unzip", "-q", "-d", work.File("x"), path}).status, 0);
  const std::string deco = work.File("x/deco.pdf");
  EXPECT_EQ(RunProgram({"qpdf", "--check", deco}, false).status, 0);
  const ProgramResult json = RunProgram({"qpdf", "--json=2", "--json-key=qpdf", deco}, false);
  size_t watermarks = 0;
  // ++at steps past the start of the last hit, so the next search cannot find it again.
  for (size_t at = 0; (at = json.output.find("\"/Subtype\": \"/Watermark\"", at)) != std::string::npos; ++at)
    ++watermarks;
  EXPECT_EQ(watermarks, 2u);
  // Narrows each UTF-16 unit to one char, which keeps the name intact only while it is ASCII.
  const std::string backText(backName->GetText(),
                             backName->GetText() + std::char_traits<char16_t>::length(backName->GetText()));
  EXPECT_NE(json.output.find("u:" + backText), std::string::npos);

  // Read back: the page's back decoration is the stored element, drawn the same.
  auto reopened = NewLayout();
  auto again = ISmartPtr<Layout::IPackage>::Adopt(reopened->CreatePackage());
  again->Open(StreamOf(StreamBytes(out.Get())).Get());
  ISmartPtr<IBaseDocument> source = again->LoadSource();
  // The source goes in before the layout is loaded, since placeholders refer to its pages by
  // index.
  reopened->SetSource(source.Get());
  again->LoadLayout();
  ISmartPtr<Layout::IDecoElement> loaded = reopened->GetPageAt(0)->GetBack();
  ASSERT_TRUE(loaded);
  auto* named = dynamic_cast<Layout::IDecoElementEx*>(loaded.Get());
  EXPECT_EQ(std::u16string_view(named->GetName()->GetText()), backName->GetText());
  EXPECT_EQ(again->GetDecoElement(u"missing"), nullptr);
  // Asked again, as a first miss must not leave an entry behind for the second lookup to find.
  EXPECT_EQ(again->GetDecoElement(u"missing"), nullptr);
  const Rgb read = RenderLayoutPage(reopened.Get(), 0);
  EXPECT_EQ(GreyAt(read, 10, 10), 200);
  EXPECT_EQ(GreyAt(read, 60, 60), 100);
}

}  // namespace
}  // namespace TQ
