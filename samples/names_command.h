#pragma once
// The host's "names" command: the pairs of a document's name trees, as JSON.

namespace TQ {
namespace Sample {

// names FILE [--tree NAME] (argv[1] is the command); "--password PW" was taken out before.
// Returns the exit status (2 for wrong usage).
int RunNames(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
