#pragma once
// The host's "pdfa-fonts" command: the PDF/A repairs of every font a document's pages reach.

namespace TQ {
namespace Sample {

// pdfa-fonts IN OUT --level 1a|1b|2a|2b|2u|3a|3b|3u ("--password" was taken out before): the
// glyphs the pages, forms and annotation appearances show are collected, every font the pages
// reach is repaired for the level with its glyphs, and the document is saved whole to OUT. One
// JSON line per report ({"object": N, "code": "0x2036"}), then one `fonts` line per font.
// Returns 0, 1 when a problem was left (a 0x4xxx code) or a font failed, 2 for wrong usage.
int RunPdfaFonts(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
