#pragma once
// The base of the platform runtime layer: counted objects shared between threads, their result
// codes, and the exception through which a failed runtime call reports its result code.

#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/com/com_object_stream.h"

namespace TQ::Platform {

constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001u);
constexpr HResult kFail = static_cast<HResult>(0x80004005u);
constexpr HResult kAccessDenied = static_cast<HResult>(0x80070005u);
constexpr HResult kInvalidArgument = static_cast<HResult>(0x80070057u);
constexpr HResult kBounds = static_cast<HResult>(0x8000000Bu);
constexpr HResult kIllegalMethodCall = static_cast<HResult>(0x8000000Eu);
constexpr HResult kObjectClosed = static_cast<HResult>(0x80000013u);
constexpr HResult kIllegalDelegateAssignment = static_cast<HResult>(0x80000018u);

// A runtime call that failed, with the result code it failed with.
class CRuntimeException {
 public:
  explicit CRuntimeException(HResult result) noexcept : m_result(result) {}
  HResult GetResult() const noexcept { return m_result; }

 private:
  HResult m_result;
};

[[noreturn]] inline void ThrowRuntimeError(HResult result) { throw CRuntimeException(result); }

inline void ThrowIfFailed(HResult result) {
  if (Failed(result)) ThrowRuntimeError(result);
}

enum TrustLevel : int32_t { BaseTrust = 0, PartialTrust = 1, FullTrust = 2 };

// A runtime object: its count may change on any thread; the last Release frees it.
class IRuntimeObject {
 public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual HResult GetRuntimeClassName(const char16_t** name) = 0;
  virtual HResult GetTrustLevel(TrustLevel* level) = 0;

 protected:
  ~IRuntimeObject() = default;
};

// Runtime objects live in memory of the C heap: a failed allocation gives no object instead of
// an exception, and the caller reports the failure as the result code it must.
template <class T, class... Args>
T* NewRuntimeObject(Args&&... args) noexcept {
  void* block = std::malloc(sizeof(T));
  if (!block) return nullptr;
  try {
    return new (block) T(std::forward<Args>(args)...);
  } catch (...) {
    std::free(block);
    return nullptr;
  }
}

template <class T>
void DeleteRuntimeObject(T* object) noexcept {
  object->~T();
  std::free(object);
}

// Holder of one reference to a runtime object.
template <class T>
class CRuntimePtr {
 public:
  CRuntimePtr() noexcept = default;
  CRuntimePtr(std::nullptr_t) noexcept {}
  // Adds a reference.
  explicit CRuntimePtr(T* p) noexcept : m_p(p) {
    if (m_p) m_p->AddRef();
  }
  CRuntimePtr(const CRuntimePtr& o) noexcept : CRuntimePtr(o.m_p) {}
  CRuntimePtr(CRuntimePtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
  // From a holder of a derived class.
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  CRuntimePtr(const CRuntimePtr<U>& o) noexcept : CRuntimePtr(static_cast<T*>(o.Get())) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  CRuntimePtr(CRuntimePtr<U>&& o) noexcept : m_p(o.Detach()) {}
  ~CRuntimePtr() { Reset(); }
  CRuntimePtr& operator=(CRuntimePtr o) noexcept {
    std::swap(m_p, o.m_p);
    return *this;
  }
  // Takes over the caller's reference.
  static CRuntimePtr Adopt(T* p) noexcept {
    CRuntimePtr r;
    r.m_p = p;
    return r;
  }
  void Reset() noexcept {
    if (T* p = std::exchange(m_p, nullptr)) p->Release();
  }
  // Gives the reference to the caller.
  T* Detach() noexcept { return std::exchange(m_p, nullptr); }
  T* Get() const noexcept { return m_p; }
  T* operator->() const noexcept { return m_p; }
  explicit operator bool() const noexcept { return m_p != nullptr; }

 private:
  T* m_p = nullptr;
};

}  // namespace TQ::Platform
