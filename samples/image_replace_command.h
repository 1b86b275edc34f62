#pragma once
// orvane image-replace IN OUT NUM FILE [--filter none|flate|ccitt|dct|jpx] [--quality Q]: image
// XObject NUM takes the pixels of a PNM or PAM file (encoded with the filter, Flate by default)
// or a JPEG or JPEG 2000 file as it is; the document is saved to OUT.

namespace TQ {
namespace Sample {

// argv as the host has it ("--password PW" already taken out). 0 done, 1 engine error, 2 wrong
// usage.
int RunImageReplace(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
