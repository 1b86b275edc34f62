/*
 * Derives what a form widget's controls need to draw and place themselves: a look record from the
 * widget's design and fonts, and geometry from its page rectangle and the view matrix.
 * ReadWidgetLook writes its defaults first and then overrides them, so an early return still
 * leaves usable values. The geometry functions keep no state and build on one another: page
 * rectangle, its box in the view, then a rotation about that box's centre. Non-finite borders,
 * font metrics and page rectangles are replaced here before a layout can pick them up.
 */
#include "engine/viewer/controls/control_widget.h"

#include <cmath>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/pdf/annotations/annot_appearance.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/dom/doc_object.h"

namespace TQ::Controls {
namespace {

constexpr int32_t kBorderBeveled = 3;
constexpr int32_t kBorderInset = 4;

ColorRecord White() {
  ColorRecord c{};
  c.tag = ColorTagRGBFloat;
  for (int i = 0; i < 3; ++i) c.SetFloat(i, 1.0f);
  return c;
}

ColorRecord Black() {
  ColorRecord c{};
  c.tag = ColorTagRGBFloat;
  for (int i = 0; i < 3; ++i) c.SetFloat(i, 0.0f);
  return c;
}

bool Finite(double v) { return std::isfinite(v); }

// A text colour that would vanish on the background is turned to its dimmed opposite.
void KeepTextVisible(ColorRecord& text, const ColorRecord& background) {
  // One channel differing by more than 0.1 is enough to keep the colour. Otherwise black on black
  // becomes 0.8 grey, (1 - 0) * 0.8, and white on white becomes black.
  for (int i = 0; i < 3; ++i)
    if (std::fabs(text.GetFloat(i) - background.GetFloat(i)) > 0.1f) return;
  for (int i = 0; i < 3; ++i) text.SetFloat(i, (1.0f - text.GetFloat(i)) * 0.8f);
}

void ReadFontMetrics(PDF::CFont* font, WidgetLook& look) {
  double ascent = 0, descent = 0;
  if (!font->GetAscentDescent(ascent, descent)) ascent = descent = 0;
  ISmartPtr<IFontFile> program;
  // Finiteness is tested first because a NaN sum compares false with 0.01 and would pass as a
  // usable metric. The absolute value accepts a descent of either sign.
  if (!Finite(ascent) || !Finite(descent) || ascent + std::fabs(descent) < 0.01) {
    font->GetFontFile(program, true, false);
    if (program) {
      ascent = program->GetAscent();
      descent = program->GetDescent();
    }
  }
  if (!Finite(ascent) || !Finite(descent) || ascent + std::fabs(descent) < 0.01) {
    // A font without metrics: the proportions of the common sans-serif faces.
    ascent = 0.905;
    descent = -0.212;
  }
  look.ascent = ascent;
  // With the fallback proportions this gives 0.905 + 0.212 = 1.117 font sizes per line.
  look.lineHeight = ascent + std::fabs(descent);

  WString name;
  // A system match supplies both the file and the family name, and the embedded program is then
  // not loaded for its name.
  if (font->MatchSystemFont(name) > 0 && !name.empty()) {
    look.fontFile = name;
    look.fontFileStyle = static_cast<uint32_t>(font->GetStyle());
    look.fontFamily = name;
    return;
  }
  // The program may already be loaded from the metrics step above; it is fetched here only if that
  // step was skipped or found none.
  if (!program) font->GetFontFile(program, true, false);
  if (program) program->GetFamilyName(name);
  look.fontFamily = name.empty() ? font->GetNameText() : name;
}

}  // namespace

PDF::IDictionary* WidgetDictionary(PDF::IWidget* widget) {
  auto* object = dynamic_cast<PDF::IDocObject*>(widget);
  return object ? object->GetDictionary() : nullptr;
}

void ReadWidgetLook(PDF::IWidget* widget, WidgetLook& look) {
  look.background = White();
  look.textColor = Black();
  look.ascent = 0.905;
  look.lineHeight = 0.905 + 0.212;
  if (!widget) return;
  ISmartPtr<PDF::IAnnotDesignEx> design = widget->CreateDesign();
  if (!design) return;
  const double border = design->GetBorderWidth();
  look.plainBorderWidth = Finite(border) && border > 0 ? border : 0;
  const int32_t style = design->GetBorderStyle();
  // A plain width of 1.5 takes 3 units on each side when beveled or inset, since the style draws
  // two bands.
  look.borderWidth = look.plainBorderWidth * (style == kBorderBeveled || style == kBorderInset ? 2 : 1);
  const int32_t rotation = design->GetRotation();
  // Only exact positive quarter turns count: 450 or -90 is treated as unrotated.
  look.rotation = rotation == 90 || rotation == 180 || rotation == 270 ? rotation : 0;
  look.requestedFontSize = design->GetFontSize();
  // requestedFontSize keeps the value below 1, so callers can still tell an automatic size from a
  // real 12.
  look.fontSize = look.requestedFontSize < 1 ? 12 : look.requestedFontSize;
  look.quadding = design->GetQuadding();
  if (const ColorRecord* background = design->GetBackgroundColor();
      background && background->tag != ColorTagNone) {
    look.hasBackground = true;
    ColorToRGB(look.background, background);
  }
  if (const ColorRecord* text = design->GetTextColor(); text && text->tag != ColorTagNone)
    ColorToRGB(look.textColor, text);
  // Runs after both colours are settled, so it also covers a document background behind the
  // default black text.
  KeepTextVisible(look.textColor, look.background);
  if (ISmartPtr<PDF::CFont> font = design->GetFont()) ReadFontMetrics(font.Get(), look);
}

bool IsWidgetVisible(PDF::IWidget* widget, const PDF::AnnotInfo& info) {
  if (!widget) return false;
  if (PDF::ILayer* layer = PDF::AnnotInfoGetOptionalContent(info); layer && !layer->IsVisible()) return false;
  return PDF::AnnotInfoIsVisible(info, true);
}

tq_rect WidgetPageRect(PDF::IWidget* widget, const tq_matrix& view) {
  tq_rect rect{0, 0, 0, 0};
  if (!widget) return rect;
  PDF::AdjustAnnotRectForFixedSize(widget, view, rect, 96);
  if (!Finite(rect.x) || !Finite(rect.y) || !Finite(rect.width) || !Finite(rect.height)) rect = {0, 0, 0, 0};
  return rect;
}

tq_rect ViewRectOf(const tq_rect& pageRect, const tq_matrix& view) {
  tq_rect rect = pageRect;
  view.TransformRect(rect);
  return rect;
}

double WidgetScaleOf(const tq_matrix& view) {
  tq_point up{0, 1};
  view.TransformVector(up);
  return std::hypot(up.x, up.y);
}

double ViewDirectionOf(const tq_matrix& view) {
  tq_point up{0, 1};
  view.TransformVector(up);
  // View y grows downwards, so an upright page maps up to a negative y and yields 0. A sideways
  // part beyond 0.0001 gives 90 or -90, so a skewed view is snapped to a quarter turn.
  if (std::fabs(up.x) <= 0.0001) return up.y < 0 ? 0 : 180;
  return up.x > 0 ? 90 : -90;
}

tq_matrix RotationAbout(const tq_rect& viewRect, double degrees) {
  tq_matrix matrix;
  // The remainder keeps its sign: -450 turns by -90, and -360 leaves the matrix as constructed.
  const double turn = std::fmod(degrees, 360.0);
  if (turn != 0)
    matrix.RotateAround(turn, tq_point{viewRect.x + viewRect.width / 2, viewRect.y + viewRect.height / 2},
                        true);
  return matrix;
}

tq_rect RoundedRect(const tq_rect& rect) {
  // Position and size are rounded separately, so the far edge can differ from its own rounding: x
  // 0.4 with width 1.4 ends at 1, not at 2. Halves go up, so -2.5 becomes -2.
  auto round = [](double v) { return std::floor(v + 0.5); };
  return {round(rect.x), round(rect.y), round(rect.width), round(rect.height)};
}

}  // namespace TQ::Controls
