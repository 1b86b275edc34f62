/*
 * Runs a metafile through CGDIImporter and hands back the form it built, giving a failed first
 * pass at most one repeat. The first pass always has FlagFontReport added to the caller's flags;
 * the second uses those flags unchanged. A form that is not returned is emptied by DiscardForm,
 * and a CException ends the import with null unless a result was already set.
 */
#include "engine/vector/emf/emf_import.h"

#include <memory>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/vector/emf/gdi_importer.h"
#include "engine/vector/emf/gdi_log.h"

namespace TQ {
namespace PDF {

namespace {

// A failed attempt's form stays out of the document's way: its content and entries are dropped,
// so that nothing of it is written even where it was made an object of the file.
void DiscardForm(IStreamObject* form) {
  if (!form) return;
  form->Remove("BBox");
  form->Remove("Resources");
  form->Remove("Subtype");
  form->Remove("Type");
}

// Per thread, so imports running on different threads do not overwrite each other's count.
thread_local uint32_t t_attempts = 0;

}  // namespace

uint32_t LastEMFImportAttempts() { return t_attempts; }

IStreamObject* RunEMFImport(IObjectFactory* target, IDOMService* dom, IStream* stream, uint64_t position,
                            double resolution, uint32_t flags, uint32_t depth) {
  if (depth > kMaxMetafileDepth) return nullptr;
  IStreamObject* result = nullptr;
  std::unique_ptr<CGDIImporter> importer;
  t_attempts = 1;
  try {
    importer =
        std::make_unique<CGDIImporter>(target, dom, stream, flags | CGDIImporter::FlagFontReport, resolution);
    importer->SetDepth(depth);
    uint32_t status = importer->Import();
    bool again = false;
    if (status == 0) {
      result = importer->GetForm();
    } else if (status == CGDIImporter::FlagFontReport &&
               (importer->IsRetryable() || !(flags & CGDIImporter::FlagFontReport))) {
      GdiLog(2, "EMF import: try once more, ", status);
      again = true;
    } else {
      GdiLog(2, "EMF import: failed");
    }
    if (!result) DiscardForm(importer->GetForm());
    importer.reset();
    if (again) {
      t_attempts = 2;
      // The first pass has moved the stream, so the second must return to the metafile's start.
      stream->Seek(position, SeekFromStart);
      importer = std::make_unique<CGDIImporter>(target, dom, stream, flags, resolution);
      importer->SetDepth(depth);
      status = importer->Import();
      if (status == 0) {
        result = importer->GetForm();
      } else {
        GdiLog(2, "EMF import: second attempt failed");
        DiscardForm(importer->GetForm());
      }
      importer.reset();
    }
  } catch (const CException&) {
    // A form already chosen as the result is kept even if the exception came after it was set.
    if (importer && importer->GetForm() != result) DiscardForm(importer->GetForm());
    importer.reset();
    GdiLog(2, "EMF import: unk exc");
  }
  return result;
}

}  // namespace PDF
}  // namespace TQ
