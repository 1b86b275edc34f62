#pragma once
// The six capital letters that name a subset of a font ("ABCDEF+Name"). They are a hash of what
// the subset is made from (the font's name and its glyphs or codes), so that the same subset gets
// the same tag in every process and run, and another subset of the same font almost surely another.

#include <cstddef>
#include <cstdint>

#include "engine/fonts/programs/font_file.h"

namespace TQ {

class CSubsetTag {
 public:
  void Add(const void* bytes, size_t length);
  void Add(const WString& text);
  // The map's keys in order (a glyph set); with `values`, each key followed by its value (a map).
  void Add(const FontGlyphMap& map, bool values);
  // Six letters 'A' to 'Z', with a terminating zero.
  void Get(char (&tag)[7]) const;

 private:
  uint64_t m_hash = 0xCBF29CE484222325ull;
};

}  // namespace TQ
