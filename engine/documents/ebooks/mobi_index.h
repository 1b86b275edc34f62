#pragma once
// MOBI indexes: a primary INDX record describing the table (tag layout, label code tables),
// the INDX records holding the entries, and the CNCX record holding the strings entries point
// to. The skeleton and fragment tables of KF8 books and the NCX are kept this way.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;

namespace PALM {
class CMobiReader;

struct MobiTagGroup {
  uint32_t Tag = 0;
  tq_vector<uint32_t> Values;
};

struct MobiIndexEntry {
  WString Label;
  // One slot per tag of the tag table; slots after the last tag present hold tag 0.
  tq_vector<MobiTagGroup> Tags;
};

struct MobiIndexTable {
  uint32_t TextEncoding = 0;
  uint32_t IndexType = 0;
  uint32_t EntriesRead = 0;
  uint32_t TotalEntries = 0;
  uint32_t LigtOffset = 0;
  uint32_t LigtCount = 0;
  uint32_t OrdtOffset = 0;
  uint32_t CncxRecordCount = 0;
  // Entry records the primary record announces.
  uint32_t EntryRecords = 0;
  ISmartPtr<IStream> Cncx;
  AString Name;
  tq_vector<MobiIndexEntry> Entries;
};

// The most entries one INDX record holds, and the most entries an index may announce in all.
constexpr uint32_t kMaxIndexRecordEntries = 5000;
constexpr uint32_t kMaxIndexTotalEntries = 327675000;

enum VarIntDirection : int32_t { VarIntForward = 1, VarIntBackward = -1 };

// A variable-length integer of at most 4 bytes, 7 bits each, read from the stream's position
// forward, or backward from it (stepping back one byte after each). Adds the bytes used to
// `count`; a byte that cannot be read raises ErrorInvalidFormat.
uint32_t MobiReadVarInt(IStream* stream, uint32_t& count, int32_t direction);
// The same over bytes in memory: `at` moves on (or back) with each byte; reading outside
// [0, size) raises ErrorInvalidFormat.
uint32_t MobiReadVarInt(const uint8_t* data, uint64_t size, int64_t& at, uint32_t& count, int32_t direction);

void MobiIndexTableInit(MobiIndexTable& table);
void MobiIndexTableDestroy(MobiIndexTable& table);
// Reads the index whose primary record is `record`. False after any fault; the table is then
// incomplete and must not be used.
bool MobiReadIndexTable(CMobiReader& reader, MobiIndexTable& table, uint32_t record);
// The CNCX string at `offset`, up to its first zero byte.
AString MobiReadString(const MobiIndexTable& table, uint32_t offset);
// Value k of the first group of `tag`, or `fallback` when there is none.
uint32_t MobiFindTagValue(const MobiIndexEntry& entry, uint32_t tag, uint32_t k, uint32_t fallback);

}  // namespace PALM
}  // namespace TQ
