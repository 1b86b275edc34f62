#pragma once
// The HUFF/CDIC dictionary coding of MOBI text records: a canonical prefix code (HUFF record)
// whose codes name phrases of the dictionary (CDIC records); a phrase is literal bytes or is
// itself coded.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
class IStream;

namespace PALM {

struct MobiHuffState {
  uint32_t CodeTable[256] = {};
  // Per code length 0 to 32: the least code and the greatest, left-aligned in 32 bits.
  uint32_t Minimum[33] = {};
  uint32_t Maximum[33] = {};
  tq_vector<tq_vector<uint8_t>> Dictionaries;
  uint32_t PhraseCount = 0;
  uint32_t Bits = 0;
  uint32_t PhrasesLoaded = 0;
  tq_vector<uint16_t> PhraseOffsets;
};

// Phrases nest at most this deep below the record.
constexpr uint32_t kMaxPhraseDepth = 20;

void MobiReadHuff(MobiHuffState& state, IStream* huff);
void MobiReadCdic(MobiHuffState& state, IStream* cdic, uint32_t index);
// Decodes one text record (without its trailing entries) and appends it to `output`. A record
// that decodes to more than `maximum` bytes, or costs more decoding steps than such a record
// can, raises ErrorInvalidFormat and appends nothing.
void MobiHuffCdicDecompress(const MobiHuffState& state, IStream* input, IStream* output, uint32_t maximum);
// The decoder over bytes in memory, appending to `output`.
void MobiHuffDecode(const MobiHuffState& state, const uint8_t* data, uint32_t size,
                    tq_vector<uint8_t>& output, uint32_t depth, uint32_t maximum, uint64_t& steps);

}  // namespace PALM
}  // namespace TQ
