// The rich-content page store: a five-page document built as an importer builds one (pages,
// names, named places, anchors, links and an outline), read back after ResolveLinks, drawn,
// and its text, viewable form and automatic text.

#include "engine/documents/rc_doc_provider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_region.h"
#include "engine/content/text/text_style.h"
#include "engine/documents/rc_doc_viewable.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "tests/common/engine_error.h"
#include "tests/documents/rc_doc_owner.h"

namespace TQ::Content {
namespace {

using Testing::ErrorOf;

using COwner = Testing::CRCDocOwner;

std::string Narrow(const char16_t* text) {
  std::string out;
  for (const char16_t* c = text; c && *c; ++c) out += static_cast<char>(*c);
  return out;
}
std::string Narrow(const WString& text) { return Narrow(text.c_str()); }

// A page of the size with one filled rectangle and a line of text at the top.
void FillPage(IRichContentEx* page, const char16_t* words) {
  // Passing the current count as the index appends, so the rectangle comes first in the collection
  // and the text after it.
  IRichCollectionEx* root = page->GetRootCollection();
  auto* vector = static_cast<IRichVectorEx*>(root->CreateObject(root->GetCount(), RichObjectVector));
  IPath* path = page->CreatePath();
  ISmartPtr<IPathBuilder> builder = path->CreateBuilder();
  // The figure covers x 40 to 200 and y 120 to 260. The rendering test samples one pixel inside it
  // and one outside, so moving it means moving those points too.
  builder->BeginFigure({40, 120});
  builder->LineTo({200, 120});
  builder->LineTo({200, 260});
  builder->LineTo({40, 260});
  builder->EndFigure(true);
  path->SetFlags(PathFillNonZero);
  vector->SetPath(path);
  ColorRecord blue{};
  blue.tag = ColorTagRGB8;
  // Only the third component is set, which makes the fill blue; the rendering test reads it back
  // as the first byte of a BGRA pixel.
  blue.data[2] = 200;
  vector->SetFillBrush(page->CreateSolidBrush(blue));

  CRichText* text = AsRichText(root->CreateObject(root->GetCount(), RichObjectText));
  CTextStyle* style = AsTextStyle(page->CreateTextStyle(nullptr));
  style->SetFontByName(u"DejaVu Sans", 12, 400, false, 5);
  // Copied into a string only to get the length that AppendText needs.
  std::u16string run(words);
  text->AppendText(style, run.c_str(), static_cast<uint32_t>(run.size()), 0, nullptr);
  text->SetMatrix(tq_matrix(1, 0, 0, 1, 20, 40));
}

// Builds the five-page document afresh for each test. The expected pages, points and titles in the
// tests below all come from the values registered in SetUp.
class RCDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    m_owner = MakeRef<COwner>();
    CRCDocProvider& store = m_owner->Store();
    // Links use file names while places are named by key. With this pair, "chapter1.xhtml#part" is
    // looked up as "ch1#part".
    store.RegisterDocumentName(u"ch1", u"chapter1.xhtml");
    store.RegisterDocumentName(u"ch2", u"chapter2.xhtml");
    const char16_t* words[] = {u"Alpha caf\u00e9 one", u"Bravo two", u"Charlie three", u"Delta four",
                               u"Echo five"};
    for (uint32_t i = 0; i < 5; ++i) {
      // The store keeps the page after the temporary smart pointer is gone; FillPage only borrows
      // it.
      FillPage(store.NewPage(300, 400, false).Get(), words[i]);
    }
    // Just the first page gets a name, so the label test sees both a given name and the numbers
    // used as fallback.
    store.SetPageName(0, u"Title");
    // Page indexes start at 0. A bare key is the place of the whole file, and key#anchor is a
    // place within it; the bare one also serves links whose anchor is not registered.
    store.AddBookmark(u"ch1", 0, {0, 0});
    store.AddBookmark(u"top", 0, {5, 6});
    store.AddBookmark(u"ch1#c", 1, {10, 11});
    store.AddBookmark(u"ch1#part", 1, {12, 13});
    store.AddBookmark(u"ch2", 2, {0, 0});
    store.AddBookmark(u"ch2#sec3", 3, {30, 40});
    store.AddBookmark(u"ch2", 4, {1, 1});  // the first registration stays
    // Links land on the last page made: add five more on the fifth page.
    const char16_t* targets[] = {u"chapter2.xhtml#sec3",   u"chapter2.xhtml#nowhere",
                                 u"unknown.xhtml",         u"#top",
                                 u"https://example.org/x", u"chapter1.xhtml#part"};
    // Each link is 20 high and starts 30 below the one before, so they never overlap and the y
    // value tells which target a link was made from: index 2 is at 70.
    for (uint32_t i = 0; i < std::size(targets); ++i) {
      store.AddExtLink(tq_rect(10, 10 + 30.0 * i, 100, 20), targets[i]);
    }
    // The raw pointer relies on the store's own reference to the root, since the temporary smart
    // pointer ends with this statement.
    CRCOutline* root = store.GetOutlineRoot().Get();
    root->AddChild(u"Intro")->SetURI(u"chapter1.xhtml");
    CRCOutline* chapter = root->AddChild(u"Chapter 2");
    chapter->SetURI(u"chapter2.xhtml#sec3");
    // Two dead items side by side, then a good one: a removal loop that steps on after deleting
    // would skip the second.
    chapter->AddChild(u"Lost 1")->SetURI(u"missing.xhtml");
    chapter->AddChild(u"Lost 2")->SetURI(u"missing.xhtml#a");
    chapter->AddChild(u"Kept")->SetURI(u"#top");
    // This item has no URI and the next leads outside the document. Neither gets a page, so both
    // are gone from the outline after resolving.
    root->AddChild(u"Empty");
    root->AddChild(u"Web")->SetURI(u"https://example.org/");
    // Comes last because it matches the links and outline items against the names and places
    // registered above.
    store.ResolveLinks();
  }

