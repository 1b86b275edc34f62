/*
 * Finishes the builders in map order; an out-of-memory rethrow leaves the map uncleared and the
 * later builders unfinished.
 */
#include "engine/vector/common/import_fonts.h"

#include "engine/foundation/errors.h"

namespace TQ::PDF {

void FinishImportFonts(ImportFontBuilders& builders) {
  for (auto& [font, builder] : builders) {
    try {
      builder->Finish(true);
    } catch (const CException& e) {
      if (e.GetCode() == ErrorOutOfMemory) throw;
    }
  }
  builders.clear();
}

}  // namespace TQ::PDF
