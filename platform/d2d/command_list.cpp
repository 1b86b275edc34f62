/*
 * Plays recorded calls back in the order they were added, each under its own saved state, and
 * refuses to close a list twice or during an open pass.
 */
#include "platform/d2d/command_list.h"

namespace TQ::Platform::D2D {

HRESULT CCommandList::Close() {
  if (m_closed || openPasses > 0) return D2DERR_WRONG_STATE;
  m_closed = true;
  return S_OK;
}

void CCommandList::Replay(ID2D1DeviceContext* target, const D2D1_MATRIX_3X2_F& base) {
  // The flag stops a list that reaches itself through its own calls from recursing without end.
  if (!target || m_replaying) return;
  m_replaying = true;
  D2D1_MATRIX_3X2_F world{};
  target->GetTransform(&world);
  const D2D1_ANTIALIAS_MODE antialias = target->GetAntialiasMode();
  const D2D1_TEXT_ANTIALIAS_MODE text = target->GetTextAntialiasMode();
  for (const Entry& entry : m_calls) {
    // The order matters: with a recorded shift of 10 and a base scale of 2, x = 0 lands at 20, not
    // 10.
    target->SetTransform(D2D1::Multiply(entry.world, base));
    target->SetAntialiasMode(entry.antialias);
    target->SetTextAntialiasMode(entry.textAntialias);
    entry.call(target);
  }
  target->SetTransform(world);
  target->SetAntialiasMode(antialias);
  target->SetTextAntialiasMode(text);
  m_replaying = false;
}

TComPtr<ID2D1Brush> CopyBrush(ID2D1Brush* brush) {
  IBrushSource* source = brush ? BrushSourceOf(brush) : nullptr;
  if (!source) return nullptr;
  return TComPtr<ID2D1Brush>::Adopt(source->Copy());
}

HRESULT CreateCommandListObject(ID2D1Factory* factory, ID2D1CommandList** list) {
  if (!list) return E_POINTER;
  *list = new CCommandList(factory);
  return S_OK;
}

}  // namespace TQ::Platform::D2D
