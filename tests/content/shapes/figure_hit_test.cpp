// Hit tests of the figures against independent peers: point tests against Cairo's fill test
// (closed figures, even-odd) or stroke test at the tolerance's width (open ones) on a 200 by 200
// grid at 0, 37 and 90 degrees; quadrilateral tests against shapely's intersects.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_interfaces.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "tests/content/cairo_peer.h"
#include "tests/content/shapes/shape_test_support.h"

namespace TQ::Testing {
namespace {

using namespace Content;

// The hit tests of every family, reached through the layer all figure classes share.
struct HitCase {
  ShapeCase shape;
  bool closed;
  // Points this close to an outline (or to the edge of a stroke band) are not compared: the
  // triangle tests forgive 0.1, and arcs and curves are tested as the polylines they flatten to.
  double margin;
  // The quadrilateral peer traces the first child only: shapes of several parts leave it out, as
  // do those whose quadrilateral test is coarser than their outline.
  bool quads = true;
  // The hit area is the first figure alone: the later ones are drawn, not hit.
  bool firstFigureOnly = false;
  // The caller's tolerance of the point tests; figures that widen their edges by it are compared
  // without.
  double tolerance = 3;
};

bool HitPoint(IShapeObject* shape, const tq_point& p, double tolerance) {
  return dynamic_cast<IShapeHitTest&>(*shape).HitTestPoint(p, tolerance);
}

bool HitQuad(IShapeObject* shape, const tq_quad& q) {
  return dynamic_cast<IShapeHitTest&>(*shape).HitTestQuadrilateral(q);
}

IPath* OutlinePath(IShapeObject* shape) {
  return static_cast<IRichVectorEx*>(shape->GetGroup()->GetChildren()->GetAt(0))->GetPath();
}

std::vector<HitCase> Cases() {
  return {
      {{ShapeCircle, 120, 70, 0, 0, {}}, true, 0.15},
      {{ShapeRect, 120, 70, 0, 0, {}}, true, 0.15},
      {{ShapeTriangle, 120, 70, 0, 0, {{"P0", 0.3}}}, true, 0.15},
      {{ShapeRhombus, 120, 70, 0, 0, {}}, true, 0.15},
      {{ShapeTrapezoid, 120, 70, 0, 0, {{"P0", 0.2}, {"P1", 0.7}}}, true, 0.15},
      {{ShapeParallelogram, 120, 70, 0, 0, {{"P0", 0.4}}}, true, 0.15},
      {{ShapeRegularPentagon, 120, 70, 0, 0, {}}, true, 0.15},
      {{ShapeHexagon, 120, 70, 0, 0, {{"P0", 0.4}}}, true, 0.15},
      {{ShapeOctagon, 120, 70, 0, 0, {{"P0", 0.7}}}, true, 0.15},
      {{ShapeLFigure, 120, 70, 0, 0, {{"P0", -0.2}, {"P1", 0.3}}}, true, 0.15},
      {{ShapeHalfFrame, 120, 70, 0, 0, {{"P0", -0.3}, {"P1", -0.6}}}, true, 0.15},
      {{ShapeCross, 120, 70, 0, 0, {{"P0", 0.6}}}, true, 0.15},
      // The sector tests walk the arc in chords of 15 degrees.
      {{ShapePartialCircle, 120, 70, 0, 0, {{"P0", 30}, {"P1", 250}}}, true, 0.6},
      {{ShapePartialCircle, 120, 70, 0, 0, {{"P0", 100}, {"P1", 200}, {"P2", 1}}}, true, 0.6},
      // In a round box: the ring's end edges then lie on the sector's spokes. Quadrilaterals
      // are held against the sector and the hole's corners apart, so near the ring's ends they
      // may hit where the ring is not.
      {{ShapeBlockArc, 100, 100, 0, 0, {{"P0", 200}, {"P1", 250}, {"P2", 0.7}}}, true, 0.6, false},
      {{ShapeTearDrop, 120, 70, 0, 0, {{"P0", 1.5}, {"P1", 1}}}, true, 0.3},
      {{ShapeTearDrop, 120, 70, 0, 0, {{"P0", 1}}}, true, 0.3},
      {{ShapeBlockArrow, 120, 70, 0, 0, {{"P0", 1}, {"SL", 0.6}, {"P1", 0.4}}}, true, 0.15},
      {{ShapeLeftRightUpArrow, 120, 70, 0, 0, {{"SW", 0.5}, {"SL", 0.3}, {"P0", 0.2}}}, true, 0.15},
      {{ShapeQuadArrow, 120, 70, 0, 0, {}}, true, 0.15},
      {{ShapeHollowRect, 120, 70, 0, 0, {{"P2", 0.7}}}, true, 0.15},
      {{ShapeHollowCircle, 120, 70, 0, 0, {{"P0", 0.6}}}, true, 0.15},
      {{ShapeBentArrow, 120, 70, 0, 0, {{"SW", 0.5}, {"SL", 0.3}, {"P2", 0.25}}}, true, 0.15},
      {{ShapeBentArrow, 120, 70, 0, 0, {{"P0", 1}, {"P1", 1}, {"SW", 0.5}}}, true, 0.15},
      // Faces are tested as triangles forgiving 0.1; each part is its own child.
      {{ShapeCube, 120, 70, 0, 0, {}}, true, 0.15, false},
      {{ShapeCube, 70, 120, 0, 0, {{"P0", 0.6}}}, true, 0.15, false},
      {{ShapeCylinder, 120, 70, 0, 0, {{"P0", 0.3}}}, true, 0.15, false},
      // The tails are tested as their triangles, whose edges the tolerance widens.
      {{ShapeRectCallout, 120, 70, 0, 0, {{"P0", 1}, {"P2x", -30}, {"P2y", 80}}}, true, 0.15, true, false, 0},
      {{ShapeRectCallout, 120, 70, 0, 0, {{"P0", 1}, {"P1", 0.4}, {"P2x", 90}, {"P2y", -10}}}, true, 0.15, true, false, 0},
      {{ShapeCircleCallout, 120, 70, 0, 0, {{"P0", 1}, {"P1", 0.1}, {"P2x", -20}, {"P2y", 90}}},
       true, 0.15, true, false, 0},
      {{ShapeWave, 120, 70, 0, 0, {{"P1", 0}}}, true, 0.15},
      {{ShapeLine, 120, 70, 0, 0, {}}, false, 0.15},
      {{ShapeElbow, 120, 70, 0, 0, {{"P0", 0.3}}}, false, 0.15},
      // 60 · (1 − cos 7.5°): the arc's polyline lies that far inside the ellipse; the curve's
      // seven points leave its chords up to 2.43 from it.
      {{ShapeArc, 120, 70, 0, 0, {{"P0", 30}, {"P1", 250}}}, false, 0.6},
      {{ShapeCurve, 120, 70, 0, 0, {{"P0x", 60}, {"P0y", -20}, {"P1x", 40}, {"P1y", 100}}}, false, 2.6},
      {{ShapePentagon, 120, 70, 0, 0, {{"P0", 0.3}}}, true, 0.15},
      {{ShapePentagon, 120, 70, 0, 0, {{"P0", -1}}}, true, 0.15},
      {{ShapeChevron, 120, 70, 0, 0, {{"P0", -0.4}}}, true, 0.15},
      {{ShapeChevron, 120, 70, 0, 0, {{"P0", 0.6}}}, true, 0.15},
      {{ShapeNotchedArrow, 120, 70, 0, 0, {{"SL", 0.8}, {"P0", 0.5}}}, true, 0.15},
      {{ShapeNotchedArrow, 120, 70, 0, 0, {{"SL", 0.8}, {"P0", 0}}}, true, 0.15},
      {{ShapeNotchedArrow, 120, 70, 0, 0, {{"SL", 2}, {"P0", 0.5}}}, true, 0.15},
      {{ShapeStripedArrow, 120, 70, 0, 0, {{"SL", 0.7}, {"P0", 0.5}}}, true, 0.15, true, true},
      {{ShapeArrowCallout, 120, 70, 0, 0, {{"SW", 0.7}, {"SL", 0.6}, {"P0", 0.3}}}, true, 0.15},
      {{ShapeLeftRightArrowCallout, 150, 70, 0, 0, {}}, true, 0.15},
      {{ShapeQuadArrowCallout, 150, 150, 0, 0, {}}, true, 0.15},
      // The arcs are tested as the polylines they flatten to.
      {{ShapeMoon, 120, 150, 0, 0, {{"P0", 0.4}}}, true, 0.6},
      {{ShapeUTurnArrow, 150, 120, 0, 0, {{"P5", 0.3}}}, true, 0.15},
      {{ShapeUTurnArrow, 150, 120, 0, 0, {{"P1", 1}, {"P5", 0.2}, {"SW", 0.6}}}, true, 0.15},
  };
}

constexpr double kTolerance = 3;

class FigureHitTest : public ::testing::TestWithParam<double> {};

TEST_P(FigureHitTest, PointTestsAgreeWithCairo) {
  CShapePage page;
  for (HitCase c : Cases()) {
    c.shape.angle = GetParam();
    SCOPED_TRACE(c.shape.Line());
    IShapeObject* shape = page.Make(c.shape);
    ASSERT_NE(shape, nullptr);
    CCairoPeer cairo;
    if (c.firstFigureOnly)
      cairo.Trace(OutlinePath(shape)->GetFigure(0), tq_matrix());
    else
      cairo.Trace(OutlinePath(shape), tq_matrix());
    // The later parts of a shape of several children, each filled on its own.
    std::vector<std::unique_ptr<CCairoPeer>> parts;
    IRichCollectionEx* children = shape->GetGroup()->GetChildren();
    for (uint32_t k = 1; k < children->GetCount(); ++k) {
      IRichObject* child = children->GetAt(k);
      auto* vector = child->GetType() == RichObjectVector ? static_cast<IRichVectorEx*>(child) : nullptr;
      if (!c.quads && vector && vector->GetPath()) {
        parts.push_back(std::make_unique<CCairoPeer>());
        parts.back()->Trace(vector->GetPath(), tq_matrix());
      }
    }
    auto peer = [&](const tq_point& p) {
      if (!c.closed) return cairo.InStroke(p, 2 * kTolerance);
      bool in = cairo.InFill(p, false);
      for (const auto& part : parts) in = in || part->InFill(p, false);
      return in;
    };
    int compared = 0, hits = 0;
    for (int i = 0; i < 200; ++i) {
      for (int j = 0; j < 200; ++j) {
        const tq_point p{-100 + i + 0.37, -100 + j + 0.61};
        const bool want = peer(p);
        bool nearEdge = false;
        for (int k = 0; k < 8 && !nearEdge; ++k) {
          const double a = k * M_PI / 4;
          nearEdge = peer({p.x + std::cos(a) * c.margin, p.y + std::sin(a) * c.margin}) != want;
        }
        if (nearEdge) continue;
        ++compared;
        hits += want;
        ASSERT_EQ(HitPoint(shape, p, c.tolerance), want) << p.x << ", " << p.y;
      }
    }
    EXPECT_GT(compared, 30000);
    EXPECT_GT(hits, 100);
  }
}

// Quadrilaterals of every size about the shape, some convex, some not; each answer against
// shapely's intersects of the outline (filled for closed figures), quadrilaterals whose answer
// changes when they grow or shrink by the case's margin (at least 0.2) excepted.
TEST_P(FigureHitTest, QuadrilateralTestsAgreeWithShapely) {
  if (std::system("/usr/bin/python3 -c 'import shapely' 2>/dev/null") != 0) GTEST_SKIP() << "no shapely";
  CShapePage page;
  std::mt19937_64 random(83);
  std::uniform_real_distribution<double> centre(-90, 90), extent(0.5, 40), turn(0, 2 * M_PI);
  int run = 0;
  for (HitCase c : Cases()) {
    if (!c.quads) continue;
    c.shape.angle = GetParam();
    SCOPED_TRACE(c.shape.Line());
    IShapeObject* shape = page.Make(c.shape);
    ASSERT_NE(shape, nullptr);
    const std::string stem = testing::TempDir() + "shape_quads_" + std::to_string(getpid()) + "_" + std::to_string(++run);
    std::vector<tq_quad> quads(1000);
    {
      std::ofstream out(stem + ".in");
      out.precision(17);
      // The outline flattened finely, 64 points per cubic piece.
      out << (c.closed ? "polygon" : "line");
      tq_vector<FigurePiece> pieces;
      IPath* path = OutlinePath(shape);
      for (IFigure* figure = path->GetFigure(0); figure;
           figure = c.firstFigureOnly ? nullptr : figure->GetNext()) {
        tq_point start;
        figure->GetStartPoint(start);
        out << ' ' << start.x << ' ' << start.y;
        GetFigurePieces(figure, pieces);
        for (const FigurePiece& piece : pieces) {
          if (!piece.cubic) {
            out << ' ' << piece.p[0].x << ' ' << piece.p[0].y;
            continue;
          }
          for (int k = 1; k <= 64; ++k) {
            const double t = k / 64.0, u = 1 - t;
            const double x = u * u * u * piece.from.x + 3 * u * u * t * piece.p[0].x +
                             3 * u * t * t * piece.p[1].x + t * t * t * piece.p[2].x;
            const double y = u * u * u * piece.from.y + 3 * u * u * t * piece.p[0].y +
                             3 * u * t * t * piece.p[1].y + t * t * t * piece.p[2].y;
            out << ' ' << x << ' ' << y;
          }
        }
      }
      out << '\n';
      for (tq_quad& q : quads) {
        const tq_point m{centre(random), centre(random)};
        const double a = turn(random);
        for (int k = 0; k < 4; ++k) {
          const double r = extent(random), b = a + k * M_PI / 2;
          q.p[k] = {m.x + std::cos(b) * r, m.y + std::sin(b) * r};
        }
        // Corners in the engine's order: the first, second, fourth and third of the ring.
        std::swap(q.p[2], q.p[3]);
        out << q.p[0].x << ' ' << q.p[0].y << ' ' << q.p[1].x << ' ' << q.p[1].y << ' ' << q.p[3].x << ' '
            << q.p[3].y << ' ' << q.p[2].x << ' ' << q.p[2].y << '\n';
      }
    }
    const std::string script =
        "import sys\n"
        "from shapely.geometry import Polygon, LineString\n"
        "lines = open(sys.argv[1]).read().split('\\n')\n"
        "head = lines[0].split()\n"
        "v = [float(x) for x in head[1:]]\n"
        "pts = list(zip(v[0::2], v[1::2]))\n"
        "shape = Polygon(pts) if head[0] == 'polygon' else LineString(pts)\n"
        "out = open(sys.argv[2], 'w')\n"
        "for line in lines[1:]:\n"
        "    if not line.strip(): continue\n"
        "    q = [float(x) for x in line.split()]\n"
        "    quad = Polygon(list(zip(q[0::2], q[1::2])))\n"
        "    if not quad.is_valid: out.write('skip\\n'); continue\n"
        "    m = max(0.2, float(sys.argv[3]))\n"
        "    inner, outer = quad.buffer(-m).intersects(shape), quad.buffer(m).intersects(shape)\n"
        "    out.write('skip\\n' if inner != outer else ('1\\n' if inner else '0\\n'))\n";
    std::ofstream(stem + ".py") << script;
    ASSERT_EQ(std::system(("/usr/bin/python3 " + stem + ".py " + stem + ".in " + stem + ".out " +
                           std::to_string(c.margin))
                              .c_str()),
              0);
    std::ifstream in(stem + ".out");
    int compared = 0, hits = 0;
    for (const tq_quad& q : quads) {
      std::string answer;
      ASSERT_TRUE(in >> answer);
      if (answer == "skip") continue;
      ++compared;
      hits += answer == "1";
      EXPECT_EQ(HitQuad(shape, q), answer == "1")
          << q.p[0].x << ',' << q.p[0].y << ' ' << q.p[1].x << ',' << q.p[1].y << ' ' << q.p[2].x << ','
          << q.p[2].y << ' ' << q.p[3].x << ',' << q.p[3].y;
    }
    EXPECT_GT(compared, 500);
    EXPECT_GT(hits, 50);
  }
}

// Where the hit tests depart from the drawn outline on purpose (a plaque's corners tested by
// their chords, a hollow rectangle's rounded corners as square ones) and the holes, notches and
// cut-outs that must not hit.
TEST(FigureHitTest, DeliberateHitsAndMisses) {
  struct Case {
    ShapeCase shape;
    tq_point point;
    bool hit;
  };
  const Case cases[] = {
      {{ShapePlaque, 100, 100, 0, 0, {}}, {-40, -30}, true},
      {{ShapePlaque, 100, 100, 0, 0, {}}, {-45, -45}, false},
      {{ShapeHollowRect, 100, 100, 0, 0, {{"P0", 1}, {"P1", 20}}}, {-48, -48}, true},
      {{ShapeHollowRect, 100, 100, 0, 0, {}}, {0, 0}, false},
      {{ShapeHollowRect, 100, 100, 0, 0, {}}, {-24, 24}, false},
      {{ShapeHollowRect, 200, 100, 0, 0, {{"P2", 0.5}}}, {0, 0}, true},
      {{ShapeHollowCircle, 100, 100, 0, 0, {}}, {0, 0}, false},
      {{ShapeHollowCircle, 100, 100, 0, 0, {}}, {-40, 0}, true},
      {{ShapeHollowCircle, 100, 100, 0, 0, {}}, {-45, -45}, false},
      {{ShapeTearDrop, 100, 100, 0, 0, {{"P0", 0.3}}}, {20, -20}, false},
      {{ShapeTearDrop, 100, 100, 0, 0, {{"P0", 0.3}}}, {-20, 20}, true},
      {{ShapeBlockArc, 100, 100, 0, 0, {}}, {20, -20}, true},
      {{ShapeBlockArc, 100, 100, 0, 0, {}}, {10, -10}, false},
      {{ShapeBlockArc, 100, 100, 0, 0, {}}, {-20, 20}, false},
      {{ShapeQuadArrow, 100, 100, 0, 0, {}}, {-30, -30}, false},
      {{ShapeQuadArrow, 100, 100, 0, 0, {}}, {0, 0}, true},
      {{ShapeBlockArrow, 100, 100, 0, 0, {}}, {-40, -40}, false},
      {{ShapeLFigure, 100, 100, 0, 0, {}}, {25, -25}, false},
      {{ShapeHalfFrame, 100, 100, 0, 0, {}}, {0, 0}, false},
      {{ShapeHalfFrame, 100, 100, 0, 0, {}}, {-40, 0}, true},
      {{ShapeCross, 100, 100, 0, 0, {}}, {-40, -40}, false},
      // The bent arrow's rounded bends are tested as square ones.
      {{ShapeBentArrow, 100, 100, 0, 0, {{"P3", 1}, {"P4", 20}}}, {36, 49}, true},
      {{ShapeBentArrow, 100, 100, 0, 0, {}}, {-20, -20}, false},
      {{ShapeCube, 100, 100, 0, 0, {}}, {45, 45}, false},
      {{ShapeCylinder, 100, 100, 0, 0, {}}, {-48, -48}, false},
  };
  CShapePage page;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape.Line() + " at " + std::to_string(c.point.x) + ", " + std::to_string(c.point.y));
    IShapeObject* shape = page.Make(c.shape);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(HitPoint(shape, c.point, 0), c.hit);
  }
}

