#pragma once
// The host's "css" command: a stylesheet file's rules as the engine parsed them.

namespace TQ::Sample {

// `argv` is the program's (argv[1] the command): css FILE.css; one JSON line per rule
// {"rule", "kind", "name", "selectors": [{"text", "specificity": [a, b, c]}], "href", "media",
// "declarations": [{"property", "values": [{"kind", "text"[, "args"]}], "important"}]}. Returns
// the exit status (2 for wrong usage, 1 when the file cannot be read).
int RunCss(int argc, char** argv);

}  // namespace TQ::Sample
