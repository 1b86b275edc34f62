#pragma once
// Drawing shapes in page content:
//   orvane shapes new CODE [--box X,Y,W,H] [--angle A] [--set NAME=VALUE]... [--fill GREY]
//     -o OUT.pdf: a one-page PDF whose rich content holds one shape group of the type code, the
//     setters applied by name, written and saved; one JSON line with the shape's type, box,
//     angle, "tqshape" keys and children;
//   orvane shapes list FILE [--pages A-B]: one JSON line per shape group found in the pages'
//     rich content read back (the same fields and the page).

namespace TQ {
namespace Sample {

// argv as the host has it ("--password PW" already taken out). 0 done, 1 engine error, 2 wrong
// usage.
int RunShapes(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
