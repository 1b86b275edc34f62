#pragma once
// The runtime faces of a tool's tracker styles: the normal look of selection frames and grips,
// and inside it the look while the object is edited and the special grips. The styles belong to
// the tool that hands them out: the faces hold the viewer and the tool and raise object-closed
// once the viewer has gone or has replaced the tool.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/viewer/viewer_part_ref.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ::Viewer {
class IViewer;
class ITrackerStyle;
class IEditorTrackerStyle;
}  // namespace TQ::Viewer

namespace TQ::UWP::Viewer {

// What both faces hold of their style's owner.
struct TrackerStyleOwner {
  CViewerPartRef ref;
  // Counted, so the tool's style cannot go while a face stands for it.
  ISmartPtr<IRefObject> tool;
};

class EditorTrackerStyle final : public Platform::CRtObject {
 public:
  EditorTrackerStyle(TrackerStyleOwner owner, TQ::Viewer::IEditorTrackerStyle* style);
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Viewer.EditorTrackerStyle"; }

  // Sizes, widths and distances that are not finite numbers raise ErrorInvalidParam; opacities
  // keep to 0 … 255.
  void SetActiveFrameWidth(double width);
  void SetActiveFrameColor(Platform::Color color);
  void SetActiveFrameDash(int32_t dash);
  void SetActiveFrameOpacity(int32_t opacity);
  void SetActiveGripSize(double size);
  void SetActiveGripKind(int32_t kind);
  void SetActiveGripColor(Platform::Color color);
  void SetRotationGripDistance(double distance);
  void SetRotationGripSize(double size);
  void SetRotationGripKind(int32_t kind);
  void SetRotationGripColor(Platform::Color color);
  void SetGrip2Size(double size);
  void SetGrip2Kind(int32_t kind);
  void SetGrip2Color(Platform::Color color);
  void SetLine3Width(double width);
  void SetLine3Color(Platform::Color color);
  void SetLine3Dash(int32_t dash);
  void SetGrip4Size(double size);
  void SetGrip4Kind(int32_t kind);
  void SetGrip4Color(Platform::Color color);

 private:
  TQ::Viewer::IEditorTrackerStyle* Style() const;
  TrackerStyleOwner m_owner;
  TQ::Viewer::IEditorTrackerStyle* m_style;
};

class TrackerStyle final : public Platform::CRtObject {
 public:
  // `part` is the viewer part that owns the style (the tool); `tool` is counted while the face
  // lives.
  TrackerStyle(TQ::Viewer::IViewer* viewer, TQ::Viewer::ViewerPart part, IRefObject* tool,
               TQ::Viewer::ITrackerStyle* style);
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Viewer.TrackerStyle"; }

  uint32_t GetStyleFlags();
  void SetStyleFlags(uint32_t flags);
  void GetMinSize(double& width, double& height);
  // A width or height below 0.1 (or not a number) raises ErrorInvalidParam.
  void SetMinSize(double width, double height);
  void SetGripKind(int32_t kind);
  void SetGripColor(Platform::Color color);
  void SetGripSize(double size);
  void SetFrameColor(Platform::Color color);
  void SetFrameOpacity(int32_t opacity);
  void SetFrameWidth(double width);
  void SetFrameDash(int32_t dash);
  void SetFillColor(Platform::Color color);
  void SetFillOpacity(int32_t opacity);
  void SetLine1Dash(int32_t dash);
  void SetLine1Color(Platform::Color color);
  void SetLine1Opacity(int32_t opacity);
  void SetLine2Dash(int32_t dash);
  void SetLine2Color(Platform::Color color);
  void SetLine2Opacity(int32_t opacity);
  // A new face on every call.
  Platform::CRuntimePtr<EditorTrackerStyle> GetEditorStyle();

 private:
  TQ::Viewer::ITrackerStyle* Style() const;
  TrackerStyleOwner m_owner;
  TQ::Viewer::ITrackerStyle* m_style;
};

}  // namespace TQ::UWP::Viewer
