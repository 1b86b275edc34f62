#pragma once
// The paint of fixed-page markup as the converters see it: the opacity that a Fill, Stroke or
// OpacityMask property gives, which decides whether an element shows at all, and, bound to a
// PDF drawing interface, the PDF paint the property becomes (a colour, a shading or tiling
// pattern, a soft mask).

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/allocator.h"

namespace TQ {
struct tq_rect;
namespace XML {
class Node;
}
namespace PDF {
class IObject;
class IDictionary;
namespace Content {
class CPDFGraphics;
}
}  // namespace PDF
namespace XPS {

class CColorTansformer;
class CResources;
class ResourceScope;
class XPSImportContext;
struct XPSImageRecord;

class PaintWriter {
 public:
  // `scope` resolves StaticResource references and ContextColor profiles; may be null.
  explicit PaintWriter(const ResourceScope* scope, double runningOpacity = 1)
      : m_scope(scope), m_running(runningOpacity) {}
  // Bound to the graphics it sets fills (or with `stroke` strokes) on. `matrix` is the walker's
  // current matrix and `running` the converter's running opacity, both read when a paint is set.
  PaintWriter(const ResourceScope* scope, XPSImportContext* context, CResources* resources,
              PDF::Content::CPDFGraphics* graphics, bool stroke, const tq_matrix* matrix,
              const double* running)
      : m_scope(scope),
        m_context(context),
        m_resources(resources),
        m_graphics(graphics),
        m_stroke(stroke),
        m_matrix(matrix),
        m_runningRef(running) {}

  // The opacity of `property` of `element` (an attribute colour or resource, or a property
  // element's first child) times the running opacity, in `opacity` (1 when there is nothing to
  // read). True when the property is a brush element; a colour attribute gives false with its
  // alpha in `opacity`.
  bool GetBrushOpacity(XML::Node* element, const char16_t* property, double& opacity) const;

  // While an opacity mask is written, brushes' own Opacity does not apply.
  void SetMaskMode(bool mask) { m_maskMode = mask; }

  // Sets the PDF paint of `property` ("Fill", "Stroke"); `box` is the element's extent in its own
  // space, which gradients must cover. False when nothing was set.
  bool SetBrush(XML::Node* element, const char16_t* property, const tq_rect& box);
  bool SetBrushElement(XML::Node* brush, const tq_rect& box);
  bool SetSolidColor(const char16_t* text);
  // The brush as a PDF pattern (made in the target document), or null: solid colours, unknown
  // elements, brushes without stops or image, and visuals already being drawn give none.
  PDF::IObject* MakePattern(XML::Node* brush, const tq_rect& box);
  // The soft mask of the OpacityMask of `element`, or null, when the mask is a plain colour or
  // solid brush (its alpha is then GetAlpha) or there is none (alpha 1).
  PDF::IDictionary* WriteOpacityMask(XML::Node* element, const tq_rect& box);
  // Draws an ImageBrush's image once, placed by its Viewbox, Viewport and Transform; false when
  // the image cannot be had.
  bool DrawImageBrush(XML::Node* brush, double elementOpacity);
  // The ImageBrush of `property` when it has TileMode None, which also sets the tile clip.
  XML::Node* FindUntiledImageBrush(XML::Node* element, const char16_t* property);
  // The last paint with TileMode None is confined to this quadrilateral (in the space of the
  // page's base, i.e. the space the walker's current matrix maps into).
  bool HasTileClip() const { return m_hasTileClip; }
  const tq_point* GetTileClip() const { return m_tileClip; }
  float GetAlpha() const { return static_cast<float>(m_alpha); }

  // The ICCBased colour space of a colour-profile part of `components` channels, made once per
  // conversion; null when the part holds no data.
  PDF::IObject* GetColorSpace(CColorTansformer* profile, uint32_t components);
  // The PDF image of an ImageSource value, with its resolution; ErrorInvalidFormat when the
  // package has no such image.
  const XPSImageRecord* GetImage(const char16_t* source);

 private:
  bool BrushElementOpacity(XML::Node* brush, double& opacity) const;
  double Running() const { return m_runningRef ? *m_runningRef : m_running; }
  // The brush element `property` names: a resource or the property element's first child; null
  // for a colour value (returned in `colour`) or nothing.
  XML::Node* FindBrush(XML::Node* element, const char16_t* property, const char16_t*& colour);
  tq_matrix Outer() const;
  PDF::IObject* MakeGradient(XML::Node* brush, const tq_rect& box, bool radial);
  PDF::IObject* MakeImagePattern(XML::Node* brush);
  PDF::IObject* MakeVisualPattern(XML::Node* brush);
  void SetTileClip(const tq_rect& rect, const tq_matrix& matrix);

  const ResourceScope* m_scope;
  XPSImportContext* m_context = nullptr;
  CResources* m_resources = nullptr;
  PDF::Content::CPDFGraphics* m_graphics = nullptr;
  bool m_stroke = false;
  const tq_matrix* m_matrix = nullptr;
  double m_running = 1;
  const double* m_runningRef = nullptr;
  bool m_maskMode = false;
  double m_alpha = 1;
  bool m_hasTileClip = false;
  tq_point m_tileClip[4]{};
};

}  // namespace XPS
}  // namespace TQ
