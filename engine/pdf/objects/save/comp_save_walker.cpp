#include "engine/pdf/objects/save/comp_save_walker.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/smart_stream.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/save/pdf_stream_writer.h"

namespace TQ {
namespace PDF {

namespace {

// Object-stream data is gathered in scratch streams that move into a temporary file when
// they grow large.
ISmartPtr<IStream> NewScratchStream() { return ISmartPtr<IStream>(CSmartStream::CreateScratch()); }

void AppendAll(IStream* source, IStream* target) {
  source->Rewind();
  const uint64_t size = source->GetSize();
  uint64_t copied = 0;
  while (copied < size) {
    const uint64_t n = source->CopyTo(target, size - copied);
    if (n == 0) ThrowEngineError(ErrorOutOfSpace);
    copied += n;
  }
}

}  // namespace

CCompSaveWalker::CCompSaveWalker(IStreamWriter* writer, uint32_t firstNumber, bool commitFlags)
    : CSaveWalker(writer, firstNumber, commitFlags), m_pairs(0) {
  m_pairs.Resize(kStreamCapacity, false);
  m_pairs.SetCount(kStreamCapacity);
}

CCompSaveWalker::~CCompSaveWalker() = default;

bool CCompSaveWalker::StaysOutside(IObject* object, IDictionary* catalog, IDictionary* signature) {
  if (object->GetType() == ObjectStream || object == catalog || object == signature) return true;
  // An object inside an object stream has generation 0: one that keeps another generation
  // would no longer be found through its references.
  return m_writer->KeepsGenerations() && m_writer->GetGeneration(object) != 0;
}

void CCompSaveWalker::WriteObjects(IDictionary* catalog) {
  IDictionary* signature = m_writer->GetSignatureDictionary();
  const uint32_t count = GetCount();
  uint32_t packed = 0;
  for (uint32_t i = 0; i < count; ++i) {
    IObject* object = m_entries[i].object;
    if (StaysOutside(object, catalog, signature)) {
      uint32_t generation = 0;
      const uint64_t offset = WriteObject(object, &generation);
      m_entries[i].entry = CXRefEntry::InUse(offset, generation);
      continue;
    }
    if (m_pending >= kStreamCapacity) CloseObjectStream();
    OpenObjectStream();
    const uint64_t offset = m_body->GetPosition();
    if (offset > UINT32_MAX) ThrowEngineError(ErrorOutOfRange);
    m_body->SetSeparator(false);
    object->Write(m_body.get());
    m_body->WriteChar('\n');
    SettleFlags(object);
    m_pairs[m_pending] = Pair{m_entries[i].objNum, static_cast<uint32_t>(offset)};
    m_entries[i].entry = CXRefEntry::Compressed(m_objectStream->GetObjNum(), m_pending);
    ++m_pending;
    ++packed;
  }
  CloseObjectStream();

  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3)) {
    LogLine(log) << "TQ: " << packed << " indirect objects successfully saved in " << m_streamCount
                 << " compressed streams."
                 << "\n";
  }
}

void CCompSaveWalker::OpenObjectStream() {
  if (m_body) return;
  if (!m_objectStream) {
    IDictEntries* entries = m_factory->CreateDictEntries();
    entries->Set("Type", m_factory->CreateName("ObjStm", true, false));
    entries->Set("Filter", m_factory->CreateName("FlateDecode", true, false));
    m_objectStream = m_factory->CreateStream(entries, ISmartPtr<IStream>(), false);
    m_objectStream->SetFlags(m_objectStream->GetFlags() | FlagIndirect);
  }
  // Object streams are numbered after every object the walk found, one number each.
  if (m_nextNumber > CXRefEntry::kMaxStreamNum) ThrowEngineError(ErrorOutOfRange);
  m_objectStream->SetObjNum(m_nextNumber);
  m_bodyData = NewScratchStream();
  // Objects inside keep the generations of their references exactly as the file's own writer
  // does; their strings are encrypted with the object stream as a whole.
  m_body = std::make_unique<CPDFStreamWriter>(m_bodyData, nullptr, false,
                                              m_writer->KeepsGenerations() ? m_writer : nullptr);
}

void CCompSaveWalker::CloseObjectStream() {
  if (m_pending == 0) return;

  // The header: object number and offset (counted from First) of every object inside.
  ISmartPtr<IStream> data = NewScratchStream();
  uint64_t first = 0;
  {
    CPDFStreamWriter header(data, nullptr, false, nullptr);
    header.SetSeparator(false);
    for (uint32_t i = 0; i < m_pending; ++i) {
      header.WriteUInt(m_pairs[i].objNum);
      header.WriteUInt(m_pairs[i].offset);
    }
    header.WriteChar('\n');
    first = header.GetPosition();
    header.Flush();
  }
  AppendAll(m_body->GetOutputStream(), data.Get());

  m_objectStream->Set("N", m_factory->CreateInteger(m_pending));
  m_objectStream->Set("First", m_factory->CreateInteger(static_cast<uint32_t>(first)));
  IDOMService* dom = m_objectStream->GetDOM();
  if (!dom) ThrowEngineError(ErrorInvalidUse);
  data->Rewind();
  dom->EncodeStream(m_objectStream, data, nullptr);

  uint32_t generation = 0;
  const uint64_t offset = WriteObject(m_objectStream, &generation);
  AppendEntry(m_objectStream, m_objectStream->GetObjNum());
  m_entries.back().entry = CXRefEntry::InUse(offset, generation);

  // The data is written: the stream object (kept by the document's storage) lets go of it.
  m_objectStream->SetData(ISmartPtr<IStream>());
  m_body.reset();
  m_bodyData.Reset();
  m_pending = 0;
  ++m_streamCount;
  TakeNextNumber();
}

}  // namespace PDF
}  // namespace TQ
