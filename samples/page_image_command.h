#pragma once
// orvane page-image FILE PAGE [-r DPI] -o OUT.png: page PAGE (from 1) drawn off screen at DPI (96)
// through the page class's image source, as an application gets a page image, and written as PNG
// (.png) or binary PPM. One JSON line: {"width", "height"} of the image.

namespace TQ {
namespace Sample {

// argv as the host has it ("--password PW" already taken out). 0 done, 1 engine error, 2 wrong
// usage.
int RunPageImage(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
