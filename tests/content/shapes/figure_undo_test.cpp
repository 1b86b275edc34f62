// Every setter of the figures on the undo stack: the steps a call adds undo to the dump of the
// "tqshape" keys before it and redo to the dump after it, and the value a figure already holds
// adds no step.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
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
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/viewer/undo/undo_stack.h"

namespace TQ::Content {
namespace {

// Puts each figure's setters through set, undo, redo and set again, and compares text dumps of the
// stored keys at each stage. The fixture owns an undo stack and a page that records on it; Make
// builds a figure in a fixed box and then empties the stack. A table in the test gives the setters
// by figure code, and one shape goes through its whole list, so an entry's place in the list is
// part of the case. Dumps go through Number, which rounds, so tiny differences in rebuilt doubles
// do not count.
std::string Number(double value) {
  char buffer[32];
  // Three decimals are kept: 12.34567 is dumped as 12.346, and a drift of 1e-9 after an undo
  // disappears. to_chars writes no terminating zero, so the string is built from the returned end.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::round(value * 1000) / 1000).ptr;
  return std::string(buffer, end);
}

template <class I>
I* As(IShapeObject* shape) {
  // A fatal assertion cannot be used in a function that returns a value, so a wrong family is
  // recorded as a failure here, before the caller uses the pointer.
  I* family = dynamic_cast<I*>(shape);
  EXPECT_TRUE(family);
  return family;
}

// The test calls set twice in a row and expects the second call to change nothing, so an entry
// must set a fixed value and not step or toggle one. The name serves the failure trace, and
// "angle" is also looked up by name.
struct Setter {
  const char* name;
  std::function<void(IShapeObject*)> set;
};

// Table rows fill these members by position, so a new member belongs at the end with a default, or
// the existing rows shift.
struct Figure {
  int32_t code;
  std::vector<Setter> setters;
  // Leaves out the common angle: the figure keeps its own angle rules.
  bool ownAngle = false;
  // Made before recording starts.
  std::function<void(IShapeObject*)> prepare = nullptr;
};

class FigureUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stack is emptied for each figure, and the limit is far above the number of entries in a
    // list, so no step is dropped while it is still being counted.
    stack.SetLimit(1000);
    stack.SetRecording(Viewer::UndoRecordRichContent, true);
    page = holder.AddPage(612, 792, 0);
    // The page reports its changes to the stack from here on, which includes the setup in Make.
    page->SetUndoStack(&stack);
  }

  IShapeObject* Make(int32_t code, const std::function<void(IShapeObject*)>& prepare) {
    auto* group = static_cast<CRichGroup*>(page->GetRootCollection()->CreateObject(0, RichObjectGroup));
    // A code that cannot be made gives null, which the test turns into a fatal failure.
    if (!group->MakeShape(code)) return nullptr;
    IShapeObject* shape = group->GetShapeObject();
    // The box is set before prepare runs, so the limits that prepare meets are those of 120 x 80.
    shape->SetPosition({40, 50});
    shape->SetSize({120, 80});
    if (prepare) prepare(shape);
    // The keys are written first and the stack emptied after that, so the steps of the setup
    // cannot be undone by the test or enter its counts.
    shape->UpdateGroup();
    stack.Clear();
    return shape;
  }

