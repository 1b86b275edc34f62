// Links, named destinations, the outline and the viewable document of XPS packages, over the
// links package of make_xps_fixtures.py: what each link leads to, hit tests over overlapping
// links, links and targets added and removed in the markup, the outline tree read from its flat
// levels, edited, saved and read back, and the viewer's page slots over one or several documents.

#include "engine/xps/links.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/content/text/text_region.h"
#include "engine/documents/packages/opc_package.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/graphics/regions/region.h"
#include "engine/viewer/hot_spot.h"
#include "engine/xps/doc_structure.h"
#include "engine/xps/documents.h"
#include "engine/xps/link.h"
#include "engine/xps/named_dests.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "engine/xps/part_names.h"
#include "engine/xps/viewable_xps.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::XPS {
namespace {

using Testing::ErrorOf;
using Testing::RunProgram;

// One folder for the fixtures and the files the tests save, created on first use.
Testing::CTempFolder& Temp() {
  static Testing::CTempFolder folder("xps-links");
  return folder;
}

// The script that writes the packages runs on the first call only. The tests share the resulting
// files, so they save edited packages under names of their own in the temporary folder.
std::string Fixture(const std::string& name) {
  static const std::string dir = [] {
    const std::string path = Temp().File("fixtures");
    const auto made = RunProgram({"/usr/bin/python3", TQ_XPS_FIXTURES_SCRIPT, path});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return path;
  }();
  return dir + "/" + name;
}

// Null becomes the text "<null>", so that tables of expected strings can tell a missing value from
// an empty one.
std::string Narrow(const char16_t* text) { return text ? Utf16ToUtf8(std::u16string_view(text)) : "<null>"; }
std::string Narrow(IStr* text) { return text ? Narrow(text->GetText()) : "<null>"; }
WString Wide(const std::string& text) { return OPC::OpcWide(text.c_str()); }

ISmartPtr<CPackage> Open(const std::string& path) {
  auto package = MakeRef<CPackage>();
  package->OpenFile(Wide(path).c_str());
  return package;
}

// The page is returned as a counted pointer, which keeps it usable after the temporary document
// pointer in this expression is gone.
ISmartPtr<CPage> FirstPage(CPackage* package) {
  return package->OpenDocumentSequence()->GetAt(0)->GetPage(0);
}

// The links of a page as a fresh walk of its markup finds them.
std::vector<std::string> LinkTargets(CPage* page) {
  // Built anew instead of taken from page->GetLinks(), so the result shows what edits left in the
  // markup and not what a list already held by the page remembers.
  CLinks links(page);
  std::vector<std::string> targets;
  for (uint32_t i = 0; i < links.GetCount(); ++i)
    targets.push_back(Narrow(links.GetAt(i)->GetTarget().c_str()));
  return targets;
}

// Counts Path elements directly below the page root. Those nested in a Canvas are left out, and
// the type check skips text and comments between the elements.
uint32_t PathCount(CPage* page) {
  uint32_t count = 0;
  for (XML::Node* child = page->GetMarkup()->GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetType() == XML::XmlElement && Narrow(child->GetName()) == "Path") ++count;
  return count;
}

TEST(XpsLink, TellsWhereEachTargetLeads) {
  ISmartPtr<CPackage> package = Open(Fixture("links.xps"));
  ISmartPtr<CPage> page = FirstPage(package.Get());
  struct Case {
    const char16_t* target;
    bool internal;
    int32_t page;  // in its document
    int document;  // -1: none
    const char* name;
    const char* uri;
    // Whether the address may be offered for opening. The https and mailto rows are, in any letter
    // case; ftp and file keep a readable URI and are not offered.
    bool offered;
  };
  // The first document has three pages and the second two. "#4x" is read as 4 and gives 4 - 3 =
  // page 1 of document 1, while "#5" lies past the end and gives neither page nor document. An
  // unknown name is still reported as the name.
  const Case cases[] = {
      {u"https://example.org/", false, -1, -1, "<null>", "https://example.org/", true},
      {u"MAILTO:a@example.org", false, -1, -1, "<null>", "MAILTO:a@example.org", true},
      {u"ftp://example.org/x", false, -1, -1, "<null>", "ftp://example.org/x", false},
      {u"file:///etc/passwd#chapter2", false, -1, -1, "<null>", "file:///etc/passwd#chapter2", false},
      {u"../FixedDoc.fdoc#intro", true, 1, 0, "intro", "<null>", false},
      {u"../FixedDoc.fdoc#chapter2", true, 2, 0, "chapter2", "<null>", false},
      {u"../../2/FixedDoc.fdoc#Kapitel_\u00dc", true, 1, 1, "Kapitel_\u00dc", "<null>", false},
      // Digits count pages of the whole sequence from 0: page 3 is the second document's first.
      {u"../FixedDoc.fdoc#3", true, 0, 1, "<null>", "<null>", false},
      {u"../FixedDoc.fdoc#5", true, -1, -1, "<null>", "<null>", false},
      {u"../FixedDoc.fdoc#4x", true, 1, 1, "<null>", "<null>", false},
      {u"../FixedDoc.fdoc#", true, -1, -1, "<null>", "<null>", false},
      {u"../FixedDoc.fdoc#nowhere", true, -1, -1, "nowhere", "<null>", false},
      {u"", false, -1, -1, "<null>", "<null>", false},
  };
  // A name declared again on an earlier page still leads to the later one.
  package->OpenDocumentSequence()->GetAt(0)->AddLinkTarget(u"chapter2", 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.target));
    auto link = MakeRef<CLink>(page.Get(), tq_rect(1, 2, 3, 4), WString(c.target));
    EXPECT_EQ(link->GetType(), 37);
    EXPECT_EQ(link->IsInternal(), c.internal);
    EXPECT_EQ(link->GetTargetPage(), c.page);
    ISmartPtr<CDocument> document = link->GetTargetDocument();
    // Documents are compared by identity: the link must return the very object the sequence holds,
    // not an equal one. A row with page -1 expects null.
    EXPECT_EQ(document.Get(),
              c.document < 0 ? nullptr : package->OpenDocumentSequence()->GetAt(c.document).Get());
    EXPECT_EQ(Narrow(link->GetTargetName().Get()), c.name);
    EXPECT_EQ(Narrow(link->GetURI().Get()), c.uri);
    EXPECT_EQ(link->IsOfferedUri(), c.offered);
    // Depends on the link being internal, not on its leading anywhere: "#5" and "#nowhere" give an
    // object too, although their page is -1.
    EXPECT_EQ(link->GetTargetOfKind(true) != nullptr, c.internal);
  }
}

