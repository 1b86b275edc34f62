#pragma once
// RC4, kept for reading and writing the older PDF encryption. The state is rebuilt from the key
// on every call.

#include <cstdint>

#include "engine/security/crypto/crypter.h"

namespace TQ {
namespace Encoders {

class CEncoderRC4 final : public ICrypter {
 public:
  CEncoderRC4() = default;
  ~CEncoderRC4() override;
  CEncoderRC4(const CEncoderRC4&) = delete;
  CEncoderRC4& operator=(const CEncoderRC4&) = delete;

  void SetIV(const uint8_t*, uint32_t) override {}
  void ProcessBuffer(ByteBuffer& buffer, const ByteBuffer& key) override;
  void ProcessString(AString& text, const ByteBuffer& key) override;
  // The keystream runs on across the chunks of the stream.
  void ProcessStream(IStream* input, IStream* output, const ByteBuffer& key) override;

  // RC4 over raw bytes in place; an empty key changes nothing.
  void ProcessBytes(uint8_t* data, uint32_t count, const uint8_t* key, uint32_t keySize);

 private:
  void Setup(const uint8_t* key, uint32_t keySize);
  void Run(uint8_t* data, uint32_t count);
  void Wipe();

  uint8_t m_state[256] = {};
  uint8_t m_i = 0;
  uint8_t m_j = 0;
};

}  // namespace Encoders
}  // namespace TQ
