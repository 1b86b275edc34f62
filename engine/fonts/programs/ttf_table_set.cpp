#include "engine/fonts/programs/ttf_table_set.h"

namespace TQ {

uint8_t* TTFTableSet::AddTable(uint32_t tag, uint32_t length, const uint8_t* bytes, bool copy) {
  TTFTable& table = m_tables[tag];
  table = TTFTable();
  if (bytes && !copy) {
    table.borrowed = bytes;
    table.borrowedLength = length;
    // The writers patch tables they own; a borrowed table is handed out as the caller gave it.
    return const_cast<uint8_t*>(bytes);
  }
  if (bytes) {
    table.owned.assign(bytes, bytes + length);
  } else {
    table.owned.assign(length, 0);
  }
  return table.owned.data();
}

TTFTable* TTFTableSet::FindTable(uint32_t tag) {
  auto it = m_tables.find(tag);
  return it == m_tables.end() ? nullptr : &it->second;
}

void TTFTableSet::ShrinkTable(TTFTable* table, uint32_t length) {
  if (!table) return;
  if (table->borrowed) {
    if (length < table->borrowedLength) table->borrowedLength = length;
    return;
  }
  table->owned.resize(length, 0);
}

}  // namespace TQ
