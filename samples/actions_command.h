#pragma once
// The host's "actions" command: every action of a document by owner and trigger. It lists and
// never performs: nothing is run, opened or fetched.

namespace TQ {
namespace Sample {

// actions FILE (argv[1] is the command); "--password PW" was taken out before. One JSON line
// per action: {"owner", "trigger", "kind", "uri", "file", "script"} where owner is "document",
// "page N", "page N annotation M", "field NAME" or "outline TITLE" (pages and annotations from
// 1), trigger the "AA" key or "A" / "OpenAction", kind the "S" name, uri and file texts or
// null, and script the length in characters of a script, or null. Returns the exit status (2
// for wrong usage).
int RunActions(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
