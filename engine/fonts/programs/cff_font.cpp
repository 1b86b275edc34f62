/*
 * Reads a Compact Font Format program from memory and runs its charstrings for outlines and
 * widths. The constructor walks the leading INDEX structures, each found where the one before
 * ends, then follows the offsets that ParseDict collects from the Top DICT. Two paths divide
 * there: a CID-keyed program gets a CID-to-glyph map and an array of Font DICTs, any other gets a
 * charset of string ids and a code table. INDEX data is not copied: CFFIndex keeps positions, and
 * Element turns them into ranges of m_data on request.
 */
#include "engine/fonts/programs/cff_font.h"

#include <cmath>
#include <cstring>

#include "engine/fonts/programs/cff_tables.h"
#include "engine/fonts/programs/font_factory_readers.h"
#include "engine/os/system_tools.h"

namespace TQ {

namespace {

// Sizes the operand array in ParseDict; one operand more ends the parsing of that DICT.
constexpr uint32_t MaxDictOperands = 48;

uint32_t ReadU16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }

// Big-endian, 1 to 4 bytes: 01 02 with size 2 gives 258. The caller has checked that the bytes
// exist.
uint32_t ReadOffset(const uint8_t* p, uint32_t size) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < size; ++i) v = (v << 8) | p[i];
  return v;
}

// A DICT value as an offset or count: negative, NaN and too large values give 0 or the cap.
uint32_t SaturateToUInt32(double value) {
  // Written as a negation because NaN fails every comparison and must end up here; converting it
  // to an integer would be undefined.
  if (!(value > 0)) return 0;
  if (value >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(value);
}

// A real operand: nibbles of digits, '.', exponents and '-' up to the end nibble 0xF. Returns
// the position after it.
uint32_t ReadReal(const uint8_t* data, uint32_t end, uint32_t pos, double& value) {
  // Bytes 1A 5C 3F hold the nibbles 1, point, 5, negative exponent, 3, end: the mantissa grows to
  // 1, then 1.5, the exponent becomes 3, and the value is 0.0015.
  double mantissa = 0;
  double fractionScale = 1;
  bool negative = false, inFraction = false, inExponent = false, exponentNegative = false, done = false;
  bool seenPoint = false, seenExponent = false;
  int32_t exponent = 0;
  bool finished = false;
  while (pos < end && !finished) {
    const uint8_t byte = data[pos++];
    for (int half = 0; half < 2; ++half) {
      const uint8_t nibble = half == 0 ? byte >> 4 : byte & 0x0F;
      if (nibble == 0x0F) {
        finished = true;
        break;
      }
      // After a misplaced nibble the value is settled, but reading goes on to the end nibble so
      // that the returned position is where the next DICT entry starts.
      if (done) continue;
      if (nibble <= 9) {
        if (inExponent) {
          if (exponent < 10000) exponent = exponent * 10 + nibble;
        } else if (inFraction) {
          fractionScale /= 10;
          mantissa += nibble * fractionScale;
        } else {
          mantissa = mantissa * 10 + nibble;
        }
      } else if (nibble == 0x0A && !seenPoint && !inExponent) {
        seenPoint = inFraction = true;
      } else if ((nibble == 0x0B || nibble == 0x0C) && !seenExponent) {
        seenExponent = inExponent = true;
        exponentNegative = nibble == 0x0C;
      } else if (nibble == 0x0E && !negative && mantissa == 0 && !inFraction && !inExponent) {
        negative = true;
      } else {
        done = true;
      }
    }
  }
  double v = mantissa;
  // The exponent stops growing at five digits, so the integer cannot overflow. A power too large
  // for a double gives infinity, which the next line turns into 0.
  if (exponent != 0 && v != 0) v *= std::pow(10.0, exponentNegative ? -exponent : exponent);
  if (!std::isfinite(v)) v = 0;
  value = negative ? -v : v;
  return pos;
}

// Applies `first` to a point and then `then`, with points as row vectors; swapping the arguments
// changes the result.
void MultiplyMatrix(const double (&first)[6], const double (&then)[6], double (&out)[6]) {
  const double* a = first;
  const double* b = then;
  out[0] = a[0] * b[0] + a[1] * b[2];
  out[1] = a[0] * b[1] + a[1] * b[3];
  out[2] = a[2] * b[0] + a[3] * b[2];
  out[3] = a[2] * b[1] + a[3] * b[3];
  out[4] = a[4] * b[0] + a[5] * b[2] + b[4];
  out[5] = a[4] * b[1] + a[5] * b[3] + b[5];
}

}  // namespace

