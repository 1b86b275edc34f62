#pragma once
// orvane imageinfo FILE: an image file's first frame as one JSON line: "width", "height",
// "format" (the engine's pixel-format code, 0 for one it has none for) and "dpi" ([x, y]).

namespace TQ {
namespace Sample {

// 0 done, 1 engine error or not an image file, 2 wrong usage.
int RunImageInfo(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
