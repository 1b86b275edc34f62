#pragma once
// Oracles of the geometry tests: 16 × 16 supersampled coverage of an exact shape, distances to
// segments, and pictures compared by their peak signal-to-noise ratio.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/d2d/geometry_data.h"

namespace TQ::Testing {

using TQ::Platform::D2D::GeoPoint;
using TQ::Platform::D2D::PolygonSet;

struct AlphaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> alpha;

  uint8_t At(int x, int y) const { return alpha[size_t(y) * size_t(width) + size_t(x)]; }
  double Coverage() const {
    double sum = 0;
    for (uint8_t a : alpha) sum += a / 255.0;
    return sum;
  }
};

// Coverage of `inside` sampled at 16 × 16 points per pixel.
inline AlphaImage CoverageOracle(int width, int height, const std::function<bool(double, double)>& inside) {
  AlphaImage image{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int hits = 0;
      for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) hits += inside(x + (i + 0.5) / 16, y + (j + 0.5) / 16) ? 1 : 0;
      image.alpha[size_t(y) * size_t(width) + size_t(x)] = uint8_t(std::lround(hits * 255.0 / 256));
    }
  return image;
}

inline double SegmentDistance(GeoPoint p, GeoPoint a, GeoPoint b) {
  double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
  double t = len2 > 0 ? std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / len2, 0.0, 1.0) : 0;
  return std::hypot(a.x + ex * t - p.x, a.y + ey * t - p.y);
}

inline double PolylineDistance(GeoPoint p, const std::vector<GeoPoint>& line) {
  double d = INFINITY;
  for (size_t i = 0; i + 1 < line.size(); ++i) d = std::min(d, SegmentDistance(p, line[i], line[i + 1]));
  return d;
}

// The coverage of a round-capped stroke of `width` along the polyline `exact` (finely flattened):
// the points within half the width of it. Per pixel, only the segments that can reach it are asked.
inline AlphaImage StrokeOracle(int imageWidth, int imageHeight, const std::vector<GeoPoint>& exact, double width) {
  std::vector<GeoPoint> near;
  int px = -1, py = -1;
  return CoverageOracle(imageWidth, imageHeight, [&](double x, double y) {
    if (int(x) != px || int(y) != py) {
      px = int(x);
      py = int(y);
      near.clear();
      for (size_t i = 0; i + 1 < exact.size(); ++i)
        if (SegmentDistance({px + 0.5, py + 0.5}, exact[i], exact[i + 1]) <= width / 2 + 1) {
          near.push_back(exact[i]);
          near.push_back(exact[i + 1]);
        }
    }
    for (size_t i = 0; i < near.size(); i += 2)
      if (SegmentDistance({x, y}, near[i], near[i + 1]) <= width / 2) return true;
    return false;
  });
}

inline double Psnr(const AlphaImage& a, const AlphaImage& b) {
  double sum = 0;
  for (size_t i = 0; i < a.alpha.size(); ++i) {
    double d = double(a.alpha[i]) - double(b.alpha[i]);
    sum += d * d;
  }
  double mse = sum / double(a.alpha.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Reads an A8 or ARGB32 Cairo surface's alpha.
inline AlphaImage ReadAlpha(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  AlphaImage image;
  image.width = cairo_image_surface_get_width(surface);
  image.height = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  bool a8 = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_A8;
  const uint8_t* data = cairo_image_surface_get_data(surface);
  image.alpha.resize(size_t(image.width) * size_t(image.height));
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      image.alpha[size_t(y) * size_t(image.width) + size_t(x)] =
          a8 ? data[y * stride + x] : uint8_t(reinterpret_cast<const uint32_t*>(data + y * stride)[x] >> 24);
  return image;
}

// Fills polygons (non-zero) into a new A8 picture, as the stand-in fills a stroke outline.
inline AlphaImage FillPolygons(const PolygonSet& s, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  for (size_t i = 0; i < s.Count(); ++i) {
    cairo_move_to(cr, s.points[s.Begin(i)].x, s.points[s.Begin(i)].y);
    for (uint32_t j = s.Begin(i) + 1; j < s.ends[i]; ++j) cairo_line_to(cr, s.points[j].x, s.points[j].y);
    cairo_close_path(cr);
  }
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
  cairo_destroy(cr);
  AlphaImage image = ReadAlpha(surface);
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace TQ::Testing
