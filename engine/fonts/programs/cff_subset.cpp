/*
 * Builds new CFF programs out of existing ones: SubsetCFF keeps chosen glyphs of a CFF program,
 * and InstanceCFF2 turns a CFF2 program into a CFF one at fixed axis coordinates. Both split DICTs
 * into DictEntry lists and pass charstrings through a class that writes their subroutine calls
 * out, so the results carry no subroutines. Both then compute each section's position from its
 * size, write the sections in that same order, and compare the bytes written with the planned end.
 * An empty vector means failure.
 */
#include "engine/fonts/programs/cff_subset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/fonts/programs/cff_font.h"
#include "engine/fonts/programs/cff_tables.h"
#include "engine/fonts/programs/truetype_font.h"

namespace TQ {

namespace {

// Operators of DICTs (two-byte operators as 1200 + the second byte) and of Type 2 charstrings.
constexpr uint32_t kCharset = 15, kEncoding = 16, kCharStrings = 17, kPrivate = 18, kSubrs = 19;
constexpr uint32_t kROS = 1230, kFDArray = 1236, kFDSelect = 1237;
constexpr uint32_t kHStem = 1, kVStem = 3, kCallSubr = 10, kReturn = 11, kEndChar = 14, kHStemHM = 18,
                   kHintMask = 19, kCntrMask = 20, kVStemHM = 23, kCallGSubr = 29;
// Subroutine calls nest at most this deep; a charstring written out is at most this long.
constexpr int kMaxCallDepth = 10;
constexpr size_t kMaxCharstring = 65535;

// One operator with the operands that stood before it. Keeping the raw bytes lets an entry be
// copied unchanged, reals included, while `values` serves the code that has to read the numbers.
struct DictEntry {
  uint32_t op = 0;
  tq_vector<uint8_t> operands;  // as written
  // Holds one value per operand, so positions stay right even where a real is stored as 0.
  tq_vector<double> values;     // the integer operands; reals count as 0
  bool hasReal = false;
};

// The entries of a DICT; false when it ends inside an operand.
bool ParseDict(const uint8_t* p, uint32_t size, tq_vector<DictEntry>& entries) {
  // Collects operands until an operator closes the entry. Operands after the last operator are
  // never pushed and so are lost, without the parse failing.
  DictEntry entry;
  uint32_t i = 0;
  while (i < size) {
    const uint8_t b = p[i];
    const uint32_t start = i;
    double value = 0;
    // A two-byte signed integer follows: 28 FF 38 is 0xFF38, which the cast turns into -200.
    if (b == 28) {
      if (i + 3 > size) return false;
      value = static_cast<int16_t>(p[i + 1] << 8 | p[i + 2]);
      i += 3;
    } else if (b == 29) {
      if (i + 5 > size) return false;
      value = static_cast<int32_t>(uint32_t{p[i + 1]} << 24 | uint32_t{p[i + 2]} << 16 | uint32_t{p[i + 3]} << 8 |
                                   p[i + 4]);
      i += 5;
    } else if (b == 30) {
      // Only the extent of a real is found. Its digits are packed two to a byte and end at the
      // first byte with 0xF in either half, so the value stays 0 and the bytes go into `operands`.
      entry.hasReal = true;
      ++i;
      while (i < size && (p[i] & 0x0F) != 0x0F && (p[i] & 0xF0) != 0xF0) ++i;
      if (i >= size) return false;
      ++i;
    } else if (b >= 32 && b <= 246) {
      value = b - 139;
      ++i;
    } else if (b >= 247 && b <= 254) {
      if (i + 2 > size) return false;
      // The two forms cover 108 to 1131 and their negatives: 247 0 is 108, 250 255 is 3 * 256 +
      // 255 + 108 = 1131, and 251 0 is -108.
      value = b <= 250 ? (b - 247) * 256 + p[i + 1] + 108 : -(b - 251) * 256 - p[i + 1] - 108;
      i += 2;
    } else {
      // Every byte that starts no number is taken as an operator, known or not. That is how the
      // CFF2 operators 22 to 24 pass through this same parser.
      entry.op = b;
      ++i;
      if (b == 12) {
        if (i >= size) return false;
        entry.op = 1200 + p[i++];
      }
      entries.push_back(std::move(entry));
      // The entry was moved from, so a new one is started before the next operands are added.
      entry = DictEntry();
      continue;
    }
    entry.operands.insert(entry.operands.end(), p + start, p + i);
    entry.values.push_back(value);
  }
  return true;
}

// The reverse of the numbering in ParseDict: 1236 is written as the bytes 12 36, 17 as the single
// byte 17.
void PutOperator(tq_vector<uint8_t>& out, uint32_t op) {
  if (op >= 1200) {
    out.push_back(12);
    out.push_back(static_cast<uint8_t>(op - 1200));
  } else {
    out.push_back(static_cast<uint8_t>(op));
  }
}

// An integer in the five-byte form, so that offsets can be laid out before they are known.
void PutFixedInteger(tq_vector<uint8_t>& out, uint32_t value) {
  // The byte 29 leads a four-byte integer in DICTs only; in a charstring it is the callgsubr
  // operator, so this form must not be used there.
  out.push_back(29);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The entries except the operators in `dropped`.
tq_vector<uint8_t> WriteDict(const tq_vector<DictEntry>& entries, std::initializer_list<uint32_t> dropped) {
  // Entries keep their order, so a ROS entry that led the Top DICT, where CID-keyed programs need
  // it, still leads the new one.
  tq_vector<uint8_t> out;
  for (const DictEntry& entry : entries) {
    if (std::find(dropped.begin(), dropped.end(), entry.op) != dropped.end()) continue;
    out.insert(out.end(), entry.operands.begin(), entry.operands.end());
    PutOperator(out, entry.op);
  }
  return out;
}

// An offset operand of a DICT (an integer of at most 32 bits); a negative one points nowhere.
uint32_t DictOffset(double value) { return value > 0 ? static_cast<uint32_t>(value) : 0; }

// Returns the first entry with the operator, or null. The pointer goes into the vector itself and
// holds only until entries are added to it.
const DictEntry* FindEntry(const tq_vector<DictEntry>& entries, uint32_t op) {
  for (const DictEntry& entry : entries) {
    if (entry.op == op) return &entry;
  }
  return nullptr;
}

// The bytes PutIndex will write for the same items. The two must choose the same offset size, as
// the layouts are computed with this one before anything is written. Items of 3 and 5 bytes take 3
// + 3 * 1 + 8 = 14 bytes; an empty INDEX is its two-byte count alone.
uint32_t IndexSize(const tq_vector<tq_vector<uint8_t>>& items) {
  if (items.empty()) return 2;
  uint64_t data = 0;
  for (const auto& item : items) data += item.size();
  // Offsets start at 1, so the largest is data + 1: 254 bytes of data still fit one-byte offsets,
  // 255 bytes need two.
  const uint32_t offSize = data + 1 < 0x100 ? 1 : data + 1 < 0x10000 ? 2 : data + 1 < 0x1000000 ? 3 : 4;
  return static_cast<uint32_t>(3 + (items.size() + 1) * offSize + data);
}

// Writes count, offset size, offsets and data. The count has two bytes, so there can be at most
// 65535 items.
void PutIndex(tq_vector<uint8_t>& out, const tq_vector<tq_vector<uint8_t>>& items) {
  out.push_back(static_cast<uint8_t>(items.size() >> 8));
  out.push_back(static_cast<uint8_t>(items.size()));
  if (items.empty()) return;
  uint64_t data = 0;
  for (const auto& item : items) data += item.size();
  const uint32_t offSize = data + 1 < 0x100 ? 1 : data + 1 < 0x10000 ? 2 : data + 1 < 0x1000000 ? 3 : 4;
  out.push_back(static_cast<uint8_t>(offSize));
  uint64_t offset = 1;
  auto putOffset = [&](uint64_t value) {
    for (int k = static_cast<int>(offSize) - 1; k >= 0; --k) out.push_back(static_cast<uint8_t>(value >> (8 * k)));
  };
  putOffset(offset);
  // There is one offset more than there are items, the last one marking the end of the data: items
  // of 3 and 5 bytes give 1, 4, 9.
  for (const auto& item : items) putOffset(offset += item.size());
  for (const auto& item : items) out.insert(out.end(), item.begin(), item.end());
}

// A charstring with its subroutine calls written out: the index operand before each call is
// dropped and the subroutine's bytes (without its return) take the call's place. The stems are
// counted on the way, as the mask bytes after hintmask and cntrmask depend on them.
class CCharstringExpander {
 public:
  CCharstringExpander(const uint8_t* data, uint32_t length, const CFFIndex& local, const CFFIndex& global)
      : m_data(data), m_length(length), m_local(local), m_global(global) {}

  // Appends the expanded charstring to `out`. The counters are reset here, so that one object can
  // expand several charstrings; false means a malformed token, a call that cannot be written out,
  // or too much output.
  bool Expand(const uint8_t* p, uint32_t size, tq_vector<uint8_t>& out) {
    m_stems = 0;
    m_stack = 0;
    m_ended = false;
    m_lastNumber = -1;
    m_seac = false;
    return Run(p, size, 0, out);
  }

  // Whether the charstring ended as an accented character, with the standard codes of its base
  // and accent.
  bool Seac(uint8_t& base, uint8_t& accent) const {
    // A standard code is one byte, so numbers outside 0 to 255 name no character.
    if (!m_seac || m_recent[2] < 0 || m_recent[2] > 255 || m_recent[3] < 0 || m_recent[3] > 255) return false;
    base = static_cast<uint8_t>(m_recent[2]);
    accent = static_cast<uint8_t>(m_recent[3]);
    return true;
  }

 private:
  // Call operands are stored minus this bias, so that small subroutine numbers fit the short
  // number forms. With 500 subroutines the bias is 107, and the operand -107 calls subroutine 0.
  static int32_t Bias(const CFFIndex& subrs) {
    return subrs.count < 1240 ? 107 : subrs.count < 33900 ? 1131 : 32768;
  }

  // Handles one charstring or subroutine and calls itself for nested ones. Operand count, stem
  // count and the ended flag are members, not locals, because a subroutine may push operands for
  // its caller, declare stems or end the glyph.
  bool Run(const uint8_t* p, uint32_t size, int depth, tq_vector<uint8_t>& out) {
    uint32_t i = 0;
    while (i < size && !m_ended) {
      // Nested calls can multiply a few input bytes into a very long output, so the size is tested
      // before each token rather than once at the end.
      if (out.size() > kMaxCharstring) return false;
      const uint8_t b = p[i];
      uint32_t length = 0;
      int32_t value = 0;
      if (b == 28) {
        length = 3;
        if (i + length > size) return false;
        value = static_cast<int16_t>(p[i + 1] << 8 | p[i + 2]);
      } else if (b >= 32 && b <= 246) {
        length = 1;
        value = b - 139;
      } else if (b >= 247 && b <= 254) {
        length = 2;
        if (i + length > size) return false;
        value = b <= 250 ? (b - 247) * 256 + p[i + 1] + 108 : -(b - 251) * 256 - p[i + 1] - 108;
      } else if (b == 255) {
        length = 5;
        if (i + length > size) return false;
        // Only the integer half of the 16.16 number is taken as the value; all five bytes are
        // still copied to the output below.
        value = static_cast<int16_t>(p[i + 1] << 8 | p[i + 2]);
      }
      if (length) {
        // A fixed-point number is no subroutine index.
        m_lastNumber = b == 255 ? -1 : static_cast<int64_t>(out.size());
        m_lastValue = value;
        std::copy(m_recent + 1, m_recent + 4, m_recent);
        m_recent[3] = value;
        out.insert(out.end(), p + i, p + i + length);
        ++m_stack;
        i += length;
        continue;
      }
      uint32_t op = b;
      uint32_t opLength = 1;
      if (b == 12) {
        if (i + 1 >= size) return false;
        op = 1200 + p[i + 1];
        opLength = 2;
      }
      if (op == kCallSubr || op == kCallGSubr) {
        // The index must be the token directly before the call. After any operator, a subroutine's
        // return included, m_lastNumber is -1: there is then no single number at the end of the
        // output to cut, and the expansion fails.
        if (m_stack == 0 || m_lastNumber < 0 || depth >= kMaxCallDepth) return false;
        const CFFIndex& subrs = op == kCallSubr ? m_local : m_global;
        // Added in 64 bits, so that a negative sum shows as such and is refused before the cast to
        // unsigned.
        const int64_t index = int64_t{m_lastValue} + Bias(subrs);
        uint32_t start = 0, subrSize = 0;
        if (index < 0 || !subrs.Element(m_data, m_length, static_cast<uint32_t>(index), start, subrSize)) return false;
        // Cuts the index operand off the end of the output: if it was written at position 40, the
        // output shrinks to 40 bytes and the subroutine's first byte lands there.
        out.resize(static_cast<size_t>(m_lastNumber));
        --m_stack;
        m_lastNumber = -1;
        // The subroutine goes on with the shared operand and stem counts. If it reaches endchar,
        // m_ended stops this loop and those of all outer levels too.
        if (!Run(m_data + start, subrSize, depth + 1, out)) return false;
        i += 1;
        continue;
      }
      m_lastNumber = -1;
      // A return is never copied. Inside a subroutine it hands control back to the caller's loop;
      // at the top level there is nowhere to return to, so it is skipped.
      if (op == kReturn) {
        if (depth > 0) return true;
        i += 1;
        continue;
      }
      // A stem takes two operands. The halving drops the odd width operand that may come first:
      // five operands are a width and two stems.
      if (op == kHStem || op == kVStem || op == kHStemHM || op == kVStemHM) m_stems += m_stack / 2;
      out.insert(out.end(), p + i, p + i + opLength);
      i += opLength;
      if (op == kHintMask || op == kCntrMask) {
        // Operands left before the first mask are the last vertical stems.
        m_stems += m_stack / 2;
        // One mask bit per stem, rounded up to whole bytes: 8 stems take one byte, 9 take two. A
        // wrong stem count would make mask bytes be read as operators from here on.
        const uint32_t bytes = (m_stems + 7) / 8;
        if (i + bytes > size) return false;
        out.insert(out.end(), p + i, p + i + bytes);
        i += bytes;
      }
      // An endchar with four or more operands draws an accented character. The flag is set before
      // the operand count is cleared below, which would lose that fact.
      if (op == kEndChar) {
        m_ended = true;
        m_seac = m_stack >= 4;
      }
      m_stack = 0;
    }
    // Running out of bytes without a return or endchar also counts as success; a subroutine then
    // simply falls back to its caller.
    return true;
  }

  const uint8_t* m_data;
  uint32_t m_length;
  // Held by reference, like the global INDEX below, so both must outlive the expander.
  const CFFIndex& m_local;
  const CFFIndex& m_global;
  uint32_t m_stems = 0;
  uint32_t m_stack = 0;
  bool m_ended = false;
  bool m_seac = false;
  int32_t m_recent[4] = {};   // the last four numbers
  int64_t m_lastNumber = -1;  // where the last number starts in the output, if it is last
  int32_t m_lastValue = 0;
};

// A Private DICT and the local subroutines it names.
struct PrivatePart {
  tq_vector<DictEntry> entries;
  // Stays a default CFFIndex, with a count of 0, when the Private DICT names no subroutines or
  // places them outside the data.
  CFFIndex subrs;
};

// Follows the owner's Private entry, which gives size and then offset. A missing or unreadable
// Private DICT is a failure; missing subroutines are not, since they matter only if a charstring
// calls one.
bool ReadPrivate(const uint8_t* data, uint32_t length, const tq_vector<DictEntry>& owner, PrivatePart& part) {
  const DictEntry* entry = FindEntry(owner, kPrivate);
  if (!entry || entry->values.size() < 2) return false;
  // As doubles, any two 32-bit integers add up exactly, so offset + size cannot wrap round before
  // it is compared with the length.
  const double size = entry->values[0], offset = entry->values[1];
  if (size < 0 || offset < 0 || offset + size > length) return false;
  const uint32_t at = static_cast<uint32_t>(offset);
  if (!ParseDict(data + at, static_cast<uint32_t>(size), part.entries)) return false;
  if (const DictEntry* subrs = FindEntry(part.entries, kSubrs); subrs && !subrs->values.empty()) {
    // The Subrs offset counts from the start of the Private DICT, not of the program: a Private
    // DICT at 1000 with Subrs 60 has its INDEX at 1060.
    const double position = offset + subrs->values[0];
    if (subrs->values[0] > 0 && position < length) part.subrs = CFFIndex::Read(data, length, static_cast<uint64_t>(position));
  }
  return true;
}

// The SID (name-keyed) or CID of each glyph; false when the charset cannot be read.
bool ReadCharset(const uint8_t* data, uint32_t length, uint32_t offset, uint32_t glyphs, tq_vector<uint16_t>& ids) {
  // Glyph 0 has no record in a charset. It keeps the 0 set here, and reading starts with glyph 1.
  ids.assign(glyphs, 0);
  // Offsets 0 to 2 stand for predefined charsets and are no positions, so a CID-keyed program that
  // uses one fails here.
  if (offset < 3 || offset >= length) return false;
  const uint8_t format = data[offset];
  uint64_t pos = offset + 1;
  uint32_t glyph = 1;
  while (glyph < glyphs) {
    if (format == 0) {
      if (pos + 2 > length) return false;
      ids[glyph++] = static_cast<uint16_t>(data[pos] << 8 | data[pos + 1]);
      pos += 2;
    } else if (format == 1 || format == 2) {
      const uint32_t record = format == 1 ? 3 : 4;
      if (pos + record > length) return false;
      const uint32_t first = data[pos] << 8 | data[pos + 1];
      const uint32_t left = format == 1 ? data[pos + 2] : (data[pos + 2] << 8 | data[pos + 3]);
      // A record gives the first id and how many follow it: first 10 with 4 left names five
      // glyphs, 10 to 14. A range reaching past the last glyph is cut there.
      for (uint32_t k = 0; k <= left && glyph < glyphs; ++k) ids[glyph++] = static_cast<uint16_t>(first + k);
      pos += record;
    } else {
      return false;
    }
  }
  return true;
}

// Fills the Font DICT number of each glyph from format 0 (a byte per glyph) or format 3 (ranges).
// Glyphs that no range covers keep Font DICT 0.
bool ReadFDSelect(const uint8_t* data, uint32_t length, uint32_t offset, uint32_t glyphs, tq_vector<uint8_t>& fds) {
  fds.assign(glyphs, 0);
  if (offset >= length) return false;
  const uint8_t format = data[offset];
  if (format == 0) {
    if (uint64_t{offset} + 1 + glyphs > length) return false;
    std::copy(data + offset + 1, data + offset + 1 + glyphs, fds.begin());
    return true;
  }
  if (format != 3 || uint64_t{offset} + 3 > length) return false;
  const uint32_t ranges = data[offset + 1] << 8 | data[offset + 2];
  // The 2 at the end is the closing glyph number after the last range; the loop below reads it as
  // that range's `next`.
  if (uint64_t{offset} + 3 + uint64_t{ranges} * 3 + 2 > length) return false;
  for (uint32_t r = 0; r < ranges; ++r) {
    const uint8_t* range = data + offset + 3 + r * 3;
    const uint32_t first = range[0] << 8 | range[1];
    // A range ends where the following one starts. Ranges starting at 0 and 50 with a closing 120
    // cover glyphs 0 to 49 and 50 to 119.
    const uint32_t next = range[3] << 8 | range[4];
    for (uint32_t g = first; g < next && g < glyphs; ++g) fds[g] = range[2];
  }
  return true;
}

}  // namespace

// `kept` is both input and output: it must start with glyph 0 and ascend, and for a name-keyed
// program it may come back with more glyphs. A glyph's number in the subset is its position in the
// returned list, so callers must map through that list and not the one they passed in.
tq_vector<uint8_t> SubsetCFF(const uint8_t* data, uint32_t length, tq_vector<uint16_t>& kept) {
  tq_vector<uint8_t> none;
  if (!data || length < 4 || data[0] != 1 || kept.empty() || kept[0] != 0) return none;
  // The third header byte is the header's size, and the Name INDEX starts right after the header.
  const CFFIndex names = CFFIndex::Read(data, length, data[2]);
  if (!names.valid || names.count == 0) return none;
  // The four INDEXes follow one another, each found only through the end of the one before. An
  // invalid one makes the later ones invalid too, so testing `global` covers them all.
  const CFFIndex tops = CFFIndex::Read(data, length, names.end);
  const CFFIndex strings = tops.valid ? CFFIndex::Read(data, length, tops.end) : CFFIndex();
  const CFFIndex global = strings.valid ? CFFIndex::Read(data, length, strings.end) : CFFIndex();
  uint32_t start = 0, size = 0;
  if (!global.valid || !tops.Element(data, length, 0, start, size)) return none;
  tq_vector<DictEntry> top;
  if (!ParseDict(data + start, size, top)) return none;
  // A missing charstring type means 2, the only type the expander reads.
  if (const DictEntry* type = FindEntry(top, 1206); type && !type->values.empty() && type->values[0] != 2) return none;
  const DictEntry* charStringsEntry = FindEntry(top, kCharStrings);
  if (!charStringsEntry || charStringsEntry->values.empty()) return none;
  const CFFIndex charStrings = CFFIndex::Read(data, length, DictOffset(charStringsEntry->values[0]));
  // Comparing only the last kept glyph is enough because the list ascends.
  if (!charStrings.valid || charStrings.count == 0 || kept.back() >= charStrings.count) return none;
  const uint32_t glyphs = charStrings.count;
  const bool cidKeyed = FindEntry(top, kROS) != nullptr;

  tq_vector<uint16_t> ids;
  const DictEntry* charsetEntry = FindEntry(top, kCharset);
  const double charsetOffset = charsetEntry && !charsetEntry->values.empty() ? charsetEntry->values[0] : 0;
  // The predefined charsets (0 to 2) belong to name-keyed fonts: the SID of glyph g is g there.
  if (charsetOffset <= 2 && !cidKeyed) {
    ids.resize(glyphs);
    for (uint32_t g = 0; g < glyphs; ++g) ids[g] = static_cast<uint16_t>(g);
  } else if (!ReadCharset(data, length, DictOffset(charsetOffset), glyphs, ids)) {
    return none;
  }

  // The Private DICTs and local subroutines: one, or one per Font DICT.
  tq_vector<tq_vector<DictEntry>> fontDicts;
  // Indexed by the old Font DICT number; name-keyed programs have the single element 0. The
  // charstring expanders refer to the INDEXes in it, so it must not grow once they are in use.
  tq_vector<PrivatePart> privates;
  tq_vector<uint8_t> fdOfGlyph(glyphs, 0);
  if (cidKeyed) {
    const DictEntry* fdArrayEntry = FindEntry(top, kFDArray);
    const DictEntry* fdSelectEntry = FindEntry(top, kFDSelect);
    if (!fdArrayEntry || !fdSelectEntry || fdArrayEntry->values.empty() || fdSelectEntry->values.empty())
      return none;
    const CFFIndex fdArray = CFFIndex::Read(data, length, DictOffset(fdArrayEntry->values[0]));
    // FDSelect names Font DICTs by one byte here, so numbers from 256 on could not be reached.
    if (!fdArray.valid || fdArray.count == 0 || fdArray.count > 256) return none;
    for (uint32_t fd = 0; fd < fdArray.count; ++fd) {
      if (!fdArray.Element(data, length, fd, start, size)) return none;
      fontDicts.emplace_back();
      privates.emplace_back();
      if (!ParseDict(data + start, size, fontDicts.back()) ||
          !ReadPrivate(data, length, fontDicts.back(), privates.back()))
        return none;
    }
    if (!ReadFDSelect(data, length, DictOffset(fdSelectEntry->values[0]), glyphs, fdOfGlyph)) return none;
  } else {
    privates.emplace_back();
    // In a name-keyed program the Top DICT itself names the one Private DICT.
    if (!ReadPrivate(data, length, top, privates.back())) return none;
  }

  // An accented character of a name-keyed program draws its base and accent, found by their
  // standard codes' names: both stay in the subset.
  if (!cidKeyed) {
    // The set holds every glyph seen and the vector those still to be looked into. A part is
    // queued only when it is new to the set, so accented characters that use each other still come
    // to an end, and parts that are accented themselves are followed as well.
    tq_set<uint16_t> all(kept.begin(), kept.end());
    tq_vector<uint16_t> work(kept.begin(), kept.end());
    while (!work.empty()) {
      const uint16_t glyph = work.back();
      work.pop_back();
      CCharstringExpander expander(data, length, privates[0].subrs, global);
      // This outline is thrown away; the expansion is run only to learn whether the glyph ends as
      // an accented character. A glyph that fails is passed over here and refused when the
      // outlines are written below.
      tq_vector<uint8_t> outline;
      uint8_t codes[2];
      if (!charStrings.Element(data, length, glyph, start, size) ||
          !expander.Expand(data + start, size, outline) || !expander.Seac(codes[0], codes[1]))
        continue;
      for (uint8_t code : codes) {
        // The code leads to a SID and the SID's position in the charset is the glyph: code 65 is
        // SID 34, the letter A. SID 0 is left out below because it would match glyph 0.
        const auto found = std::find(ids.begin(), ids.end(), CFFStandardEncoding[code]);
        if (CFFStandardEncoding[code] != 0 && found != ids.end() &&
            all.insert(uint16_t(found - ids.begin())).second)
          work.push_back(static_cast<uint16_t>(found - ids.begin()));
      }
    }
    // The set returns the glyphs in ascending order with 0 still first. If {0, 5, 9} gains part 3
    // it becomes {0, 3, 5, 9}, and old glyph 5 moves from position 1 to 2.
    kept.assign(all.begin(), all.end());
  }

  // The kept glyphs' charstrings, written out, and the Font DICTs they use, renumbered.
  tq_vector<tq_vector<uint8_t>> outlines;
  // Old to new Font DICT number, -1 while unused. Numbers are given in order of first use: glyphs
  // in Font DICTs 4, 1, 4 get 0, 1, 0, and usedFds becomes {4, 1}.
  tq_vector<int32_t> newFd(privates.size(), -1);
  tq_vector<uint32_t> usedFds;
  tq_vector<uint8_t> fdSelect;
  for (uint16_t glyph : kept) {
    if (!charStrings.Element(data, length, glyph, start, size)) return none;
    const uint8_t fd = cidKeyed ? fdOfGlyph[glyph] : 0;
    // FDSelect may name a Font DICT that the FDArray does not have.
    if (fd >= privates.size()) return none;
    CCharstringExpander expander(data, length, privates[fd].subrs, global);
    outlines.emplace_back();
    if (!expander.Expand(data + start, size, outlines.back())) return none;
    if (newFd[fd] < 0) {
      newFd[fd] = static_cast<int32_t>(usedFds.size());
      usedFds.push_back(fd);
    }
    fdSelect.push_back(static_cast<uint8_t>(newFd[fd]));
  }

  // The strings the subset still names: its glyph names and the SIDs of the Top DICT and the
  // kept Font DICTs, renumbered in their old order.
  tq_map<uint32_t, uint32_t> newSid;
  // Picks the operators whose operands are string ids. Of ROS only the first two are; its third is
  // a plain number, hence the `v < 2` tests below.
  auto isSidEntry = [](uint32_t op) {
    return op <= 4 || op == 1200 || op == 1221 || op == 1222 || op == kROS || op == 1238;
  };
  // Pointers into `top` and `fontDicts`; neither may grow while this list is in use.
  tq_vector<tq_vector<DictEntry>*> sidDicts = {&top};
  for (uint32_t fd : usedFds) {
    if (cidKeyed) sidDicts.push_back(&fontDicts[fd]);
  }
  for (const auto* dict : sidDicts) {
    for (const DictEntry& entry : *dict) {
      if (!isSidEntry(entry.op)) continue;
      for (size_t v = 0; v < entry.values.size() && (entry.op != kROS || v < 2); ++v) {
        // SIDs below 391 are the standard strings every reader has. They are not in the String
        // INDEX and keep their numbers.
        if (entry.values[v] >= 391) newSid.emplace(static_cast<uint32_t>(entry.values[v]), 0);
      }
    }
  }
  if (!cidKeyed) {
    for (uint16_t glyph : kept) {
      if (ids[glyph] >= 391) newSid.emplace(ids[glyph], 0);
    }
  }
  tq_vector<tq_vector<uint8_t>> keptStrings;
  // The map runs in ascending SID order, so 395, 400 and 410 become 391, 392 and 393. The new
  // number is taken before the string is added, which makes it equal to the string's place in the
  // new INDEX plus 391.
  for (auto& [sid, renumbered] : newSid) {
    renumbered = static_cast<uint32_t>(391 + keptStrings.size());
    keptStrings.emplace_back();
    // A SID without a readable string leaves an empty one in its place, so that the numbers after
    // it still match.
    if (strings.Element(data, length, sid - 391, start, size))
      keptStrings.back().assign(data + start, data + start + size);
  }
  auto sidOf = [&](uint32_t sid) {
    const auto found = newSid.find(sid);
    return found == newSid.end() ? sid : found->second;
  };
  for (auto* dict : sidDicts) {
    for (DictEntry& entry : *dict) {
      // An entry with a real keeps its original bytes, since `values` holds only 0 for the real.
      if (!isSidEntry(entry.op) || entry.hasReal) continue;
      entry.operands.clear();
      for (size_t v = 0; v < entry.values.size(); ++v) {
        const bool sid = entry.op != kROS || v < 2;
        PutFixedInteger(entry.operands, static_cast<uint32_t>(sid ? sidOf(DictOffset(entry.values[v]))
                                                                  : DictOffset(entry.values[v])));
      }
    }
  }

  // Layout: header, Name INDEX, Top DICT INDEX, String INDEX, an empty Global Subr INDEX,
  // charset, FDSelect, CharStrings, FDArray, then the Private DICTs. Every offset is written in
  // five bytes, so the sizes are known before the offsets.
  tq_vector<tq_vector<uint8_t>> privateDicts;
  // Runs in usedFds order, so privateDicts[k] belongs to the new Font DICT k. Subrs is dropped
  // because no call is left and its offset would no longer be right.
  for (uint32_t fd : cidKeyed ? usedFds : tq_vector<uint32_t>{0})
    privateDicts.push_back(WriteDict(privates[fd].entries, {kSubrs}));
  // The dropped entries hold positions in the old program; makeTop adds them again with new ones.
  // Encoding is not added again, so the subset has the default, standard encoding.
  const tq_vector<uint8_t> topKept =
      WriteDict(top, {kCharset, kEncoding, kCharStrings, kPrivate, kFDArray, kFDSelect});
  auto makeTop = [&](uint32_t charsetAt, uint32_t charStringsAt, uint32_t fdArrayAt, uint32_t fdSelectAt,
                     uint32_t privateSize, uint32_t privateAt) {
    tq_vector<uint8_t> dict = topKept;
    PutFixedInteger(dict, charsetAt);
    PutOperator(dict, kCharset);
    PutFixedInteger(dict, charStringsAt);
    PutOperator(dict, kCharStrings);
    if (cidKeyed) {
      PutFixedInteger(dict, fdArrayAt);
      PutOperator(dict, kFDArray);
      PutFixedInteger(dict, fdSelectAt);
      PutOperator(dict, kFDSelect);
    } else {
      PutFixedInteger(dict, privateSize);
      PutFixedInteger(dict, privateAt);
      PutOperator(dict, kPrivate);
    }
    return dict;
  };
  // The size is taken with all offsets 0. It stays true for the real ones because PutFixedInteger
  // always writes five bytes.
  const uint32_t topSize = static_cast<uint32_t>(makeTop(0, 0, 0, 0, 0, 0).size());
  // Two five-byte integers, size and offset, and the one-byte operator: 5 + 5 + 1.
  const uint32_t fontDictBase = 11;  // the Private entry of each Font DICT
  tq_vector<tq_vector<uint8_t>> fontDictsKept;
  for (uint32_t fd : usedFds) {
    if (cidKeyed) fontDictsKept.push_back(WriteDict(fontDicts[fd], {kPrivate}));
  }
  const uint32_t headerSize = 4;
  const uint32_t namesSize = static_cast<uint32_t>(names.end - data[2]);
  const uint32_t stringsSize = IndexSize(keptStrings);
  // An item of the right length stands in for the Top DICT, as only its size matters for the INDEX
  // around it.
  const uint32_t topIndexSize = IndexSize({tq_vector<uint8_t>(topSize)});
  // The final 2 is the empty Global Subr INDEX, which is just its count.
  const uint32_t charsetAt = headerSize + namesSize + topIndexSize + stringsSize + 2;
  // Format 0: a format byte and two bytes for each glyph but the first, so four kept glyphs take 1
  // + 2 * 3 = 7 bytes.
  const uint32_t charsetSize = 1 + 2 * static_cast<uint32_t>(kept.size() - 1);
  const uint32_t fdSelectAt = charsetAt + charsetSize;
  const uint32_t fdSelectSize = cidKeyed ? 1 + static_cast<uint32_t>(kept.size()) : 0;
  const uint32_t charStringsAt = fdSelectAt + fdSelectSize;
  const uint32_t charStringsSize = IndexSize(outlines);
  const uint32_t fdArrayAt = charStringsAt + charStringsSize;
  tq_vector<uint32_t> privateAt;
  uint32_t fdArraySize = 0;
  if (cidKeyed) {
    tq_vector<tq_vector<uint8_t>> sized;
    // Each Font DICT is sized with its Private entry included, because that entry can raise the
    // INDEX's offset size.
    for (const auto& dict : fontDictsKept) sized.emplace_back(dict.size() + fontDictBase);
    fdArraySize = IndexSize(sized);
  }
  // Ends up just after the last Private DICT, which is the planned length of the whole program.
  uint32_t at = fdArrayAt + fdArraySize;
  for (const auto& dict : privateDicts) {
    privateAt.push_back(at);
    at += static_cast<uint32_t>(dict.size());
  }

  tq_vector<uint8_t> out = {1, 0, static_cast<uint8_t>(headerSize), 4};
  out.insert(out.end(), data + data[2], data + names.end);
  // For CID-keyed programs makeTop ignores the last two arguments; their Private DICTs are named
  // by the Font DICTs instead.
  PutIndex(out, {makeTop(charsetAt, charStringsAt, fdArrayAt, fdSelectAt,
                         static_cast<uint32_t>(privateDicts[0].size()), privateAt[0])});
  PutIndex(out, keptStrings);
  PutIndex(out, {});
  out.push_back(0);
  for (size_t k = 1; k < kept.size(); ++k) {
    // A CID-keyed subset's glyphs are their own CIDs: readers that take a CIDToGIDMap's glyph
    // for a CID of the program and those that take it for a glyph find the same one.
    const uint32_t id = cidKeyed ? static_cast<uint32_t>(k) : sidOf(ids[kept[k]]);
    out.push_back(static_cast<uint8_t>(id >> 8));
    out.push_back(static_cast<uint8_t>(id));
  }
  if (cidKeyed) {
    // FDSelect is written in format 0, one new Font DICT number per kept glyph.
    out.push_back(0);
    out.insert(out.end(), fdSelect.begin(), fdSelect.end());
  }
  PutIndex(out, outlines);
  if (cidKeyed) {
    tq_vector<tq_vector<uint8_t>> dicts;
    for (size_t k = 0; k < fontDictsKept.size(); ++k) {
      tq_vector<uint8_t> dict = fontDictsKept[k];
      PutFixedInteger(dict, static_cast<uint32_t>(privateDicts[k].size()));
      PutFixedInteger(dict, privateAt[k]);
      PutOperator(dict, kPrivate);
      dicts.push_back(std::move(dict));
    }
    PutIndex(out, dicts);
  }
  for (const auto& dict : privateDicts) out.insert(out.end(), dict.begin(), dict.end());
  // If the length differs from the plan, some section was not where its offset says, so nothing is
  // returned.
  if (out.size() != at) return none;
  return out;
}

namespace {

// Charstrings and DICTs number the same operations differently: blend is 16 in a charstring but 23
// in a DICT, where 16 is Encoding.
constexpr uint32_t kVSIndex = 15, kBlend = 16, kDictVSIndex = 22, kDictBlend = 23, kVStore = 24;
constexpr uint32_t kFontMatrix = 1207, kCIDCount = 1234;
// The operand stack of CFF2 charstrings and DICTs holds at most this many values.
constexpr size_t kMaxCFF2Stack = 513;

// Reads a big-endian number of up to four bytes; the caller has checked that they lie inside the
// data.
uint32_t BE(const uint8_t* p, uint32_t size) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < size; ++i) v = v << 8 | p[i];
  return v;
}

// A number of a charstring or DICT: the short forms for integers, 16.16 fixed (charstrings) or a
// real (DICTs) for the rest.
void PutNumber(tq_vector<uint8_t>& out, double value, bool charstring) {
  const double rounded = std::round(value);
  // The tolerance is half a step of 16.16 fixed point, so a value that would round to a whole
  // number there takes the shorter integer form.
  if (std::fabs(value - rounded) < 1.0 / 131072 && std::fabs(rounded) <= 32767) {
    const int32_t v = static_cast<int32_t>(rounded);
    if (v >= -107 && v <= 107) {
      out.push_back(static_cast<uint8_t>(v + 139));
    } else if (v >= 108 && v <= 1131) {
      // The reverse of the two-byte reading: 300 gives 247 and 192, as 192 + 108 is 300; -300
      // gives 251 and 192.
      out.push_back(static_cast<uint8_t>((v - 108) / 256 + 247));
      out.push_back(static_cast<uint8_t>((v - 108) % 256));
    } else if (v <= -108 && v >= -1131) {
      out.push_back(static_cast<uint8_t>((-v - 108) / 256 + 251));
      out.push_back(static_cast<uint8_t>((-v - 108) % 256));
    } else {
      out.push_back(28);
      out.push_back(static_cast<uint8_t>(v >> 8));
      out.push_back(static_cast<uint8_t>(v));
    }
    return;
  }
  if (charstring) {
    // Clamped to what 16.16 can hold before the conversion to a 32-bit integer. 0.5 becomes 32768,
    // written as 255 00 00 80 00.
    const double clamped = std::clamp(value, -32768.0, 32767.99998);
    const uint32_t fixed = static_cast<uint32_t>(static_cast<int32_t>(std::lround(clamped * 65536)));
    out.push_back(255);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(fixed >> shift));
    return;
  }
  char text[32];
  // Only DICT numbers get here: fractions, and whole numbers beyond 32767. 0.0375 becomes the
  // nibbles 0 A 0 3 7 5 F F, that is 30 0A 03 75 FF.
  const int n = std::snprintf(text, sizeof(text), "%.8g", value);
  tq_vector<uint8_t> nibbles;
  for (int i = 0; i < n; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      nibbles.push_back(static_cast<uint8_t>(c - '0'));
    } else if (c == '.') {
      nibbles.push_back(0x0A);
    } else if (c == '-') {
      // A minus in the exponent shares one nibble with the `e`, so the 0x0B just pushed is
      // replaced: 1e-05 becomes 1 C 0 5. Elsewhere the minus is the sign of the number.
      if (i > 0 && text[i - 1] == 'e')
        nibbles.back() = 0x0C;
      else
        nibbles.push_back(0x0E);
    } else if (c == 'e') {
      nibbles.push_back(0x0B);
    }
    // '+' of an exponent has no nibble: 0x0B stands for it.
  }
  nibbles.push_back(0x0F);
  // Nibbles are written in pairs, so an odd count gets a second end nibble.
  if (nibbles.size() % 2) nibbles.push_back(0x0F);
  out.push_back(30);
  for (size_t i = 0; i < nibbles.size(); i += 2)
    out.push_back(static_cast<uint8_t>(nibbles[i] << 4 | nibbles[i + 1]));
}

