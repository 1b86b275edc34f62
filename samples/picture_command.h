#pragma once
// The host's "picture" command: one value shown or read back through an XFA picture clause.

namespace TQ::Sample {

// `argv` is the program's (argv[1] the command): picture format|parse --category num|date|time|text
// --picture P --value V [--locale-set FILE.xml] [--locale NAME]. Dates and times are given as
// YYYY-MM-DD[THH:MM[:SS[.mmm]]]. One JSON line {"result": TEXT or null}; a parsed date is
// YYYY-MM-DD, a parsed number its canonical text. Returns the exit status (2 for wrong usage, 1
// when the locale set cannot be read).
int RunPicture(int argc, char** argv);

}  // namespace TQ::Sample
