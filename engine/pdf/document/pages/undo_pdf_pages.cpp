#include "engine/pdf/document/pages/undo_pdf_pages.h"

#include "engine/pdf/document/pages/pages.h"

namespace TQ {
namespace PDF {

void CUndoPDFPages::Apply(bool insert) {
  // The tree's edits during a replay are not steps of their own.
  struct Replay {
    CPages* pages;
    bool saved;
    ~Replay() { pages->m_replaying = saved; }
  } replay{m_pages, m_pages->m_replaying};
  m_pages->m_replaying = true;
  if (insert) {
    m_pages->InsertPageDictionary(m_page, m_index);
  } else {
    m_pages->RemovePage(m_index, true);
  }
}

}  // namespace PDF
}  // namespace TQ
