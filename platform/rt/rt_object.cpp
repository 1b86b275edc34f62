/*
 * Manages the lifetime of runtime objects: strong counts, weak references, closing and a global
 * count of live objects. An object creates its CWeakBlock on first request and holds one reference
 * to it; the block may outlive the object. The final release detaches the block before destroying
 * the object, so Resolve gives a live object or null.
 */
#include "platform/rt/rt_object.h"

#include <cstdlib>

namespace TQ::Platform {

namespace {

std::atomic<uint64_t> g_liveObjects{0};

}  // namespace

uint64_t GetLiveObjectCount() noexcept { return g_liveObjects.load(std::memory_order_acquire); }

void CWeakBlock::Release() noexcept {
  if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    this->~CWeakBlock();
    std::free(this);
  }
}

CRtObjectBase* CWeakBlock::Resolve() noexcept {
  std::lock_guard<std::mutex> lock(m_lock);
  // The target is freed only after Forget has taken this lock, so it is alive while we hold it.
  if (m_target && m_target->TryAddRef()) return m_target;
  return nullptr;
}

void CWeakBlock::Forget() noexcept {
  std::lock_guard<std::mutex> lock(m_lock);
  m_target = nullptr;
}

CRtObjectBase::CRtObjectBase() noexcept { g_liveObjects.fetch_add(1, std::memory_order_relaxed); }

CRtObjectBase::~CRtObjectBase() {
  if (CWeakBlock* weak = m_weak.load(std::memory_order_acquire)) weak->Release();
  if (m_counted.load(std::memory_order_relaxed)) g_liveObjects.fetch_sub(1, std::memory_order_acq_rel);
}

void CRtObjectBase::LeaveLiveCount() noexcept {
  // The exchange lets the object be subtracted only once, here or in the destructor.
  if (m_counted.exchange(false)) g_liveObjects.fetch_sub(1, std::memory_order_acq_rel);
}

uint32_t CRtObjectBase::ReleaseObject() noexcept {
  const uint32_t n = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (n != 0) return n;
  if (CWeakBlock* weak = m_weak.load(std::memory_order_acquire)) weak->Forget();
  // The block came from malloc at the address of the complete object, which need not be ours.
  void* block = dynamic_cast<void*>(this);
  this->~CRtObjectBase();
  std::free(block);
  return 0;
}

// Never raises a count from zero, since destruction has then begun. A failed exchange reloads n.
bool CRtObjectBase::TryAddRef() noexcept {
  uint32_t n = m_count.load(std::memory_order_relaxed);
  while (n != 0) {
    if (m_count.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return true;
  }
  return false;
}

CWeakBlock* CRtObjectBase::GetWeakBlock() noexcept {
  CWeakBlock* weak = m_weak.load(std::memory_order_acquire);
  if (!weak) {
    void* memory = std::malloc(sizeof(CWeakBlock));
    if (!memory) return nullptr;
    CWeakBlock* made = new (memory) CWeakBlock(this);
    // If another thread installed its block first, the exchange puts that one in weak and ours is
    // discarded.
    if (m_weak.compare_exchange_strong(weak, made, std::memory_order_acq_rel)) {
      weak = made;
    } else {
      made->~CWeakBlock();
      std::free(memory);
    }
  }
  weak->AddRef();
  return weak;
}

// Gives up a reference only if another remains: 3 becomes 2, while 1 stays and returns false.
bool CRtObjectBase::ReleaseUnlessLast() noexcept {
  uint32_t n = m_count.load(std::memory_order_relaxed);
  while (n > 1) {
    if (m_count.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) return true;
  }
  return false;
}

void CRtObjectBase::Close() {
  bool expected = false;
  // Only the first Close gets through, so OnClose runs once from here even when threads race.
  if (m_closed.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) OnClose();
}

}  // namespace TQ::Platform
