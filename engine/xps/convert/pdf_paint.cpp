// The PDF half of the paint writer: colours, gradients as shading patterns, image and visual
// brushes as tiling patterns, and opacity masks as soft masks.

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/colour/gradient_stops.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/values/dict_values.h"
#include "engine/xps/color_transformer.h"
#include "engine/xps/convert/content_to_pdf.h"
#include "engine/xps/convert/xps_import_context.h"
#include "engine/xps/markup_values.h"
#include "engine/xps/paint_writer.h"
#include "engine/xps/resource_scope.h"
#include "engine/xps/resources.h"
#include "engine/xps/xps_image.h"

namespace TQ::XPS {

namespace {

using PDF::IObjectFactory;

// Spread gradients are written out period by period; past this many the ends pad.
constexpr uint32_t kMaxPeriods = 256;

// The three flags these two helpers fix are the same for every name and number written here, so
// new dictionary entries should go through them rather than call the factory directly.
PDF::IName* Name(IObjectFactory* factory, std::string_view text) {
  return factory->CreateName(text, true, false);
}
PDF::INumeric* Number(IObjectFactory* factory, double value) {
  return factory->CreateNumeric(value, true, false);
}

// Null text counts as no match, so an absent attribute or an unnamed element can be passed
// straight in.
bool StartsWith(const char16_t* text, char16_t c) { return text && text[0] == c; }

// The pair is preset to 0, so a coordinate the parser does not fill in stays 0 rather than holding
// garbage.
tq_point ReadPoint(XML::Node* element, const char16_t* name) {
  double v[2] = {0, 0};
  ParseNumberList(element->GetAttribute(name), v, 2);
  return {v[0], v[1]};
}

// The fallback covers both an absent attribute and text that parses to NaN or infinity, so callers
// can clamp the result without testing it first.
double ReadDouble(XML::Node* element, const char16_t* name, double fallback) {
  const char16_t* text = element->GetAttribute(name);
  if (!text) return fallback;
  const double v = ParseNumber(text);
  return std::isfinite(v) ? v : fallback;
}

tq_rect ReadBox(XML::Node* element, const char16_t* name) {
  tq_rect box{0, 0, 0, 0};
  ParseFourNumbers(element->GetAttribute(name), box);
  return box;
}

// PDF has no way to write NaN or infinity as a number, so each pattern matrix passes this test
// before it is stored. One bad entry out of the six rejects the whole matrix, and the brush then
// counts as unusable.
bool Finite(const tq_matrix& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

// Throws instead of returning null, which is why the callers use the factory without a check.
IObjectFactory* FactoryOf(PDF::Content::CPDFGraphics* graphics) {
  IObjectFactory* factory = graphics ? graphics->GetObjectFactory() : nullptr;
  if (!factory) ThrowEngineError(ErrorInvalidUse);
  return factory;
}

// A tiling pattern stream with its own resources and the graphics that draw its cell.
struct TileCell {
  PDF::IStreamObject* stream = nullptr;
  ISmartPtr<PDF::Content::CPDFGraphics> graphics;
};

// Builds the pattern dictionary around a stream that has no data yet. The returned graphics and
// the stream share one resources dictionary, so whatever is drawn through the graphics registers
// its resources with the pattern. The caller draws the cell and then calls FinishTile; without
// that last step the pattern has no content.
TileCell MakeTile(IObjectFactory* factory, const tq_rect& cell, const tq_matrix& matrix, int32_t tiling) {
  TileCell tile;
  tile.stream = factory->CreateStream(factory->CreateDictEntries(), ISmartPtr<IStream>(), false);
  tile.stream->Set("Type", Name(factory, "Pattern"));
  tile.stream->Set("PatternType", factory->CreateInteger(1));
  tile.stream->Set("PaintType", factory->CreateInteger(1));
  tile.stream->Set("TilingType", factory->CreateInteger(static_cast<uint32_t>(tiling)));
  tile.stream->Set("BBox", PDF::RectToArray(factory, cell));
  // The steps equal the cell size, so neighbouring cells touch without gap or overlap. A caller
  // that adds mirror copies has to pass the enlarged cell, as MirrorCopies leaves it.
  tile.stream->Set("XStep", Number(factory, cell.width));
  tile.stream->Set("YStep", Number(factory, cell.height));
  tile.stream->Set("Matrix", PDF::MatrixToArray(factory, matrix));
  PDF::IDictionary* resources = factory->CreateDictionary(nullptr, false);
  tile.stream->Set("Resources", resources);
  tile.graphics = MakeRef<PDF::Content::CPDFGraphics>(
      PDF::CContentResources::FromDictionary(resources, tile.stream), nullptr);
  return tile;
}

// Must follow the last drawing call on the tile, because it takes the content as it stands at that
// moment and compresses it into the stream that MakeTile prepared.
void FinishTile(PDF::IDOMService* dom, TileCell& tile) {
  ISmartPtr<IStream> bytes = tile.graphics->WriteTo();
  PDF::CreateFlateStream(dom, bytes.Get(), tile.stream);
}

// The mirror copies TileMode adds to a cell of `w` by `h`: FlipX, FlipY, FlipXY (2, 3, 4).
void MirrorCopies(int32_t mode, double w, double h, tq_vector<tq_matrix>& copies, tq_rect& cell) {
  // The first entry is the identity, for the unmirrored cell, and it is there for every mode.
  // MakeVisualPattern relies on that order: it treats index 0 as plain and the later ones as
  // mirrored.
  copies.push_back(tq_matrix());
  if (mode == 2 || mode == 4) {
    // Mirrors about the cell's far edge. With w = 10, x becomes 20 - x, so 0 goes to 20 and 10
    // stays at 10: the copy fills 10..20 and the cell grows to 20. Mode 4 takes both branches and
    // the last one, giving four copies in a cell of 2w by 2h.
    copies.push_back(tq_matrix(-1, 0, 0, 1, 2 * w, 0));
    cell.width *= 2;
  }
  if (mode == 3 || mode == 4) {
    copies.push_back(tq_matrix(1, 0, 0, -1, 0, 2 * h));
    cell.height *= 2;
  }
  if (mode == 4) copies.push_back(tq_matrix(-1, 0, 0, -1, 2 * w, 2 * h));
}

}  // namespace

// A PDF pattern's matrix is relative to the content stream that uses it and ignores later changes
// of the current matrix, so patterns have to include the outer matrix themselves. While a mask is
// written, the pattern is used inside the mask's own form, whose space is that of the element, and
// the identity is right.
tq_matrix PaintWriter::Outer() const { return m_maskMode || !m_matrix ? tq_matrix() : *m_matrix; }

// Yields one of three results: a brush element, a colour text in `colour` with a null return, or
// neither. The attribute wins over the property element, and a resource key that is not found does
// not fall back to the property element. `colour` points at the element's attribute text and is
// not a copy.
XML::Node* PaintWriter::FindBrush(XML::Node* element, const char16_t* property, const char16_t*& colour) {
  colour = nullptr;
  if (const char16_t* value = element->GetAttribute(property)) {
    WString key;
    if (ParseStaticResource(value, key)) return m_scope ? m_scope->FindResource(key.c_str()) : nullptr;
    colour = value;
    return nullptr;
  }
  XML::Node* holder = FindPropertyElement(element, property, 0);
  return holder ? XML::XmlFirstChildElement(holder) : nullptr;
}

// Starts the alpha afresh from the running opacity and drops the tile clip of the previous brush;
// the steps below then multiply into m_alpha. With a running opacity of 0.5, a brush Opacity of
// 0.5 and a colour alpha of 0.5, it ends at 0.125. On false m_alpha may already be partly
// multiplied, so use it only after true.
bool PaintWriter::SetBrush(XML::Node* element, const char16_t* property, const tq_rect& box) {
  m_alpha = Running();
  m_hasTileClip = false;
  if (!element || !property) return false;
  const char16_t* colour = nullptr;
  XML::Node* brush = FindBrush(element, property, colour);
  if (colour) return SetSolidColor(colour);
  return brush && SetBrushElement(brush, box);
}

bool PaintWriter::SetBrushElement(XML::Node* brush, const tq_rect& box) {
  // In mask mode m_alpha is left alone here; WriteOpacityMask sets it itself.
  if (!m_maskMode) {
    const double opacity = ReadDouble(brush, u"Opacity", 1);
    m_alpha *= std::clamp(opacity, 0.0, 1.0);
  }
  const char16_t* name = brush->GetName();
  // Solid colours are taken out before MakePattern, which has no case for them and returns null.
  if (StartsWith(name, u'S')) return SetSolidColor(brush->GetAttribute(u"Color"));
  PDF::IObject* pattern = MakePattern(brush, box);
  if (!pattern) return false;
  m_graphics->SetPattern(pattern, m_stroke);
  return true;
}

bool PaintWriter::SetSolidColor(const char16_t* text) {
  MarkupColor colour;
  if (!ParseColor(m_scope, text, colour) || colour.color.count == 0) return false;
  // Multiplied in before the profile is tried, so a failure further down still leaves m_alpha
  // changed.
  m_alpha *= std::clamp(colour.alpha, 0.0, 1.0);
  ColorRecord rgb{};
  rgb.tag = ColorTagRGBFloat;
  double values[3] = {0, 0, 0};
  if (!colour.profile.empty()) {
    CColorTansformer* transformer =
        m_resources ? m_resources->GetColorTransformer(colour.profile.c_str()) : nullptr;
    float components[ColorRecord::kMaxComponents];
    for (int i = 0; i < colour.color.count; ++i) components[i] = colour.color.GetFloat(i);
    // Only a profile that reads, for as many channels as the colour has, goes into the PDF.
    if (!transformer || !transformer->Transform(components, colour.color.count, values)) return false;
    // The colour keeps its own channels when its profile can be embedded. Otherwise control drops
    // out of this branch with `values` already holding the transformed RGB, and the colour is
    // written as plain RGB below.
    if (PDF::IObject* space = GetColorSpace(transformer, colour.color.count)) {
      m_graphics->SetColor(colour.color, m_stroke, space, nullptr);
      return true;
    }
  } else {
    for (int i = 0; i < 3; ++i) values[i] = colour.color.GetFloat(i);
  }
  for (int i = 0; i < 3; ++i) rgb.SetFloat(i, static_cast<float>(std::clamp(values[i], 0.0, 1.0)));
  m_graphics->SetColor(rgb, m_stroke, nullptr, nullptr);
  return true;
}

// Chooses by the first letter of the element name. The result is a stream for the tiling patterns
// and a plain dictionary for gradients, a difference WriteOpacityMask uses to pick the kind of
// mask. Null means the brush cannot be painted as a pattern, which includes solid colours.
PDF::IObject* PaintWriter::MakePattern(XML::Node* brush, const tq_rect& box) {
  const char16_t* name = brush ? brush->GetName() : nullptr;
  if (!name || !m_graphics) return nullptr;
  switch (name[0]) {
    case u'I':
      return MakeImagePattern(brush);
    case u'L':
      return MakeGradient(brush, box, false);
    case u'R':
      return MakeGradient(brush, box, true);
    case u'V':
      return MakeVisualPattern(brush);
    default:
      return nullptr;
  }
}

// Works in the brush's own space: stops are read and sorted, the geometry is stretched until a
// repeating gradient spans the box, and the brush transform goes into the pattern matrix.
// Repetition is written out because a PDF axial or radial shading can only extend its end colours,
// not repeat.
PDF::IObject* PaintWriter::MakeGradient(XML::Node* brush, const tq_rect& box, bool radial) {
  tq_matrix transform;
  ReadTransformProperty(m_scope, brush, transform, u"Transform");
  tq_matrix inverse;
  // The box arrives in the element's space, while the points and radii are in the brush's, so it
  // is taken back through the inverse. A transform that cannot be inverted leaves no area to
  // measure, and the brush is given up.
  if (!transform.GetInverse(inverse)) return nullptr;
  tq_rect area = box;
  inverse.TransformRect(area);

  PDF::GradientStops stops;
  // Every child of the stops property is a stop, whatever its name.
  XML::Node* holder = FindPropertyElement(brush, u"GradientStops", 0);
  for (XML::Node* stop = holder ? XML::XmlFirstChildElement(holder) : nullptr; stop;
       stop = XML::XmlNextSiblingElement(stop)) {
    PDF::GradientStop entry;
    // Offsets outside 0..1 are kept for now, so that sorting and resampling see their real order
    // and spacing; they are clamped to 0..1 just before the function is built. The wide limit here
    // only keeps the values manageable as floats.
    entry.position = static_cast<float>(std::clamp(ReadDouble(stop, u"Offset", 0), -1e6, 1e6));
    MarkupColor colour;
    double rgb[3] = {0, 0, 0};
    if (ParseColor(m_scope, stop->GetAttribute(u"Color"), colour)) {
      if (m_maskMode) {
        // In a mask only the stop's alpha counts. It is painted as grey, so alpha 0.25 becomes RGB
        // 0.25, 0.25, 0.25, and the Luminosity mask in WriteOpacityMask reads it back as 0.25.
        rgb[0] = rgb[1] = rgb[2] = colour.alpha;
      } else if (!colour.profile.empty()) {
        CColorTansformer* transformer =
            m_resources ? m_resources->GetColorTransformer(colour.profile.c_str()) : nullptr;
        float components[ColorRecord::kMaxComponents];
        for (int i = 0; i < colour.color.count; ++i) components[i] = colour.color.GetFloat(i);
        if (transformer) transformer->Transform(components, colour.color.count, rgb);
      } else if (colour.color.count >= 3) {
        for (int i = 0; i < 3; ++i) rgb[i] = colour.color.GetFloat(i);
      }
    }
    for (int i = 0; i < 3; ++i) entry.color.SetFloat(i, static_cast<float>(std::clamp(rgb[i], 0.0, 1.0)));
    stops.push_back(entry);
  }
  if (stops.empty()) return nullptr;
  // The sort must be stable: two stops at the same offset form a hard colour edge, and their
  // document order decides which colour lies on which side.
  std::stable_sort(stops.begin(), stops.end(), [](const PDF::GradientStop& a, const PDF::GradientStop& b) {
    return a.position < b.position;
  });
  // A lone stop is doubled so that the function has a colour at both ends.
  if (stops.size() == 1) stops.push_back(stops.front());

  const char16_t* spread = brush->GetAttribute(u"SpreadMethod");
  // Repeat and Reflect both begin with R, so this first test means that the gradient repeats in
  // some way, and the next line tells the two apart. Pad or a missing attribute leaves both false.
  const bool spreads = StartsWith(spread, u'R');
  const bool reflect = spreads && std::u16string_view(spread).starts_with(u"Refl");
  const tq_point corners[4] = {{area.x, area.y},
                               {area.x + area.width, area.y},
                               {area.x + area.width, area.y + area.height},
                               {area.x, area.y + area.height}};
  IObjectFactory* factory = FactoryOf(m_graphics);
  double coords[6];
  tq_matrix matrix;
  int32_t type = 2;
  if (!radial) {
    tq_point start = ReadPoint(brush, u"StartPoint"), end = ReadPoint(brush, u"EndPoint");
    const double dx = end.x - start.x, dy = end.y - start.y;
    const double length = std::hypot(dx, dy);
    // A gradient of no length has no period to repeat: it pads.
    if (spreads && length > 1e-9 && std::isfinite(length)) {
      double low = 0, high = 0;
      for (const tq_point& p : corners) {
        // Distance of the corner along the gradient line, measured from the start point in brush
        // units. Low and high begin at 0, so the start itself lies within the measured range.
        const double t = ((p.x - start.x) * dx + (p.y - start.y) * dy) / length;
        low = std::min(low, t);
        high = std::max(high, t);
      }
      // Whole periods needed on each side. For a line from 0 to 10 and an area from -15 to 32, low
      // is -15 and high is 32, so before = ceil(1.5) = 2 and after = ceil(2.2) = 3. The line then
      // runs from -20 to 40, six periods in all.
      double before = std::ceil(-low / length), after = std::ceil((high - length) / length);
      before = std::max(before, 0.0);
      after = std::max(after, 0.0);
      if (before + after + 1 > kMaxPeriods) {
        // Keep the periods nearest the gradient itself on both sides.
        const double share = before / std::max(before + after, 1.0);
        // Shares the limit in proportion to what each side asked for. With before = 300 and after
        // = 100 the share is 0.75, giving floor(255 * 0.75) = 191 and 64; with the gradient's own
        // period that makes 256.
        before = std::floor((kMaxPeriods - 1) * share);
        after = (kMaxPeriods - 1) - before;
      }
      const uint32_t n1 = static_cast<uint32_t>(before), n2 = static_cast<uint32_t>(after);
      if (n1 + n2 > 0) {
        start = {start.x - n1 * dx, start.y - n1 * dy};
        end = {end.x + n2 * dx, end.y + n2 * dy};
        if (reflect) {
          PDF::ResampleGradientStops(stops, n1, n2);
        } else {
          PDF::ResampleGradientStopsUniform(stops, n1 + n2);
        }
      }
    }
    coords[0] = start.x, coords[1] = start.y, coords[2] = end.x, coords[3] = end.y;
    matrix = transform.Multiplied(Outer());
  } else {
    type = 3;
    // The lower bound keeps both q and the division by rx from meeting a zero radius, and a
    // negative radius counts by its size.
    const double rx = std::max(std::fabs(ReadDouble(brush, u"RadiusX", 0)), 0.0001);
    const double ry = std::max(std::fabs(ReadDouble(brush, u"RadiusY", 0)), 0.0001);
    const double q = ry / rx;
    tq_point centre = ReadPoint(brush, u"Center"), origin = ReadPoint(brush, u"GradientOrigin");
    // A PDF radial shading has circles only, so the ellipse is squeezed into a circle of radius rx
    // and the matrix at the end of this branch stretches it back. With rx = 10 and ry = 20, q is 2
    // and a centre at y = 40 is computed at 20, then scaled to 40 again.
    centre.y /= q;
    origin.y /= q;
    double radius = rx;
    if (spreads && rx > 0.0001 && ry > 0.0001) {
      double far = 0;
      // The corners are squeezed by the same q, so that the distance is compared with rx in one
      // space.
      for (const tq_point& p : corners) far = std::max(far, std::hypot(p.x - centre.x, p.y / q - centre.y));
      const double periods = std::ceil(far / rx);
      const uint32_t n = static_cast<uint32_t>(
          std::clamp(std::isfinite(periods) ? periods : 1.0, 1.0, static_cast<double>(kMaxPeriods)));
      if (n > 1) {
        if (reflect) {
          PDF::ResampleGradientStops(stops, 0, n - 1);
        } else {
          PDF::ResampleGradientStopsUniform(stops, n - 1);
        }
        // Moves the outer circle on along the line from the origin through the centre, in step
        // with its growth, so that the original circle remains the first period. If the farthest
        // corner is 35 away and rx is 10, n is 4: the radius becomes 40 and the centre lies four
        // times as far from the origin as before.
        centre = {centre.x + (n - 1) * (centre.x - origin.x), centre.y + (n - 1) * (centre.y - origin.y)};
        radius = n * rx;
      }
    }
    const double last = stops.back().position;
    const double r = radius * last;
    if (std::hypot(origin.x - centre.x, origin.y - centre.y) > radius) {
      // The focus outside the circle: the circles swap, the stops run the other way.
      std::reverse(stops.begin(), stops.end());
      // Reversing and then subtracting keeps the positions ascending. With the last stop at 1,
      // stops at 0, 0.25 and 1 become 0, 0.75 and 1, with their colours in opposite order.
      for (PDF::GradientStop& stop : stops) stop.position = static_cast<float>(last - stop.position);
      coords[0] = centre.x, coords[1] = centre.y, coords[2] = r;
      coords[3] = origin.x, coords[4] = origin.y, coords[5] = 0;
    } else {
      coords[0] = origin.x, coords[1] = origin.y, coords[2] = 0;
      coords[3] = centre.x, coords[4] = centre.y, coords[5] = r;
    }
    matrix = tq_matrix(1, 0, 0, q, 0, 0).Multiplied(transform).Multiplied(Outer());
  }
  for (double c : coords)
    if (!std::isfinite(c)) return nullptr;
  if (!Finite(matrix)) return nullptr;
  // Stops outside 0..1 are clamped by the function's domain.
  for (PDF::GradientStop& stop : stops) stop.position = std::clamp(stop.position, 0.0f, 1.0f);
  PDF::IDictionary* function = PDF::CreateStitchingFunction(stops, factory);
  if (!function) return nullptr;
  PDF::IDictionary* pattern = PDF::CreateGradientShading(type, function, 1.0f, true);
  auto* shading = pattern->GetDictionary("Shading");
  if (!shading) return nullptr;
  PDF::IArray* array = factory->CreateArray(false);
  // An axial shading takes two points, four numbers; a radial one takes two circles of x, y and
  // radius, six numbers. Coords is written here because the shading is created without the
  // geometry.
  for (int i = 0; i < (type == 2 ? 4 : 6); ++i) array->Add(Number(factory, coords[i]));
  shading->Set("Coords", array);
  pattern->Set("Matrix", PDF::MatrixToArray(factory, matrix));
  return pattern;
}

// Keeps four transformed corners instead of a rectangle, since the matrix may rotate or skew. A
// rectangle of 10 by 20 at the origin is stored as (0,20), (10,20), (10,0), (0,0) before the
// transform, which is the order of a closed outline.
void PaintWriter::SetTileClip(const tq_rect& rect, const tq_matrix& matrix) {
  m_tileClip[0] = {rect.x, rect.y + rect.height};
  m_tileClip[1] = {rect.x + rect.width, rect.y + rect.height};
  m_tileClip[2] = {rect.x + rect.width, rect.y};
  m_tileClip[3] = {rect.x, rect.y};
  matrix.TransformPoints(m_tileClip, 4);
  m_hasTileClip = true;
}

// Keeps one colour space for each profile in the import context, so that colours sharing a profile
// share one embedded stream. `components` has to be the profile's own channel count, because the
// first call's count stays with the cached entry; SetSolidColor asks only after the transform has
// accepted that count.
PDF::IObject* PaintWriter::GetColorSpace(CColorTansformer* profile, uint32_t components) {
  if (!profile || !m_context || !profile->GetPart()) return nullptr;
  auto found = m_context->colorSpaces.find(profile);
  if (found != m_context->colorSpaces.end()) return found->second;
  ISmartPtr<IStream> data;
  profile->GetPart()->GetStream(data, false);
  PDF::IObject* space = nullptr;
  if (data && data->GetSize() > 0) {
    IObjectFactory* factory = m_context->GetFactory();
    data->Rewind();
    PDF::IStreamObject* stream =
        factory->CreateStream(factory->CreateDictEntries(), ISmartPtr<IStream>(), false);
    PDF::CreateFlateStream(m_context->GetDOM(), data.Get(), stream);
    stream->Set("N", factory->CreateInteger(components));
    PDF::IArray* array = factory->CreateArray(false);
    array->Add(Name(factory, "ICCBased"));
    array->Add(factory->CreateReference(stream));
    space = array;
  }
  // Null is stored as well, so a profile part without data is not read again for each colour.
  m_context->colorSpaces[profile] = space;
  return space;
}

// Never returns null: each failure is thrown, and the two callers turn anything but lack of memory
// into a missing image. The result points into the context's cache and is not the caller's to
// free.
const XPSImageRecord* PaintWriter::GetImage(const char16_t* source) {
  if (!source || !m_resources || !m_context || !m_scope) ThrowEngineError(ErrorInvalidFormat);
  std::u16string_view text(source);
  WString imageName(text), profileName;
  // Handles the form with a profile. "{ColorConvertedBitmap /a.jpg /p.icc}" gives the image name
  // "/a.jpg" and the profile name "/p.icc". The 21 characters removed are the brace and the
  // keyword, and the profile name ends at the next blank or closing brace.
  if (text.starts_with(u"{ColorConvertedBitmap")) {
    text.remove_prefix(21);
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    const size_t blank = text.find(u' ');
    if (blank == std::u16string_view::npos) ThrowEngineError(ErrorInvalidFormat);
    imageName = WString(text.substr(0, blank));
    std::u16string_view rest = text.substr(blank + 1);
    while (!rest.empty() && rest.front() == u' ') rest.remove_prefix(1);
    const size_t close = rest.find_first_of(u" }");
    profileName = WString(rest.substr(0, close));
  }
  AString part;
  if (!m_scope->ResolvePartName(imageName.c_str(), part)) ThrowEngineError(ErrorInvalidFormat);
  CImage* image = m_resources->GetImage(part.c_str());
  if (!image) ThrowEngineError(ErrorInvalidFormat);
  CColorTansformer* profile = nullptr;
  if (!profileName.empty()) {
    AString profilePart;
    // A profile name that does not resolve is not an error; the image is then used as if no
    // profile had been given.
    if (m_scope->ResolvePartName(profileName.c_str(), profilePart))
      profile = m_resources->GetColorTransformer(profilePart.c_str());
  }
  // The profile is part of the key, so the same picture with and without one makes two records.
  auto key = std::make_pair(image, profile);
  auto found = m_context->images.find(key);
  if (found != m_context->images.end()) return &found->second;

  auto* props = dynamic_cast<PDF::CDocProps*>(m_context->GetDOM()->GetDocCollections());
  if (!props) ThrowEngineError(ErrorInvalidUse);
  XPSImageRecord record;
  record.width = image->GetWidth();
  record.height = image->GetHeight();
  double resolution = image->GetResolution();
  // Written as a negated comparison so that NaN fails too. Both users of the record divide by the
  // resolution, so it must be positive and finite.
  if (!(resolution > 0) || !std::isfinite(resolution)) resolution = CImage::kDefaultResolution;
  record.resolutionX = record.resolutionY = resolution;
  // JPEG data goes in as it is, except four-component data, whose inversion conventions differ.
  if (image->GetImageType() == ImageTypeJPEG && !profile && image->GetPixelFormat() != Graphics::BitmapCMYK) {
    try {
      ISmartPtr<IStream> data = image->GetStream();
      // The stream may have been read before, so it is taken back to its start.
      data->Rewind();
      record.image = props->CreateImageFromStream(data.Get());
    } catch (const CException& e) {
      // Any other failure only means that the data cannot be embedded as it stands; the empty
      // record sends control on to the decoded bitmap below.
      if (e.GetCode() == ErrorOutOfMemory) throw;
      record.image.Reset();
    }
  }
  if (!record.image) {
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = image->GetBitmap();
    if (!bitmap) ThrowEngineError(ErrorInvalidFormat);
    record.image = props->CreateImage(bitmap.Get(), 255, 50);
  }
  if (!record.image) ThrowEngineError(ErrorInvalidFormat);
  return &m_context->images.emplace(key, std::move(record)).first->second;
}

PDF::IObject* PaintWriter::MakeImagePattern(XML::Node* brush) {
  const char16_t* source = brush->GetAttribute(u"ImageSource");
  const XPSImageRecord* image = nullptr;
  try {
    image = GetImage(source);
  } catch (const CException& e) {
    if (e.GetCode() == ErrorOutOfMemory) throw;
    image = nullptr;
  }
  if (!image) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(1))
      LogLine(log) << "TQ: Error creating PDF image from "
                   << (source ? PDF::WideToUtf8(WString(source)) : AString("(None)")) << "\n";
    return nullptr;
  }
  const tq_rect viewbox = ReadBox(brush, u"Viewbox"), viewport = ReadBox(brush, u"Viewport");
  // The comparisons are negated so that NaN is refused along with zero. The viewbox extents are
  // divisors further down, and a viewport without extent would give a cell with a zero step.
  if (!(std::fabs(viewbox.width) > 1e-9) || !(std::fabs(viewbox.height) > 1e-9) ||
      !(std::fabs(viewport.width) > 1e-9) || !(std::fabs(viewport.height) > 1e-9))
    return nullptr;
  tq_matrix transform;
  ReadTransformProperty(m_scope, brush, transform, u"Transform");
  // The cell is drawn from the origin, and the viewport's position is carried by the pattern
  // matrix. Multiplied applies the left matrix first: move, then brush transform, then outer
  // matrix.
  const tq_matrix pattern =
      tq_matrix::MakeTranslate(viewport.x, viewport.y).Multiplied(transform).Multiplied(Outer());
  const double w = viewport.width, h = viewport.height;
  const double iw = image->width * 96.0 / image->resolutionX, ih = image->height * 96.0 / image->resolutionY;
  // A PDF image fills the unit square with its top at y = 1, so the negative height turns it for
  // coordinates that run downwards. An image 300 pixels wide at a resolution of 150 is 300 * 96 /
  // 150 = 192 units wide; with a viewbox 96 wide and a viewport 48 wide it is scaled by 0.5 to 96,
  // and without tiling the pattern's box shows the first 48.
  const tq_matrix place = tq_matrix(iw, 0, 0, -ih, 0, ih)
                              .Multiplied(tq_matrix::MakeTranslate(-viewbox.x, -viewbox.y))
                              .Multiplied(tq_matrix::MakeScale(w / viewbox.width, h / viewbox.height));
  if (!Finite(pattern) || !Finite(place)) return nullptr;
  const int32_t mode = ReadTileMode(brush);
  tq_rect cell{0, 0, std::fabs(w), std::fabs(h)};
  tq_vector<tq_matrix> copies;
  MirrorCopies(mode, std::fabs(w), std::fabs(h), copies, cell);
  // A PDF tiling pattern always repeats, so a brush that does not tile needs a clip to its single
  // cell. It is only recorded here, for whoever paints with the pattern.
  if (mode == 0) SetTileClip(tq_rect{0, 0, w, h}, pattern);
  TileCell tile = MakeTile(FactoryOf(m_graphics), cell, pattern, 3);
  for (const tq_matrix& copy : copies) {
    const tq_matrix m = place.Multiplied(copy);
    tile.graphics->DrawXObject(image->image.Get(), &m, nullptr, true);
  }
  FinishTile(m_context->GetDOM(), tile);
  return tile.stream;
}

