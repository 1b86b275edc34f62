#pragma once
// The encryption description of a password-protected Office file ("EncryptionInfo"): how the
// password becomes the package key and how each 4096-byte segment of "EncryptedPackage" is
// decrypted. The standard (binary) and agile (XML) descriptions implement it.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;

namespace CFB {

enum EncryptionKind : int32_t { EncryptionStandard = 1, EncryptionAgile = 2 };

// What a description says about itself, for listings.
struct EncryptionSummary {
  int32_t kind = 0;
  AString cipher;  // "AES", "RC4"
  AString hash;    // "SHA-1", "SHA256", "SHA384", "SHA512", "MD5"
  uint32_t keyBits = 0;
  uint32_t spinCount = 0;
};

class IEncryptionInfo : public IRefObject {
 public:
  // Reads the description from the stream positioned after the version; false when it is
  // malformed or asks for something this reader does not do. Nothing is kept on false.
  virtual bool Load(IStream* stream) = 0;
  // Whether the UTF-16LE password bytes open the file; on success `key` (when given) receives
  // the package key.
  virtual bool VerifyPassword(const ByteBuffer& password, ByteBuffer* key) = 0;
  // Decrypts segment `index` of the package in place; its length must be a multiple of 16.
  virtual void DecryptSegment(ByteBuffer& buffer, const ByteBuffer& key, uint32_t index) = 0;
  // Whether the whole "EncryptedPackage" stream matches the description's integrity code under
  // the package key; a description without one answers true.
  virtual bool CheckIntegrity(IStream* package, const ByteBuffer& key) = 0;
  virtual EncryptionSummary Describe() const = 0;

 protected:
  ~IEncryptionInfo() = default;
};

}  // namespace CFB
}  // namespace TQ
