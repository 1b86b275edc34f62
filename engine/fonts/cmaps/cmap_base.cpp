/*
 * Reads the parts common to CMaps and splits byte strings into codes. Parsing gathers code
 * mappings in a temporary tree and codespace ranges by code length, with derived classes handling
 * further sections and comments. When the text ends, the tree is moved into the final code map and
 * the ranges are indexed by first byte. Code reading depends on that index and on the code lengths
 * derived with it.
 */
#include "engine/fonts/cmaps/cmap_base.h"

#include <algorithm>
#include <iterator>

#include "engine/fonts/cmaps/cmap_reader.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {

// The length matters because leading zero bytes count: 0x41 gives 0x41 for one byte but 0x4100 for
// two.
uint32_t ReverseCodeBytes(uint32_t value, uint32_t length) {
  uint32_t code = 0;
  for (uint32_t i = 0; i < length; ++i) {
    code = code << 8 | (value & 0xFF);
    value >>= 8;
  }
  return code;
}

CCMapBase::CCMapBase() = default;

CCMapBase::~CCMapBase() = default;

void CCMapBase::Read(IStream* stream) {
  m_identity = false;
  if (stream) {
    stream->Rewind();
    CCMapReader reader(stream);
    std::string_view text;
    bool isComment = false;
    while (!reader.AtEnd() && reader.ReadKeyword(text, isComment)) {
      if (isComment) {
        ReadComment(text);
      } else {
        ReadSection(reader, text);
      }
    }
  }
  // Runs without a stream as well, so ranges added beforehand still get their index and lengths.
  m_codes.Assign(m_reading);
  tq_map<uint32_t, uint32_t>().swap(m_reading);
  ComputeCodeLengths();
}

bool CCMapBase::ReadSection(CCMapReader& reader, std::string_view keyword) {
  if (keyword != "begincodespacerange") return false;
  while (!reader.AtEnd()) {
    uint32_t low = 0;
    uint32_t high = 0;
    const uint32_t length = reader.ReadCode(low);
    if (length < 1 || length > 4) break;
    if (reader.ReadCode(high) != length) break;
    m_ranges[length - 1].push_back({ReverseCodeBytes(low, length), ReverseCodeBytes(high, length)});
  }
  // A malformed or mismatched pair ends the section but keeps the ranges before it, and the
  // keyword still counts as handled.
  return true;
}

void CCMapBase::ReadComment(std::string_view) {}

// From "IncludeResource: CMap (Base-H)" this returns "Base-H". White space is required between
// "CMap" and the parenthesis; otherwise the search moves to the next "CMap". The result points
// into `comment` and lives no longer than its text.
std::string_view CCMapBase::IncludedResource(std::string_view comment) {
  const size_t include = comment.find("IncludeResource:");
  if (include == std::string_view::npos) return {};
  size_t at = comment.find("CMap", include);
  while (at != std::string_view::npos) {
    size_t p = at + 4;
    while (p < comment.size() && CCMapReader::IsWhiteSpace(static_cast<uint8_t>(comment[p]))) ++p;
    if (p > at + 4 && p < comment.size() && comment[p] == '(') {
      const size_t start = p + 1;
      size_t end = start;
      while (end < comment.size() && comment[end] != ')' &&
             !CCMapReader::IsWhiteSpace(static_cast<uint8_t>(comment[end])))
        ++end;
      return comment.substr(start, end - start);
    }
    at = comment.find("CMap", at + 4);
  }
  return {};
}

bool CCMapBase::SetCode(uint32_t code, uint32_t value) {
  auto found = m_reading.lower_bound(code);
  if (found != m_reading.end() && found->first == code) {
    found->second = value;
    return true;
  }
  // Only new codes are refused when the map is full; a code already present still takes its later
  // value.
  if (IsFull()) return false;
  m_reading.emplace_hint(found, code, value);
  return true;
}

