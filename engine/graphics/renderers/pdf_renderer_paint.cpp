// Placeholder: shadings, tiling cells, soft masks and transparency groups of the renderer come
// with their own change, which replaces this file whole.
#include "engine/graphics/renderers/pdf_renderer.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::Graphics {

void CD2DRendererPDF::Shade(const PDF::Content::Operator_sh&) {}
bool CD2DRendererPDF::FillTilingPattern(PDF::IObject*, ID2D1Geometry*) { return false; }
void CD2DRendererPDF::SetSoftMask(PDF::IObject*) {}
bool CD2DRendererPDF::DrawTransparencyGroup(PDF::IXOForm*) { return false; }

// Plain colours only, until pattern and shading brushes come.
ID2D1Brush* PaintParams::GetBrush(ID2D1RenderTarget* deviceContext, PDF::IResources*, const D2D1_MATRIX_3X2_F&,
                                  CD2DRendererPDF*, const RenderSettings&) {
  if (pattern) return nullptr;
  if (!brush) {
    TComPtr<ID2D1SolidColorBrush> solid;
    deviceContext->CreateSolidColorBrush(color, nullptr, solid.ReleaseAndGetAddressOf());
    brush = solid;
  }
  return brush.Get();
}

PDF::IObject* PaintParams::TilingPattern() const {
  return pattern && pattern->GetType() == PDF::ObjectStream ? pattern : nullptr;
}

}  // namespace TQ::Graphics
