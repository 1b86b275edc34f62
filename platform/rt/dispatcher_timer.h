#pragma once
// The user-interface thread's periodic timer: Tick is raised on the thread that made the timer,
// every Interval while it is started. It runs on the engine's timers, so a virtual clock installed
// on that thread drives it as it drives them.

#include <thread>

#include "engine/foundation/memory/ref_object.h"
#include "engine/os/timer.h"
#include "platform/rt/event_source.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ::Platform {

class CDispatcherTimer final : public CRtObject {
 public:
  using TickEvent = CEventSource<IRuntimeObject* /*sender*/, IRuntimeObject* /*args*/>;

  // Made on a thread with a dispatcher; elsewhere raises kWrongThread.
  static CRuntimePtr<CDispatcherTimer> Create();

  const char16_t* GetClassName() const noexcept override { return u"Windows.UI.Xaml.DispatcherTimer"; }

  TimeSpan GetInterval() const { return m_interval; }
  // A running timer starts its period again. Negative spans raise kInvalidArgument; spans below
  // a millisecond tick every millisecond.
  void SetInterval(TimeSpan interval);
  bool IsEnabled() const { return static_cast<bool>(m_timer); }
  // Starting a started timer starts its period again.
  void Start();
  void Stop();

  EventRegistrationToken AddTick(TickEvent::Handler handler) { return m_tick.Add(std::move(handler)); }
  void RemoveTick(EventRegistrationToken token) { m_tick.Remove(token); }

 private:
  template <class T, class... Args>
  friend T* NewRuntimeObject(Args&&... args) noexcept;
  CDispatcherTimer() = default;
  ~CDispatcherTimer() override;
  void OnClose() override { Stop(); }
  void CheckThread() const;

  struct Sink final : OS::ITimer {
    CDispatcherTimer* owner = nullptr;
    void OnTimer() override;
  };

  TimeSpan m_interval{};
  Sink m_sink;
  ISmartPtr<IRefObject> m_timer;
  TickEvent m_tick;
  std::thread::id m_thread = std::this_thread::get_id();
};

}  // namespace TQ::Platform
