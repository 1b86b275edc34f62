#pragma once
// Undo of shape parameters: every setter records one typed item with the value before and after
// the change, inside an operation of its own that the stack of the shape's content keeps. Undo and
// redo hand the items back to the shape, which assigns the old or the new value.

#include <cstdint>
#include <utility>

#include "engine/content/undo/undo_operations.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Content {

class IShapeEx;

// The kinds every shape applies itself; the families number theirs from ShapeUndoFirstFamilyKind.
enum ShapeUndoKind : int32_t {
  ShapeUndoPosition = 1,
  ShapeUndoSize = 2,
  ShapeUndoAngle = 3,
  ShapeUndoDescription = 4,
  ShapeUndoFirstFamilyKind = 5,
};

// One recorded change; the kind tells the shape which parameter it belongs to.
class CShapeUndoParam : public CRefCounter<IRefObject> {
 public:
  int32_t GetKind() const { return m_kind; }
  // Which part of the shape the item belongs to: 0 for the shape itself, else a number the shape
  // gave its part (a table names a cell by it).
  uint64_t GetTarget() const { return m_target; }
  void SetTarget(uint64_t target) { m_target = target; }

 protected:
  explicit CShapeUndoParam(int32_t kind) : m_kind(kind) {}
  ~CShapeUndoParam() override = default;

 private:
  int32_t m_kind;
  uint64_t m_target = 0;
};

template <class T>
class CShapeUndoItemT final : public CShapeUndoParam {
 public:
  CShapeUndoItemT(int32_t kind, const T& oldValue, const T& newValue)
      : CShapeUndoParam(kind), m_old(oldValue), m_new(newValue) {}

  const T& GetOld() const { return m_old; }
  const T& GetNew() const { return m_new; }
  // The value undo (old) or redo (new) restores.
  const T& GetValue(bool undo) const { return undo ? m_old : m_new; }

 private:
  ~CShapeUndoItemT() override = default;
  const T m_old;
  const T m_new;
};

// The value an item of type T restores; false, leaving `value`, for an item of another type, so
// that a kind recorded with one type and read with another changes nothing.
template <class T>
bool GetShapeUndoValue(const CShapeUndoParam* item, bool undo, T& value) {
  const auto* typed = dynamic_cast<const CShapeUndoItemT<T>*>(item);
  if (!typed) return false;
  value = typed->GetValue(undo);
  return true;
}

// The operation one setter call pushes. It holds the content (and with it the arena the shape
// lives in), so the plain pointer to the shape stays valid as long as the operation does.
class CUndoShape final : public CRCUndoOperation {
 public:
  CUndoShape(IRichContentEx* content, IShapeEx* shape) : CRCUndoOperation(content), m_shape(shape) {}

  void Undo() override;
  void Redo() override;
  uint64_t EstimateSize() override;

  void AddItem(int32_t kind, double oldValue, double newValue) { Add<double>(kind, oldValue, newValue); }
  void AddItem(int32_t kind, const tq_point& oldValue, const tq_point& newValue) {
    Add<tq_point>(kind, oldValue, newValue);
  }
  void AddItem(int32_t kind, const tq_size& oldValue, const tq_size& newValue) {
    Add<tq_size>(kind, oldValue, newValue);
  }
  void AddItem(int32_t kind, const WString& oldValue, const WString& newValue) {
    Add<WString>(kind, oldValue, newValue);
  }
  void AddItem(int32_t kind, uint32_t oldValue, uint32_t newValue) {
    Add<uint32_t>(kind, oldValue, newValue);
  }
  void AddItem(int32_t kind, bool oldValue, bool newValue) { Add<bool>(kind, oldValue, newValue); }

  // Any other value type a family keeps (margins, a table's state).
  template <class T>
  void AddValueItem(int32_t kind, const T& oldValue, const T& newValue) {
    Add<T>(kind, oldValue, newValue);
  }
  // The part of the shape the items added from now on belong to.
  void SetItemTarget(uint64_t target) { m_target = target; }

  uint32_t GetItemCount() const { return static_cast<uint32_t>(m_items.size()); }
  CShapeUndoParam* GetItem(uint32_t index) const {
    return index < m_items.size() ? m_items[index].Get() : nullptr;
  }
  // True while someone besides the caller holds the operation: the stack took it.
  bool IsHeldElsewhere();

 private:
  ~CUndoShape() override = default;

  template <class T>
  void Add(int32_t kind, const T& oldValue, const T& newValue) {
    m_items.push_back(MakeRef<CShapeUndoItemT<T>>(kind, oldValue, newValue));
    m_items.back()->SetTarget(m_target);
  }

  tq_vector<ISmartPtr<CShapeUndoParam>> m_items;
  IShapeEx* m_shape;
  uint64_t m_target = 0;
};

// Makes the operation for the shape and pushes it on the content's stack when the content records
// rich-content edits; null when nothing records or the stack refused it (a step is being undone).
// The stack owns the operation returned.
CUndoShape* PushShapeUndo(IRichContentEx* content, IShapeEx* shape);

}  // namespace Content
}  // namespace TQ
