/*
 * Makes and reads drawing shapes in PDF files: one shape in a new document, a gallery of many
 * shapes, or a listing of the shapes in an existing file. The word after the command picks the
 * job, and each shape is reported on stdout as one line of JSON. The two jobs that draw share one
 * routine, which inserts the shape, gives it pen and fill, applies settings by name, adds text and
 * updates the group last. Settings reach a shape through the engine's own interfaces or through
 * the public wrapper classes, and the two routes use different sets of names. Nothing is saved or
 * printed to stdout by the drawing jobs until the page content has been committed in full.
 */
#include "samples/shapes_command.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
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
#include "engine/content/shapes/text_block.h"
#include "engine/content/shapes/uturn_arrow_shape.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/winrt/content/content_wrap.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "samples/arguments.h"
#include "samples/json_text.h"
#include "samples/security_options.h"
#include "tq/uwp/content/arrow_head.h"
#include "tq/uwp/content/balloon_callout.h"
#include "tq/uwp/content/balloon_legend.h"
#include "tq/uwp/content/char_style.h"
#include "tq/uwp/content/cloud_balloon.h"
#include "tq/uwp/content/folded_corner.h"
#include "tq/uwp/content/font.h"
#include "tq/uwp/content/i_closed_shape.h"
#include "tq/uwp/content/i_shape_object.h"
#include "tq/uwp/content/rect_balloon.h"
#include "tq/uwp/content/ribbon.h"
#include "tq/uwp/content/scroll.h"
#include "tq/uwp/content/shape_arc.h"
#include "tq/uwp/content/shape_bent_arrow.h"
#include "tq/uwp/content/shape_bevel.h"
#include "tq/uwp/content/shape_block_arc.h"
#include "tq/uwp/content/shape_block_arrow.h"
#include "tq/uwp/content/shape_callout_arrow.h"
#include "tq/uwp/content/shape_callout_lr_arrow.h"
#include "tq/uwp/content/shape_callout_quad_arrow.h"
#include "tq/uwp/content/shape_chevron_arrow.h"
#include "tq/uwp/content/shape_cross.h"
#include "tq/uwp/content/shape_cube.h"
#include "tq/uwp/content/shape_curve.h"
#include "tq/uwp/content/shape_curved_arrow.h"
#include "tq/uwp/content/shape_cylinder.h"
#include "tq/uwp/content/shape_elbow.h"
#include "tq/uwp/content/shape_half_frame.h"
#include "tq/uwp/content/shape_hexagon.h"
#include "tq/uwp/content/shape_hollow_circle.h"
#include "tq/uwp/content/shape_hollow_rect.h"
#include "tq/uwp/content/shape_l_figure.h"
#include "tq/uwp/content/shape_line.h"
#include "tq/uwp/content/shape_lru_arrow.h"
#include "tq/uwp/content/shape_moon.h"
#include "tq/uwp/content/shape_notched_arrow.h"
#include "tq/uwp/content/shape_octagon.h"
#include "tq/uwp/content/shape_parallelogram.h"
#include "tq/uwp/content/shape_partial_circle.h"
#include "tq/uwp/content/shape_pentagon_arrow.h"
#include "tq/uwp/content/shape_plaque.h"
#include "tq/uwp/content/shape_quad_arrow.h"
#include "tq/uwp/content/shape_rect.h"
#include "tq/uwp/content/shape_striped_arrow.h"
#include "tq/uwp/content/shape_tear_drop.h"
#include "tq/uwp/content/shape_trapezoid.h"
#include "tq/uwp/content/shape_triangle.h"
#include "tq/uwp/content/shape_u_turn_arrow.h"
#include "tq/uwp/content/text_block.h"
#include "tq/uwp/content/text_style.h"
#include "tq/uwp/content/wave.h"

