#pragma once
// The small component-object core shared by the drawing, imaging and 3D stand-ins: result codes,
// interface identifiers, IUnknown, a counted pointer, and the counted implementation the stand-in
// classes derive from. The interfaces keep the platform's names (global scope), so that the engine
// calls them as it would call the platform.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_BOUNDS = static_cast<HRESULT>(0x8000000Bu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
      if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
  }
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

// Identifiers of the stand-in's interfaces: one family, told apart by the first word.
constexpr GUID StandInGuid(uint32_t number) {
  return GUID{0x5e7d0000u + number, 0x2a41, 0x4c6f, {0x93, 0x0b, 0x61, 0xd4, 0x0e, 0x7c, 0x25, 0xa8}};
}

// Every interface names its identifier (kIID) and the interface it extends (Base), so that one
// QueryInterface walks the whole chain.
struct IUnknown {
  static constexpr IID kIID = StandInGuid(0);
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

  template <class Q>
  HRESULT QueryInterface(Q** object) {
    return QueryInterface(Q::kIID, reinterpret_cast<void**>(object));
  }

 protected:
  ~IUnknown() = default;
};

template <class I>
constexpr const IID& IIDOf() {
  return I::kIID;
}

// Holder of one reference to a component object.
template <class I>
class TComPtr {
 public:
  TComPtr() noexcept = default;
  TComPtr(std::nullptr_t) noexcept {}
  // Adds a reference to p.
  TComPtr(I* p) noexcept : m_p(p) {
    if (m_p) m_p->AddRef();
  }
  TComPtr(const TComPtr& o) noexcept : TComPtr(o.m_p) {}
  TComPtr(TComPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
  template <class J, class = std::enable_if_t<std::is_convertible_v<J*, I*>>>
  TComPtr(const TComPtr<J>& o) noexcept : TComPtr(static_cast<I*>(o.Get())) {}
  ~TComPtr() { Reset(); }

  TComPtr& operator=(const TComPtr& o) noexcept { return Assign(o.m_p); }
  TComPtr& operator=(TComPtr&& o) noexcept {
    if (this != &o) {
      I* old = std::exchange(m_p, std::exchange(o.m_p, nullptr));
      if (old) old->Release();
    }
    return *this;
  }
  TComPtr& operator=(I* p) noexcept { return Assign(p); }
  TComPtr& operator=(std::nullptr_t) noexcept {
    Reset();
    return *this;
  }

  // Takes over a reference the caller owns, without adding one.
  static TComPtr Adopt(I* p) noexcept {
    TComPtr s;
    s.m_p = p;
    return s;
  }

  TComPtr& Assign(I* p) noexcept {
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
  I* Detach() noexcept { return std::exchange(m_p, nullptr); }
  // The slot for an out-parameter of a creating call; what was held is released first.
  I** ReleaseAndGetAddressOf() noexcept {
    Reset();
    return &m_p;
  }
  I** GetAddressOf() noexcept { return &m_p; }
  // Hands a new reference out through an out-parameter.
  HRESULT CopyTo(I** out) const noexcept {
    if (!out) return E_POINTER;
    *out = m_p;
    if (m_p) m_p->AddRef();
    return S_OK;
  }
  // The same object as another interface (a new holder), or E_NOINTERFACE.
  template <class Q>
  HRESULT As(TComPtr<Q>* other) const noexcept {
    if (!m_p) {
      other->Reset();
      return E_POINTER;
    }
    return m_p->QueryInterface(Q::kIID, reinterpret_cast<void**>(other->ReleaseAndGetAddressOf()));
  }

  I* Get() const noexcept { return m_p; }
  I* operator->() const noexcept { return m_p; }
  I& operator*() const noexcept { return *m_p; }
  explicit operator bool() const noexcept { return m_p != nullptr; }
  bool operator==(const TComPtr& o) const noexcept { return m_p == o.m_p; }
  bool operator==(const I* p) const noexcept { return m_p == p; }

 private:
  I* m_p = nullptr;
};

namespace TQ::Platform {

// Whether interface I, or one it extends, has the identifier iid.
template <class I>
constexpr bool InterfaceChainHas(REFIID iid) {
  if (iid == I::kIID) return true;
  if constexpr (std::is_same_v<I, IUnknown>) {
    return false;
  } else {
    return InterfaceChainHas<typename I::Base>(iid);
  }
}

// The counted implementation of one or more interfaces (the first one answers IUnknown). The
// count is atomic: objects handed to other components may be released from any thread.
template <class First, class... Rest>
class TComObject : public First, public Rest... {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!Find<First, Rest...>(iid, object)) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() override {
    uint32_t left = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  TComObject() = default;
  virtual ~TComObject() = default;
  TComObject(const TComObject&) = delete;
  TComObject& operator=(const TComObject&) = delete;

 private:
  template <class I, class... More>
  bool Find(REFIID iid, void** object) {
    if (InterfaceChainHas<I>(iid)) {
      *object = static_cast<I*>(this);
      return true;
    }
    if constexpr (sizeof...(More) > 0) {
      return Find<More...>(iid, object);
    } else {
      return false;
    }
  }

  std::atomic<uint32_t> m_count{1};
};

// Hands a new object (created with one reference) out through an out-parameter.
template <class I, class T>
HRESULT HandOut(T* object, I** out) {
  if (!out) {
    if (object) object->Release();
    return E_POINTER;
  }
  *out = static_cast<I*>(object);
  return S_OK;
}

}  // namespace TQ::Platform
