#pragma once
// Inside the drawing stand-in: antialiased filling of small polygon sets in one plain colour,
// straight into an ARGB32 image. Each pixel's coverage is the part of it inside the union of the
// polygons by the non-zero rule (overlapping parts count once, opposite windings cancel), exact
// along each of 16 sample lines a row, as Cairo's coverage is, without Cairo's cost per call.
// Stroke outlines of thin paths are what it is for: many small shapes, each a few hundred pixels.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d2d/geometry_data.h"

namespace TQ::Platform::D2D {

struct PixelWindow {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) × [y0, y1)
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

class CoverageRasterizer {
 public:
  // Largest window, in pixels, that one fill may cover: beyond it the caller leaves the work to
  // Cairo (large areas are Cairo's strength and the buffer would grow with them).
  static constexpr int64_t kMaxArea = 1 << 18;

  // Most steps of work one fill may take: crossings placed, moved while sorting or sorted outright.
  // Crossings that keep their order cost one step each (a dense zigzag of 50 million is drawn);
  // a self-crossing scribble of long edges reorders them on every line, and is given up.
  static constexpr uint64_t kMaxWork = uint64_t{1} << 26;
  // Most crossings of edges with sample lines a fill through Cairo may have: its scan converter
  // reorders them as the sweep here does, with no budget of its own.
  static constexpr uint64_t kMaxCrossings = uint64_t{1} << 23;

  enum Result { kNothing, kDone, kTooLarge, kTooMuchWork };
  // Accumulates `polygons` (device pixels, moved by dx, dy) over their bounding box inside
  // `clip`. kNothing when nothing lies inside; kTooLarge when the box is larger than kMaxArea or a
  // point is not finite (the caller draws it otherwise); kTooMuchWork when the sweep would take more
  // than kMaxWork steps (nobody draws it). The window is empty unless kDone.
  Result Rasterize(const PolygonSet& polygons, const PixelWindow& clip, double dx = 0, double dy = 0);
  // The crossings of `polygons`' edges with the sample lines of the rows [top, bottom), the work a
  // fill of them takes, counted up to `limit` (past it, counting stops).
  static uint64_t Crossings(const PolygonSet& polygons, double top, double bottom, uint64_t limit);
  const PixelWindow& Window() const { return m_window; }
  // Composes the colour (straight, components 0..1) source-over into `pixels` (premultiplied
  // B, G, R, A in 32-bit words; `stride` bytes a row; the window's coordinates are pixels of it).
  void Compose(uint8_t* pixels, int stride, double r, double g, double b, double a) const;
  // Writes the coverage, 0..255, of the window's pixels into `bytes` (one byte a pixel, `stride`
  // bytes a row, the window's coordinates as pixels of it); pixels not covered are left as they are.
  void WriteCoverage(uint8_t* bytes, int stride) const;
  // Coverage of the window's pixel (x, y) in window coordinates, 0..1 (tests).
  double Coverage(int x, int y) const;
  // The bytes its buffers hold, which is all the memory a rasterization takes.
  size_t HeldBytes() const;
  // Off, every sample line is swept; on (the default), a line that crosses the same upright
  // edges as the line before adds that line's sums again. Both give the same coverage (tests).
  void SetLineReplay(bool on) { m_replay = on; }
  // On (the default), each crossing moves along its edge by one step a line, and a line whose
  // crossings keep the set and order of the line before takes that line's spans without sorting
  // or walking the winding again. Off, every crossing is placed from its edge and every line not
  // replayed is sorted and walked: the same coverage up to float rounding (tests).
  void SetMovedLines(bool on) { m_moved = on; }

 private:
  // Sample lines per pixel row: the coverage is exact along them and sampled across them.
  static constexpr int kSamples = 16;
  struct Edge {
    double x0, y0, dxdy;
    int first, last;  // the sample lines crossed, [first, last)
    int dir;
  };
  // An edge crossing the current sample line, and where; with the edge's last sample line and
  // direction (`lastAndUp`: the line shifted left by one, the low bit set for an edge going
  // down the rows), so that the sweep reads the edge itself only to place it.
  // `raw` is the place before clipping to the window, `step` its move from one line to the next.
  struct Crossing {
    double x;
    double raw, step;
    uint32_t edge;
    uint32_t lastAndUp;
  };
  // One addition of a sample line to a cell of its row.
  struct LineOp {
    int cell;
    float delta;
  };
  void AddEdge(double x0, double y0, double x1, double y1);
  // False when the work passed kMaxWork (the cells touched are cleared by the next call).
  bool Accumulate();
  void ClearCells();

  PixelWindow m_window;
  int m_width = 0, m_height = 0;
  // Per row m_width + 2 cells of area change, summed from the left; zero outside each row's
  // [m_rowBegin, m_rowEnd) between accumulations.
  std::vector<float> m_cells;
  // Per row the first cell touched and one past the last: the sum is 0 outside.
  std::vector<int> m_rowBegin, m_rowEnd;
  // Edges of the polygons, their order by first sample line (m_lineStart: where each line's
  // edges begin in it) and the crossings of the line being swept, in order along it.
  std::vector<Edge> m_edges;
  std::vector<uint32_t> m_lineStart, m_fill, m_order;
  std::vector<Crossing> m_active;
  // The additions of the last line swept, while it may be replayed.
  std::vector<LineOp> m_lineOps;
  // The spans of the last line swept: pairs of places in m_active where a span begins and ends.
  std::vector<uint32_t> m_spans;
  bool m_replay = true, m_moved = true;
  // One row's coverage bytes while composing.
  mutable std::vector<uint8_t> m_rowCoverage;
};

}  // namespace TQ::Platform::D2D
