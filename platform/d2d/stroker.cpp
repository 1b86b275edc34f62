#include "platform/d2d/stroker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TQ::Platform::D2D {

namespace {

constexpr double kPi = std::numbers::pi;
// Beyond this many dashes along one figure the pattern is finer than anything drawn and the
// figure is stroked solid; it also bounds the work for hostile patterns.
constexpr double kMaxDashesPerFigure = double(1 << 20);
constexpr int kMaxArcSteps = 4096;

// One stretch of stroke between two ends: a dash, or a whole figure.
struct Piece {
  std::vector<GeoPoint> points;
  std::vector<uint8_t> round;  // per point: the join there is round whatever the style
  CapKind startCap = CapKind::Flat;
  CapKind endCap = CapKind::Flat;
  GeoPoint direction{1, 0};  // for a piece of one point
  bool closed = false;
  bool dot = false;  // made by a zero-length dash: drawn even with one point

  void Clear() {
    points.clear();
    round.clear();
    closed = dot = false;
  }
  void Add(GeoPoint p, uint8_t r) {
    if (!points.empty() && points.back().x == p.x && points.back().y == p.y) {
      round.back() |= r;
      return;
    }
    points.push_back(p);
    round.push_back(r);
  }
};

GeoPoint Unit(GeoPoint a, GeoPoint b, double& length) {
  double dx = b.x - a.x, dy = b.y - a.y;
  const double square = dx * dx + dy * dy;
  // hypot only where the square under- or overflows: it is many times slower.
  length = square > 1e-280 && square < 1e280 ? std::sqrt(square) : std::hypot(dx, dy);
  if (!(length > 0)) return {1, 0};
  return {dx / length, dy / length};
}

// Working storage of the emitter: per edge of the piece being emitted, and the two sides of the
// strip being built.
struct EmitterBuffers {
  std::vector<GeoPoint> dirs;
  std::vector<double> lengths;
  std::vector<GeoPoint> left, right;
};

class CEmitter {
 public:
  CEmitter(const StrokeShape& shape, double width, double tolerance, PolygonSet& out, EmitterBuffers& buffers)
      : m_shape(shape),
        m_h(width / 2),
        m_out(out),
        m_dirs(buffers.dirs),
        m_lengths(buffers.lengths),
        m_left(buffers.left),
        m_right(buffers.right) {
    double ratio = tolerance < m_h ? 1 - tolerance / m_h : -1;
    m_step = ratio > -1 ? 2 * std::acos(ratio) : kPi / 2;
    if (!(m_step > 0)) m_step = kPi / 2;
    m_cosStep = std::cos(m_step);
    // The tip lies h / cos(turn / 2) from the vertex: within the tolerance of the arc while
    // cos(turn / 2) >= h / (h + tolerance), that is cos(turn) >= 2 (h / (h + tolerance))² - 1.
    const double ratioTip = m_h / (m_h + tolerance);
    m_tipDot = 2 * ratioTip * ratioTip - 1;
  }

  // Whether the outline has grown past its limit: nothing more is emitted then.
  bool Full() const { return m_out.points.size() + m_left.size() + m_right.size() > kMaxStrokeOutlinePoints; }

