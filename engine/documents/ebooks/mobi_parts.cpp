/*
 * Splits an opened MOBI or KF8 book into flows, assembled pages, resource files, cover and
 * embedded source. The methods take record numbers from the header buffers, fetch the records
 * through GetRecord and, where no rebuilding is needed, hand out windows instead of copies. For
 * KF8 pages the work runs in two steps: ReadFlows cuts the decoded text, then ReadParts takes flow
 * 0 and weaves skeletons and fragments into pages. A fault in the flow table or in the run of
 * resources keeps what was gathered before it, while skeleton and fragment indexes that contradict
 * each other make ReadParts throw.
 */
#include <algorithm>
#include <cstring>

#include "engine/documents/ebooks/mobi_bytes.h"
#include "engine/documents/ebooks/mobi_index.h"
#include "engine/documents/ebooks/mobi_reader.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/streams/stream_copy.h"
#include "engine/pdf/filters/flate/z_stream.h"

namespace TQ {
namespace PALM {

namespace {

[[noreturn]] void Fail() { ThrowEngineError(ErrorInvalidFormat); }

constexpr uint32_t kNone = 0xFFFFFFFF;
// Assembled pages together hold at most this many times flow 0: skeletons that overlap could
// otherwise copy the flow once per skeleton.
constexpr uint64_t kMaxAssembledRatio = 4;
// The font bytes that obfuscation covers.
constexpr uint32_t kObfuscatedBytes = 1040;

// The length comes before the offset, in the order CreateView takes them; both are plain integers,
// so swapped arguments would still compile.
ISmartPtr<IStream> Window(IStream* source, uint64_t length, uint64_t offset) {
  return ISmartPtr<IStream>(CSmartStream::CreateView(source, length, offset).Get());
}

// Labels for the log only. Audio and video share one label, so these names cannot be used to tell
// kinds apart.
const char* ResourceName(int32_t kind) {
  switch (kind) {
    case ResourceJpeg:
      return "JPG";
    case ResourceGif:
      return "GIF";
    case ResourcePng:
      return "PNG";
    case ResourceBmp:
      return "BMP";
    case ResourceFont:
      return "FNT";
    case ResourceAudio:
    case ResourceVideo:
      return "BIN";
    default:
      return "UNK";
  }
}

// A range of flow 0. A page is kept as an ordered list of these until its layout is settled, so
// inserting a fragment moves small descriptors and not text.
struct Piece {
  uint64_t Start;
  uint64_t Length;
};

}  // namespace

// An empty text adds no flow. With fewer than two flows announced, or no table record named, the
// whole text becomes the single flow.
void CMobiReader::ReadFlows(bool kf8, MobiStreams& flows) {
  RequireStructuredBook();
  ISmartPtr<IStream> text = ReadText(kf8);
  const uint64_t textSize = text->GetSize();
  if (!textSize) return;
  const uint8_t* header = GetHeader(kf8);
  const uint32_t n = ReadBE32(header + 196);
  uint64_t fdst = kNone;
  if (n >= 2) {
    // Headers below version 8 keep the table's record number in the low 16 bits of the word at
    // 192, with 0xFFFF for none and no base added. Later versions use the whole word, counted from
    // the start of the KF8 part.
    if (ReadBE32(header + 36) < 8) {
      const uint32_t number = ReadBE16(header + 194);
      if (number != 0xFFFF) fdst = number;
    } else if (const uint32_t number = ReadBE32(header + 192); number != kNone) {
      fdst = uint64_t{number} + GetRecordBase(kf8);
    }
  }
  // Tested again because fdst also stays at kNone when enough flows are announced but the header
  // names no table.
  if (n < 2 || fdst == kNone) {
    MobiLog(5, "mobi flow is cont");
    flows.push_back(Window(text.Get(), textSize, 0));
    return;
  }
  try {
    MobiLog(5, ReadBE32(header + 36) < 8 ? "mobi flow: " : "mobi flow8: ", static_cast<uint32_t>(fdst), n);
    // Checked while still 64 bits wide, so that a number plus base beyond 32 bits cannot be cut
    // down to a valid record number.
    if (fdst >= GetRecordCount()) ThrowEngineError(ErrorOutOfRange);
    ISmartPtr<IStream> record = GetRecord(static_cast<uint32_t>(fdst));
    uint8_t head[12];
    record->Rewind();
    if (ReadUpTo(record.Get(), head, 12) < 12 || std::memcmp(head, "FDST", 4) != 0 ||
        ReadBE32(head + 4) != 12 || ReadBE32(head + 8) != n)
      Fail();
    // The 12 bytes read above prove that the subtraction cannot go below zero. Each flow takes 8
    // bytes, so 3 flows need a record of at least 36 bytes.
    if (record->GetSize() - 12 < uint64_t{n} * 8) Fail();
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t range[8];
      ReadExactAt(record.Get(), 12 + uint64_t{i} * 8, range, 8);
      // Start and end are both offsets into the text, the end exclusive: 1000 and 1500 give a
      // window of 500 bytes at 1000. Equal values give an empty flow, which still takes its place
      // so that later flows keep their numbers.
      const uint32_t start = ReadBE32(range);
      const uint32_t end = ReadBE32(range + 4);
      MobiLog(5, "S ", start, end);
      if (end < start || end > textSize) Fail();
      flows.push_back(Window(text.Get(), end - start, start));
    }
  } catch (const IException&) {
    // The error stops here, and the flows cut before the bad entry stay in the list.
    MobiLog(2, "mobi flow is wrong");
  }
}

// Each skeleton entry gives one page. Its tag 1 holds the number of fragments to insert, and tag 6
// holds its start and length in flow 0. Fragment bytes follow their skeleton directly in the flow,
// in index order. When this throws, pages and positions of earlier skeletons are already in the
// outputs.
void CMobiReader::ReadParts(IStream* flow0, bool kf8, MobiStreams& pages, MobiPositionMap& positions) {
  RequireStructuredBook();
  if (!flow0) ThrowEngineError(ErrorInvalidParam);
  const uint8_t* header = GetHeader(kf8);
  const uint32_t skeletonRecord = ReadBE32(header + 252);
  const uint32_t fragmentRecord = ReadBE32(header + 248);
  if (skeletonRecord == kNone || fragmentRecord == kNone) return;
  MobiLog(5, "mobi index: ", skeletonRecord, fragmentRecord);
  const uint64_t base = GetRecordBase(kf8);
  if (skeletonRecord + base > UINT32_MAX || fragmentRecord + base > UINT32_MAX) return;
  MobiIndexTable skeletons;
  MobiIndexTable fragments;
  if (!MobiReadIndexTable(*this, skeletons, static_cast<uint32_t>(skeletonRecord + base)) ||
      !MobiReadIndexTable(*this, fragments, static_cast<uint32_t>(fragmentRecord + base)))
    return;
  const uint32_t total = static_cast<uint32_t>(fragments.Entries.size());
  MobiLog(5, "mobi parts ", static_cast<uint32_t>(skeletons.Entries.size()), total);

  const uint64_t flowSize = flow0->GetSize();
  const uint64_t budget = flowSize * kMaxAssembledRatio;
  uint64_t spent = 0;
  uint32_t remaining = total;
  uint64_t pageBase = 0;
  // Runs on across all skeletons, because the fragment index is one list shared out in order. The
  // check of c against remaining keeps it inside the list.
  uint32_t j = 0;
  for (uint32_t i = 0; i < skeletons.Entries.size(); ++i) {
    const MobiIndexEntry& skeleton = skeletons.Entries[i];
    // A missing tag reads as kNone, which exceeds any possible remaining count and so fails the
    // check below.
    const uint32_t c = MobiFindTagValue(skeleton, 1, 0, kNone);
    if (c > remaining) Fail();
    remaining -= c;
    const uint64_t start = MobiFindTagValue(skeleton, 6, 0, kNone);
    const uint64_t length = MobiFindTagValue(skeleton, 6, 1, kNone);
    if (start > flowSize || length > flowSize - start) Fail();
    tq_vector<Piece> pieces{{start, length}};
    // The place in flow 0 where the next fragment's bytes begin; it moves on by each fragment's
    // length.
    uint64_t pos = start + length;
    uint64_t assembled = length;
    for (uint32_t f = 0; f < c; ++f, ++j) {
      const MobiIndexEntry& fragment = fragments.Entries[j];
      uint64_t insert = 0;
      // The label is the insert position in decimal digits, counted over the assembled text of all
      // pages. The limit is tested after every digit, so the 64-bit value cannot overflow however
      // long the label is.
      for (char16_t ch : fragment.Label) {
        if (ch < u'0' || ch > u'9') Fail();
        insert = insert * 10 + (ch - u'0');
        if (insert > UINT32_MAX) Fail();
      }
      // An insert position before this page would wrap in the subtraction below. Tag 3 must name
      // the skeleton being built, so a fragment counted to the wrong page is caught.
      if (insert < pageBase || MobiFindTagValue(fragment, 3, 0, kNone) != i) Fail();
      const uint64_t fragmentLength = MobiFindTagValue(fragment, 6, 1, kNone);
      if (pos > flowSize || fragmentLength > flowSize - pos) Fail();
      // Taken before the fragment's own length is added: a position past the end is pulled back to
      // the end of what is assembled so far.
      const uint64_t offset = std::min(insert - pageBase, assembled);
      assembled += fragmentLength;
      uint64_t s = 0;
      bool placed = false;
      // Finds the piece that covers the offset. With pieces {0,100} and a fragment of 20 bytes at
      // offset 60, the list becomes {0,60}, {100,20}, {60,40}. A second fragment at offset 80 then
      // meets the start of {60,40} and goes in front of it without a split.
      for (size_t k = 0; k < pieces.size(); ++k) {
        const Piece piece = pieces[k];
        // The comparison is strict, so an offset at the end of one piece goes on to the next, and
        // empty pieces are passed over.
        if (s + piece.Length > offset) {
          if (offset == s) {
            pieces.insert(pieces.begin() + k, Piece{pos, fragmentLength});
          } else {
            const uint64_t head = offset - s;
            pieces[k] = Piece{piece.Start, head};
            pieces.insert(pieces.begin() + k + 1,
                          {Piece{pos, fragmentLength}, Piece{piece.Start + head, piece.Length - head}});
          }
          placed = true;
          break;
        }
        s += piece.Length;
      }
      // Reached when the offset equals the assembled length, as no piece extends beyond it.
      if (!placed) pieces.push_back(Piece{pos, fragmentLength});
      pos += fragmentLength;
      positions[j] = {i, static_cast<uint32_t>(offset)};
    }
    spent += assembled;
    // Tested before the copy, so a page that breaks the budget is never written out.
    if (spent > budget) Fail();
    ISmartPtr<IStream> page(CSmartStream::Create().Get());
    for (const Piece& piece : pieces) {
      if (!piece.Length) continue;
      flow0->Seek(piece.Start, SeekFromStart);
      if (CopyStreamRange(flow0, page.Get(), piece.Length) != piece.Length) Fail();
    }
    MobiLog(5, "P ", c, static_cast<uint32_t>(page->GetSize()));
    page->Rewind();
    pages.push_back(page);
    // Insert positions continue through the pages: if the first page came to 500 bytes, label 620
    // means offset 120 in the second.
    pageBase += assembled;
  }
}

// Decides by the leading bytes alone, except for BMP, and leaves the record rewound. A record
// under 8 bytes can only be an end marker or unknown.
int32_t CMobiReader::ClassifyResource(IStream* record) {
  uint8_t b[8] = {};
  record->Rewind();
  const uint32_t n = ReadUpTo(record, b, 8);
  record->Rewind();
  static const uint8_t kEnd[4] = {0xE9, 0x8E, 0x0D, 0x0A};
  if (n < 8) return n >= 4 && std::memcmp(b, kEnd, 4) == 0 ? ResourceEnd : ResourceUnknown;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ResourceJpeg;
  if (std::memcmp(b, kPng, 8) == 0) return ResourcePng;
  if (std::memcmp(b, "GIF8", 4) == 0) return ResourceGif;
  if (std::memcmp(b, "FONT", 4) == 0) return ResourceFont;
  if (std::memcmp(b, "BOUNDARY", 8) == 0 || std::memcmp(b, kEnd, 4) == 0) return ResourceEnd;
  if (std::memcmp(b, "AUDI", 4) == 0) return ResourceAudio;
  if (std::memcmp(b, "VIDE", 4) == 0) return ResourceVideo;
  if (b[0] == 'B' && b[1] == 'M') {
    // Two letters are a weak signature, so the little-endian file size behind them must match too:
    // 36 10 00 00 reads as 4150 and needs a record of exactly 4150 bytes.
    const uint32_t stored = b[2] | (b[3] << 8) | (b[4] << 16) | (uint32_t{b[5]} << 24);
    if (stored == record->GetSize()) return ResourceBmp;
  }
  return ResourceUnknown;
}

ISmartPtr<IStream> CMobiReader::DecodeFontRecord(IStream* record) {
  uint8_t head[24];
  record->Rewind();
  if (ReadUpTo(record, head, 24) < 24 || std::memcmp(head, "FONT", 4) != 0) Fail();
  const uint32_t decodedSize = ReadBE32(head + 4);
  const uint32_t flags = ReadBE32(head + 8);
  const uint32_t dataOffset = ReadBE32(head + 12);
  const uint32_t keyLength = ReadBE32(head + 16);
  const uint32_t keyOffset = ReadBE32(head + 20);
  const uint64_t size = record->GetSize();
  if (dataOffset > size) Fail();
  const bool obfuscated = (flags & 2) && keyLength;
  const bool compressed = flags & 1;
  if (!obfuscated && !compressed) {
    MobiLog(5, "ttf font");
    return Window(record, size - dataOffset, dataOffset);
  }
  ISmartPtr<IStream> plain(CSmartStream::Create().Get());
  if (obfuscated) {
    MobiLog(5, compressed ? "obf+flate font" : "obf font");
    // The key is checked against the record before a buffer is made for it.
    if (keyOffset > size || keyLength > size - keyOffset) Fail();
    tq_vector<uint8_t> key(keyLength);
    ReadExactAt(record, keyOffset, key.data(), keyLength);
    // A font shorter than the covered range is decoded only as far as it goes.
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(kObfuscatedBytes, size - dataOffset));
    uint8_t data[kObfuscatedBytes];
    ReadExactAt(record, dataOffset, data, count);
    for (uint32_t i = 0; i < count; ++i) data[i] ^= key[i % keyLength];
    plain->Write(data, count);
  } else {
    MobiLog(5, "flate font");
    record->Seek(dataOffset, SeekFromStart);
  }
  // Both branches leave the record positioned at the first byte not yet handled: after the decoded
  // prefix, or at dataOffset. The remainder is copied unchanged from there.
  const uint64_t rest = size - record->GetPosition();
  if (CopyStreamRange(record, plain.Get(), rest) != rest) Fail();
  if (!compressed) {
    plain->Rewind();
    return plain;
  }
  // A font inflates to the size its record announces and no further.
  if (decodedSize > kMaxFontSize) Fail();
  ISmartPtr<IStream> inflated(CSmartStream::Create().Get());
  plain->Rewind();
  try {
    Filters::ZStream z(plain.Get(), false, -1, false);
    z.SetOutputLimit(decodedSize);
    z.Inflate(inflated.Get());
  } catch (const IException&) {
    Fail();
  }
  // A stream that ends early gives a smaller file and is refused like any other damage.
  if (inflated->GetSize() != decodedSize) Fail();
  inflated->Rewind();
  return inflated;
}

