#pragma once
// Counted objects: IRefObject, the bases of engine objects, CRefCounter and ISmartPtr.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "engine/foundation/memory/memory.h"

namespace TQ {

class IRefObject {
public:
  virtual int32_t GetType() const = 0;
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;

protected:
  ~IRefObject() = default;
};

// Base of individually allocated engine objects: memory from the engine allocator.
class CBaseMemObject {
public:
  virtual ~CBaseMemObject() = default;

  static void* operator new(size_t size) { return MemAlloc(size); }
  static void operator delete(void* p) noexcept { MemFree(p); }
  static void* operator new(size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}
};

// Base of objects carved from their container's cluster heap; never deleted one by one.
class CBaseHeapObject {
public:
  static void* operator new(size_t size, OS::IClusterHeap* heap) { return heap->Alloc(size); }
  static void operator delete(void*, OS::IClusterHeap*) noexcept {}
  static void* operator new(size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}

private:
  static void* operator new(size_t) = delete;
};

namespace Detail {
// Called when a Release finds the count already at zero (the object's destructor is running):
// logs the misuse instead of throwing out of a destructor.
void ReleaseOfDeadObject();
}  // namespace Detail

// The counted implementation of interface I. Counts are plain integers: an object and its
// references belong to one thread at a time.
template <class I = IRefObject>
class CRefCounter : public I, public CBaseMemObject {
public:
  int32_t GetType() const override { return 1; }
  int32_t AddRef() override { return ++m_count; }
  int32_t Release() override {
    if (m_count == 0) {
      Detail::ReleaseOfDeadObject();
      return 0;
    }
    const int32_t n = --m_count;
    if (n == 0) delete this;
    return n;
  }

protected:
  CRefCounter() = default;
  CRefCounter(const CRefCounter&) : I(), CBaseMemObject(), m_count(1) {}
  CRefCounter& operator=(const CRefCounter&) { return *this; }
  ~CRefCounter() override = default;

private:
  int32_t m_count = 1;
};

// The counted implementation of interface I for objects shared between threads: the count is
// atomic, and the last Release deletes the object on whichever thread makes it.
template <class I = IRefObject>
class CSharedRefCounter : public I, public CBaseMemObject {
public:
  int32_t GetType() const override { return 1; }
  int32_t AddRef() override { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
  int32_t Release() override {
    if (m_count.load(std::memory_order_relaxed) == 0) {
      Detail::ReleaseOfDeadObject();
      return 0;
    }
    const int32_t n = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) delete this;
    return n;
  }

protected:
  CSharedRefCounter() = default;
  ~CSharedRefCounter() override = default;

private:
  std::atomic<int32_t> m_count{1};
};

// Holder of one counted reference.
template <class I>
class ISmartPtr {
public:
  ISmartPtr() noexcept = default;
  ISmartPtr(std::nullptr_t) noexcept {}
  // Adds a reference to p.
  explicit ISmartPtr(I* p) noexcept : m_p(p) { if (m_p) m_p->AddRef(); }
  ISmartPtr(const ISmartPtr& o) noexcept : m_p(o.m_p) { if (m_p) m_p->AddRef(); }
  ISmartPtr(ISmartPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
  template <class J>
  ISmartPtr(const ISmartPtr<J>& o) noexcept : m_p(o.Get()) { if (m_p) m_p->AddRef(); }
  ~ISmartPtr() { Reset(); }

  // Takes over the caller's reference without adding one (creation functions).
  static ISmartPtr Adopt(I* p) noexcept {
    ISmartPtr s;
    s.m_p = p;
    return s;
  }

  ISmartPtr& operator=(const ISmartPtr& o) noexcept { return Assign(o.m_p); }
  ISmartPtr& operator=(ISmartPtr&& o) noexcept {
    if (this != &o) {
      I* old = m_p;
      m_p = std::exchange(o.m_p, nullptr);
      if (old) old->Release();
    }
    return *this;
  }
  ISmartPtr& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }

  // Holds p (adding a reference) and releases the old object; the same pointer changes nothing.
  ISmartPtr& Assign(I* p) noexcept {
    if (p != m_p) {
      if (p) p->AddRef();
      I* old = std::exchange(m_p, p);
      if (old) old->Release();
    }
    return *this;
  }

  void Reset() noexcept {
    if (I* old = std::exchange(m_p, nullptr)) old->Release();
  }
  // Gives up the reference without releasing it.
  I* Detach() noexcept { return std::exchange(m_p, nullptr); }

  I* Get() const noexcept { return m_p; }
  I* operator->() const noexcept { return m_p; }
  I& operator*() const noexcept { return *m_p; }
  explicit operator bool() const noexcept { return m_p != nullptr; }
  bool operator==(const ISmartPtr& o) const noexcept { return m_p == o.m_p; }
  bool operator==(const I* p) const noexcept { return m_p == p; }

private:
  I* m_p = nullptr;
};

// Raw-slot helpers.
template <class I>
inline void SafeAddRef(I* p) { if (p) p->AddRef(); }
template <class I>
inline void SafeRelease(I* p) { if (p) p->Release(); }
template <class I>
inline void SafeReleaseNull(I*& p) {
  if (I* old = p) {
    p = nullptr;
    old->Release();
  }
}

// Creates a counted object with one reference, adopted by the returned holder.
template <class T, class... Args>
ISmartPtr<T> MakeRef(Args&&... args) {
  return ISmartPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}

}  // namespace TQ
