#pragma once
// A glyph's outline as text, so that the glyphs of two font programs can be compared.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/fonts/programs/font_file.h"

namespace TQ::PDF::Test {

class COutlineText final : public IGlyphBuilder {
 public:
  int32_t GetType() const override { return 1; }
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  void BeginGlyph(uint32_t) override { text.clear(); }
  void MoveTo(double x, double y) override { Add("M", {x, y}); }
  void LineTo(double x, double y) override { Add("L", {x, y}); }
  void QuadTo(double a, double b, double x, double y) override { Add("Q", {a, b, x, y}); }
  void CurveTo(double a, double b, double c, double d, double x, double y) override {
    Add("C", {a, b, c, d, x, y});
  }
  void ClosePath() override { text += "Z"; }
  void EndGlyph() override {}

  std::string text;

 private:
  void Add(const char* op, std::initializer_list<double> values) {
    text += op;
    for (double v : values) text += " " + std::to_string(v);
  }
};

// The outline of `glyph` as `program` builds it (`width` as BuildGlyph takes it).
inline std::string Outline(IFontFile* program, uint32_t glyph, double width = 0) {
  COutlineText out;
  program->BuildGlyph(glyph, &out, width);
  return out.text;
}

}  // namespace TQ::PDF::Test
