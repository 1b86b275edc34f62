#pragma once
// Document parts: the catalog's "DPartRoot" divides a document into a hierarchy of "DPart"
// dictionaries. A part holds either child parts ("DParts", sub-arrays of at most 64 references,
// in document order) or one contiguous range of pages from "Start" to "End", every page of which
// points back to it through its own "DPart". CDocParts views the root dictionary, CDocPart is
// the document object of one part.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace PDF {

class CAssociatedFiles;
class CDocPart;
class CPartDocument;
class IDocumentEx;
class IPage;
class IRawProps;

class IDocParts {
 public:
  // "RecordLevel", -1 when absent.
  virtual int32_t GetRecordLevel() = 0;
  virtual void SetRecordLevel(int32_t level) = 0;
  // The name of a level of "NodeNameList"; null when there is none.
  virtual ISmartPtr<IStr> GetNodeName(uint32_t index) = 0;
  // Replaces the name at `index`, or pads the list with empty names up to it.
  virtual void SetNodeName(uint32_t index, const char16_t* name) = 0;
  // The root part; with `create` a missing one is made.
  virtual ISmartPtr<CDocPart> GetRootNode(bool create) = 0;

 protected:
  ~IDocParts() = default;
};

class CDocParts final : public IDocParts, public CBaseMemObject {
 public:
  // Null raises ErrorInvalidUse.
  explicit CDocParts(IDictionary* root);

  int32_t GetRecordLevel() override;
  void SetRecordLevel(int32_t level) override;
  ISmartPtr<IStr> GetNodeName(uint32_t index) override;
  void SetNodeName(uint32_t index, const char16_t* name) override;
  ISmartPtr<CDocPart> GetRootNode(bool create) override;

  IDictionary* GetDictionary() const { return m_root; }

 private:
  IDictionary* m_root;
};

class IDocPart : public IRefObject {
 public:
  // 0 for the root part, 1 for its children and so on.
  virtual uint32_t GetLevel() = 0;
  // Null for the root part.
  virtual ISmartPtr<CDocPart> GetParent() = 0;
  virtual CAssociatedFiles* GetAssociatedFiles() = 0;
  virtual ISmartPtr<IPage> GetStart() = 0;
  virtual void SetStart(IPage* page) = 0;
  virtual ISmartPtr<IPage> GetEnd() = 0;
  virtual void SetEnd(IPage* page) = 0;
  virtual uint32_t GetChildCount() = 0;
  // The child at a position of document order; ErrorOutOfRange past the end.
  virtual ISmartPtr<CDocPart> GetChild(uint32_t index) = 0;
  virtual ISmartPtr<CDocPart> AddChild() = 0;
  virtual ISmartPtr<CDocPart> InsertChild(uint32_t index) = 0;
  virtual void RemoveChild(uint32_t index) = 0;
  virtual void RemoveAllChildren() = 0;
  // The "DPM" metadata; with `create` a missing dictionary is made.
  virtual ISmartPtr<IRawProps> GetMetadata(bool create) = 0;
  // The part opened as a document of its own over `document`, which must hold the part.
  virtual ISmartPtr<CPartDocument> CreatePartDocument(IDocumentEx* document) = 0;

 protected:
  ~IDocPart() = default;
};

class CDocPart final : public CDocObjectT<IDocPart> {
 public:
  static constexpr int32_t kKind = DocObjectDocPart;
  // Children per sub-array of "DParts".
  static constexpr uint32_t kSubArraySize = 64;

  explicit CDocPart(IDictionary* part);

  int32_t GetKindTag() const override { return kKind; }

  uint32_t GetLevel() override;
  ISmartPtr<CDocPart> GetParent() override;
  CAssociatedFiles* GetAssociatedFiles() override;
  ISmartPtr<IPage> GetStart() override;
  void SetStart(IPage* page) override;
  ISmartPtr<IPage> GetEnd() override;
  void SetEnd(IPage* page) override;
  uint32_t GetChildCount() override;
  ISmartPtr<CDocPart> GetChild(uint32_t index) override;
  ISmartPtr<CDocPart> AddChild() override { return InsertChild(GetChildCount()); }
  ISmartPtr<CDocPart> InsertChild(uint32_t index) override;
  void RemoveChild(uint32_t index) override;
  void RemoveAllChildren() override;
  ISmartPtr<IRawProps> GetMetadata(bool create) override;
  ISmartPtr<CPartDocument> CreatePartDocument(IDocumentEx* document) override;

  // The page indexes of "Start" and "End" in the document's page list, -1 for each one that is
  // not a page of the document.
  void GetPageRange(int32_t& start, int32_t& end);

 private:
  ~CDocPart() override;

  int32_t m_childCount = -1;
  std::unique_ptr<CAssociatedFiles> m_associatedFiles;
  ISmartPtr<IRawProps> m_metadata;
};

// The part object of a "DPart" dictionary, found or made, with a reference; null for null.
ISmartPtr<CDocPart> GetDocPartObject(IDictionary* part);

}  // namespace PDF
}  // namespace TQ
