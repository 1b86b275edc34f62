#pragma once
// The host's "search" command: every match of a word or a regular expression in a document's
// pages through the document's search provider, as JSON lines.

namespace TQ {
namespace Sample {

// `argv` starts with the command name: search FILE PATTERN [--regex] [--case] [--whole] [--back]
// [--context N] [--pages A-B] [--public] (the password option was taken out before). Returns 0 when
// something matched, 1 when nothing did or the engine failed, 2 for wrong usage.
int RunSearch(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
