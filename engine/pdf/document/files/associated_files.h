#pragma once
// The associated files of an owner (catalog, page, form or image XObject, annotation, document
// part, structure element): a view over the owner's "AF" array that hands out the file
// specifications and sets the relationship of each. It keeps nothing but the owner: every
// operation reads the array afresh.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/files/file_ref.h"

namespace TQ {
namespace PDF {

class IDictionary;

class IAssociatedFiles {
 public:
  // 0 without "AF".
  virtual uint32_t GetCount() = 0;
  // The file of an element, or null when it is not a dictionary; ErrorOutOfRange past the end.
  virtual ISmartPtr<CFileRef> GetAt(uint32_t index) = 0;
  // With a relationship the file joins "AF" (once) and gets it as its "AFRelationship"; with
  // null it leaves "AF". "AF" is made when the owner has none.
  virtual void Associate(IFileRef* file, const char16_t* relationship) = 0;
  // Drops the element and its file's "AFRelationship"; "AF" goes with its last element.
  virtual void RemoveAt(uint32_t index) = 0;

 protected:
  ~IAssociatedFiles() = default;
};

class CAssociatedFiles final : public IAssociatedFiles, public CBaseMemObject {
 public:
  explicit CAssociatedFiles(IDictionary* owner);

  uint32_t GetCount() override;
  ISmartPtr<CFileRef> GetAt(uint32_t index) override;
  void Associate(IFileRef* file, const char16_t* relationship) override;
  void RemoveAt(uint32_t index) override;

 private:
  IDictionary* m_owner;
};

}  // namespace PDF
}  // namespace TQ
