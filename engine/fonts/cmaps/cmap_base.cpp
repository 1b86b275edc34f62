#include "engine/fonts/cmaps/cmap_base.h"

#include "engine/fonts/cmaps/cmap_reader.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/stream.h"

namespace TQ {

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
  return true;
}

void CCMapBase::ReadComment(std::string_view) {}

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
  auto found = m_codes.lower_bound(code);
  if (found != m_codes.end() && found->first == code) {
    found->second = value;
    return true;
  }
  if (IsFull()) return false;
  m_codes.emplace_hint(found, code, value);
  return true;
}

void CCMapBase::ComputeCodeLengths() {
  uint32_t minLength = 0;
  uint32_t maxLength = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    if (m_ranges[i].empty()) continue;
    if (!minLength) minLength = i + 1;
    maxLength = i + 1;
  }
  m_minCodeLength = minLength ? minLength : 2;
  m_maxCodeLength = maxLength ? maxLength : 2;
  m_fixedLength = m_minCodeLength == m_maxCodeLength;
}

bool CCMapBase::InRange(const uint8_t* bytes, uint32_t length) const {
  // Byte by byte: a range covers the codes whose every byte lies between the bounds' bytes, so
  // the lead bytes of UTF-16 surrogate pairs never fall into a two-byte range below them.
  for (const CodeRange& range : m_ranges[length - 1]) {
    uint32_t i = 0;
    for (; i < length; ++i) {
      const uint32_t low = (range.low >> (8 * i)) & 0xFF;
      const uint32_t high = (range.high >> (8 * i)) & 0xFF;
      if (bytes[i] < low || bytes[i] > high) break;
    }
    if (i == length) return true;
  }
  return false;
}

const uint8_t* CCMapBase::ReadCode(const uint8_t* data, const uint8_t* end, uint32_t& code) const {
  if (!data || data >= end) return nullptr;
  const size_t left = static_cast<size_t>(end - data);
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
    if (!m_ranges[i - 1].empty() && InRange(data, i)) return data + i;
  }
  return data + i;
}

void CCMapBase::MakeTwoByteIdentity() {
  m_ranges[1].push_back({0x0000, 0xFFFF});
  Read(nullptr);
  m_identity = true;
}

}  // namespace TQ