  void Emit(const Piece& piece) {
    const std::vector<GeoPoint>& p = piece.points;
    if (p.empty() || Full()) return;
    if (p.size() == 1) {
      if (piece.closed) return;
      Dot(p[0], piece.direction, piece.startCap, piece.endCap);
      return;
    }
    size_t n = p.size();
    size_t edges = piece.closed ? n : n - 1;
    m_dirs.resize(edges);
    m_lengths.resize(edges);
    for (size_t i = 0; i < edges; ++i) m_dirs[i] = Unit(p[i], p[i + 1 < n ? i + 1 : 0], m_lengths[i]);
    // Edges whose joins allow it run together into one strip: the outline of the bands and the
    // joins between them as one polygon, which is what they cover, in far fewer edges.
    // An open piece's caps go into the outlines of its first and last strips: a dash is then
    // one polygon, not a strip with a cap at either end that the rasterizer sweeps three times.
    m_startCapPending = !piece.closed;
    if (m_startCapPending) {
      m_startCapAt = p[0];
      m_startCapDir = {-m_dirs[0].x, -m_dirs[0].y};
      m_startCap = piece.startCap;
    }
    StartStrip(p[0], m_dirs[0]);
    for (size_t i = 1; i < edges; ++i) {
      if (Full()) return;
      const GeoPoint& v = p[i];
      if (ContinueStrip(v, m_dirs[i - 1], m_dirs[i], m_lengths[i - 1], m_lengths[i], piece.round[i]))
        continue;
      EndStrip(v, m_dirs[i - 1]);
      Join(v, m_dirs[i - 1], m_dirs[i], piece.round[i]);
      StartStrip(v, m_dirs[i]);
    }
    const GeoPoint& last = p[edges % n];
    const GeoPoint lastDir = m_dirs[edges - 1];
    if (piece.closed) {
      EndStrip(last, lastDir);
      Join(p[0], lastDir, m_dirs[0], piece.round[0]);
    } else {
      EndStrip(last, lastDir, &piece.endCap);
    }
  }

 private:
  void Finish(size_t begin) {
    // Every piece winds positively, so that their non-zero fill is their union.
    std::vector<GeoPoint>& pts = m_out.points;
    double area = 0;
    size_t n = pts.size() - begin;
    for (size_t i = 0; i < n; ++i) {
      const GeoPoint& a = pts[begin + i];
      const GeoPoint& b = pts[begin + (i + 1 < n ? i + 1 : 0)];
      area += a.x * b.y - b.x * a.y;
    }
    if (!(area != 0)) {
      pts.resize(begin);
      return;
    }
    if (area < 0) std::reverse(pts.begin() + long(begin), pts.end());
    m_out.ends.push_back(uint32_t(pts.size()));
  }

  void Polygon(std::initializer_list<GeoPoint> points) {
    size_t begin = m_out.points.size();
    m_out.points.insert(m_out.points.end(), points);
    Finish(begin);
  }

  // A strip runs along the edges from `a` in direction `d`: both sides (left is +normal) are
  // gathered along it and joined into one polygon where it ends.
  void StartStrip(GeoPoint a, GeoPoint d) {
    const GeoPoint n{-d.y * m_h, d.x * m_h};
    m_left.clear();
    m_right.clear();
    m_left.push_back({a.x + n.x, a.y + n.y});
    m_right.push_back({a.x - n.x, a.y - n.y});
  }

  // Ends the strip at `b`; `endCap`, where given, closes it there, and a pending start cap closes
  // it where it began.
  void EndStrip(GeoPoint b, GeoPoint d, const CapKind* endCap = nullptr) {
    const GeoPoint n{-d.y * m_h, d.x * m_h};
    m_left.push_back({b.x + n.x, b.y + n.y});
    m_right.push_back({b.x - n.x, b.y - n.y});
    // Right side forward, left side back: the strip winds positively, as every piece must (its
    // joins never fold it back, so no area needs measuring). A cap runs from the right side to the
    // left one round the outside of its end, so it winds the same way.
    m_out.points.insert(m_out.points.end(), m_right.begin(), m_right.end());
    if (endCap) CapOutline(b, d, *endCap);
    m_out.points.insert(m_out.points.end(), m_left.rbegin(), m_left.rend());
    if (m_startCapPending) {
      CapOutline(m_startCapAt, m_startCapDir, m_startCap);
      m_startCapPending = false;
    }
    m_out.ends.push_back(uint32_t(m_out.points.size()));
  }

