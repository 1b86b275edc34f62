#pragma once
// Code-to-Unicode maps: ToUnicode CMaps and the CID-to-Unicode (UCS-2) maps of the registries.

#include <cstdint>

#include "engine/fonts/cmaps/cmap_base.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {

class IStream;

// Receives the entries of a Unicode map (IUMap::ForEachEntry).
class IUMapVisitor {
 public:
  virtual void Visit(uint32_t code, const char16_t* text, uint32_t length) = 0;

 protected:
  ~IUMapVisitor() = default;
};

class IUMap : public IRefObject {
 public:
  // Appends the Unicode text of `code` to `text`; false (text unchanged) when the code has none.
  virtual bool CodeToUnicode(uint32_t code, WString& text) const = 0;
  // Every code that has text, once each, with its text: this map's own entries in ascending
  // code order (for an identity map the 65,536 two-byte codes), then the parent's entries for
  // codes this map does not hold. For building reverse lookups in one pass.
  virtual void ForEachEntry(IUMapVisitor& visitor) const = 0;

 protected:
  ~IUMap() = default;
};

class CUMap final : public CRefCounter<IUMap>, public CCMapBase {
 public:
  // The longest destination text kept, in UTF-16 units (512 bytes); longer ones are cut.
  static constexpr uint32_t kMaxTextUnits = 256;

  // Reads the CMap text of `stream` (ErrorInvalidFormat for malformed text) over `parent`
  // (may be null; a reference is kept). Without a stream: the two-byte identity map.
  CUMap(IStream* stream, IUMap* parent);
  ~CUMap() override;

  bool CodeToUnicode(uint32_t code, WString& text) const override;
  void ForEachEntry(IUMapVisitor& visitor) const override;

  bool IsIdentity() const { return m_identity; }
  const CMapCodeMap& GetCodeMap() const { return m_codes; }
  IUMap* GetParent() const { return m_parent.Get(); }
  // The text of a pool entry (an offset that GetCodeMap holds).
  const char16_t* PoolText(uint32_t offset, uint32_t& length) const;

 protected:
  bool ReadSection(CCMapReader& reader, std::string_view keyword) override;
  void ReadComment(std::string_view comment) override;

 private:
  // Reads one destination text into the pool and maps `code` to it (dropped when the pool or
  // the map is full); false when no text follows.
  bool ReadText(CCMapReader& reader, uint32_t code);
  void ReadBfChars(CCMapReader& reader);
  void ReadBfRanges(CCMapReader& reader);
  // Maps `count` codes from `low` (`length` bytes) to the text at pool offset `text`, the last
  // text of the pool, and to that text counted up one a code; stops where the pool or the map
  // is full.
  void SetRange(uint32_t low, uint32_t length, uint64_t count, uint32_t text);
  // Sets the entries of the identity range held back, if there is one.
  void SetHeldIdentity();
  void CheckIdentity();

  // Entries: a length unit L, then L UTF-16 units.
  tq_array<char16_t> m_unicodePool;
  // A first range <0000> <FFFF> <0000>, the whole two-byte identity that writers of ToUnicode
  // maps put down: its 65,536 entries are set only once another entry or a parent comes, and a
  // map that has nothing else is the identity without them. Its text is the last of the pool
  // while it is held.
  bool m_heldIdentity = false;
  uint32_t m_heldIdentityText = 0;
  ISmartPtr<IUMap> m_parent;
};

}  // namespace TQ