// Draws the visual into a pattern cell with a nested converter. The visual is either written
// inside the brush or named as a resource; `folder` then receives the place against which the
// resource's own references are resolved.
PDF::IObject* PaintWriter::MakeVisualPattern(XML::Node* brush) {
  XML::Node* holder = FindPropertyElement(brush, u"Visual", 0);
  XML::Node* visual = holder;
  AString folder;
  if (!holder) {
    WString key;
    if (!ParseStaticResource(brush->GetAttribute(u"Visual"), key) || !m_scope) return nullptr;
    visual = m_scope->FindResource(key.c_str(), &folder);
    if (!visual) return nullptr;
  }
  const tq_rect viewbox = ReadBox(brush, u"Viewbox"), viewport = ReadBox(brush, u"Viewport");
  if (!(std::fabs(viewbox.width) > 1e-9) || !(std::fabs(viewbox.height) > 1e-9) ||
      !(std::fabs(viewport.width) > 1e-9) || !(std::fabs(viewport.height) > 1e-9))
    return nullptr;
  // A visual that paints with itself, directly or through other brushes, is drawn once.
  XML::Node* guard = holder ? holder : visual;
  if (!m_context->EnterVisual(guard)) return nullptr;
  // Declared only after EnterVisual has succeeded, so LeaveVisual is called just for nodes that
  // were entered, and on each way out, including an exception from the nested drawing. Without it
  // the visual would stay marked and later uses of it would be refused.
  struct Leave {
    XPSImportContext* context;
    XML::Node* node;
    ~Leave() { context->LeaveVisual(node); }
  } leave{m_context, guard};

  tq_matrix transform;
  ReadTransformProperty(m_scope, brush, transform, u"Transform");
  // Unlike the image pattern, the cell keeps the viewbox's coordinates and the scaling sits in the
  // pattern matrix. With a viewbox of 0,0,100,100 and a viewport of 50,50,25,25, the point
  // (100,100) is scaled to (25,25) and moved to (75,75).
  const tq_matrix pattern =
      tq_matrix::MakeTranslate(-viewbox.x, -viewbox.y)
          .Multiplied(tq_matrix::MakeScale(viewport.width / viewbox.width, viewport.height / viewbox.height))
          .Multiplied(tq_matrix::MakeTranslate(viewport.x, viewport.y))
          .Multiplied(transform)
          .Multiplied(Outer());
  if (!Finite(pattern)) return nullptr;
  const int32_t mode = ReadTileMode(brush);
  tq_rect cell = viewbox;
  tq_vector<tq_matrix> copies;
  MirrorCopies(mode, viewbox.width, viewbox.height, copies, cell);
  if (mode == 0) SetTileClip(viewbox, pattern);
  TileCell tile = MakeTile(FactoryOf(m_graphics), cell, pattern, 2);
  ResourceScope scope(*m_scope);
  if (!folder.empty()) scope = ResourceScope(m_scope->GetPackage(), folder);
  for (size_t i = 0; i < copies.size(); ++i) {
    const bool mirrored = i > 0;
    if (mirrored) {
      // The mirrors of a cell that starts away from the origin turn about its own corner.
      const tq_matrix about = tq_matrix::MakeTranslate(-viewbox.x, -viewbox.y)
                                  .Multiplied(copies[i])
                                  .Multiplied(tq_matrix::MakeTranslate(viewbox.x, viewbox.y));
      // Saved and restored around each mirrored copy, because Concat adds to the current matrix
      // and the next copy would otherwise be mirrored on top of this one.
      tile.graphics->SaveState();
      tile.graphics->Concat(about);
    }
    CContentToPDF nested(tile.graphics.Get(), visual, m_resources, nullptr, m_context, scope);
    // The holder is only the property element around the visual, so its children are drawn; a
    // visual found as a resource is itself the element to draw.
    if (holder) {
      nested.WalkChildren(holder);
    } else {
      nested.WalkElement(visual);
    }
    if (mirrored) tile.graphics->RestoreState();
  }
  FinishTile(m_context->GetDOM(), tile);
  return tile.stream;
}