// The region scalars of each ItemVariationData of a CFF2 VariationStore at the normalized
// coordinates `coords` (F2Dot14, one per axis; missing axes are at their default).
class CVariationScalars {
 public:
  CVariationScalars(const uint8_t* data, uint32_t length, uint32_t offset, const tq_vector<int16_t>& coords) {
    // The store is led by its length; offsets inside it count from the ItemVariationStore.
    const uint64_t base = uint64_t{offset} + 2;
    // An offset of 0 means that the font has no store; no scalars are set then.
    if (offset == 0 || base + 8 > length || BE(data + base, 2) != 1) return;
    const uint64_t regions = base + BE(data + base + 2, 4);
    const uint32_t dataCount = BE(data + base + 6, 2);
    if (regions + 4 > length || base + 8 + uint64_t{dataCount} * 4 > length) return;
    const uint32_t axes = BE(data + regions, 2), regionCount = BE(data + regions + 2, 2);
    if (regions + 4 + uint64_t{regionCount} * axes * 6 > length) return;
    // A region's scalar is the product of its axes' scalars, so it starts at 1, and one axis with
    // scalar 0 switches the whole region off.
    tq_vector<double> regionScalars(regionCount, 1);
    for (uint32_t r = 0; r < regionCount; ++r) {
      for (uint32_t a = 0; a < axes; ++a) {
        const uint8_t* p = data + regions + 4 + (uint64_t{r} * axes + a) * 6;
        // Each axis of a region takes six bytes: start, peak and end in F2Dot14, where 16384 is
        // 1.0 and 8192 is 0.5.
        const double start = static_cast<int16_t>(BE(p, 2)) / 16384.0,
                     peak = static_cast<int16_t>(BE(p + 2, 2)) / 16384.0,
                     end = static_cast<int16_t>(BE(p + 4, 2)) / 16384.0;
        const double coordinate = a < coords.size() ? coords[a] / 16384.0 : 0;
        regionScalars[r] *= CTrueTypeFont::RegionScalar(start, peak, end, coordinate);
      }
    }
    for (uint32_t i = 0; i < dataCount; ++i) {
      const uint64_t at = base + BE(data + base + 8 + i * 4, 4);
      // Added before the checks, so that position i in m_scalars stays the vsindex i even when
      // that entry's data cannot be read.
      m_scalars.emplace_back();
      if (at + 6 > length) continue;
      const uint32_t count = BE(data + at + 4, 2);
      if (at + 6 + uint64_t{count} * 2 > length) continue;
      for (uint32_t k = 0; k < count; ++k) {
        const uint32_t region = BE(data + at + 6 + k * 2, 2);
        // A region number the store does not define gets scalar 0 and adds nothing.
        m_scalars.back().push_back(region < regionCount ? regionScalars[region] : 0);
      }
    }
  }

