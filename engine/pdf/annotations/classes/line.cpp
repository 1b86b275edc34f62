/*
 * Keeps a line annotation's end points, leaders, caption and endings in its dictionary and draws
 * them into an appearance stream. The end points are the four numbers of "L"; the getters raise an
 * error when theirs are missing, while the setters create or complete the array. Build draws in a
 * frame where the line starts at the origin and runs along the x axis, gathers the points that
 * matter for the extent, and maps them to the page for the box. The setters here do not redraw;
 * RebuildAppearance stores the stream and fits the rectangle.
 */
#include "engine/pdf/annotations/classes/line.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/annotations/classes/shape_drawing.h"
#include "engine/pdf/annotations/classes/shape_properties.h"
#include "engine/pdf/document/measure/measure.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

using ShapeDrawing::NumberAt;

// Reads the pair at `first` and `first` + 1; if either cannot be read as a number it raises
// ErrorInvalidFormat and gives no half-read point.
tq_point PointOf(IArray* l, uint32_t first) {
  double x = 0, y = 0;
  if (!NumberAt(l, first, x) || !NumberAt(l, first + 1, y)) ThrowEngineError(ErrorInvalidFormat);
  return {x, y};
}

// For the setters only: a missing "L" is created empty and stored, so the caller must fill it.
IArray* LineArray(IDictionary* annot) {
  IArray* l = annot->GetArray("L");
  if (!l) {
    l = annot->GetObjectFactory()->CreateArray(false);
    annot->Set("L", l);
  }
  return l;
}

INumeric* Num(IDictionary* annot, double value) {
  return annot->GetObjectFactory()->CreateNumeric(value, true, false);
}

// The endings that enclose an area. Build fills just these with the interior colour; the others
// are only stroked.
bool ClosedEnding(int32_t code) {
  return code == LineEndingSquare || code == LineEndingCircle || code == LineEndingDiamond ||
         code == LineEndingClosedArrow || code == LineEndingRClosedArrow;
}

// Whether the caption's text would come from a rectilinear measure of the line.
bool MeasuresLength(IDictionary* annot) {
  IDictionary* measure = annot->GetDictionary("Measure");
  if (!measure) return false;
  // A measure without a subtype counts as rectilinear, which is the PDF default.
  IName* subtype = measure->GetName("Subtype");
  return !subtype || subtype->GetValue() == "RL";
}

}  // namespace

void CLine::ConvertToPDFA(CConvert2PDFAContext* context) {
  CAnnot<ILine>::ConvertToPDFA(context);
  ShapeOps::ConvertInteriorColorToPDFA(Dict(), context);
}

void CLine::Transform(const tq_matrix& matrix) {
  CAnnot<ILine>::Transform(matrix);
  IArray* l = Dict()->GetArray("L");
  if (!l || l->GetCount() < 4) return;
  // Both ends are read before either is written, so an unreadable number raises the error with "L"
  // still unchanged.
  tq_point ends[2] = {PointOf(l, 0), PointOf(l, 2)};
  matrix.TransformPoints(ends, 2);
  for (uint32_t i = 0; i < 2; ++i) {
    l->SetAt(2 * i, Num(Dict(), ends[i].x));
    l->SetAt(2 * i + 1, Num(Dict(), ends[i].y));
  }
}

tq_point CLine::GetStartPoint() {
  IArray* l = Dict()->GetArray("L");
  if (!l) ThrowEngineError(ErrorInvalidFormat);
  return PointOf(l, 0);
}

void CLine::SetStartPoint(const tq_point& point) {
  IArray* l = LineArray(Dict());
  if (l->GetCount() >= 2) {
    l->SetAt(0, Num(Dict(), point.x));
    l->SetAt(1, Num(Dict(), point.y));
    return;
  }
  // With fewer than two numbers there is no end point to preserve. The array then holds the start
  // alone, and Build returns null until SetEndPoint adds the rest.
  l->Clear();
  l->Add(Num(Dict(), point.x));
  l->Add(Num(Dict(), point.y));
}

int32_t CLine::GetStartEnding() { return GetLineEnding(Dict(), 0); }
void CLine::SetStartEnding(int32_t code) { SetLineEnding(Dict(), 0, code); }

tq_point CLine::GetEndPoint() {
  IArray* l = Dict()->GetArray("L");
  if (!l || l->GetCount() < 4) ThrowEngineError(ErrorInvalidFormat);
  return PointOf(l, 2);
}

