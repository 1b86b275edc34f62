#include "engine/pdf/content/xobjects/page_content_undo.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/document/pages/page.h"

namespace TQ {
namespace PDF {

namespace {
// Commits the rich content, writes modified content into "Contents", drops the parsed stream.
constexpr uint32_t kCompactContent = 0x01;
}  // namespace

CUndoPageContent::CUndoPageContent(CPage* page) : m_page(page) {
  if (!page) ThrowEngineError(ErrorInvalidParam);
}

CUndoPageContent::~CUndoPageContent() = default;

void CUndoPageContent::Undo() { m_page->Compact(kCompactContent); }

void CUndoPageContent::Redo() { m_page->Compact(kCompactContent); }

}  // namespace PDF
}  // namespace TQ
