/*
 * Draws DirectWrite text onto a Direct2D target while letting parts of the text carry their own
 * colour or vertical shift. Such a part has a CEffect attached, and the layout hands it back with
 * each callback while it is being drawn. Coloured effects get a brush from the owning control
 * renderer; everything else uses the default brush. Underlines and strikethroughs share one path
 * that fills a thin rectangle.
 */
#include "engine/graphics/renderers/controls/custom_text_renderer.h"

#include "engine/graphics/renderers/controls/control_renderer.h"

namespace TQ::Graphics {

// An effect has a single kind, so one object carries either a shift or a colour, not both.
CEffect* CEffect::MakeShift(double shift) {
  CEffect* effect = new CEffect();
  effect->m_kind = Shift;
  effect->m_shift = shift;
  return effect;
}

CEffect* CEffect::MakeColour(const ColorRecord& colour) {
  CEffect* effect = new CEffect();
  effect->m_kind = Colour;
  // Whatever format the colour came in, it is stored as clamped RGB floats without alpha.
  const D2D1_COLOR_F c = ToColorF(colour, false);
  effect->m_colour.tag = ColorTagRGBFloat;
  effect->m_colour.SetFloat(0, c.r);
  effect->m_colour.SetFloat(1, c.g);
  effect->m_colour.SetFloat(2, c.b);
  return effect;
}

HRESULT CEffect::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (!(iid == IUnknown::kIID)) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IUnknown*>(this);
  AddRef();
  return S_OK;
}

uint32_t CEffect::Release() {
  // fetch_sub returns the count before the subtraction, hence the extra -1. The acquire-release
  // order makes other threads' writes to the object visible before it is deleted.
  const uint32_t left = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

CCustomTextRenderer::CCustomTextRenderer(CD2DControlRenderer* owner, ID2D1Brush* brush,
                                         ID2D1RenderTarget* deviceContext, ID2D1Factory* factory)
    : m_owner(owner), m_brush(brush), m_deviceContext(deviceContext), m_factory(factory) {}

// Takes no reference: DrawLayout keeps this object on its stack, so its lifetime doesn't depend on
// a count.
HRESULT CCustomTextRenderer::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IDWriteTextRenderer::kIID || iid == IDWritePixelSnapping::kIID || iid == IUnknown::kIID) {
    *object = static_cast<IDWriteTextRenderer*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_FAIL;
}

HRESULT CCustomTextRenderer::IsPixelSnappingDisabled(void*, bool* isDisabled) {
  if (!isDisabled) return E_INVALIDARG;
  *isDisabled = false;
  return S_OK;
}

HRESULT CCustomTextRenderer::GetCurrentTransform(void*, D2D1_MATRIX_3X2_F* transform) {
  if (!transform || !m_deviceContext) return E_INVALIDARG;
  m_deviceContext->GetTransform(transform);
  return S_OK;
}

HRESULT CCustomTextRenderer::GetPixelsPerDip(void*, float* pixelsPerDip) {
  if (!pixelsPerDip || !m_deviceContext) return E_INVALIDARG;
  float x = 96, y = 96;
  m_deviceContext->GetDpi(&x, &y);
  *pixelsPerDip = x / 96;
  return S_OK;
}

// A null effect, a shift effect, an object of another class or a failed brush all fall back to the
// default brush. That one may be null too, so callers check the result.
TComPtr<ID2D1Brush> CCustomTextRenderer::BrushOf(IUnknown* effect) {
  if (const CEffect* e = dynamic_cast<CEffect*>(effect); e && e->GetKind() == CEffect::Colour && m_owner) {
    TComPtr<ID2D1Brush> brush = TComPtr<ID2D1Brush>::Adopt(m_owner->CreateBrush(e->GetColour()));
    if (brush) return brush;
  }
  return m_brush;
}

HRESULT CCustomTextRenderer::DrawGlyphRun(void*, float x, float y, DWRITE_MEASURING_MODE mode,
                                          const DWRITE_GLYPH_RUN* glyphRun,
                                          const DWRITE_GLYPH_RUN_DESCRIPTION*, IUnknown* effect) {
  if (!glyphRun || !m_deviceContext) return E_INVALIDARG;
  TComPtr<ID2D1Brush> brush = BrushOf(effect);
  double shift = 0;
  // The y axis points down, so a negative shift raises the text: baseline 20 with shift -4 draws
  // at 16.
  if (const CEffect* e = dynamic_cast<CEffect*>(effect); e && e->GetKind() == CEffect::Shift)
    shift = e->GetShift();
  if (brush)
    m_deviceContext->DrawGlyphRun(D2D1_POINT_2F{x, static_cast<float>(y + shift)}, glyphRun, brush.Get(),
                                  mode);
  // A run without a brush is skipped but still reported as done, so the layout goes on with the
  // rest of the text.
  return S_OK;
}

// The bar is built relative to the baseline origin and then moved to it. With x 10, y 20, width
// 50, offset 2 and thickness 1 it covers 10 to 60 across and 22 to 23 down. Of the effect, only a
// colour is used here. If a geometry can't be made, the bar is left out and the text continues.
HRESULT CCustomTextRenderer::FillBar(float x, float y, float width, float offset, float thickness,
                                     IUnknown* effect) {
  if (!m_deviceContext || !m_factory) return E_INVALIDARG;
  TComPtr<ID2D1RectangleGeometry> bar;
  TComPtr<ID2D1TransformedGeometry> placed;
  const D2D1_MATRIX_3X2_F translation{1, 0, 0, 1, x, y};
  if (FAILED(m_factory->CreateRectangleGeometry(D2D1_RECT_F{0, offset, width, offset + thickness},
                                                bar.ReleaseAndGetAddressOf())) ||
      FAILED(m_factory->CreateTransformedGeometry(bar.Get(), &translation, placed.ReleaseAndGetAddressOf())))
    return S_OK;
  TComPtr<ID2D1Brush> brush = BrushOf(effect);
  if (brush) m_deviceContext->FillGeometry(placed.Get(), brush.Get());
  return S_OK;
}

HRESULT CCustomTextRenderer::DrawUnderline(void*, float x, float y, const DWRITE_UNDERLINE* underline,
                                           IUnknown* effect) {
  if (!underline) return E_INVALIDARG;
  return FillBar(x, y, underline->width, underline->offset, underline->thickness, effect);
}

// The offset is normally negative because the line lies above the baseline: y 20 with offset -5
// puts its top at 15.
HRESULT CCustomTextRenderer::DrawStrikethrough(void*, float x, float y,
                                               const DWRITE_STRIKETHROUGH* strikethrough, IUnknown* effect) {
  if (!strikethrough) return E_INVALIDARG;
  return FillBar(x, y, strikethrough->width, strikethrough->offset, strikethrough->thickness, effect);
}

// Inline objects are not drawn; the layout gets a failure code for them.
HRESULT CCustomTextRenderer::DrawInlineObject(void*, float, float, IDWriteInlineObject*, bool, bool,
                                              IUnknown*) {
  return E_NOTIMPL;
}

}  // namespace TQ::Graphics
