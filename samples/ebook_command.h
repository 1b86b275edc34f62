#pragma once
// The host's "ebook" command: an EPUB or FictionBook book's metadata, table of contents, body
// text, phrase search, cover and pages.

namespace TQ::Sample {

// `argv` is the program's (argv[1] the command): ebook FILE [--meta] [--toc] [--text]
// [--find PHRASE] [--cover OUT.png] [--pages] [--export-zip OUT.zip]. Prints JSON lines:
// {"meta"}, one {"outline"} per entry (level from 1, title, target, page from 1 or 0), one
// {"part"} per content document with its body text, {"found"}, one {"match"} per part and one
// per laid-out page that holds the phrase, {"cover"} with the picture's size, one {"page"} per page and {"pages"}.
// A FictionBook file is told by its ".fb2" name. Returns 0, 1 for an engine error, an unreadable
// file or a book that does not open, 2 for wrong usage and for what this build cannot do yet
// (--export-zip).
int RunEbook(int argc, char** argv);

}  // namespace TQ::Sample
