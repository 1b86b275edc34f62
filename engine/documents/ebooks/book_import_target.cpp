/*
 * Both functions raise ErrorNotImplemented unconditionally, so a caller gets neither an import
 * target nor a thumbnail, and no argument is looked at.
 */
#include "engine/documents/ebooks/book_import_target.h"

#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/bitmap_data.h"

namespace TQ {

IBookImportTarget& ImportTargetOf(XHTML::IRichTextDocumentEx*) { ThrowEngineError(ErrorNotImplemented); }

ISmartPtr<Graphics::IBitmapDataEx> RenderFirstPageThumbnail(IDocLoader*, IStream*, uint32_t, uint32_t) {
  ThrowEngineError(ErrorNotImplemented);
}

}  // namespace TQ
