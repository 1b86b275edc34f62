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

template <class I>
bool CToolState<I>::ReportState(uint32_t state, bool* handled) {
  m_state = state;
  CEvent_ToolActivity event(this);
  if (handled) event.SetHandled(*handled);
  m_canvas->SendEvent(&event);
  if (state == kToolStateFinished) return true;
  const bool canceled = event.IsCanceled();
  if (canceled) Finish();
  if (handled) *handled = event.IsHandled();
  return canceled;
}

}  // namespace TQ::Viewer
