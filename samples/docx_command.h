#pragma once
// The host's "docx" command: a word-processing package laid out into pages.

namespace TQ::Sample {

// `argv` is the program's (argv[1] the command): docx FILE (-o OUT.pdf | --dump).
// With -o the pages are written as PDF and one JSON line per page is printed:
// {"index", "width", "height", "lines"}. With --dump one JSON line per laid-out line:
// {"page", "area" (body, header, footer or cell), "x", "y", "width", "height", "words"}.
// Returns 0, 1 for an engine error or a package without a laid-out body, 2 for wrong usage.
int RunDocx(int argc, char** argv);

}  // namespace TQ::Sample