// Leaves at least four numbers in "L" whatever it held before, and keeps an existing start point.
void CLine::SetEndPoint(const tq_point& point) {
  IArray* l = LineArray(Dict());
  switch (l->GetCount()) {
    case 0:
    case 1:
      // There is no start point to keep, so the line begins with zero length: the point (5, 7)
      // gives [5 7 5 7].
      l->Clear();
      for (int i = 0; i < 2; ++i) {
        l->Add(Num(Dict(), point.x));
        l->Add(Num(Dict(), point.y));
      }
      break;
    case 2:
      l->Add(Num(Dict(), point.x));
      l->Add(Num(Dict(), point.y));
      break;
    case 3:
      // The third number is a lone x without its y: it is replaced, and the y is appended.
      l->SetAt(2, Num(Dict(), point.x));
      l->Add(Num(Dict(), point.y));
      break;
    default:
      l->SetAt(2, Num(Dict(), point.x));
      l->SetAt(3, Num(Dict(), point.y));
      break;
  }
}

int32_t CLine::GetEndEnding() { return GetLineEnding(Dict(), 1); }
void CLine::SetEndEnding(int32_t code) { SetLineEnding(Dict(), 1, code); }

double CLine::GetBorderWidth() { return CAnnotDesign(Dict()).GetBorderWidth(); }
void CLine::SetBorderWidth(double width) { CAnnotDesign(Dict()).SetBorderWidth(width); }
int32_t CLine::GetBorderStyle() { return CAnnotDesign(Dict()).GetBorderStyle(); }
void CLine::SetBorderStyle(int32_t style) { CAnnotDesign(Dict()).SetBorderStyle(style); }

const ColorRecord* CLine::GetInteriorColor() {
  // The pointer refers to a member that the next call overwrites, so a caller that wants to keep
  // the colour must copy it.
  return ShapeOps::ReadInteriorColor(Dict(), m_interior) ? &m_interior : nullptr;
}

void CLine::SetInteriorColor(const ColorRecord& colour) { ShapeOps::SetInteriorColor(Dict(), colour); }

double CLine::Number(const char* key) {
  INumeric* value = Dict()->GetNumeric(key);
  // A missing entry reads as 0, which is the PDF default of the three leader entries read through
  // here.
  return value ? value->GetReal() : 0;
}

void CLine::SetNumber(const char* key, double value) {
  // PDF has no notation for infinity or NaN, so such a value must not reach the dictionary.
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  Dict()->Set(key, Num(Dict(), value));
}

double CLine::GetLeaderLength() { return Number("LL"); }
void CLine::SetLeaderLength(double value) {
  // An unchanged value is not written, so setting 0 on a line without "LL" adds no entry. NaN
  // differs from everything and so still reaches the check in SetNumber.
  if (value != GetLeaderLength()) SetNumber("LL", value);
}
double CLine::GetLeaderExtension() { return Number("LLE"); }
void CLine::SetLeaderExtension(double value) {
  if (value != GetLeaderExtension()) SetNumber("LLE", value);
}
double CLine::GetLeaderOffset() { return std::fabs(Number("LLO")); }
void CLine::SetLeaderOffset(double value) {
  // The offset is handled as a magnitude. The second test catches a stored -5 when 5 is set: the
  // getter already returns 5, but the entry is still rewritten as positive.
  if (std::fabs(value) != GetLeaderOffset() || Number("LLO") < 0) SetNumber("LLO", std::fabs(value));
}

int32_t CLine::GetCaption() {
  IBoolean* cap = Dict()->GetBoolean("Cap");
  if (!cap || !cap->GetValue()) return LineCaptionNone;
  IName* position = Dict()->GetName("CP");
  // Any position other than "Top", or none at all, means inline.
  return position && position->GetValue() == "Top" ? LineCaptionTop : LineCaptionInline;
}

void CLine::SetCaption(int32_t mode) {
  const int32_t current = GetCaption();
  if (mode == current) return;
  IObjectFactory* factory = Dict()->GetObjectFactory();
  if (mode == LineCaptionNone) {
    // Only the switch is turned off; "CP" keeps its value, though GetCaption no longer looks at
    // it.
    Dict()->Set("Cap", factory->CreateBoolean(false, true, false));
    return;
  }
  if (current == LineCaptionNone) Dict()->Set("Cap", factory->CreateBoolean(true, true, false));
  Dict()->Set("CP", factory->CreateName(mode == LineCaptionTop ? "Top" : "Inline", true, false));
}

