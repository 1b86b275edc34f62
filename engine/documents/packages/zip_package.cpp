#include "engine/documents/packages/zip_package.h"

#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/os/system_tools.h"

namespace TQ {
namespace ZIP {

namespace {

// Entry names are UTF-8.
WString Wide(const char* text, size_t count) {
  if (!count) return WString();
  return OS::CSystemTools::Instance()->MultiByteToWide(text, static_cast<int32_t>(count), OS::CodePageUtf8);
}

}  // namespace

ISmartPtr<TQ::IStream> CStream::OpenStream() {
  ISmartPtr<TQ::IStream> data;
  m_package->ReadEntry(m_entry, data);
  if (!data) data = ISmartPtr<TQ::IStream>(CMemoryStream::Create().Get());
  if (data.Get() == m_entry->Data.Get()) {
    // Stored data is the archive's own window: each reader gets a copy with its own position.
    ISmartPtr<TQ::IStream> copy(CMemoryStream::Create().Get());
    data->Rewind();
    data->CopyTo(copy.Get(), data->GetSize());
    data = copy;
  }
  data->Rewind();
  return data;
}

uint64_t CStream::GetStoredSize() const { return m_entry->Data ? m_entry->Data->GetSize() : 0; }

IFolder* CFolder::GetFolder(IFolder* previous) {
  return previous ? static_cast<CFolder*>(previous)->m_next : m_firstFolder;
}

IStream* CFolder::GetStream(IStream* previous) {
  return previous ? static_cast<CStream*>(previous)->m_next : m_firstStream;
}

CFolder* CFolder::Descend(const WString& name, tq_vector<std::unique_ptr<CFolder>>& owner) {
  const WString folded = WStringToLower(name);
  auto found = m_byName.find(folded);
  if (found != m_byName.end()) return found->second;
  owner.push_back(std::make_unique<CFolder>(name));
  CFolder* folder = owner.back().get();
  if (m_lastFolder) {
    m_lastFolder->m_next = folder;
  } else {
    m_firstFolder = folder;
  }
  m_lastFolder = folder;
  m_byName.emplace(folded, folder);
  return folder;
}

void CFolder::Append(CStream* stream) {
  if (m_lastStream) {
    m_lastStream->m_next = stream;
  } else {
    m_firstStream = stream;
  }
  m_lastStream = stream;
}

CPackage::~CPackage() {
  m_streams.clear();
  m_folders.clear();
}

void CPackage::Open(ISequentialStream* source) {
  if (m_root) ThrowEngineError(ErrorInvalidUse);
  auto* stream = dynamic_cast<TQ::IStream*>(source);
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  Load(stream);
  tq_vector<std::unique_ptr<CFolder>> folders;
  tq_vector<std::unique_ptr<CStream>> streams;
  folders.push_back(std::make_unique<CFolder>(WString()));
  CFolder* root = folders.back().get();
  auto folderOf = [&](const AString& name, size_t& at) {
    CFolder* folder = root;
    at = 0;
    for (size_t slash; (slash = name.find('/', at)) != AString::npos; at = slash + 1)
      folder = folder->Descend(Wide(name.data() + at, slash - at), folders);
    return folder;
  };
  for (auto& [name, entry] : m_entries) {
    size_t at = 0;
    CFolder* folder = folderOf(name, at);
    if (at == name.size()) continue;
    streams.push_back(std::make_unique<CStream>(this, &entry, Wide(name.data() + at, name.size() - at)));
    folder->Append(streams.back().get());
  }
  // Folders the archive records without entries in them are folders of the tree too.
  for (const AString& name : m_folderRecords) {
    size_t at = 0;
    folderOf(name, at);
  }
  m_folders.swap(folders);
  m_streams.swap(streams);
  m_root = root;
}

}  // namespace ZIP
}  // namespace TQ
