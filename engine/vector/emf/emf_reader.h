#pragma once
// Walks an Enhanced Metafile record by record and turns each record into one call of its
// callback. Every record is checked to hold the fields it passes on before the call; EMF+
// blocks hidden in comments (with objects split over several comments joined again) and the
// font programs of spool-font comments are handed over as they come.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/vector/emf/emf_callback.h"

namespace TQ {

class IStream;

namespace GDI {

// Little-endian field reads at any offset.
uint32_t ReadU32(const uint8_t* p);
int32_t ReadI32(const uint8_t* p);
uint16_t ReadU16(const uint8_t* p);
int16_t ReadI16(const uint8_t* p);
float ReadF32(const uint8_t* p);

class CEMFReader {
 public:
  CEMFReader(IStream* stream, IEMFCallback* callback);
  virtual ~CEMFReader();
  CEMFReader(const CEMFReader&) = delete;
  CEMFReader& operator=(const CEMFReader&) = delete;

  // Prepares the stream and reads the header record; false when there is none.
  bool ReadHeader();
  // The next whole record (valid until the next call), or null at the end of the data.
  const uint8_t* ReadNextRecord();
  // 0 at the end of the records (none, or EMR_EOF), else 1.
  int32_t DispatchRecord(const uint8_t* record);
  int32_t HandleEmfPlusComment(const uint8_t* record);
  // The header record: the base checks the signature.
  virtual bool OnHeader(const uint8_t* header);

  // Bytes of the metafile from its start position.
  uint64_t GetConsumed() const { return m_total - m_remaining; }

 protected:
  // The record being dispatched, and its size.
  uint32_t CurrentSize() const { return m_currentSize; }

 private:
  const tq_point* LoadPoints(const uint8_t* record, uint32_t offset, uint32_t count, bool small);
  void DispatchPoly(const uint8_t* record, uint32_t type, uint32_t size);
  void DispatchText(const uint8_t* record, uint32_t type, uint32_t size);
  void DispatchSpoolFont(const uint8_t* record, uint32_t size);
  void DispatchBlt(const uint8_t* record, uint32_t type, uint32_t size);

  ISmartPtr<IStream> m_stream;
  IEMFCallback* m_callback;
  const uint8_t* m_cursor = nullptr;
  std::vector<uint8_t> m_recordBuffer;
  uint64_t m_remaining = 0;
  uint64_t m_total = 0;
  bool m_skip = false;
  std::vector<tq_point> m_points;
  std::vector<uint32_t> m_counts;
  std::vector<EmfVertex> m_vertices;
  std::vector<uint32_t> m_indices;
  uint32_t m_currentSize = 0;
};

}  // namespace GDI
}  // namespace TQ