// Reads the layout of an INDEX: count, offset size, count + 1 offsets, data. With count 2 and
// one-byte offsets at position 10, the offsets lie at 13 to 15 and the data starts at 16; base is
// 15 because stored offsets count from 1. An empty INDEX is just its count field. The end is not
// compared with the length here, but a Read that starts past the length comes back invalid.
CFFIndex CFFIndex::Read(const uint8_t* data, uint32_t length, uint64_t pos, bool wideCount) {
  CFFIndex index;
  const uint32_t countSize = wideCount ? 4 : 2;
  if (!data || pos + countSize > length) return index;
  index.count = ReadOffset(data + pos, countSize);
  if (index.count == 0) {
    index.end = pos + countSize;
    index.valid = true;
    return index;
  }
  index.offSize = pos + countSize < length ? data[pos + countSize] : 0;
  if (index.offSize < 1 || index.offSize > 4) return index;
  const uint64_t offsetsEnd = pos + countSize + 1 + (uint64_t{index.count} + 1) * index.offSize;
  if (offsetsEnd > length) return index;
  index.offsets = static_cast<uint32_t>(pos + countSize + 1);
  index.base = offsetsEnd - 1;
  index.end = index.base + ReadOffset(data + index.offsets + index.count * index.offSize, index.offSize);
  index.valid = true;
  return index;
}

// An offset of 0 or one that decreases is refused, while an element running past the data is cut
// at its end. On false the outputs are left as they were.
bool CFFIndex::Element(const uint8_t* data, uint32_t length, uint32_t i, uint32_t& start,
                       uint32_t& size) const {
  if (!valid || i >= count) return false;
  const uint32_t first = ReadOffset(data + offsets + i * offSize, offSize);
  const uint32_t next = ReadOffset(data + offsets + (i + 1) * offSize, offSize);
  if (first == 0 || next < first) return false;
  const uint64_t from = base + first;
  if (from > length) return false;
  uint64_t to = base + next;
  if (to > length) to = length;
  start = static_cast<uint32_t>(from);
  size = static_cast<uint32_t>(to - from);
  return true;
}

// Type 2 charstrings store subroutine numbers less a bias that depends on the count: with 100
// subroutines the bias is 107, so index -107 means the first. Type 1 numbers are used as they
// stand. The sum is 64-bit so that it cannot overflow.
bool CPSSubrs::GetSubr(int32_t index, bool global, const uint8_t*& data, uint32_t& length) {
  const CFFIndex* subrs = global ? m_global : m_local;
  if (!subrs || !subrs->valid) return false;
  int64_t i = index;
  if (m_type2) i += subrs->count < 1240 ? 107 : subrs->count < 33900 ? 1131 : 32768;
  if (i < 0 || i >= subrs->count) return false;
  uint32_t start = 0, size = 0;
  if (!subrs->Element(m_data, m_length, static_cast<uint32_t>(i), start, size)) return false;
  data = m_data + start;
  length = size;
  return true;
}

