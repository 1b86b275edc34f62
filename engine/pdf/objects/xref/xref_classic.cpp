/*
 * Parses a classic table in one forward pass: each round of the loop takes a subsection header and
 * its entries, then either the trailer dictionary, which ends the loop, or the next header.
 * Entries go straight into the caller's group, so a throw leaves there what was read before it.
 * The numbering of the first subsection is adjusted last.
 */
#include "engine/pdf/objects/xref/xref_classic.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/stream_reader.h"
#include "engine/pdf/objects/xref/xref_section.h"

namespace TQ {
namespace PDF {

namespace {

// The shortest entry line is "0 0n": no count may promise more entries than bytes for them.
constexpr uint64_t kMinEntryBytes = 4;

void ReadSubsectionHeader(CStreamReader& parser, uint32_t& first, uint32_t& count) {
  if (!parser.ReadUInt(first) || !parser.ReadUInt(count)) ThrowEngineError(ErrorInvalidFormat);
}

}  // namespace

void ReadClassicSection(CStreamReader& parser, uint64_t fileSize, CXRefGroup& group, uint64_t& end) {
  uint32_t first = 0, count = 0;
  ReadSubsectionHeader(parser, first, count);
  for (;;) {
    parser.SkipWhitespace();
    if (parser.Tell() >= fileSize) ThrowEngineError(ErrorInvalidFormat);
    // Added in 64 bits, since two 32-bit values can wrap; an empty subsection "7 0" still raises
    // `end` to 7.
    end = std::max(end, uint64_t{first} + count);
    if (count > 0) {
      // Checked before the slots are made: with 40 bytes left, a count of 11 is refused. The
      // position test above keeps the subtraction from wrapping.
      if (count > (fileSize - parser.Tell()) / kMinEntryBytes) ThrowEngineError(ErrorInvalidFormat);
      CXRefSubsection& subsection = group.AddSubsection(first, count);
      for (uint32_t i = 0; i < count; ++i) {
        uint64_t offset = 0;
        uint32_t generation = 0;
        if (!parser.ReadUInt64(offset) || !parser.ReadUInt(generation)) ThrowEngineError(ErrorInvalidFormat);
        parser.SkipWhitespace();
        if (parser.Tell() >= fileSize) ThrowEngineError(ErrorInvalidFormat);
        switch (parser.ReadByte()) {
          case 'n':
            subsection.GetSlot(i).entry = CXRefEntry::InUse(offset, generation);
            break;
          case 'f':
            // In a free entry the first field is an object number, the next free one, not a file
            // offset.
            subsection.GetSlot(i).entry = CXRefEntry::Free(static_cast<uint32_t>(offset), generation);
            break;
          default:
            ThrowEngineError(ErrorInvalidFormat);
        }
      }
    }
    if (parser.MatchKeyword("trailer")) {
      IObject* trailer = parser.ParseObject(false);
      if (!trailer || trailer->GetType() != ObjectDictionary) ThrowEngineError(ErrorInvalidFormat);
      group.SetTrailer(static_cast<IDictionary*>(trailer));
      break;
    }
    ReadSubsectionHeader(parser, first, count);
  }

  // Some writers number the table from 1 although its first line is the head of the free list,
  // which belongs to object 0.
  if (group.GetSubsectionCount() > 0) {
    CXRefSubsection& head = group.GetSubsection(0);
    // A header "1 5" then covers objects 0 to 4, while `end` stays at 6.
    if (head.GetFirst() == 1 && head.GetCount() > 0) {
      const CXRefEntry& entry = head.GetSlot(0).entry;
      if (entry.IsFree() && entry.GetGeneration() == CXRefEntry::kMaxGeneration) head.SetFirst(0);
    }
  }
}

}  // namespace PDF
}  // namespace TQ
