#pragma once
// The PDF text state of one graphics state of the page importer, and the text operators as
// markup: text that is filled (or invisible) in a font that can be stored as a font part becomes
// Glyphs over a TrueType part; other render modes and fonts become paths of the glyph outlines
// (with clips for the clipping modes); Type 3 glyphs become paths filled with visual brushes of
// their glyph procedures.

#include <cstdint>
#include <string_view>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {
class CFont;
namespace Content {
class IOperator;
}
}  // namespace PDF
namespace XPS::Import {

class CPDFPageImporter;

class CTextState {
 public:
  CTextState();
  CTextState(const CTextState& other);
  CTextState& operator=(const CTextState& other);
  ~CTextState();

  // BT, Tc, Tw, TL, Ts, Tr, Tz, Tf, Td, TD, Tm, T*, Tj, ', ", TJ.
  void Operator(CPDFPageImporter& importer, PDF::Content::IOperator* op);
  void SetFont(PDF::CFont* font, double size);

  double fontSize = 1;
  double charSpacing = 0;
  double wordSpacing = 0;
  double leading = 0;
  double rise = 0;
  // As a factor (Tz 100 is 1).
  double horizontalScale = 1;
  int32_t renderMode = 0;
  tq_matrix textMatrix;
  tq_matrix lineMatrix;

 private:
  struct Piece {
    std::string_view bytes;
    // Thousandths of an em before the string (TJ numbers), 0 for plain strings.
    double adjustment = 0;
  };
  void Show(CPDFPageImporter& importer, const Piece* pieces, uint32_t count);
  // False when the font gives no part (the caller draws outlines). An invisible run carries
  // the text of what is drawn otherwise, so that it can be found and copied.
  bool ShowGlyphRun(CPDFPageImporter& importer, const Piece* pieces, uint32_t count, bool invisible);
  void ShowOutlines(CPDFPageImporter& importer, const Piece* pieces, uint32_t count);
  void ShowType3(CPDFPageImporter& importer, const Piece* pieces, uint32_t count);
  void MoveLine(double tx, double ty);
  // The font part of the current font (cached per font); empty when it has none.
  AString FontPart(CPDFPageImporter& importer);

  ISmartPtr<PDF::CFont> m_font;
};

}  // namespace XPS::Import
}  // namespace TQ