  CRCDocProvider& Store() { return m_owner->Store(); }
  // CreateViewable hands over a reference, which Adopt takes without adding one. The returned
  // pointer needs its own, as the first is released on return. A failed cast gives null, so
  // callers check the result first.
  ISmartPtr<Viewer::IDocumentProvider> Viewable() {
    auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(Store().CreateViewable());
    return ISmartPtr<Viewer::IDocumentProvider>(dynamic_cast<Viewer::IDocumentProvider*>(viewable.Get()));
  }

  ISmartPtr<COwner> m_owner;
};

TEST_F(RCDocument, LinksLeadToTheNamedPlacesTheyName) {
  // Page index 4 is the last page made, where SetUp's links landed. They keep the order in which
  // they were added, so the cases pair up with them by index.
  const auto& links = Store().GetPageLinks(4);
  struct Case {
    const char* target;
    int32_t page;  // -1: stays external
    tq_point point;
    const char* name;
  };
  const Case cases[] = {
      {"chapter2.xhtml#sec3", 3, {30, 40}, "ch2#sec3"},
      {"chapter2.xhtml#nowhere", 2, {0, 0}, "ch2"},  // the file's own place
      {"unknown.xhtml", -1, {}, ""},
      {"#top", 0, {5, 6}, "top"},
      {"https://example.org/x", -1, {}, ""},
      {"chapter1.xhtml#part", 1, {12, 13}, "ch1#part"},
  };
  // An assertion that stops the test, because the loop below indexes the cases by link number.
  ASSERT_EQ(links.size(), std::size(cases));
  for (size_t i = 0; i < links.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.target);
    const tq_rect* rect = CRCDocProvider::GetLinkRect(links[i].Get());
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->y, 10 + 30.0 * i) << "the rectangle stays";
    // A target that matches no registered file or place stays an external link with its URI
    // exactly as written.
    if (c.page < 0) {
      ASSERT_EQ(links[i]->GetLinkKind(), Viewer::HotSpotExtLink);
      EXPECT_EQ(Narrow(dynamic_cast<Viewer::IHotSpotExtLink*>(links[i].Get())->GetURI()), c.target);
      continue;
    }
    auto* local = dynamic_cast<CRCLocalLink*>(links[i].Get());
    ASSERT_TRUE(local);
    tq_point point;
    // Returns the page and fills in the point.
    EXPECT_EQ(local->GetDestination(point), c.page);
    EXPECT_EQ(point.x, c.point.x);
    EXPECT_EQ(point.y, c.point.y);
    EXPECT_EQ(Narrow(local->GetName()), c.name);
    EXPECT_EQ(local->GetTarget(), nullptr) << "the destination is in this document";
  }
  EXPECT_TRUE(Store().GetPageLinks(0).empty());
}

