#pragma once
// Packs objects into one object stream ("ObjStm") at a time: each object is written into the
// stream's body as it comes; closing puts the header of object numbers and offsets in front,
// sets N and First and encodes the stream. The stream object itself (its number, where it is
// written) stays with the saver.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace PDF {

class CPDFStreamWriter;
class IObject;
class IStreamObject;
class IXrefHelper;

class CObjectStreamPacker {
 public:
  static constexpr uint32_t kCapacity = 255;

  // `xref` (may be null): the references inside keep the generations it gives, as in the
  // file's own writer.
  explicit CObjectStreamPacker(IXrefHelper* xref);
  ~CObjectStreamPacker();
  CObjectStreamPacker(const CObjectStreamPacker&) = delete;
  CObjectStreamPacker& operator=(const CObjectStreamPacker&) = delete;

  uint32_t GetCount() const { return m_count; }
  bool IsFull() const { return m_count >= kCapacity; }

  // Writes `object` into the body under `objNum`; returns its index in the stream.
  // ErrorLibrary when the stream is full.
  uint32_t Add(IObject* object, uint32_t objNum);
  // Gives `stream` the packed objects (N, First, the data encoded through the document) and
  // starts a new, empty body. ErrorLibrary when nothing was added.
  void Close(IStreamObject* stream);

 private:
  struct Pair {
    uint32_t objNum;
    uint32_t offset;
  };

  IXrefHelper* m_xref;
  uint32_t m_count = 0;
  tq_array<Pair> m_pairs;
  ISmartPtr<IStream> m_bodyData;
  std::unique_ptr<CPDFStreamWriter> m_body;
};

}  // namespace PDF
}  // namespace TQ
