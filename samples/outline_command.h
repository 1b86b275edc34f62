#pragma once
// The host's "outline" command: the document's outline items in order.

namespace TQ {
namespace Sample {

// outline FILE (argv[1] is the command); "--password PW" was taken out before. One JSON line
// per item: depth (1 for the top level), title, open, count, target page (from 1) and the
// destination name when the target is named, the action kind when the item has an action.
// Returns the exit status (2 for wrong usage).
int RunOutline(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
