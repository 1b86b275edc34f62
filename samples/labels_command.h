#pragma once
// The host's "labels" command: the label of every page, with label ranges added on request.

namespace TQ {
namespace Sample {

// labels FILE [--add INDEX STYLE PREFIX START]... [-o OUT] (argv[1] is the command);
// "--password PW" was taken out before. STYLE is D, R, r, A, a or "none". Returns the exit
// status (2 for wrong usage).
int RunLabels(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
