/*
 * Keeps its elements in one block from the engine's memory service, with a count of elements in
 * use and a capacity that may be larger. Appending fills free slots first; when they run out,
 * NextCapacity picks a size and Resize reallocates. Pointers, references and iterators into the
 * array therefore hold only until the next call that changes the capacity.
 */
#pragma once
// The engine's growable array of trivially copyable elements.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"

namespace TQ {

template <class T>
class tq_array {
  static_assert(std::is_trivially_copyable_v<T>, "tq_array holds trivially copyable elements");

public:
  tq_array() = default;
  explicit tq_array(uint32_t growStep) : m_growStep(growStep) {}
  tq_array(const tq_array& other) { *this = other; }
  tq_array& operator=(const tq_array& other) {
    if (this != &other) {
      // Clear has set the count to 0, so Resize starts a new block of exactly other.m_count
      // elements; spare capacity is not copied.
      Clear();
      m_growStep = other.m_growStep;
      if (other.m_count) {
        Resize(other.m_count, false);
        std::memcpy(m_data, other.m_data, sizeof(T) * other.m_count);
        m_count = other.m_count;
      }
    }
    return *this;
  }
  tq_array(tq_array&& other) noexcept { Swap(other); }
  tq_array& operator=(tq_array&& other) noexcept {
    if (this != &other) {
      Clear();
      // Clear keeps the grow step, so the swap leaves the source empty but holding this array's
      // former step.
      Swap(other);
    }
    return *this;
  }
  ~tq_array() { Clear(); }

  uint32_t Count() const { return m_count; }
  uint32_t Capacity() const { return m_capacity; }
  uint32_t GrowStep() const { return m_growStep; }
  void SetGrowStep(uint32_t step) { m_growStep = step; }
  T* Data() { return m_data; }
  const T* Data() const { return m_data; }
  T& operator[](uint32_t i) { return m_data[i]; }
  const T& operator[](uint32_t i) const { return m_data[i]; }
  T* begin() { return m_data; }
  T* end() { return m_data + m_count; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_count; }

  // Sets the capacity to n elements; a smaller n truncates the count.
  void Resize(uint32_t n, bool zero) {
    if (n == 0) {
      Clear();
      return;
    }
    const size_t bytes = CheckedMul(n, sizeof(T));
    if (!m_data) {
      m_data = static_cast<T*>(OS::CMemory::Instance().Alloc(bytes, zero));
    } else {
      m_data = static_cast<T*>(OS::CMemory::Instance().Realloc(m_data, bytes));
      // Zeroing starts at the last element in use, so spare slots from before are cleared as well
      // as the added ones.
      if (zero && m_count < n) std::memset(m_data + m_count, 0, sizeof(T) * (n - m_count));
    }
    if (n < m_count) m_count = n;
    m_capacity = n;
  }

  // Sets the count; the elements must have been made available by Resize.
  void SetCount(uint32_t n) {
    if (n > m_capacity) ThrowEngineError(ErrorOutOfRange);
    m_count = n;
  }

  void Clear() {
    OS::CMemory::Instance().Free(m_data);
    m_data = nullptr;
    m_count = m_capacity = 0;
  }

  void Append(const T& value) {
    if (m_count == m_capacity) Grow();
    m_data[m_count++] = value;
  }

  void Append(const T* values, uint32_t n) {
    if (n == 0) return;
    // Summed in 64 bits so that it cannot wrap. One pass of the loop is enough, because Grow
    // reaches at least need: with automatic steps, 10 elements and room for 100, adding 95 gives
    // 110, and adding 500 gives exactly 510.
    uint64_t need = uint64_t{m_count} + n;
    if (need > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
    while (m_capacity < need) Grow(static_cast<uint32_t>(need));
    std::memcpy(m_data + m_count, values, sizeof(T) * n);
    m_count += n;
  }

  // The capacity a full array grows to.
  uint32_t NextCapacity() const {
    uint32_t step = m_growStep;
    // A step of 0 means automatic growth: by 100 at first, then doubling, then by 0x80000 beyond
    // that count. Full arrays go 0, 100, 200, 400.
    if (step == 0) step = m_count < 100 ? 100 : (m_count > 0x80000 ? 0x80000 : m_count);
    uint64_t cap = uint64_t{m_count} + (step ? step : 1);
    if (cap > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
    return static_cast<uint32_t>(cap);
  }

private:
  void Grow(uint32_t atLeast = 0) {
    uint32_t cap = NextCapacity();
    if (cap < atLeast) cap = atLeast;
    Resize(cap, false);
  }
  void Swap(tq_array& o) noexcept {
    std::swap(m_count, o.m_count);
    std::swap(m_capacity, o.m_capacity);
    std::swap(m_growStep, o.m_growStep);
    std::swap(m_data, o.m_data);
  }

  uint32_t m_count = 0;
  uint32_t m_capacity = 0;
  uint32_t m_growStep = 0;
  T* m_data = nullptr;
};

}  // namespace TQ
