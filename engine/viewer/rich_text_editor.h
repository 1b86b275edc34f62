#pragma once
// The editor of an in-page text control, and the tracker frame that surrounds an edited object,
// as the control renderers use them.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
struct tq_point;
struct tq_rect;

namespace Graphics {
class IDrawingContextEx;
}

namespace Viewer {

// The drawing side of a tracker: how its frame and grips look.
class CTrackerStyle {
 public:
  virtual ColorRecord GetBackingColor() = 0;
  // 0 … 255.
  virtual uint8_t GetBackingOpacity() = 0;
  virtual ColorRecord LineColor() = 0;
  // 0 … 255.
  virtual uint8_t LineOpacity() = 0;
  virtual int32_t LineDash() = 0;
  virtual double LineWidth() = 0;
  // Draws one grip at `point` and gives its square.
  virtual void GetGripRect(tq_rect& rect, Graphics::IDrawingContextEx* context, const tq_point& point,
                           int32_t hitCode, int32_t rotationState, double angle) = 0;

 protected:
  ~CTrackerStyle() = default;
};

class CTracker : public CTrackerStyle {
 protected:
  ~CTracker() = default;
};

class IRichTextEditorEx : public IRefObject {
 public:
  // Null when the editor has none; not counted for the caller.
  virtual CTracker* GetTracker() = 0;
  virtual tq_point GetScrollOrigin() = 0;
  // The selected range [start, end); false when nothing is selected.
  virtual bool GetSelection(int32_t& start, int32_t& end, bool flag) = 0;

 protected:
  ~IRichTextEditorEx() = default;
};

}  // namespace Viewer
}  // namespace TQ
