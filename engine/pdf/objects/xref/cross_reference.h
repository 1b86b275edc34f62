#pragma once
// The cross-reference table of a loaded file: where every object lies, revision by revision.
// Reading follows the chain of sections from the last "startxref" backwards through "Prev"
// (classic tables, cross-reference streams and hybrid files with "XRefStm"); when that chain
// cannot be read, the repair scan collects every object of the file instead.

#include <cstdint>
#include <utility>

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/objects/save/stream_writer.h"
#include "engine/pdf/objects/xref/xref_entry.h"
#include "engine/pdf/objects/xref/xref_section.h"

namespace TQ {
namespace PDF {

class CStreamReader;
class IDictionary;
class IDictEntries;
class IObject;
class IStreamWriter;

// Loads the object of a slot (the document's LoadXrefEntry).
class IXRefLoader {
 public:
  virtual IObject* LoadXrefEntry(CXRefSlot* slot, uint32_t objNum) = 0;

 protected:
  ~IXRefLoader() = default;
};

// An object found by the repair scan and where its header lies.
struct RepairedObject {
  IObject* object = nullptr;
  // Stream position of the "N G obj" header; 0 for objects taken from object streams.
  uint64_t offset = 0;
  // Taken from an object stream (objects found at the top level win over these).
  bool compressed = false;
};

class CXRefTable final : public IXrefHelper {
 public:
  enum Format : uint32_t { FormatNone = 0, FormatClassic = 1, FormatStream = 2, FormatMixed = 3 };

  // Keys of the repaired objects: object number in the high half, generation in the low.
  using RepairedMap = tq_map<uint64_t, RepairedObject>;
  // Streams whose data is still encrypted, with the numbers their key was made from.
  using EncryptedStreamMap = tq_map<IObject*, std::pair<uint32_t, uint32_t>>;

  // How far back from the end of the file "startxref" is looked for.
  static constexpr uint64_t kStartXrefSearch = 0x20000;
  // How far forward from a bad first offset "xref" is looked for.
  static constexpr uint64_t kXrefSearch = 256;

  CXRefTable();
  ~CXRefTable();
  CXRefTable(const CXRefTable&) = delete;
  CXRefTable& operator=(const CXRefTable&) = delete;

  // `fileSize` is the size of the parser's stream; the forms without it ask the stream.
  // Reads the whole Prev chain from the last "startxref"; the number of revisions read, 0
  // when the chain is unreadable (the caller then runs ScanObjects). A chain that returns to
  // an offset already read ends there, keeping what was read.
  uint32_t LoadFromEnd(CStreamReader& parser, uint64_t fileSize);
  uint32_t LoadFromEnd(CStreamReader& parser);
  // Reads the one section at the parser's position (after white space) without following
  // its Prev; true when a section was read. Used for the first-page section of linearized files.
  bool LoadAt(CStreamReader& parser, uint64_t fileSize);
  bool LoadAt(CStreamReader& parser);
  // The repair scan from `start` (counted, like every file offset, from the parser's base
  // offset): every object and the trailer; true when at least one object and a trailer with
  // Root were found. Deletes every section first.
  bool ScanObjects(CStreamReader& parser, uint64_t start, uint64_t fileSize);
  bool ScanObjects(CStreamReader& parser, uint64_t start);
  // After the repair scan of an encrypted file, once the parser decrypts: parses the repaired
  // objects again at their offsets, so that their strings are decrypted and their streams
  // marked as still encrypted. Objects numbered `keepObjNum` (the Encrypt dictionary, whose
  // strings are never encrypted) and cross-reference streams are kept as they are.
  void ReloadRepairedObjects(CStreamReader& parser, uint32_t keepObjNum);
  // The objects loaded so far as the current revision shows them, keyed like the repaired
  // objects. A repair scan made after objects were handed out takes them back with
  // KeepLoadedObjects, so that every reference to a number still resolves to one object.
  RepairedMap GetLoadedObjects();
  void KeepLoadedObjects(const RepairedMap& loaded);

  // The slot of (objNum, generation) as the current revision sees it, or null. Revisions go
  // from the current one to older ones, and the newest revision that lists the number
  // decides: when its entry is free or has another generation, the object does not exist.
  CXRefSlot* FindEntry(uint32_t objNum, uint32_t generation);
  IObject* FindRepairedObject(uint32_t objNum, uint32_t generation) const;
  const RepairedMap& GetRepairedObjects() const { return m_repaired; }

  // The trailer of the current revision; after a repair scan, the repaired trailer.
  IDictionary* GetTrailer() const;
  // Revision 0 is the oldest, GetGroupCount() - 1 the newest; ErrorOutOfRange beyond.
  void SelectRevision(uint32_t revision);
  uint32_t GetGroupCount() const { return static_cast<uint32_t>(m_groups.size()); }
  CXRefGroup& GetGroup(uint32_t i) { return m_groups[i]; }
  const CXRefGroup& GetGroup(uint32_t i) const { return m_groups[i]; }
  uint32_t GetCurrentGroup() const { return m_current; }

  uint32_t GetGeneration(IObject* object) override;
  // Only when `map` is empty: loads every in-use object not loaded yet and records each
  // object whose stream data is still encrypted.
  void CollectEncryptedStreams(EncryptedStreamMap& map, IXRefLoader& loader);

  // Writing the cross-reference data of a save comes with the save paths.
  void Save(IStreamWriter* writer, IDictionary* trailer, bool compressed, bool incremental, bool commit,
            bool fdf);
  void SaveLinearized(IStreamWriter* writer, IDictionary* trailer, bool compressed);
  // Root, Info and Encrypt as new references (made by the new trailer's factory) to their
  // resolved values, ID as it is.
  static void CopyTrailerKeys(IDictionary* newTrailer, IDictionary* oldTrailer);

  void ClearSections();

  uint64_t GetStartXref() const { return m_startXref; }
  uint32_t GetNextObjNum() const { return m_nextObjNum; }
  uint32_t GetFormat() const { return m_format; }

 private:
  bool ReadSection(CStreamReader& parser, uint64_t fileSize, uint64_t& offset, bool first);
  void NoteEnd(uint64_t end);

  tq_vector<CXRefGroup> m_groups;
  uint32_t m_current = 0;
  IDictionary* m_repairedTrailer = nullptr;
  RepairedMap m_repaired;
  // Offsets of the sections already read along the chain (loops end there).
  tq_set<uint64_t> m_visited;
  uint64_t m_startXref = 0;
  uint32_t m_nextObjNum = 0;
  uint32_t m_format = FormatNone;
};

}  // namespace PDF
}  // namespace TQ