  // The outline of a cap at end point `e`, `d` pointing out of the stroke: the points between
  // the right side's end (e - n) and the left side's (e + n), going round the outside.
  void CapOutline(GeoPoint e, GeoPoint d, CapKind kind) {
    const double h = m_h;
    const GeoPoint n{-d.y * h, d.x * h};
    std::vector<GeoPoint>& pts = m_out.points;
    switch (kind) {
      case CapKind::Flat:
        return;
      case CapKind::Square:
        pts.push_back({e.x - n.x + d.x * h, e.y - n.y + d.y * h});
        pts.push_back({e.x + n.x + d.x * h, e.y + n.y + d.y * h});
        return;
      case CapKind::Triangle:
        pts.push_back({e.x + d.x * h, e.y + d.y * h});
        return;
      case CapKind::Round: {
        // The same steps as a fan from e + n turning back by half a turn, walked the other way.
        const int steps = std::max(1, int(std::min<double>(kMaxArcSteps, std::ceil(kPi / m_step))));
        const double a0 = std::atan2(n.y, n.x);
        for (int i = steps - 1; i >= 1; --i) {
          const double a = a0 - kPi * i / steps;
          pts.push_back({e.x + h * std::cos(a), e.y + h * std::sin(a)});
        }
        return;
      }
    }
  }

  // A piece without extent: its two caps, back to back, as one polygon.
  void Dot(GeoPoint e, GeoPoint d, CapKind startCap, CapKind endCap) {
    const GeoPoint n{-d.y * m_h, d.x * m_h};
    const size_t begin = m_out.points.size();
    m_out.points.push_back({e.x - n.x, e.y - n.y});
    CapOutline(e, d, endCap);
    m_out.points.push_back({e.x + n.x, e.y + n.y});
    CapOutline(e, {-d.x, -d.y}, startCap);
    Finish(begin);
  }

  // Takes the join at `v` into the current strip where that outlines the same area: the turn is
  // below a right angle and the inner sides of the two bands meet within the first half of each
  // edge (so consecutive joins cannot cross, and the strip never folds back on itself). The outer
  // side gets the join's own outline, the inner side the point where the bands' sides meet.
  bool ContinueStrip(GeoPoint v, GeoPoint d1, GeoPoint d2, double length1, double length2, bool forceRound) {
    const double cross = d1.x * d2.y - d1.y * d2.x;
    const double dot = d1.x * d2.x + d1.y * d2.y;
    if (!(dot > 0)) return false;
    if (std::abs(cross) < 1e-12) return true;
    const double h = m_h;
    if (!(2 * h * std::abs(cross) <= (1 + dot) * std::min(length1, length2))) return false;
    const double s = cross > 0 ? -h : h;
    // s > 0: the outer side is the left one.
    std::vector<GeoPoint>& outer = s > 0 ? m_left : m_right;
    std::vector<GeoPoint>& inner = s > 0 ? m_right : m_left;
    const double k = s / (1 + dot);
    const GeoPoint tip{v.x + (-d1.y - d2.y) * k, v.y + (d1.x + d2.x) * k};
    inner.push_back({2 * v.x - tip.x, 2 * v.y - tip.y});
    const GeoPoint p1{v.x - d1.y * s, v.y + d1.x * s}, p2{v.x - d2.y * s, v.y + d2.x * s};
    const JoinKind kind = forceRound ? JoinKind::Round : m_shape.join;
    switch (kind) {
      case JoinKind::Round: {
        // A turn so small that the miter tip strays from the arc by less than the tolerance:
        // the tip alone stands for the arc (closer to its area than the chord from p1 to p2).
        if (dot >= m_tipDot) {
          outer.push_back(tip);
          return true;
        }
        outer.push_back(p1);
        // Most turns inside a flattened curve take one step: no angles needed for them.
        if (dot < m_cosStep) {
          const double turn = std::atan2(cross, dot);
          const int steps = int(std::clamp<double>(std::ceil(std::abs(turn) / m_step), 1, kMaxArcSteps));
          const double a0 = std::atan2(p1.y - v.y, p1.x - v.x);
          for (int i = 1; i < steps; ++i) {
            const double a = a0 + turn * i / steps;
            outer.push_back({v.x + h * std::cos(a), v.y + h * std::sin(a)});
          }
        }
        outer.push_back(p2);
        return true;
      }
      case JoinKind::Bevel:
        outer.push_back(p1);
        outer.push_back(p2);
        return true;
      default:
        break;
    }
    const double c = std::sqrt(std::max(0.0, (1 + dot) / 2));
    const double limit = m_shape.miterLimit;
    if (c * limit >= 1) {
      outer.push_back(tip);
    } else if (kind == JoinKind::MiterOrBevel) {
      outer.push_back(p1);
      outer.push_back(p2);
    } else {
      const double t = (limit - c) / (1 / c - c);
      outer.push_back(p1);
      outer.push_back({p1.x + (tip.x - p1.x) * t, p1.y + (tip.y - p1.y) * t});
      outer.push_back({p2.x + (tip.x - p2.x) * t, p2.y + (tip.y - p2.y) * t});
      outer.push_back(p2);
    }
    return true;
  }

