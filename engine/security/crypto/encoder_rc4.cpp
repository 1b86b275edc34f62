/*
 * Runs the RC4 stream cipher in place over buffers, strings and stream chunks; the same call
 * encrypts and decrypts because the keystream is XORed into the data. Each keyed call builds the
 * permutation with Setup, advances it with Run and clears it with Wipe, so no keystream carries
 * over to the next call. The permutation and its two indexes are members, so one object cannot
 * serve two calls at once.
 */
#include "engine/security/crypto/encoder_rc4.h"

#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace Encoders {

CEncoderRC4::~CEncoderRC4() { Wipe(); }

void CEncoderRC4::Wipe() {
  SecureWipe(m_state, sizeof(m_state));
  m_i = m_j = 0;
}

void CEncoderRC4::Setup(const uint8_t* key, uint32_t keySize) {
  for (int n = 0; n < 256; ++n) m_state[n] = static_cast<uint8_t>(n);
  uint8_t j = 0;
  for (int n = 0; n < 256; ++n) {
    // The byte cast keeps j modulo 256, so 250 + 10 becomes 4. A short key repeats; a zero keySize
    // would divide by zero, so both callers test for an empty key first.
    j = static_cast<uint8_t>(j + m_state[n] + key[n % keySize]);
    std::swap(m_state[n], m_state[j]);
  }
  m_i = m_j = 0;
}

void CEncoderRC4::Run(uint8_t* data, uint32_t count) {
  uint8_t i = m_i, j = m_j;
  for (uint32_t n = 0; n < count; ++n) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + m_state[i]);
    std::swap(m_state[i], m_state[j]);
    data[n] ^= m_state[static_cast<uint8_t>(m_state[i] + m_state[j])];
  }
  // Keeping the indexes lets the next chunk continue the keystream where this one stopped.
  m_i = i;
  m_j = j;
}

void CEncoderRC4::ProcessBytes(uint8_t* data, uint32_t count, const uint8_t* key, uint32_t keySize) {
  if (keySize == 0 || count == 0) return;
  if (!data || !key) ThrowEngineError(ErrorInvalidParam);
  Setup(key, keySize);
  Run(data, count);
  Wipe();
}

void CEncoderRC4::ProcessBuffer(ByteBuffer& buffer, const ByteBuffer& key) {
  ProcessBytes(buffer.Data(), buffer.Size(), key.Data(), key.Size());
}

void CEncoderRC4::ProcessString(AString& text, const ByteBuffer& key) {
  if (text.size() > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  ProcessBytes(reinterpret_cast<uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), key.Data(),
               key.Size());
}

void CEncoderRC4::ProcessStream(IStream* input, IStream* output, const ByteBuffer& key) {
  if (!input || !output) ThrowEngineError(ErrorInvalidParam);
  const uint64_t start = output->GetPosition();
  const uint64_t position = input->GetPosition();
  const uint64_t size = input->GetSize();
  const uint64_t expected = size > position ? size - position : 0;
  // With the output at 10 and the input at 40 of 100 bytes, this sizes the output to 70; if just
  // 50 bytes arrive, the last SetSize brings it to 60.
  output->SetSize(start + expected);
  output->Seek(start, SeekFromStart);

  const uint32_t chunk = Detail::CipherChunkSize();
  ByteBuffer buffer;
  buffer.Resize(chunk);
  const bool keyed = !key.IsEmpty();
  if (keyed) Setup(key.Data(), key.Size());
  uint64_t written = 0;
  try {
    while (uint32_t n = Detail::ReadFull(input, buffer.Data(), chunk)) {
      if (keyed) Run(buffer.Data(), n);
      Detail::WriteAll(output, buffer.Data(), n);
      written += n;
      if (n < chunk) break;
    }
  } catch (...) {
    Wipe();
    throw;
  }
  Wipe();
  output->SetSize(start + written);
  output->Seek(start, SeekFromStart);
}

}  // namespace Encoders
}  // namespace TQ