CCFFFont::CCFFFont(IStream* stream, uint64_t offset, uint32_t length, const char16_t* nameOverride)
    : CFontFile(stream, false, offset, length) {
  if (nameOverride) {
    m_nameOverride = nameOverride;
    m_hasOverride = true;
  }
  const uint8_t* d = m_data;
  const uint32_t n = m_length;
  // A CFF2 program (major version 2) is not read by this reader.
  if (!d || n <= 3 || d[0] != 1) return;
  const uint32_t headerSize = d[2];
  if (headerSize > n) return;

  const CFFIndex names = CFFIndex::Read(d, n, headerSize);
  if (!names.valid) return;
  uint32_t start = 0, size = 0;
  if (names.Element(d, n, 0, start, size))
    m_postScriptName.assign(reinterpret_cast<const char*>(d + start), size);
  const CFFIndex topDicts = CFFIndex::Read(d, n, names.end);
  if (!topDicts.valid) return;
  m_strings = CFFIndex::Read(d, n, topDicts.end);
  if (m_strings.valid) m_globalSubrs = CFFIndex::Read(d, n, m_strings.end);

  // Must follow the String INDEX, since a FamilyName entry is resolved to its text while the DICT
  // is parsed.
  if (topDicts.Element(d, n, 0, start, size)) ParseDict(start, start + size, DictKind::Top, m_top);
  if (m_charStringsPos != 0) m_charStrings = CFFIndex::Read(d, n, m_charStringsPos);
  // Past this point there is at least one glyph, which ReadCharset relies on when it writes entry
  // 0.
  if (!m_charStrings.valid || m_charStrings.count == 0) return;
  m_glyphCount = static_cast<uint16_t>(m_charStrings.count);

  if (m_cidKeyed) {
    ReadCIDMap();
    ReadFontDicts();
  } else {
    ReadCharset(m_sids);
    ReadEncoding(m_sids);
  }
}

CCFFFont::~CCFFFont() = default;

