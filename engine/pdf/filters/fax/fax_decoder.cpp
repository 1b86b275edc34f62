#include "engine/pdf/filters/fax/fax_decoder.h"

#include <algorithm>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/decode_sink.h"
#include "engine/pdf/filters/fax/fax_codes.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ {
namespace Filters {

namespace {

// Makeup codes of one run are summed up to this at most; any run is clamped to the row anyway.
constexpr int64_t kMaxRun = int64_t{1} << 32;
constexpr uint32_t kFirstChangeCapacity = 4096;

}  // namespace

FaxDecoder::FaxDecoder(IStream* source, const FaxDecodeParams& params)
    : m_reader(source, StandardChunkSize()), m_params(params) {
  const uint64_t size = source->GetSize();
  const uint64_t position = source->GetPosition();
  Prepare(size > position ? size - position : 0);
}

FaxDecoder::FaxDecoder(const uint8_t* data, size_t size, const FaxDecodeParams& params)
    : m_reader(nullptr, StandardChunkSize()), m_params(params) {
  // The bytes are all there: the reader is never asked for more.
  m_cursor = data;
  m_end = data + size;
  m_sourceDone = true;
  Prepare(size);
}

void FaxDecoder::Prepare(uint64_t dataBytes) {
  m_columns = std::clamp<int64_t>(m_params.Columns, 1, kMaxFaxColumns);
  m_endOfLine = m_params.EndOfLine;
  // A row cannot have more changes than it has pixels (changes are strictly increasing), nor
  // more than the data has bits: the change lists grow with the data, never with a parameter.
  const uint64_t dataBits = dataBytes * 8;
  m_maxChanges = std::min<uint64_t>(static_cast<uint64_t>(m_columns) + 2, dataBits + 2) + 3;
  const auto first = static_cast<uint32_t>(std::min<uint64_t>(m_maxChanges, kFirstChangeCapacity));
  m_coding.Resize(first, false);
  m_reference.Resize(first, false);
}

void FaxDecoder::Refill() {
  for (;;) {
    while (m_bits <= 56 && m_cursor != m_end) {
      m_accumulator |= uint64_t{*m_cursor++} << (56 - m_bits);
      m_bits += 8;
      ++m_loaded;
    }
    if (m_bits > 56 || m_sourceDone) return;
    uint32_t count = 0;
    if (!m_reader.Next(m_cursor, count)) {
      m_sourceDone = true;
      m_cursor = m_end = nullptr;
      return;
    }
    m_end = m_cursor + count;
  }
}

int64_t FaxDecoder::ReadRun(bool black) {
  const FaxRunEntry* table = black ? FaxBlackRunTable() : FaxWhiteRunTable();
  const uint32_t lookup = black ? kFaxBlackLookupBits : kFaxWhiteLookupBits;
  int64_t total = 0;
  for (;;) {
    const int64_t bits = Look(lookup);
    if (bits < 0) return -1;
    const FaxRunEntry& entry = table[bits];
    if (entry.Length == 0) {
      m_damaged = true;
      Eat(1);
      return total + 1;
    }
    Eat(entry.Length);
    total = std::min(total + entry.Run, kMaxRun);
    if (entry.Run < 64) return total;
  }
}

void FaxDecoder::AddChange(int64_t position) {
  if (m_codingCount > 0 && m_coding[m_codingCount - 1] == position) {
    // An empty run between two changes: the colour never changed.
    --m_codingCount;
    return;
  }
  if (m_codingCount == m_coding.Capacity()) {
    const uint64_t grown = std::min<uint64_t>(uint64_t{m_coding.Capacity()} * 2, m_maxChanges);
    if (grown <= m_codingCount) ThrowEngineError(ErrorInvalidFormat);
    m_coding.Resize(static_cast<uint32_t>(grown), false);
  }
  m_coding[m_codingCount++] = static_cast<int32_t>(position);
}

void FaxDecoder::CompleteRowWhite(int64_t position) {
  if (m_codingCount & 1) AddChange(position);
}

void FaxDecoder::PrepareReferenceLine() {
  // The previous row's changes inside the row, then the row's end as often as b1 and b2 may
  // look past the last change of either colour.
  if (m_referenceCount > 0 && m_reference[m_referenceCount - 1] >= m_columns) --m_referenceCount;
  if (m_reference.Capacity() < m_referenceCount + 3) m_reference.Resize(m_referenceCount + 3, false);
  for (uint32_t i = 0; i < 3; ++i) m_reference[m_referenceCount + i] = static_cast<int32_t>(m_columns);
}

void FaxDecoder::DecodeRow1D() {
  m_codingCount = 0;
  int64_t a0 = 0;
  while (a0 < m_columns) {
    const int64_t run = ReadRun(m_codingCount & 1);
    if (run < 0) {
      CompleteRowWhite(a0);
      m_eof = true;
      return;
    }
    a0 += run;
    if (a0 > m_columns) {
      a0 = m_columns;
      m_err = true;
    }
    AddChange(a0);
  }
}

void FaxDecoder::DecodeRow2D() {
  PrepareReferenceLine();
  const int32_t* ref = m_reference.Data();
  const FaxModeEntry* modes = FaxModeTable();
  const int64_t columns = m_columns;
  m_codingCount = 0;
  int64_t a0 = 0;
  bool start = true;
  // Index of b1 in the reference line: the first change beyond a0 to the colour opposite a0's.
  // Its parity is always the current colour's (even for white).
  uint32_t b1 = 0;
  while (a0 < columns) {
    const int64_t bits = Look(kFaxModeLookupBits);
    if (bits < 0) {
      CompleteRowWhite(a0);
      m_eof = true;
      return;
    }
    const FaxModeEntry mode = modes[bits];
    int32_t shift = 0;
    switch (mode.Mode) {
      case FaxModePass:
        Eat(mode.Length);
        a0 = ref[b1 + 1];
        break;
      case FaxModeHorizontal: {
        Eat(mode.Length);
        const bool black = m_codingCount & 1;
        const int64_t first = ReadRun(black);
        if (first < 0) {
          CompleteRowWhite(a0);
          m_eof = true;
          return;
        }
        int64_t a1 = a0 + first;
        if (a1 > columns) {
          a1 = columns;
          m_err = true;
        }
        const int64_t second = ReadRun(!black);
        AddChange(a1);
        if (second < 0) {
          CompleteRowWhite(a1);
          m_eof = true;
          return;
        }
        int64_t a2 = a1 + second;
        if (a2 > columns) {
          a2 = columns;
          m_err = true;
        }
        AddChange(a2);
        a0 = a2;
        break;
      }
      case FaxModeV0:
      case FaxModeVR1:
      case FaxModeVR2:
      case FaxModeVR3:
      case FaxModeVL1:
      case FaxModeVL2:
      case FaxModeVL3: {
        Eat(mode.Length);
        static constexpr int32_t kShift[] = {0, 0, 0, 0, 1, 2, 3, -1, -2, -3};
        shift = kShift[mode.Mode];
        int64_t a1 = int64_t{ref[b1]} + shift;
        // Damaged data may point before the current position or past the row.
        const int64_t lowest = start ? 0 : a0;
        if (a1 < lowest) {
          a1 = lowest;
          m_err = true;
        } else if (a1 > columns) {
          a1 = columns;
          m_err = true;
        }
        AddChange(a1);
        a0 = a1;
        // The colour changed: b1 now has the other parity, and may be the change just before.
        b1 = b1 > 0 ? b1 - 1 : 1;
        break;
      }
      default:
        CompleteRowWhite(a0);
        m_eof = true;
        return;
    }
    start = false;
    while (ref[b1] <= a0 && ref[b1] < columns) b1 += 2;
  }
}

bool FaxDecoder::Resynchronise() {
  for (;;) {
    const int64_t bits = Look(13);
    if (bits < 0) return false;
    if ((bits >> 1) == kFaxEndOfLine.Bits) break;
    Eat(1);
  }
  Eat(kFaxEndOfLine.Length);
  if (m_params.K > 0) {
    m_nextLine2D = Look(1) == 0;
    Eat(1);
  }
  return true;
}

void FaxDecoder::EndRow(bool last) {
  const bool tagged = m_params.K > 0;
  bool gotEndOfLine = false;
  if (!m_params.EndOfBlock && m_params.Rows > 0 && m_row == int64_t{m_params.Rows} - 1) {
    m_eof = true;
    m_closed = true;
    if (m_params.EncodedByteAlign) AlignToByte();
  } else if (!m_endOfLine && m_params.EncodedByteAlign) {
    AlignToByte();
  } else {
    if (m_endOfLine && !last) {
      for (;;) {
        const int64_t bits = Look(12);
        if (bits < 0 || bits == kFaxEndOfLine.Bits) break;
        Eat(1);
      }
    } else {
      while (Look(12) == 0) Eat(1);
    }
    if (Look(12) == kFaxEndOfLine.Bits) {
      Eat(12);
      gotEndOfLine = true;
    } else if (m_params.EncodedByteAlign) {
      AlignToByte();
    }
  }
  if (AtEnd()) {
    m_eof = true;
  } else if (tagged && !m_eof && (gotEndOfLine || !last)) {
    m_nextLine2D = Look(1) == 0;
    Eat(1);
  }
  if (m_params.EndOfBlock) {
    if (!m_endOfLine && m_params.EncodedByteAlign && Look(24) == 0x001001) {
      Eat(12);
      gotEndOfLine = true;
    }
    if (gotEndOfLine && Look(12) == kFaxEndOfLine.Bits) {
      // End of block: a second end-of-line code (of six in a row for one-dimensional coding).
      Eat(12);
      if (tagged) Eat(1);
      // Only the codes that are there are read: the data may end sooner, and bytes of another
      // kind may follow it.
      for (int i = 0; m_params.K >= 0 && i < 4 && Look(12) == kFaxEndOfLine.Bits; ++i) {
        Eat(12);
        if (tagged) Eat(1);
      }
      m_eof = true;
      m_closed = true;
      return;
    }
  }
  // A damaged row whose end-of-line code was found is followed by an intact row: searching for
  // yet another end-of-line code would skip that row.
  if (m_err && m_endOfLine && !gotEndOfLine && !Resynchronise()) {
    m_eof = true;
    m_dropRow = true;
  }
}

void FaxDecoder::WriteRow(CDecodeSink& sink) {
  const bool inverted = m_params.BlackIs1;
  const uint8_t whiteFill = inverted ? 0x00 : 0xFF;
  const uint8_t blackFill = static_cast<uint8_t>(~whiteFill);
  uint32_t pending = 0;  // the byte being assembled, filled from its most significant bit
  uint32_t pendingBits = 0;
  auto putRun = [&](int64_t length, uint8_t fill) {
    if (length <= 0) return;
    if (pendingBits) {
      const uint32_t room = 8 - pendingBits;
      if (length < room) {
        pending |= fill & (0xFFu >> pendingBits) & ~(0xFFu >> (pendingBits + length));
        pendingBits += static_cast<uint32_t>(length);
        return;
      }
      sink.Put(static_cast<uint8_t>(pending | (fill & (0xFFu >> pendingBits))));
      length -= room;
      pending = 0;
      pendingBits = 0;
    }
    if (length >= 8) {
      const uint64_t bytes = static_cast<uint64_t>(length) >> 3;
      if (bytes <= 16) {
        for (uint64_t i = 0; i < bytes; ++i) sink.Put(fill);
      } else {
        sink.Fill(fill, bytes);
      }
      length &= 7;
    }
    if (length) {
      pending = fill & (0xFF00u >> length);
      pendingBits = static_cast<uint32_t>(length);
    }
  };
  int64_t position = 0;
  for (uint32_t i = 0; i < m_codingCount; ++i) {
    const int64_t change = std::min<int64_t>(m_coding[i], m_columns);
    putRun(change - position, (i & 1) ? blackFill : whiteFill);
    position = change;
  }
  putRun(m_columns - position, (m_codingCount & 1) ? blackFill : whiteFill);
  // Padding bits are 0 before the inversion.
  if (pendingBits) sink.Put(static_cast<uint8_t>(pending | (inverted ? 0xFFu >> pendingBits : 0)));
}

void FaxDecoder::DecodeTo(CDecodeSink& sink) { Decode(&sink); }

bool FaxDecoder::Skip() {
  Decode(nullptr);
  return m_closed && !m_damaged;
}

void FaxDecoder::Decode(CDecodeSink* sink) {
  m_nextLine2D = m_params.K < 0;
  while (Look(12) == 0) Eat(1);
  if (Look(12) == kFaxEndOfLine.Bits) {
    Eat(12);
    m_endOfLine = true;
  }
  if (m_params.K > 0) {
    m_nextLine2D = Look(1) == 0;
    Eat(1);
  }
  // No data, no rows.
  if (AtEnd()) return;
  while (!m_eof) {
    m_err = false;
    if (m_nextLine2D) {
      DecodeRow2D();
    } else {
      DecodeRow1D();
    }
    const bool last = m_params.MaxRows > 0 && m_row + 1 >= m_params.MaxRows;
    // A row the data ended in (or a code that fits no table) is the last one.
    if (m_eof) {
      m_damaged = true;
    } else {
      EndRow(last);
    }
    m_damaged = m_damaged || m_err;
    if (m_dropRow) return;
    // Rows are only counted for their length, which damage leaves unknown.
    if (!sink && m_damaged) return;
    if (sink) WriteRow(*sink);
    ++m_row;
    if (last) {
      m_closed = true;
      return;
    }
    std::swap(m_coding, m_reference);
    m_referenceCount = m_codingCount;
  }
}

bool FindFaxEnd(const uint8_t* data, size_t size, const FaxDecodeParams& params, size_t& end) {
  if (params.MaxRows <= 0) return false;
  const auto columns = static_cast<uint64_t>(std::clamp<int64_t>(params.Columns, 1, kMaxFaxColumns));
  if (static_cast<uint64_t>(params.MaxRows) > GetPixelLimit() / columns) return false;
  FaxDecoder decoder(data, size, params);
  if (!decoder.Skip()) return false;
  end = static_cast<size_t>(decoder.BytesRead());
  return true;
}

}  // namespace Filters
}  // namespace TQ
