#pragma once
// The ordered list of rich objects at one level of the tree (a content's root collection or a
// group's children), where objects enter and leave the tree and those moves are recorded for
// undo; and the clipboard view over the root collection of a clipboard content.

#include <cstdint>

#include "engine/content/model/rich_object.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {
namespace Graphics {
class IRegion;
}
namespace Content {

// A visitor of the objects of a collection; false ends the walk.
class IRCWalker {
 public:
  virtual bool Visit(IRichObject* object) = 0;

 protected:
  ~IRCWalker() = default;
};

constexpr uint32_t kRichNotFound = 0xFFFFFFFFu;

class IRichCollection {
 public:
  // The owning content with a reference added, or null.
  virtual ISmartPtr<IRichContentEx> GetContentRef() = 0;
  // The parent when it is a group.
  virtual IRichObject* GetGroup() = 0;
  virtual uint32_t GetCount() = 0;
  virtual IRichObject* GetAt(uint32_t index) = 0;
  virtual uint32_t IndexOf(IRichObject* object) = 0;
  virtual IRichObject* CreateObject(uint32_t index, int32_t kind) = 0;
  // Inserts a copy of the object and returns the copy.
  virtual IRichObject* Insert(uint32_t index, IRichObject* object) = 0;
  virtual IRichObject* InsertShape(uint32_t index, int32_t shapeType) = 0;
  // Inserts copies of every object of `other`.
  virtual void InsertCollection(uint32_t index, IRichCollectionEx* other) = 0;
  virtual void Ungroup(uint32_t index) = 0;
  virtual void Move(uint32_t from, uint32_t to) = 0;
  virtual void RemoveAt(uint32_t index) = 0;

 protected:
  ~IRichCollection() = default;
};

class IRichCollectionEx : public IRichCollection {
 public:
  // Not counted; null for a collection without parent.
  virtual IRichContentEx* GetContent() = 0;
  virtual IRichObject* GetParent() = 0;
  virtual void SetDeferredAll(bool deferred) = 0;
  virtual void NotifyModified() = 0;
  // Appends the object itself, without copy and without undo.
  virtual void Attach(IRichObject* object) = 0;
  virtual void Clear() = 0;
  virtual bool IsLocked() = 0;
  virtual IRichObject* CreateObjectAt(uint32_t index, int32_t kind) = 0;
  virtual void GroupInChunks(uint32_t chunkSize) = 0;
  virtual bool ApplyUndo(bool redo, Viewer::IUndoOperation* operation) = 0;
  // Appends the plain text of the texts below to `text`; with a region, their glyph quads too.
  virtual void ExtractText(Graphics::IRegion* quads, const tq_matrix& matrix, WString& text) = 0;
  virtual void ForEach(IRCWalker* walker) = 0;

 protected:
  ~IRichCollectionEx() = default;
};

class CRichCollection final : public IRichCollectionEx, public CBaseHeapObject {
 public:
  // `content` owns the collection (not counted); the root collection's parent is the root's
  // own view, a group's collection's parent is the group.
  CRichCollection(IRichObject* parent, IRichContentEx* content);
  CRichCollection(const CRichCollection&) = delete;
  CRichCollection& operator=(const CRichCollection&) = delete;

  ISmartPtr<IRichContentEx> GetContentRef() override;
  IRichObject* GetGroup() override;
  uint32_t GetCount() override { return m_items.Count(); }
  IRichObject* GetAt(uint32_t index) override;
  uint32_t IndexOf(IRichObject* object) override;
  IRichObject* CreateObject(uint32_t index, int32_t kind) override;
  IRichObject* Insert(uint32_t index, IRichObject* object) override;
  IRichObject* InsertShape(uint32_t index, int32_t shapeType) override;
  void InsertCollection(uint32_t index, IRichCollectionEx* other) override;
  void Ungroup(uint32_t index) override;
  void Move(uint32_t from, uint32_t to) override;
  void RemoveAt(uint32_t index) override;

  IRichContentEx* GetContent() override;
  IRichObject* GetParent() override { return m_parent; }
  void SetDeferredAll(bool deferred) override;
  void NotifyModified() override;
  void Attach(IRichObject* object) override;
  void Clear() override;
  bool IsLocked() override;
  IRichObject* CreateObjectAt(uint32_t index, int32_t kind) override;
  void GroupInChunks(uint32_t chunkSize) override;
  bool ApplyUndo(bool redo, Viewer::IUndoOperation* operation) override;
  void ExtractText(Graphics::IRegion* quads, const tq_matrix& matrix, WString& text) override;
  void ForEach(IRCWalker* walker) override;

  // The release view: its Clear frees the item array.
  IDataEx* GetDataView() { return &m_dataView; }

  // The union of the items' bounds, each under its own matrix.
  void GetItemsBounds(tq_rect& bounds);
  // Appends without undo record and without modification notice (copies of whole groups).
  void AppendItem(IRichObject* object) { m_items.Append(object); }

 private:
  void InsertItem(uint32_t index, IRichObject* object);
  IRichObject* TakeItem(uint32_t index);
  void RecordCollectionUndo(uint32_t index, IRichObject* object, bool insertion, IRichCollectionEx* source);
  // Whether objects of `other` may be copied here.
  void CheckContentRule(IRichContentEx* other);

  class CDataView final : public IDataEx {
   public:
    explicit CDataView(CRichCollection* owner) : m_owner(owner) {}
    void Clear() override { m_owner->m_items.Clear(); }
    IRefObject* GetData() override { return nullptr; }
    void SetData(IRefObject*) override {}

   private:
    CRichCollection* m_owner;
  };

  tq_array<IRichObject*> m_items;
  IRichObject* m_parent;
  IRichContentEx* m_content;
  CDataView m_dataView{this};
};

// Sets or clears the removed mark of an object and, for a group, of everything below it.
void SetRemovedMark(IRichObject* object, bool removed);
// The child collection of a group; null for any other object.
IRichCollectionEx* GetChildCollection(IRichObject* object);
// The content a composite places; null for any other object and for a composite placing none.
IRichContentEx* GetPlacedContent(IRichObject* object);

class IRichClipboard {
 public:
  virtual uint32_t GetCount() = 0;
  virtual IRichObject* GetAt(uint32_t index) = 0;
  virtual IRichObject* Insert(uint32_t index, IRichObject* object) = 0;
  virtual void RemoveAt(uint32_t index) = 0;
  virtual void Clear() = 0;

 protected:
  ~IRichClipboard() = default;
};

class CRichClipboard final : public IRichClipboard {
 public:
  CRichClipboard() = default;
  CRichClipboard(const CRichClipboard&) = delete;
  CRichClipboard& operator=(const CRichClipboard&) = delete;

  uint32_t GetCount() override;
  IRichObject* GetAt(uint32_t index) override;
  IRichObject* Insert(uint32_t index, IRichObject* object) override;
  void RemoveAt(uint32_t index) override;
  void Clear() override;

  // ErrorInvalidUse when a content is attached already; null does nothing.
  void AttachContent(IRichContentEx* content);
  bool HasContent() const { return static_cast<bool>(m_content); }
  void Release() { m_content = nullptr; }

 private:
  IRichCollectionEx* Collection();
  ISmartPtr<IRichContentEx> m_content;
};

}  // namespace Content
}  // namespace TQ
