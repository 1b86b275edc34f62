#pragma once
// The drawers of fixed-page elements under the XPS renderer: Path geometry with its fill and
// stroke, Glyphs runs, the clips and opacity masks any element may carry, and the brushes
// (solid, linear and radial gradients, image and visual brushes) with their tiling.

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/graphics/d2d/glyphs_measure.h"
#include "engine/graphics/renderers/d2d_blocks.h"
#include "platform/d2d/d2d1.h"

namespace TQ {
namespace XML {
class Node;
}
namespace Graphics {

class CD2DRendererXPS;
class XPSRenderState;

// Periods a Repeat or Reflect gradient spreads over at most; beyond them it pads.
constexpr uint32_t kMaxGradientPeriods = 256;

class XPSBrushBuilder {
 public:
  explicit XPSBrushBuilder(CD2DRendererXPS* renderer) : m_renderer(renderer) {}

  // The brush of property `property` of `element` (an attribute, a resource reference or the
  // property element; with `isPropertyElement` the element is the property element itself), its
  // opacity multiplied by `opacity` and (with `elementOpacity`) the element's Opacity. Null when
  // there is none.
  TComPtr<ID2D1Brush> Build(XML::Node* element, const char16_t* property, float opacity,
                            bool isPropertyElement, bool elementOpacity = true);
  bool BuiltBitmap() const { return m_bitmap; }

 private:
  TComPtr<ID2D1Brush> FromElement(XML::Node* brush);
  TComPtr<ID2D1Brush> FromColorText(const char16_t* text);
  TComPtr<ID2D1Brush> Gradient(XML::Node* brush, bool radial);
  TComPtr<ID2D1Brush> VisualBrush(XML::Node* brush);
  TComPtr<ID2D1Brush> ImageBrush(XML::Node* brush);
  // The size (columns × rows) a width × height image is best drawn at through `pixelToUser` and
  // the device transform; false when it is drawn as it is.
  bool ChooseImageSize(const D2D1_MATRIX_3X2_F& pixelToUser, uint32_t width, uint32_t height,
                       uint32_t& columns, uint32_t& rows, bool& rotated);
  // A tile of w × h device pixels wrapped per TileMode; `tileToUser` maps its pixels to the user
  // space of the brush.
  // Viewbox to viewport, then the brush's Transform; false when it cannot be used.
  bool ViewToUser(XML::Node* brush, const tq_rect& viewbox, const tq_rect& viewport,
                  D2D1_MATRIX_3X2_F& matrix);
  TComPtr<ID2D1Brush> TileBrush(XML::Node* brush, ID2D1Bitmap* bitmap, const D2D1_MATRIX_3X2_F& tileToUser,
                                bool smooth);
  bool ParseColor(const char16_t* text, D2D1_COLOR_F& colour);

  CD2DRendererXPS* m_renderer;
  AString m_baseFolder;
  bool m_bitmap = false;
};

class XPSElementDrawer {
 public:
  explicit XPSElementDrawer(CD2DRendererXPS* renderer) : m_renderer(renderer) {}
  ~XPSElementDrawer();
  XPSElementDrawer(const XPSElementDrawer&) = delete;
  XPSElementDrawer& operator=(const XPSElementDrawer&) = delete;

  void DrawPath(XML::Node* path, XPSRenderState& state);
  // The element's Clip (with `record`, the element is the Canvas.Clip property element and the
  // clip goes to the state). Without `record` the clip stays pushed until the drawer is cleaned.
  void ApplyClip(XML::Node* element, XPSRenderState& state, bool record);
  void ApplyOpacityMask(XML::Node* element, XPSRenderState& state, bool record);
  // Pops what ApplyClip and ApplyOpacityMask pushed without recording.
  void Clean();

  // The geometry of `property` ("Data", "Clip") with paint mode 4 (filled figures), 3 (stroked
  // figures) or 1 (clip); null without one. Unreadable geometry raises ErrorInvalidFormat.
  TComPtr<ID2D1Geometry> BuildGeometry(XML::Node* element, const char16_t* property, int32_t mode,
                                       bool isPropertyElement, bool* rectangle);

 private:
  CD2DRendererXPS* m_renderer;
  std::vector<ClipEntry> m_pushed;
};

// Stroke style of a Path's pen attributes; `width` receives StrokeThickness.
TComPtr<ID2D1StrokeStyle> CreateXPSStrokeStyle(ID2D1Factory* factory, XML::Node* path, float& width);

class XPSGlyphs final : public XPSGlyphsMeasure {
 public:
  XPSGlyphs(CD2DRendererXPS* renderer, XPS::CResources* source, const char* baseUri);
  void Draw(XML::Node* glyphs, XPSRenderState& state);

 private:
  ~XPSGlyphs() override = default;
  CD2DRendererXPS* m_renderer;
};

}  // namespace Graphics
}  // namespace TQ
