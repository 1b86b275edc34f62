#pragma once
// Drawing shapes in page content:
//   orvane shapes new CODE [--box X,Y,W,H] [--angle A] [--set NAME=VALUE]... [--fill GREY]
//     -o OUT.pdf: a one-page PDF whose rich content holds one shape group of the type code, the
//     setters applied by name, written and saved; one JSON line with the shape's type, box,
//     angle, "tqshape" keys and children; the text block of a figure that holds text takes
//     TextAlignment, TextVerticalAlignment, TextAngle, TextWordWrap and TextMargins=L,T,R,B on
//     either route; with --public the box, angle, setters (by the public
//     members' names: HeadLength, TailPoint=X,Y, ArrowHeads=S,E, StartHeadStyle, Point0=X,Y …),
//     text and update go through the shape's public class;
//   orvane shapes list FILE [--pages A-B]: one JSON line per shape group found in the pages'
//     rich content read back (the same fields and the page).

namespace TQ {
namespace Sample {

// argv as the host has it ("--password PW" already taken out). 0 done, 1 engine error, 2 wrong
// usage.
int RunShapes(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
