#pragma once
// The save walker: finds every indirect object a save must contain by walking the object
// graph from the trailer (breadth first), numbers the objects, writes them one after another
// and leaves one cross-reference entry per object for the cross-reference writer.
//
// The numbers and flags it changes are noted as it goes: when the save fails, Rollback puts
// every object back as it was, so the document stays usable.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/xref/xref_entry.h"

namespace TQ {
namespace PDF {

class IStreamWriter;
class IObjectFactory;
class IDictEntries;

// One object of the save: its cross-reference entry (filled when it is written), the object
// and the number it is saved under.
struct SaveObjectEntry {
  CXRefEntry entry;
  IObject* object;
  uint32_t objNum;
};

class CSaveWalker : public IObjectWalker {
 public:
  // The entry list starts with room for this many objects.
  static constexpr uint32_t kInitialEntries = 1024;

  // `firstNumber` is the first object number to give: 1 for a full save, the table's next
  // number for an incremental one (then only new objects are numbered). With `commitFlags`
  // the written objects lose their modified and created marks.
  CSaveWalker(IStreamWriter* writer, uint32_t firstNumber, bool commitFlags);
  virtual ~CSaveWalker() = default;
  CSaveWalker(const CSaveWalker&) = delete;
  CSaveWalker& operator=(const CSaveWalker&) = delete;

  // Walks from the trailer, writes every object found and leaves the entry list. ErrorInvalidUse
  // when there is nothing to save. Any failure rolls the objects back before it propagates.
  void WalkAndWrite(IDictionary* trailer);

  bool Visit(IObject* object) override;
  // Writes the listed objects; `catalog` is the document catalog (may be null).
  virtual void WriteObjects(IDictionary* catalog);
  // Writes one indirect object: LF, "N G obj", LF, the value, LF, "endobj". Returns the offset
  // of its header; `generation` receives the generation written.
  uint64_t WriteObject(IObject* object, uint32_t* generation = nullptr);

  // Puts back the numbers, flags and trailer entry the save changed. For a save that failed
  // after the walk (writing the cross-reference data, signing). Does nothing a second time.
  void Rollback();

  uint32_t GetCount() const { return static_cast<uint32_t>(m_entries.size()); }
  const SaveObjectEntry* GetEntries() const { return m_entries.data(); }
  const SaveObjectEntry& GetEntry(uint32_t i) const { return m_entries[i]; }
  uint32_t GetNextNumber() const { return m_nextNumber; }
  // Gives the next object number to an object the save adds (the cross-reference stream).
  uint32_t TakeNextNumber();
  bool IsIncremental() const { return m_newOnly; }
  IStreamWriter* GetWriter() const { return m_writer; }
  IObjectFactory* GetFactory() const { return m_factory; }

 protected:
  // Numbers and flags of an object before the save touched them.
  struct SavedState {
    IObject* object;
    uint32_t objNum;
    uint8_t flags;
  };

  void NoteState(IObject* object);
  // Clears the walk mark and, with commitFlags, the modified and created marks.
  void SettleFlags(IObject* object);
  uint32_t WalkFlags() const;
  void AppendEntry(IObject* object, uint32_t objNum);
  // Incremental saves keep only new objects (in walk order) and modified ones (by number).
  void KeepChangedOnly();

  tq_vector<SaveObjectEntry> m_entries;
  bool m_newOnly;
  bool m_commitFlags;
  uint32_t m_nextNumber;
  uint32_t m_cursor = 0;
  IStreamWriter* m_writer;
  IObjectFactory* m_factory = nullptr;

 private:
  void WalkAndWriteUnguarded(IDictionary* trailer);

  IDictionary* m_trailer = nullptr;
  tq_array<SavedState> m_saved;
  // The trailer's Encrypt value as it was, and the dictionary it leads to.
  IObject* m_encryptValue = nullptr;
  IDictionary* m_encrypt = nullptr;
  bool m_encryptRemoved = false;
};

}  // namespace PDF
}  // namespace TQ