  // A fan around `c` from `c + from` turning by `sweep` radians.
  void Fan(GeoPoint c, GeoPoint from, double sweep) {
    size_t begin = m_out.points.size();
    int steps = int(std::min<double>(kMaxArcSteps, std::ceil(std::abs(sweep) / m_step)));
    steps = std::max(1, steps);
    double a0 = std::atan2(from.y, from.x);
    m_out.points.push_back(c);
    for (int i = 0; i <= steps; ++i) {
      double a = a0 + sweep * i / steps;
      m_out.points.push_back({c.x + m_h * std::cos(a), c.y + m_h * std::sin(a)});
    }
    Finish(begin);
  }

  void Join(GeoPoint v, GeoPoint d1, GeoPoint d2, bool forceRound) {
    double cross = d1.x * d2.y - d1.y * d2.x;
    double dot = d1.x * d2.x + d1.y * d2.y;
    if (std::abs(cross) < 1e-12 && dot > 0) return;
    JoinKind kind = forceRound ? JoinKind::Round : m_shape.join;
    double h = m_h;
    if (std::abs(cross) < 1e-12) {
      // A turn back on itself: both sides are outside, the join reaches forward.
      GeoPoint n1{-d1.y * h, d1.x * h};
      if (kind == JoinKind::Round) {
        Fan(v, n1, -kPi);
      } else if (kind == JoinKind::Miter) {
        double l = m_shape.miterLimit * h;
        Polygon({{v.x + n1.x, v.y + n1.y},
                 {v.x + n1.x + d1.x * l, v.y + n1.y + d1.y * l},
                 {v.x - n1.x + d1.x * l, v.y - n1.y + d1.y * l},
                 {v.x - n1.x, v.y - n1.y}});
      }
      return;
    }
    double s = cross > 0 ? -h : h;
    GeoPoint p1{v.x - d1.y * s, v.y + d1.x * s}, p2{v.x - d2.y * s, v.y + d2.x * s};
    if (kind == JoinKind::Round) {
      double turn = std::atan2(cross, dot);
      Fan(v, {p1.x - v.x, p1.y - v.y}, turn);
      return;
    }
    if (kind == JoinKind::Bevel) {
      Polygon({v, p1, p2});
      return;
    }
    double c = std::sqrt(std::max(0.0, (1 + dot) / 2));  // cosine of half the turn
    double limit = m_shape.miterLimit;
    // The tip lies 1/c half-widths from the vertex along the bisector.
    double k = s / (1 + dot);
    GeoPoint tip{v.x + (-d1.y - d2.y) * k, v.y + (d1.x + d2.x) * k};
    if (c * limit >= 1) {
      Polygon({v, p1, tip, p2});
    } else if (kind == JoinKind::MiterOrBevel) {
      Polygon({v, p1, p2});
    } else {
      // Cut square across the bisector at the limit.
      double t = (limit - c) / (1 / c - c);
      Polygon({v,
               p1,
               {p1.x + (tip.x - p1.x) * t, p1.y + (tip.y - p1.y) * t},
               {p2.x + (tip.x - p2.x) * t, p2.y + (tip.y - p2.y) * t},
               p2});
    }
  }

