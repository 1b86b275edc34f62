// Placeholder: shadings, tiling cells, soft masks and transparency groups of the renderer come
// with their own change, which replaces this file whole.
#include "engine/graphics/renderers/pdf_renderer.h"

namespace TQ::Graphics {

void CD2DRendererPDF::Shade(const PDF::Content::Operator_sh&) {}
bool CD2DRendererPDF::FillTilingPattern(PDF::IObject*, ID2D1Geometry*) { return false; }
void CD2DRendererPDF::SetSoftMask(PDF::IObject*) {}
bool CD2DRendererPDF::DrawTransparencyGroup(PDF::IXOForm*) { return false; }

}  // namespace TQ::Graphics
