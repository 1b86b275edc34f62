#include "engine/viewer/canvas_page_cache.h"

#include <utility>

#include "engine/foundation/log.h"
#include "engine/os/system_tools.h"

namespace TQ::Viewer {

namespace {

void LogCacheLine(const char* text) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(5)) return;
  LogLine(log) << "TQ: " << text << "\n";
}

// Zooms within 0.1 %: the cache of the larger one serves the smaller.
bool SameZoom(double cacheZoom, double zoom) {
  return zoom > 0 && static_cast<int64_t>(cacheZoom / zoom * 1000.0) == 1000;
}

}  // namespace

CCanvasPageCache::CCanvasPageCache(ICanvasPageCacheEvents* events) : m_events(events) {}

CCanvasPageCache::~CCanvasPageCache() {
  m_timer.Reset();
  m_cache.Reset();
}

void CCanvasPageCache::Renew(uint32_t sizeMiB, uint32_t secondaryDelayMs, double zoom, int32_t rotation) {
  m_delayMs = secondaryDelayMs;
  if (sizeMiB == 0) {
    m_timer.Reset();
    m_cache.Reset();
    return;
  }
  if (m_cache && m_cache->GetRotation() == rotation && SameZoom(m_cache->GetZoom(), zoom)) return;
  LogCacheLine("New page cache");
  ISmartPtr<CPageCache> previous = std::move(m_cache);
  if (previous && secondaryDelayMs != 0) {
    // Only one cache stays behind the new one: a chain of them would hold every zoom's pages.
    previous->DropSecondary();
    m_cache = MakeRef<CPageCache>(sizeMiB, zoom, rotation, previous.Get(), this);
    // Counted from the renewal too: a secondary that is never hit must still go.
    StartTimer();
  } else {
    previous.Reset();
    m_timer.Reset();
    m_cache = MakeRef<CPageCache>(sizeMiB, zoom, rotation, nullptr, this);
  }
}

void CCanvasPageCache::Clear(bool destroy) {
  if (m_cache) {
    LogCacheLine("Clear page cache");
    if (destroy) {
      m_cache.Reset();
    } else {
      m_cache->Clear();
    }
  }
  m_timer.Reset();
}

void CCanvasPageCache::OnSecondaryCacheHit() {
  if (m_delayMs != 0) StartTimer();
}

void CCanvasPageCache::StartTimer() {
  // Replaces the running one, so the delay counts from the latest hit.
  m_timer.Reset();
  m_timer = OS::CSystemTools::Instance()->CreateTimer(this, m_delayMs);
}

void CCanvasPageCache::OnTimer() {
  m_timer.Reset();
  if (m_cache) m_cache->DropSecondary();
  m_events->OnSecondaryCacheDropped();
}

}  // namespace TQ::Viewer