  static std::string Dump(IShapeObject* shape) {
    // The group is rebuilt first so that the keys hold the current state of the shape and not that
    // of the last write.
    shape->UpdateGroup();
    return Keys(shape->GetGroup()->GetMarkInfo()->GetPropertiesRaw());
  }
  // Every key with its value, sorted; dictionaries by their own keys.
  static std::string Keys(PDF::IRawProps* props) {
    // The keys are collected first and joined only after sorting, because an undo may put a
    // removed key back at another place in the block.
    std::vector<std::string> keys;
    for (uint32_t i = 0; i < props->GetCount(); ++i) {
      const std::u16string key(props->GetKeyAt(i)->GetView());
      // The copy narrows each UTF-16 unit to a char, which keeps the ASCII key names readable.
      std::string line(key.begin(), key.end());
      line += "=";
      // A string is dumped only as present, so two different texts look alike. The description
      // entry shows up because its key appears. A kind without a branch still leaves its key with
      // an empty value, so its presence is compared too.
      const int32_t kind = props->GetKind(key.c_str());
      if (kind == PDF::RawPropNumber)
        line += Number(props->GetNumber(key.c_str()));
      else if (kind == PDF::RawPropBoolean)
        line += props->GetBoolean(key.c_str()) ? "true" : "false";
      else if (kind == PDF::RawPropString)
        line += "text";
      else if (kind == PDF::RawPropDictionary)
        line += "{" + Keys(props->GetChild(key.c_str()).Get()) + "}";
      keys.push_back(line);
    }
    std::sort(keys.begin(), keys.end());
    std::string out;
    for (const std::string& key : keys) out += key + " ";
    return out;
  }

  // Members are destroyed in reverse order, so the page and the holder go before the stack. The
  // page was given a plain pointer to the stack, which therefore has to outlive it.
  Viewer::CUndoStack stack{nullptr};
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page;
};