namespace TQ {
namespace Sample {
namespace {

// Exit status for a command line that cannot be obeyed as written. It also covers a --set whose
// name or value the shape does not take, since that is the caller's wording too.
constexpr int kUsageError = 2;
// Exit status when the arguments are well formed but the work cannot be done: a shape type that is
// not built, text for a shape that holds none, a page number past the end, or an engine failure on
// a page.
constexpr int kEngineError = 1;
// Transform data is written and read back, so that groups keep their matrices exactly.
constexpr uint32_t kRichFormat = 0x0C;

// Numbers of the command line with "." as the decimal point, whatever the host locale.
bool ParseDouble(const std::string& text, double& value) {
  // The end is taken from the string's size and compared with where parsing stopped, so the whole
  // text must be the number: "12" passes, while "12pt" stops at the p and fails.
  const char* first = text.c_str();
  const char* end = first + text.size();
  // std::from_chars takes a leading minus but no leading plus, so one plus is stepped over here;
  // "+5" reads as 5.
  if (first != end && *first == '+') ++first;
  const std::from_chars_result parsed = std::from_chars(first, end, value);
  // The order of the tests matters. When parsing fails, from_chars leaves value untouched, and
  // ParseList passes in an uninitialised one, so value may be looked at only after the error code
  // is known to be clear. std::isfinite then turns away "inf" and "nan", which from_chars accepts;
  // later range checks and integer conversions count on a finite number.
  return parsed.ec == std::errc() && parsed.ptr == end && first != end && std::isfinite(value);
}

// Reads numbers separated by commas; false as soon as one piece is not a number. "20,-40" is cut
// at index 2 into "20" and "-40" and gives {20, -40}. Blanks are not skipped, so "20, -40" fails.
// On failure the list keeps the numbers read before the bad piece, so a caller must not use it
// then.
bool ParseList(const std::string& text, std::vector<double>& values) {
  values.clear();
  size_t at = 0;
  while (true) {
    // Each turn looks for the comma that ends the current piece; npos means the piece runs to the
    // end of the text and is the last one.
    const size_t comma = text.find(',', at);
    double v;
    // An empty piece fails in ParseDouble, so "", "1,,2" and "1," are all refused. After success
    // the list therefore holds at least one number.
    if (!ParseDouble(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at), v))
      return false;
    values.push_back(v);
    if (comma == std::string::npos) return true;
    // The comma was found inside the text, so the next start is at most the text's size, which
    // substr accepts: for "1," it is 2 and the piece is empty.
    at = comma + 1;
  }
}

// A setter's number as an integer; values past the 32-bit range become INT32_MAX, which every
// integer setter ignores or clamps.
int32_t ToInt32(double value) {
  // The range is tested before the cast because converting a double that does not fit an int32_t
  // is undefined in C++. The cast cuts the fraction off towards zero: 2.9 becomes 2 and -2.9
  // becomes -2. Values too low also become INT32_MAX, so -3e9 and 3e9 give the same result.
  return value >= -2147483648.0 && value <= 2147483647.0 ? static_cast<int32_t>(value) : INT32_MAX;
}

// Finds the arrow head at one end of a shape, for the "StartHead..." and "EndHead..." setters.
// Only lines and elbows are asked for heads; for another shape the result is null, which the
// caller must test.
Content::CArrowHead* Head(Content::IShapeObject* shape, bool start) {
  if (auto* line = dynamic_cast<Content::IShapeLine*>(shape))
    return start ? line->GetStartArrow() : line->GetEndArrow();
  if (auto* elbow = dynamic_cast<Content::IShapeElbow*>(shape))
    return start ? elbow->GetStartArrow() : elbow->GetEndArrow();
  // Neither cast matched, so the shape is no line and no elbow.
  return nullptr;
}

// Applies one setter by its name (the setter without "Set"); false when the shape has none of
// that name or the value does not fit it.
bool ApplySetter(Content::IShapeObject* shape, const std::string& name, const std::string& text) {
  using namespace Content;
  std::vector<double> v;
  // Handled before the value is parsed, because a description is free text: "Depth, 20" must not
  // be read as a list of numbers, and an empty value is allowed here.
  if (name == "Description") {
    const WString wide = PDF::Utf8ToWide(AString(text.c_str()));
    // The UTF-16 copy is there to give a null-terminated string. It is a temporary, so the pointer
    // passed is valid only until this statement ends.
    shape->SetDescription(std::u16string(wide.data(), wide.size()).c_str());
    return true;
  }
  // From here on a value is one or more numbers, so a setter with other text fails whatever its
  // name is.
  if (!ParseList(text, v) || v.empty()) return false;
  // Setters of one number take the first and ignore any others: "Angle=30,99" sets 30. On/off
  // setters below count any value other than 0 as on, including 0.5 and -1.
  const double x = v[0];
  // Exactly two numbers, as points and sizes need. With one or three, a name such as "Position" is
  // not matched below and the call ends in false.
  const bool two = v.size() == 2;
  if (name == "LineWidth") {
    // The width belongs to the pen of the outline, which is the group's first child. The count is
    // checked first so that an empty group is not asked for child 0, and the cast gives null when
    // that child is no vector.
    auto* first = shape->GetGroup()->GetChildren()->GetCount()
                      ? dynamic_cast<IRichVectorEx*>(shape->GetGroup()->GetChildren()->GetAt(0))
                      : nullptr;
    // Needs the pen that AddShape puts on the outline before it applies the setters. A negative
    // width is refused here, while 0 is accepted.
    if (!first || !first->GetPen() || !(x >= 0)) return false;
    first->GetPen()->SetWidth(x);
    return true;
  }
  // The comma drops whatever the setter returns and yields true. So true means that a setter of
  // that name was called, not that the shape kept the value unchanged; the same form is used for
  // the setters below.
  if (name == "Angle") return shape->SetAngle(x), true;
  // Names that begin with "Text" belong to the text block alone: the branch ends in return false,
  // so a later interface can never receive a setter whose name starts that way.
  if (name.compare(0, 4, "Text") == 0) {
    // The text block's layout: alignments, angle, wrapping and margins (left, top, right, bottom).
    auto* closed = dynamic_cast<IClosedShape*>(shape);
    CTextBlock* block = closed ? closed->GetTextBlock() : nullptr;
    // Null for a shape that is not closed as well as for a closed one without a text block; both
    // mean that the name does not apply.
    if (!block) return false;
    if (name == "TextAlignment") return block->SetAlignment(ToInt32(x)), true;
    if (name == "TextVerticalAlignment") return block->SetVerticalAlignment(ToInt32(x)), true;
    if (name == "TextAngle") return block->SetTextAngle(ToInt32(x)), true;
    if (name == "TextWordWrap") return block->SetWordWrap(x != 0), true;
    // Margins need all four numbers, as in "TextMargins=4,2,4,2"; another count is reported as a
    // setter the shape does not have.
    if (name == "TextMargins" && v.size() == 4) return block->SetMargins(v[0], v[1], v[2], v[3]), true;
    return false;
  }
  // Runs after the caller has placed the box, so a Position or Size given by --set replaces that
  // part of the box.
  if (name == "Position" && two) return shape->SetPosition({v[0], v[1]}), true;
  if (name == "Size" && two) return shape->SetSize({v[0], v[1]}), true;
  // From here the name is tried against each interface the shape implements. When a cast succeeds
  // but no name inside matches, control goes on to the next cast, so a shape with several
  // interfaces can take setters from each. Where two of them share a name, the one tested first
  // gets the value.
  if (auto* s = dynamic_cast<IShapeRect*>(shape)) {
    // The value is checked against the unsigned 32-bit range before the cast, which would be
    // undefined outside it; a value out of range is passed on as 11. Inside the range the fraction
    // is cut off, so 7.8 sets 7.
    if (name == "CornerStyle")
      return s->SetCornerStyle(x >= 0 && x < 4294967296.0 ? static_cast<uint32_t>(x) : 11), true;
    if (name == "CornerSize") return s->SetCornerSize(x), true;
    if (name == "CornerSize2") return s->SetCornerSize2(x), true;
  }
  if (auto* s = dynamic_cast<IShapeTriangle*>(shape); s && name == "Apex") return s->SetApex(x), true;
  if (auto* s = dynamic_cast<IShapeParallelogram*>(shape)) {
    if (name == "Flip") return s->SetFlip(x != 0), true;
    if (name == "Slant") return s->SetSlant(x), true;
  }
  if (auto* s = dynamic_cast<IShapeTrapezoid*>(shape)) {
    if (name == "Symmetric") return s->SetSymmetric(x != 0), true;
    if (name == "TopRightRatio") return s->SetTopRightRatio(x), true;
    if (name == "TopLeftRatio") return s->SetTopLeftRatio(x), true;
  }
  // Hexagon, octagon, cross and plaque all answer to "TopEdgeRatio", each through its own
  // interface, so the same --set text serves the four.
  if (auto* s = dynamic_cast<IShapeHexagon*>(shape); s && name == "TopEdgeRatio")
    return s->SetTopEdgeRatio(x), true;
  if (auto* s = dynamic_cast<IShapeOctagon*>(shape); s && name == "TopEdgeRatio")
    return s->SetTopEdgeRatio(x), true;
  if (auto* s = dynamic_cast<IShapeLFigure*>(shape)) {
    if (name == "InnerX") return s->SetInnerX(x), true;
    if (name == "InnerY") return s->SetInnerY(x), true;
  }
  if (auto* s = dynamic_cast<IShapeHalfFrame*>(shape)) {
    if (name == "InnerX") return s->SetInnerX(x), true;
    if (name == "InnerY") return s->SetInnerY(x), true;
  }
  if (auto* s = dynamic_cast<IShapeCross*>(shape); s && name == "TopEdgeRatio")
    return s->SetTopEdgeRatio(x), true;
  if (auto* s = dynamic_cast<IShapePlaque*>(shape); s && name == "TopEdgeRatio")
    return s->SetTopEdgeRatio(x), true;
  if (auto* s = dynamic_cast<IShapePartialCircle*>(shape)) {
    if (name == "StartAngle") return s->SetStartAngle(x), true;
    if (name == "SweepAngle") return s->SetSweepAngle(x), true;
    if (name == "Chord") return s->SetChord(x != 0), true;
  }
  if (auto* s = dynamic_cast<IShapeTearDrop*>(shape)) {
    if (name == "StraightTip") return s->SetStraightTip(x != 0), true;
    if (name == "TipDistance") return s->SetTipDistance(x), true;
  }
  if (auto* s = dynamic_cast<IShapeBlockArc*>(shape)) {
    if (name == "StartAngle") return s->SetStartAngle(x), true;
    if (name == "SweepAngle") return s->SetSweepAngle(x), true;
    if (name == "HoleSize") return s->SetHoleSize(x), true;
  }
  if (auto* s = dynamic_cast<IShapeCube*>(shape); s && name == "Depth") return s->SetDepth(x), true;
  if (auto* s = dynamic_cast<IShapeCylinder*>(shape); s && name == "Depth") return s->SetDepth(x), true;
  // Block and headed arrows both take "HeadLength" and "ShaftWidth"; "DoubleHeaded" is known only
  // to the first of the two and "HeadWidth" only to the second.
  if (auto* s = dynamic_cast<IShapeBlockArrow*>(shape)) {
    if (name == "DoubleHeaded") return s->SetDoubleHeaded(x != 0), true;
    if (name == "HeadLength") return s->SetHeadLength(x), true;
    if (name == "ShaftWidth") return s->SetShaftWidth(x), true;
  }
  if (auto* s = dynamic_cast<IShapeHeadedArrow*>(shape)) {
    if (name == "HeadWidth") return s->SetHeadWidth(x), true;
    if (name == "HeadLength") return s->SetHeadLength(x), true;
    if (name == "ShaftWidth") return s->SetShaftWidth(x), true;
  }
  if (auto* s = dynamic_cast<IShapeHollowRect*>(shape)) {
    if (name == "HoleSize") return s->SetHoleSize(x), true;
    if (name == "Rounded") return s->SetRounded(x != 0), true;
    if (name == "CornerRadius") return s->SetCornerRadius(x), true;
  }
  if (auto* s = dynamic_cast<IShapeHollowCircle*>(shape); s && name == "HoleSize")
    return s->SetHoleSize(x), true;
  if (auto* s = dynamic_cast<IShapeBentArrow*>(shape)) {
    if (name == "Flip") return s->SetFlip(x != 0), true;
    if (name == "HeadWidth") return s->SetHeadWidth(x), true;
    if (name == "HeadLength") return s->SetHeadLength(x), true;
    if (name == "ShaftWidth") return s->SetShaftWidth(x), true;
    if (name == "DoubleHeaded") return s->SetDoubleHeaded(x != 0), true;
    if (name == "Rounded") return s->SetRounded(x != 0), true;
    if (name == "CornerRadius") return s->SetCornerRadius(x), true;
  }
  // The tail setters are tested apart from the corner setters of IRectBalloon below, so a shape
  // with both interfaces takes both groups, as type 104 does in the gallery with "RoundedCorners"
  // and "TailPoint".
  if (auto* s = dynamic_cast<IBalloonCallout*>(shape)) {
    if (name == "StraightTail") return s->SetStraightTail(x != 0), true;
    if (name == "TailWidth") return s->SetTailWidth(x), true;
    if (name == "TailPoint" && two) return s->SetTailPoint({v[0], v[1]}), true;
  }
  if (auto* s = dynamic_cast<IRectBalloon*>(shape)) {
    if (name == "RoundedCorners") return s->SetRoundedCorners(x != 0), true;
    if (name == "CornerRatio") return s->SetCornerRatio(x), true;
  }
  if (auto* s = dynamic_cast<IBalloonLegend*>(shape)) {
    // Only 1, 2 or 3 points are passed on, with the fraction cut off: 2.9 gives 2. Anything
    // outside 1 to 3 gives 3, so 0 and 7 both do.
    if (name == "PointCount") return s->SetPointCount(x >= 1 && x <= 3 ? static_cast<uint32_t>(x) : 3), true;
    if (name == "AnchorX") return s->SetAnchorX(x), true;
    if (name == "AnchorY") return s->SetAnchorY(x), true;
    if (name == "RoundedCorners") return s->SetRoundedCorners(x != 0), true;
    if (name == "CornerRatio") return s->SetCornerRatio(x), true;
    // The number is part of the name: "LeaderPoint1=90,-30" sets point 1. A point at or past the
    // current count is refused, so "PointCount" has to come earlier among the setters than a point
    // that needs the larger count.
    for (uint32_t i = 0; i < 3; ++i)
      if (name == "LeaderPoint" + std::to_string(i) && two && i < s->GetPointCount())
        return s->SetLeaderPoint(i, {v[0], v[1]}), true;
  }
  if (auto* s = dynamic_cast<IFoldedCorner*>(shape); s && name == "FoldRatio")
    return s->SetFoldRatio(x), true;
  if (auto* s = dynamic_cast<IScroll*>(shape)) {
    if (name == "Flip") return s->SetFlip(x != 0), true;
    if (name == "ScrollRatio") return s->SetScrollRatio(x), true;
  }
  if (auto* s = dynamic_cast<IRibbon*>(shape)) {
    if (name == "Flip") return s->SetFlip(x != 0), true;
    if (name == "Curved") return s->SetCurved(x != 0), true;
    if (name == "CenterWidth") return s->SetCenterWidth(x), true;
    if (name == "FoldHeight") return s->SetFoldHeight(x), true;
  }
  if (auto* s = dynamic_cast<IWave*>(shape)) {
    // As with the legend's points, 1 to 3 is passed on without its fraction and any other number
    // becomes 3.
    if (name == "WaveCount") return s->SetWaveCount(x >= 1 && x <= 3 ? static_cast<uint32_t>(x) : 3), true;
    if (name == "WaveHeight") return s->SetWaveHeight(x), true;
  }
  // The cloud balloon takes "TailPoint" through an interface of its own, so it has neither
  // "TailWidth" nor "StraightTail" from here.
  if (auto* s = dynamic_cast<ICloudBalloon*>(shape); s && name == "TailPoint" && two)
    return s->SetTailPoint({v[0], v[1]}), true;
  if (auto* s = dynamic_cast<IShapeArc*>(shape)) {
    if (name == "StartAngle") return s->SetStartAngle(x), true;
    if (name == "SweepAngle") return s->SetSweepAngle(x), true;
  }
  if (auto* s = dynamic_cast<IShapeCurve*>(shape)) {
    if (name == "ControlPoint1" && two) return s->SetControlPoint1({v[0], v[1]}), true;
    if (name == "ControlPoint2" && two) return s->SetControlPoint2({v[0], v[1]}), true;
  }
  if (auto* s = dynamic_cast<IShapeLine*>(shape)) {
    if (name == "Length") return s->SetLength(x), true;
    // Two on/off numbers in one value: "1,0" passes true and false. A single number does not
    // match, so "ArrowHeads=1" is reported as unknown.
    if (name == "ArrowHeads" && two) return s->SetArrowHeads(v[0] != 0, v[1] != 0), true;
  }
  if (auto* s = dynamic_cast<IShapeElbow*>(shape)) {
    if (name == "Curved") return s->SetCurved(x != 0), true;
    if (name == "AxisAligned") return s->SetAxisAligned(x != 0), true;
    if (name == "Bend") return s->SetBend(x), true;
    if (name == "ArrowHeads" && two) return s->SetArrowHeads(v[0] != 0, v[1] != 0), true;
  }
  if (auto* s = dynamic_cast<IShapePentagonArrow*>(shape); s && name == "TipBase")
    return s->SetTipBase(x), true;
  if (auto* s = dynamic_cast<IShapeChevronArrow*>(shape); s && name == "TipBase")
    return s->SetTipBase(x), true;
  if (auto* s = dynamic_cast<IShapeNotchedArrow*>(shape)) {
    if (name == "HeadLength") return s->SetHeadLength(x), true;
    if (name == "ShaftWidth") return s->SetShaftWidth(x), true;
  }
  if (auto* s = dynamic_cast<IShapeStripedArrow*>(shape)) {
    if (name == "HeadLength") return s->SetHeadLength(x), true;
    if (name == "ShaftWidth") return s->SetShaftWidth(x), true;
  }
  // One parameter interface is used for the callout arrows here, while the public route has to ask
  // three separate classes for the same four values.
  if (auto* s = dynamic_cast<ICalloutArrowParams*>(shape)) {
    if (name == "HeadWidth") return s->SetHeadWidth(x), true;
    if (name == "HeadLength") return s->SetHeadLength(x), true;
    if (name == "ShaftWidth") return s->SetShaftWidth(x), true;
    if (name == "BoxWidth") return s->SetBoxWidth(x), true;
  }
  // The width of a curved arrow's band is called "BandWidth" on this route and "ShaftWidth" on the
  // public one, so a setter list cannot always be moved between the routes as it stands.
  if (auto* s = dynamic_cast<IShapeCurvedArrow*>(shape)) {
    if (name == "Flip") return s->SetFlip(x != 0), true;
    if (name == "HeadWidth") return s->SetHeadWidth(x), true;
    if (name == "HeadLength") return s->SetHeadLength(x), true;
    if (name == "BandWidth") return s->SetBandWidth(x), true;
  }
  if (auto* s = dynamic_cast<IShapeUTurnArrow*>(shape)) {
    if (name == "Flip") return s->SetFlip(x != 0), true;
    if (name == "HeadWidth") return s->SetHeadWidth(x), true;
    if (name == "HeadLength") return s->SetHeadLength(x), true;
    if (name == "TipOffset") return s->SetTipOffset(x), true;
    if (name == "ShaftWidth") return s->SetShaftWidth(x), true;
    if (name == "Rounded") return s->SetRounded(x != 0), true;
    if (name == "CornerRadius") return s->SetCornerRadius(x), true;
  }
  if (auto* s = dynamic_cast<IShapeMoon*>(shape); s && name == "Thickness") return s->SetThickness(x), true;
  if (auto* s = dynamic_cast<IShapeBevel*>(shape); s && name == "BevelWidth")
    return s->SetBevelWidth(x), true;
  // Splits a head setter into the end and the property: "EndHeadKind" fails the "StartHead"
  // prefix, matches "EndHead" and leaves "Kind". It comes after the interface tests, which leave
  // such names unmatched.
  for (const bool start : {true, false}) {
    const std::string prefix = start ? "StartHead" : "EndHead";
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // Null when the shape is no line or elbow, and the name is then refused.
    CArrowHead* head = Head(shape, start);
    if (!head) return false;
    const std::string what = name.substr(prefix.size());
    // Kinds 0 to 7 pass without their fraction; a number outside that range sets kind 0 rather
    // than failing. An unknown property falls out of the loop to the final false.
    if (what == "Kind") return head->SetKind(x >= 0 && x <= 7 ? static_cast<int32_t>(x) : 0), true;
    if (what == "Width") return head->SetWidth(x), true;
    if (what == "Length") return head->SetLength(x), true;
  }
  return false;
}

// The public route of the setters: one member of the shape's public class by its name (the
// property without "Put"); false when the class has none of that name or the value does not fit.
// The box, the angle, the description, the heads of lines and elbows and the legend's points
// have their own names.
bool ApplyPublicSetter(Platform::IRuntimeObject* object, const std::string& name, const std::string& text) {
  // An object that is no public shape gets false at once; the calls below use this pointer without
  // a further test.
  auto* shape = Platform::RtCast<UWP::Content::IShapeObject>(object);
  if (!shape) return false;
  // As on the other route, the description is taken before number parsing, so that it may hold
  // commas, words or nothing.
  if (name == "Description") {
    const WString wide = PDF::Utf8ToWide(AString(text.c_str()));
    // The view's length is given explicitly, so the HString is made from the counted characters
    // and not from a search for a terminator.
    return shape->PutDescription(Platform::HString(std::u16string_view(wide.data(), wide.size()))), true;
  }
  std::vector<double> v;
  if (!ParseList(text, v) || v.empty()) return false;
  const double x = v[0];
  const bool two = v.size() == 2;
  if (name == "Angle") return shape->PutAngle(x), true;
  // A closed branch as in ApplySetter: a name that starts with "Text" either matches here or
  // fails. It has one name more than that route, "TextCharStyle".
  if (name.compare(0, 4, "Text") == 0) {
    auto* closed = Platform::RtCast<UWP::Content::IClosedShape>(object);
    // The block is held by a counted pointer for the length of this branch; it is null when the
    // object is not a closed shape.
    Platform::CRuntimePtr<UWP::Content::TextBlock> block = closed ? closed->GetTextBlock() : nullptr;
    if (!block) return false;
    if (name == "TextAlignment") return block->PutHorizontalAlignment(ToInt32(x)), true;
    if (name == "TextVerticalAlignment") return block->PutVerticalAlignment(ToInt32(x)), true;
    if (name == "TextAngle") return block->PutTextAngle(ToInt32(x)), true;
    if (name == "TextWordWrap") return block->PutWordWrap(x != 0), true;
    if (name == "TextMargins" && v.size() == 4) return block->SetMargins(v[0], v[1], v[2], v[3]), true;
    // Five numbers in one value: "TextCharStyle=0,4,700,1,18" gives characters 0 to 4 weight 700,
    // italic and size 18. AddPublicShape holds this name back until the text is in, because both
    // the starting style and the range refer to characters of the text.
    if (name == "TextCharStyle" && v.size() == 5) {
      // first, last, weight, italic, size: the style of the first character with the font's
      // weight, slant and size changed, on the characters first to last.
      Platform::CRuntimePtr<UWP::Content::CharStyle> style = block->GetCharStyle(ToInt32(v[0]))->Clone();
      // The style to edit comes from the clone, and SetCharStyle hands the clone back with the
      // range below; without that last call the changes would reach no characters.
      auto textStyle = Platform::RtAs<UWP::Content::TextStyle>(style->GetTextStyle());
      if (!textStyle) return false;
      Platform::CRuntimePtr<UWP::Content::Font> font = textStyle->GetFont();
      // Only weight, slant and size come from the value. Family and stretch are copied from the
      // present font, and when there is none a fixed family and a stretch of 5 are used.
      textStyle->SetFont(font ? font->GetFamilyName() : Platform::HString(u"DejaVu Sans"), v[4],
                         ToInt32(v[2]), v[3] != 0, font ? font->GetStretch() : 5);
      return block->SetCharStyle(style.Get(), ToInt32(v[0]), ToInt32(v[1])), true;
    }
    return false;
  }
  // The public name is "Origin" where the other route says "Position"; a name of the wrong route
  // is reported as a member the shape does not have.
  if (name == "Origin" && two) return shape->PutOrigin({v[0], v[1]}), true;
  if (name == "Size" && two) return shape->PutSize({v[0], v[1]}), true;
  // Index 0 is the start and 1 the end. Both stay null unless the object is a line or an elbow,
  // and the loop below uses that to refuse head settings for other shapes.
  Platform::CRuntimePtr<UWP::Content::ArrowHead> heads[2];
  if (auto* line = Platform::RtCast<UWP::Content::ShapeLine>(object)) {
    if (name == "ArrowHeads" && two) return line->SetArrowHeads(v[0] != 0, v[1] != 0), true;
    // The heads are fetched before the name is known to need them, so that lines and elbows can
    // share the one loop that follows.
    heads[0] = line->GetStartHead(), heads[1] = line->GetEndHead();
  }
  if (auto* elbow = Platform::RtCast<UWP::Content::ShapeElbow>(object)) {
    if (name == "ArrowHeads" && two) return elbow->SetArrowHeads(v[0] != 0, v[1] != 0), true;
    heads[0] = elbow->GetStartHead(), heads[1] = elbow->GetEndHead();
  }
  // "StartHeadWidth" matches at end 0 and leaves "Width". The public name for the sort of head is
  // "Style", and its number goes through ToInt32 without the 0 to 7 check of the other route.
  for (int end = 0; end < 2; ++end) {
    const std::string prefix = end == 0 ? "StartHead" : "EndHead";
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!heads[end]) return false;
    const std::string what = name.substr(prefix.size());
    if (what == "Style") return heads[end]->PutStyle(ToInt32(x)), true;
    if (what == "Width") return heads[end]->PutWidth(x), true;
    if (what == "Length") return heads[end]->PutLength(x), true;
    // A name with a head prefix is settled here, so an unknown property fails without the class
    // tests below being tried.
    return false;
  }
  // The names are "Point0" to "Point2". Unlike "LeaderPoint" on the other route, the index is not
  // compared with the current point count here.
  if (auto* legend = Platform::RtCast<UWP::Content::BalloonLegend>(object)) {
    for (int32_t i = 0; i < 3; ++i)
      if (name == "Point" + std::to_string(i) && v.size() == 2)
        return legend->SetPoint(i, {v[0], v[1]}), true;
  }
  // A line is asked for a second time because the first test dealt only with its heads. As in
  // ApplySetter, a class that matches without a matching name lets the search go on.
  if (auto* s = Platform::RtCast<UWP::Content::ShapeLine>(object)) {
    if (name == "Length") return s->PutLength(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeArc>(object)) {
    if (name == "StartAngle") return s->PutStartAngle(x), true;
    if (name == "SweepAngle") return s->PutSweepAngle(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeCurve>(object)) {
    // The first control point has no number in its public name, the second one does; ApplySetter
    // calls them "ControlPoint1" and "ControlPoint2".
    if (name == "ControlPoint" && two) return s->PutControlPoint({v[0], v[1]}), true;
    if (name == "ControlPoint2" && two) return s->PutControlPoint2({v[0], v[1]}), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeElbow>(object)) {
    if (name == "Variant") return s->PutVariant(x != 0), true;
    if (name == "SnapToAxis") return s->PutSnapToAxis(x != 0), true;
    if (name == "BendPosition") return s->PutBendPosition(x), true;
  }
  // The corner type passes through ToInt32, so a number past the 32-bit range arrives as INT32_MAX
  // and not as the 11 that the other route uses.
  if (auto* s = Platform::RtCast<UWP::Content::ShapeRect>(object)) {
    if (name == "CornerType") return s->PutCornerType(ToInt32(x)), true;
    if (name == "CornerRadius") return s->PutCornerRadius(x), true;
    if (name == "CornerRadius2") return s->PutCornerRadius2(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeTriangle>(object)) {
    if (name == "ApexOffset") return s->PutApexOffset(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeTrapezoid>(object)) {
    if (name == "Symmetric") return s->PutSymmetric(x != 0), true;
    if (name == "Inset") return s->PutInset(x), true;
    if (name == "Inset2") return s->PutInset2(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeParallelogram>(object)) {
    if (name == "Variant") return s->PutVariant(x != 0), true;
    if (name == "Slant") return s->PutSlant(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeHexagon>(object)) {
    if (name == "Inset") return s->PutInset(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeOctagon>(object)) {
    if (name == "Inset") return s->PutInset(x), true;
  }
  // "Adjust" and "Adjust2" serve several classes, and the number goes to whichever member of that
  // name the object's class has. What the value means therefore depends on the type code given to
  // the command.
  if (auto* s = Platform::RtCast<UWP::Content::ShapeLFigure>(object)) {
    if (name == "Adjust") return s->PutAdjust(x), true;
    if (name == "Adjust2") return s->PutAdjust2(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeHalfFrame>(object)) {
    if (name == "Adjust") return s->PutAdjust(x), true;
    if (name == "Adjust2") return s->PutAdjust2(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapePartialCircle>(object)) {
    if (name == "StartAngle") return s->PutStartAngle(x), true;
    if (name == "SweepAngle") return s->PutSweepAngle(x), true;
    if (name == "Chord") return s->PutChord(x != 0), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeTearDrop>(object)) {
    if (name == "Variant") return s->PutVariant(x != 0), true;
    if (name == "TipRatio") return s->PutTipRatio(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeHollowRect>(object)) {
    if (name == "Thickness") return s->PutThickness(x), true;
    if (name == "RoundedCorners") return s->PutRoundedCorners(x != 0), true;
    if (name == "CornerRadius") return s->PutCornerRadius(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeHollowCircle>(object)) {
    if (name == "Thickness") return s->PutThickness(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeBlockArc>(object)) {
    if (name == "StartAngle") return s->PutStartAngle(x), true;
    if (name == "SweepAngle") return s->PutSweepAngle(x), true;
    if (name == "Thickness") return s->PutThickness(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeCross>(object)) {
    if (name == "Inset") return s->PutInset(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapePlaque>(object)) {
    if (name == "Inset") return s->PutInset(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeCube>(object)) {
    if (name == "Depth") return s->PutDepth(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeCylinder>(object)) {
    if (name == "Depth") return s->PutDepth(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeMoon>(object)) {
    if (name == "Thickness") return s->PutThickness(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeBevel>(object)) {
    if (name == "Inset") return s->PutInset(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeBlockArrow>(object)) {
    if (name == "DoubleHeaded") return s->PutDoubleHeaded(x != 0), true;
    if (name == "HeadLength") return s->PutHeadLength(x), true;
    if (name == "ShaftWidth") return s->PutShaftWidth(x), true;
  }
  // "Variant" and "Variant2" are separate switches, so setting one leaves the other to its own
  // --set.
  if (auto* s = Platform::RtCast<UWP::Content::ShapeBentArrow>(object)) {
    if (name == "Variant") return s->PutVariant(x != 0), true;
    if (name == "HeadWidth") return s->PutHeadWidth(x), true;
    if (name == "HeadLength") return s->PutHeadLength(x), true;
    if (name == "ShaftWidth") return s->PutShaftWidth(x), true;
    if (name == "Variant2") return s->PutVariant2(x != 0), true;
    if (name == "RoundedCorners") return s->PutRoundedCorners(x != 0), true;
    if (name == "CornerRadius") return s->PutCornerRadius(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeLRUArrow>(object)) {
    if (name == "HeadWidth") return s->PutHeadWidth(x), true;
    if (name == "HeadLength") return s->PutHeadLength(x), true;
    if (name == "ShaftWidth") return s->PutShaftWidth(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeQuadArrow>(object)) {
    if (name == "HeadWidth") return s->PutHeadWidth(x), true;
    if (name == "HeadLength") return s->PutHeadLength(x), true;
    if (name == "ShaftWidth") return s->PutShaftWidth(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeUTurnArrow>(object)) {
    if (name == "HeadWidth") return s->PutHeadWidth(x), true;
    if (name == "HeadLength") return s->PutHeadLength(x), true;
    if (name == "Adjust") return s->PutAdjust(x), true;
    if (name == "Variant") return s->PutVariant(x != 0), true;
    if (name == "ShaftWidth") return s->PutShaftWidth(x), true;
    if (name == "RoundedCorners") return s->PutRoundedCorners(x != 0), true;
    if (name == "CornerRadius") return s->PutCornerRadius(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeStripedArrow>(object)) {
    if (name == "HeadLength") return s->PutHeadLength(x), true;
    if (name == "ShaftWidth") return s->PutShaftWidth(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeNotchedArrow>(object)) {
    if (name == "HeadLength") return s->PutHeadLength(x), true;
    if (name == "ShaftWidth") return s->PutShaftWidth(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapePentagonArrow>(object)) {
    if (name == "Adjust") return s->PutAdjust(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeChevronArrow>(object)) {
    if (name == "Adjust") return s->PutAdjust(x), true;
  }
  // The three callout arrow classes repeat the same four names because each is cast to on its own;
  // a name added to one is not known to the others until it is added there too.
  if (auto* s = Platform::RtCast<UWP::Content::ShapeCalloutArrow>(object)) {
    if (name == "HeadWidth") return s->PutHeadWidth(x), true;
    if (name == "HeadLength") return s->PutHeadLength(x), true;
    if (name == "ShaftWidth") return s->PutShaftWidth(x), true;
    if (name == "BoxSize") return s->PutBoxSize(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeCalloutLRArrow>(object)) {
    if (name == "HeadWidth") return s->PutHeadWidth(x), true;
    if (name == "HeadLength") return s->PutHeadLength(x), true;
    if (name == "ShaftWidth") return s->PutShaftWidth(x), true;
    if (name == "BoxSize") return s->PutBoxSize(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeCalloutQuadArrow>(object)) {
    if (name == "HeadWidth") return s->PutHeadWidth(x), true;
    if (name == "HeadLength") return s->PutHeadLength(x), true;
    if (name == "ShaftWidth") return s->PutShaftWidth(x), true;
    if (name == "BoxSize") return s->PutBoxSize(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::ShapeCurvedArrow>(object)) {
    if (name == "Variant") return s->PutVariant(x != 0), true;
    if (name == "HeadWidth") return s->PutHeadWidth(x), true;
    if (name == "HeadLength") return s->PutHeadLength(x), true;
    if (name == "ShaftWidth") return s->PutShaftWidth(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::RectBalloon>(object)) {
    if (name == "StraightTail") return s->PutStraightTail(x != 0), true;
    if (name == "TailWidth") return s->PutTailWidth(x), true;
    if (name == "TailPoint" && two) return s->PutTailPoint({v[0], v[1]}), true;
    if (name == "Variant2") return s->PutVariant2(x != 0), true;
    if (name == "CornerRatio") return s->PutCornerRatio(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::BalloonCallout>(object)) {
    if (name == "StraightTail") return s->PutStraightTail(x != 0), true;
    if (name == "TailWidth") return s->PutTailWidth(x), true;
    if (name == "TailPoint" && two) return s->PutTailPoint({v[0], v[1]}), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::BalloonLegend>(object)) {
    // No 1 to 3 check is made at this point, unlike in ApplySetter: 0 reaches the public member as
    // 0.
    if (name == "PointCount") return s->PutPointCount(ToInt32(x)), true;
    if (name == "Adjust") return s->PutAdjust(x), true;
    if (name == "Adjust2") return s->PutAdjust2(x), true;
    if (name == "Variant") return s->PutVariant(x != 0), true;
    if (name == "CornerRatio") return s->PutCornerRatio(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::CloudBalloon>(object)) {
    if (name == "TailPoint" && two) return s->PutTailPoint({v[0], v[1]}), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::FoldedCorner>(object)) {
    if (name == "Inset") return s->PutInset(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::Wave>(object)) {
    if (name == "WaveCount") return s->PutWaveCount(ToInt32(x)), true;
    if (name == "Amplitude") return s->PutAmplitude(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::Scroll>(object)) {
    if (name == "Variant") return s->PutVariant(x != 0), true;
    if (name == "RollSize") return s->PutRollSize(x), true;
  }
  if (auto* s = Platform::RtCast<UWP::Content::Ribbon>(object)) {
    if (name == "Variant") return s->PutVariant(x != 0), true;
    if (name == "Variant2") return s->PutVariant2(x != 0), true;
    if (name == "Adjust") return s->PutAdjust(x), true;
    if (name == "Adjust2") return s->PutAdjust2(x), true;
  }
  // No class the object belongs to has this name, or the value has the wrong count of numbers for
  // it. The caller prints one message for both cases.
  return false;
}

// Writes raw properties as a JSON object by asking the kind of each key and reading it with the
// matching getter. Null properties give "{}". The depth counts dictionaries from 0 at the top and
// bounds the recursion, whatever the nesting in the file.
std::string PropsJson(PDF::IRawProps* props, int depth) {
  std::string out = "{";
  for (uint32_t i = 0; props && i < props->GetCount(); ++i) {
    ISmartPtr<IStr> key = props->GetKeyAt(i);
    // A missing key is skipped whole, so it leaves neither a name nor a stray comma behind.
    if (!key) continue;
    const char16_t* k = key->GetText();
    // The text's length is tested, not the index: with the first key skipped, an index test would
    // put a comma straight after the opening brace.
    if (out.size() > 1) out += ", ";
    out += JsonText(std::u16string_view(k)) + ": ";
    switch (props->GetKind(k)) {
      case PDF::RawPropNumber:
        out += JsonNumber(props->GetNumber(k));
        break;
      case PDF::RawPropBoolean:
        out += props->GetBoolean(k) ? "true" : "false";
        break;
      case PDF::RawPropString:
      case PDF::RawPropName: {
        ISmartPtr<IStr> text = props->GetText(k);
        // A string or name without text is written as an empty JSON string, so the key still
        // shows.
        out += JsonText(text ? std::u16string_view(text->GetText()) : std::u16string_view());
        break;
      }
      case PDF::RawPropDictionary:
        // Dictionaries at depths 0 to 3 have their child dictionaries written out, down to an
        // object at depth 4. A dictionary inside that one falls through to null instead of being
        // entered.
        if (depth < 4) {
          ISmartPtr<PDF::IRawProps> child = props->GetChild(k);
          out += PropsJson(child.Get(), depth + 1);
          break;
        }
        [[fallthrough]];
      default:
        out += "null";
    }
  }
  return out + "}";
}

// Also used for sizes, which then read as [width, height].
std::string Point(double x, double y) { return "[" + JsonNumber(x) + ", " + JsonNumber(y) + "]"; }

// Each figure as {"closed", "filled", "start", "segments": [[kind, values...]]}.
std::string PathJson(Content::IPath* path) {
  // A null path gives "[]", since the loop tests the pointer before asking for its count.
  std::string out = "[";
  for (uint32_t i = 0; path && i < path->GetFigureCount(); ++i) {
    Content::IFigure* figure = path->GetFigure(i);
    tq_point start;
    figure->GetStartPoint(start);
    if (i) out += ", ";
    out += std::string("{\"closed\": ") + (figure->IsClosed() ? "true" : "false") +
           ", \"filled\": " + (figure->IsFilled() ? "true" : "false") +
           ", \"start\": " + Point(start.x, start.y) + ", \"segments\": [";
    // A segment is a flat array that starts with its kind number; the reader needs the kind to
    // know how many values follow.
    for (uint32_t j = 0; j < figure->GetSegmentCount(); ++j) {
      Content::ISegment* segment = figure->GetSegment(j);
      Content::SegmentData data;
      segment->GetData(data);
      const int32_t kind = segment->GetKind();
      out += (j ? ", [" : "[") + std::to_string(kind);
      // How many entries of data.p belong to the segment: three for a cubic, one for a line or an
      // arc, two for the remaining kinds. Entries past that count are not written.
      const int points = kind == Content::SegmentCubic                                 ? 3
                         : kind == Content::SegmentLine || kind == Content::SegmentArc ? 1
                                                                                       : 2;
      for (int k = 0; k < points; ++k) out += ", " + JsonNumber(data.p[k].x) + ", " + JsonNumber(data.p[k].y);
      // An arc adds five values after its point, in this order: both radii, the angle, then the
      // large-arc and sweep flags as 1 or 0. Its array thus has eight values including the kind.
      if (kind == Content::SegmentArc)
        out += ", " + JsonNumber(data.radii.x) + ", " + JsonNumber(data.radii.y) + ", " +
               JsonNumber(data.angle) + ", " + (data.largeArc ? "1" : "0") + ", " + (data.sweep ? "1" : "0");
      out += "]";
    }
    out += "]}";
  }
  return out + "]";
}

// Describes a shape by what it now holds: its type and box, the raw properties of the group's
// mark, and the paths of the group's children. For a new shape it is called after the group has
// been updated, so that the children belong to the final settings. Both callers that add a page
// number insert it just after the opening brace, so the text must begin with one.
std::string ShapeJson(Content::IShapeObject* shape) {
  Content::IRichGroupEx* group = shape->GetGroup();
  const tq_point position = shape->GetPosition();
  const tq_size size = shape->GetSize();
  std::string out = "{\"type\": " + std::to_string(shape->GetType()) +
                    ", \"position\": " + Point(position.x, position.y) +
                    ", \"size\": " + Point(size.width, size.height) +
                    ", \"angle\": " + JsonNumber(shape->GetAngle()) + ", \"keys\": ";
  Content::IMarkInfoEx* mark = group->GetMarkInfo();
  // A group without mark information is written with empty "keys" rather than without them, so
  // each line has the same fields.
  out += PropsJson(mark ? mark->GetPropertiesRaw() : nullptr, 0);
  out += ", \"children\": [";
  Content::IRichCollectionEx* children = group->GetChildren();
  for (uint32_t i = 0; i < children->GetCount(); ++i) {
    Content::IRichObject* child = children->GetAt(i);
    if (i) out += ", ";
    // The type test is what makes the static_cast below valid. Children that are no vectors are
    // listed with their kind and an empty segment list, which keeps the positions in the array
    // equal to those in the group.
    const bool vector = child->GetType() == Content::RichObjectVector;
    out += std::string("{\"kind\": \"") +
           (vector                                         ? "vector"
            : child->GetType() == Content::RichObjectGroup ? "group"
                                                           : "other") +
           "\", \"segments\": " +
           (vector ? PathJson(static_cast<Content::IRichVectorEx*>(child)->GetPath()) : "[]") + "}";
  }
  return out + "]}";
}

// The same shape made through the public classes: the box, the angle, the setters by their
// public names, the text and the update all go through the shape's public object.
int AddPublicShape(Content::IRichContentEx* content, int32_t code, const std::vector<double>& box,
                   bool hasAngle, double angle,
                   const std::vector<std::pair<std::string, std::string>>& setters, const char* text,
                   Content::IShapeObject* shape) {
  // The wrapper object is owned by this pointer and lives to the end of the function; the
  // interface pointer taken from it next is borrowed.
  const UWP::Content::Impl::ObjectPtr object =
      UWP::Content::Impl::WrapShapeObject(UWP::CAnchor(content), shape);
  auto* common = Platform::RtCast<UWP::Content::IShapeObject>(object.Get());
  // The box comes before the setters, so "Origin" or "Size" among them overrides it.
  common->PutOrigin({box[0], box[1]});
  common->PutSize({box[2], box[3]});
  if (hasAngle) common->PutAngle(angle);
  // Character styles name ranges of the text, so they go on after it.
  for (const auto& [name, value] : setters) {
    // Skipped on this pass and applied on the second one below, wherever the caller put it in the
    // list; the other setters keep their given order.
    if (name == "TextCharStyle") continue;
    if (!ApplyPublicSetter(object.Get(), name, value)) {
      std::fprintf(stderr, "orvane: the shape has no member %s for %s\n", name.c_str(), value.c_str());
      // Leaves without updating the shape. The document is then dropped by the caller, so the
      // half-set shape is not saved.
      return kUsageError;
    }
  }
  // Null means that no --text was given. An empty text is still a text: it needs a text block and
  // is put into it.
  if (text) {
    auto* closed = Platform::RtCast<UWP::Content::IClosedShape>(object.Get());
    Platform::CRuntimePtr<UWP::Content::TextBlock> block = closed ? closed->GetTextBlock() : nullptr;
    if (!block) {
      std::fprintf(stderr, "orvane: a shape of type %d holds no text\n", code);
      return kEngineError;
    }
    const WString wide = PDF::Utf8ToWide(AString(text));
    block->PutText(Platform::HString(std::u16string_view(wide.data(), wide.size())));
  }
  // Second pass over the same list, for the character styles alone. It also runs when no text was
  // given, and the ranges then refer to whatever text the block holds.
  for (const auto& [name, value] : setters) {
    if (name == "TextCharStyle" && !ApplyPublicSetter(object.Get(), name, value)) {
      std::fprintf(stderr, "orvane: the shape has no member %s for %s\n", name.c_str(), value.c_str());
      return kUsageError;
    }
  }
  // The last step, after box, settings, text and styles; the caller reads the group's children
  // right after it to print them.
  common->Update();
  return 0;
}

// Places one shape of the code on the content: its box and angle, a black outline of one unit
// (filled in `grey` when that is 0 to 1), the setters by name and the text; 0, or the exit status
// of what the caller asked wrongly.
int AddShape(Content::IRichContentEx* content, int32_t code, const std::vector<double>& box, bool hasAngle,
             double angle, double grey, const std::vector<std::pair<std::string, std::string>>& setters,
             const char* text, bool publicRoute, Content::IShapeObject*& shape) {
  // Inserting at the current count appends the new group after what the page content already
  // holds.
  Content::IRichCollectionEx* root = content->GetRootCollection();
  auto* group = static_cast<Content::IRichGroupEx*>(root->InsertShape(root->GetCount(), code));
  // The caller's pointer is set before anything can be refused, so a pointer that is not null does
  // not mean success; only a status of 0 does.
  shape = group->GetShapeObject();
  if (!shape) ThrowEngineError(ErrorInvalidUse);
  // The outline is stroked in black with a pen of one unit, and filled when asked. A shape whose
  // first child is no outline (a table's groups of cells) draws with its own pens.
  Content::IRichCollectionEx* children = group->GetChildren();
  // An empty group gives a null pointer to the cast, which yields null again, so such a shape
  // skips the whole pen and fill step.
  if (auto* first =
          dynamic_cast<Content::IRichVectorEx*>(children->GetCount() ? children->GetAt(0) : nullptr)) {
    // The pen has to be in place before the setters run: "LineWidth" changes the width of this pen
    // and fails when there is none.
    first->SetPen(content->CreatePen(1.0));
    // The record is zeroed, so its grey component is 0, which is black. Only the tag has to be
    // set.
    ColorRecord black{};
    black.tag = ColorTagGrayFloat;
    first->SetStrokeBrush(content->CreateSolidBrush(black));
    // Only a closed figure has an inside to fill: lines and their heads keep their own brushes.
    if (grey >= 0 && dynamic_cast<Content::IClosedShape*>(shape)) {
      // The same record serves the first part and the others, but each gets a brush object of its
      // own. A grey of -1, the callers' starting value, means no --fill and never gets here.
      ColorRecord fill{};
      fill.tag = ColorTagGrayFloat;
      fill.SetFloat(0, static_cast<float>(grey));
      first->SetFillBrush(content->CreateSolidBrush(fill));
      // A shape drawn in several parts keeps a fill of its own in each: all get the grey.
      for (uint32_t i = 1; i < children->GetCount(); ++i)
        if (auto* part = dynamic_cast<Content::IRichVectorEx*>(children->GetAt(i)))
          part->SetFillBrush(content->CreateSolidBrush(fill));
    }
  }
  if (publicRoute) {
    // A public member that fails leaves as a runtime error with its result code; the command
    // reports the engine error that code stands for.
    try {
      // A wrong setter name comes back as a plain status, not as an exception; only runtime errors
      // raised by public members are turned into a message below. Exceptions of other types pass
      // through to the caller.
      return AddPublicShape(content, code, box, hasAngle, angle, setters, text, shape);
    } catch (const Platform::CRuntimeException& e) {
      // The result code is made unsigned so that it can be masked and compared; failure codes are
      // negative as signed numbers.
      const auto result = static_cast<uint32_t>(e.GetResult());
      // An upper half of 0x8007 marks a result code that carries a plain error number in its lower
      // 16 bits: 0x80070057 carries 0x57. That number is looked up as an engine error; codes of
      // another form are printed whole in hexadecimal.
      if ((result & 0xFFFF0000u) == 0x80070000u)
        std::fprintf(stderr, "%s\n", EngineErrorText(static_cast<EngineErrorCode>(result & 0xFFFFu)));
      else
        std::fprintf(stderr, "orvane: a public member failed with 0x%08X\n", result);
      return kEngineError;
    }
  }
  // The direct route keeps the order box, angle, setters, text. A later step wins over an earlier
  // one, so "Angle" among the setters replaces --angle.
  shape->SetPosition({box[0], box[1]});
  shape->SetSize({box[2], box[3]});
  if (hasAngle) shape->SetAngle(angle);
  for (const auto& [name, value] : setters) {
    // The first setter that does not apply ends the run; those before it have already changed the
    // shape, but the callers stop without saving.
    if (!ApplySetter(shape, name, value)) {
      std::fprintf(stderr, "orvane: the shape has no setter %s for %s\n", name.c_str(), value.c_str());
      return kUsageError;
    }
  }
  if (text) {
    // Shapes that hold text hand out their text block; the others have none to fill.
    auto* closed = dynamic_cast<Content::IClosedShape*>(shape);
    Content::CTextBlock* block = closed ? closed->GetTextBlock() : nullptr;
    if (!block) {
      std::fprintf(stderr, "orvane: a shape of type %d holds no text\n", code);
      // The setters' failure is a usage error, yet this one is an engine error: the option was
      // well formed and the shape type simply has no text block.
      return kEngineError;
    }
    const WString wide = PDF::Utf8ToWide(AString(text));
    block->SetText(std::u16string(wide.data(), wide.size()).c_str());
  }
  // Comes after the last change. ShapeJson reads the group's children next, and the page is
  // committed from them.
  shape->UpdateGroup();
  return 0;
}

// Makes a one-page document with a single shape. The arguments are read and the type is checked
// before any document exists, so a wrong call costs nothing; the file is written only once the
// page has been committed in full.
int RunNew(int argc, char** argv) {
  if (argc < 4) return kUsageError;
  const auto code = ParseNumber(argv[3]);
  // The limit also keeps the number well inside int32_t, so the casts of the code below cannot
  // change it.
  if (!code || *code > 100000) return kUsageError;
  const char* output = nullptr;
  // Box as x, y, width and height; without --box the shape is 100 by 100 at (100, 100).
  std::vector<double> box = {100, 100, 100, 100};
  // A grey of -1 lies outside the 0 to 1 that --fill accepts, so it can mark that no fill was
  // asked for. The angle has no such spare value and needs a flag of its own.
  double angle = 0, grey = -1;
  bool hasAngle = false;
  std::vector<std::pair<std::string, std::string>> setters;
  const char* text = nullptr;
  bool publicRoute = false;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value matches only when another argument follows. As the last word it
    // drops to the final else and is a usage error. The value is taken as it stands, even when it
    // looks like an option.
    if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (arg == "--public") {
      publicRoute = true;
    } else if (arg == "--box" && i + 1 < argc) {
      // ParseList clears the box before it reads, but a bad list ends the command, so a partly
      // filled box is never used.
      if (!ParseList(argv[++i], box) || box.size() != 4) return kUsageError;
    } else if (arg == "--angle" && i + 1 < argc) {
      if (!ParseDouble(argv[++i], angle)) return kUsageError;
      hasAngle = true;
    } else if (arg == "--fill" && i + 1 < argc) {
      if (!ParseDouble(argv[++i], grey) || grey < 0 || grey > 1) return kUsageError;
    } else if (arg == "--set" && i + 1 < argc) {
      const std::string pair = argv[++i];
      // Split at the first equals sign, so the value may hold more of them: "Description=a=b" has
      // the value "a=b". An empty name is refused, an empty value is kept.
      const size_t equal = pair.find('=');
      if (equal == std::string::npos || equal == 0) return kUsageError;
      // Kept in the order given, repeats included, since a setter may depend on an earlier one, as
      // a leader point does on "PointCount".
      setters.emplace_back(pair.substr(0, equal), pair.substr(equal + 1));
    } else if (arg == "--text" && i + 1 < argc) {
      text = argv[++i];
    } else {
      return kUsageError;
    }
  }
  if (!output) return kUsageError;
  // Asked before a document is made, so that an unknown type ends in a message of its own and not
  // in a failure of InsertShape.
  if (!Content::IsShapeTypeBuilt(static_cast<int32_t>(*code))) {
    std::fprintf(stderr, "orvane: no shape of type %u\n", *code);
    return kEngineError;
  }
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  ISmartPtr<PDF::IPageEx> added = doc->GetDom().GetDocProps()->GetPageTree()->AddNewPage();
  // PDF user space has 72 units to the inch by default, so the page is 8.5 by 11 inches.
  added->SetMediaBox(tq_rect(0, 0, 612, 792));
  const auto& dictionaries = doc->GetDom().GetDocProps()->GetPageTree()->GetPageDictionaries();
  // Index 0 is the page just added; this counts on a new document starting without pages.
  ISmartPtr<PDF::CPage> page = PDF::CPage::GetOrCreatePage(dictionaries[0]);
  std::string line;
  {
    // The content lives only inside this block and its pointer is released before the file is
    // saved.
    auto content = ISmartPtr<Content::IRichContentEx>::Adopt(
        dynamic_cast<Content::IRichContentEx*>(page->GetRichContentWith(kRichFormat)));
    if (!content) ThrowEngineError(ErrorInvalidUse);
    Content::IShapeObject* shape = nullptr;
    if (const int status = AddShape(content.Get(), static_cast<int32_t>(*code), box, hasAngle, angle, grey,
                                    setters, text, publicRoute, shape))
      return status;
    // Built while the shape is still at hand, but printed only after the save: a line on stdout
    // means that the file was written.
    line = ShapeJson(shape);
    // The content is marked as changed before it is committed to the page; the check after the
    // commit turns an incomplete result into an error instead of saving it.
    content->SetModified();
    page->CommitRichContent();
    if (!page->IsRichContentComplete()) ThrowEngineError(ErrorNotImplemented);
  }
  const WString path = PDF::Utf8ToWide(AString(output));
  doc->SaveFile(path.c_str());
  std::printf("%s\n", line.c_str());
  return 0;
}

// Walks the groups of a page and prints each shape found. A group that is a shape is printed and
// not entered, so shapes inside it get no line of their own; a plain group is searched one level
// deeper.
void ListShapes(uint32_t page, Content::IRichCollectionEx* collection, uint32_t depth) {
  // Bounds the recursion on deeply nested files: level kMaxRichNesting is still read, the one
  // after it is passed over without a message.
  if (!collection || depth > Content::kMaxRichNesting) return;
  for (uint32_t i = 0; i < collection->GetCount(); ++i) {
    Content::IRichObject* object = collection->GetAt(i);
    if (!object || object->GetType() != Content::RichObjectGroup) continue;
    auto* group = dynamic_cast<Content::IRichGroupEx*>(object);
    if (!group) continue;
    // Stays null for a plain group and also when reading the shape throws, so a group with an
    // unreadable shape block has its children searched as well. The exit status is not affected by
    // that.
    Content::IShapeObject* shape = nullptr;
    try {
      shape = group->IsShape() ? group->GetShapeObject() : nullptr;
    } catch (const IException& e) {
      // A shape block that cannot be read costs that group only.
      std::fprintf(stderr, "orvane: page %u: a shape group could not be read: %s\n", page,
                   EngineErrorText(e.GetCode()));
    }
    if (shape) {
      std::string line = ShapeJson(shape);
      // Position 1 is just after the opening brace, so the line starts {"page": 3, "type": and
      // stays valid JSON.
      line.insert(1, "\"page\": " + std::to_string(page) + ", ");
      std::printf("%s\n", line.c_str());
    } else {
      ListShapes(page, group->GetChildren(), depth + 1);
    }
  }
}

// Prints the shapes of the chosen pages of a file. A page that fails is reported and the others
// are still read; the failure shows in the exit status at the end.
int RunList(int argc, char** argv) {
  if (argc < 4) return kUsageError;
  // UINT32_MAX means up to the last page and is replaced once the count is known.
  uint32_t first = 1, last = UINT32_MAX;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
      if (!ParsePageSpan(argv[++i], first, last)) return kUsageError;
    } else {
      return kUsageError;
    }
  }
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[3]);
  // A reference into the open document, which therefore has to stay alive for the whole loop.
  const auto& dictionaries = doc->GetDom().GetDocProps()->GetPageTree()->GetPageDictionaries();
  const uint32_t count = static_cast<uint32_t>(dictionaries.size());
  if (last == UINT32_MAX) last = count;
  // The message names the first number that is too large: with 5 pages, a span of 2 to 9 reports
  // page 9 and one of 7 to 9 reports page 7. A file without pages reports page 1, because first
  // starts at 1.
  if (first > count || last > count) {
    std::fprintf(stderr, "orvane: the file has no page %u (it has %u)\n", first > count ? first : last,
                 count);
    return kEngineError;
  }
  bool failed = false;
  for (uint32_t number = first; number <= last; ++number) {
    try {
      // Page numbers count from 1 and the dictionaries from 0.
      ISmartPtr<PDF::CPage> page = PDF::CPage::GetOrCreatePage(dictionaries[number - 1]);
      auto content = ISmartPtr<Content::IRichContentEx>::Adopt(
          dynamic_cast<Content::IRichContentEx*>(page->GetRichContentWith(kRichFormat)));
      if (!content) ThrowEngineError(ErrorInvalidUse);
      ListShapes(number, content->GetRootCollection(), 0);
    } catch (const IException& e) {
      // stdout is buffered apart from stderr. Flushing it first puts the message after the lines
      // of earlier shapes when both go to the same place.
      std::fflush(stdout);
      std::fprintf(stderr, "orvane: page %u: %s\n", number, EngineErrorText(e.GetCode()));
      failed = true;
    }
  }
  std::fflush(stdout);
  return failed ? kEngineError : 0;
}

// The gallery's pages: each family's codes at their defaults and with setters away from them.
// Built codes that no family lists come on a last page at their defaults.
struct GalleryShape {
  // The type code, the same number that "new" takes on the command line.
  int32_t code;
  // Names and values for ApplySetter, because the gallery does not take the public route; an empty
  // list shows the type at its defaults.
  std::vector<std::pair<std::string, std::string>> setters;
};
// Shapes that are drawn together, starting on a new page. The name is a plain pointer, so it has
// to be a string that outlives the table, as the literals here do.
struct GalleryFamily {
  const char* name;
  std::vector<GalleryShape> shapes;
};

// Builds a fresh table on each call, so the caller may move shapes out of it. Setters are applied
// in the order written: type 106 sets "PointCount" to 2 before its leader points, since point 1 is
// refused while the count is lower. A name or value that a shape does not take ends the whole
// gallery without a file, so a new entry must match ApplySetter.
std::vector<GalleryFamily> GalleryFamilies() {
  return {
      {"lines",
       {{1, {}},
        {1, {{"ArrowHeads", "1,1"}, {"StartHeadKind", "2"}, {"EndHeadKind", "5"}}},
        {2, {}},
        {2, {{"StartAngle", "30"}, {"SweepAngle", "200"}}},
        {3, {}},
        {3, {{"ControlPoint1", "20,-40"}, {"ControlPoint2", "120,90"}}},
        {4, {}},
        {4, {{"AxisAligned", "0"}, {"Bend", "0.3"}, {"Curved", "1"}}}}},
      {"basic figures",
       {{51, {}},
        {52, {}},
        {52, {{"CornerStyle", "7"}, {"CornerSize", "15"}, {"CornerSize2", "25"}}},
        {53, {}},
        {53, {{"Apex", "0.4"}}},
        {54, {}}}},
      {"polygons",
       {{55, {}},
        {55, {{"Symmetric", "0"}, {"TopRightRatio", "0.2"}, {"TopLeftRatio", "0.7"}}},
        {56, {}},
        {56, {{"Flip", "1"}, {"Slant", "0.3"}}},
        {57, {}},
        {58, {}},
        {58, {{"TopEdgeRatio", "0.3"}}},
        {59, {}},
        {59, {{"TopEdgeRatio", "0.7"}}}}},
      {"callout balloons",
       {{104, {}},
        {104, {{"TailPoint", "-40,65"}, {"TailWidth", "0.35"}}},
        {104,
         {{"RoundedCorners", "1"}, {"CornerRatio", "0.2"}, {"StraightTail", "1"}, {"TailPoint", "80,-20"}}},
        {105, {}},
        {105, {{"TailPoint", "-70,45"}, {"TailWidth", "0.1"}}},
        {105, {{"StraightTail", "1"}, {"TailPoint", "75,-50"}}},
        {106, {}},
        {106,
         {{"RoundedCorners", "1"},
          {"CornerRatio", "0.25"},
          {"AnchorX", "1"},
          {"AnchorY", "-1"},
          {"PointCount", "2"},
          {"LeaderPoint0", "75,-50"},
          {"LeaderPoint1", "90,-30"}}}}},
      {"clouds", {{73, {}}, {107, {}}, {107, {{"TailPoint", "80,55"}}}}},
      {"folded corner, scroll and wave",
       {{108, {}},
        {108, {{"FoldRatio", "0.6"}}},
        {110, {}},
        {110, {{"Flip", "1"}, {"ScrollRatio", "0.45"}}},
        {109, {}},
        {109, {{"WaveCount", "3"}, {"WaveHeight", "0.15"}}}}},
      {"ribbons",
       {{111, {}},
        {111, {{"Flip", "1"}, {"FoldHeight", "0.5"}}},
        {111, {{"Curved", "1"}, {"FoldHeight", "0.5"}, {"CenterWidth", "0.4"}}},
        {111, {{"Curved", "1"}, {"FoldHeight", "1.2"}}}}},
      {"frames and crosses",
       {{60, {}},
        {60, {{"InnerX", "-0.3"}, {"InnerY", "0.4"}}},
        {61, {}},
        {61, {{"InnerX", "-0.2"}, {"InnerY", "-0.6"}}},
        {67, {}},
        {67, {{"TopEdgeRatio", "0.6"}}},
        {68, {}},
        {68, {{"TopEdgeRatio", "0.55"}}}}},
      {"round shapes",
       {{62, {}},
        {62, {{"StartAngle", "100"}, {"SweepAngle", "200"}, {"Chord", "1"}}},
        {63, {}},
        {63, {{"StraightTip", "0"}, {"TipDistance", "0.6"}}},
        {66, {}},
        {66, {{"StartAngle", "200"}, {"SweepAngle", "250"}, {"HoleSize", "0.7"}}}}},
      {"cube and cylinder", {{69, {}}, {69, {{"Depth", "0.2"}}}, {70, {}}, {70, {{"Depth", "0.3"}}}}},
      {"block arrows",
       {{91, {}},
        {91, {{"DoubleHeaded", "1"}, {"HeadLength", "0.6"}, {"ShaftWidth", "0.3"}}},
        {93, {}},
        {93, {{"HeadWidth", "0.5"}, {"HeadLength", "0.3"}, {"ShaftWidth", "0.2"}}},
        {94, {}},
        {94, {{"HeadWidth", "0.3"}, {"HeadLength", "0.2"}, {"ShaftWidth", "0.15"}}}}},
      {"hollow shapes",
       {{64, {}},
        {64, {{"Rounded", "1"}, {"CornerRadius", "24.5"}, {"HoleSize", "0.75"}}},
        {64, {{"Rounded", "1"}, {"CornerRadius", "30"}, {"HoleSize", "0.6"}}},
        {65, {}},
        {65, {{"HoleSize", "0.7"}}}}},
      {"bent arrow",
       {{92, {}},
        {92, {{"Flip", "1"}, {"DoubleHeaded", "1"}, {"HeadWidth", "0.5"}, {"HeadLength", "0.4"}}},
        {92, {{"Rounded", "1"}, {"ShaftWidth", "0.15"}, {"CornerRadius", "30"}}}}},
      {"pentagon, chevron, notched and striped arrows",
       {{98, {}},
        {98, {{"TipBase", "-0.2"}}},
        {99, {}},
        {99, {{"TipBase", "0.3"}}},
        {97, {}},
        {97, {{"HeadLength", "0.7"}, {"ShaftWidth", "0.4"}}},
        {96, {}},
        {96, {{"HeadLength", "0.8"}, {"ShaftWidth", "0.6"}}}}},
      {"arrow callouts",
       {{100, {}},
        {100, {{"HeadWidth", "0.6"}, {"HeadLength", "0.4"}, {"ShaftWidth", "0.3"}, {"BoxWidth", "0.8"}}},
        {101, {}},
        {101, {{"HeadWidth", "0.9"}, {"HeadLength", "0.2"}, {"ShaftWidth", "0.4"}, {"BoxWidth", "0.5"}}},
        {102, {}},
        {102, {{"HeadWidth", "0.5"}, {"HeadLength", "0.3"}, {"ShaftWidth", "0.25"}, {"BoxWidth", "0.45"}}}}},
      {"curved arrow",
       {{103, {}},
        {103, {{"Flip", "1"}, {"HeadWidth", "0.6"}, {"HeadLength", "0.7"}, {"BandWidth", "0.3"}}}}},
      {"moon and bevel", {{71, {}}, {71, {{"Thickness", "0.4"}}}, {72, {}}, {72, {{"BevelWidth", "0.3"}}}}},
      {"U-turn arrow",
       {{95, {}},
        {95,
         {{"Flip", "1"},
          {"Rounded", "1"},
          {"CornerRadius", "40"},
          {"TipOffset", "0.2"},
          {"HeadWidth", "0.8"},
          {"ShaftWidth", "0.4"}}}}},
  };
}

// Draws the built shape types on as many pages as they need and prints a line for each shape. It
// first settles the list of families, then lays them out page by page, and saves once at the end.
int RunGallery(int argc, char** argv) {
  const char* output = nullptr;
  double angle = 0, grey = -1;
  bool hasAngle = false;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (arg == "--angle" && i + 1 < argc) {
      if (!ParseDouble(argv[++i], angle)) return kUsageError;
      hasAngle = true;
    } else if (arg == "--fill" && i + 1 < argc) {
      if (!ParseDouble(argv[++i], grey) || grey < 0 || grey > 1) return kUsageError;
    } else {
      return kUsageError;
    }
  }
  if (!output) return kUsageError;
  std::vector<GalleryFamily> families;
  // One flag per type code, used to find the built types that no family mentions. The code is the
  // index, so built codes have to lie between 0 and 99999.
  std::vector<bool> listed(100000, false);
  // The table returned by the call is kept alive for the whole loop, and its shapes are moved out,
  // not copied.
  for (GalleryFamily& family : GalleryFamilies()) {
    GalleryFamily built{family.name, {}};
    for (GalleryShape& shape : family.shapes) {
      // A listed type that is not built is left out quietly; inserting it would stop the gallery.
      if (!Content::IsShapeTypeBuilt(shape.code)) continue;
      listed[static_cast<size_t>(shape.code)] = true;
      built.shapes.push_back(std::move(shape));
    }
    // A family with no built shape left is dropped here and gets no page.
    if (!built.shapes.empty()) families.push_back(std::move(built));
  }
  GalleryFamily others{"other shapes", {}};
  uint32_t count = 0;
  // The call also fills in count, so it must come before the loop. Types are taken in the order of
  // these rows.
  const Content::CShapeTypeInfo* rows = Content::ShapeTypes(count);
  for (uint32_t i = 0; i < count; ++i)
    if (Content::IsShapeTypeBuilt(rows[i].code) && !listed[static_cast<size_t>(rows[i].code)])
      others.shapes.push_back({rows[i].code, {}});
  if (!others.shapes.empty()) families.push_back(std::move(others));

  // Three columns of cells 190 wide and 140 high, five rows a page; a family longer than a page
  // goes on over the next.
  constexpr double kCellWidth = 190, kCellHeight = 140, kLeft = 21, kTop = 50;
  // Three columns by five rows. Across, 21 + 3 * 190 = 591 leaves 21 of the 612 units on the far
  // side; down, 50 + 5 * 140 = 750 fits in the 792. A change of cell size or count has to keep
  // these sums within the page.
  constexpr size_t kPerPage = 15;
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  PDF::CPages* tree = doc->GetDom().GetDocProps()->GetPageTree();
  std::vector<std::string> lines;
  // Pages made so far. It is used as the index of the new page and then raised, so inside the
  // shape loop it is already the page number counted from 1.
  uint32_t number = 0;
  for (const GalleryFamily& family : families) {
    const std::string name(family.name);
    // Each step is one page: a family of 17 shapes would start pages at 0 and 15, the second one
    // holding two shapes. The next family starts on a page of its own.
    for (size_t first = 0; first < family.shapes.size(); first += kPerPage) {
      ISmartPtr<PDF::IPageEx> added = tree->AddNewPage();
      added->SetMediaBox(tq_rect(0, 0, 612, 792));
      ISmartPtr<PDF::CPage> page = PDF::CPage::GetOrCreatePage(tree->GetPageDictionaries()[number++]);
      auto content = ISmartPtr<Content::IRichContentEx>::Adopt(
          dynamic_cast<Content::IRichContentEx*>(page->GetRichContentWith(kRichFormat)));
      if (!content) ThrowEngineError(ErrorInvalidUse);
      for (size_t i = first; i < family.shapes.size() && i < first + kPerPage; ++i) {
        const size_t cell = i - first;
        // The remainder gives the column and the whole quotient the row. Cell 7 is column 1, row
        // 2: x = 21 + 190 = 211 and y = 50 + 280 = 330, so its box starts at (246, 355).
        const double x = kLeft + static_cast<double>(cell % 3) * kCellWidth;
        const double y = kTop + static_cast<double>(cell / 3) * kCellHeight;
        // A box of 120 by 80 in a cell of 190 by 140 leaves 35 on either side across, and 25
        // before and 35 after it down the page.
        const std::vector<double> box = {x + 35, y + 25, 120, 80};
        Content::IShapeObject* shape = nullptr;
        // No text and the direct route. A status other than 0 gives up the whole gallery,
        // including pages already committed, because the save comes after the loops.
        if (const int status = AddShape(content.Get(), family.shapes[i].code, box, hasAngle, angle, grey,
                                        family.shapes[i].setters, nullptr, false, shape))
          return status;
        std::string line = ShapeJson(shape);
        // The name is widened character by character, which is right for ASCII only; family names
        // must stay within it.
        line.insert(1, "\"page\": " + std::to_string(number) +
                           ", \"family\": " + JsonText(std::u16string(name.begin(), name.end())) + ", ");
        // Held back until the file is saved, so a failure on a later page leaves no lines on
        // stdout for a file that does not exist.
        lines.push_back(std::move(line));
      }
      // Each page is committed and checked on its own before the next is begun, in the same order
      // as in RunNew.
      content->SetModified();
      page->CommitRichContent();
      if (!page->IsRichContentComplete()) ThrowEngineError(ErrorNotImplemented);
    }
  }
  const WString path = PDF::Utf8ToWide(AString(output));
  doc->SaveFile(path.c_str());
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace

// Dispatches on argv[2]; a missing or unknown word is a usage error. RunNew and RunList find their
// first operand in argv[3], while RunGallery reads options from there on. Engine exceptions that
// those functions do not catch pass on to the caller.
int RunShapes(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  if (std::strcmp(argv[2], "new") == 0) return RunNew(argc, argv);
  if (std::strcmp(argv[2], "list") == 0) return RunList(argc, argv);
  if (std::strcmp(argv[2], "gallery") == 0) return RunGallery(argc, argv);
  return kUsageError;
}

}  // namespace Sample
}  // namespace TQ
