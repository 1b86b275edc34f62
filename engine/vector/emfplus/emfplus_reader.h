#pragma once
// Walks blocks of EMF+ records (the payload of EMF+ comments), checks each record's size against
// the bytes it holds, decodes its geometry and calls one operation of the callback per record.
// Objects split over several Object records are joined here before they are parsed.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/vector/emfplus/emfplus_callback.h"

namespace TQ::GDIPlus {

class CEMFPlusReader {
 public:
  explicit CEMFPlusReader(IEMFPlusCallback* callback) : m_callback(callback) {}
  CEMFPlusReader(const CEMFPlusReader&) = delete;
  CEMFPlusReader& operator=(const CEMFPlusReader&) = delete;

  // Walks `length` bytes of records. False when a GetDC record stopped the walk (the plain
  // records that follow are then drawn); true otherwise. A record whose size is below 12 or
  // beyond the bytes left ends the block.
  bool ProcessRecords(const uint8_t* records, uint32_t length);
  // False only for GetDC. `size` is the record's checked size.
  bool DispatchRecord(const uint8_t* record, uint32_t size);
  void ReadObjectRecord(const uint8_t* record, uint32_t size);

  // Decodes `count` points (relative, 16-bit or float by flags 0x0800 and 0x4000); returns the
  // address behind them. Raises ErrorInvalidFormat when they do not fit before `end`.
  static const uint8_t* ReadPoints(tq_point* out, uint32_t count, uint32_t flags, const uint8_t* data,
                                   const uint8_t* end);
  static tq_rect ReadRect(const uint8_t* data);
  static tq_rect ReadRectF(const uint8_t* data);

  // The object being joined from continued records, if any (tests).
  bool IsJoining() const { return m_joinTotal != 0; }

  // Nested object readers: each reads from `cursor` (advancing it) up to `end`.
  ISmartPtr<PDF::CGDIPlusBrush> ReadBrush(uint32_t id, const uint8_t*& cursor, const uint8_t* end);
  ISmartPtr<PDF::CGDIPlusCustomLineCap> ReadCustomLineCap(uint32_t id, const uint8_t*& cursor,
                                                          const uint8_t* end);
  ISmartPtr<PDF::CGDIPlusImage> ReadImage(uint32_t id, const uint8_t*& cursor, const uint8_t* end);
  ISmartPtr<PDF::CGDIPlusPath> ReadPath(uint32_t id, const uint8_t*& cursor, const uint8_t* end);
  ISmartPtr<PDF::CGDIPlusRegion> ReadRegionNode(uint32_t id, const uint8_t*& cursor, const uint8_t* end,
                                                uint32_t depth = 1);

 private:
  // Continued objects: a record with flag 0x8000 carries the object's total size at 12 and a
  // piece from 16. Pieces must follow one another as Object records of the same id and type.
  bool JoinPiece(const uint8_t* record, uint32_t size, bool continued);
  void DropJoin();

  tq_point* PointBuffer(uint32_t count);
  tq_rect* RectBuffer(uint32_t count);

  IEMFPlusCallback* m_callback;
  tq_array<tq_point> m_points;
  tq_array<tq_rect> m_rects;
  tq_array<uint8_t> m_join;
  uint32_t m_joinTotal = 0;  // data bytes the joined object announces; 0 when not joining
  uint16_t m_joinFlags = 0;  // id and type of the object being joined
};

}  // namespace TQ::GDIPlus
