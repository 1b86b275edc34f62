/*
 * Opens the same font bytes with FreeType and walks the glyphs of both readers side by side.
 * FT_Outline_Decompose feeds FreeType's outline through the four callbacks into an Outline, while
 * the reader under test draws into a COutlineRecorder scaled by the units per em. Both outlines
 * are normalised before their distance is taken, and the advances are compared as well.
 */
#pragma once
// Compares a reader's glyphs with FreeType's unhinted outlines in font units (FreeType is linked
// into the tests only).

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/fonts/programs/outline_recorder.h"

namespace TQ::OutlineTests {

// Opens the contour that the other callbacks extend through back(), so it has to come first;
// FreeType begins its contours with a move. Returning 0 lets the decomposition go on.
inline int FtMove(const FT_Vector* to, void* user) {
  Contour c;
  c.startX = double(to->x), c.startY = double(to->y);
  static_cast<Outline*>(user)->push_back(c);
  return 0;
}
inline int FtLine(const FT_Vector* to, void* user) {
  static_cast<Outline*>(user)->back().segments.push_back({'L', {double(to->x), double(to->y)}});
  return 0;
}
inline int FtConic(const FT_Vector*, const FT_Vector* to, void* user) {
  static_cast<Outline*>(user)->back().segments.push_back({'Q', {double(to->x), double(to->y)}});
  return 0;
}
inline int FtCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<Outline*>(user)->back().segments.push_back(
      {'C', {double(c1->x), double(c1->y), double(c2->x), double(c2->y), double(to->x), double(to->y)}});
  return 0;
}

class FreeTypeLibrary {
 public:
  FreeTypeLibrary() { FT_Init_FreeType(&library); }
  ~FreeTypeLibrary() { FT_Done_FreeType(library); }
  FT_Library library = nullptr;
};

// Compares every glyph of `font` with FreeType's reading of `bytes` (from `path`); returns the
// failures.
inline int CompareWithFreeType(IFontFile* font, const std::string& bytes, const std::string& path,
                               int* compared = nullptr, long faceIndex = 0, long stride = 1) {
  FreeTypeLibrary ft;
  FT_Face face = nullptr;
  // FreeType reads from the caller's buffer without copying it, so bytes must outlive the face.
  if (FT_New_Memory_Face(ft.library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()),
                         faceIndex, &face) != 0) {
    ADD_FAILURE() << "FreeType cannot open " << path;
    return 1;
  }
  const double unitsPerEm = face->units_per_EM;
  int failures = 0;
  EXPECT_EQ(font->GetGlyphCount(), face->num_glyphs) << path;
  const FT_Outline_Funcs funcs = {FtMove, FtLine, FtConic, FtCubic, 0, 0};
  // Differing glyph counts are reported above, and the loop then stays within what both readers
  // have.
  const long glyphs = std::min<long>(face->num_glyphs, font->GetGlyphCount());
  // A stride below 1 is taken as 1, since the loop would otherwise not advance.
  for (long g = 0; g < glyphs; g += stride < 1 ? 1 : stride) {
    // Without scaling FreeType reports font units. Glyphs it cannot load are skipped and not
    // counted in compared, so a caller can tell how much was really checked.
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) continue;
    if (compared) ++*compared;
    Outline theirs;
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &theirs);
    COutlineRecorder ours(unitsPerEm);
    EXPECT_TRUE(font->BuildGlyph(static_cast<uint32_t>(g), &ours, 0));
    const double distance = OutlineDistance(Normalised(ours.outline), Normalised(theirs));
    const double advance = font->GetAdvanceWidth(static_cast<uint32_t>(g)) * unitsPerEm;
    const double theirAdvance = face->glyph->metrics.horiAdvance;
    // A negative distance counts as a failure too. Outlines may differ by up to one font unit and
    // advances by half a unit.
    if (distance < 0 || distance > 1 || std::fabs(advance - theirAdvance) > 0.5 || ours.begins != 1 ||
        ours.ends != 1) {
      // The first five failures are printed, but the returned number includes them all.
      if (++failures <= 5)
        ADD_FAILURE() << path << " glyph " << g << ": distance " << distance << ", advance " << advance
                      << " against " << theirAdvance << ", contours " << ours.outline.size() << " against "
                      << theirs.size();
    }
  }
  FT_Done_Face(face);
  return failures;
}

}  // namespace TQ::OutlineTests
