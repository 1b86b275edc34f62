#pragma once
// Writes the body and the cross-reference data of a full or incremental save: a save walker
// writes the objects, then this writes the classic table or the cross-reference stream, the
// trailer, "startxref" and "%%EOF".

#include <cstdint>
#include <memory>

#include "engine/pdf/objects/save/save_walker.h"

namespace TQ {
namespace PDF {

class CXRefTable;
class IDictionary;
class IStreamObject;
class IStreamWriter;

// What a committed save makes the document's cross-reference table say.
struct XRefSaveResult {
  // Where the cross-reference data just written begins.
  uint64_t startXref = 0;
  // The first number free for objects of a later incremental save.
  uint32_t nextObjNum = 0;
  // 1 classic table, 2 cross-reference stream (the table's format after a full save).
  uint32_t format = 0;
};

class CXRefWriter {
 public:
  // What an incremental save continues from: the document's table as loaded or last saved.
  struct TableState {
    uint32_t format = 0;
    uint64_t startXref = 0;
    uint32_t nextObjNum = 0;
    // Where the file's header lies in its stream: offsets in the file count from there, so an
    // update appended to a file with bytes before its header writes them the same way.
    uint64_t origin = 0;
  };
  static TableState StateOf(const CXRefTable& table);

  // `writer` carries the table as its cross-reference helper for incremental saves.
  CXRefWriter(IStreamWriter* writer, const TableState& table);
  ~CXRefWriter();
  CXRefWriter(const CXRefWriter&) = delete;
  CXRefWriter& operator=(const CXRefWriter&) = delete;

  // `compressed`: object streams and a cross-reference stream (for an incremental save the
  // table's format decides instead); `commit`: the save becomes the document's saved state;
  // `fdf`: only a trailer, no table. ErrorInvalidUse when an incremental save finds nothing
  // changed; ErrorInvalidFormat for an incremental save of a table that is neither classic
  // nor a cross-reference stream. On failure every object is as it was before the call.
  XRefSaveResult Save(IDictionary* trailer, bool compressed, bool incremental, bool commit, bool fdf);

  // Puts the objects' numbers and flags back after a later step of the save failed.
  void Rollback();

  // The walker of the last Save (null before): its entries list what was written.
  const CSaveWalker* GetWalker() const { return m_walker.get(); }

 private:
  XRefSaveResult WriteStream(IDictionary* trailer, bool incremental, bool commit);
  XRefSaveResult WriteClassic(IDictionary* trailer, bool incremental, bool commit, bool fdf);
  void WriteTail(uint64_t startXref, bool fdf);

  IStreamWriter* m_writer;
  TableState m_table;
  std::unique_ptr<CSaveWalker> m_walker;
};

}  // namespace PDF
}  // namespace TQ