  // Replaces the operands of a blend on top of `stack` by their values at the instance; false
  // when the stack does not hold them.
  bool Blend(tq_vector<double>& stack, uint32_t vsindex) const {
    if (stack.empty()) return false;
    // The top of the stack is n. Below it lie n default values and then, for each value, one delta
    // per region. With scalars 0.5 and 0.25, the stack 100 50 10 20 4 8 2 becomes 100 + 5 + 5 =
    // 110 and 50 + 2 + 2 = 54.
    const double n = stack.back();
    stack.pop_back();
    const size_t regions = vsindex < m_scalars.size() ? m_scalars[vsindex].size() : 0;
    // Compared as doubles before the cast, so a huge n cannot wrap into a small one; the negated
    // test refuses NaN too.
    if (!(n >= 0) || n * (regions + 1) > stack.size()) return false;
    const size_t values = static_cast<size_t>(n);
    const size_t first = stack.size() - values * (regions + 1);
    for (size_t i = 0; i < values; ++i) {
      double value = stack[first + i];
      for (size_t r = 0; r < regions; ++r)
        value += stack[first + values + i * regions + r] * m_scalars[vsindex][r];
      stack[first + i] = value;
    }
    // The results already stand where the defaults were, so cutting the deltas off leaves them on
    // top for the next operator.
    stack.resize(first + values);
    return true;
  }

