// The script bridge against the recording host module: loading and refusing the module, hosts
// and contexts made and released, objects that outlive the application, error reports from other
// threads and after the bridge let go, and a document released while the host keeps its context.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/winrt/js/js_host_interface.h"
#include "engine/winrt/js/script_doc_impl.h"
#include "engine/winrt/js/script_projection.h"
#include "platform/rt/core_dispatcher.h"
#include "tests/common/log_capture.h"
#include "tests/winrt/js/js_support.h"

namespace TQ::UWP::JS::Testing {
namespace {

// The recording module's controls, bound through the module the application loaded.
struct Recording {
  // A registerAnswer of 0 makes CreateApp give null and a giveContext of 0 makes CreateDoc give
  // null. With keepContexts set, the host holds on to a context after the bridge has released it,
  // until DropContexts.
  void (*Configure)(int32_t registerAnswer, int32_t giveContext, int32_t keepContexts);
  // Taking the log also empties it, so a test that compares the whole text sees just the calls
  // made since the last take.
  const char* (*TakeLog)();
  const char16_t* (*LastScript)();
  TQJSObject* (*Object)(const char16_t* name);
  // A foreignThread of 1 sends the report from a thread other than the caller's. The answer is the
  // status the bridge gave back to the host: 0, or the failure of a handler.
  int32_t (*Report)(const char16_t* message, uint32_t line, uint32_t column, const char16_t* source,
                    int32_t foreignThread);
  void (*DropContexts)();
  int32_t (*Live)();
};

// Loads the recording module through an application of its own and binds the module's controls
// before a test starts. TearDown puts the host's answers back and checks for leftovers while the
// module can still be called.
class ScriptBridge : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    m_app = AppIn(HostDir("recording1"));
    m_tools = ToolsOf(m_app.Get());
    ASSERT_TRUE(m_tools);
    ISmartPtr<CCompanionModule> module =
        m_app->GetImplementation()->AcquireModule(::TQ::UWP::Impl::CompanionKind::Script);
    // The entry's type is deduced from the field it fills, so the signatures in Recording are the
    // ones used for the calls. The compiler can't check them against the module; a change there
    // has to be made on both sides.
    auto bind = [&](auto& entry, const char* name) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(module->FindEntry(name));
      ASSERT_NE(entry, nullptr) << name;
    };
    bind(m_rec.Configure, "TQRecordingConfigure");
    bind(m_rec.TakeLog, "TQRecordingTakeLog");
    bind(m_rec.LastScript, "TQRecordingLastScript");
    bind(m_rec.Object, "TQRecordingObject");
    bind(m_rec.Report, "TQRecordingReport");
    bind(m_rec.DropContexts, "TQRecordingDropContexts");
    bind(m_rec.Live, "TQRecordingLive");
    // Starts from a host that registers, gives contexts and keeps none, whatever a test before
    // this one configured. The take after it throws away what was logged so far.
    m_rec.Configure(1, 1, 0);
    m_rec.TakeLog();
  }
  void TearDown() override {
    // Null when SetUp stopped before binding, or when a test has cleared the table because it let
    // the module go.
    if (m_rec.Configure) {
      m_rec.Configure(1, 1, 0);
      // Kept contexts count as live host objects, so they have to be dropped before the count is
      // compared with 0.
      m_rec.DropContexts();
      EXPECT_EQ(m_rec.Live(), 0) << "host objects left alive";
    }
    // The fixture's members would otherwise live until its destructor, which runs after TearDown,
    // and ScriptTest's check of the live object count would find them.
    m_tools = nullptr;
    m_app = nullptr;
    ScriptTest::TearDown();
  }

  CRuntimePtr<Application> m_app;
  CRuntimePtr<JSTools> m_tools;
  // Zeroed, so that TearDown can tell from a null Configure that nothing is bound.
  Recording m_rec{};
};