uint32_t CCMapBase::TakeRangeWork(uint64_t wanted) {
  // One allowance serves all ranges of the map. With 10 left, a request for 25 gets 10 and the
  // next gets 0. Since no more than the remainder is granted, the subtraction cannot wrap.
  const uint64_t left = kMaxRangeWork - m_rangeWork;
  const uint64_t granted = wanted < left ? wanted : left;
  m_rangeWork += granted;
  return static_cast<uint32_t>(granted);
}

void CCMapBase::ComputeCodeLengths() {
  IndexCodespace();
  uint32_t minLength = 0;
  uint32_t maxLength = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    if (m_ranges[i].empty()) continue;
    if (!minLength) minLength = i + 1;
    maxLength = i + 1;
  }
  // Without any codespace range, codes are two bytes long. Ranges of one and three bytes give 1
  // and 3, so the length is not fixed.
  m_minCodeLength = minLength ? minLength : 2;
  m_maxCodeLength = maxLength ? maxLength : 2;
  m_fixedLength = m_minCodeLength == m_maxCodeLength;
}

namespace {

uint32_t RangeByte(uint32_t bound, uint32_t index) { return (bound >> (8 * index)) & 0xFF; }

// Sets bits low .. high of a 256-bit set.
void SetBits(uint64_t (&bits)[4], uint32_t low, uint32_t high) {
  for (uint32_t b = low; b <= high; ++b) bits[b >> 6] |= uint64_t{1} << (b & 63);
}

}  // namespace

void CCMapBase::IndexCodespace() {
  std::fill(std::begin(m_oneByte), std::end(m_oneByte), 0);
  m_twoByte.clear();
  std::fill(std::begin(m_firstByteLength), std::end(m_firstByteLength), 0);
  // Lengths go upwards, so the first one recorded for a lead byte in m_firstByteLength is the
  // shortest.
  for (uint32_t length = 1; length <= 4; ++length) {
    tq_vector<CodeRange>& ranges = m_ranges[length - 1];
    std::sort(ranges.begin(), ranges.end(), [](const CodeRange& a, const CodeRange& b) {
      return a.low != b.low ? a.low < b.low : a.high < b.high;
    });
    // Sorting has put equal ranges side by side, and dropping the repeats keeps them from using up
    // the limit below.
    ranges.erase(std::unique(ranges.begin(), ranges.end(),
                             [](const CodeRange& a, const CodeRange& b) {
                               return a.low == b.low && a.high == b.high;
                             }),
                 ranges.end());
    const size_t limit = length >= 3 ? kMaxLongCodespaceRanges : kMaxShortCodespaceRanges;
    if (ranges.size() > limit) ranges.resize(limit);
    // Each first byte has four 64-bit words, one bit for each possible second byte.
    if (length == 2 && !ranges.empty()) m_twoByte.assign(256 * 4, 0);
    tq_vector<uint32_t> counts;
    if (length >= 3) counts.assign(257, 0);
    for (const CodeRange& range : ranges) {
      const uint32_t firstLow = RangeByte(range.low, 0);
      const uint32_t firstHigh = RangeByte(range.high, 0);
      uint64_t second[4] = {};
      if (length == 2) SetBits(second, RangeByte(range.low, 1), RangeByte(range.high, 1));
      for (uint32_t b = firstLow; b <= firstHigh; ++b) {
        if (!m_firstByteLength[b]) m_firstByteLength[b] = static_cast<uint8_t>(length);
        if (length == 2) {
          // A range 8140 to 9FFC sets second bytes 40 to FC in the rows 81 to 9F. Rows are merged
          // with OR, so overlapping ranges add up.
          for (uint32_t w = 0; w < 4; ++w) m_twoByte[b * 4 + w] |= second[w];
        } else if (length > 2) {
          ++counts[b + 1];
        }
      }
      if (length == 1) SetBits(m_oneByte, firstLow, firstHigh);
    }
    if (length < 3) continue;
    // Ranges grouped by the first bytes they take.
    for (uint32_t b = 0; b < 256; ++b) counts[b + 1] += counts[b];
    // Copied before the fill below, which advances `counts` as its write positions. If two ranges
    // take first bytes 0-1 and 1-2, the starts are 0, 1, 3, 4, so byte 1 owns slots 1 and 2.
    m_longStart[length - 3] = counts;
    m_longRanges[length - 3].assign(counts[256], 0);
    for (uint32_t i = 0; i < ranges.size(); ++i) {
      for (uint32_t b = RangeByte(ranges[i].low, 0); b <= RangeByte(ranges[i].high, 0); ++b)
        m_longRanges[length - 3][counts[b]++] = static_cast<uint8_t>(i);
    }
  }
}

