#include "engine/fonts/programs/cff_subset.h"

#include <algorithm>

#include "engine/fonts/programs/cff_font.h"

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

struct DictEntry {
  uint32_t op = 0;
  tq_vector<uint8_t> operands;  // as written
  tq_vector<double> values;     // the integer operands; reals count as 0
};

// The entries of a DICT; false when it ends inside an operand.
bool ParseDict(const uint8_t* p, uint32_t size, tq_vector<DictEntry>& entries) {
  DictEntry entry;
  uint32_t i = 0;
  while (i < size) {
    const uint8_t b = p[i];
    const uint32_t start = i;
    double value = 0;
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
      ++i;
      while (i < size && (p[i] & 0x0F) != 0x0F && (p[i] & 0xF0) != 0xF0) ++i;
      if (i >= size) return false;
      ++i;
    } else if (b >= 32 && b <= 246) {
      value = b - 139;
      ++i;
    } else if (b >= 247 && b <= 254) {
      if (i + 2 > size) return false;
      value = b <= 250 ? (b - 247) * 256 + p[i + 1] + 108 : -(b - 251) * 256 - p[i + 1] - 108;
      i += 2;
    } else {
      entry.op = b;
      ++i;
      if (b == 12) {
        if (i >= size) return false;
        entry.op = 1200 + p[i++];
      }
      entries.push_back(std::move(entry));
      entry = DictEntry();
      continue;
    }
    entry.operands.insert(entry.operands.end(), p + start, p + i);
    entry.values.push_back(value);
  }
  return true;
}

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
  out.push_back(29);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The entries except the operators in `dropped`.
tq_vector<uint8_t> WriteDict(const tq_vector<DictEntry>& entries, std::initializer_list<uint32_t> dropped) {
  tq_vector<uint8_t> out;
  for (const DictEntry& entry : entries) {
    if (std::find(dropped.begin(), dropped.end(), entry.op) != dropped.end()) continue;
    out.insert(out.end(), entry.operands.begin(), entry.operands.end());
    PutOperator(out, entry.op);
  }
  return out;
}

const DictEntry* FindEntry(const tq_vector<DictEntry>& entries, uint32_t op) {
  for (const DictEntry& entry : entries) {
    if (entry.op == op) return &entry;
  }
  return nullptr;
}

uint32_t IndexSize(const tq_vector<tq_vector<uint8_t>>& items) {
  if (items.empty()) return 2;
  uint64_t data = 0;
  for (const auto& item : items) data += item.size();
  const uint32_t offSize = data + 1 < 0x100 ? 1 : data + 1 < 0x10000 ? 2 : data + 1 < 0x1000000 ? 3 : 4;
  return static_cast<uint32_t>(3 + (items.size() + 1) * offSize + data);
}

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

  bool Expand(const uint8_t* p, uint32_t size, tq_vector<uint8_t>& out) {
    m_stems = 0;
    m_stack = 0;
    m_ended = false;
    m_lastNumber = -1;
    return Run(p, size, 0, out);
  }

 private:
  static int32_t Bias(const CFFIndex& subrs) {
    return subrs.count < 1240 ? 107 : subrs.count < 33900 ? 1131 : 32768;
  }

  bool Run(const uint8_t* p, uint32_t size, int depth, tq_vector<uint8_t>& out) {
    uint32_t i = 0;
    while (i < size && !m_ended) {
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
        value = static_cast<int16_t>(p[i + 1] << 8 | p[i + 2]);
      }
      if (length) {
        // A fixed-point number is no subroutine index.
        m_lastNumber = b == 255 ? -1 : static_cast<int64_t>(out.size());
        m_lastValue = value;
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
        if (m_stack == 0 || m_lastNumber < 0 || depth >= kMaxCallDepth) return false;
        const CFFIndex& subrs = op == kCallSubr ? m_local : m_global;
        const int64_t index = int64_t{m_lastValue} + Bias(subrs);
        uint32_t start = 0, subrSize = 0;
        if (index < 0 || !subrs.Element(m_data, m_length, static_cast<uint32_t>(index), start, subrSize)) return false;
        out.resize(static_cast<size_t>(m_lastNumber));
        --m_stack;
        m_lastNumber = -1;
        if (!Run(m_data + start, subrSize, depth + 1, out)) return false;
        i += 1;
        continue;
      }
      m_lastNumber = -1;
      if (op == kReturn) {
        if (depth > 0) return true;
        i += 1;
        continue;
      }
      if (op == kHStem || op == kVStem || op == kHStemHM || op == kVStemHM) m_stems += m_stack / 2;
      out.insert(out.end(), p + i, p + i + opLength);
      i += opLength;
      if (op == kHintMask || op == kCntrMask) {
        // Operands left before the first mask are the last vertical stems.
        m_stems += m_stack / 2;
        const uint32_t bytes = (m_stems + 7) / 8;
        if (i + bytes > size) return false;
        out.insert(out.end(), p + i, p + i + bytes);
        i += bytes;
      }
      m_stack = 0;
      if (op == kEndChar) m_ended = true;
    }
    return true;
  }

  const uint8_t* m_data;
  uint32_t m_length;
  const CFFIndex& m_local;
  const CFFIndex& m_global;
  uint32_t m_stems = 0;
  uint32_t m_stack = 0;
  bool m_ended = false;
  int64_t m_lastNumber = -1;  // where the last number starts in the output, if it is last
  int32_t m_lastValue = 0;
};

