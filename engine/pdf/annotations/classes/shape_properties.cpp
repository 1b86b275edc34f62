/*
 * Translates between an annotation's dictionary entries and the codes, colours, text and measure
 * objects that the annotation classes work with. No state is held here: a getter reads the
 * dictionary afresh, and a missing or unrecognised entry usually becomes a default instead of an
 * error. Setters create the missing array or dictionary on the way. The intensity calls depend on
 * the border effect and throw unless it is already cloudy. Line endings pass from stored name to
 * code through LineEndingCode and from code to path through DrawLineEnding, which leaves painting
 * to its caller.
 */
#include "engine/pdf/annotations/classes/shape_properties.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/measure/measure.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// Indexed by the LineEnding value, so the order here must follow the enum: LineEndingButt is 6 and
// entry 6 is "Butt". The upper limit 9 in LineEndingName has to grow with the table.
constexpr const char* kEndingNames[] = {"None",        "Square", "Circle",     "Diamond",      "OpenArrow",
                                        "ClosedArrow", "Butt",   "ROpenArrow", "RClosedArrow", "Slash"};

IName* Name(IDictionary* d, const char* value) {
  return d->GetObjectFactory()->CreateName(value, true, false);
}

// A point of the ending's local frame (origin at the end point, x along the angle) on the page.
tq_point Place(const tq_point& point, double angle, double x, double y) {
  // The local point is turned about the local origin and then moved, so local (0, 0) lands on
  // `point` whatever the angle. With angle 0 and the end at (100, 50), local (3, 0) becomes (103,
  // 50).
  tq_matrix m;
  m.Rotate(angle, true);
  m.Translate(point.x, point.y, true);
  tq_point p{x, y};
  m.TransformPoint(p);
  return p;
}

}  // namespace

const char* LineEndingName(int32_t code) {
  return code >= 1 && code <= 9 ? kEndingNames[code] : kEndingNames[0];
}

// Matching is case-sensitive and looks at two letters at most. B, D and O decide alone; C, R and S
// each begin two names and need the second letter, so a lone "C" reads as none. An unexpected
// second letter takes the latter choice: "Ci..." is a circle, while any other "C" name is a closed
// arrow.
int32_t LineEndingCode(std::string_view name) {
  if (name.empty()) return LineEndingNone;
  const char second = name.size() > 1 ? name[1] : 0;
  switch (name[0]) {
    case 'B':
      return LineEndingButt;
    case 'C':
      if (!second) return LineEndingNone;
      return second == 'i' ? LineEndingCircle : LineEndingClosedArrow;
    case 'D':
      return LineEndingDiamond;
    case 'O':
      return LineEndingOpenArrow;
    case 'R':
      if (!second) return LineEndingNone;
      return second == 'O' ? LineEndingROpenArrow : LineEndingRClosedArrow;
    case 'S':
      if (!second) return LineEndingNone;
      return second == 'q' ? LineEndingSquare : LineEndingSlash;
    default:
      return LineEndingNone;
  }
}

// A missing LE, an array too short for `index` and an entry that is no name all read as
// LineEndingNone, so callers need no check of their own.
int32_t GetLineEnding(IDictionary* annot, uint32_t index) {
  IArray* le = annot->GetArray("LE");
  if (!le || le->GetCount() <= index) return LineEndingNone;
  IName* name = le->GetNameAt(index);
  return name ? LineEndingCode(std::string_view(name->GetValue().data(), name->GetValue().size()))
              : LineEndingNone;
}

void SetLineEnding(IDictionary* annot, uint32_t index, int32_t code) {
  IObjectFactory* factory = annot->GetObjectFactory();
  IArray* le = annot->GetArray("LE");
  if (!le) {
    le = factory->CreateArray(false);
    annot->Set("LE", le);
  }
  const char* name = LineEndingName(code);
  if (index < le->GetCount()) {
    le->SetAt(index, Name(annot, name));
    return;
  }
  // The extra insert fills entry 0. Without it the name meant for the end would be the first entry
  // and be read back as the start ending.
  if (le->GetCount() == 0 && index == 1) le->Insert(Name(annot, name), 0xFFFFFFFFu);
  le->Insert(Name(annot, name), 0xFFFFFFFFu);
}

