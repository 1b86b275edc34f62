#pragma once
// A set of sfnt tables keyed by tag, as the TrueType output assembles them. A table either
// borrows bytes owned elsewhere (a table of the source font, which must stay alive as long as
// the set) or owns a buffer of its own.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {

struct TTFTable {
  const uint8_t* borrowed = nullptr;
  uint32_t borrowedLength = 0;
  tq_vector<uint8_t> owned;

  const uint8_t* GetData() const { return borrowed ? borrowed : owned.data(); }
  uint32_t GetLength() const { return borrowed ? borrowedLength : static_cast<uint32_t>(owned.size()); }
};

class TTFTableSet {
 public:
  // Tags compare as unsigned integers, which is the order of a table directory.
  using Tables = tq_map<uint32_t, TTFTable>;

  // Replaces any table of the tag. With bytes and no copy flag the table borrows them; with the
  // copy flag it copies them; without bytes it owns `length` zero bytes. Returns the table's bytes.
  uint8_t* AddTable(uint32_t tag, uint32_t length, const uint8_t* bytes, bool copy);
  TTFTable* FindTable(uint32_t tag);
  void RemoveTable(uint32_t tag) { m_tables.erase(tag); }
  // A shorter length keeps the first bytes; a longer one grows an owned buffer with zero bytes
  // (a borrowed table cannot grow).
  void ShrinkTable(TTFTable* table, uint32_t length);

  const Tables& GetTables() const { return m_tables; }
  size_t GetCount() const { return m_tables.size(); }

 private:
  Tables m_tables;
};

}  // namespace TQ
