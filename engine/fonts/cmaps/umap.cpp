#include "engine/fonts/cmaps/umap.h"

#include "engine/fonts/cmaps/cmap_reader.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"

namespace TQ {

namespace {

// The pool holds at most this many units (32 MiB): what a hostile map asks for beyond it is
// dropped, as entries beyond the map's limit are.
constexpr uint32_t kMaxPoolUnits = 1u << 24;

// Passes on the parent's entries for codes the child does not hold.
class CParentEntries final : public IUMapVisitor {
 public:
  CParentEntries(IUMapVisitor& target, const CUMap& child) : m_target(target), m_child(child) {}
  void Visit(uint32_t code, const char16_t* text, uint32_t length) override {
    if (m_child.IsIdentity() ? code <= 0xFFFF : m_child.GetCodeMap().count(code) != 0) return;
    m_target.Visit(code, text, length);
  }

 private:
  IUMapVisitor& m_target;
  const CUMap& m_child;
};

}  // namespace

CUMap::CUMap(IStream* stream, IUMap* parent) : m_parent(parent) {
  if (!stream) {
    MakeTwoByteIdentity();
    return;
  }
  Read(stream);
  CheckIdentity();
}

CUMap::~CUMap() = default;

bool CUMap::CodeToUnicode(uint32_t code, WString& text) const {
  if (m_identity) {
    text.push_back(static_cast<char16_t>(FirstTwoBytesValue(code)));
    return true;
  }
  if (auto found = m_codes.find(code); found != m_codes.end()) {
    uint32_t length = 0;
    const char16_t* units = PoolText(found->second, length);
    text.append(units, length);
    return true;
  }
  if (m_parent) return m_parent->CodeToUnicode(code, text);
  return false;
}

const char16_t* CUMap::PoolText(uint32_t offset, uint32_t& length) const {
  length = m_unicodePool[offset];
  return m_unicodePool.Data() + offset + 1;
}

void CUMap::ForEachEntry(IUMapVisitor& visitor) const {
  if (m_identity) {
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
      const char16_t unit = static_cast<char16_t>(FirstTwoBytesValue(code));
      visitor.Visit(code, &unit, 1);
    }
  } else {
    for (const auto& [code, offset] : m_codes) {
      uint32_t length = 0;
      const char16_t* units = PoolText(offset, length);
      visitor.Visit(code, units, length);
    }
  }
  if (m_parent) {
    CParentEntries filter(visitor, *this);
    m_parent->ForEachEntry(filter);
  }
}

bool CUMap::ReadSection(CCMapReader& reader, std::string_view keyword) {
  if (CCMapBase::ReadSection(reader, keyword)) return true;
  if (keyword == "beginbfchar") {
    ReadBfChars(reader);
  } else if (keyword == "beginbfrange") {
    ReadBfRanges(reader);
  } else {
    return false;
  }
  return true;
}

bool CUMap::ReadText(CCMapReader& reader, uint32_t code) {
  SetHeldIdentity();
  const uint32_t start = m_unicodePool.Count();
  if (!reader.ReadUnicode(m_unicodePool, kMaxTextUnits)) return false;
  if (m_unicodePool.Count() > kMaxPoolUnits || !SetCode(code, start)) m_unicodePool.SetCount(start);
  return true;
}

void CUMap::ReadBfChars(CCMapReader& reader) {
  while (!reader.AtEnd()) {
    uint32_t value = 0;
    const uint32_t length = reader.ReadCode(value);
    if (length < 1 || length > 4) return;
    if (!ReadText(reader, ReverseCodeBytes(value, length))) return;
  }
}

