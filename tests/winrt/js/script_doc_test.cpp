// The script document object and its field, layer and annotation objects, running real scripts
// in the duktape host: the getField and getAnnots tables, the form edits of a script seen by
// pdftotext and mutool after a save, submissions the app allows or not, and hostile scripts.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/winrt/app/app_factory_impl.h"
#include "engine/winrt/js/script_doc_impl.h"
#include "engine/winrt/js/script_projection.h"
#include "engine/winrt/pdf/document_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/box.h"
#include "tests/common/loopback_server.h"
#include "tests/common/qpdf_jq.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/winrt/js/js_support.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/js/pdf/annotation.h"
#include "tq/uwp/js/pdf/event.h"
#include "tq/uwp/js/pdf/field.h"
#include "tq/uwp/pdf/form_fields.h"
#include "tq/uwp/pdf/i_annot.h"

namespace TQ::UWP::JS::Testing {
namespace {

#ifdef TQ_JS_DUKTAPE

using Impl::ScriptArray;

// The shell's `command -v` ends with 0 when it finds the program, so a test can skip itself on a
// machine without the tool instead of failing.
bool Have(const std::string& tool) {
  return ::TQ::Testing::RunProgram({"sh", "-c", "command -v " + tool}).status == 0;
}

// Opens the form in an application that loads the duktape host and runs InitDocument, so a test's
// scripts find the document's members on the global object from the start.
class ScriptDoc : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    m_app = AppIn(HostDir("duktape"));
    CRuntimePtr<JSTools> tools = ToolsOf(m_app.Get());
    ASSERT_TRUE(tools);
    m_document = Open(ScriptFixture("script_form.pdf"));
    m_doc = tools->CreateApp()->CreateDoc(m_document.Get());
    ASSERT_TRUE(m_doc);
    // Added before InitDocument, so an error in the glue text is collected too. An entry reads
    // like "boom @1", the message and the line; the column and the source are left out.
    m_doc->AddError([this](const HString& message, uint32_t line, uint32_t, const HString&) {
      m_errors.push_back(message.ToUtf8() + " @" + std::to_string(line));
    });
    m_doc->InitDocument();
  }
  void TearDown() override {
    // The document object goes before the document and the application it was made from, and all
    // of them before ScriptTest compares the live object count.
    m_doc = nullptr;
    m_document = nullptr;
    m_app = nullptr;
    ScriptTest::TearDown();
  }
  // Gives the boxed value of the script's last expression, or null when there is none to hand out.
  // A script that fails raises here, which Fails turns into its result code.
  CRuntimePtr<Platform::IRuntimeObject> Run(const char* script) { return m_doc->Execute(H(script)); }
  HResult Fails(const char* script) {
    return RaisedBy([&] { Run(script); });
  }
  // The names of the annotations a script's array holds.
  std::vector<std::string> Names(const char* script) {
    std::vector<std::string> names;
    ScriptArray items;
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value. If the unboxing fails, the list stays empty and the caller's comparison fails as
    // well.
    EXPECT_TRUE(Platform::Unbox(Run(script).Get(), items)) << script;
    for (const auto& item : items) {
      auto* annotation = Platform::RtCast<PDF::Annotation>(item.Get());
      EXPECT_NE(annotation, nullptr);
      if (annotation) names.push_back(annotation->GetImplementation()->GetAnnot()->GetName().ToUtf8());
    }
    return names;
  }

  CRuntimePtr<Application> m_app;
  CRuntimePtr<::TQ::UWP::PDF::Document> m_document;
  CRuntimePtr<JSDoc> m_doc;
  std::vector<std::string> m_errors;
};

