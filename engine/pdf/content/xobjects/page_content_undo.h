#pragma once
// The undo step put on a page's undo list after its content stream was changed directly: both
// ways it brings the page's stored content in line with the page's state, writing a modified
// content stream back and dropping the parsed one, so that the document's own undo records of
// the stream data decide what the page shows.

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/undo_operation.h"

namespace TQ {
namespace PDF {

class CPage;

class CUndoPageContent final : public CRefCounter<Viewer::IUndoOperation> {
 public:
  // Keeps a reference to `page`; no page raises ErrorInvalidParam.
  explicit CUndoPageContent(CPage* page);

  void Undo() override;
  void Redo() override;
  IRefObject* GetDetails() override { return nullptr; }
  bool IsEmpty() override { return false; }

 private:
  ~CUndoPageContent() override;
  ISmartPtr<CPage> m_page;
};

}  // namespace PDF
}  // namespace TQ