 private:
  tq_vector<tq_vector<double>> m_scalars;
};

// A CFF2 charstring as a Type 2 one at an instance: subroutine calls written out, blends
// resolved, vsindex dropped and an endchar at the end.
class CCFF2CharstringWriter {
 public:
  CCFF2CharstringWriter(const uint8_t* data, uint32_t length, const CFFIndex& local, const CFFIndex& global,
                        const CVariationScalars& scalars, uint32_t vsindex)
      : m_data(data),
        m_length(length),
        m_local(local),
        m_global(global),
        m_scalars(scalars),
        m_vsindex(vsindex) {}

  // Use one writer per glyph: the stem count and the vsindex are not reset here. The output ends
  // with the only endchar, because CFF2 charstrings just stop where Type 2 ones need an operator.
  bool Write(const uint8_t* p, uint32_t size, tq_vector<uint8_t>& out) {
    if (!Run(p, size, 0, out)) return false;
    // Values left without an operator do not draw.
    out.push_back(static_cast<uint8_t>(kEndChar));
    return out.size() <= kMaxCharstring;
  }

 private:
  // Writes the pending operands from the bottom up. Numbers wait on the stack until a drawing or
  // hint operator comes, since a blend or a call may still consume them.
  void Flush(tq_vector<uint8_t>& out) {
    for (double value : m_stack) PutNumber(out, value, true);
    m_stack.clear();
  }

