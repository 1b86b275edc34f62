#pragma once
// orvane annotate FILE -o OUT --page N, with one of
//   --add KIND --rect X1,Y1,X2,Y2 [--color R,G,B] [--interior R,G,B] [--width W] [--points X,Y,…]
//       [--quads …] [--icon NAME] [--contents TEXT] [--opacity A]
//   --remove I | --move I --before J | --copy-from PAGE:I
// through the page's annotation list, the appearance of a new annotation built; the file saved
// whole; one JSON line: the index and object number of the annotation added, moved or copied.

namespace TQ {
namespace Sample {

// 0 done, 1 engine error, 2 wrong usage.
int RunAnnotate(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