// A Private DICT and the local subroutines it names.
struct PrivatePart {
  tq_vector<DictEntry> entries;
  CFFIndex subrs;
};

bool ReadPrivate(const uint8_t* data, uint32_t length, const tq_vector<DictEntry>& owner, PrivatePart& part) {
  const DictEntry* entry = FindEntry(owner, kPrivate);
  if (!entry || entry->values.size() < 2) return false;
  const double size = entry->values[0], offset = entry->values[1];
  if (size < 0 || offset < 0 || offset + size > length) return false;
  const uint32_t at = static_cast<uint32_t>(offset);
  if (!ParseDict(data + at, static_cast<uint32_t>(size), part.entries)) return false;
  if (const DictEntry* subrs = FindEntry(part.entries, kSubrs); subrs && !subrs->values.empty()) {
    const double position = offset + subrs->values[0];
    if (subrs->values[0] > 0 && position < length) part.subrs = CFFIndex::Read(data, length, static_cast<uint64_t>(position));
  }
  return true;
}

// The SID (name-keyed) or CID of each glyph; false when the charset cannot be read.
bool ReadCharset(const uint8_t* data, uint32_t length, uint32_t offset, uint32_t glyphs, tq_vector<uint16_t>& ids) {
  ids.assign(glyphs, 0);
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
      for (uint32_t k = 0; k <= left && glyph < glyphs; ++k) ids[glyph++] = static_cast<uint16_t>(first + k);
      pos += record;
    } else {
      return false;
    }
  }
  return true;
}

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
  if (uint64_t{offset} + 3 + uint64_t{ranges} * 3 + 2 > length) return false;
  for (uint32_t r = 0; r < ranges; ++r) {
    const uint8_t* range = data + offset + 3 + r * 3;
    const uint32_t first = range[0] << 8 | range[1];
    const uint32_t next = range[3] << 8 | range[4];
    for (uint32_t g = first; g < next && g < glyphs; ++g) fds[g] = range[2];
  }
  return true;
}

}  // namespace

