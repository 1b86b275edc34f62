#pragma once
// The host's "xfa" command: the form's XFA packets, or its fields as their XFA bindings read.

namespace TQ {
namespace Sample {

// xfa FILE [--packets] (argv[1] is the command); "--password PW" was taken out before. Returns
// the exit status (2 for wrong usage).
int RunXFA(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
