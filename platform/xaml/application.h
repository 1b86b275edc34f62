#pragma once
// The application of the process as the XAML layer sees it: its window, the display it shows on,
// suspension with deferrals, the event that hears of failures nobody caught, and the loading of
// a component's page. The host makes it (tests make one per test) and it is current until it goes.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/xaml/routed_events.h"

namespace TQ::Platform {
class CCoreDispatcher;
}

namespace TQ::Platform::Xaml {

class CDisplayInformation;
class CWindow;
class IComponentConnector;
class CUIElement;

// Where a component's page lies: in the application's part of the package, or beside the
// library that asks for it.
enum class ComponentResourceLocation : int32_t { Application = 0, Nested = 1 };

class CSuspendingDeferral;

// One suspension: the application is suspended once every deferral taken from it is complete.
class CSuspendingOperation final : public CRtObject {
 public:
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.ApplicationModel.SuspendingOperation";
  }
  // A deferral the suspension waits for; any thread may complete it.
  CRuntimePtr<CSuspendingDeferral> GetDeferral();
  DateTime GetDeadline() const { return m_deadline; }
  // Whether every deferral taken is complete (the host may suspend then).
  bool IsComplete() const;
  // Waits until IsComplete or `timeout` has passed; IsComplete then.
  bool WaitForDeferrals(std::chrono::milliseconds timeout) const;

 private:
  friend class CSuspendingDeferral;
  friend class CApplication;
  void Completed();

  DateTime m_deadline{};
  mutable std::mutex m_lock;
  mutable std::condition_variable m_done;
  uint32_t m_open = 0;
};

class CSuspendingDeferral final : public CRtObject {
 public:
  explicit CSuspendingDeferral(CSuspendingOperation* operation) : m_operation(operation) {}
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.ApplicationModel.SuspendingDeferral";
  }
  // A second call changes nothing.
  void Complete();

 private:
  CRuntimePtr<CSuspendingOperation> m_operation;
  std::atomic<bool> m_completed{false};
};

class CSuspendingEventArgs final : public CRtObject {
 public:
  explicit CSuspendingEventArgs(CSuspendingOperation* operation) : m_operation(operation) {}
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.ApplicationModel.SuspendingEventArgs";
  }
  CSuspendingOperation* GetSuspendingOperation() const { return m_operation.Get(); }

 private:
  CRuntimePtr<CSuspendingOperation> m_operation;
};

class CUnhandledExceptionEventArgs final : public CRtObject {
 public:
  explicit CUnhandledExceptionEventArgs(HResult result) : m_result(result) {}
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.UnhandledExceptionEventArgs";
  }
  HResult GetException() const { return m_result; }
  bool GetHandled() const { return m_handled; }
  void SetHandled(bool handled) { m_handled = handled; }

 private:
  HResult m_result;
  bool m_handled = false;
};

using SuspendingEvent = CEventSource<IRuntimeObject*, CSuspendingEventArgs*>;
using UnhandledExceptionEvent = CEventSource<IRuntimeObject*, CUnhandledExceptionEventArgs*>;

class CApplication final : public CRtObject {
 public:
  // Makes the application of the process, with its window and display, on the calling thread
  // (which becomes its user-interface thread: a dispatcher is made for it when it has none). A
  // second one while the first lives raises kIllegalMethodCall.
  static CRuntimePtr<CApplication> Create();
  // The application, or null while there is none.
  static CRuntimePtr<CApplication> Current();

  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.Application"; }

  CWindow* GetWindow() const { return m_window.Get(); }
  CDisplayInformation* GetDisplayInformation() const { return m_display.Get(); }

  SuspendingEvent& Suspending() { return m_suspending; }
  RoutedEvent& Resuming() { return m_resuming; }
  UnhandledExceptionEvent& UnhandledException() { return m_unhandled; }
  // How many failures reached UnhandledException (tests read it).
  uint32_t GetUnhandledCount() const { return m_unhandledCount.load(); }

  // The host suspends the application: Suspending is raised; the returned operation says when
  // the deferrals taken are complete.
  CRuntimePtr<CSuspendingOperation> Suspend();
  void Resume();

  // Loads the page at `uri` ("ms-appx:///…") into `component`: the page's root element becomes
  // the component itself, and `connector` is told of every numbered element (Connect) in order.
  // A page missing from the package raises the file's error (0x80070002); markup that cannot be
  // read or made raises kXamlParseFailed.
  static void LoadComponent(CUIElement* component, std::u16string_view uri,
                            ComponentResourceLocation location, IComponentConnector* connector);

  CApplication();
  ~CApplication() override;

 protected:
  void OnClose() override;

 private:
  void Report(HResult result);

  CRuntimePtr<CCoreDispatcher> m_dispatcher;
  CRuntimePtr<CWindow> m_window;
  CRuntimePtr<CDisplayInformation> m_display;
  SuspendingEvent m_suspending;
  RoutedEvent m_resuming;
  UnhandledExceptionEvent m_unhandled;
  std::atomic<uint32_t> m_unhandledCount{0};
};

}  // namespace TQ::Platform::Xaml
