// Paint servers of the SVG importer: linear and radial gradients become shading patterns (a
// soft-masked tiling pattern when the stops' opacities differ), pattern elements tiling
// patterns whose cell is drawn by the importer's own element walk.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>
#include <vector>

#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"
#include "engine/vector/emfplus/gdiplus_brush.h"
#include "engine/vector/svg/svg_importer.h"
#include "engine/vector/svg/svg_style.h"
#include "engine/vector/svg/svg_values.h"

namespace TQ::PDF {

namespace {

using SVG::Begins;
using SVG::Equal;
using SVG::Writable;

// Shared by the matrix, box, domain and coordinate arrays below. `count` must not exceed the
// length of `values`, because the pointer carries no size of its own.
IArray* Numbers(IObjectFactory& factory, const double* values, uint32_t count) {
  IArray* array = factory.CreateArray(false);
  for (uint32_t i = 0; i < count; ++i)
    array->Insert(factory.CreateNumeric(values[i], true, false), 0xFFFFFFFF);
  return array;
}

IArray* MatrixArray(IObjectFactory& factory, const tq_matrix& m) {
  const double v[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  return Numbers(factory, v, 6);
}

// PDF boxes hold two corners rather than a corner and a size, so a rectangle at (10, 20) measuring
// 30 by 40 becomes [10 20 40 60].
IArray* BoxArray(IObjectFactory& factory, const tq_rect& box) {
  const double v[4] = {box.x, box.y, box.x + box.width, box.y + box.height};
  return Numbers(factory, v, 4);
}

IName* Name(IObjectFactory& factory, const char* name) { return factory.CreateName(name, true, false); }

// Paints the box with whatever fill is current, so the callers set their pattern on the same
// graphics before calling this.
void FillBox(Content::CPDFGraphics& graphics, const tq_rect& box) {
  graphics.AddRect(box);
  graphics.SetEvenOdd(true);
  graphics.EndPath(4);
}

// The components are expected in 0..1. ReadGradientStops has already clamped them, so they are
// merely narrowed to float here.
ColorRecord RgbColor(const double (&rgb)[3]) {
  ColorRecord color{};
  color.tag = ColorTagRGBFloat;
  for (int i = 0; i < 3; ++i) color.SetFloat(i, static_cast<float>(rgb[i]));
  return color;
}

}  // namespace

bool CSVGImporter::IsGradient(const XML::Node* element) const {
  return IsSvgElement(element) && (Equal(element->GetLocalName(), u"linearGradient") ||
                                   Equal(element->GetLocalName(), u"radialGradient"));
}

// Finds an attribute on the element or on the templates it references through href; the nearest
// element that has it wins. With x1 absent on A but present on B, and A pointing to B, B's value
// is returned. The walk ends at a target of another kind, though a linear gradient may inherit
// from a radial one and the reverse. Null means that no element of the chain has the attribute,
// and the caller then applies the default.
const char16_t* CSVGImporter::ChainAttr(const XML::Node* element, const char16_t* local, bool pattern) const {
  std::unordered_set<const XML::Node*> seen;
  // The insert into `seen` fails on an element already visited, which ends the walk when
  // references form a loop.
  for (const XML::Node* e = element; e && seen.insert(e).second;) {
    if (const char16_t* v = Attr(e, local)) return v;
    const Entry* next = FindHrefTarget(e);
    if (!next) break;
    const bool follows = pattern
                             ? IsSvgElement(next->element) && Equal(next->element->GetLocalName(), u"pattern")
                             : IsGradient(next->element);
    if (!follows) break;
    e = next->element;
  }
  return nullptr;
}

// Fills `stops` from the first gradient in the href chain that has any; stops of several gradients
// are never merged. The result is true only when all the stops share one opacity, and `opacity` is
// written only then. False covers both differing opacities and no stops at all, so a caller has to
// test `stops.empty()` to tell the two apart.
bool CSVGImporter::ReadGradientStops(const Entry& gradient, std::vector<GradientStop>& stops,
                                     double* opacity) {
  stops.clear();
  std::unordered_set<const XML::Node*> seen;
  for (const Entry* e = &gradient; e && stops.empty() && seen.insert(e->element).second;) {
    for (XML::Node* child = e->element->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (!IsSvgElement(child) || !Equal(child->GetLocalName(), u"stop")) continue;
      // The stop inherits from the gradient that contains it, which may be a template further down
      // the chain and not the gradient the shape names. currentColor below therefore resolves
      // against that parent as well.
      StyleRef style = ResolveStyle(e->style.Get(), child);
      GradientStop stop;
      // Black remains when the stop has no stop-color.
      ColorRecord color = SVG::BlackColor();
      const char16_t* text = style->GetStopColor();
      if (Begins(text, "currentColor")) {
        color = style->GetColor();
      } else if (text) {
        SVG::ParseColor(text, color);
      }
      ColorRecord rgba{};
      ColorToRGBAFloat(rgba, &color);
      for (int i = 0; i < 3; ++i) stop.rgb[i] = std::clamp(static_cast<double>(rgba.GetFloat(i)), 0.0, 1.0);
      const double o = style->GetStopOpacity();
      // A value that is not finite counts as fully opaque, since clamp would let a NaN through.
      stop.opacity = std::isfinite(o) ? std::clamp(o, 0.0, 1.0) : 1.0;
      if (const char16_t* offset = Attr(child, u"offset")) {
        const char16_t* p = offset;
        SVG::SkipSeparators(p);
        double v = SVG::ParseNumber(p);
        // ParseNumber leaves `p` behind the number, so a percent sign can be seen here: "50%"
        // gives 0.5, as does "0.5".
        if (*p == u'%') v /= 100;
        stop.offset = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
      }
      // Offsets may not decrease. Stops at 0.6 and then 0.3 become 0.6 and 0.6, an abrupt change
      // of colour at that point. The function built from them needs its bounds in order.
      if (!stops.empty()) stop.offset = std::max(stop.offset, stops.back().offset);
      stops.push_back(stop);
    }
    if (!stops.empty()) break;
    const Entry* next = FindHrefTarget(e->element);
    e = next && IsGradient(next->element) ? next : nullptr;
  }
  // Pads the list so that it runs from exactly 0 to 1: offsets 0.2 and 0.8 become 0, 0.2, 0.8, 1,
  // with the end colours repeated. CreateGradientFunction relies on this, as it never writes the
  // first and last offsets. A single stop is left alone so that SetGradient can recognise it and
  // paint a plain colour.
  if (stops.size() >= 2) {
    if (stops.front().offset > 0) {
      GradientStop first = stops.front();
      first.offset = 0;
      stops.insert(stops.begin(), first);
    }
    if (stops.back().offset < 1) {
      GradientStop last = stops.back();
      last.offset = 1;
      stops.push_back(last);
    }
  }
  if (stops.empty()) return false;
  // The padding copies opacities along with colours, so it cannot turn a uniform gradient into a
  // mixed one.
  for (const GradientStop& s : stops)
    if (s.opacity != stops.front().opacity) return false;
  if (opacity) *opacity = stops.front().opacity;
  return true;
}

// Builds a stitching function (type 3) over 0..1 with one piece between each pair of neighbouring
// stops. Offsets 0, 0.25, 1 give two pieces, Bounds [0.25] and Encode [0 1 0 1]. With
// `opacityChannel` the function yields the stops' single opacity value in place of their three
// colour components. `repeat` is 0 for the stops as they are, n for n copies, and -n for n copies
// with every second one mirrored. Fewer than two stops yield null.
IDictionary* CSVGImporter::CreateGradientFunction(IObjectFactory& factory,
                                                  const std::vector<GradientStop>& stops, int32_t repeat,
                                                  bool opacityChannel) {
  if (stops.size() < 2) return nullptr;
  // The component count must agree with what c0 and c1 point at below: three for the rgb array,
  // one for the lone opacity value.
  const uint32_t n = opacityChannel ? 1 : 3;
  IDictionary* stitching = factory.CreateDictionary(nullptr, false);
  stitching->Set("FunctionType", factory.CreateInteger(3));
  const double domain[2] = {0, 1};
  stitching->Set("Domain", Numbers(factory, domain, 2));
  IArray* functions = factory.CreateArray(false);
  IArray* bounds = factory.CreateArray(false);
  IArray* encode = factory.CreateArray(false);
  for (size_t i = 0; i + 1 < stops.size(); ++i) {
    const double* c0 = opacityChannel ? &stops[i].opacity : stops[i].rgb;
    const double* c1 = opacityChannel ? &stops[i + 1].opacity : stops[i + 1].rgb;
    functions->Insert(MakeExponentialFunction(factory, c0, c1, n, 1), 0xFFFFFFFF);
    // Only inner offsets are bounds; the two ends are given by Domain, so there is one bound fewer
    // than there are pieces.
    if (i + 2 < stops.size())
      bounds->Insert(factory.CreateNumeric(stops[i + 1].offset, true, false), 0xFFFFFFFF);
    encode->Insert(factory.CreateInteger(0), 0xFFFFFFFF);
    encode->Insert(factory.CreateInteger(1), 0xFFFFFFFF);
  }
  stitching->Set("Functions", functions);
  stitching->Set("Bounds", bounds);
  stitching->Set("Encode", encode);
  if (repeat == 0) return stitching;
  // Repeated copies of the stops over the domain, every second one mirrored when reflecting.
  const int32_t count = std::abs(repeat);
  IDictionary* wrap = factory.CreateDictionary(nullptr, false);
  wrap->Set("FunctionType", factory.CreateInteger(3));
  wrap->Set("Domain", Numbers(factory, domain, 2));
  IArray* copies = factory.CreateArray(false);
  IArray* wrapBounds = factory.CreateArray(false);
  IArray* wrapEncode = factory.CreateArray(false);
  // The copies all refer to one stitching function through this reference, so the stops are not
  // written out again for each copy.
  auto* shared = factory.CreateReference(stitching);
  for (int32_t i = 0; i < count; ++i) {
    copies->Insert(shared, 0xFFFFFFFF);
    if (i + 1 < count)
      wrapBounds->Insert(factory.CreateNumeric(double(i + 1) / count, true, false), 0xFFFFFFFF);
    // Swapping the encode pair runs a copy backwards. A `repeat` of 2 gives Bounds [0.5] and
    // Encode [0 1 0 1]; -2 gives the same bounds with [0 1 1 0], so the colours run out and back
    // without a jump.
    const bool mirrored = repeat < 0 && i % 2 == 1;
    wrapEncode->Insert(factory.CreateInteger(mirrored ? 1 : 0), 0xFFFFFFFF);
    wrapEncode->Insert(factory.CreateInteger(mirrored ? 0 : 1), 0xFFFFFFFF);
  }
  wrap->Set("Functions", copies);
  wrap->Set("Bounds", wrapBounds);
  wrap->Set("Encode", wrapEncode);
  return wrap;
}

// Returns a shading pattern (PatternType 2) ready for SetPattern. `type` 2 is axial and reads four
// coordinates, x1 y1 x2 y2; type 3 is radial and reads six, the centre and radius of the start
// circle and then of the end circle. `matrix` has to include the current transformation, because a
// PDF pattern is placed relative to its content stream's initial space and ignores the matrix in
// force when it is used.
IDictionary* CSVGImporter::CreateShading(IObjectFactory& factory, int32_t type, const double* coords,
                                         const std::vector<GradientStop>& stops, const tq_matrix& matrix,
                                         int32_t repeat, bool opacityChannel) {
  IDictionary* shading = factory.CreateDictionary(nullptr, false);
  shading->Set("ShadingType", factory.CreateInteger(type));
  shading->Set("ColorSpace", Name(factory, opacityChannel ? "DeviceGray" : "DeviceRGB"));
  shading->Set("AntiAlias", factory.CreateBoolean(true, true, false));
  shading->Set("Function", CreateGradientFunction(factory, stops, repeat, opacityChannel));
  IArray* extend = factory.CreateArray(false);
  // Extending both ends carries the end colours on beyond the gradient, which is what spreadMethod
  // pad asks for.
  extend->Insert(factory.CreateBoolean(true, true, false), 0xFFFFFFFF);
  extend->Insert(factory.CreateBoolean(true, true, false), 0xFFFFFFFF);
  shading->Set("Extend", extend);
  shading->Set("Coords", Numbers(factory, coords, type == 2 ? 4 : 6));
  IDictionary* pattern = factory.CreateDictionary(nullptr, false);
  pattern->Set("PatternType", factory.CreateInteger(2));
  pattern->Set("Shading", shading);
  pattern->Set("Matrix", MatrixArray(factory, matrix));
  return pattern;
}

// Sets the gradient as the fill or stroke paint of the current graphics and returns the opacity
// still to be applied by the caller. That is the stops' common opacity for a uniform gradient or a
// plain colour, and 1 when differing opacities have gone into a soft mask. The checks that return
// 0 come before any paint is set, so the graphics then keeps its earlier paint and the caller must
// not paint with it.
double CSVGImporter::SetGradient(const Entry& gradient, const tq_rect& viewport, const tq_rect& box,
                                 bool stroke) {
  std::vector<GradientStop> stops;
  double shared = 1;
  const bool uniform = ReadGradientStops(gradient, stops, &shared);
  // Has to come before `uniform` is used, since that is false for an empty list too.
  if (stops.empty()) return 0;
  auto plain = [&](const GradientStop& stop) {
    m_current->SetColor(RgbColor(stop.rgb), stroke, nullptr, nullptr);
    return stop.opacity;
  };
  if (stops.size() == 1) return plain(stops.front());

  const XML::Node* element = gradient.element;
  const bool radial = Equal(element->GetLocalName(), u"radialGradient");
  const char16_t* units = ChainAttr(element, u"gradientUnits", false);
  const bool boxUnits = !units || Equal(units, u"objectBoundingBox");
  const char16_t* spreadText = ChainAttr(element, u"spreadMethod", false);
  const int32_t spread = Equal(spreadText, u"repeat") ? 1 : Equal(spreadText, u"reflect") ? -1 : 0;
  SVG::IStyle* style = gradient.style.Get();
  const double em = style->GetFontSizeValue();
  // Lengths that are neither horizontal nor vertical, here the radius, take percentages of the
  // normalised diagonal: a 300 by 400 viewport gives 500 / 1.414, about 353.6.
  const double diagonal = std::hypot(viewport.width, viewport.height) / std::numbers::sqrt2;
  const double resolution = std::hypot(m_resolutionX, m_resolutionY) / std::numbers::sqrt2;
  auto length = [&](const char16_t* name, const char16_t* fallback, int axis) {
    const char16_t* text = ChainAttr(element, name, false);
    if (!text) text = fallback;
    // In box units the reference is 1, so "50%" becomes 0.5, a fraction that the box matrix below
    // scales to the shape.
    const double reference = boxUnits    ? 1
                             : axis == 0 ? viewport.width
                             : axis == 1 ? viewport.height
                                         : diagonal;
    const double res = axis == 0 ? m_resolutionX : axis == 1 ? m_resolutionY : resolution;
    return SVG::ParseLengthText(text, res, reference, em, em / 2);
  };

  // Gradient space: gradientTransform first, then the bounding box for box units.
  tq_matrix g = SVG::ParseTransform(ChainAttr(element, u"gradientTransform", false));
  if (boxUnits) {
    if (!(box.width > 0) || !(box.height > 0)) return 0;
    // Maps the unit square onto the box. For a box at (10, 20) measuring 200 by 100, the point
    // (0.5, 0.5) lands on (110, 70). A box without width or height would collapse the matrix,
    // hence the test before it.
    g = SVG::Then(g, tq_matrix(box.width, 0, 0, box.height, box.x, box.y));
  }
  if (!SVG::IsUsable(g) || !Writable(g)) return 0;

  int32_t type = 2, repeat = 0;
  double coords[6];
  if (radial) {
    const double cx = length(u"cx", u"50%", 0), cy = length(u"cy", u"50%", 1), r = length(u"r", u"50%", 2);
    // The focal point defaults to the centre and is kept inside the circle.
    const char16_t* fxText = ChainAttr(element, u"fx", false);
    const char16_t* fyText = ChainAttr(element, u"fy", false);
    double fx = fxText ? length(u"fx", u"50%", 0) : cx, fy = fyText ? length(u"fy", u"50%", 1) : cy;
    if (!(r > 0)) return plain(stops.back());
    const double distance = std::hypot(fx - cx, fy - cy);
    // Moves an outside focal point along its line to the centre until it meets the circle. With cx
    // 50, r 20 and fx 80 on the same height, the distance is 30 and fx becomes 50 + 30 * 20 / 30 =
    // 70.
    if (distance > r) {
      fx = cx + (fx - cx) * r / distance;
      fy = cy + (fy - cy) * r / distance;
    }
    double ox = cx, oy = cy, radius = r;
    // Two copies of the stops need a circle twice as large, grown about the focal point so that
    // its first half is the original gradient. With fx 40, cx 50 and r 20 the outer circle gets
    // centre 60 and radius 40; halfway from the focal point that is again centre 50 and radius 20.
    if (spread != 0) {
      repeat = 2 * spread;
      ox = fx + (cx - fx) * 2;
      oy = fy + (cy - fy) * 2;
      radius = r * 2;
    }
    type = 3;
    // The start circle is the focal point with radius 0, so offset 0 lies there and offset 1 on
    // the outer circle.
    const double c[6] = {fx, fy, 0, ox, oy, radius};
    std::copy(c, c + 6, coords);
  } else {
    const double c[4] = {length(u"x1", u"0%", 0), length(u"y1", u"0%", 1), length(u"x2", u"100%", 0),
                         length(u"y2", u"0%", 1)};
    // An axis of no length paints the last stop.
    if (c[0] == c[2] && c[1] == c[3]) return plain(stops.back());
    std::copy(c, c + 4, coords);
  }
  for (int i = 0; i < (type == 2 ? 4 : 6); ++i)
    if (!Writable(coords[i])) return 0;

  IObjectFactory& factory = *m_current->GetObjectFactory();
  const tq_matrix ctm = m_current->GetCTM();
  // With one opacity for all stops no mask is needed: the pattern carries the colours alone, and
  // the opacity leaves through the return value.
  if (uniform) {
    const tq_matrix matrix = SVG::Then(g, ctm);
    if (!Writable(matrix)) return 0;
    m_current->SetPattern(CreateShading(factory, type, coords, stops, matrix, repeat, false), stroke);
    return shared;
  }
  // Stops of differing opacity: the colour shading under a luminosity mask of their opacities,
  // as a tiling pattern over the element's box (a stroke's, over all the stroke covers).
  tq_rect area = box;
  // A stroke paints outside the geometry's box, and whatever the cell does not cover stays
  // unpainted. A 100 by 50 box at the origin with a reach of 5 grows to 110 by 60 at (-5, -5).
  if (stroke && m_strokeReach > 0) {
    area.x -= m_strokeReach;
    area.y -= m_strokeReach;
    area.width += 2 * m_strokeReach;
    area.height += 2 * m_strokeReach;
  }
  if (!(area.width > 0) || !(area.height > 0) || !Writable(area.x) || !Writable(area.y) ||
      !Writable(area.x + area.width) || !Writable(area.y + area.height) || !Writable(ctm))
    return 0;
  // Mask and cell are laid out in the content's own space, over the element's box there, with
  // the element's matrix in the shadings: tiles never overlap, and no reader has to carry the
  // cell's matrix into the soft mask.
  tq_rect placed = area;
  ctm.TransformRect(placed);
  if (!(placed.width > 0) || !(placed.height > 0) || !Writable(placed.x) || !Writable(placed.y) ||
      !Writable(placed.x + placed.width) || !Writable(placed.y + placed.height) ||
      !Writable(2 * placed.width) || !Writable(2 * placed.height))
    return 0;
  const tq_matrix matrix = SVG::Then(g, ctm);
  if (!Writable(matrix)) return 0;
  // The same geometry, matrix and repeat as the colour shading further down, so that each opacity
  // falls on its own colour. Grey 0 hides the colour and grey 1 shows it fully.
  IDictionary* grey = CreateShading(factory, type, coords, stops, matrix, repeat, true);

  IStreamObject* maskForm = factory.CreateStream(factory.CreateDictEntries(), ISmartPtr<IStream>(), false);
  // A luminosity mask takes its values from a transparency group, so the form needs this entry;
  // its colour space matches the grey shading's.
  IDictionary* group = factory.CreateDictionary(nullptr, false);
  group->Set("S", Name(factory, "Transparency"));
  group->Set("CS", Name(factory, "DeviceGray"));
  maskForm->Set("Type", Name(factory, "XObject"));
  maskForm->Set("Subtype", Name(factory, "Form"));
  maskForm->Set("Group", group);
  maskForm->Set("BBox", BoxArray(factory, placed));
  IDictionary* maskResources = factory.CreateDictionary(nullptr, false);
  maskForm->Set("Resources", maskResources);
  {
    // The graphics registers the shading in the form's own resources, and its content is
    // compressed into the form once the box has been painted.
    auto g2 =
        MakeRef<Content::CPDFGraphics>(CContentResources::FromDictionary(maskResources, maskForm), nullptr);
    g2->SetPattern(grey, false);
    FillBox(*g2, placed);
    ISmartPtr<IStream> bytes = g2->WriteTo();
    CreateFlateStream(m_dom, bytes.Get(), maskForm);
  }
  IDictionary* softMask = factory.CreateDictionary(nullptr, false);
  softMask->Set("S", Name(factory, "Luminosity"));
  softMask->Set("G", factory.CreateReference(maskForm));

  // The tile gets no Matrix entry, so the identity applies and its box is read in the coordinates
  // of the surrounding content. That is why it is built from `placed`, to which the current
  // transformation has already been applied.
  IStreamObject* tile = factory.CreateStream(factory.CreateDictEntries(), ISmartPtr<IStream>(), false);
  tile->Set("Type", Name(factory, "Pattern"));
  tile->Set("PatternType", factory.CreateInteger(1));
  tile->Set("PaintType", factory.CreateInteger(1));
  tile->Set("TilingType", factory.CreateInteger(1));
  tile->Set("BBox", BoxArray(factory, placed));
  // One cell covers all that is painted. Its copies are kept a whole box away: a rasterizer
  // that lays tiles on whole pixels would otherwise show the far edge of the next copy along
  // an edge of the box that falls between pixels.
  tile->Set("XStep", factory.CreateNumeric(2 * placed.width, true, false));
  tile->Set("YStep", factory.CreateNumeric(2 * placed.height, true, false));
  IDictionary* tileResources = factory.CreateDictionary(nullptr, false);
  tile->Set("Resources", tileResources);
  {
    auto cell =
        MakeRef<Content::CPDFGraphics>(CContentResources::FromDictionary(tileResources, tile), nullptr);
    // The paint's opacity goes into the cell, where every reader applies it (the shape itself
    // is then drawn at full alpha): some readers drop a constant alpha over a tiling pattern.
    const double cellAlpha = stroke ? m_strokeAlpha : m_fillAlpha;
    // Records below that the paint's alpha is already in the cell, so that it is not applied a
    // second time to the shape. The flag is cleared as well as set here.
    const bool alphaInCell = cellAlpha < 1;
    cell->SetTransparency(alphaInCell ? static_cast<float>(cellAlpha) : -1.0f, -1, softMask);
    (stroke ? m_strokeAlphaInPaint : m_fillAlphaInPaint) = alphaInCell;
    // The cell is always filled, even for a stroke; `stroke` matters again only when the finished
    // tile is set on the outer graphics.
    cell->SetPattern(CreateShading(factory, type, coords, stops, matrix, repeat, false), false);
    FillBox(*cell, placed);
    ISmartPtr<IStream> bytes = cell->WriteTo();
    CreateFlateStream(m_dom, bytes.Get(), tile);
  }
  m_current->SetPattern(tile, stroke);
  // The stops' opacities are already in the mask.
  return 1;
}

// Draws the pattern's children into a cell of their own and sets that as the fill or stroke paint.
// Attributes and children are looked up separately along the href chain: a pattern without
// children can give its own x and width and still show the children of the one it references.
// Returns 1 when the paint was set and 0 when nothing is to be painted.
double CSVGImporter::SetTilingPattern(const Entry& pattern, const tq_rect& viewport, const tq_rect& box,
                                      bool stroke) {
  const XML::Node* element = pattern.element;
  // The content is the first pattern of the chain that has children of its own.
  const Entry* content = nullptr;
  {
    std::unordered_set<const XML::Node*> seen;
    for (const Entry* e = &pattern; e && seen.insert(e->element).second;) {
      if (HasSvgChild(e->element)) {
        content = e;
        break;
      }
      const Entry* next = FindHrefTarget(e->element);
      e = next && IsSvgElement(next->element) && Equal(next->element->GetLocalName(), u"pattern") ? next
                                                                                                  : nullptr;
    }
  }
  if (!content) return 0;
  // A pattern reached again while its own cell is drawn paints nothing.
  if (m_active.count(content->element)) {
    Skip("reference cycle");
    return 0;
  }
  // The defaults of the two units differ: a missing patternUnits means fractions of the box, a
  // missing patternContentUnits means user space.
  const char16_t* units = ChainAttr(element, u"patternUnits", true);
  const bool boxUnits = !units || Equal(units, u"objectBoundingBox");
  const char16_t* contentUnits = ChainAttr(element, u"patternContentUnits", true);
  const bool boxContent = Equal(contentUnits, u"objectBoundingBox");
  SVG::IStyle* style = pattern.style.Get();
  const double em = style->GetFontSizeValue();
  auto length = [&](const char16_t* name, bool vertical) {
    const double reference = boxUnits ? 1 : vertical ? viewport.height : viewport.width;
    return SVG::ParseLengthText(ChainAttr(element, name, true), vertical ? m_resolutionY : m_resolutionX,
                                reference, em, em / 2);
  };
  tq_rect tile(length(u"x", false), length(u"y", true), length(u"width", false), length(u"height", true));
  // For a box at x 100 with width 200, x 0.1 and width 0.25 give a tile at 120 that is 50 wide.
  if (boxUnits)
    tile = tq_rect(box.x + box.width * tile.x, box.y + box.height * tile.y, box.width * tile.width,
                   box.height * tile.height);
  if (!(tile.width > 0) || !(tile.height > 0) || !Writable(tile.x) || !Writable(tile.y) ||
      !Writable(tile.x + tile.width) || !Writable(tile.y + tile.height))
    return 0;
  tq_matrix cellMatrix = tq_matrix::MakeTranslate(tile.x, tile.y);
  // Scaling comes first and the move to the tile's corner second; the other way round, the tile's
  // offset would be multiplied by the box size.
  if (boxContent) cellMatrix = SVG::Then(tq_matrix(box.width, 0, 0, box.height, 0, 0), cellMatrix);
  if (const char16_t* v = ChainAttr(element, u"viewBox", true)) {
    const tq_rect viewBox = SVG::ParseViewBox(v);
    if (!(viewBox.width > 0) || !(viewBox.height > 0)) return 0;
    bool defer = false, meet = true;
    int32_t alignX = 0, alignY = 0;
    const char16_t* ratio = ChainAttr(element, u"preserveAspectRatio", true);
    const bool aligned =
        SVG::ParsePreserveAspectRatio(ratio ? ratio : u"xMidYMid meet", defer, alignX, alignY, meet);
    // A viewBox overrides patternContentUnits, so the matrix built above is dropped and the
    // viewBox is fitted into the tile instead.
    cellMatrix = tq_matrix();
    SVG::AspectRatioMatrix(cellMatrix, tile, viewBox, aligned, alignX, alignY, meet);
  }
  // Places the grid of tiles. The cell matrix is kept out of it because BBox and the steps are
  // measured in tile space; it is applied to the content alone, inside the cell.
  const tq_matrix matrix =
      SVG::Then(SVG::ParseTransform(ChainAttr(element, u"patternTransform", true)), m_current->GetCTM());
  if (!SVG::IsUsable(matrix) || !Writable(matrix) || !SVG::IsUsable(cellMatrix) || !Writable(cellMatrix))
    return 0;

  IObjectFactory& factory = *m_current->GetObjectFactory();
  IStreamObject* stream = factory.CreateStream(factory.CreateDictEntries(), ISmartPtr<IStream>(), false);
  stream->Set("Type", Name(factory, "Pattern"));
  stream->Set("PatternType", factory.CreateInteger(1));
  stream->Set("PaintType", factory.CreateInteger(1));
  stream->Set("TilingType", factory.CreateInteger(1));
  stream->Set("BBox", BoxArray(factory, tile));
  // Steps equal to the tile's size make neighbouring cells meet without gaps or overlap.
  stream->Set("XStep", factory.CreateNumeric(tile.width, true, false));
  stream->Set("YStep", factory.CreateNumeric(tile.height, true, false));
  stream->Set("Matrix", MatrixArray(factory, matrix));
  IDictionary* resources = factory.CreateDictionary(nullptr, false);
  stream->Set("Resources", resources);
  auto cell = MakeRef<Content::CPDFGraphics>(CContentResources::FromDictionary(resources, stream), nullptr);

  // The cell content inherits from the pattern, not from the painted element.
  XML::Node* contentElement = content->element;
  StyleRef contentStyle = ResolveStyle(content->style.Get(), contentElement);
  Content::CPDFGraphics* outer = m_current;
  const tq_matrix outerBase = m_groupBase;
  // From here the element walk writes into the cell. The outer values are kept in locals because a
  // shape inside the cell may itself use a pattern and come through here again.
  m_current = cell.Get();
  m_groupBase = SVG::Then(matrix, outerBase);
  // Makes the cycle test above succeed for anything drawn inside this cell.
  m_active.insert(contentElement);
  auto restore = [&] {
    m_active.erase(contentElement);
    m_current = outer;
    m_groupBase = outerBase;
  };
  // The paint's opacity goes into the cell, as one group, where every reader applies it alike
  // (the shape itself is then drawn at full alpha). Read before the cell's own paints reset it.
  const double cellAlpha = stroke ? m_strokeAlpha : m_fillAlpha;
  try {
    m_current->Concat(cellMatrix);
    // The children are dispatched with opacity 1, as the group carries the paint's alpha. Applied
    // to them one by one, it would let overlapping children show through each other.
    DrawWithOpacity(cellAlpha, [&] {
      for (XML::Node* child = contentElement->GetFirstChild(); child; child = child->GetNextSibling())
        if (IsSvgElement(child)) DispatchElement(child, tile, 1, contentStyle.Get());
    });
  } catch (...) {
    // The cell is released as the exception leaves, so `m_current` must not be left pointing at
    // it.
    restore();
    throw;
  }
  // Must precede SetPattern below, which has to reach the outer graphics and not the cell. The
  // cell itself lives on through the local reference, so its content can still be written out.
  restore();
  ISmartPtr<IStream> bytes = cell->WriteTo();
  CreateFlateStream(m_dom, bytes.Get(), stream);
  m_current->SetPattern(stream, stroke);
  (stroke ? m_strokeAlphaInPaint : m_fillAlphaInPaint) = cellAlpha < 1;
  return 1;
}

// Chooses by element name and passes on the opacity the chosen server returns. Any other element
// paints nothing and gives 0.
double CSVGImporter::SetPaintServer(const Entry& server, const tq_rect& viewport, const tq_rect& box,
                                    bool stroke) {
  const XML::Node* element = server.element;
  if (!IsSvgElement(element)) return 0;
  if (IsGradient(element)) return SetGradient(server, viewport, box, stroke);
  if (Equal(element->GetLocalName(), u"pattern")) return SetTilingPattern(server, viewport, box, stroke);
  return 0;
}

}  // namespace TQ::PDF
