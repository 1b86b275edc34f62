// The navigation family of the PDF runtime classes on real files: outline edits saved and shown
// by mutool, destinations of every fit kind read back from qpdf's view of the saved file, the
// outline search by page, named destinations of both stores, article rings checked link by link
// in qpdf's JSON, document parts and their part documents, requirements, the lifetime of the
// tables the document keeps, and damaged structures that loop or nest without end.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/activation.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/pdf/document_impl.h"
#include "engine/winrt/pdf/navigation_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "engine/winrt/pdf/properties_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/winrt/pdf/props_support.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/pdf/doc_properties.h"

namespace TQ::UWP::PDF {
namespace {

using Platform::HString;
using Test::Fixture;
using Test::HasTool;
using Test::Wide;
using Testing::Boundary;
using Testing::ResultOf;
using TQ::Testing::ReadFileBytes;
using TQ::Testing::RunProgram;
using TQ::Testing::StreamOf;

const Platform::HResult kOutOfRange = Boundary(ErrorOutOfRange);
const Platform::HResult kInvalidFormat = Boundary(ErrorInvalidFormat);
const Platform::HResult kInvalidParam = Boundary(ErrorInvalidParam);
const Platform::HResult kInvalidUse = Boundary(ErrorInvalidUse);

std::string Utf8(const HString& text) {
  std::string out;
  for (char16_t c : text.View()) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

HString Text(const char* utf8) { return HString::FromUtf8(utf8); }

// A document of the public surface over an engine document loaded from a file; the engine
// document stays at hand for saving.
struct OpenedDoc {
  ISmartPtr<::TQ::PDF::CDoc> engine;
  Platform::CRuntimePtr<Document> doc;

  Platform::CRuntimePtr<Page> PageAt(int32_t index) const { return doc->GetPages()->GetPage(index); }
  void SaveTo(const std::string& path) const { engine->SaveFile(Wide(path).c_str()); }
};

OpenedDoc Open(const std::string& path) {
  OpenedDoc opened;
  opened.engine = ::TQ::PDF::CDoc::CreateNew();
  opened.engine->Open(StreamOf(ReadFileBytes(path)).Get());
  opened.doc = MakeDocument(ISmartPtr<::TQ::PDF::IDocumentEx>(opened.engine.Get()));
  return opened;
}

// The start of the peer scripts below: the objects of the file named first as qpdf's JSON
// shows them, and obj() to follow a reference.
constexpr const char* kQpdfObjects = R"(
import json, subprocess, sys
out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", sys.argv[1]], check=True, capture_output=True).stdout
objs = json.loads(out)["qpdf"][1]
def obj(ref):
    return objs["obj:" + ref]["value"] if isinstance(ref, str) and ref.endswith(" R") else ref
)";

// The outline of a file as qpdf's JSON shows it, one line per item in tree order:
// "<depth> <title> count=<Count> c=<C> f=<F> dest=<Dest>", each value as JSON text.
const std::string kOutlineDump = std::string(kQpdfObjects) + R"(
pages = obj(obj(objs["trailer"]["value"]["/Root"])["/Pages"])["/Kids"]
def show(v):
    if isinstance(v, str) and v in pages: return "page%d" % pages.index(v)
    if isinstance(v, list): return "[" + " ".join(show(x) for x in v) + "]"
    if isinstance(v, str) and v.startswith("u:"): return v[2:]
    return json.dumps(v)
def walk(ref, depth, seen):
    while ref and ref not in seen:
        seen.add(ref)
        item = obj(ref)
        print(depth, show(item.get("/Title")), "count=" + show(item.get("/Count")), "c=" + show(item.get("/C")),
              "f=" + show(item.get("/F")), "dest=" + show(obj(item.get("/Dest"))))
        walk(item.get("/First"), depth + 1, seen)
        ref = item.get("/Next")
root = obj(objs["trailer"]["value"]["/Root"])
walk(obj(root["/Outlines"]).get("/First"), 1, set())
)";

std::vector<std::string> OutlineDump(const std::string& path) {
  auto result = RunProgram({"python3", "-c", kOutlineDump, path});
  EXPECT_EQ(result.status, 0) << result.output;
  std::vector<std::string> lines;
  std::istringstream in(result.output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Any value of the catalog or of an object reached by a path of keys, as qpdf's JSON shows it.
const std::string kCatalogValue = std::string(kQpdfObjects) + R"(
value = obj(objs["trailer"]["value"]["/Root"])
for key in sys.argv[2:]:
    value = obj(value[int(key)] if isinstance(value, list) else value.get(key)) if value is not None else None
print(json.dumps(value, sort_keys=True, ensure_ascii=False))
)";

std::string CatalogValue(const std::string& path, const std::vector<std::string>& keys) {
  std::vector<std::string> args{"python3", "-c", kCatalogValue, path};
  args.insert(args.end(), keys.begin(), keys.end());
  auto result = RunProgram(args);
  EXPECT_EQ(result.status, 0) << result.output;
  while (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
  return result.output;
}

bool QpdfCheckClean(const std::string& path) {
  auto result = RunProgram({"qpdf", "--check", path});
  return result.status == 0 && result.output.find("No syntax or stream encoding errors") != std::string::npos;
}

// Every test leaves no runtime object behind.
class PdfNavigation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasTool("qpdf") || !HasTool("python3")) GTEST_SKIP() << "qpdf or python3 missing";
    m_live = Platform::GetLiveObjectCount();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    EXPECT_EQ(Platform::GetLiveObjectCount(), m_live);
    EXPECT_TRUE(DllCanUnloadNow());
  }

  TQ::Testing::CTempFolder m_temp{"tq-nav"};

 private:
  uint64_t m_live = 0;
};

std::vector<Platform::CRuntimePtr<OutlineItem>> Children(OutlineItem* item) {
  std::vector<Platform::CRuntimePtr<OutlineItem>> children;
  for (auto child = item->GetFirstChild(); child && children.size() < 1000;
       child = item->GetNextChild(child.Get())) {
    children.push_back(child);
  }
  return children;
}

