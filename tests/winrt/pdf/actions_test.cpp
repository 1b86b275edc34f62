// The public actions over real files: the class each kind is handed out as, unwrapping back to
// the engine action, every kind's entries read against qpdf, chains written through the document,
// a page and annotations and read back by qpdf, a "Next" chain that loops, and the members whose
// classes are not built yet raising not-implemented.

#include "engine/pdf/document/navigation/actions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/media/pdf/media_rendition.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_properties.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/pdf_event.h"
#include "engine/winrt/pdf/actions_impl.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/pdf/navigation_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "engine/winrt/pdf/properties_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "tests/common/make_pdf.h"
#include "tests/winrt/pdf/props_support.h"
#include "tq/uwp/pdf/action.h"
#include "tq/uwp/pdf/action_go_to.h"
#include "tq/uwp/pdf/action_go_to3_d_view.h"
#include "tq/uwp/pdf/action_go_to_doc_part.h"
#include "tq/uwp/pdf/action_go_to_embedded.h"
#include "tq/uwp/pdf/action_go_to_remote.h"
#include "tq/uwp/pdf/action_go_to_thread.h"
#include "tq/uwp/pdf/action_go_to_uri.h"
#include "tq/uwp/pdf/action_hide.h"
#include "tq/uwp/pdf/action_import_form.h"
#include "tq/uwp/pdf/action_j_script.h"
#include "tq/uwp/pdf/action_launch.h"
#include "tq/uwp/pdf/action_layer_state.h"
#include "tq/uwp/pdf/action_named.h"
#include "tq/uwp/pdf/action_play_movie.h"
#include "tq/uwp/pdf/action_play_sound.h"
#include "tq/uwp/pdf/action_rendition.h"
#include "tq/uwp/pdf/action_reset_form.h"
#include "tq/uwp/pdf/action_submit_form.h"
#include "tq/uwp/pdf/action_transition.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/article_page.h"
#include "tq/uwp/pdf/c3_d_artwork.h"
#include "tq/uwp/pdf/c3_d_view.h"
#include "tq/uwp/pdf/dest.h"
#include "tq/uwp/pdf/doc_part.h"
#include "tq/uwp/pdf/doc_properties.h"
#include "tq/uwp/pdf/doc_scripts.h"
#include "tq/uwp/pdf/emb_relationship.h"
#include "tq/uwp/pdf/fields_list.h"
#include "tq/uwp/pdf/file_ref.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/i_form_node.h"
#include "tq/uwp/pdf/i_layer.h"
#include "tq/uwp/pdf/i_media_rendition.h"
#include "tq/uwp/pdf/ipdf_action.h"
#include "tq/uwp/pdf/ipdf_event.h"
#include "tq/uwp/pdf/named_layer.h"
#include "tq/uwp/pdf/outline_item.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/page_transition.h"
#include "tq/uwp/pdf/pdf_actions.h"
#include "tq/uwp/pdf/sound_stream.h"

namespace TQ::UWP::PDF {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Platform::Test::RaisedBy;
using HResult = Platform::HResult;
namespace Support = ::TQ::UWP::PDF::Test;
using Support::EngineErrorOf;
using Support::Fixture;
using Support::OpenDoc;
using Support::RunPeer;

// The codes have their top bit set, so they are written as unsigned literals and cast explicitly.
// An index outside an action chain raises this one; a bad index into hide targets or layers raises
// kInvalidParam instead.
constexpr HResult kOutOfRange = static_cast<HResult>(0x80074003u);
constexpr HResult kInvalidParam = static_cast<HResult>(0x80074007u);
// Raised where the argument itself may be well formed but does not fit here: a file reference of
// another document, an empty script, the action chain of the outline root, or a wrapper gone
// stale.
constexpr HResult kInvalidUse = static_cast<HResult>(0x80074008u);

std::string Utf8(const HString& text) { return text.ToUtf8(); }

// jq ends its output with a line break, which would make every equality check fail. Line breaks at
// the end are stripped and nothing else, so a value that itself ended in one would lose it too.
std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// One value of a file as qpdf's JSON shows it ("u:" before text, "/" before names), reached from
// the trailer by a jq pipeline in which `r` follows a reference to its object.
std::string Qpdf(const std::string& path, const std::string& pipeline) {
  // $o is the object map of qpdf's JSON, keyed like "obj:30 0 R". `r` turns the string "30 0 R"
  // into that object's value and passes anything else through, so it can be applied whether an
  // entry is direct or indirect. Text cannot be taken for a reference, because qpdf puts "u:"
  // before it.
  const std::string jq =
      ".qpdf[1] as $o | def r: if type == \"string\" and test(\"^[0-9]+ [0-9]+ R$\") then "
      "($o[\"obj:\" + .].value | if type == \"object\" and has(\"stream\") then .stream.dict else . end) "
      "else . end; $o.trailer.value | " +
      pipeline;
  // Path and program each stand in single quotes for the shell, so neither may contain one. With
  // -r jq prints strings without their quotes, and an absent entry comes out as the word "null".
  return Trim(RunPeer("qpdf --json=2 --json-key=qpdf '" + path + "' | jq -r '" + jq + "'"));
}

// The same for one object by number.
std::string QpdfObject(const std::string& path, int num, const std::string& pipeline) {
  // The generation is fixed at 0. The pipeline restarts from $o and so ignores the trailer that
  // Qpdf feeds it. Only the object itself is looked up: a reference inside it stays a string such
  // as "41 0 R" unless the pipeline applies `r`.
  return Qpdf(path, "$o[\"obj:" + std::to_string(num) + " 0 R\"].value | " + pipeline);
}

// "u:" and the file name of a file reference, as qpdf shows text; "null" for none.
std::string FileNameOf(const CRuntimePtr<FileRef>& file) {
  // A null file maps to "null" because that is what jq prints for an absent entry, so both sides
  // agree when an action has no file.
  return file ? "u:" + Utf8(file->GetFileName()) : "null";
}

const char16_t* ClassOf(IPDFAction* action) {
  // A cross-cast from the interface to the runtime base class, with the result used unchecked.
  // Pass only wrappers the library made; CForeignAction below does not derive from that base.
  return dynamic_cast<Platform::CRtObjectBase*>(action)->GetClassName();
}

// Casts a handed-out action to its public class and records a test failure if it is another one.
// It uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
// function that returns one. After a mismatch the result is null, and a caller that dereferences
// it goes down with the test.
template <class T>
CRuntimePtr<T> As(const CRuntimePtr<IPDFAction>& action) {
  T* typed = dynamic_cast<T*>(action.Get());
  EXPECT_NE(typed, nullptr) << "not a " << Utf8(HString(ClassOf(action.Get())));
  return CRuntimePtr<T>(typed);
}

// The chain of the fixture's will-open trigger, in order.
struct KindCase {
  int object;           // the action's object number in the fixture
  const char* subtype;  // its "S" as qpdf shows it
  int32_t type;         // the kind handed out
  const char16_t* cls;  // the class handed out
};
// Rows stand in chain order and the object numbers run from 10 without a gap, so a row's index is
// its object number less 10: "/Rendition" is object 25 and action 15. The `at` helpers and the
// fixed indices in later tests count on this. "/RichMedia" has no class of its own and is handed
// out as the general Action.
const KindCase kKinds[] = {
    {10, "/GoTo", ActionTypeGoTo, u"TQ.UWP.PDF.ActionGoTo"},
    {11, "/GoToR", ActionTypeGoToRemote, u"TQ.UWP.PDF.ActionGoToRemote"},
    {12, "/GoToE", ActionTypeGoToEmbedded, u"TQ.UWP.PDF.ActionGoToEmbedded"},
    {13, "/Thread", ActionTypeGoToThread, u"TQ.UWP.PDF.ActionGoToThread"},
    {14, "/URI", ActionTypeGoToURI, u"TQ.UWP.PDF.ActionGoToURI"},
    {15, "/Launch", ActionTypeLaunch, u"TQ.UWP.PDF.ActionLaunch"},
    {16, "/Sound", ActionTypePlaySound, u"TQ.UWP.PDF.ActionPlaySound"},
    {17, "/Movie", ActionTypePlayMovie, u"TQ.UWP.PDF.ActionPlayMovie"},
    {18, "/Hide", ActionTypeHide, u"TQ.UWP.PDF.ActionHide"},
    {19, "/Named", ActionTypeNamed, u"TQ.UWP.PDF.ActionNamed"},
    {20, "/SubmitForm", ActionTypeSubmitForm, u"TQ.UWP.PDF.ActionSubmitForm"},
    {21, "/ResetForm", ActionTypeResetForm, u"TQ.UWP.PDF.ActionResetForm"},
    {22, "/ImportData", ActionTypeImportForm, u"TQ.UWP.PDF.ActionImportForm"},
    {23, "/JavaScript", ActionTypeJScript, u"TQ.UWP.PDF.ActionJScript"},
    {24, "/SetOCGState", ActionTypeLayerState, u"TQ.UWP.PDF.ActionLayerState"},
    {25, "/Rendition", ActionTypeRendition, u"TQ.UWP.PDF.ActionRendition"},
    {26, "/Trans", ActionTypeTransition, u"TQ.UWP.PDF.ActionTransition"},
    {27, "/GoTo3DView", ActionTypeGoTo3DView, u"TQ.UWP.PDF.ActionGoTo3DView"},
    {28, "/RichMedia", ActionTypeRichMediaExecute, u"TQ.UWP.PDF.Action"},
    {29, "/GoToDp", ActionTypeGoToDocPart, u"TQ.UWP.PDF.ActionGoToDocPart"},
};

// Holds one engine document per test and builds the public wrappers from it on demand. Tests that
// save and reopen put the new document into m_doc, and the helpers then work on that one.
class ActionsTest : public Support::PdfRuntimeTest {
 protected:
  // The path is kept beside the document so that qpdf reads the very file the engine opened.
  void Open(const char* name) {
    m_path = Fixture(name);
    m_doc = OpenDoc(m_path);
  }
  // The document is let go before the base class tears down, so it does not live on into that
  // step.
  void TearDown() override {
    m_doc = nullptr;
    Support::PdfRuntimeTest::TearDown();
  }

