/*
 * Checks explicit destinations and named destinations through the PDF arrays and stores they edit.
 * The destination tests wrap a small array in a CDest, call its setters, and then read the same
 * array back as text, so a change the getters would hide still shows. The named tests open a
 * generated file, go through the CNamedDests of its document properties, then save and reopen to
 * see what reached the catalog. Refused calls are checked by error code, and some tests then look
 * again at the array to see that it is unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/structure/log_node.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object_writer.h"
#include "engine/pdf/objects/model/text_string.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/doc_test_dom.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using Test::CUndoRecorder;
using ::TQ::Testing::ErrorOf;

// The array in a compact syntax of its own: numbers, names, null, "p" for a dictionary.
std::string Show(IArray* array) {
  std::string out;
  for (uint32_t i = 0; i < array->GetCount(); ++i) {
    // Elements are resolved first, so a reference to a page shows like the dictionary it leads to,
    // while a reference that leads nowhere shows as null.
    IObject* element = array->GetResolvedAt(i);
    out += i ? " " : "";
    if (!element || element->GetType() == ObjectNull) {
      out += "null";
    } else if (auto* number = dynamic_cast<INumeric*>(element)) {
      char text[32];
      std::snprintf(text, sizeof text, "%g", number->GetReal());
      out += text;
    } else if (auto* name = dynamic_cast<IName*>(element)) {
      out += "/" + std::string(name->GetValue().c_str());
    } else {
      // This branch takes whatever is neither null, number nor name, so a "p" alone does not prove
      // that the element is a page.
      out += "p";
    }
  }
  return out;
}

// Fixture with one page hung under a page tree node. The CDest edits the array it was given, so
// tests keep the raw IArray pointer and inspect it after calls on the CDest.
struct DestDoc {
  DestDoc() {
    page = dom.Page();
    dom.Node({page});
  }
  IArray* Array(std::initializer_list<IObject*> items) { return dom.Array(items); }
  ISmartPtr<CDest> Dest(IArray* array, bool pageAsNumber = false) {
    return MakeRef<CDest>(array, dom.Factory(), pageAsNumber);
  }
  CDocTestDom dom;
  IDictionary* page;
};

TEST(Dest, FitKindsAndParameters) {
  DestDoc doc;
  {
    SCOPED_TRACE("an empty array becomes the default destination");
    IArray* array = doc.Array({});
    ISmartPtr<CDest> dest = doc.Dest(array);
    EXPECT_EQ(Show(array), "null /Fit");
    EXPECT_EQ(dest->GetFitType(), DestFitFit);
    EXPECT_FALSE(dest->GetPage());
    IArray* other = doc.Array({});
    // With pageAsNumber set, the filled-in target is the page number 0 instead of null.
    doc.Dest(other, true);
    EXPECT_EQ(Show(other), "0 /Fit");
  }
  struct Case {
    const char* name;
    std::initializer_list<const char*> fit;  // the fit name, or none
    int32_t code;
  };
  // Names must match in full: "Fi" is a prefix of a valid name and still gives 0, the same code as
  // an array with no fit name.
  const Case names[] = {{"XYZ", {"XYZ"}, 1},     {"Fit", {"Fit"}, 2},     {"FitH", {"FitH"}, 3},
                        {"FitV", {"FitV"}, 4},   {"FitR", {"FitR"}, 5},   {"FitB", {"FitB"}, 6},
                        {"FitBH", {"FitBH"}, 7}, {"FitBV", {"FitBV"}, 8}, {"Fi", {"Fi"}, 0},
                        {"none", {}, 0}};
  for (const Case& c : names) {
    SCOPED_TRACE(c.name);
    IArray* array = doc.Array({doc.dom.Ref(doc.page)});
    for (const char* fit : c.fit) array->Add(doc.dom.Name(fit));
    EXPECT_EQ(doc.Dest(array)->GetFitType(), c.code);
  }

  IArray* array = doc.Array({doc.dom.Ref(doc.page), doc.dom.Name("Fit")});
  ISmartPtr<CDest> dest = doc.Dest(array);
  EXPECT_EQ(dest->GetPage().Get(), static_cast<IPage*>(CPage::FromDictionary(doc.page)));
  // Changing the kind resizes the array to that kind's parameter count and fills it with null:
  // three slots for XYZ, one for FitH.
  dest->SetFitType(DestFitXYZ);
  EXPECT_EQ(Show(array), "p /XYZ null null null");
  double left = -1, top = -1, right = -1, bottom = -1;
  uint32_t flags = 0;
  dest->GetParams(left, top, right, bottom, flags);
  // The flags report absent values. Only left and top count for XYZ; the unused right and bottom
  // are not flagged, and a null zoom reads as 0.
  EXPECT_EQ(flags, 0x9u);
  EXPECT_EQ(dest->GetZoom(), 0);
  // SetParams takes left, top, right, bottom after the flags. XYZ stores only left and top from
  // them, and its third slot is written by SetZoom.
  dest->SetParams(0, 10, 20, 0, 0);
  dest->SetZoom(1.5);
  EXPECT_EQ(Show(array), "p /XYZ 10 20 1.5");
  // Old values are not carried over: the top of 20 is dropped, and FitH starts with a null.
  dest->SetFitType(DestFitH);
  EXPECT_EQ(Show(array), "p /FitH null");
  dest->SetFitType(DestFitR);
  // FitR stores left, bottom, right, top, which is not the argument order: 10, 20, 30, 40 becomes
  // 10 40 30 20.
  dest->SetParams(0, 10, 20, 30, 40);
  EXPECT_EQ(Show(array), "p /FitR 10 40 30 20");
  // The flag wins over the value passed: 40 is ignored and the bottom slot becomes null.
  dest->SetParams(DestNoBottom, 10, 20, 30, 40);
  EXPECT_EQ(Show(array), "p /FitR 10 null 30 20");
  // Zoom exists only in XYZ, so setting it on a FitR is a misuse and not a bad value. Kind 9 is a
  // bad value, one past the last code, 8.
  EXPECT_EQ(ErrorOf([&] { dest->SetZoom(1); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { dest->SetFitType(9); }), ErrorInvalidParam);
}

TEST(Dest, ValuesFromCallersMustBeFiniteAndNothingIsWrittenOnAFailure) {
  DestDoc doc;
  IArray* array =
      doc.Array({doc.dom.Ref(doc.page), doc.dom.Name("XYZ"), doc.dom.Num(1), doc.dom.Num(2), doc.dom.Num(3)});
  ISmartPtr<CDest> dest = doc.Dest(array);
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {nan, inf, -inf}) {
    EXPECT_EQ(ErrorOf([&] { dest->SetZoom(bad); }), ErrorInvalidParam);
    // The finite 5 comes before the bad top on purpose: if left were written before top is
    // checked, the array would show 5 in place of 1 below.
    EXPECT_EQ(ErrorOf([&] { dest->SetParams(0, 5, bad, 0, 0); }), ErrorInvalidParam);
  }
  EXPECT_EQ(ErrorOf([&] { dest->SetZoom(-1); }), ErrorInvalidParam);
  EXPECT_EQ(Show(array), "p /XYZ 1 2 3");
  // An absent value is not looked at.
  dest->SetParams(DestNoTop, 5, nan, 0, 0);
  EXPECT_EQ(Show(array), "p /XYZ 5 null 3");
  // Zero is the lowest zoom accepted, and it is written as the number 0, not as null.
  dest->SetZoom(0);
  EXPECT_EQ(Show(array), "p /XYZ 5 null 0");
}

TEST(Dest, TargetsByKind) {
  DestDoc doc;
  // A blank page that inherits its MediaBox is still a page.
  IDictionary* blank = doc.dom.Page();
  IDictionary* untyped = doc.dom.Dict({{"MediaBox", doc.dom.Box(0, 0, 10, 10)}});
  IDictionary* element = doc.dom.Dict({{"Type", doc.dom.Name("StructElem")}, {"S", doc.dom.Name("P")}});
  const double nan = std::nan("");
  struct Case {
    const char* name;
    IObject* target;
    bool page;
    // The page number expected from GetPageNumber; -1 when the target is not a usable number.
    int64_t number;
  };
  // Fractions are cut off, so 2.7 gives page 2. Negative numbers and NaN give -1 instead of being
  // converted. Object 77 does not exist in this document, so its reference yields neither a page
  // nor a number.
  const Case cases[] = {
      {"a page with Type only", doc.dom.Ref(blank), true, -1},
      {"a page without Type", doc.dom.Ref(untyped), true, -1},
      {"a structure element", doc.dom.Ref(element), false, -1},
      {"page number 3", doc.dom.Num(3), false, 3},
      {"page number 2.7", doc.dom.Num(2.7), false, 2},
      {"a negative page number", doc.dom.Num(-4), false, -1},
      {"NaN", doc.dom.Num(nan), false, -1},
      {"a freed page", doc.dom.Factory()->CreateReferenceByNumber(77, 0), false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CDest> dest = doc.Dest(doc.Array({c.target, doc.dom.Name("Fit")}));
    EXPECT_EQ(dest->GetPage() != nullptr, c.page);
    EXPECT_EQ(dest->GetPageNumber(), c.number);
  }
  ISmartPtr<CDest> structure = doc.Dest(doc.Array({doc.dom.Ref(element), doc.dom.Name("Fit")}));
  // A structure element target gives the element object attached to its dictionary, and
  // setting an element makes element 0 a reference to it.
  ISmartPtr<IRefObject> target = structure->GetStructElement();
  auto* node = dynamic_cast<CLogNode*>(target.Get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetDictionary(), element);
  EXPECT_EQ(std::u16string(node->GetType()->GetText()), u"P");
  IDictionary* h1 = doc.dom.Dict({{"S", doc.dom.Name("H1")}});
  ISmartPtr<CLogNode> heading = LogNodeOf(h1);
  ISmartPtr<CDest> local2 = doc.Dest(doc.Array({doc.dom.Ref(doc.page), doc.dom.Name("Fit")}));
  local2->SetStructElement(static_cast<ILogNode*>(heading.Get()));
  EXPECT_EQ(local2->GetArray()->GetResolvedAt(0), h1);
  // The cast goes through ILogNode so that both sides of the pointer comparison name the same
  // IRefObject base of the one element object.
  EXPECT_EQ(local2->GetStructElement().Get(),
            static_cast<IRefObject*>(static_cast<ILogNode*>(heading.Get())));
  // The kind of target is fixed by element 0: a destination that holds a page number refuses
  // SetPage, and one that holds a page reference refuses SetPageNumber.
  ISmartPtr<CDest> remote = doc.Dest(doc.Array({doc.dom.Num(3), doc.dom.Name("Fit")}));
  EXPECT_EQ(ErrorOf([&] { remote->SetPage(CPage::FromDictionary(doc.page)); }), ErrorInvalidUse);
  remote->SetPageNumber(9);
  EXPECT_EQ(remote->GetPageNumber(), 9);
  ISmartPtr<CDest> local = doc.Dest(doc.Array({doc.dom.Ref(doc.page), doc.dom.Name("Fit")}));
  EXPECT_EQ(ErrorOf([&] { local->SetPageNumber(1); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { local->SetPage(nullptr); }), ErrorInvalidParam);
  // An object reference has meaning only inside its own document, so a page of another DOM is
  // refused.
  CDocTestDom other;
  EXPECT_EQ(ErrorOf([&] { local->SetPage(CPage::FromDictionary(other.Page())); }), ErrorInvalidParam);
}

TEST(Dest, HostileArraysGiveAbsentValues) {
  DestDoc doc;
  const double inf = std::numeric_limits<double>::infinity();
  IArray* long_ = doc.Array({doc.dom.Ref(doc.page), doc.dom.Name("FitR")});
  // The surplus numbers are ignored. FitR reads the first four, left 0, bottom 1, right 2 and top
  // 3, which is why right is 2 below.
  for (int i = 0; i < 500; ++i) long_->Add(doc.dom.Num(i));
  IArray* infinite = doc.Array({doc.dom.Ref(doc.page), doc.dom.Name("XYZ"), doc.dom.Num(inf),
                                doc.dom.Num(std::nan("")), doc.dom.Num(-inf)});
  ISmartPtr<CDest> dest = doc.Dest(infinite);
  double left = 0, top = 0, right = 0, bottom = 0;
  uint32_t flags = 0;
  dest->GetParams(left, top, right, bottom, flags);
  EXPECT_EQ(flags, DestNoLeft | DestNoTop);
  EXPECT_EQ(dest->GetZoom(), 0);
  ISmartPtr<CDest> longDest = doc.Dest(long_);
  longDest->GetParams(left, top, right, bottom, flags);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(right, 2);
  // Changing the kind also trims the surplus: 502 elements shrink to the page, the name and one
  // parameter.
  longDest->SetFitType(DestFitV);
  EXPECT_EQ(long_->GetCount(), 3u);
}

// A document whose catalog "Dests" holds {A, C} and whose name tree holds {B, A}, and the
// Latin-1 key "\xE9t\xE9" (no UTF-8) in both stores.
std::string NamesFile() {
  // Objects 3 and 4 are the two pages. "A" leads to page 3 in the dictionary but to page 4 in the
  // tree, so a lookup shows which store answered. "#E9" in a name and "\351" in a string both
  // spell the byte 0xE9. "N" holds a plain number, which is an entry but not a destination.
  return Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /Dests 5 0 R /Names << /Dests 6 0 R >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
      "<< /A [3 0 R /Fit] /C [4 0 R /FitH 5] /#E9t#E9 [4 0 R /Fit] >>",
      "<< /Kids [7 0 R] >>",
      "<< /Limits [(A) (\\351t\\351)] /Names [(A) << /D [4 0 R /XYZ 1 2 3] >> (B) [3 0 R /Fit] (N) 12"
      " (\\351t\\351) [3 0 R /Fit]] >>",
  });
}

using Test::Open;
using Test::Saved;

std::string Text(const ISmartPtr<IStr>& text) {
  if (!text) return "(null)";
  const AString bytes = WideToUtf8(GetRefStringText(text.Get()));
  return std::string(bytes.data(), bytes.size());
}

TEST(NamedDests, BothStoresAreReadAndTheTreeComesFirst) {
  std::unique_ptr<CDom> dom = Open(NamesFile());
  CNamedDests* dests = dom->GetDocProps()->GetNamedDests();
  EXPECT_EQ(dom->GetDocProps()->GetNamedDests(), dests);
  // Three dictionary entries and four tree entries; names present in both stores count twice, and
  // "N" counts although it leads nowhere.
  ASSERT_EQ(dests->GetCount(), 7u);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < dests->GetCount(); ++i) names.push_back(Text(dests->GetNameAt(i)));
  EXPECT_EQ(names,
            (std::vector<std::string>{"A", "C", "\xC3\xA9t\xC3\xA9", "A", "B", "N", "\xC3\xA9t\xC3\xA9"}));
  // Preset to the opposite of the expected answer, so the check below fails if Find leaves it
  // alone.
  bool fromDictionary = true;
  IArray* a = dests->Find(u"A", fromDictionary);
  ASSERT_TRUE(a);
  EXPECT_FALSE(fromDictionary);
  // Five elements identify the tree's XYZ array, taken out of its /D dictionary; the dictionary's
  // "A" has only two.
  EXPECT_EQ(a->GetCount(), 5u);
  EXPECT_FALSE(dests->GetDest(u"N")) << "a number is no destination";
  EXPECT_FALSE(dests->GetDest(u"missing"));
  EXPECT_TRUE(dests->GetDest(u"\u00E9t\u00E9"));

  // Names that target the first page: the dictionary's first, then the tree's.
  IPage* first = CPage::FromDictionary(dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0]);
  std::vector<std::string> found;
  // A null name starts the search and the last name found continues it. The tree's "A" and the
  // dictionary's accented name lead to the second page, so three names remain.
  for (ISmartPtr<IStr> name = dests->FindName(first, nullptr); name;
       name = dests->FindName(first, GetRefStringText(name.Get()).c_str())) {
    found.push_back(Text(name));
  }
  EXPECT_EQ(found, (std::vector<std::string>{"A", "B", "\xC3\xA9t\xC3\xA9"}));

  std::vector<std::string> listed;
  for (ISmartPtr<IStr> name = dests->GetNextName(true); name; name = dests->GetNextName(false))
    listed.push_back(Text(name));
  EXPECT_EQ(listed, names);

  // A name that already has a destination cannot be added again.
  EXPECT_EQ(ErrorOf([&] { dests->AddDest(u"A"); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { dests->GetNameAt(7); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { dests->GetDest(nullptr); }), ErrorInvalidParam);
}

TEST(NamedDests, EditsUndoAndKeyBytesSurviveASave) {
  std::unique_ptr<CDom> dom = Open(NamesFile());
  CNamedDests* dests = dom->GetDocProps()->GetNamedDests();
  CUndoRecorder recorder;
  dom->SetUndoManager(recorder.transaction.Get());
  // GetMap(false) is the tree and GetMap(true) the catalog dictionary. Removing "A" uncovers the
  // dictionary's entry of the same name.
  dests->RemoveDest(u"A");
  EXPECT_EQ(dests->GetMap(false).count("A"), 0u);
  EXPECT_EQ(dests->GetMap(true).count("A"), 1u) << "only the tree's entry goes first";
  ISmartPtr<CDest> added = dests->AddDest(u"N");  // its value was no destination
  added->SetFitType(DestFitH);
  ISmartPtr<CDest> fresh = dests->AddDest(u"Z");
  EXPECT_FALSE(dests->GetNextName(false)) << "an edit ends the enumeration";
  dom->SetUndoManager(nullptr);
  // One Undo takes back the whole recorded run: "A" returns, "Z" goes, and "N" holds its number
  // again.
  recorder.list->Undo();
  EXPECT_EQ(dests->GetMap(false).count("A"), 1u);
  EXPECT_EQ(dests->GetMap(false).count("Z"), 0u);
  EXPECT_FALSE(dests->GetDest(u"N"));
  recorder.list->Redo();
  EXPECT_TRUE(dests->GetDest(u"Z"));

  // Saved and opened again: the keys keep their bytes in both stores.
  std::unique_ptr<CDom> again = Open(Saved(*dom));
  CNamedDests* read = again->GetDocProps()->GetNamedDests();
  // Map keys are the raw bytes of the file, so the accented name is looked up with single 0xE9
  // bytes and not with the UTF-8 form that Text returns.
  EXPECT_EQ(read->GetMap(true).count("\xE9t\xE9"), 1u);
  EXPECT_EQ(read->GetMap(false).count("\xE9t\xE9"), 1u);
  EXPECT_EQ(read->GetMap(false).count("A"), 0u);
  ISmartPtr<CDest> n = read->GetDest(u"N");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->GetFitType(), DestFitH);
  EXPECT_TRUE(read->GetDest(u"Z"));
  // The tree lost "A" and gained "Z", and "N" was replaced in place, so the total is still three
  // plus four.
  EXPECT_EQ(read->GetCount(), 7u);

  Testing::CTempFolder folder("named-dests");
  ASSERT_TRUE(folder.Ok());
  // The file checked has been through two saves, so it also covers writing stores that were
  // themselves read from a saved file. The qpdf program must be available to run.
  const std::string path = folder.Write("saved.pdf", Saved(*again));
  const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", path});
  EXPECT_EQ(check.status, 0) << check.output;
}

TEST(NamedDests, NewNamesReachTheCatalogAtSaveAndEmptyStoresLeaveIt) {
  std::unique_ptr<CDom> dom =
      Open(Testing::MakePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] >>"}));
  CNamedDests* dests = dom->GetDocProps()->GetNamedDests();
  EXPECT_EQ(dests->GetCount(), 0u);
  // Names beyond one leaf: the tree gets Kids with Limits.
  for (int i = 0; i < 70; ++i) {
    // Names run from d100 to d169; their equal length makes text order the same as numeric order.
    const std::string name = "d" + std::to_string(100 + i);
    dests->AddDest(std::u16string(name.begin(), name.end()).c_str())
        ->SetPage(CPage::FromDictionary(dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0]));
  }
  std::unique_ptr<CDom> again = Open(Saved(*dom));
  IDictionary* names = again->GetDocProps()->GetCatalog()->GetDictionary("Names");
  ASSERT_TRUE(names);
  IDictionary* root = names->GetDictionary("Dests");
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->GetArray("Kids"));
  CNamedDests* read = again->GetDocProps()->GetNamedDests();
  EXPECT_EQ(read->GetCount(), 70u);
  for (int i = 0; i < 70; ++i) {
    const std::string name = "d" + std::to_string(100 + i);
    // Removal happens on the reopened document, so the entries taken out come from the stored tree
    // with its Kids, not from names just added in memory.
    read->RemoveDest(std::u16string(name.begin(), name.end()).c_str());
  }
  std::unique_ptr<CDom> emptied = Open(Saved(*again));
  EXPECT_FALSE(emptied->GetDocProps()->GetCatalog()->Get("Names")) << "an empty Names goes too";
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
