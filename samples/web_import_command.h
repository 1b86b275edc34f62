#pragma once
// The host's "web-import" command: a local HTML file or a web page imported into a rich-text
// document with the single-file import, following its links as asked.

namespace TQ::Sample {

// `argv` is the program's (argv[1] the command): web-import (PATH | URL) [--follow-links]
// [--max-depth N] [--same-folder] [--types MASK] [--user U --password P] [--allow-web]
// [--public [-o OUT.pdf]].
// Prints one JSON line per imported document, {"address", "fetched", "type", "level", "pages"},
// then {"pages": N}. With --public the import runs through the public rich-text document, its
// import provider and its Res handler, and -o saves the pages as a PDF. Files are read from the start file's folder and below only. No web request
// is made without --allow-web (a URL then fails). Returns 0, 1 for an engine error or a start
// that cannot be read, 2 for wrong usage.
int RunWebImport(int argc, char** argv);

}  // namespace TQ::Sample
