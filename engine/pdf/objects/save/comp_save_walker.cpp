#include "engine/pdf/objects/save/comp_save_walker.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/save/stream_writer.h"

namespace TQ {
namespace PDF {

CCompSaveWalker::CCompSaveWalker(IStreamWriter* writer, uint32_t firstNumber, bool commitFlags)
    // Objects inside keep the generations of their references exactly as the file's own
    // writer does.
    : CSaveWalker(writer, firstNumber, commitFlags),
      m_packer(writer->KeepsGenerations() ? writer : nullptr) {}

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
    if (m_packer.IsFull()) CloseObjectStream();
    OpenObjectStream();
    const uint32_t index = m_packer.Add(object, m_entries[i].objNum);
    SettleFlags(object);
    m_entries[i].entry = CXRefEntry::Compressed(m_objectStream->GetObjNum(), index);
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
  if (m_packer.GetCount() > 0) return;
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
}

void CCompSaveWalker::CloseObjectStream() {
  if (m_packer.GetCount() == 0) return;
  m_packer.Close(m_objectStream);

  uint32_t generation = 0;
  const uint64_t offset = WriteObject(m_objectStream, &generation);
  AppendEntry(m_objectStream, m_objectStream->GetObjNum());
  m_entries.back().entry = CXRefEntry::InUse(offset, generation);

  // The data is written: the stream object (kept by the document's storage) lets go of it.
  m_objectStream->SetData(ISmartPtr<IStream>());
  ++m_streamCount;
  TakeNextNumber();
}

}  // namespace PDF
}  // namespace TQ
