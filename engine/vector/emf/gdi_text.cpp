// Text output of the EMF importer.

#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/vector/emf/gdi_importer.h"

namespace TQ {
namespace PDF {

int32_t CGDIImporter::AddSpoolFont(const uint8_t*, uint32_t, bool, uint32_t, uint32_t, bool) {
  m_retry = true;
  return 1;
}

void CGDIImporter::TextOutA(const GDI::EmfText&) {}
void CGDIImporter::TextOutW(const GDI::EmfText&) {}

}  // namespace PDF
}  // namespace TQ