  const StrokeShape& m_shape;
  double m_h;
  double m_step;
  double m_cosStep;
  double m_tipDot;
  PolygonSet& m_out;
  // The start cap of the open piece being emitted, until its first strip ends.
  bool m_startCapPending = false;
  GeoPoint m_startCapAt{};
  GeoPoint m_startCapDir{1, 0};
  CapKind m_startCap = CapKind::Flat;
  std::vector<GeoPoint>& m_dirs;
  std::vector<double>& m_lengths;
  std::vector<GeoPoint>& m_left;
  std::vector<GeoPoint>& m_right;
};

// One run of stroked edges of a figure, its repeated points merged.
struct Run {
  std::vector<GeoPoint> points;
  std::vector<uint8_t> round;
  bool closed = false;
};

// Runs of one figure; the runs of earlier figures are refilled rather than freed.
struct RunList {
  std::vector<Run> runs;
  size_t count = 0;

  Run& Add() {
    if (count == runs.size()) runs.emplace_back();
    Run& run = runs[count++];
    run.points.clear();
    run.round.clear();
    run.closed = false;
    return run;
  }
};

void SplitRuns(const Polyline& line, const StrokeShape& shape, RunList& runs) {
  size_t n = line.points.size();
  size_t edges = line.stroked.size();
  auto roundAt = [&](size_t i) -> uint8_t {
    return line.roundJoin[i] || !line.corner[i] || shape.join == JoinKind::Round ? 1 : 0;
  };
  auto add = [](Run& r, GeoPoint p, uint8_t round) {
    if (!r.points.empty() && r.points.back().x == p.x && r.points.back().y == p.y) {
      r.round.back() |= round;
      return;
    }
    r.points.push_back(p);
    r.round.push_back(round);
  };
  bool all = std::all_of(line.stroked.begin(), line.stroked.end(), [](uint8_t s) { return s != 0; });
  if (all) {
    Run& r = runs.Add();
    for (size_t i = 0; i < n; ++i) add(r, line.points[i], roundAt(i));
    if (line.closed && r.points.size() > 1 && r.points.back().x == r.points[0].x &&
        r.points.back().y == r.points[0].y) {
      r.round[0] |= r.round.back();
      r.points.pop_back();
      r.round.pop_back();
    }
    r.closed = line.closed && r.points.size() > 1;
    return;
  }
  // Unstroked edges cut the figure into open runs; a closed figure starts after one of them.
  size_t start = 0;
  if (line.closed)
    for (size_t i = 0; i < edges; ++i)
      if (!line.stroked[i]) start = (i + 1) % n;
  Run* current = nullptr;
  for (size_t k = 0; k < edges; ++k) {
    size_t i = (start + k) % n;
    size_t j = (i + 1) % n;
    if (!line.stroked[i]) {
      current = nullptr;
      continue;
    }
    if (!current) {
      current = &runs.Add();
      add(*current, line.points[i], roundAt(i));
    }
    add(*current, line.points[j], roundAt(j));
  }
}

void EmitSolid(CEmitter& emitter, const Run& run, const StrokeShape& shape, Piece& piece) {
  piece.Clear();
  piece.points = run.points;
  piece.round = run.round;
  piece.closed = run.closed;
  piece.startCap = shape.startCap;
  piece.endCap = shape.endCap;
  emitter.Emit(piece);
}

void EmitDashed(CEmitter& emitter, const Run& run, const StrokeShape& shape, double width, Piece& piece) {
  const std::vector<GeoPoint>& p = run.points;
  size_t n = p.size();
  size_t edges = run.closed ? n : n - 1;
  double total = 0, len;
  for (size_t i = 0; i < edges; ++i) {
    Unit(p[i], p[(i + 1) % n], len);
    total += len;
  }
  size_t count = shape.dashes.size();
  double period = 0;
  for (double d : shape.dashes) period += d * width;
  if (!(total / period < kMaxDashesPerFigure)) {
    EmitSolid(emitter, run, shape, piece);
    return;
  }
  // Where the pattern stands at the start of the figure.
  double offset = std::fmod(shape.dashOffset * width, period);
  if (offset < 0) offset += period;
  size_t entry = 0;
  while (offset > shape.dashes[entry] * width || (offset > 0 && offset == shape.dashes[entry] * width)) {
    offset -= shape.dashes[entry] * width;
    entry = (entry + 1) % count;
  }
  double remaining = shape.dashes[entry] * width - offset;
  bool on = entry % 2 == 0;

  Piece first;  // of a closed figure: the dash that starts on its first point
  bool firstOpen = false;
  piece.Clear();
  auto startPiece = [&](GeoPoint at, GeoPoint dir, CapKind cap, uint8_t round, bool dot) {
    piece.Clear();
    piece.points.push_back(at);
    piece.round.push_back(round);
    piece.startCap = cap;
    piece.direction = dir;
    piece.dot = dot;
  };
  if (on) {
    double l0;
    startPiece(p[0], Unit(p[0], p[1], l0), run.closed ? shape.dashCap : shape.startCap, run.round[0],
               remaining == 0);
    firstOpen = run.closed;
  }
  for (size_t i = 0; i < edges; ++i) {
    GeoPoint a = p[i], b = p[(i + 1) % n];
    GeoPoint d = Unit(a, b, len);
    double pos = 0;
    while (remaining <= len - pos) {
      pos += remaining;
      GeoPoint at{a.x + d.x * pos, a.y + d.y * pos};
      if (pos >= len) at = b;
      if (on) {
        piece.Add(at, 0);
        piece.endCap = shape.dashCap;
        if (firstOpen) {
          first = piece;
          firstOpen = false;
        } else {
          emitter.Emit(piece);
        }
        piece.Clear();
      }
      entry = (entry + 1) % count;
      remaining = shape.dashes[entry] * width;
      on = !on;
      if (on) startPiece(at, d, shape.dashCap, pos >= len ? run.round[(i + 1) % n] : 0, remaining == 0);
      if (pos >= len && remaining > 0) break;
    }
    if (remaining > len - pos) {
      remaining -= len - pos;
      if (on) piece.Add(b, run.round[(i + 1) % n]);
    }
  }
  if (!on || piece.points.empty()) {
    // A closed figure that ends between dashes still has the dash it started with.
    if (!first.points.empty()) emitter.Emit(first);
    return;
  }
  if (!run.closed) {
    if (piece.points.size() == 1 && !piece.dot) return;
    piece.endCap = shape.endCap;
    emitter.Emit(piece);
    return;
  }
  if (firstOpen) {
    // The pattern never broke: the figure is one closed stroke.
    piece.points.pop_back();
    piece.round.pop_back();
    piece.closed = piece.points.size() > 1;
    emitter.Emit(piece);
    return;
  }
  if (!first.points.empty()) {
    // The last dash runs into the first one across the start point.
    piece.round.back() = run.round[0];
    for (size_t k = 1; k < first.points.size(); ++k) piece.Add(first.points[k], first.round[k]);
    piece.endCap = first.endCap;
    emitter.Emit(piece);
    return;
  }
  if (piece.points.size() > 1 || piece.dot) {
    piece.endCap = shape.dashCap;
    emitter.Emit(piece);
  }
}

}  // namespace

