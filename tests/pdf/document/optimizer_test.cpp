// The optimizer over documents opened from bytes: the page tree rebuilt balanced with inherited
// entries given to the pages, print preferences, scripts, stale links and outline items,
// widgets and fields, and the structure cleaners.

#include "engine/pdf/document/optimize/optimizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ {
namespace PDF {
namespace {

using Testing::ErrorOf;
namespace Bytes = ::TQ::PDF::Test;

// `count` pages below one inner node that holds MediaBox, Rotate and Resources; object 3 is
// that node, pages are 4 and on.
std::string Pages(uint32_t count, const std::string& catalogExtra = "", const std::string& pageExtra = "",
                  const std::vector<std::string>& more = {}) {
  // MakePdf numbers the objects by their position, starting at 1, so the place in this vector is
  // what the references rely on: catalog 1, root 2, inner node 3, pages from 4. Objects passed in
  // `more` follow the last page. With one page they begin at 5, which is why a caller can write
  // /Outlines 5 0 R in its catalog; with another page count that number would have to change.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count " + std::to_string(count) + " >>"};
  std::string kids;
  for (uint32_t i = 0; i < count; ++i) kids += std::to_string(4 + i) + " 0 R ";
  // The page dictionaries below have no MediaBox, Rotate or Resources of their own, so this node
  // is the one place a page can get them from. A rebuild that drops the node without copying them
  // down would lose them.
  objects.push_back("<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " + std::to_string(count) +
                    " /MediaBox [0 0 300 400] /Rotate 90 /Resources << /ProcSet [/PDF] >> >>");
  // /Thumb only has to be present so that a test can see it removed; its target does not matter.
  // `pageExtra` goes to the first page alone, which is the page the script test looks at.
  for (uint32_t i = 0; i < count; ++i)
    objects.push_back("<< /Type /Page /Parent 3 0 R /Thumb 2 0 R " + (i == 0 ? pageExtra : std::string()) +
                      " >>");
  objects.insert(objects.end(), more.begin(), more.end());
  return Testing::MakePdf(objects);
}

// Checks both the shape of the new tree and the pages themselves. The shape is read from the
// root's Kids and Count, the inherited entries from page dictionaries remembered before the
// rebuild, and the page count once more from a saved and reopened file.
TEST(Optimizer, RebuildsTheTreeBalancedAndGivesPagesWhatTheyInherited) {
  struct Case {
    uint32_t pages;
    uint32_t rootKids;
    uint32_t firstKidCount;
  };
  // Up to 15 pages hang directly below the root; from 16 on the root gets inner nodes. 16 pages
  // give 8 nodes of 2, and 130 give 8 nodes with 17 in the first, as 8 x 16 is 128 and two pages
  // are left over. A firstKidCount of 0 marks the flat case, where the kids are pages and have no
  // Count to compare.
  for (const Case& c : {Case{15, 15, 0}, Case{16, 8, 2}, Case{130, 8, 17}}) {
    SCOPED_TRACE(c.pages);
    auto dom = Bytes::Open(Pages(c.pages));
    CDocProps* props = dom->GetDocProps();
    // The pointers are copied out before the tree is changed. Reading the entries through them
    // later also shows that the rebuild edits the existing page dictionaries in place instead of
    // replacing them with new ones.
    const std::vector<IDictionary*> before(props->GetPageTree()->GetPageDictionaries().begin(),
                                           props->GetPageTree()->GetPageDictionaries().end());
    props->GetOptimizer()->OptimizePageTree(0x03);
    IDictionary* root = props->GetCatalog()->GetDictionary("Pages");
    // An assertion rather than an expectation, because the next checks index into Kids.
    ASSERT_EQ(root->GetArray("Kids")->GetCount(), c.rootKids);
    EXPECT_EQ(root->GetNumeric("Count")->GetInt(), static_cast<int32_t>(c.pages));
    if (c.firstKidCount) {
      EXPECT_EQ(root->GetArray("Kids")->GetDictionaryAt(0)->GetNumeric("Count")->GetInt(),
                static_cast<int32_t>(c.firstKidCount));
    }
    // The values can only have come from the old inner node: Rotate 90 and 400 as the fourth
    // number of its MediaBox [0 0 300 400].
    for (IDictionary* page : before) {
      EXPECT_EQ(page->GetNumeric("Rotate")->GetInt(), 90);
      EXPECT_EQ(page->GetArray("MediaBox")->GetNumericAt(3)->GetInt(), 400);
      EXPECT_TRUE(page->GetDictionary("Resources"));
      EXPECT_FALSE(page->Get("Thumb"));
    }
    // The saved file lists the same pages in the same order.
    auto reopened = Bytes::Open(Bytes::Saved(*dom));
    EXPECT_EQ(reopened->GetDocProps()->GetPageTree()->GetCount(), c.pages);
  }
}

TEST(Optimizer, PrintPreferencesGoAndAnEmptyDictionaryWithThem) {
  struct Case {
    const char* preferences;
    bool kept;
  };
  // In the first case Duplex is the only entry, so nothing is left and the dictionary itself must
  // leave the catalog. In the second HideToolbar is no print preference, so the dictionary stays
  // and loses Duplex alone.
  for (const Case& c :
       {Case{"<< /Duplex /Simplex >>", false}, Case{"<< /Duplex /Simplex /HideToolbar true >>", true}}) {
    SCOPED_TRACE(c.preferences);
    auto dom = Bytes::Open(Pages(1, std::string("/ViewerPreferences ") + c.preferences));
    dom->GetDocProps()->GetOptimizer()->CleanDocument(0x04);
    IDictionary* preferences = dom->GetDocProps()->GetCatalog()->GetDictionary("ViewerPreferences");
    EXPECT_EQ(preferences != nullptr, c.kept);
    if (preferences) EXPECT_FALSE(preferences->Get("Duplex"));
  }
}

TEST(Optimizer, ScriptsGoFromEveryChainAndTheOtherActionsStay) {
  // Scripts sit here in each place the test looks at: the open action, the name tree, an
  // annotation's action chain, the page's additional actions and an outline item. Page 4 is
  // followed by the outline root 5, its item 6 and the GoTo action 7. Action 7 names itself as its
  // /Next, so a walk along the chain has to notice actions it has already seen or it would not
  // end.
  auto dom = Bytes::Open(
      Pages(1,
            "/OpenAction << /S /JavaScript /JS (a) /Next << /S /GoTo /D [4 0 R /Fit] >> >>"
            " /Names << /JavaScript << /Names [(init) << /S /JavaScript /JS (b) >>] >> >> /Outlines 5 0 R",
            "/Annots [<< /Subtype /Link /Rect [0 0 1 1] /A << /S /URI /URI (http://a) /Next [<< /S "
            "/JavaScript /JS (c) >>"
            " << /S /Named /N /NextPage >>] >> >>] /AA << /O << /S /JavaScript /JS (d) >> >>",
            {"<< /First 6 0 R /Last 6 0 R /Count 1 >>",
             "<< /Title (t) /Parent 5 0 R /A << /S /JavaScript /JS (e) /Next 7 0 R >> >>",
             "<< /S /GoTo /D [4 0 R /Fit] /Next 7 0 R >>"}));
  CDocProps* props = dom->GetDocProps();
  props->GetOptimizer()->CleanDocument(0x01);
  IDictionary* catalog = props->GetCatalog();
  // The script was the head of the chain, so its /Next moves up and takes its place under
  // OpenAction. Dropping the whole entry would lose the GoTo.
  EXPECT_EQ(catalog->GetDictionary("OpenAction")->GetName("S")->GetValue(), "GoTo");
  IDictionary* names = catalog->GetDictionary("Names");
  // Two results pass: the Names dictionary may be gone, having held nothing but scripts, or it may
  // remain without its JavaScript entry.
  EXPECT_FALSE(names && names->Get("JavaScript"));
  IDictionary* page = props->GetPageTree()->GetPageDictionaries()[0];
  EXPECT_FALSE(page->Get("AA"));
  IDictionary* link = page->GetArray("Annots")->GetDictionaryAt(0);
  // Here the head is a URI action and stays, and /Next is an array rather than a single action.
  // The script at index 0 is taken out and the Named action moves from index 1 to 0, so the array
  // form must survive with one element.
  IArray* next = link->GetDictionary("A")->GetArray("Next");
  ASSERT_TRUE(next);
  ASSERT_EQ(next->GetCount(), 1u);
  EXPECT_EQ(next->GetDictionaryAt(0)->GetName("N")->GetValue(), "NextPage");
  // The item's script was followed by action 7, which now stands in its place in spite of the loop
  // it forms with itself.
  IDictionary* item = catalog->GetDictionary("Outlines")->GetDictionary("First");
  EXPECT_EQ(item->GetDictionary("A")->GetName("S")->GetValue(), "GoTo");
}

TEST(Optimizer, StaleLinksAndOutlineItemsGoWhileLiveOnesStay) {
  // Object 5 is a page dictionary that is no longer in the tree.
  auto dom = Bytes::Open(Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [<< /Subtype /Link /Rect [0 0 1 1] /Dest "
      "[5 0 R /Fit] >>"
      " << /Subtype /Link /Rect [0 0 1 1] /A << /S /URI /URI (http://a) >> >> << /Subtype /Link /Rect [0 0 1 "
      "1] >>"
      " << /Subtype /Link /Rect [0 0 1 1] /A << /S /GoTo /D [3 0 R /Fit] >> >>] >>",
      "<< >>",
      "<< /Type /Page /MediaBox [0 0 10 10] >>",
      "<< /First 7 0 R /Last 9 0 R /Count 3 >>",
      "<< /Title (stale leaf) /Parent 6 0 R /Next 8 0 R /Dest [5 0 R /Fit] >>",
      "<< /Title (stale parent) /Parent 6 0 R /Prev 7 0 R /Next 9 0 R /Dest [5 0 R /Fit] /First 10 0 R /Last "
      "10 0 R >>",
      "<< /Title (live) /Parent 6 0 R /Prev 8 0 R /A << /S /GoTo /D [3 0 R /Fit] >> >>",
      "<< /Title (child) /Parent 8 0 R /Dest [3 0 R /Fit] >>",
  }));
  COptimizer* optimizer = dom->GetDocProps()->GetOptimizer();
  // Links and outline items are cleaned by separate calls, and both judge a destination by whether
  // its page is still in the page tree. Object 5 is a well-formed page dictionary, so looking at
  // its /Type would not show that it is stale.
  optimizer->CleanLinks(0x03);
  optimizer->CleanOutlines(0x03);
  IDictionary* page = dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
  IArray* annots = page->GetArray("Annots");
  // Four links go in and two come out. The first leads to the lost page 5 and the third has
  // neither a destination nor an action, so both go; the URI link and the GoTo link to page 3 stay
  // in their order.
  ASSERT_EQ(annots->GetCount(), 2u);
  EXPECT_TRUE(annots->GetDictionaryAt(0)->GetDictionary("A"));
  // The GoTo link is also simplified: the /D array of its action becomes the link's own /Dest, and
  // /A is dropped. The URI link before it has no such short form and keeps its action.
  EXPECT_TRUE(annots->GetDictionaryAt(1)->GetArray("Dest"));
  EXPECT_FALSE(annots->GetDictionaryAt(1)->Get("A"));
  IDictionary* root = dom->GetDocProps()->GetCatalog()->GetDictionary("Outlines");
  // The stale leaf 7 is gone, so First moves on to item 8. That one is stale too but has a live
  // child, and removing it would take the child along; it loses only its Dest. Its Prev has to go
  // as well, since it pointed to item 7 and a first item has none.
  IDictionary* first = root->GetDictionary("First");
  EXPECT_EQ(first->GetString("Title")->GetValue(), "stale parent");
  EXPECT_FALSE(first->Get("Dest"));
  EXPECT_TRUE(first->GetDictionary("First"));
  EXPECT_FALSE(first->Get("Prev"));
  // The live item 9 follows directly, its GoTo action turned into a Dest just like the link's.
  EXPECT_TRUE(first->GetDictionary("Next")->GetArray("Dest"));
}

TEST(Optimizer, StaleNamesGoAndNamedDestinationsBecomeExplicit) {
  // "gone" leads to object 4, a page dictionary no longer in the tree.
  auto dom = Bytes::Open(Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /Dests << /live [3 0 R /FitH 700] /gone [4 0 R /Fit] >> /Outlines 5 0 "
      "R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [<< /Subtype /Link /Rect [0 0 1 1] /Dest "
      "/live >>"
      " << /Subtype /Link /Rect [0 0 1 1] /Dest /gone >>] >>",
      "<< /Type /Page /MediaBox [0 0 10 10] >>",
      "<< /First 6 0 R /Last 6 0 R /Count 1 >>",
      "<< /Title (named) /Parent 5 0 R /Dest /live >>",
  }));
  COptimizer* optimizer = dom->GetDocProps()->GetOptimizer();
  // The link to /live is given the array stored under that name, and the link to /gone is removed
  // because the name resolves to page 4, outside the tree. That leaves one annotation of two.
  optimizer->CleanLinks(0x05);
  optimizer->CleanOutlines(0x04);
  optimizer->CleanNamedDests(0x01);
  IDictionary* page = dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
  IArray* annots = page->GetArray("Annots");
  ASSERT_EQ(annots->GetCount(), 1u);
  IArray* explicitDest = annots->GetDictionaryAt(0)->GetArray("Dest");
  ASSERT_TRUE(explicitDest);
  // The first element must lead to the very page dictionary of the tree, not to a copy of it. The
  // rest of [3 0 R /FitH 700] is taken over unchanged, which the fit name shows.
  EXPECT_EQ(explicitDest->GetDictionaryAt(0), page);
  EXPECT_EQ(explicitDest->GetNameAt(1)->GetValue(), "FitH");
  IDictionary* item = dom->GetDocProps()->GetCatalog()->GetDictionary("Outlines")->GetDictionary("First");
  EXPECT_TRUE(item->GetArray("Dest"));
  // The saved file names only the destination that still leads somewhere.
  auto reopened = Bytes::Open(Bytes::Saved(*dom));
  // /live stays listed although the link and the outline item no longer use the name: a name is
  // dropped for leading nowhere, not for being unused within the document.
  IDictionary* dests = reopened->GetDocProps()->GetCatalog()->GetDictionary("Dests");
  ASSERT_TRUE(dests);
  EXPECT_TRUE(dests->Get("live"));
  EXPECT_FALSE(dests->Get("gone"));
}

