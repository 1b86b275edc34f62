// Layout documents combined into PDF: the pages their placeholders show copied once and drawn
// as forms (against the pages the fixture script composes, through pdftoppm), placeholders on
// layers inside optional content, bookmarks, links and outline read back by the peers, and
// layouts that show their own output or nest without end.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/foundation/errors.h"
#include "engine/layout/deco_element.h"
#include "engine/layout/layout_layer.h"
#include "engine/layout/navigation.h"
#include "engine/layout/package.h"
#include "engine/layout/viewable_document.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/viewer/viewer_config.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/reader_checks.h"
#include "tests/layout/layout_fixtures.h"

namespace TQ {
namespace {

using namespace Testing;

PDF::CPages* Tree(PDF::CDoc& doc) { return doc.GetDom().GetDocProps()->GetPageTree(); }

std::string SaveTo(PDF::CDoc& doc, const CTempFolder& folder, const std::string& name) {
  const std::string path = folder.File(name);
  const std::u16string wide(path.begin(), path.end());
  doc.SaveFile(wide.c_str());
  return path;
}

void Combine(PDF::CDoc& target, Layout::CLayoutDocument* layout, uint32_t flags = 0x3F) {
  target.BeginCombine(layout, flags);
  target.CombineAllPages(Tree(target)->GetCount(), 0x1FFFFFFF, nullptr);
  target.EndCombine();
}

// The form XObjects named /Pg… that a page's resources hold.
std::set<PDF::IObject*> PageForms(PDF::IDictionary* page) {
  std::set<PDF::IObject*> forms;
  PDF::IDictionary* resources = page->GetDictionary("Resources");
  PDF::IDictionary* xobjects = resources ? resources->GetDictionary("XObject") : nullptr;
  for (const char* name : {"Pg1", "Pg2", "Pg3", "Pg4"})
    if (PDF::IObject* form = xobjects ? xobjects->GetResolved(name) : nullptr) forms.insert(form);
  return forms;
}

// The forms a page's resources name with `prefix` and a number.
std::set<PDF::IObject*> FormsNamed(PDF::IDictionary* page, const std::string& prefix) {
  std::set<PDF::IObject*> forms;
  PDF::IDictionary* resources = page->GetDictionary("Resources");
  PDF::IDictionary* xobjects = resources ? resources->GetDictionary("XObject") : nullptr;
  for (int i = 1; i < 10; ++i)
    if (PDF::IObject* form = xobjects ? xobjects->GetResolved(prefix + std::to_string(i)) : nullptr)
      forms.insert(form);
  return forms;
}

// qpdf checks the file and mutool draws every page of it without a warning, but for those it
// gives for the document the file was made from (`source`), whose faults the copy keeps.
void ExpectReadersClean(const std::string& path, const std::string& source = "",
                        const std::string& more = "") {
  EXPECT_TRUE(QpdfClean(path)) << path;
  const std::string inherited = source.empty() ? "" : MutoolWarnings(source, path + "-source%d.png");
  EXPECT_EQ(MutoolWarnings(path, path + "-page%d.png"), inherited + more) << path;
}

TEST(LayoutCombiner, ShownPagesAreCopiedOnceAndDrawnWhereThePlaceholdersSay) {
  const CTempFolder& sources = LayoutSources();
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(sources.File("pages.pdf"));
  auto layout = NewLayout();
  layout->SetSource(pdf.Get());
  // Page 1 twice on one sheet, scaled unevenly and clipped; then page 1 again beside the page
  // turned by /Rotate 90 and the one with a moved media box origin.
  AddPages(
      layout.Get(),
      {{841.9,
        595.3,
        {{1, {0, 0, 420.95, 595.3}, {1, 0, 0, 1, 0, 0}}, {1, {430, 20, 380, 500}, {0.5, 0, 0, 0.8, 20, 30}}}},
       {595.3,
        841.9,
        {{3, {0, 0, 300, 420}, {0.5, 0, 0, 0.5, 0, 0}},
         {1, {300, 420, 295.3, 421.9}, {0.6, 0, 0, 0.6, 0, 0}},
         {4, {0, 420, 300, 421.9}, {0.4, 0, 0, 0.4, 0, 0}}}}});
  // A page of another document, twice on the first sheet, small in its corner. pages400.pdf
  // begins with the pages of pages.pdf, so the script's composition shows it alike.
  ISmartPtr<PDF::CDoc> other = OpenPdfFile(sources.File("pages400.pdf"));
  for (double x : {0.0, 40.0}) {
    Layout::IPlaceholderEx* ref = layout->GetPage(0)->AddPlaceholderRef(other.Get(), 0);
    ref->SetRect({x, 0, 40, 40});
    ref->SetMatrix(tq_matrix(0.05, 0, 0, 0.05, 0, 0));
  }
  ISmartPtr<PDF::CDoc> target = OpenPdfFile(sources.File("nav.pdf"));
  const tq_vector<PDF::IDictionary*> before = Tree(*target)->GetPageDictionaries();
  Combine(*target, layout.Get());

  // One new page per layout page, after the pages the target had; no copied page in the tree.
  const tq_vector<PDF::IDictionary*> pages = Tree(*target)->GetPageDictionaries();
  ASSERT_EQ(pages.size(), before.size() + 2);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), pages.begin()));
  std::set<PDF::IObject*> first = PageForms(pages[4]), second = PageForms(pages[5]);
  EXPECT_EQ(first.size(), 2u) << "each page shown twice is one form";
  EXPECT_EQ(second.size(), 3u);
  std::set<PDF::IObject*> all = first;
  all.insert(second.begin(), second.end());
  EXPECT_EQ(all.size(), 4u) << "source page 1 is one form on both sheets";

  CTempFolder work("layout-combine");
  const std::string out = SaveTo(*target, work, "out.pdf");
  ExpectReadersClean(out, sources.File("nav.pdf"));
  ASSERT_EQ(RunProgram({"qpdf", "--show-npages", out}).output, "6\n");
  const std::string expected = ComposeExpected(layout.Get(), sources.File("pages.pdf"), work);
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(RunProgram({"pdftoppm", "-r", "50", "-f", "5", out, work.File("ours")}).status, 0);
  ASSERT_EQ(RunProgram({"pdftoppm", "-r", "50", expected, work.File("expected")}).status, 0);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("layout page " + std::to_string(i));
    const std::string ours = ReadFileBytes(work.File("ours-" + std::to_string(i + 5) + ".ppm"));
    EXPECT_FALSE(ours.empty());
    EXPECT_TRUE(ours == ReadFileBytes(work.File("expected-" + std::to_string(i + 1) + ".ppm")));
  }
}

