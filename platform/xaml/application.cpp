#include "platform/xaml/application.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/rt/core_dispatcher.h"
#include "platform/rt/hstring.h"
#include "platform/rt/ui_services.h"
#include "platform/xaml/display_information.h"
#include "platform/xaml/package_uri.h"
#include "platform/xaml/window.h"
#include "platform/xaml/xaml_loader.h"
#include "platform/xaml/xaml_markup.h"

namespace TQ::Platform::Xaml {

namespace {

std::mutex g_lock;
CWeakRef<CApplication> g_current;

// The platform gives an application a few seconds to finish what it defers.
constexpr int64_t kSuspendingGrace = 5 * 10'000'000;
// 100-nanosecond units from 1601 to 1970.
constexpr int64_t kUnixEpoch = 116'444'736'000'000'000;

DateTime Now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return DateTime{kUnixEpoch + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100};
}

}  // namespace

CRuntimePtr<CSuspendingDeferral> CSuspendingOperation::GetDeferral() {
  CheckNotClosed();
  {
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_open;
  }
  return NewRtObject<CSuspendingDeferral>(this);
}

bool CSuspendingOperation::IsComplete() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_open == 0;
}

bool CSuspendingOperation::WaitForDeferrals(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(m_lock);
  return m_done.wait_for(lock, timeout, [this] { return m_open == 0; });
}

void CSuspendingOperation::Completed() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_open > 0 && --m_open == 0) m_done.notify_all();
}

void CSuspendingDeferral::Complete() {
  if (m_completed.exchange(true)) return;
  m_operation->Completed();
}

CApplication::CApplication() = default;

CApplication::~CApplication() {
  SetUnhandledExceptionHandler(nullptr);
  SetUiThreadHooks({});
}

CRuntimePtr<CApplication> CApplication::Create() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_current.Resolve()) ThrowRuntimeError(kIllegalMethodCall);
  CRuntimePtr<CCoreDispatcher> dispatcher = CCoreDispatcher::GetForCurrentThread();
  if (!dispatcher) dispatcher = CCoreDispatcher::CreateForCurrentThread();
  CRuntimePtr<CApplication> application = NewRtObject<CApplication>();
  application->m_dispatcher = std::move(dispatcher);
  application->m_window = NewRtObject<CWindow>();
  application->m_display = NewRtObject<CDisplayInformation>();
  g_current = CWeakRef<CApplication>(application.Get());
  const std::thread::id uiThread = std::this_thread::get_id();
  CWeakRef<CApplication> weak(application.Get());
  SetUnhandledExceptionHandler([weak](HResult result) {
    if (CRuntimePtr<CApplication> current = weak.Resolve()) current->Report(result);
  });
  UiThreadHooks hooks;
  hooks.hasWindow = [uiThread, weak] { return std::this_thread::get_id() == uiThread && weak.Resolve(); };
  hooks.getKeyState = [uiThread, weak](int32_t key) -> uint32_t {
    if (std::this_thread::get_id() != uiThread) return KeyStateNone;
    CRuntimePtr<CApplication> current = weak.Resolve();
    return current && current->m_window ? current->m_window->GetCoreWindow()->GetKeyState(key) : KeyStateNone;
  };
  SetUiThreadHooks(std::move(hooks));
  return application;
}

CRuntimePtr<CApplication> CApplication::Current() {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_current.Resolve();
}

void CApplication::Report(HResult result) {
  m_unhandledCount.fetch_add(1);
  CRuntimePtr<CUnhandledExceptionEventArgs> args = NewRtObject<CUnhandledExceptionEventArgs>(result);
  m_unhandled.Raise(this, args.Get());
}

CRuntimePtr<CSuspendingOperation> CApplication::Suspend() {
  CheckNotClosed();
  CRuntimePtr<CApplication> self(this);
  CRuntimePtr<CSuspendingOperation> operation = NewRtObject<CSuspendingOperation>();
  operation->m_deadline = DateTime{Now().UniversalTime + kSuspendingGrace};
  CRuntimePtr<CSuspendingEventArgs> args = NewRtObject<CSuspendingEventArgs>(operation.Get());
  m_suspending.Raise(this, args.Get());
  return operation;
}

void CApplication::Resume() {
  CheckNotClosed();
  CRuntimePtr<CApplication> self(this);
  CRuntimePtr<CRoutedEventArgs> args = NewRtObject<CRoutedEventArgs>();
  m_resuming.Raise(this, args.Get());
}

void CApplication::OnClose() {
  m_suspending.Clear();
  m_resuming.Clear();
  m_unhandled.Clear();
  if (m_window) m_window->Close();
  if (m_display) m_display->Close();
  m_window.Reset();
  m_display.Reset();
  m_dispatcher.Reset();
}

void CApplication::LoadComponent(CUIElement* component, std::u16string_view uri, ComponentResourceLocation,
                                 IComponentConnector* connector) {
  if (!component) ThrowRuntimeError(kInvalidPointer);
  std::string path;
  ThrowIfFailed(ResolvePackageUri(HString(uri).ToUtf8(), path));
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) ThrowRuntimeError(kFileNotFound);
  std::ifstream in(path, std::ios::binary);
  if (!in) ThrowRuntimeError(kFileNotFound);
  // Pages are small; one larger than the reader takes is refused before it is read whole.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > CXamlLimits{}.maxBytes) ThrowRuntimeError(kXamlParseFailed);
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) ThrowRuntimeError(kFileNotFound);
  LoadXamlComponent(component, bytes.data(), bytes.size(), connector);
}

}  // namespace TQ::Platform::Xaml
