#include "engine/pdf/objects/storage/storage.h"

#include <memory>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/filters/filter.h"
#include "engine/pdf/filters/filter_factory.h"
#include "engine/pdf/objects/dom/doc_security.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/security/handlers/crypto_filter.h"
#include "engine/security/handlers/password_security.h"

namespace TQ {
namespace PDF {

namespace {

constexpr char kStorageKey[] = "Storage";

// Names are written and listed as UTF-8, so that a name reads back as it was given whatever
// the machine's code page.
AString ToNameBytes(const char16_t* text, size_t count) {
  if (count == 0) return AString();
  return OS::CSystemTools::Instance()->WideToMultiByte(text, static_cast<int32_t>(count), OS::CodePageUtf8);
}

bool IsFolderObject(const IObject* object) { return object && object->GetType() == ObjectDictionary; }

bool IsChildObject(const IObject* object) {
  return object && (object->GetType() == ObjectDictionary || object->GetType() == ObjectStream);
}

// A memory stream that refuses to grow past its limit: a decoder writing into it stops there.
class CBoundedStream final : public CRefCounter<IStream> {
 public:
  explicit CBoundedStream(uint64_t limit) : m_data(CMemoryStream::Create()), m_limit(limit) {}
  int32_t GetType() const override { return m_data->GetType(); }
  uint64_t GetSize() override { return m_data->GetSize(); }
  void Rewind() override { m_data->Rewind(); }
  uint32_t Read(void* buffer, uint32_t count) override { return m_data->Read(buffer, count); }
  uint32_t Write(const void* buffer, uint32_t count) override {
    if (m_data->GetPosition() + count > m_limit) ThrowEngineError(ErrorOutOfRange);
    return m_data->Write(buffer, count);
  }
  uint64_t GetPosition() override { return m_data->GetPosition(); }
  void Seek(const uint64_t& offset, int32_t mode) override { m_data->Seek(offset, mode); }
  void SetSize(const uint64_t& size) override {
    if (size > m_limit) ThrowEngineError(ErrorOutOfRange);
    m_data->SetSize(size);
  }
  uint64_t CopyTo(IStream* target, uint64_t count) override { return m_data->CopyTo(target, count); }
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override {
    return m_data->GetBuffer(count, position);
  }

