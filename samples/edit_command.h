#pragma once
// orvane edit IN OUT OP...: page operations run in the order given over one document, which is
// then saved whole. Each operation is one entry of the table in edit_command.cpp.

namespace TQ {
namespace Sample {

// `argv` starts with the command name. 0 done, 1 engine error, 2 wrong usage.
int RunEdit(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
