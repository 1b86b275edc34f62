#include "platform/d2d/mesh_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TQ::Platform::D2D {
namespace {

struct Point {
  double x, y;
};

Point Mid(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

struct Colour {
  float c[4];  // straight r, g, b, a
};

Colour Mid(const Colour& a, const Colour& b) {
  return {{(a.c[0] + b.c[0]) / 2, (a.c[1] + b.c[1]) / 2, (a.c[2] + b.c[2]) / 2, (a.c[3] + b.c[3]) / 2}};
}

// A tensor patch in device pixels: p[row][column], the column running along u and the row
// along v; k holds the corner colours at (0, 0), (0, 3), (3, 0) and (3, 3).
struct Patch {
  Point p[4][4];
  Colour k[4];
};

// Control points this close to the bilinear surface of the corners make a flat piece.
constexpr double kFlatness = 0.2;
// A piece colours every pixel whose inside it touches (centres nearer than half a pixel on each
// axis; a pixel that only shares an edge with it is left), as meshes have always been drawn
// here. Neighbours overlap by a pixel, the later one on top, which also closes the slivers that
// flat pieces leave against finer neighbours along a curved edge.
constexpr double kSpread = 0.5;
// Corners this close together make a collapsed edge, and colours this close are one colour.
constexpr double kSamePoint = 1e-3;
constexpr float kSameColour = 1.0f / 1024;
// Splits of one patch, pieces of the whole mesh, and pieces looked at (culled ones included),
// before the rest is drawn coarser. A patch folded along a line can keep its control hull over
// the output through every split while its pieces fall outside, so the pieces looked at are
// bounded too.
constexpr int kMaxDepth = 48;
constexpr size_t kPieceBudget = size_t{1} << 22;
constexpr size_t kVisitBudget = size_t{1} << 20;

// De Casteljau halves of one cubic.
void SplitCubic(const Point in[4], Point first[4], Point second[4]) {
  const Point ab = Mid(in[0], in[1]), bc = Mid(in[1], in[2]), cd = Mid(in[2], in[3]);
  const Point abc = Mid(ab, bc), bcd = Mid(bc, cd), m = Mid(abc, bcd);
  first[0] = in[0];
  first[1] = ab;
  first[2] = abc;
  first[3] = m;
  second[0] = m;
  second[1] = bcd;
  second[2] = cd;
  second[3] = in[3];
}

bool SamePoint(Point a, Point b) {
  return std::fabs(a.x - b.x) <= kSamePoint && std::fabs(a.y - b.y) <= kSamePoint;
}

bool SameColour(const Colour& a, const Colour& b) {
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(a.c[i] - b.c[i]) > kSameColour) return false;
  }
  return true;
}

class CMeshRasterizer {
 public:
  explicit CMeshRasterizer(const MeshPixels& out) : m_out(out) {}

  void Draw(const Patch& patch, int depth) {
    ++m_visits;
    double left = patch.p[0][0].x, right = left, top = patch.p[0][0].y, bottom = top;
    for (const auto& row : patch.p) {
      for (const Point& q : row) {
        left = std::min(left, q.x);
        right = std::max(right, q.x);
        top = std::min(top, q.y);
        bottom = std::max(bottom, q.y);
      }
    }
    // The patch lies inside the hull of its control points.
    if (right < m_out.x - 1 || left > m_out.x + m_out.width + 1 || bottom < m_out.y - 1 ||
        top > m_out.y + m_out.height + 1)
      return;
    const bool maySplit =
        depth < kMaxDepth && std::max(right - left, bottom - top) > 1 && m_pieces < kPieceBudget &&
        m_visits < kVisitBudget;
    const Point p00 = patch.p[0][0], p03 = patch.p[0][3], p30 = patch.p[3][0], p33 = patch.p[3][3];
    if (maySplit && !Flat(patch)) {
      Split(patch, depth);
      return;
    }
    // A bilinear patch with one edge collapsed to a point (and one colour there) is exactly
    // the triangle of its other corners, colours interpolated as over the triangle.
    const Colour* k = patch.k;
    if (SamePoint(p30, p33) && SameColour(k[2], k[3])) {
      FillTriangle(p00, p03, p30, k[0], k[1], k[2]);
    } else if (SamePoint(p00, p03) && SameColour(k[0], k[1])) {
      FillTriangle(p30, p33, p00, k[2], k[3], k[0]);
    } else if (SamePoint(p00, p30) && SameColour(k[0], k[2])) {
      FillTriangle(p03, p33, p00, k[1], k[3], k[0]);
    } else if (SamePoint(p03, p33) && SameColour(k[1], k[3])) {
      FillTriangle(p00, p30, p03, k[0], k[2], k[1]);
    } else {
      // A parallelogram maps to its parameters affinely; others are split until they are close
      // to one.
      const double dx = p00.x - p03.x - p30.x + p33.x, dy = p00.y - p03.y - p30.y + p33.y;
      if (maySplit && std::max(std::fabs(dx), std::fabs(dy)) > kFlatness) {
        Split(patch, depth);
        return;
      }
      const Point polygon[4] = {p00, p03, p33, p30};
      Colour cd;
      for (int i = 0; i < 4; ++i) cd.c[i] = k[0].c[i] - k[1].c[i] - k[2].c[i] + k[3].c[i];
      Fill(polygon, 4, p00, p03, p30, k[0], k[1], k[2], cd);
    }
    ++m_pieces;
  }

