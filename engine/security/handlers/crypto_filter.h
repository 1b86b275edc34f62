#pragma once
// Crypt filters: the strings and streams of one PDF object are encrypted or decrypted with a key
// derived from the file key and the object's number and generation.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/security/crypto/encoder_aes.h"
#include "engine/security/crypto/encoder_rc4.h"

namespace TQ {

class IStream;

namespace PDF {

// Algorithms of crypt filters and security handlers.
enum CryptAlgorithm : int32_t { CryptNone = 0, CryptRC4 = 1, CryptAES = 2 };

class ICryptoFilter : public IRefObject {
 public:
  // Replaces `text` by its result. False when nothing was done (identity).
  virtual bool ProcessString(AString& text, uint32_t objectNumber, uint32_t generation) = 0;
  // Writes the result for `input` to `output`; the identity filter copies the whole input and
  // returns false.
  virtual bool ProcessStream(IStream* input, IStream* output, uint32_t objectNumber, uint32_t generation) = 0;
  virtual bool IsIdentity() const = 0;

 protected:
  ~ICryptoFilter() = default;
};

class CCryptoFilter final : public CRefCounter<ICryptoFilter> {
 public:
  // An RC4 or AES filter (`encrypt` chooses the AES direction); any other algorithm is logged
  // and raises ErrorDocSecurity.
  static ISmartPtr<CCryptoFilter> Create(int32_t algorithm, bool encrypt);
  static ISmartPtr<CCryptoFilter> CreateIdentity();

  bool ProcessString(AString& text, uint32_t objectNumber, uint32_t generation) override;
  bool ProcessStream(IStream* input, IStream* output, uint32_t objectNumber, uint32_t generation) override;
  bool IsIdentity() const override { return m_algorithm == CryptNone; }

  // Replaces the file key by a copy of `key`.
  void SetKey(const ByteBuffer& key) { m_fileKey = key; }
  const ByteBuffer& GetKey() const { return m_fileKey; }
  int32_t GetAlgorithm() const { return m_algorithm; }
  bool IsEncrypting() const { return m_encrypt; }

  // The key of one object: the file key itself for AES with a 32-byte key, else MD5 over the
  // file key, the low three bytes of the object number, the low two of the generation (least
  // significant first) and, for AES, "sAlT", cut to the file key's length + 5 and at most 16.
  ByteBuffer MakeObjectKey(uint32_t objectNumber, uint32_t generation) const;

 private:
  CCryptoFilter(int32_t algorithm, bool encrypt);
  ~CCryptoFilter() override = default;
  template <class T, class... Args>
  friend ISmartPtr<T> TQ::MakeRef(Args&&... args);

  // ErrorDocSecurity while there is no file key: no password or certificate was accepted yet.
  Encoders::ICrypter& Cipher(uint32_t objectNumber, uint32_t generation, ByteBuffer& objectKey);

  int32_t m_algorithm;
  bool m_encrypt;
  Encoders::CEncoderRC4 m_rc4;
  Encoders::CEncoderAES m_aes;
  ByteBuffer m_fileKey;
};

}  // namespace PDF
}  // namespace TQ