// Grey values of page `page` (from 1) of a 200 x 200 point file drawn at 72 dpi.
std::string GreyPixels(const std::string& pdf, int page, const CTempFolder& work) {
  const std::string stem = work.File("grey");
  if (RunProgram({"pdftoppm", "-r", "72", "-gray", "-f", std::to_string(page), "-l", std::to_string(page),
                  pdf, stem})
          .status != 0)
    return {};
  const std::string pgm = ReadFileBytes(stem + "-" + std::to_string(page) + ".pgm");
  return pgm.size() < 200 * 200 ? std::string() : pgm.substr(pgm.size() - 200 * 200);
}

TEST(LayoutCombiner, DecorationsAreFormsAndASharedOneIsWrittenOnce) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("pages.pdf"));
  auto layout = NewLayout();
  layout->SetSource(pdf.Get());
  // Source page 1 (grey 40) fills the placeholder at (50, 50) - (150, 150) on both pages.
  const PlaceholderSpec shown{1, {50, 50, 100, 100}, {1, 0, 0, 1, -100, -100}};
  AddPages(layout.Get(), {{200, 200, {shown}}, {200, 200, {shown}}});
  // The back fills the upper half only: upside down it would fill the lower one.
  auto back = FilledBox(layout.Get(), {0, 0, 200, 100}, 200);
  auto over = FilledBox(layout.Get(), {0, 0, 20, 20}, 100);
  for (uint32_t i = 0; i < 2; ++i) {
    layout->GetPageAt(i)->SetBack(back.Get());
    layout->GetPageAt(i)->GetPlaceholderAt(0)->SetOver(over.Get());
  }
  CTempFolder work("layout-decorations");
  auto check = [&](Layout::CLayoutDocument* shownLayout, const std::string& name) {
    SCOPED_TRACE(name);
    ISmartPtr<PDF::CDoc> target = PDF::CDoc::CreateNew();
    Combine(*target, shownLayout);
    const auto& pages = Tree(*target)->GetPageDictionaries();
    ASSERT_EQ(pages.size(), 2u);
    const std::set<PDF::IObject*> first = FormsNamed(pages[0], "Ly"), second = FormsNamed(pages[1], "Ly");
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(first, second) << "both pages draw the same two forms";
    const std::string out = SaveTo(*target, work, name + ".pdf");
    ExpectReadersClean(out);
    for (int page = 1; page <= 2; ++page) {
      SCOPED_TRACE(page);
      const std::string pixels = GreyPixels(out, page, work);
      ASSERT_FALSE(pixels.empty());
      auto grey = [&](int x, int y) {
        return static_cast<uint8_t>(pixels[static_cast<size_t>(y) * 200 + x]);
      };
      EXPECT_EQ(grey(10, 10), 200);   // back decoration
      EXPECT_EQ(grey(10, 190), 255);  // below it, nothing
      EXPECT_EQ(grey(100, 100), 40);  // the placeholder over it
      EXPECT_EQ(grey(60, 60), 100);   // the placeholder's over decoration, at its corner
    }
  };
  check(layout.Get(), "made");

  // Read back from a package, the decorations are contents taken over from PDF forms.
  auto package = ISmartPtr<Layout::IPackage>::Adopt(layout->CreatePackage());
  package->SaveSource();
  package->SaveLayout();
  ISmartPtr<CMemoryStream> stored = CMemoryStream::Create();
  package->Save(stored.Get());
  stored->Rewind();
  auto reopened = NewLayout();
  auto again = ISmartPtr<Layout::IPackage>::Adopt(reopened->CreatePackage());
  again->Open(stored.Get());
  ISmartPtr<IBaseDocument> source = again->LoadSource();
  reopened->SetSource(source.Get());
  again->LoadLayout();
  ASSERT_TRUE(reopened->GetPageAt(0)->GetBack());
  EXPECT_FALSE(reopened->GetPageAt(0)->GetBack()->IsOwnPage());
  check(reopened.Get(), "reopened");
}

