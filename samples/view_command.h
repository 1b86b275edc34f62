#pragma once
// orvane view FILE [--size WxH] [--mode 1-4] [--columns N] [--cover] [--horizontal]
//   [--zoom Z | --fit page|width|height] [--rotate DEG] [--page N] [--cache MIB] [--delay MS]
//   [--script FILE] [-o OUT.ppm]: a headless engine viewer over the file, driven by the script's
// verbs (press X Y, move X Y, release X Y, wheel D X Y, key CODE, zoom Z X Y, scroll DX DY,
// rotate DEG, goto PAGE, back, forward, advance MS, draw), drawn until it is finished and written
// as P6. One JSON line per event reaching the host ({"event", "page", "handled"}), then one per
// visible page ({"page", "rect"}, view pixels, pages from 1).

namespace TQ {
namespace Sample {

// argv as the host has it ("--password PW" already taken out). 0 done, 1 engine error, 2 wrong
// usage.
int RunView(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