// Returns a soft mask dictionary, or null when the mask is no pattern, as with a solid colour.
// After null m_alpha holds the constant opacity to apply instead; after a mask it is 1, so that
// the mask is not counted twice.
PDF::IDictionary* PaintWriter::WriteOpacityMask(XML::Node* element, const tq_rect& box) {
  m_maskMode = true;
  m_alpha = 1;
  m_hasTileClip = false;
  // Ends mask mode on every return and on exceptions. If the flag stayed set, later brushes would
  // lose their outer matrix and their own opacity.
  struct Reset {
    bool& mode;
    ~Reset() { mode = false; }
  } reset{m_maskMode};
  if (!element || !m_graphics) return nullptr;
  const char16_t* colour = nullptr;
  XML::Node* brush = FindBrush(element, u"OpacityMask", colour);
  PDF::IObject* pattern = brush ? MakePattern(brush, box) : nullptr;
  if (!pattern) {
    double opacity = 1;
    const double running = Running();
    GetBrushOpacity(element, u"OpacityMask", opacity);
    // The mask's own alpha, without the running opacity the element applies anyway.
    m_alpha = running > 0 ? opacity / running : opacity;
    return nullptr;
  }
  IObjectFactory* factory = FactoryOf(m_graphics);
  PDF::IStreamObject* form = factory->CreateStream(factory->CreateDictEntries(), ISmartPtr<IStream>(), false);
  form->Set("Type", Name(factory, "XObject"));
  form->Set("Subtype", Name(factory, "Form"));
  form->Set("BBox", PDF::RectToArray(factory, box));
  form->Set("Matrix", PDF::MatrixToArray(factory, tq_matrix()));
  PDF::IDictionary* group = factory->CreateDictionary(nullptr, false);
  group->Set("Type", Name(factory, "Group"));
  group->Set("S", Name(factory, "Transparency"));
  group->Set("CS", Name(factory, "DeviceRGB"));
  group->Set("I", factory->CreateBoolean(false, true, false));
  group->Set("K", factory->CreateBoolean(false, true, false));
  form->Set("Group", group);
  PDF::IDictionary* resources = factory->CreateDictionary(nullptr, false);
  form->Set("Resources", resources);
  {
    // The form's content is one rectangle, the size of the box, filled with the pattern. The
    // graphics write into the form's own resources dictionary, so the pattern is registered there
    // and not with the page.
    auto graphics =
        MakeRef<PDF::Content::CPDFGraphics>(PDF::CContentResources::FromDictionary(resources, form), nullptr);
    graphics->SetTransparency(static_cast<float>(m_alpha), 1.0f, nullptr);
    graphics->SetPattern(pattern, false);
    graphics->SetEvenOdd(false);
    graphics->AddRect(box);
    graphics->EndPath(4);
    ISmartPtr<IStream> bytes = graphics->WriteTo();
    PDF::CreateFlateStream(m_context->GetDOM(), bytes.Get(), form);
  }
  PDF::IDictionary* mask = factory->CreateDictionary(nullptr, false);
  mask->Set("Type", Name(factory, "Mask"));
  // A shading's luminosity is the mask; a tile's own transparency is.
  const bool tiling = dynamic_cast<PDF::IStreamObject*>(pattern) != nullptr;
  mask->Set("S", Name(factory, tiling ? "Alpha" : "Luminosity"));
  mask->Set("G", factory->CreateReference(form));
  m_alpha = 1;
  return mask;
}

