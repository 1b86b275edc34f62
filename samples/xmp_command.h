#pragma once
// The host's XMP command.

namespace TQ {
namespace Sample {

// xmp FILE [--level 1|11|13]: loads the packet of a PDF (its catalog's metadata) or a bare
// packet at the level and prints one JSON line with the result, then one per scheme in use,
// extension-schema description and custom scheme.
int RunXmp(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
