/*
 * Keeps the paint, line and text values that a content interpreter changes as it reads operators.
 * A colour set on a paint record ends as an RGB value, either by the device formulas or through
 * the record's transformer, so the transformer and intent must be in place before the colour. Text
 * setters report whether the stored value changed, while line moves and matrix resets work on a
 * line matrix and a text matrix that restarts from it. Copying a state duplicates the paints and
 * line style but only part of the text state.
 */
#include "engine/pdf/content/richcontent/pdf_state.h"

#include <algorithm>
#include <cmath>

#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/pdf/content/colour/cs_transformer.h"

namespace TQ {
namespace PDF {

namespace {

// Text matrices closer than this in every coefficient count as the same.
constexpr double kSameMatrix = 0.001;

// Components that the source lacks become 0 and surplus ones are dropped: one operand of 0.5 taken
// as RGB gives 0.5, 0, 0.
ColorRecord FloatRecord(uint8_t tag, const ColorRecord& from, int count) {
  ColorRecord record{};
  record.tag = tag;
  for (int i = 0; i < count; ++i) record.SetFloat(i, i < from.count ? from.GetFloat(i) : 0.0f);
  return record;
}

void SetRGB(ColorRecord& rgb, float r, float g, float b) {
  rgb = ColorRecord{};
  rgb.tag = ColorTagRGBFloat;
  rgb.SetFloat(0, r);
  rgb.SetFloat(1, g);
  rgb.SetFloat(2, b);
}

// Grey, RGB and CMYK by the device formulas; anything else is black.
void DeviceToRGB(const ColorRecord& c, ColorRecord& rgb) {
  ColorRecord components{};
  if (c.tag == ColorTagN) {
    components = c;
  } else {
    ColorToComponentsFloat(components, &c);
  }
  const auto v = [&](int i) { return components.GetFloat(i); };
  switch (components.count) {
    case 1:
      SetRGB(rgb, v(0), v(0), v(0));
      break;
    case 3:
      SetRGB(rgb, v(0), v(1), v(2));
      break;
    case 4: {
      // Black is added to each ink and the sum is taken from 1. CMYK 0.2, 0, 0.5, 0.3 gives RGB
      // 0.5, 0.7, 0.2; with black at 0.9 the red would be -0.1, so it is held at 0.
      const float k = v(3);
      SetRGB(rgb, std::max(0.0f, 1 - k - v(0)), std::max(0.0f, 1 - k - v(1)), std::max(0.0f, 1 - k - v(2)));
      break;
    }
    default:
      SetRGB(rgb, 0, 0, 0);
      break;
  }
}

// The comparison is strict, and a NaN coefficient fails it, so such a matrix counts as different.
bool SameMatrix(const tq_matrix& a, const tq_matrix& b) {
  return std::fabs(a.a - b.a) < kSameMatrix && std::fabs(a.b - b.b) < kSameMatrix &&
         std::fabs(a.c - b.c) < kSameMatrix && std::fabs(a.d - b.d) < kSameMatrix &&
         std::fabs(a.e - b.e) < kSameMatrix && std::fabs(a.f - b.f) < kSameMatrix;
}

// Compares exactly, without a tolerance, so even a tiny difference is stored and reported as a
// change.
template <class T>
bool Store(T& field, T value) {
  if (field == value) return false;
  field = value;
  return true;
}

}  // namespace

// ---- paint records ----

void InitPDFStateRecord(PDFStateRecord& record) {
  // The member defaults leave the colour records without these tags, so a new record needs this
  // call before its colours are read.
  record.alpha = 1.0f;
  record.color = ColorRecord{};
  record.color.tag = ColorTagGrayFloat;
  record.components = ColorRecord{};
  record.components.tag = ColorTagN;
  record.transformer = nullptr;
  record.pattern = nullptr;
  record.colorSpace = nullptr;
  record.intent = 2;
  SetRGB(record.rgb, 0, 0, 0);
  record.converted = false;
}

// The transformer reference is shared between both records, and the pattern and colour space
// remain borrowed pointers.
void CopyPDFStateRecord(PDFStateRecord& to, const PDFStateRecord& from) { to = from; }

void PDFStateRecord::SetColor(const ColorRecord& c) {
  converted = false;
  if (c.tag == ColorTagN && transformer) {
    // Only this branch stores the operands; a colour with another tag leaves the earlier
    // components in place.
    components = c;
    switch (transformer->GetFamily()) {
      case FamilyDeviceRGB:
      case FamilyCalRGB:
        // The record handed on is no longer tagged as components, so the nested call skips this
        // switch and goes straight to the device formulas.
        SetColor(FloatRecord(ColorTagRGBFloat, c, 3));
        return;
      case FamilyDeviceGray:
      case FamilyCalGray:
        SetColor(FloatRecord(ColorTagGrayFloat, c, 1));
        return;
      case FamilyDeviceCMYK:
      case FamilyCalCMYK:
        SetColor(FloatRecord(ColorTagCMYKFloat, c, 4));
        return;
      default: {
        ColorRecord out{};
        out.tag = ColorTagRGBFloat;
        transformer->ConvertColor(c, out, intent);
        SetColor(out);
        // Has to follow the nested call, which clears the flag on entry.
        converted = true;
        return;
      }
    }
  }
  // Transformers take components only: the device colours the families above hand on, and
  // colours set without a transformer, convert by the device formulas.
  DeviceToRGB(c, rgb);
  // Setting a colour drops the pattern, so a pattern must be assigned after the colour that goes
  // with it.
  pattern = nullptr;
  color = c;
}

// ---- text state ----

bool PDFTextState::BeginText() {
  pendingAdjustment = 0;
  lineMatrix = tq_matrix();
  lineStartMatrix = tq_matrix();
  textMatrix = tq_matrix();
  matrixChanged = true;
  return true;
}

bool PDFTextState::SetCharSpacing(float v) { return Store(charSpacing, v); }
bool PDFTextState::SetWordSpacing(float v) { return Store(wordSpacing, v); }
bool PDFTextState::SetHorizontalScaling(float v) { return Store(horizontalScaling, v); }
bool PDFTextState::SetLeading(float v) { return Store(leading, v); }
bool PDFTextState::SetRise(float v) { return Store(rise, v); }

bool PDFTextState::SetRenderMode(int32_t mode) {
  if (mode == renderMode) return false;
  renderMode = mode;
  static const bool kFlags[8][3] = {{true, false, false},  {false, true, false}, {true, true, false},
                                    {false, false, false}, {true, false, true},  {false, true, true},
                                    {true, true, true},    {false, false, true}};
  // Mode 2 fills and strokes, 3 shows nothing and 7 only clips. A mode outside 0 to 7 is still
  // stored, but turns all three off.
  if (mode >= 0 && mode < 8) {
    fill = kFlags[mode][0];
    stroke = kFlags[mode][1];
    clip = kFlags[mode][2];
  } else {
    fill = stroke = clip = false;
  }
  return true;
}

bool PDFTextState::SetFont(float size, IFontEx* newFont) {
  bool changed = false;
  if (font.Get() != newFont) {
    font.Assign(newFont);
    changed = true;
  }
  // Store comes first so that the size is saved even when the font has already changed; the other
  // order would skip it.
  return Store(fontSize, size) || changed;
}

bool PDFTextState::SetTextMatrix(const tq_matrix& m) {
  // Both are set before the comparison, so a repeated matrix also discards the pending TJ numbers.
  matrixChanged = true;
  pendingAdjustment = 0;
  if (SameMatrix(m, lineMatrix)) return false;
  lineMatrix = m;
  textMatrix = m;
  return true;
}

void PDFTextState::MoveTextLine(double tx, double ty) {
  // The move is made in the line matrix's own units and from the line's start, not from the pen:
  // with a scale of 2 and an origin at x 100, a tx of 10 leads to x 120.
  lineMatrix = tq_matrix::MakeTranslate(tx, ty).Multiplied(lineMatrix);
  textMatrix = lineMatrix;
  matrixChanged = true;
  pendingAdjustment = 0;
}

tq_point PDFTextState::GetTextAdvance(std::string_view text) {
  double tx = 0, ty = 0;
  IFontEncoding* encoding = font ? font->GetEncoding() : nullptr;
  IGlyphMetrics* metrics = font ? font->GetGlyphMetrics() : nullptr;
  if (encoding && metrics && !text.empty()) {
    const bool vertical = metrics->IsVertical();
    const auto* cursor = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* end = cursor + text.size();
    while (cursor < end) {
      uint32_t code = 0;
      const uint8_t* next = encoding->NextCode(cursor, end, code);
      // A decoder that fails or does not move forward ends the loop, which would otherwise never
      // finish; the advance summed so far is kept.
      if (!next || next <= cursor) break;
      double advance = charSpacing + fontSize * metrics->GetWidth(code);
      // Word spacing applies to the single-byte code 32 only, so a two-byte code of value 32 does
      // not get it.
      if (next - cursor == 1 && code == 32) advance += wordSpacing;
      if (vertical) {
        ty += advance;
      } else {
        // The percentage scales the spacing as well as the glyph width: size 10, width 0.5 and
        // character spacing 1 give 6, and at 50 percent 3.
        tx += advance * horizontalScaling / 100;
      }
      cursor = next;
    }
  }
  return tq_point(tx * scale.x, ty * scale.y);
}

tq_matrix PDFTextState::GetUnscaledTextMatrix() const {
  return tq_matrix::MakeScale(1 / scale.y, 1 / scale.y).Multiplied(textMatrix);
}

void PDFTextState::StartLine() {
  lineStartMatrix = tq_matrix::MakeScale(1 / scale.y, 1 / scale.y).Multiplied(lineMatrix);
}

// Undoes GetUnscaledTextMatrix as long as scale.y is the same in both calls. The setters here do
// not recompute scale, so a caller that needs other values than 1 must assign them.
void PDFTextState::SetTextMatrixFromUnscaled(const tq_matrix& m) {
  textMatrix = tq_matrix::MakeScale(scale.y, scale.y).Multiplied(m);
}

// ---- state ----

CPDFState::CPDFState() {
  InitPDFStateRecord(fill);
  InitPDFStateRecord(stroke);
}

// Members are copied by hand, so a new field keeps its default in the copy unless it is added
// here. Pending TJ numbers and the matrixChanged mark are left at their defaults.
CPDFState::CPDFState(const CPDFState& other)
    : CRefCounter<IRefObject>(other),
      ctm(other.ctm),
      dash(other.dash),
      dashPhase(other.dashPhase),
      lineWidth(other.lineWidth),
      miterLimit(other.miterLimit),
      lineCap(other.lineCap),
      lineJoin(other.lineJoin) {
  CopyPDFStateRecord(fill, other.fill);
  CopyPDFStateRecord(stroke, other.stroke);
  const PDFTextState& from = other.text;
  text.fontSize = from.fontSize;
  text.leading = from.leading;
  text.rise = from.rise;
  text.horizontalScaling = from.horizontalScaling;
  text.charSpacing = from.charSpacing;
  text.wordSpacing = from.wordSpacing;
  text.fill = from.fill;
  text.stroke = from.stroke;
  text.clip = from.clip;
  text.scale = from.scale;
  text.lineMatrix = from.lineMatrix;
  text.lineStartMatrix = from.lineStartMatrix;
  text.renderMode = from.renderMode;
  text.font = from.font;
}

CPDFState::~CPDFState() = default;

}  // namespace PDF
}  // namespace TQ