void CUMap::ReadBfRanges(CCMapReader& reader) {
  while (!reader.AtEnd()) {
    uint32_t low = 0;
    uint32_t high = 0;
    const uint32_t length = reader.ReadCode(low);
    if (length < 1 || length > 4) return;
    if (reader.ReadCode(high) != length) return;
    reader.SkipSpace(true);
    if (reader.AtEnd()) ThrowEngineError(ErrorInvalidFormat);
    // Another range comes: the one held back goes first, as read.
    SetHeldIdentity();
    // Counted in 64 bits, so that a range ending at 0xFFFFFFFF cannot wrap; a range adds at
    // most kMaxRangeEntries entries.
    uint64_t count = high >= low ? uint64_t{high} - low + 1 : 0;
    if (count > kMaxRangeEntries) count = kMaxRangeEntries;
    if (reader.Peek() == '[') {
      reader.ReadByte();
      // One string per code; codes left when the strings run out stay unmapped, strings left
      // when the codes run out are read and dropped.
      uint32_t i = 0;
      for (;; ++i) {
        if (i < count) {
          if (!ReadText(reader, ReverseCodeBytes(low + i, length))) break;
        } else {
          const uint32_t start = m_unicodePool.Count();
          const bool read = reader.ReadUnicode(m_unicodePool, kMaxTextUnits);
          m_unicodePool.SetCount(start);
          if (!read) break;
        }
      }
      reader.SkipSpace(true);
      if (reader.AtEnd() || reader.Peek() != ']') ThrowEngineError(ErrorInvalidFormat);
      reader.ReadByte();
      continue;
    }
    const uint32_t previous = m_unicodePool.Count();
    if (!reader.ReadUnicode(m_unicodePool, kMaxTextUnits)) return;
    // Every entry the range sets, new or not, is range work.
    count = TakeRangeWork(count);
    if (length == 2 && low == 0 && count == kMaxRangeEntries && !m_parent && m_reading.empty() &&
        m_unicodePool.Count() == previous + 2 && uint64_t{previous} + 2 * kMaxRangeEntries <= kMaxPoolUnits &&
        m_unicodePool[previous] == 1 && m_unicodePool[previous + 1] == 0) {
      m_heldIdentity = true;
      m_heldIdentityText = previous;
      continue;
    }
    SetRange(low, length, count, previous);
  }
}

void CUMap::SetRange(uint32_t low, uint32_t length, uint64_t count, uint32_t text) {
  uint32_t previous = text;
  if (count == 0 || m_unicodePool.Count() > kMaxPoolUnits ||
      !SetCode(ReverseCodeBytes(low, length), previous)) {
    m_unicodePool.SetCount(previous);
    return;
  }
  for (uint32_t i = 1; i < count; ++i) {
    // Each code gets the previous code's text with its last unit one higher (16-bit wrap, no
    // carry); an empty text leaves the rest of the range unmapped.
    const uint32_t units = m_unicodePool[previous];
    if (units == 0) break;
    const uint32_t start = m_unicodePool.Count();
    if (uint64_t{start} + units + 1 > kMaxPoolUnits || IsFull()) break;
    for (uint32_t u = 0; u <= units; ++u) {
      // A copy first: appending may move the pool.
      const char16_t unit = m_unicodePool[previous + u];
      m_unicodePool.Append(unit);
    }
    m_unicodePool[start + units] = static_cast<char16_t>(m_unicodePool[start + units] + 1);
    if (!SetCode(ReverseCodeBytes(low + i, length), start)) {
      m_unicodePool.SetCount(start);
      break;
    }
    previous = start;
  }
}

void CUMap::SetHeldIdentity() {
  if (!m_heldIdentity) return;
  m_heldIdentity = false;
  SetRange(0, 2, kMaxRangeEntries, m_heldIdentityText);
}

void CUMap::ReadComment(std::string_view comment) {
  if (m_parent) return;
  const std::string_view name = IncludedResource(comment);
  if (name.empty()) return;
  ISmartPtr<CUMap> parent;
  CApp::Instance()->GetUMap(parent, AString(name).c_str());
  if (parent) m_parent.Assign(parent.Get());
}

void CUMap::CheckIdentity() {
  if (m_heldIdentity) {
    if (!m_parent) {
      // Nothing else came to the map.
      m_heldIdentity = false;
      m_identity = true;
      m_unicodePool.Clear();
      return;
    }
    // A parent named after the range: this map's own entries answer before it.
    SetHeldIdentity();
    m_codes.Assign(m_reading);
    tq_map<uint32_t, uint32_t>().swap(m_reading);
  }
  if (m_parent || m_codes.size() != 65536) return;
  for (const auto& [code, offset] : m_codes) {
    if (m_unicodePool[offset] != 1 || m_unicodePool[offset + 1] != FirstTwoBytesValue(code)) return;
  }
  m_identity = true;
  CMapCodeMap().swap(m_codes);
  m_unicodePool.Clear();
}

}  // namespace TQ
