#pragma once
// The value reader of one U3D block's data: plain little-endian fields read bit by bit, least
// significant bit first, and values coded with the format's adaptive arithmetic coding under a
// context.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream_iterator.h"

namespace TQ {

class IStream;

namespace U3D {

// Contexts 1..1023 adapt to what they code; from 1024 on a context is a uniform range of
// (context − 1024) symbols; the reads of context 0 and of 17407 and above are plain.
constexpr uint32_t kStaticContextBase = 1024;
constexpr uint32_t kPlainContextLimit = 17407;

// The adaptive histograms. Symbol 0 is the escape: a value not seen yet in a context follows it
// uncompressed and is added afterwards.
class CContextManager final : public CBaseMemObject {
 public:
  static constexpr uint32_t kContextCount = 1024;
  static constexpr uint32_t kMaxTotal = 0x1FFF;
  static constexpr uint32_t kMaxSymbol = 0xFFFF;
  static constexpr uint32_t kGrowth = 32;

  uint32_t GetTotal(uint32_t context) const;
  // The counts of the symbols below `symbol`, and the symbol's own count.
  uint32_t GetCumulative(uint32_t context, uint32_t symbol) const;
  uint32_t GetFrequency(uint32_t context, uint32_t symbol) const;
  // The symbol whose range of counts holds `frequency` (below the total).
  uint32_t GetSymbol(uint32_t context, uint32_t frequency) const;
  void AddSymbol(uint32_t context, uint32_t symbol);

 private:
  // cumulative[i] holds the counts of symbols i and above, so cumulative[0] is the total.
  struct Histogram {
    tq_vector<uint16_t> cumulative;
    tq_vector<uint16_t> counts;
  };
  Histogram m_contexts[kContextCount];
};

class CStreamReader final : public CBaseMemObject {
 public:
  // Reads `data` (one block's data view, none for a block without data) from its first byte.
  explicit CStreamReader(IStream* data);
  ~CStreamReader() override;
  CStreamReader(const CStreamReader&) = delete;
  CStreamReader& operator=(const CStreamReader&) = delete;

  // n ≤ 32 bits, least significant first; ErrorOutOfRange past the end of the data.
  uint32_t ReadBits(uint32_t n);
  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  float ReadF32();
  WString ReadString();
  uint8_t ReadCompressedU8(uint32_t context);
  uint32_t ReadCompressedU32(uint32_t context);

  uint64_t Tell() const { return m_bitPosition >> 3; }
  // Modes 1 from the start, 2 forward, 3 backward (ErrorInvalidParam otherwise); the bit
  // position restarts at a byte.
  void Seek(uint64_t position, int32_t mode);
  void SetNoCompression(bool flag);
  // Bits of data from the current position to the end.
  uint64_t GetBitsLeft() const { return m_sizeInBits - m_bitPosition; }
  uint64_t GetSize() const { return m_sizeInBits >> 3; }

 private:
  bool InInitialState() const { return m_high == 0xFFFF && m_low == 0 && m_underflow == 0; }
  uint32_t DecodeSymbol(uint32_t context);
  // `n` ≤ 16 bits from an absolute bit position, most significant first; bits past the end
  // read as 0 (the coder's window may look beyond the last written bit).
  uint32_t PeekBitsMsbFirst(uint64_t bitPosition, uint32_t n);
  uint8_t ByteAt(uint64_t index);
  void MoveTo(uint64_t bitPosition);

  std::unique_ptr<CStreamIterator> m_iterator;
  uint64_t m_sizeInBits = 0;
  uint64_t m_bitPosition = 0;
  bool m_noCompression = false;
  std::unique_ptr<CContextManager> m_contexts;
  uint32_t m_high = 0xFFFF;
  uint32_t m_low = 0;
  uint64_t m_underflow = 0;
  uint64_t m_cachedIndex = UINT64_MAX;
  uint8_t m_cachedByte = 0;
};

}  // namespace U3D
}  // namespace TQ
