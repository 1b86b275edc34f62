#pragma once
// The script bridge: the loaded host module (JSTools), one host of it (JSApp) and one script
// context bound to a PDF document (JSDoc). Each holds a counted handle on the module, so the
// module stays mapped while anything made from it lives, also after the application let go.

#include <cstdint>
#include <mutex>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/app/companion_module.h"
#include "engine/winrt/js/js_host_interface.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/rt/event_source.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/js/js_app.h"
#include "tq/uwp/js/js_doc.h"
#include "tq/uwp/js/js_tools.h"
#include "tq/uwp/js/pdf/doc.h"
#include "tq/uwp/pdf/document.h"

namespace TQ::UWP::Impl {
class CApplication;
}

namespace TQ::UWP::JS::Impl {

// The script tools over the application's script host module: null while the module is missing
// (a later call tries again) or when it speaks another host interface version.
Platform::CRuntimePtr<JSTools> MakeJSTools(::TQ::UWP::Impl::CApplication* application);

class CJSTools {
 public:
  explicit CJSTools(ISmartPtr<CCompanionModule> module) : m_module(std::move(module)) {}
  // Null without the module's host, when it gives none or when it does not register the
  // namespace of the script objects.
  Platform::CRuntimePtr<JSApp> CreateApp();

 private:
  ISmartPtr<CCompanionModule> m_module;
};

// Owns one host of the module.
class CJSApp {
 public:
  CJSApp(ISmartPtr<CCompanionModule> module, TQJSHost* host) noexcept
      : m_module(std::move(module)), m_host(host) {}
  ~CJSApp();
  CJSApp(const CJSApp&) = delete;
  CJSApp& operator=(const CJSApp&) = delete;

  // Null when the host gives no context.
  Platform::CRuntimePtr<JSDoc> CreateDoc(::TQ::UWP::PDF::Document* document);

 private:
  // First, so that the module is unmapped after the host is gone.
  ISmartPtr<CCompanionModule> m_module;
  TQJSHost* m_host;
};

class CJSDoc {
 public:
  // Takes `context` over; `dispatcher` (may be null) is where error reports from other threads
  // are raised.
  CJSDoc(ISmartPtr<CCompanionModule> module, TQJSContext* context,
         Platform::CRuntimePtr<::TQ::UWP::PDF::Document> document,
         Platform::CRuntimePtr<Platform::CCoreDispatcher> dispatcher) noexcept;
  ~CJSDoc();
  CJSDoc(const CJSDoc&) = delete;
  CJSDoc& operator=(const CJSDoc&) = delete;

  void Attach(JSDoc* self) noexcept { m_self = self; }

  void InitDocument();
  Platform::CRuntimePtr<Platform::IRuntimeObject> Execute(const Platform::HString& script);
  Platform::EventRegistrationToken AddError(
      std::function<void(const Platform::HString&, uint32_t, uint32_t, const Platform::HString&)> handler);
  void RemoveError(Platform::EventRegistrationToken token);
  Platform::EventRegistrationToken AddSubmitRequested(
      std::function<bool(const Platform::HString&, int32_t)> handler);
  void RemoveSubmitRequested(Platform::EventRegistrationToken token);

  // A script of the context asks to send form data to `url`: true only when a handler of the app
  // answered true (the last handler's answer counts).
  bool RaiseSubmitRequested(const Platform::HString& url, int32_t format);
  // An error report of the context, on whatever thread the host made it.
  void OnScriptError(const Platform::HString& message, uint32_t line, uint32_t column,
                     const Platform::HString& source);

  // Registers the error sink with the context (part of making the object).
  void ConnectErrors();

 private:
  void RaiseError(const Platform::HString& message, uint32_t line, uint32_t column,
                  const Platform::HString& source);

  // First, so that the module is unmapped after the context and everything else is gone.
  ISmartPtr<CCompanionModule> m_module;
  Platform::CEventSource<const Platform::HString&, uint32_t, uint32_t, const Platform::HString&> m_error;
  std::mutex m_submitLock;
  std::vector<std::pair<int64_t, std::function<bool(const Platform::HString&, int32_t)>>> m_submit;
  // Raises made on the calling thread are made one at a time.
  std::recursive_mutex m_raiseLock;
  TQJSContext* m_context;
  Platform::CRuntimePtr<::TQ::UWP::PDF::Document> m_document;
  Platform::CRuntimePtr<::TQ::UWP::JS::PDF::Doc> m_doc;
  Platform::CRuntimePtr<Platform::CCoreDispatcher> m_dispatcher;
  JSDoc* m_self = nullptr;
};

// Objects without a module behind them, for the boundary sweep: every member raises
// ErrorInvalidUse.
Platform::CRuntimePtr<JSTools> SampleJSTools();
Platform::CRuntimePtr<JSApp> SampleJSApp();
Platform::CRuntimePtr<JSDoc> SampleJSDoc();

}  // namespace TQ::UWP::JS::Impl
