#pragma once
// Where the text of placed glyphs breaks into words and lines: each glyph's advance box in the
// frame of its own baseline, compared with the glyph before it. The page text extraction and
// the plain text of rich content decide by these same rules.

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"

namespace TQ {
namespace PDF {
namespace Content {

// What goes between two glyphs.
enum class GlyphGap { None, Word, Tab, Line };

// A glyph as the gap rules see it.
struct GlyphPlace {
  // The advance box turned upright: its baseline runs along x.
  tq_rect box{0, 0, 0, 0};
  // Degrees of the baseline, 360 added.
  double angle = 0;
  // The smallest gap after a glyph of this font that counts as a word space, in the box's units.
  double spaceThreshold = 0;
};

// Places a glyph whose advance box `spacing` is given in glyph space under `glyph` (the font
// size and every matrix of the glyph); `averageWidth` is the font's average advance in ems.
// False when the glyph cannot be measured (no area, infinite numbers); the angle is set anyway.
bool PlaceGlyph(const tq_matrix& glyph, const tq_rect& spacing, double averageWidth, GlyphPlace& place);

// The line so far: the last measurable glyph and the extent of the line along its baseline.
struct GlyphLine {
  tq_rect previousBox{0, 0, 0, 0};
  double previousAngle = 0;
  double left = 0;
  double right = 0;
};

// The gap before the glyph `current` after the line so far. With `regroupLines` the lines are
// ordered afterwards, and left-to-right word gaps are decided then instead.
GlyphGap JudgeGlyphGap(const GlyphLine& line, const GlyphPlace& current, double spaceThreshold, bool vertical,
                       bool rightToLeft, bool regroupLines);

// Takes a measurable glyph into the line; `newLine` starts the line afresh at it.
void ExtendGlyphLine(GlyphLine& line, const GlyphPlace& current, bool newLine);

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
