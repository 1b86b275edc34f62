/*
 * Opens a Palm database and prepares what the other readers build on: the record table, the two
 * header buffers and the metadata. Open calls OpenBook, which checks the Palm header, loads the
 * record offsets and reads record 0. For MOBI books TryKF8Part then reads the metadata block
 * through ReadExth and looks for a second part. A fault there falls back to the plain MOBI book,
 * while a fault in OpenBook itself leaves the reader unopened. Later reads go through GetRecord,
 * which cuts windows from the stored stream.
 */
#include "engine/documents/ebooks/mobi_reader.h"

#include <algorithm>
#include <cstring>

#include "engine/documents/ebooks/mobi_bytes.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/system_tools.h"

namespace TQ {
namespace PALM {

namespace {

// Words of a header buffer that name records: all bits set reads as "no such record" when the
// header is too short to reach them.
constexpr uint32_t kRecordFieldOffsets[] = {112, 120, 192, 224, 244, 248, 252, 256, 260};

// The length counts from byte 16 of the record, so 8 is just enough to cover the identifier and
// the length field itself.
constexpr uint32_t kMinHeaderLength = 8;
constexpr uint32_t kMaxHeaderLength = 4096;

// Must run before a header is read, because a short header overwrites only its own part of the
// buffer. The last listed offset, 260, ends exactly at the buffer's 264 bytes; a larger one would
// write past it.
void ClearHeader(uint8_t* header) {
  std::memset(header, 0, CMobiReader::kHeaderSize);
  for (uint32_t offset : kRecordFieldOffsets) std::memset(header + offset, 0xFF, 4);
}

// Reads a MOBI header of `record` into `header`: 24 bytes first for the identifier and the
// length, then as much of the header as the buffer holds. Gives the header length.
uint32_t ReadMobiHeader(IStream* record, uint8_t* header) {
  record->Rewind();
  if (ReadUpTo(record, header, 24) < 24) ThrowEngineError(ErrorInvalidFormat);
  if (std::memcmp(header + 16, "MOBI", 4) != 0) ThrowEngineError(ErrorInvalidFormat);
  const uint32_t length = ReadBE32(header + 20);
  if (length < kMinHeaderLength || length > kMaxHeaderLength) ThrowEngineError(ErrorInvalidFormat);
  record->Rewind();
  // A header length of 232 reads 248 bytes, so the record numbers at 248 and beyond keep the "no
  // such record" value. A record that ends sooner is accepted, and the rest of the buffer stays as
  // ClearHeader left it.
  ReadUpTo(record, header, std::min<uint32_t>(length + 16, CMobiReader::kHeaderSize));
  return length;
}

}  // namespace

// One Read may give fewer bytes than asked, so it is repeated until the count is met or a read
// gives nothing. The result tells the caller how much of the buffer is filled.
uint32_t ReadUpTo(IStream* stream, void* buffer, uint32_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const uint32_t read = stream->Read(out + done, count - done);
    if (read == 0) break;
    done += read;
  }
  return done;
}

// Leaves the stream just behind the bytes read; TryKF8Part and DecodeFontRecord go on from that
// position. The subtraction form of the check cannot overflow for large offsets.
void ReadExactAt(IStream* stream, uint64_t offset, void* buffer, uint32_t count) {
  if (offset > stream->GetSize() || stream->GetSize() - offset < count) ThrowEngineError(ErrorInvalidFormat);
  stream->Seek(offset, SeekFromStart);
  if (ReadUpTo(stream, buffer, count) != count) ThrowEngineError(ErrorInvalidFormat);
}

// The size is tested before the buffer grows. An empty stream gives an empty vector.
void ReadWhole(IStream* stream, tq_vector<uint8_t>& bytes, uint64_t maximum) {
  const uint64_t size = stream->GetSize();
  if (size > maximum || size > UINT32_MAX) ThrowEngineError(ErrorInvalidFormat);
  bytes.resize(static_cast<size_t>(size));
  if (size) ReadExactAt(stream, 0, bytes.data(), static_cast<uint32_t>(size));
}

CMobiReader::CMobiReader() {
  ClearHeader(m_primaryHeader);
  ClearHeader(m_kf8Header);
}

CMobiReader::~CMobiReader() = default;

// Returning the kind to BookNone lets Open be called again after a failed attempt.
void CMobiReader::Reset() {
  m_kind = BookNone;
  m_records.clear();
  m_stream.Reset();
  m_boundary = 0;
}

void CMobiReader::Open(ISequentialStream* source) {
  if (m_kind != BookNone) ThrowEngineError(ErrorInvalidUse);
  // A null source also ends up here as null and raises ErrorInvalidParam.
  auto* stream = dynamic_cast<IStream*>(source);
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  try {
    OpenBook(stream);
  } catch (const IException&) {
    MobiLog(2, "this mobi format is not supported");
    Reset();
  }
}

void CMobiReader::OpenBook(IStream* stream) {
  ClearHeader(m_primaryHeader);
  ClearHeader(m_kf8Header);
  stream->Rewind();
  if (ReadUpTo(stream, m_palmHeader, kPalmHeaderSize) < kPalmHeaderSize) ThrowEngineError(ErrorInvalidFormat);
  // The kind is set before the remaining checks; if one of them throws, Open resets it.
  if (std::memcmp(m_palmHeader + 60, "BOOK", 4) == 0 && std::memcmp(m_palmHeader + 64, "MOBI", 4) == 0) {
    m_kind = BookMobi;
  } else if (std::memcmp(m_palmHeader + 60, "TEXt", 4) == 0) {
    m_kind = BookPalmDoc;
  } else {
    ThrowEngineError(ErrorInvalidFormat);
  }
  const uint32_t count = ReadBE16(m_palmHeader + 76);
  if (count == 0) ThrowEngineError(ErrorInvalidFormat);
  if (m_kind == BookPalmDoc) MobiLog(4, "mobi text");

  // Eight bytes per record, of which the first four are the offset. The count has 16 bits, so the
  // table stays below 512 KiB.
  tq_vector<uint8_t> table(size_t{count} * 8);
  if (ReadUpTo(stream, table.data(), count * 8) < count * 8) ThrowEngineError(ErrorInvalidFormat);
  m_records.resize(count);
  for (uint32_t i = 0; i < count; ++i) m_records[i] = ReadBE32(table.data() + i * 8);
  // GetRecord needs both the offsets and the stream, so neither can be set later than this.
  m_stream.Assign(stream);
  m_boundary = 0;

  ISmartPtr<IStream> record0 = GetRecord(0);
  const uint32_t wanted = m_kind == BookMobi ? 24 : 16;
  const uint32_t got = ReadUpTo(record0.Get(), m_primaryHeader, wanted);
  if (got < 16) ThrowEngineError(ErrorInvalidFormat);
  MobiLog(4, "mobi c = ", uint32_t{ReadBE16(m_primaryHeader)},
          ", e = ", uint32_t{ReadBE16(m_primaryHeader + 12)}, ", rec = ", count);
  // A non-zero encryption type in record 0 means that the book is not opened at all.
  if (ReadBE16(m_primaryHeader + 12) != 0) ThrowEngineError(ErrorInvalidFormat);
  if (m_kind == BookPalmDoc) return;

  if (got < 24) ThrowEngineError(ErrorInvalidFormat);
  const uint32_t length = ReadMobiHeader(record0.Get(), m_primaryHeader);
  MobiLog(5, "ver = ", ReadBE32(m_primaryHeader + 36), ", enc = ", ReadBE32(m_primaryHeader + 28),
          ", id = ", ReadBE32(m_primaryHeader + 32));

  // The metadata block starts at 16 + length and its head takes 12 bytes, hence the 28. With a
  // length of 232, record 0 must have at least 260 bytes.
  if (record0->GetSize() >= uint64_t{length} + 28) TryKF8Part(record0.Get(), length);

  const uint32_t nameOffset = ReadBE32(m_primaryHeader + 84);
  const uint32_t nameLength = ReadBE32(m_primaryHeader + 88);
  // The name in the header is only a fallback for books whose metadata gave no title.
  if (m_title.empty() && nameLength && nameOffset)
    m_title = ReadFieldText(record0.Get(), nameLength, nameOffset);
}

// A book without a second part takes the exception path too, as its boundary stays 0. The handler
// restores the kind, the boundary and the KF8 header but not the metadata, so titles and authors
// found by ReadExth survive for a plain MOBI book.
void CMobiReader::TryKF8Part(IStream* record0, uint32_t headerLength) {
  try {
    uint8_t head[12];
    ReadExactAt(record0, uint64_t{16} + headerLength, head, 12);
    // The entries begin right behind the 12 bytes just read, which is where ReadExactAt left the
    // stream.
    if (std::memcmp(head, "EXTH", 4) == 0) ReadExth(record0, record0->GetPosition(), ReadBE32(head + 8));
    if (m_boundary == 0) ThrowEngineError(ErrorInvalidFormat);
    m_kind = BookKF8;
    ISmartPtr<IStream> record = GetRecord(m_boundary);
    ReadMobiHeader(record.Get(), m_kf8Header);
    MobiLog(5, "ver = ", ReadBE32(m_kf8Header + 36), ", enc = ", ReadBE32(m_kf8Header + 28),
            ", id = ", ReadBE32(m_kf8Header + 32), ", off = ", m_boundary);
    if (ReadBE16(m_kf8Header + 12) != 0) ThrowEngineError(ErrorInvalidFormat);
    const uint32_t nameOffset = ReadBE32(m_kf8Header + 84);
    const uint32_t nameLength = ReadBE32(m_kf8Header + 88);
    if (m_title.empty() && nameLength && nameOffset)
      m_title = ReadFieldText(record.Get(), nameLength, nameOffset);
  } catch (const IException&) {
    m_kind = BookMobi;
    m_boundary = 0;
    ClearHeader(m_kf8Header);
  }
}

// Each entry is an 8-byte head and a value, and the length covers both: an entry at 300 with
// length 20 has 12 value bytes at 308, and the next entry starts at 320. Every round seeks to its
// own position, because reading a value moves the stream.
void CMobiReader::ReadExth(IStream* record0, uint64_t position, uint32_t count) {
  const uint64_t size = record0->GetSize();
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t head[8];
    record0->Seek(position, SeekFromStart);
    // A record cut short ends the block: the count may announce far more than the file holds.
    if (position > size || ReadUpTo(record0, head, 8) < 8) break;
    const uint32_t type = ReadBE32(head);
    const uint32_t length = ReadBE32(head + 4);
    const uint64_t value = position + 8;
    // Such a length cannot even cover the head. Stepping over the head alone keeps the loop moving
    // forward.
    if (length < 8) {
      position = value;
      continue;
    }
    MobiLog(5, "tag ", type);
    const uint32_t valueLength = length - 8;
    // Big-endian, from at most the first 4 bytes of the value: 01 2C gives 300, and an empty value
    // gives 0.
    auto number = [&]() {
      uint8_t bytes[4] = {};
      const uint32_t n = std::min<uint32_t>(4, valueLength);
      ReadExactAt(record0, value, bytes, n);
      uint32_t v = 0;
      for (uint32_t k = 0; k < n; ++k) v = (v << 8) | bytes[k];
      return v;
    };
    auto text = [&]() {
      if (value > UINT32_MAX) ThrowEngineError(ErrorInvalidFormat);
      return ReadFieldText(record0, valueLength, static_cast<uint32_t>(value));
    };
    switch (type) {
      // Both types set the title, and the later one in the block wins.
      case 99:
      case 503:
        m_title = text();
        break;
      case 100:
        m_author = text();
        break;
      case 101:
        m_publisher = text();
        break;
      case 103:
        m_description = text();
        break;
      case 104:
        m_isbn = text();
        break;
      case 105:
        m_subject = text();
        break;
      case 106:
        m_publishingDate = text();
        break;
      case 121: {
        const uint32_t v = number();
        // The value names the first record of the KF8 part, and the marker is the record before
        // it. Zero is ruled out first, as v - 1 would wrap. A value equal to the record count
        // passes here, but GetRecord then refuses it in TryKF8Part.
        if (v == 0 || v - 1 >= GetRecordCount()) break;
        ISmartPtr<IStream> marker = GetRecord(v - 1);
        char bytes[8];
        if (marker->GetSize() >= 8 && ReadUpTo(marker.Get(), bytes, 8) == 8 &&
            std::memcmp(bytes, "BOUNDARY", 8) == 0)
          m_boundary = v;
        break;
      }
      case 201:
        m_coverOffset = number();
        break;
      default:
        break;
    }
    position = value + valueLength;
  }
}

