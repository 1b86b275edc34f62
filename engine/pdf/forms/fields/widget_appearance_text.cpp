// The normal appearances of text fields, combo boxes and list boxes.

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/forms/fields/widget_appearance.h"
#include "engine/pdf/forms/fields/widget_appearance_parts.h"
#include "engine/pdf/forms/fields/widget_text.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

// Space kept free at the right of a combo box for its drop-down button.
constexpr double kComboButtonWidth = 17;
// A comb of more cells than this is drawn as one plain line: no reader shows that many.
constexpr int32_t kMaxCombCells = 4096;

// A colour with another tag or with no components counts as unset, which skips the background fill
// and the comb dividers.
bool HasComponents(const ColorRecord& colour) { return colour.tag == ColorTagN && colour.count > 0; }

ColorRecord Rgb(float r, float g, float b) {
  ColorRecord colour{};
  colour.tag = ColorTagN;
  colour.count = 3;
  colour.SetFloat(0, r);
  colour.SetFloat(1, g);
  colour.SetFloat(2, b);
  return colour;
}

// Takes dx off both sides, so the width shrinks by twice dx. Nothing is clamped: a width of 10
// with dx 6 gives -2, so callers that need a usable rectangle must test it.
tq_rect Inset(const tq_rect& r, double dx, double dy) {
  return tq_rect(r.x + dx, r.y + dy, r.width - 2 * dx, r.height - 2 * dy);
}

// Covers the whole frame area, border zone included, so the border has to be drawn after it.
void FillBackground(AppearanceBuilder& b, const WidgetFrame& frame) {
  if (!HasComponents(frame.background)) return;
  AppearanceSetFillColor(b, frame.background);
  AppearanceRect(b, frame.area);
  AppearancePaint(b, PaintFill);
}

// Both builders must leave through here once drawing has begun, or the widget's N entry is not
// updated.
void Finish(AppearanceBuilder& b, const WidgetDesign& design, const WidgetFrame& frame) {
  const tq_matrix matrix = WidgetRotationMatrix(frame);
  StoreWidgetAppearance(design.widget, "N", AppearanceBuilderFinish(b, frame.area, &matrix));
}

// The width of one comb cell in `c`, or 0 when the comb is drawn as a plain line: fewer than two
// cells, too many, or cells narrower than one unit.
double CombCellWidth(const WidgetDesign& design, const tq_rect& c, double bw) {
  const int32_t n = design.maxLen;
  if (!design.comb || n <= 1 || n > kMaxCombCells) return 0;
  // n cells are separated by n - 1 dividers of width bw: a width of 104 with 5 cells and bw 1
  // gives (104 - 4) / 5 = 20.
  const double cell = (c.width - (n - 1) * bw) / n;
  return std::isfinite(cell) && cell >= 1 ? cell : 0;
}

void DrawListItems(AppearanceBuilder& b, double bw, const WidgetDesign& design, const tq_rect& c, int32_t q,
                   int32_t style) {
  const size_t n = design.options.size();
  if (n == 0) return;
  const double dx = style == BorderBeveled || style == BorderInset ? 2 * bw : bw;
  const tq_rect ct = Inset(c, dx, 0);
  AString fontName;
  double size = 0;
  ColorRecord colour{};
  ParseWidgetDA(design, fontName, size, colour, false);
  // An automatic size of 0 is replaced through the reference, and the rows below are drawn with
  // that resolved size.
  const double h = ListItemHeight(design, fontName, tq_size(ct.width, ct.height), size);
  // A line height of nothing draws no items.
  if (!(h > 0) || !std::isfinite(h)) return;
  // A last, partly visible row counts when more than one unit is left: height 50 with rows of 12
  // gives 4, remainder 2, so 5 rows. The caller's clip cuts off the overhang.
  double rows = std::floor(c.height / h);
  if (std::fmod(c.height, h) > 1) rows += 1;
  const size_t top = design.topIndex < 0 ? 0 : static_cast<size_t>(design.topIndex);
  if (top >= n || !(rows >= 1)) return;
  // The minimum is taken in double, so a huge row count is limited to the remaining options before
  // it becomes an integer.
  const size_t count = std::min<double>(rows, static_cast<double>(n - top));
  const AString resourceFont = WidgetFontName(design, fontName, false);
  const ColorRecord highlight = Rgb(0.6f, 0.75f, 0.85f);
  const ColorRecord selectedText = Rgb(0, 0, 0);
  // y grows upwards, so the first row hangs from the top edge and each later one lies h lower:
  // with c.y 1, height 48 and h 12 the rows start at 37, 25, 13 and 1.
  tq_rect row(c.x, c.y + c.height - h, c.width, h);
  for (size_t i = top; i < top + count; ++i) {
    const bool selected = i < design.selected.size() && design.selected[i];
    // Saving and restoring around each row keeps the highlight's fill colour out of the next one.
    AppearanceSave(b);
    if (selected) {
      AppearanceSetFillColor(b, highlight);
      AppearanceRect(b, row);
      AppearancePaint(b, PaintFill);
    }
    AppearanceDrawTextLine(b, design.options[i].c_str(), Inset(row, dx, 0), size, resourceFont,
                           selected ? selectedText : colour, q, true, 0, 0);
    AppearanceRestore(b);
    row.y -= h;
  }
}

}  // namespace