  // The stack is a member, so operands pass freely into and out of subroutines. Unlike
  // CCharstringExpander this works on values, so a call's index may itself come from a blend or
  // from another subroutine.
  bool Run(const uint8_t* p, uint32_t size, int depth, tq_vector<uint8_t>& out) {
    uint32_t i = 0;
    while (i < size) {
      if (out.size() > kMaxCharstring || m_stack.size() > kMaxCFF2Stack) return false;
      const uint8_t b = p[i];
      if (b == 28 || b == 255) {
        const uint32_t need = b == 28 ? 3 : 5;
        if (i + need > size) return false;
        m_stack.push_back(b == 28 ? static_cast<int16_t>(BE(p + i + 1, 2))
                                  : static_cast<int32_t>(BE(p + i + 1, 4)) / 65536.0);
        i += need;
        continue;
      }
      if (b >= 32 && b <= 246) {
        m_stack.push_back(b - 139);
        ++i;
        continue;
      }
      if (b >= 247) {
        if (i + 2 > size) return false;
        m_stack.push_back(b <= 250 ? (b - 247) * 256 + p[i + 1] + 108 : -(b - 251) * 256 - p[i + 1] - 108);
        i += 2;
        continue;
      }
      uint32_t op = b, opLength = 1;
      if (b == 12) {
        if (i + 1 >= size) return false;
        op = 1200 + p[i + 1];
        opLength = 2;
      }
      // Moved past the operator first, so that the mask cases below find their mask bytes at `i`.
      i += opLength;
      switch (op) {
        case kCallSubr:
        case kCallGSubr: {
          if (m_stack.empty() || depth >= kMaxCallDepth) return false;
          const CFFIndex& subrs = op == kCallSubr ? m_local : m_global;
          const int64_t bias = subrs.count < 1240 ? 107 : subrs.count < 33900 ? 1131 : 32768;
          // The clamp keeps the conversion from double in range; an index cut this way lies beyond
          // what an INDEX with its bias can reach only if the operand itself was far outside it.
          const int64_t index = static_cast<int64_t>(std::clamp(m_stack.back(), -65536.0, 65536.0)) + bias;
          m_stack.pop_back();
          uint32_t start = 0, subrSize = 0;
          if (index < 0 || !subrs.Element(m_data, m_length, static_cast<uint32_t>(index), start, subrSize))
            return false;
          if (!Run(m_data + start, subrSize, depth + 1, out)) return false;
          break;
        }
        case kReturn:
          if (depth > 0) return true;
          break;
        case kEndChar:
          return true;
        case kVSIndex:
          if (m_stack.empty()) return false;
          // Takes the place of the Private DICT's vsindex for the rest of this glyph, subroutines
          // included.
          m_vsindex = static_cast<uint32_t>(std::clamp(m_stack.back(), 0.0, 65535.0));
          m_stack.pop_back();
          break;
        case kBlend:
          if (!m_scalars.Blend(m_stack, m_vsindex)) return false;
          break;
        case kHintMask:
        case kCntrMask: {
          // Operands still waiting at the first mask are vertical stems without an operator of
          // their own. They are counted before Flush empties the stack, as the number of mask
          // bytes depends on them.
          m_stems += static_cast<uint32_t>(m_stack.size() / 2);
          Flush(out);
          PutOperator(out, op);
          const uint32_t bytes = (m_stems + 7) / 8;
          if (i + bytes > size) return false;
          out.insert(out.end(), p + i, p + i + bytes);
          i += bytes;
          break;
        }
        default:
          if (op == kHStem || op == kVStem || op == kHStemHM || op == kVStemHM)
            m_stems += static_cast<uint32_t>(m_stack.size() / 2);
          Flush(out);
          PutOperator(out, op);
          break;
      }
    }
    return true;
  }

