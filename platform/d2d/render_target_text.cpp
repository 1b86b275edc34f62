/*
 * Draws text by letting a layout call back into a small renderer, which turns each callback into a
 * call on the render target. DrawText builds a layout from the string and passes it to
 * DrawTextLayout, which may push a clip round the layout's box before running it. Glyph runs go to
 * the target's DrawGlyphRun, while underlines and strikethroughs become filled rectangles. The
 * renderer borrows both target and brush, so it is good only for the length of that one Draw call.
 */
#include <algorithm>
#include <cmath>

#include "platform/d2d/render_target.h"
#include "platform/dwrite/dwrite.h"

namespace TQ::Platform::D2D {
namespace {

// Draws what a layout hands out into one target: a drawing effect that is a brush paints its range.
class CTargetTextRenderer final : public IDWriteTextRenderer {
 public:
  CTargetTextRenderer(CRenderTarget& target, ID2D1Brush* brush, bool snap)
      : m_target(target), m_brush(brush), m_snap(snap) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = InterfaceChainHas<IDWriteTextRenderer>(iid) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  // The renderer lives on the stack of DrawTextLayout, so the count is fixed and Release destroys
  // nothing. A pointer to it must not be kept after Draw returns.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT IsPixelSnappingDisabled(void*, bool* disabled) override {
    if (!disabled) return E_INVALIDARG;
    *disabled = !m_snap;
    return S_OK;
  }
  HRESULT GetCurrentTransform(void*, D2D1_MATRIX_3X2_F* transform) override {
    if (!transform) return E_INVALIDARG;
    m_target.GetTransform(transform);
    return S_OK;
  }
  HRESULT GetPixelsPerDip(void*, float* pixels) override {
    if (!pixels) return E_INVALIDARG;
    // Taken from the horizontal DPI alone: 144 gives 1.5.
    float x = 96, y = 96;
    m_target.GetDpi(&x, &y);
    *pixels = x / 96;
    return S_OK;
  }
  HRESULT DrawGlyphRun(void*, float x, float y, DWRITE_MEASURING_MODE mode, const DWRITE_GLYPH_RUN* run,
                       const DWRITE_GLYPH_RUN_DESCRIPTION*, IUnknown* effect) override {
    if (!run) return E_INVALIDARG;
    TComPtr<ID2D1Brush> brush = BrushOf(effect);
    m_target.DrawGlyphRun(D2D1_POINT_2F{x, Snapped(y)}, run, brush.Get(), mode);
    return S_OK;
  }
  HRESULT DrawUnderline(void*, float x, float y, const DWRITE_UNDERLINE* underline,
                        IUnknown* effect) override {
    if (!underline) return E_INVALIDARG;
    return Bar(x, y, underline->width, underline->offset, underline->thickness, effect);
  }
  HRESULT DrawStrikethrough(void*, float x, float y, const DWRITE_STRIKETHROUGH* strike,
                            IUnknown* effect) override {
    if (!strike) return E_INVALIDARG;
    return Bar(x, y, strike->width, strike->offset, strike->thickness, effect);
  }
  HRESULT DrawInlineObject(void* context, float x, float y, IDWriteInlineObject* object, bool sideways,
                           bool rightToLeft, IUnknown* effect) override {
    if (!object) return E_INVALIDARG;
    // The object gets this renderer to draw with, so any text inside it comes back through the
    // same callbacks.
    return object->Draw(context, this, x, y, sideways, rightToLeft, effect);
  }

