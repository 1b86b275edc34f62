#pragma once
// Counted runtime objects of our runtime layer: a live count over every object the layer makes, a
// class name, Close, and weak references that stop resolving once destruction has begun.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

#include "platform/runtime_object.h"

namespace TQ::Platform {

constexpr HResult kDisconnected = static_cast<HResult>(0x80010108u);
constexpr HResult kWrongThread = static_cast<HResult>(0x8001010Eu);
constexpr HResult kClassNotRegistered = static_cast<HResult>(0x80040154u);
constexpr HResult kNoAggregation = static_cast<HResult>(0x80040110u);
constexpr HResult kCanceled = static_cast<HResult>(0x800704C7u);
constexpr HResult kStillBusy = static_cast<HResult>(0x80074008u);

// Runtime objects alive in the process; tests check it falls back to 0.
uint64_t GetLiveObjectCount() noexcept;

class CRtObjectBase;

// The shared half of a weak reference: it outlives its object and forgets it when the object's
// destruction begins.
class CWeakBlock {
 public:
  void AddRef() noexcept { m_count.fetch_add(1, std::memory_order_relaxed); }
  void Release() noexcept;
  // The object with one more reference, or null once its count has reached 0.
  CRtObjectBase* Resolve() noexcept;

 private:
  friend class CRtObjectBase;
  explicit CWeakBlock(CRtObjectBase* target) noexcept : m_target(target) {}
  void Forget() noexcept;

  std::atomic<uint32_t> m_count{1};
  std::mutex m_lock;
  CRtObjectBase* m_target;
};

// What every runtime class of the layer shares: the count, the live count, Close and the weak
// block. Classes derive from TRtObject<interfaces...>, which answers the runtime object's calls
// from here. Made with NewRtObject (one reference for the caller); the last Release destroys.
// Close marks the object closed: its guarded members then raise kObjectClosed, and OnClose lets
// a class let go of what it holds at that moment.
class CRtObjectBase {
 public:
  CRtObjectBase(const CRtObjectBase&) = delete;
  CRtObjectBase& operator=(const CRtObjectBase&) = delete;

  uint32_t AddRefObject() noexcept { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t ReleaseObject() noexcept;

  // The runtime class name, e.g. u"TQ.UWP.SequentialStream".
  virtual const char16_t* GetClassName() const noexcept = 0;

  // Idempotent; the first call runs OnClose.
  virtual void Close();
  bool IsClosed() const noexcept { return m_closed.load(std::memory_order_acquire); }
  // Raises kObjectClosed after Close.
  void CheckNotClosed() const {
    if (IsClosed()) ThrowRuntimeError(kObjectClosed);
  }

  // Adds a reference unless the count has already reached 0.
  bool TryAddRef() noexcept;
  // The weak block of this object (made on first use), with one reference for the caller; null
  // when it cannot be made.
  CWeakBlock* GetWeakBlock() noexcept;

 protected:
  CRtObjectBase() noexcept;
  virtual ~CRtObjectBase();
  virtual void OnClose() {}
  // Gives back one reference unless it is the last; false (and nothing changed) when it is.
  bool ReleaseUnlessLast() noexcept;
  // For the few process-wide objects that live until the process ends: they leave the live
  // count, which tells whether objects that callers made are still alive.
  void LeaveLiveCount() noexcept;

 private:
  std::atomic<uint32_t> m_count{1};
  std::atomic<bool> m_closed{false};
  std::atomic<CWeakBlock*> m_weak{nullptr};
  std::atomic<bool> m_counted{true};
};

template <class... Interfaces>
class TRtObject : public Interfaces..., public CRtObjectBase {
 public:
  uint32_t AddRef() noexcept override { return AddRefObject(); }
  uint32_t Release() noexcept override { return ReleaseObject(); }
  HResult GetRuntimeClassName(const char16_t** name) override {
    if (!name) return kInvalidPointer;
    *name = GetClassName();
    return kOk;
  }
  HResult GetTrustLevel(TrustLevel* level) override {
    if (!level) return kInvalidPointer;
    *level = BaseTrust;
    return kOk;
  }
};

using CRtObject = TRtObject<IRuntimeObject>;

template <class T, class... Args>
CRuntimePtr<T> NewRtObject(Args&&... args) {
  T* object = NewRuntimeObject<T>(std::forward<Args>(args)...);
  if (!object) throw std::bad_alloc();
  return CRuntimePtr<T>::Adopt(object);
}

// The interface or class `T` of a runtime object, or null.
template <class T, class S>
T* RtCast(S* object) noexcept {
  return object ? dynamic_cast<T*>(object) : nullptr;
}

template <class T, class S>
CRuntimePtr<T> RtAs(const CRuntimePtr<S>& object) noexcept {
  return CRuntimePtr<T>(RtCast<T>(object.Get()));
}

// A weak reference to a runtime object of class `T`.
template <class T>
class CWeakRef {
 public:
  CWeakRef() noexcept = default;
  explicit CWeakRef(T* object) noexcept
      : m_block(object ? static_cast<CRtObjectBase*>(object)->GetWeakBlock() : nullptr) {}
  CWeakRef(const CWeakRef& o) noexcept : m_block(o.m_block) {
    if (m_block) m_block->AddRef();
  }
  CWeakRef(CWeakRef&& o) noexcept : m_block(std::exchange(o.m_block, nullptr)) {}
  CWeakRef& operator=(CWeakRef o) noexcept {
    std::swap(m_block, o.m_block);
    return *this;
  }
  ~CWeakRef() {
    if (m_block) m_block->Release();
  }

  // The object with a reference, or null once its destruction has begun.
  CRuntimePtr<T> Resolve() const noexcept {
    if (!m_block) return nullptr;
    return CRuntimePtr<T>::Adopt(static_cast<T*>(m_block->Resolve()));
  }
  explicit operator bool() const noexcept { return m_block != nullptr; }

 private:
  CWeakBlock* m_block = nullptr;
};

}  // namespace TQ::Platform
