// Document parts and part documents: the part tree's rules on pages and children, a part opened
// as a document and combined into a new file (drawn and read by poppler against the file's own
// pages), and damaged trees that loop or overlap.

#include "engine/pdf/document/parts/doc_parts.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/parts/part_document.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ::PDF {
namespace {

using Testing::ErrorOf;
using Testing::RunProgram;

// The script runs once per test process: both statics are built on the first call, and later calls
// get the same path back. A failed script is recorded with ADD_FAILURE, which is not fatal,
// because a function that returns a value cannot use ASSERT. The failure therefore shows in
// whichever test called first.
const std::string& PartFixtures() {
  static Testing::CTempFolder folder("part-fixtures");
  static const std::string dir = [] {
    const auto made = RunProgram({"python3", TQ_PART_FIXTURES_SCRIPT, folder.Path()});
    if (made.status != 0) ADD_FAILURE() << made.output;
    return folder.Path();
  }();
  return dir;
}

std::string PartFixture(const char* name) { return PartFixtures() + "/" + name; }

// Object numbers follow the position in the list: 1 is the catalog, 2 the page root, and the pages
// start at 3. For two pages "Kids" reads "3 0 R 4 0 R", so another object may only be added after
// the pages unless the 3 + i is changed too.
std::string PagesPdf(int count) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int i = 0; i < count; ++i) kids += std::to_string(3 + i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  for (int i = 0; i < count; ++i)
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
  return Testing::MakePdf(objects);
}

// An in-memory document without parts to begin with. The order of the fields matters: props is
// read out of dom in the initializer list, so dom must be declared first, and props is valid only
// as long as dom lives.
struct PartDom {
  explicit PartDom(int pages) : dom(Test::Open(PagesPdf(pages))), props(dom->GetDocProps()) {}
  // The index is not checked here, so it must be below the page count.
  IDictionary* PageDict(uint32_t index) { return props->GetPageTree()->GetPageDictionaries()[index]; }
  ISmartPtr<IPageEx> Page(uint32_t index) { return props->GetPageTree()->GetPage(index); }
  // The pages that carry "DPart", as indexes.
  std::vector<uint32_t> Marked() {
    std::vector<uint32_t> marked;
    for (uint32_t i = 0; i < props->GetPageTree()->GetCount(); ++i)
      if (PageDict(i)->Get("DPart")) marked.push_back(i);
    return marked;
  }
  // Both true flags ask for creation, so the first call builds the part root and its root node,
  // and later calls find them again.
  ISmartPtr<CDocPart> Root() { return props->GetDocParts(true)->GetRootNode(true); }
  std::unique_ptr<CDom> dom;
  CDocProps* props;
};

void SetTitle(CDocPart* part, const std::string& title) {
  const WString wide = Utf8ToWide(AString(title.c_str()));
  part->GetMetadata(true)->SetText(u"Title", wide.c_str(), false);
}

// Asking for metadata with false keeps the lookup from creating any. A part without metadata and
// one without a title both give an empty string.
std::string Title(CDocPart* part) {
  ISmartPtr<IRawProps> metadata = part->GetMetadata(false);
  if (!metadata) return {};
  ISmartPtr<IStr> text = metadata->GetText(u"Title");
  return text ? std::string(WideToUtf8(WString(text->GetText())).c_str()) : std::string();
}

// The lookups with false come first on purpose: they show that nothing exists until a call with
// true creates it.
TEST(DocParts, TheRootAndTheNodeNames) {
  PartDom doc(4);
  EXPECT_EQ(doc.props->GetDocParts(false), nullptr);
  CDocParts* parts = doc.props->GetDocParts(true);
  // -1 means that no record level is set.
  EXPECT_EQ(parts->GetRecordLevel(), -1);
  EXPECT_FALSE(parts->GetRootNode(false));
  ISmartPtr<CDocPart> root = parts->GetRootNode(true);
  // The root's "Parent" entry points to the part root dictionary, which is not itself a part. That
  // is why GetParent gives null although the entry is there, and why the level counts from 0 here.
  EXPECT_EQ(root->GetDictionary()->GetDictionary("Parent"), parts->GetDictionary());
  EXPECT_FALSE(root->GetParent());
  EXPECT_EQ(root->GetLevel(), 0u);
  // Naming level 3 in a missing list fills levels 0 to 2 with empty names, so the array holds four
  // entries. Reading level 4, past the end, gives null and not an error.
  parts->SetNodeName(3, u"Chapter");
  ASSERT_NE(parts->GetDictionary()->GetArray("NodeNameList"), nullptr);
  EXPECT_EQ(parts->GetDictionary()->GetArray("NodeNameList")->GetCount(), 4u);
  EXPECT_EQ(GetRefStringText(parts->GetNodeName(0).Get()), u"");
  EXPECT_EQ(GetRefStringText(parts->GetNodeName(3).Get()), u"Chapter");
  EXPECT_FALSE(parts->GetNodeName(4));
  ISmartPtr<CDocPart> grandchild = root->AddChild()->AddChild();
  EXPECT_EQ(grandchild->GetLevel(), 2u);
  // Comparing pointers is enough because walking up through the parents gives back the same object
  // for the same part.
  EXPECT_EQ(grandchild->GetParent()->GetParent().Get(), root.Get());
}