// Operands come before their operator, so numbers gather in ops until an operator uses them and
// empties the list. Top and Font DICTs pull their Private DICT into the same FontDict through one
// nested call. A number cut off by the end of the DICT stops the parsing, and values set before it
// stay.
void CCFFFont::ParseDict(uint32_t start, uint32_t end, DictKind kind, FontDict& fd) {
  const uint8_t* d = m_data;
  if (end > m_length) end = m_length;
  double ops[MaxDictOperands];
  uint32_t count = 0;
  uint32_t pos = start;
  while (pos < end) {
    const uint32_t b0 = d[pos++];
    double value;
    if (b0 >= 32 && b0 <= 246) {
      value = static_cast<int32_t>(b0) - 139;
    } else if (b0 >= 247 && b0 <= 250) {
      if (pos >= end) return;
      // Two-byte numbers continue where the one-byte range of -107 to 107 ends: F7 00 is 108 and
      // FB 00 is -108.
      value = (static_cast<int32_t>(b0) - 247) * 256 + d[pos++] + 108;
    } else if (b0 >= 251 && b0 <= 254) {
      if (pos >= end) return;
      value = -(static_cast<int32_t>(b0) - 251) * 256 - d[pos++] - 108;
    } else if (b0 == 28) {
      if (end - pos < 2) return;
      value = static_cast<int16_t>(ReadU16(d + pos));
      pos += 2;
    } else if (b0 == 29) {
      if (end - pos < 4) return;
      value = static_cast<int32_t>(ReadOffset(d + pos, 4));
      pos += 4;
    } else if (b0 == 30) {
      pos = ReadReal(d, end, pos, value);
    } else if (b0 <= 21) {
      uint32_t op = b0;
      if (b0 == 12) {
        if (pos >= end) return;
        op = 0x0C00 | d[pos++];
      }
      // An operator without operands sees 0 here. The `last > 0` tests below then leave the
      // field's previous value alone.
      const double last = count > 0 ? ops[count - 1] : 0;
      if (kind == DictKind::Top) {
        switch (op) {
          case 3:  // FamilyName
            if (count > 0 && last > 0) {
              const char* text = nullptr;
              uint32_t size = 0;
              if (StringOfSid(SaturateToUInt32(last), text, size)) m_familyName.assign(text, size);
            }
            break;
          case 0x0C06:  // CharstringType
            if (count > 0) m_charstringType = SaturateToInt32(last);
            break;
          case 0x0C1E:  // ROS
            m_cidKeyed = true;
            break;
          case 0x0C22:  // CIDCount
            if (count > 0) {
              const uint32_t v = SaturateToUInt32(last);
              // The cap bounds the map that ReadCIDMap allocates from this count.
              m_cidCount = v > 0xFFFF ? 0xFFFF : v;
            }
            break;
          case 0x0C24:  // FDArray
            if (count > 0 && last > 0) m_fdArrayPos = SaturateToUInt32(last);
            break;
          case 0x0C25:  // FDSelect
            if (count > 0 && last > 0) m_fdSelectPos = SaturateToUInt32(last);
            break;
          case 15:  // charset
            if (count > 0 && last > 0) m_charsetOffset = SaturateToUInt32(last);
            break;
          case 16:  // Encoding
            if (count > 0 && last > 0) m_encodingOffset = SaturateToUInt32(last);
            break;
          case 17:  // CharStrings
            if (count > 0 && last > 0) m_charStringsPos = SaturateToUInt32(last);
            break;
          default:
            break;
        }
      }
      if (kind != DictKind::Private) {
        if (op == 0x0C07 && count >= 6) {  // FontMatrix
          // Takes the last six operands, so surplus ones before them do no harm.
          std::memcpy(fd.matrix, ops + count - 6, sizeof(fd.matrix));
          fd.hasMatrix = true;
          if (kind == DictKind::Top) m_topMatrix = true;
        } else if (op == 18 && count >= 2 && ops[count - 2] > 0 && last > 0) {
          // Private: only the Top DICT and Font DICTs name one, so a Private DICT that names
          // itself is never entered again.
          const uint32_t privateSize = SaturateToUInt32(ops[count - 2]);
          const uint32_t privateStart = SaturateToUInt32(last);
          if (privateStart < m_length) {
            const uint64_t privateEnd = uint64_t(privateStart) + privateSize;
            ParseDict(privateStart, privateEnd > m_length ? m_length : static_cast<uint32_t>(privateEnd),
                      DictKind::Private, fd);
          }
        }
      } else {
        switch (op) {
          case 19:  // Subrs, relative to the Private DICT
            if (count > 0 && last > 0)
              fd.subrs = CFFIndex::Read(d, m_length, uint64_t(start) + SaturateToUInt32(last));
            break;
          case 20:  // defaultWidthX
            if (count > 0) fd.defaultWidth = last;
            break;
          case 21:  // nominalWidthX
            if (count > 0) fd.nominalWidth = last;
            break;
          default:
            break;
        }
      }
      count = 0;
      continue;
    } else {
      // A reserved byte is an operator this reader does not know: its operands go with it and
      // the entries after it still count.
      count = 0;
      continue;
    }
    if (count >= MaxDictOperands) return;
    ops[count++] = value;
  }
}

// String ids below 391 are built in and the rest index the font's own strings, so 391 is element
// 0. Text from the font is not zero-terminated, so callers must use size. The 0xFFFF that
// ReadCharset stores for a nameless glyph is refused by the upper limit.
bool CCFFFont::StringOfSid(uint32_t sid, const char*& text, uint32_t& size) const {
  if (sid < 391) {
    text = CFFStandardStrings[sid];
    size = static_cast<uint32_t>(std::strlen(text));
    return true;
  }
  if (sid > 64999) return false;
  uint32_t start = 0;
  if (!m_strings.Element(m_data, m_length, sid - 391, start, size)) return false;
  text = reinterpret_cast<const char*>(m_data + start);
  return true;
}

