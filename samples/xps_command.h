#pragma once
// The host's XPS package commands.

namespace TQ {
namespace Sample {

// xps info FILE: one JSON line for the package (format 1 XPS or 2 OpenXPS, documents, pages,
// core properties), then one per page (document, index, part name, width, height, content box,
// in 1/96 inch); a page that does not load gets its error instead of its size.
// xps text FILE [--pages A-B] [--quads]: one JSON line per page with its text and, with
// --quads, one quadrilateral per UTF-16 unit in page units (1/96 inch).
int RunXps(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
