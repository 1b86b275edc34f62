// Bitmaps and raster operations of the EMF importer.

#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/vector/emf/gdi_importer.h"

namespace TQ {
namespace PDF {

ISmartPtr<Graphics::IBitmapDataEx> CGDIImporter::DecodeDIB(const GDI::EmfDib&, bool) const { return {}; }

void CGDIImporter::AlphaBlend(const GDI::EmfBlt&) {}
void CGDIImporter::BitBlt(const GDI::EmfBlt&) {}
void CGDIImporter::StretchBlt(const GDI::EmfBlt&) {}
void CGDIImporter::TransparentBlt(const GDI::EmfBlt&) {}
void CGDIImporter::MaskBlt(const GDI::EmfBlt&) {}
void CGDIImporter::PlgBlt(const GDI::EmfBlt&) {}
void CGDIImporter::SetDIBitsToDevice(const GDI::EmfBlt&) {}
void CGDIImporter::StretchDIBits(const GDI::EmfBlt&) {}
void CGDIImporter::GradientFillRect(const GDI::EmfVertex*, uint32_t, const uint32_t*, uint32_t, uint32_t) {}
void CGDIImporter::GradientFillTriangle(const GDI::EmfVertex*, uint32_t, const uint32_t*, uint32_t) {}

}  // namespace PDF
}  // namespace TQ