void CCFFFont::ReadCharset(tq_vector<uint16_t>& sids) {
  // 0xFFFF: a glyph the charset leaves without a name.
  sids.assign(m_glyphCount, 0xFFFF);
  sids[0] = 0;
  const uint8_t* d = m_data;
  const uint32_t n = m_length;
  // Offsets 0 to 2 select a predefined charset instead of a place in the data. Those tables
  // include glyph 0, whereas the charsets read below start with glyph 1.
  if (m_charsetOffset <= 2) {
    const uint16_t* table = m_charsetOffset == 0   ? CFFISOAdobeCharset
                            : m_charsetOffset == 1 ? CFFExpertCharset
                                                   : CFFExpertSubsetCharset;
    const uint32_t size = m_charsetOffset == 0 ? 229 : m_charsetOffset == 1 ? 166 : 87;
    for (uint32_t i = 0; i < m_glyphCount && i < size; ++i) sids[i] = table[i];
  } else if (m_charsetOffset < n) {
    uint32_t pos = m_charsetOffset;
    const uint32_t format = d[pos++];
    uint32_t glyph = 1;
    if (format == 0) {
      for (; glyph < m_glyphCount && pos + 2 <= n; ++glyph, pos += 2) sids[glyph] = ReadU16(d + pos);
    } else if (format == 1 || format == 2) {
      const uint32_t step = format == 1 ? 3 : 4;
      while (glyph < m_glyphCount && pos + step <= n) {
        const uint32_t first = ReadU16(d + pos);
        const uint32_t left = format == 1 ? d[pos + 2] : ReadU16(d + pos + 2);
        pos += step;
        // `left` counts the ids after the first: first 34 with left 2 gives glyphs 1, 2 and 3 the
        // ids 34, 35 and 36.
        for (uint32_t k = 0; k <= left && glyph < m_glyphCount; ++k) {
          const uint32_t sid = first + k;
          sids[glyph++] = sid > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(sid);
        }
      }
    }
  }
}

// Built on the first lookup by name, and call_once lets several threads ask at the same time. If
// two glyphs share a name, the later one wins.
const tq_map<AString, uint16_t, std::less<>>& CCFFFont::Names() {
  std::call_once(m_namesOnce, [this] {
    for (uint32_t glyph = 0; glyph < m_sids.size(); ++glyph) {
      const char* text = nullptr;
      uint32_t size = 0;
      if (StringOfSid(m_sids[glyph], text, size)) m_names[AString(text, size)] = static_cast<uint16_t>(glyph);
    }
  });
  return m_names;
}

// Fills m_encoding with string ids, not glyph ids, for GetBuiltinEncoding to turn into names. The
// stored data lists codes in glyph order starting with glyph 1, so each code takes the id that the
// charset gave that glyph; this is why ReadCharset runs first.
void CCFFFont::ReadEncoding(const tq_vector<uint16_t>& sids) {
  if (m_encodingOffset <= 1) {
    std::memcpy(m_encoding, m_encodingOffset == 0 ? CFFStandardEncoding : CFFExpertEncoding,
                sizeof(m_encoding));
    return;
  }
  const uint8_t* d = m_data;
  const uint32_t n = m_length;
  uint32_t pos = m_encodingOffset;
  if (pos + 2 > n) return;
  const uint32_t format = d[pos++];
  auto sidOf = [&](uint32_t glyph) -> uint16_t { return glyph < sids.size() ? sids[glyph] : 0; };
  if ((format & 0x7F) == 0) {
    const uint32_t codes = d[pos++];
    for (uint32_t i = 0; i < codes && pos < n; ++i) m_encoding[d[pos++]] = sidOf(i + 1);
  } else if ((format & 0x7F) == 1) {
    const uint32_t ranges = d[pos++];
    uint32_t glyph = 1;
    for (uint32_t r = 0; r < ranges && pos + 2 <= n; ++r) {
      const uint32_t first = d[pos], left = d[pos + 1];
      pos += 2;
      for (uint32_t k = 0; k <= left && first + k < 256; ++k) m_encoding[first + k] = sidOf(glyph++);
    }
  } else {
    return;
  }
  // The top bit of the format announces extra pairs of code and string id. They are read last and
  // so replace what the main part set for those codes.
  if ((format & 0x80) && pos < n) {
    const uint32_t supplements = d[pos++];
    for (uint32_t i = 0; i < supplements && pos + 3 <= n; ++i, pos += 3)
      m_encoding[d[pos]] = ReadU16(d + pos + 1);
  }
}

