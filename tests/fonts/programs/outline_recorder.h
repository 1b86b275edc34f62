#pragma once
// A glyph builder that records outlines as contours of segments, for the tests of the CFF and
// Type 1 readers and their interpreters.

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/streams/memory_stream.h"

namespace TQ::OutlineTests {

struct Segment {
  char kind;  // 'L' line, 'C' cubic curve
  std::vector<double> points;
};

struct Contour {
  double startX = 0, startY = 0;
  std::vector<Segment> segments;
};

using Outline = std::vector<Contour>;

class COutlineRecorder final : public CRefCounter<IGlyphBuilder> {
 public:
  // Coordinates are multiplied by scale (em units to font units).
  explicit COutlineRecorder(double scale = 1) : m_scale(scale) {}

  void BeginGlyph(uint32_t) override { ++begins; }
  void MoveTo(double x, double y) override {
    ++moves;
    Contour c;
    c.startX = x * m_scale, c.startY = y * m_scale;
    outline.push_back(c);
  }
  void LineTo(double x, double y) override { Add('L', {x, y}); }
  void QuadTo(double, double, double, double) override { ++quads; }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    Add('C', {x1, y1, x2, y2, x3, y3});
  }
  void ClosePath() override { ++closes; }
  void EndGlyph() override { ++ends; }

  Outline outline;
  int begins = 0, ends = 0, moves = 0, closes = 0, quads = 0, segmentsWithoutMove = 0;

 private:
  void Add(char kind, std::vector<double> points) {
    if (outline.empty()) {
      ++segmentsWithoutMove;
      outline.emplace_back();
    }
    for (double& v : points) v *= m_scale;
    outline.back().segments.push_back({kind, std::move(points)});
  }

  double m_scale;
};

// Drops lines of zero length (a reader may leave them out) and contours without segments; a
// contour's last line that only returns to its start goes too, since the contour closes there.
inline Outline Normalised(Outline outline, double tolerance = 1e-9) {
  Outline out;
  for (Contour& c : outline) {
    std::vector<Segment> kept;
    double x = c.startX, y = c.startY;
    for (Segment& s : c.segments) {
      const size_t n = s.points.size();
      const double nx = s.points[n - 2], ny = s.points[n - 1];
      if (s.kind == 'L' && std::fabs(nx - x) <= tolerance && std::fabs(ny - y) <= tolerance) continue;
      x = nx, y = ny;
      kept.push_back(std::move(s));
    }
    if (!kept.empty() && kept.back().kind == 'L' && std::fabs(x - c.startX) <= tolerance &&
        std::fabs(y - c.startY) <= tolerance)
      kept.pop_back();
    c.segments = std::move(kept);
    if (!c.segments.empty()) out.push_back(std::move(c));
  }
  return out;
}

// The largest coordinate difference between two contours, or -1 when their segments differ.
inline double ContourDistance(const Contour& ca, const Contour& cb) {
  if (ca.segments.size() != cb.segments.size()) return -1;
  double worst = std::fmax(std::fabs(ca.startX - cb.startX), std::fabs(ca.startY - cb.startY));
  for (size_t s = 0; s < ca.segments.size(); ++s) {
    const Segment& sa = ca.segments[s];
    const Segment& sb = cb.segments[s];
    if (sa.kind != sb.kind || sa.points.size() != sb.points.size()) return -1;
    for (size_t k = 0; k < sa.points.size(); ++k)
      worst = std::fmax(worst, std::fabs(sa.points[k] - sb.points[k]));
  }
  return worst;
}

// The largest coordinate difference, or -1 when the shapes differ; contours may come in any
// order (each is matched with its nearest unmatched counterpart).
inline double OutlineDistance(const Outline& a, const Outline& b) {
  if (a.size() != b.size()) return -1;
  std::vector<bool> used(b.size(), false);
  double worst = 0;
  for (const Contour& ca : a) {
    double best = -1;
    size_t bestIndex = 0;
    for (size_t j = 0; j < b.size(); ++j) {
      if (used[j]) continue;
      const double d = ContourDistance(ca, b[j]);
      if (d >= 0 && (best < 0 || d < best)) best = d, bestIndex = j;
    }
    if (best < 0) return -1;
    used[bestIndex] = true;
    worst = std::fmax(worst, best);
  }
  return worst;
}

inline std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline ISmartPtr<IStream> MemoryStreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

}  // namespace TQ::OutlineTests
