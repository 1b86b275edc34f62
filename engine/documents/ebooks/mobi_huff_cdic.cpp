/*
 * Expands dictionary-coded text records. MobiReadHuff fills the code tables and MobiReadCdic adds
 * the phrases, one record per call from index 0 upwards; decoding then reads that state without
 * changing it. Each code becomes a phrase number, and the phrase is either copied to the output or
 * decoded by the same function. Limits on nesting, output size and steps make the recursion end.
 */
#include "engine/documents/ebooks/mobi_huff_cdic.h"

#include <algorithm>
#include <cstring>

#include "engine/documents/ebooks/mobi_bytes.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace PALM {

namespace {

[[noreturn]] void Fail() { ThrowEngineError(ErrorInvalidFormat); }

// Shifting a 32-bit value by 32 is undefined in C++, and 32 - length reaches 32 for a length of 0.
uint32_t Shl32(uint32_t value, uint32_t shift) { return shift >= 32 ? 0 : value << shift; }
uint32_t Shr32(uint32_t value, uint32_t shift) { return shift >= 32 ? 0 : value >> shift; }

// Eight bytes from `at` in big-endian order; bytes past the data count as 0.
uint64_t Load64(const uint8_t* data, uint32_t size, uint64_t at) {
  uint64_t x = 0;
  for (uint32_t i = 0; i < 8; ++i) x = (x << 8) | (at + i < size ? data[at + i] : 0);
  return x;
}

// Every code costs one step; a record's output bounds how many steps a sound dictionary needs,
// so phrases that expand to nothing cannot make a record run for ever.
constexpr uint64_t kStepsPerOutputByte = 16;

}  // namespace

void MobiReadHuff(MobiHuffState& state, IStream* huff) {
  uint8_t head[16];
  huff->Rewind();
  if (ReadUpTo(huff, head, 16) < 16 || std::memcmp(head, "HUFF", 4) != 0) Fail();
  uint8_t codes[256 * 4];
  uint8_t limits[64 * 4];
  ReadExactAt(huff, ReadBE32(head + 8), codes, sizeof codes);
  ReadExactAt(huff, ReadBE32(head + 12), limits, sizeof limits);
  for (uint32_t i = 0; i < 256; ++i) state.CodeTable[i] = ReadBE32(codes + i * 4);
  state.Minimum[0] = 0;
  state.Maximum[0] = 0xFFFFFFFF;
  for (uint32_t n = 1; n <= 32; ++n) {
    const uint32_t minimum = ReadBE32(limits + (n - 1) * 8);
    const uint32_t maximum = ReadBE32(limits + (n - 1) * 8 + 4);
    state.Minimum[n] = Shl32(minimum, 32 - n);
    // The free low bits are set: a greatest 4-bit code of 9 becomes 0x9FFFFFFF. When the shifted
    // sum wraps to 0, subtracting 1 still gives the wanted 0xFFFFFFFF.
    state.Maximum[n] = Shl32(maximum + 1, 32 - n) - 1;
  }
}

void MobiReadCdic(MobiHuffState& state, IStream* cdic, uint32_t index) {
  tq_vector<uint8_t> bytes;
  ReadWhole(cdic, bytes, UINT32_MAX);
  if (bytes.size() < 16 || std::memcmp(bytes.data(), "CDIC", 4) != 0) Fail();
  const uint32_t phrases = ReadBE32(bytes.data() + 8);
  const uint32_t bits = ReadBE32(bytes.data() + 12);
  if (phrases == 0 || bits == 0 || bits > 16) Fail();
  // Index 0 resets the offsets. Later records must agree with it and arrive in order, since their
  // offsets are appended to one list.
  if (index == 0) {
    state.PhrasesLoaded = 0;
    state.PhraseCount = phrases;
    state.Bits = bits;
    state.PhraseOffsets.clear();
  } else if (phrases != state.PhraseCount || bits != state.Bits) {
    Fail();
  }
  // A record holds up to 2^bits phrases: 2500 phrases at 10 bits load as 1024, 1024 and 452.
  const uint32_t n = std::min(state.PhraseCount - state.PhrasesLoaded, uint32_t{1} << bits);
  // The offsets are read as they are there: a phrase count is never trusted for an allocation.
  if (uint64_t{n} * 2 > bytes.size() - 16) Fail();
  for (uint32_t i = 0; i < n; ++i) state.PhraseOffsets.push_back(ReadBE16(bytes.data() + 16 + i * 2));
  state.PhrasesLoaded += n;
  if (state.Dictionaries.size() <= index) state.Dictionaries.resize(size_t{index} + 1);
  // The 16-byte header is dropped because MobiHuffDecode counts the phrase offsets from the byte
  // after it.
  state.Dictionaries[index].assign(bytes.begin() + 16, bytes.end());
}