bool CCMapBase::InRange(const uint8_t* bytes, uint32_t length) const {
  // Byte by byte: a range covers the codes whose every byte lies between the bounds' bytes, so
  // the lead bytes of UTF-16 surrogate pairs never fall into a two-byte range below them.
  if (length == 1) return (m_oneByte[bytes[0] >> 6] >> (bytes[0] & 63)) & 1;
  if (length == 2) {
    return !m_twoByte.empty() && ((m_twoByte[bytes[0] * 4 + (bytes[1] >> 6)] >> (bytes[1] & 63)) & 1);
  }
  const tq_vector<uint32_t>& start = m_longStart[length - 3];
  if (start.empty()) return false;
  const tq_vector<CodeRange>& ranges = m_ranges[length - 1];
  for (uint32_t k = start[bytes[0]]; k < start[bytes[0] + 1]; ++k) {
    const CodeRange& range = ranges[m_longRanges[length - 3][k]];
    // The grouping has already matched byte 0.
    uint32_t i = 1;
    for (; i < length; ++i) {
      if (bytes[i] < RangeByte(range.low, i) || bytes[i] > RangeByte(range.high, i)) break;
    }
    if (i == length) return true;
  }
  return false;
}

const uint8_t* CCMapBase::ReadCode(const uint8_t* data, const uint8_t* end, uint32_t& code) const {
  if (!data || data >= end) return nullptr;
  const size_t left = static_cast<size_t>(end - data);
  // Fixed lengths of 1, 2 and 4 are read without consulting the codespace, so 81 40 always gives
  // 0x4081 in a two-byte map. Length 3 takes the general path.
  if (m_fixedLength && m_minCodeLength != 3) {
    switch (m_minCodeLength) {
      case 1:
        code = data[0];
        return data + 1;
      case 2:
        if (left < 2) return nullptr;
        code = data[0] | uint32_t{data[1]} << 8;
        return data + 2;
      default:
        if (left < 4) return nullptr;
        code = data[0] | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24;
        return data + 4;
    }
  }
  if (m_fixedLength && left < 3) return nullptr;
  code = 0;
  uint32_t i = 0;
  while (i < m_maxCodeLength && i < left) {
    code |= uint32_t{data[i]} << (8 * i);
    ++i;
    // The shortest prefix that lies in a range wins. With ranges 00-80 and 8140-9FFC, 41 is one
    // code, while 81 needs its second byte.
    if (!m_ranges[i - 1].empty() && InRange(data, i)) return data + i;
  }
  // No range takes the bytes: as many as the shortest range that takes the first byte would,
  // so that a stray lead byte does not swallow the characters after it.
  uint32_t length = m_firstByteLength[data[0]] ? m_firstByteLength[data[0]] : 1;
  // With those ranges, 81 20 matches nothing but is still taken as two bytes, and a final 81 as
  // one. At least one byte is consumed, so a caller's loop always moves forward.
  if (length > left) length = static_cast<uint32_t>(left);
  code = 0;
  for (uint32_t k = 0; k < length; ++k) code |= uint32_t{data[k]} << (8 * k);
  return data + length;
}

void CCMapBase::MakeTwoByteIdentity() {
  // The range goes in before Read, which derives the code lengths from it, and the flag is set
  // after Read, which clears it.
  m_ranges[1].push_back({0x0000, 0xFFFF});
  Read(nullptr);
  m_identity = true;
}

}  // namespace TQ
