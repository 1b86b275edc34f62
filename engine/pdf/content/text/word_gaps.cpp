#include "engine/pdf/content/text/word_gaps.h"

#include <algorithm>
#include <cmath>

namespace TQ {
namespace PDF {
namespace Content {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The smallest gap (in units of the font size) that counts as a word space. Tightly justified
// lines set their spaces at less than a fifth of the size, and leader dots are drawn closer
// still; some 0.15 keeps them apart, while kerning, italic corrections and the loose letters of
// program listings set in proportional type stay below it.
constexpr double kMinimumWordGap = 0.15;

double Finite(double value) { return std::isfinite(value) ? value : 0; }

bool IsMeasurable(const tq_rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
         std::fabs(r.width) > 0 && std::fabs(r.height) > 0 && std::isfinite(r.width * r.height);
}

}  // namespace

bool PlaceGlyph(const tq_matrix& glyph, const tq_rect& spacing, double averageWidth, GlyphPlace& place) {
  // Upright text, nearly every glyph of a page, has no angle to take out: the turn by zero
  // degrees would give back the same matrix, so it and the arc tangent are skipped.
  const bool turned = !(glyph.b == 0 && glyph.a > 0);
  const double degrees = turned ? Finite(std::atan2(glyph.b, glyph.a) * 180 / kPi) : 0;
  place.angle = 360 + degrees;
  tq_matrix upright = glyph;
  if (turned) upright.Rotate(-degrees, true);
  place.box = spacing;
  upright.TransformRect(place.box);
  tq_point threshold{std::max(kMinimumWordGap, averageWidth * 0.25), 0};
  upright.TransformVector(threshold);
  const double length = std::hypot(threshold.x, threshold.y);
  if (!IsMeasurable(place.box) || !std::isfinite(length)) return false;
  place.spaceThreshold = length;
  return true;
}

GlyphGap JudgeGlyphGap(const GlyphLine& line, const GlyphPlace& current, double spaceThreshold, bool vertical,
                       bool rightToLeft, bool regroupLines) {
  if (std::fabs(current.angle - line.previousAngle) > 20) return GlyphGap::Line;
  const tq_rect& previous = line.previousBox;
  if (!IsMeasurable(previous)) return GlyphGap::None;
  const tq_rect& box = current.box;
  const double mid = previous.y + previous.height * 0.5;
  const double previousEnd = previous.x + previous.width;
  if (box.y + box.height < mid || box.y > mid) return GlyphGap::Line;
  if (!vertical && !rightToLeft && box.x < previousEnd - 0.5 * previous.height) {
    // A jump back to the left (a stamp, a run drawn again to look bold) is a new word, and a
    // new line where it lands on what this line already holds, so that the runs are never
    // interleaved.
    if (box.x < line.right && box.x + box.width > line.left) return GlyphGap::Line;
    return regroupLines ? GlyphGap::None : GlyphGap::Word;
  }
  if (regroupLines && !rightToLeft) return GlyphGap::None;
  const double gap = box.x - previousEnd;
  if (gap > 4 * previous.height) return GlyphGap::Tab;
  if (gap > spaceThreshold) return GlyphGap::Word;
  return GlyphGap::None;
}

void ExtendGlyphLine(GlyphLine& line, const GlyphPlace& current, bool newLine) {
  const tq_rect& box = current.box;
  if (newLine || !IsMeasurable(line.previousBox)) {
    line.left = box.x;
    line.right = box.x + box.width;
  } else {
    line.left = std::min(line.left, box.x);
    line.right = std::max(line.right, box.x + box.width);
  }
  line.previousBox = box;
  line.previousAngle = current.angle;
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
