#pragma once
// The host's font embedding commands: "embed" writes the programs of the fonts a document's pages
// use into the document, "write-text" writes one line of text with a font made from a font file.

namespace TQ {
namespace Sample {

// embed IN OUT [--missing] ("--password" was taken out before): every font the pages use is
// embedded as a subset (with --missing only those the application cannot supply), the document
// is saved whole to OUT, and one `fonts` line per font is written, then {"result": ...}.
// Returns 0, 1 when a font could not be embedded, 2 for wrong usage.
int RunEmbed(int argc, char** argv);

// write-text IN OUT --font FILE --text TEXT [--simple] [--page N]: a font over the program of
// FILE (composite with Unicode CIDs; --simple: WinAnsi), the text in one line on page N (1 by
// default), the glyphs used embedded, the document saved whole to OUT.
int RunWriteText(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
