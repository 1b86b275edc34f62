/*
 * Replays one number tree edit by setting or removing its key, with the tree's replaying flag
 * raised meanwhile.
 */
#include "engine/pdf/forms/undo_pdf_number_tree.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/forms/number_tree.h"

namespace TQ {
namespace PDF {

CUndoPDFNumberTree::CUndoPDFNumberTree(NumberTree* tree, IRefObject* owner, bool removal, int32_t key,
                                       IObject* value)
    : m_tree(tree), m_owner(owner), m_removal(removal), m_key(key), m_value(value) {
  if (!tree || !owner || !value) ThrowEngineError(ErrorInvalidParam);
}

void CUndoPDFNumberTree::Apply(bool insert) {
  struct Replay {
    NumberTree* tree;
    bool saved;
    // Runs on every way out, including an exception, and puts back the earlier value rather than
    // false, so a replay inside another leaves the flag raised.
    ~Replay() { tree->replaying = saved; }
  } replay{m_tree, m_tree->replaying};
  m_tree->replaying = true;
  if (insert) {
    NumberTreeSet(*m_tree, m_key, m_value);
  } else {
    NumberTreeRemove(*m_tree, m_key);
  }
}

}  // namespace PDF
}  // namespace TQ