TEST_F(ScriptDoc, TheGlueTextPutsTheMembersOnTheGlobalObject) {
  // The glue ran in SetUp, so an error in it would already be in the list.
  EXPECT_TRUE(m_errors.empty());
  int32_t pages = 0;
  ASSERT_TRUE(Platform::Unbox(Run("numPages").Get(), pages));
  EXPECT_EQ(pages, 2);
  ASSERT_TRUE(Platform::Unbox(Run("thisdocument.numFields").Get(), pages));
  EXPECT_EQ(pages, 5);
  // Each script ends in an expression that yields a boolean, since that is what gets unboxed.
  // Assigning 5 to pageNum is accepted without an error but leaves it at 0, while delay and
  // calculate keep what was assigned.
  struct Case {
    const char* script;
    bool answer;
  } cases[] = {
      {"pageNum = 5; pageNum === 0", true},
      {"delay = true; delay && thisdocument.delay", true},
      {"documentFileName === null && getNthFieldName(0) === null && addAnnot({}) === null", true},
      {"print(); saveAs(); mailDoc(); syncAnnotScan(); true", true},
      {"calculate = true; thisdocument.calculate", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    bool answer = false;
    ASSERT_TRUE(Platform::Unbox(Run(c.script).Get(), answer));
    EXPECT_EQ(answer, c.answer);
  }
}

TEST_F(ScriptDoc, GetFieldFindsFieldsGroupsAndWidgetsByName) {
  auto field = [&](const char* name) { return Run((std::string("getField('") + name + "')").c_str()); };
  // One object per node for the document object's life; a new one for each widget lookup.
  EXPECT_EQ(field("g.b").Get(), field("g.b").Get());
  EXPECT_EQ(field("a").Get(), field("a").Get());
  EXPECT_TRUE(field("g"));
  // A number after a field's name picks one of its widgets, counted from 0, so g.b.1 is the second
  // widget of g.b.
  CRuntimePtr<Platform::IRuntimeObject> widget = field("g.b.1");
  ASSERT_TRUE(widget);
  EXPECT_NE(widget.Get(), field("g.b.1").Get());
  EXPECT_NE(widget.Get(), field("g.b").Get());
  auto* second = Platform::RtCast<PDF::Field>(widget.Get())->GetImplementation();
  ASSERT_NE(second->GetWidget(), nullptr);
  EXPECT_EQ(second->GetWidget()->GetPage(true).Get() != nullptr, true);
  // The last part has to be a number as a whole: 1x is not read as 1. An index past the last
  // widget, a child of a field that has none and an empty name give null and raise nothing.
  for (const char* missing : {"g.b.7", "g.b.x", "g.b.1x", "nope", "g.nope", "a.b", ""}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(field(missing).Get(), nullptr);
  }
  // A number is not turned into a name; a wrong argument type raises.
  EXPECT_EQ(Fails("getField(3)"), kInvalidCast);
  bool isNull = false;
  // The comparison is made in the script, so that a boolean comes back and a null Rect can be told
  // from a failed call.
  ASSERT_TRUE(Platform::Unbox(Run("getField('a').Rect === null").Get(), isNull));
  EXPECT_TRUE(isNull);
}

TEST_F(ScriptDoc, GetFieldFollowsRenamesAndRemovalsOfFieldsItFoundBefore) {
  auto field = [&](const char* name) { return Run((std::string("getField('") + name + "')").c_str()); };
  CRuntimePtr<Platform::IRuntimeObject> a = field("a");
  ASSERT_TRUE(a);
  ASSERT_TRUE(field("g.b"));
  CRuntimePtr<::TQ::UWP::PDF::FormFields> fields = m_document->GetFormFields();
  fields->RenameField(H("a"), H("renamed"));
  EXPECT_EQ(field("a").Get(), nullptr);
  // The renamed field comes back as the very object found under the old name: a lookup goes by the
  // field's present name and keeps the one object per node.
  EXPECT_EQ(field("renamed").Get(), a.Get());
  fields->RemoveField(H("g.b"));
  EXPECT_EQ(field("g.b").Get(), nullptr);
  // A name written straight into the field's dictionary is seen too.
  ::TQ::PDF::CFormFields* form = m_document->GetImplementation()->GetEngine()->GetFormFields();
  const int32_t index = form->FindFieldIndex(u"renamed");
  // A negative index means not found, and it has to be ruled out before the cast to unsigned
  // below.
  ASSERT_GE(index, 0);
  ::TQ::PDF::IDictionary* dictionary = form->GetFieldDictionaries()[static_cast<uint32_t>(index)];
  // Writes the name past RenameField, so the lookup can't depend on being told about a rename; it
  // has to notice what the dictionary says now.
  dictionary->Set("T", dictionary->GetObjectFactory()->CreateTextString(u"raw", false));
  EXPECT_EQ(field("renamed").Get(), nullptr);
  EXPECT_EQ(field("raw").Get(), a.Get());
}

TEST_F(ScriptDoc, GetAnnotsFiltersSortsAndReversesTheMarkupAnnotations) {
  // The arguments are the page (-1 for all), the sort key, whether to reverse, and the filter.
  // Reversing turns the whole sorted list around, ties included: n3 and n4 share page 1, and the
  // reversed page order is n4, n3, n2, n1 and not n3, n4, n1, n2.
  struct Case {
    const char* script;
    std::vector<std::string> names;
  } cases[] = {
      {"getAnnots()", {"n1", "n2", "n3", "n4"}},
      {"getAnnots(-1, null, false)", {"n1", "n2", "n3", "n4"}},
      {"getAnnots(1)", {"n3", "n4"}},
      {"getAnnots(-1, 'ANSB_Author')", {"n2", "n3", "n4", "n1"}},
      {"getAnnots(-1, 'ANSB_Author', true)", {"n1", "n4", "n3", "n2"}},
      {"getAnnots(-1, 'ANSB_ModDate')", {"n4", "n2", "n1", "n3"}},
      {"getAnnots(-1, 'ANSB_Page', true)", {"n4", "n3", "n2", "n1"}},
      {"getAnnots(-1, null, false, 'ANFB_ShouldPrint')", {"n1", "n3"}},
      {"getAnnots(-1, null, false, 'ANFB_ShouldView')", {"n1", "n3", "n4"}},
      {"getAnnots(-1, null, false, 'ANFB_ShouldEdit')", {"n1", "n2", "n4"}},
      {"getAnnots(-1, null, false, 'ANFB_ShouldExport')", {"n1", "n2", "n3", "n4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Names(c.script), c.names);
  }
  // By kind: in the order of the kind bits, stable within a kind.
  std::vector<int32_t> kinds;
  ScriptArray items;
  ASSERT_TRUE(Platform::Unbox(Run("getAnnots(-1, 'ANSB_Type')").Get(), items));
  for (const auto& item : items)
    kinds.push_back(
        Platform::RtCast<PDF::Annotation>(item.Get())->GetImplementation()->GetAnnot()->GetType());
  // Neighbours of the same kind are allowed; what is checked is that the kind's number never goes
  // down.
  EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end()));
  // Two calls hand out two objects for one annotation.
  ScriptArray again;
  ASSERT_TRUE(Platform::Unbox(Run("getAnnots(-1, 'ANSB_Type')").Get(), again));
  EXPECT_NE(items[0].Get(), again[0].Get());

  // The form has pages 0 and 1, so 2 is already out of range, and -1 means all pages for getAnnots
  // but is refused by getAnnot. Arguments of the wrong type give kInvalidCast: 0.5 is not rounded
  // and 'yes' is not taken for true.
  struct Failure {
    const char* script;
    HResult result;
  } failures[] = {
      {"getAnnots(2)", kInvalidParam},       {"getAnnots(5)", kInvalidParam},
      {"getAnnots(-2)", kInvalidParam},      {"getAnnots('one')", kInvalidCast},
      {"getAnnots(0.5)", kInvalidCast},      {"getAnnots(0, null, 'yes')", kInvalidCast},
      {"getAnnots(0, 7)", kInvalidCast},     {"getAnnot(2, 'n1')", kInvalidParam},
      {"getAnnot(-1, 'n1')", kInvalidParam}, {"getAnnot(0, null)", kInvalidParam},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.script);
    EXPECT_EQ(Fails(f.script), f.result);
  }
  // n3 is on page 1. Asking page 0 for it is a valid question with no answer, so it gives null
  // where a bad page raises.
  EXPECT_EQ(Run("getAnnot(0, 'n3')").Get(), nullptr);
  CRuntimePtr<Platform::IRuntimeObject> n3 = Run("getAnnot(1, 'n3')");
  ASSERT_TRUE(Platform::RtCast<PDF::Annotation>(n3.Get()));
  // A failure the script catches is the script's business.
  bool caught = false;
  // The script sees the code as a positive number, 2147958791. The strict comparison would be
  // false if hresult held the signed value, -2147008505.
  ASSERT_TRUE(Platform::Unbox(Run("try { getAnnots(9); false } catch (e) { e.hresult === 0x80074007 }").Get(),
                              caught));
  EXPECT_TRUE(caught);
}

