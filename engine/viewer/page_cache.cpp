/*
 * Stores page bitmaps in a list ordered by use, with the newest at the back, and counts their
 * bytes in m_used. Find refreshes the order, Add evicts from the front, and both Find and Remove
 * also reach into the secondary cache. After each call m_used equals the sum of the entry sizes
 * and does not exceed m_limit.
 */
#include "engine/viewer/page_cache.h"

#include "engine/foundation/log.h"
#include "engine/graphics/drawing_context.h"

namespace TQ::Viewer {

namespace {

Log::ILog* CacheLog() {
  Log::ILog* log = Log::CLog::Instance();
  return log && log->IsLevel(6) ? log : nullptr;
}

}  // namespace

// Widened before the shift: 4096 MiB shifted in 32 bits would wrap to 0.
CPageCache::CPageCache(uint32_t sizeMiB, double zoom, int32_t rotation, CPageCache* secondary,
                       IPageCacheOwner* owner)
    : m_limit(uint64_t{sizeMiB} << 20),
      m_rotation(rotation),
      m_zoom(zoom),
      m_secondary(secondary),
      m_owner(owner) {
  if (secondary) secondary->SetOwner(nullptr);
}

CPageCache::EntryList::iterator CPageCache::Lookup(int32_t key) {
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
    if (it->key == key) return it;
  }
  return m_entries.end();
}

Graphics::IDrawingContext* CPageCache::Find(int32_t key, double& zoom, int32_t& rotation) {
  auto it = Lookup(key);
  if (it != m_entries.end()) {
    // Splicing relinks the node without copying the entry, so the iterator stays valid for the
    // lines below.
    m_entries.splice(m_entries.end(), m_entries, it);
    zoom = m_zoom;
    rotation = m_rotation;
    return it->bitmap.Get();
  }
  if (!m_secondary) return nullptr;
  Graphics::IDrawingContext* found = m_secondary->Find(key, zoom, rotation);
  // The bitmap stays in the secondary and is not moved here.
  if (found && m_owner) m_owner->OnSecondaryCacheHit();
  return found;
}

bool CPageCache::CanHold(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || width > kMaxCachedPageSide || height > kMaxCachedPageSide) return false;
  return uint64_t{width} * height * 4 <= m_limit;
}

bool CPageCache::Add(int32_t key, Graphics::IDrawingContext* bitmap, uint64_t size) {
  if (!bitmap || size > m_limit) return false;
  // The page is finished: keep its pixels, end and drop its renderer.
  if (auto* drawing = dynamic_cast<Graphics::IDrawingContextEx*>(bitmap))
    drawing->ReleaseResources(true, true);
  auto existing = Lookup(key);
  if (existing != m_entries.end()) {
    // The replaced bitmap's bytes are freed first, so they count as room for the new one.
    m_used -= existing->size;
    m_entries.erase(existing);
  }
  // Ends at the latest with an empty list, since size is within the limit. With limit 100, used 90
  // and size 30, pages go until used is 70 or less.
  while (m_limit - m_used < size && !m_entries.empty()) {
    const Entry& oldest = m_entries.front();
    if (Log::ILog* log = CacheLog()) LogLine(log) << "TQ: Remove cache page: " << oldest.key << "\n";
    m_used -= oldest.size;
    m_entries.pop_front();
  }
  m_used += size;
  if (Log::ILog* log = CacheLog()) {
    LogLine(log) << "TQ: Add cache page: " << key << ", " << static_cast<uint32_t>(size >> 10) << "+ "
                 << static_cast<uint32_t>(m_used >> 10) << "\n";
  }
  m_entries.push_back(Entry{key, size, ISmartPtr<Graphics::IDrawingContext>(bitmap)});
  return true;
}

bool CPageCache::Remove(int32_t key) {
  // From both: a bitmap left in this cache would be shown after the page changed.
  const bool inSecondary = m_secondary && m_secondary->Remove(key);
  auto it = Lookup(key);
  if (it == m_entries.end()) return inSecondary;
  if (Log::ILog* log = CacheLog()) LogLine(log) << "TQ: Remove cache page: " << key << "\n";
  m_used -= it->size;
  m_entries.erase(it);
  return true;
}

void CPageCache::Clear() {
  m_secondary.Reset();
  m_entries.clear();
  m_used = 0;
}

}  // namespace TQ::Viewer
