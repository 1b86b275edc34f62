#pragma once
// The host's "text" command: the text of a document's pages through the page's text queries,
// or with --quads the text of each page with one quadrilateral per UTF-16 unit in the page's
// 72-dpi display space (y down, rotation applied).

namespace TQ {
namespace Sample {

// `argv` starts with the command name: text FILE [--pages A-B] [--flags HEX] [--quads] (the
// password option was taken out before); returns the exit status (2 for wrong usage).
int RunText(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
