/*
 * Encrypts or decrypts the strings and streams of a PDF object with RC4 or AES, or passes them
 * through unchanged. For a real algorithm, Cipher derives the object's key from the shared file
 * key on every call and picks the encoder, which then does the work on the caller's data. SetKey
 * must have supplied a file key first, otherwise Cipher throws; the identity path returns before
 * that and needs no key.
 */
#include "engine/security/handlers/crypto_filter.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/hashing/encoder_md5.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace PDF {

ISmartPtr<CCryptoFilter> CCryptoFilter::Create(int32_t algorithm, bool encrypt) {
  if (algorithm != CryptRC4 && algorithm != CryptAES) {
    Log::ILog* log = Log::CLog::Instance();
    if (log && log->IsLevel(1))
      LogLine(log) << "TQ: "
                   << "Unknown crypto algorithm"
                   << "\n";
    ThrowEngineError(ErrorDocSecurity);
  }
  return MakeRef<CCryptoFilter>(algorithm, encrypt);
}

ISmartPtr<CCryptoFilter> CCryptoFilter::CreateIdentity() { return MakeRef<CCryptoFilter>(CryptNone, false); }

// The AES encoder is given its direction here for good, so a filter works one way only; RC4
// applies the same operation both ways and needs no direction.
CCryptoFilter::CCryptoFilter(int32_t algorithm, bool encrypt)
    : m_algorithm(algorithm), m_encrypt(encrypt), m_aes(encrypt, Encoders::AesModeCBC) {}

ByteBuffer CCryptoFilter::MakeObjectKey(uint32_t objectNumber, uint32_t generation) const {
  if (m_algorithm == CryptAES && m_fileKey.Size() == 32) return m_fileKey;
  const uint8_t numbers[5] = {
      static_cast<uint8_t>(objectNumber),       static_cast<uint8_t>(objectNumber >> 8),
      static_cast<uint8_t>(objectNumber >> 16), static_cast<uint8_t>(generation),
      static_cast<uint8_t>(generation >> 8),
  };
  Encoders::CEncoderMD5 md5;
  md5.UpdateBuffer(m_fileKey);
  md5.Update(numbers, sizeof(numbers));
  if (m_algorithm == CryptAES) md5.Update("sAlT", 4);
  ByteBuffer key;
  md5.Final(key);
  // A 5-byte file key leaves 10 bytes of the digest. A 16-byte key would allow 21, more than the
  // 16 bytes MD5 yields, so the digest then stays whole.
  const uint32_t size = m_fileKey.Size() + 5;
  if (size < key.Size()) key.Resize(size);
  return key;
}

Encoders::ICrypter& CCryptoFilter::Cipher(uint32_t objectNumber, uint32_t generation, ByteBuffer& objectKey) {
  if (m_fileKey.IsEmpty()) ThrowEngineError(ErrorDocSecurity);
  objectKey = MakeObjectKey(objectNumber, generation);
  if (m_algorithm == CryptAES) return m_aes;
  return m_rc4;
}

bool CCryptoFilter::ProcessString(AString& text, uint32_t objectNumber, uint32_t generation) {
  if (IsIdentity()) return false;
  ByteBuffer key;
  Cipher(objectNumber, generation, key).ProcessString(text, key);
  return true;
}

bool CCryptoFilter::ProcessStream(IStream* input, IStream* output, uint32_t objectNumber,
                                  uint32_t generation) {
  if (!input || !output) ThrowEngineError(ErrorInvalidParam);
  if (IsIdentity()) {
    input->Rewind();
    const uint64_t start = output->GetPosition();
    const uint64_t size = input->GetSize();
    uint64_t copied = 0;
    while (copied < size) {
      const uint64_t n = input->CopyTo(output, size - copied);
      // A copy that moves nothing ends the loop, so an input that delivers less than its stated
      // size cannot keep it running.
      if (n == 0) break;
      copied += n;
    }
    // Cuts off older content beyond the copy and goes back to where the output stood on entry; the
    // bytes before that position are kept.
    output->SetSize(start + copied);
    output->Seek(start, SeekFromStart);
    return false;
  }
  ByteBuffer key;
  Cipher(objectNumber, generation, key).ProcessStream(input, output, key);
  return true;
}

}  // namespace PDF
}  // namespace TQ