// Children are stored in sub-arrays of at most 64 inside "DParts", while callers count them in one
// sequence. The vector of expected titles gets the same insertions as the tree, so each child can
// be compared by its position.
TEST(DocParts, ChildrenStayInDocumentOrderPastOneSubArray) {
  PartDom doc(1);
  ISmartPtr<CDocPart> root = doc.Root();
  // Appended, then inserted in the middle of a full sub-array and at the front.
  std::vector<std::string> expected;
  // 70 children are enough to need a second sub-array: 64 fill the first and the other 6 go into
  // the next.
  for (int i = 0; i < 70; ++i) {
    SetTitle(root->AddChild().Get(), "c" + std::to_string(i));
    expected.push_back("c" + std::to_string(i));
  }
  // This pointer is read again after the insertions below, so they have to keep the same outer
  // array. It is not used once the children are removed.
  IArray* parts = root->GetDictionary()->GetArray("DParts");
  ASSERT_EQ(parts->GetCount(), 2u);
  EXPECT_EQ(parts->GetArrayAt(0)->GetCount(), 64u);
  // Position 10 lies in the first sub-array, which is already full, so room has to be made without
  // going over 64 or changing the order.
  SetTitle(root->InsertChild(10).Get(), "mid");
  expected.insert(expected.begin() + 10, "mid");
  SetTitle(root->InsertChild(0).Get(), "front");
  expected.insert(expected.begin(), "front");
  SetTitle(root->InsertChild(66).Get(), "late");
  expected.insert(expected.begin() + 66, "late");
  ASSERT_EQ(root->GetChildCount(), expected.size());
  for (uint32_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Title(root->GetChild(i).Get()), expected[i]) << i;
  for (uint32_t i = 0; i < parts->GetCount(); ++i) EXPECT_LE(parts->GetArrayAt(i)->GetCount(), 64u);
  // There are now 73 children, at positions 0 to 72. Reading position 73 is refused, and so is
  // inserting at 74, which would leave a gap.
  EXPECT_EQ(ErrorOf([&] { root->GetChild(static_cast<uint32_t>(expected.size())); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { root->InsertChild(static_cast<uint32_t>(expected.size()) + 1); }), ErrorOutOfRange);
  root->RemoveChild(0);
  EXPECT_EQ(Title(root->GetChild(0).Get()), "c0");
  // With the last child gone the "DParts" entry itself is removed, not left behind as an empty
  // array.
  root->RemoveAllChildren();
  EXPECT_EQ(root->GetChildCount(), 0u);
  EXPECT_EQ(root->GetDictionary()->Get("DParts"), nullptr);
}

// A part's range is kept in two places, in the part and as a "DPart" entry on each page it covers.
// Marked reads the pages' side, so each step checks that the marks follow the range.
TEST(DocParts, PageRangesMarkTheirPagesAndNeverTakeAnotherPartsPage) {
  PartDom doc(10);
  ISmartPtr<CDocPart> root = doc.Root();
  ISmartPtr<CDocPart> a = root->AddChild();
  ISmartPtr<CDocPart> b = root->AddChild();
  a->SetStart(doc.Page(2).Get());
  a->SetEnd(doc.Page(5).Get());
  EXPECT_EQ(doc.Marked(), (std::vector<uint32_t>{2, 3, 4, 5}));
  // Page 4 is neither the start nor the end of the range, so the owner is found through the page's
  // own mark.
  ISmartPtr<CDocPart> owner = ISmartPtr<CDocPart>::Adopt(doc.Page(4)->GetDocPart());
  EXPECT_EQ(owner.Get(), a.Get());
  // The end has to be cleared before the start; the other order is one of the refused cases below.
  // A start left alone marks just its own page.
  a->SetEnd(nullptr);
  EXPECT_EQ(doc.Marked(), (std::vector<uint32_t>{2}));
  a->SetStart(nullptr);
  EXPECT_EQ(doc.Marked(), (std::vector<uint32_t>{}));

  struct Case {
    const char* what;
    std::function<void()> call;
    EngineErrorCode error;
  };
  // This sets the layout for the refusals: a holds pages 2 to 5, b holds 7 and 8, and pages 0, 1,
  // 6 and 9 are free.
  a->SetStart(doc.Page(2).Get());
  a->SetEnd(doc.Page(5).Get());
  b->SetStart(doc.Page(7).Get());
  b->SetEnd(doc.Page(8).Get());
  // Free pages are used where a rule other than ownership is meant: page 6 belongs to no one, so
  // it is refused as a start for a only because it lies after the end at 5. The last case leaves
  // an additional empty child under the root, which marks no page.
  const Case cases[] = {
      {"an end on another part's page", [&] { a->SetEnd(doc.Page(7).Get()); }, ErrorInvalidParam},
      {"a start that reaches back over another part's page", [&] { b->SetStart(doc.Page(4).Get()); },
       ErrorInvalidParam},
      {"a start after the end", [&] { a->SetStart(doc.Page(6).Get()); }, ErrorInvalidParam},
      {"a start on another part's page", [&] { b->SetStart(doc.Page(3).Get()); }, ErrorInvalidParam},
      {"removing the start while an end is set", [&] { a->SetStart(nullptr); }, ErrorInvalidUse},
      {"children below a part with pages", [&] { a->AddChild(); }, ErrorInvalidUse},
      {"pages for a part with children", [&] { root->SetStart(doc.Page(0).Get()); }, ErrorInvalidUse},
      {"an end before any start", [&] { root->AddChild()->SetEnd(doc.Page(0).Get()); }, ErrorInvalidUse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A refused call must change no marks. This also keeps the cases independent, since each one
    // starts from the same layout.
    const std::vector<uint32_t> before = doc.Marked();
    EXPECT_EQ(ErrorOf(c.call), c.error);
    EXPECT_EQ(doc.Marked(), before);
  }
  // A start moved forward gives back the pages before it; moved back it takes the pages again.
  a->SetStart(doc.Page(4).Get());
  // Pages 2 and 3 are free again, while b's pages 7 and 8 are untouched.
  EXPECT_EQ(doc.Marked(), (std::vector<uint32_t>{4, 5, 7, 8}));
  a->SetStart(doc.Page(1).Get());
  EXPECT_EQ(doc.Marked(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 7, 8}));
  // A part of one page.
  ISmartPtr<CDocPart> single = root->AddChild();
  // Start and end may be the same page, which gives a range of one.
  single->SetStart(doc.Page(9).Get());
  single->SetEnd(doc.Page(9).Get());
  // Removing a child clears its pages.
  root->RemoveChild(0);
  // Child 0 is a, so pages 1 to 5 lose their marks. Pages 7 and 8 of b and page 9 of the
  // single-page part remain.
  EXPECT_EQ(doc.Marked(), (std::vector<uint32_t>{7, 8, 9}));
}

TEST(DocParts, GoToDpActionsNameTheirPart) {
  PartDom doc(2);
  ISmartPtr<CDocPart> part = doc.Root()->AddChild();
  ISmartPtr<IPDFAction> action = ISmartPtr<IPDFAction>::Adopt(doc.props->SetOpenAction(ActionGoToDp));
  auto* goTo = dynamic_cast<IActionGoToDocPart*>(action.Get());
  ASSERT_NE(goTo, nullptr);
  // A new action names no part yet, and null cannot be used to clear the target either.
  EXPECT_FALSE(goTo->GetDocPart());
  EXPECT_EQ(ErrorOf([&] { goTo->SetDocPart(nullptr); }), ErrorInvalidParam);
  goTo->SetDocPart(static_cast<IDocPart*>(part.Get()));
  EXPECT_EQ(dynamic_cast<CDocPart*>(goTo->GetDocPart().Get()), part.Get());
}

// A document opened from a file, and its part at a path of child positions.
struct OpenedParts {
  explicit OpenedParts(const std::string& path) : doc(CDoc::CreateNew()) {
    const WString wide = Utf8ToWide(AString(path.c_str()));
    doc->OpenFile(wide.c_str(), 0);
  }
  // Walks down from the root one position at a time: {2, 1} is the second child of the root's
  // third child, and an empty path is the root itself. Nothing is created, so the file must
  // already have a part tree.
  ISmartPtr<CDocPart> Part(std::initializer_list<uint32_t> path) {
    ISmartPtr<CDocPart> part = doc->GetDom().GetDocProps()->GetDocParts(false)->GetRootNode(false);
    for (uint32_t index : path) part = part->GetChild(index);
    return part;
  }
  // The page indexes are copied out, since the part document is released when this returns.
  std::vector<uint32_t> PagesOf(std::initializer_list<uint32_t> path) {
    ISmartPtr<CPartDocument> opened = Part(path)->CreatePartDocument(doc.Get());
    return std::vector<uint32_t>(opened->GetPages().begin(), opened->GetPages().end());
  }
  ISmartPtr<CDoc> doc;
};

// Both ends are included: Range(2, 4) gives 2, 3, 4.
std::vector<uint32_t> Range(uint32_t first, uint32_t last) {
  std::vector<uint32_t> pages;
  for (uint32_t p = first; p <= last; ++p) pages.push_back(p);
  return pages;
}

TEST(PartDocuments, PagesAreCollectedInDocumentOrder) {
  OpenedParts file(PartFixture("parts40.pdf"));
  // Page indexes count from 0 over the whole file, so the root of this 40-page file covers 0 to
  // 39.
  EXPECT_EQ(file.PagesOf({}), Range(0, 39));
  EXPECT_EQ(file.PagesOf({0}), Range(0, 9));
  EXPECT_EQ(file.PagesOf({2}), Range(20, 39));
  EXPECT_EQ(file.PagesOf({0, 1}), Range(2, 4));
  EXPECT_EQ(file.Part({2, 1})->GetLevel(), 2u);
  EXPECT_EQ(Title(file.Part({0, 1}).Get()), "Leaf 0.1");
  CDocParts* parts = file.doc->GetDom().GetDocProps()->GetDocParts(false);
  EXPECT_EQ(GetRefStringText(parts->GetNodeName(2).Get()), u"Section");
  EXPECT_EQ(parts->GetRecordLevel(), 2);
  // A leaf with only a start has no pages.
  file.Part({0, 0})->SetEnd(nullptr);
  // Leaf {0, 0} held pages 0 and 1. Without its end it adds nothing, and its parent now begins at
  // page 2. The change is made in the opened document only; the shared fixture file is not saved.
  EXPECT_EQ(file.PagesOf({0}), Range(2, 9));
  // A part document belongs to its own file.
  ISmartPtr<CDoc> other = CDoc::CreateNew();
  // The part is handed a document other than the one it came from, which is refused.
  EXPECT_EQ(ErrorOf([&] { file.Part({0})->CreatePartDocument(other.Get()); }), ErrorInvalidParam);
}

TEST(PartDocuments, APartCombinedIntoANewFileDrawsAndReadsAsItsPages) {
  Testing::CTempFolder folder("part-combine");
  OpenedParts file(PartFixture("parts40.pdf"));
  // Part {0, 1} covers page indexes 2 to 4. The poppler tools count from 1, so the same pages are
  // 3 to 5 on their command lines.
  ISmartPtr<CPartDocument> opened = file.Part({0, 1})->CreatePartDocument(file.doc.Get());
  auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(opened->CreateViewable());
  ASSERT_EQ(viewable->GetPageCount(), 3u);
  double width = 0, height = 0;
  viewable->GetPageBox(0, width, height);
  EXPECT_EQ(width, 400);
  // The viewable form has its own numbering from 0 to 2, so 3 is out of range although the file
  // has many more pages.
  EXPECT_EQ(ErrorOf([&] { viewable->GetPageBox(3, width, height); }), ErrorOutOfRange);
  // The part's search numbers its own pages: the whole file's fourth page is the part's second.
  ISmartPtr<CSearchProvider> search = ISmartPtr<CSearchProvider>::Adopt(opened->CreateSearchProvider());
  search->Start(u"page 4", 0, 0);
  ASSERT_TRUE(search->FindNext(nullptr));
  // "Page 4" stands on index 3 of the file; less the part's first index, 2, that is index 1 here.
  // The lower-case search text also shows that case is ignored with these options.
  EXPECT_EQ(search->GetPage(), 1u);
  EXPECT_EQ(std::u16string(search->GetMatchText()), u"Page 4");
  EXPECT_FALSE(search->FindNext(nullptr));

  ISmartPtr<CDoc> target = CDoc::CreateNew();
  // The part document is passed where a whole document could be, and the combine has to be ended
  // before the target is saved.
  target->BeginCombine(opened.Get(), 0x3F);
  target->CombineAllPages(0, 0x1FFFFFFF, nullptr);
  target->EndCombine();
  const std::string combined = folder.File("combined.pdf");
  target->SaveFile(Utf8ToWide(AString(combined.c_str())).c_str());

  const std::string source = PartFixture("parts40.pdf");
  EXPECT_EQ(RunProgram({"pdftotext", combined, "-"}, false).output,
            RunProgram({"pdftotext", "-f", "3", "-l", "5", source, "-"}, false).output);
  ASSERT_EQ(RunProgram({"pdftoppm", "-r", "72", combined, folder.File("mine")}).status, 0);
  ASSERT_EQ(RunProgram({"pdftoppm", "-r", "72", "-f", "3", "-l", "5", source, folder.File("theirs")}).status,
            0);
  // pdftoppm pads page numbers to the width of the document's page count, so the 3-page file gives
  // "mine-1" and the 40-page file "theirs-03".
  for (const auto& [mine, theirs] :
       {std::pair{"mine-1.ppm", "theirs-03.ppm"}, std::pair{"mine-2.ppm", "theirs-04.ppm"},
        std::pair{"mine-3.ppm", "theirs-05.ppm"}}) {
    const std::string a = Testing::ReadFileBytes(folder.File(mine));
    // Two empty reads would compare equal, so the drawing must hold bytes before the comparison
    // means anything.
    EXPECT_FALSE(a.empty()) << mine;
    // EXPECT_TRUE on the comparison keeps whole images out of the failure message.
    EXPECT_TRUE(a == Testing::ReadFileBytes(folder.File(theirs))) << mine << " against " << theirs;
  }

  // After Close the document is gone; viewable forms made before see no pages.
  opened->Close();
  // The viewable form is still held here and can still be asked, but it reports no pages. Making
  // new forms from the closed part document is an error instead.
  EXPECT_EQ(viewable->GetPageCount(), 0u);
  EXPECT_EQ(ErrorOf([&] { opened->CreateViewable(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { opened->CreatePrintProvider(); }), ErrorInvalidUse);
  EXPECT_EQ(viewable->GetResolution(), 72);
}

TEST(PartDocuments, DamagedTreesEndQuickly) {
  struct Case {
    const char* file;
    std::vector<uint32_t> rootPages;
  } cases[] = {
      // The part that lists itself and the root is walked once.
      {"cycle.pdf", Range(0, 9)},
      // Pages claimed by two leaves are listed once, in the first leaf's place.
      {"overlap.pdf", Range(0, 9)},
      // A start after its end makes no range.
      {"backwards.pdf", Range(8, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // CPU time is measured, not elapsed time, so a busy machine does not fail the test. Opening,
    // walking and removing all count towards the limit.
    const double seconds = Testing::CpuSeconds([&] {
      OpenedParts file(PartFixture(c.file));
      EXPECT_EQ(file.PagesOf({}), c.rootPages);
      ISmartPtr<CDocPart> first = file.Part({0});
      if (std::string(c.file) == "cycle.pdf") {
        // Its own child: the level walk meets it again through "Parent" only, so it is 1; its
        // child at position 1 is the root, whose level is 0.
        EXPECT_EQ(first->GetChild(0)->GetLevel(), 1u);
        EXPECT_EQ(first->GetChild(1)->GetLevel(), 0u);
      }
      ISmartPtr<CDocPart> root = file.Part({});
      // Removal walks the tree as well, so it too must end when a part is its own descendant.
      root->RemoveAllChildren();
      EXPECT_EQ(root->GetChildCount(), 0u);
    });
    // The limit is one second, stretched by the sanitizer factor for slower builds.
    EXPECT_LT(seconds, 1.0 * Testing::kSanitizerSlowdown);
  }
}

}  // namespace
}  // namespace TQ::PDF
