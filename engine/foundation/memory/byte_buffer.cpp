/*
 * Owns one heap block of raw bytes and overwrites bytes with zeros before they are dropped or
 * their block is freed. Copying and filling go through Assign, while Append and Resize change what
 * is there; all three get room from Reserve, the only place that allocates a block. Clear ends a
 * block's life, and moves hand the block over, leaving the source empty. Sizes are 32-bit, so
 * larger requests raise ErrorOutOfMemory.
 */
#include "engine/foundation/memory/byte_buffer.h"

#include <string.h>

#include <cstring>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"

namespace TQ {

namespace {
// Compares addresses as integers, since ordering pointers into unrelated blocks is unspecified. A
// null block contains nothing.
bool Inside(const void* p, const uint8_t* block, uint32_t size) {
  const auto a = reinterpret_cast<uintptr_t>(p);
  const auto b = reinterpret_cast<uintptr_t>(block);
  return block && a >= b && a < b + size;
}
}  // namespace

void SecureWipe(void* data, size_t size) noexcept {
  // Unlike memset, never dropped as a dead store.
  if (data && size) explicit_bzero(data, size);
}

template <class S>
static void WipeString(S& text) noexcept {
  // Growing to the capacity overwrites the unused tail too, without leaving the string's bounds.
  text.resize(text.capacity());
  SecureWipe(text.data(), text.size() * sizeof(typename S::value_type));
  text.clear();
}

void SecureWipe(AString& text) noexcept { WipeString(text); }
void SecureWipe(WString& text) noexcept { WipeString(text); }

ByteBuffer::ByteBuffer(const AString& bytes) {
  // Checked before the cast, which would otherwise cut 2^32 + 3 bytes down to 3.
  if (bytes.size() > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)) {}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
  if (this != &other) Assign(other.m_data, other.m_size);
  return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  // Without this test a self-move would free the very bytes it is meant to keep.
  if (this != &other) {
    Clear();
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
    m_capacity = std::exchange(other.m_capacity, 0);
  }
  return *this;
}

// Never shrinks and leaves m_size alone. Pointers from Data() dangle after a growth, and the bytes
// past m_size are uninitialized.
void ByteBuffer::Reserve(uint32_t capacity) {
  if (capacity <= m_capacity) return;
  // A fresh block instead of a reallocation, so that the old bytes can be wiped.
  auto* block = static_cast<uint8_t*>(MemAlloc(capacity));
  if (m_size) std::memcpy(block, m_data, m_size);
  if (m_data) {
    SecureWipe(m_data, m_capacity);
    MemFree(m_data);
  }
  m_data = block;
  m_capacity = capacity;
}

void ByteBuffer::Assign(const void* data, uint32_t size) {
  if (size && !data) ThrowEngineError(ErrorInvalidParam);
  // Wiping or growing below would destroy the source, so it is copied out first.
  if (Inside(data, m_data, m_capacity)) {
    // Assigning a part of itself.
    ByteBuffer copy(data, size);
    *this = std::move(copy);
    return;
  }
  SecureWipe(m_data, m_size);
  // With the size at 0, Reserve copies no old bytes, and if it throws the buffer is left validly
  // empty.
  m_size = 0;
  Reserve(size);
  if (size) std::memcpy(m_data, data, size);
  m_size = size;
}

void ByteBuffer::Append(const void* data, uint32_t size) {
  if (size == 0) return;
  if (!data) ThrowEngineError(ErrorInvalidParam);
  if (Inside(data, m_data, m_capacity)) {
    ByteBuffer copy(data, size);
    Append(copy.Data(), copy.Size());
    return;
  }
  const uint64_t need = uint64_t{m_size} + size;
  if (need > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  if (need > m_capacity) {
    // Doubling keeps repeated appends cheap: with 16 bytes of capacity, 10 used and 10 added, need
    // is 20 and the block grows to 32. When doubling would pass the 32-bit limit, exactly need is
    // taken.
    uint64_t grown = uint64_t{m_capacity} * 2;
    if (grown < need) grown = need;
    if (grown > UINT32_MAX) grown = need;
    Reserve(static_cast<uint32_t>(grown));
  }
  std::memcpy(m_data + m_size, data, size);
  m_size += size;
}

void ByteBuffer::Resize(uint32_t size) {
  if (size > m_size) {
    Reserve(size);
    std::memset(m_data + m_size, 0, size - m_size);
  } else if (size < m_size) {
    // Shrinking keeps the block, so the cut-off tail is wiped here.
    SecureWipe(m_data + size, m_size - size);
  }
  m_size = size;
}

void ByteBuffer::Clear() noexcept {
  if (m_data) {
    SecureWipe(m_data, m_capacity);
    MemFree(m_data);
  }
  m_data = nullptr;
  m_size = m_capacity = 0;
}

AString ByteBuffer::ToString() const {
  return m_size ? AString(reinterpret_cast<const char*>(m_data), m_size) : AString();
}

bool ByteBuffer::operator==(const ByteBuffer& other) const {
  return m_size == other.m_size && (m_size == 0 || std::memcmp(m_data, other.m_data, m_size) == 0);
}

}  // namespace TQ