 private:
  TComPtr<ID2D1Brush> BrushOf(IUnknown* effect) {
    TComPtr<ID2D1Brush> brush;
    // An effect that isn't a brush is passed over, and its range is painted with the default
    // brush.
    if (effect &&
        SUCCEEDED(effect->QueryInterface(ID2D1Brush::kIID, reinterpret_cast<void**>(brush.GetAddressOf()))) &&
        brush)
      return brush;
    return TComPtr<ID2D1Brush>(m_brush);
  }
  HRESULT Bar(float x, float y, float width, float offset, float thickness, IUnknown* effect) {
    TComPtr<ID2D1Brush> brush = BrushOf(effect);
    // The baseline is snapped before the offset is added, so the bar keeps its distance from
    // glyphs snapped the same way. Untransformed, a baseline of 10.4 becomes 10, and offset 2 with
    // thickness 1 fills 12 to 13.
    y = Snapped(y);
    m_target.FillRectangle(D2D1_RECT_F{x, y + offset, x + width, y + offset + thickness}, brush.Get());
    return S_OK;
  }

  // Baselines stand on whole device pixels, where the transform keeps lines horizontal.
  float Snapped(float y) {
    if (!m_snap) return y;
    D2D1_MATRIX_3X2_F m{};
    m_target.GetTransform(&m);
    // Under rotation or skew no single y fits the whole line, and a zero scale can't be divided by
    // below.
    if (m._12 != 0 || m._21 != 0 || m._22 == 0) return y;
    // Rounds in transformed space and maps back: with scale 1.5 and no shift, 10.3 becomes 15.45,
    // rounds to 15 and returns as 10.
    const float device = std::round(m._22 * y + m._32);
    const float snapped = (device - m._32) / m._22;
    return std::isfinite(snapped) ? snapped : y;
  }

  CRenderTarget& m_target;
  // Not counted: the caller's brush has to live until the layout has been drawn.
  ID2D1Brush* m_brush;
  bool m_snap;
};

}  // namespace

void CRenderTarget::DrawTextLayout(D2D1_POINT_2F origin, IDWriteTextLayout* layout, ID2D1Brush* brush,
                                   D2D1_DRAW_TEXT_OPTIONS options) {
  if (!Drawing()) return;
  if (!layout || !brush) {
    Fail(E_INVALIDARG);
    return;
  }
  const bool clip = (options & D2D1_DRAW_TEXT_OPTIONS_CLIP) != 0;
  if (clip) {
    // The cap turns an unbounded layout width or height into a finite clip edge.
    PushAxisAlignedClip(D2D1_RECT_F{origin.x, origin.y, origin.x + std::min(layout->GetMaxWidth(), 1e7f),
                                    origin.y + std::min(layout->GetMaxHeight(), 1e7f)},
                        D2D1_ANTIALIAS_MODE_ALIASED);
  }
  CTargetTextRenderer renderer(*this, brush, !(options & D2D1_DRAW_TEXT_OPTIONS_NO_SNAP));
  // Nothing may return between here and the pop, or the clip would stay on the target.
  layout->Draw(nullptr, &renderer, origin.x, origin.y);
  if (clip) PopAxisAlignedClip();
}

void CRenderTarget::DrawText(const char16_t* string, uint32_t length, IDWriteTextFormat* format,
                             const D2D1_RECT_F& layoutRect, ID2D1Brush* brush, D2D1_DRAW_TEXT_OPTIONS options,
                             DWRITE_MEASURING_MODE) {
  if (!Drawing()) return;
  TComPtr<IDWriteFactory> factory;
  TComPtr<IDWriteTextLayout> layout;
  // A rectangle with its edges reversed counts as empty: left 50 and right 20 give width 0.
  const float width = std::max(layoutRect.right - layoutRect.left, 0.0f);
  const float height = std::max(layoutRect.bottom - layoutRect.top, 0.0f);
  // The layout is asked for only once the factory exists. Failure of either is reported as
  // E_INVALIDARG, whatever its own code was.
  if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::kIID,
                                 reinterpret_cast<IUnknown**>(factory.ReleaseAndGetAddressOf()))) ||
      FAILED(factory->CreateTextLayout(string, length, format, width, height,
                                       layout.ReleaseAndGetAddressOf()))) {
    Fail(E_INVALIDARG);
    return;
  }
  DrawTextLayout(D2D1_POINT_2F{layoutRect.left, layoutRect.top}, layout.Get(), brush, options);
}

}  // namespace TQ::Platform::D2D