// Calls a member of a script object as a host would; the status, the result in `out`.
TQJSStatus Call(TQJSObject* object, const char* member, std::vector<TQJSValue> args,
                TQJSResult* out = nullptr) {
  // Members are addressed by their index in the object's table, so the name is looked up first and
  // the index i then goes to Invoke or Get. A property is read with Get and its args are ignored.
  const uint32_t count = object->table->MemberCount(object);
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = nullptr;
    int32_t kind = 0;
    uint32_t arguments = 0;
    object->table->Member(object, i, &name, &kind, &arguments);
    if (std::string(name) != member) continue;
    TQJSResult result{};
    const TQJSStatus status =
        kind == TQJS_MEMBER_METHOD
            ? object->table->Invoke(object, i, args.data(), static_cast<uint32_t>(args.size()), &result)
            : object->table->Get(object, i, &result);
    // With `out` the caller takes over the result and has to call its release on the storage.
    // Without it the result is released here, or whatever the storage holds would stay alive and
    // show up in the live counts.
    if (out)
      *out = result;
    else if (result.release)
      result.release(result.storage);
    return status;
  }
  // No member has that name. The value differs from 0 and from the failures the tests expect, so a
  // misspelt name can't pass for either.
  return -1;
}

// The value borrows the characters and does not copy them, so the text must outlive the call; the
// tests pass literals. The length counts UTF-16 units without the terminator: u"a" gives 1.
TQJSValue Text(const char16_t* text) {
  TQJSValue v{};
  v.kind = TQJS_STRING;
  v.text = reinterpret_cast<const uint16_t*>(text);
  v.length = static_cast<uint32_t>(std::u16string_view(text).size());
  return v;
}

// Runs on the plain ScriptTest fixture, because ScriptBridge would already have an application
// with a loaded module before the first request.
TEST_F(ScriptTest, AMissingModuleGivesNoToolsUntilItIsThereAndAnotherInterfaceVersionIsRefused) {
  const std::string empty = HostDir("none");
  // Does nothing when an earlier run left the folder behind, so the test can be repeated.
  std::filesystem::create_directories(empty);
  CRuntimePtr<Application> app = AppIn(empty);
  EXPECT_EQ(ToolsOf(app.Get()).Get(), nullptr);
  // The same application looks again on the next request.
  CApp::Instance()->GetSettings()->SetResourceFolder(Wide(HostDir("recording1")).c_str());
  EXPECT_TRUE(ToolsOf(app.Get()));
  CRuntimePtr<Application> other = AppIn(HostDir("recording2"));
  EXPECT_EQ(ToolsOf(other.Get()).Get(), nullptr);
  // The process-wide entry answers through the same rules.
  CApp::Instance()->GetSettings()->SetResourceFolder(Wide(empty).c_str());
  EXPECT_EQ(PDFOrvaneSDK::GetJSTools().Get(), nullptr);
}

