#pragma once
// The metrics of a font in units of the em: ascent, descent, line gap, decoration lines, glyph
// advances, ink height and character coverage.

#include <atomic>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "platform/com/com_base.h"

struct IDWriteFont;
struct IDWriteFontFace;

namespace TQ {
class IStream;

namespace Graphics {

class IFontMetrics : public IRefObject {
 public:
  // True when a font was found.
  virtual bool IsValid() = 0;
  // descent / (ascent + descent)
  virtual double GetDescentShare() = 0;
  // The advance of a character (or of a glyph index) / units per em; a character the font lacks
  // has the advance of glyph 0.
  virtual double GetAdvance(uint32_t code, bool isGlyphIndex) = 0;
  virtual const char16_t* GetName() = 0;
  virtual uint32_t GetStyle() = 0;
  // (ascent + descent) / units per em - 1
  virtual double GetExtraHeight() = 0;
  virtual double GetAscent() = 0;
  virtual double GetDescent() = 0;
  virtual double GetLineGap() = 0;
  virtual double GetUnderlinePosition() = 0;
  virtual double GetUnderlineThickness() = 0;
  virtual double GetStrikethroughPosition() = 0;
  virtual double GetStrikethroughThickness() = 0;
  virtual bool HasCharacter(uint32_t code) = 0;
  // The height from the highest top to the lowest bottom of the characters' glyphs (each
  // measured from the baseline, never below 0) / units per em.
  virtual double GetInkHeight(const uint32_t* codes, uint32_t count) = 0;

 protected:
  ~IFontMetrics() = default;
};

class CFontMetrics final : public CRefCounter<IFontMetrics> {
 public:
  // A face and font found for `name` in `style` (both may be null: nothing found).
  CFontMetrics(IDWriteFontFace* face, IDWriteFont* font, const char16_t* name, uint32_t style);

  bool IsValid() override { return m_font != nullptr; }
  double GetDescentShare() override { return m_descentShare; }
  double GetAdvance(uint32_t code, bool isGlyphIndex) override;
  const char16_t* GetName() override { return m_name.c_str(); }
  uint32_t GetStyle() override { return m_style; }
  double GetExtraHeight() override { return m_extraHeight; }
  double GetAscent() override { return m_ascent; }
  double GetDescent() override { return m_descent; }
  double GetLineGap() override { return m_lineGap; }
  double GetUnderlinePosition() override { return m_underlinePosition; }
  double GetUnderlineThickness() override { return m_underlineThickness; }
  double GetStrikethroughPosition() override { return m_strikethroughPosition; }
  double GetStrikethroughThickness() override { return m_strikethroughThickness; }
  bool HasCharacter(uint32_t code) override;
  double GetInkHeight(const uint32_t* codes, uint32_t count) override;

 private:
  ~CFontMetrics() override;

  TComPtr<IDWriteFontFace> m_face;
  TComPtr<IDWriteFont> m_font;
  double m_descentShare = 0;
  double m_unitsPerEm = 0;
  double m_extraHeight = 0;
  double m_ascent = 0;
  double m_descent = 0;
  double m_lineGap = 0;
  double m_underlinePosition = 0;
  double m_underlineThickness = 0;
  double m_strikethroughPosition = 0;
  double m_strikethroughThickness = 0;
  WString m_name;
  uint32_t m_style = 0;
  // Latin-1 makes most text, and layout asks for every character it places: those answers are
  // kept once asked. An advance entry holds kKnown with the design advance, or kKnown|kNoAdvance;
  // a character entry 0 while not asked, 1 absent, 2 present.
  static constexpr uint32_t kKeptCodes = 256;
  static constexpr uint64_t kKnown = uint64_t{1} << 32;
  static constexpr uint64_t kNoAdvance = uint64_t{1} << 33;
  std::atomic<uint64_t> m_keptAdvances[kKeptCodes] = {};
  std::atomic<uint8_t> m_keptCharacters[kKeptCodes] = {};
  bool AskAdvance(uint32_t code, bool isGlyphIndex, uint32_t& designAdvance);
};

// By family name and style word.
ISmartPtr<IFontMetrics> CreateFontMetrics(const char16_t* family, uint32_t style);
// By family name when the application knows an installed or custom font of that name in exactly
// that style, else from the font program `font`.
ISmartPtr<IFontMetrics> CreateFontMetricsByName(IStream* font, const char16_t* name, uint32_t style);

}  // namespace Graphics
}  // namespace TQ
