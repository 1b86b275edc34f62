#pragma once
// The three ways an array crosses a runtime-class boundary: passed in for reading, handed in by
// the caller to be filled (it arrives zeroed, so nothing stale leaks out through parts the callee
// leaves alone), and received: made by the callee and owned by the caller afterwards.

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace TQ::Platform {

template <class T>
using PassArray = std::span<const T>;

template <class T>
class FillArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  FillArray(T* data, uint32_t size) noexcept : m_data(data), m_size(data ? size : 0) {
    for (uint32_t i = 0; i < m_size; ++i) m_data[i] = T{};
  }
  T* Data() const noexcept { return m_data; }
  uint32_t Size() const noexcept { return m_size; }
  T& operator[](uint32_t i) const noexcept { return m_data[i]; }

 private:
  T* m_data;
  uint32_t m_size;
};

template <class T>
class ReceiveArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  ReceiveArray() noexcept = default;
  // `size` zeroed elements; raises std::bad_alloc when they cannot be had.
  explicit ReceiveArray(uint32_t size) {
    if (size == 0) return;
    if (size > std::numeric_limits<size_t>::max() / sizeof(T)) throw std::bad_alloc();
    m_data = static_cast<T*>(std::calloc(size, sizeof(T)));
    if (!m_data) throw std::bad_alloc();
    m_size = size;
  }
  ReceiveArray(ReceiveArray&& o) noexcept
      : m_data(std::exchange(o.m_data, nullptr)), m_size(std::exchange(o.m_size, 0)) {}
  ReceiveArray& operator=(ReceiveArray&& o) noexcept {
    std::swap(m_data, o.m_data);
    std::swap(m_size, o.m_size);
    return *this;
  }
  ~ReceiveArray() { std::free(m_data); }

  T* Data() const noexcept { return m_data; }
  uint32_t Size() const noexcept { return m_size; }
  T& operator[](uint32_t i) const noexcept { return m_data[i]; }
  std::span<const T> View() const noexcept { return {m_data, m_size}; }

 private:
  T* m_data = nullptr;
  uint32_t m_size = 0;
};

}  // namespace TQ::Platform
