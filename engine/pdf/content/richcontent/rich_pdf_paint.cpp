// Colours, brushes, patterns, shadings and pens of the PDF-to-rich-content conversion.

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/paths/pen.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_vector.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/colour/gradient_stops.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/resources/object_casts.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/rich_pdf_converter.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {
namespace RichConversion {

using namespace ::TQ::Content;
using namespace ::TQ::PDF::Content;

namespace {

// Samples taken of a shading's function where its shape is not known.
constexpr uint32_t kShadingSamples = 20;

// Patterns and shadings come either as plain dictionaries or as streams, so every reader below
// goes through here and then treats both as a dictionary. The result is null for anything else,
// and callers test for that before reading keys.
IDictionary* DictionaryOrStream(IObject* object) {
  if (IDictionary* dictionary = AsDictionary(object)) return dictionary;
  return AsStream(object);
}

// A missing or non-numeric entry gives the fallback, so callers can choose one that matches no
// case: "PatternType" and "ShadingType" use 0, which no branch accepts, while "PaintType" uses 1,
// the coloured pattern.
int32_t IntOf(IDictionary* dictionary, std::string_view key, int32_t fallback) {
  INumeric* number = dictionary->GetNumeric(key);
  return number ? number->GetInt() : fallback;
}

// Zero stands for missing, non-numeric and non-finite alike, so TilingBrush can reject all three
// with its one test for a step above 0.
double NumberOrZero(IDictionary* dictionary, std::string_view key) {
  INumeric* number = dictionary->GetNumeric(key);
  if (!number) return 0;
  const double value = number->GetReal();
  return std::isfinite(value) ? value : 0;
}

double RealAt(IArray* array, uint32_t index, double fallback) {
  INumeric* number = array->GetNumericAt(index);
  if (!number) return fallback;
  const double value = number->GetReal();
  return std::isfinite(value) ? value : fallback;
}

// Leaves `matrix` as the caller set it when it returns false, which BrushForRecord relies on since
// it ignores the result. Entries that are not finite numbers take the identity's value at their
// place: with a name in fourth position, [2 0 0 /X 5 5] reads as 2 0 0 1 5 5. Fewer than six
// entries reject the array as a whole.
bool MatrixOf(IDictionary* dictionary, tq_matrix& matrix) {
  IArray* array = dictionary->GetArray("Matrix");
  if (!array || array->GetCount() < 6) return false;
  tq_matrix m(RealAt(array, 0, 1), RealAt(array, 1, 0), RealAt(array, 2, 0), RealAt(array, 3, 1),
              RealAt(array, 4, 0), RealAt(array, 5, 0));
  if (!IsFinite(m)) return false;
  matrix = m;
  return true;
}

std::string_view TextOf(const COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

ColorRecord FloatColor(uint8_t tag, std::initializer_list<float> values) {
  ColorRecord color{};
  color.tag = tag;
  int i = 0;
  for (float v : values) color.SetFloat(i++, v);
  return color;
}

// Works for the operand types of SC, SCN and scn alike. `pattern` is set to point into `op`, so it
// must not be used after the operator is gone, and it is null when no name was given.
template <class O>
void ReadComponents(const O& op, ColorRecord& color, const COperandText*& pattern,
                    ICSTransformer* transformer) {
  color = ColorRecord{};
  color.tag = ColorTagN;
  int32_t count = std::clamp(op.count, 0, static_cast<int32_t>(ColorRecord::kMaxComponents));
  for (int32_t i = 0; i < count; ++i) color.SetFloat(i, op.GetComponent(i));
  // Missing operands count as 0, so that a space converts exactly its own number of components.
  if (transformer && transformer->GetFamily() != FamilyPattern && count > 0) {
    // With the single operand 0.5 in a space of three components, `count` is 1 and `own` is 3:
    // places 1 and 2 become 0 and the count rises to 3. Surplus operands stay, since the larger
    // count wins. A Pattern space is left alone because its operands belong to the tint, and a
    // lone pattern name keeps a count of 0, which tells ColorOperator to leave the colour as it
    // is.
    const auto own = static_cast<int32_t>(
        std::min<uint32_t>(transformer->GetComponentCount(), ColorRecord::kMaxComponents));
    for (int32_t i = count; i < own; ++i) color.SetFloat(i, 0);
    count = std::max(count, own);
  }
  color.count = static_cast<uint8_t>(count);
  pattern = op.pattern.bytes ? &op.pattern : nullptr;
}

// The colour of a space of more than six components, through the transformer's pixel conversion:
// the record keeps the RGB value, which is all that a record of six components can carry.
void SetWideColor(PDFStateRecord& record, const std::vector<float>& values) {
  // Each component is squeezed into one byte for the pixel conversion, with missing and non-finite
  // values as 0: 0.5 becomes 127.5 and rounds to 128. The buffer must have one byte for each
  // component of the transformer, however many operands came, because ConvertBuffer reads a whole
  // pixel.
  const uint32_t count = record.transformer->GetComponentCount();
  std::vector<uint8_t> pixel(count, 0);
  for (uint32_t i = 0; i < count && i < values.size(); ++i)
    pixel[i] = static_cast<uint8_t>(
        std::lround(std::clamp(std::isfinite(values[i]) ? values[i] : 0.0f, 0.0f, 1.0f) * 255));
  uint8_t rgb[3] = {0, 0, 0};
  record.transformer->ConvertBuffer(pixel.data(), rgb, 1, record.intent);
  ColorRecord color{};
  color.tag = ColorTagRGBFloat;
  for (int i = 0; i < 3; ++i) color.SetFloat(i, rgb[i] / 255.0f);
  ColorRecord components{};
  components.tag = ColorTagN;
  components.count = static_cast<uint8_t>(std::min<size_t>(values.size(), ColorRecord::kMaxComponents));
  for (int i = 0; i < components.count; ++i) components.SetFloat(i, values[i]);
  record.components = components;
  record.color = color;
  record.rgb = color;
  // Tells SolidBrush that `color` already holds RGB, so the display colour is worked out from it.
  // `components` keeps just the first operands that fit, too few to describe the colour in its own
  // space, and SolidBrush therefore attaches no original colour for such a space.
  record.converted = true;
  record.pattern = nullptr;
}

}  // namespace

// The brush is not rebuilt here: FillBrush makes it again on the next use, so a run of colour
// operators with no painting between them makes no brushes. The text style goes too, so that none
// made before the change is used for later text.
void CConverter::DropFill() {
  State().fillBrush = nullptr;
  State().textStyle = nullptr;
}

void CConverter::DropStroke() {
  State().strokeBrush = nullptr;
  State().textStyle = nullptr;
}

// The dash style is kept, so PenForState can put the same one into the next pen. When the dash
// itself changes, `dashStyle` has to be cleared as well, as the case for `d` does.
void CConverter::DropPen() {
  State().pen = nullptr;
  State().textStyle = nullptr;
}

// Changes the fill or the stroke record of the current state and then drops what was built from
// it. `ri` and `d` touch more than one record or the pen, so they drop their own caches and return
// before the common ending. Operators not listed return without dropping anything.
void CConverter::ColorOperator(Content::IOperator* op) {
  CRichPDFState& state = State();
  const int32_t id = op->GetType();
  const bool stroke =
      id == OpId_CS || id == OpId_SC || id == OpId_SCN || id == OpId_G || id == OpId_K || id == OpId_RG;
  PDFStateRecord& record = stroke ? state.stroke : state.fill;
  // Shared by the six operators that set a space and a colour at once. Clearing `colorSpace`
  // matters: SolidBrush would otherwise attach the object of the space selected earlier as the
  // original of a plain device colour. The index is 0 for grey, 1 for RGB and 2 for the remaining
  // family, CMYK.
  auto device = [&](int32_t family, const ColorRecord& color) {
    // The resources' default spaces do not change during a conversion: each is asked for once.
    ISmartPtr<ICSTransformer>& space = defaultSpaces[family == FamilyDeviceGray  ? 0
                                                     : family == FamilyDeviceRGB ? 1
                                                                                 : 2];
    if (!space) space = c.resources->GetDefaultColorSpace(family);
    record.transformer = space;
    record.colorSpace = nullptr;
    record.SetColor(color);
  };
  switch (id) {
    case OpId_CS:
    case OpId_cs: {
      const COperandText& name =
          id == OpId_CS ? static_cast<Operator_CS*>(op)->name : static_cast<Operator_cs*>(op)->name;
      const std::string_view text = TextOf(name);
      // The object is kept for names that stand for a resource only. For a name that is itself a
      // family, such as DeviceRGB, there is nothing to refer to, and SolidBrush then writes no
      // original colour.
      record.colorSpace =
          ColorSpaceFamilyFromName(text) == FamilyUnknown ? Resource(ResourceColorSpace, name) : nullptr;
      record.transformer = c.resources->GetColorSpaceByName(text);
      break;
    }
    case OpId_G:
    case OpId_g:
      device(FamilyDeviceGray,
             FloatColor(ColorTagGrayFloat, {id == OpId_G ? static_cast<Operator_G*>(op)->gray
                                                         : static_cast<Operator_g*>(op)->gray}));
      break;
    case OpId_RG:
    case OpId_rg: {
      auto set = [&](const auto* o) {
        device(FamilyDeviceRGB, FloatColor(ColorTagRGBFloat, {o->r, o->g, o->b}));
      };
      if (id == OpId_RG)
        set(static_cast<Operator_RG*>(op));
      else
        set(static_cast<Operator_rg*>(op));
      break;
    }
    case OpId_K:
    case OpId_k: {
      auto set = [&](const auto* o) {
        device(FamilyDeviceCMYK, FloatColor(ColorTagCMYKFloat, {o->c, o->m, o->y, o->k}));
      };
      if (id == OpId_K)
        set(static_cast<Operator_K*>(op));
      else
        set(static_cast<Operator_k*>(op));
      break;
    }
    case OpId_SC:
    case OpId_SCN:
    case OpId_scn: {
      ColorRecord color{};
      const COperandText* pattern = nullptr;
      ICSTransformer* transformer = record.transformer.Get();
      if (id == OpId_SC)
        ReadComponents(*static_cast<Operator_SC*>(op), color, pattern, transformer);
      else if (id == OpId_SCN)
        ReadComponents(*static_cast<Operator_SCN*>(op), color, pattern, transformer);
      else
        ReadComponents(*static_cast<Operator_scn*>(op), color, pattern, transformer);
      auto all = [](const auto& o, std::vector<float>& values) {
        for (int32_t i = 0; i < o.count; ++i) values.push_back(o.GetComponent(i));
      };
      // Collected beside the colour record because the record is cut at its maximum, while the
      // conversion of a wide space needs every operand. The narrower spaces do not use this list.
      std::vector<float> values;
      if (id == OpId_SC)
        all(*static_cast<Operator_SC*>(op), values);
      else if (id == OpId_SCN)
        all(*static_cast<Operator_SCN*>(op), values);
      else
        all(*static_cast<Operator_scn*>(op), values);
      if (transformer &&
          transformer->GetComponentCount() > static_cast<uint32_t>(ColorRecord::kMaxComponents) &&
          transformer->GetOutputKind() == OutputRGB && !values.empty()) {
        // More colorants than a colour record holds: converted from all of them at once.
        SetWideColor(record, values);
      } else if (color.count > 0) {
        record.SetColor(color);
      }
      // A pattern name counts only while the current space is a Pattern space; otherwise it is
      // ignored. The pattern is stored after the colour, so that the operands before the name are
      // already in the record when the tint is made from them.
      if (pattern && transformer && transformer->GetFamily() == FamilyPattern) {
        record.pattern = Resource(ResourcePattern, *pattern);
        IDictionary* dictionary = DictionaryOrStream(record.pattern);
        if (dictionary && IntOf(dictionary, "PaintType", 1) == 2) {
          IBrush*& tint = stroke ? state.strokeTint : state.fillTint;
          // An uncoloured pattern is painted in the colour given with it, so 0.2 0.4 0.6 /P1 scn
          // makes a solid tint of those three values. SolidBrush passes the record's pattern on to
          // the original colour, so it is taken out meanwhile; the tint would otherwise refer to
          // the very pattern it colours. It must be put back, since BrushForRecord chooses the
          // pattern path by it.
          IObject* kept = record.pattern;
          record.pattern = nullptr;
          tint = SolidBrush(record);
          record.pattern = kept;
        }
      }
      break;
    }
    case OpId_ri: {
      const std::string_view name = TextOf(static_cast<Operator_ri*>(op)->name);
      // Every name without a case of its own, an empty one included, gets 2, the code for relative
      // colorimetric. The intent goes to both records, since one operator governs filling and
      // stroking, and both brushes are dropped because their colours may have been converted under
      // the former intent.
      const int32_t code = name == "AbsoluteColorimetric" ? 4
                           : name == "Perceptual"         ? 1
                           : name == "Saturation"         ? 3
                                                          : 2;
      state.fill.intent = state.stroke.intent = code;
      DropFill();
      DropStroke();
      return;
    }
    case OpId_d: {
      auto* o = static_cast<Operator_d*>(op);
      // The old pattern is cleared first, so a missing or empty array gives a solid line. Operands
      // that are not numbers are passed over, but one bad length discards those already read: [3 2
      // -1] ends as no dash at all, not as 3 2.
      state.dash.clear();
      if (o->array) {
        for (const COperandValue value : *o->array) {
          if (value.kind != OperandNumber) continue;
          // A negative or non-finite length makes the whole array invalid: the line is solid.
          if (!std::isfinite(value.number) || value.number < 0) {
            state.dash.clear();
            break;
          }
          state.dash.push_back(value.number);
        }
      }
      state.dashPhase = std::isfinite(o->phase) ? o->phase : 0;
      state.dashStyle = nullptr;
      DropPen();
      return;
    }
    default:
      return;
  }
  if (stroke)
    DropStroke();
  else
    DropFill();
}

// Null means that there is no colour to paint with. The brush carries up to three forms of the
// colour: the value itself, an RGB value for display, and the components with their PDF space and
// pattern, from which the colour can be expressed in its own space again.
IBrush* CConverter::SolidBrush(PDFStateRecord& record) {
  if (record.color.tag == ColorTagNone) return nullptr;
  // A colour left in components (set before any colour space) is painted as its RGB value.
  const ColorRecord& color = record.color.tag == ColorTagN ? record.rgb : record.color;
  if (color.tag == ColorTagNone) return nullptr;
  auto* brush = static_cast<ISolidBrush*>(c.target->CreateSolidBrush(color));
  // In these two cases `color` is not a value with a separate RGB partner: it is either the RGB of
  // a wide colour or the record's `rgb` itself, so the display colour is derived from it directly.
  // In the other case the record's own `rgb` is used.
  if (record.converted || record.color.tag == ColorTagN) {
    ColorRecord rgb{};
    ColorToRGB(rgb, &color);
    brush->SetDisplayColor(rgb);
  } else if (record.transformer && record.rgb.tag != ColorTagNone) {
    brush->SetDisplayColor(record.rgb);
  }
  // A colour of more components than the record holds keeps only its RGB equivalent.
  if (record.colorSpace && !(record.transformer && record.transformer->GetComponentCount() >
                                                       static_cast<uint32_t>(ColorRecord::kMaxComponents))) {
    COriginalColor* original = c.target->CreateOriginalColor(record.components, 0, 0);
    original->SetPDFObjects(record.colorSpace, record.pattern);
    brush->SetOriginalColor(original);
  }
  return brush;
}

// BrushForRecord changes only the opacity of the copy, so everything else has to come over with
// the state, including the source, shading and extend bits that TilingBrush and ShadingBrush put
// there. The copy is not entered in the brush cache. A null brush gives null.
IBrush* CConverter::CopyBrush(IBrush* brush) {
  if (!brush) return nullptr;
  IBrush* copy = c.target->CreateBrush(brush->GetKind());
  GetBrushEx(copy)->GetState() = GetBrushEx(brush)->GetState();
  return copy;
}

// Plain colours get a new brush for each call, while patterns go through a cache keyed by the
// pattern object. Cached brushes may already be in use by earlier objects, so they must not be
// altered here.
IBrush* CConverter::BrushForRecord(PDFStateRecord& record, bool stroke) {
  CRichPDFState& state = State();
  if (!record.pattern) {
    IBrush* brush = SolidBrush(record);
    if (brush) brush->SetOpacity(record.alpha);
    return brush;
  }
  IBrush* tint = stroke ? state.strokeTint : state.fillTint;
  auto found = c.brushCache.find(record.pattern);
  if (found != c.brushCache.end()) {
    IBrush* cached = found->second;
    // A tiling brush is bound to the tint it was made with, so the same uncoloured pattern under
    // another tint is built anew and takes over the cache entry. With a cached opacity of 1 and an
    // alpha of 0.5 the tint still matches, and a copy with 0.5 is returned while the cached brush
    // stays at 1.
    const bool otherTint = cached && cached->GetKind() == BrushPattern &&
                           static_cast<IPatternBrushEx*>(cached)->GetPaintBrush() != tint;
    if (!otherTint) {
      // The cached brush keeps the alpha it was made with; another alpha gets a brush of its own.
      if (cached && cached->GetOpacity() != record.alpha) {
        IBrush* copy = CopyBrush(cached);
        copy->SetOpacity(record.alpha);
        return copy;
      }
      return cached;
    }
  }
  IDictionary* pattern = DictionaryOrStream(record.pattern);
  IBrush* brush = nullptr;
  if (pattern) {
    // An exception from a damaged pattern costs this brush alone: it ends as null, the status
    // records the skipped paint, and the conversion goes on.
    try {
      const int32_t type = IntOf(pattern, "PatternType", 0);
      if (type == 1) {
        brush = TilingBrush(pattern, tint);
      } else if (type == 2) {
        if (IDictionary* shading = DictionaryOrStream(pattern->GetResolved("Shading")))
          brush = ShadingBrush(shading, record, pattern);
      }
      if (brush) {
        tq_matrix matrix;
        MatrixOf(pattern, matrix);
        brush->SetMatrix(matrix);
        brush->SetOpacity(record.alpha);
      }
    } catch (const CException&) {
      brush = nullptr;
    }
  }
  if (!brush) c.status |= RichStatusPaintSkipped;
  // Failures are stored too, as null. The next use of the same pattern then finds the entry and
  // returns null at once instead of reading the bad pattern again.
  c.brushCache[record.pattern] = brush;
  return brush;
}

// The brush stays in the graphics state until DropFill clears it, so painting several paths in one
// colour shares one brush. A null result is not remembered here and is asked for again, which is
// cheap for patterns because the brush cache remembers the failure.
IBrush* CConverter::FillBrush() {
  CRichPDFState& state = State();
  if (!state.fillBrush) state.fillBrush = BrushForRecord(state.fill, false);
  return state.fillBrush;
}

IBrush* CConverter::StrokeBrush() {
  CRichPDFState& state = State();
  if (!state.strokeBrush) state.strokeBrush = BrushForRecord(state.stroke, true);
  return state.strokeBrush;
}

// Null, which the caller reports as skipped paint, is returned for a step of zero and for a
// pattern that is no usable form stream. Negative steps are accepted by their size: an XStep of
// -20 tiles like 20.
IBrush* CConverter::TilingBrush(IDictionary* pattern, IBrush* tint) {
  const double xStep = std::fabs(NumberOrZero(pattern, "XStep"));
  const double yStep = std::fabs(NumberOrZero(pattern, "YStep"));
  if (!(xStep > 0) || !(yStep > 0)) return nullptr;
  IStreamObject* stream = AsStream(pattern);
  CXOForm* form = stream ? CXOForm::FromStream(stream) : nullptr;
  if (!form) return nullptr;
  auto* brush = static_cast<IPatternBrushEx*>(c.target->CreateBrush(BrushPattern));
  {
    // A cell that paints with itself, at any depth, is converted once.
    CRichInUseScope scope(pattern);
    if (scope.entered) {
      try {
        auto* content = dynamic_cast<IRichContentEx*>(
            form->GetRichContent(static_cast<int32_t>(c.target->GetFormatFlags())));
        if (content) brush->SetPatternContent(content);
      } catch (const CException&) {
        // The brush keeps its pattern as its source: writers write that again.
      }
    }
  }
  brush->SetStep(tq_point{xStep, yStep});
  GetBrushEx(brush)->GetState().source = pattern;
  // The tint is taken only for an uncoloured pattern and only when it is a solid brush. A coloured
  // cell brings its own colours, and a tint left in the state by an earlier pattern must not reach
  // it.
  if (IntOf(pattern, "PaintType", 1) == 2 && tint && tint->GetKind() == BrushSolid)
    brush->SetPaintBrush(tint);
  return brush;
}

// `source` is the pattern when the shading comes through one and null when ShadingFill paints it
// directly; `shading` is recorded either way. The matrix and opacity are left for the caller, as
// they come from the pattern in one case and from the graphics state in the other.
IBrush* CConverter::ShadingBrush(IDictionary* shading, PDFStateRecord& record, IObject* source) {
  const int32_t type = IntOf(shading, "ShadingType", 0);
  IBrush* brush = nullptr;
  if (type == 2 || type == 3) {
    ISmartPtr<ICSTransformer> transformer;
    // The shading's own space comes first, and the record's current one is the substitute. With
    // neither, the function values cannot be turned into colours and there is no brush.
    if (IObject* space = shading->GetResolved("ColorSpace")) transformer = c.resources->GetColorSpace(space);
    if (!transformer) transformer = record.transformer;
    if (!transformer) return nullptr;
    ShadingStopList list;
    ReadShadingFunctions(list, shading, transformer.Get(), record.intent, kShadingSamples);
    if (list.stops.empty()) return nullptr;
    IArray* coords = shading->GetArray("Coords");
    // An axial shading needs two points, x0 y0 x1 y1, and a radial one two circles, x0 y0 r0 x1 y1
    // r1. A shorter array is refused here, before a brush is made; a single bad entry in a long
    // enough array reads as 0.
    if (!coords || coords->GetCount() < (type == 2 ? 4u : 6u)) return nullptr;
    IColorStops* stops = c.target->CreateColorStops();
    for (const GradientStop& stop : list.stops) {
      if (!std::isfinite(stop.position)) continue;
      stops->AddStop(std::min(1.0, static_cast<double>(stop.position)), stop.color);
    }
    brush = c.target->CreateBrush(type == 2 ? BrushLinear : BrushRadial);
    auto* gradient = static_cast<IGradientBrushEx*>(brush);
    gradient->SetColorStops(stops);
    if (type == 2) {
      auto* linear = static_cast<ILinearGradientBrushEx*>(brush);
      linear->SetStartPoint(tq_point{RealAt(coords, 0, 0), RealAt(coords, 1, 0)});
      linear->SetEndPoint(tq_point{RealAt(coords, 2, 0), RealAt(coords, 3, 0)});
    } else {
      auto* radial = static_cast<IRadialGradientBrushEx*>(brush);
      radial->SetStartCircle(tq_point{RealAt(coords, 0, 0), RealAt(coords, 1, 0)}, RealAt(coords, 2, 0));
      radial->SetEndCircle(tq_point{RealAt(coords, 3, 0), RealAt(coords, 4, 0)}, RealAt(coords, 5, 0));
    }
  } else if (type == 1 || (type >= 4 && type <= 7)) {
    // Function-based and mesh shadings have no stops: the brush stands for the shading itself.
    brush = c.target->CreateBrush(BrushLinear);
  } else {
    return nullptr;
  }
  BrushState& state = GetBrushEx(brush)->GetState();
  if (IArray* extend = shading->GetArray("Extend")) {
    IBoolean* before = extend->GetBooleanAt(0);
    IBoolean* after = extend->GetCount() > 1 ? extend->GetBooleanAt(1) : nullptr;
    // Bit 1 extends the colours before the start and bit 2 beyond the end: [true false] gives 1,
    // [false true] gives 2 and [true true] gives 3. A missing second entry counts as false.
    state.extend = (before && before->GetValue() ? 1u : 0u) | (after && after->GetValue() ? 2u : 0u);
  }
  state.source = source;
  state.shading = shading;
  return brush;
}

// The pen is built from the state on first use and kept until DropPen. Whatever changes the width,
// cap, join, miter limit or dash must therefore drop it, or later strokes keep the former values.
// The dash style has its own cache, so pens that differ in width alone can share it.
IPen* CConverter::PenForState() {
  CRichPDFState& state = State();
  if (state.pen) return state.pen;
  IPen* pen = c.target->CreatePen(state.lineWidth);
  pen->SetLineCap(state.lineCap);
  pen->SetLineJoin(state.lineJoin);
  pen->SetMiterLimit(state.miterLimit);
  if (!state.dash.empty()) {
    if (!state.dashStyle) {
      IDashStyle* style = c.target->CreateDashStyle();
      for (float length : state.dash) style->AddDash(length);
      style->SetPhase(state.dashPhase);
      state.dashStyle = style;
    }
    pen->SetDashStyle(state.dashStyle);
  }
  state.pen = pen;
  return pen;
}

// Paints the shading as a filled rectangle in the current group. The object is created last, after
// every early return, so a shading that cannot be painted leaves no empty object behind.
void CConverter::ShadingFill(const COperandText& name) {
  IObject* object = Resource(ResourceShading, name);
  IDictionary* shading = DictionaryOrStream(object);
  if (!shading) return;
  CRichPDFState& state = State();
  IBrush* brush = nullptr;
  bool cached = false;
  if (auto found = c.brushCache.find(object); found != c.brushCache.end() && found->second) {
    tq_matrix matrix;
    found->second->GetMatrix(matrix);
    // The brush carries the current matrix, since a directly painted shading lies in the user
    // space of that moment. A cached brush therefore serves again only under nearly the same
    // matrix; after a move or scaling a new one is made.
    if (NearlyEqual(matrix, state.ctm)) brush = found->second, cached = true;
  }
  if (!brush) {
    try {
      brush = ShadingBrush(shading, state.fill, nullptr);
    } catch (const CException&) {
      brush = nullptr;
    }
    if (!brush) {
      c.status |= RichStatusPaintSkipped;
      return;
    }
  }
  // Any alpha that is not below 1, NaN included, counts as opaque. A cached brush may belong to an
  // object painted earlier, so it is copied before its opacity changes; otherwise that object
  // would change with it.
  const double alpha = state.fill.alpha < 1 ? state.fill.alpha : 1.0;
  if (brush->GetOpacity() != alpha) {
    if (cached) brush = CopyBrush(brush), cached = false;
    brush->SetOpacity(alpha);
  }
  tq_rect area{};
  if (IArray* box = shading->GetArray("BBox"); box && box->GetCount() >= 4) {
    tq_point a{RealAt(box, 0, 0), RealAt(box, 1, 0)}, b{RealAt(box, 2, 0), RealAt(box, 3, 0)};
    area.SetCorners(a, b);
  } else {
    tq_rect page{};
    bool known = false;
    try {
      known = c.target->GetPageBox(page);
    } catch (const CException&) {
      known = false;
    }
    // Without a BBox the shading covers the page. The page box is taken back through the inverse
    // matrix to give a rectangle in user space: under a scale of 2, a page of 600 by 800 becomes
    // 300 by 400. A singular or non-finite matrix has no usable inverse, so the shading is skipped
    // and noted in the status.
    tq_matrix inverse;
    if (!known || !IsFinite(state.ctm) || !state.ctm.GetInverse(inverse)) {
      c.status |= RichStatusPaintSkipped;
      return;
    }
    inverse.TransformRect(page);
    area = page;
  }
  // The zero matrix can be reached only with a BBox, since the other branch has already returned
  // for a non-finite matrix. It keeps NaN and infinite values out of the model.
  brush->SetMatrix(IsFinite(state.ctm) ? state.ctm : tq_matrix(0, 0, 0, 0, 0, 0));
  IPath* path = c.target->CreatePath();
  path->SetFlags(PathFillNonZero);
  IFigure* figure = path->InsertFigure(0);
  figure->SetStartPoint(tq_point{area.x, area.y});
  // Three lines and the closing make the four sides. For an area at 10, 20 that is 100 wide and 50
  // high, the figure starts at (10, 20), runs to (110, 20), (110, 70) and (10, 70), and SetClosed
  // adds the last side.
  ISegment* segment = figure->InsertSegments(SegmentLine, 0, 3);
  const tq_point corners[3] = {{area.x + area.width, area.y},
                               {area.x + area.width, area.y + area.height},
                               {area.x, area.y + area.height}};
  for (const tq_point& corner : corners) {
    SegmentData data;
    data.p[0] = corner;
    segment->SetData(data);
    segment = segment->GetNext();
  }
  figure->SetClosed(true);
  IRichObject* painted = CreateRichObject(Top(), RichObjectVector, state);
  auto* vector = static_cast<IRichVectorEx*>(painted);
  vector->SetPath(path);
  vector->SetFillBrush(brush);
  // The first brush made for a shading keeps the cache entry. Copies with another opacity and
  // brushes for other matrices find the key taken and stay with their own object.
  if (!cached && c.brushCache.find(object) == c.brushCache.end()) c.brushCache[object] = brush;
}

}  // namespace RichConversion
}  // namespace PDF
}  // namespace TQ
