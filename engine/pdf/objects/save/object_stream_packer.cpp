#include "engine/pdf/objects/save/object_stream_packer.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream_copy.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/save/pdf_stream_writer.h"

namespace TQ {
namespace PDF {

namespace {

// Object-stream data is gathered in scratch streams that move into a temporary file when
// they grow large.
ISmartPtr<IStream> NewScratchStream() { return ISmartPtr<IStream>(CSmartStream::CreateScratch()); }

}  // namespace

CObjectStreamPacker::CObjectStreamPacker(IXrefHelper* xref) : m_xref(xref), m_pairs(0) {
  m_pairs.Resize(kCapacity, false);
  m_pairs.SetCount(kCapacity);
}

CObjectStreamPacker::~CObjectStreamPacker() = default;

uint32_t CObjectStreamPacker::Add(IObject* object, uint32_t objNum) {
  if (IsFull()) ThrowEngineError(ErrorLibrary);
  if (!m_body) {
    m_bodyData = NewScratchStream();
    // Strings inside are encrypted with the object stream as a whole, not one by one.
    m_body = std::make_unique<CPDFStreamWriter>(m_bodyData, nullptr, false, m_xref);
  }
  const uint64_t offset = m_body->GetPosition();
  if (offset > UINT32_MAX) ThrowEngineError(ErrorOutOfRange);
  m_body->SetSeparator(false);
  object->Write(m_body.get());
  m_body->WriteChar('\n');
  m_pairs[m_count] = Pair{objNum, static_cast<uint32_t>(offset)};
  return m_count++;
}

void CObjectStreamPacker::Close(IStreamObject* stream) {
  if (m_count == 0 || !stream) ThrowEngineError(ErrorLibrary);

  // The header: object number and offset (counted from First) of every object inside.
  ISmartPtr<IStream> data = NewScratchStream();
  uint64_t first = 0;
  {
    CPDFStreamWriter header(data, nullptr, false, nullptr);
    header.SetSeparator(false);
    for (uint32_t i = 0; i < m_count; ++i) {
      header.WriteUInt(m_pairs[i].objNum);
      header.WriteUInt(m_pairs[i].offset);
    }
    header.WriteChar('\n');
    first = header.GetPosition();
    header.Flush();
  }
  if (first > UINT32_MAX) ThrowEngineError(ErrorOutOfRange);
  AppendWholeStream(m_body->GetOutputStream(), data.Get(), ErrorOutOfSpace);

  IObjectFactory* factory = stream->GetObjectFactory();
  IDOMService* dom = stream->GetDOM();
  if (!factory || !dom) ThrowEngineError(ErrorInvalidUse);
  stream->Set("N", factory->CreateInteger(m_count));
  stream->Set("First", factory->CreateInteger(static_cast<uint32_t>(first)));
  data->Rewind();
  dom->EncodeStream(stream, data, nullptr);

  m_body.reset();
  m_bodyData.Reset();
  m_count = 0;
}

}  // namespace PDF
}  // namespace TQ