// A record ends where the next one starts, and the last runs to the end of the stream. Both ends
// are clamped to the stream: with offsets 1000 and 1500 in a file of 1200 bytes, record 0 has 200
// bytes and record 1 is empty.
ISmartPtr<IStream> CMobiReader::GetRecord(uint32_t n) {
  if (n >= m_records.size() || !m_stream) ThrowEngineError(ErrorOutOfRange);
  const uint64_t size = m_stream->GetSize();
  const uint64_t start = std::min(m_records[n], size);
  const uint64_t end = n + 1 < m_records.size() ? std::min(m_records[n + 1], size) : size;
  // Offsets that do not increase leave the record empty.
  const uint64_t length = end > start ? end - start : 0;
  return ISmartPtr<IStream>(CSmartStream::CreateView(m_stream.Get(), length, start).Get());
}

// Gives 0 for every opened book, since a header with another value is refused while opening.
uint32_t CMobiReader::GetEncryption() const {
  return ReadBE16((m_kind == BookKF8 ? m_kf8Header : m_primaryHeader) + 12);
}

WString CMobiReader::ReadFieldText(IStream* record, uint32_t length, uint32_t offset) {
  const uint64_t size = record->GetSize();
  // The length is checked against the record before any buffer is made for it.
  if (size < offset || size - offset < length) ThrowEngineError(ErrorInvalidFormat);
  tq_vector<uint8_t> bytes(size_t{length} + 1, 0);
  ReadExactAt(record, offset, bytes.data(), length);
  OS::ISystemTools* tools = OS::CSystemTools::Instance();
  // The encoding of record 0 is used for text from the KF8 part as well.
  const uint32_t encoding = ReadBE32(m_primaryHeader + 28);
  // Two-byte units, low byte first, so 41 00 is the letter A. An odd last byte is ignored.
  if (encoding == 65002) {
    WString text;
    for (uint32_t i = 0; i + 1 < length; i += 2) {
      const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
      if (!unit) break;
      text.push_back(unit);
    }
    return text;
  }
  const auto count =
      static_cast<int32_t>(std::find(bytes.begin(), bytes.begin() + length, 0) - bytes.begin());
  // An empty field, or one that starts with a zero byte, needs no conversion.
  if (!count) return WString();
  return tools->MultiByteToWide(bytes.data(), count,
                                encoding == 1252 ? uint32_t{1252} : uint32_t{OS::CodePageUtf8});
}

// For a PalmDOC text only 16 header bytes are read, so the fields that the structure readers use
// hold nothing but their cleared values.
void CMobiReader::RequireStructuredBook() const {
  if (m_kind != BookMobi && m_kind != BookKF8) ThrowEngineError(ErrorInvalidUse);
}

}  // namespace PALM
}  // namespace TQ
