#pragma once
// What a font made for typed text keeps to write its embedded program again as a subset: the
// program it was made from and the codes shown with it.

#include <cstdint>

#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

struct FontSubsetSource {
  ISmartPtr<IFontFile> program;
  // The program's glyph of each CID, as the font was made (composite fonts over characters);
  // empty where the CIDs are the program's glyph ids.
  tq_vector<uint16_t> glyphOfCID;
  // Every code shown with the font so far (CIDs for composite fonts, bytes for simple ones).
  tq_set<uint16_t> codes;
  // Codes were added since the subset was last written.
  bool changed = false;
};

}  // namespace PDF
}  // namespace TQ
