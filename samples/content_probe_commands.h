#pragma once
// Two probes of page content, one JSON line a page:
//   orvane pictures FILE: the images the page's resources reach and the pictures its content
//     places, each with its quadrilateral in page space;
//   orvane bbox FILE [--flags HEX]: the box of what the page paints (the content analyser).

namespace TQ {
namespace Sample {

// argv as the host has it ("--password PW" already taken out). 0 done, 1 engine error, 2 wrong
// usage.
int RunPictures(int argc, char** argv);
int RunBBox(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
