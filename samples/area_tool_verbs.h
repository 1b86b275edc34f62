#pragma once
// The `orvane view` script verbs of the area tools: `snapshot X Y W H OUT.ppm` drags the snapshot
// tool's area over that view rectangle and writes its bitmap; `lens W H X Y` gives the lens its
// pixel size and places it at a view point; `crop X Y W H` drags a new crop rectangle over the
// view rectangle. Each prints one JSON line; false for words that are not the verb's.

#include <sstream>

namespace TQ::Viewer {
class CViewer;
}

namespace TQ::Sample {

bool RunSnapshotVerb(Viewer::CViewer* viewer, std::istringstream& words);
bool RunLensVerb(Viewer::CViewer* viewer, std::istringstream& words);
bool RunCropVerb(Viewer::CViewer* viewer, std::istringstream& words);

}  // namespace TQ::Sample
