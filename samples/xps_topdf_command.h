#pragma once
// The host's XPS to PDF conversion.

namespace TQ {
namespace Sample {

// xps to-pdf FILE -o OUT.pdf [--no-links] [--no-outline]: every page of the package as a PDF
// page, then one JSON line per page (source page from 1, target page from 1, size in points).
int RunXpsToPdf(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