// The null entry makes the list count from 1, so the first resource record lands at index 1.
// Records of unknown kind are kept as well, since dropping one would shift every later index.
void CMobiReader::ReadResources(MobiStreams& resources) {
  RequireStructuredBook();
  resources.push_back(nullptr);
  const uint32_t first = ReadBE32(m_primaryHeader + 108);
  MobiLog(5, "mobi res: ", first);
  if (first == kNone) return;
  try {
    for (uint32_t r = first; r < GetRecordCount(); ++r) {
      ISmartPtr<IStream> record = GetRecord(r);
      const int32_t kind = ClassifyResource(record.Get());
      if (kind == ResourceEnd) break;
      MobiLog(5, "R ", ResourceName(kind), static_cast<uint32_t>(record->GetSize()));
      if (kind == ResourceFont) {
        resources.push_back(DecodeFontRecord(record.Get()));
      } else if (kind == ResourceAudio || kind == ResourceVideo) {
        uint8_t head[8];
        ReadExactAt(record.Get(), 0, head, 8);
        if (std::memcmp(head, kind == ResourceAudio ? "AUDI" : "VIDE", 4) != 0) Fail();
        // The word after the identifier is the offset at which the media data starts, so a value
        // of 12 skips the first 12 bytes of the record.
        const uint32_t payload = ReadBE32(head + 4);
        if (payload > record->GetSize()) Fail();
        resources.push_back(Window(record.Get(), record->GetSize() - payload, payload));
      } else {
        resources.push_back(record);
      }
    }
  } catch (const IException&) {
  }
}