TEST_F(ScriptBridge, HostsAndContextsAreMadeReleasedOrRefusedAsTheHostAnswers) {
  // The log is compared as a whole, so the order of calls counts. A host that refuses the
  // namespace is still released, and a host that gives no context gets neither an error handler
  // nor a Context.Release.
  struct Case {
    const char* name;
    int32_t registers;
    int32_t gives;
    bool app, doc;
    const char* log;
  } cases[] = {
      {"a host that registers and gives contexts", 1, 1, true, true,
       "CreateJSHost\nHost.RegisterNamespace TQ.UWP.JS.PDF\nHost.CreateContext\nContext.AddErrorHandler\n"
       "Context.Release\nHost.Release\n"},
      {"a host that does not register the namespace", 0, 1, false, false,
       "CreateJSHost\nHost.RegisterNamespace TQ.UWP.JS.PDF\nHost.Release\n"},
      {"a host without contexts", 1, 0, true, false,
       "CreateJSHost\nHost.RegisterNamespace TQ.UWP.JS.PDF\nHost.CreateContext\nHost.Release\n"},
  };
  CRuntimePtr<PdfDocument> document = Open(ScriptFixture("script_form.pdf"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_rec.Configure(c.registers, c.gives, 0);
    {
      // The inner scope ends before the log is taken, so the releases are in it. The document made
      // below is a temporary that goes before `app`, which is why Context.Release precedes
      // Host.Release.
      CRuntimePtr<JSApp> app = m_tools->CreateApp();
      EXPECT_EQ(static_cast<bool>(app), c.app);
      if (app) EXPECT_EQ(static_cast<bool>(app->CreateDoc(document.Get())), c.doc);
    }
    EXPECT_EQ(std::string(m_rec.TakeLog()), c.log);
    EXPECT_EQ(m_rec.Live(), 0);
  }
  // Each app has its own host.
  m_rec.Configure(1, 1, 0);
  CRuntimePtr<JSApp> first = m_tools->CreateApp();
  CRuntimePtr<JSApp> second = m_tools->CreateApp();
  EXPECT_EQ(m_rec.Live(), 2);
  EXPECT_EQ(RaisedBy([&] { first->CreateDoc(nullptr); }), kInvalidParam);
}

TEST_F(ScriptBridge, InitDocumentPutsTheDocumentObjectAndItsGlueIntoTheContextEachTime) {
  CRuntimePtr<PdfDocument> document = Open(ScriptFixture("script_form.pdf"));
  // The JSApp is a temporary that is gone after this statement; the document object has to work
  // without the caller holding it.
  CRuntimePtr<JSDoc> doc = m_tools->CreateApp()->CreateDoc(document.Get());
  // Drops the lines logged while the host and context were made, so that the comparison at the end
  // starts with the first Evaluate.
  m_rec.TakeLog();
  // Before InitDocument the script runs without the document object.
  EXPECT_EQ(doc->Execute(H("1+1")).Get(), nullptr);
  EXPECT_EQ(m_rec.Object(u"thisdocument"), nullptr);
  doc->InitDocument();
  TQJSObject* first = m_rec.Object(u"thisdocument");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->table->ClassName(first), "TQ.UWP.JS.PDF.Doc");
  const std::u16string glue = m_rec.LastScript();
  EXPECT_EQ(glue, Impl::GlueText(u"thisdocument"));
  // Searching backwards from position 0 can match at the start alone, so a result of 0 means the
  // glue begins with this text. A writable member gets a getter and a setter, a read-only one just
  // the getter.
  EXPECT_EQ(
      glue.rfind(
          u"Object.defineProperty(this, 'calculate', { get: function() { return thisdocument.calculate; }, "
          u"set: function(val) { thisdocument.calculate = val; }});\n"
          u"Object.defineProperty(this, 'documentFileName', { get: function() { return "
          u"thisdocument.documentFileName; } });\n",
          0),
      0u);
  // The generated parameters follow the member's argument count: two for getAnnot give a0 and a1,
  // none for calculateNow gives an empty list.
  EXPECT_NE(glue.find(u"this.getAnnot = function(a0, a1) { return thisdocument.getAnnot(a0, a1); };\n"),
            std::u16string::npos);
  EXPECT_NE(glue.find(u"this.calculateNow = function() { return thisdocument.calculateNow(); };\n"),
            std::u16string::npos);
  const std::u16string tail =
      u"this.getNthFieldName = function(a0) { return thisdocument.getNthFieldName(a0); };\n";
  EXPECT_EQ(glue.substr(glue.size() - tail.size()), tail);
  doc->InitDocument();
  // A repeated call registers a new document object under the same name and does not hand the
  // first one out again.
  EXPECT_NE(m_rec.Object(u"thisdocument"), first);
  // Evaluate is logged with the script's length, 3 for "1+1" and the glue's size for the two
  // InitDocument calls. In both of those the object is added before the glue that refers to it
  // runs.
  EXPECT_EQ(std::string(m_rec.TakeLog()),
            "Context.Evaluate 3\nContext.AddObject TQ.UWP.JS.PDF.Doc\nContext.Evaluate " +
                std::to_string(glue.size()) + "\nContext.AddObject TQ.UWP.JS.PDF.Doc\nContext.Evaluate " +
                std::to_string(glue.size()) + "\n");
}

