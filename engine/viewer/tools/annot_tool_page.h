#pragma once
// What the shape and free-text tools share beside pdf_tool_page.h: the page a gesture runs on (its
// user space at 72 dpi, its visible box, its view matrix), view points on pages, and an edit
// recorded as one undo step.

#include <cstdint>
#include <optional>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/tools/pdf_tool_page.h"
#include "engine/viewer/undo/undo_stack.h"

namespace TQ {
namespace PDF {
class IAnnot;
class IDocumentEx;
}  // namespace PDF
namespace Viewer {

class IViewerCanvasEx;
class IViewerDocController;

// The page of a tool gesture. Page space is the canvas's (points at zoom 1, y down); user space
// is the page's PDF space.
struct AnnotToolPage {
  int32_t index = -1;
  // User space to page space.
  tq_matrix user;
  tq_matrix userInverse;
  // The visible box (crop box within the media box) in page space.
  tq_rect box{0, 0, 0, 0};

  // Reads the matrices and box of `page`; false when the document has no such page.
  bool Load(PDF::IDocumentEx* document, int32_t page);
  tq_point ToUser(tq_point pagePoint) const {
    userInverse.TransformPoint(pagePoint);
    return pagePoint;
  }
  tq_point ToPage(tq_point userPoint) const {
    user.TransformPoint(userPoint);
    return userPoint;
  }
  // The visible box in user space.
  tq_rect UserBox() const;
  // User space to view pixels on `canvas`; identity when the page is not laid out.
  tq_matrix UserToView(IViewerCanvasEx* canvas) const;
};

// The page under a view point and the point in that page's space; -1 when no page holds it.
int32_t AnnotToolPageAt(IViewerCanvasEx* canvas, int32_t x, int32_t y, tq_point& pagePoint);
// A view point in the space of a given page.
tq_point AnnotToolPagePoint(IViewerCanvasEx* canvas, int32_t page, int32_t x, int32_t y);
// Page space to view pixels for the page; identity when the page is not laid out.
tq_matrix AnnotToolPageToView(IViewerCanvasEx* canvas, int32_t page);

// One tool edit of the document as one undo step: while the scope lives, the document's object
// edits go into a PDF transaction when the stack records; TakeBack undoes the step once the
// scope has ended (a canceled report of the edit). Without undo nothing is recorded and nothing
// can be taken back.
class CAnnotEditStep {
 public:
  explicit CAnnotEditStep(IUndoStackEx* stack);
  CAnnotEditStep(const CAnnotEditStep&) = delete;
  CAnnotEditStep& operator=(const CAnnotEditStep&) = delete;
  // Ends the transaction; the edit is one step on the stack.
  void End();
  // Ends the transaction and undoes the step it left; false when it left none.
  bool TakeBack();

 private:
  IUndoStackEx* m_stack;
  uint32_t m_countBefore = 0;
  bool m_recorded = false;
  std::optional<CPDFUndoScope> m_scope;
};

}  // namespace Viewer
}  // namespace TQ