TEST(LayoutCombiner, ImportedAnnotationsFollowThePlacement) {
  CTempFolder work("layout-annots");
  ASSERT_EQ(
      RunProgram({"/usr/bin/python3", TQ_SOURCE_DIR "/tests/pdf/document/combine_fixtures.py", work.Path()})
          .status,
      0);
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(work.File("A.pdf"));
  auto layout = NewLayout();
  layout->SetSource(pdf.Get());
  // Page 0 (300 x 200, its widget at [10 10 150 30]) at half size from (100, 50), twice.
  const PlaceholderSpec half{0, {100, 50, 150, 100}, {0.5, 0, 0, 0.5, 0, 0}};
  AddPages(layout.Get(), {{400, 300, {half}}, {400, 300, {half}}});
  ISmartPtr<PDF::CDoc> target = PDF::CDoc::CreateNew();
  Combine(*target, layout.Get());
  const auto& pages = Tree(*target)->GetPageDictionaries();
  ASSERT_EQ(pages.size(), 2u);
  auto widgets = [&](PDF::IDictionary* page) {
    std::vector<tq_rect> rects;
    PDF::IArray* annots = page->GetArray("Annots");
    for (uint32_t i = 0; annots && i < annots->GetCount(); ++i) {
      PDF::IDictionary* annot = annots->GetDictionaryAt(i);
      PDF::IName* subtype = annot->GetName("Subtype");
      if (!subtype || subtype->GetValue() != "Widget") continue;
      EXPECT_EQ(annot->GetDictionary("P"), page);
      rects.push_back(PDF::ReadRectArray(annot->GetArray("Rect")));
    }
    return rects;
  };
  const std::vector<tq_rect> first = widgets(pages[0]);
  ASSERT_EQ(first.size(), 1u);
  // Source y runs up from 200; the layout's down from 300: [105 155 175 165] on the new page.
  EXPECT_NEAR(first[0].x, 105, 1e-6);
  EXPECT_NEAR(first[0].y, 155, 1e-6);
  EXPECT_NEAR(first[0].width, 70, 1e-6);
  EXPECT_NEAR(first[0].height, 10, 1e-6);
  EXPECT_TRUE(widgets(pages[1]).empty()) << "a field's widget goes to one page only";
  ExpectReadersClean(SaveTo(*target, work, "out.pdf"));
}

