#pragma once
// Finish of the tool base, apart so that tool.h stays free of the canvas and event headers.

#include "engine/viewer/canvas.h"
#include "engine/viewer/tools/tool.h"
#include "engine/viewer/viewer_event.h"

namespace TQ::Viewer {

template <class I>
void CToolState<I>::Finish() {
  m_state = kToolStateFinished;
  CEvent_ToolActivity event(this);
  m_canvas->SendEvent(&event);
}

}  // namespace TQ::Viewer
