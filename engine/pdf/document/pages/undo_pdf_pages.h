#pragma once
// The undo step of one page insertion or removal in the page tree. A move is recorded as a
// removal followed by an insertion.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/undo_operation.h"

namespace TQ {
namespace PDF {

class IDictionary;
class CPages;

class CUndoPDFPages final : public CRefCounter<Viewer::IUndoOperation> {
 public:
  // The page tree and the page dictionary belong to the document, which outlives its undo list.
  CUndoPDFPages(bool removal, IDictionary* page, CPages* pages, uint32_t index)
      : m_removal(removal), m_page(page), m_pages(pages), m_index(index) {}

  // A removal links the page in again at its index; an insertion takes it out again.
  void Undo() override { Apply(m_removal); }
  void Redo() override { Apply(!m_removal); }
  IRefObject* GetDetails() override { return nullptr; }
  bool IsEmpty() override { return false; }

  bool IsRemoval() const { return m_removal; }
  IDictionary* GetPageDictionary() const { return m_page; }
  uint32_t GetIndex() const { return m_index; }

 private:
  ~CUndoPDFPages() override = default;

  // Inserts the page at the index (insert) or removes the page at the index.
  void Apply(bool insert);

  bool m_removal;
  IDictionary* m_page;
  CPages* m_pages;
  uint32_t m_index;
};

}  // namespace PDF
}  // namespace TQ