  const uint8_t* m_data;
  uint32_t m_length;
  const CFFIndex& m_local;
  const CFFIndex& m_global;
  const CVariationScalars& m_scalars;
  uint32_t m_vsindex;
  tq_vector<double> m_stack;
  uint32_t m_stems = 0;
};

// A CFF2 DICT, blends resolved: every entry as written, or, where a blend or vsindex stands
// among its operands, with the values at the instance. `vsindex` is the Private DICT's.
bool ParseCFF2Dict(const uint8_t* p, uint32_t size, const CVariationScalars& scalars,
                   tq_vector<DictEntry>& entries, uint32_t& vsindex) {
  // ParseDict returns a blend as an entry of its own, so the operands of one real operator may be
  // spread over several raw entries. The stack joins them: 80 12 1 blend, then an operator, gives
  // that operator 86 when the only region's scalar is 0.5.
  tq_vector<DictEntry> raw;
  if (!ParseDict(p, size, raw)) return false;
  tq_vector<double> stack;
  bool blended = false, hasReal = false;
  for (DictEntry& entry : raw) {
    hasReal = hasReal || entry.hasReal;
    stack.insert(stack.end(), entry.values.begin(), entry.values.end());
    if (stack.size() > kMaxCFF2Stack) return false;
    if (entry.op == kDictVSIndex) {
      // Also handed back to the caller, which uses it as the starting vsindex of the charstrings
      // under this Private DICT.
      if (!stack.empty()) vsindex = static_cast<uint32_t>(std::clamp(stack.back(), 0.0, 65535.0));
      stack.clear();
      continue;
    }
    if (entry.op == kDictBlend) {
      if (!scalars.Blend(stack, vsindex)) return false;
      blended = true;
      continue;
    }
    DictEntry out;
    out.op = entry.op;
    if (!blended) {
      // Without a blend the original bytes are moved over, which keeps reals exact although
      // `values` has only 0 for them.
      out.operands = std::move(entry.operands);
      out.values = std::move(entry.values);
    } else if (!hasReal) {
      for (double value : stack) PutNumber(out.operands, value, false);
      out.values = stack;
    } else {
      // A real among blended operands is not read here: the entry (a hint value) is left out.
      out.op = 0xFFFF;
    }
    if (out.op != 0xFFFF) entries.push_back(std::move(out));
    // Cleared only after a real operator; a blend skips this through `continue`, so its results
    // remain as operands for what follows.
    stack.clear();
    blended = hasReal = false;
  }
  return true;
}

}  // namespace

