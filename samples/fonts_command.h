#pragma once
// The host's "fonts" command: one JSON line per font dictionary that the pages of a document
// reach (through forms, patterns, Type 3 glyphs and annotation appearances), as the engine's
// font objects see them.

namespace TQ {
namespace PDF {
class CDom;
}
namespace Sample {

// One JSON line per font dictionary that the pages reach, in page order; a page that cannot be
// walked is reported on stderr and the later pages are listed. False when a page failed.
bool PrintDocumentFonts(PDF::CDom& dom);

// `argv` starts with the command name: fonts FILE (the password option was taken out before);
// returns the exit status (2 for wrong usage).
int RunFonts(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
