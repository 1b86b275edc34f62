#pragma once
// The host's "rich-xhtml" command: the rich text of annotations and fields, read from its XHTML
// as runs of one style, or written as XHTML from such runs.

namespace TQ::Sample {

// `argv` is the program's (argv[1] the command): rich-xhtml (--read FILE.xhtml | --write RUNS.json).
// --read prints one JSON line per run, {"text", "style"} with the style as the CSS of every
// property; --write takes such runs (objects with "text" and "style", in a file of lines or an
// array) and prints {"xhtml", "default_style"}. Returns the exit status (2 for wrong usage, 1 when
// a file cannot be read or the engine refuses it).
int RunRichXhtml(int argc, char** argv);

}  // namespace TQ::Sample