TEST_F(RCDocument, TheOutlineKeepsWhatResolvesAndFindsThePagesItem) {
  ISmartPtr<CRCOutline> root = Store().GetOutlineRoot();
  std::vector<std::string> titles;
  // Walks the children the way a viewer would, by asking the parent for the one after the current
  // item.
  for (ISmartPtr<CRCOutline> item = root->GetFirstChild(); item; item = root->GetNextChild(item.Get()))
    titles.push_back(Narrow(item->GetTitle()));
  EXPECT_EQ(titles, (std::vector<std::string>{"Intro", "Chapter 2"}));
  ISmartPtr<CRCOutline> chapter = root->GetChild(1);
  EXPECT_TRUE(chapter->IsLocalLink());
  EXPECT_EQ(chapter->GetTargetPage(), 3);
  EXPECT_EQ(chapter->GetTargetX(), 30);
  EXPECT_EQ(chapter->GetTargetY(), 40);
  // Resolving replaces the URI with a page and point, so asking for the URI afterwards is an
  // error, not an empty string.
  EXPECT_EQ(ErrorOf([&] { chapter->GetURI(); }), ErrorInvalidUse);
  // Two unresolved children in a row both go.
  ASSERT_EQ(chapter->GetChildCount(), 1u);
  EXPECT_EQ(Narrow(chapter->GetChild(0)->GetTitle()), "Kept");
  EXPECT_EQ(chapter->GetNextChild(root.Get()), nullptr) << "not a child";

  struct Case {
    uint32_t page;
    const char* title;  // null: none
  };
  // An item covers the pages from its own target up to the next item's. Page 1 has no item and
  // falls back to "Intro" on page 0; page 4 falls back to "Chapter 2" on page 3, not to its child
  // "Kept", which leads to page 0.
  for (const Case& c : {Case{0, "Intro"}, Case{1, "Intro"}, Case{3, "Chapter 2"}, Case{4, "Chapter 2"}}) {
    SCOPED_TRACE(c.page);
    ISmartPtr<CRCOutline> found = Store().FindOutlineItem(c.page);
    ASSERT_TRUE(found);
    EXPECT_EQ(Narrow(found->GetTitle()), c.title);
  }
  // Index 5 is one past the last page. This call reports a bad parameter, whereas the page calls
  // in the next test report an index out of range.
  EXPECT_EQ(ErrorOf([&] { Store().FindOutlineItem(5); }), ErrorInvalidParam);
  // The root only holds the top items and has no target of its own.
  EXPECT_EQ(ErrorOf([&] { root->GetTargetPage(); }), ErrorInvalidUse);
}

