#pragma once
// The host's PDF to XPS command.

namespace TQ {
namespace Sample {

// xps from-pdf FILE.pdf -o OUT.xps [--openxps]: writes every page of the PDF into a new XPS
// (or, with --openxps, OpenXPS) package with its links and outline; one JSON line per page
// (source page from 1, target page from 1, width and height in 1/96 inch).
int RunXpsFromPdf(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
