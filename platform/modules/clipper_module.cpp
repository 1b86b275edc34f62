/*
 * Runs one Clipper operation behind a plain C interface. The flat input arrays become Clipper
 * paths, the operation runs on them, and the resulting paths are flattened into malloc'ed arrays
 * that the caller hands back to tq_clipper_release.
 */
#include "platform/modules/clipper_module.h"

#include <cstdlib>
#include <new>
#include <polyclipping/clipper.hpp>

namespace {

ClipperLib::Paths ToPaths(const TQClipperPolygons& in) {
  ClipperLib::Paths paths(in.polygonCount);
  // One cursor runs through all polygons: with counts 3 and 4, the second polygon starts at xy[6].
  const int64_t* xy = in.xy;
  for (uint32_t i = 0; i < in.polygonCount; ++i) {
    ClipperLib::Path& path = paths[i];
    path.reserve(in.counts[i]);
    for (uint32_t j = 0; j < in.counts[i]; ++j, xy += 2) path.emplace_back(xy[0], xy[1]);
  }
  return paths;
}

}  // namespace

extern "C" {

int tq_clipper_execute(int operation, const TQClipperPolygons* subject, int subjectFill,
                       const TQClipperPolygons* clip, int clipFill, TQClipperResult* result) {
  *result = TQClipperResult{};
  try {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(ToPaths(*subject), ClipperLib::ptSubject, true);
    if (clip) clipper.AddPaths(ToPaths(*clip), ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    if (!clipper.Execute(ClipperLib::ClipType(operation), out, ClipperLib::PolyFillType(subjectFill),
                         ClipperLib::PolyFillType(clipFill)))
      return 0;
    uint64_t points = 0;
    for (const ClipperLib::Path& path : out) points += path.size();
    // Built aside, so that `result` stays empty unless everything succeeds.
    TQClipperResult made{};
    // The extra element keeps an empty outcome from asking malloc for 0 bytes, where a null would
    // look like a failure.
    made.counts = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (out.size() + 1)));
    made.xy = static_cast<int64_t*>(std::malloc(sizeof(int64_t) * 2 * (points + 1)));
    if (!made.counts || !made.xy) {
      tq_clipper_release(&made);
      return 0;
    }
    int64_t* xy = made.xy;
    for (const ClipperLib::Path& path : out) {
      // Holes run the opposite way and count negative: a 10 x 10 square with a 4 x 4 hole gives
      // 84.
      made.area += ClipperLib::Area(path);
      made.counts[made.polygonCount++] = uint32_t(path.size());
      for (const ClipperLib::IntPoint& p : path) {
        *xy++ = p.X;
        *xy++ = p.Y;
      }
    }
    made.pointCount = points;
    *result = made;
    return 1;
  } catch (...) {
    // The library reports coordinates out of its range by throwing; nothing escapes the module.
    return 0;
  }
}

// Clearing the pointers makes a second release of the same result do nothing.
void tq_clipper_release(TQClipperResult* result) {
  std::free(result->xy);
  std::free(result->counts);
  *result = TQClipperResult{};
}

}  // extern "C"