TEST(XpsLinks, CollectsLinksInPageUnitsAndHitTestsTheLastDrawnFirst) {
  ISmartPtr<CPackage> package = Open(Fixture("links.xps"));
  ISmartPtr<CPage> page = FirstPage(package.Get());
  CLinks* links = page->GetLinks();
  ASSERT_EQ(links->GetCount(), 10u);
  // The index equal to the count is the first invalid one.
  EXPECT_EQ(ErrorOf([&] { links->GetAt(10); }), ErrorOutOfRange);
  // The link inside the Canvas that scales by 2 and moves by (10, 20).
  EXPECT_EQ(links->GetAt(3)->GetRect(), tq_rect(110, 320, 100, 40));
  // The Glyphs run that also has a Name is a link, and no named target.
  EXPECT_EQ(Narrow(links->GetAt(9)->GetTarget().c_str()), "../FixedDoc.fdoc#chapter2");
  EXPECT_FALSE(package->OpenDocumentSequence()->GetAt(0)->GetNamedDests()->Contains(u"run"));

  struct Case {
    tq_point point;
    std::vector<std::string> order;  // the links found one below the other
  };
  // The first link ends at 296,136. A miss by 0.0005 still hits and one by 0.01 does not, so the
  // test allows a small tolerance around the edges. At 500,180 two links overlap and both must
  // come out, topmost first.
  const Case cases[] = {
      {{500, 180}, {"../FixedDoc.fdoc#99", "../FixedDoc.fdoc#3"}},
      {{96, 96}, {"https://example.org/a?b=1&c=2"}},  // a corner, edges included
      {{296.0005, 136.0005}, {"https://example.org/a?b=1&c=2"}},
      {{296.01, 136}, {}},
      {{700, 700}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
    std::vector<std::string> found;
    // Passing the previous hit asks for the next link below it, and null ends the walk. The order
    // of the results is therefore the reverse of the drawing order.
    for (ISmartPtr<CLink> link = links->FindAt(c.point, nullptr); link;
         link = links->FindAt(c.point, link.Get()))
      found.push_back(Narrow(link->GetTarget().c_str()));
    EXPECT_EQ(found, c.order);
  }
  // A link that is not part of the list gives null as the starting point, even though its
  // rectangle covers the spot; the search does not start over from the top.
  auto stranger = MakeRef<CLink>(page.Get(), tq_rect(0, 0, 1000, 1000), WString(u"x"));
  EXPECT_EQ(links->FindAt({500, 180}, stranger.Get()), nullptr);
}

TEST(XpsLinks, RemovingKeepsVisiblePathsAndDropsInvisibleOnes) {
  ISmartPtr<CPackage> package = Open(Fixture("links.xps"));
  ISmartPtr<CPage> page = FirstPage(package.Get());
  CLinks* links = page->GetLinks();
  // Baseline for the counts that follow. Index 0 is removed twice below, because the second link
  // moves up once the first is gone.
  const uint32_t paths = PathCount(page.Get());
  EXPECT_EQ(ErrorOf([&] { links->RemoveAt(links->GetCount()); }), ErrorOutOfRange);
  // A filled Path loses only its link.
  links->RemoveAt(0);
  EXPECT_EQ(PathCount(page.Get()), paths);
  // The mailto Path fills with alpha 0: it goes with its link.
  links->RemoveAt(0);
  EXPECT_EQ(PathCount(page.Get()), paths - 1);
  CLink* added = links->AddLink(u"https://example.org/added", tq_rect(10.5, 20.25, 30, 40));
  // Back to the baseline: the new Path takes the place of the invisible one in the count.
  EXPECT_EQ(PathCount(page.Get()), paths);
  XML::Node* last = page->GetMarkup()->GetLastChild();
  // The rectangle is written as its four corners, 10.5 + 30 = 40.5 and 20.25 + 40 = 60.25, and
  // closed.
  EXPECT_EQ(Narrow(last->GetAttribute(u"Data")), "M 10.5,20.25 L 10.5,60.25 L 40.5,60.25 L 40.5,20.25 Z");
  // Alpha 0 makes the area invisible. It is also the reason why removing this link later takes the
  // whole Path with it.
  EXPECT_EQ(Narrow(last->GetAttribute(u"Fill")), "#00000000");
  // Hit testing must see the new link at once, without the list being rebuilt by the caller.
  EXPECT_EQ(links->FindAt({20, 30}, nullptr).Get(), added);
  std::vector<std::string> now = LinkTargets(page.Get());
  // Ten links, less two removed, plus one added.
  ASSERT_EQ(now.size(), 9u);
  EXPECT_EQ(now.front(), "../FixedDoc.fdoc#chapter2");
  EXPECT_EQ(now.back(), "https://example.org/added");
  links->RemoveAt(links->GetCount() - 1);
  EXPECT_EQ(PathCount(page.Get()), paths - 1);
  EXPECT_EQ(LinkTargets(page.Get()).size(), 8u);

  // Links to pages and to named targets are written relative to the page.
  ISmartPtr<CDocument> second = package->OpenDocumentSequence()->GetAt(1);
  EXPECT_EQ(Narrow(links->AddLinkToPageIndex(4, nullptr, tq_rect(0, 0, 5, 5))->GetTarget().c_str()),
            "../FixedDoc.fdoc#4");
  // Both kinds of target depend on the document: the name is declared in the second one, so the
  // path climbs out of the first document's folder, and the resulting page 1 is counted within the
  // second.
  CLink* named = links->AddLinkToPage(u"Kapitel_\u00dc", tq_rect(0, 0, 5, 5), second.Get());
  EXPECT_EQ(Narrow(named->GetTarget().c_str()), "../../2/FixedDoc.fdoc#Kapitel_\u00dc");
  EXPECT_EQ(named->GetTargetPage(), 1);
  // A name that cannot be found is refused when the link is made, whereas a link read from markup
  // may carry one and merely leads nowhere.
  EXPECT_EQ(ErrorOf([&] { links->AddLinkToPage(u"missing", tq_rect(0, 0, 5, 5), nullptr); }),
            ErrorInvalidParam);
}

TEST(XpsNamedDests, ListFindPlaceAddAndRemoveTargets) {
  ISmartPtr<CPackage> package = Open(Fixture("links.xps"));
  ISmartPtr<CDocument> first = package->OpenDocumentSequence()->GetAt(0);
  ISmartPtr<CDocument> second = package->OpenDocumentSequence()->GetAt(1);
  CNamedDests* dests = first->GetNamedDests();
  ASSERT_EQ(dests->GetCount(), 2u);
  // The order is not that of the pages: chapter2 on page 2 comes before intro on page 1.
  EXPECT_EQ(Narrow(dests->GetName(0).Get()), "chapter2");
  EXPECT_EQ(ErrorOf([&] { dests->GetName(2); }), ErrorOutOfRange);
  EXPECT_EQ(dests->GetPageIndex(u"intro"), 1);
  // Names are case-sensitive, and an unknown name raises an error here; CDocument::FindLinkTarget
  // answers -1 instead.
  EXPECT_EQ(ErrorOf([&] { dests->GetPageIndex(u"Intro"); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { dests->GetPageIndex(nullptr); }), ErrorInvalidParam);
  // Positions come from the page's targets, transformed like the page draws them.
  tq_point point;
  // Returns the page index within the document and fills in the point.
  EXPECT_EQ(second->GetNamedDests()->GetDestination(u"Kapitel_\u00dc", point), 1);
  EXPECT_EQ(point.x, 250);
  EXPECT_EQ(point.y, 360);
  EXPECT_EQ(dests->GetDestination(u"chapter2", point), 2);
  EXPECT_EQ(point.x, 100);
  EXPECT_EQ(point.y, 500);

  // A name already taken is refused, and so is page 3, since the document's pages run from 0 to 2.
  EXPECT_EQ(ErrorOf([&] { dests->AddDestination(u"intro", 0, {1, 2}); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { dests->AddDestination(u"late", 3, {1, 2}); }), ErrorInvalidParam);
  // Takes "intro1" on purpose, so that the search for a free name below has to pass both intro and
  // intro1 and settles on intro2.
  dests->AddDestination(u"intro1", 0, {30, 40});
  WString name = u"intro";
  // The result tells whether the name had to change, and the new one is written back into the
  // argument. For "fresh", which is free, it is false.
  EXPECT_TRUE(dests->AddUniqueDestination(name, 2));
  EXPECT_EQ(Narrow(name.c_str()), "intro2");
  EXPECT_EQ(first->FindLinkTarget(u"intro2"), 2);
  WString fresh = u"fresh";
  EXPECT_FALSE(dests->AddUniqueDestination(fresh, 0));
  tq_vector<PageTarget> targets;
  dests->GetPageTargets(0, targets);
  // Page 0 now has intro1 and fresh. Only the first was added with a point; the second reports an
  // x below -1,000,000, far outside the page, in place of a position.
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(Narrow(targets[0].name), "intro1");
  EXPECT_EQ(targets[0].x, 30);
  EXPECT_LT(targets[1].x, -1000000);
  ISmartPtr<CPage> page0 = first->GetPage(0);
  // Taken after the additions, so the count includes the Path made for intro1.
  const uint32_t paths = PathCount(page0.Get());
  // The target added at a point is an invisible Path, removed again with the name.
  dests->RemoveDestination(u"intro1");
  EXPECT_EQ(PathCount(page0.Get()), paths - 1);
  EXPECT_FALSE(dests->Contains(u"intro1"));
  EXPECT_EQ(first->FindLinkTarget(u"intro1"), -1);
  // Removing an unknown name does nothing and raises no error, unlike asking for its page.
  dests->RemoveDestination(u"never");
}

// One outline entry as the tests compare it. Depth is its place in the tree, 1 for the top level,
// and can differ from the level stored in the markup.
struct Item {
  int depth;
  std::string title;
  int32_t page;
};

// Lists the tree in document order, each parent before its children. The next sibling is asked of
// the parent, since GetNextChild takes the child to continue from. It recurses once per level, so
// it suits the shallow outlines only.
std::vector<Item> Flatten(COutlineItem* root) {
  std::vector<Item> items;
  const auto walk = [&](auto&& self, COutlineItem* parent, int depth) -> void {
    for (COutlineItem* child = parent->GetFirstChild(); child; child = parent->GetNextChild(child)) {
      items.push_back({depth, Narrow(child->GetDescription().Get()), child->GetTargetPageIndex()});
      self(self, child, depth + 1);
    }
  };
  walk(walk, root, 1);
  return items;
}

bool operator==(const Item& a, const Item& b) {
  return a.depth == b.depth && a.title == b.title && a.page == b.page;
}
// Found by gtest through the argument's namespace; without it a failed comparison would print the
// items as raw bytes.
void PrintTo(const Item& i, std::ostream* os) { *os << i.depth << " " << i.title << " " << i.page; }

// Counts from 0 and does not check for the end, so n must name an existing item. The index refers
// to the current order: after an edit the same n can give another item.
COutlineItem* Top(COutlineItem* root, int n) {
  COutlineItem* item = root->GetFirstChild();
  while (n-- > 0) item = root->GetNextChild(item);
  return item;
}

TEST(XpsOutline, ReadsLevelsAsATreeAndFindsTheItemOfAPage) {
  ISmartPtr<CPackage> package = Open(Fixture("links.xps"));
  ISmartPtr<CDocument> first = package->OpenDocumentSequence()->GetAt(0);
  // With false, an existing structure is returned and none is created; a document without one
  // gives null.
  CDocStructure* structure = first->WriteDocStructure(false);
  ASSERT_NE(structure, nullptr);
  EXPECT_EQ(Narrow(structure->GetLanguage().Get()), "de-DE");
  COutlineItem* root = structure->GetOutline(nullptr);
  ASSERT_NE(root, nullptr);
  // The outline is in German. Null accepts whatever language it has, while asking for a different
  // one raises an error.
  EXPECT_EQ(ErrorOf([&] { structure->GetOutline(u"en-US"); }), ErrorInvalidParam);
  // Levels 1, 2, 2, 1, 3, 2 and one without a level (at the top). Pages are in each document.
  const std::vector<Item> want = {{1, "Einf\u00fchrung", 1}, {2, "Teil A", 2}, {2, "Teil B", 1},
                                  {1, "Anhang", 1},          {2, "Tief", -1},  {2, "Zweite Stufe", 0},
                                  {1, "Ohne Stufe", 2}};
  // Tief has level 3 directly after a level-1 entry. The skipped level opens no empty one: Tief
  // sits at depth 2, and the level-2 entry after it becomes its sibling.
  EXPECT_EQ(Flatten(root), want);
  COutlineItem* appendix = Top(root, 1);
  // The entry leads into the second document, so its page index 1 alone does not identify the
  // page; GetTargetPage does.
  EXPECT_EQ(appendix->GetTargetPage().Get(), package->OpenDocumentSequence()->GetAt(1)->GetPage(1).Get());
  COutlineItem* deep = appendix->GetFirstChild();
  // A web address is no local target, which is why this entry has page -1 in the list above.
  EXPECT_FALSE(deep->IsLocalTarget());
  EXPECT_EQ(Narrow(deep->GetTargetUri().Get()), "https://example.org/deep");
  EXPECT_EQ(Narrow(Top(root, 0)->GetTargetName().Get()), "intro");
  EXPECT_EQ(Narrow(Top(root, 0)->GetNextChild(Top(root, 0)->GetFirstChild())->GetTargetName().Get()),
            "<null>");
  // The argument must be a child of the item asked. A grandchild is ErrorInvalidUse and null is
  // ErrorInvalidParam.
  EXPECT_EQ(ErrorOf([&] { root->GetNextChild(deep); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { root->GetNextChild(nullptr); }), ErrorInvalidParam);
  // The exact page, else the nearest one before it, the first of equals winning.
  EXPECT_EQ(Narrow(structure->FindOutlineItem(0)->GetDescription().Get()), "Zweite Stufe");
  EXPECT_EQ(Narrow(structure->FindOutlineItem(2)->GetDescription().Get()), "Teil A");
  // Nothing points to page 7, so the nearest earlier page, 2, decides. Teil A and Ohne Stufe both
  // have it, and Teil A comes first.
  EXPECT_EQ(Narrow(structure->FindOutlineItem(7)->GetDescription().Get()), "Teil A");
  EXPECT_EQ(Narrow(structure->FindOutlineItem(1)->GetDescription().Get()), "Einf\u00fchrung");
}

TEST(XpsOutline, EditsKeepTheFlatListAndSurviveASave) {
  ISmartPtr<CPackage> package = Open(Fixture("links.xps"));
  ISmartPtr<CDocument> first = package->OpenDocumentSequence()->GetAt(0);
  COutlineItem* root = first->WriteDocStructure(false)->GetOutline(nullptr);
  COutlineItem* intro = Top(root, 0);
  COutlineItem* appendix = Top(root, 1);
  // The refused edits come first and must leave the tree as it was, because the expected list
  // further down builds on the unedited outline. The root cannot be renamed or moved, and an item
  // cannot go below its own child.
  EXPECT_EQ(ErrorOf([&] { root->SetDescription(u"x"); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { intro->SetDescription(u""); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { root->MoveTo(intro, nullptr); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { intro->MoveTo(intro->GetFirstChild(), nullptr); }), ErrorInvalidUse);
  // The second argument is the item to insert before. Intro already stands right before the
  // appendix, so this move and the one before itself would change nothing, and both are refused.
  EXPECT_EQ(ErrorOf([&] { intro->MoveTo(root, appendix); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { intro->MoveTo(root, intro); }), ErrorInvalidParam);
  // RemoveChild takes direct children only; a grandchild is refused.
  EXPECT_EQ(ErrorOf([&] { root->RemoveChild(intro->GetFirstChild()); }), ErrorInvalidParam);

  // A level-1 item with two level-2 children moved under another level-1 item: levels 2, 3, 3.
  intro->MoveTo(appendix, appendix->GetFirstChild());
  intro->SetDescription(u"Vorwort");
  // Top(root, 0) is Anhang by now, since the former first item has moved below it. The new entry
  // goes in front of it.
  COutlineItem* added = root->InsertChild(u"Neu \u2013 zuerst", Top(root, 0));
  added->SetTarget(u"chapter2", first->GetPage(2).Get());
  EXPECT_EQ(Narrow(added->GetElement()->GetAttribute(u"OutlineTarget")), "../FixedDoc.fdoc#chapter2");
  // Null as the position appends the child after any others.
  COutlineItem* child = added->InsertChild(u"Unterpunkt", nullptr);
  child->SetTargetText(u"../FixedDoc.fdoc#0");
  // After the move the appendix has Vorwort, Tief and Zweite Stufe, so the third child, Zweite
  // Stufe, is the one removed.
  appendix->RemoveChild(appendix->GetNextChild(appendix->GetNextChild(appendix->GetFirstChild())));
  const std::vector<Item> want = {{1, "Neu \u2013 zuerst", 2},
                                  {2, "Unterpunkt", 0},
                                  {1, "Anhang", 1},
                                  {2, "Vorwort", 1},
                                  {3, "Teil A", 2},
                                  {3, "Teil B", 1},
                                  {2, "Tief", -1},
                                  {1, "Ohne Stufe", 2}};
  EXPECT_EQ(Flatten(root), want);

  const std::string file = Temp().File("outline.xps");
  package->SaveFile(Wide(file).c_str());
  ISmartPtr<CPackage> again = Open(file);
  CDocStructure* read = again->OpenDocumentSequence()->GetAt(0)->WriteDocStructure(false);
  ASSERT_NE(read, nullptr);
  // The same list must come back from the saved file, which shows that the edits reached the
  // markup and not just the objects in memory.
  EXPECT_EQ(Flatten(read->GetOutline(nullptr)), want);
  // The flat list holds the levels the tree was read from.
  std::vector<std::string> levels;
  for (XML::Node* e = read->GetOutline(nullptr)->GetElement()->GetFirstChild(); e; e = e->GetNextSibling())
    if (e->GetType() == XML::XmlElement) levels.push_back(Narrow(e->GetAttribute(u"OutlineLevel")));
  // Levels follow the tree after the edits: Teil A and Teil B went from 2 to 3 with their parent,
  // and Tief, read as level 3, now has 2, its real depth. The entry that had no level still has
  // none.
  EXPECT_EQ(levels, std::vector<std::string>({"1", "2", "1", "2", "3", "3", "2", "<null>"}));
  // The peer reads the edited outline with the same nesting.
  const std::string script = Temp().File("outline.js");
  FILE* js = std::fopen(script.c_str(), "w");
  ASSERT_NE(js, nullptr);
  std::fputs(
      "function walk(items, depth) { for (var i = 0; i < items.length; ++i) {"
      " print(depth + ' ' + items[i].title); if (items[i].down) walk(items[i].down, depth + 1); } }"
      " walk(new Document(scriptArgs[0]).loadOutline() || [], 1);\n",
      js);
  // The script must be closed, and so flushed to disk, before the other program reads it.
  std::fclose(js);
  const auto peer = RunProgram({"mutool", "run", script, file}, false);
  std::string mine;
  // Pages are left out, as the script prints only the depth and the title of each entry.
  for (const Item& item : want) mine += std::to_string(item.depth) + " " + item.title + "\n";
  EXPECT_EQ(peer.output, mine);
}

TEST(XpsOutline, StructureFollowsTheFormatOfItsPackage) {
  ISmartPtr<CPackage> package = Open(Fixture("links.xps"));
  ISmartPtr<CDocument> first = package->OpenDocumentSequence()->GetAt(0);
  package->SetFormat(2);
  // Read after the format was set, so the structure's root namespace has to be the one belonging
  // to format 2 even though the file was opened in the other.
  CDocStructure* structure = first->WriteDocStructure(false);
  ASSERT_NE(structure, nullptr);
  EXPECT_EQ(Narrow(structure->GetPart()->GetDocument()->GetRoot()->GetAttribute(u"xmlns")),
            Narrow(GetFormatName(NameDocumentStructure, 2)));
  const std::string file = Temp().File("open.oxps");
  package->SaveFile(Wide(file).c_str());
  ISmartPtr<CPackage> again = Open(file);
  CDocStructure* read = again->OpenDocumentSequence()->GetAt(0)->WriteDocStructure(false);
  EXPECT_EQ(again->GetFormat(), 2);
  ASSERT_NE(read, nullptr);
  // All seven entries survive the change of format, which a lookup still bound to the old
  // namespace would miss.
  EXPECT_EQ(Flatten(read->GetOutline(nullptr)).size(), 7u);
}

TEST(XpsOutline, NewStructureGetsItsPartAndAFirstLevelEntry) {
  auto package = MakeRef<CPackage>();
  CDocument* document = package->OpenDocumentSequence()->AddDocument();
  document->AppendPage();
  // Asking without permission to create gives null. The call with true then makes the part, names
  // it and gives it its content type.
  EXPECT_EQ(document->WriteDocStructure(false), nullptr);
  CDocStructure* structure = document->WriteDocStructure(true);
  ASSERT_NE(structure, nullptr);
  EXPECT_EQ(std::string(structure->GetPart()->GetName()),
            "Documents/X000/Structure/DocStructure_X002.struct");
  EXPECT_EQ(std::string(package->GetContentType(structure->GetPart()->GetName()).c_str()),
            "application/vnd.ms-package.xps-documentstructure+xml");
  // A new structure has no outline, and null does not create one. Naming a language does, and that
  // language becomes the structure's.
  EXPECT_EQ(structure->GetOutline(nullptr), nullptr);
  COutlineItem* root = structure->GetOutline(u"en-US");
  COutlineItem* item = root->InsertChild(u"Start", nullptr);
  // The name "top" is not declared as a target in this document; setting it on an entry works all
  // the same.
  item->SetTarget(u"top", document->GetPage(0).Get());
  XML::Node* outline = root->GetElement();
  EXPECT_EQ(outline->GetFirstChild(), item->GetElement());
  EXPECT_EQ(Narrow(item->GetElement()->GetAttribute(u"OutlineLevel")), "1");
  EXPECT_EQ(Narrow(structure->GetLanguage().Get()), "en-US");
}

TEST(XpsOutline, OutlineNestedAsDeepAsItIsLongIsWalkedAndReleasedWithoutRecursion) {
  ISmartPtr<CPackage> package = Open(Fixture("deep_outline.xps"));
  CDocStructure* structure = package->OpenDocumentSequence()->GetAt(0)->WriteDocStructure(false);
  ASSERT_NE(structure, nullptr);
  COutlineItem* item = structure->GetOutline(nullptr);
  uint32_t depth = 0;
  // Goes down by a loop, one child per level. A recursive walk such as Flatten would need a stack
  // frame for each of the 50,000 levels.
  while (COutlineItem* child = item->GetFirstChild()) {
    item = child;
    ++depth;
  }
  EXPECT_EQ(depth, 50000u);
  // No entry leads to page 0 or before it, so the search ends with null instead of an error.
  EXPECT_EQ(structure->FindOutlineItem(0), nullptr);
}

TEST(XpsLinks, ADamagedElementCostsItsOwnLinkAndAnEntityIsNeverLoaded) {
  ISmartPtr<CPackage> package = Open(Fixture("hostile_links.xps"));
  ISmartPtr<CDocument> document = package->OpenDocumentSequence()->GetAt(0);
  CLinks* links = document->GetPage(0)->GetLinks();
  ASSERT_EQ(links->GetCount(), 1u);
  EXPECT_EQ(Narrow(links->GetAt(0)->GetTarget().c_str()), "https://example.org/good");
  // The structure is another matter than the links: it is refused as a whole with
  // ErrorInvalidFormat.
  EXPECT_EQ(ErrorOf([&] { document->WriteDocStructure(false); }), ErrorInvalidFormat);
}

TEST(XpsViewable, CountsLabelsAndLocatesPagesOverTheSequenceOrOneDocument) {
  ISmartPtr<CPackage> package = Open(Fixture("links.xps"));
  // The create call hands over a reference. Adopt takes it without adding another, so the object
  // is released when the pointer goes.
  ISmartPtr<Viewer::IViewableDocument> whole =
      ISmartPtr<Viewer::IViewableDocument>::Adopt(package->CreateViewable());
  EXPECT_EQ(whole->GetResolution(), 96);
  // Three pages of the first document and two of the second in one sequence; slot 3 is the first
  // page of the second.
  EXPECT_EQ(whole->GetPageCount(), 5u);
  double width = 0, height = 0;
  whole->GetPageBox(3, width, height);
  EXPECT_EQ(width, 816);
  EXPECT_EQ(height, 1056);
  EXPECT_EQ(ErrorOf([&] { whole->GetPageBox(5, width, height); }), ErrorOutOfRange);
  WString label;
  whole->GetPageLabel(label, 4);
  // Labels count from 1, slots from 0.
  EXPECT_EQ(Narrow(label.c_str()), "5");
  EXPECT_EQ(ErrorOf([&] { whole->GetPageLabel(label, 5); }), ErrorOutOfRange);
  ISmartPtr<IBaseDocument> shown = ISmartPtr<IBaseDocument>::Adopt(whole->GetDocument());
  EXPECT_EQ(shown->GetType(), CPackage::kKind);
  // These links stand in as plain reference-counted objects; without a page they serve only to be
  // two different observers.
  auto viewerA = MakeRef<CLink>(nullptr, tq_rect(), WString());
  auto viewerB = MakeRef<CLink>(nullptr, tq_rect(), WString());
  ISmartPtr<IBaseDocument>::Adopt(whole->AttachObserver(viewerA.Get()));
  // One observer at a time: while the first is attached, another is refused. Attaching null
  // detaches it, after which the second is accepted.
  EXPECT_EQ(ErrorOf([&] { whole->AttachObserver(viewerB.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(whole->AttachObserver(nullptr), nullptr);
  ISmartPtr<IBaseDocument>::Adopt(whole->AttachObserver(viewerB.Get()));
  EXPECT_EQ(ErrorOf([&] { whole->CreateXpsConverter(nullptr, 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { whole->CreatePDFCombiner(nullptr, 0); }), ErrorInvalidParam);
  WString text;
  whole->GetPageText(text, 0, 0);
  EXPECT_EQ(Narrow(text.c_str()), "Go to chapter 2");
  ISmartPtr<IRefObject> regions = ISmartPtr<IRefObject>::Adopt(whole->GetTextRegions(0, 0x700));
  auto* region = dynamic_cast<Content::ITextRegion*>(regions.Get());
  ASSERT_NE(region, nullptr);
  // "Go to chapter 2" has 15 characters, and the region holds at least one rectangle for each unit
  // of its length.
  EXPECT_GE(region->GetLength(), 15u);
  EXPECT_GE(region->GetRegion()->GetCount(), region->GetLength());
  // Reading the text has loaded the page, so there is something to release. The second call finds
  // it unloaded and returns false.
  EXPECT_TRUE(whole->CompactPage(0));
  EXPECT_FALSE(package->OpenDocumentSequence()->GetAt(0)->GetPage(0)->IsLoaded());
  EXPECT_FALSE(whole->CompactPage(0));

  ISmartPtr<CDocument> second = package->OpenDocumentSequence()->GetAt(1);
  ISmartPtr<Viewer::IViewableDocument> one =
      ISmartPtr<Viewer::IViewableDocument>::Adopt(second->CreateViewable());
  EXPECT_EQ(one->GetPageCount(), 2u);
  ISmartPtr<IBaseDocument> own = ISmartPtr<IBaseDocument>::Adopt(one->GetDocument());
  // A view made from one document reports that document itself; a view of several reports the
  // package.
  EXPECT_EQ(own.Get(), static_cast<IBaseDocument*>(second.Get()));
  // A package of one document is shown as that document.
  ISmartPtr<CPackage> single = Open(Fixture("letter_oxps.oxps"));
  ISmartPtr<Viewer::IViewableDocument> only =
      ISmartPtr<Viewer::IViewableDocument>::Adopt(single->CreateViewable());
  EXPECT_EQ(ISmartPtr<IBaseDocument>::Adopt(only->GetDocument())->GetType(), CDocument::kKind);
  // Search and printing work over the same viewable pages.
  ISmartPtr<CSearchProvider> search = ISmartPtr<CSearchProvider>::Adopt(package->CreateSearchProvider());
  search->Start(u"chapter", 0, 0);
  ASSERT_TRUE(search->FindNext(nullptr));
  EXPECT_EQ(search->GetPage(), 0u);
  EXPECT_NE(ISmartPtr<CPrintProvider>::Adopt(package->CreatePrintProvider()), nullptr);
  // A package without documents has nothing to show and is refused.
  EXPECT_EQ(ErrorOf([&] { MakeRef<CPackage>()->CreateViewable(); }), ErrorInvalidParam);
}

TEST(XpsViewable, HotSpotsOfferWebAndMailLinksAndPagesButNoOtherSchemes) {
  ISmartPtr<CPackage> package = Open(Fixture("links.xps"));
  ISmartPtr<Viewer::IViewableDocument> view =
      ISmartPtr<Viewer::IViewableDocument>::Adopt(package->CreateViewable());
  // The page matrix at 96 dpi and zoom 1 maps page units one to one.
  tq_matrix matrix;
  view->GetPageMatrix(0, matrix, 0, 96, 1, 0, 0);
  tq_point corner{96, 96};
  matrix.TransformPoint(corner);
  // Confirms the one-to-one mapping first, because the hit tests below use page coordinates as
  // view coordinates.
  EXPECT_NEAR(corner.x, 96, 1e-9);
  EXPECT_NEAR(corner.y, 96, 1e-9);

  // The last argument is the hot spot found before, or null to start with the topmost one. Adopt
  // takes over the reference that the hit test returns.
  const auto spotAt = [&](double x, double y, IRefObject* previous) {
    return ISmartPtr<IRefObject>::Adopt(view->HitTestLink(x, y, 0, previous));
  };
  ISmartPtr<IRefObject> web = spotAt(150, 110, nullptr);
  auto* ext = dynamic_cast<Viewer::IHotSpotExtLink*>(web.Get());
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(Narrow(ext->GetURI()), "https://example.org/a?b=1&c=2");
  // A link that is not offered gives no hot spot at all, although the page has a link at that
  // place.
  EXPECT_EQ(spotAt(150, 620, nullptr), nullptr);  // file:
  EXPECT_EQ(spotAt(150, 740, nullptr), nullptr);  // javascript:
  EXPECT_NE(dynamic_cast<Viewer::IHotSpotExtLink*>(spotAt(150, 680, nullptr).Get()),
            nullptr);  // loopback http

  ISmartPtr<IRefObject> named = spotAt(150, 330, nullptr);
  auto* local = dynamic_cast<Viewer::IHotSpotLocalLink*>(named.Get());
  ASSERT_NE(local, nullptr);
  tq_point point;
  // The page is counted within the document that GetTarget returns, here the second, and the point
  // matches the position its named destinations give.
  EXPECT_EQ(local->GetDestination(point), 1);
  EXPECT_EQ(point.x, 250);
  EXPECT_EQ(point.y, 360);
  ISmartPtr<IBaseDocument> target = ISmartPtr<IBaseDocument>::Adopt(local->GetTarget());
  EXPECT_EQ(target.Get(), static_cast<IBaseDocument*>(package->OpenDocumentSequence()->GetAt(1).Get()));

  // Overlapping links: the later one, then the one below it.
  ISmartPtr<IRefObject> top = spotAt(500, 180, nullptr);
  auto* past = dynamic_cast<Viewer::IHotSpotLocalLink*>(top.Get());
  ASSERT_NE(past, nullptr);
  // The upper link points to page 99, which does not exist. It still takes the hit as a local
  // link, with -1 as its page, and does not let the one below through.
  EXPECT_EQ(past->GetDestination(point), -1);
  ISmartPtr<IRefObject> below = spotAt(500, 180, top.Get());
  auto* page3 = dynamic_cast<Viewer::IHotSpotLocalLink*>(below.Get());
  ASSERT_NE(page3, nullptr);
  // "#3" counts over the sequence, 3 - 3 = 0, so it is the first page of the second document.
  EXPECT_EQ(page3->GetDestination(point), 0);
  // Below the last link the search ends with null, as it does at a spot without links.
  EXPECT_EQ(spotAt(500, 180, below.Get()), nullptr);
  EXPECT_EQ(spotAt(700, 700, nullptr), nullptr);
}

}  // namespace
}  // namespace TQ::XPS