void CCFFFont::SetCIDGlyph(uint32_t cid, uint32_t glyph) {
  // CIDCount is only a hint: a CID the charset names above it still maps to its glyph.
  if (cid > 0xFFFF) return;
  // The check above keeps the map to 65536 entries at most.
  if (cid >= m_cidToGlyph.size()) m_cidToGlyph.resize(cid + 1, 0);
  m_cidToGlyph[cid] = static_cast<uint16_t>(glyph);
}

// Reads the same layouts as ReadCharset, but the numbers are CIDs and the result is inverted: a
// range with first 100 and left 1 at glyph 1 maps CID 100 to 1 and 101 to 2. CIDs that are not
// listed keep glyph 0.
void CCFFFont::ReadCIDMap() {
  m_cidToGlyph.assign(m_cidCount, 0);
  const uint8_t* d = m_data;
  const uint32_t n = m_length;
  if (m_charsetOffset <= 2 || m_charsetOffset >= n) return;
  uint32_t pos = m_charsetOffset;
  const uint32_t format = d[pos++];
  uint32_t glyph = 1;
  if (format == 0) {
    for (; glyph < m_glyphCount && pos + 2 <= n; ++glyph, pos += 2) {
      SetCIDGlyph(ReadU16(d + pos), glyph);
    }
  } else if (format == 1 || format == 2) {
    const uint32_t step = format == 1 ? 3 : 4;
    while (glyph < m_glyphCount && pos + step <= n) {
      const uint32_t first = ReadU16(d + pos);
      const uint32_t left = format == 1 ? d[pos + 2] : ReadU16(d + pos + 2);
      pos += step;
      for (uint32_t k = 0; k <= left && glyph < m_glyphCount; ++k, ++glyph) {
        SetCIDGlyph(first + k, glyph);
      }
    }
  }
}

void CCFFFont::ReadFontDicts() {
  if (m_fdArrayPos == 0 || m_fdSelectPos == 0) return;
  m_fdArray = CFFIndex::Read(m_data, m_length, m_fdArrayPos);
  if (!m_fdArray.valid || m_fdArray.count == 0) return;
  // The selector stores a dictionary number in one byte, so entries beyond 256 could not be
  // chosen. An unreadable element still keeps its place, so later numbers stay aligned.
  const uint32_t count = m_fdArray.count < 256 ? m_fdArray.count : 256;
  m_fontDicts.resize(count);
  for (uint32_t fd = 0; fd < count; ++fd) {
    uint32_t start = 0, size = 0;
    if (m_fdArray.Element(m_data, m_length, fd, start, size))
      ParseDict(start, start + size, DictKind::Font, m_fontDicts[fd]);
  }
}

