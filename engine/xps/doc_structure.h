#pragma once
// The DocumentStructure part of a fixed document and its outline: a flat list of OutlineEntry
// elements whose levels nest them, read as a tree of items that is built as it is asked for.
// Inserting, removing and moving items keep the flat list and its levels consistent.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace OPC {
class XmlPart;
}
namespace XML {
class Node;
}
namespace XPS {

class CDocStructure;
class CDocument;
class CPackage;
class CPage;

class COutlineItem final : public CRefCounter<IRefObject> {
 public:
  COutlineItem(CDocStructure* structure, XML::Node* element, COutlineItem* parent);

  ISmartPtr<IStr> GetDescription() const;
  // ErrorInvalidParam for an empty text, ErrorInvalidUse on the root.
  void SetDescription(const char16_t* text);
  // The page in its document that a local target leads to; -1 when none.
  int32_t GetTargetPageIndex() const;
  ISmartPtr<IStr> GetTargetName() const;
  ISmartPtr<CPage> GetTargetPage() const;
  ISmartPtr<IStr> GetTargetUri() const;
  bool IsLocalTarget() const;
  // The link the package makes for the named target on `page`'s document.
  void SetTarget(const char16_t* name, CPage* page);
  void SetTargetText(const char16_t* text);
  COutlineItem* GetParent() const { return m_parent; }
  COutlineItem* GetFirstChild();
  // ErrorInvalidParam for null, ErrorInvalidUse for an item that is not a child of this one.
  COutlineItem* GetNextChild(COutlineItem* child);
  uint32_t GetChildCount();
  // The item after this one depth first in document order (its first child, else the next
  // sibling of it or of its nearest ancestor), or null after the last; `depthChange` receives
  // how many levels deeper (1) or higher (0 or less) that item sits. Walks need no stack of their
  // own however deep the outline nests.
  COutlineItem* GetNextInOrder(int32_t* depthChange);
  // A new child before `before` (a child of this item) or, with null, after the last.
  COutlineItem* InsertChild(const char16_t* description, COutlineItem* before);
  void RemoveChild(COutlineItem* child);
  void MoveTo(COutlineItem* newParent, COutlineItem* before);

  // OutlineLevel, 1 for an entry without one (0 for the outline element itself).
  uint32_t GetLevel() const;
  XML::Node* GetElement() const { return m_element; }
  bool IsRoot() const { return m_parent == nullptr; }

 private:
  ~COutlineItem() override;
  void LoadChildren();
  size_t IndexOf(COutlineItem* child);
  bool Contains(COutlineItem* item);
  // The last element of this item's subtree, or null for a root without children.
  XML::Node* LastOfSubtree();
  XML::Node* ElementBefore();
  void KeepLevelBelow(size_t index);
  const char16_t* Target() const;
  CPage* Resolve(int32_t& index) const;

  CDocStructure* m_structure;
  XML::Node* m_element;
  COutlineItem* m_parent;
  tq_vector<ISmartPtr<COutlineItem>> m_children;
  bool m_loaded = false;
  // Where the parent last found this item among its children.
  size_t m_slot = 0;
};

class CDocStructure final {
 public:
  // Over the structure part of `document` (which owns this object).
  CDocStructure(CDocument* document, OPC::XmlPart* part);
  ~CDocStructure();
  CDocStructure(const CDocStructure&) = delete;
  CDocStructure& operator=(const CDocStructure&) = delete;

  // With null: the outline, or null when the part has none. With a language: a new outline
  // (ErrorInvalidParam when there is one already).
  COutlineItem* GetOutline(const char16_t* language);
  ISmartPtr<IStr> GetLanguage();
  // The item for a page of the document: its exact target, else the nearest one before it.
  COutlineItem* FindOutlineItem(int32_t pageNumber);
  CPackage* GetPackage() const;
  CDocument* GetDocument() const { return m_document; }
  OPC::XmlPart* GetPart() const { return m_part.Get(); }
  void SetFormat(int32_t format);
  // "/" and the folder of the part, "/" at its end.
  const WString& GetFolder() const { return m_folder; }

 private:
  XML::Node* OutlineElement();

  CDocument* m_document;
  ISmartPtr<OPC::XmlPart> m_part;
  ISmartPtr<COutlineItem> m_root;
  WString m_folder;
};

}  // namespace XPS
}  // namespace TQ
