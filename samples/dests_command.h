#pragma once
// The host's "dests" command: the document's named destinations with their page and view.

namespace TQ {
namespace Sample {

// dests FILE (argv[1] is the command); "--password PW" was taken out before. One JSON line per
// name: {"name", "page" (from 1, null when the target is no page of the document), "fit",
// "params" (in the array's order, null for an absent value)}. Returns the exit status (2 for
// wrong usage).
int RunDests(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