  // Uses m_doc as it is at the time of the call. A test that replaces m_doc must call this again,
  // since properties obtained earlier belong to the former document.
  CRuntimePtr<DocProperties> Props() { return MakeDocProperties(m_doc.Get()); }
  // The engine's own view of a document chain, beside the public one.
  ISmartPtr<::TQ::PDF::IPDFAction> EngineAction(uint32_t trigger, uint32_t index) {
    // The engine chain is a local that ends with this call; the action is returned in a smart
    // pointer of its own and so does not depend on it.
    ISmartPtr<::TQ::PDF::CActions> chain =
        ISmartPtr<::TQ::PDF::CActions>::Adopt(m_doc->GetDocProperties()->CreateActions(trigger));
    return chain->GetAt(index);
  }
  CRuntimePtr<Page> PageAt(uint32_t index) {
    return MakePage(m_doc.Get(), m_doc->GetPages()->GetPage(index), nullptr);
  }

  std::string m_path;
  ISmartPtr<::TQ::PDF::CDoc> m_doc;
};

// Walks the will-open chain by position, once through the public wrappers and once through the
// engine, and compares the engine pointers. Comparing identity rather than content means a wrapper
// around a copy of the action would fail.
TEST_F(ActionsTest, EveryKindIsHandedOutAsItsClassAndUnwrapsToTheSameEngineAction) {
  TQ_REQUIRE_TOOL("qpdf");
  TQ_REQUIRE_TOOL("jq");
  Open("actions_kinds.pdf");
  // Checked first, and with ASSERT, so that a damaged fixture stops the test here rather than
  // showing up as puzzling mismatches between engine and qpdf.
  ASSERT_NE(RunPeer("qpdf --check '" + m_path + "'").find("No syntax or stream encoding errors"),
            std::string::npos);
  CRuntimePtr<PDFActions> chain = Props()->GetActions(0x1);
  // ASSERT, because the loop below asks for every row's index and a shorter chain would raise in
  // the middle of it.
  ASSERT_EQ(chain->GetCount(), static_cast<int32_t>(std::size(kKinds)));
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    const KindCase& kind = kKinds[i];
    SCOPED_TRACE(kind.subtype);
    // Tests the table itself against the file, so a wrong object number in a row is reported as
    // such.
    EXPECT_EQ(QpdfObject(m_path, kind.object, ".[\"/S\"]"), kind.subtype);
    CRuntimePtr<IPDFAction> action = chain->GetAction(static_cast<int32_t>(i));
    EXPECT_EQ(std::u16string(ClassOf(action.Get())), kind.cls);
    EXPECT_EQ(action->GetType(), kind.type);
    // The same engine object as the engine's own walk of the chain, whichever wrapper asks.
    ISmartPtr<::TQ::PDF::IPDFAction> engine = EngineAction(0x1, static_cast<uint32_t>(i));
    EXPECT_EQ(UnwrapAction(action.Get()), engine.Get());
    EXPECT_EQ(UnwrapAction(chain->GetAction(static_cast<int32_t>(i)).Get()), engine.Get());
    EXPECT_EQ(UnwrapAction(WrapAction(engine, m_doc.Get()).Get()), engine.Get());
  }
  // The chain has 20 actions, so 20 is the first index past the end; -1 checks the other side,
  // which a plain "index < count" test would let through.
  EXPECT_EQ(RaisedBy([&] { chain->GetAction(static_cast<int32_t>(std::size(kKinds))); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { chain->GetAction(-1); }), kOutOfRange);
  // A null engine action wraps to null instead of raising, so an absent action can be passed
  // straight through.
  EXPECT_EQ(WrapAction(nullptr, m_doc.Get()).Get(), nullptr);
}

// Where the public value mirrors the entry, the expected value is taken from qpdf. Where the
// getter translates or limits it, the raw entry is compared with a literal first and the public
// value after it, so both ends of the mapping are fixed and a changed fixture cannot pass for a
// changed getter.
TEST_F(ActionsTest, EachKindReadsTheEntriesQpdfShows) {
  TQ_REQUIRE_TOOL("qpdf");
  TQ_REQUIRE_TOOL("jq");
  Open("actions_kinds.pdf");
  CRuntimePtr<PDFActions> chain = Props()->GetActions(0x1);
  // Lets the test name actions by object number: object 25 becomes chain index 15.
  auto at = [&](int object) { return chain->GetAction(object - 10); };
  auto peer = [&](int object, const char* pipeline) { return QpdfObject(m_path, object, pipeline); };
  // qpdf's text form: "u:" before text.
  auto text = [](const HString& value) { return "u:" + Utf8(value); };

  auto go = As<ActionGoTo>(at(10));
  EXPECT_EQ(text(go->GetNamedDest()), peer(10, ".[\"/D\"]"));
  EXPECT_EQ(Utf8(go->GetNamedDest()), "chapter 1");

  auto remote = As<ActionGoToRemote>(at(11));
  EXPECT_EQ(FileNameOf(remote->GetFile()), peer(11, ".[\"/F\"][\"/F\"]"));
  // An absent entry prints as "null", which is not "true", so this form of comparison also expects
  // false from the getter when the file has no such entry.
  EXPECT_EQ(remote->GetNewWindow(), peer(11, ".[\"/NewWindow\"]") == "true");
  // This action's "D" is an array with an explicit destination, so there is no name to return and
  // the string is empty.
  EXPECT_TRUE(remote->GetNamedDest().IsEmpty());

  auto embedded = As<ActionGoToEmbedded>(at(12));
  EXPECT_EQ(text(embedded->GetNamedDest()), peer(12, ".[\"/D\"]"));
  EXPECT_FALSE(embedded->GetNewWindow());
  // The fixture nests two targets to cover both forms of "P" and "A", each of which may be a
  // number or text. The outer one has a page number and an annotation name, the inner one a page
  // name and an annotation number. The getter for the form not present gives an empty string or
  // -1. A level with no further target gives null.
  CRuntimePtr<EmbRelationship> target = embedded->GetTarget(false);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->GetIsChild(), peer(12, ".[\"/T\"][\"/R\"]") == "/C");
  EXPECT_EQ(text(target->GetFileName()), peer(12, ".[\"/T\"][\"/N\"]"));
  EXPECT_EQ(std::to_string(target->GetPageIndex()), peer(12, ".[\"/T\"][\"/P\"]"));
  EXPECT_TRUE(target->GetPageName().IsEmpty());
  EXPECT_EQ(text(target->GetAnnotName()), peer(12, ".[\"/T\"][\"/A\"]"));
  EXPECT_EQ(target->GetAnnotIndex(), -1);
  CRuntimePtr<EmbRelationship> up = target->GetTarget(false);
  ASSERT_TRUE(up);
  EXPECT_FALSE(up->GetIsChild());
  EXPECT_EQ(text(up->GetPageName()), peer(12, ".[\"/T\"][\"/T\"][\"/P\"]"));
  EXPECT_EQ(std::to_string(up->GetAnnotIndex()), peer(12, ".[\"/T\"][\"/T\"][\"/A\"]"));
  EXPECT_FALSE(up->GetTarget(false));

