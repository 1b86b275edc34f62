#include "engine/graphics/d2d/glyph_mapping.h"

#include <algorithm>
#include <cmath>

#include "engine/xps/attribute_readers.h"

namespace TQ::Graphics {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A count or an index as written: a finite whole number that fits in 32 bits.
bool ReadWhole(const char16_t*& p, const char16_t* end, uint32_t& value) {
  const double number = XPS::ParseNumberAt(p, end);
  if (!std::isfinite(number) || number < 0 || number >= 4294967296.0) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

uint32_t ClusterCount(uint32_t count) { return std::clamp<uint32_t>(count, 1, kMaxClusterCount); }

// An advance or offset in em hundredths, scaled; false for one that is not finite.
bool ReadScaled(const char16_t*& p, const char16_t* end, float scale, float& value) {
  const double scaled = XPS::ParseNumberAt(p, end) * double(scale);
  if (!std::isfinite(scaled) || std::fabs(scaled) > 3.0e38) return false;
  value = static_cast<float>(scaled);
  return true;
}

}  // namespace

void ParseGlyphIndices(const char16_t* text, size_t length, float emSize, tq_vector<GlyphMapping>& mappings) {
  mappings.clear();
  if (!text) return;
  const float scale = std::isfinite(emSize) ? emSize / 100.0f : 0.0f;
  const char16_t* p = text;
  const char16_t* const end = text + length;
  GlyphMapping current;

  // A glyph index with the cluster it starts; an index of 0, or any number that is not a whole
  // 32-bit count, leaves the mapping without index and keeps its former counts.
  auto setIndex = [&](bool valid, uint32_t index, uint32_t codeUnits, uint32_t glyphCount) {
    if (!valid || static_cast<uint16_t>(index) == 0) return;
    current.index = static_cast<uint16_t>(index);
    current.codeUnits = ClusterCount(codeUnits);
    current.glyphCount = ClusterCount(glyphCount);
    current.flags |= GlyphMappingIndex;
  };

  while (p < end) {
    const char16_t c = *p;
    if (c == u'(') {
      ++p;
      uint32_t codeUnits = 0, glyphCount = 1, index = 0;
      bool valid = ReadWhole(p, end, codeUnits);
      if (p < end && *p == u':') {
        ++p;
        valid = ReadWhole(p, end, glyphCount) && valid;
      }
      if (p < end) ++p;  // the closing parenthesis
      valid = ReadWhole(p, end, index) && valid;
      setIndex(valid, index, codeUnits, glyphCount);
    } else if (IsDigit(c)) {
      uint32_t index = 0;
      const bool valid = ReadWhole(p, end, index);
      setIndex(valid, index, 1, 1);
    } else if (c == u',') {
      ++p;
      if (p < end && IsDigit(*p)) {
        if (ReadScaled(p, end, scale, current.advance)) current.flags |= GlyphMappingAdvance;
      } else if (p < end && *p != u',' && *p != u';') {
        // An advance written with a sign or a point is not taken; it is passed over whole so
        // that its digits are not read as the next glyph index.
        const char16_t* before = p;
        XPS::ParseNumberAt(p, end);
        if (p == before) ++p;
      }
      if (p < end && *p == u',') {
        ++p;
        if (ReadScaled(p, end, scale, current.uOffset)) current.flags |= GlyphMappingOffsets;
        if (p < end && *p == u',') {
          ++p;
          if (!ReadScaled(p, end, scale, current.vOffset)) current.vOffset = 0;
        }
      }
    } else if (c == u';') {
      if (mappings.size() >= kMaxGlyphMappings) return;
      mappings.push_back(current);
      current.flags = 0;
      ++p;
    } else {
      ++p;
    }
  }
  if (mappings.size() < kMaxGlyphMappings) mappings.push_back(current);
}

bool GlyphClusterWalk::StartCluster(const GlyphMapping& mapping, size_t& start, size_t& count) {
  if (m_remaining > 0) {
    --m_remaining;
    return false;
  }
  start = m_position;
  count = std::min<size_t>(ClusterCount(mapping.codeUnits), m_length - m_position);
  m_position += count;
  m_remaining = ClusterCount(mapping.glyphCount) - 1;
  return true;
}

bool GlyphClusterWalk::TakeCharacter(size_t& at) {
  if (m_position >= m_length) return false;
  at = m_position++;
  return true;
}

}  // namespace TQ::Graphics
