#pragma once
// Navigation of a layout document taken over from the PDF documents its placeholders show: their
// named destinations become bookmarks, their link annotations links and, on request, their
// outlines items of the layout's outline, each carried through the placeholder that shows it.

namespace TQ {
namespace Layout {

class CLayoutDocument;

// Imports from the source and from every referenced PDF document; the outline too with
// `withOutline`.
void ImportNavigation(CLayoutDocument& document, bool withOutline);

}  // namespace Layout
}  // namespace TQ