  EXPECT_EQ(FileNameOf(As<ActionGoToThread>(at(13))->GetFile()), peer(13, ".[\"/F\"][\"/F\"]"));

  auto uri = As<ActionGoToURI>(at(14));
  EXPECT_EQ(text(uri->GetURI()), peer(14, ".[\"/URI\"]"));
  EXPECT_EQ(uri->GetIsMap(), peer(14, ".[\"/IsMap\"]") == "true");

  auto launch = As<ActionLaunch>(at(15));
  EXPECT_EQ(text(launch->GetWinFile()), peer(15, ".[\"/Win\"][\"/F\"]"));
  EXPECT_EQ(text(launch->GetWinDirectory()), peer(15, ".[\"/Win\"][\"/D\"]"));
  EXPECT_EQ(Utf8(launch->GetWinDirectory()), "C:\\work");
  EXPECT_EQ(text(launch->GetWinParameters()), peer(15, ".[\"/Win\"][\"/P\"]"));
  EXPECT_EQ(launch->GetWinPrint(), peer(15, ".[\"/Win\"][\"/O\"]") == "u:print");
  // The comparison above would also hold if both sides were false, so this makes sure the fixture
  // really asks for printing.
  EXPECT_TRUE(launch->GetWinPrint());
  EXPECT_EQ(FileNameOf(launch->GetFile()), peer(15, ".[\"/F\"][\"/F\"]"));
  EXPECT_TRUE(launch->GetNewWindow());

  auto sound = As<ActionPlaySound>(at(16));
  EXPECT_EQ(peer(16, ".[\"/Volume\"]"), "3");
  EXPECT_EQ(sound->GetVolume(), 1.0);  // kept within -1 … 1
  EXPECT_EQ(sound->GetSynchronous(), peer(16, ".[\"/Synchronous\"]") == "true");
  EXPECT_EQ(sound->GetRepeat(), peer(16, ".[\"/Repeat\"]") == "true");
  EXPECT_EQ(sound->GetMix(), peer(16, ".[\"/Mix\"]") == "true");

  auto movie = As<ActionPlayMovie>(at(17));
  EXPECT_EQ(text(movie->GetTitle()), peer(17, ".[\"/T\"]"));
  // The operation name is handed out as a number: "/Pause" in the file reads as 2.
  EXPECT_EQ(peer(17, ".[\"/Operation\"]"), "/Pause");
  EXPECT_EQ(movie->GetOperation(), 2);
  CRuntimePtr<IAnnot> movieAnnot = movie->GetAnnot();
  ASSERT_TRUE(movieAnnot);
  EXPECT_EQ(std::u16string(dynamic_cast<Platform::CRtObjectBase*>(movieAnnot.Get())->GetClassName()),
            u"TQ.UWP.PDF.Movie");