 private:
  static bool Flat(const Patch& patch) {
    const Point p00 = patch.p[0][0], p03 = patch.p[0][3], p30 = patch.p[3][0], p33 = patch.p[3][3];
    for (int r = 0; r < 4; ++r) {
      const double v = r / 3.0;
      for (int c = 0; c < 4; ++c) {
        const double u = c / 3.0;
        const double x = (1 - v) * ((1 - u) * p00.x + u * p03.x) + v * ((1 - u) * p30.x + u * p33.x);
        const double y = (1 - v) * ((1 - u) * p00.y + u * p03.y) + v * ((1 - u) * p30.y + u * p33.y);
        if (std::fabs(patch.p[r][c].x - x) > kFlatness || std::fabs(patch.p[r][c].y - y) > kFlatness)
          return false;
      }
    }
    return true;
  }

  // Halves the patch across its longer direction; the half nearer the start of the parameter
  // is drawn first, so that where a patch folds over itself the larger parameters show.
  void Split(const Patch& patch, int depth) {
    auto length = [](Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); };
    const double alongU = length(patch.p[0][0], patch.p[0][3]) + length(patch.p[3][0], patch.p[3][3]);
    const double alongV = length(patch.p[0][0], patch.p[3][0]) + length(patch.p[0][3], patch.p[3][3]);
    Patch first, second;
    if (alongU >= alongV) {
      for (int r = 0; r < 4; ++r) SplitCubic(patch.p[r], first.p[r], second.p[r]);
      const Colour top = Mid(patch.k[0], patch.k[1]), bottom = Mid(patch.k[2], patch.k[3]);
      first.k[0] = patch.k[0];
      first.k[1] = top;
      first.k[2] = patch.k[2];
      first.k[3] = bottom;
      second.k[0] = top;
      second.k[1] = patch.k[1];
      second.k[2] = bottom;
      second.k[3] = patch.k[3];
    } else {
      for (int c = 0; c < 4; ++c) {
        const Point column[4] = {patch.p[0][c], patch.p[1][c], patch.p[2][c], patch.p[3][c]};
        Point a[4], b[4];
        SplitCubic(column, a, b);
        for (int r = 0; r < 4; ++r) {
          first.p[r][c] = a[r];
          second.p[r][c] = b[r];
        }
      }
      const Colour leftMid = Mid(patch.k[0], patch.k[2]), rightMid = Mid(patch.k[1], patch.k[3]);
      first.k[0] = patch.k[0];
      first.k[1] = patch.k[1];
      first.k[2] = leftMid;
      first.k[3] = rightMid;
      second.k[0] = leftMid;
      second.k[1] = rightMid;
      second.k[2] = patch.k[2];
      second.k[3] = patch.k[3];
    }
    Draw(first, depth + 1);
    Draw(second, depth + 1);
  }

  void FillTriangle(Point a, Point b, Point c, const Colour& ka, const Colour& kb, const Colour& kc) {
    const Point polygon[3] = {a, b, c};
    Fill(polygon, 3, a, b, c, ka, kb, kc, Colour{{0, 0, 0, 0}});
  }

  // Fills the convex polygon. Its colour at a point is k0 + (ku - k0)·u + (kv - k0)·v + kd·u·v,
  // where (u, v) are the point's coordinates in the frame of `origin` and the edges to `uEnd`
  // and `vEnd`, clamped to [0, 1].
  void Fill(const Point* polygon, int count, Point origin, Point uEnd, Point vEnd, const Colour& k0,
            const Colour& ku, const Colour& kv, const Colour& kd) {
    const double ex = uEnd.x - origin.x, ey = uEnd.y - origin.y;
    const double fx = vEnd.x - origin.x, fy = vEnd.y - origin.y;
    const double det = ex * fy - ey * fx;
    // u = ux·(x - ox) + uy·(y - oy), v likewise; a collapsed frame gives its middle colour.
    double ux = 0, uy = 0, vx = 0, vy = 0, u0 = 0.5, v0 = 0.5;
    if (std::fabs(det) > 1e-12) {
      ux = fy / det;
      uy = -fx / det;
      vx = -ey / det;
      vy = ex / det;
      u0 = v0 = 0;
    }
    float base[4], du[4], dv[4], duv[4];
    for (int i = 0; i < 4; ++i) {
      duv[i] = kd.c[i];
      base[i] = k0.c[i];
      du[i] = ku.c[i] - k0.c[i];
      dv[i] = kv.c[i] - k0.c[i];
    }
    double top = polygon[0].y, bottom = top;
    for (int i = 1; i < count; ++i) {
      top = std::min(top, polygon[i].y);
      bottom = std::max(bottom, polygon[i].y);
    }
    const int rowFirst = std::max(m_out.y, static_cast<int>(std::floor(top - kSpread - 0.5)) + 1);
    const int rowLast =
        std::min(m_out.y + m_out.height - 1, static_cast<int>(std::ceil(bottom + kSpread - 0.5)) - 1);
    for (int row = rowFirst; row <= rowLast; ++row) {
      // The polygon's extent over the band of rows within kSpread of the pixel centres.
      const double yc = row + 0.5, lo = yc - kSpread, hi = yc + kSpread;
      double xl = INFINITY, xr = -INFINITY;
      for (int i = 0; i < count; ++i) {
        const Point p = polygon[i], q = polygon[(i + 1) % count];
        const double ya = std::min(p.y, q.y), yb = std::max(p.y, q.y);
        if (yb < lo || ya > hi) continue;
        if (yb - ya < 1e-12) {
          xl = std::min({xl, p.x, q.x});
          xr = std::max({xr, p.x, q.x});
          continue;
        }
        const double slope = (q.x - p.x) / (q.y - p.y);
        const double x0 = p.x + slope * (std::max(ya, lo) - p.y), x1 = p.x + slope * (std::min(yb, hi) - p.y);
        xl = std::min({xl, x0, x1});
        xr = std::max({xr, x0, x1});
      }
      if (!(xl <= xr)) continue;
      const int first = std::max(m_out.x, static_cast<int>(std::floor(xl - kSpread - 0.5)) + 1);
      const int last =
          std::min(m_out.x + m_out.width - 1, static_cast<int>(std::ceil(xr + kSpread - 0.5)) - 1);
      if (first > last) continue;
      const double dy = yc - origin.y, dx = first + 0.5 - origin.x;
      const float rowU = static_cast<float>(u0 + ux * dx + uy * dy),
                  rowV = static_cast<float>(v0 + vx * dx + vy * dy);
      const float stepU = static_cast<float>(ux), stepV = static_cast<float>(vx);
      auto* out =
          reinterpret_cast<uint32_t*>(m_out.data + static_cast<ptrdiff_t>(row - m_out.y) * m_out.stride) +
          (first - m_out.x);
      const int n = last - first + 1;
      // min/max rather than clamp keeps the loop free of branches.
      auto unit = [](float v) { return std::min(std::max(v, 0.0f), 1.0f); };
      for (int i = 0; i < n; ++i) {
        const float cu = unit(rowU + stepU * static_cast<float>(i));
        const float cv = unit(rowV + stepV * static_cast<float>(i));
        const float uv = cu * cv;
        const float a = unit(base[3] + du[3] * cu + dv[3] * cv + duv[3] * uv) * 255;
        const float r = unit(base[0] + du[0] * cu + dv[0] * cv + duv[0] * uv) * a;
        const float g = unit(base[1] + du[1] * cu + dv[1] * cv + duv[1] * uv) * a;
        const float b = unit(base[2] + du[2] * cu + dv[2] * cv + duv[2] * uv) * a;
        auto byte = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v + 0.5f)); };
        out[i] = byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
      }
    }
  }

  const MeshPixels& m_out;
  size_t m_pieces = 0;
  size_t m_visits = 0;
};

}  // namespace

