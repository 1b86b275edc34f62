/*
 * Reads a file's chain of cross-reference sections, newest first, into a list of groups and
 * answers object lookups from it, beginning at the selected revision and moving on to older ones.
 * When the chain cannot be used, a scan of the file fills a separate map of repaired objects with
 * its own trailer. Trailer access, generation lookup and the collection of encrypted streams draw
 * on both sources. Sections and scan results keep offsets relative to the parser's base offset
 * apart from absolute positions, so the base has to be right before anything is read.
 */
#include "engine/pdf/objects/xref/cross_reference.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/objects/model/number_conversion.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/stream_reader.h"
#include "engine/pdf/objects/xref/repair_scan.h"
#include "engine/pdf/objects/xref/xref_classic.h"
#include "engine/pdf/objects/xref/xref_stream.h"

namespace TQ {
namespace PDF {

namespace {

// The number fills the high half and the generation the low half: object 12, generation 3 gives 12
// × 2^32 + 3. Keys thus sort by number first, which lets GetGeneration walk all generations of one
// number.
uint64_t RepairedKey(uint32_t objNum, uint32_t generation) { return uint64_t{objNum} << 32 | generation; }

// A file offset given as a number: negative and NaN give 0, huge values saturate.
uint64_t OffsetOf(INumeric* number) { return SaturateToUInt64(number->GetReal()); }

uint64_t StreamSize(CStreamReader& parser) {
  IStream* stream = parser.GetActiveStream();
  return stream ? stream->GetSize() : 0;
}

}  // namespace

CXRefTable::CXRefTable() = default;
CXRefTable::~CXRefTable() = default;

void CXRefTable::ClearSections() {
  m_groups.clear();
  m_current = 0;
}

void CXRefTable::NoteEnd(uint64_t end) {
  // Clamping must come before the narrowing: an end of 2^32 would otherwise turn into 0. The
  // stored value only ever rises here, whatever order the sections come in.
  const uint32_t clamped = static_cast<uint32_t>(std::min<uint64_t>(end, UINT32_MAX));
  m_nextObjNum = std::max(m_nextObjNum, clamped);
}

uint32_t CXRefTable::LoadFromEnd(CStreamReader& parser) { return LoadFromEnd(parser, StreamSize(parser)); }

bool CXRefTable::LoadAt(CStreamReader& parser) { return LoadAt(parser, StreamSize(parser)); }

bool CXRefTable::ScanObjects(CStreamReader& parser, uint64_t start) {
  return ScanObjects(parser, start, StreamSize(parser));
}

uint32_t CXRefTable::LoadFromEnd(CStreamReader& parser, uint64_t fileSize) {
  ClearSections();
  m_visited.clear();

  // The last "startxref" within the tail of the file.
  uint64_t startXref = 0;
  if (fileSize > 0) {
    const uint64_t limit = std::min(fileSize, kStartXrefSearch);
    // The keyword has nine characters, so this is the last place it can fit: a file of 1000 bytes
    // is searched from 991 backwards, and the first hit is the last one in the file.
    uint64_t position = fileSize > 9 ? fileSize - 9 : 0;
    for (uint64_t i = 0; i < limit; ++i) {
      parser.Seek(position);
      if (parser.Advance(0) == 's' && parser.MatchKeyword("startxref")) {
        parser.ReadUInt64(startXref);
        break;
      }
      // The position is unsigned, so the walk has to stop at 0 before it is lowered again.
      if (position == 0) break;
      --position;
    }
  }
  m_startXref = startXref;

  // Reading the first section may shift the base offset. It is put back when loading fails, so
  // that a later attempt starts from the caller's value.
  const uint64_t baseOffset = parser.GetBaseOffset();
  try {
    // ReadSection replaces the offset with the section's Prev each time it returns true. A start
    // of 0, when no keyword was found, ends the loop at once with no groups.
    uint64_t offset = startXref;
    bool first = true;
    while (ReadSection(parser, fileSize, offset, first)) first = false;
  } catch (const IException& e) {
    // Damage is reported as zero sections, so the caller can turn to another way of reading; other
    // errors are passed on.
    if (!IsDamageError(e)) throw;
    ClearSections();
    parser.SetBaseOffset(baseOffset);
    return 0;
  }
  m_current = 0;
  return GetGroupCount();
}

// Reads the one section at the parser's position and does not follow its Prev. Sections already
// held are kept and the new one goes behind them, so lookups treat it as older. The result is also
// true when only earlier sections are present.
bool CXRefTable::LoadAt(CStreamReader& parser, uint64_t fileSize) {
  parser.SkipWhitespace();
  const uint64_t position = parser.Tell();
  const uint64_t base = parser.GetBaseOffset();
  // Section offsets count from the base: position 1200 with base 200 gives 1000.
  uint64_t offset = position > base ? position - base : 0;
  ReadSection(parser, fileSize, offset, m_groups.empty());
  m_current = 0;
  return !m_groups.empty();
}

// Returns true only when the trailer names a previous section, whose offset is then in `offset`.
// The group joins the list as the last step, so a section that throws leaves the list as it was.
bool CXRefTable::ReadSection(CStreamReader& parser, uint64_t fileSize, uint64_t& offset, bool first) {
  if (offset == 0 || offset >= fileSize) return false;
  // A chain that comes back to a section already read ends there.
  if (!m_visited.insert(offset).second) return false;

  CXRefGroup group;
  const uint64_t sectionOffset = offset;
  uint64_t end = 0;
  parser.Seek(parser.GetBaseOffset() + offset);
  if (parser.MatchKeyword("xref")) {
    ReadClassicSection(parser, fileSize, group, end);
    m_format |= FormatClassic;
  } else {
    try {
      if (ReadXRefStreamAt(parser, offset, group, end)) m_format |= FormatStream;
    } catch (const IException& e) {
      // A bad offset of the first section may still be near the table: searched below.
      if (!first || !IsDamageError(e)) throw;
      // The failed attempt may have left entries behind; they must not mix with those of the table
      // found below.
      group = CXRefGroup();
      end = 0;
    }
  }

  if (!group.GetTrailer()) {
    if (!first) ThrowEngineError(ErrorInvalidFormat);
    // Junk inserted before the table (or before the whole file) shifts every offset of the
    // file by the same distance: finding "xref" a little further on tells by how much.
    parser.Seek(parser.GetBaseOffset() + offset);
    const uint64_t distance = parser.FindXref(kXrefSearch);
    if (distance > 0) {
      // The section offset itself stays the same. With base 0, offset 5000 and the table at 5012,
      // the base becomes 12, and a Prev of 800 is then read at 812.
      parser.SetBaseOffset(parser.GetBaseOffset() + distance);
      parser.Seek(parser.GetBaseOffset() + offset);
      if (parser.MatchKeyword("xref")) {
        group = CXRefGroup();
        end = 0;
        ReadClassicSection(parser, fileSize, group, end);
        m_format |= FormatClassic;
      }
    }
    if (!group.GetTrailer()) ThrowEngineError(ErrorInvalidFormat);
  }

  IDictionary* trailer = group.GetTrailer();
  // Hybrid file: the cross-reference stream adds the objects that only it lists.
  if (trailer->GetType() == ObjectDictionary) {
    if (INumeric* xrefStm = trailer->GetNumeric("XRefStm")) {
      const uint64_t streamOffset = OffsetOf(xrefStm);
      // Marking the stream as visited also keeps a Prev that points at it from adding it again as
      // a section of its own.
      if (streamOffset != 0 && streamOffset < fileSize && m_visited.insert(streamOffset).second) {
        if (ReadXRefStreamAt(parser, streamOffset, group, end)) m_format |= FormatStream;
      }
    }
  }

  bool more = false;
  // Even a Prev of 0 or one past the end of the file returns true; the next call refuses that
  // offset and the chain ends there.
  if (INumeric* prev = trailer->GetNumeric("Prev")) {
    offset = OffsetOf(prev);
    more = true;
  }
  NoteEnd(end);
  group.SetOffset(sectionOffset);
  m_groups.push_back(std::move(group));
  return more;
}

bool CXRefTable::ScanObjects(CStreamReader& parser, uint64_t start, uint64_t fileSize) {
  // The groups have to go, because GetTrailer prefers them to the repaired trailer as long as
  // there are any. This also means GetLoadedObjects has to be called before the scan.
  ClearSections();
  m_repaired.clear();
  m_repairedTrailer = nullptr;
  CRepairScan scan(parser, m_repaired, fileSize);
  m_repairedTrailer = scan.Run(parser.GetBaseOffset() + start);
  CRepairScan::ExpandObjectStreams(m_repaired);
  // Widening before the addition keeps the highest possible number from wrapping to 0; NoteEnd
  // then clamps the sum.
  for (const auto& [key, repaired] : m_repaired) NoteEnd(uint64_t{static_cast<uint32_t>(key >> 32)} + 1);
  return !m_repaired.empty() && m_repairedTrailer != nullptr;
}

void CXRefTable::ReloadRepairedObjects(CStreamReader& parser, uint32_t keepObjNum) {
  for (auto& [key, repaired] : m_repaired) {
    // Compressed objects have no place of their own in the file to seek to; the expansion at the
    // end deals with object streams.
    if (repaired.compressed || static_cast<uint32_t>(key >> 32) == keepObjNum) continue;
    if (IsXRefStream(repaired.object)) continue;
    try {
      parser.Seek(repaired.offset);
      uint32_t objNum = 0, generation = 0;
      IObject* object = parser.ReadIndirectObjectHere(&objNum, &generation);
      // A reading is taken only if the header found at the offset names the same object and
      // generation; otherwise the earlier one stays.
      if (RepairedKey(objNum, generation) == key) repaired.object = object;
    } catch (const IException& e) {
      // The object was read once already; keep that reading.
      if (!IsDamageError(e)) throw;
    }
  }
  // The object streams could not be decoded before their data was known to be encrypted.
  CRepairScan::ExpandObjectStreams(m_repaired);
}

CXRefTable::RepairedMap CXRefTable::GetLoadedObjects() {
  RepairedMap loaded;
  for (size_t i = m_current; i < m_groups.size(); ++i) {
    CXRefGroup& group = m_groups[i];
    for (uint32_t s = 0; s < group.GetSubsectionCount(); ++s) {
      CXRefSubsection& subsection = group.GetSubsection(s);
      for (uint32_t k = 0; k < subsection.GetCount(); ++k) {
        CXRefSlot& slot = subsection.GetSlot(k);
        if (!slot.object || slot.entry.IsFree()) continue;
        const uint32_t objNum = subsection.GetFirst() + k;
        const uint32_t generation = slot.entry.GetGeneration();
        // Only what the current revision shows for the number.
        if (FindEntry(objNum, generation) != &slot) continue;
        // Marked as compressed with offset 0, so that ReloadRepairedObjects passes over these
        // objects and does not seek to a position they don't have.
        loaded.emplace(RepairedKey(objNum, generation), RepairedObject{slot.object, 0, true});
      }
    }
  }
  return loaded;
}

void CXRefTable::KeepLoadedObjects(const RepairedMap& loaded) {
  // Objects in use before the repair replace the scanned copies, so pointers to them stay the ones
  // lookups return. This must follow ScanObjects, which empties the map.
  for (const auto& [key, object] : loaded) m_repaired[key] = object;
}

CXRefSlot* CXRefTable::FindEntry(uint32_t objNum, uint32_t generation) {
  for (size_t i = m_current; i < m_groups.size(); ++i) {
    // If the newest revision marks object 7 as free and an older one holds it, the answer is null
    // from the newest, but the object is found once the older revision is selected. The slot
    // returned may not have its object loaded yet.
    CXRefSlot* slot = m_groups[i].Find(objNum);
    if (!slot) continue;
    // The newest revision that lists the number decides: a free entry or another generation
    // means the object was deleted or replaced, not that an older revision may answer.
    if (slot->entry.IsFree() || slot->entry.GetGeneration() != generation) return nullptr;
    return slot;
  }
  return nullptr;
}

IObject* CXRefTable::FindRepairedObject(uint32_t objNum, uint32_t generation) const {
  auto it = m_repaired.find(RepairedKey(objNum, generation));
  return it == m_repaired.end() ? nullptr : it->second.object;
}

IDictionary* CXRefTable::GetTrailer() const {
  if (m_groups.empty()) return m_repairedTrailer;
  return m_groups[m_current].GetTrailer();
}

void CXRefTable::SelectRevision(uint32_t revision) {
  if (revision >= m_groups.size()) ThrowEngineError(ErrorOutOfRange);
  // Groups are held newest first while revisions count from the oldest: of three groups, revision
  // 0 is index 2 and revision 2 is index 0. With no groups every revision is out of range, so the
  // index always names an existing group.
  m_current = static_cast<uint32_t>(m_groups.size()) - 1 - revision;
}

uint32_t CXRefTable::GetGeneration(IObject* object) {
  if (!object) return 0;
  const uint32_t objNum = object->GetObjNum();
  for (size_t i = m_current; i < m_groups.size(); ++i) {
    CXRefGroup& group = m_groups[i];
    for (uint32_t s = 0; s < group.GetSubsectionCount(); ++s) {
      CXRefSlot* slot = group.GetSubsection(s).Find(objNum);
      // The pointer has to match, not just the number, since another revision may hold a different
      // object under it. Unlike FindEntry, the search goes on to older groups after a mismatch.
      if (slot && slot->object == object && slot->entry.GetKind() == CXRefEntry::KindInUse) {
        return slot->entry.GetGeneration();
      }
    }
  }
  // A repaired file keeps its objects' numbers in the repaired map, which encryption keys need.
  for (auto it = m_repaired.lower_bound(RepairedKey(objNum, 0));
       it != m_repaired.end() && static_cast<uint32_t>(it->first >> 32) == objNum; ++it) {
    if (it->second.object == object) return static_cast<uint32_t>(it->first);
  }
  return 0;
}

void CXRefTable::CollectEncryptedStreams(EncryptedStreamMap& map, IXRefLoader& loader) {
  // A map that already has entries is taken as complete. To collect again, the caller must empty
  // it first.
  if (!map.empty()) return;
  auto record = [&map](IObject* object, uint32_t objNum, uint32_t generation) {
    if (object && (object->GetFlags() & FlagEncrypted)) map[object] = {objNum, generation};
  };
  // All revisions are visited, whichever one is selected, because older ones may hold encrypted
  // streams too.
  for (CXRefGroup& group : m_groups) {
    for (uint32_t s = 0; s < group.GetSubsectionCount(); ++s) {
      CXRefSubsection& subsection = group.GetSubsection(s);
      for (uint32_t i = 0; i < subsection.GetCount(); ++i) {
        CXRefSlot& slot = subsection.GetSlot(i);
        const uint32_t objNum = subsection.GetFirst() + i;
        // The encrypted flag can only be read from a loaded object, so in-use entries are loaded
        // first. Entries of other kinds count only if their object is already there.
        if (slot.entry.GetKind() == CXRefEntry::KindInUse && !slot.object)
          loader.LoadXrefEntry(&slot, objNum);
        record(slot.object, objNum, slot.entry.GetGeneration());
      }
    }
  }
  for (const auto& [key, repaired] : m_repaired) {
    record(repaired.object, static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key));
  }
}

void CXRefTable::Save(IStreamWriter*, IDictionary*, bool, bool, bool, bool) {
  ThrowEngineError(ErrorNotImplemented);
}

void CXRefTable::SaveLinearized(IStreamWriter*, IDictionary*, bool) { ThrowEngineError(ErrorNotImplemented); }

void CXRefTable::CopyTrailerKeys(IDictionary* newTrailer, IDictionary* oldTrailer) {
  if (!newTrailer || !oldTrailer) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = newTrailer->GetObjectFactory();
  if (!factory) ThrowEngineError(ErrorInvalidParam);
  for (const char* key : {"Root", "Info", "Encrypt"}) {
    // The value is resolved and then referenced afresh through the new trailer's factory, so the
    // new trailer points at the object itself. Keys that are absent or resolve to nothing are left
    // out.
    if (IObject* value = oldTrailer->GetResolved(key)) newTrailer->Set(key, factory->CreateReference(value));
  }
  // The ID is handed over as it stands in the old trailer, without resolving it or making a
  // reference.
  if (IObject* id = oldTrailer->Get("ID")) newTrailer->Set("ID", id);
}

}  // namespace PDF
}  // namespace TQ
