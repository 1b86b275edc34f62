#pragma once
// The host's images into an XPS package.

namespace TQ {
namespace Sample {

// xps from-images OUT IMG...: a new XPS package of one page per image (its first frame at its
// physical size), then one JSON line per page (source file, page from 1, size in 1/96 inch).
int RunXpsFromImages(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