// Fields, layers and calculations a script changes reach the saved file.
TEST_F(ScriptDoc, WhatAScriptEditsIsWhatPeersReadAfterASave) {
  if (!Have("pdftotext") || !Have("mutool") || !Have("qpdf") || !Have("jq"))
    GTEST_SKIP() << "poppler-utils, mupdf-tools, qpdf or jq missing";
  // g.b is changed and then reset, so the saved file must not show the change, and the unknown
  // name in the reset list raises nothing. The seven added fields must have a null Rect; otherwise
  // the script throws and the test ends here.
  Run("this.getField('a').value = 'x-from-script';"
      "getField('g.b').value = 'changed';"
      "resetForm(['g.b', 'nope']);"
      "var ocgs = getOCGs(0); ocgs[0].state = false; ocgs[1].state = true;"
      "['text', 'button', 'radiobutton', 'checkbox', 'combobox', 'listbox', 'signature'].forEach("
      "  function(t, i) { if (addField('new_' + t, t, 1, [10, 10, 50, 30]).Rect !== null) throw 'rect'; });"
      "calculateNow();");
  // The streamed text is evaluated on failure alone, so front() is not called on an empty list.
  EXPECT_TRUE(m_errors.empty()) << m_errors.front();
  // The kind's name is matched with its case: 'listbox' was accepted above and 'ListBox' is
  // refused. Page 2 is past the end of the two-page form.
  EXPECT_EQ(Fails("addField('bad', 'ListBox', 0, [0, 0, 1, 1])"), kInvalidParam);
  EXPECT_EQ(Fails("addField('bad', 'text', 2, [0, 0, 1, 1])"), kInvalidParam);

  ::TQ::Testing::CTempFolder folder("tq-script");
  const std::string saved = folder.File("saved.pdf");
  {
    // The stream lives in its own scope, so it is let go before the other programs open the file.
    CRuntimePtr<SequentialStream> out =
        PDFOrvaneSDK::GetApplication()->GetFactory()->GetImplementation()->CreateStreamFromPath(
            HString::FromUtf8(saved), true);
    m_document->Save(out.Get());
  }
  // qpdf ends with 0 when it has neither errors nor warnings, so a file it merely had to repair
  // fails here too.
  EXPECT_EQ(::TQ::Testing::RunProgram({"qpdf", "--check", saved}).status, 0);
  const std::string text = ::TQ::Testing::RunProgram({"pdftotext", "-f", "1", "-l", "1", saved, "-"}).output;
  EXPECT_NE(text.find("x-from-script"), std::string::npos) << text;
  // Five fields of the file and seven the script added.
  const std::string top =
      ::TQ::Testing::RunProgram({"mutool", "show", saved, "trailer/Root/AcroForm/Fields"}).output;
  size_t entries = 0;
  // Counts the references in the printed array by their ending: "[7 0 R 9 0 R]" would give 2.
  // Widgets and child fields don't count, as this array holds the top-level fields.
  for (size_t at = top.find(" 0 R"); at != std::string::npos; at = top.find(" 0 R", at + 1)) ++entries;
  EXPECT_EQ(entries, 12u) << top;
  // g.b is back at its value before the script; the new fields are in the form.
  const std::string info = ::TQ::Testing::RunProgram({"qpdf", "--json", "--json-key=acroform", saved}).output;
  for (const char* expected : {"\"u:x-from-script\"", "\"u:bee\"", "\"fullname\": \"new_listbox\"",
                               "\"fullname\": \"new_radiobutton\"", "\"fullname\": \"new_signature\""})
    EXPECT_NE(info.find(expected), std::string::npos) << expected;
  // Searched in the whole form output, so the value the reset undid may not be left anywhere in
  // it.
  EXPECT_EQ(info.find("changed"), std::string::npos);
  // Layer A is off now and Layer B on.
  const std::string d = ".[\"/OCProperties\"][\"/D\"]";
  // The list is compared as a whole, so Layer A must be the one layer that is off. This also ties
  // the script's order to the file: ocgs[0] is Layer A and ocgs[1] is Layer B.
  EXPECT_EQ(::TQ::Testing::QpdfCatalog(saved, "[" + d + "[\"/OFF\"][] | r | .[\"/Name\"]]"),
            "[\"u:Layer A\"]");
  EXPECT_EQ(::TQ::Testing::QpdfCatalog(saved, "[" + d + "[\"/ON\"][] | r | .[\"/Name\"]]"),
            "[\"u:Layer B\"]");
}