double ListItemHeight(const WidgetDesign& design, std::string_view fontName, const tq_size& area,
                      double& fontSize) {
  if (!design.widget) ThrowEngineError(ErrorInvalidParam);
  const CWidgetFont font(design.form, design.widget, fontName);
  // The negated comparison also catches NaN, which then gets the automatic size.
  if (!(fontSize >= 1) || !std::isfinite(fontSize)) {
    const WString* longest = nullptr;
    for (const WString& option : design.options) {
      // Longest means most characters, not greatest drawn width; the first of equals wins.
      if (!longest || option.size() > longest->size()) longest = &option;
    }
    double measured = 0;
    if (longest) {
      // Measuring appends nothing: a scratch builder serves.
      AppearanceBuilder scratch;
      AppearanceBuilderInit(scratch, design.widget->GetDOM());
      measured = AppearanceMeasureText(scratch, longest->c_str(), font.Name(), 12).width;
    }
    // The text is measured at size 12 and only ever scaled down: 120 units in a width of 60 gives
    // size 6, while a short text or an empty list stays at 12.
    const double fit = measured > 0 && area.width > 0 ? area.width / measured : 1;
    fontSize = 12 * std::min(1.0, fit);
  }
  double ascent = 0, descent = 0;
  // The height is per unit of font size, and fabs accepts a descent of either sign: ascent 0.9 and
  // descent -0.3 give 1.2, so size 10 yields 12. A sum of 1 or less falls back to the bounding
  // height.
  double h = font.GetAscentDescent(ascent, descent) ? std::fabs(descent) + ascent : 0;
  if (h <= 1) h = font.BoundingHeight();
  const double height = fontSize * h;
  return std::isfinite(height) && height > 0 ? height : 0;
}

