// Bytes → a path geometry built through its sink, a stroke style and a transform, then every
// question the stand-in answers about geometries (bounds, containment, comparing, combining,
// areas, widening) and the bridge's fill and stroke onto a small Cairo surface. The numbers the
// bytes make include NaN, infinities and huge values; nothing may crash, hang or leave Cairo in
// an error state.

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d2d/d2d1.h"
#include "platform/d2d/geometry_cairo.h"

using namespace TQ::Platform::D2D;

namespace {

// Decodes the input front to back into drawing calls, then arguments, with one reader feeding
// every stage. Up to 64 sink calls build the path, the next bytes give the stroke style, matrix,
// width and tolerance, and these same values go into the queries and the Cairo drawing. A read
// added or removed early therefore shifts the meaning of all later bytes. Query results are not
// examined; only a Cairo error status aborts.
class CReader {
 public:
  CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Done() const { return m_pos >= m_size; }
  // Past the end this yields zeros without moving, so later stages still get arguments when the
  // input is short.
  uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  // With the top bit set, the next four bytes are the raw bits of a float, high byte first: 80 7F
  // 80 00 00 gives infinity on any host. Otherwise one more byte gives a moderate number from
  // about -189 to 565: kind 2 and byte 74 give 10 * 3 * 0.37 = 11.1. An exhausted input gives
  // -23.68, not 0.
  float Number() {
    uint8_t kind = Byte();
    if (kind & 0x80) {
      uint32_t bits = 0;
      for (int i = 0; i < 4; ++i) bits = (bits << 8) | Byte();
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
    return (static_cast<int>(Byte()) - 64) * ((kind & 7) + 1) * 0.37f;
  }
  // Braced initialisers are evaluated left to right, so x is read before y.
  D2D1_POINT_2F Point() { return {Number(), Number()}; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

// A Cairo context keeps its first error, so one check covers all the calls made on it before.
void Check(cairo_t* cr) {
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CReader in(data, size);
  TComPtr<ID2D1PathGeometry> path;
  if (FAILED(CreatePathGeometry(nullptr, path.ReleaseAndGetAddressOf()))) return 0;
  TComPtr<ID2D1GeometrySink> sink;
  path->Open(sink.ReleaseAndGetAddressOf());
  // The bytes alone decide the order, so segments may come before a figure begins and figures may
  // be left open or ended twice.
  for (int ops = 0; ops < 64 && !in.Done(); ++ops) {
    switch (in.Byte() % 10) {
      case 0:
        sink->BeginFigure(in.Point(), D2D1_FIGURE_BEGIN(in.Byte() % 2));
        break;
      case 1:
        sink->EndFigure(D2D1_FIGURE_END(in.Byte() % 2));
        break;
      case 2:
        sink->AddLine(in.Point());
        break;
      case 3:
        sink->AddBezier({in.Point(), in.Point(), in.Point()});
        break;
      case 4:
        sink->AddQuadraticBezier({in.Point(), in.Point()});
        break;
      case 5:
        sink->AddArc({in.Point(),
                      {in.Number(), in.Number()},
                      in.Number(),
                      D2D1_SWEEP_DIRECTION(in.Byte() % 2),
                      D2D1_ARC_SIZE(in.Byte() % 2)});
        break;
      case 6:
        // The remainder 2 lies outside the two fill modes, so the sink also meets an invalid
        // value.
        sink->SetFillMode(D2D1_FILL_MODE(in.Byte() % 3));
        break;
      case 7:
        sink->SetSegmentFlags(D2D1_PATH_SEGMENT(in.Byte() % 4));
        break;
      default: {
        D2D1_POINT_2F points[3] = {in.Point(), in.Point(), in.Point()};
        // Three points are read even when fewer are passed, and the count stays from 1 to 3,
        // within the array.
        sink->AddLines(points, 1 + in.Byte() % 3);
        break;
      }
    }
  }
  // On an even byte the sink is closed with whatever figure is still open.
  if (in.Byte() & 1) sink->EndFigure(D2D1_FIGURE_END_CLOSED);
  sink->Close();

  float dashes[4] = {in.Number(), in.Number(), in.Number(), in.Number()};
  D2D1_STROKE_STYLE_PROPERTIES properties = {D2D1_CAP_STYLE(in.Byte() % 5),
                                             D2D1_CAP_STYLE(in.Byte() % 5),
                                             D2D1_CAP_STYLE(in.Byte() % 5),
                                             D2D1_LINE_JOIN(in.Byte() % 5),
                                             in.Number(),
                                             D2D1_DASH_STYLE(in.Byte() % 7),
                                             in.Number()};
  TComPtr<ID2D1StrokeStyle> style;
  // The count is 0 to 4, so it stays within dashes. It is independent of the dash style, so a
  // custom style may come with no dashes at all.
  CreateStrokeStyle(nullptr, properties, dashes, in.Byte() % 5, style.ReleaseAndGetAddressOf());
  D2D1_MATRIX_3X2_F m = {in.Number(), in.Number(), in.Number(), in.Number(), in.Number(), in.Number()};
  float width = in.Number();
  float tolerance = in.Number();

  D2D1_RECT_F bounds;
  bool contains;
  float area;
  D2D1_GEOMETRY_RELATION relation;
  path->GetBounds(&m, &bounds);
  path->GetWidenedBounds(width, style.Get(), &m, tolerance, &bounds);
  path->FillContainsPoint(in.Point(), &m, tolerance, &contains);
  path->StrokeContainsPoint(in.Point(), width, style.Get(), &m, tolerance, &contains);
  path->ComputeArea(&m, tolerance, &area);
  TComPtr<ID2D1EllipseGeometry> ellipse;
  CreateEllipseGeometry(nullptr, {in.Point(), in.Number(), in.Number()}, ellipse.ReleaseAndGetAddressOf());
  if (ellipse) {
    path->CompareWithGeometry(ellipse.Get(), &m, tolerance, &relation);
    TComPtr<ID2D1PathGeometry> combined;
    CreatePathGeometry(nullptr, combined.ReleaseAndGetAddressOf());
    TComPtr<ID2D1GeometrySink> out;
    combined->Open(out.ReleaseAndGetAddressOf());
    path->CombineWithGeometry(ellipse.Get(), D2D1_COMBINE_MODE(in.Byte() % 5), &m, tolerance, out.Get());
    // The sink has to be closed before combined can be asked for its area.
    out->Close();
    combined->ComputeArea(nullptr, &area);
  }
  // Kept at function scope because the widened outline is drawn again below, after the plain
  // stroke.
  TComPtr<ID2D1PathGeometry> widened;
  CreatePathGeometry(nullptr, widened.ReleaseAndGetAddressOf());
  TComPtr<ID2D1GeometrySink> out;
  widened->Open(out.ReleaseAndGetAddressOf());
  path->Widen(width, style.Get(), &m, tolerance, out.Get());
  out->Close();

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 64, 64);
  cairo_t* cr = cairo_create(surface);
  // The bridge is handed checked transforms only.
  D2D1_MATRIX_3X2_F inverse = m;
  // The inversion works on a copy, since it overwrites its argument and the drawing needs m
  // itself. A matrix starting 1, 2, 2, 4 has determinant 1 * 4 - 2 * 2 = 0, and nothing is drawn.
  if (D2D1::InvertMatrix(&inverse)) {
    cairo_fill_rule_t rule;
    // The rule has no value until this call sets it, so it is read only on success.
    if (AppendGeometryPath(cr, path.Get(), m, &rule)) {
      cairo_set_fill_rule(cr, rule);
      cairo_fill(cr);
    }
    Check(cr);
    StrokeGeometry(cr, path.Get(), m, width, style.Get());
    Check(cr);
    StrokeGeometry(cr, widened.Get(), m, 0, nullptr);
    Check(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return 0;
}