TEST(LayoutCombiner, PlaceholderOnALayerHidesWithItsGroup) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("pages.pdf"));
  auto layout = NewLayout();
  layout->SetSource(pdf.Get());
  AddPages(layout.Get(), {{200, 200, {{0, {0, 0, 200, 200}, {1, 0, 0, 1, 0, 0}}}}});
  Layout::ILayer* root = layout->GetLayers(0);
  Layout::ILayer* outer = root->AddChild(u"Outer");
  Layout::ILayer* inner = outer->AddChild(u"Inner \u00e9");
  layout->GetPage(0)->GetPlaceholder(0)->SetLayer(inner);
  CTempFolder work("layout-layers");
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    inner->SetOn(on);
    ISmartPtr<PDF::CDoc> target = PDF::CDoc::CreateNew();
    Combine(*target, layout.Get());
    // The layout's tree in the target's order, the placeholder's group by its path.
    PDF::CLayers* layers = target->GetDom().GetDocProps()->GetLayers();
    auto group = ISmartPtr<PDF::INamedLayer>::Adopt(layers->FindLayer(u"\uE000Outer\uE000Inner \u00e9"));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->IsVisible(), on);
    const std::string out = SaveTo(*target, work, on ? "on.pdf" : "off.pdf");
    ExpectReadersClean(out);
    ASSERT_EQ(RunProgram({"pdftoppm", "-r", "18", "-gray", out, work.File(on ? "on" : "off")}).status, 0);
    const std::string pixels = ReadFileBytes(work.File(std::string(on ? "on" : "off") + "-1.pgm"));
    ASSERT_GT(pixels.size(), 100u);
    const bool blank = pixels.find_first_not_of('\xff', pixels.size() - 50 * 50) == std::string::npos;
    EXPECT_EQ(blank, !on) << "the grey page shows exactly while its layer is on";
    // mutool reads the layer's state the same way.
    const std::string drawn = work.File(on ? "on-mu.pgm" : "off-mu.pgm");
    ASSERT_EQ(RunProgram({"mutool", "draw", "-q", "-r", "18", "-c", "gray", "-o", drawn, out, "1"}).status, 0);
    const std::string mu = ReadFileBytes(drawn);
    ASSERT_GT(mu.size(), 100u);
    EXPECT_EQ(mu.find_first_not_of('\xff', mu.size() - 50 * 50) == std::string::npos, !on) << "mutool";
  }
}

