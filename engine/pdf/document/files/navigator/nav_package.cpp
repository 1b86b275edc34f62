/*
 * Keeps a navigator package as a ZIP archive and sorts its entries into XML files, resources and
 * the MIME type entry. Load opens the archive, parses the description and then lists as resources
 * the entries that neither the description nor the locales claim. An XML file is parsed on first
 * use and registered in the package once it changes. Save writes the registered files back into
 * their entries first and the archive after that, so that pending edits reach the output.
 */
#include "engine/pdf/document/files/navigator/nav_package.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream_copy.h"
#include "engine/os/file.h"
#include "engine/os/file_system.h"
#include "engine/pdf/document/files/navigator/nav_description.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace NAV {

namespace {

constexpr char kMimeTypeEntry[] = "mimetype";
constexpr char kDescriptionEntry[] = "navigator.xml";

// Copies from the start, wherever the source stands, and rewinds both so that the next reader of
// either begins at the first byte. Null or empty data gives an empty stream, not null.
ISmartPtr<IStream> Copy(IStream* data) {
  ISmartPtr<IStream> copy(CMemoryStream::Create().Get());
  if (data && data->GetSize()) {
    data->Rewind();
    CopyStreamContent(data, copy.Get());
    data->Rewind();
  }
  copy->Rewind();
  return copy;
}

}  // namespace

AString EntryName(const char16_t* name) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  return PDF::WideToUtf8(WString(name));
}

WString EntryText(const char* name) { return name ? PDF::Utf8ToWide(AString(name)) : WString(); }

// --- CXMLFile ---

CXMLFile::CXMLFile(CPackageImpl* package, ZIP::ArchiveEntry* entry)
    : m_name(entry ? entry->Name : ""), m_entry(entry), m_package(package) {}

CXMLFile::~CXMLFile() = default;

// Parsed once and then kept, so callers share one tree. An entry without data starts a new
// document that has its declaration but no root; the caller creates the root.
XML::Document* CXMLFile::GetDocument() {
  if (m_document) return m_document.get();
  m_document = std::make_unique<XML::Document>(this);
  if (m_entry && m_entry->Data) {
    ISmartPtr<IStream> data;
    m_package->ReadEntry(m_entry, data);
    if (data) {
      data->Rewind();
      m_document->Load(data.Get(), false);
    }
    return m_document.get();
  }
  XML::Node* declaration = m_document->GetDeclaration()->AppendChild(u"xml", XML::XmlDeclaration);
  declaration->SetAttribute(u"version", u"1.0");
  declaration->SetAttribute(u"encoding", u"utf-8");
  m_package->OnFileModified(this);
  return m_document.get();
}

void CXMLFile::OnModified(bool modified) {
  if (modified) m_package->OnFileModified(this);
}

void CXMLFile::Save() {
  if (!m_entry || !m_document) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<ISmartStream> text = ZIP::Archive::CreateMemoryStream();
  m_document->Save(text.Get(), false, false);
  text->Rewind();
  m_package->WriteEntry(m_entry, text.Get(), true);
}

// --- CPackageImpl ---

CPackageImpl::CPackageImpl() = default;

CPackageImpl::~CPackageImpl() {
  // The description and the files point into the archive: they go first.
  m_navigator.Reset();
  m_files.clear();
}

void CPackageImpl::Load(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  // A package loads once, and not after GetNavigator has started a new description, since the
  // existing objects point into the archive.
  if (m_navigator) ThrowEngineError(ErrorInvalidUse);
  Archive::Load(stream);
  ZIP::ArchiveEntry* entry = LookupEntry(kDescriptionEntry);
  if (!entry) ThrowEngineError(ErrorInvalidFormat);
  auto file = ISmartPtr<IXmlFile>::Adopt(new CXMLFile(this, entry));
  try {
    // Parsed here and not on first use, so that a bad description fails the load.
    XML::Document* document = file->GetDocument();
    if (!document || !document->GetRoot()) ThrowEngineError(ErrorInvalidFormat);
  } catch (const IException& e) {
    // A description that cannot be read makes no package; a bomb stays what it is.
    if (e.GetCode() == ErrorOutOfMemory) throw;
    ThrowEngineError(ErrorInvalidFormat);
  }
  m_navigator = MakeRef<CNavigatorImpl>(this, file.Get());
  BuildResourceList();
  m_path.clear();
  m_modified = false;
}

void CPackageImpl::BuildResourceList() {
  tq_vector<AString> skipped = {kMimeTypeEntry, kDescriptionEntry};
  // A locale list that cannot be read leaves its entries among the resources.
  try {
    m_navigator->GetLocaleFiles(skipped);
  } catch (const IException&) {
  }
  // Two names are equal when neither sorts before the other under the archive's comparison. Given
  // "mimetype", "navigator.xml", the "strings/de/strings.asfx" of a listed locale and "icon.png",
  // only "icon.png" becomes a resource.
  ZIP::CArchiveNameLess less;
  m_resources.clear();
  for (auto& slot : m_entries) {
    const AString& name = slot.first;
    const bool skip = std::any_of(skipped.begin(), skipped.end(),
                                  [&](const AString& s) { return !less(s, name) && !less(name, s); });
    if (!skip) m_resources.push_back(EntryText(name.c_str()));
  }
}

