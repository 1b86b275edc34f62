#pragma once
// The host's "u3d" command: reads a U3D file and lists its scene.

namespace TQ {
namespace Sample {

// u3d FILE (argv[1] is the command): one JSON line per palette entry of the loaded scene
// (palette, index, name, object type and what the object holds). Returns the exit status
// (2 for wrong usage, 1 for a file that cannot be read).
int RunU3D(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
