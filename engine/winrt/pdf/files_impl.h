#pragma once
// File references, the document's embedded files and the associated-files lists of document
// objects, over the engine's file specifications.
//
// Every wrapper holds the engine document at the generation it was made (a CAnchor): the file
// specifications live in the document's object storage, which the document replaces on every
// load, so a wrapper that outlived that content raises ErrorInvalidUse instead of reaching it.
// The specifications themselves are held by plain pointers: their dictionaries own them, and a
// reference released after the storage went would reach it.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/values.h"
#include "tq/uwp/pdf/associated_files.h"
#include "tq/uwp/pdf/embedded_files.h"
#include "tq/uwp/pdf/file_ref.h"
#include "tq/uwp/pdf/i_file_ref.h"

namespace TQ {
class IRefObject;
struct DateRecord;
namespace PDF {
class CDoc;
class IFileRef;
class CFileRef;
class CEmbeddedFiles;
class IAssociatedFiles;
}  // namespace PDF
namespace UWP {
class SequentialStream;
}
}  // namespace TQ

namespace TQ::UWP::PDF {

// The file-reference hand-out: null for null, else a new FileRef over the engine file anchored
// on `owner` (the engine document).
Platform::CRuntimePtr<FileRef> MakeFileRef(ISmartPtr<::TQ::PDF::IFileRef> file, ::TQ::PDF::CDoc* owner);
// The document's "EmbeddedFiles" name tree (the engine's object, made when the document has none).
Platform::CRuntimePtr<EmbeddedFiles> MakeEmbeddedFiles(::TQ::PDF::CDoc* doc);
// The "AF" list of a document object. `files` belongs to `holder` (the page, image, annotation …
// whose list it is), which lives as long as the document's content; null `files` gives null.
Platform::CRuntimePtr<AssociatedFiles> MakeAssociatedFiles(::TQ::PDF::IAssociatedFiles* files,
                                                           IRefObject* holder, ::TQ::PDF::CDoc* owner);
// The engine file behind a public file reference of this library; null for null and for
// references the app implemented itself.
::TQ::PDF::IFileRef* EngineFileOf(IFileRef* file);

namespace Impl {

// The dates of file specifications, folders and field values: the engine's local calendar
// record as a platform date (a record that forms no date raises ErrorInvalidFormat), and a
// platform date as a record at the local offset in force now.
Platform::DateTime DateTimeOfRecord(const DateRecord& record);
DateRecord RecordOfDateTime(Platform::DateTime time);

class CFileRef {
 public:
  CFileRef(ISmartPtr<::TQ::PDF::IFileRef> file, ::TQ::PDF::CDoc* owner);
  ~CFileRef();

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::PDF::IFileRef* GetEngineFile() const noexcept { return m_file; }

  Platform::HString GetDescription() const;
  void PutDescription(const Platform::HString& value);
  Platform::HString GetFileName() const;
  // Null raises ErrorInvalidParam.
  void PutFileName(const Platform::HString& value);
  Platform::HString GetMimeType() const;
  // Null stores the empty name; without embedded data ErrorInvalidUse.
  void PutMimeType(const Platform::HString& value);
  // The engine keeps the whole 64-bit count; sizes past the 32-bit range read as 2^31 - 1.
  int32_t GetSize() const;
  Platform::HString GetRelationship() const;
  // ErrorInvalidFormat when the entry is missing or forms no date.
  Platform::DateTime GetModDate() const;
  Platform::DateTime GetCreationDate() const;
  Platform::HString GetURL() const;
  void PutURL(const Platform::HString& value);
  // A null or busy stream raises ErrorInvalidUse. Without embedded data nothing is written.
  void Extract(SequentialStream* stream);
  void Embed(SequentialStream* stream, bool compress);

 private:
  ::TQ::PDF::IFileRef* m_file;
  CAnchor m_anchor;
};

class CEmbeddedFiles {
 public:
  explicit CEmbeddedFiles(::TQ::PDF::CDoc* doc);

  const CAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetCount() const;
  // ErrorOutOfRange outside 0 .. Count - 1.
  Platform::HString NameAt(int32_t index);
  // Null or a key that is not there raises ErrorInvalidParam.
  Platform::CRuntimePtr<IFileRef> Find(const Platform::HString& name);
  // Null or a key already there raises ErrorInvalidParam.
  Platform::CRuntimePtr<IFileRef> Add(const Platform::HString& name);
  // A key that is not there changes nothing; null raises ErrorInvalidParam.
  void Remove(const Platform::HString& name);

 private:
  ::TQ::PDF::CEmbeddedFiles* Files() const;

  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
};

class CAssociatedFiles {
 public:
  CAssociatedFiles(::TQ::PDF::IAssociatedFiles* files, IRefObject* holder, ::TQ::PDF::CDoc* owner);

  const CAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetCount() const;
  // ErrorOutOfRange outside the list (also without "AF").
  Platform::CRuntimePtr<IFileRef> Item(int32_t index);
  // A null file or relationship, or a file of the app's own, raises ErrorInvalidParam.
  void Add(IFileRef* file, const Platform::HString& relationship);
  void Remove(int32_t index);

 private:
  // Owned by the holder, which its dictionary owns.
  ::TQ::PDF::IAssociatedFiles* m_files;
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
};

// For the boundary sweep: wrappers over a new, empty document.
Platform::CRuntimePtr<FileRef> SampleFileRef();
Platform::CRuntimePtr<EmbeddedFiles> SampleEmbeddedFiles();
Platform::CRuntimePtr<AssociatedFiles> SampleAssociatedFiles();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
