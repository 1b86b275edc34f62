#pragma once
// The host's "layers" and "struct" commands: the optional content groups of a document with
// their states, and the logical structure tree, one JSON line per group or element.

namespace TQ {
namespace Sample {

// layers FILE [--show NAME] [--hide NAME] [--lock NAME] [--unlock NAME] [--remove NAME]...
// [-o OUT] (argv[1] is the command). NAME is a group's name or its path. Returns the exit status
// (2 for wrong usage).
int RunLayers(int argc, char** argv);

// struct FILE [--remove-page-links PAGE -o OUT]: one line per element (depth, type, role-mapped
// type, page, MCIDs, object references); PAGE counts from 1.
int RunStruct(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
