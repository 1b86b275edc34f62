#pragma once
// The host's "rewrite" command: runs one content rewrite over a document's pages and saves the
// whole document.

namespace TQ {
namespace Sample {

// `argv` starts with the command name: rewrite IN OUT OP [OP options] [--pages A-B] (the
// password option was taken out before). Prints one JSON line a page {"page", "changed"};
// returns the exit status (2 for wrong usage, 1 when a page or the save failed).
int RunRewrite(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
