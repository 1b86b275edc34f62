#pragma once
// A small file system kept inside a PDF file: folders are dictionaries and entries are
// Flate-compressed streams, hung from the catalog's "Storage" dictionary. The engine keeps its
// resource packages and its list of trusted certificates in such files. Paths are UTF-16 texts
// with "/" between the components; names are stored as the UTF-8 bytes of PDF names.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace PDF {

class CDom;
class IDictionary;

class IStorage : public IRefObject {
 public:
  // The entry's data, decompressed and decrypted; none for a missing entry or a folder.
  virtual ISmartPtr<IStream> OpenStream(const char16_t* path) = 0;
  // Writes the whole of `source` as the entry, creating missing folders and replacing an
  // existing child of that name.
  virtual void WriteStream(const char16_t* path, IStream* source) = 0;
  // Makes the entry an empty folder, creating missing folders and replacing an existing child.
  virtual void CreateFolder(const char16_t* path) = 0;
  // Removes the child if it is there; never raises and never creates a folder.
  virtual void Remove(const char16_t* path) = 0;
  // Writes the whole storage file to `target`.
  virtual void Save(IStream* target) = 0;
  // Appends the names of the children of the folder `path` (empty: the root folder).
  virtual void List(const char16_t* path, tq_vector<WString>& names) = 0;
  // Whether the child is a folder; ErrorPathNotFound when it is missing.
  virtual bool IsFolder(const char16_t* path) = 0;

 protected:
  ~IStorage() = default;
};

class CStorage final : public CRefCounter<IStorage> {
 public:
  // A storage over the PDF file in `source`, or a new empty one without a source. The file is
  // opened and saved with `password` (empty: no encryption), the deployment's storage
  // password. None when the source is not a loadable PDF file, is encrypted with another
  // password or another kind of security, or its loading raises any other engine error.
  static ISmartPtr<IStorage> Create(ISmartPtr<IStream> source, const char16_t* password);

  // Splits a path into its folder names and the entry name (see the .cpp).
  static void SplitStoragePath(const char16_t* path, tq_vector<AString>& folders, AString& name);

  ISmartPtr<IStream> OpenStream(const char16_t* path) override;
  void WriteStream(const char16_t* path, IStream* source) override;
  void CreateFolder(const char16_t* path) override;
  void Remove(const char16_t* path) override;
  void Save(IStream* target) override;
  void List(const char16_t* path, tq_vector<WString>& names) override;
  bool IsFolder(const char16_t* path) override;

  // The entry's data as OpenStream gives it, read only when the entry is stored as WriteStream
  // stores it (Flate-compressed or unfiltered) and holds at most `maxSize` bytes both stored and
  // inflated: inflating stops there. ErrorOutOfRange for a larger entry, ErrorNotImplemented for
  // other filters; none for a missing entry or a folder.
  ISmartPtr<IStream> OpenStream(const char16_t* path, uint64_t maxSize);
  // The folder object of `path` (empty: the root folder), which tells folders apart when several
  // names lead to the same one. ErrorPathNotFound when it is missing, ErrorLibrary when it is no
  // folder.
  const IDictionary* GetFolder(const char16_t* path);
  // The document that holds the storage.
  CDom& GetDocument() { return *m_document; }

 private:
  explicit CStorage(const char16_t* password);
  ~CStorage() override;
  void Reset();
  void Load(ISmartPtr<IStream>& source);
  void FindOrCreateStorageDictionary();
  // The folder that holds the entry of `path`, and the entry's name.
  IDictionary* ResolveStorageFolder(const char16_t* path, bool create, bool includeName, AString& name);

  IDictionary* m_root = nullptr;
  WString m_password;
  std::unique_ptr<CDom> m_document;
};

}  // namespace PDF
}  // namespace TQ
