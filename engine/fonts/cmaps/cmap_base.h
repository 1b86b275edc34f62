#pragma once
// What code-to-CID maps (CCMap) and code-to-Unicode maps (CUMap) share: the code map, the
// codespace ranges that split byte strings into codes, and the keyword loop of the reader.
//
// Codes: the k bytes b0 b1 ... of a code are held as b0 + 256·b1 + 65536·b2 + 16777216·b3, the
// first byte lowest. Every key, every range bound and every code passed in or out uses this form.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "engine/foundation/memory/allocator.h"

namespace TQ {

class IStream;
class CCMapReader;

// Code → CID (CCMap) or code → offset of the text in the Unicode pool (CUMap): the entries in
// ascending code order in one block, found by binary search. A predefined CJK map holds tens of
// thousands of them, which as tree nodes cost six times as much.
class CMapCodeMap {
 public:
  using value_type = std::pair<uint32_t, uint32_t>;
  using const_iterator = const value_type*;

  const_iterator begin() const { return m_entries.data(); }
  const_iterator end() const { return m_entries.data() + m_entries.size(); }
  size_t size() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }
  const_iterator find(uint32_t code) const {
    const_iterator at = std::lower_bound(
        begin(), end(), code, [](const value_type& entry, uint32_t key) { return entry.first < key; });
    return at != end() && at->first == code ? at : end();
  }
  size_t count(uint32_t code) const { return find(code) != end() ? 1 : 0; }
  void swap(CMapCodeMap& other) noexcept { m_entries.swap(other.m_entries); }
  // Takes the entries of a map built in any order.
  void Assign(const tq_map<uint32_t, uint32_t>& entries) {
    tq_vector<value_type>(entries.begin(), entries.end()).swap(m_entries);
  }

 private:
  tq_vector<value_type> m_entries;
};

class CCMapBase {
 public:
  // Limits of range expansion: one range adds at most kMaxRangeEntries entries (the largest
  // range of the predefined maps), one map holds at most kMaxCodes entries. What a hostile
  // map asks for beyond that is dropped.
  static constexpr uint32_t kMaxRangeEntries = 65536;
  static constexpr uint32_t kMaxCodes = 1u << 20;
  // Entries set by ranges, counting a code set again as often as it is set: as many as fill a
  // map. Ranges beyond that are dropped, so that repeating one large range costs no more than
  // filling the map once.
  static constexpr uint64_t kMaxRangeWork = kMaxCodes;
  // Codespace ranges kept per code length, duplicates counted once: one- and two-byte codes are
  // looked up in bit tables built from the ranges, longer codes in the ranges that take their
  // first byte. Real maps have a handful; what a hostile map adds beyond these is dropped.
  static constexpr uint32_t kMaxShortCodespaceRanges = 4096;
  static constexpr uint32_t kMaxLongCodespaceRanges = 64;

  // A codespace range of one code length, bounds in the code form.
  struct CodeRange {
    uint32_t low;
    uint32_t high;
  };

  virtual ~CCMapBase();
  CCMapBase(const CCMapBase&) = delete;
  CCMapBase& operator=(const CCMapBase&) = delete;

  const CMapCodeMap& Codes() const { return m_codes; }
  // The ranges of codes `length` bytes long (1 to 4).
  const tq_vector<CodeRange>& Ranges(uint32_t length) const { return m_ranges[length - 1]; }
  uint32_t MinCodeLength() const { return m_minCodeLength; }
  uint32_t MaxCodeLength() const { return m_maxCodeLength; }
  bool IsFixedLength() const { return m_fixedLength; }

  // Reads one code from [data, end) by the codespace ranges; null when no code can be read.
  // Bytes that no range matches give one code as long as the shortest range whose first byte
  // takes the first of them, or a one-byte code when no range does.
  const uint8_t* ReadCode(const uint8_t* data, const uint8_t* end, uint32_t& code) const;

 protected:
  CCMapBase();

  // Handles the section that `keyword` opens; false when the keyword opens none of ours.
  virtual bool ReadSection(CCMapReader& reader, std::string_view keyword);
  // Handles one "%%" comment line (without the "%%").
  virtual void ReadComment(std::string_view comment);

  // Reads the CMap text of `stream` from its start, then sets the code lengths.
  void Read(IStream* stream);
  // Makes this the two-byte identity of Identity-H and Identity-V: one codespace <0000> <FFFF>
  // and no entries.
  void MakeTwoByteIdentity();
  // Sets an entry unless the map is full; false when it was dropped for that reason.
  bool SetCode(uint32_t code, uint32_t value);
  bool IsFull() const { return m_reading.size() >= kMaxCodes; }
  // Takes up to `wanted` entries of range work; the number granted (0 once the work is spent).
  uint32_t TakeRangeWork(uint64_t wanted);
  // The name of a "%%IncludeResource: CMap (name)" comment line, or empty.
  static std::string_view IncludedResource(std::string_view comment);

  CMapCodeMap m_codes;
  // The entries while the text is read, which sets them in any order; m_codes once it is read.
  tq_map<uint32_t, uint32_t> m_reading;
  tq_vector<CodeRange> m_ranges[4];
  uint32_t m_minCodeLength = 2;
  uint32_t m_maxCodeLength = 2;
  bool m_fixedLength = true;
  bool m_identity = false;

 private:
  void ComputeCodeLengths();
  // Sorts the ranges, drops duplicates and builds the lookup tables below.
  void IndexCodespace();
  bool InRange(const uint8_t* bytes, uint32_t length) const;

  uint64_t m_rangeWork = 0;
  // One bit per one-byte code, and per first byte one bit per second byte of two-byte codes.
  uint64_t m_oneByte[4] = {};
  tq_vector<uint64_t> m_twoByte;
  // Per length of three or four bytes: the ranges whose first-byte bounds take a byte, as
  // indices into the range list, grouped by that byte (m_longStart[b] .. m_longStart[b + 1]).
  tq_vector<uint32_t> m_longStart[2];
  tq_vector<uint8_t> m_longRanges[2];
  // Per first byte: the shortest code length whose ranges take it as first byte, 0 for none.
  uint8_t m_firstByteLength[256] = {};
};

// A code of `length` bytes as the text writes it (first byte highest) turned into the code form.
uint32_t ReverseCodeBytes(uint32_t value, uint32_t length);
// The big-endian value of the first two bytes of a code in the code form.
inline uint32_t FirstTwoBytesValue(uint32_t code) { return ((code & 0xFF) << 8) | ((code >> 8) & 0xFF); }

}  // namespace TQ