// Finds the Font DICT whose matrix, widths and local subroutines apply to a glyph. The Top DICT
// stands in when there are no Font DICTs, when the selector cannot be read or when it names one
// that does not exist.
const CCFFFont::FontDict& CCFFFont::FontDictOf(uint32_t glyph) const {
  if (m_fontDicts.empty()) return m_top;
  const uint8_t* d = m_data;
  const uint32_t n = m_length;
  const uint32_t pos = m_fdSelectPos;
  if (pos >= n) return m_top;
  uint32_t fd = 0;
  const uint32_t format = d[pos];
  if (format == 0) {
    if (uint64_t(pos) + 1 + glyph >= n) return m_top;
    fd = d[pos + 1 + glyph];
  } else if (format == 3) {
    if (pos + 3 > n) return m_top;
    const uint32_t ranges = ReadU16(d + pos + 1);
    // Ranges of (first glyph, fd), sorted, then the sentinel glyph that ends the last one.
    const uint32_t fit = (n - (pos + 3)) / 3;
    const uint32_t usable = ranges < fit ? ranges : fit;
    // Leaves lo as the number of ranges that start at or before the glyph, so the range wanted is
    // lo - 1. With starts 0, 10, 25 and sentinel 40, glyph 12 gives lo 2 and range 1; glyph 40
    // gives lo 3 and meets the sentinel.
    uint32_t lo = 0, hi = usable;
    while (lo < hi) {
      const uint32_t mid = (lo + hi) / 2;
      if (ReadU16(d + pos + 3 + mid * 3) <= glyph)
        lo = mid + 1;
      else
        hi = mid;
    }
    // No range holds the glyph: before the first, or at or past the sentinel.
    if (lo == 0) return m_fontDicts[0];
    if (lo == usable) {
      const uint64_t sentinel = uint64_t(pos) + 3 + uint64_t(ranges) * 3;
      if (usable < ranges || sentinel + 2 > n || glyph >= ReadU16(d + sentinel)) return m_fontDicts[0];
    }
    const uint32_t range = pos + 3 + (lo - 1) * 3;
    fd = d[range + 2];
  }
  return fd < m_fontDicts.size() ? m_fontDicts[fd] : m_top;
}

// Both matrices are combined only if the Top DICT really wrote one. Otherwise m_top.matrix holds
// just its initial value, and multiplying it in would scale the glyph a second time.
void CCFFFont::GetGlyphMatrix(uint32_t glyph, double (&matrix)[6]) const {
  const FontDict& fd = FontDictOf(glyph);
  if (&fd != &m_top && fd.hasMatrix) {
    if (m_topMatrix)
      MultiplyMatrix(fd.matrix, m_top.matrix, matrix);
    else
      std::memcpy(matrix, fd.matrix, sizeof(matrix));
  } else {
    std::memcpy(matrix, m_top.matrix, sizeof(matrix));
  }
}

double CCFFFont::GetMatrixScale() {
  double matrix[6];
  GetGlyphMatrix(0, matrix);
  // Prefers the vertical scale of glyph 0 and falls back to the horizontal one when that is zero.
  return matrix[3] != 0 ? matrix[3] : matrix[0];
}

bool CCFFFont::Charstring(uint32_t glyph, uint32_t& start, uint32_t& size) const {
  return m_charStrings.valid && glyph < m_charStrings.count &&
         m_charStrings.Element(m_data, m_length, glyph, start, size);
}

// `own` is true for the glyph asked for and false for a part of an accented glyph. A part may not
// bring in parts of its own, so the nesting ends after one level.
bool CCFFFont::BuildGlyphPart(uint32_t glyph, IGlyphBuilder* builder, bool own) {
  uint32_t start = 0, size = 0;
  if (!Charstring(glyph, start, size)) return false;
  const FontDict& fd = FontDictOf(glyph);
  double matrix[6];
  GetGlyphMatrix(glyph, matrix);
  CPSSubrs subrs(m_data, m_length, &fd.subrs, &m_globalSubrs, m_charstringType == 2);
  if (m_charstringType == 2) {
    CType2CharstringParser parser(builder, matrix, this, &subrs);
    parser.SetWidthDefaults(fd.defaultWidth, fd.nominalWidth);
    parser.AllowSeac(own);
    parser.Run(m_data + start, size);
  } else if (m_charstringType == 1) {
    CType1CharstringParser parser(builder, matrix, this, &subrs);
    parser.AllowSeac(own);
    parser.Run(m_data + start, size);
  }
  return true;
}

bool CCFFFont::BuildGlyph(uint32_t glyph, IGlyphBuilder* builder, double widthHint) {
  uint32_t start = 0, size = 0;
  // Checked before BeginGlyph, so a missing glyph leaves the builder untouched and each begin gets
  // its end.
  if (!Charstring(glyph, start, size)) return false;
  if (builder) builder->BeginGlyph(glyph);
  BuildGlyphPart(glyph, builder, true);
  if (builder) builder->EndGlyph();
  return true;
}

