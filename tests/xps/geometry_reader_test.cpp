// Path geometry of page markup: the abbreviated path-data tokens, PathGeometry figures and
// segments, the rectangle test and the bounds, read into a receiver that records its calls.

#include "engine/xps/geometry_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/geometry/path_saver.h"
#include "engine/xps/resource_scope.h"
#include "tests/common/engine_error.h"

namespace TQ::XPS {
namespace {

// %g drops trailing zeros and keeps six significant digits, so 10.0 appears as "10" and the
// expected logs stay short.
std::string N(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Turns the reader's calls into one string, so that their order, their grouping and their
// arguments are checked by a single comparison. SetTransform and AddRect leave no trace, so the
// logs say nothing about either.
class CRecorder final : public CRefCounter<Graphics::IPathSaver> {
 public:
  void SetTransform(const tq_matrix&) override {}
  void SetEvenOdd(bool evenOdd) override { log += evenOdd ? "eo " : "nz "; }
  void EndPath(int32_t kind) override { log += "end" + std::to_string(kind) + " "; }
  void MoveTo(const tq_point& p) override { log += "M" + N(p.x) + "," + N(p.y) + " "; }
  void ClosePath(bool close) override { log += close ? "Z " : "z "; }
  void AddRect(const tq_rect&) override {}
  void LineTo(const tq_point* p, uint32_t n) override { Points("L", p, n); }
  void CurveTo(const tq_point* p, uint32_t n) override { Points("C", p, n); }
  void QuadTo(const tq_point* p, uint32_t n) override { Points("Q", p, n); }
  void SmoothCurveTo(const tq_point* p, uint32_t n) override { Points("S", p, n); }
  // The two flags are written side by side without a comma: in "A5,5,30,10,10,0" the first 10 is
  // large 1 and sweep 0, the second is the x of the end point.
  void ArcTo(const tq_point& r, double rotation, const tq_point& e, bool large, bool sweep) override {
    log += "A" + N(r.x) + "," + N(r.y) + "," + N(rotation) + "," + (large ? "1" : "0") + (sweep ? "1" : "0") +
           "," + N(e.x) + "," + N(e.y) + " ";
  }
  // Semicolons join points passed in one call. "L20,10;20,20" is one LineTo with two points, while
  // "L20,10 L20,15" is two calls.
  void Points(const char* op, const tq_point* p, uint32_t n) {
    log += op;
    for (uint32_t i = 0; i < n; ++i) log += (i ? ";" : "") + N(p[i].x) + "," + N(p[i].y);
    log += " ";
  }
  std::string log;
};

// Owns the document whose nodes a test uses, so it has to outlive the reading.
struct MarkupDoc {
  XML::Document doc;
  explicit MarkupDoc(const std::string& text) {
    doc.LoadFromText(text.data(), static_cast<uint32_t>(text.size()));
  }
};

TEST(XpsGeometryReader, AbbreviatedTokens) {
  struct Case {
    const char16_t* data;
    // Relative and smooth commands arrive resolved to absolute points. After C 1,1 2,2 3,0 the
    // first control point of S mirrors 2,2 about 3,0, giving 4,-2; with no curve before it, s uses
    // the current point 0,0. Data without an F prefix is even-odd.
    const char* log;
    // Holds for any path of horizontal and vertical lines here, even a single line. In the second
    // case the line after Z runs from 10,10 to 15,25, which clears it.
    bool rectangle;
  } cases[] = {
      {u"M 10,10 L 20,10 20,20 10,20 Z", "M10,10 L20,10;20,20;10,20 Z eo end4 ", true},
      {u"M 10,10 L 20,10 20,20 10,20 Z L 15,25", "M10,10 L20,10;20,20;10,20 Z L15,25 eo end4 ", false},
      {u"m 10,10 l 5,0 h 5 v 5", "M10,10 L15,10 L20,10 L20,15 eo end4 ", true},
      {u"F1 M 0,0 L 1,0", "M0,0 L1,0 nz end4 ", true},
      {u"M0,0 C 1,1 2,2 3,0 S 5,5 6,0", "M0,0 C1,1;2,2;3,0 C4,-2;5,5;6,0 eo end4 ", false},
      {u"M0,0 s 1,1 2,0", "M0,0 C0,0;1,1;2,0 eo end4 ", false},
      {u"M0,0 Q 1,1 2,0 q 1,1 2,0", "M0,0 Q1,1;2,0 Q3,1;4,0 eo end4 ", false},
      {u"M0,0 A 5,5 30 1 0 10,0", "M0,0 A5,5,30,10,10,0 eo end4 ", false},
      {u"M 1 2 L 3 2", "M1,2 L3,2 eo end4 ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    auto recorder = MakeRef<CRecorder>();
    MarkupDoc doc("<Path/>");
    doc.doc.GetRoot()->SetAttribute(u"Data", c.data);
    GeometryReader reader(nullptr, recorder.Get());
    reader.ReadGeometry(doc.doc.GetRoot(), tq_matrix(), u"Data", 4);
    EXPECT_EQ(recorder->log, c.log);
    EXPECT_EQ(reader.IsRectangle(), c.rectangle);
  }
}

TEST(XpsGeometryReader, UnreadableDataRaises) {
  // In order: a move without a point, a fill rule without its digit, a lone coordinate, an arc
  // flag that is no digit, and a curve that stops in its second point.
  for (const char16_t* data : {u"M", u"F M 0,0", u"M 0,0 L 1", u"M 0,0 A 1,1 0 x 0 1,1", u"M 0,0 C 1,1 2"}) {
    MarkupDoc doc("<Path/>");
    doc.doc.GetRoot()->SetAttribute(u"Data", data);
    GeometryReader reader(nullptr, nullptr);
    EXPECT_EQ(Testing::ErrorOf([&] { reader.ReadGeometry(doc.doc.GetRoot(), tq_matrix(), u"Data", 4); }),
              ErrorInvalidFormat);
  }
}

TEST(XpsGeometryReader, PathGeometryFiguresSegmentsAndBounds) {
  MarkupDoc doc(R"(<Path><Path.Data><PathGeometry FillRule="NonZero">
      <PathFigure StartPoint="-10,-20" IsClosed="true"><PolyLineSegment Points="-5,-20 -5,-15"/>
        <PolyBezierSegment Points="-4,-4 -3,-3 -2,-2" IsStroked="false"/></PathFigure>
      <PathFigure StartPoint="-1,-1" IsFilled="false"><ArcSegment Size="0.5,0.25" RotationAngle="0" Point="-3,-1" SweepDirection="Clockwise"/></PathFigure>
    </PathGeometry></Path.Data></Path>)");
  auto recorder = MakeRef<CRecorder>();
  GeometryReader reader(nullptr, recorder.Get());
  reader.ReadGeometry(doc.doc.GetRoot(), tq_matrix(), u"Data", 5);
  // The unstroked Bezier segment becomes a move to its last point, -2,-2. Each figure ends its own
  // path: the filled one with the kind passed in, 5, the one with IsFilled="false" with 3.
  EXPECT_EQ(recorder->log, "M-10,-20 L-5,-20;-5,-15 M-2,-2 Z nz end5 M-1,-1 A0.5,0.25,0,01,-3,-1 z nz end3 ");
  const tq_rect bounds = reader.GetBounds();
  EXPECT_EQ(bounds.x, -10);
  EXPECT_EQ(bounds.y, -20);
  // Everything lies at negative coordinates: so does the maximum.
  EXPECT_LT(bounds.x + bounds.width, 0);
  EXPECT_LT(bounds.y + bounds.height, 0);

  // With both a Figures attribute and a PathFigure child, the attribute wins: no move to 9,9 may
  // appear.
  MarkupDoc both(
      R"(<Path><Path.Data><PathGeometry Figures="M 0,0 L 4,0"><PathFigure StartPoint="9,9"/></PathGeometry></Path.Data></Path>)");
  auto only = MakeRef<CRecorder>();
  GeometryReader figures(nullptr, only.Get());
  figures.ReadGeometry(both.doc.GetRoot(), tq_matrix(), u"Data", 3);
  EXPECT_EQ(only->log, "M0,0 L4,0 eo end3 ");
}

}  // namespace
}  // namespace TQ::XPS