// Returns a CFF program with the same glyph count and order at the position `coords`, or an empty
// vector when a needed part cannot be read. `glyphNames` may be null; its names are used only when
// there is one for each glyph and a single Font DICT.
tq_vector<uint8_t> InstanceCFF2(const uint8_t* data, uint32_t length, const tq_vector<int16_t>& coords,
                                const AString& fontName, const tq_vector<AString>* glyphNames) {
  tq_vector<uint8_t> none;
  if (!data || length < 5 || data[0] != 2) return none;
  // A CFF2 program has no Name, Top DICT or String INDEX: the header gives the Top DICT's length,
  // the DICT follows the header directly, and the global subroutines follow the DICT.
  const uint32_t headerSize = data[2], topSize = BE(data + 3, 2);
  if (uint64_t{headerSize} + topSize > length) return none;
  tq_vector<DictEntry> top;
  if (!ParseDict(data + headerSize, topSize, top)) return none;
  const CFFIndex global = CFFIndex::Read(data, length, uint64_t{headerSize} + topSize, true);
  const DictEntry* charStringsEntry = FindEntry(top, kCharStrings);
  const DictEntry* fdArrayEntry = FindEntry(top, kFDArray);
  if (!global.valid || !charStringsEntry || charStringsEntry->values.empty() || !fdArrayEntry ||
      fdArrayEntry->values.empty())
    return none;
  const CFFIndex charStrings = CFFIndex::Read(data, length, DictOffset(charStringsEntry->values[0]), true);
  const CFFIndex fdArray = CFFIndex::Read(data, length, DictOffset(fdArrayEntry->values[0]), true);
  // CFF2 counts take four bytes, but the INDEX written here has a two-byte count, so more glyphs
  // are refused.
  if (!charStrings.valid || charStrings.count == 0 || charStrings.count > 65535 || !fdArray.valid ||
      fdArray.count == 0 || fdArray.count > 256)
    return none;
  const uint32_t glyphs = charStrings.count;
  const DictEntry* vstoreEntry = FindEntry(top, kVStore);
  const CVariationScalars scalars(
      data, length, vstoreEntry && !vstoreEntry->values.empty() ? DictOffset(vstoreEntry->values[0]) : 0,
      coords);

  // The Font DICTs with their Private DICTs at the instance.
  tq_vector<tq_vector<DictEntry>> fontDicts(fdArray.count);
  tq_vector<tq_vector<DictEntry>> privateDicts(fdArray.count);
  tq_vector<CFFIndex> subrs(fdArray.count);
  tq_vector<uint32_t> vsindexes(fdArray.count, 0);
  for (uint32_t fd = 0; fd < fdArray.count; ++fd) {
    uint32_t start = 0, size = 0;
    if (!fdArray.Element(data, length, fd, start, size) || !ParseDict(data + start, size, fontDicts[fd]))
      return none;
    const DictEntry* privateEntry = FindEntry(fontDicts[fd], kPrivate);
    if (!privateEntry || privateEntry->values.size() < 2) return none;
    const double privateSize = privateEntry->values[0], privateAt = privateEntry->values[1];
    if (privateSize < 0 || privateAt < 0 || privateAt + privateSize > length) return none;
    // Blends are resolved while reading, so the entries kept are already those of the instance.
    // The vsindex found goes to the writers of this Font DICT's glyphs.
    if (!ParseCFF2Dict(data + static_cast<uint32_t>(privateAt), static_cast<uint32_t>(privateSize), scalars,
                       privateDicts[fd], vsindexes[fd]))
      return none;
    if (const DictEntry* entry = FindEntry(privateDicts[fd], kSubrs); entry && !entry->values.empty()) {
      if (entry->values[0] > 0 && privateAt + entry->values[0] < length)
        subrs[fd] = CFFIndex::Read(data, length, static_cast<uint64_t>(privateAt + entry->values[0]), true);
    }
  }
  // FDSelect may be absent; all glyphs then belong to Font DICT 0.
  tq_vector<uint8_t> fdOfGlyph(glyphs, 0);
  if (const DictEntry* fdSelectEntry = FindEntry(top, kFDSelect);
      fdSelectEntry && !fdSelectEntry->values.empty()) {
    const uint32_t at = DictOffset(fdSelectEntry->values[0]);
    if (at < length && data[at] == 4) {
      // Format 4: four-byte range count and glyph ids, two-byte Font DICT numbers.
      if (uint64_t{at} + 5 > length) return none;
      const uint32_t ranges = BE(data + at + 1, 4);
      if (uint64_t{at} + 5 + uint64_t{ranges} * 6 + 4 > length) return none;
      for (uint32_t r = 0; r < ranges; ++r) {
        const uint8_t* range = data + at + 5 + uint64_t{r} * 6;
        // Ranges are six bytes long, so `next` at byte 6 is the start of the following range or,
        // for the last one, the closing glyph number that the length check above allowed four
        // bytes for.
        const uint32_t first = BE(range, 4), fd = BE(range + 4, 2), next = BE(range + 6, 4);
        for (uint32_t g = first; g < next && g < glyphs; ++g)
          fdOfGlyph[g] = static_cast<uint8_t>(std::min(fd, 255u));
      }
    } else if (!ReadFDSelect(data, length, at, glyphs, fdOfGlyph)) {
      return none;
    }
  }

  tq_vector<tq_vector<uint8_t>> outlines(glyphs);
  for (uint32_t glyph = 0; glyph < glyphs; ++glyph) {
    uint32_t start = 0, size = 0;
    const uint8_t fd = fdOfGlyph[glyph];
    if (fd >= fdArray.count || !charStrings.Element(data, length, glyph, start, size)) return none;
    CCFF2CharstringWriter writer(data, length, subrs[fd], global, scalars, vsindexes[fd]);
    // One glyph that cannot be converted fails the whole program, as leaving it out would shift
    // the numbers of those after it.
    if (!writer.Write(data + start, size, outlines[glyph])) return none;
  }

  // A CFF program: name-keyed, its glyphs named as given, where one Font DICT serves every glyph
  // and names are given, else CID-keyed, each glyph its own CID. Layout: header, Name INDEX, Top
  // DICT INDEX, String INDEX, an empty Global Subr INDEX, charset, FDSelect (CID-keyed),
  // CharStrings, FDArray (CID-keyed), then the Private DICTs; offsets in five bytes, laid out
  // before they are written.
  const bool nameKeyed = glyphNames && glyphNames->size() == glyphs && fdArray.count == 1;
  tq_vector<tq_vector<uint8_t>> privates;
  for (const auto& entries : privateDicts)
    privates.push_back(WriteDict(entries, {kSubrs, kDictVSIndex, kVStore}));
  tq_vector<tq_vector<uint8_t>> strings;
  tq_vector<uint8_t> charset = {0};
  tq_vector<uint8_t> fdSelect;
  if (nameKeyed) {
    tq_map<AString, uint32_t, std::less<>> sids;
    // Starts with the 391 standard strings, so a glyph name found among them uses its fixed SID
    // and adds no string.
    for (uint32_t sid = 0; sid < 391; ++sid) sids.emplace(CFFStandardStrings[sid], sid);
    for (uint32_t glyph = 1; glyph < glyphs; ++glyph) {
      const AString& name = (*glyphNames)[glyph];
      auto found = sids.find(name);
      if (found == sids.end()) {
        // The first name outside the standard ones gets SID 391, the next 392. The number is
        // worked out before the string is added, and a repeated name finds its earlier SID.
        found = sids.emplace(name, static_cast<uint32_t>(391 + strings.size())).first;
        strings.emplace_back(name.begin(), name.end());
      }
      charset.push_back(static_cast<uint8_t>(found->second >> 8));
      charset.push_back(static_cast<uint8_t>(found->second));
    }
  } else {
    // The order matters: these become SIDs 391 and 392, which makeTop writes as the first two
    // operands of ROS.
    strings = {{'A', 'd', 'o', 'b', 'e'}, {'I', 'd', 'e', 'n', 't', 'i', 't', 'y'}};
    if (glyphs > 1)
      charset = {2, 0, 1, static_cast<uint8_t>((glyphs - 2) >> 8), static_cast<uint8_t>(glyphs - 2)};
    // Format 3 with a range count of 0, filled in at bytes 1 and 2 once the ranges are known.
    fdSelect = {3, 0, 0};
    uint32_t ranges = 0;
    for (uint32_t glyph = 0; glyph < glyphs; ++glyph) {
      // A range starts only where the Font DICT changes. Font DICTs 0 0 1 1 1 give the ranges (0,
      // 0) and (2, 1), then the closing glyph number 5.
      if (glyph > 0 && fdOfGlyph[glyph] == fdOfGlyph[glyph - 1]) continue;
      fdSelect.push_back(static_cast<uint8_t>(glyph >> 8));
      fdSelect.push_back(static_cast<uint8_t>(glyph));
      fdSelect.push_back(fdOfGlyph[glyph]);
      ++ranges;
    }
    fdSelect[1] = static_cast<uint8_t>(ranges >> 8);
    fdSelect[2] = static_cast<uint8_t>(ranges);
    fdSelect.push_back(static_cast<uint8_t>(glyphs >> 8));
    fdSelect.push_back(static_cast<uint8_t>(glyphs));
  }

  auto makeTop = [&](uint32_t charsetAt, uint32_t fdSelectAt, uint32_t charStringsAt, uint32_t fdArrayAt) {
    tq_vector<uint8_t> dict;
    // ROS has to be the first operator: it is what marks a program as CID-keyed.
    if (!nameKeyed) {
      PutNumber(dict, 391, false);
      PutNumber(dict, 392, false);
      PutNumber(dict, 0, false);
      PutOperator(dict, kROS);
    }
    if (const DictEntry* matrix = FindEntry(top, kFontMatrix)) {
      // The raw operand bytes are copied because the matrix is normally made of reals, which
      // `values` does not hold. Without the entry the default matrix applies.
      dict.insert(dict.end(), matrix->operands.begin(), matrix->operands.end());
      PutOperator(dict, kFontMatrix);
    }
    PutFixedInteger(dict, charsetAt);
    PutOperator(dict, kCharset);
    PutFixedInteger(dict, charStringsAt);
    PutOperator(dict, kCharStrings);
    if (nameKeyed) {
      // The Private DICT follows the CharStrings.
      PutFixedInteger(dict, static_cast<uint32_t>(privates[0].size()));
      // Name-keyed programs have no FDArray, so this position right after the CharStrings is that
      // of the Private DICT.
      PutFixedInteger(dict, fdArrayAt);
      PutOperator(dict, kPrivate);
    } else {
      // The length of this number depends on the glyph count alone, not on any offset, so both
      // calls of makeTop give the same size.
      PutNumber(dict, glyphs, false);
      PutOperator(dict, kCIDCount);
      PutFixedInteger(dict, fdSelectAt);
      PutOperator(dict, kFDSelect);
      PutFixedInteger(dict, fdArrayAt);
      PutOperator(dict, kFDArray);
    }
    return dict;
  };
  const AString name = fontName.empty() ? AString("Instance") : fontName;
  const tq_vector<tq_vector<uint8_t>> nameIndex = {tq_vector<uint8_t>(name.begin(), name.end())};
  const uint32_t topLength = static_cast<uint32_t>(makeTop(0, 0, 0, 0).size());
  const uint32_t charsetAt =
      4 + IndexSize(nameIndex) + IndexSize({tq_vector<uint8_t>(topLength)}) + IndexSize(strings) + 2;
  const uint32_t fdSelectAt = charsetAt + static_cast<uint32_t>(charset.size());
  // For a name-keyed program fdSelect is empty, and the CharStrings then follow the charset
  // directly.
  const uint32_t charStringsAt = fdSelectAt + static_cast<uint32_t>(fdSelect.size());
  const uint32_t fdArrayAt = charStringsAt + IndexSize(outlines);
  tq_vector<tq_vector<uint8_t>> fonts;
  uint32_t at = fdArrayAt;
  if (!nameKeyed) {
    // Each Font DICT consists of its Private entry alone, which is 11 bytes: two five-byte
    // integers and the operator.
    at += IndexSize(tq_vector<tq_vector<uint8_t>>(fdArray.count, tq_vector<uint8_t>(11)));
    for (uint32_t fd = 0; fd < fdArray.count; ++fd) {
      tq_vector<uint8_t> dict;
      PutFixedInteger(dict, static_cast<uint32_t>(privates[fd].size()));
      // `at` has already passed the FDArray and moves on by one Private DICT per turn, matching
      // the order in which they are appended at the end.
      PutFixedInteger(dict, at);
      PutOperator(dict, kPrivate);
      fonts.push_back(std::move(dict));
      at += static_cast<uint32_t>(privates[fd].size());
    }
  } else {
    at += static_cast<uint32_t>(privates[0].size());
  }

  tq_vector<uint8_t> out = {1, 0, 4, 4};
  PutIndex(out, nameIndex);
  PutIndex(out, {makeTop(charsetAt, fdSelectAt, charStringsAt, fdArrayAt)});
  PutIndex(out, strings);
  PutIndex(out, {});
  out.insert(out.end(), charset.begin(), charset.end());
  out.insert(out.end(), fdSelect.begin(), fdSelect.end());
  PutIndex(out, outlines);
  if (!nameKeyed) PutIndex(out, fonts);
  for (const auto& dict : privates) out.insert(out.end(), dict.begin(), dict.end());
  // As in SubsetCFF, a length that differs from the plan means wrong offsets, and the program is
  // dropped.
  if (out.size() != at) return none;
  return out;
}

}  // namespace TQ
