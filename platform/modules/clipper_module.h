#pragma once
// The C face of the polygon-clipping module (libtq-clipper.so). The module is the one place that
// links Clipper, a C++ library, and the engine loads it on first use: programs that never combine
// polygons do not load it, nor the C++ runtime it brings along. Only plain C types cross.

#include <stdint.h>

extern "C" {

// Polygons as point counts and the points of each in turn (x, y pairs on Clipper's integer grid).
struct TQClipperPolygons {
  const int64_t* xy;
  const uint32_t* counts;
  uint32_t polygonCount;
};

// What an operation made, in memory the module owns until tq_clipper_release, and its signed
// area (the library's own sum, in grid units squared).
struct TQClipperResult {
  int64_t* xy;
  uint32_t* counts;
  uint32_t polygonCount;
  uint64_t pointCount;
  double area;
};

// `operation` and the fill rules take Clipper's own values (ClipType, PolyFillType); `clip` may be
// null. Returns 1 and fills `result` on success, 0 when the library refuses or memory runs out
// (then `result` holds nothing to release).
int tq_clipper_execute(int operation, const TQClipperPolygons* subject, int subjectFill,
                       const TQClipperPolygons* clip, int clipFill, TQClipperResult* result);
void tq_clipper_release(TQClipperResult* result);

}  // extern "C"
