// The import run: header, form XObject, record loop, EMF+ hand-off and spool fonts.

#include "engine/vector/emf/gdi_importer.h"

#include <cmath>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/log.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/richcontent/rc2pdf_writer.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"
#include "engine/vector/emf/gdi_log.h"

namespace TQ {
namespace PDF {

// Plays a metafile into one form XObject. Import drives the run: OnHeader derives the resolution,
// device matrix and bounding box and creates the form with its graphics, then records are
// dispatched until the loop ends, and the collected content is compressed into the form. Plain
// drawing and the optional EMF+ player take turns, so the dirty flags and the pushed clip state
// are reset at each hand-over.
CGDIImporter::CGDIImporter(IObjectFactory* target, IDOMService* dom, IStream* stream, uint32_t flags,
                           double resolution)
    : CEMFReader(stream, this),
      m_target(target),
      m_dom(dom),
      m_resolutionX(resolution),
      m_resolutionY(resolution),
      m_flags(flags) {
  if (flags & FlagEmfPlus) m_emfPlus = CreateEmfPlusPlayer(*this);
}

CGDIImporter::~CGDIImporter() {
  // The player was built on a reference to this importer, so it goes first; by member order it
  // would outlive the state, objects and font builders.
  m_emfPlus.reset();
  m_objects.clear();
}

bool CGDIImporter::OnHeader(const uint8_t* header) {
  CEMFReader::OnHeader(header);
  const int32_t pixelsX = GDI::ReadI32(header + 72), pixelsY = GDI::ReadI32(header + 76);
  const int32_t millimetresX = GDI::ReadI32(header + 80), millimetresY = GDI::ReadI32(header + 84);
  if (millimetresX < 2 || millimetresY < 2) {
    GdiLog(2, "GDI metafile: invalid log size");
    return false;
  }
  // Pixels per inch of the reference device: 1920 pixels over 508 mm give 96.
  const double nativeX = pixelsX * 25.4 / millimetresX;
  const double nativeY = pixelsY * 25.4 / millimetresY;
  // A requested resolution below 1 means the device's own; zero or negative pixel counts are then
  // refused.
  if (m_resolutionX < 1.0) {
    if (!(nativeX >= 1.0) || !(nativeY >= 1.0)) return false;
    m_resolutionX = nativeX;
    m_resolutionY = nativeY;
  }
  m_deviceWidth = pixelsX * 72.0 / m_resolutionX;
  m_deviceHeight = pixelsY * 72.0 / m_resolutionY;
  // Flips y, since device rows run downwards: row 0 lands at m_deviceHeight, and at 96 dpi 96
  // pixels become 72 points.
  m_deviceMatrix = tq_matrix(72.0 / m_resolutionX, 0, 0, -72.0 / m_resolutionY, 0, m_deviceHeight);
  m_transformDirty = m_brushDirty = m_penDirty = true;
  m_clipPushed = false;
  m_bounds = {GDI::ReadI32(header + 8), GDI::ReadI32(header + 12), GDI::ReadI32(header + 16),
              GDI::ReadI32(header + 20)};
  // The frame is in hundredths of a millimetre, so at native resolution 2540 units become 72
  // points.
  const double kx = nativeX * (72.0 / 2540.0) / m_resolutionX;
  const double ky = nativeY * (72.0 / 2540.0) / m_resolutionY;
  const double left = GDI::ReadI32(header + 24), top = GDI::ReadI32(header + 28);
  const double right = GDI::ReadI32(header + 32), bottom = GDI::ReadI32(header + 36);
  // The lower left corner comes from the frame's bottom because of the flip; one device pixel is
  // added to each side length.
  const tq_rect box(left * kx, m_deviceHeight - bottom * ky, (right - left) * kx + 72.0 / m_resolutionX,
                    (bottom - top) * ky + 72.0 / m_resolutionY);
  if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.width) ||
      !std::isfinite(box.height) || !std::isfinite(m_deviceWidth) || !std::isfinite(m_deviceHeight))
    return false;

  IStreamObject* stream = m_target->CreateStream(m_target->CreateDictEntries(), ISmartPtr<IStream>(), false);
  stream->Set("Type", m_target->CreateName("XObject", true, false));
  stream->Set("Subtype", m_target->CreateName("Form", true, false));
  IDictionary* resources = GetOrCreateSubDictionary(stream, "Resources", false, {});
  m_graphics = MakeRef<Content::CPDFGraphics>(CContentResources::FromDictionary(resources, stream), nullptr);
  stream->Set("BBox", RectToArray(m_target, box));
  m_form = stream;
  return true;
}

uint32_t CGDIImporter::Import() {
  if (!ReadHeader()) ThrowEngineError(ErrorInvalidFormat);
  m_layout = 0;
  m_pathOpen = false;
  m_current = tq_point(0, 0);
  // The state starts with zero for both of these, so the DC defaults are set before any record
  // plays.
  m_state.polyFillMode = 1;
  m_state.miterLimit = 10.0f;
  m_arcDirection = 1;
  while (DispatchRecord(ReadNextRecord()) != 0) {
  }
  // Both clip states must be closed before WriteTo, or the content would end with unbalanced
  // saves.
  PopClipState();
  if (m_emfPlus) m_emfPlus->ReleaseClipState();
  FinishImportFonts(m_fontBuilders);
  ISmartPtr<IStream> bytes = m_graphics->WriteTo();
  CreateFlateStream(m_dom, bytes.Get(), m_form);
  return m_status;
}

void CGDIImporter::PopClipState() {
  if (!m_clipPushed) return;
  m_graphics->RestoreState();
  m_clipPushed = false;
  // Restoring also undoes the matrix and paint set since the save, so they must be written again.
  m_transformDirty = m_brushDirty = m_penDirty = true;
}

bool CGDIImporter::AcceptsEmfPlus(const uint8_t*) { return m_emfPlus != nullptr; }

bool CGDIImporter::PlayEmfPlus(const uint8_t* records, uint32_t length) {
  GdiLog(5, "GDI+ data");
  if (!m_emfPlus) return true;
  // Set here as well because PopClipState returns early when no clip is pushed.
  m_transformDirty = m_brushDirty = m_penDirty = true;
  PopClipState();
  return m_emfPlus->ProcessRecords(records, length);
}

}  // namespace PDF
}  // namespace TQ
