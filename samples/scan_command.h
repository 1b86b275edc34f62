#pragma once
// orvane scan --list: the machine's scanners, one JSON line each. orvane scan --device ID|NAME
// [--feeder] [--mode color|gray|mono] [--dpi N] [--region X,Y,W,H (mm)] [--pixel-budget N]
// -o OUT%d.png: an acquisition document filled from the scanner, one PNG and one JSON line a page;
// --preview writes the scanner's preview as page 1.

namespace TQ {
namespace Sample {

// 0 done, 1 engine or device error, 2 wrong usage.
int RunScan(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
