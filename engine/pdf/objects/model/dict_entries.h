#pragma once
// The key-to-value map behind every dictionary and stream dictionary. Keys are kept, and
// therefore enumerated and written, in bytewise order of their unsigned bytes.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/objects/model/arena_object.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

class IDictEnumerator;

// Bytewise order: the shorter length compared first, then a prefix sorts before the longer key.
struct DictKeyLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    if (n) {
      const int c = std::memcmp(a.data(), b.data(), n);
      if (c != 0) return c < 0;
    }
    return a.size() < b.size();
  }
};

class CDictEntries final : public IDictEntries, public CArenaObject {
 public:
  CDictEntries() = default;

  int32_t GetType() const override { return ObjectDictEntries; }
  uint8_t GetFlags() const override { return 0; }
  void SetFlags(uint8_t) override {}
  uint32_t GetObjNum() const override { return 0; }
  void SetObjNum(uint32_t) override {}
  void Write(IStreamWriter* writer) override;
  // The children part of a dictionary walk.
  void Accept(IObjectWalker* walker, uint32_t walkFlags) override;
  IObject* Clone(IObjectFactory* factory, IIndirectCloner* cloner) override;

  IObject* Get(std::string_view key) const override;
  void Set(std::string_view key, IObject* value) override;
  bool Remove(std::string_view key) override;
  IObject* GetResolved(std::string_view key) override;
  IBoolean* GetBoolean(std::string_view key) override;
  INumeric* GetNumeric(std::string_view key) override;
  IName* GetName(std::string_view key) override;
  IString* GetString(std::string_view key) override;
  IDictionary* GetDictionary(std::string_view key) override;
  IArray* GetArray(std::string_view key) override;
  IStreamObject* GetStream(std::string_view key) override;
  uint32_t GetCount() const override { return static_cast<uint32_t>(m_entries.size()); }
  const DictEntry* GetEntryAt(uint32_t index) const override;
  void SetParent(IObject* parent) override;
  void CopyMissingTo(IDictEntries* target, IIndirectCloner* cloner) override;
  void Clear() override { m_entries.clear(); }

  using Map = tq_map<AString, IObject*, DictKeyLess>;
  const Map& GetMap() const { return m_entries; }

  // The entries in PDF syntax; `skipSignatureKeys` leaves out Contents and ByteRange, which a
  // signature dictionary writes last as placeholders.
  void WriteEntries(IStreamWriter* writer, bool skipSignatureKeys);

 private:
  Map m_entries;
};

// Calls `enumerator` for every entry of `dictionary` in key order; false as soon as a call
// returns false, else true (also for a null dictionary).
bool ForEachDictEntry(IDictEnumerator* enumerator, IDictEntries* dictionary);

// Copies every entry of `source` into a new entries object of `factory`, each value through
// `cloner` when one is given (only the keys it accepts), else by its own Clone.
IDictEntries* CloneDictEntries(IDictEntries* source, IObjectFactory* factory, IIndirectCloner* cloner);

}  // namespace PDF
}  // namespace TQ