TEST_F(ScriptBridge, ObjectsMadeFromTheModuleWorkAfterTheApplicationLetGo) {
  CRuntimePtr<PdfDocument> document = Open(ScriptFixture("script_form.pdf"));
  CRuntimePtr<JSDoc> doc = m_tools->CreateApp()->CreateDoc(document.Get());
  auto live = m_rec.Live;
  auto log = m_rec.TakeLog;
  m_tools = nullptr;
  // From here `doc` is the one script object left, and it has to keep the module mapped by itself.
  m_app->Close();
  m_app = nullptr;
  // The module is still mapped: the context answers and logs.
  log();
  EXPECT_EQ(doc->Execute(H("x")).Get(), nullptr);
  EXPECT_EQ(std::string(log()), "Context.Evaluate 1\n");
  doc = nullptr;
  EXPECT_EQ(live(), 0);
  // Clearing the table makes TearDown skip its own calls into the module, which the fixture's
  // application no longer holds.
  m_rec = Recording{};
}

TEST_F(ScriptBridge, ErrorsFromAnotherThreadReachTheHandlersOnTheDispatcherOfTheDocument) {
  // Has to exist before CreateDoc, since a document object made on a thread without a dispatcher
  // raises its reports directly on the reporting thread.
  CRuntimePtr<Platform::CCoreDispatcher> dispatcher = Platform::CCoreDispatcher::CreateForCurrentThread();
  CRuntimePtr<PdfDocument> document = Open(ScriptFixture("script_form.pdf"));
  CRuntimePtr<JSDoc> doc = m_tools->CreateApp()->CreateDoc(document.Get());
  struct Seen {
    std::u16string message, source;
    uint32_t line, column;
    std::thread::id thread;
  };
  std::vector<Seen> seen;
  doc->AddError([&](const HString& message, uint32_t line, uint32_t column, const HString& source) {
    seen.push_back({std::u16string(message.View()), std::u16string(source.View()), line, column,
                    std::this_thread::get_id()});
  });
  EXPECT_EQ(m_rec.Report(u"bad \u00e9", 7, 3, u"calc.js", 1), 0);
  // Not raised on the host's thread: it waits for the dispatcher.
  EXPECT_TRUE(seen.empty());
  // Runs the queued report on this thread, which the thread id compared below confirms.
  dispatcher->RunUntilIdle();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, u"bad \u00e9");
  EXPECT_EQ(seen[0].source, u"calc.js");
  EXPECT_EQ(seen[0].line, 7u);
  EXPECT_EQ(seen[0].column, 3u);
  EXPECT_EQ(seen[0].thread, std::this_thread::get_id());
  // On the document's own thread the handlers run at once, nulls passed as nulls.
  EXPECT_EQ(m_rec.Report(nullptr, 1, 2, nullptr, 0), 0);
  // No RunUntilIdle came in between, so the second entry proves that the handler ran inside
  // Report.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[1].message.empty());
  // A report queued for a document that goes before its turn reaches nobody.
  EXPECT_EQ(m_rec.Report(u"late", 1, 1, u"", 1), 0);
  doc = nullptr;
  dispatcher->RunUntilIdle();
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ScriptBridge, AnErrorReportIsLoggedFromLevelFiveAndRaisedAtAnyLevel) {
  CRuntimePtr<PdfDocument> document = Open(ScriptFixture("script_form.pdf"));
  CRuntimePtr<JSDoc> doc;
  // Made on a thread without a dispatcher: reports are raised where they come from.
  std::thread([&] { doc = m_tools->CreateApp()->CreateDoc(document.Get()); }).join();
  int raised = 0;
  doc->AddError([&](const HString&, uint32_t, uint32_t, const HString&) { ++raised; });
  struct Case {
    int level;
    const char16_t* message;
    const char16_t* source;
    const char* line;
  } cases[] = {
      {5, u"bad \u00e9", u"calc.js", "TQ: UWP# JS: bad \xe9, 7 :3 , calc.js\n"},
      {5, nullptr, nullptr, "TQ: UWP# JS: , 7 :3 , \n"},
      {4, u"quiet", u"calc.js", ""},
  };
  // The capture reads the log's UTF-16 units as single bytes.
  ::TQ::Testing::CLogCapture capture("tq-js-log", 5);
  if (!capture.Ok()) GTEST_SKIP() << "no log file";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Log::CLog::Instance()->SetLevel(c.level);
    EXPECT_EQ(m_rec.Report(c.message, 7, 3, c.source, 0), 0);
    const std::string lines = capture.Lines();
    // An empty expected line means that nothing may be logged. The level 4 case follows two that
    // did log, so it relies on Lines giving just what was written since the last call.
    if (*c.line)
      EXPECT_NE(lines.find(c.line), std::string::npos) << lines;
    else
      EXPECT_EQ(lines.find("JS:"), std::string::npos) << lines;
  }
  // One raise for each of the three cases: the level decides about the log line and not about the
  // handlers.
  EXPECT_EQ(raised, 3);
}

