#pragma once
// The host's document-part, portfolio and navigator commands.

namespace TQ {
namespace Sample {

// parts FILE: one JSON line per document part, depth first: depth, node name of its level,
// children, first and last page (from 1) and the "DPM" entries.
int RunParts(int argc, char** argv);
// part-pdf FILE PATH -o OUT: the part at PATH (child positions, "0/2/1") opened as a part
// document and combined into a new file.
int RunPartPdf(int argc, char** argv);
// portfolio FILE [--mkdir PATH]... [--move KEY PATH]... [-o OUT]: one JSON line per folder and
// file; with edits and -o the file is saved.
int RunPortfolio(int argc, char** argv);
// navigator PKG [--into FILE -o OUT] [--save-package OUT2]: the package's navigator as JSON;
// --into copies it into FILE's portfolio and saves OUT, --save-package writes the package back.
int RunNavigator(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
