#pragma once
// The Type 1 and Type 2 charstring interpreters. Both share one state and one operator
// dispatcher and differ only in how they read the bytes of a charstring. Path operators become
// IGlyphBuilder calls with every point mapped through the glyph matrix; without a builder the
// interpreters only measure the advance width.
//
// Every glyph runs within fixed bounds: 48 operands, subroutines nested 10 deep and an operator
// budget far above any real glyph. At a bound the glyph ends as at an unknown operator, so a
// hostile program costs a bounded amount of time and no memory beyond the interpreter itself.

#include <cstdint>

#include "engine/fonts/programs/font_file.h"

namespace TQ {

// The subroutines a charstring may call.
class IPSSubrs {
 public:
  // The bytes of subroutine `index` (with the program's bias still to apply) of the local or
  // the global set; false when there is none.
  virtual bool GetSubr(int32_t index, bool global, const uint8_t*& data, uint32_t& length) = 0;

 protected:
  ~IPSSubrs() = default;
};

// The font of a charstring as an accented character (seac) needs it.
class ICharstringFont {
 public:
  // The glyph named `name`; 0 when there is none.
  virtual uint32_t FindSeacGlyph(const char* name) = 0;
  // Draws the glyph into the builder as the part of an accented character: without BeginGlyph
  // and EndGlyph, and without acting on a seac of its own.
  virtual bool BuildSeacPart(uint32_t glyph, IGlyphBuilder* builder, double widthHint) = 0;

 protected:
  ~ICharstringFont() = default;
};

class CCharstringParser {
 public:
  static constexpr uint32_t MaxOperands = 48;
  static constexpr uint32_t MaxSubrDepth = 10;
  static constexpr uint32_t OperatorBudget = 100000;
  static constexpr uint32_t MaxMasters = 16;

  // builder may be null (measuring only); matrix holds six coefficients a b c d e f and must
  // outlive the parser; font (for seac) and subrs may be null.
  CCharstringParser(IGlyphBuilder* builder, const double* matrix, ICharstringFont* font, IPSSubrs* subrs);
  virtual ~CCharstringParser() = default;

  // Design values of multiple-master programs: weight or width 0 takes the default.
  void SetupMultipleMaster(const char* fontName, double weight, double width);
  // Type 2 widths: the advance of a charstring without a width operand, and the value the
  // width operand is added to.
  void SetWidthDefaults(double defaultWidth, double nominalWidth);
  // Seac is only acted on in a glyph's own charstring, never inside its base or accent.
  void AllowSeac(bool allow) { m_allowSeac = allow; }
  // Where the base and accent of a seac glyph put their origin when they are drawn alone (the
  // translation of their matrix). The matrix given here may add a shift of its own (a centred
  // width), which the parts then follow. Without a call: where this matrix puts the origin.
  void SetPartOrigin(double x, double y) {
    m_partOrigin[0] = x;
    m_partOrigin[1] = y;
    m_partOriginSet = true;
  }

  // Runs a whole charstring from a fresh state.
  void Run(const uint8_t* data, uint32_t length);

  // The advance found by hsbw, sbw or the Type 2 width (0 until found), in charstring units.
  double GetWidth() const { return m_width; }
  double GetWidthDesign() const { return m_widthDesign; }
  // The width design value that gives the advance `target` (charstring units) after a run
  // without a builder.
  double FitWidthDesign(double target) const;

 protected:
  enum class Step { Continue, Return, Stop };

  // Runs one byte range: the charstring or a subroutine.
  virtual void RunRange(const uint8_t* data, uint32_t length) = 0;
  // Executes operator op (escaped operators as 0x0C00 | b1).
  Step Operator(uint32_t op);
  // hintmask and cntrmask: counts the stems and gives the number of mask bytes that follow;
  // false when the glyph stops.
  bool HintMask(uint32_t& maskBytes);
  // False (the glyph stops) when the stack is full.
  bool Push(double value);
  void CallSubr(bool global);
  // An operand or escaped operator cut by the end of its range ends the glyph.
  void Truncated() { m_stop = true; }

  bool m_stop = false;
  bool m_type2 = false;
  uint32_t m_depth = 0;

 private:
  static constexpr uint32_t MaxSideValues = MaxOperands;

  double ReadOperand(uint32_t i) const { return m_stack[i]; }
  void Clear() { m_count = 0; }
  void MapPoint(double x, double y, double& mx, double& my) const;
  void MoveBy(double dx, double dy);
  void LineBy(double dx, double dy);
  void CurveBy(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3);
  // Type 2: the first stack-clearing operator may carry the width as an extra first operand.
  void TakeType2Width(bool extra);
  void CountStems() { m_stems += m_count / 2; }
  void AlternatingLines(bool horizontal);
  void AlternatingCurves(bool horizontal);
  void CallOtherSubr();
  void Blend(uint32_t values);
  // asb is 0 for Type 2 charstrings, which have neither it nor a side bearing of their own.
  void Seac(double asb, double adx, double ady, double bchar, double achar);

  IGlyphBuilder* m_builder;
  const double* m_matrix;
  ICharstringFont* m_font;
  IPSSubrs* m_subrs;

  double m_stack[MaxOperands];
  uint32_t m_count = 0;
  double m_x = 0;
  double m_y = 0;
  double m_width = 0;
  // The x side bearing of hsbw or sbw, in charstring units.
  double m_sideBearing = 0;
  double m_partOrigin[2] = {0, 0};
  bool m_partOriginSet = false;
  bool m_widthFound = false;
  double m_defaultWidth = 0;
  double m_nominalWidth = 0;
  uint32_t m_stems = 0;
  uint32_t m_operators = 0;
  bool m_flex = false;
  // A contour is open: a line or curve before any move starts one at the current point.
  bool m_open = false;
  bool m_allowSeac = true;

  // Multiple-master design state.
  double m_weightMin = 50, m_weightMax = 1450;
  double m_widthMin = 50, m_widthMax = 1450;
  double m_g = 0;
  double m_widthDesign = 0;
  double m_masters[MaxMasters];
  uint32_t m_masterCount = 0;
  double m_side[MaxSideValues];
  uint32_t m_sideCount = 0;
};

class CType1CharstringParser final : public CCharstringParser {
 public:
  using CCharstringParser::CCharstringParser;

 private:
  void RunRange(const uint8_t* data, uint32_t length) override;
};

class CType2CharstringParser final : public CCharstringParser {
 public:
  CType2CharstringParser(IGlyphBuilder* builder, const double* matrix, ICharstringFont* font, IPSSubrs* subrs)
      : CCharstringParser(builder, matrix, font, subrs) {
    m_type2 = true;
  }

 private:
  void RunRange(const uint8_t* data, uint32_t length) override;
};

// The integer a file value stands for, saturated to the int32 range (NaN gives INT32_MIN, an
// index nothing answers to).
int32_t SaturateToInt32(double value);

}  // namespace TQ
