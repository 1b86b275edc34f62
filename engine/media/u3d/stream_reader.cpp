/*
 * Turns a block's bytes into numbers, floats and strings, either as plain bits or through an
 * adaptive arithmetic decoder that shares the same bit position. Coded reads go through
 * DecodeSymbol, which takes symbol counts from the context manager, narrows the interval
 * m_low..m_high and moves past the bits that have settled. The histograms learn from what is
 * decoded, so fields must be read in the order they were written, under the same contexts.
 */
#include "engine/media/u3d/stream_reader.h"

#include <bit>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/system_tools.h"

namespace TQ {
namespace U3D {

namespace {

constexpr uint32_t kHalf = 0x8000;
constexpr uint32_t kQuarter = 0x4000;
constexpr uint32_t kByteContext = kStaticContextBase + 256;
constexpr uint32_t kUtf8 = 65001;

// Plain bytes are coded bit-reversed, so that a byte coded from the coder's initial state lands
// in the stream as its own eight bits.
uint8_t ReverseBits(uint32_t v) {
  static constexpr uint8_t kNibble[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  return static_cast<uint8_t>((kNibble[v & 0xF] << 4) | kNibble[(v >> 4) & 0xF]);
}

}  // namespace

// An unused context already has a total of 1, the escape alone, so its first decode gives symbol
// 0. A result of 0 marks an invalid context, which DecodeSymbol rejects before the total is used
// as a divisor.
uint32_t CContextManager::GetTotal(uint32_t context) const {
  if (context == 0 || context >= kContextCount) return 0;
  const Histogram& h = m_contexts[context];
  return h.cumulative.empty() ? 1 : h.cumulative[0];
}

uint32_t CContextManager::GetCumulative(uint32_t context, uint32_t symbol) const {
  const Histogram& h = m_contexts[context];
  if (h.cumulative.empty()) return symbol == 0 ? 0 : 1;
  const uint32_t total = h.cumulative[0];
  return symbol < h.cumulative.size() ? total - h.cumulative[symbol] : total;
}

uint32_t CContextManager::GetFrequency(uint32_t context, uint32_t symbol) const {
  const Histogram& h = m_contexts[context];
  if (h.counts.empty()) return symbol == 0 ? 1 : 0;
  return symbol < h.counts.size() ? h.counts[symbol] : 0;
}

// Needs `frequency` below the total. Counts {1, 2, 1} give cumulative {4, 3, 1}; frequency 2 then
// needs 2, which index 1 still reaches and index 2 does not, so the symbol is 1.
uint32_t CContextManager::GetSymbol(uint32_t context, uint32_t frequency) const {
  const Histogram& h = m_contexts[context];
  if (h.cumulative.empty()) return 0;
  // The last symbol whose counts from it upwards still reach past `frequency`: it has a count.
  const uint32_t needed = h.cumulative[0] - frequency;
  size_t lo = 0, hi = h.cumulative.size() - 1;
  while (lo < hi) {
    // Rounding up lets `lo = mid` make progress when hi is lo + 1; rounding down would loop
    // forever.
    const size_t mid = (lo + hi + 1) / 2;
    if (h.cumulative[mid] >= needed)
      lo = mid;
    else
      hi = mid - 1;
  }
  return static_cast<uint32_t>(lo);
}

void CContextManager::AddSymbol(uint32_t context, uint32_t symbol) {
  if (context == 0 || context >= kContextCount || symbol >= kMaxSymbol) return;
  Histogram& h = m_contexts[context];
  if (h.counts.empty()) {
    h.counts.assign(1, 1);
    h.cumulative.assign(1, 1);
  }
  if (symbol >= h.counts.size()) {
    h.counts.resize(symbol + kGrowth, 0);
    h.cumulative.resize(symbol + kGrowth, 0);
  }
  // Halving keeps the total within kMaxTotal, so it fits the 16-bit counters. The sums are rebuilt
  // from the top symbol down. A count of 1 drops to 0 and that symbol must be escaped again, while
  // the escape gets one back and never vanishes.
  if (h.cumulative[0] >= kMaxTotal) {
    uint32_t running = 0;
    for (size_t i = h.counts.size(); i-- > 0;) {
      h.counts[i] = static_cast<uint16_t>(h.counts[i] >> 1);
      running += h.counts[i];
      h.cumulative[i] = static_cast<uint16_t>(running);
    }
    ++h.counts[0];
    ++h.cumulative[0];
  }
  ++h.counts[symbol];
  for (uint32_t i = 0; i <= symbol; ++i) ++h.cumulative[i];
}

CStreamReader::CStreamReader(IStream* data) {
  if (data) {
    m_sizeInBits = data->GetSize() * 8;
    m_iterator = std::make_unique<CStreamIterator>(data, 0);
  }
}

CStreamReader::~CStreamReader() = default;

uint8_t CStreamReader::ByteAt(uint64_t index) {
  if (!m_iterator || index >= (m_sizeInBits >> 3)) return 0;
  // The coder's window reads the same few bytes bit by bit.
  if (index != m_cachedIndex) {
    m_iterator->Seek(index);
    m_cachedByte = m_iterator->PeekByte();
    m_cachedIndex = index;
  }
  return m_cachedByte;
}

void CStreamReader::MoveTo(uint64_t bitPosition) {
  if (bitPosition > m_sizeInBits) ThrowEngineError(ErrorOutOfRange);
  m_bitPosition = bitPosition;
}

uint32_t CStreamReader::ReadBits(uint32_t n) {
  if (n > 32) ThrowEngineError(ErrorInvalidParam);
  if (n > GetBitsLeft()) ThrowEngineError(ErrorOutOfRange);
  uint32_t value = 0;
  uint32_t filled = 0;
  while (filled < n) {
    const uint32_t shift = static_cast<uint32_t>(m_bitPosition & 7);
    const uint32_t take = std::min(8 - shift, n - filled);
    const uint32_t bits = (ByteAt(m_bitPosition >> 3) >> shift) & ((1u << take) - 1);
    value |= bits << filled;
    filled += take;
    m_bitPosition += take;
  }
  return value;
}

uint32_t CStreamReader::PeekBitsMsbFirst(uint64_t bitPosition, uint32_t n) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < n; ++i, ++bitPosition) {
    const uint32_t bit = bitPosition < m_sizeInBits ? (ByteAt(bitPosition >> 3) >> (bitPosition & 7)) & 1 : 0;
    value = (value << 1) | bit;
  }
  return value;
}

// Example from the initial state: context 1028 has 4 symbols, and code 0x9000 gives frequency 2,
// so symbol 3 with the interval 0x8000..0xBFFF. Its two leading bits are settled, so two bits are
// consumed and the interval is 0..0xFFFF again.
uint32_t CStreamReader::DecodeSymbol(uint32_t context) {
  const bool dynamic = context < CContextManager::kContextCount;
  uint32_t total;
  if (dynamic) {
    if (!m_contexts) m_contexts = std::make_unique<CContextManager>();
    total = m_contexts->GetTotal(context);
  } else {
    total = context - kStaticContextBase;
  }
  // A range without symbols cannot code anything; a valid file never asks for one.
  if (total == 0) ThrowEngineError(ErrorInvalidFormat);
  if (m_bitPosition >= m_sizeInBits) ThrowEngineError(ErrorOutOfRange);

  // The code window: the next bit, then the bits after those held back by underflow.
  const uint64_t afterUnderflow = m_bitPosition + 1 + m_underflow;
  if (afterUnderflow < m_underflow) ThrowEngineError(ErrorInvalidFormat);
  const uint32_t code = (PeekBitsMsbFirst(m_bitPosition, 1) << 15) | PeekBitsMsbFirst(afterUnderflow, 15);
  // The formula below relies on this check: with code inside m_low..m_high, frequency comes out
  // between 0 and total - 1.
  if (code < m_low || code > m_high) ThrowEngineError(ErrorInvalidFormat);

  // The loops below leave the interval wider than 0x4000 values, more than the largest total the
  // read methods use (0x1FFF adaptive, 16382 static), so a symbol with a count keeps at least one
  // code value and low never passes high.
  const uint64_t range = uint64_t{m_high} + 1 - m_low;
  const uint32_t frequency = static_cast<uint32_t>((uint64_t{total} * (1 + code - m_low) - 1) / range);
  uint32_t symbol, cumulative, count;
  if (dynamic) {
    symbol = m_contexts->GetSymbol(context, frequency);
    cumulative = m_contexts->GetCumulative(context, symbol);
    count = m_contexts->GetFrequency(context, symbol);
  } else {
    symbol = frequency + 1;
    cumulative = frequency;
    count = 1;
  }
  // When m_low is 0, m_low - 1 wraps, and the cast to 32 bits brings the sum back to the right
  // value.
  uint32_t high = static_cast<uint32_t>(m_low - 1 + range * (cumulative + count) / total);
  uint32_t low = static_cast<uint32_t>(m_low + range * cumulative / total);
  // The interval is computed with the counts from before this symbol was added, so the update must
  // follow the lookups.
  if (dynamic) m_contexts->AddSymbol(context, symbol);

  uint64_t consumed = 0;
  while ((low & kHalf) == (high & kHalf)) {
    low = (low & (kHalf - 1)) << 1;
    high = ((high & (kHalf - 1)) << 1) | 1;
    ++consumed;
  }
  if (consumed > 0) {
    // The held-back bits lie between the first bit and the rest of the window, so they are passed
    // over as soon as a leading bit settles.
    consumed += m_underflow;
    m_underflow = 0;
  }
  // The interval straddles the middle too closely to settle a bit: 0x4000..0xBFFF becomes
  // 0..0xFFFF, with one more bit held back in m_underflow.
  while ((high & kQuarter) == 0 && (low & kQuarter) != 0) {
    low = (low & (kQuarter - 1)) << 1;
    high = (((high & (kQuarter - 1)) | kQuarter) << 1) | 1;
    ++m_underflow;
  }
  m_low = low;
  m_high = high;
  if (consumed > GetBitsLeft()) ThrowEngineError(ErrorOutOfRange);
  MoveTo(m_bitPosition + consumed);
  return symbol;
}

uint8_t CStreamReader::ReadU8() {
  // In the initial state the coder would take exactly these eight bits and return to the same
  // state, so reading them directly gives the same byte.
  if (InInitialState()) return static_cast<uint8_t>(ReadBits(8));
  return ReverseBits(DecodeSymbol(kByteContext) - 1);
}

uint16_t CStreamReader::ReadU16() {
  const uint32_t low = ReadU8();
  return static_cast<uint16_t>(low | (uint32_t{ReadU8()} << 8));
}

uint32_t CStreamReader::ReadU32() {
  const uint32_t low = ReadU16();
  return low | (uint32_t{ReadU16()} << 16);
}

float CStreamReader::ReadF32() { return std::bit_cast<float>(ReadU32()); }

WString CStreamReader::ReadString() {
  const uint32_t length = ReadU16();
  if (length == 0) return {};
  // The length counts UTF-8 bytes. It can be compared with the data up front only while each byte
  // takes eight bits; coded bytes are checked one by one as they are decoded.
  if (InInitialState() && uint64_t{length} * 8 > GetBitsLeft()) ThrowEngineError(ErrorOutOfRange);
  AString bytes;
  bytes.reserve(length);
  for (uint32_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(ReadU8()));
  return OS::CSystemTools::Instance()->MultiByteToWide(bytes.data(), static_cast<int32_t>(length), kUtf8);
}

uint8_t CStreamReader::ReadCompressedU8(uint32_t context) {
  if (m_noCompression || context == 0 || context >= kPlainContextLimit) return ReadU8();
  const uint32_t symbol = DecodeSymbol(context);
  if (symbol != 0) return static_cast<uint8_t>(symbol - 1);
  const uint8_t value = ReadU8();
  if (context < CContextManager::kContextCount) m_contexts->AddSymbol(context, uint32_t{value} + 1);
  return value;
}

uint32_t CStreamReader::ReadCompressedU32(uint32_t context) {
  if (m_noCompression || context == 0 || context >= kPlainContextLimit) return ReadU32();
  const uint32_t symbol = DecodeSymbol(context);
  if (symbol != 0) return symbol - 1;
  const uint32_t value = ReadU32();
  // Large values are never learned. The test also keeps value + 1 from wrapping to 0, the escape,
  // at 0xFFFFFFFF.
  if (context < CContextManager::kContextCount && value < CContextManager::kMaxSymbol)
    m_contexts->AddSymbol(context, value + 1);
  return value;
}

void CStreamReader::Seek(uint64_t position, int32_t mode) {
  const uint64_t size = m_sizeInBits >> 3;
  const uint64_t here = Tell();
  uint64_t target;
  switch (mode) {
    case 1:
      target = position;
      break;
    case 2:
      if (position > size - here) ThrowEngineError(ErrorOutOfRange);
      target = here + position;
      break;
    case 3:
      if (position > here) ThrowEngineError(ErrorOutOfRange);
      target = here - position;
      break;
    default:
      ThrowEngineError(ErrorInvalidParam);
  }
  if (target > size) ThrowEngineError(ErrorOutOfRange);
  m_bitPosition = target * 8;
}

void CStreamReader::SetNoCompression(bool flag) {
  m_noCompression = flag;
  // Turning compression on starts with empty histograms, dropping everything learned so far.
  if (!flag) m_contexts = std::make_unique<CContextManager>();
}

}  // namespace U3D
}  // namespace TQ
