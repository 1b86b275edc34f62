// Hostile values for every figure: NaN, infinities, zero, negatives and 1e30 under every stored
// key and to every setter, huge sweeps and degenerate boxes. Each gives a clean engine error or
// a shape whose generated coordinates are all finite and below 1e7.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/shapes/arrow_callout_shapes.h"
#include "engine/content/shapes/arrow_head.h"
#include "engine/content/shapes/arrow_shapes.h"
#include "engine/content/shapes/bent_arrow.h"
#include "engine/content/shapes/block_arrows.h"
#include "engine/content/shapes/curved_arrow_shape.h"
#include "engine/content/shapes/frame_shapes.h"
#include "engine/content/shapes/hollow_shapes.h"
#include "engine/content/shapes/moon_bevel_shapes.h"
#include "engine/content/shapes/round_shapes.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_interfaces.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/shapes/solid_shapes.h"
#include "engine/content/shapes/uturn_arrow_shape.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "tests/content/shapes/shape_test_support.h"

namespace TQ::Testing {
namespace {

using namespace Content;
// Pushes figure outlines to their limits by three routes: extreme numbers written straight into
// the stored keys and loaded, the same numbers passed to the setters, and extreme boxes given to
// the shape page. Each case makes its own shape, and ExpectBounded walks the generated children of
// its group, so after a change the case must call UpdateGroup before it measures. The lists of
// codes, values and keys are shared by the tests and are not changed by them. A figure interface
// gets its setters exercised here only through a branch in ApplyEverySetter.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// 1e12 and 1e30 are finite and yet too large for a 32-bit integer, so a finiteness test alone does
// not make a cast of these values defined.
const double kHostile[] = {kNaN, kInf, -kInf, 0, -5, -1e30, 1e30, 1e12, -1e9};
// Every code whose class is built, so each family joins these tests as it lands.
const std::vector<int32_t> kCodes = [] {
  std::vector<int32_t> codes;
  uint32_t count = 0;
  // ShapeTypes returns the first row and sets count, so it has to run before the loop. The lambda
  // runs during static initialization, before main, so the table must not wait for a dynamically
  // initialized object of another translation unit.
  const CShapeTypeInfo* rows = ShapeTypes(count);
  // A row counts only if its class is built; text blocks and tables are left out even then.
  for (uint32_t i = 0; i < count; ++i)
    if (IsShapeTypeBuilt(rows[i].code) && rows[i].code != ShapeTextBlock && rows[i].code != ShapeTable)
      codes.push_back(rows[i].code);
  return codes;
}();
// One list serves all figures, so a figure also meets keys it has no use for and must still load.
// With 19 keys and 9 values each code goes through 171 loads.
const char16_t* kKeys[] = {u"Ox", u"Oy", u"Sw", u"Sh", u"Ag", u"P0", u"P1", u"P2", u"Cr",
                           u"SH", u"SL", u"SW", u"EH", u"EL", u"EW", u"P3", u"P4", u"P5", u"P6"};

void ExpectBounded(IShapeObject* shape) {
  for (const ShapeChild& child : ReadChildren(shape->GetGroup()))
    for (const ShapeFigure& f : child) {
      // The fatal assertion leaves only this helper, not the calling test: the first coordinate
      // that is not finite ends the walk and the caller goes on with its next step.
      ASSERT_TRUE(std::isfinite(f.start.x) && std::isfinite(f.start.y));
      // The bound is on the magnitude and is strict: -9,999,999 passes and 1e7 itself fails.
      EXPECT_LT(std::fabs(f.start.x), 1e7);
      EXPECT_LT(std::fabs(f.start.y), 1e7);
      for (const ShapeSegment& s : f.segments)
        for (double v : s.values) {
          ASSERT_TRUE(std::isfinite(v));
          EXPECT_LT(std::fabs(v), 1e7);
        }
    }
}

// Every setter of the shape's families with one value.
void ApplyEverySetter(IShapeObject* shape, double v) {
  // The branches below are independent. A cast to an interface the shape does not have gives null
  // and skips its branch, and a shape with several interfaces runs several branches.
  shape->SetPosition({v, v});
  // One hostile side beside a valid 3 comes first, then both sides hostile, because limits that
  // depend on the proportions act differently in the two cases.
  shape->SetSize({v, 3});
  shape->SetSize({v, v});
  shape->SetAngle(v);
  if (auto* s = dynamic_cast<IShapeRect*>(shape)) {
    // A corner size is not taken while the style is 0, so a style is set first; otherwise v would
    // never reach the size code.
    s->SetCornerStyle(7);
    s->SetCornerSize(v);
    s->SetCornerSize2(v);
    // Converting NaN, a negative or a too large double to uint32_t is undefined, so such values
    // become UINT32_MAX, which is itself an extreme style. Of the values in kHostile only 0 passes
    // the condition and is cast.
    s->SetCornerStyle(std::isfinite(v) && v >= 0 && v < 1e9 ? static_cast<uint32_t>(v) : UINT32_MAX);
  }
  if (auto* s = dynamic_cast<IShapeTriangle*>(shape)) s->SetApex(v);
  if (auto* s = dynamic_cast<IShapeParallelogram*>(shape)) s->SetSlant(v);
  if (auto* s = dynamic_cast<IShapeTrapezoid*>(shape)) {
    s->SetTopRightRatio(v);
    // The left ratio is ignored while the trapezoid is symmetric, so symmetry has to go before it
    // is set.
    s->SetSymmetric(false);
    s->SetTopLeftRatio(v);
  }
  if (auto* s = dynamic_cast<IShapeHexagon*>(shape)) s->SetTopEdgeRatio(v);
  if (auto* s = dynamic_cast<IShapeOctagon*>(shape)) s->SetTopEdgeRatio(v);
  if (auto* s = dynamic_cast<IShapePentagonArrow*>(shape)) s->SetTipBase(v);
  if (auto* s = dynamic_cast<IShapeChevronArrow*>(shape)) s->SetTipBase(v);
  if (auto* s = dynamic_cast<IShapeNotchedArrow*>(shape)) s->SetHeadLength(v), s->SetShaftWidth(v);
  if (auto* s = dynamic_cast<IShapeStripedArrow*>(shape)) s->SetHeadLength(v), s->SetShaftWidth(v);
  if (auto* s = dynamic_cast<IShapeUTurnArrow*>(shape)) {
    s->SetRounded(true);
    s->SetFlip(true);
    s->SetHeadWidth(v);
    s->SetHeadLength(v);
    s->SetTipOffset(v);
    s->SetShaftWidth(v);
    s->SetCornerRadius(v);
  }
  if (auto* s = dynamic_cast<IShapeMoon*>(shape)) s->SetThickness(v);
  if (auto* s = dynamic_cast<IShapeBevel*>(shape)) s->SetBevelWidth(v);
  if (auto* s = dynamic_cast<IShapeCurvedArrow*>(shape)) {
    s->SetFlip(true);
    s->SetHeadWidth(v);
    s->SetHeadLength(v);
    s->SetBandWidth(v);
  }
  if (auto* s = dynamic_cast<ICalloutArrowParams*>(shape)) {
    s->SetHeadWidth(v);
    s->SetHeadLength(v);
    s->SetShaftWidth(v);
    s->SetBoxWidth(v);
  }
  if (auto* s = dynamic_cast<IShapeLFigure*>(shape)) s->SetInnerX(v), s->SetInnerY(v);
  if (auto* s = dynamic_cast<IShapeHalfFrame*>(shape)) s->SetInnerX(v), s->SetInnerY(v);
  if (auto* s = dynamic_cast<IShapeCross*>(shape)) s->SetTopEdgeRatio(v);
  if (auto* s = dynamic_cast<IShapePlaque*>(shape)) s->SetTopEdgeRatio(v);
  if (auto* s = dynamic_cast<IShapeBlockArrow*>(shape)) {
    s->SetHeadLength(v);
    // The second head is switched on after the head length, so the correction this causes has to
    // cope with a length that came from v.
    s->SetDoubleHeaded(true);
    s->SetShaftWidth(v);
  }
  if (auto* s = dynamic_cast<IShapeHeadedArrow*>(shape))
    s->SetHeadWidth(v), s->SetHeadLength(v), s->SetShaftWidth(v);
  if (auto* s = dynamic_cast<IShapeHollowRect*>(shape)) {
    // A radius is ignored while the corners are square, so rounding comes before it. The same
    // holds for the bent arrow below.
    s->SetRounded(true);
    s->SetCornerRadius(v);
    s->SetHoleSize(v);
  }
  if (auto* s = dynamic_cast<IShapeHollowCircle*>(shape)) s->SetHoleSize(v);
  if (auto* s = dynamic_cast<IShapeBentArrow*>(shape)) {
    s->SetRounded(true);
    s->SetDoubleHeaded(true);
    s->SetFlip(true);
    s->SetHeadWidth(v);
    s->SetHeadLength(v);
    s->SetShaftWidth(v);
    s->SetCornerRadius(v);
  }
  if (auto* s = dynamic_cast<IShapeCube*>(shape)) s->SetDepth(v);
  if (auto* s = dynamic_cast<IShapeCylinder*>(shape)) s->SetDepth(v);
  if (auto* s = dynamic_cast<IShapePartialCircle*>(shape))
    s->SetStartAngle(v), s->SetSweepAngle(v), s->SetChord(true);
  if (auto* s = dynamic_cast<IShapeTearDrop*>(shape)) s->SetTipDistance(v), s->SetStraightTip(false);
  if (auto* s = dynamic_cast<IShapeBlockArc*>(shape))
    s->SetStartAngle(v), s->SetSweepAngle(v), s->SetHoleSize(v);
  if (auto* s = dynamic_cast<IShapeArc*>(shape)) {
    s->SetStartAngle(v);
    s->SetSweepAngle(v);
  }
  if (auto* s = dynamic_cast<IShapeCurve*>(shape)) {
    s->SetControlPoint1({v, v});
    s->SetControlPoint2({v, -v});
  }
  if (auto* s = dynamic_cast<IBalloonCallout*>(shape)) {
    // Both kinds of tail get hostile points: NaN, 0 and the negatives compare false, while the
    // positive values give a straight tail.
    s->SetStraightTail(v > 0);
    s->SetTailWidth(v);
    s->SetTailPoint({v, -v});
  }
  if (auto* s = dynamic_cast<IRectBalloon*>(shape)) {
    s->SetRoundedCorners(true);
    s->SetCornerRatio(v);
  }
  if (auto* s = dynamic_cast<ICloudBalloon*>(shape)) s->SetTailPoint({-v, v});
  if (auto* s = dynamic_cast<IFoldedCorner*>(shape)) s->SetFoldRatio(v);
  if (auto* s = dynamic_cast<IRibbon*>(shape)) {
    s->SetCurved(true);
    s->SetFoldHeight(v);
    s->SetCenterWidth(v);
    s->SetFlip(true);
  }
  if (auto* s = dynamic_cast<IScroll*>(shape)) {
    s->SetFlip(true);
    s->SetScrollRatio(v);
  }
  if (auto* s = dynamic_cast<IWave*>(shape)) {
    s->SetWaveHeight(v);
    s->SetWaveCount(std::isfinite(v) && v >= 0 && v < 1e9 ? static_cast<uint32_t>(v) : UINT32_MAX);
  }
  if (auto* s = dynamic_cast<IBalloonLegend*>(shape)) {
    // The count is raised first so that leader point 1 exists when it is written. The hostile
    // count comes last, when there are hostile points to keep or drop.
    s->SetPointCount(3);
    s->SetAnchorX(v);
    s->SetAnchorY(-v);
    s->SetRoundedCorners(true);
    s->SetCornerRatio(v);
    s->SetLeaderPoint(1, {v, v});
    s->SetPointCount(std::isfinite(v) && v >= 0 && v < 1e9 ? static_cast<uint32_t>(v) : UINT32_MAX);
  }
  // Both entries start as null, so a figure that is neither a line nor an elbow passes through the
  // loop at the end untouched.
  CArrowHead* heads[2] = {};
  if (auto* s = dynamic_cast<IShapeLine*>(shape)) {
    s->SetLength(v);
    s->SetArrowHeads(true, true);
    // The heads are fetched after SetArrowHeads(true, true), since a head that is switched off has
    // no object to return.
    heads[0] = s->GetStartArrow(), heads[1] = s->GetEndArrow();
  }
  if (auto* s = dynamic_cast<IShapeElbow*>(shape)) {
    s->SetBend(v);
    s->SetCurved(true);
    s->SetArrowHeads(true, true);
    heads[0] = s->GetStartArrow(), heads[1] = s->GetEndArrow();
  }
  for (CArrowHead* head : heads) {
    if (!head) continue;
    // The cast needs a magnitude below 1e9: -5 goes through as -5, while -1e9 lies on the limit
    // and becomes 0 like NaN.
    head->SetKind(std::isfinite(v) && std::fabs(v) < 1e9 ? static_cast<int32_t>(v) : 0);
    head->SetWidth(v);
    head->SetLength(v);
  }
}

TEST(FigureHostileInput, StoredKeysGiveAnErrorOrBoundedOutlines) {
  CShapePage page;
  for (int32_t code : kCodes) {
    for (const char16_t* key : kKeys) {
      for (double value : kHostile) {
        SCOPED_TRACE(std::to_string(code) + " " +
                     std::string(key, key + std::char_traits<char16_t>::length(key)) + " " +
                     std::to_string(value));
        // SH and EH are stored so that a figure with arrow heads has both, and hostile values
        // under SL, SW, EL and EW have a head to act on.
        IShapeObject* shape = page.Make({code, 100, 60, 0, 1, {{"SH", 3}, {"EH", 1}}});
        ASSERT_NE(shape, nullptr);
        PDF::IRawProps* props = shape->GetGroup()->GetMarkInfo()->GetPropertiesRaw();
        // Writing to the raw properties bypasses the setters and their clamps, so only LoadData
        // stands between the value and the outline.
        props->SetNumber(key, value);
        // Only an IException counts as a clean refusal; any other exception leaves the test body
        // and fails it. After a refusal the shape is neither rebuilt nor measured.
        try {
          GetShapeEx(shape)->LoadData();
        } catch (const IException& e) {
          // Only the required box keys may refuse a value.
          const std::u16string k(key);
          EXPECT_TRUE(k == u"Ox" || k == u"Oy" || k == u"Sw" || k == u"Sh") << e.GetCode();
          continue;
        }
        shape->UpdateGroup();
        ExpectBounded(shape);
      }
    }
  }
}

TEST(FigureHostileInput, SettersKeepOutlinesFiniteAndBounded) {
  CShapePage page;
  for (int32_t code : kCodes) {
    for (double value : kHostile) {
      SCOPED_TRACE(std::to_string(code) + " " + std::to_string(value));
      IShapeObject* shape = page.Make({code, 100, 60, 0, 1, {}});
      ASSERT_NE(shape, nullptr);
      ApplyEverySetter(shape, value);
      // This both generates the outline and writes the keys that LoadData reads below. That load
      // has no try block, so the setters must leave a box that the loader accepts.
      shape->UpdateGroup();
      ExpectBounded(shape);
      // Written and read back, the same bounds hold.
      GetShapeEx(shape)->LoadData();
      shape->UpdateGroup();
      ExpectBounded(shape);
    }
  }
}

TEST(FigureHostileInput, DegenerateBoxesAndHugeSweeps) {
  CShapePage page;
  for (int32_t code : kCodes) {
    // A side of 3 against 1e5 gives proportions of about 33,333 to 1 and the reverse, which
    // strains the limits that depend on width and height.
    for (const auto& box : {std::pair{3.0, 3.0}, std::pair{1e5, 3.0}, std::pair{3.0, 1e5}}) {
      SCOPED_TRACE(std::to_string(code) + " " + std::to_string(box.first) + "x" + std::to_string(box.second));
      IShapeObject* shape =
          page.Make({code, box.first, box.second, 37, 1, {{"P1", -1e9}, {"P0", -1e9}, {"SH", 2}, {"EH", 2}}});
      ASSERT_NE(shape, nullptr);
      ExpectBounded(shape);
      if (auto* arc = dynamic_cast<IShapeArc*>(shape)) {
        arc->SetSweepAngle(-1e9);
        // The sweep is clamped and not reduced: -1e9 is 80 modulo 360, yet the lower limit 15 is
        // expected.
        EXPECT_EQ(arc->GetSweepAngle(), 15);
        arc->SetStartAngle(-1e9);
        // The start angle is reduced instead. The range is half open, so a full turn has to come
        // back as 0 and not as 360.
        EXPECT_GE(arc->GetStartAngle(), 0);
        EXPECT_LT(arc->GetStartAngle(), 360);
        shape->UpdateGroup();
        ExpectBounded(shape);
      }
    }
  }
}

}  // namespace
}  // namespace TQ::Testing