uint32_t CCFFFont::FindSeacGlyph(const char* name) {
  if (m_cidKeyed || !name) return 0;
  const auto& names = Names();
  const auto it = names.find(name);
  return it == names.end() ? 0 : it->second;
}

bool CCFFFont::BuildSeacPart(uint32_t glyph, IGlyphBuilder* builder, double) {
  return BuildGlyphPart(glyph, builder, false);
}

// The width is stored in the charstring itself, so the program is run without a builder just to
// learn it. The matrix then scales it as a horizontal vector: 500 units with a scale of 0.001 give
// 0.5. Taking the vector's length keeps the result right for rotated matrices.
double CCFFFont::GetAdvanceWidth(uint32_t glyph) {
  uint32_t start = 0, size = 0;
  if (!Charstring(glyph, start, size)) return 0;
  const FontDict& fd = FontDictOf(glyph);
  double matrix[6];
  GetGlyphMatrix(glyph, matrix);
  CPSSubrs subrs(m_data, m_length, &fd.subrs, &m_globalSubrs, m_charstringType == 2);
  double width = 0;
  if (m_charstringType == 2) {
    CType2CharstringParser parser(nullptr, matrix, nullptr, &subrs);
    parser.SetWidthDefaults(fd.defaultWidth, fd.nominalWidth);
    parser.Run(m_data + start, size);
    width = parser.GetWidth();
  } else if (m_charstringType == 1) {
    CType1CharstringParser parser(nullptr, matrix, nullptr, &subrs);
    parser.Run(m_data + start, size);
    width = parser.GetWidth();
  }
  const double x = matrix[0] * width, y = matrix[1] * width;
  return std::sqrt(x * x + y * y);
}

// The override given to the constructor replaces both the family and the PostScript name; without
// it the stored bytes are read as UTF-8.
void CCFFFont::GetFamilyName(WString& name) {
  if (m_hasOverride) {
    name = m_nameOverride;
    return;
  }
  name = OS::CSystemTools::Instance()->MultiByteToWide(
      m_familyName.data(), static_cast<int32_t>(m_familyName.size()), OS::CodePageUtf8);
}

void CCFFFont::GetPostScriptName(WString& name) {
  if (m_hasOverride) {
    name = m_nameOverride;
    return;
  }
  name = OS::CSystemTools::Instance()->MultiByteToWide(
      m_postScriptName.data(), static_cast<int32_t>(m_postScriptName.size()), OS::CodePageUtf8);
}

// Goes by name alone. Glyph 0 is the answer for an unknown name and for CID-keyed programs, which
// have no glyph names.
uint16_t CCFFFont::GlyphIdFromName(uint32_t, const char* name, const char16_t*) {
  if (m_cidKeyed || !name) return 0;
  const auto& names = Names();
  const auto it = names.find(name);
  return it == names.end() ? 0 : it->second;
}

uint16_t CCFFFont::GlyphIdFromCode(uint32_t code, bool) {
  if (m_cidKeyed && code < m_cidToGlyph.size()) return m_cidToGlyph[code];
  return static_cast<uint16_t>(code);
}

bool CCFFFont::GetGlyphNames(tq_set<AString>& names) {
  if (m_cidKeyed) return false;
  for (const auto& entry : Names()) names.insert(entry.first);
  return true;
}

// On success all 256 entries are set, with ".notdef" for codes whose id has no string. False
// leaves the array untouched, and CSimpleFontEncoding then uses the standard tables.
bool CCFFFont::GetBuiltinEncoding(AString (&names)[256]) {
  if (m_cidKeyed) return false;
  for (uint32_t code = 0; code < 256; ++code) {
    const char* text = nullptr;
    uint32_t size = 0;
    if (StringOfSid(m_encoding[code], text, size))
      names[code].assign(text, size);
    else
      names[code] = ".notdef";
  }
  return true;
}

}  // namespace TQ
