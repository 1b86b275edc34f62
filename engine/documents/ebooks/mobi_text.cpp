/*
 * Decodes the text records of a book, one after another, into a single output stream. ReadText
 * takes the record count, the compression and the trailing-entry flags from the book's header, and
 * loads the HUFF and CDIC records first when that compression needs them. It then has TrailingSize
 * measure the end of each record and decodes what lies before it. A failure on the way is logged
 * and ends the work, so the caller gets the text decoded up to there, possibly none.
 */
#include <algorithm>

#include "engine/documents/ebooks/mobi_bytes.h"
#include "engine/documents/ebooks/mobi_huff_cdic.h"
#include "engine/documents/ebooks/mobi_index.h"
#include "engine/documents/ebooks/mobi_reader.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/streams/stream_copy.h"
#include "engine/pdf/filters/flate/lz77_filter.h"

namespace TQ {
namespace PALM {

namespace {

constexpr uint32_t kCompressionNone = 1;
constexpr uint32_t kCompressionPalmDoc = 2;
constexpr uint32_t kCompressionHuffCdic = 17480;

// The bytes at the end of a text record that its trailing entries take: each flag bit from 1 up
// is an entry that ends in its own size, bit 0 the multibyte overlap before them. Entries that
// claim the whole record or more give the record's size.
uint64_t TrailingSize(IStream* record, uint32_t flags) {
  const uint64_t size = record->GetSize();
  // p is the last byte that no entry has claimed yet. With 100 bytes and flags 3, an entry of size
  // 5 read at byte 99 moves p to 94; a byte there with low bits 2 adds 3 more, so 8 bytes are
  // trailing and 92 are text.
  int64_t p = static_cast<int64_t>(size) - 1;
  uint64_t trailing = 0;
  try {
    for (int bit = 15; bit >= 1; --bit) {
      if (!(flags & (1u << bit))) continue;
      if (p < 0) return size;
      record->Seek(static_cast<uint64_t>(p), SeekFromStart);
      uint32_t used = 0;
      const uint32_t v = MobiReadVarInt(record, used, VarIntBackward);
      p -= v;
      trailing += v;
    }
    if (flags & 1) {
      if (p < 0) return size;
      uint8_t b;
      ReadExactAt(record, static_cast<uint64_t>(p), &b, 1);
      trailing += (b & 3) + 1;
    }
  } catch (const IException&) {
    return size;
  }
  return std::min(trailing, size);
}

}  // namespace

ISmartPtr<IStream> CMobiReader::ReadText(bool kf8) {
  if (m_kind == BookNone) ThrowEngineError(ErrorInvalidUse);
  const uint8_t* header = GetHeader(kf8);
  ISmartPtr<IStream> output(CSmartStream::Create().Get());
  try {
    const uint32_t count = ReadBE16(header + 8);
    const uint32_t compression = ReadBE16(header);
    const uint32_t flags = m_kind == BookPalmDoc ? 0 : ReadBE16(header + 242);
    const uint32_t first = GetRecordBase(kf8) + 1;
    MobiLog(5, kf8 ? "mobi cont8: " : "mobi cont: ", first, "+ ", count, flags ? ", ex" : " ");
    if (count == 0) ThrowEngineError(ErrorInvalidFormat);

    MobiHuffState huff;
    if (compression == kCompressionHuffCdic) {
      // Added in 64 bits so that a large header value fails the range check below instead of
      // wrapping round to a low record number.
      const uint64_t huffRecord = uint64_t{ReadBE32(header + 112)} + GetRecordBase(kf8);
      const uint32_t records = ReadBE32(header + 116);
      if (huffRecord > UINT32_MAX) ThrowEngineError(ErrorOutOfRange);
      MobiLog(5, "huff: ", static_cast<uint32_t>(huffRecord), "+ ", records);
      // The count includes the HUFF record itself: 3 means dictionaries at huffRecord + 1 and + 2,
      // and less than 2 leaves no dictionary.
      if (records < 2) ThrowEngineError(ErrorInvalidFormat);
      MobiReadHuff(huff, GetRecord(static_cast<uint32_t>(huffRecord)).Get());
      // Capped by the number of records in the book, so a huge count in the header does not
      // reserve a huge table before the loop finds it out of range.
      huff.Dictionaries.reserve(std::min<uint32_t>(records - 1, GetRecordCount()));
      for (uint32_t k = 0; k + 1 < records; ++k) {
        const uint64_t number = huffRecord + 1 + k;
        if (number >= GetRecordCount()) ThrowEngineError(ErrorOutOfRange);
        MobiReadCdic(huff, GetRecord(static_cast<uint32_t>(number)).Get(), k);
      }
    }

    for (uint32_t i = 0; i < count; ++i) {
      ISmartPtr<IStream> record = GetRecord(first + i);
      const uint64_t size = record->GetSize();
      const uint64_t trailing = flags ? TrailingSize(record.Get(), flags) : 0;
      MobiLog(5, "R ", static_cast<uint32_t>(size), static_cast<uint32_t>(trailing));
      // This also skips an empty record, where both values are 0.
      if (trailing >= size) continue;
      ISmartPtr<IStream> text(CSmartStream::CreateView(record.Get(), size - trailing, 0).Get());
      switch (compression) {
        case kCompressionNone:
          AppendWholeStream(text.Get(), output.Get(), ErrorInvalidFormat);
          break;
        case kCompressionPalmDoc: {
          Filters::CLZ77Filter lz77;
          lz77.Decode(text.Get(), output.Get());
          break;
        }
        case kCompressionHuffCdic:
          MobiHuffCdicDecompress(huff, text.Get(), output.Get(), kMaxHuffRecordOutput);
          break;
        default:
          break;
      }
    }
  } catch (const IException&) {
    MobiLog(2, "mobi cont is wrong");
  }
  // The stream is not rewound here; callers rewind it before they read.
  return output;
}

}  // namespace PALM
}  // namespace TQ