TEST(Optimizer, WidgetsAreRepairedAndSingleWidgetFieldsMerged) {
  // Three fields with one widget each, plus one widget without a field. Field 4 is the plain case,
  // whose widget 5 lacks /P. Widget 7 of field 6 and widget 9 of field 8 have rectangles of no
  // area, at the origin and away from it. Widget 9 is moreover missing from the page's Annots, so
  // it can be reached only through its field.
  auto dom = Bytes::Open(Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 6 0 R 8 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [5 0 R 7 0 R << /Subtype /Widget /T "
      "(orphan) /Rect [0 0 5 5] >>] >>",
      "<< /FT /Tx /T (name) /V (kept value) /Kids [5 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [1 2 30 20] >>",
      "<< /FT /Tx /T (hidden) /V (secret) /Kids [7 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /P 3 0 R /Rect [0 0 0 0] >>",
      "<< /FT /Tx /T (empty) /Kids [9 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /P 3 0 R /Rect [5 5 5 5] >>",
  }));
  dom->GetDocProps()->GetOptimizer()->CleanFormFields(0x03);
  IDictionary* page = dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
  IArray* annots = page->GetArray("Annots");
  // Widget 7 goes for its empty rectangle and the inline widget because no entry of the form's
  // Fields leads to it, its own /T notwithstanding. Widget 5 alone remains.
  ASSERT_EQ(annots->GetCount(), 1u);
  // Field and widget are now one dictionary: /T came from field 4, the 30 from the widget's Rect
  // [1 2 30 20]. Kids must be gone, or the field would still claim a separate widget. /P was
  // missing before and now leads to the page.
  IDictionary* merged = annots->GetDictionaryAt(0);
  EXPECT_EQ(merged->GetString("T")->GetValue(), "name");
  EXPECT_EQ(merged->GetArray("Rect")->GetNumericAt(2)->GetInt(), 30);
  EXPECT_FALSE(merged->Get("Kids"));
  EXPECT_EQ(merged->GetDictionary("P"), page);
  // The field whose only widget was empty keeps its value; one without a value goes.
  IArray* fields = dom->GetDocProps()->GetCatalog()->GetDictionary("AcroForm")->GetArray("Fields");
  // Of the fields 4, 6 and 8 the last is removed. Losing a widget must not cost the user's data,
  // so "hidden" stays with its value even though nothing shows it any more.
  ASSERT_EQ(fields->GetCount(), 2u);
  EXPECT_EQ(fields->GetDictionaryAt(1)->GetString("V")->GetValue(), "secret");
  // Flags that are not implemented are refused with an error instead of being passed over, so a
  // caller cannot take the cleaning for done.
  EXPECT_EQ(ErrorOf([&] { dom->GetDocProps()->GetOptimizer()->CleanFormFields(0x04); }), ErrorNotImplemented);
  EXPECT_EQ(ErrorOf([&] { dom->GetDocProps()->GetOptimizer()->CleanDocument(0x10); }), ErrorNotImplemented);
}

