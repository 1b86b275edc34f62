#pragma once
// The host's "annots" command: one JSON line per annotation of the document, with the
// appearances of chosen kinds built again on request.

namespace TQ {
namespace Sample {

// annots FILE [--pages A-B] [--rebuild KINDS -o OUT] (argv[1] is the command); "--password PW"
// was taken out before. KINDS is "all" or a comma-separated list of Subtype names. Returns the
// exit status (2 for wrong usage).
int RunAnnots(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