// Finds image brushes that can be drawn once as a picture, with no pattern. It records the
// viewport as the tile clip, which belongs with a following DrawImageBrush, since that call places
// the whole image and does not cut it to the viewport. When null is returned, the clip state is
// left as it was.
XML::Node* PaintWriter::FindUntiledImageBrush(XML::Node* element, const char16_t* property) {
  const char16_t* colour = nullptr;
  XML::Node* brush = element ? FindBrush(element, property, colour) : nullptr;
  const char16_t* name = brush ? brush->GetName() : nullptr;
  if (!name || std::u16string_view(name) != u"ImageBrush" || ReadTileMode(brush) != 0) return nullptr;
  tq_matrix transform;
  ReadTransformProperty(m_scope, brush, transform, u"Transform");
  SetTileClip(ReadBox(brush, u"Viewport"), transform.Multiplied(Outer()));
  return brush;
}

// False means that nothing has been drawn, as all checks come before the first drawing call, so
// the caller is free to paint the brush another way.
bool PaintWriter::DrawImageBrush(XML::Node* brush, double elementOpacity) {
  const XPSImageRecord* image = nullptr;
  try {
    image = GetImage(brush->GetAttribute(u"ImageSource"));
  } catch (const CException& e) {
    if (e.GetCode() == ErrorOutOfMemory) throw;
    image = nullptr;
  }
  if (!image) return false;
  const tq_rect viewbox = ReadBox(brush, u"Viewbox"), viewport = ReadBox(brush, u"Viewport");
  if (!(std::fabs(viewbox.width) > 1e-9) || !(std::fabs(viewbox.height) > 1e-9)) return false;
  tq_matrix transform;
  ReadTransformProperty(m_scope, brush, transform, u"Transform");
  const double iw = image->width * 96.0 / image->resolutionX, ih = image->height * 96.0 / image->resolutionY;
  // The same placement as in MakeImagePattern, but with the viewport's position and the brush
  // transform included. Outer() is left out, because a drawn object, unlike a pattern, goes
  // through the current matrix of the content stream.
  const tq_matrix place =
      tq_matrix(iw, 0, 0, -ih, 0, ih)
          .Multiplied(tq_matrix::MakeTranslate(-viewbox.x, -viewbox.y))
          .Multiplied(tq_matrix::MakeScale(viewport.width / viewbox.width, viewport.height / viewbox.height))
          .Multiplied(tq_matrix::MakeTranslate(viewport.x, viewport.y))
          .Multiplied(transform);
  if (!Finite(place)) return false;
  const double opacity = m_maskMode ? 1 : std::clamp(ReadDouble(brush, u"Opacity", 1), 0.0, 1.0);
  // Computed afresh from the running opacity and not from m_alpha, so no earlier SetBrush call is
  // needed. Running 0.5, element 0.5 and brush 1 give 0.25.
  m_graphics->SetTransparency(static_cast<float>(Running() * elementOpacity * opacity), -1.0f, nullptr);
  m_graphics->DrawXObject(image->image.Get(), &place, nullptr, true);
  return true;
}

}  // namespace TQ::XPS
