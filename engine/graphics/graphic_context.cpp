#include "engine/graphics/graphic_context.h"

#include <utility>

#include "engine/foundation/errors.h"

namespace TQ::Graphics {

CGraphicContext<ID2DContext>::~CGraphicContext() { DestroyRenderer(); }

void CGraphicContext<ID2DContext>::DestroyRenderer() {
  // Cleared first: a renderer's destructor may reach back into the context.
  delete std::exchange(m_renderer, nullptr);
}

bool CGraphicContext<ID2DContext>::BeginDraw() {
  if (m_drawing) return false;
  m_drawing = true;
  return true;
}

void CGraphicContext<ID2DContext>::EndDraw() {
  m_drawing = false;
  m_stepPass = false;
}

bool CGraphicContext<ID2DContext>::StartRendering(IRenderer* renderer, const tq_matrix* matrix,
                                                  const tq_rect* clip, uint32_t flags) {
  if (renderer != m_renderer) {
    if (m_renderer && m_drawing) EndDraw();
    DestroyRenderer();
  }
  m_renderer = renderer;
  m_renderFlags = flags;
  m_status = 0;
  if (!renderer) {
    if (flags & RenderFlagBreakOnError) ThrowEngineError(ErrorBreakProcessing);
    return false;
  }
  renderer->Begin(m_qualityLevel, matrix, clip, flags);
  return RenderStep(false);
}

bool CGraphicContext<ID2DContext>::RenderStep(bool abort) {
  if (!m_renderer) {
    if (m_renderFlags & RenderFlagBreakOnError) ThrowEngineError(ErrorBreakProcessing);
    return false;
  }
  if (abort) {
    DestroyRenderer();
    if (m_stepPass) EndDraw();
    return false;
  }
  if (!m_drawing && BeginDraw()) m_stepPass = true;
  // Whether the open pass belongs to this step (or to the step that this renderer was moved
  // here with) rather than to the caller.
  const bool ownPass = m_stepPass;
  try {
    const bool finished = !m_renderer->Next();
    if (m_stepPass) EndDraw();
    // A pass that failed to end has dropped the renderer.
    if (m_renderer) m_status = m_renderer->GetStatus();
    if (finished && m_renderer) {
      // The caller's pass stays open: the renderer leaves it before it goes.
      if (!ownPass) m_renderer->SetActive(false);
      DestroyRenderer();
    }
    if ((m_renderFlags & RenderFlagBreakOnError) && m_status != 0) ThrowEngineError(ErrorBreakProcessing);
    return !finished;
  } catch (...) {
    // The renderer goes with the failed step; it leaves a pass that is still open (one the step
    // closed has told it already). A pass the step opened is closed here too, or it would stay
    // open with nobody left to close it; the caller's pass stays open.
    if (m_renderer) {
      if (m_drawing) {
        try {
          m_renderer->SetActive(false);
        } catch (...) {
        }
      }
      DestroyRenderer();
    }
    if (m_stepPass) {
      try {
        EndDraw();
      } catch (...) {
      }
    }
    m_stepPass = false;
    throw;
  }
}

IRenderer* CGraphicContext<ID2DContext>::DetachRenderer(bool& stepPass) {
  stepPass = std::exchange(m_stepPass, false);
  return std::exchange(m_renderer, nullptr);
}

void CGraphicContext<ID2DContext>::AttachRenderer(IRenderer* renderer, bool stepPass) {
  if (renderer != m_renderer) DestroyRenderer();
  m_renderer = renderer;
  m_stepPass = stepPass;
}

}  // namespace TQ::Graphics
