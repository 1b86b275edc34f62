#include "engine/fonts/programs/subset_tag.h"

namespace TQ {

// FNV-1a over the bytes; the letters come from the hash after a final mix, so that inputs that
// differ in their last bytes differ in every letter.
void CSubsetTag::Add(const void* bytes, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < length; ++i) {
    m_hash ^= p[i];
    m_hash *= 0x100000001B3ull;
  }
}

void CSubsetTag::Add(const WString& text) {
  for (char16_t c : text) {
    const uint8_t b[2] = {static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
    Add(b, 2);
  }
  // The end of the text, so that a name and glyphs cannot pass for another name and glyphs.
  const uint8_t end[2] = {0xFF, 0xFF};
  Add(end, 2);
}

void CSubsetTag::Add(const FontGlyphMap& map, bool values) {
  for (const auto& [key, value] : map) {
    const uint8_t b[4] = {static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key),
                          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    Add(b, values ? 4 : 2);
  }
}

void CSubsetTag::Get(char (&tag)[7]) const {
  uint64_t x = m_hash;
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  for (int i = 0; i < 6; ++i) {
    tag[i] = static_cast<char>('A' + x % 26);
    x /= 26;
  }
  tag[6] = 0;
}

}  // namespace TQ
