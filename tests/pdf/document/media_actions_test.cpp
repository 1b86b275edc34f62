// Media, form, script and state actions: each kind written through its object, saved, shown by
// mutool and read back; the flag, target, state and operation rules as tables; and scripts and
// state arrays of hostile files read within bounded time and memory.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/media/pdf/media_rendition.h"
#include "engine/media/pdf/sound_stream.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/navigation/page_transition.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/fields_list.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "tests/common/deflate_bytes.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/dom_bytes.h"
#include "tests/common/cpu_time.h"

namespace TQ {
namespace PDF {
namespace {

using Test::Open;
using Test::Saved;
using ::TQ::Testing::ErrorOf;

// Gives the string as UTF-8, so expected texts can be written as plain bytes. A null pointer
// becomes "(null)", which makes a missing string show up as an ordinary mismatch in EXPECT_EQ.
std::string Text(const ISmartPtr<IStr>& text) {
  if (!text) return "(null)";
  const AString bytes = WideToUtf8(GetRefStringText(text.Get()));
  return std::string(bytes.data(), bytes.size());
}

// Wraps the bytes in a memory stream. Writing leaves the position at the end, so the rewind is
// what lets a reader start at the first byte.
ISmartPtr<IStream> BytesStream(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

// Casts across from the general action to the interface of its kind. The check is an EXPECT
// because ASSERT works only in functions returning void, so on a mismatch the test is marked
// failed and the caller receives null.
template <class I>
I* As(IPDFAction* action) {
  auto* typed = dynamic_cast<I*>(action);
  EXPECT_TRUE(typed);
  return typed;
}

// The written form of an entry, as the file would hold it: names with their slash, numbers in
// their shortest form, strings as bytes, arrays element by element, dictionaries as "<<>>" and
// references as "R".
std::string Shown(IObject* value) {
  // A missing entry has its own text, so the tables can tell "no entry" from an entry holding 0:
  // "(none)" against "0".
  if (!value) return "(none)";
  switch (value->GetType()) {
    case ObjectName:
      return "/" + std::string(static_cast<IName*>(value)->GetValue().c_str());
    case ObjectNumeric: {
      char buffer[32];
      // Integers pass through here as well, read as reals. "%g" drops trailing zeros, so 1.0 gives
      // "1" and 7387 gives "7387", but it keeps only six significant digits: expected values must
      // stay below a million to avoid the exponent form.
      snprintf(buffer, sizeof buffer, "%g", static_cast<INumeric*>(value)->GetReal());
      return buffer;
    }
    case ObjectString: {
      const AString& bytes = static_cast<IString*>(value)->GetValue();
      return "(" + std::string(bytes.data(), bytes.size()) + ")";
    }
    case ObjectBoolean:
      return static_cast<IBoolean*>(value)->GetValue() ? "true" : "false";
    // References are not followed. This keeps the text short and ends the recursion even if
    // objects point at each other, but two different targets look the same, so tests that care
    // which object is meant must check it separately.
    case ObjectIndirect:
      return "R";
    case ObjectDictionary:
      return "<<>>";
    case ObjectArray: {
      auto* array = static_cast<IArray*>(value);
      std::string out = "[";
      // Elements are shown by the same rules, with a space between them and none at the ends, as
      // in "[/ON R R /OFF R]".
      for (uint32_t i = 0; i < array->GetCount(); ++i) out += (i ? " " : "") + Shown(array->GetAt(i));
      return out + "]";
    }
    default:
      return "(other)";
  }
}

// One page with four annotations (a movie, a square, a 3D annotation and a text field's widget)
// and three layers A, B and C.
std::string MediaFile() {
  // Objects are numbered by their position in this list, starting at 1, and the tests rely on
  // those numbers: 4, 5 and 6 are the layers A, B and C, 7 the movie, 8 the square, 9 the 3D
  // annotation and 10 the widget. Inserting an object in the middle shifts both the references
  // here and the numbers used in the tests.
  return Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [4 0 R 5 0 R 6 0 R] /D << /Order [4 0 R 5 0 R "
      "6 0 R] >> >> /AcroForm << /Fields [10 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [7 0 R 8 0 R 9 0 R 10 0 R] >>",
      "<< /Type /OCG /Name (A) >>",
      "<< /Type /OCG /Name (B) >>",
      "<< /Type /OCG /Name (C) >>",
      "<< /Type /Annot /Subtype /Movie /Rect [0 0 50 50] /Movie << /F (clip.mov) >> >>",
      "<< /Type /Annot /Subtype /Square /Rect [60 0 110 50] >>",
      "<< /Type /Annot /Subtype /3D /Rect [120 0 170 50] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [0 60 100 80] >>",
  });
}

// A freshly opened document for one test, with shortcuts to its objects by number. The order of
// the fields matters: props is initialised from dom, so dom has to be declared first.
struct MediaDoc {
  std::unique_ptr<CDom> dom = Open(MediaFile());
  CDocProps* props = dom->GetDocProps();
  // The cast is unchecked, so the number must belong to an object that is a dictionary.
  IDictionary* Object(uint32_t number) { return static_cast<IDictionary*>(dom->LoadObject(number, 0)); }
  IRefObject* Annot(uint32_t number) { return CreateAnnotObject(Object(number), 0); }
  IRefObject* Layer(uint32_t number) { return props->GetLayers()->GetLayer(Object(number)); }
  // Makes an action dictionary holding nothing but its type name in "S". Any other entry found in
  // it later was put there by the test or by the action object under test.
  IDictionary* Action(uint32_t type) {
    IDictionary* action = dom->GetObjectStorage()->CreateDictionary(nullptr, false);
    action->Set("S", dom->GetObjectStorage()->CreateName(ActionTypeName(type), false, false));
    return action;
  }
};

// The document hands out the file specification under a general interface, and the name is set
// through IFileRef after a cast across. The same helper serves a URL for a form submission and a
// plain file name for a data import.
ISmartPtr<IFileRef> NewFile(CDocProps* props, const char16_t* name) {
  ISmartPtr<IRefObject> spec = props->CreateFileSpec();
  ISmartPtr<IFileRef> file(dynamic_cast<IFileRef*>(spec.Get()));
  file->SetFileName(name);
  return file;
}

// Walks one table twice. The first pass adds an action of each kind to the page-open list and
// fills it through its interface; after saving, the second pass opens the result anew, runs the
// read-back check and looks for the expected entries in mutool's output.
TEST(MediaActions, EachKindIsWrittenShownByMutoolAndReadBack) {
  MediaDoc doc;
  IDictionary* page = doc.props->GetPageTree()->GetPageDictionaries()[0];
  ISmartPtr<CActions> open =
      ISmartPtr<CActions>::Adopt(CPage::FromDictionary(page)->CreateActions(TriggerPageOpen));
  struct Kind {
    uint32_t type;
    std::function<void(IPDFAction*)> write;
    std::vector<std::string> shown;  // in `mutool show` of the action's object
    std::function<void(IPDFAction*)> check;
  };
  // The position in this table is also the position in the saved action list, because the first
  // loop appends in this order and the second reads by the same index. Several lambdas capture doc
  // by reference, so it has to outlive the table.
  const std::vector<Kind> kinds = {
      {ActionSound,
       [](IPDFAction* a) {
         auto* s = As<IActionPlaySound>(a);
         // Read before anything is set: without a "Volume" entry the getter answers with the
         // default of 1.
         EXPECT_EQ(s->GetVolume(), 1.0);
         s->SetVolume(-0.25);
         s->SetRepeat(true);
         s->SetMix(true);
       },
       {"/S /Sound", "/Volume -.25", "/Repeat true", "/Mix true"},
       [](IPDFAction* a) {
         auto* s = As<IActionPlaySound>(a);
         EXPECT_EQ(s->GetVolume(), -0.25);
         EXPECT_TRUE(s->GetRepeat());
         EXPECT_TRUE(s->GetMix());
         // The write step leaves this property alone, so the getter has to fall back to its
         // default.
         EXPECT_FALSE(s->GetSynchronous());
         // The sound is made on first request: an empty stream stored by reference.
         EXPECT_FALSE(ActionDictionary(a)->Get("Sound"));
         // This getter changes the dictionary: "Sound" is absent just before the call and a
         // reference to a stream just after it. That is harmless to the mutool comparison, because
         // the check works on the reopened document and not on the saved file.
         ISmartPtr<ISoundStream> sound = s->GetSound();
         ASSERT_TRUE(sound);
         EXPECT_EQ(sound->GetChannels(), 1u);
         IObject* stored = ActionDictionary(a)->Get("Sound");
         ASSERT_TRUE(stored);
         EXPECT_EQ(stored->GetType(), ObjectIndirect);
         EXPECT_TRUE(ActionDictionary(a)->GetStream("Sound"));
       }},
      {ActionMovie,
       [&](IPDFAction* a) {
         auto* m = As<IActionPlayMovie>(a);
         m->SetAnnotation(doc.Annot(7));
         // The accented letter shows which encoding is used. The title is stored with one byte per
         // character, é as E9, and comes back through Text as the two UTF-8 bytes C3 A9.
         m->SetTitle(u"Cl\u00E9ment");
         m->SetOperation(MoviePause);
       },
       {"/S /Movie", "/Annotation ", "/Operation /Pause", "/T <436CE96D656E74>"},
       [](IPDFAction* a) {
         auto* m = As<IActionPlayMovie>(a);
         auto* annotation = dynamic_cast<IAnnot*>(m->GetAnnotation().Get());
         ASSERT_TRUE(annotation);
         EXPECT_EQ(annotation->GetSubtype(), AnnotKindMovie);
         EXPECT_EQ(Text(m->GetTitle()), "Cl\xC3\xA9ment");
         EXPECT_EQ(m->GetOperation(), MoviePause);
       }},
      {ActionHide,
       [&](IPDFAction* a) {
         auto* h = As<IActionHide>(a);
         // The first target alone would be stored as a bare string. Adding the annotation turns
         // "T" into an array with the name still in front, which is why the read-back finds the
         // name at 0 and the square at 1.
         h->AddTargetName(u"name");
         h->AddTargetAnnot(doc.Annot(8));
         h->SetHide(false);
       },
       {"/S /Hide", "/T [ (name) ", "/H false"},
       [](IPDFAction* a) {
         auto* h = As<IActionHide>(a);
         ASSERT_EQ(h->GetTargetCount(), 2u);
         EXPECT_EQ(Text(h->GetTargetName(0)), "name");
         // Each index holds either a name or an annotation. Asking for the annotation at a name's
         // index gives null, not an error.
         EXPECT_FALSE(h->GetTargetAnnot(0));
         auto* square = dynamic_cast<IAnnot*>(h->GetTargetAnnot(1).Get());
         ASSERT_TRUE(square);
         EXPECT_EQ(square->GetSubtype(), AnnotKindSquare);
         EXPECT_FALSE(h->GetHide());
       }},
      {ActionSubmitForm,
       [&](IPDFAction* a) {
         auto* s = As<IActionSubmitForm>(a);
         s->SetFile(NewFile(doc.props, u"https://example.org/submit").Get());
         s->SetFormat(SubmitXFDF);
         // Set after the format, so this call must leave the format bits in "Flags" as they are.
         s->SetOptions(SubmitGetMethod | SubmitEmbedForm);
       },
       // 0x20 XFDF, 0x8 GET, 0x1000 the form embedded.
       {"/S /SubmitForm", "/Flags 4136", "/F "},
       [](IPDFAction* a) {
         auto* s = As<IActionSubmitForm>(a);
         EXPECT_EQ(s->GetFormat(), SubmitXFDF);
         EXPECT_EQ(s->GetOptions(), SubmitGetMethod | SubmitEmbedForm);
         EXPECT_EQ(Text(s->GetFile()->GetFileName()), "https://example.org/submit");
         // No field list was written, and that means the whole form is submitted.
         EXPECT_TRUE(s->GetFields()->FieldsListIsAllFields());
       }},
      {ActionResetForm,
       [](IPDFAction* a) {
         As<IActionResetForm>(a)->SetExclude(true);
         // Written back with the document, not at once.
         EXPECT_FALSE(ActionDictionary(a)->Get("Flags"));
       },
       {"/S /ResetForm", "/Flags 1"},
       [](IPDFAction* a) { EXPECT_TRUE(As<IActionResetForm>(a)->GetExclude()); }},
      {ActionImportData,
       [&](IPDFAction* a) { As<IActionImportForm>(a)->SetFile(NewFile(doc.props, u"values.fdf").Get()); },
       {"/S /ImportData", "/F "},
       [](IPDFAction* a) {
         EXPECT_EQ(Text(As<IActionImportForm>(a)->GetFile()->GetFileName()), "values.fdf");
       }},
      {ActionJavaScript,
       [](IPDFAction* a) { As<IActionJScript>(a)->SetScript(u"app.alert(1)"); },
       // Plain ASCII is written in UTF-16 too.
       {"/S /JavaScript", "/JS <FEFF006100700070002E0061006C006500720074002800310029>"},
       [](IPDFAction* a) { EXPECT_EQ(Text(As<IActionJScript>(a)->GetScript()), "app.alert(1)"); }},
      {ActionSetOCGState,
       [&](IPDFAction* a) {
         auto* s = As<IActionLayerState>(a);
         // C is added when an /OFF group already follows A, so simply appending it would give it
         // the wrong state. The array grows as [/ON A], then [/ON A /OFF B], then [/ON C A /OFF
         // B].
         s->AddLayer(doc.Layer(4), LayerStateOn);
         s->AddLayer(doc.Layer(5), LayerStateOff);
         s->AddLayer(doc.Layer(6), LayerStateOn);
         s->SetPreserveRB(false);
         EXPECT_EQ(s->GetLayerCount(), 3u);
       },
       {"/S /SetOCGState", "/State [ /ON ", " /OFF ", "/PreserveRB false"},
       [](IPDFAction* a) {
         auto* s = As<IActionLayerState>(a);
         ASSERT_EQ(s->GetLayerCount(), 3u);
         // C goes in right after the /ON that A made.
         const int32_t expected[] = {LayerStateOn, LayerStateOn, LayerStateOff};
         const char* names[] = {"C", "A", "B"};
         // The index counts groups only. The names /ON and /OFF take up places in the array but
         // are skipped here.
         for (uint32_t i = 0; i < 3; ++i) {
           ISmartPtr<ILayer> layer = s->GetLayer(i);
           ASSERT_TRUE(layer);
           EXPECT_EQ(s->GetLayerState(layer.Get()), expected[i]);
           IDictionary* group = dynamic_cast<IDocObject*>(layer.Get())->GetDictionary();
           EXPECT_EQ(Shown(group->Get("Name")), std::string("(") + names[i] + ")");
         }
         EXPECT_FALSE(s->GetPreserveRB());
       }},
      {ActionRendition,
       [](IPDFAction* a) {
         auto* r = As<IActionRendition>(a);
         // The interface's code differs from the stored one: operation 0 is written as "OP" 4 and
         // read back as 0.
         r->SetOperation(0);
         // Stored as a plain string, unlike the script of a JavaScript action, which is written in
         // UTF-16 with its mark.
         r->SetScript(u"play()");
       },
       {"/S /Rendition", "/OP 4", "/JS (play"},
       [](IPDFAction* a) {
         auto* r = As<IActionRendition>(a);
         EXPECT_EQ(r->GetOperation(), 0);
         EXPECT_EQ(Text(r->GetScript()), "play()");
         // With false as the first argument the getter only looks: it returns null when there is
         // no "R" and leaves the dictionary unchanged. With true it creates the rendition, stores
         // it by reference and returns it.
         EXPECT_FALSE(r->GetRendition(false, true));
         EXPECT_FALSE(ActionDictionary(a)->Get("R")) << "nothing is written for a rendition not made";
         ISmartPtr<IMediaRendition> made = r->GetRendition(true, false);
         ASSERT_TRUE(made);
         EXPECT_EQ(made->IsSelector(), 0);
         IDictionary* rendition = ActionDictionary(a)->GetDictionary("R");
         ASSERT_TRUE(rendition);
         EXPECT_EQ(ActionDictionary(a)->Get("R")->GetType(), ObjectIndirect);
         EXPECT_EQ(rendition->GetName("S")->GetValue(), "MR");
         EXPECT_EQ(rendition->GetName("Type")->GetValue(), "Rendition");
         EXPECT_EQ(r->GetRendition(true, true)->IsSelector(), 0) << "an existing R is handed out";
       }},
      {ActionTrans,
       [](IPDFAction* a) {
         ISmartPtr<IPageTransition> transition = As<IActionTransition>(a)->GetTransition();
         // The changes go through the transition object into the action's own "Trans" dictionary.
         // No separate call hands the transition back to the action.
         transition->SetStyle(TransitionDissolve);
         transition->SetDuration(3);
       },
       {"/S /Trans", "/Trans <<", "/S /Dissolve", "/D 3"},
       [](IPDFAction* a) {
         ISmartPtr<IPageTransition> transition = As<IActionTransition>(a)->GetTransition();
         EXPECT_EQ(transition->GetStyle(), TransitionDissolve);
         EXPECT_EQ(transition->GetDuration(), 3u);
       }},
      {ActionRichMedia,
       [](IPDFAction*) {},
       {"/S /RichMedia"},
       [](IPDFAction* a) { As<IActionRichMedia>(a); }},
      {ActionGoTo3DView,
       [&](IPDFAction* a) {
         auto* v = As<IActionGoTo3DView>(a);
         v->SetTargetAnnot(doc.Annot(9));
         // Selector 4 is stored as the name /L in "V".
         v->SetViewSelector(4);
       },
       {"/S /GoTo3DView", "/TA ", "/V /L"},
       [](IPDFAction* a) {
         auto* v = As<IActionGoTo3DView>(a);
         auto* target = dynamic_cast<IAnnot*>(v->GetTargetAnnot().Get());
         ASSERT_TRUE(target);
         EXPECT_EQ(target->GetSubtype(), AnnotKind3D);
         EXPECT_EQ(v->GetViewSelector(), 4);
       }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(ActionTypeName(kind.type));
    // Add appends and returns the new action, whose type has to be right before any entry is
    // written.
    ISmartPtr<IPDFAction> action = open->Add(kind.type, nullptr);
    EXPECT_EQ(action->GetActionType(), kind.type);
    kind.write(action.Get());
  }

  Testing::CTempFolder folder("media-actions");
  ASSERT_TRUE(folder.Ok());
  const std::string path = folder.Write("actions.pdf", Saved(*doc.dom));
  // qpdf returns a nonzero status for warnings as well as for errors, so a file that needs repair
  // fails here even if it could still be opened.
  const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", path});
  EXPECT_EQ(check.status, 0) << check.output;

  std::unique_ptr<CDom> again = Open(Saved(*doc.dom));
  IDictionary* read = again->GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
  ISmartPtr<CActions> list =
      ISmartPtr<CActions>::Adopt(CPage::FromDictionary(read)->CreateActions(TriggerPageOpen));
  // An ASSERT, because the loop below reads the list by the table's index and must not run past
  // its end.
  ASSERT_EQ(list->GetCount(), kinds.size());
  for (uint32_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(ActionTypeName(kinds[i].type));
    ISmartPtr<IPDFAction> action = list->GetAt(i);
    EXPECT_EQ(action->GetActionType(), kinds[i].type);
    // An ASSERT that fails inside the check ends only that lambda. The loop carries on, so
    // mutool's view of the same action is still compared.
    kinds[i].check(action.Get());
    // The number comes from the reopened document but is looked up in the file on disk, so both
    // saves have to number their objects alike. Zero would mean a dictionary without an object of
    // its own, which mutool could not show by number.
    const uint32_t number = ActionDictionary(action.Get())->GetObjNum();
    ASSERT_NE(number, 0u);
    const Testing::ProgramResult shown =
        Testing::RunProgram({"mutool", "show", path, std::to_string(number)}, false);
    ASSERT_EQ(shown.status, 0) << "mutool is needed";
    for (const std::string& entry : kinds[i].shown)
      EXPECT_NE(shown.output.find(entry), std::string::npos) << entry << "\n" << shown.output;
  }
}

// "Flags" holds the format and the options in one number. Each row starts from a given value,
// makes at most one change and checks the format, the options and the number left behind.
TEST(MediaActions, SubmitFlagsKeepFormatAndOptionsApart) {
  MediaDoc doc;
  struct Case {
    const char* name;
    int64_t flags;  // -1: no "Flags"
    std::function<void(IActionSubmitForm*)> change;
    int32_t format;
    uint32_t options;
    std::string written;  // "Flags" afterwards
  };
  // 0x124 has the PDF (0x100), XFDF (0x20) and HTML (0x4) bits set and reads as PDF; adding the
  // exclude bit turns 292 into 293. From 0x304, choosing XFDF clears 0x100 and 0x4 but keeps
  // 0x200, giving 0x220, or 544. The interface packs its nine options into 0x1FF, while in "Flags"
  // they lie around the format bits, so setting them all gives 7387 (0x1CDB).
  const Case cases[] = {
      {"no flags", -1, nullptr, SubmitFDF, 0, "(none)"},
      {"PDF wins over XFDF and HTML", 0x124, nullptr, SubmitPDF, 0, "292"},
      {"options keep the format bits", 0x124, [](IActionSubmitForm* s) { s->SetOptions(SubmitExclude); },
       SubmitPDF, SubmitExclude, "293"},
      {"format keeps options and the canonical bit", 0x304,
       [](IActionSubmitForm* s) { s->SetFormat(SubmitXFDF); }, SubmitXFDF, 0, "544"},
      {"the canonical bit alone is no option", 0x200, nullptr, SubmitFDF, 0, "512"},
      {"every option", 0, [](IActionSubmitForm* s) { s->SetOptions(0x1FF); }, SubmitFDF, 0x1FF, "7387"},
      {"HTML", 0x4, nullptr, SubmitHTML, 0, "4"},
      {"FDF clears the format bits", 0x124 | 0x10, [](IActionSubmitForm* s) { s->SetFormat(SubmitFDF); },
       SubmitFDF, SubmitCoordinates, "16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDictionary* dictionary = doc.Action(ActionSubmitForm);
    // A "Flags" of 0 and a missing "Flags" are different starting points, hence -1 for the missing
    // entry.
    if (c.flags >= 0) dictionary->Set("Flags", doc.dom->GetObjectStorage()->CreateInteger(c.flags));
    auto* submit = As<IActionSubmitForm>(CreateActionObject(dictionary, 0));
    if (c.change) c.change(submit);
    // The getters only read: in the row without flags the entry is still absent after both calls.
    EXPECT_EQ(submit->GetFormat(), c.format);
    EXPECT_EQ(submit->GetOptions(), c.options);
    EXPECT_EQ(Shown(dictionary->Get("Flags")), c.written);
  }
  auto* submit = As<IActionSubmitForm>(CreateActionObject(doc.Action(ActionSubmitForm), 0));
  for (int32_t format : {0, 5, -1}) EXPECT_EQ(ErrorOf([&] { submit->SetFormat(format); }), ErrorInvalidParam);

  // The exclude flag of a reset is kept by the object until the document is written back.
  IDictionary* reset = doc.Action(ActionResetForm);
  reset->Set("Flags", doc.dom->GetObjectStorage()->CreateInteger(1));
  auto* action = As<IActionResetForm>(CreateActionObject(reset, 0));
  EXPECT_TRUE(action->GetExclude());
  action->SetExclude(false);
  EXPECT_EQ(Shown(reset->Get("Flags")), "1");
  // Flush does for this one object what saving did in the first test. The cleared flag is written
  // as 0 and the entry is not removed.
  dynamic_cast<IDocObject*>(static_cast<IPDFAction*>(action))->Flush();
  EXPECT_EQ(Shown(reset->Get("Flags")), "0");
}

// "T" can be absent, a single string or reference, or an array of them. The rows cover the steps
// between these forms and check that the count follows.
TEST(MediaActions, HideTargetsGrowShrinkAndStayUnique) {
  MediaDoc doc;
  IObjectFactory* factory = doc.dom->GetObjectStorage();
  struct Case {
    const char* name;
    std::function<void(IDictionary*)> start;  // sets "T"
    std::function<void(IActionHide*)> change;
    std::string written;  // "T" afterwards
    uint32_t count;
  };
  const Case cases[] = {
      {"no targets", nullptr, nullptr, "(none)", 0},
      {"one name grows into an array",
       [&](IDictionary* a) { a->Set("T", factory->CreateString("name", false, false)); },
       [](IActionHide* h) { h->AddTargetName(u"other"); }, "[(name) (other)]", 2},
      {"one annotation grows by reference",
       [&](IDictionary* a) { a->Set("T", factory->CreateReference(doc.Object(8))); },
       [&](IActionHide* h) { h->AddTargetName(u"name"); }, "[R (name)]", 2},
      {"an annotation already there is not added again",
       [&](IDictionary* a) { a->Set("T", factory->CreateReference(doc.Object(8))); },
       [&](IActionHide* h) { h->AddTargetAnnot(doc.Annot(8)); }, "R", 1},
      {"nor when it is in the array",
       [&](IDictionary* a) {
         IArray* targets = factory->CreateArray(false);
         targets->Add(factory->CreateString("name", false, false));
         targets->Add(factory->CreateReference(doc.Object(8)));
         a->Set("T", targets);
       },
       [&](IActionHide* h) {
         // The square is already in the array, so this call adds nothing. The movie below is new,
         // and the three entries are the name, the square and the movie.
         h->AddTargetAnnot(doc.Annot(8));
         h->AddTargetAnnot(doc.Annot(7));
       },
       "[(name) R R]", 3},
      {"removing the one name removes T",
       [&](IDictionary* a) { a->Set("T", factory->CreateString("name", false, false)); },
       [](IActionHide* h) { h->RemoveTarget(0); }, "(none)", 0},
      {"removing from an array",
       [&](IDictionary* a) {
         IArray* targets = factory->CreateArray(false);
         targets->Add(factory->CreateString("a", false, false));
         targets->Add(factory->CreateString("b", false, false));
         a->Set("T", targets);
       },
       [](IActionHide* h) { h->RemoveTarget(0); }, "[(b)]", 1},
      {"a first annotation is a reference", nullptr, [&](IActionHide* h) { h->AddTargetAnnot(doc.Annot(7)); },
       "R", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDictionary* dictionary = doc.Action(ActionHide);
    if (c.start) c.start(dictionary);
    auto* hide = As<IActionHide>(CreateActionObject(dictionary, 0));
    if (c.change) c.change(hide);
    EXPECT_EQ(Shown(dictionary->Get("T")), c.written);
    EXPECT_EQ(hide->GetTargetCount(), c.count);
    // The count is the first index out of range, so this tests the upper bound exactly, and index
    // 0 when there are no targets. The written form is compared before these calls.
    EXPECT_EQ(ErrorOf([&] { hide->GetTargetName(c.count); }), ErrorInvalidParam);
    EXPECT_EQ(ErrorOf([&] { hide->GetTargetAnnot(c.count); }), ErrorInvalidParam);
    EXPECT_EQ(ErrorOf([&] { hide->RemoveTarget(c.count); }), ErrorInvalidParam);
  }
  auto* hide = As<IActionHide>(CreateActionObject(doc.Action(ActionHide), 0));
  EXPECT_TRUE(hide->GetHide());
  EXPECT_EQ(ErrorOf([&] { hide->AddTargetName(nullptr); }), ErrorInvalidParam);
  // An annotation belongs to one document. A reference made for it in another would point at
  // whatever has that number there, so it is refused, as are null and an object that is not an
  // annotation.
  MediaDoc other;
  EXPECT_EQ(ErrorOf([&] { hide->AddTargetAnnot(other.Annot(8)); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { hide->AddTargetAnnot(nullptr); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { hide->AddTargetAnnot(doc.Layer(4)); }), ErrorInvalidUse);
}

// "State" is a flat list in which a name sets the state of the groups after it, up to the next
// name. Inserting or removing one element can therefore change the state of others.
TEST(MediaActions, LayerStatesFollowTheNameBeforeEachGroup) {
  MediaDoc doc;
  IObjectFactory* factory = doc.dom->GetObjectStorage();
  // "State" [/ON A B /OFF C]; D is a fourth group made here.
  IDictionary* d = factory->CreateDictionary(nullptr, false);
  d->Set("Type", factory->CreateName("OCG", false, false));
  factory->CreateReference(d);
  IArray* ocgs = doc.Object(1)->GetDictionary("OCProperties")->GetArray("OCGs");
  ocgs->Add(factory->CreateReference(d));
  // Builds a new action for each row, so changes do not carry over. The elements are 0 /ON, 1 A, 2
  // B, 3 /OFF and 4 C. RemoveAt counts these raw positions, while GetLayer and GetLayerCount count
  // only the groups.
  auto fresh = [&] {
    IDictionary* action = doc.Action(ActionSetOCGState);
    IArray* state = factory->CreateArray(false);
    state->Add(factory->CreateName("ON", false, false));
    state->Add(factory->CreateReference(doc.Object(4)));
    state->Add(factory->CreateReference(doc.Object(5)));
    state->Add(factory->CreateName("OFF", false, false));
    state->Add(factory->CreateReference(doc.Object(6)));
    action->Set("State", state);
    return action;
  };
  IRefObject* layerD = doc.props->GetLayers()->GetLayer(d);
  ASSERT_TRUE(layerD);
  struct Case {
    const char* name;
    std::function<void(IActionLayerState*)> change;
    std::string written;
    uint32_t count;
  };
  // Removing element 3 takes out /OFF, so C joins the /ON groups and the count stays 3. Removing
  // element 1 takes out A and the count drops to 2. Adding C as on has no effect, since it is
  // already listed as off: AddLayer does not change an existing state.
  const Case cases[] = {
      {"as read", nullptr, "[/ON R R /OFF R]", 3},
      {"after the last name of its state", [&](IActionLayerState* s) { s->AddLayer(layerD, LayerStateOn); },
       "[/ON R R R /OFF R]", 4},
      {"a state without a name appends one",
       [&](IActionLayerState* s) { s->AddLayer(layerD, LayerStateToggle); }, "[/ON R R /OFF R /Toggle R]", 4},
      {"a layer already there stays", [&](IActionLayerState* s) { s->AddLayer(doc.Layer(6), LayerStateOn); },
       "[/ON R R /OFF R]", 3},
      {"a name removed counts no group", [](IActionLayerState* s) { s->RemoveAt(3); }, "[/ON R R R]", 3},
      {"a group removed counts one less", [](IActionLayerState* s) { s->RemoveAt(1); }, "[/ON R /OFF R]", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDictionary* dictionary = fresh();
    auto* state = As<IActionLayerState>(CreateActionObject(dictionary, 0));
    // Counted before the change too, so a number remembered by the object would be caught if the
    // change left it out of date.
    EXPECT_EQ(state->GetLayerCount(), 3u);
    if (c.change) c.change(state);
    EXPECT_EQ(Shown(dictionary->Get("State")), c.written);
    EXPECT_EQ(state->GetLayerCount(), c.count);
  }
  auto* state = As<IActionLayerState>(CreateActionObject(fresh(), 0));
  EXPECT_EQ(state->GetLayerState(doc.Layer(5)), LayerStateOn);
  EXPECT_EQ(state->GetLayerState(doc.Layer(6)), LayerStateOff);
  // The array is now [/ON D A B /OFF C]. The table shows every group as "R" and cannot tell where
  // D went, so its place is checked here by identity.
  state->AddLayer(layerD, LayerStateOn);
  EXPECT_EQ(state->GetLayerState(layerD), LayerStateOn);
  EXPECT_EQ(state->GetLayer(0).Get(), layerD) << "D goes right after /ON";
  // Four groups have the indices 0 to 3, and six elements have the positions 0 to 5, so 4 and 6
  // are the first invalid values. The two methods report this with different errors.
  EXPECT_EQ(ErrorOf([&] { state->GetLayer(4); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { state->RemoveAt(6); }), ErrorOutOfRange);
  for (int32_t bad : {-1, 3})
    EXPECT_EQ(ErrorOf([&] { state->AddLayer(doc.Layer(4), bad); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { state->AddLayer(nullptr, LayerStateOn); }), ErrorInvalidParam);
  // Without any "State", asking for a layer's state is an error, whereas a listed group that no
  // known name governs gives LayerStateNone further down.
  auto* empty = As<IActionLayerState>(CreateActionObject(doc.Action(ActionSetOCGState), 0));
  EXPECT_EQ(ErrorOf([&] { empty->GetLayerState(doc.Layer(4)); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { empty->RemoveAt(0); }), ErrorOutOfRange);
  EXPECT_TRUE(empty->GetPreserveRB());
  // A group before any name has no state.
  IDictionary* unnamed = doc.Action(ActionSetOCGState);
  IArray* groups = factory->CreateArray(false);
  groups->Add(factory->CreateReference(doc.Object(4)));
  // An unknown name gives no state to the groups after it, so the second group is as stateless as
  // the first.
  groups->Add(factory->CreateName("Blink", false, false));
  groups->Add(factory->CreateReference(doc.Object(5)));
  unnamed->Set("State", groups);
  auto* loose = As<IActionLayerState>(CreateActionObject(unnamed, 0));
  EXPECT_EQ(loose->GetLayerState(doc.Layer(4)), LayerStateNone);
  EXPECT_EQ(loose->GetLayerState(doc.Layer(5)), LayerStateNone);
}

// The codes of the interface and of "OP" agree except at the edges: 0 is stored as 4, 32 stands
// for no operation, and 33 is only ever an answer, for a stored value outside the list.
TEST(MediaActions, RenditionOperationsMapToAndFromOP) {
  MediaDoc doc;
  struct Case {
    const char* name;
    int64_t op;  // -1: no "OP"
    int32_t read;
    int32_t set;  // -1: nothing set
    std::string written;
  };
  // Reading 4 gives 0 and setting 0 writes 4. Setting 32 removes the entry. Setting 7 is accepted
  // but stored as 0, which would read back as 32, as the second row shows.
  const Case cases[] = {
      {"no OP", -1, 32, -1, "(none)"},
      {"OP 0 is none too", 0, 32, -1, "0"},
      {"OP 4 reads 0", 4, 0, -1, "4"},
      {"OP 2", 2, 2, -1, "2"},
      {"OP 9 is no operation of the list", 9, 33, -1, "9"},
      {"0 writes 4", -1, 32, 0, "4"},
      {"3 writes 3", -1, 32, 3, "3"},
      {"32 removes OP", 1, 1, 32, "(none)"},
      {"any other writes 0", 1, 1, 7, "0"},
      {"the same code writes nothing", 3, 3, 3, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDictionary* dictionary = doc.Action(ActionRendition);
    if (c.op >= 0) dictionary->Set("OP", doc.dom->GetObjectStorage()->CreateInteger(c.op));
    auto* rendition = As<IActionRendition>(CreateActionObject(dictionary, 0));
    EXPECT_EQ(rendition->GetOperation(), c.read);
    if (c.set >= 0) rendition->SetOperation(c.set);
    EXPECT_EQ(Shown(dictionary->Get("OP")), c.written);
  }
  auto* rendition = As<IActionRendition>(CreateActionObject(doc.Action(ActionRendition), 0));
  // 33 can be read but not set, so a caller copying an unknown operation from one action to
  // another gets an error.
  EXPECT_EQ(ErrorOf([&] { rendition->SetOperation(33); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { rendition->SetScript(nullptr); }), ErrorInvalidParam);
  // A rendition may have no script, so the answer is null. A JavaScript action without one is an
  // error.
  EXPECT_FALSE(rendition->GetScript());
}

TEST(MediaActions, SoundMovieAndScriptEntriesFollowTheirRules) {
  MediaDoc doc;
  IObjectFactory* factory = doc.dom->GetObjectStorage();
  auto* sound = As<IActionPlaySound>(CreateActionObject(doc.Action(ActionSound), 0));
  IDictionary* soundDictionary = ActionDictionary(sound);
  // A value other than the default comes first so that the entry exists. Setting 3 then limits the
  // volume to 1 and has to overwrite the 0.5, although 1 is the default; leaving the entry
  // untouched would keep the old volume.
  sound->SetVolume(0.5);
  sound->SetVolume(3.0);
  EXPECT_EQ(Shown(soundDictionary->Get("Volume")), "1");
  soundDictionary->Remove("Volume");
  sound->SetVolume(1.0);
  EXPECT_FALSE(soundDictionary->Get("Volume")) << "the default is not written";
  // NaN compares false with everything, so limiting to a range cannot be relied on to catch it; it
  // is rejected as a parameter.
  EXPECT_EQ(ErrorOf([&] { sound->SetVolume(std::nan("")); }), ErrorInvalidParam);

  struct Operation {
    const char* name;
    int32_t code;
  };
  // Names are matched loosely by how they begin. "Pa" and "Pausing" both pause, while "P" and "Px"
  // play, so the second letter decides between the two.
  for (const Operation& o :
       {Operation{"Pa", MoviePause}, Operation{"Pausing", MoviePause}, Operation{"P", MoviePlay},
        Operation{"Px", MoviePlay}, Operation{"Stop", MovieStop}, Operation{"Resume", MovieResume},
        Operation{"", MoviePlay}}) {
    SCOPED_TRACE(o.name);
    IDictionary* dictionary = doc.Action(ActionMovie);
    dictionary->Set("Operation", factory->CreateName(o.name, false, false));
    EXPECT_EQ(As<IActionPlayMovie>(CreateActionObject(dictionary, 0))->GetOperation(), o.code);
  }
  auto* movie = As<IActionPlayMovie>(CreateActionObject(doc.Action(ActionMovie), 0));
  movie->SetTitle(u"clip");
  movie->SetTitle(u"");
  EXPECT_FALSE(ActionDictionary(movie)->Get("T"));
  EXPECT_EQ(ErrorOf([&] { movie->SetAnnotation(doc.Annot(8)); }), ErrorInvalidParam)
      << "a square is no movie";
  EXPECT_EQ(ErrorOf([&] { movie->SetAnnotation(nullptr); }), ErrorInvalidParam);
  // Written straight into the dictionary, past the setter's check, as a file might contain it. The
  // getter checks the subtype again and returns null for the square.
  ActionDictionary(movie)->Set("Annotation", factory->CreateReference(doc.Object(8)));
  EXPECT_FALSE(movie->GetAnnotation());

  // Script streams: a script action reads PDF text (UTF-16 after its mark, else PDFDocEncoding),
  // a rendition reads UTF-8.
  struct Script {
    std::string bytes;
    std::string script;     // as the script action reads it, in UTF-8
    std::string rendition;  // as the rendition reads it
  };
  // The length is given because the bytes contain zeros, where a plain literal would end. In the
  // second row the bytes C3 A9 have no mark, so the script action takes them as two characters, Ã
  // and ©, which are four bytes in UTF-8. The rendition reads the same two bytes as one é.
  for (const Script& s : {Script{std::string("\xFE\xFF\x00h\x00\xE9", 6), "h\xC3\xA9", ""},
                          Script{"h\xC3\xA9", "h\xC3\x83\xC2\xA9", "h\xC3\xA9"}}) {
    SCOPED_TRACE(s.script);
    IStreamObject* stream = factory->CreateStream(nullptr, BytesStream(s.bytes), false);
    IDictionary* script = doc.Action(ActionJavaScript);
    script->Set("JS", stream);
    EXPECT_EQ(Text(As<IActionJScript>(CreateActionObject(script, 0))->GetScript()), s.script);
    // A row without a rendition text is tried with the script action only.
    if (s.rendition.empty()) continue;
    IDictionary* media = doc.Action(ActionRendition);
    media->Set("JS", stream);
    EXPECT_EQ(Text(As<IActionRendition>(CreateActionObject(media, 0))->GetScript()), s.rendition);
  }
  auto* none = As<IActionJScript>(CreateActionObject(doc.Action(ActionJavaScript), 0));
  EXPECT_EQ(ErrorOf([&] { none->GetScript(); }), ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { none->SetScript(nullptr); }), ErrorInvalidUse);
  // A "JS" that is neither text nor a stream gives the same error as a missing one.
  ActionDictionary(none)->Set("JS", factory->CreateInteger(5));
  EXPECT_EQ(ErrorOf([&] { none->GetScript(); }), ErrorInvalidFormat);
}

// Scripts that inflate to 1 GB and state arrays of a million entries end quickly, in bounded
// memory, with an engine error or their answer.
TEST(MediaActions, HostileScriptsAndStatesEndBounded) {
  std::string state = "[/ON";
  // Each group takes six bytes, so the text comes to about 6 MB and fits without growing.
  state.reserve(8u << 20);
  // Every thousandth group is preceded by /OFF, starting with the first. The array begins /ON /OFF
  // A A, so /ON governs nothing, and it holds a million references to the same layer among 1001
  // names.
  for (int i = 0; i < 1000000; ++i) state += i % 1000 == 0 ? " /OFF 4 0 R" : " 4 0 R";
  state += "]";
  // One gigabyte of zeros shrinks to a small stream, which objects 5 and 7 share as their script.
  const std::string bomb = Testing::DeflateZeros(uint64_t{1} << 30);
  std::unique_ptr<CDom> dom = Open(Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [4 0 R] /D << >> >> >>",
      "<< /Type /Pages /Kids [] /Count 0 >>",
      "<< /S /SetOCGState /State " + state + " >>",
      "<< /Type /OCG /Name (A) >>",
      "<< /S /JavaScript /JS 6 0 R >>",
      "<< /Length " + std::to_string(bomb.size()) + " /Filter /FlateDecode >>\nstream\n" + bomb +
          "\nendstream",
      "<< /S /Rendition /JS 6 0 R >>",
  }));
  // The clock starts after the file has been built and opened, so the bound covers the work on the
  // actions and not the test's own preparation.
  const TQ::Testing::TimeBound start;
  auto* states =
      As<IActionLayerState>(CreateActionObject(static_cast<IDictionary*>(dom->LoadObject(3, 0)), 0));
  EXPECT_EQ(states->GetLayerCount(), 1000000u);
  IRefObject* layer =
      dom->GetDocProps()->GetLayers()->GetLayer(static_cast<IDictionary*>(dom->LoadObject(4, 0)));
  // The nearest name before the layer's first entry is /OFF, not the /ON that opens the array.
  EXPECT_EQ(states->GetLayerState(layer), LayerStateOff);
  states->AddLayer(layer, LayerStateOn);
  EXPECT_EQ(states->GetLayerCount(), 1000000u) << "already there";
  // Position 2 is the first group, after /ON and /OFF. One entry goes and the others stay, though
  // they name the same layer, so the last valid group index becomes 999998.
  states->RemoveAt(2);
  EXPECT_EQ(states->GetLayerCount(), 999999u);
  EXPECT_TRUE(states->GetLayer(999998));
  // The errors are kept in variables and compared after the measurement, so that the checks
  // themselves do not add to the measured heap.
  int32_t scriptError = 0;
  int32_t renditionError = 0;
  const int64_t peak = Testing::HeapPeak::Of([&] {
    auto* script =
        As<IActionJScript>(CreateActionObject(static_cast<IDictionary*>(dom->LoadObject(5, 0)), 0));
    // Too much output has to end in an error, not in a shortened script.
    scriptError = ErrorOf([&] { script->GetScript(); });
    auto* media =
        As<IActionRendition>(CreateActionObject(static_cast<IDictionary*>(dom->LoadObject(7, 0)), 0));
    renditionError = ErrorOf([&] { media->GetScript(); });
  });
  EXPECT_EQ(scriptError, ErrorInvalidFormat);
  EXPECT_EQ(renditionError, ErrorInvalidFormat);
  // The limit is a quarter of the inflated size, so holding the whole script even once would
  // exceed it. It is checked only where the heap can be measured.
  if (Testing::HeapPeak::Available()) EXPECT_LT(peak, int64_t{256} << 20);
  // A wide bound: a guard against hangs, not a measurement.
  EXPECT_TRUE(start.Within(20)) << start.Describe();
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