TEST(Optimizer, StructureIsRemovedOrPrunedKeepingIdentifiers) {
  // Element 6 belongs to page 3, which is in the tree, and element 7 to page 4, which is not;
  // element 8 has no page and holds only 7. The bytes are kept in a string and opened once per
  // block, because pruning and removal each need the untouched document.
  const std::string file = Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /MarkInfo << /Marked true >> /StructTreeRoot 5 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /StructParents 0 /PieceInfo << >>"
      " /Resources << /XObject << /X 9 0 R >> >> /Annots [<< /Subtype /Square /Rect [0 0 1 1] /StructParent "
      "1 >>] >>",
      "<< /Type /Page /MediaBox [0 0 10 10] >>",
      "<< /Type /StructTreeRoot /K [6 0 R 7 0 R 8 0 R] /ParentTree << /Nums [0 [6 0 R 7 0 R 6 0 R]] >> >>",
      "<< /Type /StructElem /S /P /Pg 3 0 R /K 0 >>",
      "<< /Type /StructElem /S /P /Pg 4 0 R /K 1 >>",
      "<< /Type /StructElem /S /P /K [7 0 R] >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /StructParents 2 /PieceInfo << >> /Length 0 "
      ">>\nstream\n\nendstream",
  });
  {
    auto dom = Bytes::Open(file);
    COptimizer* optimizer = dom->GetDocProps()->GetOptimizer();
    optimizer->CleanStructure(0x02);
    IDictionary* root = dom->GetDocProps()->GetCatalog()->GetDictionary("StructTreeRoot");
    IArray* kids = root->GetArray("K");
    // Element 7 is pruned both from the root and from the kids of 8, which leaves 6 and 8 below
    // the root.
    ASSERT_EQ(kids->GetCount(), 2u);
    EXPECT_FALSE(kids->GetDictionaryAt(1)->Get("K"));  // kept without its kids
    // Nums alternates keys and values, so index 1 is the array stored for key 0. Marked content
    // finds its element by its position in that array. The slot of the pruned element must
    // therefore become null: taking it out would move the element for identifier 2 to position 1.
    IArray* slots = root->GetDictionary("ParentTree")->GetArray("Nums")->GetArrayAt(1);
    ASSERT_EQ(slots->GetCount(), 3u);
    EXPECT_TRUE(slots->GetDictionaryAt(0));
    EXPECT_EQ(slots->GetAt(1)->GetType(), ObjectNull);
    EXPECT_TRUE(slots->GetDictionaryAt(2));
    // Private application data is cleaned from the page and also from the form XObject it reaches
    // through its Resources.
    optimizer->CleanDocument(0x08);
    IDictionary* page = dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
    EXPECT_FALSE(page->Get("PieceInfo"));
    EXPECT_FALSE(
        page->GetDictionary("Resources")->GetDictionary("XObject")->GetStream("X")->Get("PieceInfo"));
  }
  {
    auto dom = Bytes::Open(file);
    dom->GetDocProps()->GetOptimizer()->CleanStructure(0x03);
    IDictionary* catalog = dom->GetDocProps()->GetCatalog();
    // With the tree gone the catalog may no longer claim to be marked. The keys pointing into the
    // parent tree must disappear too, from the page, its annotation and the form it uses, since
    // there is nothing left for them to index.
    EXPECT_FALSE(catalog->Get("StructTreeRoot") || catalog->Get("MarkInfo"));
    IDictionary* page = dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
    EXPECT_FALSE(page->Get("StructParents"));
    EXPECT_FALSE(page->GetArray("Annots")->GetDictionaryAt(0)->Get("StructParent"));
    EXPECT_FALSE(
        page->GetDictionary("Resources")->GetDictionary("XObject")->GetStream("X")->Get("StructParents"));
  }
}

