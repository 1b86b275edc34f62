// The public annotations over real files: a page's list against qpdf, the class each subtype is
// handed out as, identity through the engine annotation, unwrapping of foreign objects, and the
// list going stale with its document.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/winrt/graphics/region_impl.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "tests/common/run_program.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/i_annot.h"

namespace TQ::UWP::PDF {
namespace {

using Platform::CRuntimePtr;
using HResult = Platform::HResult;
using Platform::Test::RaisedBy;

// Literal numbers, so the tests fail if the public boundary starts to answer with other codes. The
// low part differs per error, as in 4003 for a bad index and 4008 for a stale object.
constexpr HResult kOutOfRange = static_cast<HResult>(0x80074003u);
constexpr HResult kInvalidFormat = static_cast<HResult>(0x80074005u);
constexpr HResult kInvalidParam = static_cast<HResult>(0x80074007u);
constexpr HResult kInvalidUse = static_cast<HResult>(0x80074008u);

std::string Fixture(const char* name) { return std::string(TQ_RUNTIME_FIXTURE_DIR) + "/" + name; }

// The && makes one missing tool enough for a nonzero status.
bool HaveTools() { return Testing::RunProgram({"sh", "-c", "command -v qpdf && command -v jq"}).status == 0; }

// The /Subtype of each /Annots entry of page `index` (0-based) as qpdf reads the file, with
// "+IRT" for entries that answer another; "-" for an entry that is no dictionary.
std::vector<std::string> QpdfSubtypes(const std::string& path, int index) {
  // qpdf keys its object table as "obj:5 0 R" while a page names itself "5 0 R", hence the prefix
  // put before each lookup. A page without /Annots falls back to an empty array and gives no
  // lines. A string entry is a reference and is followed through the table.
  const std::string script = "qpdf --json=2 --json-key=pages --json-key=qpdf '" + path +
                             "' | jq -r '.qpdf[1] as $o | .pages[" + std::to_string(index) +
                             "].object as $p | ($o[\"obj:\" + $p].value[\"/Annots\"] // [])[] | "
                             "if type == \"string\" then ($o[\"obj:\" + .].value | .[\"/Subtype\"] + (if "
                             "has(\"/IRT\") then \"+IRT\" "
                             "else \"\" end)) else \"-\" end'";
  const Testing::ProgramResult result = Testing::RunProgram({"sh", "-c", script});
  // The status is that of jq, the last command of the pipe. The output goes into the failure text
  // because it may hold the tool's message.
  EXPECT_EQ(result.status, 0) << result.output;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < result.output.size()) {
    const size_t end = result.output.find('\n', start);
    // Without a final newline, end is npos and the length is larger than what is left, so substr
    // takes the rest. "/Text\n-\n" gives "/Text" and "-", with no empty third line, since the loop
    // ends once start reaches the size.
    lines.push_back(result.output.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// One row ties three views of an annotation together: what qpdf reads, what the engine answers and
// what the caller gets. The number of rows also serves as the expected length of the first page's
// list.
struct KindCase {
  const char* subtype;  // as qpdf shows it
  uint32_t kind;        // the engine's kind bit
  const char16_t* cls;  // the class handed out
};

// The subtypes of the fixture; "+IRT" is the reply, whatever its Subtype.
const KindCase kKinds[] = {
    {"/Text", AnnotTypeText, u"TQ.UWP.PDF.StickyNote"},
    {"/Popup", AnnotTypePopup, u"TQ.UWP.PDF.Popup"},
    {"/Link", AnnotTypeLink, u"TQ.UWP.PDF.Link"},
    {"/FreeText", AnnotTypeFreeText, u"TQ.UWP.PDF.FreeText"},
    {"/Line", AnnotTypeLine, u"TQ.UWP.PDF.Line"},
    {"/Square", AnnotTypeSquare, u"TQ.UWP.PDF.Square"},
    {"/Circle", AnnotTypeCircle, u"TQ.UWP.PDF.Circle"},
    {"/Polygon", AnnotTypePolygon, u"TQ.UWP.PDF.Polygon"},
    {"/PolyLine", AnnotTypePolyLine, u"TQ.UWP.PDF.Polyline"},
    {"/Highlight", AnnotTypeHighlight, u"TQ.UWP.PDF.TextMarkup"},
    {"/Underline", AnnotTypeUnderline, u"TQ.UWP.PDF.TextMarkup"},
    {"/Squiggly", AnnotTypeSquiggly, u"TQ.UWP.PDF.TextMarkup"},
    {"/StrikeOut", AnnotTypeStrikeOut, u"TQ.UWP.PDF.TextMarkup"},
    {"/Caret", AnnotTypeCaret, u"TQ.UWP.PDF.Caret"},
    {"/Stamp", AnnotTypeStamp, u"TQ.UWP.PDF.Stamp"},
    {"/Ink", AnnotTypeInk, u"TQ.UWP.PDF.Ink"},
    {"/FileAttachment", AnnotTypeFileAttachment, u"TQ.UWP.PDF.Attachment"},
    {"/Sound", AnnotTypeSound, u"TQ.UWP.PDF.Sound"},
    {"/Movie", AnnotTypeMovie, u"TQ.UWP.PDF.Movie"},
    {"/Screen", AnnotTypeScreen, u"TQ.UWP.PDF.Screen"},
    {"/Widget", AnnotTypeWidget, u"TQ.UWP.PDF.Widget"},
    {"/PrinterMark", AnnotTypePrinterMark, u"TQ.UWP.PDF.Annot"},
    // The engine serves trap networks with its screen object, which answers the screen's kind.
    {"/TrapNet", AnnotTypeScreen, u"TQ.UWP.PDF.Screen"},
    {"/Watermark", AnnotTypeWatermark, u"TQ.UWP.PDF.Watermark"},
    {"/3D", AnnotTypeThreeD, u"TQ.UWP.PDF.C3DArtwork"},
    {"/Redact", AnnotTypeRedact, u"TQ.UWP.PDF.Redact"},
    {"/Projection", AnnotTypeProjection, u"TQ.UWP.PDF.MarkupAnnot"},
    {"/RichMedia", AnnotTypeRichMedia, u"TQ.UWP.PDF.RichMedia"},
    {"/Text+IRT", AnnotTypeReply, u"TQ.UWP.PDF.Reply"},
    {"/Zzz", AnnotTypeUnknown, u"TQ.UWP.PDF.Annot"},
};

// Works on objects the list handed out. The cast goes sideways from the interface to the runtime
// base class and its result is used unchecked, so a null pointer or a foreign object must not be
// passed in.
const char16_t* ClassOf(const CRuntimePtr<IAnnot>& annot) {
  return dynamic_cast<Platform::CRtObjectBase*>(annot.Get())->GetClassName();
}

// Each test opens its own engine document and makes the lists straight on its pages, with no
// public Document in between. Staleness therefore comes from the tests themselves, through
// CAnchor::Bump.
class AnnotationsTest : public Platform::Test::RtTest {
 protected:
  void SetUp() override {
    RtTest::SetUp();
    m_doc = ::TQ::PDF::CDoc::CreateNew();
    const WString wide = ::TQ::PDF::Utf8ToWide(AString(Fixture("annot_kinds.pdf").c_str()));
    m_doc->OpenFile(wide.c_str(), 0);
  }
  void TearDown() override {
    // The fixture's own reference has to go first. What the base class and DllCanUnloadNow look at
    // afterwards is then only what the test left behind.
    m_doc = nullptr;
    RtTest::TearDown();
    EXPECT_TRUE(DllCanUnloadNow());
  }

  // Makes a new list on each call, bound to the document as it is at that moment. The staleness
  // tests need this: a list from before a bump refuses its calls while one made after it works.
  CRuntimePtr<Annots> AnnotsOf(uint32_t page) {
    ISmartPtr<::TQ::PDF::IPageEx> p = m_doc->GetPages()->GetPage(page);
    return MakeAnnots(m_doc.Get(), p.Get());
  }

  ISmartPtr<::TQ::PDF::CDoc> m_doc;
};

TEST_F(AnnotationsTest, ListHoldsTheEntriesQpdfShowsAsTheClassOfEachKind) {
  if (!HaveTools()) GTEST_SKIP() << "qpdf or jq missing";
  // The table outlives the map, so pointers to its rows are enough.
  std::map<std::string, const KindCase*> bySubtype;
  for (const KindCase& c : kKinds) bySubtype[c.subtype] = &c;
  // The third page is left out because it has an entry that is no dictionary. QpdfSubtypes would
  // give "-" for it, which no row of the table has.
  for (uint32_t page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    const std::vector<std::string> subtypes =
        QpdfSubtypes(Fixture("annot_kinds.pdf"), static_cast<int>(page));
    CRuntimePtr<Annots> annots = AnnotsOf(page);
    // Fatal, because the loop below indexes the list by qpdf's count.
    ASSERT_EQ(annots->GetCount(), static_cast<int32_t>(subtypes.size()));
    for (size_t i = 0; i < subtypes.size(); ++i) {
      SCOPED_TRACE(subtypes[i]);
      const auto found = bySubtype.find(subtypes[i]);
      ASSERT_NE(found, bySubtype.end());
      CRuntimePtr<IAnnot> annot = annots->GetAt(static_cast<int32_t>(i));
      EXPECT_EQ(std::u16string(ClassOf(annot)), found->second->cls);
      EXPECT_EQ(UnwrapAnnot(annot.Get())->GetSubtype(), found->second->kind);
      // IndexOf gets the wrapper GetAt just made, so a position survives the way out and back in.
      EXPECT_EQ(annots->IndexOf(annot.Get()), static_cast<int32_t>(i));
    }
  }
  // The table's length must match page 0, as later tests use it for the page's count.
  EXPECT_EQ(QpdfSubtypes(Fixture("annot_kinds.pdf"), 0).size(), std::size(kKinds));
}

TEST_F(AnnotationsTest, TwoWrappersOfOneAnnotationAreTheSameAlsoAfterItGainedIRT) {
  CRuntimePtr<Annots> annots = AnnotsOf(0);
  CRuntimePtr<IAnnot> first = annots->GetAt(0);
  CRuntimePtr<IAnnot> again = annots->GetAt(0);
  CRuntimePtr<IAnnot> other = annots->GetAt(5);
  // GetAt makes a wrapper per call, so comparing pointers says nothing about identity. IsSameAnnot
  // has to look at the engine annotation behind them.
  EXPECT_NE(first.Get(), again.Get());
  EXPECT_TRUE(Annots::IsSameAnnot(first.Get(), again.Get()));
  EXPECT_FALSE(Annots::IsSameAnnot(first.Get(), other.Get()));

  // The note becomes a reply to the square: the wrappers made before and after still stand for
  // the one engine annotation.
  auto* note = dynamic_cast<::TQ::PDF::IDocObject*>(UnwrapAnnot(first.Get()));
  // The dictionary belongs to the engine's document object side, which is reached by a cast across
  // from the annotation interface.
  auto* square = dynamic_cast<::TQ::PDF::IDocObject*>(UnwrapAnnot(other.Get()));
  ASSERT_TRUE(note && square);
  ::TQ::PDF::IDictionary* dict = note->GetDictionary();
  // Written straight into the dictionary, so neither the list nor the wrappers are told that the
  // note now answers another annotation.
  dict->Set("IRT", dict->GetObjectFactory()->CreateReference(square->GetDictionary()));
  CRuntimePtr<IAnnot> after = annots->GetAt(0);
  EXPECT_TRUE(Annots::IsSameAnnot(first.Get(), after.Get()));
  EXPECT_TRUE(Annots::IsSameAnnot(after.Get(), again.Get()));
  // The public answers above would also hold if identity went by the dictionary. This line asks
  // for the same engine object, so a changed kind must not make the engine build a second one.
  EXPECT_EQ(UnwrapAnnot(after.Get()), UnwrapAnnot(first.Get()));

  EXPECT_EQ(RaisedBy([&] { Annots::IsSameAnnot(first.Get(), nullptr); }), kInvalidParam);
  // Two nulls are refused as well and don't count as the same annotation. The engine-side
  // UnwrapAnnot is milder and passes a null through as null.
  EXPECT_EQ(RaisedBy([&] { Annots::IsSameAnnot(nullptr, nullptr); }), kInvalidParam);
  EXPECT_EQ(UnwrapAnnot(static_cast<IAnnot*>(nullptr)), nullptr);
}

// An application's own object behind the annotation interface.
class CForeignAnnot final : public IAnnot {
 public:
  // The object lives on the test's stack. With constant answers instead of a count, no smart
  // pointer that takes it up can bring it to zero and delete it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  // It claims to be a square, like the real annotation it is compared with, so the refusal can't
  // come from the kind.
  int32_t GetType() const override { return AnnotTypeSquare; }
  bool GetIsMarkup() const override { return true; }
  Platform::HString GetContents() const override { return {}; }
  void PutContents(const Platform::HString&) override {}
  Platform::HString GetName() const override { return {}; }
  void PutName(const Platform::HString&) override {}
  int32_t GetFlags() const override { return 0; }
  void PutFlags(int32_t) override {}
  CRuntimePtr<ILayer> GetOptionalContent() const override { return nullptr; }
  void PutOptionalContent(ILayer*) override {}
  Graphics::tq_rect GetRect() const override { return {}; }
  void PutRect(const Graphics::tq_rect&) override {}
  double GetOpacity() const override { return 1; }
  void PutOpacity(double) override {}
  int32_t GetStructParent() const override { return -1; }
  void PutStructParent(int32_t) override {}
  CRuntimePtr<AssociatedFiles> GetAssociatedFiles() const override { return nullptr; }
  void Transform(const Graphics::tq_matrix&) override {}
  Platform::DateTime GetModDate() const override { return {}; }
  void PutModDate(const Platform::DateTime&) override {}
  void SetAppearance(CompositeImage*, bool) override {}
  CRuntimePtr<CompositeImage> GetAppearance() override { return nullptr; }
  CRuntimePtr<PDFActions> GetActions(int32_t) override { return nullptr; }
};

TEST_F(AnnotationsTest, ForeignObjectsAreRefusedAsInvalidParameters) {
  CRuntimePtr<Annots> annots = AnnotsOf(0);
  // A genuine annotation, entry 5 being the square, so the foreign argument alone is the reason
  // for the refusal in the comparison.
  CRuntimePtr<IAnnot> square = annots->GetAt(5);
  CForeignAnnot foreign;
  EXPECT_EQ(RaisedBy([&] { annots->IndexOf(&foreign); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { annots->Remove(&foreign); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { Annots::IsSameAnnot(square.Get(), &foreign); }), kInvalidParam);
  // A runtime object of another family is no annotation either.
  CRuntimePtr<Graphics::Region> region = Graphics::Impl::SampleRegion();
  try {
    // The cast picks the overload for runtime objects. Called directly, it throws the engine's own
    // exception, so the code is compared with the engine's value and not with the boundary's
    // kInvalidParam.
    UnwrapAnnot(static_cast<Platform::IRuntimeObject*>(region.Get()));
    ADD_FAILURE() << "a region unwrapped as an annotation";
  } catch (const CException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidParam);
  }
  // The refused Remove must have taken nothing out.
  EXPECT_EQ(annots->GetCount(), static_cast<int32_t>(std::size(kKinds)));
}

TEST_F(AnnotationsTest, ListErrorsAndNewAnnotations) {
  CRuntimePtr<Annots> annots = AnnotsOf(0);
  const int32_t count = annots->GetCount();
  // Valid indexes run from 0 to count - 1, so both neighbours of that range are tried.
  EXPECT_EQ(RaisedBy([&] { annots->GetAt(count); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { annots->GetAt(-1); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { annots->Remove(nullptr); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { annots->IndexOf(nullptr); }), kInvalidParam);
  // A popup, a widget, a reply and a kind of 0 can't be made through Add. The count further down
  // shows that a refused call leaves no half-made entry.
  for (int32_t refused : {0, static_cast<int32_t>(AnnotTypePopup), static_cast<int32_t>(AnnotTypeWidget),
                          static_cast<int32_t>(AnnotTypeReply)}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(RaisedBy([&] { annots->Add(refused, nullptr); }), kInvalidParam);
  }
  EXPECT_EQ(annots->GetCount(), count);

  // The third page's second entry is no dictionary.
  CRuntimePtr<Annots> third = AnnotsOf(2);
  EXPECT_EQ(third->GetCount(), 2);
  EXPECT_EQ(std::u16string(ClassOf(third->GetAt(0))), u"TQ.UWP.PDF.Square");
  // The broken entry counts as one of the two, so index 1 is in range and the error speaks of the
  // format instead.
  EXPECT_EQ(RaisedBy([&] { third->GetAt(1); }), kInvalidFormat);

  // A page without /Annots gets the array with its first annotation.
  CRuntimePtr<Annots> empty = AnnotsOf(1);
  EXPECT_EQ(empty->GetCount(), 0);
  struct Case {
    int32_t kind;
    const char16_t* cls;
    uint32_t flags;
  };
  // The flags are those of a fresh annotation. 28 is 4 + 8 + 16, in PDF terms print, no zoom and
  // no rotate, while 4 is print alone.
  const Case cases[] = {{AnnotTypeText, u"TQ.UWP.PDF.StickyNote", 28},
                        {AnnotTypeLink, u"TQ.UWP.PDF.Link", 0},
                        {AnnotTypeSquare, u"TQ.UWP.PDF.Square", 4}};
  CRuntimePtr<IAnnot> first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // In the first round the pointer is still null and the new entry goes at the end of an empty
    // list, which is index 0 too. Later rounds insert before it, so the list ends as square, link,
    // note.
    CRuntimePtr<IAnnot> made = empty->Add(c.kind, first.Get());
    EXPECT_EQ(std::u16string(ClassOf(made)), c.cls);
    EXPECT_EQ(UnwrapAnnot(made.Get())->GetFlags(), c.flags);
    EXPECT_EQ(empty->IndexOf(made.Get()), 0);  // each goes before the one made before it
    first = made;
  }
  EXPECT_EQ(empty->GetCount(), 3);
  // An annotation of another page is simply not found and gives -1. The exception is kept for null
  // and foreign objects.
  EXPECT_EQ(annots->IndexOf(first.Get()), -1);
  // Moving an annotation before itself changes nothing; without `before` it goes last.
  empty->Move(first.Get(), first.Get());
  EXPECT_EQ(empty->IndexOf(first.Get()), 0);
  CRuntimePtr<IAnnot> elsewhere = annots->GetAt(0);
  // A `before` from another page is ignored without an error and the entry stays where it is,
  // whereas moving an annotation the list doesn't hold is refused.
  empty->Move(first.Get(), elsewhere.Get());
  EXPECT_EQ(empty->IndexOf(first.Get()), 0);
  EXPECT_EQ(RaisedBy([&] { empty->Move(elsewhere.Get(), nullptr); }), kInvalidParam);
  empty->Move(first.Get(), nullptr);
  // Three entries, so the last place is index 2.
  EXPECT_EQ(empty->IndexOf(first.Get()), 2);
}

TEST_F(AnnotationsTest, HitTestAndRemovalGoThroughThePage) {
  CRuntimePtr<Annots> third = AnnotsOf(2);
  // All bits set lets every kind match. The page's second entry is no dictionary, and the search
  // has to get by it.
  CRuntimePtr<IAnnot> hit = third->HitTest(70, 70, 0xFFFFFFFFu, nullptr);
  ASSERT_TRUE(hit);
  EXPECT_EQ(std::u16string(ClassOf(hit)), u"TQ.UWP.PDF.Square");
  // The last argument is the hit to go on from. Nothing else lies at this point, so the second
  // search comes back empty.
  EXPECT_FALSE(third->HitTest(70, 70, 0xFFFFFFFFu, hit.Get()));
  // The same point with a mask that leaves squares out.
  EXPECT_FALSE(third->HitTest(70, 70, AnnotTypeText, nullptr));

  CRuntimePtr<Annots> annots = AnnotsOf(0);
  const int32_t count = annots->GetCount();
  // Popups and replies don't go on their own. RemoveAll passes over them silently, as the
  // unchanged count shows, while Remove of a single popup raises an error.
  annots->RemoveAll(AnnotTypePopup);
  annots->RemoveAll(AnnotTypeReply);
  EXPECT_EQ(annots->GetCount(), count);
  CRuntimePtr<IAnnot> popup = annots->GetAt(1);
  EXPECT_EQ(RaisedBy([&] { annots->Remove(popup.Get()); }), kInvalidParam);
  // The note goes with the popup it names and the reply that answers it.
  annots->Remove(annots->GetAt(0).Get());
  // The note, its popup and its reply, so 30 entries become 27.
  EXPECT_EQ(annots->GetCount(), count - 3);
  // The wrapper outlives the removal and may still be asked about. It is found nowhere, which is
  // no error.
  EXPECT_EQ(annots->IndexOf(popup.Get()), -1);
}

TEST_F(AnnotationsTest, ListAndAnnotationsGoStaleWhenTheDocumentReplacesItsContent) {
  CRuntimePtr<Annots> annots = AnnotsOf(0);
  CRuntimePtr<IAnnot> note = annots->GetAt(0);
  CRuntimePtr<IAnnot> again = annots->GetAt(0);
  // Bump marks the content as replaced without touching it, so the pages are still there for the
  // fresh list below.
  CAnchor::Bump(m_doc.Get());
  EXPECT_EQ(RaisedBy([&] { annots->GetCount(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { annots->GetAt(0); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { annots->RemoveAll(0xFFFFFFFFu); }), kInvalidUse);
  // A static call has no list to check, so the two wrappers themselves must refuse.
  EXPECT_EQ(RaisedBy([&] { Annots::IsSameAnnot(note.Get(), again.Get()); }), kInvalidUse);
  // A list made now is current; the stale annotations are still refused by it.
  CRuntimePtr<Annots> fresh = AnnotsOf(0);
  EXPECT_EQ(fresh->GetCount(), static_cast<int32_t>(std::size(kKinds)));
  // Here the list is current and the argument is stale, so IndexOf has to check both.
  EXPECT_EQ(RaisedBy([&] { fresh->IndexOf(note.Get()); }), kInvalidUse);
  // The objects outlive the document's own reference.
  m_doc = nullptr;
  // The list holds on to the engine document itself. Letting go of a reference is no replacement
  // of content, so the list stays current.
  EXPECT_EQ(fresh->GetCount(), static_cast<int32_t>(std::size(kKinds)));
}

TEST_F(AnnotationsTest, WrappersOfEveryKindOutliveTheContentTheyWereMadeOn) {
  CRuntimePtr<Annots> annots = AnnotsOf(0);
  std::vector<CRuntimePtr<IAnnot>> held;
  // One wrapper for each row of the table, so the release at the end runs through all the wrapper
  // classes the table names.
  for (int32_t i = 0; i < annots->GetCount(); ++i) held.push_back(annots->GetAt(i));
  // An annotation made in memory joins those read from the file, since it too loses its dictionary
  // on Close.
  held.push_back(annots->Add(AnnotTypeInk, nullptr));
  // What the document does when it closes or loads other content: the engine objects lose
  // their dictionaries while the wrappers still hold them.
  CAnchor::Bump(m_doc.Get());
  // Close comes after the bump, so the wrappers already refuse calls when their dictionaries go.
  m_doc->Close();
  EXPECT_EQ(RaisedBy([&] { annots->GetCount(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { Annots::IsSameAnnot(held[0].Get(), held[1].Get()); }), kInvalidUse);
  m_doc = nullptr;
  // The last references to the engine annotations go here, after the document. Their release must
  // not reach for a dictionary or a document that has gone. TearDown then checks that nothing
  // stayed alive.
  held.clear();
  annots = nullptr;
}

}  // namespace
}  // namespace TQ::UWP::PDF
