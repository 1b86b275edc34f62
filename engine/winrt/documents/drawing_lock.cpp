/*
 * Keeps one table from document address to a weakly held mutex, so callers that hold the lock of
 * one document at the same time share it.
 */
#include "engine/winrt/documents/drawing_lock.h"

#include <unordered_map>

#include "engine/foundation/records/base_document.h"

namespace TQ::UWP {

DrawingLock DrawingLockOf(const ::TQ::IBaseDocument* document) {
  if (!document) return nullptr;
  static std::mutex tableLock;
  static std::unordered_map<const void*, std::weak_ptr<std::recursive_mutex>> table;
  static size_t pruneAt = 64;
  // The most derived object names the document whichever interface it was reached through.
  const void* key = dynamic_cast<const void*>(document);
  std::lock_guard<std::mutex> guard(tableLock);
  // Expired entries go when the table reaches the limit, which is then set to twice the survivors:
  // 40 live of 64 make it 80, 10 live keep it at 64.
  if (table.size() >= pruneAt) {
    std::erase_if(table, [](const auto& entry) { return entry.second.expired(); });
    pruneAt = std::max<size_t>(64, table.size() * 2);
  }
  std::weak_ptr<std::recursive_mutex>& entry = table[key];
  DrawingLock lock = entry.lock();
  // An expired entry may also stem from a dead document whose address was reused; it gets a fresh
  // mutex.
  if (!lock) {
    lock = std::make_shared<std::recursive_mutex>();
    entry = lock;
  }
  return lock;
}

}  // namespace TQ::UWP
