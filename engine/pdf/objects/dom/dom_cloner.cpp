/*
 * Creates the tree cloner over the document's own storage; callers borrow the pointer, which the
 * document keeps.
 */
#include <memory>

#include "engine/pdf/content/resources/tree_cloner.h"
#include "engine/pdf/objects/dom/dom.h"

namespace TQ {
namespace PDF {

CTreeCloner* CDom::GetTreeCloner() {
  if (!m_treeCloner) m_treeCloner.reset(std::make_unique<CTreeCloner>(&m_storage).release());
  return m_treeCloner.get();
}

void CDom::CTreeClonerDeleter::operator()(CTreeCloner* cloner) const {
  // Deleting needs the complete type, which tree_cloner.h supplies here.
  std::default_delete<CTreeCloner>()(cloner);
}

}  // namespace PDF
}  // namespace TQ
