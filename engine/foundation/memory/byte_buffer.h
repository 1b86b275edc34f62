#pragma once
// The byte buffer in which hashers, ciphers and the security code pass keys, digests and data.
// Its bytes are wiped whenever they are released (clear, growth, destruction), because they are
// often key material.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {

// Overwrites `size` bytes in a way the compiler does not remove.
void SecureWipe(void* data, size_t size) noexcept;
// Wipes the whole capacity of a string and leaves it empty.
void SecureWipe(AString& text) noexcept;
void SecureWipe(WString& text) noexcept;

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(const void* data, uint32_t size) { Assign(data, size); }
  explicit ByteBuffer(const AString& bytes);
  ByteBuffer(const ByteBuffer& other) { Assign(other.m_data, other.m_size); }
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(const ByteBuffer& other);
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ~ByteBuffer() { Clear(); }

  uint32_t Size() const { return m_size; }
  uint32_t Capacity() const { return m_capacity; }
  bool IsEmpty() const { return m_size == 0; }
  uint8_t* Data() { return m_data; }
  const uint8_t* Data() const { return m_data; }
  uint8_t& operator[](uint32_t i) { return m_data[i]; }
  const uint8_t& operator[](uint32_t i) const { return m_data[i]; }

  // Replaces the contents by a copy of `size` bytes (null data with a size raises
  // ErrorInvalidParam).
  void Assign(const void* data, uint32_t size);
  void Append(const void* data, uint32_t size);
  // Sets the size; bytes added at the end are zero.
  void Resize(uint32_t size);
  // Wipes and frees the bytes.
  void Clear() noexcept;
  AString ToString() const;

  bool operator==(const ByteBuffer& other) const;

 private:
  void Reserve(uint32_t capacity);

  uint8_t* m_data = nullptr;
  uint32_t m_size = 0;
  uint32_t m_capacity = 0;
};

}  // namespace TQ
