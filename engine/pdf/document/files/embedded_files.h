#pragma once
// The attachments of a document: the "EmbeddedFiles" name tree under the catalog's "Names",
// each key naming a file specification. In a portfolio every key starts with the decimal ID of
// its folder in angle brackets ("<3>report.pdf", folder 0 being the root); the portfolio places
// files into folders only through this object.

#include <cstdint>
#include <vector>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/objects/trees/name_tree.h"

namespace TQ {
namespace PDF {

class CConvert2PDFAContext;

class IEmbeddedFiles {
 public:
  virtual uint32_t GetCount() = 0;
  // The key at a position of the tree's key order; ErrorOutOfRange past the end.
  virtual ISmartPtr<IStr> GetKey(uint32_t index) = 0;
  // The file under exactly that key; ErrorInvalidParam when there is none.
  virtual ISmartPtr<CFileRef> GetFile(const char16_t* key) = 0;
  // A new file specification under the name (given "<0>" in a portfolio when it has no folder);
  // a key already in the tree raises ErrorInvalidParam. The file has no data yet.
  virtual ISmartPtr<CFileRef> AddFile(const char16_t* name) = 0;
  // An unknown key does nothing.
  virtual void RemoveFile(const char16_t* key) = 0;
  // Puts folder prefixes on every key or takes them off.
  virtual void SetFolderPrefixes(bool on) = 0;

 protected:
  ~IEmbeddedFiles() = default;
};

class IEmbeddedFilesEx : public IEmbeddedFiles {
 public:
  // The raw bytes of the first key whose value is the file; empty when none.
  virtual AString FindFileKey(IFileRef* file) = 0;
  // The next file of the folder after `file` (the first with null), with a reference; null
  // after the last, and when `file` is not in the tree.
  virtual ISmartPtr<CFileRef> NextFile(uint32_t folder, IFileRef* file) = 0;
  // Moves the file into the folder; a file that is not in the tree raises ErrorInvalidUse.
  virtual void SetFileFolder(uint32_t folder, IFileRef* file) = 0;
  virtual void RemoveFolderFiles(uint32_t folder) = 0;
  virtual void MoveFolderFiles(uint32_t from, uint32_t to) = 0;
  // Comes with the PDF/A conversion: ErrorNotImplemented.
  virtual void ConvertToPDFA(CConvert2PDFAContext* context, IDictionary* catalog) = 0;
  // The first file whose "UF" (else "F") text equals the name exactly; null when none.
  virtual ISmartPtr<CFileRef> FindFile(const char16_t* name) = 0;

 protected:
  ~IEmbeddedFilesEx() = default;
};

class CEmbeddedFiles final : public CDocObjectT<IRefObject>,
                             public IEmbeddedFilesEx,
                             public IEnumerateNameTree {
 public:
  static constexpr int32_t kKind = 26;

  // The attachments of the catalog: over its tree, or over a new root that reaches the catalog
  // at save once it holds files.
  static CEmbeddedFiles* Create(IDictionary* catalog);
  CEmbeddedFiles(IDictionary* root, bool folderPrefixes);

  int32_t GetType() const override { return kKind; }

  uint32_t GetCount() override;
  ISmartPtr<IStr> GetKey(uint32_t index) override;
  ISmartPtr<CFileRef> GetFile(const char16_t* key) override;
  ISmartPtr<CFileRef> AddFile(const char16_t* name) override;
  void RemoveFile(const char16_t* key) override;
  void SetFolderPrefixes(bool on) override;
  AString FindFileKey(IFileRef* file) override;
  ISmartPtr<CFileRef> NextFile(uint32_t folder, IFileRef* file) override;
  void SetFileFolder(uint32_t folder, IFileRef* file) override;
  void RemoveFolderFiles(uint32_t folder) override;
  void MoveFolderFiles(uint32_t from, uint32_t to) override;
  void ConvertToPDFA(CConvert2PDFAContext* context, IDictionary* catalog) override;
  ISmartPtr<CFileRef> FindFile(const char16_t* name) override;

  bool IsEmpty() { return GetCount() == 0; }
  bool HasFolderPrefixes() const { return m_folderPrefixes; }

  // Marks embedded streams stored directly in the tree as embedded-file data.
  bool OnNameTreeEntry(const AString& key, IObject* value) override;

  // The folder ID of a key ("<ID>name"), or -1 when it has none; IDs beyond 32 bits are none.
  // With `strip` the prefix is cut from the key.
  static int64_t ParseFolderPrefix(WString& key, bool strip);
  static WString AddFolderPrefix(uint32_t folder, const WString& key);
  // The first 255 characters with the characters file systems refuse replaced by "_".
  static WString SanitizeFileName(const WString& name);

 protected:
  // The keys of the folder's entries, in walk order.
  std::vector<WString> GetListFileID(uint32_t folder);

 private:
  ~CEmbeddedFiles() override = default;

  NameTree Tree();
  // Moves the entry under `key` to the folder; false when there is no such entry.
  bool MoveEntry(const WString& key, uint32_t folder);
  // The files of the tree in key order with their folders, walked once and kept until the tree
  // changes, so that listing a folder file by file does not walk the tree for every file.
  struct CListedFile {
    IDictionary* spec;
    uint32_t folder;
  };
  const tq_vector<CListedFile>& ListedFiles(bool check);
  void ForgetListedFiles() { m_listedValid = false; }

  bool m_folderPrefixes;
  bool m_listedValid = false;
  uint32_t m_listedPairs = 0;
  tq_vector<CListedFile> m_listed;
  tq_map<IDictionary*, uint32_t> m_listedIndex;
};

}  // namespace PDF
}  // namespace TQ
