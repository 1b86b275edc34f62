#pragma once
// orvane layout --family NAME --size PX --width W [--height H] [--no-wrap] [--ellipsis]
//               [--align leading|center|trailing] [--bold] [--italic] [-o OUT.png] TEXT|--text-file F:
// the text measurer's layout of TEXT (UTF-8); one JSON line with the measured width, height and
// depth below the first baseline ("y") and the lines; -o draws it black on white as PNG.

namespace TQ {
namespace Sample {

// 0 done, 1 engine error, 2 wrong usage.
int RunLayout(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
