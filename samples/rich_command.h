#pragma once
// The rich content of pages:
//   orvane rich FILE [--pages A-B]: one JSON line per rich object of each page, with its depth
//     in the tree, kind, matrix, bounds, opacity, clip, mark and text;
//   orvane rich IN --commit -o OUT [--pages A-B] [--add-text X,Y,FAMILY,SIZE,TEXT [--shape]]:
//     each page's rich content is made, marked edited (a text added), written back by the writer
//     and the file saved.

namespace TQ {
namespace Sample {

// argv as the host has it ("--password PW" already taken out). 0 done, 1 engine error, 2 wrong
// usage.
int RunRich(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
