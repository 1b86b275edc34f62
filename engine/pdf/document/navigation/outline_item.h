#pragma once
// The outline (bookmark tree): the catalog's "Outlines" dictionary and the items below it,
// linked by "First", "Last", "Next", "Prev" and "Parent". COutlineItem wraps one of these
// dictionaries and reads and writes them directly; nothing of the tree is copied.
//
// "Count" follows the file format: its sign tells whether an item shows its children
// (positive: open), its magnitude how many items are visible below it when open. An edit
// recounts the items whose count it changes, the changed parent and its ancestors, and keeps
// each one's sign; the root always counts as open, and a first child leaves its new parent
// closed. Counts that no edit touches stay as the file has them.
//
// Every walk (the repair of a child list, ancestor checks, counting) goes through a walk guard:
// "Next", "First" and "Parent" chains that loop end at the first repeated item.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace PDF {

class CActions;
class CConvert2PDFAContext;
class CDest;
class IDictionary;

class IOutlineItemEx : public IRefObject {
 public:
  virtual ISmartPtr<IStr> GetTitle() = 0;
  virtual void SetTitle(const char16_t* title) = 0;
  // The name of a named destination in "Dest", or null.
  virtual ISmartPtr<IStr> GetDestName() = 0;
  // Names a named destination of the document as the target; "A" is removed.
  virtual void SetDestName(const char16_t* name) = 0;
  // A view of an explicit destination in "Dest", or null.
  virtual ISmartPtr<CDest> GetDest() = 0;
  virtual ISmartPtr<IOutlineItemEx> GetParent() = 0;
  virtual ISmartPtr<IOutlineItemEx> GetFirstChild() = 0;
  // The child after `child`, or the first child for null; a child of another item raises
  // ErrorInvalidParam.
  virtual ISmartPtr<IOutlineItemEx> GetNextChild(IOutlineItemEx* child) = 0;
  // A new child before `before` (null: at the end).
  virtual ISmartPtr<IOutlineItemEx> InsertChild(const char16_t* title, IOutlineItemEx* before) = 0;
  virtual void RemoveChild(IOutlineItemEx* child) = 0;
  // Moves this item with its subtree below `parent`, before `before` (null: at the end).
  virtual void MoveTo(IOutlineItemEx* parent, IOutlineItemEx* before) = 0;
  // With `remove` "Dest" goes; otherwise a new default destination replaces it.
  virtual ISmartPtr<CDest> ResetDest(bool remove) = 0;
  virtual CActions* GetActions() = 0;
  virtual void ConvertToPDFA(CConvert2PDFAContext* context) = 0;

 protected:
  ~IOutlineItemEx() = default;
};

class COutlineItem final : public CDocObjectT<IOutlineItemEx> {
 public:
  static constexpr int32_t kKind = DocObjectOutlineItem;
  static constexpr int32_t kPublicKind = 18;

  // Attaches the item and repairs its child list: "Parent" and "Prev" of every child, "Last",
  // and a "Next" chain that loops is cut where it comes back.
  explicit COutlineItem(IDictionary* item);

  static COutlineItem* FindOutlineItem(IDictionary* item) {
    return DocObjectFromDictionary<COutlineItem>(item);
  }
  static ISmartPtr<COutlineItem> GetOutlineItem(IDictionary* item) {
    return GetOrCreateDocObject<COutlineItem>(item);
  }

  int32_t GetType() const override { return kPublicKind; }
  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IStr> GetTitle() override;
  void SetTitle(const char16_t* title) override;
  ISmartPtr<IStr> GetDestName() override;
  void SetDestName(const char16_t* name) override;
  ISmartPtr<CDest> GetDest() override;
  ISmartPtr<IOutlineItemEx> GetParent() override;
  ISmartPtr<IOutlineItemEx> GetFirstChild() override;
  ISmartPtr<IOutlineItemEx> GetNextChild(IOutlineItemEx* child) override;
  ISmartPtr<IOutlineItemEx> InsertChild(const char16_t* title, IOutlineItemEx* before) override;
  void RemoveChild(IOutlineItemEx* child) override;
  void MoveTo(IOutlineItemEx* parent, IOutlineItemEx* before) override;
  ISmartPtr<CDest> ResetDest(bool remove) override;
  // The click actions of the item ("A" and its "Next" chain), with a reference; the root has
  // none (ErrorInvalidUse). The PDF/A conversion is not built yet: ErrorNotImplemented.
  CActions* GetActions() override;
  void ConvertToPDFA(CConvert2PDFAContext* context) override;

  // The root has no first child (or an empty one).
  bool IsEmpty();
  // "Count" as stored (0 when absent), and whether the item shows its children.
  int32_t GetCount();
  bool IsOpen() { return GetCount() > 0; }

  // The number of items visible below `item` were it open, walked to the guard's depth.
  static uint32_t CountVisible(IDictionary* item);

 private:
  ~COutlineItem() override = default;

  bool IsRoot();
  void Link(IDictionary* child, IDictionary* before);
  void Unlink(IDictionary* child);
  // Recounts this item and its ancestors.
  void Recount();
};

class CPages;
class CNamedDests;

// The index of the page an outline item leads to: through its "Dest" (an array, or a name or
// string naming a destination), else through the "D" of a GoTo action in "A"; -1 when it leads
// to no page of the document.
int32_t OutlineTargetPage(IDictionary* item, CPages* pages, CNamedDests* dests);

// The item that leads to page `index`, visiting items depth first (children before the next
// sibling); without one, the item that leads to the nearest earlier page (the first met among
// equals); null when there is none. No reference is added.
COutlineItem* FindOutlineItemForPage(COutlineItem* root, CPages* pages, CNamedDests* dests, uint32_t index);

}  // namespace PDF
}  // namespace TQ
