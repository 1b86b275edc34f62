/*
 * Passes an application's styling of selection frames and grips to the engine style objects of a
 * viewer tool. Both faces hold a TrackerStyleOwner, made of a viewer part reference and a counted
 * tool, next to a plain pointer to the style. A setter fetches the style through Style(), which
 * checks the owner first, then converts its argument and forwards it inside Guarded.
 * Floating-point values must be finite, opacities are clamped to a byte, colours go through
 * RecordFromColor, and kinds and dashes pass unchanged. TrackerStyle hands its owner on to the
 * editor style it creates, so the two stand or fall with the same tool.
 */
#include "engine/winrt/viewer/tracker_style.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/viewer/tools/tracker_style.h"
#include "engine/winrt/viewer/config_colors.h"
#include "platform/rt/boundary_guard.h"

namespace TQ::UWP::Viewer {

using Platform::Color;
using Platform::Guarded;

namespace {

// Refuses NaN and both infinities only; zero and negative numbers pass on to the engine.
double Finite(double value) {
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  return value;
}

// Opacities are bytes: an application's 1000 means fully opaque, not 1000 mod 256.
uint8_t Opacity(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

// --- EditorTrackerStyle ---

EditorTrackerStyle::EditorTrackerStyle(TrackerStyleOwner owner, TQ::Viewer::IEditorTrackerStyle* style)
    : m_owner(std::move(owner)), m_style(style) {}

// The owner is checked before the pointer, so a replaced tool is reported as such even when the
// style is null. The constructor accepts a null style, which therefore shows up here as
// ErrorInvalidUse on first use.
TQ::Viewer::IEditorTrackerStyle* EditorTrackerStyle::Style() const {
  m_owner.ref.Check();
  if (!m_style) ThrowEngineError(ErrorInvalidUse);
  return m_style;
}

void EditorTrackerStyle::SetActiveFrameWidth(double width) {
  // Since C++17 the object expression is evaluated before the arguments, so a lost tool is
  // reported ahead of a bad width. The other setters built this way follow the same order.
  Guarded(this, [&] { Style()->SetFrameWidth(Finite(width)); });
}

void EditorTrackerStyle::SetActiveFrameColor(Color color) {
  Guarded(this, [&] { Style()->SetFrameColor(RecordFromColor(color)); });
}

void EditorTrackerStyle::SetActiveFrameDash(int32_t dash) {
  Guarded(this, [&] { Style()->SetFrameDash(dash); });
}

void EditorTrackerStyle::SetActiveFrameOpacity(int32_t opacity) {
  // Out-of-range values are pulled to the nearest end and raise nothing: -5 becomes 0 and 300
  // becomes 255.
  Guarded(this, [&] { Style()->SetFrameOpacity(Opacity(opacity)); });
}

void EditorTrackerStyle::SetActiveGripSize(double size) {
  Guarded(this, [&] { Style()->SetGripSize(Finite(size)); });
}

void EditorTrackerStyle::SetActiveGripKind(int32_t kind) {
  Guarded(this, [&] { Style()->SetGripShape(kind); });
}

void EditorTrackerStyle::SetActiveGripColor(Color color) {
  Guarded(this, [&] { Style()->SetGripColor(RecordFromColor(color)); });
}

void EditorTrackerStyle::SetRotationGripDistance(double distance) {
  Guarded(this, [&] { Style()->SetRotationGripDistance(Finite(distance)); });
}

void EditorTrackerStyle::SetRotationGripSize(double size) {
  Guarded(this, [&] { Style()->SetRotationGripSize(Finite(size)); });
}

void EditorTrackerStyle::SetRotationGripKind(int32_t kind) {
  Guarded(this, [&] { Style()->SetRotationGripShape(kind); });
}

void EditorTrackerStyle::SetRotationGripColor(Color color) {
  Guarded(this, [&] { Style()->SetRotationGripColor(RecordFromColor(color)); });
}

void EditorTrackerStyle::SetGrip2Size(double size) {
  // The public Grip2 names map to the engine's second grip.
  Guarded(this, [&] { Style()->SetSecondGripSize(Finite(size)); });
}

void EditorTrackerStyle::SetGrip2Kind(int32_t kind) {
  Guarded(this, [&] { Style()->SetSecondGripShape(kind); });
}

void EditorTrackerStyle::SetGrip2Color(Color color) {
  Guarded(this, [&] { Style()->SetSecondGripColor(RecordFromColor(color)); });
}

void EditorTrackerStyle::SetLine3Width(double width) {
  // Line3 is what the engine calls the shape line; width, colour and dash are three separate
  // engine settings.
  Guarded(this, [&] { Style()->SetShapeLineWidth(Finite(width)); });
}

void EditorTrackerStyle::SetLine3Color(Color color) {
  Guarded(this, [&] { Style()->SetShapeLineColor(RecordFromColor(color)); });
}

void EditorTrackerStyle::SetLine3Dash(int32_t dash) {
  Guarded(this, [&] { Style()->SetShapeLineDash(dash); });
}

void EditorTrackerStyle::SetGrip4Size(double size) {
  // Grip4 maps to the engine's fourth grip, with the same finite check as the other sizes.
  Guarded(this, [&] { Style()->SetFourthGripSize(Finite(size)); });
}

void EditorTrackerStyle::SetGrip4Kind(int32_t kind) {
  Guarded(this, [&] { Style()->SetFourthGripShape(kind); });
}

void EditorTrackerStyle::SetGrip4Color(Color color) {
  Guarded(this, [&] { Style()->SetFourthGripColor(RecordFromColor(color)); });
}

// --- TrackerStyle ---

TrackerStyle::TrackerStyle(TQ::Viewer::IViewer* viewer, TQ::Viewer::ViewerPart part, IRefObject* tool,
                           TQ::Viewer::ITrackerStyle* style)
    : m_owner{CViewerPartRef(viewer, part), ISmartPtr<IRefObject>(tool)}, m_style(style) {}

// Same order as in EditorTrackerStyle: owner first, then the null test, so callers may use the
// result without testing it.
TQ::Viewer::ITrackerStyle* TrackerStyle::Style() const {
  m_owner.ref.Check();
  if (!m_style) ThrowEngineError(ErrorInvalidUse);
  return m_style;
}

uint32_t TrackerStyle::GetStyleFlags() {
  return Guarded(this, [&] { return Style()->GetFlags(); });
}

void TrackerStyle::SetStyleFlags(uint32_t flags) {
  Guarded(this, [&] { Style()->SetFlags(flags); });
}

void TrackerStyle::GetMinSize(double& width, double& height) {
  Guarded(this, [&] {
    // The engine writes into locals, so an error raised on the way leaves the caller's width and
    // height as they were.
    double w = 0, h = 0;
    Style()->GetMinSize(w, h);
    width = w;
    height = h;
  });
}

void TrackerStyle::SetMinSize(double width, double height) {
  // NaN fails every comparison: it is refused here rather than slipping past the engine's check.
  Guarded(this, [&] { Style()->SetMinSize(Finite(width), Finite(height)); });
}

void TrackerStyle::SetGripKind(int32_t kind) {
  Guarded(this, [&] { Style()->SetGripShape(kind); });
}

void TrackerStyle::SetGripColor(Color color) {
  Guarded(this, [&] { Style()->SetGripColor(RecordFromColor(color)); });
}

void TrackerStyle::SetGripSize(double size) {
  Guarded(this, [&] { Style()->SetGripSize(Finite(size)); });
}

void TrackerStyle::SetFrameColor(Color color) {
  Guarded(this, [&] { Style()->SetFrameColor(RecordFromColor(color)); });
}

void TrackerStyle::SetFrameOpacity(int32_t opacity) {
  Guarded(this, [&] { Style()->SetFrameOpacity(Opacity(opacity)); });
}

void TrackerStyle::SetFrameWidth(double width) {
  Guarded(this, [&] { Style()->SetFrameWidth(Finite(width)); });
}

void TrackerStyle::SetFrameDash(int32_t dash) {
  Guarded(this, [&] { Style()->SetFrameDash(dash); });
}

void TrackerStyle::SetFillColor(Color color) {
  // The public fill is the engine's shade, for colour and opacity alike.
  Guarded(this, [&] { Style()->SetShadeColor(RecordFromColor(color)); });
}

void TrackerStyle::SetFillOpacity(int32_t opacity) {
  Guarded(this, [&] { Style()->SetShadeOpacity(Opacity(opacity)); });
}

void TrackerStyle::SetLine1Dash(int32_t dash) {
  // Line1 in the public names is the engine's outline.
  Guarded(this, [&] { Style()->SetOutlineDash(dash); });
}

void TrackerStyle::SetLine1Color(Color color) {
  Guarded(this, [&] { Style()->SetOutlineColor(RecordFromColor(color)); });
}

void TrackerStyle::SetLine1Opacity(int32_t opacity) {
  Guarded(this, [&] { Style()->SetOutlineOpacity(Opacity(opacity)); });
}

void TrackerStyle::SetLine2Dash(int32_t dash) {
  // Line2 in the public names is the engine's part line; keep it apart from Line1, whose setters
  // have the same shapes and would compile just as well if swapped.
  Guarded(this, [&] { Style()->SetPartDash(dash); });
}

void TrackerStyle::SetLine2Color(Color color) {
  Guarded(this, [&] { Style()->SetPartColor(RecordFromColor(color)); });
}

void TrackerStyle::SetLine2Opacity(int32_t opacity) {
  Guarded(this, [&] { Style()->SetPartOpacity(Opacity(opacity)); });
}

Platform::CRuntimePtr<EditorTrackerStyle> TrackerStyle::GetEditorStyle() {
  return Guarded(this, [&] {
    TQ::Viewer::IEditorTrackerStyle* editor = Style()->GetEditorStyle();
    // The owner is copied, so the new face counts the tool itself and may outlive this one. A null
    // editor style still gives a face, and its setters then raise ErrorInvalidUse.
    return Platform::NewRtObject<EditorTrackerStyle>(m_owner, editor);
  });
}

}  // namespace TQ::UWP::Viewer
