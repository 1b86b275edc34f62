#include "engine/pdf/objects/xref/object_stream_reader.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

CObjectStreamReader::CObjectStreamReader(IObjectFactory* factory) : CStreamReader(factory) {}

CObjectStreamReader::~CObjectStreamReader() = default;

void CObjectStreamReader::Open(IStreamObject* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  // The cross-reference data says this is an object stream; a Type other than ObjStm (or none)
  // is a writer's slip that other readers pass over too. N and First are what reading needs.
  INumeric* n = stream->GetNumeric("N");
  INumeric* first = stream->GetNumeric("First");
  if (!n || !first) ThrowEngineError(ErrorInvalidFormat);
  const uint32_t count = n->GetUInt();
  const uint32_t firstOffset = first->GetUInt();
  if (count == 0 || firstOffset == 0) ThrowEngineError(ErrorInvalidFormat);
  // The header lies in the First bytes before the objects, and every pair there takes at
  // least four of them ("1 0 " but the last blank): N must fit. The arrays grow with the
  // pairs really read, never with what N claims.
  if (count > (uint64_t{firstOffset} + 1) / 4) ThrowEngineError(ErrorInvalidFormat);

  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, false);
  if (!data) ThrowEngineError(ErrorInvalidFormat);
  m_dataSize = data->GetSize();
  if (firstOffset > m_dataSize) ThrowEngineError(ErrorInvalidFormat);

  Reset(data.Get(), 0);
  SetBaseOffset(0);
  m_objNums.Clear();
  m_offsets.Clear();
  m_byNumber.clear();
  const uint32_t reserve = count < kHeaderReserve ? count : kHeaderReserve;
  m_objNums.Resize(reserve, false);
  m_offsets.Resize(reserve, false);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t objNum = 0;
    uint64_t offset = 0;
    if (!ReadUInt(objNum) || !ReadUInt64(offset)) ThrowEngineError(ErrorInvalidFormat);
    m_objNums.Append(objNum);
    m_offsets.Append(offset > UINT64_MAX - firstOffset ? UINT64_MAX : firstOffset + offset);
  }
}

uint32_t CObjectStreamReader::IndexOf(uint32_t index, uint32_t objNum) {
  const uint32_t count = m_objNums.Count();
  if (objNum == 0 || (index < count && m_objNums[index] == objNum)) return index;
  // The cross-reference data and the header disagree: the header knows where its objects are.
  // The index list sorted by number is made on the first such request only.
  if (m_byNumber.empty()) {
    m_byNumber.resize(count);
    for (uint32_t i = 0; i < count; ++i) m_byNumber[i] = i;
    std::stable_sort(m_byNumber.begin(), m_byNumber.end(),
                     [this](uint32_t a, uint32_t b) { return m_objNums[a] < m_objNums[b]; });
  }
  auto it = std::lower_bound(m_byNumber.begin(), m_byNumber.end(), objNum,
                             [this](uint32_t i, uint32_t number) { return m_objNums[i] < number; });
  if (it != m_byNumber.end() && m_objNums[*it] == objNum) return *it;
  // Nor does the header hold it: the index it was asked for stands.
  return index;
}

IObject* CObjectStreamReader::GetObject(uint32_t index, uint32_t objNum) {
  index = IndexOf(index, objNum);
  if (index >= m_objNums.Count()) ThrowEngineError(ErrorInvalidFormat);
  const uint64_t offset = m_offsets[index];
  if (offset >= m_dataSize) ThrowEngineError(ErrorInvalidFormat);
  Seek(offset);
  IObject* object = ParseObject(false);
  if (!object) ThrowEngineError(ErrorInvalidFormat);
  object->SetFlags(FlagIndirect);
  object->SetObjNum(objNum != 0 ? objNum : m_objNums[index]);
  const int32_t kind = object->GetType();
  if (kind == ObjectArray) {
    static_cast<IArray*>(object)->SetParent(nullptr);
  } else if (kind == ObjectDictionary || kind == ObjectStream) {
    static_cast<IDictionary*>(object)->SetParent(nullptr);
  }
  return object;
}

}  // namespace PDF
}  // namespace TQ