TEST(LayoutCombiner, BookmarksLinksAndOutlineReachThePeers) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("pages.pdf"));
  auto layout = NewLayout();
  layout->SetSource(pdf.Get());
  AddPages(layout.Get(), {{300, 400, {{0, {0, 0, 300, 400}, {0.5, 0, 0, 0.5, 0, 0}}}},
                          {300, 400, {{1, {0, 0, 300, 400}, {0.5, 0, 0, 0.5, 0, 0}}}},
                          {300, 400, {}}});
  // "d2" is a name the target has already: the layout's destination takes "d2 (2)".
  layout->AddBookmark(u"d2", {30, 50, 10, 10}, 1);
  layout->AddBookmark(u"fresh", {40, 100, 10, 10}, 0);
  layout->AddBookmark(u"gone", {0, 0, 10, 10}, 2);
  layout->AddLocalLink({10, 10, 50, 20}, 0, 1, {20, 60, 10, 10});
  // Page 2 is not combined: a link to it makes no annotation.
  layout->AddLocalLink({10, 40, 50, 20}, 0, 2, {0, 0, 10, 10});
  layout->AddNamedLink({10, 70, 50, 20}, 0, u"d2");
  layout->AddExtLink({10, 100, 50, 20}, 1, u"https://example.org/\u00fc");
  ISmartPtr<Layout::COutlineItem> outline = layout->GetOutline();
  Layout::COutlineItem* chapter =
      outline->AddChild(u"Chapter", MakeRef<Layout::CLocalLink>(tq_rect{}, 1, tq_rect{20, 60, 0, 0}).Get());
  // An untitled item hands its children to its parent.
  Layout::COutlineItem* untitled = chapter->AddChild(u"", nullptr);
  untitled->AddChild(u"Named", MakeRef<Layout::CLocalNamedLink>(tq_rect{}, WString(u"d2"), nullptr).Get());
  outline->AddChild(u"Web", MakeRef<Layout::CExtLink>(tq_rect{}, u"https://example.org/web").Get());
  // Leads nowhere and has no child: dropped.
  outline->AddChild(u"Nowhere", MakeRef<Layout::CLocalLink>(tq_rect{}, 2, tq_rect{}).Get());

  ISmartPtr<PDF::CDoc> target = OpenPdfFile(LayoutSources().File("nav.pdf"));
  target->BeginCombine(layout.Get(), 0x3F);
  target->CombinePage(0, 4, 0);
  target->CombinePage(1, 5, 0);
  target->EndCombine();
  CTempFolder work("layout-nav");
  const std::string out = SaveTo(*target, work, "out.pdf");
  // The target keeps names both in a "Dests" dictionary and in a name tree, and mutool looks a
  // name up only in the dictionary then: the link to the layout's "d2 (2)", which goes into the
  // tree as new names do, is one more it cannot follow (poppler and qpdf find it).
  ExpectReadersClean(out, LayoutSources().File("nav.pdf"), "warning: undefined link destination\n");

  // Page 6 is 400 high: the bookmark's top-left corner (30, 50) is at PDF y 350.
  const std::string dests = RunProgram({"pdfinfo", "-dests", out}).output;
  EXPECT_NE(dests.find("   6 [ XYZ   30  350 null      ] \"d2 (2)\""), std::string::npos) << dests;
  EXPECT_NE(dests.find("   5 [ XYZ   40  300 null      ] \"fresh\""), std::string::npos) << dests;
  EXPECT_NE(dests.find("   2 [ XYZ   50  700 null      ] \"d2\""), std::string::npos) << "the target's own";
  EXPECT_EQ(dests.find("gone"), std::string::npos);
  const std::string urls = RunProgram({"pdfinfo", "-url", out}).output;
  EXPECT_NE(urls.find("   6  Annotation    https://example.org/\xc3\xbc"), std::string::npos) << urls;

  // The links of layout page 0: one to page 6, one to "d2 (2)"; none to the page left out.
  PDF::IDictionary* page5 = Tree(*target)->GetPageDictionaries()[4];
  PDF::IArray* annots = page5->GetArray("Annots");
  ASSERT_NE(annots, nullptr);
  std::vector<std::string> kinds;
  for (uint32_t i = 0; i < annots->GetCount(); ++i) {
    PDF::IDictionary* annot = annots->GetDictionaryAt(i);
    if (PDF::IString* name = annot->GetString("Dest"))
      kinds.push_back("name " + std::string(name->GetValue()));
    if (PDF::IArray* dest = annot->GetArray("Dest"))
      kinds.push_back(dest->GetDictionaryAt(0) == Tree(*target)->GetPageDictionaries()[5] ? "page 6" : "?");
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"page 6", "name d2 (2)"}));

  const std::string tree = RunProgram({"mutool", "show", out, "outline"}).output;
  EXPECT_NE(tree.find("\"Chapter\"\t#page=6"), std::string::npos) << tree;
  // The untitled item's child sits right below "Chapter".
  EXPECT_NE(tree.find("\"Chapter\"\t#page=6&zoom=nan,20,60\n|\t\t\"Named\""), std::string::npos) << tree;
  EXPECT_NE(tree.find("\"Web\"\thttps://example.org/web"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("Nowhere"), std::string::npos) << tree;
}