ISmartPtr<IStream> CMobiReader::GetCoverRecord() {
  if ((m_kind != BookMobi && m_kind != BookKF8) || m_coverOffset == kNone) return nullptr;
  const uint32_t first = ReadBE32(m_primaryHeader + 108);
  if (first == kNone) return nullptr;
  MobiLog(5, "mobi cover: ", first, m_coverOffset);
  // The cover is counted from the first resource record: first 200 and offset 3 give record 203.
  // The sum is made in 64 bits so that it cannot wrap back into range.
  const uint64_t number = uint64_t{first} + m_coverOffset;
  if (number >= GetRecordCount()) return nullptr;
  return GetRecord(static_cast<uint32_t>(number));
}

ISmartPtr<IStream> CMobiReader::GetSource() {
  if ((m_kind != BookMobi && m_kind != BookKF8) || ReadBE32(m_primaryHeader + 224) == kNone) return nullptr;
  // The low half of the word tested above, so 0x0000012C gives record 300. The 16 bytes at the
  // front of that record are left out of the result.
  const uint32_t number = ReadBE16(m_primaryHeader + 226);
  if (number >= GetRecordCount()) return nullptr;
  ISmartPtr<IStream> record = GetRecord(number);
  const uint64_t size = record->GetSize();
  if (size <= 16) return nullptr;
  MobiLog(5, "mobi src: ", number, static_cast<uint32_t>(size - 16));
  char id[4];
  record->Rewind();
  if (ReadUpTo(record.Get(), id, 4) < 4 || std::memcmp(id, "SRCS", 4) != 0) return nullptr;
  return Window(record.Get(), size - 16, 16);
}

}  // namespace PALM
}  // namespace TQ