TEST_F(RCDocument, PagesReadBackWithTheirLabelsTextAndSizes) {
  ISmartPtr<Viewer::IDocumentProvider> viewable = Viewable();
  ASSERT_TRUE(viewable);
  EXPECT_EQ(viewable->GetPageCount(), 5u);
  EXPECT_EQ(viewable->GetResolution(), 72);
  // A page without a name is labelled with its number counted from 1, so index 1 reads "2".
  const char* labels[] = {"Title", "2", "3", "4", "5"};
  const char16_t* words[] = {u"Alpha caf\u00e9 one", u"Bravo two", u"Charlie three", u"Delta four",
                             u"Echo five"};
  for (uint32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    WString label;
    viewable->GetPageLabel(label, i);
    EXPECT_EQ(Narrow(label), labels[i]);
    double width = 0, height = 0;
    viewable->GetPageBox(i, width, height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 400);
    WString text;
    viewable->GetPageText(text, i, 0);
    EXPECT_EQ(std::u16string(text.c_str()), std::u16string(words[i]));
    auto regions = ISmartPtr<IRefObject>::Adopt(viewable->GetTextRegions(i, 0));
    auto* region = dynamic_cast<ITextRegion*>(regions.Get());
    ASSERT_TRUE(region);
    // The regions must match the text unit for unit, or a text position could not be turned into a
    // place on the page.
    EXPECT_EQ(region->GetLength(), text.size());
  }
  // The end of the range is cut to the last page, so 99 means page 4. The start is not: a start
  // past the last page, or past the end of the range, is an error, as checked below.
  ISmartPtr<IStr> all = Store().GetText(1, 99);
  // One line break between pages, so the last word of a page never runs into the next page's.
  EXPECT_EQ(std::u16string(all->GetText()), u"Bravo two\nCharlie three\nDelta four\nEcho five");
  EXPECT_EQ(ErrorOf([&] { Store().GetText(5, 5); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { Store().GetText(2, 1); }), ErrorOutOfRange);
  WString label;
  EXPECT_EQ(ErrorOf([&] { viewable->GetPageLabel(label, 5); }), ErrorOutOfRange);

  // The turned page's matrix puts the page's corners in (0, 0) .. (height, width) at the offset.
  tq_matrix matrix;
  // At 144 against the page's 72 the scale is 2, so 300 by 400 becomes 600 by 800. The quarter
  // turn swaps the sides to 800 by 600, and the offset moves the corner to (7, 9).
  viewable->GetPageMatrix(0, matrix, 90, 144, 1, 7, 9);
  tq_rect box(0, 0, 300, 400);
  matrix.TransformRect(box);
  EXPECT_NEAR(box.x, 7, 1e-9);
  EXPECT_NEAR(box.y, 9, 1e-9);
  EXPECT_NEAR(box.width, 800, 1e-9);
  EXPECT_NEAR(box.height, 600, 1e-9);

  // The content box starts with values other than zero to show that the call clears it.
  tq_rect pageBox, contentBox(1, 2, 3, 4);
  auto content = ISmartPtr<IRichContent>::Adopt(viewable->GetPageContent(2, 0, matrix, pageBox, contentBox));
  EXPECT_EQ(content.Get(), static_cast<IRichContent*>(Store().GetPageContent(2).Get()));
  EXPECT_EQ(pageBox.width, 300);
  EXPECT_EQ(contentBox.width, 0);
  EXPECT_EQ(contentBox.height, 0);
}

TEST_F(RCDocument, SearchFindsThePagesWordsWhereTheirTextHasThem) {
  struct Case {
    const char16_t* pattern;
    uint32_t options;
    // page, position
    std::vector<std::pair<uint32_t, uint32_t>> matches;
  };
  // Positions count UTF-16 units from the start of the page's text: in "Bravo two" the letter o is
  // at 4 and 8. Ignoring case also covers accented letters. The regular expression may match
  // inside a word, as "ta" at 3 in "Delta four", while the whole-word search rejects "fiv" within
  // "five".
  const Case cases[] = {
      {u"O", 0, {{0, 11}, {1, 4}, {1, 8}, {3, 7}, {4, 3}}},
      {u"O", SearchMatchCase, {}},
      {u"CAF\u00c9", 0, {{0, 6}}},
      {u"t\\w+", SearchRegex | SearchMatchCase, {{1, 6}, {2, 8}, {3, 3}}},
      {u"fiv", SearchWholeWords, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.pattern));
    // A new provider for each case, so no search position carries over from the one before.
    auto search = ISmartPtr<CSearchProvider>::Adopt(Store().CreateSearchProvider());
    ASSERT_TRUE(search);
    search->Start(c.pattern, 0, c.options);
    // FindNext moves on to later pages by itself and returns false after the last match, so the
    // pairs come in page order.
    std::vector<std::pair<uint32_t, uint32_t>> found;
    while (search->FindNext(nullptr)) found.emplace_back(search->GetPage(), search->GetMatchStart());
    EXPECT_EQ(found, c.matches);
  }
}

