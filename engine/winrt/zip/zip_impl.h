#pragma once
// The public ZIP classes: the package over the engine's ZIP package, and its folders and
// entries. The tree is built once by Open and never changes; its nodes belong to the engine
// package, so every folder and entry wrapper holds an anchor on that package, which keeps it
// alive for as long as the wrapper lives.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"

namespace TQ::ZIP {
class IPackage;
class IFolder;
class CStream;
}  // namespace TQ::ZIP

namespace TQ::UWP {
class SequentialStream;
}

namespace TQ::UWP::ZIP {

class Package;
class Folder;
class Stream;

namespace Impl {

// Behind TQ.UWP.ZIP.Package.
class CPackage {
 public:
  explicit CPackage(ISmartPtr<::TQ::ZIP::IPackage> package) noexcept;
  ~CPackage();
  CPackage(const CPackage&) = delete;
  CPackage& operator=(const CPackage&) = delete;

  // Null before Open.
  Platform::CRuntimePtr<Folder> GetRoot();
  // A null or busy stream raises ErrorInvalidParam; a second Open ErrorInvalidUse.
  void Open(SequentialStream* source);

  ::TQ::ZIP::IPackage* GetEngine() const noexcept { return m_package.Get(); }

 private:
  ISmartPtr<::TQ::ZIP::IPackage> m_package;
};

// Behind TQ.UWP.ZIP.Folder.
class CFolder {
 public:
  CFolder(const CAnchor& anchor, ::TQ::ZIP::IFolder* folder) noexcept : m_anchor(anchor), m_folder(folder) {}

  const CAnchor& GetAnchor() const noexcept { return m_anchor; }
  // Null for the root.
  Platform::HString GetName() const;
  // With null the first subfolder (entry), else the one after `after`; null at the end. A node
  // of another package raises ErrorInvalidParam.
  Platform::CRuntimePtr<Folder> GetNextFolder(Folder* after);
  Platform::CRuntimePtr<Stream> GetNextStream(Stream* after);

  ::TQ::ZIP::IFolder* GetEngine() const noexcept { return m_folder; }

 private:
  CAnchor m_anchor;
  ::TQ::ZIP::IFolder* m_folder;
};

// Behind TQ.UWP.ZIP.Stream.
class CStream {
 public:
  CStream(const CAnchor& anchor, ::TQ::ZIP::CStream* stream) noexcept : m_anchor(anchor), m_stream(stream) {}

  const CAnchor& GetAnchor() const noexcept { return m_anchor; }
  // The whole path of the entry in the archive.
  Platform::HString GetName() const;
  // The entry read again into a new rewound stream. An entry whose recorded size is past the
  // settings' ZipDataLimit raises ErrorOutOfMemory before anything is read; data that does not
  // match what the archive records (longer, shorter, another CRC) raises ErrorInvalidFormat.
  Platform::CRuntimePtr<SequentialStream> GetData();

  // What the archive records of the entry: the data's size, and the bytes it takes there.
  uint64_t GetSize() const;
  uint64_t GetStoredSize() const;

  ::TQ::ZIP::CStream* GetEngine() const noexcept { return m_stream; }

 private:
  CAnchor m_anchor;
  ::TQ::ZIP::CStream* m_stream;
};

// A new public package over the engine package (counted); null gives null.
Platform::CRuntimePtr<Package> WrapPackage(ISmartPtr<::TQ::ZIP::IPackage> package);

// For the boundary sweep: a package over a one-entry archive in a folder, its root, its entry.
Platform::CRuntimePtr<Package> SamplePackage();
Platform::CRuntimePtr<Folder> SampleFolder();
Platform::CRuntimePtr<Stream> SampleStream();

}  // namespace Impl
}  // namespace TQ::UWP::ZIP