std::vector<std::string> Titles(OutlineItem* item) {
  std::vector<std::string> titles;
  for (auto& child : Children(item)) titles.push_back(Utf8(child->GetTitle()));
  return titles;
}

// The lines mutool shows for an outline: state mark, depth and title, without the link.
std::vector<std::string> MutoolOutline(const std::string& path) {
  auto result = RunProgram({"mutool", "show", path, "outline"}, false);
  EXPECT_EQ(result.status, 0);
  std::vector<std::string> lines;
  std::istringstream in(result.output);
  for (std::string line; std::getline(in, line);) {
    const size_t title = line.find('"');
    const size_t end = line.find('"', title + 1);
    if (title == std::string::npos || end == std::string::npos) continue;
    lines.push_back(line.substr(0, 1) + std::to_string(title - 1) + " " +
                    line.substr(title + 1, end - title - 1));
  }
  return lines;
}

TEST_F(PdfNavigation, OutlineEditsAreSavedAsMutoolShowsThem) {
  if (!HasTool("mutool")) GTEST_SKIP() << "mutool missing";
  OpenedDoc file = Open(Fixture("nav_outline.pdf"));
  auto root = file.doc->GetOutlines();
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->GetTitle().IsEmpty());
  EXPECT_FALSE(root->GetParent());
  EXPECT_EQ(ResultOf([&] { root->PutTitle(Text("Root")); }), kInvalidUse);
  EXPECT_EQ(Titles(root.Get()), (std::vector<std::string>{"Chapter 1", "Chapter 2", "Appendix"}));

  auto top = Children(root.Get());
  auto chapter1 = top[0], chapter2 = top[1], appendix = top[2];
  auto sections = Children(chapter1.Get());
  ASSERT_EQ(sections.size(), 2u);
  auto section21 = chapter2->GetFirstChild();
  EXPECT_EQ(Utf8(section21->GetTitle()), "Section 2.1");
  EXPECT_TRUE(Utf8(section21->GetParent()->GetTitle()) == "Chapter 2");

  // Identity is the engine item's.
  EXPECT_TRUE(chapter1->IsSameItem(root->GetFirstChild().Get()));
  EXPECT_FALSE(chapter1->IsSameItem(chapter2.Get()));
  EXPECT_FALSE(chapter1->IsSameItem(nullptr));

  // Errors of the tree edits.
  EXPECT_EQ(ResultOf([&] { root->GetNextChild(section21.Get()); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { root->AddChild(HString(), nullptr); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { root->AddChild(Text("x"), section21.Get()); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { root->RemoveChild(nullptr); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { root->RemoveChild(section21.Get()); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { root->MoveChild(nullptr, nullptr); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { chapter1->MoveChild(root.Get(), nullptr); }), kInvalidUse);
  EXPECT_EQ(ResultOf([&] { sections[0]->MoveChild(chapter1.Get(), nullptr); }), kInvalidUse);
  EXPECT_EQ(ResultOf([&] { section21->PutTitle(HString()); }), kInvalidParam);

  // After null appends, after an item inserts behind it; moving to the place it has changes
  // nothing.
  auto preface = root->AddChild(Text("Pr\xC3\xA9"
                                     "face \xE2\x9C\x93"),
                                nullptr);
  auto between = root->AddChild(Text("Between"), chapter1.Get());
  EXPECT_EQ(Titles(root.Get()), (std::vector<std::string>{"Chapter 1", "Between", "Chapter 2", "Appendix",
                                                          "Pr\xC3\xA9"
                                                          "face \xE2\x9C\x93"}));
  root->MoveChild(chapter2.Get(), between.Get());
  root->MoveChild(chapter2.Get(), chapter2.Get());
  root->RemoveChild(between.Get());
  // Appendix goes behind Chapter 1; Section 2.1 becomes the first child of Appendix, which
  // stays closed; Chapter 2 is left without children.
  root->MoveChild(appendix.Get(), chapter1.Get());
  appendix->MoveChild(section21.Get(), nullptr);
  auto deep = sections[0]->AddChild(Text("Deep"), nullptr);
  chapter1->RemoveChild(sections[1].Get());
  chapter1->PutTitle(Text("Kapitel 1"));
  EXPECT_TRUE(Utf8(deep->GetParent()->GetTitle()) == "Section 1.1");
  EXPECT_FALSE(deep->GetFirstChild());
  EXPECT_FALSE(deep->GetNextChild(nullptr));

  const std::string saved = m_temp.File("edited.pdf");
  file.SaveTo(saved);
  EXPECT_TRUE(QpdfCheckClean(saved));
  // Open items show "-", closed ones "+", items without children "|"; the number is the depth.
  EXPECT_EQ(MutoolOutline(saved), (std::vector<std::string>{"-1 Kapitel 1", "+2 Section 1.1", "|3 Deep",
                                                            "+1 Appendix", "|2 Section 2.1", "|1 Chapter 2",
                                                            "|1 Pr\xC3\xA9"
                                                            "face \xE2\x9C\x93"}));
  // Colours and styles stay with their items through the moves and the new title; a first child
  // leaves its new parent closed, and an item that lost its last child has no count left. Open
  // items count what shows below them: Section 1.1 is closed, so Kapitel 1 shows one item.
  const std::vector<std::string> dump = OutlineDump(saved);
  ASSERT_EQ(dump.size(), 7u);
  EXPECT_NE(dump[0].find("Kapitel 1 count=1 c=[1 0 0] f=2"), std::string::npos) << dump[0];
  EXPECT_NE(dump[1].find("Section 1.1 count=-1"), std::string::npos) << dump[1];
  EXPECT_NE(dump[3].find("Appendix count=-1"), std::string::npos) << dump[3];
  EXPECT_NE(dump[5].find("Chapter 2 count=null c=[0 0 1] f=1"), std::string::npos) << dump[5];
}

TEST_F(PdfNavigation, ADocumentWithoutAnOutlineGetsOneWithItsFirstItem) {
  if (!HasTool("mutool")) GTEST_SKIP() << "mutool missing";
  OpenedDoc file = Open(Fixture("doc_alpha.pdf"));
  auto root = file.doc->GetOutlines();
  ASSERT_TRUE(root);
  EXPECT_FALSE(root->GetFirstChild());
  EXPECT_FALSE(root->GetNextChild(nullptr));
  EXPECT_FALSE(file.doc->FindOutlineItem(0));
  auto start = root->AddChild(Text("Start"), nullptr);
  start->NewDest(false)->PutPage(file.PageAt(0).Get());
  EXPECT_TRUE(file.doc->FindOutlineItem(0)->IsSameItem(start.Get()));
  const std::string saved = m_temp.File("first.pdf");
  file.SaveTo(saved);
  EXPECT_TRUE(QpdfCheckClean(saved));
  EXPECT_EQ(MutoolOutline(saved), (std::vector<std::string>{"|1 Start"}));
}

TEST_F(PdfNavigation, DestinationsOfEveryFitKindReadBackAsWritten) {
  OpenedDoc file = Open(Fixture("nav_outline.pdf"));
  auto root = file.doc->GetOutlines();
  auto page2 = file.PageAt(2);
  struct Case {
    int32_t fit;
    DestView view;
    double zoom;
    const char* stored;  // the array as qpdf shows it
    int32_t readMask;
  };
  const Case cases[] = {
      {1, {10.5, 700, 0, 0, 0}, 2.5, "[page2 \"/XYZ\" 10.5 700 2.5]", 0},
      {1, {0, 650, 0, 0, 1}, 0, "[page2 \"/XYZ\" null 650 0]", 1},
      {2, {}, 0, "[page2 \"/Fit\"]", 0},
      {3, {0, 500, 0, 0, 0}, 0, "[page2 \"/FitH\" 500]", 0},
      {3, {0, 500, 0, 0, 8}, 0, "[page2 \"/FitH\" null]", 8},
      {4, {72, 0, 0, 0, 0}, 0, "[page2 \"/FitV\" 72]", 0},
      {5, {10, 400, 300, 20, 0}, 0, "[page2 \"/FitR\" 10 20 300 400]", 0},
      {5, {10, 400, 300, 20, 6}, 0, "[page2 \"/FitR\" 10 null null 400]", 6},
      {6, {}, 0, "[page2 \"/FitB\"]", 0},
      {7, {0, 321, 0, 0, 0}, 0, "[page2 \"/FitBH\" 321]", 0},
      {8, {-5, 0, 0, 0, 0}, 0, "[page2 \"/FitBV\" -5]", 0},
  };
  for (const Case& c : cases) {
    auto item = root->AddChild(
        Text(("fit " + std::to_string(c.fit) + " mask " + std::to_string(c.view.NullMask)).c_str()), nullptr);
    auto dest = item->NewDest(false);
    EXPECT_EQ(dest->GetFit(), 2);
    EXPECT_FALSE(dest->GetPage());
    dest->PutPage(page2.Get());
    dest->PutFit(c.fit);
    dest->PutView(c.view);
    if (c.fit == 1) dest->PutZoom(c.zoom);
  }
  const std::string saved = m_temp.File("dests.pdf");
  file.SaveTo(saved);
  const std::vector<std::string> dump = OutlineDump(saved);
  OpenedDoc again = Open(saved);
  auto items = Children(again.doc->GetOutlines().Get());
  ASSERT_EQ(items.size(), 3 + std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(Utf8(items[3 + i]->GetTitle()));
    auto dest = items[3 + i]->GetDest();
    ASSERT_TRUE(dest);
    EXPECT_EQ(dest->GetFit(), c.fit);
    EXPECT_EQ(again.doc->GetPages()->IndexOf(dest->GetPage().Get()), 2);
    const DestView view = dest->GetView();
    EXPECT_EQ(view.NullMask, c.readMask);
    const bool hasLeft = c.fit == 1 || c.fit == 4 || c.fit == 5 || c.fit == 8;
    const bool hasTop = c.fit == 1 || c.fit == 3 || c.fit == 5 || c.fit == 7;
    // Parameters the kind lacks, and null ones, read as 0.
    EXPECT_EQ(view.Left, hasLeft && !(c.readMask & 1) ? c.view.Left : 0);
    EXPECT_EQ(view.Top, hasTop && !(c.readMask & 8) ? c.view.Top : 0);
    EXPECT_EQ(view.Bottom, c.fit == 5 && !(c.readMask & 2) ? c.view.Bottom : 0);
    EXPECT_EQ(view.Right, c.fit == 5 && !(c.readMask & 4) ? c.view.Right : 0);
    EXPECT_EQ(dest->GetZoom(), c.fit == 1 ? c.zoom : 0);
    const std::string& line = dump[dump.size() - std::size(cases) + i];
    EXPECT_NE(line.find(std::string("dest=") + c.stored), std::string::npos) << line;
  }
}

TEST_F(PdfNavigation, DestinationRulesOfTargetsFitsAndZoom) {
  OpenedDoc file = Open(Fixture("nav_outline.pdf"));
  auto item = file.doc->GetOutlines()->AddChild(Text("rules"), nullptr);
  auto page = file.PageAt(1);
  auto dest = item->NewDest(false);
  EXPECT_EQ(dest->GetPageNumber(), -1);
  EXPECT_TRUE(dest->GetPageString().IsEmpty());
  dest->PutPage(page.Get());
  dest->PutPage(page.Get());
  dest->PutFit(1);
  dest->PutView(DestView{10, 20, 0, 0, 0});
  dest->PutZoom(1);
  // A kind set clears its parameters, also when it does not change.
  dest->PutFit(5);
  EXPECT_EQ(dest->GetView().NullMask, 15);
  dest->PutFit(5);
  EXPECT_EQ(dest->GetView().NullMask, 15);
  struct Case {
    const char* what;
    std::function<void()> call;
    Platform::HResult result;
  };
  OpenedDoc other = Open(Fixture("nav_hostile.pdf"));
  auto foreign = other.PageAt(0);
  const Case cases[] = {
      {"zoom on FitR", [&] { dest->PutZoom(2); }, kInvalidUse},
      {"negative zoom", [&] { dest->PutZoom(-1); }, kInvalidParam},
      {"fit 0", [&] { dest->PutFit(0); }, kInvalidParam},
      {"fit 9", [&] { dest->PutFit(9); }, kInvalidParam},
      {"page number on a page target", [&] { dest->PutPageNumber(3); }, kInvalidUse},
      {"page string on a page target", [&] { dest->PutPageString(Text("p")); }, kInvalidUse},
      {"null page", [&] { dest->PutPage(nullptr); }, kInvalidParam},
      {"page of another document", [&] { dest->PutPage(foreign.Get()); }, kInvalidParam},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ResultOf(c.call), c.result);
  }
  // A destination in another document: its page by number or by text, never a page object.
  EXPECT_EQ(ResultOf([&] { dest->PutPageString(Text("p")); }), kInvalidUse);
  auto remote = other.doc->GetNamedDests()->GetDest(Text("remote"));
  ASSERT_TRUE(remote);
  EXPECT_EQ(remote->GetPageNumber(), 2);
  EXPECT_FALSE(remote->GetPage());
  remote->PutPageString(Text("Seite \xC3\xBC"));
  EXPECT_EQ(Utf8(remote->GetPageString()), "Seite \xC3\xBC");
  remote->PutPageNumber(3);
  EXPECT_EQ(remote->GetPageNumber(), 3);
  EXPECT_EQ(ResultOf([&] { remote->PutPage(other.PageAt(1).Get()); }), kInvalidUse);
  EXPECT_EQ(ResultOf([&] { remote->PutPageString(HString()); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { remote->PutPageNumber(-2); }), kInvalidParam);
}

TEST_F(PdfNavigation, NamedDestinationsOfTheDictionaryAndTheTree) {
  OpenedDoc file = Open(Fixture("nav_outline.pdf"));
  auto dests = file.doc->GetNamedDests();
  // The old dictionary's names first, then the tree's, each in order.
  const std::vector<std::string> expected{"old.array", "old.dict", "intro", "sec12"};
  ASSERT_EQ(dests->GetCount(), 4);
  std::vector<std::string> names, iterated;
  for (int32_t i = 0; i < dests->GetCount(); ++i) names.push_back(Utf8(dests->GetName(i)));
  EXPECT_EQ(names, expected);
  for (HString name = dests->NextName(true); !name.IsEmpty(); name = dests->NextName(false)) {
    iterated.push_back(Utf8(name));
  }
  EXPECT_EQ(iterated, expected);
  EXPECT_EQ(ResultOf([&] { dests->GetName(4); }), kOutOfRange);
  EXPECT_EQ(ResultOf([&] { dests->GetName(-1); }), kOutOfRange);

  auto dict = dests->GetDest(Text("old.dict"));
  ASSERT_TRUE(dict);
  EXPECT_EQ(dict->GetFit(), 7);
  EXPECT_EQ(file.doc->GetPages()->IndexOf(dict->GetPage().Get()), 6);
  EXPECT_FALSE(dests->GetDest(Text("nowhere")));
  EXPECT_EQ(ResultOf([&] { dests->GetDest(HString()); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { dests->CreateDest(Text("sec12")); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { dests->CreateDest(Text("old.array")); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { dests->RemoveDest(Text("nowhere")); }), kInvalidParam);

  auto made = dests->CreateDest(Text("new \xE2\x86\x92 page 5"));
  EXPECT_EQ(made->GetFit(), 2);
  EXPECT_FALSE(made->GetPage());
  EXPECT_EQ(made->GetPageNumber(), -1);
  EXPECT_TRUE(made->GetPageString().IsEmpty());
  made->PutPage(file.PageAt(5).Get());
  auto second = dests->CreateDest(Text("also page 5"));
  second->PutPage(file.PageAt(5).Get());
  // Names leading to page 5: the dictionary's "old.array", then the tree's in order.
  std::vector<std::string> onPage;
  auto page5 = file.PageAt(5);
  for (HString name = dests->FindNameForPage(page5.Get(), HString()); !name.IsEmpty();
       name = dests->FindNameForPage(page5.Get(), name)) {
    onPage.push_back(Utf8(name));
    ASSERT_LT(onPage.size(), 10u);
  }
  EXPECT_EQ(onPage, (std::vector<std::string>{"old.array", "also page 5", "new \xE2\x86\x92 page 5"}));
  EXPECT_EQ(ResultOf([&] { dests->FindNameForPage(page5.Get(), Text("sec12")); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { dests->FindNameForPage(nullptr, HString()); }), kInvalidParam);

  // An outline item names destinations of either store; an explicit destination replaces them.
  auto item = file.doc->GetOutlines()->AddChild(Text("named"), nullptr);
  EXPECT_EQ(ResultOf([&] { item->PutDestName(Text("nowhere")); }), kInvalidParam);
  item->PutDestName(Text("old.dict"));
  EXPECT_EQ(Utf8(item->GetDestName()), "old.dict");
  EXPECT_FALSE(item->GetDest());
  auto item2 = file.doc->GetOutlines()->AddChild(Text("named 2"), nullptr);
  item2->PutDestName(Text("intro"));
  dests->RemoveDest(Text("old.array"));
  EXPECT_EQ(dests->GetCount(), 5);

  const std::string saved = m_temp.File("named.pdf");
  file.SaveTo(saved);
  EXPECT_TRUE(QpdfCheckClean(saved));
  EXPECT_EQ(CatalogValue(saved, {"/Dests", "/old.array"}), "null");
  const std::vector<std::string> dump = OutlineDump(saved);
  ASSERT_GE(dump.size(), 2u);
  EXPECT_NE(dump[dump.size() - 2].find("dest=\"/old.dict\""), std::string::npos) << dump[dump.size() - 2];
  EXPECT_NE(dump.back().find("dest=intro"), std::string::npos) << dump.back();
  OpenedDoc again = Open(saved);
  auto reread = again.doc->GetNamedDests();
  EXPECT_EQ(reread->GetCount(), 5);
  EXPECT_EQ(again.doc->GetPages()->IndexOf(reread->GetDest(Text("new \xE2\x86\x92 page 5"))->GetPage().Get()),
            5);

  // A new item's destination: NewDest replaces a name, and with remove takes it away.
  auto fresh = item->NewDest(false);
  EXPECT_TRUE(item->GetDestName().IsEmpty());
  EXPECT_EQ(item->GetDest()->GetFit(), 2);
  EXPECT_FALSE(item->NewDest(true));
  EXPECT_FALSE(item->GetDest());
}

TEST_F(PdfNavigation, FindOutlineItemTakesTheExactPageElseTheNearestEarlierOne) {
  OpenedDoc file = Open(Fixture("nav_outline.pdf"));
  struct Case {
    uint32_t page;
    const char* title;  // null: no item
  };
  const Case cases[] = {
      {0, nullptr},        // before every item
      {1, "Chapter 1"},    // exact
      {2, "Section 1.1"},  // exact, below its parent
      {3, "Section 1.2"},  // through the named destination
      {4, "Chapter 2"},    // the first of two on the page
      {5, "Chapter 2"},    // the nearest earlier page, the first found there
      {6, "Appendix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    auto item = file.doc->FindOutlineItem(c.page);
    if (!c.title) {
      EXPECT_FALSE(item);
    } else {
      ASSERT_TRUE(item);
      EXPECT_EQ(Utf8(item->GetTitle()), c.title);
    }
  }
  EXPECT_EQ(ResultOf([&] { file.doc->FindOutlineItem(7); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { file.doc->FindOutlineItem(0xFFFFFFFFu); }), kInvalidParam);
}

// The ring of a thread as qpdf's JSON shows it: the pages of the beads along "N" from "F", then
// whether every bead's "V" is its previous one, which beads their page's "B" lists, which carry
// "T", and each "R".
const std::string kRingDump = std::string(kQpdfObjects) + R"(
root = obj(objs["trailer"]["value"]["/Root"])
pages = obj(root["/Pages"])["/Kids"]
thread_ref = root["/Threads"][int(sys.argv[2])] if isinstance(root["/Threads"], list) else obj(root["/Threads"])[int(sys.argv[2])]
thread = obj(thread_ref)
first = thread.get("/F")
ring, ref = [], first
while ref and ref not in ring and len(ring) < 1000:
    ring.append(ref)
    ref = obj(ref)["/N"]
closed = ref == first
backs = all(obj(ring[i])["/V"] == ring[i - 1] for i in range(len(ring)))
onpage = [i for i, r in enumerate(ring) if r in obj(obj(r)["/P"]).get("/B", [])]
print("pages=" + ",".join(str(pages.index(obj(r)["/P"])) for r in ring),
      "closed=%s back=%s" % (closed, backs), "onpage=" + ",".join(str(i) for i in onpage),
      "T=" + ",".join(str(i) for i, r in enumerate(ring) if obj(r).get("/T") == thread_ref),
      "R=" + ";".join(" ".join("%g" % v for v in obj(r).get("/R", [])) for r in ring))
)";

std::string RingDump(const std::string& path, int thread) {
  auto result = RunProgram({"python3", "-c", kRingDump, path, std::to_string(thread)});
  EXPECT_EQ(result.status, 0) << result.output;
  while (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
  return result.output;
}

TEST_F(PdfNavigation, BeadEditsKeepTheRingClosed) {
  OpenedDoc file = Open(Fixture("nav_outline.pdf"));
  auto articles = file.doc->GetArticles();
  ASSERT_EQ(articles->GetCount(), 1);
  EXPECT_EQ(ResultOf([&] { articles->GetArticle(1); }), kOutOfRange);
  auto story = articles->GetArticle(0);
  EXPECT_EQ(Utf8(story->GetProperties()->GetValue(Text("Title"))), "Story");
  ASSERT_EQ(story->GetBeadCount(), 3);
  auto a = story->GetBead(0), b = story->GetBead(1), c = story->GetBead(2);
  EXPECT_EQ(file.doc->GetPages()->IndexOf(b->GetPage().Get()), 2);
  EXPECT_EQ(story->IndexOfBead(c.Get()), 2);
  EXPECT_EQ(ResultOf([&] { story->IndexOfBead(nullptr); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { story->GetBead(3); }), kOutOfRange);
  EXPECT_EQ(ResultOf([&] { story->AddBead(nullptr); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { story->InsertBead(file.PageAt(0).Get(), 4); }), kOutOfRange);
  OpenedDoc other = Open(Fixture("nav_hostile.pdf"));
  EXPECT_EQ(ResultOf([&] { story->AddBead(other.PageAt(0).Get()); }), kInvalidParam);

  // A bead reaches its thread through the first bead's "T", also when no wrapper of the thread
  // is alive any more.
  story = nullptr;
  articles = nullptr;
  story = b->GetArticle();
  ASSERT_TRUE(story);
  EXPECT_EQ(story->IndexOfBead(b.Get()), 1);

  // New first bead, swaps (also of the first), removal of the first, a new rectangle.
  auto first = story->InsertBead(file.PageAt(0).Get(), 0);  // new, a, b, c
  first->PutRect(Graphics::tq_rect{10, 20, 100, 50});
  story->SwapBeads(1, 1);
  story->SwapBeads(1, 3);                // new, c, b, a
  story->SwapBeads(0, 2);                // b, c, new, a
  story->AddBead(file.PageAt(6).Get());  // b, c, new, a, last
  story->RemoveBead(0);                  // c, new, a, last
  EXPECT_EQ(ResultOf([&] { story->SwapBeads(0, 4); }), kOutOfRange);
  EXPECT_EQ(ResultOf([&] { story->RemoveBead(4); }), kOutOfRange);
  EXPECT_EQ(story->IndexOfBead(b.Get()), -1);
  const Graphics::tq_rect rect = first->GetRect();
  EXPECT_EQ(rect.x + rect.width, 110);
  EXPECT_EQ(rect.y + rect.height, 70);

  // A second thread: its first bead links to itself; removing it removes "F".
  auto made =
      file.doc->GetArticles()->AddArticle(Text("Zweite \xC3\x9C"
                                               "bersicht"));
  EXPECT_NO_THROW(made->GetProperties()->GetCreationDate());
  auto only = made->AddBead(file.PageAt(3).Get());
  EXPECT_EQ(made->GetBeadCount(), 1);
  EXPECT_TRUE(only->GetArticle()->GetBead(0)->GetArticle());
  auto gone = file.doc->GetArticles()->AddArticle(Text("Gone"));
  gone->AddBead(file.PageAt(1).Get());
  gone->RemoveBead(0);
  EXPECT_EQ(gone->GetBeadCount(), 0);

  const std::string saved = m_temp.File("beads.pdf");
  file.SaveTo(saved);
  EXPECT_TRUE(QpdfCheckClean(saved));
  EXPECT_EQ(
      RingDump(saved, 0),
      "pages=3,0,1,6 closed=True back=True onpage=1,3 T=0,1,2 R=50 50 200 200;10 20 110 70;72 100 300 400;");
  EXPECT_EQ(RingDump(saved, 1), "pages=3 closed=True back=True onpage=0 T=0 R=");
  EXPECT_EQ(CatalogValue(saved, {"/Threads", "2", "/F"}), "null");
  EXPECT_EQ(CatalogValue(saved, {"/Threads", "1", "/I", "/Title"}),
            "\"u:Zweite \xC3\x9C"
            "bersicht\"");
}

TEST_F(PdfNavigation, ArticleListAndPropertiesOfANewDocument) {
  OpenedDoc file = Open(Fixture("nav_hostile.pdf"));
  auto articles = file.doc->GetArticles();
  articles->RemoveArticle(0);
  EXPECT_EQ(articles->GetCount(), 0);
  EXPECT_EQ(ResultOf([&] { articles->RemoveArticle(0); }), kOutOfRange);
  auto article = articles->AddArticle(Text("T"));
  auto props = article->GetProperties();
  EXPECT_EQ(props->GetCount(), 3);  // Title, CreationDate, ModDate
  std::vector<std::string> keys;
  for (int32_t i = 0; i < props->GetCount(); ++i) keys.push_back(Utf8(props->GetKey(i)));
  EXPECT_NE(std::find(keys.begin(), keys.end(), "ModDate"), keys.end());
  props->SetValue(Text("Author"), Text("J\xC3\xB6rg"));
  EXPECT_EQ(Utf8(props->GetValue(Text("Author"))), "J\xC3\xB6rg");
  EXPECT_TRUE(props->GetValue(Text("Subject")).IsEmpty());
  EXPECT_EQ(ResultOf([&] { props->GetValue(HString()); }), kInvalidParam);
  const Platform::DateTime created = props->GetCreationDate();
  EXPECT_GT(created.UniversalTime, 0);
  // A thread without "I" has no dates.
  OpenedDoc plain = Open(Fixture("nav_outline.pdf"));
  auto story = plain.doc->GetArticles()->GetArticle(0);
  EXPECT_EQ(ResultOf([&] { story->GetProperties()->GetCreationDate(); }), kInvalidFormat);
}

TEST_F(PdfNavigation, DocumentPartsAndTheirPartDocuments) {
  OpenedDoc file = Open(Fixture("nav_outline.pdf"));
  auto parts = file.doc->GetProperties()->GetDocParts(false);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->GetRecordLevel(), 1);
  EXPECT_EQ(Utf8(parts->GetNodeName(1)), "Chapter");
  EXPECT_TRUE(parts->GetNodeName(2).IsEmpty());
  EXPECT_TRUE(parts->GetNodeName(-1).IsEmpty());
  auto root = parts->GetRootNode(false);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->GetLevel(), 0);
  EXPECT_FALSE(root->GetParent());
  ASSERT_EQ(root->GetChildCount(), 2);
  auto leaf = root->GetChild(1);
  EXPECT_EQ(leaf->GetLevel(), 1);
  EXPECT_EQ(file.doc->GetPages()->IndexOf(leaf->GetStartPage().Get()), 3);
  EXPECT_EQ(file.doc->GetPages()->IndexOf(leaf->GetEndPage().Get()), 6);
  EXPECT_EQ(ResultOf([&] { root->GetChild(2); }), kOutOfRange);
  EXPECT_EQ(ResultOf([&] { leaf->InsertChild(0); }), kInvalidUse);
  // A page finds its part.
  auto ofPage = file.PageAt(4)->GetDocPart();
  ASSERT_TRUE(ofPage);
  EXPECT_EQ(file.doc->GetPages()->IndexOf(ofPage->GetStartPage().Get()), 3);

  // The part as a document of its own: kind 27 of the document wrapping, over the same
  // document.
  EXPECT_EQ(ResultOf([&] { leaf->CreatePartDocument(nullptr); }), kInvalidParam);
  OpenedDoc other = Open(Fixture("nav_hostile.pdf"));
  EXPECT_EQ(ResultOf([&] { leaf->CreatePartDocument(other.doc.Get()); }), kInvalidParam);
  auto partDoc = leaf->CreatePartDocument(file.doc.Get());
  ASSERT_TRUE(partDoc);
  ::TQ::IBaseDocument* engine = UnwrapDocument(partDoc.Get());
  ASSERT_TRUE(engine);
  EXPECT_EQ(engine->GetType(), DocumentKindPDFPart);
  EXPECT_EQ(partDoc->GetViewable()->GetPageCount(), 4);
  auto whole = partDoc->GetDocument();
  EXPECT_TRUE(IsSameEngineObject(whole.Get(), file.doc.Get(), EngineFamily::Document));
  EXPECT_EQ(partDoc->GetDocPart()->GetChildCount(), 0);
  auto rewrapped = WrapDocument(ISmartPtr<::TQ::IBaseDocument>(engine));
  ASSERT_TRUE(rewrapped);
  EXPECT_EQ(std::u16string_view(dynamic_cast<Platform::CRtObjectBase*>(rewrapped.Get())->GetClassName()),
            u"TQ.UWP.PDF.PartDocument");
  EXPECT_TRUE(IsSameEngineObject(Platform::RtCast<Platform::IRuntimeObject>(rewrapped.Get()), partDoc.Get(),
                                 EngineFamily::Document));
  partDoc->CloseDocument();
  EXPECT_EQ(ResultOf([&] { partDoc->GetDocument(); }), kInvalidUse);

  // 65 children go into two inner arrays; names pad the list.
  auto fresh = Open(Fixture("nav_hostile.pdf"));
  EXPECT_FALSE(fresh.doc->GetProperties()->GetDocParts(false));
  auto newParts = fresh.doc->GetProperties()->GetDocParts(true);
  EXPECT_FALSE(newParts->GetRootNode(false));
  auto newRoot = newParts->GetRootNode(true);
  EXPECT_EQ(newRoot->GetLevel(), 0);
  for (int i = 0; i < 65; ++i) newRoot->AddChild();
  EXPECT_EQ(newRoot->GetChildCount(), 65);
  newRoot->GetChild(64)->PutStartPage(fresh.PageAt(1).Get());
  newParts->SetNodeName(3, Text("Leaf"));
  EXPECT_FALSE(newRoot->GetMetadata(false));
  EXPECT_TRUE(newRoot->GetMetadata(true));
  EXPECT_TRUE(newRoot->GetMetadata(false));
  EXPECT_TRUE(newRoot->GetAssociatedFiles());
  // Removing children and all of them; a part with children has no page range of its own.
  auto spare = fresh.doc->GetProperties()->GetDocParts(false)->GetRootNode(false)->GetChild(0);
  spare->AddChild();
  spare->AddChild();
  spare->RemoveChild(0);
  EXPECT_EQ(spare->GetChildCount(), 1);
  EXPECT_EQ(ResultOf([&] { spare->PutStartPage(fresh.PageAt(0).Get()); }), kInvalidUse);
  spare->RemoveAllChildren();
  EXPECT_EQ(spare->GetChildCount(), 0);
  EXPECT_EQ(ResultOf([&] { spare->RemoveChild(0); }), kOutOfRange);
  const std::string saved = m_temp.File("parts.pdf");
  fresh.SaveTo(saved);
  EXPECT_TRUE(QpdfCheckClean(saved));
  EXPECT_EQ(CatalogValue(saved, {"/DPartRoot", "/NodeNameList"}), "[\"/\", \"/\", \"/\", \"/Leaf\"]");
  auto sizes =
      RunProgram({"python3", "-c", "import json,sys; v=json.loads(sys.argv[1]); print([len(x) for x in v])",
                  CatalogValue(saved, {"/DPartRoot", "/DPartRootNode", "/DParts"})});
  EXPECT_EQ(sizes.output, "[64, 1]\n");
  EXPECT_EQ(CatalogValue(saved, {"/Pages", "/Kids", "1", "/DPart", "/Parent", "/Type"}), "\"/DPart\"");
}

TEST_F(PdfNavigation, RequirementsListAndEntries) {
  OpenedDoc file = Open(Fixture("nav_outline.pdf"));
  auto reqs = file.doc->GetProperties()->GetRequirements();
  ASSERT_EQ(reqs->GetCount(), 1);
  auto js = reqs->GetReq(0);
  EXPECT_EQ(Utf8(js->GetType()), "EnableJavaScripts");
  EXPECT_EQ(Utf8(js->GetVersion()), "1.7");
  EXPECT_EQ(js->GetPenalty(), 50);
  EXPECT_EQ(ResultOf([&] { reqs->GetReq(1); }), kOutOfRange);
  auto added = reqs->AddReq(Text("OCInteract"));
  added->SetExtension(Text("XYZ"), Text("1.7"), 3);
  added->PutPenalty(7);
  EXPECT_EQ(Utf8(added->GetBaseVersion(Text("XYZ"))), "1.7");
  EXPECT_EQ(added->GetExtensionLevel(Text("XYZ")), 3);
  EXPECT_EQ(added->GetExtensionLevel(Text("ABC")), 0);
  EXPECT_TRUE(added->GetVersion().IsEmpty());
  EXPECT_FALSE(added->GetHandlers(false, false));
  EXPECT_TRUE(added->GetHandlers(true, true));
  EXPECT_EQ(reqs->IndexOfType(Text("OCInteract")), 1);
  EXPECT_EQ(reqs->IndexOfType(Text("Nope")), -1);
  const std::string saved = m_temp.File("reqs.pdf");
  file.SaveTo(saved);
  EXPECT_EQ(CatalogValue(saved, {"/Requirements", "1", "/V", "/XYZ", "/ExtensionLevel"}), "3");

  // Asking for a type makes an empty list; removing the only requirement removes the list.
  OpenedDoc plain = Open(Fixture("nav_hostile.pdf"));
  auto none = plain.doc->GetProperties()->GetRequirements();
  EXPECT_EQ(none->IndexOfType(Text("EnableJavaScripts")), -1);
  const std::string empty = m_temp.File("reqs-empty.pdf");
  plain.SaveTo(empty);
  EXPECT_EQ(CatalogValue(empty, {"/Requirements"}), "[]");
  none->AddReq(Text("Thing"));
  none->RemoveReq(0);
  EXPECT_EQ(ResultOf([&] { none->RemoveReq(0); }), kOutOfRange);
  plain.SaveTo(empty);
  EXPECT_EQ(CatalogValue(empty, {"/Requirements"}), "null");
}

TEST_F(PdfNavigation, DocumentTablesRefuseOnceTheContentIsReplacedOrClosed) {
  for (const bool reload : {true, false}) {
    SCOPED_TRACE(reload ? "reload" : "close");
    OpenedDoc file = Open(Fixture("nav_outline.pdf"));
    auto dests = file.doc->GetNamedDests();
    auto articles = file.doc->GetArticles();
    auto props = articles->GetArticle(0)->GetProperties();
    auto parts = file.doc->GetProperties()->GetDocParts(false);
    auto reqs = file.doc->GetProperties()->GetRequirements();
    auto item = file.doc->GetOutlines()->GetFirstChild();
    auto dest = dests->GetDest(Text("sec12"));
    // They stand for the document's own tables: Close of the wrapper is no closed check.
    dests->Close();
    EXPECT_EQ(dests->GetCount(), 4);
    if (reload) {
      file.doc->Load(SequentialStream::Create(
                         ISmartPtr<IStream>(StreamOf(ReadFileBytes(Fixture("nav_hostile.pdf"))).Get()))
                         .Get());
    } else {
      file.doc->CloseDocument();
    }
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"NamedDests", [&] { dests->GetCount(); }},
        {"Articles", [&] { articles->GetCount(); }},
        {"ArticleProperties", [&] { props->GetCount(); }},
        {"DocParts", [&] { parts->GetRecordLevel(); }},
        {"DocReqs", [&] { reqs->GetCount(); }},
        {"OutlineItem", [&] { item->GetTitle(); }},
        {"Dest", [&] { dest->GetFit(); }},
    };
    for (const auto& [what, call] : calls) {
      SCOPED_TRACE(what);
      EXPECT_EQ(ResultOf(call), kInvalidUse);
    }
    // The document itself hands out the new content's tables.
    if (reload) {
      EXPECT_EQ(file.doc->GetNamedDests()->GetCount(), 2);
    }
    file.doc = nullptr;
    file.engine = nullptr;
    EXPECT_EQ(ResultOf([&] { reqs->AddReq(Text("x")); }), kInvalidUse);
  }
}

TEST_F(PdfNavigation, LoopingStructuresEndAndLeaveTheDocumentUsable) {
  OpenedDoc file = Open(Fixture("nav_hostile.pdf"));
  // "Next" leads back to the first item and the child's "First" to the root: every walk ends.
  auto root = file.doc->GetOutlines();
  auto top = Children(root.Get());
  EXPECT_LT(top.size(), 1000u);
  EXPECT_EQ(Titles(root.Get()), (std::vector<std::string>{"A", "B"}));
  for (uint32_t page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    auto found = file.doc->FindOutlineItem(page);
    ASSERT_TRUE(found);
    EXPECT_EQ(Utf8(found->GetTitle()), page == 0 ? "A" : "B");
  }
  size_t walked = 0;
  std::function<void(OutlineItem*, int)> walk = [&](OutlineItem* item, int depth) {
    for (auto& child : Children(item)) {
      if (++walked > 1000 || depth > 300) return;
      walk(child.Get(), depth + 1);
    }
  };
  walk(root.Get(), 0);
  EXPECT_LE(walked, 1000u);

  // A ring whose "V" never reaches a bead with "T": the bead knows no thread.
  auto loop = file.doc->GetArticles()->GetArticle(0);
  ASSERT_EQ(loop->GetBeadCount(), 2);
  EXPECT_FALSE(loop->GetBead(1)->GetArticle());

  // A name tree whose "Kids" lead back to its root still gives its one leaf.
  auto dests = file.doc->GetNamedDests();
  EXPECT_EQ(dests->GetCount(), 2);
  auto dest = dests->GetDest(Text("loop.dest"));
  ASSERT_TRUE(dest);
  EXPECT_EQ(file.doc->GetPages()->IndexOf(dest->GetPage().Get()), 1);

  // Still a document: edits save into a file qpdf finds sound.
  root->AddChild(Text("C"), nullptr);
  dests->CreateDest(Text("after"))->PutPage(file.PageAt(0).Get());
  loop->AddBead(file.PageAt(0).Get());
  const std::string saved = m_temp.File("hostile.pdf");
  file.SaveTo(saved);
  EXPECT_TRUE(QpdfCheckClean(saved));
  OpenedDoc again = Open(saved);
  EXPECT_EQ(again.doc->GetNamedDests()->GetCount(), 3);
  EXPECT_EQ(Titles(again.doc->GetOutlines().Get()), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(PdfNavigation, AHundredThousandLevelOutlineIsSearchedWalkedAndEdited) {
  OpenedDoc file = Open(Fixture("nav_deep_outline.pdf"));
  auto root = file.doc->GetOutlines();
  // The search stops at the engine's nesting cap: the deepest item, the only one on page 1, is
  // out of its reach, so the first item on page 0 is the nearest.
  auto found = file.doc->FindOutlineItem(1);
  ASSERT_TRUE(found);
  EXPECT_EQ(Utf8(found->GetTitle()), "L1");
  // Walking down by hand goes one level a call, past the cap; the first few thousand levels
  // stand for the rest.
  auto item = root->GetFirstChild();
  int32_t depth = 1;
  for (auto child = item->GetFirstChild(); child && depth < 3000; child = item->GetFirstChild()) {
    item = child;
    ++depth;
  }
  EXPECT_EQ(depth, 3000);
  EXPECT_EQ(Utf8(item->GetTitle()), "L3000");
  EXPECT_TRUE(Utf8(item->GetParent()->GetTitle()) == "L2999");
  EXPECT_EQ(file.doc->GetPages()->IndexOf(item->GetDest()->GetPage().Get()), 0);
  item->AddChild(Text("beside"), nullptr);
  root->AddChild(Text("top"), nullptr);
  const std::string saved = m_temp.File("deep.pdf");
  file.SaveTo(saved);
  OpenedDoc again = Open(saved);
  EXPECT_EQ(Titles(again.doc->GetOutlines().Get()), (std::vector<std::string>{"L1", "top"}));
}

}  // namespace
}  // namespace TQ::UWP::PDF