void BuildTextFieldAppearance(const WidgetDesign& design, const WidgetFrame& frame) {
  CAnnotDesign annotDesign(design.widget);
  double bw = frame.borderWidth;
  int32_t style = frame.borderStyle;
  // style and bw are local copies that this call may change; later steps must use them, not the
  // frame's values.
  const tq_rect c = ApplyBorderInset(frame.area, style, bw);
  AppearanceBuilder b;
  AppearanceBuilderInit(b, design.widget->GetDOM());
  FillBackground(b, frame);
  DrawWidgetBorder(b, bw, frame.area, frame.background, frame.borderColour, style, false,
                   annotDesign.GetDashPattern());

  const double cell = CombCellWidth(design, c, bw);
  const bool comb = cell > 0;
  // The dividers set no stroke colour or width here, so they depend on the state the border
  // drawing leaves in the builder.
  if (comb && (style == BorderSolid || style == BorderDashed) && HasComponents(frame.borderColour) &&
      bw > 0) {
    for (int32_t k = 1; k < design.maxLen; ++k) {
      // Centres each divider in its gap: with c.x 1, cell 20 and bw 1 the lines stand at 21.5,
      // 42.5 and so on.
      const double x = c.x + k * cell + (k - 1) * bw + bw / 2;
      AppearanceMoveTo(b, x, frame.area.height);
      AppearanceLineTo(b, x, bw);
    }
    AppearancePaint(b, PaintCloseStroke);
  }

  // A field without a value still stores its background, border and comb, and the format event
  // does not run.
  if (!design.hasValue) {
    Finish(b, design, frame);
    return;
  }
  WString text = design.value;
  if (design.formatEvent) design.formatEvent(text);
  AppearanceSave(b);
  AppearanceClipRect(b, c);
  // This tests the comb flag, not the computed cells, so a comb that falls back to a plain line
  // still never uses rich text. The rich content is drawn as it is, without the result of the
  // format event.
  if (!design.comb && !design.password && design.richText && design.field &&
      (FindInheritedEntryOfType(design.field, "RV", ObjectString) ||
       FindInheritedEntryOfType(design.field, "RV", ObjectStream)) &&
      design.richContent) {
    AppearanceBeginMarked(b, "Tx");
    AppearanceDrawRichText(b, design.richContent.Get(), Inset(c, bw, bw), design.multiline, !design.multiline,
                           false);
    AppearanceEndMarked(b);
  } else if (!text.empty()) {
    AppearanceBeginMarked(b, "Tx");
    AString fontName;
    double size = 0;
    ColorRecord colour{};
    ParseWidgetDA(design, fontName, size, colour, false);
    // Masking comes after the format event, so whatever text the event supplies is hidden too.
    if (design.password) std::fill(text.begin(), text.end(), u'*');
    fontName = WidgetFontName(design, fontName, false);
    const int32_t q = annotDesign.GetQuadding();
    if (!design.multiline) {
      // Comb text gets no side inset, so that its cells start at the same x as the dividers.
      const tq_rect rect = Inset(c, comb ? 0 : bw, bw);
      AppearanceDrawTextLine(b, text.c_str(), rect, size, fontName, colour, q, true, comb ? design.maxLen : 0,
                             bw);
    } else {
      // Multiline text is not auto-sized: 0 or any size below 3 becomes 12.
      if (size < 3) size = 12;
      AppearanceDrawTextBlock(b, text.c_str(), Inset(c, bw, bw), size, fontName, colour, q, true, 0);
    }
    AppearanceEndMarked(b);
  }
  AppearanceRestore(b);
  Finish(b, design, frame);
}

// Unlike in text fields, the border is drawn last, over the list or combo text. A combo box
// without selected text gets just its frame and an empty marked section.
void BuildChoiceAppearance(const WidgetDesign& design, const WidgetFrame& frame) {
  CAnnotDesign annotDesign(design.widget);
  double bw = frame.borderWidth;
  int32_t style = frame.borderStyle;
  const tq_rect c = ApplyBorderInset(frame.area, style, bw);
  AppearanceBuilder b;
  AppearanceBuilderInit(b, design.widget->GetDOM());
  FillBackground(b, frame);
  const int32_t q = annotDesign.GetQuadding();
  AppearanceBeginMarked(b, "Tx");
  AppearanceSave(b);
  if (!design.combo) {
    AppearanceClipRect(b, c);
    DrawListItems(b, bw, design, c, q, style);
  } else if (design.hasSelectedText) {
    WString text = design.selectedText;
    if (design.formatEvent) design.formatEvent(text);
    AString fontName;
    double size = 0;
    ColorRecord colour{};
    ParseWidgetDA(design, fontName, size, colour, false);
    const double dx = style == BorderBeveled || style == BorderInset ? 2 * bw : bw;
    tq_rect rect = Inset(c, dx, 0);
    // Right-aligned text gives up one more margin. With c 100 wide and a solid border of 1, the
    // text width is 100 - 2 - 17 = 81, or 80 when right-aligned.
    if (q == 2) rect.width -= dx;
    rect.width -= kComboButtonWidth;
    // A box too narrow for the button's space goes negative here and is stored without text.
    if (rect.width > 0 && !text.empty()) {
      AppearanceClipRect(b, rect);
      AppearanceDrawTextLine(b, text.c_str(), rect, size, WidgetFontName(design, fontName, false), colour, q,
                             true, 0, 0);
    }
  }
  AppearanceRestore(b);
  AppearanceEndMarked(b);
  DrawWidgetBorder(b, bw, frame.area, frame.background, frame.borderColour, style, false,
                   annotDesign.GetDashPattern());
  Finish(b, design, frame);
}

}  // namespace PDF
}  // namespace TQ
