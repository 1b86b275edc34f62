/*
 * Maps character codes to CIDs. Construction parses the CMap text, then tries to reduce the result
 * to the identity, and otherwise may add a direct table for short codes. A lookup tries the
 * identity, then the table or the code map, then the parent, and last the caller's default. Codes
 * hold their first byte in the lowest bits throughout.
 */
#include "engine/fonts/cmaps/cmap.h"

#include "engine/fonts/cmaps/cmap_reader.h"
#include "engine/foundation/app/app.h"

namespace TQ {

CCMap::CCMap(IStream* stream, ICMap* parent) : m_parent(parent) {
  if (!stream) {
    MakeTwoByteIdentity();
    return;
  }
  Read(stream);
  // This comes before the table is built, since an identity map empties m_codes and then needs no
  // table.
  CheckIdentity();
  BuildTwoByteTable();
}

CCMap::~CCMap() = default;

const uint8_t* CCMap::NextCode(const uint8_t* data, const uint8_t* end, uint32_t& code) const {
  // A CMap that uses another one splits codes by the other's codespace.
  if (m_parent) return data && data < end ? m_parent->NextCode(data, end, code) : nullptr;
  return ReadCode(data, end, code);
}

uint32_t CCMap::CodeToCID(uint32_t code, uint32_t defaultCID) const {
  // The bytes 12 34 arrive as code 0x3412 and give CID 0x1234.
  if (m_identity) return FirstTwoBytesValue(code);
  if (code <= 0xFFFF && m_twoByte.Count()) {
    // The table holds every mapped code up to 0xFFFF, so a zero entry goes straight to the parent
    // without a search of m_codes.
    if (const uint32_t entry = m_twoByte[code]) return entry & 0xFFFF;
  } else if (auto found = m_codes.find(code); found != m_codes.end()) {
    return found->second & 0xFFFF;
  }
  if (m_parent) return m_parent->CodeToCID(code, defaultCID);
  return defaultCID;
}

bool CCMap::ReadSection(CCMapReader& reader, std::string_view keyword) {
  if (CCMapBase::ReadSection(reader, keyword)) return true;
  if (keyword == "begincidrange") {
    ReadCIDRanges(reader, false);
  } else if (keyword == "beginnotdefrange") {
    ReadCIDRanges(reader, true);
  } else if (keyword == "begincidchar") {
    ReadCIDChars(reader);
  } else {
    return false;
  }
  return true;
}

void CCMap::ReadCIDRanges(CCMapReader& reader, bool notdef) {
  while (!reader.AtEnd()) {
    uint32_t low = 0;
    uint32_t high = 0;
    const uint32_t length = reader.ReadCode(low);
    if (length < 1 || length > 4) return;
    if (reader.ReadCode(high) != length) return;
    // Read before the order check, so that a skipped range leaves the reader at the next one.
    const uint32_t cid = reader.ReadNumber();
    if (high < low) continue;
    // Counted in 64 bits, so that a range ending at 0xFFFFFFFF cannot wrap; a range adds at
    // most kMaxRangeEntries entries, and every entry it sets, new or not, is range work.
    uint64_t count = uint64_t{high} - low + 1;
    if (count > kMaxRangeEntries) count = kMaxRangeEntries;
    count = TakeRangeWork(count);
    for (uint32_t i = 0; i < count; ++i) {
      // Counting is done on the big-endian value and each result is then reversed: 00FF, 0100,
      // 0101 are stored as 0xFF00, 0x0001, 0x0101.
      const uint32_t code = ReverseCodeBytes(low + i, length);
      // From CID 5, three codes get 5, 6, 7, or 5 each for a notdef range.
      if (!SetCode(code, notdef ? cid : cid + i)) return;
    }
  }
}

void CCMap::ReadCIDChars(CCMapReader& reader) {
  while (!reader.AtEnd()) {
    uint32_t value = 0;
    const uint32_t length = reader.ReadCode(value);
    if (length < 1 || length > 4) return;
    SetCode(ReverseCodeBytes(value, length), reader.ReadNumber());
  }
}

void CCMap::ReadComment(std::string_view comment) {
  // A parent given to the constructor, or found by an earlier comment, wins over later ones.
  if (m_parent) return;
  const std::string_view name = IncludedResource(comment);
  if (name.empty()) return;
  ISmartPtr<CCMap> parent;
  CApp::Instance()->GetCMap(parent, AString(name).c_str());
  if (parent) m_parent.Assign(parent.Get());
}

void CCMap::CheckIdentity() {
  if (m_codes.size() != 65536) return;
  for (const auto& [code, cid] : m_codes) {
    if (cid != FirstTwoBytesValue(code)) return;
  }
  m_identity = true;
  CMapCodeMap().swap(m_codes);
}

void CCMap::BuildTwoByteTable() {
  // Below this many entries a tree search is about as fast and the table would outweigh the map.
  constexpr size_t kMinEntries = 1024;
  if (m_codes.size() < kMinEntries) return;
  m_twoByte.Resize(65536, true);
  m_twoByte.SetCount(65536);
  for (const auto& [code, cid] : m_codes) {
    // The break relies on m_codes being in ascending code order.
    if (code > 0xFFFF) break;
    // Bit 16 keeps a code mapped to CID 0 apart from an unmapped one.
    m_twoByte[code] = 0x10000 | (cid & 0xFFFF);
  }
}

}  // namespace TQ