// The hit tests keep the inverses of the view and of the shape's frame between calls: each move,
// resize and turn of the shape, and each new view, is seen by the next test.
TEST(FigureHitTest, FollowsTheShapeAndTheViewBetweenTests) {
  CShapePage page;
  IShapeObject* shape = page.Make({ShapeBlockArrow, 200, 20, 0, 0, {}});
  ASSERT_NE(shape, nullptr);
  IShapeEx* tool = GetShapeEx(shape);
  const tq_matrix identity;
  const tq_matrix twice = tq_matrix::MakeScale(2, 2);
  // A point on the shaft's line, then beside the box until the arrow stands upright.
  EXPECT_TRUE(HitPoint(shape, {-60, 0}, 0));
  EXPECT_FALSE(HitPoint(shape, {0, 60}, 0));
  shape->SetAngle(90);
  EXPECT_TRUE(HitPoint(shape, {0, 60}, 0));
  EXPECT_FALSE(HitPoint(shape, {-60, 0}, 0));
  shape->SetAngle(0);
  // Moved so that its box is (200, 0) to (400, 20), then shrunk to (200, 0) to (220, 20).
  shape->SetPosition({200, 0});
  EXPECT_FALSE(HitPoint(shape, {-60, 0}, 0));
  EXPECT_TRUE(HitPoint(shape, {240, 10}, 0));
  shape->SetSize({20, 20});
  EXPECT_FALSE(HitPoint(shape, {240, 10}, 0));
  EXPECT_TRUE(HitPoint(shape, {205, 10}, 0));
  // The same device point under three views in turn.
  EXPECT_TRUE(tool->HitTest(twice, {410, 20}, 0));
  EXPECT_FALSE(tool->HitTest(identity, {410, 20}, 0));
  EXPECT_TRUE(tool->HitTest(twice, {410, 20}, 0));
  // A view without an inverse hits nothing, and the next good one works again.
  EXPECT_FALSE(tool->HitTest(tq_matrix(0, 0, 0, 0, 0, 0), {410, 20}, 0));
  EXPECT_TRUE(tool->HitTest(twice, {410, 20}, 0));
}

INSTANTIATE_TEST_SUITE_P(Angles, FigureHitTest, ::testing::Values(0.0, 37.0, 90.0));

}  // namespace
}  // namespace TQ::Testing
