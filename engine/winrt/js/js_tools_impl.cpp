// The script bridge over a host module: tools, hosts and script contexts, and the error reports
// that come back from them.

#include "engine/winrt/js/js_tools_impl.h"

#include <atomic>
#include <memory>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/winrt/app/application_impl.h"
#include "engine/winrt/js/script_doc_impl.h"
#include "engine/winrt/js/script_projection.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP::JS::Impl {

using Platform::CRuntimePtr;
using Platform::HString;

namespace {

const uint16_t* Units(const HString& text) { return reinterpret_cast<const uint16_t*>(text.Data()); }

HString TextOfUnits(const uint16_t* text, uint32_t length) {
  if (!text || length == 0) return HString();
  return HString(reinterpret_cast<const char16_t*>(text), length);
}

// What the context calls for each script error: it holds the JSDoc weakly, so a report that comes
// after the JSDoc went answers disconnected and reaches nobody.
struct CErrorSink {
  // Has to stay first: the host holds only the address of this member, and SinkOf casts it back to
  // the whole sink.
  TQJSErrorSink base;
  std::atomic<uint32_t> references{1};
  Platform::CWeakRef<JSDoc> owner;
};

CErrorSink* SinkOf(TQJSErrorSink* sink) { return reinterpret_cast<CErrorSink*>(sink); }

void SinkAddRef(TQJSErrorSink* self) { SinkOf(self)->references.fetch_add(1, std::memory_order_relaxed); }

// fetch_sub gives the count before the call, so 1 means the last reference. Acquire-release order
// lets the deleting thread see what others did before letting go.
void SinkRelease(TQJSErrorSink* self) {
  CErrorSink* sink = SinkOf(self);
  if (sink->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete sink;
}

TQJSStatus SinkReport(TQJSErrorSink* self, const uint16_t* message, uint32_t messageLength, uint32_t line,
                      uint32_t column, const uint16_t* source, uint32_t sourceLength) {
  return ScriptCall([&] {
    CRuntimePtr<JSDoc> owner = SinkOf(self)->owner.Resolve();
    if (!owner) Platform::ThrowRuntimeError(Platform::kDisconnected);
    owner->GetImplementation()->OnScriptError(TextOfUnits(message, messageLength), line, column,
                                              TextOfUnits(source, sourceLength));
  });
}

// In the field order of TQJSErrorSinkTable: AddRef, Release, Report. Sinks keep its address, so it
// must outlast them.
constexpr TQJSErrorSinkTable kSinkTable = {SinkAddRef, SinkRelease, SinkReport};

// A value the host handed over, as the runtime value the app receives; the host's storage is
// released on the way.
CRuntimePtr<Platform::IRuntimeObject> TakeResult(TQJSResult& result) {
  // The destructor runs after BoxedOf has built the return value, and also when BoxedOf throws, so
  // the storage is released once on either way out. Nothing that points into it may be read
  // afterwards.
  struct Release {
    TQJSResult& r;
    ~Release() {
      if (r.release) r.release(r.storage);
    }
  } release{result};
  return BoxedOf(result.value);
}

}  // namespace

CRuntimePtr<JSTools> MakeJSTools(::TQ::UWP::Impl::CApplication* application) {
  if (!application) return nullptr;
  ISmartPtr<CCompanionModule> module = application->AcquireModule(::TQ::UWP::Impl::CompanionKind::Script);
  if (!module) return nullptr;
  auto version =
      reinterpret_cast<TQJSHostInterfaceVersionFunction>(module->FindEntry("TQJSHostInterfaceVersion"));
  // Compared before a host is created, because the layout of the function tables is only agreed
  // for the same version. A module without the entry is turned away with the same log line.
  if (!version || version() != TQ_JS_HOST_INTERFACE_VERSION) {
    Log::ILog* log = Log::CLog::Instance();
    if (log && log->IsLevel(4))
      LogLine(log) << "TQ: UWP# JS: the script host speaks another interface version\n";
    return nullptr;
  }
  return JSTools::FromImpl(std::make_unique<CJSTools>(std::move(module)));
}

CRuntimePtr<JSApp> CJSTools::CreateApp() {
  if (!m_module) ThrowEngineError(ErrorInvalidUse);
  auto create = reinterpret_cast<TQJSCreateHostFunction>(m_module->FindEntry("CreateJSHost"));
  if (!create) return nullptr;
  TQJSHost* host = create();
  if (!host) return nullptr;
  // The app owns the host from here, also when registering fails.
  auto app = std::make_unique<CJSApp>(m_module, host);
  static const char16_t kNamespace[] = u"TQ.UWP.JS.PDF";
  int32_t answer = 0;
  // The length leaves out the closing null: 28 bytes / 2 - 1 = 13 units. A failed status throws,
  // while an answer of 0 gives null; in both cases `app` releases the host.
  Platform::ThrowIfFailed(host->table->RegisterNamespace(host, reinterpret_cast<const uint16_t*>(kNamespace),
                                                         sizeof(kNamespace) / sizeof(char16_t) - 1, &answer));
  if (!answer) return nullptr;
  return JSApp::FromImpl(std::move(app));
}

CJSApp::~CJSApp() {
  // Release runs code of the host module, which m_module still holds here: members are destroyed
  // after this body.
  if (m_host) m_host->table->Release(m_host);
}

CRuntimePtr<JSDoc> CJSApp::CreateDoc(::TQ::UWP::PDF::Document* document) {
  if (!m_host) ThrowEngineError(ErrorInvalidUse);
  if (!document) ThrowEngineError(ErrorInvalidParam);
  TQJSContext* context = nullptr;
  Platform::ThrowIfFailed(m_host->table->CreateContext(m_host, &context));
  if (!context) return nullptr;
  CRuntimePtr<JSDoc> doc = JSDoc::FromImpl(
      std::make_unique<CJSDoc>(m_module, context, CRuntimePtr<::TQ::UWP::PDF::Document>(document),
                               Platform::CCoreDispatcher::GetForCurrentThread()));
  // ConnectErrors takes its weak reference from m_self, so it waits until the JSDoc exists around
  // the implementation. If it throws, `doc` lets go of the object, whose destructor releases the
  // context.
  doc->GetImplementation()->ConnectErrors();
  return doc;
}

// Takes over the caller's reference to `context` without adding one. A null `dispatcher` makes
// errors be raised on whichever thread reports them.
CJSDoc::CJSDoc(ISmartPtr<CCompanionModule> module, TQJSContext* context,
               CRuntimePtr<::TQ::UWP::PDF::Document> document,
               CRuntimePtr<Platform::CCoreDispatcher> dispatcher) noexcept
    : m_module(std::move(module)),
      m_context(context),
      m_document(std::move(document)),
      m_dispatcher(std::move(dispatcher)) {}

CJSDoc::~CJSDoc() {
  // The script document object first: the context may keep it, but not its tie to this object.
  m_doc = nullptr;
  m_document = nullptr;
  if (m_context) m_context->table->Release(m_context);
  m_error.Clear();
}

void CJSDoc::ConnectErrors() {
  // The count goes from 1 to 2 when the context keeps the sink and back to 1 at SinkRelease; when
  // the context refuses it, SinkRelease takes it to 0 and deletes it. That is why the status is
  // checked only afterwards.
  auto* sink = new CErrorSink{{&kSinkTable}, {1}, Platform::CWeakRef<JSDoc>(m_self)};
  const TQJSStatus status = m_context->table->AddErrorHandler(m_context, &sink->base);
  SinkRelease(&sink->base);
  Platform::ThrowIfFailed(status);
}

void CJSDoc::InitDocument() {
  if (!m_context) ThrowEngineError(ErrorInvalidUse);
  // The new object replaces the old one before anything can fail.
  m_doc = MakeScriptDoc(m_document.Get(), m_self);
  TQJSObject* object = ProjectObject(m_doc.Get());
  static const char16_t kName[] = u"thisdocument";
  int32_t answer = 0;
  const TQJSStatus added =
      m_context->table->AddObject(m_context, object, reinterpret_cast<const uint16_t*>(kName),
                                  sizeof(kName) / sizeof(char16_t) - 1, &answer);
  object->table->Release(object);
  Platform::ThrowIfFailed(added);
  // The glue is made for the object just added, so it runs after AddObject and must be given the
  // same name as kName.
  const HString glue = HString(GlueText(u"thisdocument"));
  TQJSResult result{};
  Platform::ThrowIfFailed(m_context->table->Evaluate(m_context, Units(glue), glue.Length(), &result));
  TakeResult(result);
}

CRuntimePtr<Platform::IRuntimeObject> CJSDoc::Execute(const HString& script) {
  if (!m_context) ThrowEngineError(ErrorInvalidUse);
  TQJSResult result{};
  Platform::ThrowIfFailed(m_context->table->Evaluate(m_context, Units(script), script.Length(), &result));
  return TakeResult(result);
}

Platform::EventRegistrationToken CJSDoc::AddError(
    std::function<void(const HString&, uint32_t, uint32_t, const HString&)> handler) {
  return m_error.Add(std::move(handler));
}

void CJSDoc::RemoveError(Platform::EventRegistrationToken token) { m_error.Remove(token); }

Platform::EventRegistrationToken CJSDoc::AddSubmitRequested(
    std::function<bool(const HString&, int32_t)> handler) {
  // An empty function would throw std::bad_function_call when RaiseSubmitRequested calls it.
  if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  const Platform::EventRegistrationToken token = Platform::NewEventToken();
  std::lock_guard<std::mutex> lock(m_submitLock);
  m_submit.emplace_back(token.Value, std::move(handler));
  return token;
}

void CJSDoc::RemoveSubmitRequested(Platform::EventRegistrationToken token) {
  // Declared before the lock, so destroyed after it is left: destroying the handler's captures may
  // run code that comes back to this mutex, which is not recursive. An unknown token changes
  // nothing.
  std::function<bool(const HString&, int32_t)> gone;
  std::lock_guard<std::mutex> lock(m_submitLock);
  for (auto it = m_submit.begin(); it != m_submit.end(); ++it) {
    if (it->first != token.Value) continue;
    gone = std::move(it->second);
    m_submit.erase(it);
    return;
  }
}

bool CJSDoc::RaiseSubmitRequested(const HString& url, int32_t format) {
  // Calls go to a copy made under the lock, so a handler may add or remove handlers without
  // deadlock; one removed meanwhile is still called in this round.
  std::vector<std::function<bool(const HString&, int32_t)>> handlers;
  {
    std::lock_guard<std::mutex> lock(m_submitLock);
    for (const auto& entry : m_submit) handlers.push_back(entry.second);
  }
  bool answer = false;
  // Handlers run in the order they were added and the last answer counts: true then false gives
  // false, and so does having no handler.
  for (const auto& handler : handlers) answer = handler(url, format);
  return answer;
}

void CJSDoc::OnScriptError(const HString& message, uint32_t line, uint32_t column, const HString& source) {
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(5)) {
    const std::u16string m(message.View());
    const std::u16string s(source.View());
    LogLine(log) << "TQ: "
                 << "UWP# "
                 << "JS: " << m.c_str() << ", " << line << ":" << column << ", " << s.c_str() << "\n";
  }
  // A report from another thread is raised on the dispatcher of the thread that made this object,
  // where the app's handlers expect to run; the host's call does not wait for it.
  if (m_dispatcher && !m_dispatcher->HasThreadAccess()) {
    // The queued call holds no strong reference, so it neither keeps the JSDoc alive nor fires
    // after it went. The texts are captured by value, since this method may return before the call
    // runs.
    Platform::CWeakRef<JSDoc> weak(m_self);
    m_dispatcher->RunAsync(Platform::CoreDispatcherPriority::Normal, [weak, message, line, column, source] {
      if (CRuntimePtr<JSDoc> owner = weak.Resolve())
        owner->GetImplementation()->RaiseError(message, line, column, source);
    });
    return;
  }
  RaiseError(message, line, column, source);
}

void CJSDoc::RaiseError(const HString& message, uint32_t line, uint32_t column, const HString& source) {
  // Recursive, so a handler whose own script fails can raise again on the same thread; other
  // threads wait their turn.
  std::lock_guard<std::recursive_mutex> lock(m_raiseLock);
  m_error.Raise(message, line, column, source);
}

// An object with no module behind it: CreateApp here, and CreateDoc, InitDocument and Execute on
// the two below, raise ErrorInvalidUse before they touch a null pointer.
CRuntimePtr<JSTools> SampleJSTools() { return JSTools::FromImpl(std::make_unique<CJSTools>(nullptr)); }

CRuntimePtr<JSApp> SampleJSApp() { return JSApp::FromImpl(std::make_unique<CJSApp>(nullptr, nullptr)); }

CRuntimePtr<JSDoc> SampleJSDoc() {
  return JSDoc::FromImpl(std::make_unique<CJSDoc>(nullptr, nullptr, nullptr, nullptr));
}

}  // namespace TQ::UWP::JS::Impl