TEST_F(RCDocument, RenderPagesDrawsEveryPageAtItsSizeWithinThePixelBudget) {
  ColorRecord white{};
  white.tag = ColorTagRGBA8;
  white.data[0] = white.data[1] = white.data[2] = white.data[3] = 255;
  // The end of the range is cut to the last page here too. The pages come back as a chain of
  // frames, one bitmap for each page.
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = Store().RenderPages(white, 72, 0, 10);
  int pages = 0;
  for (; bitmap; bitmap = bitmap->GetNextFrame(), ++pages) {
    SCOPED_TRACE(pages);
    ASSERT_EQ(bitmap->GetWidth(), 300u);
    ASSERT_EQ(bitmap->GetHeight(), 400u);
    // Inside the rectangle the page is blue, outside it white.
    std::vector<uint8_t> inside(4), outside(4);
    // (120, 190) is the middle of the rectangle. Bytes are in BGRA order, so index 0 is blue and
    // index 2 is red.
    bitmap->ReadBGRA(120, 190, 1, 1, inside.data(), nullptr);
    bitmap->ReadBGRA(280, 380, 1, 1, outside.data(), nullptr);
    EXPECT_GT(inside[0], 150);
    EXPECT_LT(inside[2], 50);
    EXPECT_EQ(outside[0], 255);
    EXPECT_EQ(outside[2], 255);
  }
  // Without this count a null first bitmap would skip the loop and the test would pass.
  EXPECT_EQ(pages, 5);
  // This resolution would need 3,000,000 by 4,000,000 pixels for a page, so it must be refused
  // before any drawing.
  EXPECT_EQ(ErrorOf([&] { Store().RenderPages(white, 72 * 10000, 0, 0); }), ErrorOutOfMemory);
  EXPECT_EQ(ErrorOf([&] { Store().RenderPages(white, 72, 5, 5); }), ErrorOutOfRange);
  // A resolution that gives no pixels gives no bitmap.
  for (double none : {0.0, std::nan("")}) {
    // NaN is tried as well because every ordered comparison with it is false, so a plain check for
    // zero or less would let it through.
    SCOPED_TRACE(none);
    EXPECT_EQ(Store().RenderPages(white, none, 0, 0), nullptr);
  }
}

