/*
 * Writes the brush of one element property into the page's XML tree, either as an attribute on the
 * bound element or as a brush element that m_brush points to. SetElement binds the writer first;
 * the paths that write to m_element raise ErrorInvalidUse without it. An image, gradient or visual
 * setter then establishes m_brush. Tile mode, spread, stops, transform and opacity only decorate
 * that element and silently do nothing while m_brush is null, so they have to come after it.
 */
#include "engine/xps/import/brush.h"

#include <cmath>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/text_buffer.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xps/import/markup_text.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/xps_image.h"

namespace TQ::XPS::Import {

namespace {

// A key of br00000001 gives "{StaticResource br00000001}"; a null key is treated as empty text.
WString StaticResourceText(const char16_t* key) {
  WString text(u"{StaticResource ");
  text += key ? key : u"";
  text += u'}';
  return text;
}

// Both unit attributes are written along with the boxes so that the numbers are read as
// coordinates, not as fractions.
void SetAbsoluteBoxes(XML::Node* brush, const tq_rect& viewbox, const tq_rect& viewport) {
  SetRectAttribute(brush, u"Viewbox", viewbox);
  SetRectAttribute(brush, u"Viewport", viewport);
  brush->SetAttribute(u"ViewboxUnits", u"Absolute");
  brush->SetAttribute(u"ViewportUnits", u"Absolute");
}

}  // namespace

// Appends a fresh property element on each call, so code that wants to keep writing into an
// existing brush has to go through BrushChild.
XML::Node* CBrush::CreatePropertyElement() {
  if (!m_element) ThrowEngineError(ErrorInvalidUse);
  return m_element->AppendChild(PropertyElementName(m_element, m_property).c_str(), XML::XmlElement);
}

// Reuse depends on the element name: a second SetLinearGradient on the same binding overwrites the
// attributes of the first brush, while a different brush kind gets a new property element and
// replaces m_brush.
XML::Node* CBrush::BrushChild(const char16_t* name) {
  // A keyed resource bound by SetStaticResource takes the brush itself.
  if (m_brush && m_brush->GetName() && std::u16string_view(m_brush->GetName()) == name) return m_brush;
  m_brush = CreatePropertyElement()->AppendChild(name, XML::XmlElement);
  return m_brush;
}

// The relationship target and the name inside ImageSource come from the same widened text, so the
// markup and the page's relationships agree.
void CBrush::SetImageSource(const char* imagePart, const tq_rect& viewbox, const tq_rect& viewport,
                            const char* profilePart) {
  const WString image = OPC::OpcWide(imagePart);
  m_rels->AddRelationship(image.c_str());
  XML::Node* brush = BrushChild(u"ImageBrush");
  SetAbsoluteBoxes(brush, viewbox, viewport);
  if (profilePart && *profilePart) {
    const WString profile = OPC::OpcWide(profilePart);
    m_rels->AddRelationship(profile.c_str());
    // Image /a.png with profile /b.icc gives "{ColorConvertedBitmap /a.png /b.icc}"; the profile
    // is a part of its own and so gets its own relationship above.
    const WString source = u"{ColorConvertedBitmap " + image + u" " + profile + u"}";
    brush->SetAttribute(u"ImageSource", source.c_str());
  } else {
    brush->SetAttribute(u"ImageSource", image.c_str());
  }
}

// The image is looked up before anything is written, so an unknown part raises without leaving a
// relationship or a half-made brush behind.
void CBrush::SetImageBrush(const char* imagePart, const tq_rect& viewbox, const tq_rect& viewport,
                           const char* profilePart) {
  if (!imagePart || !m_resources || !m_resources->FindImage(OPC::OpcWide(imagePart).c_str()))
    ThrowEngineError(ErrorInvalidParam);
  SetImageSource(imagePart, viewbox, viewport, profilePart);
}

void CBrush::SetImageBrushFromPart(const char* imagePart, const tq_rect* viewport) {
  CImage* image =
      imagePart && m_resources ? m_resources->FindImage(OPC::OpcWide(imagePart).c_str()) : nullptr;
  if (!image) ThrowEngineError(ErrorInvalidParam);
  // A 200 by 100 image with no viewport gets 0, 0, 200, 100 for both boxes, which draws it at one
  // unit per pixel.
  const tq_rect box(0, 0, image->GetWidth(), image->GetHeight());
  SetImageSource(imagePart, box, viewport ? *viewport : box, nullptr);
}

void CBrush::SetTileMode(int32_t mode) {
  static const char16_t* const kModes[] = {u"Tile", u"FlipX", u"FlipY", u"FlipXY"};
  // Modes count from 1 and the table from 0, so 4 picks FlipXY; the range test keeps 0 or 5 from
  // indexing outside the table and leaves the attribute unwritten.
  if (m_brush && mode >= 1 && mode <= 4) m_brush->SetAttribute(u"TileMode", kModes[mode - 1]);
}

void CBrush::SetSpreadMethod(int32_t mode) {
  static const char16_t* const kModes[] = {u"Pad", u"Repeat", u"Reflect"};
  if (m_brush && mode >= 1 && mode <= 3) m_brush->SetAttribute(u"SpreadMethod", kModes[mode - 1]);
}

void CBrush::SetLinearGradient(const tq_point& start, const tq_point& end) {
  XML::Node* brush = BrushChild(u"LinearGradientBrush");
  SetPointAttribute(brush, u"StartPoint", start);
  SetPointAttribute(brush, u"EndPoint", end);
  brush->SetAttribute(u"MappingMode", u"Absolute");
}

// One radius serves both axes, so the gradient is a circle; an elliptical one needs SetTransform
// as well.
void CBrush::SetRadialGradient(const tq_point& center, const tq_point& origin, double radius) {
  XML::Node* brush = BrushChild(u"RadialGradientBrush");
  SetPointAttribute(brush, u"Center", center);
  SetPointAttribute(brush, u"GradientOrigin", origin);
  brush->SetAttribute(u"MappingMode", u"Absolute");
  SetNumberAttribute(brush, u"RadiusX", radius);
  SetNumberAttribute(brush, u"RadiusY", radius);
}

// Every call appends another GradientStops element, so pass all stops of a brush in a single call.
void CBrush::SetGradientStops(const GradientStopRecord* stops, uint32_t count) {
  if (!m_brush) return;
  XML::Node* list =
      m_brush->AppendChild(PropertyElementName(m_brush, u"GradientStops").c_str(), XML::XmlElement);
  for (uint32_t i = 0; i < count; ++i) {
    XML::Node* stop = list->AppendChild(u"GradientStop", XML::XmlElement);
    const double alpha = stops[i].alpha;
    // Alpha within 0.001 of 1 counts as opaque and is not passed on: 0.9995 is dropped, 0.998 is
    // kept.
    const bool opaque = std::fabs(alpha - 1) < 0.001;
    stop->SetAttribute(
        u"Color", ColorText(stops[i].red, stops[i].green, stops[i].blue, opaque ? nullptr : &alpha).c_str());
    SetNumberAttribute(stop, u"Offset", stops[i].offset);
  }
}

// An identity matrix is skipped, not written, so it does not clear a Transform set earlier on the
// same brush.
void CBrush::SetTransform(const tq_matrix& matrix) {
  if (m_brush && !matrix.IsIdentity()) SetMatrixAttribute(m_brush, u"Transform", matrix);
}

void CBrush::SetColor(const ColorRecord& color, const char16_t* profilePart, double opacity) {
  if (!m_element) ThrowEngineError(ErrorInvalidUse);
  // A record with any other tag counts as having no components, so its values are never read as
  // floats.
  const uint32_t count = color.tag == ColorTagN ? color.count : 0;
  WString value;
  if (profilePart && *profilePart) {
    // ContextColor takes the opacity first and the components after it: opacity 1 with 0.5 and
    // 0.25 makes a list of 1, 0.5, 0.25. The second loop bound limits reads to what the record can
    // hold, whatever its count says.
    CTextBuffer numbers;
    numbers.AppendNumber(opacity, false);
    for (uint32_t i = 0; i < count && i < ColorRecord::kMaxComponents; ++i) {
      numbers.AppendChar(u',');
      numbers.AppendNumber(color.GetFloat(static_cast<int>(i)), false);
    }
    value = u"ContextColor ";
    value += profilePart;
    value += u' ';
    value += numbers.GetText();
  } else if (count == 3) {
    value = ColorText(color.GetFloat(0), color.GetFloat(1), color.GetFloat(2), nullptr);
  } else {
    // Four components hold alpha-less CMYK-like data whose last three read as RGB.
    const auto component = [&](uint32_t i) { return i < count ? color.GetFloat(static_cast<int>(i)) : 0.0; };
    // The helper yields 0 for an index at or past the count, so GetFloat is not asked for a
    // missing component.
    value = ColorText(component(1), component(2), component(3), &opacity);
  }
  // The colour goes on the element itself and leaves m_brush alone, so SetOpacity and SetTransform
  // do not affect it.
  m_element->SetAttribute(m_property, value.c_str());
}

void CBrush::SetOpacity(double opacity) {
  // An opacity of -0.5 is written as 0; 1, more or NaN fails the comparison and writes nothing.
  if (m_brush && opacity < 1) SetNumberAttribute(m_brush, u"Opacity", opacity < 0 ? 0 : opacity);
}

void CBrush::SetReference(const char16_t* key) {
  if (!m_element) ThrowEngineError(ErrorInvalidUse);
  m_element->SetAttribute(m_property, StaticResourceText(key).c_str());
}

// The reference is written in either case. Without `create` the method stops there, returns null
// and leaves m_brush as it was, since the keyed brush is expected to be filled only once. With it,
// the same box is used as viewbox and viewport, so the content is not scaled.
XML::Node* CBrush::SetVisualBrushResource(const char16_t* key, bool create, const tq_rect& box) {
  SetReference(key);
  if (!create || !m_resources) return nullptr;
  m_brush = m_resources->GetDictionaryEntry(key, DictionaryVisualBrush);
  SetAbsoluteBoxes(m_brush, box, box);
  return m_brush->AppendChild(u"VisualBrush.Visual", XML::XmlElement);
}

// Goes past BrushChild on purpose of the result: each call yields a new, empty Visual element,
// never one that already has content.
XML::Node* CBrush::SetVisualBrush(const tq_rect& box) {
  m_brush = CreatePropertyElement()->AppendChild(u"VisualBrush", XML::XmlElement);
  SetAbsoluteBoxes(m_brush, box, box);
  return m_brush->AppendChild(u"VisualBrush.Visual", XML::XmlElement);
}

// With `create`, m_brush becomes the dictionary entry, and a following gradient setter finds it by
// name in BrushChild and fills it there. Without it, call no gradient setter afterwards:
// SetLinearGradient or SetRadialGradient would add an inline brush beside the reference.
void CBrush::SetStaticResource(const char16_t* key, bool create, bool radial) {
  SetReference(key);
  if (create && m_resources)
    m_brush =
        m_resources->GetDictionaryEntry(key, radial ? DictionaryRadialGradient : DictionaryLinearGradient);
}

}  // namespace TQ::XPS::Import
