#pragma once
// The host's "pages" and "combine" commands: page edits within a document and pages of other
// documents combined into a new one.

namespace TQ {
namespace Sample {

// pages FILE [--delete N] [--move A B] [--insert-from SRC N] -o OUT (argv[1] is the command).
// The edits run in the order given; page numbers count from 1. Returns the exit status (2 for
// wrong usage).
int RunPages(int argc, char** argv);

// combine OUT IN... [--pages IN:A-B] [--flags N]: the pages of every IN, one after another,
// into a new document (all pages of an IN unless --pages names a range of it).
int RunCombine(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
