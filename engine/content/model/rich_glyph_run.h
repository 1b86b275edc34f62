#pragma once
// A glyph run of the rich content model as the glyph measurer reads it: Unicode text, the
// Indices text of its cluster map, the font and the run style.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {

class IStream;

namespace Content {

// The font of a glyph run: a name (followed by "#" and the face index when the program holds
// several faces) and the program itself.
class IFontEx : public IRefObject {
 public:
  // Narrow text in the system's default code page.
  virtual const char* GetName() = 0;
  virtual void GetData(ISmartPtr<IStream>& stream) = 0;

 protected:
  ~IFontEx() = default;
};

struct RichGlyphRunStyle {
  // Style simulations: 1 bold, 2 oblique.
  uint32_t simulations = 0;
  // Odd: right to left.
  int32_t bidiLevel = 0;
  bool sideways = false;
  double emSize = 0;
};

class RichGlyphRun {
 public:
  virtual uint32_t GetUnicodeCount() = 0;
  virtual const char16_t* GetUnicode() = 0;
  virtual uint32_t GetIndicesCount() = 0;
  virtual const char* GetIndices() = 0;
  // Owned by the run (no reference for the caller); null when the run has none.
  virtual IFontEx* GetFont() = 0;
  virtual RichGlyphRunStyle GetStyle() = 0;

 protected:
  ~RichGlyphRun() = default;
};

}  // namespace Content
}  // namespace TQ
