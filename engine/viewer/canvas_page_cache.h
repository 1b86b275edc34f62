#pragma once
// The canvas's side of the page cache: which cache serves the current zoom and rotation, how
// long the previous one stays behind it, and the timer that drops it.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/os/timer.h"
#include "engine/viewer/page_cache.h"

namespace TQ::Viewer {

// What the canvas hears back.
class ICanvasPageCacheEvents {
 public:
  // The secondary cache was dropped: the view must be drawn again from the current cache.
  virtual void OnSecondaryCacheDropped() = 0;

 protected:
  ~ICanvasPageCacheEvents() = default;
};

// Held by the canvas; UI thread only. At most two caches are alive at any time, the current one
// and its secondary, so memory stays under twice the limit however often the zoom changes.
class CCanvasPageCache final : public IPageCacheOwner, public OS::ITimer {
 public:
  explicit CCanvasPageCache(ICanvasPageCacheEvents* events);
  // Releases the timer first: no tick reaches a canvas being destroyed.
  ~CCanvasPageCache();
  CCanvasPageCache(const CCanvasPageCache&) = delete;
  CCanvasPageCache& operator=(const CCanvasPageCache&) = delete;

  // Called at every layout and at every change of the view rotation (a half turn leaves the
  // layout as it was but turns every cached page upside down). A size of 0 MiB drops the caches
  // and uses none. The cache is kept while it was made for this rotation and a zoom within
  // 0.1 % above the zoom; otherwise a new one is made, and with a delay the old one stays
  // behind it, without its own secondary, until the delay has passed.
  void Renew(uint32_t sizeMiB, uint32_t secondaryDelayMs, double zoom, int32_t rotation);
  // With destroy, no cache until the next Renew; otherwise the cache is emptied. Either way the
  // secondary goes and the timer stops. The canvas destroys at detach.
  void Clear(bool destroy);

  // The current cache, borrowed; null when caching is off or after a destroy.
  CPageCache* Get() const { return m_cache.Get(); }
  bool IsTimerRunning() const { return static_cast<bool>(m_timer); }

  void OnSecondaryCacheHit() override;
  void OnTimer() override;

 private:
  void StartTimer();

  ICanvasPageCacheEvents* const m_events;
  ISmartPtr<CPageCache> m_cache;
  ISmartPtr<IRefObject> m_timer;
  uint32_t m_delayMs = 0;
};

}  // namespace TQ::Viewer