TEST(Optimizer, HostileTreesEnd) {
  // An element holding itself, a parent tree of a million null slots, a self-holding Kids array.
  std::string nulls;
  // About five megabytes of null slots in object 5. The parent tree lists that object twice and
  // the object lists itself, so a walk that does not remember visited nodes would go through the
  // million slots again and again.
  for (int i = 0; i < 1000000; ++i) nulls += "null ";
  // Element 4 holds itself twice, which would double the work at each level of an unguarded
  // recursion. Outline item 7 is its own next sibling, has the outline root as its first child and
  // leads to a page outside the tree, so it is both stale and looped.
  auto dom = Bytes::Open(Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot << /K 4 0 R /ParentTree << /Kids [5 0 R 5 0 R] >> >> "
      "/Outlines 6 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
      "<< /Type /StructElem /S /P /P 4 0 R /K [4 0 R 4 0 R] >>",
      "<< /Nums [0 [" + nulls + "]] /Kids [5 0 R] >>",
      "<< /First 7 0 R >>",
      "<< /Title (loop) /Parent 6 0 R /Next 7 0 R /First 6 0 R /Dest [8 0 R /Fit] >>",
      "<< /Type /Page /MediaBox [0 0 1 1] >>",
  }));
  COptimizer* optimizer = dom->GetDocProps()->GetOptimizer();
  // An error code of 0 means the call came back without throwing, which is the point here; what is
  // left of the trees is not examined. The calls share one document, so each later one also meets
  // what the earlier ones made of it.
  EXPECT_EQ(ErrorOf([&] { optimizer->CleanStructure(0x02); }), 0);
  EXPECT_EQ(ErrorOf([&] { optimizer->CleanOutlines(0x07); }), 0);
  EXPECT_EQ(ErrorOf([&] { optimizer->CleanDocument(0x0F); }), 0);
  EXPECT_EQ(ErrorOf([&] { optimizer->OptimizePageTree(0x03); }), 0);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
