/*
 * A free text annotation keeps its geometry in three linked entries: Rect, the insets RD that
 * place the text rectangle within it, and the callout line CL. The setters check new geometry
 * against Rect or the text rectangle, and moving or resizing goes through Transform so that all
 * three change together. Drawing is done in Build, which reads the entries afresh and puts the
 * form in the appearance cache. GetAppearanceDict chooses between rich and plain text for it, and
 * RebuildAppearance also stores the result under AP.
 */
#include "engine/pdf/annotations/classes/free_text.h"

#include <cmath>
#include <string>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/annotations/appearance/rich_text.h"
#include "engine/pdf/annotations/classes/shape_properties.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"
#include "engine/viewer/controls/control_free_text.h"
#include "engine/xhtml/richtext/xhtml_text.h"

namespace TQ {
namespace PDF {

namespace {

constexpr double kMinSize = 0.1;
constexpr double kSamePoint = 0.001;

void LogUnreadableRichText() {
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(3))
    LogLine(log) << "TQ: "
                 << "Free text: rich contents unreadable, plain text drawn"
                 << "\n";
}

// The tolerance applies to each axis separately, so points differing by 0.0009 in both x and y
// still count as one.
bool Same(const tq_point& a, const tq_point& b) {
  return std::fabs(a.x - b.x) < kSamePoint && std::fabs(a.y - b.y) < kSamePoint;
}

// Rectangles and points mapped together by one matrix may stray by rounding: this much counts
// as inside.
constexpr double kSlack = 1e-6;

// A NaN coordinate fails the comparisons and so counts as outside, which lets the setters refuse
// it with the same test.
bool Inside(const tq_rect& outer, const tq_point& p) {
  return p.x >= outer.x - kSlack && p.y >= outer.y - kSlack && p.x <= outer.x + outer.width + kSlack &&
         p.y <= outer.y + outer.height + kSlack;
}

bool Inside(const tq_rect& outer, const tq_rect& inner) {
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
         inner.x + inner.width <= outer.x + outer.width + kSlack &&
         inner.y + inner.height <= outer.y + outer.height + kSlack;
}

// A missing array, a short one or an entry that is not a number reads as 0.
double Number(IArray* array, uint32_t index) {
  INumeric* number = array && array->GetCount() > index ? array->GetNumericAt(index) : nullptr;
  return number ? number->GetReal() : 0;
}

// Gaps are filled with zeros: writing index 4 of an array holding one number first adds zeros at
// 1, 2 and 3, then appends the value.
void SetNumber(IObjectFactory* factory, IArray* array, uint32_t index, double value) {
  while (array->GetCount() < index) array->Add(factory->CreateNumeric(0, true, false));
  if (array->GetCount() == index) {
    array->Add(factory->CreateNumeric(value, true, false));
  } else {
    array->SetAt(index, factory->CreateNumeric(value, true, false));
  }
}

tq_rect Bounds(const tq_rect& rect, const tq_matrix& matrix) {
  tq_rect box = rect;
  matrix.TransformRect(box);
  return box;
}

}  // namespace

CFreeText::CFreeText(IDictionary* dictionary)
    : CAnnot(dictionary, AnnotKindFreeText), m_design(MakeRef<CAnnotDesign>(dictionary)) {}

CFreeText::~CFreeText() = default;

// With Rect 0, 0, 200, 100 and insets of 50 left and 10 lower, the text rectangle is 50, 10, 150,
// 90. Insets that would leave less than kMinSize in either direction are ignored and the whole
// Rect is used. The result is false only when there is no Rect.
bool CFreeText::GetTextRect(tq_rect& rect) {
  if (!GetRect(rect)) return false;
  rect.Normalize();
  double left = 0, lower = 0, right = 0, upper = 0;
  if (GetRD(left, lower, right, upper)) {
    const tq_rect inset(rect.x + left, rect.y + lower, rect.width - left - right,
                        rect.height - lower - upper);
    if (inset.width >= kMinSize && inset.height >= kMinSize) rect = inset;
  }
  return true;
}

// The inverse of GetTextRect. The insets are measured from the stored Rect, so a new Rect has to
// be in place before this is called.
void CFreeText::SetTextRect(const tq_rect& text) {
  tq_rect rect;
  if (!GetRect(rect)) ThrowEngineError(ErrorInvalidParam);
  rect.Normalize();
  if (!Inside(rect, text)) ThrowEngineError(ErrorInvalidParam);
  SetRD(text.x - rect.x, text.y - rect.y, rect.x + rect.width - text.x - text.width,
        rect.y + rect.height - text.y - text.height);
}

void CFreeText::SetCallout(const tq_rect& rect, const tq_rect& textRect, const tq_point& end,
                           const tq_point& knee, const tq_point& start) {
  // Everything is checked before the first write, so refused arguments leave the entries as they
  // were. The size test is negated so that NaN fails it as well.
  if (!(rect.width > kMinSize && rect.height > kMinSize) || Same(start, end) || !Inside(rect, textRect) ||
      !Inside(rect, start) || !Inside(rect, knee) || !Inside(textRect, end))
    ThrowEngineError(ErrorInvalidParam);
  // The base class version is needed here: this class's own SetRect goes through Transform, which
  // calls SetCallout again and would not end. Rect is also written before SetTextRect, which
  // measures from it.
  CAnnot::SetRect(rect);
  SetTextRect(textRect);
  IObjectFactory* factory = Dict()->GetObjectFactory();
  IArray* cl = Dict()->GetArray("CL");
  if (!cl) {
    cl = factory->CreateArray(false);
    Dict()->Set("CL", cl);
  }
  while (cl->GetCount()) cl->RemoveAt(cl->GetCount() - 1);
  tq_vector<tq_point> points = {start};
  // A knee that falls on either end adds nothing and is dropped, leaving four numbers instead of
  // six. Transform relies on this when there is no knee.
  if (!Same(knee, end) && !Same(knee, start)) points.push_back(knee);
  points.push_back(end);
  for (const tq_point& p : points) {
    cl->Add(factory->CreateNumeric(p.x, true, false));
    cl->Add(factory->CreateNumeric(p.y, true, false));
  }
}

void CFreeText::RemoveCallout() { Dict()->Remove("CL"); }

bool CFreeText::GetCalloutPoint(uint32_t index, tq_point& point) {
  IArray* cl = Dict()->GetArray("CL");
  // Two numbers make a point, so index 1 needs at least four entries.
  if (!cl || cl->GetCount() < 2 * index + 2) return false;
  INumeric* x = cl->GetNumericAt(2 * index);
  INumeric* y = cl->GetNumericAt(2 * index + 1);
  if (!x || !y) return false;
  point = tq_point{x->GetReal(), y->GetReal()};
  return true;
}

void CFreeText::SetCalloutPoint(uint32_t index, const tq_point& point) {
  IArray* cl = Dict()->GetArray("CL");
  if (!cl) {
    cl = Dict()->GetObjectFactory()->CreateArray(false);
    Dict()->Set("CL", cl);
  }
  IObjectFactory* factory = Dict()->GetObjectFactory();
  SetNumber(factory, cl, 2 * index, point.x);
  SetNumber(factory, cl, 2 * index + 1, point.y);
}

// Counting stops at the first point that cannot be read, so the result is 0 to 3 and just that
// many leading entries of `points` are valid.
uint32_t CFreeText::CalloutPoints(tq_point (&points)[3]) {
  uint32_t n = 0;
  while (n < 3 && GetCalloutPoint(n, points[n])) ++n;
  return n;
}

bool CFreeText::GetCalloutEnd(tq_point& point) {
  IArray* cl = Dict()->GetArray("CL");
  if (!cl) return false;
  // The end is the last point: index 2 when a knee makes it six numbers, else index 1.
  return GetCalloutPoint(cl->GetCount() > 5 ? 2 : 1, point);
}

void CFreeText::SetCalloutEnd(const tq_point& point) {
  tq_rect text;
  if (!GetTextRect(text)) ThrowEngineError(ErrorInvalidUse);
  if (!Inside(text, point)) ThrowEngineError(ErrorInvalidParam);
  IArray* cl = Dict()->GetArray("CL");
  SetCalloutPoint(cl && cl->GetCount() > 5 ? 2 : 1, point);
}

bool CFreeText::GetCalloutKnee(tq_point& point) {
  IArray* cl = Dict()->GetArray("CL");
  return cl && cl->GetCount() > 5 && GetCalloutPoint(1, point);
}

void CFreeText::SetCalloutKnee(const tq_point& point) {
  tq_rect rect, text;
  IArray* cl = Dict()->GetArray("CL");
  if (!GetRect(rect) || !cl) ThrowEngineError(ErrorInvalidUse);
  rect.Normalize();
  GetTextRect(text);
  // The knee has to lie in Rect but outside the text rectangle, unlike the end, which has to lie
  // in the text rectangle.
  if (!Inside(rect, point) || Inside(text, point)) ThrowEngineError(ErrorInvalidParam);
  // Without a knee the end sits in the slot the knee needs, so it is copied to the third slot
  // before the second is overwritten. Adding the knee (30, 10) to [10 10 50 50] gives [10 10 30 10
  // 50 50].
  if (cl->GetCount() < 6) {
    tq_point end{Number(cl, 2), Number(cl, 3)};
    SetCalloutPoint(2, end);
  }
  SetCalloutPoint(1, point);
}

void CFreeText::RemoveCalloutKnee() {
  IArray* cl = Dict()->GetArray("CL");
  if (!cl || cl->GetCount() <= 5) return;
  // The higher index goes first; removing entry 2 first would shift the knee's y down to 2 and
  // make entry 3 a coordinate of the end.
  cl->RemoveAt(3);
  cl->RemoveAt(2);
}

bool CFreeText::GetCalloutStart(tq_point& point) { return GetCalloutPoint(0, point); }

void CFreeText::SetCalloutStart(const tq_point& point) {
  tq_rect rect;
  if (!GetRect(rect)) ThrowEngineError(ErrorInvalidUse);
  rect.Normalize();
  if (!Inside(rect, point)) ThrowEngineError(ErrorInvalidParam);
  SetCalloutPoint(0, point);
}

int32_t CFreeText::GetRotate() {
  INumeric* rotate = Dict()->GetNumeric("Rotate");
  return rotate ? rotate->GetInt() : 0;
}

void CFreeText::SetRotate(int32_t degrees) {
  // GetRotate also returns 0 when there is no entry, so its presence is tested too, and setting 0
  // explicitly is still written.
  if (GetRotate() == degrees && Dict()->GetNumeric("Rotate")) return;
  Dict()->Set("Rotate", Dict()->GetObjectFactory()->CreateNumeric(degrees, true, false));
}

ISmartPtr<CFont> CFreeText::GetFont() { return m_design->GetFont(); }
void CFreeText::SetFont(CFont* font) { m_design->SetFont(font); }
uint32_t CFreeText::GetFontSize() { return m_design->GetFontSize(); }

void CFreeText::SetFontSize(uint32_t size) {
  if (size < 2) ThrowEngineError(ErrorInvalidParam);
  m_design->SetFontSize(size);
}

const ColorRecord* CFreeText::GetTextColor() { return m_design->GetTextColor(); }
void CFreeText::SetTextColor(const ColorRecord& colour) { m_design->SetTextColor(colour); }

// Reading with the field flag lets Q come from the Parent chain. SetQuadding writes to the
// annotation's own dictionary, which that search looks at first.
uint32_t CFreeText::GetQuadding() { return CRichText(Dict(), true).GetQuadding(); }

void CFreeText::SetQuadding(uint32_t quadding) { CRichText(Dict(), false).SetQuadding(quadding); }

double CFreeText::GetBorderWidth() { return m_design->GetBorderWidth(); }
void CFreeText::SetBorderWidth(double width) { m_design->SetBorderWidth(width); }
int32_t CFreeText::GetBorderStyle() { return m_design->GetBorderStyle(); }
void CFreeText::SetBorderStyle(int32_t style) { m_design->SetBorderStyle(style); }
int32_t CFreeText::GetBorderEffect() { return ShapeOps::GetBorderEffect(Dict()); }
void CFreeText::SetBorderEffect(int32_t effect) { ShapeOps::SetBorderEffect(Dict(), effect); }
double CFreeText::GetBorderEffectIntensity() { return ShapeOps::GetBorderEffectIntensity(Dict()); }
void CFreeText::SetBorderEffectIntensity(double value) { ShapeOps::SetBorderEffectIntensity(Dict(), value); }

int32_t CFreeText::GetLineEnding() {
  IName* name = Dict()->GetName("LE");
  return name ? LineEndingCode(name->GetValue()) : LineEndingNone;
}

void CFreeText::SetLineEnding(int32_t code) {
  const char* name = LineEndingName(code);
  IName* stored = Dict()->GetName("LE");
  if (stored && stored->GetValue() == std::string_view(name)) return;
  Dict()->Set("LE", Dict()->GetObjectFactory()->CreateName(name, true, false));
}

ISmartPtr<IStr> CFreeText::GetIntent() { return ShapeOps::GetIntent(Dict()); }
void CFreeText::SetIntent(const char16_t* text) { ShapeOps::SetIntent(Dict(), text); }

void CFreeText::RebuildAppearance() {
  IDictionary* ap = GetAppearanceDict(true);
  // A failed build ends here, before the stored AP is replaced.
  if (!ap) ThrowEngineError(ErrorInvalidUse);
  Dict()->Set("AP", ap);
}

bool CFreeText::GetRD(double& left, double& lower, double& right, double& upper) {
  IArray* rd = Dict()->GetArray("RD");
  if (!rd) return false;
  // Stored in the standard order: left, top, right, bottom.
  double* outputs[] = {&left, &upper, &right, &lower};
  // RD [5 10 15 20] gives left 5, upper 10, right 15 and lower 20. Entries that are missing or not
  // numbers keep the caller's value, so callers should start from zeros.
  for (uint32_t i = 0; i < 4 && i < rd->GetCount(); ++i)
    if (INumeric* number = rd->GetNumericAt(i)) *outputs[i] = number->GetReal();
  return true;
}

void CFreeText::SetRD(double left, double lower, double right, double upper) {
  IObjectFactory* factory = Dict()->GetObjectFactory();
  IArray* rd = factory->CreateArray(false);
  for (double v : {left, upper, right, lower}) rd->Add(factory->CreateNumeric(v, true, false));
  Dict()->Set("RD", rd);
}

ISmartPtr<IRefObject> CFreeText::CreateControl() {
  return ISmartPtr<IRefObject>::Adopt(static_cast<Controls::IControl*>(new Controls::CControlFreeText(this)));
}

// Only presence is tested; the entry may still turn out to be unreadable or empty, which
// GetAppearanceDict deals with.
bool CFreeText::HasRichText() { return Dict()->Get("RC") != nullptr; }

void CFreeText::SetRect(const tq_rect& target) {
  tq_rect rect = target;
  rect.Normalize();
  if (!(rect.width > kMinSize && rect.height > kMinSize)) ThrowEngineError(ErrorInvalidParam);
  tq_rect current;
  if (GetRect(current)) {
    current.Normalize();
    if (current.width > kMinSize && current.height > kMinSize) {
      // Maps the old rectangle onto the new one: to the origin, scaled, then to the target. Going
      // from 100, 100, 200, 100 to 0, 0, 400, 100, a callout point at (150, 120) becomes (50, 20)
      // and then (100, 20).
      tq_matrix matrix = tq_matrix::MakeTranslate(-current.x, -current.y);
      matrix.Scale(rect.width / current.width, rect.height / current.height, true);
      matrix.Translate(rect.x, rect.y, true);
      Transform(matrix);
      return;
    }
  }
  CAnnot::SetRect(rect);
  // With no usable old rectangle there is nothing to scale from, so the callout and insets are
  // dropped and the text fills the new Rect.
  Dict()->Remove("CL");
  Dict()->Remove("RD");
}

void CFreeText::Transform(const tq_matrix& matrix) {
  tq_rect rect, text;
  if (!GetRect(rect)) ThrowEngineError(ErrorInvalidUse);
  rect.Normalize();
  // The text rectangle and callout are read before anything is written, because the insets lose
  // their meaning once Rect changes.
  GetTextRect(text);
  const tq_rect movedText = Bounds(text, matrix);
  tq_point points[3];
  const uint32_t n = CalloutPoints(points);
  // Fewer than two readable points make no line, so only the rectangles are moved.
  if (n < 2) {
    CAnnot::SetRect(Bounds(rect, matrix));
    SetTextRect(movedText);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) matrix.TransformPoint(points[i]);
  const tq_point& end = points[n - 1];
  // Without a knee the end stands in for it, and SetCallout drops the duplicate.
  const tq_point& knee = n == 3 ? points[1] : end;
  SetCallout(Bounds(rect, matrix), movedText, end, knee, points[0]);
}

IDictionary* CFreeText::GetAppearanceDict(bool regenerate) {
  if (!regenerate) return CAnnot::GetAppearanceDict(false);
  // The rich text is drawn when there is one; rich contents that cannot be read (damaged, or too
  // large) leave the plain text beside them to be drawn as plain text.
  if (HasRichText()) {
    ISmartPtr<XHTML::CXHTMLText> rich;
    try {
      rich = GetRichText()->CreateRichTextDocument();
    } catch (const IException& e) {
      // Only damaged or oversized contents fall back to plain text; other errors go on to the
      // caller. `rich` is still null after the catch, so the block below is skipped.
      if (e.GetCode() != ErrorInvalidFormat) throw;
      LogUnreadableRichText();
    }
    // Rich contents that load but hold no text also fall through to the plain text.
    if (rich && rich->GetLength() > 0) {
      if (!Build(rich.Get(), nullptr, false)) return nullptr;
      return AppearanceCache();
    }
  }
  ISmartPtr<IStr> contents = GetContents();
  const WString plain = contents ? GetRefStringText(contents.Get()) : WString();
  // Empty contents are passed as null, so the box and callout are still drawn, just without text.
  if (!Build(nullptr, plain.empty() ? nullptr : &plain, false)) return nullptr;
  return AppearanceCache();
}

// No plain text is passed on, so a null `richText` gives the box and callout alone.
IStreamObject* CFreeText::BuildAppearance(IRefObject* richText, bool storeAP) {
  return Build(richText, nullptr, storeAP);
}

IStreamObject* CFreeText::Build(IRefObject* richText, const WString* plainText, bool storeAP) {
  tq_rect text, rect;
  if (!GetTextRect(text) || !GetRect(rect)) return nullptr;
  rect.Normalize();
  tq_rect bbox = rect;
  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, Dict()->GetDOM());
  AppearanceSave(builder);
  const int32_t rotate = GetRotate();
  tq_matrix turn;
  if (rotate != 0) {
    const double cx = text.x + text.width / 2, cy = text.y + text.height / 2;
    turn = tq_matrix::MakeTranslate(-cx, -cy);
    turn.Rotate(rotate, true);
    turn.Translate(cx, cy, true);
    // The box is laid out in a frame that `turn` later rotates back into place. For a text
    // rectangle 0, 0, 100, 20 and a quarter turn about (50, 10), the frame's rectangle is 40, -40,
    // 20, 100, which lands on the original area once turned.
    text = Bounds(text, turn);
  }
  // Negative widths become 0, and so does NaN, because std::max returns its first argument when
  // the comparison is false.
  const double w = std::max(0.0, GetBorderWidth());
  // From here on `text` is the centre line of the border, half a width in, so the stroke stays
  // within the text rectangle.
  text = tq_rect(text.x + w / 2, text.y + w / 2, text.width - w, text.height - w);
  AString fontName;
  double fontSize = 0;
  ColorRecord textColour{};
  textColour.tag = ColorTagN;
  ParseDefaultAppearance(Dict(), fontName, fontSize, textColour, false);
  AppearanceSetOpacity(builder, GetOpacity(), 3);
  const ColorRecord* fill = GetColor();
  const bool filled = fill && fill->tag != ColorTagNone;
  if (filled) {
    ColorRecord components{};
    ColorToComponentsFloat(components, fill);
    AppearanceSetFillColor(builder, components);
  }
  if (w != 0) {
    ColorRecord stroke{};
    // The border, callout line and line ending take the text colour of the default appearance; the
    // annotation's own colour is the fill.
    ColorToComponentsFloat(stroke, &textColour);
    AppearanceSetStrokeColor(builder, stroke);
    AppearanceSetLineWidth(builder, w);
    if (GetBorderStyle() == BorderDashed) AppearanceSetDash(builder, m_design->GetDashPattern(), 0);
    // The callout belongs to the border: a width of 0 leaves it out. It is drawn before the
    // rotation is applied because its points are not turned with the text.
    tq_point points[3];
    const uint32_t n = CalloutPoints(points);
    if (n >= 2) {
      AppearanceMoveTo(builder, points[n - 1].x, points[n - 1].y);
      if (n == 3) AppearanceLineTo(builder, points[1].x, points[1].y);
      AppearanceLineTo(builder, points[0].x, points[0].y);
      AppearancePaint(builder, PaintStroke);
      tq_vector<tq_point> bounds;
      // The direction runs from the neighbouring point, knee or end, towards the start. With the
      // start at (0, 0) and the knee at (10, 0) the angle is 180, so the ending points away from
      // the line.
      const double angle = std::atan2(points[0].y - points[1].y, points[0].x - points[1].x) * 180 / M_PI;
      const bool closed = DrawLineEnding(builder, points[0], GetLineEnding(), bounds, angle, w);
      if (GetLineEnding() != LineEndingNone)
        AppearancePaint(builder, closed && filled ? PaintFillStroke : PaintStroke);
    }
  }
  // Stays in force until the restore, so both the box and the text below are turned.
  if (rotate != 0) AppearanceConcat(builder, turn);
  // Without a fill or a border there is nothing to draw around the text.
  if (filled || w != 0) {
    if (GetBorderEffect() == BorderEffectCloudy) {
      const double r = w / 2 + 3.75 * GetBorderEffectIntensity();
      const tq_vector<tq_point> outline = {{text.x, text.y + text.height},
                                           {text.x + text.width, text.y + text.height},
                                           {text.x + text.width, text.y},
                                           {text.x, text.y},
                                           {text.x, text.y + text.height}};
      // The cloud's arcs reach beyond the outline, so the form's box grows by r on each side to
      // keep them from being clipped. A width of 2 and an intensity of 1 give r = 1 + 3.75 = 4.75.
      if (std::isfinite(r) && r > 0)
        bbox = tq_rect(bbox.x - r, bbox.y - r, bbox.width + 2 * r, bbox.height + 2 * r);
      AppearanceCloud(builder, outline, r);
    } else {
      AppearanceRect(builder, text);
    }
    // The condition above rules out having neither fill nor border, so these three cases are
    // complete.
    AppearancePaint(builder, !filled ? PaintStroke : w == 0 ? PaintFill : PaintFillStroke);
  }
  if (richText || plainText) {
    AppearanceClipRect(builder, text);
    // The inset counts from the border's centre line. For a text rectangle 100 wide at x = 0 and a
    // border of 2, the line is centred at 1 and covers 0 to 2, and the text starts at 3 with a
    // width of 94.
    text = tq_rect(text.x + w, text.y + w, text.width - 2 * w, text.height - 2 * w);
    if (richText) {
      AppearanceDrawRichText(builder, richText, text, true, false, false);
    } else {
      ColorRecord colour{};
      ColorToComponentsFloat(colour, &textColour);
      const uint32_t quadding = GetQuadding();
      // A quadding above 2 is drawn as 0. The comparison comes before the cast, so large unsigned
      // values cannot turn negative.
      AppearanceDrawTextBlock(builder, plainText->c_str(), text, fontSize, fontName, colour,
                              quadding <= 2 ? static_cast<int32_t>(quadding) : 0, true, 0);
    }
  }
  AppearanceRestore(builder);
  IStreamObject* form = AppearanceBuilderFinish(builder, bbox, nullptr);
  if (!form) return nullptr;
  // The new form always goes to the cache dictionary, and the annotation's own AP changes only
  // when `storeAP` asks for it.
  IDictionary* ap = AnnotOps::StoreNormalAppearance(Dict(), AppearanceCache(), form);
  if (storeAP) Dict()->Set("AP", ap);
  return form;
}

}  // namespace PDF
}  // namespace TQ