// Sizes scale with the line width. Corners are added to `bounds` without clearing it, so both ends
// of a line can collect into one list; they are path points and leave out the thickness of the
// stroke.
bool DrawLineEnding(AppearanceBuilder& builder, const tq_point& point, int32_t code,
                    tq_vector<tq_point>& bounds, double angle, double width) {
  const double w = width, b = 3 * w;
  const double x = point.x, y = point.y;
  switch (code) {
    case LineEndingSquare:
    case LineEndingCircle: {
      // The end point is the centre and the side is six line widths: width 2 at (100, 50) gives a
      // square from (94, 44) to (106, 56). The circle is drawn in the same square and reports the
      // square's corners as its bounds.
      const tq_rect square(x - b, y - b, 2 * b, 2 * b);
      if (code == LineEndingSquare)
        AppearanceRect(builder, square);
      else
        AppearanceCircle(builder, square);
      bounds.push_back({x - b, y - b});
      bounds.push_back({x + b, y - b});
      bounds.push_back({x + b, y + b});
      bounds.push_back({x - b, y + b});
      return true;
    }
    case LineEndingDiamond: {
      const tq_point corners[] = {{x - b, y}, {x, y + b}, {x + b, y}, {x, y - b}};
      AppearanceMoveTo(builder, corners[0].x, corners[0].y);
      for (int i = 1; i < 4; ++i) AppearanceLineTo(builder, corners[i].x, corners[i].y);
      AppearanceClosePath(builder);
      for (const tq_point& c : corners) bounds.push_back(c);
      return true;
    }
    case LineEndingOpenArrow:
    case LineEndingClosedArrow:
    case LineEndingROpenArrow:
    case LineEndingRClosedArrow: {
      // The sign mirrors the arrow along its axis for the two R kinds. With width 1 and angle 0
      // the plain arrow has its wings 8.8 behind the end point and its tip 1 beyond it; the
      // reversed one has wings at +8.8 and its tip at -1.
      const double c = code == LineEndingOpenArrow || code == LineEndingClosedArrow ? 1 : -1;
      const tq_point wing1 = Place(point, angle, -8.8 * c * w, 4.5 * w);
      const tq_point tip = Place(point, angle, c * w, 0);
      const tq_point wing2 = Place(point, angle, -8.8 * c * w, -4.5 * w);
      AppearanceMoveTo(builder, wing1.x, wing1.y);
      AppearanceLineTo(builder, tip.x, tip.y);
      AppearanceLineTo(builder, wing2.x, wing2.y);
      bounds.push_back(wing1);
      bounds.push_back(tip);
      bounds.push_back(wing2);
      const bool closed = code == LineEndingClosedArrow || code == LineEndingRClosedArrow;
      // The bounds need no fourth point, as closing only joins the second wing to the first. The
      // open kinds return false so that the caller does not fill them.
      if (closed) AppearanceClosePath(builder);
      return closed;
    }
    case LineEndingButt:
    case LineEndingSlash: {
      // Both are one stroke centred on the end point along the local y axis, thus across the line.
      // At width 2 the butt is 12 long and the slash 36, with the slash turned a further 30
      // degrees.
      const double half = code == LineEndingButt ? 3 * w : 9 * w;
      const double turn = code == LineEndingButt ? angle : angle - 30;
      const tq_point first = Place(point, turn, 0, half);
      const tq_point second = Place(point, turn, 0, -half);
      AppearanceMoveTo(builder, second.x, second.y);
      AppearanceLineTo(builder, first.x, first.y);
      bounds.push_back(first);
      bounds.push_back(second);
      return false;
    }
    default:
      return false;
  }
}

