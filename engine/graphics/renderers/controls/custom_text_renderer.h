#pragma once
// What a control's text layout draws through: glyph runs, underlines and strikethroughs in the
// layout's brush, a range's effect changing the colour or moving the run off its baseline.

#include <atomic>
#include <cstdint>

#include "engine/foundation/records/color_record.h"
#include "platform/d2d/d2d1.h"
#include "platform/dwrite/dwrite.h"

namespace TQ::Graphics {

class CD2DControlRenderer;

// The drawing effect of a text range. Its count starts at 0: the layout that receives it holds it.
class CEffect final : public IUnknown {
 public:
  enum Kind : int32_t { Shift = 0, Colour = 1 };

  static CEffect* MakeShift(double shift);
  static CEffect* MakeColour(const ColorRecord& colour);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  uint32_t AddRef() override { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() override;

  Kind GetKind() const { return m_kind; }
  // Float RGB.
  const ColorRecord& GetColour() const { return m_colour; }
  // Device units; positive moves the run down.
  double GetShift() const { return m_shift; }

 private:
  CEffect() = default;
  virtual ~CEffect() = default;

  ColorRecord m_colour{};
  double m_shift = 0;
  Kind m_kind = Shift;
  std::atomic<uint32_t> m_count{0};
};

// Lives on the stack while one layout draws.
class CCustomTextRenderer final : public IDWriteTextRenderer {
 public:
  CCustomTextRenderer(CD2DControlRenderer* owner, ID2D1Brush* brush, ID2D1RenderTarget* deviceContext,
                      ID2D1Factory* factory);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT IsPixelSnappingDisabled(void* context, bool* isDisabled) override;
  HRESULT GetCurrentTransform(void* context, D2D1_MATRIX_3X2_F* transform) override;
  HRESULT GetPixelsPerDip(void* context, float* pixelsPerDip) override;
  HRESULT DrawGlyphRun(void* context, float baselineOriginX, float baselineOriginY,
                       DWRITE_MEASURING_MODE mode, const DWRITE_GLYPH_RUN* glyphRun,
                       const DWRITE_GLYPH_RUN_DESCRIPTION* description, IUnknown* effect) override;
  HRESULT DrawUnderline(void* context, float baselineOriginX, float baselineOriginY,
                        const DWRITE_UNDERLINE* underline, IUnknown* effect) override;
  HRESULT DrawStrikethrough(void* context, float baselineOriginX, float baselineOriginY,
                            const DWRITE_STRIKETHROUGH* strikethrough, IUnknown* effect) override;
  HRESULT DrawInlineObject(void* context, float originX, float originY, IDWriteInlineObject* inlineObject,
                           bool isSideways, bool isRightToLeft, IUnknown* effect) override;

 private:
  // The brush of a range: the effect's colour, else the default brush.
  TComPtr<ID2D1Brush> BrushOf(IUnknown* effect);
  HRESULT FillBar(float x, float y, float width, float offset, float thickness, IUnknown* effect);

  CD2DControlRenderer* m_owner;
  TComPtr<ID2D1Brush> m_brush;
  TComPtr<ID2D1RenderTarget> m_deviceContext;
  TComPtr<ID2D1Factory> m_factory;
};

}  // namespace TQ::Graphics