tq_vector<uint8_t> SubsetCFF(const uint8_t* data, uint32_t length, const tq_vector<uint16_t>& kept) {
  tq_vector<uint8_t> none;
  if (!data || length < 4 || data[0] != 1 || kept.empty() || kept[0] != 0) return none;
  const CFFIndex names = CFFIndex::Read(data, length, data[2]);
  if (!names.valid || names.count == 0) return none;
  const CFFIndex tops = CFFIndex::Read(data, length, names.end);
  const CFFIndex strings = tops.valid ? CFFIndex::Read(data, length, tops.end) : CFFIndex();
  const CFFIndex global = strings.valid ? CFFIndex::Read(data, length, strings.end) : CFFIndex();
  uint32_t start = 0, size = 0;
  if (!global.valid || !tops.Element(data, length, 0, start, size)) return none;
  tq_vector<DictEntry> top;
  if (!ParseDict(data + start, size, top)) return none;
  if (const DictEntry* type = FindEntry(top, 1206); type && !type->values.empty() && type->values[0] != 2) return none;
  const DictEntry* charStringsEntry = FindEntry(top, kCharStrings);
  if (!charStringsEntry || charStringsEntry->values.empty()) return none;
  const CFFIndex charStrings = CFFIndex::Read(data, length, static_cast<uint64_t>(charStringsEntry->values[0]));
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
  } else if (!ReadCharset(data, length, static_cast<uint32_t>(charsetOffset), glyphs, ids)) {
    return none;
  }

  // The Private DICTs and local subroutines: one, or one per Font DICT.
  tq_vector<tq_vector<DictEntry>> fontDicts;
  tq_vector<PrivatePart> privates;
  tq_vector<uint8_t> fdOfGlyph(glyphs, 0);
  if (cidKeyed) {
    const DictEntry* fdArrayEntry = FindEntry(top, kFDArray);
    const DictEntry* fdSelectEntry = FindEntry(top, kFDSelect);
    if (!fdArrayEntry || !fdSelectEntry || fdArrayEntry->values.empty() || fdSelectEntry->values.empty())
      return none;
    const CFFIndex fdArray = CFFIndex::Read(data, length, static_cast<uint64_t>(fdArrayEntry->values[0]));
    if (!fdArray.valid || fdArray.count == 0 || fdArray.count > 256) return none;
    for (uint32_t fd = 0; fd < fdArray.count; ++fd) {
      if (!fdArray.Element(data, length, fd, start, size)) return none;
      fontDicts.emplace_back();
      privates.emplace_back();
      if (!ParseDict(data + start, size, fontDicts.back()) ||
          !ReadPrivate(data, length, fontDicts.back(), privates.back()))
        return none;
    }
    if (!ReadFDSelect(data, length, static_cast<uint32_t>(fdSelectEntry->values[0]), glyphs, fdOfGlyph)) return none;
  } else {
    privates.emplace_back();
    if (!ReadPrivate(data, length, top, privates.back())) return none;
  }

  // The kept glyphs' charstrings, written out, and the Font DICTs they use, renumbered.
  tq_vector<tq_vector<uint8_t>> outlines;
  tq_vector<int32_t> newFd(privates.size(), -1);
  tq_vector<uint32_t> usedFds;
  tq_vector<uint8_t> fdSelect;
  for (uint16_t glyph : kept) {
    if (!charStrings.Element(data, length, glyph, start, size)) return none;
    const uint8_t fd = cidKeyed ? fdOfGlyph[glyph] : 0;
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

  // Layout: header, Name INDEX, Top DICT INDEX, String INDEX, an empty Global Subr INDEX,
  // charset, FDSelect, CharStrings, FDArray, then the Private DICTs. Every offset is written in
  // five bytes, so the sizes are known before the offsets.
  tq_vector<tq_vector<uint8_t>> privateDicts;
  for (uint32_t fd : cidKeyed ? usedFds : tq_vector<uint32_t>{0})
    privateDicts.push_back(WriteDict(privates[fd].entries, {kSubrs}));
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
  const uint32_t topSize = static_cast<uint32_t>(makeTop(0, 0, 0, 0, 0, 0).size());
  const uint32_t fontDictBase = 11;  // the Private entry of each Font DICT
  tq_vector<tq_vector<uint8_t>> fontDictsKept;
  for (uint32_t fd : usedFds) {
    if (cidKeyed) fontDictsKept.push_back(WriteDict(fontDicts[fd], {kPrivate}));
  }
  const uint32_t headerSize = 4;
  const uint32_t namesSize = static_cast<uint32_t>(names.end - data[2]);
  const uint32_t stringsSize = static_cast<uint32_t>(strings.end - tops.end);
  const uint32_t topIndexSize = IndexSize({tq_vector<uint8_t>(topSize)});
  const uint32_t charsetAt = headerSize + namesSize + topIndexSize + stringsSize + 2;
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
    for (const auto& dict : fontDictsKept) sized.emplace_back(dict.size() + fontDictBase);
    fdArraySize = IndexSize(sized);
  }
  uint32_t at = fdArrayAt + fdArraySize;
  for (const auto& dict : privateDicts) {
    privateAt.push_back(at);
    at += static_cast<uint32_t>(dict.size());
  }

  tq_vector<uint8_t> out = {1, 0, static_cast<uint8_t>(headerSize), 4};
  out.insert(out.end(), data + data[2], data + names.end);
  PutIndex(out, {makeTop(charsetAt, charStringsAt, fdArrayAt, fdSelectAt,
                         static_cast<uint32_t>(privateDicts[0].size()), privateAt[0])});
  out.insert(out.end(), data + tops.end, data + strings.end);
  PutIndex(out, {});
  out.push_back(0);
  for (size_t k = 1; k < kept.size(); ++k) {
    // A CID-keyed subset's glyphs are their own CIDs: readers that take a CIDToGIDMap's glyph
    // for a CID of the program and those that take it for a glyph find the same one.
    const uint32_t id = cidKeyed ? static_cast<uint32_t>(k) : ids[kept[k]];
    out.push_back(static_cast<uint8_t>(id >> 8));
    out.push_back(static_cast<uint8_t>(id));
  }
  if (cidKeyed) {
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
  if (out.size() != at) return none;
  return out;
}

}  // namespace TQ