TEST_F(RCDocument, TheViewableAnswersLinksAndTheObserverOnce) {
  ISmartPtr<Viewer::IDocumentProvider> viewable = Viewable();
  // The first link spans x 10 to 110 and y 10 to 30, so (50, 20) hits it and x 250 misses.
  auto spot = ISmartPtr<IRefObject>::Adopt(viewable->HitTestLink(50, 20, 4, nullptr));
  EXPECT_EQ(spot.Get(), static_cast<IRefObject*>(Store().GetPageLinks(4)[0].Get()));
  EXPECT_EQ(viewable->HitTestLink(250, 20, 4, nullptr), nullptr);
  EXPECT_EQ(viewable->HitTestLink(50, 20, 0, nullptr), nullptr);
  EXPECT_EQ(viewable->HitTestLink(50, 20, 9, nullptr), nullptr) << "no page: no hot spot";

  // Null attaches nothing and does not use up the one observer place: the real attach below still
  // succeeds.
  EXPECT_EQ(viewable->AttachObserver(nullptr), nullptr);
  ISmartPtr<COwner> viewer = MakeRef<COwner>();
  // Attaching returns a reference to the owning document, which Adopt takes over. A second
  // observer is then refused, while null is still accepted without an error.
  auto document = ISmartPtr<IBaseDocument>::Adopt(viewable->AttachObserver(viewer.Get()));
  EXPECT_EQ(document.Get(), static_cast<IBaseDocument*>(m_owner.Get()));
  EXPECT_EQ(ErrorOf([&] { viewable->AttachObserver(viewer.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(viewable->AttachObserver(nullptr), nullptr);
  EXPECT_EQ(ErrorOf([&] { viewable->DrawPageDefault(0, nullptr, tq_matrix(), 0); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { viewable->CreatePDFCombiner(nullptr, 0); }), ErrorInvalidParam) << "no target";
  EXPECT_EQ(viewable->CreateXpsConverter(nullptr, 0), nullptr);
  EXPECT_EQ(ErrorOf([&] { Store().Close(); }), ErrorInvalidUse) << "the owner answers that";
}

// E-book anchors are byte offsets of the source text: the importer registers the anchor names
// at their offsets, and a numeric anchor goes to the first registered one at or after it.
TEST(RCDocProvider, NumericAnchorsTranslateThroughTheRegisteredOffsets) {
  ISmartPtr<COwner> owner = MakeRef<COwner>();
  CRCDocProvider& store = owner->Store();
  // Links attach to the last page made, so one page must exist before AddExtLink.
  store.NewPage(100, 100, false);
  store.RegisterDocumentName(u"ch1", u"chapter1.html");
  store.RegisterDocumentName(u"ch2", u"chapter2.html");
  // The pairs for ch1 go in by rising offset. ch2 gets none, which is what makes its anchor
  // useless in the last case.
  store.AddAnchorReference(u"ch1", 0, u"a");
  store.AddAnchorReference(u"ch1", 1000, u"b");
  store.AddAnchorReference(u"ch1", 2000, u"c");
  // All places are on the same page, so x serves as the mark that tells which one a link reached.
  // "b" has no place on purpose, and 5 must never turn up as a result.
  store.AddBookmark(u"ch1", 0, {1, 0});
  store.AddBookmark(u"ch1#a", 0, {2, 0});
  store.AddBookmark(u"ch1#c", 0, {3, 0});
  store.AddBookmark(u"ch2", 0, {4, 0});
  store.AddBookmark(u"ch2#x", 0, {5, 0});
  struct Case {
    const char16_t* target;
    double x;
  };
  const Case cases[] = {
      {u"chapter1.html#1500", 3},  // "c", the first at or after 1500 from the second pair on
      {u"chapter1.html#3000", 2},  // none after: the first pair's "a"
      {u"chapter1.html#500", 1},   // "b", which names no place: the file's own place
      {u"chapter2.html#x", 4},     // a document without pairs loses its anchor
  };
  // For 1500, offset 1000 is too small and 2000 is the first that fits, so the anchor becomes "c"
  // and the link resolves to "ch1#c" at x 3.
  for (const Case& c : cases) store.AddExtLink(tq_rect(0, 0, 1, 1), c.target);
  store.ResolveLinks();
  const auto& links = store.GetPageLinks(0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(Narrow(cases[i].target));
    auto* local = dynamic_cast<CRCLocalLink*>(links[i].Get());
    ASSERT_TRUE(local);
    EXPECT_EQ(local->GetPoint().x, cases[i].x);
  }
}

TEST(RCDocProvider, AutoTextPlaceholdersAndPageDeletion) {
  ISmartPtr<COwner> owner = MakeRef<COwner>();
  CRCDocProvider& store = owner->Store();
  // Must run before the pages are made; after the loop below the link would have a page to land
  // on.
  EXPECT_EQ(ErrorOf([&] { store.AddExtLink(tq_rect(0, 0, 1, 1), u"x"); }), ErrorInvalidUse)
      << "a link needs a page to land on";
  for (int i = 0; i < 10; ++i) store.NewPage(100, 100, false);

  struct Case {
    std::u16string pattern;
    int32_t page;
    bool result;
    std::u16string expanded;  // empty: left as it was
  };
  // The macro's page counts from 0, so 2 is shown as 3. The result is false when nothing known was
  // replaced, even though "Page ?" was written. In the literals a hex escape takes in every hex
  // digit after it, so keep a space or the end of the string behind each placeholder.
  const Case cases[] = {
      {u"Page \xE001 of \xE003", 2, true, u"Page 3 of 10"},
      {u"Page \xE002", 2, false, u"Page ?"},
      {u"\xE001", -1, true, u"?"},  // no page: 0 is shown as "?"
      {u"plain", 0, false, u""},
  };
  for (const Case& c : cases) {
    // Narrowing drops the high byte of a placeholder, which matters only for the trace text.
    SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
    // The macro carries the pattern and page in and the expanded text out, so each case needs its
    // own.
    CAutoMacro macro(c.pattern.c_str(), c.page);
    EXPECT_EQ(store.ExpandAutoText(&macro), c.result);
    EXPECT_EQ(std::u16string(macro.GetResult().c_str()), c.expanded);
  }

  store.AddBookmark(u"on0", 0, {0, 0});
  store.AddBookmark(u"on2", 2, {0, 0});
  // Deleting a page removes the places on it and moves later ones down by one: "on0" goes, and
  // "on2" changes from page 2 to page 1.
  store.DeletePage(0);
  EXPECT_EQ(store.GetPageCount(), 9u);
  EXPECT_EQ(store.GetNamedDestinations().count(u"on0"), 0u);
  EXPECT_EQ(store.GetNamedDestinations().at(u"on2")->page, 1);
  // Nine pages are left, so 8 is the last valid index.
  EXPECT_EQ(ErrorOf([&] { store.DeletePage(9); }), ErrorOutOfRange);
}

}  // namespace
}  // namespace TQ::Content
