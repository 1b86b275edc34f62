#pragma once
// Reads the objects kept inside one object stream (Type ObjStm): decodes the stream once,
// reads its header of object numbers and offsets, and parses an object on demand.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/pdf/objects/model/stream_reader.h"

namespace TQ {
namespace PDF {

class IObject;
class IObjectFactory;
class IStreamObject;

class CObjectStreamReader final : public CStreamReader {
 public:
  explicit CObjectStreamReader(IObjectFactory* factory);
  ~CObjectStreamReader() override;

  // Decodes `stream` and reads its header. Every malformed header raises ErrorInvalidFormat.
  void Open(IStreamObject* stream);

  // A new object parsed from the value at `index` (objects of an object stream have
  // generation 0). It is numbered `objNum`, the number of the cross-reference entry that led
  // here; 0 takes the number the stream's header lists. When the header lists another number
  // at `index` but has `objNum` elsewhere, that object is the one read.
  IObject* GetObject(uint32_t index, uint32_t objNum = 0);

  uint32_t GetCount() const { return m_objNums.Count(); }
  // The object number the header lists at `index`.
  uint32_t GetObjNumAt(uint32_t index) const { return m_objNums[index]; }

 private:
  // Header arrays start this large and grow with the pairs read.
  static constexpr uint32_t kHeaderReserve = 1024;

  // The index of `objNum` by the header when the header has another number at `index`.
  uint32_t IndexOf(uint32_t index, uint32_t objNum);

  tq_array<uint32_t> m_objNums;
  tq_array<uint64_t> m_offsets;
  uint64_t m_dataSize = 0;
  // Header indices ordered by object number; made on the first request the header disagrees with.
  tq_vector<uint32_t> m_byNumber;
};

}  // namespace PDF
}  // namespace TQ