  auto hide = As<ActionHide>(at(18));
  EXPECT_EQ(hide->GetHide(), peer(18, ".[\"/H\"]") == "true");
  EXPECT_EQ(std::to_string(hide->GetTargetCount()), peer(18, ".[\"/T\"] | length"));
  // "T" mixes both forms of target: entry 0 is a field name, entry 1 an annotation. Asking an
  // entry for the other form gives null or an empty string and does not raise; only an index
  // outside the list does, here 2 and -1.
  EXPECT_EQ(text(hide->GetTargetName(0)), peer(18, ".[\"/T\"][0]"));
  EXPECT_FALSE(hide->GetTargetAnnot(0));
  EXPECT_TRUE(hide->GetTargetName(1).IsEmpty());
  CRuntimePtr<IAnnot> hidden = hide->GetTargetAnnot(1);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(std::u16string(dynamic_cast<Platform::CRtObjectBase*>(hidden.Get())->GetClassName()),
            u"TQ.UWP.PDF.Link");
  EXPECT_EQ(RaisedBy([&] { hide->GetTargetName(2); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { hide->GetTargetAnnot(-1); }), kInvalidParam);

  EXPECT_EQ("/" + Utf8(As<ActionNamed>(at(19))->GetName()), peer(19, ".[\"/N\"]"));

  auto submit = As<ActionSubmitForm>(at(20));
  // One number holds format and options: 161 is 0x80 + 0x20 + 0x1. Bit 0x20 becomes format 3. The
  // rest is renumbered for the public options: 0x1 stays 0x1 but the file's 0x80 is handed out as
  // 0x20, giving 0x21. The public 0x20 is therefore not the file's 0x20.
  EXPECT_EQ(peer(20, ".[\"/Flags\"]"), "161");
  EXPECT_EQ(submit->GetFormat(), 3);      // 0x20: XFDF
  EXPECT_EQ(submit->GetOptions(), 0x21);  // 0x1 and 0x80
  CRuntimePtr<FileRef> url = submit->GetFile();
  ASSERT_TRUE(url);
  EXPECT_EQ(text(url->GetURL()), peer(20, ".[\"/F\"][\"/F\"]"));

  auto reset = As<ActionResetForm>(at(21));
  // The lowest bit of "Flags" is what makes the listed fields the ones left out of the reset.
  EXPECT_EQ(peer(21, ".[\"/Flags\"]"), "1");
  EXPECT_TRUE(reset->GetExclude());

  EXPECT_EQ(FileNameOf(As<ActionImportForm>(at(22))->GetFile()), peer(22, ".[\"/F\"][\"/F\"]"));

  // A script stream is PDF text: here UTF-8 after its mark.
  const std::string script = RunPeer("qpdf --show-object=41 --filtered-stream-data '" + m_path + "'");
  // GetScript drops the three-byte UTF-8 mark, so it is put back before comparing with the decoded
  // stream. The stream is fetched with RunPeer directly, because its data is not reached through
  // the JSON pipelines.
  EXPECT_EQ("\xef\xbb\xbf" + Utf8(As<ActionJScript>(at(23))->GetScript()), script);
  // The literal is split after \xbc because a hex escape takes in all hex digits that follow, and
  // the "be" of "ber" would be read as part of it.
  EXPECT_EQ(script,
            "\xef\xbb\xbf"
            "app.alert('\xc3\xbc"
            "ber');");

  auto layers = As<ActionLayerState>(at(24));
  // The count below takes in the references in "State" and skips the state names between them. A
  // layer listed twice counts twice: [/OFF A /ON B A] has five entries and three layers.
  EXPECT_EQ(layers->GetPreserveRB(), peer(24, ".[\"/PreserveRB\"]") == "true");
  EXPECT_EQ(std::to_string(layers->GetLayerCount()),
            peer(24, "[.[\"/State\"][] | select(test(\"^[0-9]+ [0-9]+ R$\"))] | length"));

  auto rendition = As<ActionRendition>(at(25));
  EXPECT_EQ(peer(25, ".[\"/OP\"]"), "4");
  EXPECT_EQ(rendition->GetOperation(), 0);  // "OP" 4 is play
  EXPECT_EQ(text(rendition->GetScript()), peer(25, ".[\"/JS\"]"));

  CRuntimePtr<PageTransition> transition = As<ActionTransition>(at(26))->GetTransition();
  ASSERT_TRUE(transition);
  EXPECT_EQ(std::to_string(transition->GetDuration()), peer(26, ".[\"/Trans\"][\"/D\"]"));

  auto view = As<ActionGoTo3DView>(at(27));
  // The view is given by a name here, and "/N" is handed out as selector 2.
  EXPECT_EQ(peer(27, ".[\"/V\"]"), "/N");
  EXPECT_EQ(view->GetViewSelector(), 2);
  CRuntimePtr<C3DArtwork> artwork = view->GetTarget();
  ASSERT_TRUE(artwork);
  EXPECT_EQ(peer(31, ".[\"/Subtype\"]"), "/3D");

  // This kind comes as the general Action class, so there is no typed class to cast to and the
  // kind is all that is read.
  EXPECT_EQ(at(28)->GetType(), ActionTypeRichMediaExecute);
}

// The trigger value picks the entry an owner reads: 0x4 is the document's "WS", 0x40 a page's "O",
// 0x1000 an annotation's click. A trigger the owner knows but has no entry for, such as 0x8, 0x80
// or 0x2000 here, gives an empty chain and not null.
TEST_F(ActionsTest, OwnersHandOutTheChainsQpdfShows) {
  TQ_REQUIRE_TOOL("qpdf");
  TQ_REQUIRE_TOOL("jq");
  Open("actions_kinds.pdf");
  CRuntimePtr<DocProperties> props = Props();
  const std::string root = ".[\"/Root\"] | r";
  EXPECT_EQ("u:" + Utf8(As<ActionJScript>(props->GetOpenAction())->GetScript()),
            Qpdf(m_path, root + " | .[\"/OpenAction\"] | r | .[\"/JS\"]"));
  EXPECT_EQ("u:" + Utf8(As<ActionJScript>(props->GetActions(0x4)->GetAction(0))->GetScript()),
            Qpdf(m_path, root + " | .[\"/AA\"][\"/WS\"] | r | .[\"/JS\"]"));
  EXPECT_EQ(props->GetActions(0x8)->GetCount(), 0);
  // The "Names" array of a name tree alternates name and value, so index 1 is the action that
  // belongs to the first name, and index 0 would be the name.
  EXPECT_EQ("u:" + Utf8(props->GetScripts()->GetScript(HString(u"init"))->GetScript()),
            Qpdf(m_path, root + " | .[\"/Names\"][\"/JavaScript\"] | r | .[\"/Names\"][1] | r | .[\"/JS\"]"));

  CRuntimePtr<Page> page = PageAt(0);
  const std::string pageOpen = root + " | .[\"/Pages\"] | r | .[\"/Kids\"][0] | r | .[\"/AA\"][\"/O\"] | r";
  CRuntimePtr<PDFActions> opens = page->GetActions(0x40);
  // The two actions are the page's "O" entry and the action its "Next" leads to, which are
  // compared one after the other below.
  ASSERT_EQ(opens->GetCount(), 2);
  EXPECT_EQ("u:" + Utf8(As<ActionJScript>(opens->GetAction(0))->GetScript()),
            Qpdf(m_path, pageOpen + " | .[\"/JS\"]"));
  EXPECT_EQ("/" + Utf8(As<ActionNamed>(opens->GetAction(1))->GetName()),
            Qpdf(m_path, pageOpen + " | .[\"/Next\"] | r | .[\"/N\"]"));
  EXPECT_EQ(page->GetActions(0x80)->GetCount(), 0);

  // The link's click is its "A", the square's its "AA"/"U".
  CRuntimePtr<Annots> annots = page->GetAnnots();
  CRuntimePtr<PDFActions> linkClick = annots->GetAt(0)->GetActions(0x1000);
  ASSERT_EQ(linkClick->GetCount(), 1);
  EXPECT_EQ("u:" + Utf8(As<ActionGoToURI>(linkClick->GetAction(0))->GetURI()),
            QpdfObject(m_path, 30, ".[\"/A\"][\"/URI\"]"));
  CRuntimePtr<PDFActions> squareClick = annots->GetAt(1)->GetActions(0x1000);
  ASSERT_EQ(squareClick->GetCount(), 1);
  EXPECT_EQ("/" + Utf8(As<ActionNamed>(squareClick->GetAction(0))->GetName()),
            QpdfObject(m_path, 35, ".[\"/N\"]"));
  EXPECT_EQ(annots->GetAt(1)->GetActions(0x2000)->GetCount(), 0);
}

// Makes refused writes and then reads the entries again to see that the old value is still there.
// A null, empty or unknown value raises kInvalidParam; a file from another document and an empty
// script raise kInvalidUse.
TEST_F(ActionsTest, SettersRefuseWhatTheyCannotWriteAndKeepTheEntry) {
  Open("actions_kinds.pdf");
  CRuntimePtr<PDFActions> chain = Props()->GetActions(0x1);
  auto go = As<ActionGoTo>(chain->GetAction(0));
  // A name has to exist in this document: "nowhere" is refused while "chapter 1", which the
  // fixture has, can be written back.
  EXPECT_EQ(RaisedBy([&] { go->PutNamedDest(HString(u"nowhere")); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { go->PutNamedDest(HString()); }), kInvalidParam);
  EXPECT_EQ(Utf8(go->GetNamedDest()), "chapter 1");
  go->PutNamedDest(HString(u"chapter 1"));
  EXPECT_EQ(Utf8(go->GetNamedDest()), "chapter 1");

  auto remote = As<ActionGoToRemote>(chain->GetAction(1));
  EXPECT_EQ(RaisedBy([&] { remote->PutFile(nullptr); }), kInvalidParam);
  // A file of another document.
  ISmartPtr<::TQ::PDF::CDoc> other = OpenDoc(m_path);
  CRuntimePtr<PDFActions> otherChain = MakeDocProperties(other.Get())->GetActions(0x1);
  CRuntimePtr<FileRef> foreignFile = As<ActionGoToRemote>(otherChain->GetAction(1))->GetFile();
  EXPECT_EQ(RaisedBy([&] { remote->PutFile(foreignFile.Get()); }), kInvalidUse);
  EXPECT_EQ(FileNameOf(remote->GetFile()), "u:other.pdf");

  CRuntimePtr<EmbRelationship> target = As<ActionGoToEmbedded>(chain->GetAction(2))->GetTarget(false);
  // A page is given by name or by index. An empty name with -1 gives neither and is refused; an
  // empty name with 7 selects by index, and the page name then reads as empty.
  EXPECT_EQ(RaisedBy([&] { target->SetPage(HString(), -1); }), kInvalidParam);
  target->SetPage(HString(), 7);
  EXPECT_EQ(target->GetPageIndex(), 7);
  EXPECT_TRUE(target->GetPageName().IsEmpty());

  auto view = As<ActionGoTo3DView>(chain->GetAction(17));
  // The getter can return 0 but the setter does not take it, so a value read cannot be written
  // back blindly. The value to write for the default view is 7.
  EXPECT_EQ(RaisedBy([&] { view->PutViewSelector(0); }), kInvalidParam);
  EXPECT_EQ(view->GetViewSelector(), 2);
  view->PutViewSelector(7);  // written as the default view, which reads 0
  EXPECT_EQ(view->GetViewSelector(), 0);
  EXPECT_EQ(RaisedBy([&] { view->PutTarget(nullptr); }), kInvalidParam);

  auto rendition = As<ActionRendition>(chain->GetAction(15));
  EXPECT_EQ(RaisedBy([&] { rendition->PutOperation(33); }), kInvalidParam);
  // An empty script raises kInvalidUse, unlike the empty names, destinations and addresses in
  // these tests, which raise kInvalidParam.
  EXPECT_EQ(RaisedBy([&] { rendition->PutScript(HString()); }), kInvalidUse);
  EXPECT_EQ(rendition->GetOperation(), 0);

  auto hide = As<ActionHide>(chain->GetAction(8));
  EXPECT_EQ(RaisedBy([&] { hide->AddTargetAnnot(nullptr); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { hide->AddTargetName(HString()); }), kInvalidParam);
  EXPECT_EQ(hide->GetTargetCount(), 2);

  auto submit = As<ActionSubmitForm>(chain->GetAction(10));
  // Format and options share the one "Flags" number, so both are read again to show that the
  // refused format disturbed neither.
  EXPECT_EQ(RaisedBy([&] { submit->PutFormat(5); }), kInvalidParam);
  EXPECT_EQ(submit->GetFormat(), 3);
  EXPECT_EQ(submit->GetOptions(), 0x21);
}

// The order matters: the calls that pass false have to come before the one that creates a
// rendition, since after it the action has an "R" and the null checks would no longer hold.
TEST_F(ActionsTest, SoundRenditionAndThreeDViewMembersReachTheFilesObjects) {
  Open("actions_kinds.pdf");
  CRuntimePtr<PDFActions> chain = Props()->GetActions(0x1);
  auto sound = As<ActionPlaySound>(chain->GetAction(6));
  auto rendition = As<ActionRendition>(chain->GetAction(15));
  auto view = As<ActionGoTo3DView>(chain->GetAction(17));
  // Asking creates nothing: the rendition action still has no "R", the view action no view.
  EXPECT_FALSE(rendition->GetRendition(false, false));
  // UnwrapAction gives a plain pointer, here from a wrapper that ends with this statement. The
  // pointer is used until the end of the test, during which `rendition` still wraps the same
  // engine action.
  auto* engineRendition =
      dynamic_cast<::TQ::PDF::IActionRendition*>(UnwrapAction(chain->GetAction(15).Get()));
  ASSERT_NE(engineRendition, nullptr);
  // Asked of the engine as well, so a wrapper that returned null after quietly creating the entry
  // would be noticed.
  EXPECT_EQ(engineRendition->GetRendition(false, false).Get(), nullptr);
  EXPECT_FALSE(view->GetView());
  EXPECT_EQ(RaisedBy([&] { view->PutView(nullptr); }), kInvalidParam);
  CRuntimePtr<SoundStream> stream = sound->GetSound();
  ASSERT_TRUE(stream);
  EXPECT_GE(stream->GetChannels(), 1);
  // With both arguments true a rendition is created, and it is a multi one. The engine action
  // taken earlier then has it too, which shows that it was stored in the action and not just in
  // the wrapper.
  CRuntimePtr<IMediaRendition> made = rendition->GetRendition(true, true);
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->GetIsMulti());
  EXPECT_NE(engineRendition->GetRendition(false, false).Get(), nullptr);
}

// Goes through four stages: write actions into a new document, check the saved file with qpdf,
// reopen it through the public classes, then empty the chains and save again. The wrappers of the
// first stage live in an inner block and are gone before the document is saved and replaced.
TEST_F(ActionsTest, WrittenActionsAreSavedAndReadBackByQpdf) {
  TQ_REQUIRE_TOOL("qpdf");
  TQ_REQUIRE_TOOL("jq");
  m_doc = ::TQ::PDF::CDoc::CreateNew();
  m_doc->GetPages()->AddNewPage();
  {
    CRuntimePtr<DocProperties> props = Props();
    // Takes a kind, not an action: it creates the action in the document and hands it out to be
    // filled in. Kind 0 removes the open action and returns null, as the end of the test shows.
    CRuntimePtr<IPDFAction> open = props->SetOpenAction(ActionTypeGoToURI);
    auto uri = As<ActionGoToURI>(open);
    // The address is stored percent-encoded. U+00E9 is C3 A9 in UTF-8, so the file holds
    // "caf%C3%A9".
    uri->PutURI(HString(u"https://example.org/caf\u00e9"));
    uri->PutIsMap(true);
    EXPECT_EQ(RaisedBy([&] { uri->PutURI(HString()); }), kInvalidParam);

    // The save trigger takes scripts only.
    CRuntimePtr<PDFActions> save = props->GetActions(0x4);
    EXPECT_EQ(RaisedBy([&] { save->AddAction(ActionTypeGoTo, nullptr); }), kInvalidParam);
    auto script = As<ActionJScript>(save->AddAction(ActionTypeJScript, nullptr));
    // A new script action reads as empty although an empty script cannot be written, so empty here
    // means not yet filled in.
    EXPECT_TRUE(script->GetScript().IsEmpty());
    EXPECT_EQ(RaisedBy([&] { script->PutScript(HString()); }), kInvalidUse);
    script->PutScript(HString(u"save();"));
    // 0x40 is a page's trigger. A trigger of another kind of owner is an error, not an empty
    // chain.
    EXPECT_EQ(RaisedBy([&] { props->GetActions(0x40); }), kInvalidParam);

    CRuntimePtr<DocScripts> scripts = props->GetScripts();
    scripts->AddScript(HString(u"init"))->PutScript(HString(u"var \u00e9 = 1;"));
    EXPECT_EQ(Utf8(scripts->GetScript(HString(u"init"))->GetScript()), "var \xc3\xa9 = 1;");
    // Script names are unique: adding one again raises and does not replace the script. Asking for
    // an unknown name raises too, where one might expect null.
    EXPECT_EQ(RaisedBy([&] { scripts->AddScript(HString(u"init")); }), kInvalidParam);
    EXPECT_EQ(RaisedBy([&] { scripts->GetScript(HString(u"none")); }), kInvalidParam);

    // A page-open chain: a launch, then a named action put before it.
    CRuntimePtr<Page> page = PageAt(0);
    CRuntimePtr<PDFActions> pageOpen = page->GetActions(0x40);
    EXPECT_EQ(pageOpen->GetCount(), 0);
    EXPECT_EQ(RaisedBy([&] { pageOpen->GetAction(0); }), kOutOfRange);
    CRuntimePtr<IPDFAction> launchAction = pageOpen->AddAction(ActionTypeLaunch, nullptr);
    auto launch = As<ActionLaunch>(launchAction);
    launch->PutWinFile(HString(u"notepad.exe"));
    launch->PutWinParameters(HString(u"readme.txt"));
    launch->PutWinPrint(true);
    launch->PutNewWindow(true);
    // The second argument is the action to insert before; null appends. Inserting at the front
    // means the page's "O" must now lead to the named action, with the launch as its "Next", and
    // the saved file is checked for exactly that.
    CRuntimePtr<IPDFAction> first = pageOpen->AddAction(ActionTypeNamed, launchAction.Get());
    As<ActionNamed>(first)->PutName(HString(u"LastPage"));
    EXPECT_EQ(pageOpen->GetCount(), 2);
    // Compared through the engine actions, so the result does not depend on whether GetAction
    // returns the same wrapper object.
    EXPECT_EQ(UnwrapAction(pageOpen->GetAction(0).Get()), UnwrapAction(first.Get()));

    // A page-close chain emptied again leaves no "AA" behind.
    CRuntimePtr<PDFActions> pageClose = page->GetActions(0x80);
    // This action stays in the chain and is saved under the page's "C". The chain is emptied only
    // after the file has been reopened.
    CRuntimePtr<IPDFAction> hideAction = pageClose->AddAction(ActionTypeHide, nullptr);
    auto hide = As<ActionHide>(hideAction);
    hide->AddTargetName(HString(u"a"));
    hide->AddTargetName(HString(u"b"));
    EXPECT_EQ(hide->GetTargetCount(), 2);
    // Removing entry 0 moves the later ones down, so "b" is now found at index 0.
    hide->RemoveTarget(0);
    EXPECT_EQ(Utf8(hide->GetTargetName(0)), "b");
    // Another owner's action is not in this chain.
    EXPECT_EQ(RaisedBy([&] { pageClose->RemoveAction(first.Get()); }), kInvalidParam);
    EXPECT_EQ(RaisedBy([&] { pageClose->RemoveAction(nullptr); }), kInvalidParam);
    // The refused removal was given the first action of this chain, so the count shows that it was
    // not taken out of its real owner either.
    EXPECT_EQ(pageOpen->GetCount(), 2);

    // A link's click goes into "A", a square's into "AA"/"U".
    CRuntimePtr<Annots> annots = page->GetAnnots();
    // The order of adding gives the places in "Annots": the link becomes 0 and the square 1, which
    // the checks on the saved file use.
    CRuntimePtr<IAnnot> link = annots->Add(0x2, nullptr);
    CRuntimePtr<IAnnot> square = annots->Add(0x10, nullptr);
    As<ActionGoToURI>(link->GetActions(0x1000)->AddAction(ActionTypeGoToURI, nullptr))
        ->PutURI(HString(u"https://example.org/link"));
    auto submit = As<ActionSubmitForm>(square->GetActions(0x1000)->AddAction(ActionTypeSubmitForm, nullptr));
    // Both setters write into the same "Flags" number and must leave each other's bits alone.
    // Format 3 gives 0x20 and the public option 0x20 gives 0x80 in the file, together 160.
    submit->PutFormat(3);
    submit->PutOptions(0x20);
    EXPECT_EQ(RaisedBy([&] { submit->PutFormat(5); }), kInvalidParam);
    EXPECT_EQ(RaisedBy([&] { square->GetActions(0x40); }), kInvalidParam);
  }
  const std::string saved = Support::SaveDoc(m_doc.Get(), "actions_written.pdf");
  ASSERT_NE(RunPeer("qpdf --check '" + saved + "'").find("No syntax or stream encoding errors"),
            std::string::npos);
  EXPECT_EQ(Qpdf(saved, ".[\"/Root\"] | r | .[\"/OpenAction\"] | r | .[\"/S\"]"), "/URI");
  EXPECT_EQ(Qpdf(saved, ".[\"/Root\"] | r | .[\"/OpenAction\"] | r | .[\"/URI\"]"),
            "u:https://example.org/caf%C3%A9");
  EXPECT_EQ(Qpdf(saved, ".[\"/Root\"] | r | .[\"/OpenAction\"] | r | .[\"/IsMap\"]"), "true");
  EXPECT_EQ(Qpdf(saved, ".[\"/Root\"] | r | .[\"/AA\"] | r | .[\"/WS\"] | r | .[\"/JS\"]"), "u:save();");
  // These pipelines apply `r` after every step, because a saved dictionary may be written in place
  // or as an object of its own, and the test should hold for both.
  const std::string page = ".[\"/Root\"] | r | .[\"/Pages\"] | r | .[\"/Kids\"][0] | r";
  EXPECT_EQ(Qpdf(saved, page + " | .[\"/AA\"] | r | .[\"/O\"] | r | .[\"/N\"]"), "/LastPage");
  const std::string second = page + " | .[\"/AA\"] | r | .[\"/O\"] | r | .[\"/Next\"] | r";
  EXPECT_EQ(Qpdf(saved, second + " | .[\"/S\"]"), "/Launch");
  EXPECT_EQ(Qpdf(saved, second + " | .[\"/Win\"] | r | .[\"/F\"]"), "u:notepad.exe");
  EXPECT_EQ(Qpdf(saved, second + " | .[\"/Win\"] | r | .[\"/P\"]"), "u:readme.txt");
  EXPECT_EQ(Qpdf(saved, second + " | .[\"/Win\"] | r | .[\"/O\"]"), "u:print");
  // A single remaining target may be stored as a bare string or as an array of one, and the
  // pipeline accepts either.
  EXPECT_EQ(
      Qpdf(saved,
           page + " | .[\"/AA\"] | r | .[\"/C\"] | r | .[\"/T\"] | if type == \"array\" then .[] else . end"),
      "u:b");
  const std::string annot = page + " | .[\"/Annots\"][%d] | r";
  // The "%d" in the template is a plain marker that is replaced as text; nothing here goes through
  // printf.
  auto annotAt = [&](int i, const std::string& rest) {
    std::string p = annot;
    p.replace(p.find("%d"), 2, std::to_string(i));
    return Qpdf(saved, p + rest);
  };
  EXPECT_EQ(annotAt(0, " | .[\"/A\"] | r | .[\"/URI\"]"), "u:https://example.org/link");
  // Checks both directions: the link must have no "AA", and the square no "A", so an action
  // written into both places would be caught.
  EXPECT_EQ(annotAt(0, " | has(\"/AA\")"), "false");
  EXPECT_EQ(annotAt(1, " | has(\"/A\")"), "false");
  EXPECT_EQ(annotAt(1, " | .[\"/AA\"] | r | .[\"/U\"] | r | .[\"/Flags\"]"),
            "160");  // XFDF 0x20, annotations 0x80
  EXPECT_EQ(Qpdf(saved, ".[\"/Root\"] | r | .[\"/Names\"] | r | .[\"/JavaScript\"] | r | .[\"/Names\"][0]"),
            "u:init");

  // Read back through the public classes.
  m_doc = OpenDoc(saved);
  CRuntimePtr<DocProperties> props = Props();
  // GetURI returns the address as stored; the percent-encoding is not undone.
  EXPECT_EQ(Utf8(As<ActionGoToURI>(props->GetOpenAction())->GetURI()), "https://example.org/caf%C3%A9");
  CRuntimePtr<PDFActions> pageOpen = PageAt(0)->GetActions(0x40);
  ASSERT_EQ(pageOpen->GetCount(), 2);
  auto launch = As<ActionLaunch>(pageOpen->GetAction(1));
  EXPECT_EQ(Utf8(launch->GetWinFile()), "notepad.exe");
  EXPECT_TRUE(launch->GetWinPrint());
  // Removing the last action of the page-close chain drops its key and then "AA" is left with "O".
  CRuntimePtr<PDFActions> pageClose = PageAt(0)->GetActions(0x80);
  // The temporary wrapper lives until the end of the full statement, so the plain pointer taken
  // from it is valid during the call.
  pageClose->RemoveAction(pageClose->GetAction(0).Get());
  EXPECT_EQ(pageClose->GetCount(), 0);
  pageOpen->RemoveAction(pageOpen->GetAction(0).Get());
  // Index 0 again, because the first removal moved the second action to the front. Index 1 would
  // be out of range by now.
  pageOpen->RemoveAction(pageOpen->GetAction(0).Get());
  const std::string emptied = Support::SaveDoc(m_doc.Get(), "actions_emptied.pdf");
  // "C" was emptied first and "O" after it, so with no trigger left the page must have lost the
  // whole "AA" dictionary.
  EXPECT_EQ(Qpdf(emptied, page + " | has(\"/AA\")"), "false");
  EXPECT_EQ(props->SetOpenAction(0).Get(), nullptr);
  EXPECT_EQ(props->GetOpenAction().Get(), nullptr);
}

// The stored command would create a marker file if something ran it. The document is written,
// saved, reopened and read with such actions in place, and at the end the marker must not exist.
TEST_F(ActionsTest, LaunchAndUriActionsAreOnlyStoredNeverRun) {
  const std::string marker = ::testing::TempDir() + "actions_launch_ran";
  // Removes a marker left by an earlier run, which would otherwise make the last check fail.
  std::remove(marker.c_str());
  m_doc = ::TQ::PDF::CDoc::CreateNew();
  m_doc->GetPages()->AddNewPage();
  const std::u16string command = Support::Wide("-c 'touch " + marker + "'");
  {
    CRuntimePtr<DocProperties> props = Props();
    auto launch = As<ActionLaunch>(props->SetOpenAction(ActionTypeLaunch));
    launch->PutWinFile(HString(u"/bin/sh"));
    launch->PutWinParameters(HString(command));
    // Placed on the will-open trigger, so that opening the saved file passes both an open action
    // and a will-open chain.
    auto uri = As<ActionGoToURI>(props->GetActions(0x1)->AddAction(ActionTypeGoToURI, nullptr));
    uri->PutURI(HString(Support::Wide("file://" + marker)));
  }
  const std::string saved = Support::SaveDoc(m_doc.Get(), "actions_launch.pdf");
  m_doc = OpenDoc(saved);
  CRuntimePtr<DocProperties> props = Props();
  auto launch = As<ActionLaunch>(props->GetOpenAction());
  EXPECT_EQ(Utf8(launch->GetWinFile()), "/bin/sh");
  EXPECT_EQ(Utf8(launch->GetWinParameters()), "-c 'touch " + marker + "'");
  EXPECT_EQ(Utf8(As<ActionGoToURI>(props->GetActions(0x1)->GetAction(0))->GetURI()), "file://" + marker);
  // access returns 0 when the file exists, so any other result means that no marker was created.
  EXPECT_NE(access(marker.c_str(), F_OK), 0) << "an action was run";
}

// A chain ends where an action turns up for the second time, so a loop over three actions counts 3
// and does not run on. Index 3 is then out of range and does not wrap round to the first action.
TEST_F(ActionsTest, NextChainsThatLoopEndAtTheFirstRepeatedAction) {
  Open("actions_cycle.pdf");
  CRuntimePtr<PDFActions> open = Props()->GetActions(0x1);
  EXPECT_EQ(open->GetCount(), 3);
  EXPECT_EQ(Utf8(As<ActionNamed>(open->GetAction(2))->GetName()), "FirstPage");
  EXPECT_EQ(RaisedBy([&] { open->GetAction(3); }), kOutOfRange);
  // Appending cuts the loop: the new action takes the link back to the first.
  As<ActionNamed>(open->AddAction(ActionTypeNamed, nullptr))->PutName(HString(u"LastPage"));
  // Four and not more shows that the walk no longer meets the first action after the new one.
  EXPECT_EQ(open->GetCount(), 4);
  EXPECT_EQ(RaisedBy([&] { open->GetAction(4); }), kOutOfRange);

  CRuntimePtr<PDFActions> self = PageAt(0)->GetActions(0x40);
  EXPECT_EQ(self->GetCount(), 1);
  EXPECT_EQ(Utf8(As<ActionGoToURI>(self->GetAction(0))->GetURI()), "https://example.org/");
  // A will-close entry that is no dictionary is an empty chain.
  EXPECT_EQ(Props()->GetActions(0x2)->GetCount(), 0);

  // Everything up to here needs no outside tool, so without qpdf the test ends with those checks
  // done and leaves out only the one on the saved file.
  if (!Support::HasTool("qpdf")) return;
  const std::string saved = Support::SaveDoc(m_doc.Get(), "actions_cycle_cut.pdf");
  EXPECT_NE(RunPeer("qpdf --check '" + saved + "'").find("No syntax or stream encoding errors"),
            std::string::npos);
}

// An application's own action: an IPDFAction that is no runtime object of this library.
class CForeignAction final : public IPDFAction {
 public:
  // The object lives on the stack of the test, so the references are not counted and Release never
  // deletes it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  // Reports a valid kind on purpose, so that the refusal must come from where the object is from
  // and not from its type.
  int32_t GetType() const override { return ActionTypeGoTo; }
};

// The stale part has to come last: once the anchor is bumped, the chain and the actions obtained
// before it can no longer be used.
TEST_F(ActionsTest, ForeignAndStaleObjectsAreRefused) {
  Open("actions_kinds.pdf");
  CRuntimePtr<DocProperties> props = Props();
  CRuntimePtr<PDFActions> chain = props->GetActions(0x1);
  CRuntimePtr<IPDFAction> first = chain->GetAction(0);
  // The cast picks one of the UnwrapAction overloads, between which a bare nullptr could not
  // decide. Null is let through as null; only an object of foreign origin is an error.
  EXPECT_EQ(UnwrapAction(static_cast<IPDFAction*>(nullptr)), nullptr);
  CForeignAction foreign;
  // UnwrapAction is called directly here and fails with the engine's own error code, while the
  // public methods further down turn such a failure into an HRESULT. This is why the two helpers
  // differ.
  EXPECT_EQ(EngineErrorOf([&] { UnwrapAction(&foreign); }), ErrorInvalidParam);
  // A runtime object of another family.
  EXPECT_EQ(EngineErrorOf([&] { UnwrapAction(static_cast<Platform::IRuntimeObject*>(props.Get())); }),
            ErrorInvalidParam);
  EXPECT_EQ(RaisedBy([&] { chain->AddAction(ActionTypeNamed, &foreign); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { chain->RemoveAction(&foreign); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { chain->AddAction(0x3, nullptr); }), kInvalidParam);
  // After the refused additions and removals the chain must still have its full length.
  EXPECT_EQ(chain->GetCount(), static_cast<int32_t>(std::size(kKinds)));

  // Once the document replaced its content, every wrapper made before is stale.
  CRuntimePtr<EmbRelationship> target = As<ActionGoToEmbedded>(chain->GetAction(2))->GetTarget(false);
  // Called directly, so the test need not change any content. `target` was taken before it to show
  // that an object reached through an action goes stale together with the action.
  CAnchor::Bump(m_doc.Get());
  EXPECT_EQ(RaisedBy([&] { first->GetType(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { chain->GetCount(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { target->GetFileName(); }), kInvalidUse);
  // The same staleness seen from inside: unwrapping refuses the old wrapper, so it cannot be
  // passed on as an argument either.
  EXPECT_EQ(EngineErrorOf([&] { UnwrapAction(first.Get()); }), ErrorInvalidUse);
}

// What actions hand out of other families (destinations, beads, parts, field lists, layers), and
// the outline items' chains, read against qpdf; the written ones saved and read back.
TEST_F(ActionsTest, HandOutsOfOtherFamiliesReadAndWriteWhatQpdfShows) {
  TQ_REQUIRE_TOOL("qpdf");
  TQ_REQUIRE_TOOL("jq");
  Open("actions_kinds.pdf");
  CRuntimePtr<PDFActions> chain = Props()->GetActions(0x1);
  auto at = [&](int object) { return chain->GetAction(object - 10); };
  auto peer = [&](int object, const char* pipeline) { return QpdfObject(m_path, object, pipeline); };

  // "D" as a name gives no explicit destination; the remote one's is its page number.
  auto go = As<ActionGoTo>(at(10));
  EXPECT_FALSE(go->GetDest());
  CRuntimePtr<Dest> remoteDest = As<ActionGoToRemote>(at(11))->GetDest();
  ASSERT_TRUE(remoteDest);
  EXPECT_EQ(std::to_string(remoteDest->GetPageNumber()), peer(11, ".[\"/D\"][0]"));

  auto thread = As<ActionGoToThread>(at(13));
  EXPECT_EQ(RaisedBy([&] { thread->PutBead(nullptr); }), kInvalidParam);

  auto part = As<ActionGoToDocPart>(at(29));
  CRuntimePtr<DocPart> docPart = part->GetDocPart();
  ASSERT_TRUE(docPart);
  EXPECT_EQ(peer(29, ".[\"/Dp\"] | r | .[\"/Type\"]"), "/DocumentPart");
  EXPECT_EQ(RaisedBy([&] { part->PutDocPart(nullptr); }), kInvalidParam);
  // Writes back the part just read. The saved file is checked at the end to see that "Dp" still
  // leads to a document part.
  part->PutDocPart(docPart.Get());

  // One name that names no field of this document: an entry without a node.
  CRuntimePtr<FieldsList> resetFields = As<ActionResetForm>(at(21))->GetFields();
  ASSERT_TRUE(resetFields);
  EXPECT_EQ(std::to_string(resetFields->GetCount()), peer(21, ".[\"/Fields\"] | length"));
  // The list counts entries, not fields that were found, so an index within GetCount can still
  // give null and has to be checked.
  EXPECT_FALSE(resetFields->GetAt(0));
  EXPECT_FALSE(resetFields->GetAllFields());
  CRuntimePtr<FieldsList> submitFields = As<ActionSubmitForm>(at(20))->GetFields();
  ASSERT_TRUE(submitFields);
  EXPECT_EQ(peer(20, ".[\"/Fields\"]"), "null");
  // With no "Fields" entry a list is still handed out, and GetAllFields tells this case apart from
  // a list that is there, for which it was false above.
  EXPECT_TRUE(submitFields->GetAllFields());

  // "State" [/OFF A /ON B A]: three groups, each layer under the name before its first place.
  auto layers = As<ActionLayerState>(at(24));
  ASSERT_EQ(layers->GetLayerCount(), 3);
  auto nameOf = [](const CRuntimePtr<ILayer>& layer) {
    auto* named = dynamic_cast<NamedLayer*>(layer.Get());
    return named ? "u:" + Utf8(named->GetName()) : std::string("null");
  };
  CRuntimePtr<ILayer> layerA = layers->GetLayer(0);
  CRuntimePtr<ILayer> layerB = layers->GetLayer(1);
  // Layer indices skip the state names: in "State" entry 0 is /OFF, 1 is A, 2 is /ON, 3 is B and 4
  // is A again, so layers 0, 1 and 2 are entries 1, 3 and 4.
  EXPECT_EQ(nameOf(layerA), peer(24, ".[\"/State\"][1] | r | .[\"/Name\"]"));
  EXPECT_EQ(nameOf(layerB), peer(24, ".[\"/State\"][3] | r | .[\"/Name\"]"));
  EXPECT_EQ(nameOf(layers->GetLayer(2)), nameOf(layerA));
  // A stands under both /OFF and /ON; the state comes from its first place, so it reads 0.
  EXPECT_EQ(layers->GetLayerState(layerA.Get()), 0);
  EXPECT_EQ(layers->GetLayerState(layerB.Get()), 1);
  EXPECT_EQ(RaisedBy([&] { layers->GetLayer(3); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { layers->GetLayer(-1); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { layers->GetLayerState(nullptr); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { layers->AddLayer(nullptr, 1); }), kInvalidParam);
  // State 3 is refused; 0, 1 and 2 stand for off, on and toggle.
  EXPECT_EQ(RaisedBy([&] { layers->AddLayer(layerB.Get(), 3); }), kInvalidParam);
  // A layer already listed stays where it is; once its place is gone it goes under the new name.
  layers->AddLayer(layerB.Get(), 2);
  EXPECT_EQ(layers->GetLayerState(layerB.Get()), 1);
  // The index counts entries of "State", names included, unlike GetLayer: 3 is B here although
  // there is no layer 3. What remains is [/OFF A /ON A], so B has no state to read, and adding it
  // again with 2 appends /Toggle and B.
  layers->RemoveAt(3);
  EXPECT_EQ(RaisedBy([&] { layers->GetLayerState(layerB.Get()); }), kInvalidParam);
  layers->AddLayer(layerB.Get(), 2);
  EXPECT_EQ(layers->GetLayerState(layerB.Get()), 2);

  // An outline item's chain is its "A"; the root has none.
  CRuntimePtr<OutlineItem> outlines = MakeOutlines(m_doc.Get());
  CRuntimePtr<OutlineItem> item = outlines->GetFirstChild();
  ASSERT_TRUE(item);
  CRuntimePtr<PDFActions> itemActions = item->GetActions();
  ASSERT_EQ(itemActions->GetCount(), 1);
  EXPECT_EQ("u:" + Utf8(As<ActionGoToURI>(itemActions->GetAction(0))->GetURI()),
            peer(8, ".[\"/A\"][\"/URI\"]"));
  EXPECT_EQ(RaisedBy([&] { outlines->GetActions(); }), kInvalidUse);

  // Comes after the reads because it replaces the name in "D" with an explicit destination. The
  // two forms exclude each other, so GetNamedDest turns empty and GetDest, null until now, gives
  // an object.
  CRuntimePtr<Dest> made = go->CreateDest();
  ASSERT_TRUE(made);
  made->PutPage(PageAt(0).Get());
  made->PutFit(1);  // XYZ
  made->PutZoom(2.5);
  EXPECT_TRUE(go->GetNamedDest().IsEmpty());
  ASSERT_TRUE(go->GetDest());

  const std::string saved = Support::SaveDoc(m_doc.Get(), "actions_handouts.pdf");
  EXPECT_NE(RunPeer("qpdf --check '" + saved + "'").find("No syntax or stream encoding errors"),
            std::string::npos);
  // Finds an action by its "S" anywhere in the saved file, since its object number there need not
  // be the old one. The first match is taken, which suits a file with a single action of the kind
  // asked for.
  auto action = [&](const char* subtype, const std::string& pipeline) {
    return Qpdf(saved, std::string("[$o[] | .value? | select(type == \"object\" and .[\"/S\"] == \"") +
                           subtype + "\")][0] | " + pipeline);
  };
  EXPECT_EQ(action("/GoTo", ".[\"/D\"] | type"), "array");
  EXPECT_EQ(action("/GoTo", ".[\"/D\"][1]"), "/XYZ");
  // An XYZ destination is page, /XYZ, left, top, zoom, so the zoom is entry 4.
  EXPECT_EQ(action("/GoTo", ".[\"/D\"][4]"), "2.5");
  EXPECT_EQ(action("/SetOCGState", ".[\"/State\"][-2]"), "/Toggle");
  EXPECT_EQ(action("/SetOCGState", ".[\"/State\"][-1] | r | .[\"/Name\"]"), "u:Layer B");
  EXPECT_EQ(action("/GoToDp", ".[\"/Dp\"] | r | .[\"/Type\"]"), "/DocumentPart");
}

TEST_F(ActionsTest, EventsKeepTheirCode) {
  EXPECT_EQ(WrapPDFEvent(nullptr).Get(), nullptr);
  ::TQ::PDF::CPDFEvent event(nullptr, ::TQ::PDF::CPDFEvent::TriggerValidate);
  // Made from the address of a local event. The event is declared first and so is destroyed after
  // the wrapper.
  CRuntimePtr<IPDFEvent> wrapped = WrapPDFEvent(&event);
  // Changed between wrapping and reading, so the number expected below settles which of the two
  // codes the wrapper reports.
  event.SetCode(::TQ::PDF::CPDFEvent::TriggerKeystroke);
  EXPECT_EQ(wrapped->GetEventType(), 1024);
  EXPECT_EQ(std::u16string(dynamic_cast<Platform::CRtObjectBase*>(wrapped.Get())->GetClassName()),
            u"TQ.UWP.PDF.PDFEvent");
}

// A file named by a bare string, as most producers write it: read as its name, saved back as the
// same string, and written as a dictionary only once the app renames it.
TEST_F(ActionsTest, AFileWrittenAsAStringIsReadKeptAndRenamed) {
  TQ_REQUIRE_TOOL("qpdf");
  TQ_REQUIRE_TOOL("jq");
  // The process number keeps test runs that share the temporary directory from overwriting each
  // other's file.
  m_path = ::testing::TempDir() + "actions_string_file_" + std::to_string(getpid()) + ".pdf";
  {
    // Opened as binary so that no line ending is converted and byte offsets in the PDF stay right.
    // The block closes the stream, and so flushes it, before the file is opened for reading.
    std::ofstream out(m_path, std::ios::binary);
    // Objects are numbered in the order given, from 1, and the references in them rely on it: the
    // catalog's 4 0 R is the fourth string. The doubled backslash leaves \351 in the file, an
    // octal escape for byte E9, which is é in PDF text and reads as C3 A9 in UTF-8.
    out << ::TQ::Testing::MakePdf({
        "<< /Type /Catalog /Pages 2 0 R /OpenAction 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
        "<< /S /GoToR /F (other\\351.pdf) /D [0 /Fit] >>",
    });
  }
  m_doc = OpenDoc(m_path);
  const std::string file = ".[\"/Root\"] | r | .[\"/OpenAction\"] | r | .[\"/F\"]";
  {
    auto remote = As<ActionGoToRemote>(Props()->GetOpenAction());
    CRuntimePtr<FileRef> ref = remote->GetFile();
    ASSERT_TRUE(ref);
    EXPECT_EQ(FileNameOf(ref), Qpdf(m_path, file));
    EXPECT_EQ(Utf8(ref->GetFileName()), "other\xC3\xA9.pdf");
    // A bare string has no place for a size, so it reads as 0 and does not raise.
    EXPECT_EQ(ref->GetSize(), 0);
  }
  const std::string kept = Support::SaveDoc(m_doc.Get(), "actions_string_kept.pdf");
  // The name has been read through a FileRef by now, so this also shows that reading does not turn
  // the string into a dictionary.
  EXPECT_EQ(Qpdf(kept, file), Qpdf(m_path, file)) << "the string stays";
  As<ActionGoToRemote>(Props()->GetOpenAction())->GetFile()->PutFileName(HString(u"\u65B0.pdf"));
  const std::string renamed = Support::SaveDoc(m_doc.Get(), "actions_string_renamed.pdf");
  // The new name, U+65B0, is looked for under "UF", the Unicode name of a file dictionary; that
  // the key can be read at all shows the string has given way to one.
  EXPECT_EQ(Qpdf(renamed, file + " | r | .[\"/UF\"]"), "u:\xE6\x96\xB0.pdf");
  // Here the exit status decides and the output is thrown away. RunPeer returns the text
  // untrimmed, hence the line break in the expected value.
  EXPECT_EQ(RunPeer("qpdf --check '" + renamed + "' >/dev/null 2>&1; echo $?"), "0\n");
}

}  // namespace
}  // namespace TQ::UWP::PDF
