// Placeholder: the image drawing of the renderer comes with its own change, which replaces this
// file whole.
#include "engine/graphics/renderers/pdf_renderer.h"

namespace TQ::Graphics {

// Leaves the counter passed by reference as it was.
void CD2DRendererPDF::DrawImageXObject(PDF::IXOImageEx*, uint32_t&) {}
void CD2DRendererPDF::DrawImage(ID2D1RenderTarget*, PDF::IXOImageEx*, const ColorRecord*) {}
void CD2DRendererPDF::DrawImageMask(PDF::IXOImageEx*) {}
void CD2DRendererPDF::DrawInlineImage(const PDF::Content::Operator_BI&, uint32_t&) {}
// The result is a null brush for every mask and transform, so callers have to test it before use.
TComPtr<ID2D1BitmapBrush> CD2DRendererPDF::MakeMaskBitmapBrush(PDF::IXOImageEx*, const D2D1_MATRIX_3X2_F&, float,
                                                               float) {
  return nullptr;
}
// Answers false without writing the two scale references; a caller that reads them afterwards sees
// its own earlier values.
bool CD2DRendererPDF::NeedsImageResample(uint32_t, uint32_t, double&, double&, const D2D1_MATRIX_3X2_F&, bool) {
  return false;
}
void CD2DRendererPDF::ResampleTile(uint32_t&, uint32_t&, double, double, const uint8_t*, std::vector<uint8_t>&,
                                   bool) {}
// False tells the caller that the output buffer was not filled.
bool CD2DRendererPDF::ReadTile(IBitmapData*, uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, IBitmapData*, bool,
                               const ColorRecord*) {
  return false;
}
// Linear filtering applies whichever value the flag has.
D2D1_BITMAP_INTERPOLATION_MODE CD2DRendererPDF::ImageInterpolation(bool) {
  return D2D1_BITMAP_INTERPOLATION_MODE_LINEAR;
}

}  // namespace TQ::Graphics
