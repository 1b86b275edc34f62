#pragma once
// The host's "ink" command: reads an Ink Serialized Format file and lists its strokes.

namespace TQ {
namespace Sample {

// ink IN [-o OUT] (argv[1] is the command): one JSON line per stroke (points, colour bytes,
// width, flags, matrix), then one with the box and the stroke count; -o writes the ink again.
// Returns the exit status (2 for wrong usage, 1 for ink that cannot be read or written).
int RunInk(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
