#pragma once
// orvane image FILE NUM [GEN] -o OUT: one image XObject decoded and written as binary PNM (P6,
// .ppm or .pnm) or PAM with alpha (P7, .pam), with one JSON line about the image.

namespace TQ {
namespace Sample {

// argv as the host has it ("--password PW" already taken out). 0 done, 1 engine error, 2 wrong
// usage.
int RunImage(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