void CPackageImpl::LoadFromFile(const char16_t* path) {
  if (m_navigator) ThrowEngineError(ErrorInvalidUse);
  if (!path || !*path) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<OS::IFile> file;
  try {
    file = OS::CFileSystem::Instance().Open(path, OS::OpenExisting, OS::AccessRead);
  } catch (const IException&) {
    ThrowEngineError(ErrorInvalidParam);
  }
  if (!file) ThrowEngineError(ErrorInvalidParam);
  Load(file.Get());
  // Set after Load, which clears the path.
  m_path = path;
}

// Puts "mimetype" first and the rest in the order of m_entries. The pairs point into m_entries, so
// they hold only while the entries stay.
void CPackageImpl::GetWriteOrder(WriteOrder& order) {
  order.clear();
  auto mimetype = m_entries.find(AString(kMimeTypeEntry));
  if (mimetype != m_entries.end()) order.emplace_back(&mimetype->first, &mimetype->second);
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
    if (it != mimetype) order.emplace_back(&it->first, &it->second);
}

uint64_t CPackageImpl::Save(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  // "mimetype" is always the MIME type, stored, so that the package is known by its first bytes.
  ZIP::ArchiveEntry* mimetype = FindEntry(kMimeTypeEntry, true);
  ISmartPtr<IStream> bytes(CMemoryStream::Create().Get());
  bytes->Write(kNavigatorMimeType, static_cast<uint32_t>(std::strlen(kNavigatorMimeType)));
  bytes->Rewind();
  WriteEntry(mimetype, bytes.Get(), false);
  // Registered files must be written into their entries before the archive goes out. They stay
  // registered, so later reads and saves still use the same documents.
  for (auto& [name, file] : m_files) file->Save();
  ISmartPtr<IStream> target(stream);
  Archive::Save(target);
  m_modified = false;
  return stream->GetSize();
}

void CPackageImpl::SaveToFile(const char16_t* path) {
  if (!path || !*path) ThrowEngineError(ErrorInvalidParam);
  // Written in memory first: after a save the entries read from the stream written, which a
  // file opened for writing could not give back.
  ISmartPtr<IStream> memory(ZIP::Archive::CreateMemoryStream().Get());
  // The target is opened only once this has worked, so a failure here does not truncate an
  // existing file.
  Save(memory.Get());
  ISmartPtr<OS::IFile> file = OS::CFileSystem::Instance().Open(path, OS::CreateOrTruncate, OS::AccessWrite);
  if (!file) ThrowEngineError(ErrorInvalidParam);
  memory->Rewind();
  if (memory->CopyTo(file.Get(), memory->GetSize()) != memory->GetSize()) ThrowEngineError(ErrorOutOfSpace);
}

// A package without a description gets one here, with an empty root. The caller receives a
// reference of its own and has to release it.
INavigator* CPackageImpl::GetNavigator() {
  if (!m_navigator) {
    ISmartPtr<IXmlFile> file = GetXmlFile(kDescriptionEntry, true);
    XML::Document* document = file->GetDocument();
    if (!document->GetRoot()) {
      XML::Node* root = document->CreateRoot(u"navigator");
      root->SetAttribute(u"xmlns", kNavigatorNamespace);
    }
    m_navigator = MakeRef<CNavigatorImpl>(this, file.Get());
  }
  m_navigator->AddRef();
  return m_navigator.Get();
}

// A registered file comes first, so unsaved edits are seen. Otherwise each call makes a new file
// object, which lives only as long as someone holds it, unless a change registers it.
ISmartPtr<IXmlFile> CPackageImpl::GetXmlFile(const char* name, bool create) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  auto registered = m_files.find(AString(name));
  if (registered != m_files.end()) return registered->second;
  ZIP::ArchiveEntry* entry = FindEntry(name, create);
  return ISmartPtr<IXmlFile>::Adopt(new CXMLFile(this, entry));
}

// The first file registered under a name stays, and the reference keeps it and its edits alive
// until the package goes.
void CPackageImpl::OnFileModified(IXmlFile* file) {
  if (!file) return;
  auto [slot, inserted] = m_files.try_emplace(AString(file->GetName()));
  if (inserted) slot->second = ISmartPtr<IXmlFile>(file);
  m_modified = true;
}

ISmartPtr<IStr> CPackageImpl::GetName(uint32_t index) {
  if (index >= m_resources.size()) ThrowEngineError(ErrorInvalidParam);
  return CRefString::CreateFromWide(m_resources[index]);
}

ISmartPtr<IStream> CPackageImpl::Get(const char16_t* name) {
  // Entries kept off the list, such as the description after a load, are refused here even though
  // the archive has them.
  if (!name || std::find(m_resources.begin(), m_resources.end(), WString(name)) == m_resources.end())
    ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IStream> data;
  ReadEntry(FindEntry(EntryName(name).c_str(), false), data);
  return Copy(data.Get());
}

void CPackageImpl::Add(const char16_t* name, IStream* data) {
  const AString key = EntryName(name);
  if (!data) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IStream> copy = Copy(data);
  // An existing entry of that name is replaced. The name is listed only after the write, so a
  // failed write leaves the list unchanged, and a second Add does not list it twice.
  WriteEntry(FindEntry(key.c_str(), true), copy.Get(), false);
  if (std::find(m_resources.begin(), m_resources.end(), WString(name)) == m_resources.end())
    m_resources.emplace_back(name);
}

void CPackageImpl::Remove(const char16_t* name) {
  const AString key = EntryName(name);
  auto it = std::find(m_resources.begin(), m_resources.end(), WString(name));
  if (it == m_resources.end()) ThrowEngineError(ErrorInvalidParam);
  m_resources.erase(it);
  RemoveEntry(key.c_str());
}

}  // namespace NAV
}  // namespace TQ