bool MakeStrokeShape(CapKind startCap, CapKind endCap, CapKind dashCap, JoinKind join, double miterLimit,
                     DashKind dashKind, const float* dashes, size_t dashCount, double dashOffset,
                     StrokeShape& out) {
  auto capOk = [](CapKind c) { return uint8_t(c) <= uint8_t(CapKind::Triangle); };
  if (!capOk(startCap) || !capOk(endCap) || !capOk(dashCap) ||
      uint8_t(join) > uint8_t(JoinKind::MiterOrBevel) || uint8_t(dashKind) > uint8_t(DashKind::Custom))
    return false;
  if (std::isnan(miterLimit) || !std::isfinite(dashOffset)) return false;
  StrokeShape shape;
  shape.startCap = startCap;
  shape.endCap = endCap;
  shape.dashCap = dashCap;
  shape.join = join;
  shape.miterLimit = std::max(1.0, miterLimit);
  shape.dashOffset = dashOffset;
  switch (dashKind) {
    case DashKind::Solid:
      break;
    case DashKind::Dash:
      shape.dashes = {2, 2};
      break;
    case DashKind::Dot:
      shape.dashes = {0, 2};
      break;
    case DashKind::DashDot:
      shape.dashes = {2, 2, 0, 2};
      break;
    case DashKind::DashDotDot:
      shape.dashes = {2, 2, 0, 2, 0, 2};
      break;
    case DashKind::Custom: {
      if (dashCount > 0 && !dashes) return false;
      double sum = 0;
      for (size_t i = 0; i < dashCount; ++i) {
        double v = dashes[i];
        if (!std::isfinite(v) || v < 0) return false;
        sum += v;
      }
      if (!(sum > 0) || !std::isfinite(sum)) break;
      shape.dashes.assign(dashes, dashes + dashCount);
      if (dashCount % 2) shape.dashes.insert(shape.dashes.end(), dashes, dashes + dashCount);
      break;
    }
  }
  out = std::move(shape);
  return true;
}