TEST_F(ScriptBridge,
       WithoutADispatcherTheFirstFailingHandlerStopsTheRaiseAndAGoneDocumentAnswersDisconnected) {
  CRuntimePtr<PdfDocument> document = Open(ScriptFixture("script_form.pdf"));
  CRuntimePtr<JSDoc> doc;
  // Made on a thread without a dispatcher.
  std::thread([&] { doc = m_tools->CreateApp()->CreateDoc(document.Get()); }).join();
  int second = 0;
  std::thread::id where;
  doc->AddError([&](const HString&, uint32_t, uint32_t, const HString&) {
    where = std::this_thread::get_id();
    Platform::ThrowRuntimeError(Platform::kAccessDenied);
  });
  doc->AddError([&](const HString&, uint32_t, uint32_t, const HString&) { ++second; });
  // The exception of the first handler comes back to the host as the status of its report, so the
  // raise is over when `where` and `second` are read.
  EXPECT_EQ(m_rec.Report(u"m", 1, 1, u"s", 1), Platform::kAccessDenied);
  EXPECT_NE(where, std::this_thread::get_id());
  EXPECT_EQ(second, 0);
  // The host keeps the context (and reports through it) after the bridge let go.
  m_rec.Configure(1, 1, 1);
  // Drops the bridge's side while the host still has the context, so the next report arrives at a
  // document object that is gone.
  doc = nullptr;
  EXPECT_EQ(m_rec.Report(u"m", 1, 1, u"s", 0), Platform::kDisconnected);
}

TEST_F(ScriptBridge, ADocumentReleasedWhileTheHostKeepsItsContextFailsEveryMemberAndLeaksNothing) {
  m_rec.Configure(1, 1, 1);
  CRuntimePtr<PdfDocument> document = Open(ScriptFixture("script_form.pdf"));
  CRuntimePtr<JSDoc> doc = m_tools->CreateApp()->CreateDoc(document.Get());
  doc->InitDocument();
  TQJSObject* object = m_rec.Object(u"thisdocument");
  ASSERT_NE(object, nullptr);
  TQJSResult field{};
  ASSERT_EQ(Call(object, "getField", {Text(u"a")}, &field), 0);
  ASSERT_EQ(field.value.kind, TQJS_OBJECT);
  TQJSObject* a = field.value.object;
  // The result owns the reference it came with, and releasing the result gives that up. The field
  // needs a reference of its own to be used after that.
  a->table->AddRef(a);
  field.release(field.storage);
  // Shows that the member works while the document is there, so that its failure further down
  // comes from the release.
  EXPECT_EQ(Call(object, "numPages", {}), 0);

  doc = nullptr;
  document = nullptr;
  // The context lives on in the host with the document object and a field of it.
  EXPECT_EQ(Call(object, "numPages", {}), kInvalidUse);
  EXPECT_EQ(Call(object, "getField", {Text(u"a")}), kInvalidUse);
  EXPECT_EQ(Call(a, "Rect", {}), kInvalidUse);
  EXPECT_EQ(Call(a, "value", {}), kInvalidUse);
  // These two go on answering with status 0 after the release, unlike numPages and getField, which
  // fail with kInvalidUse.
  EXPECT_EQ(Call(object, "delay", {}), 0);
  EXPECT_EQ(Call(object, "pageNum", {}), 0);
  // Gives back the reference taken above; without this the field object would stay alive after the
  // host drops its contexts.
  a->table->Release(a);
  m_rec.DropContexts();
}

}  // namespace
}  // namespace TQ::UWP::JS::Testing