TEST_F(ScriptDoc, SubmitFormSendsNothingUnlessTheAppAllowsIt) {
  ::TQ::Testing::CTempFolder folder("tq-script-submit");
  ::TQ::Testing::CLoopbackServer server(folder.File("server.log"), {});
  ASSERT_TRUE(server.Ok());
  const std::string url = server.Url("/echo");
  const std::string submit = "submitForm('" + url +
                             "', true, false, ['a'], false, false, false, false, false, false, "
                             "false, false, false, false, false, 'XFDF')";
  // With no handler there is nobody to allow the submission, and that counts as a refusal.
  EXPECT_EQ(Fails(submit.c_str()), kInvalidUse);
  std::vector<std::pair<std::string, int32_t>> asked;
  const Platform::EventRegistrationToken token =
      m_doc->AddSubmitRequested([&](const HString& target, int32_t format) {
        // Records the question before answering, so the test can tell a refusal from a handler
        // that was not asked.
        asked.emplace_back(target.ToUtf8(), format);
        return false;
      });
  EXPECT_EQ(Fails(submit.c_str()), kInvalidUse);
  EXPECT_EQ(server.Log().find("\"request\""), std::string::npos) << server.Log();
  // Not even a connection was opened, so the refusal comes before any network work and not after
  // connecting.
  EXPECT_EQ(server.Log().find("\"connect\""), std::string::npos) << server.Log();
  // Takes the refusing handler away first, so the next submission is decided by the allowing one
  // alone and adds one entry to `asked`.
  m_doc->RemoveSubmitRequested(token);
  m_doc->AddSubmitRequested([&](const HString& target, int32_t format) {
    asked.emplace_back(target.ToUtf8(), format);
    return true;
  });
  Run(submit.c_str());
  ASSERT_EQ(asked.size(), 2u);
  // Entry 0 is from the handler that refused and entry 1 from the one that allowed. The script's
  // 'XFDF' reaches the app as format 3, together with the full target address.
  EXPECT_EQ(asked[1], std::make_pair(url, 3));
  const std::string log = server.Log();
  EXPECT_NE(log.find("\"method\": \"POST\""), std::string::npos) << log;
  EXPECT_NE(log.find("vnd.adobe.xfdf"), std::string::npos) << log;
  EXPECT_NE(log.find("old"), std::string::npos) << log;
  // No target at all is refused before the app is asked.
  EXPECT_EQ(Fails("submitForm()"), kInvalidParam);
  // Still two entries: the call without a target failed before the handler ran.
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(ScriptDoc, HostileScriptsEndWithACleanResult) {
  // A script that asks for one field over and over gets the one object (the benchmark times
  // a million calls).
  int32_t count = 0;
  // The count ends at 100000 only if none of the lookups gave null; one that raised would end the
  // script before it hands back n.
  ASSERT_TRUE(Platform::Unbox(Run("var n = 0; for (var i = 0; i < 100000; ++i) if "
                                  "(getField('g.b') !== null) ++n; n")
                                  .Get(),
                              count));
  EXPECT_EQ(count, 100000);
  // Starts the list afresh, so that the size checked below belongs to the two failing scripts.
  m_errors.clear();
  // A thrown error and a syntax error raise the same result code. The caller tells them apart by
  // the report that also goes to the error handler, one for each script.
  EXPECT_EQ(Fails("throw new Error('boom')"), static_cast<HResult>(0x80004005u));
  EXPECT_EQ(Fails("this is not a script"), static_cast<HResult>(0x80004005u));
  ASSERT_EQ(m_errors.size(), 2u);
  // The message comes without the error's class name, and lines count from 1. For the syntax error
  // the number of reports is checked but not its wording.
  EXPECT_EQ(m_errors[0], "boom @1");
  // The app's script event object is made and passed around without members.
  CRuntimePtr<PDF::Event> event = PDF::Event::Create();
  EXPECT_TRUE(event);
}

#endif

}  // namespace
}  // namespace TQ::UWP::JS::Testing