namespace ShapeOps {

// The first letter of the style decides, so any name starting with "C" counts as cloudy. A missing
// BE, a missing S or an empty name means no effect.
int32_t GetBorderEffect(IDictionary* annot) {
  IDictionary* be = annot->GetDictionary("BE");
  IName* style = be ? be->GetName("S") : nullptr;
  return style && !style->GetValue().empty() && style->GetValue()[0] == 'C' ? BorderEffectCloudy
                                                                            : BorderEffectNone;
}

void SetBorderEffect(IDictionary* annot, int32_t effect) {
  // An unchanged effect writes nothing, so setting none on an annotation without BE does not
  // create the dictionary.
  if (effect == GetBorderEffect(annot)) return;
  IDictionary* be = annot->GetDictionary("BE");
  if (!be) {
    be = annot->GetObjectFactory()->CreateDictionary(nullptr, false);
    annot->Set("BE", be);
  }
  // Only S is replaced; an intensity already stored in BE stays and counts again once the effect
  // is cloudy.
  be->Set("S", Name(annot, effect == BorderEffectCloudy ? "C" : "S"));
}

double GetBorderEffectIntensity(IDictionary* annot) {
  if (GetBorderEffect(annot) != BorderEffectCloudy) ThrowEngineError(ErrorInvalidUse);
  // BE needs no null check: the effect can be cloudy only when that dictionary exists.
  INumeric* intensity = annot->GetDictionary("BE")->GetNumeric("I");
  const double value = intensity ? intensity->GetReal() : 0;
  // NaN needs its own test because it fails both range comparisons and would be returned as it is.
  // Otherwise -1 reads as 0, 1.5 as 1.5 and 7 as 2.
  if (std::isnan(value) || value <= 0) return 0;
  return value >= 2 ? 2 : value;
}

void SetBorderEffectIntensity(IDictionary* annot, double value) {
  if (GetBorderEffect(annot) != BorderEffectCloudy) ThrowEngineError(ErrorInvalidUse);
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  annot->GetDictionary("BE")->Set("I", annot->GetObjectFactory()->CreateNumeric(value, true, false));
}

bool ReadInteriorColor(IDictionary* annot, ColorRecord& colour) {
  colour = ReadColorArray(annot, "IC");
  return colour.tag != ColorTagNone;
}

void SetInteriorColor(IDictionary* annot, const ColorRecord& colour) { WriteColorArray(annot, "IC", colour); }

ISmartPtr<IStr> GetIntent(IDictionary* annot) {
  IName* intent = annot->GetName("IT");
  return intent ? CRefString::CreateFromWide(Utf8ToWide(intent->GetValue())) : nullptr;
}

// Null or empty text is refused, so this call cannot remove an intent. The comparison is made in
// UTF-8, the form the name is stored in, and an equal value leaves the dictionary untouched.
void SetIntent(IDictionary* annot, const char16_t* text) {
  if (!text || !text[0]) ThrowEngineError(ErrorInvalidParam);
  const AString utf8 = WideToUtf8(WString(text));
  IName* stored = annot->GetName("IT");
  if (stored && stored->GetValue() == utf8) return;
  annot->Set("IT",
             annot->GetObjectFactory()->CreateName(std::string_view(utf8.data(), utf8.size()), true, false));
}

ISmartPtr<IMeasure> GetMeasure(IDictionary* annot, IMeasureBBox* owner, bool create, int32_t kind) {
  IDictionary* measure = annot->GetDictionary("Measure");
  // Stays 0 for a measure that already exists; `kind` counts only for one made here and is
  // otherwise ignored.
  int32_t madeKind = 0;
  if (!measure) {
    if (!create) return nullptr;
    // Checked before anything is created, so a refused call leaves the annotation without a
    // half-made Measure.
    if (kind == 0) ThrowEngineError(ErrorInvalidParam);
    IObjectFactory* factory = annot->GetObjectFactory();
    measure = factory->CreateDictionary(nullptr, false);
    annot->Set("Measure", factory->CreateReference(measure));
    madeKind = kind;
  }
  return ISmartPtr<IMeasure>(GetMeasureObject(measure, owner, madeKind));
}

void ConvertInteriorColorToPDFA(IDictionary* annot, CConvert2PDFAContext* context) {
  ColorRecord colour{};
  // Grey, RGB and missing colours return here, with neither a write nor a report.
  if (!ReadInteriorColor(annot, colour) || colour.tag != ColorTagCMYKFloat) return;
  ColorRecord rgb{};
  ColorToRGB(rgb, &colour);
  SetInteriorColor(annot, rgb);
  context->Report(0x2037);
}

}  // namespace ShapeOps

}  // namespace PDF
}  // namespace TQ
