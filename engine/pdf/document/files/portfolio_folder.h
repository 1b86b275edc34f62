#pragma once
// The folders of a portfolio: a tree of folder dictionaries under "Folders" of the "Collection",
// children linked through "Child" and "Next", each with its parent in "Parent" and an "ID" from
// the root's "Free" counter. A folder owns no files itself: a file belongs to the folder whose
// ID stands in front of its embedded-files key, and the file operations go to the embedded
// files with this folder's ID.

#include <cstdint>
#include <vector>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace PDF {

class CFileFields;
class CFileRef;
class CPortfolioFolder;
class IFileRef;

class IPortfolioFolder : public IRefObject {
 public:
  // The root has no name: ErrorInvalidUse.
  virtual ISmartPtr<IStr> GetName() = 0;
  virtual void SetName(const char16_t* name) = 0;
  virtual ISmartPtr<IStr> GetDescription() = 0;
  virtual void SetDescription(const char16_t* text) = 0;
  virtual uint32_t GetID() = 0;
  virtual ISmartPtr<CFileFields> GetFileFields() = 0;
  virtual DateRecord GetModDate() = 0;
  virtual DateRecord GetCreationDate() = 0;
  virtual ISmartPtr<CPortfolioFolder> GetParent() = 0;
  virtual ISmartPtr<CPortfolioFolder> GetFirstChild() = 0;
  // The sibling after `child`, or the first child for null.
  virtual ISmartPtr<CPortfolioFolder> GetNextChild(IPortfolioFolder* child) = 0;
  // A new subfolder before `before`, or at the end for null.
  virtual ISmartPtr<CPortfolioFolder> CreateChild(const char16_t* name, IPortfolioFolder* before) = 0;
  virtual void RemoveChild(IPortfolioFolder* child, bool deleteFiles) = 0;
  virtual void MoveTo(IPortfolioFolder* parent, IPortfolioFolder* before) = 0;
  virtual ISmartPtr<CFileRef> GetFirstFile() = 0;
  virtual ISmartPtr<CFileRef> GetNextFile(IFileRef* file) = 0;
  virtual void AddFile(IFileRef* file) = 0;

 protected:
  ~IPortfolioFolder() = default;
};

class CPortfolioFolder final : public CDocObjectT<IPortfolioFolder> {
 public:
  static constexpr int32_t kKind = DocObjectPortfolioFolder;
  // New folder IDs stay below this, so that the "Free" counter never leaves the integers that
  // every reader takes.
  static constexpr int64_t kIDLimit = 2147483647;

  // Attaching the root repairs the tree once: children get their right "Parent", and "Free"
  // is moved past every ID in use.
  explicit CPortfolioFolder(IDictionary* folder);

  static CPortfolioFolder* FromDictionary(IDictionary* folder) {
    return DocObjectFromDictionary<CPortfolioFolder>(folder);
  }

  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IStr> GetName() override;
  void SetName(const char16_t* name) override;
  ISmartPtr<IStr> GetDescription() override;
  void SetDescription(const char16_t* text) override;
  uint32_t GetID() override;
  ISmartPtr<CFileFields> GetFileFields() override;
  DateRecord GetModDate() override;
  DateRecord GetCreationDate() override;
  ISmartPtr<CPortfolioFolder> GetParent() override;
  ISmartPtr<CPortfolioFolder> GetFirstChild() override;
  ISmartPtr<CPortfolioFolder> GetNextChild(IPortfolioFolder* child) override;
  ISmartPtr<CPortfolioFolder> CreateChild(const char16_t* name, IPortfolioFolder* before) override;
  void RemoveChild(IPortfolioFolder* child, bool deleteFiles) override;
  void MoveTo(IPortfolioFolder* parent, IPortfolioFolder* before) override;
  ISmartPtr<CFileRef> GetFirstFile() override;
  ISmartPtr<CFileRef> GetNextFile(IFileRef* file) override;
  void AddFile(IFileRef* file) override;

  bool IsRoot() const;
  // The subfolders in order; a chain that loops ends where it meets itself.
  std::vector<IDictionary*> ChildDictionaries() const;

 private:
  ~CPortfolioFolder() override = default;

  void RepairTree();
  uint32_t NewID();
  IDictionary* RootDictionary() const;
  void Unlink(IDictionary* child);
  void Link(IDictionary* child, IDictionary* before);
  IDictionary* FindChildByName(const WString& name) const;
};

}  // namespace PDF
}  // namespace TQ
