#pragma once
// The one interface of the engine's digests. MD5 lives here with the foundation; the SHA family
// lives with the security code (engine/security/encoder_sha.h).

#include <cstddef>

#include "engine/foundation/memory/allocator.h"

namespace TQ {

class ByteBuffer;

namespace Encoders {

class IHasher {
 public:
  // Restarts the digest.
  virtual void Init() = 0;
  // Nothing is digested for an empty string or buffer.
  virtual void UpdateString(const AString& text) = 0;
  virtual void UpdateBuffer(const ByteBuffer& buffer) = 0;
  virtual void Update(const void* bytes, size_t count) = 0;
  // Replaces the buffer's contents by the digest.
  virtual void Final(ByteBuffer& buffer) = 0;
  virtual ~IHasher() = default;
};

}  // namespace Encoders
}  // namespace TQ