void MobiHuffDecode(const MobiHuffState& state, const uint8_t* data, uint32_t size,
                    tq_vector<uint8_t>& output, uint32_t depth, uint32_t maximum, uint64_t& steps) {
  if (depth > kMaxPhraseDepth) Fail();
  uint64_t bitsLeft = uint64_t{size} * 8;
  uint64_t at = 0;
  uint64_t x = Load64(data, size, at);
  int32_t n = 32;
  for (;;) {
    // n is the number of bits in x below the current 32-bit window. Once they are used up, x is
    // reloaded four bytes further on, and adding 32 to n keeps the same next bit.
    if (n < 1) {
      at += 4;
      x = Load64(data, size, at);
      n += 32;
    }
    const auto code = static_cast<uint32_t>(x >> n);
    // The entry's low five bits are a length, 0x80 marks that length as final, and the upper 24
    // bits are the greatest code: 0x984 means length 4 and code 9.
    const uint32_t t = state.CodeTable[code >> 24];
    uint32_t length = t & 31;
    uint32_t maximumCode;
    if (t & 0x80) {
      maximumCode = Shl32((t >> 8) + 1, 32 - length) - 1;
    } else {
      // Without the mark the length is a starting point that grows until the code reaches that
      // length's minimum. Failing above 32 also keeps the index inside the table.
      while (code < state.Minimum[length]) {
        if (++length > 32) Fail();
      }
      maximumCode = state.Maximum[length];
    }
    // A code of no bits would never move on.
    if (length == 0) Fail();
    // The normal end: fewer bits remain than the code takes, as with fill bits in the last byte.
    if (bitsLeft < length) return;
    bitsLeft -= length;
    n -= static_cast<int32_t>(length);
    if (++steps > uint64_t{maximum} * kStepsPerOutputByte) Fail();
    // Phrases are numbered down from the greatest code: for 0x9FFFFFFF and a window that starts
    // with the 4-bit code 8, r is 1.
    const uint32_t r = Shr32(maximumCode - code, 32 - length);
    if (r >= state.PhraseCount || r >= state.PhraseOffsets.size() ||
        (r >> state.Bits) >= state.Dictionaries.size())
      Fail();
    const tq_vector<uint8_t>& dictionary = state.Dictionaries[r >> state.Bits];
    const uint32_t offset = state.PhraseOffsets[r];
    if (uint64_t{offset} + 2 > dictionary.size()) Fail();
    // The high bit marks literal bytes and the rest is the length, so 0x8003 means three literal
    // bytes.
    const uint16_t word = ReadBE16(dictionary.data() + offset);
    const uint32_t length2 = word & 0x7FFF;
    if (uint64_t{offset} + 2 + length2 > dictionary.size()) Fail();
    const uint8_t* phrase = dictionary.data() + offset + 2;
    if (word & 0x8000) {
      if (output.size() + length2 > maximum) Fail();
      output.insert(output.end(), phrase, phrase + length2);
    } else {
      MobiHuffDecode(state, phrase, length2, output, depth + 1, maximum, steps);
    }
  }
}

void MobiHuffCdicDecompress(const MobiHuffState& state, IStream* input, IStream* output, uint32_t maximum) {
  if (!input || !output) ThrowEngineError(ErrorInvalidParam);
  tq_vector<uint8_t> data;
  ReadWhole(input, data, UINT32_MAX);
  if (data.empty()) return;
  // Decoding goes to a buffer first, so a failure midway leaves the output stream unwritten.
  tq_vector<uint8_t> decoded;
  uint64_t steps = 0;
  MobiHuffDecode(state, data.data(), static_cast<uint32_t>(data.size()), decoded, 0, maximum, steps);
  if (!decoded.empty() &&
      output->Write(decoded.data(), static_cast<uint32_t>(decoded.size())) != decoded.size())
    ThrowEngineError(ErrorOutOfSpace);
}

}  // namespace PALM
}  // namespace TQ
