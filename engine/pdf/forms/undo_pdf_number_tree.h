#pragma once
// The undo step of one insertion into or removal from a number tree.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/undo_operation.h"

namespace TQ {
namespace PDF {

class IObject;
struct NumberTree;

class CUndoPDFNumberTree final : public CRefCounter<Viewer::IUndoOperation> {
 public:
  // `owner` keeps the view `tree` alive; `value` is the element inserted or removed, which
  // lives in the document's object storage.
  CUndoPDFNumberTree(NumberTree* tree, IRefObject* owner, bool removal, int32_t key, IObject* value);

  // A removal inserts the pair again; an insertion removes the key.
  void Undo() override { Apply(m_removal); }
  void Redo() override { Apply(!m_removal); }
  IRefObject* GetDetails() override { return nullptr; }
  bool IsEmpty() override { return false; }

  bool IsRemoval() const { return m_removal; }
  int32_t GetKey() const { return m_key; }
  IObject* GetValue() const { return m_value; }

 private:
  ~CUndoPDFNumberTree() override = default;

  void Apply(bool insert);

  NumberTree* m_tree;
  ISmartPtr<IRefObject> m_owner;
  bool m_removal;
  int32_t m_key;
  IObject* m_value;
};

}  // namespace PDF
}  // namespace TQ
