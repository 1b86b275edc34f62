#pragma once
// Fonts that typed text of an earlier session wrote into a document, found again once the
// document is read back from its file, so that a later write shows its text with them instead of
// embedding the same program once more.

namespace TQ {
class IFontFile;
namespace PDF {

class CFont;
class IDOMService;

// The font of the document's pages that a write made from `program` as a simple (WinAnsi) font,
// a composite font over characters or (with `glyphs`) a composite font over glyph ids; null when
// there is none or when content that may show it cannot be read whole. The font found keeps
// `program` as its subset source, with every code the pages, their forms and appearances show
// with it, so that its subset is written again, over the same streams, with the old glyphs and
// the new ones.
CFont* RC2PDFFindWrittenFont(IDOMService* dom, IFontFile* program, bool composite, bool glyphs);

}  // namespace PDF
}  // namespace TQ
