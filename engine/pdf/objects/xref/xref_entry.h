#pragma once
// One cross-reference entry: where an object of the file lies. Packed into 8 bytes, because a
// large file has millions of them; the save walkers and the linearizer use the same format.

#include <cstdint>

#include "engine/foundation/errors.h"

namespace TQ {
namespace PDF {

class IObject;

class CXRefEntry {
 public:
  enum Kind : uint8_t {
    KindFree = 0,        // deleted, or never written
    KindInUse = 1,       // the object's header lies at a file offset
    KindCompressed = 2,  // the object lies inside an object stream
  };

  // Widths of the packed fields; larger values are truncated.
  static constexpr uint64_t kMaxOffset = (uint64_t{1} << 40) - 1;
  static constexpr uint32_t kMaxGeneration = 0xFFFF;
  static constexpr uint32_t kMaxStreamNum = (1u << 24) - 1;

  // A zero entry is a free entry of generation 0.
  constexpr CXRefEntry() = default;

  static CXRefEntry Free(uint32_t nextFree, uint32_t generation) {
    return CXRefEntry(KindFree | uint64_t{nextFree} << 8 | GenBits(generation));
  }
  static CXRefEntry InUse(uint64_t offset, uint32_t generation) {
    return CXRefEntry(KindInUse | (offset & kMaxOffset) << 8 | GenBits(generation));
  }
  static CXRefEntry Compressed(uint32_t streamNum, uint32_t index) {
    return CXRefEntry(KindCompressed | uint64_t{streamNum & kMaxStreamNum} << 8 | uint64_t{index} << 32);
  }

  uint8_t GetKind() const { return static_cast<uint8_t>(m_bits & kKindMask); }
  bool IsFree() const { return GetKind() == KindFree; }
  // 0 for a compressed entry: objects inside object streams always have generation 0.
  uint32_t GetGeneration() const {
    return GetKind() == KindCompressed ? 0 : static_cast<uint32_t>(m_bits >> 48);
  }
  // Only an entry in use has an offset; asking any other is a fault of the caller.
  uint64_t GetOffset() const {
    if (GetKind() != KindInUse) ThrowEngineError(ErrorLibrary);
    return (m_bits >> 8) & kMaxOffset;
  }
  // The object stream of a compressed entry (0 for other kinds).
  uint32_t GetStreamNum() const {
    return GetKind() == KindCompressed ? static_cast<uint32_t>((m_bits >> 8) & kMaxStreamNum) : 0;
  }
  // The position inside the object stream of a compressed entry (0 for other kinds).
  uint32_t GetIndex() const { return GetKind() == KindCompressed ? static_cast<uint32_t>(m_bits >> 32) : 0; }
  // The next free object number of a free entry, as read (0 for other kinds).
  uint32_t GetNextFree() const { return GetKind() == KindFree ? static_cast<uint32_t>(m_bits >> 8) : 0; }

  // The "being loaded" mark of the slot that holds this entry (see CXRefSlot).
  bool IsLoading() const { return (m_bits & kLoadingBit) != 0; }
  void SetLoading(bool loading) { m_bits = loading ? m_bits | kLoadingBit : m_bits & ~kLoadingBit; }

  bool operator==(const CXRefEntry& other) const {
    return (m_bits & ~kLoadingBit) == (other.m_bits & ~kLoadingBit);
  }

 private:
  static constexpr uint64_t kKindMask = 0x7F;
  static constexpr uint64_t kLoadingBit = 0x80;

  explicit constexpr CXRefEntry(uint64_t bits) : m_bits(bits) {}
  static uint64_t GenBits(uint32_t generation) { return uint64_t{generation & kMaxGeneration} << 48; }

  uint64_t m_bits = 0;
};

static_assert(sizeof(CXRefEntry) == 8, "cross-reference entries are packed into 8 bytes");

// A slot of a subsection: the entry and, once the document has loaded it, the object (not
// owned: objects belong to the object storage).
struct CXRefSlot {
  CXRefEntry entry;
  IObject* object = nullptr;

  // Set by the document while it parses this slot's object, so that an object whose loading
  // needs itself (a stream whose Length refers to the stream) resolves the inner request to
  // null instead of recursing.
  bool IsLoading() const { return entry.IsLoading(); }
  void SetLoading(bool loading) { entry.SetLoading(loading); }
};

}  // namespace PDF
}  // namespace TQ