void RasterizeGradientMesh(const D2D1_GRADIENT_MESH_PATCH* patches, size_t count,
                           const D2D1_MATRIX_3X2_F& toDevice, double guardBand, const MeshPixels& out) {
  if (!out.data || out.width <= 0 || out.height <= 0) return;
  CMeshRasterizer rasterizer(out);
  auto colour = [](const D2D1_COLOR_F& c) {
    auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    return Colour{{unit(c.r), unit(c.g), unit(c.b), unit(c.a)}};
  };
  for (size_t i = 0; i < count; ++i) {
    const D2D1_GRADIENT_MESH_PATCH& source = patches[i];
    const D2D1_POINT_2F* q = &source.point00;  // row-major 4 × 4
    Patch patch;
    bool finite = true;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        const D2D1_POINT_2F s = q[r * 4 + c];
        const double x =
            static_cast<double>(s.x) * toDevice._11 + static_cast<double>(s.y) * toDevice._21 + toDevice._31;
        const double y =
            static_cast<double>(s.x) * toDevice._12 + static_cast<double>(s.y) * toDevice._22 + toDevice._32;
        finite = finite && std::isfinite(x) && std::isfinite(y);
        patch.p[r][c] = {std::clamp(x, -guardBand, guardBand), std::clamp(y, -guardBand, guardBand)};
      }
    }
    if (!finite) continue;
    patch.k[0] = colour(source.color00);
    patch.k[1] = colour(source.color03);
    patch.k[2] = colour(source.color30);
    patch.k[3] = colour(source.color33);
    rasterizer.Draw(patch, 0);
  }
}

}  // namespace TQ::Platform::D2D
