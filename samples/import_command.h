#pragma once
// The host's "import" command: a drawing of another format imported as a form XObject of a new
// document, drawn on one page of its box.

namespace TQ {
namespace Sample {

// import FILE -o OUT.pdf [--format emf|dxf] [--dpi N] [--flags HEX] [--no-emfplus] (argv[1] is the
// command; .dxf files are drawings). Prints one JSON line: format, object, bbox, matrix, attempts
// (EMF) or entities (DXF: read, drawn, by kind), status. Returns 0 on
// success, 1 when the import raised (with "error", the engine code), 2 for usage or file errors.
int RunImport(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
