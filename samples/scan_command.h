#pragma once
// The acquisition commands. orvane scan --list: the machine's scanners and cameras, one JSON line
// each. orvane scan --device ID|NAME [--feeder] [--mode color|gray|mono] [--dpi N]
// [--region X,Y,W,H (mm)] [--pixel-budget N] -o OUT%d.png: an acquisition document filled from
// the scanner, one PNG and one JSON line a page; --preview writes the scanner's preview as page 1.

namespace TQ {
namespace Sample {

// 0 done, 1 engine or device error, 2 wrong usage.
int RunScan(int argc, char** argv);
// orvane capture [--generator ID=FILTER[=OPTIONS]]... --list | --device ID|NAME
// [--format rgb|gray] [--dpi N] -o OUT.png: the same over a camera, one photo a page;
// --generator makes a picture generator of the media library (testsrc2=size=640x480) a camera.
int RunCapture(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
