#pragma once
// The ink eraser: cuts strokes along the path of an eraser of some width. Each call erases along
// one segment of that path.

#include <vector>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ::Graphics {

class IInkStrokes;

// Erases along the eraser segment from a to b (a band of `width` with round ends of that
// diameter): segments inside are dropped, segments crossing it are cut at the crossings, a stroke
// cut in two becomes two strokes, and strokes left with fewer than two points go. True when any
// stroke changed.
bool EraseInkStrokes(IInkStrokes& strokes, double width, const tq_point& a, const tq_point& b);

// The same over plain point arrays.
bool EraseInkPaths(std::vector<tq_array<tq_point>>& paths, double width, const tq_point& a,
                   const tq_point& b);

}  // namespace TQ::Graphics