tq_point CLine::GetCaptionOffset() {
  IArray* co = Dict()->GetArray("CO");
  // Starts at 0, 0 so that a coordinate that cannot be read means no shift.
  tq_point offset{0, 0};
  NumberAt(co, 0, offset.x);
  NumberAt(co, 1, offset.y);
  return offset;
}

void CLine::SetCaptionOffset(const tq_point& offset) {
  IArray* co = Dict()->GetArray("CO");
  if (!co) {
    co = Dict()->GetObjectFactory()->CreateArray(false);
    Dict()->Set("CO", co);
  }
  co->Clear();
  co->Add(Num(Dict(), offset.x));
  co->Add(Num(Dict(), offset.y));
}

ISmartPtr<IStr> CLine::GetIntent() { return ShapeOps::GetIntent(Dict()); }
void CLine::SetIntent(const char16_t* text) { ShapeOps::SetIntent(Dict(), text); }

ISmartPtr<IMeasure> CLine::GetMeasure(bool create, int32_t kind) {
  return ShapeOps::GetMeasure(Dict(), this, create, kind);
}

void CLine::RebuildAppearance() {
  tq_rect bbox;
  IStreamObject* normal = Build(bbox);
  // Raised before the rectangle or "AP" is touched, so a line that cannot be drawn keeps its old
  // appearance.
  if (!normal) ThrowEngineError(ErrorInvalidUse);
  SetRect(bbox);
  IDictionary* ap = AnnotOps::StoreNormalAppearance(Dict(), AppearanceCache(), normal);
  if (Dict()->GetDictionary("AP") != ap) Dict()->Set("AP", ap);
}

IStreamObject* CLine::BuildAppearance() {
  tq_rect bbox;
  return Build(bbox);
}

