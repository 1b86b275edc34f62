/*
 * Gives a formula layout engine the measurements it needs through one abstract interface. Most
 * queries take no glyph and return a font-wide constant; the later ones take a glyph id and return
 * its corrections, corner kerning or stretched form. Results are relative to the em, so the caller
 * multiplies lengths by the font size in use.
 */
#pragma once
// The math layout data of an OpenType math font (its 'MATH' table): constants, per-glyph
// corrections and kerning, and the glyph variants and assemblies of stretchy glyphs. Lengths are
// in em units, percentages as fractions. The interface lives as long as its font; it is not
// counted.

#include <cstdint>

namespace TQ {

class IMathFont {
 public:
  // A fraction, so a table value of 80 percent is answered as 0.8.
  virtual double GetScriptPercentScaleDown() = 0;
  // Also relative to the base text size, not to the first script level: the two factors are not
  // multiplied together.
  virtual double GetScriptScriptPercentScaleDown() = 0;
  virtual double GetDelimitedSubFormulaMinHeight() = 0;
  virtual double GetDisplayOperatorMinHeight() = 0;
  virtual double GetMathLeading() = 0;
  // Height above the baseline on which fractions and operators centre: 0.25 at size 12 is 3 units.
  virtual double GetAxisHeight() = 0;
  virtual double GetAccentBaseHeight() = 0;
  virtual double GetFlattenedAccentBaseHeight() = 0;
  // Shifts named down count positive downwards, so a caller with y pointing up subtracts them.
  virtual double GetSubscriptShiftDown() = 0;
  virtual double GetSubscriptTopMax() = 0;
  virtual double GetSubscriptBaselineDropMin() = 0;
  virtual double GetSuperscriptShiftUp() = 0;
  virtual double GetSuperscriptShiftUpCramped() = 0;
  virtual double GetSuperscriptBottomMin() = 0;
  virtual double GetSuperscriptBaselineDropMax() = 0;
  virtual double GetSubSuperscriptGapMin() = 0;
  virtual double GetSuperscriptBottomMaxWithSubscript() = 0;
  virtual double GetSpaceAfterScript() = 0;
  virtual double GetUpperLimitGapMin() = 0;
  virtual double GetUpperLimitBaselineRiseMin() = 0;
  virtual double GetLowerLimitGapMin() = 0;
  virtual double GetLowerLimitBaselineDropMin() = 0;
  // Where a query takes display, the flag chooses between the font's display-style value and its
  // text-style one.
  virtual double GetStackTopShiftUp(bool display) = 0;
  virtual double GetStackBottomShiftDown(bool display) = 0;
  virtual double GetStackGapMin(bool display) = 0;
  virtual double GetStretchStackTopShiftUp() = 0;
  virtual double GetStretchStackBottomShiftDown() = 0;
  virtual double GetStretchStackGapAboveMin() = 0;
  virtual double GetStretchStackGapBelowMin() = 0;
  virtual double GetFractionNumeratorShiftUp(bool display) = 0;
  virtual double GetFractionDenominatorShiftDown(bool display) = 0;
  virtual double GetFractionNumeratorGapMin(bool display) = 0;
  virtual double GetFractionRuleThickness() = 0;
  virtual double GetFractionDenominatorGapMin(bool display) = 0;
  virtual double GetSkewedFractionHorizontalGap() = 0;
  virtual double GetSkewedFractionVerticalGap() = 0;
  virtual double GetOverbarVerticalGap() = 0;
  virtual double GetOverbarRuleThickness() = 0;
  virtual double GetOverbarExtraAscender() = 0;
  virtual double GetUnderbarVerticalGap() = 0;
  virtual double GetUnderbarRuleThickness() = 0;
  virtual double GetUnderbarExtraDescender() = 0;
  virtual double GetRadicalVerticalGap(bool display) = 0;
  virtual double GetRadicalRuleThickness() = 0;
  virtual double GetRadicalExtraAscender() = 0;
  virtual double GetRadicalKernBeforeDegree() = 0;
  // Usually negative, since it pulls the radical sign back under the degree.
  virtual double GetRadicalKernAfterDegree() = 0;
  virtual double GetRadicalDegreeBottomRaisePercent() = 0;
  virtual double GetItalicsCorrection(uint16_t glyph) = 0;
  virtual double GetTopAccentAttachment(uint16_t glyph) = 0;
  virtual bool IsExtendedShape(uint16_t glyph) = 0;
  // Kerning varies with height, so each corner has to be asked for at the height where the script
  // meets the glyph.
  virtual void GetMathKern(uint16_t glyph, double height, double& topRight, double& topLeft,
                           double& bottomRight, double& bottomLeft) = 0;
  // Fills at most maxParts glyph ids and offsets; box holds x, y, width, height.
  virtual uint32_t GetGlyphConstruction(uint16_t glyph, bool vertical, double size, uint32_t maxParts,
                                        uint16_t* glyphs, double* offsets, double (&box)[4],
                                        double& italicsCorrection) = 0;

 protected:
  // Protected and not virtual: nobody can delete a font through this interface.
  ~IMathFont() = default;
};

}  // namespace TQ
