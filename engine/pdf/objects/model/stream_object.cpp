/*
 * Implements the stream object on top of the dictionary class. Decoding and decryption are left to
 * the document service, so both getters need one, while Write and SetData do not check for it
 * here. The encrypted flag describes the current data and must change together with it.
 */
#include "engine/pdf/objects/model/stream_object.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream_copy.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/object_writer.h"

namespace TQ {
namespace PDF {

CStream::CStream(IDictEntries* entries, const ISmartPtr<IStream>& data, IDOMService* dom, bool parsed)
    : CDictionaryT<IStreamObject>(entries, dom, parsed), m_data(data) {}

void CStream::Write(IStreamWriter* writer) { WriteStreamObject(writer, this); }

// Copies the bytes into a scratch stream, so the clone does not depend on the source's data.
// Without data, the clone gets a null stream. An encrypted source needs the document service, or
// GetRawData throws.
IObject* CStream::Clone(IObjectFactory* factory, IIndirectCloner* cloner) {
  ISmartPtr<IStream> copy;
  if (m_data) {
    ISmartPtr<CSmartStream> target = CSmartStream::CreateScratch();
    // Still encrypted as read: the copy gets the decrypted bytes, filters kept. The holder
    // starts empty, so that the decryption gets a stream of its own to write into.
    ISmartPtr<IStream> source;
    if (m_flags & FlagEncrypted) {
      GetRawData(source);
    } else {
      source = m_data;
    }
    if (source) {
      AppendWholeStream(source.Get(), target.Get(), ErrorOutOfRange);
      copy = target;
    }
  }
  return factory->CreateStream(CloneDictEntries(m_entries, factory, cloner), copy, false);
}

void CStream::SetData(const ISmartPtr<IStream>& data) {
  // Recorded before the assignment below, while m_data still holds the old data that an undo
  // needs.
  if (IUndoPDFTransaction* undo = UndoManager(true)) undo->RecordStreamData(this, m_data, data);
  // New data is not encrypted as read; a flag left set would make Clone and others treat it so.
  m_flags &= static_cast<uint8_t>(~FlagEncrypted);
  m_data = data;
  MarkModified();
}

void CStream::GetDecodedData(ISmartPtr<IStream>& out, bool copy) {
  if (!m_dom) ThrowEngineError(ErrorInvalidUse);
  m_dom->DecodeStream(this, out, copy);
}

void CStream::GetRawData(ISmartPtr<IStream>& out) {
  if (!m_dom) ThrowEngineError(ErrorInvalidUse);
  m_dom->GetRawStreamData(this, out);
}

}  // namespace PDF
}  // namespace TQ
