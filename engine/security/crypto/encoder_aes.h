#pragma once
// AES in CBC mode (the PDF string and stream form: vector in front, PKCS#5 padding) and in ECB
// mode. The block cipher is the crypto library's; chaining conventions, padding and chunking are
// ours.

#include <cstdint>

#include "engine/security/crypto/crypter.h"

namespace TQ {
namespace Encoders {

enum AesMode : int32_t { AesModeCBC = 1, AesModeECB = 2 };

class CEncoderAES final : public ICrypter {
 public:
  CEncoderAES(bool encrypt, int32_t mode);
  ~CEncoderAES() override;
  CEncoderAES(const CEncoderAES&) = delete;
  CEncoderAES& operator=(const CEncoderAES&) = delete;

  // The vector of the next ProcessBuffer call in CBC mode. It is used by that call only: every
  // call starts from a zero vector unless one was set for it, so that no call inherits the chain
  // of an earlier one.
  void SetIV(const uint8_t* bytes, uint32_t count) override;
  // Extends the buffer with zero bytes to a multiple of 16 and runs the mode over it; no vector
  // and no padding are added or removed.
  void ProcessBuffer(ByteBuffer& buffer, const ByteBuffer& key) override;
  // CBC: encrypting puts a fresh random vector in front and appends PKCS#5 padding; decrypting
  // takes the vector from the front (16 bytes or less give an empty result) and removes the
  // padding. ECB: the text is extended with zero bytes to a multiple of 16.
  void ProcessString(AString& text, const ByteBuffer& key) override;
  // CBC only (ECB raises ErrorInvalidUse). Decrypting an input shorter than 32 bytes gives an
  // empty output.
  void ProcessStream(IStream* input, IStream* output, const ByteBuffer& key) override;

  bool IsEncrypting() const { return m_encrypt; }
  int32_t GetMode() const { return m_mode; }

 private:
  // Runs the cipher over whole blocks in place, chaining from `iv` in CBC mode.
  void Blocks(uint8_t* data, uint32_t count, const ByteBuffer& key, const uint8_t* iv);
  void ResetIV();

  bool m_encrypt;
  int32_t m_mode;
  uint8_t m_iv[16] = {};
};

// Removes PKCS#5 padding after decryption: a last byte of 1 to 16 that is not larger than the
// data gives the number of bytes removed; any other value leaves the data as it is.
uint32_t UnpaddedLength(const uint8_t* data, uint32_t size);

}  // namespace Encoders
}  // namespace TQ
