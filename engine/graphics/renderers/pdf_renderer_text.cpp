// Placeholder: the text drawing and the font caches of the renderer come with their own change,
// which replaces this file whole.
#include "engine/graphics/renderers/pdf_renderer.h"

namespace TQ::Graphics {

void CD2DRendererPDF::ShowText(const PDF::COperandText&) {}
void CD2DRendererPDF::ShowTextArray(const PDF::Content::Operator_TJ&) {}
void CD2DRendererPDF::EndText() {}

}  // namespace TQ::Graphics
