// The layout document, its pages, placeholders and layers: indices and limits, documents that
// would show themselves, page sizes that cannot be drawn, and the auto-text values of decorations.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/content/model/auto_text.h"
#include "engine/foundation/app/app.h"
#include "engine/layout/layout_layer.h"
#include "engine/layout/navigation.h"
#include "engine/layout/package.h"
#include "tests/common/engine_error.h"
#include "tests/layout/layout_fixtures.h"

namespace TQ {
namespace {

using namespace Testing;

// Drives layouts through their public calls and checks both the results and the refusals. ErrorOf
// turns what a call throws into its error code, 0 meaning that it went through, and several
// refusals are followed by a look at the object to see that it kept its earlier state. The tests
// share no layout; those that need a source open a PDF made by the fixture script, and the order
// of source, page and placeholder calls matters because page indices are checked against the
// source.
TEST(LayoutDocument, PagesAndPlaceholdersKeepTheirIndices) {
  auto layout = NewLayout();
  EXPECT_EQ(layout->GetType(), DocumentKindLayout);
  EXPECT_EQ(layout->GetPageCount(), 0u);
  EXPECT_FALSE(layout->GetSource());
  EXPECT_EQ(layout->IndexOfPage(nullptr), -1);
  EXPECT_TRUE(layout->GetOutline()->GetTitle().empty());
  EXPECT_EQ(layout->GetOutline()->GetFirstChild(), nullptr);
  // Moving a page onto its own index does nothing, even on an empty layout where index 2 does not
  // exist; an error here would end the test.
  layout->MovePage(2, 2);
  Layout::IPageEx* a = layout->AddPage(100, 200);
  Layout::IPageEx* c = layout->InsertPage(1, 300, 400);
  // Index 1 equalled the page count for c, so it was appended; for b it pushes c back, giving a,
  // b, c.
  Layout::IPageEx* b = layout->InsertPage(1, 200, 300);
  EXPECT_EQ(ErrorOf([&] { layout->InsertPage(4, 1, 1); }), ErrorOutOfRange);
  // The second index is where the page ends up after the move: a, b, c becomes b, c, a.
  layout->MovePage(0, 2);
  EXPECT_EQ(layout->IndexOfPage(a), 2);
  EXPECT_EQ(layout->IndexOfPage(b), 0);
  EXPECT_EQ(layout->IndexOfPage(c), 1);
  EXPECT_EQ(ErrorOf([&] { layout->MovePage(0, 3); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { layout->GetPage(3); }), ErrorOutOfRange);
  // Removes c, which leaves b, a; the pointer c is not used from here on.
  layout->RemovePage(1);
  EXPECT_EQ(layout->IndexOfPage(a), 1);
  EXPECT_EQ(ErrorOf([&] { layout->CreateViewable(); }), ErrorInvalidUse);
  for (int32_t type : {4, 51}) EXPECT_EQ(ErrorOf([&] { layout->CreateProvider(type); }), ErrorNotImplemented);

  Layout::IPlaceholderEx* ph = a->AddPlaceholder();
  EXPECT_EQ(ph->GetPageIndex(), -1);
  EXPECT_EQ(ph->GetRect(), (tq_rect{0, 0, 1, 1}));
  EXPECT_TRUE(ph->GetMatrix().IsIdentity());
  // With no source there is no page to show, so even index 0 is out of range and the new
  // placeholder stays at -1.
  EXPECT_EQ(ErrorOf([&] { ph->SetPageIndex(0); }), ErrorOutOfRange);
  // A placeholder is at least 1 by 1: a width of 0.5 is refused, while the next line takes exactly
  // 1.
  EXPECT_EQ(ErrorOf([&] { ph->SetRect({0, 0, 0.5, 10}); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { ph->SetRect({0, 0, 1, 1}); }), 0);
  EXPECT_EQ(ErrorOf([&] { a->GetPlaceholder(1); }), ErrorOutOfRange);
}

TEST(LayoutDocument, PageSizesThatCannotBeDrawnAreRefused) {
  auto layout = NewLayout();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 14400 is the largest side and still allowed, so 14400.5 is just past it. NaN fails every
  // ordered comparison, so a limit check has to be written so that it is caught as well.
  for (double size : {-5.0, 0.0, nan, 1e12, 14400.5}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(ErrorOf([&] { layout->AddPage(size, 100); }), ErrorInvalidParam);
    EXPECT_EQ(ErrorOf([&] { layout->AddPage(100, size); }), ErrorInvalidParam);
  }
  EXPECT_EQ(layout->GetPageCount(), 0u);
  Layout::IPageEx* page = layout->AddPage(14400, 100);
  EXPECT_EQ(ErrorOf([&] { page->SetWidth(nan); }), ErrorInvalidParam);
  // The refused width must leave the old one in place.
  EXPECT_EQ(page->GetWidth(), 14400);
  // A matrix that blows the page up past the pixel budget fails before it allocates.
  tq_matrix huge(1e4, 0, 0, 1e4, 0, 0);
  // The scale would ask for 1.44e8 by 1e6 pixels. The test requires an error but leaves open which
  // one.
  EXPECT_NE(ErrorOf([&] { page->RenderToBitmap(PDF::OpaqueWhite(), &huge, 0, 0); }), 0);
}

TEST(LayoutDocument, DocumentsThatWouldShowThemselvesAreRefused) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("pages.pdf"));
  auto a = NewLayout(), b = NewLayout();
  a->SetSource(pdf.Get());
  b->SetSource(pdf.Get());
  a->AddPage(100, 100);
  b->AddPage(100, 100);
  EXPECT_EQ(ErrorOf([&] { a->SetSource(a.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { a->GetPageAt(0)->AddPlaceholderRef(a.Get(), 0); }), ErrorInvalidParam);
  // b shows a; a may not then show b, as source or through a reference placeholder.
  ASSERT_EQ(ErrorOf([&] { b->GetPageAt(0)->AddPlaceholderRef(a.Get(), 0); }), 0);
  EXPECT_EQ(ErrorOf([&] { a->GetPageAt(0)->AddPlaceholderRef(b.Get(), 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { a->SetSource(b.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(a->GetSource().Get(), static_cast<IBaseDocument*>(pdf.Get()));
  // The refused references must not leave a half-made placeholder on the page.
  EXPECT_EQ(a->GetPageAt(0)->GetPlaceholderCount(), 0u);
  // Drawing b draws a inside it.
  EXPECT_EQ(ErrorOf([&] { RenderLayoutPage(b.Get(), 0); }), 0);
  // pages.pdf has 8 pages, so index 8 is the first one past the end.
  EXPECT_EQ(ErrorOf([&] { a->GetPageAt(0)->AddPlaceholderRef(pdf.Get(), 8); }), ErrorOutOfRange);
}

TEST(LayoutDocument, AutoTextFillsPageAndSourceValues) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("pages.pdf"));
  auto layout = NewLayout();
  for (int i = 0; i < 5; ++i) layout->AddPage(100, 100);
  struct Case {
    const char16_t* pattern;
    int32_t page, placeholder;
    bool source;
    const char16_t* text;
    // False only for a code the layout does not know. A known code without a value, such as a page
    // number with no current page, still counts as known and gives "?".
    bool known;
  };
  // Numbers in the text count from 1 while the indices here count from 0: page 2 reads "Page 3 of
  // 5", and source page index 2 reads "3 of 8".
  const Case cases[] = {
      {u"Page \uE001 of \uE003", -1, -1, false, u"Page ? of 5", true},
      {u"Page \uE001 of \uE003", 2, -1, false, u"Page 3 of 5", true},
      {u"[\uE004]", 0, -1, true, u"[ ]", true},
      {u"\uE00A/\uE00B shows \uE00C of \uE00D", 1, 0, true, u"1/1 shows 3 of 8", true},
      {u"\uE00D", 0, -1, false, u"?", true},
      {u"x\uE0FFy", 0, -1, false, u"x?y", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern)).size());
    if (c.source) {
      layout->SetSource(pdf.Get());
      // The layout is shared by the cases, so the placeholder is added once. The source has to be
      // set first, or page index 2 would be refused.
      if (!layout->GetPageAt(1)->GetPlaceholderCount())
        layout->GetPageAt(1)->AddPlaceholder()->SetPageIndex(2);
    } else {
      layout->SetSource(nullptr);
    }
    layout->SetCurrent(c.page, c.placeholder);
    Content::CAutoMacro macro(c.pattern, c.page);
    EXPECT_EQ(layout->ExpandAutoText(&macro), c.known);
    EXPECT_EQ(macro.GetResult(), c.text);
    layout->SetCurrent(-1, -1);
  }
}

TEST(LayoutDocument, LayersBindToTheSourcesGroupsOnce) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("nav.pdf"));
  auto layout = NewLayout();
  layout->SetSource(pdf.Get());
  Layout::ILayer* root = layout->GetLayers(Layout::kLayersFromSource);
  EXPECT_TRUE(root->IsVisible());
  EXPECT_FALSE(root->GetName());
  EXPECT_EQ(ErrorOf([&] { root->SetOn(false); }), ErrorInvalidUse);
  auto* a = static_cast<Layout::CLayoutLayer*>(root->GetFirstChild());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetNameText(), u"A");
  auto* b = a->GetFirstChildLayer();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetNameText(), u"B");
  // B is off in the file's default configuration; a bound layer shows the group's state.
  EXPECT_FALSE(b->IsOn());
  // The name belongs to the source's group as well, so a bound layer cannot be renamed.
  EXPECT_EQ(ErrorOf([&] { b->SetName(u"x"); }), ErrorInvalidUse);
  // A second call must find the groups already bound; otherwise another A would appear as the next
  // sibling.
  layout->GetLayers(Layout::kLayersFromSource);
  EXPECT_EQ(a->GetNextSibling(), nullptr);
  EXPECT_EQ(ErrorOf([&] { root->AddChild(u""); }), ErrorInvalidParam);
  // RemoveChild takes direct children, and a layer is not its own child.
  EXPECT_EQ(ErrorOf([&] { a->RemoveChild(a); }), ErrorInvalidParam);
  // A tree ten thousand deep is freed without recursion.
  Layout::ILayer* deep = root->AddChild(u"deep");
  for (int i = 0; i < 10000; ++i) deep = deep->AddChild(u"d");
  layout->Close();
}

TEST(LayoutDocument, FactoryMakesAnEmptyLayout) {
  ISmartPtr<Layout::IDocument> layout = CApp::Instance()->GetFactory()->CreateLayoutDocument();
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->GetType(), DocumentKindLayout);
  EXPECT_EQ(layout->GetPageCount(), 0u);
}

}  // namespace
}  // namespace TQ