IStreamObject* CLine::Build(tq_rect& bbox) {
  IDictionary* annot = Dict();
  IArray* l = annot->GetArray("L");
  double sx, sy, ex, ey;
  // A line without both of its points has nothing to draw.
  if (!NumberAt(l, 0, sx) || !NumberAt(l, 1, sy) || !NumberAt(l, 2, ex) || !NumberAt(l, 3, ey))
    return nullptr;
  const double angle = ShapeDrawing::Direction(ex - sx, ey - sy);
  const double length = std::hypot(ex - sx, ey - sy);
  // Turn about the origin first, then move to the start point. For L = [10 20 10 50] the length is
  // 30 and the turn a quarter circle, so the local end (30, 0) lands on (10, 50).
  tq_matrix place;
  place.Rotate(angle, true);
  place.Translate(sx, sy, true);
  const double w = GetBorderWidth();

  AppearanceBuilder builder;
  AppearanceBuilderInit(builder, annot->GetDOM());
  AppearanceSetOpacity(builder, GetOpacity(), 3);
  const bool hasStroke = ShapeDrawing::SetUpStroke(builder, annot, GetColor(), w);
  AppearanceSave(builder);
  AppearanceConcat(builder, place);

  tq_vector<tq_point> kept;
  tq_point start{0, 0}, end{length, 0};
  IName* intent = annot->GetName("IT");
  // Tells a dimension line by the fifth letter of its intent: "LineDimension" has a D there,
  // "LineArrow" an A. The size test keeps index 4 within the name.
  const bool dimension = intent && intent->GetValue().size() > 4 && intent->GetValue()[4] == 'D';
  if (dimension) {
    const double ll = GetLeaderLength();
    double llo = GetLeaderOffset(), lle = GetLeaderExtension();
    // A negative leader length puts the line on the other side, so offset and extension change
    // sign with it. Lengths 20, offset 5 and extension 3 give a line at 25 with leaders from 28 to
    // 5; with -20 it is at -25 with leaders from -28 to -5.
    if (ll < 0) {
      llo = -llo;
      lle = -lle;
    }
    const double h = ll + llo;
    start.y = end.y = h;
    const tq_point leaders[] = {{0, h + lle}, {0, llo}, {length, h + lle}, {length, llo}};
    if (hasStroke) {
      for (int i = 0; i < 4; i += 2) {
        AppearanceMoveTo(builder, leaders[i].x, leaders[i].y);
        AppearanceLineTo(builder, leaders[i + 1].x, leaders[i + 1].y);
      }
    }
    kept.insert(kept.end(), std::begin(leaders), std::end(leaders));
  }
  kept.push_back(start);
  kept.push_back(end);

  // Stays empty unless text is drawn; the gap in the line and the corners added to the box both
  // depend on its size.
  tq_rect caption(0, 0, 0, 0);
  const int32_t captionMode = GetCaption();
  if (captionMode != LineCaptionNone) {
    ISmartPtr<IStr> contents = GetContents();
    WString text = contents ? GetRefStringText(contents.Get()) : WString();
    // Without contents a rectilinear measure captions the line with its length.
    if (text.empty() && MeasuresLength(annot)) {
      ISmartPtr<IMeasure> measure = GetMeasure(false, MeasureKindFromSubtype);
      std::unique_ptr<IMeasureProvider> provider = measure ? measure->CreateProvider() : nullptr;
      if (provider) {
        // The measure gets the page coordinates from "L", not the local ones, so raising a
        // dimension line on its leaders does not alter the value.
        provider->InsertPoint(0, tq_point(sx, sy));
        provider->InsertPoint(1, tq_point(ex, ey));
        if (provider->CanFormat(MeasureValueDistance)) {
          double value = provider->GetValue(MeasureValueDistance);
          ISmartPtr<IStr> formatted = provider->Format(MeasureValueDistance, value);
          if (formatted) text = GetRefStringText(formatted.Get());
        }
      }
    }
    if (!text.empty()) {
      const tq_point offset = GetCaptionOffset();
      ColorRecord black{};
      black.tag = ColorTagN;
      black.count = 1;
      black.SetFloat(0, 0);
      // Saved and restored around the text so that its settings do not carry over to the line and
      // its endings.
      AppearanceSave(builder);
      caption = AppearanceDrawTextBlock(builder, text.c_str(),
                                        tq_rect(start.x + offset.x, start.y + offset.y, length, 0), 9, "Helv",
                                        black, 1, false, captionMode);
      AppearanceRestore(builder);
    }
  }

  if (hasStroke) {
    AppearanceMoveTo(builder, start.x, start.y);
    // An inline caption splits the line in two: with length 100 and a caption from 40 to 60, the
    // parts run from 0 to 40 and from 60 to 100.
    if (captionMode == LineCaptionInline && caption.width > 0) {
      AppearanceLineTo(builder, caption.x, start.y);
      AppearanceMoveTo(builder, caption.x + caption.width, end.y);
    }
    AppearanceLineTo(builder, end.x, end.y);
    AppearancePaint(builder, PaintStroke);
  }

  const int32_t endings[2] = {GetStartEnding(), GetEndEnding()};
  if (endings[0] != LineEndingNone || endings[1] != LineEndingNone) {
    ColorRecord fill{};
    const bool hasFill = ShapeDrawing::BuilderColour(GetInteriorColor(), fill);
    if (hasFill) AppearanceSetFillColor(builder, fill);
    for (int i = 0; i < 2; ++i) {
      const bool filled = hasFill && ClosedEnding(endings[i]);
      // Without a stroke only a closed ending with a fill has anything to show; the rest are
      // skipped before a path is begun.
      if (endings[i] == LineEndingNone || (!hasStroke && !filled)) continue;
      // The start ending is turned by 180 so that both endings point outwards, away from the line.
      DrawLineEnding(builder, i == 0 ? start : end, endings[i], kept, i == 0 ? 180 : 0, w);
      AppearancePaint(builder, filled ? (hasStroke ? PaintFillStroke : PaintFill) : PaintStroke);
    }
  }
  AppearanceRestore(builder);

  // Up to here the points are in the local frame, but the box is needed in page coordinates. The
  // caption's corners are transformed separately and appended afterwards, so nothing is moved
  // twice.
  place.TransformPoints(kept.data(), static_cast<uint32_t>(kept.size()));
  if (caption.width != 0 && caption.height != 0) {
    // All four corners are needed, because on a slanted line any of them can be the outermost.
    tq_point corners[] = {{caption.x, caption.y},
                          {caption.x + caption.width, caption.y},
                          {caption.x, caption.y + caption.height},
                          {caption.x + caption.width, caption.y + caption.height}};
    place.TransformPoints(corners, 4);
    kept.insert(kept.end(), std::begin(corners), std::end(corners));
  }
  if (!ShapeDrawing::Bounds(kept, std::max(w, 0.0) / 2, bbox)) return nullptr;
  bbox = ShapeDrawing::ClampToFloat(bbox);
  return AppearanceBuilderFinish(builder, bbox, nullptr);
}

}  // namespace PDF
}  // namespace TQ
