/*
 * Gives read access to a zip package through runtime package, folder and stream objects. A package
 * opens from a sequential stream, its root folder leads to subfolders and streams, and a stream
 * opens its data as another sequential stream. GetRoot makes an anchor on the engine package, and
 * the folders and streams reached from there are given that anchor along with an engine pointer.
 * The anchor is how a later call tells which package an item belongs to.
 */
#include "engine/winrt/zip/zip_impl.h"

#include <string>
#include <utility>

#include "engine/documents/packages/zip_package.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tq/uwp/zip/folder.h"
#include "tq/uwp/zip/package.h"
#include "tq/uwp/zip/stream.h"

namespace TQ::UWP::ZIP::Impl {

using Platform::CRuntimePtr;
using Platform::HString;

namespace {

CRuntimePtr<Folder> WrapFolder(const CAnchor& anchor, ::TQ::ZIP::IFolder* folder) {
  if (!folder) return nullptr;
  return Folder::FromImpl(std::make_unique<CFolder>(anchor, folder));
}

CRuntimePtr<Stream> WrapStream(const CAnchor& anchor, ::TQ::ZIP::IStream* stream) {
  if (!stream) return nullptr;
  // Every entry of the engine package is its own stream node.
  return Stream::FromImpl(std::make_unique<CStream>(anchor, static_cast<::TQ::ZIP::CStream*>(stream)));
}

// Read anew for each GetData, so a changed setting counts from the next call. Without an app or
// its settings the built-in default holds.
uint64_t DataLimit() {
  CApp* app = CApp::Instance();
  IAppSettings* settings = app ? app->GetSettings() : nullptr;
  return settings ? settings->GetZipDataLimit() : CAppSettings::kDefaultZipDataLimit;
}

}  // namespace

CPackage::CPackage(ISmartPtr<::TQ::ZIP::IPackage> package) noexcept : m_package(std::move(package)) {}

CPackage::~CPackage() = default;

CRuntimePtr<Folder> CPackage::GetRoot() {
  return WrapFolder(CAnchor(m_package.Get()), m_package->GetRootFolder());
}

void CPackage::Open(SequentialStream* source) {
  if (!source || !source->IsUsable() || !source->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  m_package->Open(source->GetEngineStream());
}

HString CFolder::GetName() const {
  const char16_t* name = m_folder->GetName();
  return name ? HString(name) : HString();
}

// A walk starts with null and passes each result back in until null comes. `after` must have the
// same owner as this folder, and its anchor is checked before its engine pointer is read.
CRuntimePtr<Folder> CFolder::GetNextFolder(Folder* after) {
  ::TQ::ZIP::IFolder* previous = nullptr;
  if (after) {
    CFolder* other = after->GetImplementation();
    other->GetAnchor().Check();
    if (other->GetAnchor().GetOwner() != m_anchor.GetOwner()) ThrowEngineError(ErrorInvalidParam);
    previous = other->m_folder;
  }
  return WrapFolder(m_anchor, m_folder->GetFolder(previous));
}

CRuntimePtr<Stream> CFolder::GetNextStream(Stream* after) {
  ::TQ::ZIP::IStream* previous = nullptr;
  if (after) {
    CStream* other = after->GetImplementation();
    other->GetAnchor().Check();
    if (other->GetAnchor().GetOwner() != m_anchor.GetOwner()) ThrowEngineError(ErrorInvalidParam);
    previous = other->GetEngine();
  }
  return WrapStream(m_anchor, m_folder->GetStream(previous));
}

HString CStream::GetName() const { return HString::FromUtf8(m_stream->GetPath()); }

// A size equal to the limit still passes: with a limit of 100, an entry of 100 opens and one of
// 101 raises.
CRuntimePtr<SequentialStream> CStream::GetData() {
  // Refused on the recorded size, before a byte is inflated; the reader then holds the entry to
  // that size, so no read hands out more than the limit.
  if (m_stream->GetSize() > DataLimit()) ThrowEngineError(ErrorOutOfMemory);
  ISmartPtr<IStream> data = m_stream->OpenStream();
  return SequentialStream::Create(std::move(data));
}

uint64_t CStream::GetSize() const { return m_stream->GetSize(); }
uint64_t CStream::GetStoredSize() const { return m_stream->GetStoredSize(); }

CRuntimePtr<Package> WrapPackage(ISmartPtr<::TQ::ZIP::IPackage> package) {
  if (!package) return nullptr;
  return Package::FromImpl(std::make_unique<CPackage>(std::move(package)));
}

CRuntimePtr<Package> SamplePackage() {
  ::TQ::ZIP::Archive archive;
  ISmartPtr<CMemoryStream> text = CMemoryStream::Create();
  text->Write("sample", 6);
  archive.WriteEntry(archive.FindEntry("folder/sample.txt", true), text.Get(), false);
  ISmartPtr<IStream> bytes;
  archive.Save(bytes);
  // Open is to read the archive from its first byte, so the position is put back after the
  // writing.
  bytes->Rewind();
  // The temporary from MakeRef lets go at the end of this statement, so the ISmartPtr has to take
  // its own reference from the raw pointer.
  ISmartPtr<::TQ::ZIP::IPackage> package(MakeRef<::TQ::ZIP::CPackage>().Get());
  package->Open(bytes.Get());
  return WrapPackage(std::move(package));
}

CRuntimePtr<Folder> SampleFolder() { return SamplePackage()->GetImplementation()->GetRoot(); }

// Follows the one path SamplePackage writes: the root's first subfolder, then the first stream in
// it.
CRuntimePtr<Stream> SampleStream() {
  CRuntimePtr<Folder> folder = SampleFolder()->GetImplementation()->GetNextFolder(nullptr);
  return folder->GetImplementation()->GetNextStream(nullptr);
}

}  // namespace TQ::UWP::ZIP::Impl
