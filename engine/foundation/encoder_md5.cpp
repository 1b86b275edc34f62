/*
 * Computes MD5 in software, block by block, for input that may arrive in pieces of any size.
 * Update cuts the input into 64-byte blocks, hands each full one to Transform, which folds it into
 * the four-word state, and keeps the remainder in m_block. m_length counts the bytes taken so far,
 * and its low six bits tell how many of them wait in m_block. FinishInto pads through Update
 * itself, writes out the state and resets the object for the next digest.
 */
#include "engine/foundation/encoder_md5.h"

#include <cstring>

#include "engine/foundation/byte_buffer.h"
#include "engine/foundation/errors.h"

namespace TQ {
namespace Encoders {

namespace {

// Per round step: the shift and the additive constant (the integer part of
// 2^32 · |sin(i + 1)|).
constexpr uint8_t kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr uint32_t kInitialState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// n must stay within 1 to 31, since a shift by 32 is undefined; kShifts holds 4 to 23.
uint32_t RotateLeft(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

// Each byte is widened before its shift, so a high byte cannot overflow a signed int. Bytes 01 02
// 03 04 give 0x04030201 on a host of either byte order.
uint32_t LoadLittleEndian(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void StoreLittleEndian(uint32_t v, uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

CEncoderMD5::CEncoderMD5() { Init(); }

CEncoderMD5::~CEncoderMD5() {
  // The state follows the digested bytes, which may be keys.
  SecureWipe(m_state, sizeof(m_state));
  SecureWipe(m_block, sizeof(m_block));
}

void CEncoderMD5::Init() {
  std::memcpy(m_state, kInitialState, sizeof(m_state));
  // A zero length also marks m_block as empty, so its old bytes need no clearing here.
  m_length = 0;
}

void CEncoderMD5::Transform(const uint8_t* block) {
  uint32_t words[16];
  for (int i = 0; i < 16; ++i) words[i] = LoadLittleEndian(block + 4 * i);
  uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
  for (uint32_t i = 0; i < 64; ++i) {
    uint32_t f, g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      // Each round visits all 16 words in its own order: here i = 16, 17, 18 picks words 1, 6, 11.
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    // The sums wrap modulo 2^32, as MD5 requires, so these must stay unsigned 32-bit values.
    const uint32_t next = b + RotateLeft(a + f + kSines[i] + words[g], kShifts[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
  SecureWipe(words, sizeof(words));
}

void CEncoderMD5::Update(const void* data, size_t count) {
  if (count == 0) return;
  if (!data) ThrowEngineError(ErrorInvalidParam);
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Read before m_length grows, because the old length gives the fill of m_block.
  size_t held = static_cast<size_t>(m_length & 63);
  m_length += count;
  if (held) {
    // With 60 bytes held and 10 arriving, 4 complete the block and the other 6 end up at the start
    // of m_block.
    const size_t take = count < 64 - held ? count : 64 - held;
    std::memcpy(m_block + held, bytes, take);
    bytes += take;
    count -= take;
    held += take;
    if (held < 64) return;
    Transform(m_block);
  }
  for (; count >= 64; bytes += 64, count -= 64) Transform(bytes);
  // m_block is free at this point: it was empty on entry or has just been transformed.
  if (count) std::memcpy(m_block, bytes, count);
}

void CEncoderMD5::UpdateString(const AString& text) { Update(text.data(), text.size()); }

void CEncoderMD5::UpdateBuffer(const ByteBuffer& buffer) { Update(buffer.Data(), buffer.Size()); }

void CEncoderMD5::UpdateBuffer(const tq_array<uint8_t>& bytes) {
  if (bytes.Count()) Update(bytes.Data(), bytes.Count());
}

void CEncoderMD5::FinishInto(uint8_t* digest) {
  // A one bit, zeros up to 8 bytes short of a block end, then the length in bits.
  const uint64_t bits = m_length * 8;
  const size_t held = static_cast<size_t>(m_length & 63);
  uint8_t tail[128] = {0x80};
  // The padding and the 8 length bytes must end on a block boundary. With 3 bytes held, 53 + 8
  // fills one block; with 60 held the length no longer fits, so 60 + 8 runs to the end of a
  // second.
  const size_t padding = (held < 56 ? 56 : 120) - held;
  for (int i = 0; i < 8; ++i) tail[padding + i] = static_cast<uint8_t>(bits >> (8 * i));
  // Update also adds the padding to m_length, which is why the bit count is taken beforehand.
  Update(tail, padding + 8);
  for (int i = 0; i < 4; ++i) StoreLittleEndian(m_state[i], digest + 4 * i);
  SecureWipe(m_block, sizeof(m_block));
  Init();
}

void CEncoderMD5::Final(ByteBuffer& buffer) {
  uint8_t md[16];
  FinishInto(md);
  buffer.Assign(md, 16);
  SecureWipe(md, sizeof(md));
}

void CEncoderMD5::Finish(AString& digest) {
  uint8_t md[16];
  FinishInto(md);
  // The digest is raw bytes and may contain zeros, so the length is passed explicitly.
  digest.assign(reinterpret_cast<const char*>(md), 16);
  SecureWipe(md, sizeof(md));
}

AString CEncoderMD5::Digest(const void* data, size_t count) {
  CEncoderMD5 md5;
  md5.Update(data, count);
  AString digest;
  md5.Finish(digest);
  return digest;
}

}  // namespace Encoders
}  // namespace TQ
