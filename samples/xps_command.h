#pragma once
// The host's XPS package commands.

namespace TQ {
namespace Sample {

// xps info FILE: one JSON line for the package (format 1 XPS or 2 OpenXPS, documents, pages,
// core properties), then one per page (document, index, part name, width, height, content box,
// in 1/96 inch); a page that does not load gets its error instead of its size.
// xps text FILE [--pages A-B] [--quads]: one JSON line per page with its text and, with
// --quads, one quadrilateral per UTF-16 unit in page units (1/96 inch).
// xps links FILE: one JSON line per link (page, rectangle in 1/96 inch, target as written, the
// target page across the sequence from 1, the named target or the URI, and whether the viewer
// offers it), then one per outline item (document, level from 1, title, target page).
int RunXps(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
