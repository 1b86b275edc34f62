#pragma once
// Any ZIP file browsed as a tree of folders and streams: the archive is loaded once and every
// entry name becomes a path of folders ending in a stream. Read-only: names are only split at
// "/" into folder and stream names ("../x", "/x", "a\b" stay names), and nothing is ever
// written or opened under them.

#include <cstdint>
#include <memory>

#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class ISequentialStream;

namespace ZIP {

class IFolder;
class IStream;

class IPackage : public IRefObject {
 public:
  // The root folder (its name is null), or null before Open; not counted.
  virtual IFolder* GetRootFolder() = 0;
  // Loads the archive from a random-access engine stream (else ErrorInvalidParam); a second
  // Open raises ErrorInvalidUse.
  virtual void Open(ISequentialStream* source) = 0;

 protected:
  ~IPackage() = default;
};

class IFolder {
 public:
  // Null for an empty name.
  virtual const char16_t* GetName() = 0;
  // With null the first subfolder, else the one after `previous`; null at the end.
  virtual IFolder* GetFolder(IFolder* previous) = 0;
  virtual IStream* GetStream(IStream* previous) = 0;

 protected:
  ~IFolder() = default;
};

class IStream {
 public:
  virtual const char16_t* GetName() = 0;
  // A new engine stream of the entry's data, rewound, of its own (stored data is copied, never
  // shared with the archive); an entry without data gives an empty one.
  virtual ISmartPtr<TQ::IStream> OpenStream() = 0;

 protected:
  ~IStream() = default;
};

class CPackage;

class CStream final : public IStream {
 public:
  CStream(CPackage* package, ArchiveEntry* entry, WString name)
      : m_package(package), m_entry(entry), m_name(std::move(name)) {}
  const char16_t* GetName() override { return m_name.c_str(); }
  ISmartPtr<TQ::IStream> OpenStream() override;

  // The entry's whole name in the archive (folders and all), as UTF-8.
  const char* GetPath() const { return m_entry->Name; }
  // The size the archive records for the data, and the bytes the data takes in the archive.
  uint64_t GetSize() const { return m_entry->Size; }
  uint64_t GetStoredSize() const;

  CStream* m_next = nullptr;

 private:
  CPackage* m_package;
  ArchiveEntry* m_entry;
  WString m_name;
};

class CFolder final : public IFolder {
 public:
  explicit CFolder(WString name) : m_name(std::move(name)) {}
  const char16_t* GetName() override { return m_name.empty() ? nullptr : m_name.c_str(); }
  IFolder* GetFolder(IFolder* previous) override;
  IStream* GetStream(IStream* previous) override;

  // The subfolder of that name (compared without case), appended when there is none.
  CFolder* Descend(const WString& name, tq_vector<std::unique_ptr<CFolder>>& owner);
  void Append(CStream* stream);

  CFolder* m_next = nullptr;

 private:
  WString m_name;
  CFolder* m_firstFolder = nullptr;
  CFolder* m_lastFolder = nullptr;
  CStream* m_firstStream = nullptr;
  CStream* m_lastStream = nullptr;
  // Subfolders by their folded name.
  tq_map<WString, CFolder*> m_byName;
};

class CPackage final : public CRefCounter<IPackage>, public Archive {
 public:
  CPackage() = default;

  IFolder* GetRootFolder() override { return m_root; }
  void Open(ISequentialStream* source) override;

 private:
  ~CPackage() override;

  // Folders and streams are owned here, flat, so that no depth of names deepens a destruction.
  tq_vector<std::unique_ptr<CFolder>> m_folders;
  tq_vector<std::unique_ptr<CStream>> m_streams;
  CFolder* m_root = nullptr;
};

}  // namespace ZIP
}  // namespace TQ
