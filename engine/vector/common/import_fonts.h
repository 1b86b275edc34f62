#pragma once
// The fonts a drawing import made for its text, one builder per font.

#include <map>

#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ::PDF {

class CFont;

using ImportFontBuilders = std::map<CFont*, ISmartPtr<IFontBuilder>>;

// Finishes every font with the glyphs it used embedded, then empties the map. A font that cannot
// be finished stays as it is, its text still reading through its encoding; only running out of
// memory ends the import.
void FinishImportFonts(ImportFontBuilders& builders);

}  // namespace TQ::PDF
