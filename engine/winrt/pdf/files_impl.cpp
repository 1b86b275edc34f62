/*
 * Gives the app wrappers for single PDF file references and for two collections of them, embedded
 * and associated files. The wrappers check arguments, convert strings, dates and sizes between
 * platform and engine types, and leave the work to the engine objects. Files reached through
 * either collection are returned as portfolio files, and EngineFileOf goes the opposite way, from
 * an app-side reference back to the engine's. Wrappers are anchored on the engine document that
 * owns them, so that replacing its content makes them stale.
 */
#include "engine/winrt/pdf/files_impl.h"

#include <cstring>
#include <limits>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/system_time.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/files/embedded_files.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/portfolio_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tq/uwp/pdf/portfolio_file.h"

namespace TQ::UWP::PDF {
namespace {

// The engine takes zero-terminated text; a null platform string is the empty one.
std::u16string Text(const Platform::HString& s) { return std::u16string(s.View()); }

// The engine stream of a stream argument; a null or busy one raises ErrorInvalidUse.
IStream* ReadyStream(SequentialStream* stream) {
  if (!stream || !stream->IsUsable()) ThrowEngineError(ErrorInvalidUse);
  IStream* engine = stream->GetEngineStream();
  // A usable wrapper with no engine stream behind it gets a different code from the null or busy
  // case above.
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return engine;
}

// Turns a pointer to the engine's concrete class into one to its interface, the form that
// MakeFileRef and MakePortfolioFile are given here.
ISmartPtr<::TQ::PDF::IFileRef> AsFile(ISmartPtr<::TQ::PDF::CFileRef> file) {
  return ISmartPtr<::TQ::PDF::IFileRef>(file.Get());
}

}  // namespace

Platform::CRuntimePtr<FileRef> MakeFileRef(ISmartPtr<::TQ::PDF::IFileRef> file, ::TQ::PDF::CDoc* owner) {
  if (!file) return nullptr;
  return FileRef::FromImpl(std::make_unique<Impl::CFileRef>(std::move(file), owner));
}

Platform::CRuntimePtr<EmbeddedFiles> MakeEmbeddedFiles(::TQ::PDF::CDoc* doc) {
  if (!doc) return nullptr;
  return EmbeddedFiles::FromImpl(std::make_unique<Impl::CEmbeddedFiles>(doc));
}

Platform::CRuntimePtr<AssociatedFiles> MakeAssociatedFiles(::TQ::PDF::IAssociatedFiles* files,
                                                           IRefObject* holder, ::TQ::PDF::CDoc* owner) {
  if (!files) return nullptr;
  return AssociatedFiles::FromImpl(std::make_unique<Impl::CAssociatedFiles>(files, holder, owner));
}

::TQ::PDF::IFileRef* EngineFileOf(IFileRef* file) {
  // Both wrapper classes have to be tried, since the collections hand out PortfolioFile objects
  // while MakeFileRef makes FileRef ones. A null argument fails both casts and ends as null, just
  // like a class written by the app.
  if (auto* ours = dynamic_cast<FileRef*>(file)) return ours->GetImplementation()->GetEngineFile();
  if (auto* member = dynamic_cast<PortfolioFile*>(file)) return member->GetImplementation()->GetEngineFile();
  return nullptr;
}

namespace Impl {

Platform::DateTime DateTimeOfRecord(const DateRecord& record) {
  // Checked before the copy, so an invalid record raises ErrorInvalidFormat in GetModDate and
  // GetCreationDate instead of being converted into a meaningless time.
  if (!IsValidDate(record)) ThrowEngineError(ErrorInvalidFormat);
  OS::SystemTime local{};
  static_assert(sizeof(local) == sizeof(record));
  // The bytes are copied as they are, which relies on both structures having the same fields in
  // the same order. The assertion above proves only the equal size, so a change to either layout
  // has to be matched in the other.
  std::memcpy(&local, &record, sizeof(local));
  return Helpers::DateTimeFromSystemTime(local);
}

// The inverse of DateTimeOfRecord, with the same dependence on matching layouts, but without a
// validity check on the result.
DateRecord RecordOfDateTime(Platform::DateTime time) {
  const OS::SystemTime local = Helpers::SystemTimeFromDateTime(time);
  DateRecord record{};
  static_assert(sizeof(local) == sizeof(record));
  std::memcpy(&record, &local, sizeof(record));
  return record;
}

// ---------------------------------------------------------------------------------------------
// FileRef

CFileRef::CFileRef(ISmartPtr<::TQ::PDF::IFileRef> file, ::TQ::PDF::CDoc* owner)
    : m_file(file.Get()), m_anchor(owner) {}

CFileRef::~CFileRef() = default;

Platform::HString CFileRef::GetDescription() const {
  return Helpers::PlatformStringFromStr(m_file->GetDescription());
}

void CFileRef::PutDescription(const Platform::HString& value) {
  // Kept in a named variable so that the pointer from c_str stays valid through the call below.
  const std::u16string text = Text(value);
  // An empty value reaches the engine as a null pointer, not as a pointer to empty text;
  // PutMimeType, by contrast, passes empty text on.
  m_file->SetDescription(value.IsEmpty() ? nullptr : text.c_str());
}

Platform::HString CFileRef::GetFileName() const {
  return Helpers::PlatformStringFromStr(m_file->GetFileName());
}

void CFileRef::PutFileName(const Platform::HString& value) {
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  // The temporary string lives until the end of the full statement, so its pointer is good for the
  // call but not beyond it.
  m_file->SetFileName(Text(value).c_str());
}

Platform::HString CFileRef::GetMimeType() const {
  return Helpers::PlatformStringFromStr(m_file->GetSubtype());
}

void CFileRef::PutMimeType(const Platform::HString& value) { m_file->SetSubtype(Text(value).c_str()); }

int32_t CFileRef::GetSize() const {
  const uint64_t size = m_file->GetSize();
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  // Sizes too large for the signed result are capped: 3000000000 bytes is reported as 2147483647,
  // where a plain cast would give -1294967296. A caller can't tell a capped size from an exact
  // one.
  return static_cast<int32_t>(size > kMax ? kMax : size);
}

Platform::HString CFileRef::GetRelationship() const {
  return Helpers::PlatformStringFromStr(m_file->GetRelationship());
}

Platform::DateTime CFileRef::GetModDate() const { return DateTimeOfRecord(m_file->GetModDate()); }

Platform::DateTime CFileRef::GetCreationDate() const { return DateTimeOfRecord(m_file->GetCreationDate()); }

Platform::HString CFileRef::GetURL() const { return Helpers::PlatformStringFromStr(m_file->GetURL()); }

void CFileRef::PutURL(const Platform::HString& value) {
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  m_file->SetURL(Text(value).c_str());
}

// ReadyStream runs before the engine is called, so an unusable stream raises without touching the
// file. Unlike CDocument::Save, nothing here rewinds the stream; the same holds for Embed.
void CFileRef::Extract(SequentialStream* stream) { m_file->GetData(ReadyStream(stream)); }

void CFileRef::Embed(SequentialStream* stream, bool compress) {
  m_file->SetData(ReadyStream(stream), compress);
}

// ---------------------------------------------------------------------------------------------
// EmbeddedFiles

CEmbeddedFiles::CEmbeddedFiles(::TQ::PDF::CDoc* doc) : m_anchor(doc), m_doc(doc) {}

::TQ::PDF::CEmbeddedFiles* CEmbeddedFiles::Files() const {
  ::TQ::PDF::CEmbeddedFiles* files = m_doc->GetEmbeddedFiles();
  // The collection is fetched from the document on every use rather than stored, so this check
  // guards each operation of the class.
  if (!files) ThrowEngineError(ErrorInvalidUse);
  return files;
}

int32_t CEmbeddedFiles::GetCount() const {
  const uint32_t count = Files()->GetCount();
  // Capped like CFileRef::GetSize, so that a huge count can't turn negative and make the index
  // checks reject everything.
  return count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
             ? std::numeric_limits<int32_t>::max()
             : static_cast<int32_t>(count);
}

Platform::HString CEmbeddedFiles::NameAt(int32_t index) {
  // With three files the valid indexes are 0 to 2; -1 and 3 raise ErrorOutOfRange. Testing for
  // negatives here is what makes the cast to unsigned below lossless, as -1 would otherwise become
  // 4294967295.
  if (index < 0 || index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  return Helpers::PlatformStringFromStr(Files()->GetKey(static_cast<uint32_t>(index)));
}

Platform::CRuntimePtr<IFileRef> CEmbeddedFiles::Find(const Platform::HString& name) {
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  // The result is wrapped as a portfolio file, not through MakeFileRef, and EngineFileOf
  // recognises that type when the app passes it on to CAssociatedFiles::Add.
  return MakePortfolioFile(AsFile(Files()->GetFile(Text(name).c_str())), m_doc);
}

Platform::CRuntimePtr<IFileRef> CEmbeddedFiles::Add(const Platform::HString& name) {
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return MakePortfolioFile(AsFile(Files()->AddFile(Text(name).c_str())), m_doc);
}

void CEmbeddedFiles::Remove(const Platform::HString& name) {
  // An empty name is refused before the engine is asked, as in Find and Add.
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  Files()->RemoveFile(Text(name).c_str());
}

// ---------------------------------------------------------------------------------------------
// AssociatedFiles

CAssociatedFiles::CAssociatedFiles(::TQ::PDF::IAssociatedFiles* files, IRefObject* holder,
                                   ::TQ::PDF::CDoc* owner)
    : m_files(files), m_anchor(owner), m_doc(owner) {
  (void)holder;
}

int32_t CAssociatedFiles::GetCount() const {
  const uint32_t count = m_files->GetCount();
  return count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
             ? std::numeric_limits<int32_t>::max()
             : static_cast<int32_t>(count);
}

Platform::CRuntimePtr<IFileRef> CAssociatedFiles::Item(int32_t index) {
  // The count is read again on each call, so the index is judged against the present list; with an
  // empty list every index raises.
  if (index < 0 || index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  return MakePortfolioFile(AsFile(m_files->GetAt(static_cast<uint32_t>(index))), m_doc);
}

void CAssociatedFiles::Add(IFileRef* file, const Platform::HString& relationship) {
  // Both arguments are checked before anything is associated, so a missing relationship leaves the
  // list unchanged.
  if (!file || relationship.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  ::TQ::PDF::IFileRef* engine = EngineFileOf(file);
  // A reference the app implemented itself stands for no file specification of any document.
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  m_files->Associate(engine, Text(relationship).c_str());
}

void CAssociatedFiles::Remove(int32_t index) {
  if (index < 0 || index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  m_files->RemoveAt(static_cast<uint32_t>(index));
}

// ---------------------------------------------------------------------------------------------
// Samples

Platform::CRuntimePtr<FileRef> SampleFileRef() {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  // A file reference needs an engine file behind it, and the new document is given one for that
  // purpose.
  return MakeFileRef(AsFile(doc->GetEmbeddedFiles()->AddFile(u"sample.txt")), doc.Get());
}

Platform::CRuntimePtr<EmbeddedFiles> SampleEmbeddedFiles() {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  return MakeEmbeddedFiles(doc.Get());
}

Platform::CRuntimePtr<AssociatedFiles> SampleAssociatedFiles() {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  ::TQ::PDF::IAssociatedFiles* files = doc->GetDocCollections()->GetAssociatedFiles();
  // Uses the collection that belongs to the document itself, so there is no separate holder object
  // to name.
  return MakeAssociatedFiles(files, nullptr, doc.Get());
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF
