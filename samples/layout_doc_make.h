#pragma once
// orvane layout-doc make SRC.pdf --provider basic|office|transform|poster|booklet|table
//   [--set NAME=VALUE]... [--page-set KIND[,RANGE|INDEX]] [--reverse]
//   [--then PROVIDER [--set ...]...]... [--ref DOC.pdf [--set ...]...] [--import-nav] [--public]
//   -o OUT.lpk:
// a layout document over SRC filled by the provider (with --then or --ref, by a multi provider
// whose members follow in order; --ref adds a member that shows DOC.pdf) and saved as a layout
// package. --set names a stored provider setting ("Order=2", "ShSz=841.9,595.3") of the provider
// named last; --page-set and --reverse choose its pages. Prints one JSON line per layout page.
// With --public the document, the providers, their settings and the package go through the
// public layout classes (the settings through their setters, so only the keys those take).

namespace TQ {
namespace Sample {

// argv[2] is "make". 0 done, 1 engine error, 2 wrong usage.
int RunLayoutDocMake(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