TEST_F(FigureUndo, EverySetterUndoesAndRedoesItsSteps) {
  // These run for the figures other than the line, ahead of their own entries. The line has
  // entries of its own for size and angle, which change its length and direction together.
  const std::vector<Setter> common = {
      {"position",
       [](IShapeObject* s) {
         s->SetPosition({-12.5, 300});
       }},
      {"size",
       [](IShapeObject* s) {
         s->SetSize({64, 150});
       }},
      {"angle", [](IShapeObject* s) { s->SetAngle(-75); }},
      {"description", [](IShapeObject* s) { s->SetDescription(u"Maß"); }},
  };
  // Each entry has to change at least one dumped key compared with the state the entries before it
  // left, and in exactly one step. A value the figure already holds, for instance after a clamp in
  // an earlier entry, would fail both checks. Figures with an empty list go through the common
  // entries alone.
  const Figure figures[] = {
      {ShapeLine,
       {
           {"length", [](IShapeObject* s) { As<IShapeLine>(s)->SetLength(250); }},
           {"line angle", [](IShapeObject* s) { s->SetAngle(30); }},
           {"line size",
            [](IShapeObject* s) {
              // The negative width makes the line run to the left, so the undo has to restore the
              // direction as well as the size.
              s->SetSize({-80, 60});
            }},
           {"heads", [](IShapeObject* s) { As<IShapeLine>(s)->SetArrowHeads(true, true); }},
           {"start head kind", [](IShapeObject* s) { As<IShapeLine>(s)->GetStartArrow()->SetKind(2); }},
           {"start head width", [](IShapeObject* s) { As<IShapeLine>(s)->GetStartArrow()->SetWidth(5.5); }},
           {"end head length", [](IShapeObject* s) { As<IShapeLine>(s)->GetEndArrow()->SetLength(7); }},
           // Undo gives the head back with the kind and sizes it had.
           {"start head removed", [](IShapeObject* s) { As<IShapeLine>(s)->SetArrowHeads(false, true); }},
       }},
      {ShapeArc,
       {{"start", [](IShapeObject* s) { As<IShapeArc>(s)->SetStartAngle(30); }},
        {"sweep", [](IShapeObject* s) { As<IShapeArc>(s)->SetSweepAngle(200); }}}},
      {ShapeCurve,
       {{"control 1",
         [](IShapeObject* s) {
           As<IShapeCurve>(s)->SetControlPoint1({10, -20});
         }},
        {"control 2",
         [](IShapeObject* s) {
           As<IShapeCurve>(s)->SetControlPoint2({70, 90});
         }},
        {"curve size",
         [](IShapeObject* s) {
           // Both control points are set by now and are part of the dump, so whatever the resize
           // does to them has to be undone with it.
           s->SetSize({150, -40});
         }}},
       true},
      {ShapeElbow,
       {
           {"bend", [](IShapeObject* s) { As<IShapeElbow>(s)->SetBend(0.7); }},
           {"curved", [](IShapeObject* s) { As<IShapeElbow>(s)->SetCurved(true); }},
           {"not axis-aligned", [](IShapeObject* s) { As<IShapeElbow>(s)->SetAxisAligned(false); }},
           {"elbow angle", [](IShapeObject* s) { s->SetAngle(60); }},
           {"axis-aligned", [](IShapeObject* s) { As<IShapeElbow>(s)->SetAxisAligned(true); }},
           {"heads", [](IShapeObject* s) { As<IShapeElbow>(s)->SetArrowHeads(true, true); }},
           {"start head kind", [](IShapeObject* s) { As<IShapeElbow>(s)->GetStartArrow()->SetKind(2); }},
           {"start head width", [](IShapeObject* s) { As<IShapeElbow>(s)->GetStartArrow()->SetWidth(5.5); }},
           {"end head length", [](IShapeObject* s) { As<IShapeElbow>(s)->GetEndArrow()->SetLength(7); }},
           // Undo gives the head back with the kind and sizes it had.
           {"start head removed", [](IShapeObject* s) { As<IShapeElbow>(s)->SetArrowHeads(false, true); }},
       },
       true},
      {ShapeCircle, {}},
      {ShapeRect,
       {{"corner style", [](IShapeObject* s) { As<IShapeRect>(s)->SetCornerStyle(9); }},
        {"corner size", [](IShapeObject* s) { As<IShapeRect>(s)->SetCornerSize(14.5); }},
        {"second corner size", [](IShapeObject* s) { As<IShapeRect>(s)->SetCornerSize2(6); }},
        {"corner style back to none", [](IShapeObject* s) { As<IShapeRect>(s)->SetCornerStyle(0); }}}},
      {ShapeTriangle, {{"apex", [](IShapeObject* s) { As<IShapeTriangle>(s)->SetApex(-0.4); }}}},
      {ShapeRhombus, {}},
      {ShapeTrapezoid,
       {{"asymmetric", [](IShapeObject* s) { As<IShapeTrapezoid>(s)->SetSymmetric(false); }},
        {"top right", [](IShapeObject* s) { As<IShapeTrapezoid>(s)->SetTopRightRatio(0.3); }},
        {"top left", [](IShapeObject* s) { As<IShapeTrapezoid>(s)->SetTopLeftRatio(0.6); }},
        {"symmetric again", [](IShapeObject* s) { As<IShapeTrapezoid>(s)->SetSymmetric(true); }},
        // Both ratios follow while symmetric: still one step.
        {"top right while symmetric",
         [](IShapeObject* s) { As<IShapeTrapezoid>(s)->SetTopRightRatio(0.8); }}},
       false,
       // A symmetric trapezoid keeps the top-left key it once wrote: it is there from the start.
       [](IShapeObject* s) {
         // Writing the block once while asymmetric puts the top-left key in place before the first
         // dump. Without this, the key would appear with the first asymmetric write and still be
         // there after the undo, and the dumps would differ.
         As<IShapeTrapezoid>(s)->SetSymmetric(false);
         s->UpdateGroup();
         As<IShapeTrapezoid>(s)->SetSymmetric(true);
       }},
      {ShapeParallelogram,
       {{"slant", [](IShapeObject* s) { As<IShapeParallelogram>(s)->SetSlant(-0.3); }},
        {"flip", [](IShapeObject* s) { As<IShapeParallelogram>(s)->SetFlip(true); }}}},
      {ShapeRegularPentagon, {}},
      {ShapeHexagon, {{"top edge", [](IShapeObject* s) { As<IShapeHexagon>(s)->SetTopEdgeRatio(0.4); }}}},
      {ShapeOctagon, {{"top edge", [](IShapeObject* s) { As<IShapeOctagon>(s)->SetTopEdgeRatio(0.4); }}}},
      {ShapePentagon, {{"tip base", [](IShapeObject* s) { As<IShapePentagonArrow>(s)->SetTipBase(-0.2); }}}},
      {ShapeChevron, {{"tip base", [](IShapeObject* s) { As<IShapeChevronArrow>(s)->SetTipBase(0.3); }}}},
      {ShapeNotchedArrow,
       {{"head length", [](IShapeObject* s) { As<IShapeNotchedArrow>(s)->SetHeadLength(1.4); }},
        {"shaft width", [](IShapeObject* s) { As<IShapeNotchedArrow>(s)->SetShaftWidth(0.05); }}}},
      {ShapeStripedArrow,
       {{"head length", [](IShapeObject* s) { As<IShapeStripedArrow>(s)->SetHeadLength(0.9); }},
        {"shaft width", [](IShapeObject* s) { As<IShapeStripedArrow>(s)->SetShaftWidth(0.8); }}}},
      // Each setter that corrects another parameter: undo restores both, redo gives both again.
      {ShapeArrowCallout,
       {{"head width, shaft lowered", [](IShapeObject* s) { As<IShapeCalloutArrow>(s)->SetHeadWidth(0.3); }},
        {"head length, box lowered", [](IShapeObject* s) { As<IShapeCalloutArrow>(s)->SetHeadLength(1.7); }},
        {"shaft width, head raised", [](IShapeObject* s) { As<IShapeCalloutArrow>(s)->SetShaftWidth(0.6); }},
        {"box width, head lowered", [](IShapeObject* s) { As<IShapeCalloutArrow>(s)->SetBoxWidth(1.2); }}}},
      {ShapeLeftRightArrowCallout,
       {{"head length, box lowered",
         [](IShapeObject* s) { As<IShapeCalloutLRArrow>(s)->SetHeadLength(0.9); }},
        {"box width, head lowered", [](IShapeObject* s) { As<IShapeCalloutLRArrow>(s)->SetBoxWidth(0.7); }},
        {"shaft width, head raised",
         [](IShapeObject* s) { As<IShapeCalloutLRArrow>(s)->SetShaftWidth(0.9); }},
        {"head width, shaft lowered",
         [](IShapeObject* s) { As<IShapeCalloutLRArrow>(s)->SetHeadWidth(0.2); }}}},
      {ShapeQuadArrowCallout,
       {{"head width, head length lowered",
         [](IShapeObject* s) { As<IShapeCalloutQuadArrow>(s)->SetHeadWidth(0.8); }},
        {"shaft width", [](IShapeObject* s) { As<IShapeCalloutQuadArrow>(s)->SetShaftWidth(0.5); }},
        {"box width, shaft lowered",
         [](IShapeObject* s) { As<IShapeCalloutQuadArrow>(s)->SetBoxWidth(0.3); }},
        {"head length, head width lowered",
         [](IShapeObject* s) { As<IShapeCalloutQuadArrow>(s)->SetHeadLength(0.6); }},
        {"size, parameters lowered",
         [](IShapeObject* s) {
           // The flat box comes last, when the four parameters have been set, so the new size and
           // the lowered parameters have to fit in one step.
           s->SetSize({400, 80});
         }}}},
      {ShapeCurvedArrow,
       {{"flip", [](IShapeObject* s) { As<IShapeCurvedArrow>(s)->SetFlip(true); }},
        {"head width, band lowered", [](IShapeObject* s) { As<IShapeCurvedArrow>(s)->SetHeadWidth(0.3); }},
        {"head length", [](IShapeObject* s) { As<IShapeCurvedArrow>(s)->SetHeadLength(1.8); }},
        {"band width, head raised", [](IShapeObject* s) { As<IShapeCurvedArrow>(s)->SetBandWidth(0.95); }}}},
      {ShapeMoon, {{"thickness", [](IShapeObject* s) { As<IShapeMoon>(s)->SetThickness(0.6); }}}},
      {ShapeUTurnArrow,
       {{"flip", [](IShapeObject* s) { As<IShapeUTurnArrow>(s)->SetFlip(true); }},
        {"rounded", [](IShapeObject* s) { As<IShapeUTurnArrow>(s)->SetRounded(true); }},
        {"corner radius", [](IShapeObject* s) { As<IShapeUTurnArrow>(s)->SetCornerRadius(20); }},
        {"head width, shaft lowered", [](IShapeObject* s) { As<IShapeUTurnArrow>(s)->SetHeadWidth(0.3); }},
        {"shaft width, head width raised and head fitted",
         [](IShapeObject* s) { As<IShapeUTurnArrow>(s)->SetShaftWidth(0.9); }},
        {"tip offset", [](IShapeObject* s) { As<IShapeUTurnArrow>(s)->SetTipOffset(0.1); }},
        {"head length", [](IShapeObject* s) { As<IShapeUTurnArrow>(s)->SetHeadLength(0.2); }},
        {"not rounded, radius back to 0",
         [](IShapeObject* s) { As<IShapeUTurnArrow>(s)->SetRounded(false); }},
        {"size, parameters fitted",
         [](IShapeObject* s) {
           // The corners are square again at this point, so the step covers the fitting of head
           // and shaft without a radius.
           s->SetSize({300, 60});
         }}}},
      {ShapeBevel,
       {{"bevel width", [](IShapeObject* s) { As<IShapeBevel>(s)->SetBevelWidth(0.5); }},
        // Narrower than the width the box allows: the size lowers it, both in one step.
        {"size, bevel width lowered",
         [](IShapeObject* s) {
           s->SetSize({300, 60});
         }}}},
      {ShapePartialCircle,
       {{"start", [](IShapeObject* s) { As<IShapePartialCircle>(s)->SetStartAngle(30); }},
        {"sweep", [](IShapeObject* s) { As<IShapePartialCircle>(s)->SetSweepAngle(200); }},
        {"chord", [](IShapeObject* s) { As<IShapePartialCircle>(s)->SetChord(true); }}}},
      {ShapeTearDrop,
       {{"straight tip off", [](IShapeObject* s) { As<IShapeTearDrop>(s)->SetStraightTip(false); }},
        {"tip", [](IShapeObject* s) { As<IShapeTearDrop>(s)->SetTipDistance(1.4); }}}},
      {ShapeBlockArc,
       {{"start", [](IShapeObject* s) { As<IShapeBlockArc>(s)->SetStartAngle(100); }},
        {"sweep", [](IShapeObject* s) { As<IShapeBlockArc>(s)->SetSweepAngle(300); }},
        {"hole", [](IShapeObject* s) { As<IShapeBlockArc>(s)->SetHoleSize(0.8); }}}},
      {ShapeCube,
       {{"depth", [](IShapeObject* s) { As<IShapeCube>(s)->SetDepth(0.3); }},
        // A narrower box lowers the depth to its new largest, in the same step.
        {"size lowering the depth",
         [](IShapeObject* s) {
           // The common entries left the box at 64 x 150, a width of about 0.43 of the height. At
           // 40 x 100 it is 0.4, relatively narrower, which is what takes the largest depth down.
           s->SetSize({40, 100});
         }}}},
      {ShapeCylinder, {{"depth", [](IShapeObject* s) { As<IShapeCylinder>(s)->SetDepth(0.6); }}}},
      {ShapeBlockArrow,
       {// Switching on two heads first brings the head length 1.5 down to 0.5: one step.
        {"double-headed", [](IShapeObject* s) { As<IShapeBlockArrow>(s)->SetDoubleHeaded(true); }},
        {"head length", [](IShapeObject* s) { As<IShapeBlockArrow>(s)->SetHeadLength(0.8); }},
        {"shaft width", [](IShapeObject* s) { As<IShapeBlockArrow>(s)->SetShaftWidth(0.2); }}},
       false,
       [](IShapeObject* s) { As<IShapeBlockArrow>(s)->SetHeadLength(1.5); }},
      {ShapeLeftRightUpArrow,
       {{"head length lowering the shaft",
         [](IShapeObject* s) { As<IShapeLRUArrow>(s)->SetHeadLength(0.8); }},
        {"head width lowering the shaft", [](IShapeObject* s) { As<IShapeLRUArrow>(s)->SetHeadWidth(0.3); }},
        {"shaft raising the head width",
         [](IShapeObject* s) { As<IShapeLRUArrow>(s)->SetShaftWidth(0.35); }}}},
      {ShapeQuadArrow,
       {{"head width lowering the head length",
         [](IShapeObject* s) { As<IShapeQuadArrow>(s)->SetHeadWidth(0.8); }},
        {"head length lowering the head width",
         [](IShapeObject* s) { As<IShapeQuadArrow>(s)->SetHeadLength(0.5); }},
        {"shaft raising the head width",
         [](IShapeObject* s) { As<IShapeQuadArrow>(s)->SetShaftWidth(0.6); }}}},
      {ShapeHollowRect,
       {{"rounded", [](IShapeObject* s) { As<IShapeHollowRect>(s)->SetRounded(true); }},
        {"corner radius", [](IShapeObject* s) { As<IShapeHollowRect>(s)->SetCornerRadius(20); }},
        {"hole", [](IShapeObject* s) { As<IShapeHollowRect>(s)->SetHoleSize(0.8); }},
        // Square corners drop the radius first: undo gives both back.
        {"square again", [](IShapeObject* s) { As<IShapeHollowRect>(s)->SetRounded(false); }}}},
      {ShapeHollowCircle, {{"hole", [](IShapeObject* s) { As<IShapeHollowCircle>(s)->SetHoleSize(0.8); }}}},
      {ShapeBentArrow,
       {{"flip", [](IShapeObject* s) { As<IShapeBentArrow>(s)->SetFlip(true); }},
        {"double-headed", [](IShapeObject* s) { As<IShapeBentArrow>(s)->SetDoubleHeaded(true); }},
        {"rounded", [](IShapeObject* s) { As<IShapeBentArrow>(s)->SetRounded(true); }},
        {"corner radius", [](IShapeObject* s) { As<IShapeBentArrow>(s)->SetCornerRadius(12); }},
        {"head length", [](IShapeObject* s) { As<IShapeBentArrow>(s)->SetHeadLength(0.3); }},
        // The head width follows the shaft, and the radius the new proportions: one step.
        {"shaft raising the head width", [](IShapeObject* s) { As<IShapeBentArrow>(s)->SetShaftWidth(0.9); }},
        {"head width lowering the shaft", [](IShapeObject* s) { As<IShapeBentArrow>(s)->SetHeadWidth(0.5); }},
        {"square again", [](IShapeObject* s) { As<IShapeBentArrow>(s)->SetRounded(false); }}}},
      {ShapeLFigure,
       {{"inner x", [](IShapeObject* s) { As<IShapeLFigure>(s)->SetInnerX(-0.3); }},
        {"inner y", [](IShapeObject* s) { As<IShapeLFigure>(s)->SetInnerY(0.6); }}}},
      {ShapeHalfFrame,
       {{"inner y", [](IShapeObject* s) { As<IShapeHalfFrame>(s)->SetInnerY(-0.7); }},
        // Inner x past -inner y pulls inner y along: undo gives both back.
        {"inner x pushing inner y", [](IShapeObject* s) { As<IShapeHalfFrame>(s)->SetInnerX(0.8); }}}},
      {ShapeCross, {{"top edge", [](IShapeObject* s) { As<IShapeCross>(s)->SetTopEdgeRatio(0.3); }}}},
      {ShapePlaque,
       {{"top edge", [](IShapeObject* s) { As<IShapePlaque>(s)->SetTopEdgeRatio(0.5); }},
        // A wider box raises the ratio to its new lowest value, in the same step.
        {"size raising the ratio",
         [](IShapeObject* s) {
           // The lowest ratio at 400 x 100 is 1 - 100 / 400 = 0.75, above the 0.5 set just before.
           // The box keys and the ratio therefore change together.
           s->SetSize({400, 100});
         }}},
       false,
       [](IShapeObject* s) { As<IShapePlaque>(s)->SetTopEdgeRatio(0.2); }},
      {ShapeRectCallout,
       {{"straight tail", [](IShapeObject* s) { As<IRectBalloon>(s)->SetStraightTail(true); }},
        {"tail width", [](IShapeObject* s) { As<IRectBalloon>(s)->SetTailWidth(0.35); }},
        {"tail point",
         [](IShapeObject* s) {
           As<IRectBalloon>(s)->SetTailPoint({-30, 90});
         }},
        {"rounded", [](IShapeObject* s) { As<IRectBalloon>(s)->SetRoundedCorners(true); }},
        {"corner ratio", [](IShapeObject* s) { As<IRectBalloon>(s)->SetCornerRatio(0.15); }}}},
      {ShapeCircleCallout,
       {{"straight tail", [](IShapeObject* s) { As<IBalloonCallout>(s)->SetStraightTail(true); }},
        {"tail width", [](IShapeObject* s) { As<IBalloonCallout>(s)->SetTailWidth(0.05); }},
        {"tail point",
         [](IShapeObject* s) {
           As<IBalloonCallout>(s)->SetTailPoint({80, -70});
         }}}},
      {ShapeBalloonLegend,
       {{"rounded", [](IShapeObject* s) { As<IBalloonLegend>(s)->SetRoundedCorners(true); }},
        {"corner ratio", [](IShapeObject* s) { As<IBalloonLegend>(s)->SetCornerRatio(0.2); }},
        {"point count", [](IShapeObject* s) { As<IBalloonLegend>(s)->SetPointCount(3); }},
        {"leader point",
         [](IShapeObject* s) {
           // Point 2 is there because the entry before raised the count to 3. The next entry
           // lowers the count again, so its undo has to bring back the moved point too.
           As<IBalloonLegend>(s)->SetLeaderPoint(2, {90, -70});
         }},
        {"fewer points", [](IShapeObject* s) { As<IBalloonLegend>(s)->SetPointCount(1); }},
        {"anchor x", [](IShapeObject* s) { As<IBalloonLegend>(s)->SetAnchorX(-0.4); }},
        {"anchor y", [](IShapeObject* s) { As<IBalloonLegend>(s)->SetAnchorY(-1); }}},
       false,
       // The keys of points beyond the count stay in the block: they are there from the start.
       [](IShapeObject* s) {
         // Raising the count, writing and lowering it again leaves the keys of the extra points in
         // the block. Otherwise they would first appear with the "point count" entry and remain
         // after its undo, which the comparison with the earlier dump would report.
         As<IBalloonLegend>(s)->SetPointCount(3);
         s->UpdateGroup();
         As<IBalloonLegend>(s)->SetPointCount(1);
       }},
      {ShapeFoldedCorner, {{"fold", [](IShapeObject* s) { As<IFoldedCorner>(s)->SetFoldRatio(0.6); }}}},
      {ShapeScroll,
       {{"flip", [](IShapeObject* s) { As<IScroll>(s)->SetFlip(true); }},
        {"scroll ratio", [](IShapeObject* s) { As<IScroll>(s)->SetScrollRatio(0.1); }}}},
      {ShapeWave,
       {{"count", [](IShapeObject* s) { As<IWave>(s)->SetWaveCount(3); }},
        {"height", [](IShapeObject* s) { As<IWave>(s)->SetWaveHeight(0.7); }}}},
      {ShapeRibbon,
       {{"flip", [](IShapeObject* s) { As<IRibbon>(s)->SetFlip(true); }},
        {"curved", [](IShapeObject* s) { As<IRibbon>(s)->SetCurved(true); }},
        {"center width", [](IShapeObject* s) { As<IRibbon>(s)->SetCenterWidth(0.3); }},
        {"fold height", [](IShapeObject* s) { As<IRibbon>(s)->SetFoldHeight(1.5); }},
        {"rolled again", [](IShapeObject* s) { As<IRibbon>(s)->SetCurved(false); }}}},
      {ShapeCloud, {}},
      {ShapeCloudBalloon,
       {{"tail point",
         [](IShapeObject* s) {
           As<ICloudBalloon>(s)->SetTailPoint({-90, 10});
         }}}},
  };
  // One shape serves a figure's whole list. The stack is emptied only in Make, so it grows from
  // entry to entry, and the checks compare differences of the count and not totals.
  for (const Figure& figure : figures) {
    SCOPED_TRACE("code " + std::to_string(figure.code));
    IShapeObject* shape = Make(figure.code, figure.prepare);
    ASSERT_TRUE(shape);
    // The table is const and is walked once, so the list is copied before the common entries are
    // added.
    std::vector<Setter> setters = figure.setters;
    if (figure.code != ShapeLine) {
      // Inserting each entry at the front reverses their order: description, angle, size and
      // position run first, then the figure's own entries. The own entries therefore start in a
      // box of 64 x 150 and not in the 120 x 80 of Make, which matters for parameters with limits
      // set by the box.
      for (const Setter& setter : common)
        if (!figure.ownAngle || std::string(setter.name) != "angle") setters.insert(setters.begin(), setter);
    }
    for (const Setter& setter : setters) {
      SCOPED_TRACE(setter.name);
      const std::string before = Dump(shape);
      // The count is read after the first dump, so a step recorded by its rebuild would not be
      // charged to the setter.
      const uint32_t count = stack.GetUndoCount();
      setter.set(shape);
      const std::string after = Dump(shape);
      // The second dump comes before this, so a step recorded while the changed group is rebuilt
      // does count and would break the single step expected below.
      const uint32_t steps = stack.GetUndoCount() - count;
      EXPECT_NE(after, before);
      // Every setter call is one operation on the stack, whatever it changes.
      EXPECT_EQ(steps, 1u);
      // The loop undoes as many steps as were recorded, so a setter with a wrong number of steps
      // is still wound back fully and the dumps remain comparable. A failed undo ends the test,
      // since later entries would start from an unknown state.
      for (uint32_t i = 0; i < steps; ++i) ASSERT_TRUE(stack.Undo());
      // This dump rebuilds the group between undo and redo, so the rebuild must not record a step
      // or disturb what can be redone.
      EXPECT_EQ(Dump(shape), before);
      for (uint32_t i = 0; i < steps; ++i) ASSERT_TRUE(stack.Redo());
      EXPECT_EQ(Dump(shape), after);
      // The value it holds now records nothing.
      setter.set(shape);
      // To pass, a setter has to compare the value it would store, after any clamp or correction,
      // with the one it holds, and return before it records.
      EXPECT_EQ(stack.GetUndoCount(), count + steps);
      EXPECT_EQ(Dump(shape), after);
    }
    // Reading the block back, through the families' setters where they load that way, records
    // nothing and gives the same keys.
    const std::string written = Dump(shape);
    // The count is taken after the last dump, so only what LoadData records could change it.
    const uint32_t count = stack.GetUndoCount();
    // Recording is still switched on here, so the loader itself has to keep the values it reads
    // off the stack, even where it sets them through the same setters.
    GetShapeEx(shape)->LoadData();
    EXPECT_EQ(stack.GetUndoCount(), count);
    EXPECT_EQ(Dump(shape), written);
  }
}

}  // namespace
}  // namespace TQ::Content