TEST(LayoutCombiner, HostileLayoutsEndQuickly) {
  ISmartPtr<PDF::CDoc> pdf = OpenPdfFile(LayoutSources().File("pages.pdf"));
  auto layout = NewLayout();
  layout->SetSource(pdf.Get());
  AddPages(layout.Get(), {{200, 200, {{0, {0, 0, 200, 200}, {1, 0, 0, 1, 0, 0}}}}});
  // Layers and outline 10,000 deep.
  Layout::ILayer* layer = layout->GetLayers(0);
  Layout::COutlineItem* item = layout->GetOutline().Get();
  for (int i = 0; i < 10000; ++i) {
    layer = layer->AddChild(u"L");
    item = item->AddChild(u"T", MakeRef<Layout::CExtLink>(tq_rect{}, u"https://example.org").Get());
  }
  ISmartPtr<PDF::CDoc> target = PDF::CDoc::CreateNew();
  Tree(*target)->AddNewPage();
  // A placeholder that shows the target itself is left empty.
  layout->GetPage(0)->AddPlaceholderRef(target.Get(), 0);
  int64_t peak = 0;
  const double seconds = CpuSeconds([&] { peak = HeapPeak::Of([&] { Combine(*target, layout.Get()); }); });
  EXPECT_LT(seconds, 2.0 * kSanitizerSlowdown);
  EXPECT_LT(peak, int64_t{256} << 20);
  EXPECT_EQ(Tree(*target)->GetCount(), 2u);
  EXPECT_EQ(PageForms(Tree(*target)->GetPageDictionaries()[1]).size(), 1u);
  CTempFolder work("layout-hostile");
  const std::string out = SaveTo(*target, work, "out.pdf");
  ExpectReadersClean(out);
  // The layer tree keeps the levels readers parse; deeper ones are left out.
  const std::string layers = RunProgram({"qpdf", "--json=2", "--json-key=qpdf", out}).output;
  size_t groups = 0;
  for (size_t at = layers.find("\"/OCG\""); at != std::string::npos; at = layers.find("\"/OCG\"", at + 1))
    ++groups;
  EXPECT_EQ(groups, 128u);

  // An outline read from a source whose items lead back to where they start.
  ISmartPtr<PDF::CDoc> loop = OpenPdfFile(LayoutSources().File("loop.pdf"));
  auto looping = NewLayout();
  looping->SetSource(loop.Get());
  AddPages(looping.Get(), {{200, 200, {{0, {0, 0, 200, 200}, {1, 0, 0, 1, 0, 0}}}}});
  looping->ResetNavigation(Layout::kNavigationWithOutline);
  ASSERT_TRUE(looping->GetOutline()->GetFirstChild());
  ISmartPtr<PDF::CDoc> second = PDF::CDoc::CreateNew();
  EXPECT_LT(CpuSeconds([&] { Combine(*second, looping.Get()); }), 2.0 * kSanitizerSlowdown);
  ExpectReadersClean(SaveTo(*second, work, "loop.pdf"), LayoutSources().File("loop.pdf"));
}

}  // namespace
}  // namespace TQ
