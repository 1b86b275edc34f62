#pragma once
// The host's OPC package command.

namespace TQ {
namespace Sample {

// opc FILE [--set-part NAME=SRC]... [-o OUT]: the package's kind, then one JSON line per content
// type, part and relationship; --set-part replaces (or adds) a part with the bytes of SRC and
// -o saves the edited package.
int RunOpc(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
