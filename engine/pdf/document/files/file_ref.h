#pragma once
// A file specification: the file an action, an attachment, a portfolio or an associated-files
// list refers to. It is either a dictionary ("F" and "UF" names, "FS", "Desc", the embedded
// file under "EF") or, in older files, just a string holding the name. CFileRef wraps the
// dictionary form. A string is read through ReadFileSpec, which gives it a dictionary of its
// own that enters the file only when the file object is changed.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
class IStream;
namespace PDF {

class IDictionary;
class IObject;

class IFileRef : public IRefObject {
 public:
  virtual ISmartPtr<IStr> GetDescription() = 0;
  // Null or empty removes "Desc".
  virtual void SetDescription(const char16_t* text) = 0;
  // "UF", else "F", else null.
  virtual ISmartPtr<IStr> GetFileName() = 0;
  // Writes "F" (PDFDocEncoding when possible) and "UF" (always Unicode).
  virtual void SetFileName(const char16_t* name) = 0;
  virtual ISmartPtr<IStr> GetSubtype() = 0;
  virtual void SetSubtype(const char16_t* type) = 0;
  // The uncompressed byte count of the embedded data ("Size" of its parameters); 0 without one
  // or for a value that is no byte count.
  virtual uint64_t GetSize() = 0;
  // "AFRelationship", "Source" when absent.
  virtual ISmartPtr<IStr> GetRelationship() = 0;
  virtual DateRecord GetModDate() = 0;
  virtual DateRecord GetCreationDate() = 0;
  // The file name when "FS" is /URL, else null.
  virtual ISmartPtr<IStr> GetURL() = 0;
  virtual void SetURL(const char16_t* url) = 0;
  // Writes the decoded embedded data into `target` (an IStream); nothing without embedded data.
  virtual void GetData(IRefObject* target) = 0;
  // Replaces the embedded data by the bytes of `source` (an IStream), Flate-compressed when
  // asked; the stream gets no "Subtype" until SetSubtype.
  virtual void SetData(IRefObject* source, bool compress) = 0;

 protected:
  ~IFileRef() = default;
};

class IPortfolioFile : public IFileRef {
 public:
  virtual ISmartPtr<IRefObject> GetFileFields() = 0;

 protected:
  ~IPortfolioFile() = default;
};

class CFileRef final : public CDocObjectT<IPortfolioFile> {
 public:
  static constexpr int32_t kKind = DocObjectFileRef;

  // Null raises ErrorInvalidUse.
  explicit CFileRef(IDictionary* fileSpec);

  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IStr> GetDescription() override;
  void SetDescription(const char16_t* text) override;
  ISmartPtr<IStr> GetFileName() override;
  void SetFileName(const char16_t* name) override;
  ISmartPtr<IStr> GetRelationship() override;
  ISmartPtr<IStr> GetURL() override;
  void SetURL(const char16_t* url) override;
  ISmartPtr<IStr> GetSubtype() override;
  void SetSubtype(const char16_t* type) override;
  uint64_t GetSize() override;
  DateRecord GetModDate() override;
  DateRecord GetCreationDate() override;
  void GetData(IRefObject* target) override;
  void SetData(IRefObject* source, bool compress) override;
  // The portfolio field values ("CI") as an IFileFields, or null without them.
  ISmartPtr<IRefObject> GetFileFields() override;

  // The embedded file stream ("EF" then "F"), or null.
  IStreamObject* GetEmbeddedStream();

  // A file object over `fileSpec` (a dictionary made for it, holding "F") that stands for the
  // string `name` under `key` of `holder`. The string stays as it is until a setter changes the
  // object: then `fileSpec` replaces it in `holder`.
  CFileRef(IDictionary* fileSpec, IDictionary* holder, std::string_view key, const AString& name);
  // True while the object still stands for the string `name` under `key` of `holder`.
  bool StandsFor(IDictionary* holder, std::string_view key, const AString& name) const;

 private:
  ~CFileRef() override = default;

  // After a change: a string-form object puts its dictionary in place of the string, unless the
  // holder no longer has that string (then the object is a file specification of its own).
  void Adopt();

  // The parameter dictionary of the embedded file stream, or null.
  IDictionary* GetParams();

  IDictionary* m_holder = nullptr;  // set while the object stands for a string
  AString m_key;
  AString m_name;
};

// The file specification object of `fileSpec`, found or made, with a reference; null for null.
ISmartPtr<CFileRef> GetOrCreateFileRef(IDictionary* fileSpec);

// The file specification under `key` of `holder` in either form: a dictionary's object, or for
// a string the object that stands for it (the same one on every read while the string stays);
// null for anything else.
ISmartPtr<CFileRef> ReadFileSpec(IDictionary* holder, std::string_view key);

// The file name of a file specification in either form: a string's text, or the "UF" or "F"
// of a dictionary; empty for anything else.
WString FileSpecName(IObject* fileSpec);

}  // namespace PDF
}  // namespace TQ
