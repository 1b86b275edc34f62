/*
 * Draws the appearances of form widgets and stores them in the widget's AP dictionary.
 * BuildWidgetAppearance is the entry: it reads the border, colours, rotation and size into a
 * WidgetFrame and picks a builder by field type, drawing buttons here and handing text and choice
 * fields to their own builders. Drawing happens in an upright area that starts at the origin; the
 * rotation is carried by the matrix of the finished stream. The push button builders must run
 * ApplyBorderInset before they draw, because it may drop or simplify the border that the later
 * steps use.
 */
#include "engine/pdf/forms/fields/widget_appearance.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/forms/fields/widget_appearance_parts.h"
#include "engine/pdf/forms/fields/widget_text.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace PDF {

namespace {

ColorRecord Gray(float value) {
  ColorRecord colour{};
  colour.tag = ColorTagN;
  colour.count = 1;
  colour.SetFloat(0, value);
  return colour;
}

// A colour without components stands for no colour, and the drawing functions leave out whatever
// they would have painted with it.
bool HasComponents(const ColorRecord& colour) { return colour.tag == ColorTagN && colour.count > 0; }

// Null and the empty colour tag both give a record with a count of 0, which HasComponents reports
// as no colour. Other colours are converted to plain float components.
ColorRecord Components(const ColorRecord* colour) {
  ColorRecord out{};
  if (!colour || colour->tag == ColorTagNone) return out;
  ColorToComponentsFloat(out, colour);
  return out;
}

bool Finite(const tq_rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// Takes the margin off both sides: 100 by 20 inset by 2 becomes 96 by 16 at an offset of 2.
// Nothing stops the size from going negative, so callers check it where that matters.
tq_rect Inset(const tq_rect& r, double dx, double dy) {
  return tq_rect(r.x + dx, r.y + dy, r.width - 2 * dx, r.height - 2 * dy);
}

// The caption and icon state codes of the three appearance states.
struct ButtonState {
  // The key is the entry of AP. The code selects the caption and the icon and also indexes the
  // caption arrays in WidgetDesign, so those arrays must cover every code listed here.
  const char* key;
  int32_t code;
};
constexpr ButtonState kButtonStates[] = {{"N", CaptionNormal}, {"R", CaptionRollover}, {"D", CaptionDown}};

void DrawCaption(AppearanceBuilder& builder, const WidgetDesign& design, const WString& caption,
                 const tq_rect& rect, const AString& fontName, double size, const ColorRecord& colour) {
  if (caption.empty()) return;
  AppearanceDrawTextLine(builder, caption.c_str(), rect, size, WidgetFontName(design, fontName, false), colour, 1,
                         true, 0, 0);
}

void DrawIcon(AppearanceBuilder& builder, CAnnotDesign& annotDesign, IRefObject* icon, const tq_rect& rect) {
  // Written as a negated comparison so that a NaN size is turned away too.
  if (!(rect.width > 1) || !(rect.height > 1)) return;
  AppearanceDrawImage(builder, annotDesign, rect, icon, false);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frame

WidgetFrame ReadWidgetFrame(const WidgetDesign& design) {
  if (!design.widget) ThrowEngineError(ErrorInvalidParam);
  CAnnotDesign annotDesign(design.widget);
  WidgetFrame frame;
  frame.borderWidth = annotDesign.GetBorderWidth();
  frame.borderStyle = annotDesign.GetBorderStyle();
  // A missing, negative or NaN width becomes width 0 and style 0 together. The border functions
  // test both, so neither may be reset alone.
  if (!std::isfinite(frame.borderWidth) || frame.borderWidth <= 0) {
    frame.borderWidth = 0;
    frame.borderStyle = 0;
  }
  frame.background = Components(annotDesign.GetBackgroundColor());
  frame.borderColour = Components(annotDesign.GetBorderColor());
  frame.rotation = annotDesign.GetRotation();
  tq_rect rect(0, 0, 0, 0);
  ArrayToRect(design.widget->GetArray("Rect"), rect);
  // The doubled size is tested as well because later steps do arithmetic on it: a width of 1.5e308
  // is finite but overflows when doubled. Such a rectangle becomes empty, which
  // BuildWidgetAppearance treats as not drawable.
  if (!Finite(rect) || !Finite(tq_rect(0, 0, rect.width * 2, rect.height * 2))) rect = tq_rect(0, 0, 0, 0);
  frame.area = tq_rect(0, 0, rect.width, rect.height);
  // Content is laid out upright and turned afterwards, so a quarter turn swaps the sides: a Rect
  // of 100 by 20 at 90 degrees is drawn in an area of 20 by 100.
  if (frame.rotation % 180 != 0) std::swap(frame.area.width, frame.area.height);
  return frame;
}

tq_matrix WidgetRotationMatrix(const WidgetFrame& frame) {
  tq_matrix matrix;
  if (frame.rotation == 0) return matrix;
  const double cx = frame.area.x + frame.area.width / 2, cy = frame.area.y + frame.area.height / 2;
  // Moves the centre to the origin, turns, and moves back. An area of 20 by 100 turned by 90
  // degrees covers x from -40 to 60 and y from 40 to 60, which is 100 by 20 again; a PDF viewer
  // fits that transformed box to the widget's Rect.
  matrix.Translate(-cx, -cy, true);
  matrix.Rotate(frame.rotation, true);
  matrix.Translate(cx, cy, true);
  return matrix;
}

// Returns the area inside the border and corrects `style` and `bw` when the border does not fit,
// so callers must go on with the changed values. With width 2 and a bevelled style, 100 by 20
// gives 92 by 12. At 100 by 7 only 3 units of height remain after the first inset, so the style
// becomes solid. At 100 by 4 the border is dropped altogether.
tq_rect ApplyBorderInset(const tq_rect& area, int32_t& style, double& bw) {
  if (area.width <= 2 * bw || area.height <= 2 * bw) {
    bw = 0;
    style = 0;
    return area;
  }
  tq_rect c = Inset(area, bw, bw);
  if (style == BorderBeveled || style == BorderInset) {
    if (2 * bw < c.width && 2 * bw < c.height)
      c = Inset(c, bw, bw);
    else
      style = BorderSolid;
  }
  return c;
}

// Part 1 is the left and top edge, part 0 the right and bottom edge. An unpressed bevel is white
// on part 1 and a darker background on part 0, which looks raised; pressing swaps them. The inset
// style uses fixed greys instead and ignores the background.
ColorRecord BevelColor(int32_t style, int32_t part, bool pressed, const ColorRecord& background) {
  if (style == BorderInset) {
    if (part == 1) return Gray(pressed ? 0.0f : 0.5019f);
    return Gray(pressed ? 1.0f : 0.752f);
  }
  if (part == (pressed ? 1 : 0)) {
    ColorRecord darker = background;
    // Only colours with one, three or four components are darkened; any other count is returned as
    // it came.
    if (darker.tag == ColorTagN && (darker.count == 1 || darker.count == 3 || darker.count == 4)) {
      for (int i = 0; i < darker.count; ++i) {
        const float value = darker.GetFloat(i);
        if (value > 0) darker.SetFloat(i, value - 0.25f);
      }
    }
    return darker;
  }
  return Gray(1.0f);
}

namespace {

// Strokes the border's outline along `r` (the box, or the circle in it when `round`) in the border
// colour, dashed for a dashed border; a border without colour draws none.
void StrokeBorderOutline(AppearanceBuilder& b, double bw, const tq_rect& r, const ColorRecord& borderColour,
                         int32_t style, const tq_vector<float>& dashes, bool round) {
  if (!HasComponents(borderColour)) return;
  AppearanceSetLineWidth(b, bw);
  AppearanceSetStrokeColor(b, borderColour);
  if (style == BorderDashed) AppearanceSetDash(b, dashes, 0);
  if (round) {
    AppearanceCircle(b, r);
    AppearancePaint(b, PaintStroke);
  } else {
    AppearanceRect(b, r);
    AppearancePaint(b, PaintCloseStroke);
  }
}

}  // namespace

// Draws the outline and, for bevelled and inset styles, the two shaded edges within it. The
// background is used only to derive the shades and is not filled here. Edge coordinates count from
// 0, so the area must start at the origin, as the frame's area does.
void DrawWidgetBorder(AppearanceBuilder& b, double bw, const tq_rect& area, const ColorRecord& background,
                      const ColorRecord& borderColour, int32_t style, bool pressed,
                      const tq_vector<float>& dashes) {
  // Covers a border removed by ReadWidgetFrame or ApplyBorderInset, and a NaN width.
  if (style == 0 || !(bw > 0)) return;
  if (style == BorderUnderline) {
    if (!HasComponents(borderColour)) return;
    AppearanceSetStrokeColor(b, borderColour);
    AppearanceSetLineWidth(b, bw);
    // A stroke is centred on its path, so a line at half the width fills exactly the strip from 0
    // to bw along the bottom.
    AppearanceMoveTo(b, 0, bw / 2);
    AppearanceLineTo(b, area.width, bw / 2);
    AppearancePaint(b, PaintCloseStroke);
    return;
  }
  // The path runs half a width inside the edge so that the whole stroke stays in the area. With a
  // width of 2 on 100 by 20 it is 98 by 18 at offset 1, and the line covers the outer 2 units.
  const tq_rect r = Inset(area, bw / 2, bw / 2);
  StrokeBorderOutline(b, bw, r, borderColour, style, dashes, false);
  // Without a background there is no colour to shade, so such a border keeps its plain outline.
  if ((style == BorderBeveled || style == BorderInset) && HasComponents(background)) {
    // For 100 by 20 and a width of 2 these are 2, 98 and 18. The first shape then fills x 2 to 4
    // on the left and y 16 to 18 at the top, directly inside the outline.
    const double s = bw, w = r.width, h = r.height;
    AppearanceSetFillColor(b, BevelColor(style, 1, pressed, background));
    AppearanceMoveTo(b, s, s);
    AppearanceLineTo(b, s, h);
    AppearanceLineTo(b, w, h);
    AppearanceLineTo(b, w - s, h - s);
    AppearanceLineTo(b, 2 * s, h - s);
    AppearanceLineTo(b, 2 * s, 2 * s);
    AppearancePaint(b, PaintFill);
    // The second shape mirrors the first along the right and bottom. Both share the slanted ends
    // at two corners, so they meet without overlapping.
    AppearanceSetFillColor(b, BevelColor(style, 0, pressed, background));
    AppearanceMoveTo(b, w, h);
    AppearanceLineTo(b, w, s);
    AppearanceLineTo(b, s, s);
    AppearanceLineTo(b, 2 * s, 2 * s);
    AppearanceLineTo(b, w - s, 2 * s);
    AppearanceLineTo(b, w - s, h - s);
    AppearancePaint(b, PaintFill);
  }
}

// The circular counterpart of DrawWidgetBorder. Take care with the arguments: border colour and
// background come in the opposite order here, and since both have the same type the compiler does
// not notice a swap.
void DrawRoundBorder(AppearanceBuilder& b, double bw, const tq_rect& area, const ColorRecord& borderColour,
                     const ColorRecord& background, int32_t style, bool pressed,
                     const tq_vector<float>& dashes) {
  if (style == 0 || !(bw > 0)) return;
  const tq_rect r = Inset(area, bw / 2, bw / 2);
  StrokeBorderOutline(b, bw, r, borderColour, style, dashes, true);
  if ((style == BorderBeveled || style == BorderInset) && HasComponents(background)) {
    AppearanceSetLineWidth(b, bw);
    // The radius of the middle of the shaded ring. For an area 20 wide and a border of 2 it is 18
    // / 2 - 2 = 7, so the ring covers radii 6 to 8 and touches the outline, which covers 8 to 10.
    const double rho = std::min(r.width, r.height) / 2 - bw;
    // A circle too small for the ring keeps only its outline.
    if (!(rho > 0)) return;
    // The distance of the control points that makes a Bezier curve follow a quarter circle, about
    // 0.5523 times the radius; a radius of 7 gives about 3.87.
    const double k = rho * 8 * (std::cos(3.14159265358979323846 / 4) - 0.5) / 3;
    AppearanceSave(b);
    // Turning by 45 degrees and moving to the centre lets each half circle start on the diagonal.
    // The first half then lies at the upper left and the second at the lower right, matching the
    // two parts of BevelColor.
    AppearanceConcat(
        b, tq_matrix(0.7071068, 0.7071068, -0.7071068, 0.7071068, r.x + r.width / 2, r.y + r.height / 2));
    AppearanceSetStrokeColor(b, BevelColor(style, 1, pressed, background));
    AppearanceMoveTo(b, rho, 0);
    AppearanceCurveTo(b, rho, k, k, rho, 0, rho);
    AppearanceCurveTo(b, -k, rho, -rho, k, -rho, 0);
    AppearancePaint(b, PaintStroke);
    AppearanceMoveTo(b, -rho, 0);
    AppearanceSetStrokeColor(b, BevelColor(style, 0, pressed, background));
    AppearanceCurveTo(b, -rho, -k, -k, -rho, 0, -rho);
    AppearanceCurveTo(b, k, -rho, rho, -k, rho, 0);
    AppearancePaint(b, PaintStroke);
    AppearanceRestore(b);
  }
}

// ---------------------------------------------------------------------------------------------
// Storing appearances

IDictionary* WidgetAppearanceDict(IDictionary* widget) {
  // An existing AP is reused, so states that are not being rebuilt keep their entries. Only a
  // widget without one gets a new dictionary.
  IDictionary* ap = widget->GetDictionary("AP");
  if (!ap) {
    ap = widget->GetObjectFactory()->CreateDictionary(nullptr, false);
    widget->Set("AP", ap);
  }
  return ap;
}

bool StoreWidgetAppearance(IDictionary* widget, std::string_view state, IStreamObject* stream) {
  // A stream that could not be built leaves the entry already stored for the state in place.
  if (!stream) return false;
  // Streams must be indirect objects in PDF, so the entry is a reference.
  WidgetAppearanceDict(widget)->Set(state, widget->GetObjectFactory()->CreateReference(stream));
  return true;
}

void ParseWidgetDA(const WidgetDesign& design, AString& font, double& size, ColorRecord& colour,
                   bool checkBox) {
  IDictionary* source = design.widget;
  // The form's DA is consulted only when neither the widget nor one of its ancestors has a DA of
  // its own.
  if (!FindInheritedEntryOfType(design.widget, "DA", ObjectString) && design.form &&
      design.form->GetString("DA"))
    source = design.form;
  ColorRecord parsed{};
  ParseDefaultAppearance(source, font, size, parsed, checkBox);
  // Check boxes fall back to ZapfDingbats, because their captions such as "4" and "l" are marks
  // only in that font; other widgets fall back to Helvetica.
  if (font.empty()) font = checkBox ? "ZaDb" : "Helv";
  // A size that is no usable number is automatic.
  if (!std::isfinite(size) || size < 0) size = 0;
  colour = Components(&parsed);
  // A DA that sets no colour gives black text.
  if (!HasComponents(colour)) colour = Gray(0);
}

// ---------------------------------------------------------------------------------------------
// Push buttons

namespace {

// Places the caption and icon by the text position: 0 caption only, 1 icon only, 2 caption below
// the icon, 3 above it, 4 to its right, 5 to its left, 6 over it. Other values are treated like 0.
void DrawButtonFace(AppearanceBuilder& b, const WidgetDesign& design, CAnnotDesign& annotDesign,
                    const tq_rect& t, const WString& caption, const AString& fontName, double size,
                    const ColorRecord& colour, int32_t state) {
  if (t.width < 2 || t.height < 2) return;
  const int32_t tp = annotDesign.GetTextPosition();
  if (tp == 0) {
    DrawCaption(b, design, caption, t, fontName, size, colour);
    return;
  }
  ISmartPtr<IRefObject> icon = annotDesign.GetIcon(state);
  // A state without an icon of its own shows the normal icon.
  if (!icon) icon = annotDesign.GetIcon(IconNormal);
  if (!icon) {
    // With no icon at all the caption takes the whole area, except on an icon-only button, which
    // stays blank.
    if (tp != 1) DrawCaption(b, design, caption, t, fontName, size, colour);
    return;
  }
  if (tp == 1 || tp == 6) {
    DrawIcon(b, annotDesign, icon.Get(), t);
    if (tp == 6) DrawCaption(b, design, caption, t, fontName, size, colour);
    return;
  }
  if (tp < 2 || tp > 5) {
    DrawCaption(b, design, caption, t, fontName, size, colour);
    return;
  }
  const bool vertical = tp == 2 || tp == 3;
  const bool automatic = size < 1;
  // An automatic size is not known yet, so the caption is measured at a provisional one: 12 when
  // stacked, or the height divided by 1.35 when side by side, so a height of 27 measures at 20.
  const double measureSize = automatic ? (vertical ? 12 : t.height / 1.35) : size;
  const tq_size measured =
      AppearanceMeasureText(b, caption.c_str(), WidgetFontName(design, fontName, false), measureSize);
  double tw = measured.width;
  double th = measured.height;
  tq_rect iconRect(0, 0, 0, 0), captionRect = t;
  bool hasIcon = true;
  if (vertical) {
    // A caption wider than the area shrinks to fit it.
    if (automatic && tw > t.width && tw > 0) {
      // The height shrinks in the same proportion as the width: a caption measured at 120 by 14 in
      // an area 60 wide counts as 60 by 7.
      th *= t.width / tw;
      tw = t.width;
    }
    double ih = t.height - th;
    // With an automatic size the icon gets at least half the height. In 20 units a caption of 14
    // would leave 6, so both get 10. A fixed size is not reduced and may squeeze the icon out.
    if (automatic && ih < t.height / 2) ih = th = t.height / 2;
    if (ih < 2) {
      // The caption rectangle still equals the full area at this point, so a button without room
      // for its icon shows the caption across the whole face.
      hasIcon = false;
    } else if (tp == 3) {
      // The y axis points up, so the rectangle at t.y is the lower one: here the icon is below and
      // the caption above.
      iconRect = tq_rect(t.x, t.y, t.width, ih);
      captionRect = tq_rect(t.x, t.y + ih, t.width, th);
    } else {
      captionRect = tq_rect(t.x, t.y, t.width, th);
      iconRect = tq_rect(t.x, t.y + th, t.width, ih);
    }
  } else {
    double iw = t.width - tw;
    // Side by side, an automatic caption leaves the icon at least a fifth of the width: in 100
    // units a caption of 90 is cut to 80 and the icon gets 20.
    if (automatic && iw < 0.2 * t.width) {
      iw = 0.2 * t.width;
      tw = 0.8 * t.width;
    }
    if (iw < 2) {
      hasIcon = false;
    } else if (tp == 4) {
      iconRect = tq_rect(t.x, t.y, iw, t.height);
      captionRect = tq_rect(t.x + iw, t.y, tw, t.height);
    } else {
      captionRect = tq_rect(t.x, t.y, tw, t.height);
      iconRect = tq_rect(t.x + tw, t.y, iw, t.height);
    }
  }
  if (hasIcon) DrawIcon(b, annotDesign, icon.Get(), iconRect);
  DrawCaption(b, design, caption, captionRect, fontName, size, colour);
}

// A push button's background and border, sunk in while `down`.
void DrawButtonBox(AppearanceBuilder& b, const WidgetFrame& frame, double bw, int32_t style, bool down,
                   const tq_vector<float>& dashes) {
  // The fill goes first, since it covers the whole area and would otherwise hide the border.
  if (HasComponents(frame.background)) {
    AppearanceSetFillColor(b, frame.background);
    AppearanceRect(b, frame.area);
    AppearancePaint(b, PaintFill);
  }
  DrawWidgetBorder(b, bw, frame.area, frame.background, frame.borderColour, style, down, dashes);
}

void BuildPushButtonAppearance(const WidgetDesign& design, const WidgetFrame& frame) {
  IDictionary* widget = design.widget;
  CAnnotDesign annotDesign(widget);
  double bw = frame.borderWidth;
  int32_t style = frame.borderStyle;
  // Has to come before anything uses `bw` or `style`, as both may be changed. The face below is
  // inset by the corrected width, so a dropped border takes no space there either.
  const tq_rect c = ApplyBorderInset(frame.area, style, bw);
  const tq_rect t = Inset(c, bw, bw);
  AString fontName;
  double size = 0;
  ColorRecord colour{};
  ParseWidgetDA(design, fontName, size, colour, false);
  const int32_t highlight = annotDesign.GetHighlight();
  const int32_t tp = annotDesign.GetTextPosition();
  const WString normalCaption = annotDesign.GetCaption(CaptionNormal);
  const tq_vector<float> dashes = annotDesign.GetDashPattern();
  const tq_matrix matrix = WidgetRotationMatrix(frame);
  for (const ButtonState& state : kButtonStates) {
    const WString own = state.code == CaptionNormal ? normalCaption : annotDesign.GetCaption(state.code);
    const bool down = state.code == CaptionDown;
    // The normal state is built in every case. The others are built only when they can look
    // different: the down state of a push highlight, an icon-only button, or a caption of their
    // own. For a state that AP does not list, a viewer shows the normal one.
    if (!(state.code == CaptionNormal || (down && highlight == HighlightPush) || tp == 1 || !own.empty()))
      continue;
    AppearanceBuilder b;
    AppearanceBuilderInit(b, widget->GetDOM());
    DrawButtonBox(b, frame, bw, style, down, dashes);
    AppearanceSave(b);
    // The clip is set after the box is drawn, so it keeps a long caption or an icon off the border
    // without cutting the border itself.
    AppearanceClipRect(b, c);
    tq_rect face = t;
    // The pressed face moves right and down by one border width, while the clip stays where it is.
    if (down && highlight == HighlightPush) face = tq_rect(t.x + bw, t.y - bw, t.width, t.height);
    DrawButtonFace(b, design, annotDesign, face, own.empty() ? normalCaption : own, fontName, size, colour,
                   state.code);
    AppearanceRestore(b);
    StoreWidgetAppearance(widget, state.key, AppearanceBuilderFinish(b, frame.area, &matrix));
  }
}

void BuildXFAPushButtonAppearance(const WidgetDesign& design, const WidgetFrame& frame) {
  // Every state is drawn with the caption the description gives the button for it, or with its
  // normal caption.
  IDictionary* widget = design.widget;
  CAnnotDesign annotDesign(widget);
  double bw = frame.borderWidth;
  int32_t style = frame.borderStyle;
  const tq_rect c = ApplyBorderInset(frame.area, style, bw);
  const tq_vector<float> dashes = annotDesign.GetDashPattern();
  const tq_matrix matrix = WidgetRotationMatrix(frame);
  AString fontName;
  double size = 0;
  ColorRecord colour{};
  ParseWidgetDA(design, fontName, size, colour, false);
  for (const ButtonState& state : kButtonStates) {
    const bool down = state.code == CaptionDown;
    AppearanceBuilder b;
    AppearanceBuilderInit(b, widget->GetDOM());
    DrawButtonBox(b, frame, bw, style, down, dashes);
    // Uses the style as corrected by ApplyBorderInset, so a bevel that was too large and became
    // solid does not move its caption.
    const double dx = style == BorderBeveled && down ? bw : 0;
    const tq_rect moved(c.x + dx, c.y - dx, c.width, c.height);
    // Rich captions come first: the state's own, then the normal one. Plain text is used only when
    // neither exists, so a normal rich caption wins over a plain caption given for this state.
    IRefObject* rich = design.xfaRichCaptions[state.code].Get();
    if (!rich) rich = design.xfaRichCaptions[CaptionNormal].Get();
    if (rich) {
      AppearanceDrawRichText(b, rich, moved, true, true, true);
    } else {
      WString caption = design.xfaCaptions[state.code];
      if (caption.empty()) caption = design.xfaCaptions[CaptionNormal];
      AppearanceSave(b);
      AppearanceClipRect(b, c);
      DrawCaption(b, design, caption, moved, fontName, size, colour);
      AppearanceRestore(b);
    }
    StoreWidgetAppearance(widget, state.key, AppearanceBuilderFinish(b, frame.area, &matrix));
  }
}

// ---------------------------------------------------------------------------------------------
// Check boxes and radio buttons

void BuildCheckBoxAppearance(const WidgetDesign& design, const WidgetFrame& frame, bool isCheckBox) {
  IDictionary* widget = design.widget;
  // The name must match the value the field takes when it is on, as a viewer selects the stream by
  // it; "Yes" serves when the design gives none.
  const AString onState = design.onState.empty() ? AString("Yes") : design.onState;
  // Nothing can be drawn without an area, but the widget still gets an entry under its on-state
  // name.
  if (!(frame.area.width > 0) || !(frame.area.height > 0)) {
    EnsureOnStateAppearance(design, onState);
    return;
  }
  CAnnotDesign annotDesign(widget);
  const double bw = frame.borderWidth;
  const int32_t style = frame.borderStyle;
  // The mark area is inset directly, without ApplyBorderInset, so the style is never simplified
  // here. A box of 12 by 12 with a border of 1 leaves 10 by 10, or 8 by 8 when bevelled or inset.
  tq_rect k = Inset(frame.area, bw, bw);
  if (style == BorderBeveled || style == BorderInset) k = Inset(k, bw, bw);
  WString caption = annotDesign.GetCaption(CaptionNormal);
  // In ZapfDingbats "4" is a check mark and "l" a filled circle, the usual marks of check boxes
  // and radio buttons.
  if (caption.empty()) caption = isCheckBox ? u"4" : u"l";
  // Only the first character decides. A dot is painted as a circle and needs no font, and it also
  // makes a radio button's frame round; a check box keeps its square frame.
  const bool dot = caption[0] == u'l';
  const bool round = !isCheckBox && dot;
  AString fontName;
  double size = 0;
  ColorRecord colour{};
  ParseWidgetDA(design, fontName, size, colour, true);
  const tq_vector<float> dashes = annotDesign.GetDashPattern();
  const tq_matrix matrix = WidgetRotationMatrix(frame);
  IObjectFactory* factory = widget->GetObjectFactory();

  for (const char* key : {"N", "D"}) {
    const bool down = key[1] == 0 && key[0] == 'D';
    // The off and on appearances share the frame; each gets a builder of its own.
    const auto frameOf = [&](AppearanceBuilder& b) {
      if (HasComponents(frame.background)) {
        ColorRecord fill = frame.background;
        // A pressed box is filled with the darker shade of its background. The bevelled style is
        // left out because its swapped edges already show the press.
        if (down && style != BorderBeveled) fill = BevelColor(BorderBeveled, 0, false, frame.background);
        if (HasComponents(fill)) {
          AppearanceSetFillColor(b, fill);
          if (round)
            AppearanceCircle(b, frame.area);
          else
            AppearanceRect(b, frame.area);
          AppearancePaint(b, PaintFill);
        }
      }
      if (round)
        DrawRoundBorder(b, bw, frame.area, frame.borderColour, frame.background, style, down, dashes);
      else
        DrawWidgetBorder(b, bw, frame.area, frame.background, frame.borderColour, style, down, dashes);
    };
    AppearanceBuilder off;
    AppearanceBuilderInit(off, widget->GetDOM());
    frameOf(off);
    // The off appearance ends here: it is the frame alone, without a mark.
    IStreamObject* offStream = AppearanceBuilderFinish(off, frame.area, &matrix);

    AppearanceBuilder on;
    AppearanceBuilderInit(on, widget->GetDOM());
    frameOf(on);
    AppearanceSave(on);
    AppearanceClipRect(on, k);
    tq_rect mark = k;
    // A pressed bevelled check box shifts its mark right and down by half a border width; radio
    // buttons keep theirs in place.
    if (down && style == BorderBeveled && isCheckBox)
      mark = tq_rect(k.x + bw / 2, k.y - bw / 2, k.width, k.height);
    if (dot) {
      AppearanceSetFillColor(on, colour);
      // The dot is half as wide and high as the mark area and centred in it: an area of 8 by 8 at
      // (2, 2) gives a circle in 4 by 4 at (4, 4).
      AppearanceCircle(
          on, tq_rect(mark.x + mark.width / 4, mark.y + mark.height / 4, mark.width / 2, mark.height / 2));
      AppearancePaint(on, PaintFill);
    } else {
      AppearanceDrawTextLine(on, caption.c_str(), mark, size, WidgetFontName(design, fontName, true), colour, 1,
                             true, 0, 0);
    }
    AppearanceRestore(on);
    IStreamObject* onStream = AppearanceBuilderFinish(on, frame.area, &matrix);
    // The two streams are stored together or not at all, so a failure keeps the previous entry for
    // this key.
    if (!offStream || !onStream) continue;

    // A fresh dictionary replaces the old one, so names of earlier on states do not linger beside
    // the current one.
    IDictionary* states = factory->CreateDictionary(nullptr, false);
    states->Set("Off", factory->CreateReference(offStream));
    states->Set(onState, factory->CreateReference(onStream));
    // Kept direct: some readers draw nothing for a state dictionary reached through a reference.
    WidgetAppearanceDict(widget)->Set(key, states);
  }
}

}  // namespace

// Adds an entry for the on state only where none exists, so appearances that are already there are
// not replaced.
void EnsureOnStateAppearance(const WidgetDesign& design, std::string_view stateName) {
  IDictionary* widget = design.widget;
  if (!widget) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = widget->GetObjectFactory();
  IDictionary* ap = WidgetAppearanceDict(widget);
  IDictionary* normal = ap->GetDictionary("N");
  // A single stream instead of a dictionary of states has no place for a state name and is left as
  // it is.
  if (normal && normal->GetType() == ObjectStream) return;
  if (!normal) {
    normal = factory->CreateDictionary(nullptr, false);
    ap->Set("N", normal);
  }
  const uint32_t count = normal->GetCount();
  // More than one entry, or a single one not called "Off", means that an on state is already
  // present. Only an empty dictionary or a lone "Off" goes on.
  if (count > 1 || (count == 1 && normal->GetEntryAt(0)->first != "Off")) return;
  AppearanceBuilder b;
  AppearanceBuilderInit(b, widget->GetDOM());
  AppearanceSave(b);
  // The stream sets a colour but paints nothing, so the placeholder is invisible.
  AppearanceSetFillColor(b, Gray(0));
  AppearanceRestore(b);
  IStreamObject* placeholder = AppearanceBuilderFinish(b, tq_rect(0, 0, 1, 1), nullptr);
  if (placeholder) normal->Set(stateName, factory->CreateReference(placeholder));
}

// ---------------------------------------------------------------------------------------------
// Entry point

void BuildWidgetAppearance(const WidgetDesign& design) {
  if (!design.widget) ThrowEngineError(ErrorInvalidParam);
  // Changes made while building belong to the transaction the caller has open.
  ISmartPtr<IUndoPDFOperation> transaction = GetUndoTransaction(design.widget);
  const WidgetFrame frame = ReadWidgetFrame(design);
  const bool drawable = frame.area.width > 0 && frame.area.height > 0;
  switch (design.fieldType) {
    case WidgetFieldButton:
      if (design.buttonKind == WidgetPushButton) {
        if (!drawable) return;
        if (design.xfaButton)
          BuildXFAPushButtonAppearance(design, frame);
        else
          BuildPushButtonAppearance(design, frame);
      } else {
        // Not guarded by `drawable`, because this builder handles an empty area itself by adding
        // the placeholder entry.
        BuildCheckBoxAppearance(design, frame, design.buttonKind == WidgetCheckBox);
      }
      return;
    case WidgetFieldText:
      if (drawable) BuildTextFieldAppearance(design, frame);
      return;
    case WidgetFieldChoice:
      if (drawable) BuildChoiceAppearance(design, frame);
      return;
    // Other field types get no appearance from here, and their AP is not touched.
    default:
      return;
  }
}

}  // namespace PDF
}  // namespace TQ
