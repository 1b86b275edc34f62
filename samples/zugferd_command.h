#pragma once
// The host's "zugferd" command: a ZUGFeRD 1.0 invoice XML validated, one JSON line per message.

namespace TQ {
namespace Sample {

// zugferd FILE [--flags HEX] (argv[1] is the command). Flags default to 0x3 (schema and
// content). Returns 0 when the invoice passed, 1 when a check failed or an error was reported,
// 2 for wrong usage.
int RunZugferd(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
