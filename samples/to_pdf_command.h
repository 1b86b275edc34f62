#pragma once
// The host's "to-pdf" command: documents of any kind the engine opens (PDF files, images, layout
// packages, HTML, text and EPUB documents) combined into one new PDF document, each through the
// combiner its viewable form makes.

namespace TQ {
namespace Sample {

// to-pdf IN... -o OUT [--flags N] (argv[1] is the command). One JSON line per input, in order:
// {"file", "kind", "pages" (pages added), "fonts" (embedded fonts its pages reach in OUT, each
// font counted for the first input that reaches it)}. Returns 0, 1 for an engine error or an
// input that cannot be opened, 2 for wrong usage.
int RunToPdf(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
