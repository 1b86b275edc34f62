#pragma once
// What the annotation tools share about the PDF page they work on: the document of the PDF
// document controller, the page's matrix at 72 dpi (annotation space to the canvas's page
// coordinates) and its visible box, the view matrix of its annotations, whether an annotation is
// one of the page's, the editing mark on annotation dictionaries and the appearance rebuild of
// the kinds that draw their own.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class CException;
namespace PDF {
class IAnnot;
class IDocumentEx;
class IPageEx;
}  // namespace PDF
namespace Viewer {

class IViewerCanvasEx;
class IViewerDocController;

// The PDF document of a document controller; null for every controller but the PDF one.
ISmartPtr<PDF::IDocumentEx> GetControllerPDFDocument(IViewerDocController* controller);

// Page `page` of the document; null for a page out of range or one that cannot be read.
ISmartPtr<PDF::IPageEx> GetToolPDFPage(PDF::IDocumentEx* document, int32_t page);

// The page's matrix at 72 dpi: PDF user space to the canvas's page coordinates at zoom 1.
tq_matrix GetAnnotToPageMatrix(PDF::IPageEx* page);

// The page's visible box (the crop box clipped to the media box) in PDF user space.
tq_rect GetToolPageBox(PDF::IPageEx* page);

// Annotation space to view pixels: the page's matrix at 72 dpi, then the canvas's matrix of the
// page moved by the view origin. False (and `matrix` the page's matrix alone) when the canvas
// has no matrix for the page.
bool GetAnnotToViewMatrix(IViewerCanvasEx* canvas, PDF::IPageEx* pdfPage, int32_t page, tq_matrix& matrix);

// Whether the annotation is one of the page's (the same dictionary).
bool IsAnnotOfPage(PDF::IPageEx* page, PDF::IAnnot* annotation);

// The mark (flag 0x80 of the annotation's dictionary) that keeps page drawing off an annotation
// a tool draws itself. Only dictionaries carry it: on strings the same bit means hexadecimal.
void SetAnnotEditing(PDF::IAnnot* annotation, bool on);
bool IsAnnotEditing(PDF::IAnnot* annotation);

// One log line (level 4) for an object a tool skipped: the text and the engine error's code.
void LogToolError(const char* what, const CException& error);

// Rebuilds the normal appearance of FreeText, Line, Square, Circle, Polygon, PolyLine, Ink and
// Widget annotations through the kind's own operation; false for other kinds.
bool RebuildAnnotAppearance(PDF::IAnnot* annotation);

}  // namespace Viewer
}  // namespace TQ
