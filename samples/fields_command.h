#pragma once
// The host's "fields" command: one JSON line per terminal field of the document's form, in form
// order, with its widgets.

namespace TQ {
namespace Sample {

// fields FILE (argv[1] is the command); "--password PW" was taken out before. Returns the exit
// status (2 for wrong usage).
int RunFields(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
