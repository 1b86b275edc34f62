#pragma once
// The host's saving commands: "save" and "set-info".

namespace TQ {
namespace Sample {

// `argv` starts with the command name; returns the exit status (2 for wrong usage).
int RunSave(int argc, char** argv);
int RunSetInfo(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
