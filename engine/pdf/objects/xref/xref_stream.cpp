#include "engine/pdf/objects/xref/xref_stream.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/streams/stream_iterator.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/stream_reader.h"
#include "engine/pdf/objects/xref/xref_section.h"

namespace TQ {
namespace PDF {

namespace {

// A number element of W or Index; other kinds (references too) count as 0.
uint32_t UIntAt(IArray* array, uint32_t index) {
  IObject* value = array->GetAt(index);
  if (!value || value->GetType() != ObjectNumeric) return 0;
  return static_cast<INumeric*>(value)->GetUInt();
}

uint64_t ReadField(CStreamIterator& rows, uint32_t width) {
  uint64_t value = 0;
  for (uint32_t i = 0; i < width; ++i) value = value << 8 | rows.ReadByte();
  return value;
}

}  // namespace

bool IsXRefStream(IObject* object) {
  if (!object || object->GetType() != ObjectStream) return false;
  IName* type = static_cast<IStreamObject*>(object)->GetName("Type");
  return type && type->GetValue() == "XRef";
}

bool ReadXRefStreamAt(CStreamReader& parser, uint64_t offset, CXRefGroup& group, uint64_t& end) {
  IObject* object = parser.ReadIndirectObjectAt(offset, 0, 0, nullptr);
  if (!IsXRefStream(object)) return false;
  ReadXRefStream(static_cast<IStreamObject*>(object), group, end);
  return true;
}

void ReadXRefStream(IStreamObject* stream, CXRefGroup& group, uint64_t& end) {
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, false);

  IArray* w = stream->GetArray("W");
  if (!w || w->GetCount() < 3) ThrowEngineError(ErrorInvalidFormat);
  const uint32_t width[3] = {UIntAt(w, 0), UIntAt(w, 1), UIntAt(w, 2)};
  for (uint32_t field : width) {
    if (field > kMaxXRefFieldWidth) ThrowEngineError(ErrorInvalidFormat);
  }
  const uint32_t rowWidth = width[0] + width[1] + width[2];
  // Rows of no bytes would let any count pass without data behind it.
  if (rowWidth == 0) ThrowEngineError(ErrorInvalidFormat);

  INumeric* size = stream->GetNumeric("Size");
  if (!size) ThrowEngineError(ErrorInvalidFormat);

  // (first, count) pairs; an odd Index lacks its last count.
  tq_vector<std::pair<uint32_t, uint32_t>> pairs;
  if (IArray* index = stream->GetArray("Index")) {
    const uint32_t n = index->GetCount();
    if (n % 2 != 0) ThrowEngineError(ErrorOutOfRange);
    pairs.reserve(std::min<uint32_t>(n / 2, 1024));
    for (uint32_t i = 0; i < n; i += 2) pairs.emplace_back(UIntAt(index, i), UIntAt(index, i + 1));
  } else {
    pairs.emplace_back(0, size->GetUInt());
  }

  // The counts are bound by the rows the data really holds, never by the numbers alone.
  const uint64_t dataSize = data ? data->GetSize() : 0;
  uint64_t rowsLeft = dataSize / rowWidth;
  CStreamIterator rows(data.Get(), 0);
  for (const auto& [first, declared] : pairs) {
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(declared, rowsLeft));
    rowsLeft -= count;
    CXRefSubsection& subsection = group.AddSubsection(first, count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t type = width[0] == 0 ? 1 : ReadField(rows, width[0]);
      const uint64_t field2 = ReadField(rows, width[1]);
      const uint64_t field3 = ReadField(rows, width[2]);
      CXRefEntry& entry = subsection.GetSlot(i).entry;
      switch (type) {
        case CXRefEntry::KindFree:
          entry = CXRefEntry::Free(static_cast<uint32_t>(field2), static_cast<uint32_t>(field3));
          break;
        case CXRefEntry::KindInUse:
          entry = CXRefEntry::InUse(field2, static_cast<uint32_t>(field3));
          break;
        case CXRefEntry::KindCompressed:
          entry = CXRefEntry::Compressed(static_cast<uint32_t>(field2), static_cast<uint32_t>(field3));
          break;
        default:
          break;  // an unknown type stays a free entry of generation 0
      }
    }
    end = std::max(end, subsection.GetEnd());
  }

  if (!group.GetTrailer()) group.SetTrailer(stream);
  // The decoded rows are released with `data`; the stream keeps only its window on the file.
  // Replacing the stream's data here would count as an edit of a document still loading.
}

}  // namespace PDF
}  // namespace TQ