 private:
  ISmartPtr<CMemoryStream> m_data;
  uint64_t m_limit;
};

struct FilterDeleter {
  void operator()(Filters::IFilter* filter) const { filter->Destroy(); }
};

IPasswordSecurity* PasswordSecurityOf(CDom& dom) {
  auto* security = dynamic_cast<IPasswordSecurity*>(dom.GetSecurity().GetStandardSecurity());
  if (!security) ThrowEngineError(ErrorDocSecurity);
  return security;
}

}  // namespace

CStorage::CStorage(const char16_t* password) : m_password(password ? password : u"") {}

CStorage::~CStorage() {
  m_root = nullptr;
  m_document.reset();
  SecureWipe(m_password);
}

ISmartPtr<IStorage> CStorage::Create(ISmartPtr<IStream> source, const char16_t* password) {
  ISmartPtr<CStorage> storage = ISmartPtr<CStorage>::Adopt(new CStorage(password));
  try {
    storage->Reset();
    if (source) storage->Load(source);
  } catch (const IException&) {
    return nullptr;
  }
  return ISmartPtr<IStorage>(storage);
}

void CStorage::Reset() {
  m_root = nullptr;
  m_document.reset();
  m_document = std::make_unique<CDom>();
  FindOrCreateStorageDictionary();
}

void CStorage::Load(ISmartPtr<IStream>& source) {
  try {
    m_root = nullptr;
    m_document->Load(source);
    CDocSecurity& security = m_document->GetSecurity();
    const int32_t kind = security.GetSecurityKind();
    if (kind == SecurityPassword) {
      if (!PasswordSecurityOf(*m_document)->SetOwnerPassword(m_password.c_str()))
        ThrowEngineError(ErrorDocSecurity);
    } else if (kind != SecurityNone) {
      ThrowEngineError(ErrorInvalidUse);
    }
    FindOrCreateStorageDictionary();
  } catch (const IException&) {
    // The storage is left as a new empty one; the error still reaches Create.
    Reset();
    throw;
  }
}

void CStorage::FindOrCreateStorageDictionary() {
  IDictionary* catalog = m_document->GetDocProps()->GetCatalog();
  if (!catalog) ThrowEngineError(ErrorInvalidFormat);
  IObjectFactory* factory = catalog->GetObjectFactory();
  // A catalog needs a page tree to be a PDF file other readers accept; a storage has no pages.
  if (!catalog->Get("Pages")) {
    IDictionary* pages = factory->CreateDictionary(nullptr, false);
    pages->Set("Type", factory->CreateName("Pages", true, false));
    pages->Set("Kids", factory->CreateArray(false));
    pages->Set("Count", factory->CreateInteger(0));
    catalog->Set("Pages", factory->CreateReference(pages));
  }
  IObject* value = catalog->GetResolved(kStorageKey);
  if (IsFolderObject(value)) {
    m_root = static_cast<IDictionary*>(value);
    return;
  }
  IDictionary* root = factory->CreateDictionary(nullptr, false);
  catalog->Set(kStorageKey, factory->CreateReference(root));
  m_root = root;
}

// Each "/" ends a component and empty components are dropped. The last component is the
// entry name; a path ending with "/" still names its last component as the entry, so
// "a/b/" gives the folder a and the entry b.
void CStorage::SplitStoragePath(const char16_t* path, tq_vector<AString>& folders, AString& name) {
  folders.clear();
  name.clear();
  if (!path) return;
  size_t start = 0;
  size_t i = 0;
  for (;; ++i) {
    const char16_t c = path[i];
    if (c == u'/' || c == 0) {
      if (i > start) folders.push_back(ToNameBytes(path + start, i - start));
      start = i + 1;
      if (c == 0) break;
    }
  }
  if (!folders.empty()) {
    name = std::move(folders.back());
    folders.pop_back();
  }
}

IDictionary* CStorage::ResolveStorageFolder(const char16_t* path, bool create, bool includeName,
                                            AString& name) {
  tq_vector<AString> folders;
  SplitStoragePath(path, folders, name);
  if (includeName && !name.empty()) {
    folders.push_back(std::move(name));
    name.clear();
  }
  if (!m_root) ThrowEngineError(ErrorInvalidUse);
  IDictionary* current = m_root;
  // A folder reached twice means the tree loops back on itself: the walk stops there.
  tq_vector<IDictionary*> visited{current};
  for (const AString& folder : folders) {
    IObject* child = current->GetResolved(std::string_view(folder.data(), folder.size()));
    if (!child) {
      if (!create) ThrowEngineError(ErrorPathNotFound);
      IObjectFactory* factory = current->GetObjectFactory();
      IDictionary* made = factory->CreateDictionary(nullptr, false);
      current->Set(std::string_view(folder.data(), folder.size()), factory->CreateReference(made));
      child = made;
    } else if (!IsFolderObject(child)) {
      ThrowEngineError(ErrorLibrary);
    }
    current = static_cast<IDictionary*>(child);
    for (IDictionary* seen : visited)
      if (seen == current) ThrowEngineError(ErrorLibrary);
    visited.push_back(current);
  }
  return current;
}

ISmartPtr<IStream> CStorage::OpenStream(const char16_t* path) {
  AString name;
  IDictionary* folder = ResolveStorageFolder(path, false, false, name);
  IObject* child = folder->GetResolved(std::string_view(name.data(), name.size()));
  if (!child || child->GetType() != ObjectStream) return nullptr;
  // Only the decoded bytes count: the "L" an entry claims is never trusted for a size.
  ISmartPtr<IStream> data;
  static_cast<IStreamObject*>(child)->GetDecodedData(data, true);
  if (data) data->Rewind();
  return data;
}

ISmartPtr<IStream> CStorage::OpenStream(const char16_t* path, uint64_t maxSize) {
  AString name;
  IDictionary* folder = ResolveStorageFolder(path, false, false, name);
  IObject* child = folder->GetResolved(std::string_view(name.data(), name.size()));
  if (!child || child->GetType() != ObjectStream) return nullptr;
  auto* entry = static_cast<IStreamObject*>(child);
  // Only the filter WriteStream uses is taken, with no parameters: a chain or another filter
  // could make a small entry inflate without bound.
  IObject* filter = entry->GetResolved("Filter");
  if (filter && filter->GetType() == ObjectArray) {
    auto* chain = static_cast<IArray*>(filter);
    if (chain->GetCount() > 1) ThrowEngineError(ErrorNotImplemented);
    filter = chain->GetCount() ? chain->GetResolvedAt(0) : nullptr;
  }
  const bool flate = filter && filter->GetType() == ObjectName &&
                     static_cast<IName*>(filter)->GetValue() == AString("FlateDecode");
  if ((filter && !flate) || entry->GetResolved("DecodeParms")) ThrowEngineError(ErrorNotImplemented);
  ISmartPtr<IStream> stored;
  entry->GetRawData(stored);
  if (!stored) return nullptr;
  if (stored->GetSize() > maxSize) ThrowEngineError(ErrorOutOfRange);
  stored->Rewind();
  if (!flate) return stored;
  ISmartPtr<CBoundedStream> data = MakeRef<CBoundedStream>(maxSize);
  std::unique_ptr<Filters::IFilter, FilterDeleter> inflate(Filters::CreateFilter("FlateDecode"));
  inflate->SetParams(nullptr);
  inflate->Decode(stored.Get(), data.Get());
  data->Rewind();
  return ISmartPtr<IStream>(data);
}

const IDictionary* CStorage::GetFolder(const char16_t* path) {
  AString unused;
  return ResolveStorageFolder(path, false, true, unused);
}

void CStorage::WriteStream(const char16_t* path, IStream* source) {
  if (!source) ThrowEngineError(ErrorInvalidParam);
  AString name;
  IDictionary* folder = ResolveStorageFolder(path, true, false, name);
  IObjectFactory* factory = folder->GetObjectFactory();
  IStreamObject* entry = factory->CreateStream(nullptr, nullptr, false);
  entry->Set("N", factory->CreateName(name, true, false));
  entry->Set("D", factory->CreateString(FormatCurrentDate(), true, false));
  entry->Set("L", factory->CreateNumeric(static_cast<double>(source->GetSize()), true, false));
  entry->Set("Filter", factory->CreateName("FlateDecode", true, false));
  ISmartPtr<IStream> data(source);
  m_document->EncodeStream(entry, data, nullptr);
  folder->Set(std::string_view(name.data(), name.size()), factory->CreateReference(entry));
}

void CStorage::CreateFolder(const char16_t* path) {
  AString name;
  IDictionary* folder = ResolveStorageFolder(path, true, false, name);
  IObjectFactory* factory = folder->GetObjectFactory();
  IDictionary* made = factory->CreateDictionary(nullptr, false);
  made->Set("N", factory->CreateName(name, true, false));
  made->Set("D", factory->CreateString(FormatCurrentDate(), true, false));
  folder->Set(std::string_view(name.data(), name.size()), factory->CreateReference(made));
}

void CStorage::Remove(const char16_t* path) {
  // A missing folder on the way means there is nothing to remove; none is made for it.
  try {
    AString name;
    IDictionary* folder = ResolveStorageFolder(path, false, false, name);
    folder->Remove(std::string_view(name.data(), name.size()));
  } catch (const IException&) {
  }
}

void CStorage::Save(IStream* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  CDocSecurity& security = m_document->GetSecurity();
  if (!m_password.empty()) {
    security.SetSecurity(SecurityPassword);
    IPasswordSecurity* handler = PasswordSecurityOf(*m_document);
    handler->SetAlgorithm(CryptRC4);
    handler->SetKeyLength(128);
    handler->SetOwnerPassword(m_password.c_str());
    handler->SetUserPassword(m_password.c_str());
  } else {
    security.SetSecurity(SecurityNone);
  }
  ISmartPtr<IStream> output(target);
  m_document->Save(output, false);
}

void CStorage::List(const char16_t* path, tq_vector<WString>& names) {
  AString unused;
  IDictionary* folder = ResolveStorageFolder(path, false, true, unused);
  OS::ISystemTools* tools = OS::CSystemTools::Instance();
  const uint32_t count = folder->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    const DictEntry* entry = folder->GetEntryAt(i);
    if (!entry) continue;
    const AString key = entry->first;
    if (!IsChildObject(folder->GetResolved(std::string_view(key.data(), key.size())))) continue;
    names.push_back(
        key.empty() ? WString()
                    : tools->MultiByteToWide(key.data(), static_cast<int32_t>(key.size()), OS::CodePageUtf8));
  }
}

bool CStorage::IsFolder(const char16_t* path) {
  AString name;
  IDictionary* folder = ResolveStorageFolder(path, false, false, name);
  IObject* child = folder->GetResolved(std::string_view(name.data(), name.size()));
  if (!child) ThrowEngineError(ErrorPathNotFound);
  return IsFolderObject(child);
}

}  // namespace PDF
}  // namespace TQ
