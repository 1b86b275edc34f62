/*
 * Builds the application object with its settings and factory, and loads the companion modules
 * behind the OCR and script tools when they are first needed. The module slots, the OCR tools and
 * the closed flag share one lock; after OnClose has set the flag, AcquireModule and GetOCRTools
 * give null. The SDK entry points start from GetApplication, so whichever is called first creates
 * the application.
 */
#include "engine/winrt/app/application_impl.h"

#include <atomic>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/winrt/app/app_factory_impl.h"
#include "engine/winrt/app/app_settings_impl.h"
#include "engine/winrt/app/sdk.h"
#include "engine/winrt/js/js_tools_impl.h"
#include "engine/winrt/ocr/ocr_tools_impl.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/app_settings.h"

namespace TQ::UWP::Impl {

using namespace Platform;

// Whatever is not OCR gets the script host's name. A third kind would need a case here and another
// slot in m_modules, which is indexed by the kind's number.
const char* CompanionFileName(CompanionKind kind) noexcept {
  return kind == CompanionKind::OCR ? "libtq-ocr.so" : "libpdf-orvane-js-host.so";
}

// The engine application is checked before its first use. The settings object and the factory get
// the same engine settings, so a limit put through one applies to what the other creates.
CApplication::CApplication() : m_app(CApp::Instance()) {
  if (!m_app) ThrowEngineError(ErrorInvalidUse);
  m_settings = AppSettings::FromImpl(std::make_unique<CAppSettings>(m_app->GetSettings()));
  m_factory = AppFactory::FromImpl(std::make_unique<CAppFactory>(m_app->GetFactory(), m_app->GetSettings()));
}

// Defined here because the header only forward-declares OCRTools, which the members' destruction
// needs complete.
CApplication::~CApplication() = default;

HString CApplication::GetVersion() const { return HString(m_app->GetVersion()); }

void CApplication::WriteLog(const HString& text, int32_t level) {
  Log::ILog* log = Log::CLog::Instance();
  // Checked before the prefix goes out, so a filtered message leaves no partial line.
  if (!log || !log->IsLevel(level)) return;
  LogLine line(log);
  line << u"TQ: ";
  log->WriteWide(text.IsEmpty() ? nullptr : text.Data());
  line << u"\n";
}

bool CApplication::IsSameDocument(IRuntimeObject* a, IRuntimeObject* b) {
  return IsSameEngineObject(a, b, EngineFamily::Document);
}

// The references are moved into locals under the lock and dropped after it is released. Dropping
// the last one can run destructors and unload a module, and the lock is not recursive, so such
// code must not run while it is held. A second call finds everything empty.
void CApplication::OnClose() {
  ISmartPtr<CCompanionModule> modules[2];
  CRuntimePtr<OCR::OCRTools> ocrTools;
  {
    std::lock_guard<std::mutex> lock(m_moduleLock);
    // Set in the same locked section that empties the slots: a load already under way finishes
    // first and is taken out here, and a later one sees the flag.
    m_closed = true;
    modules[0] = std::move(m_modules[0]);
    modules[1] = std::move(m_modules[1]);
    ocrTools = std::move(m_ocrTools);
  }
  // The tools hold the module themselves: it stays mapped until they and every object made from
  // them have gone.
  modules[0] = nullptr;
  modules[1] = nullptr;
  ocrTools = nullptr;
  m_factory = nullptr;
  m_settings = nullptr;
}

std::u16string CApplication::GetInstallFolder() const {
  const char16_t* folder = m_app->GetSettings()->GetResourceFolder();
  return folder ? std::u16string(folder) : std::u16string();
}

ISmartPtr<CCompanionModule> CApplication::AcquireModule(CompanionKind kind) {
  std::lock_guard<std::mutex> lock(m_moduleLock);
  if (m_closed) return nullptr;
  // A reference to the slot, so the assignment below fills it. A failed load leaves it null, which
  // is what makes the next call try again.
  ISmartPtr<CCompanionModule>& held = m_modules[static_cast<int32_t>(kind)];
  if (!held) held = CCompanionModule::Load(GetInstallFolder(), CompanionFileName(kind));
  return held;
}

CRuntimePtr<OCR::OCRTools> CApplication::GetOCRTools() {
  std::lock_guard<std::mutex> lock(m_moduleLock);
  if (m_closed) return nullptr;
  if (!m_ocrTools) {
    ISmartPtr<CCompanionModule>& held = m_modules[static_cast<int32_t>(CompanionKind::OCR)];
    // Repeats the load of AcquireModule instead of calling it, since that would lock the same
    // mutex twice on this thread.
    if (!held) held = CCompanionModule::Load(GetInstallFolder(), CompanionFileName(CompanionKind::OCR));
    try {
      m_ocrTools = OCR::Impl::MakeOCRTools(held);
    } catch (const CException&) {
      // Loading never fails the caller: no tools this time, another try next time.
      m_ocrTools = nullptr;
    }
    // A module that gives no tools is let go, so that a later call can load a replacement.
    if (!m_ocrTools) held = nullptr;
  }
  return m_ocrTools;
}

// A separate application on each call, not the shared one from GetApplication.
CRuntimePtr<Application> CApplication::MakeForSweep() {
  return Application::FromImpl(std::make_unique<CApplication>());
}

HString MakeHString(const char16_t* text) { return HString(text); }

// The pointer is never reset, so after Close callers still get the same, closed application, and
// its GetOCRTools gives null from then on.
CRuntimePtr<Application> CPDFOrvaneSDK::GetApplication() {
  static std::atomic<Application*> s_application{nullptr};
  static std::mutex s_lock;
  Application* application = s_application.load(std::memory_order_acquire);
  if (!application) {
    std::lock_guard<std::mutex> lock(s_lock);
    application = s_application.load(std::memory_order_relaxed);
    if (!application) {
      // Kept until the process ends; a failed construction leaves the holder empty.
      application = Application::FromImpl(std::make_unique<CApplication>()).Detach();
      s_application.store(application, std::memory_order_release);
    }
  }
  return CRuntimePtr<Application>(application);
}

CRuntimePtr<OCR::OCRTools> CPDFOrvaneSDK::GetOCRTools() {
  CRuntimePtr<Application> application = GetApplication();
  return application->GetImplementation()->GetOCRTools();
}

// The tools are built over the application's implementation, which remains in place because the
// shared application is kept. Nothing is cached here, unlike the OCR tools.
CRuntimePtr<IRuntimeObject> CPDFOrvaneSDK::GetJSTools() {
  CRuntimePtr<Application> application = GetApplication();
  CRuntimePtr<JS::JSTools> tools = JS::Impl::MakeJSTools(application->GetImplementation());
  return CRuntimePtr<IRuntimeObject>(tools.Get());
}

}  // namespace TQ::UWP::Impl
