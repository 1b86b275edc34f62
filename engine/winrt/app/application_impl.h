#pragma once
// TQ.UWP.Application: the public face of the engine application, with the public settings and
// factory, the engine log, and the companion modules it loads on first request.

#include <cstdint>
#include <mutex>
#include <string>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/app/companion_module.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/application.h"

namespace TQ {
class CApp;
}

namespace TQ::UWP::OCR {
class OCRTools;
}

namespace TQ::UWP::Impl {

// The companion modules, by their file names in the install folder.
enum class CompanionKind : int32_t { OCR = 0, Script = 1 };
const char* CompanionFileName(CompanionKind kind) noexcept;

class CApplication {
 public:
  // Over the engine application, which lives until the library unloads.
  CApplication();
  ~CApplication();

  Platform::HString GetVersion() const;
  Platform::CRuntimePtr<AppSettings> GetSettings() const { return m_settings; }
  Platform::CRuntimePtr<AppFactory> GetFactory() const { return m_factory; }
  // One line "TQ: " + text + "\n" when the log is on at `level`.
  void WriteLog(const Platform::HString& text, int32_t level);
  // True for two nulls or two wrappers of one engine document; anything that is not a
  // document (a foreign object, a colour) compares false.
  static bool IsSameDocument(Platform::IRuntimeObject* a, Platform::IRuntimeObject* b);

  // Close: the application lets go of its modules (each unloads once the last object made from
  // it has gone) and of the OCR tools, then the factory and the settings.
  void OnClose();

  // The module of `kind` from the install folder (the settings' resource folder), loaded on the
  // first call under a lock so that concurrent first calls load it once; a failed load is tried
  // again next time. Null after Close.
  ISmartPtr<CCompanionModule> AcquireModule(CompanionKind kind);
  // The OCR tools over the OCR module, made on the first call that finds the module (under the
  // same lock) and kept; null while the module is missing or refused (a later call tries again)
  // and after Close.
  Platform::CRuntimePtr<OCR::OCRTools> GetOCRTools();
  // The folder modules are loaded from (absolute, else nothing loads).
  std::u16string GetInstallFolder() const;

  static Platform::CRuntimePtr<Application> MakeForSweep();

 private:
  CApp* m_app;
  Platform::CRuntimePtr<AppSettings> m_settings;
  Platform::CRuntimePtr<AppFactory> m_factory;
  std::mutex m_moduleLock;
  bool m_closed = false;
  ISmartPtr<CCompanionModule> m_modules[2];
  Platform::CRuntimePtr<OCR::OCRTools> m_ocrTools;
};

// A new platform string with the zero-terminated text; null gives the empty (null) string.
Platform::HString MakeHString(const char16_t* text);

}  // namespace TQ::UWP::Impl

namespace TQ::UWP {
using Impl::MakeHString;
}