bool StrokePolylines(const std::vector<Polyline>& lines, const StrokeShape& shape, double width,
                     double tolerance, PolygonSet& out) {
  if (!(width > 0) || !std::isfinite(width)) return true;
  const size_t firstPoint = out.points.size(), firstEnd = out.ends.size();
  if (!(tolerance > 0)) tolerance = 0.25;
  // Pages hold thousands of small strokes: their working storage stays with the thread, so that
  // a stroke no larger than the ones before allocates nothing here.
  struct Scratch {
    EmitterBuffers buffers;
    RunList runs;
    Piece piece;
  };
  thread_local Scratch scratch;
  CEmitter emitter(shape, width, tolerance, out, scratch.buffers);
  RunList& runs = scratch.runs;
  Piece& piece = scratch.piece;
  size_t largest = 0;
  for (const Polyline& line : lines) {
    runs.count = 0;
    if (line.points.empty()) continue;
    largest = std::max(largest, line.points.size());
    SplitRuns(line, shape, runs);
    for (size_t r = 0; r < runs.count; ++r) {
      const Run& run = runs.runs[r];
      if (run.points.size() == 1) {
        // A figure without extent: a dot, capped at both sides when it is open.
        if (line.closed) continue;
        piece.Clear();
        piece.points = run.points;
        piece.round = run.round;
        piece.startCap = shape.startCap;
        piece.endCap = shape.endCap;
        piece.direction = {1, 0};
        emitter.Emit(piece);
      } else if (shape.dashes.empty()) {
        EmitSolid(emitter, run, shape, piece);
      } else {
        EmitDashed(emitter, run, shape, width, piece);
      }
      if (emitter.Full()) break;
    }
    if (emitter.Full()) break;
  }
  const bool full = emitter.Full();
  if (full) {
    out.points.resize(firstPoint);
    out.ends.resize(firstEnd);
  }
  // A rare huge figure (or one with many round turns of a wide pen) does not keep its storage.
  constexpr size_t kKeptPoints = size_t{1} << 14;
  const EmitterBuffers& buffers = scratch.buffers;
  if (largest > kKeptPoints || runs.runs.size() > 64 || buffers.left.capacity() > kKeptPoints ||
      buffers.right.capacity() > kKeptPoints || buffers.dirs.capacity() > kKeptPoints ||
      piece.points.capacity() > kKeptPoints)
    scratch = Scratch{};
  return !full;
}

bool CairoCanStroke(const StrokeShape& shape) {
  if (shape.startCap != shape.endCap || shape.startCap == CapKind::Triangle) return false;
  if (!shape.dashes.empty() && shape.dashCap != shape.startCap) return false;
  return shape.join != JoinKind::Miter;
}

}  // namespace TQ::Platform::D2D
