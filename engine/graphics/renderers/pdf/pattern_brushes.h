#pragma once
// The brushes of pattern paints: shadings (gradients, sampled function shadings and meshes) and
// tiling patterns (a cell rendered once into a tile by a nested renderer and wrapped), and the
// nested rendering that pattern tiles and soft-mask groups share.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "platform/d2d/d2d1.h"

namespace TQ {
namespace PDF {
class CFont;
class IDictionary;
class IResources;
class IStreamObject;
class IXOForm;
}  // namespace PDF

namespace Graphics {

class CD2DBitmapContext;
class CD2DRendererPDF;
struct PaintParams;
struct RenderSettings;

// Sampled shadings and meshes drawn through a bitmap keep at most this many pixels a side;
// function-based shadings at most kMaxShadingSamples.
constexpr uint32_t kMaxShadingBitmap = 2000;
constexpr uint32_t kMaxShadingSamples = 1024;
// Mesh shadings read at most this many patches.
constexpr uint32_t kMaxMeshPatches = 100000;
// Meshes reach targets that keep vectors as patches up to this many of them, within this many
// DIPs of the page's origin; beyond, as a tile.
constexpr uint32_t kMaxVectorMeshPatches = 65536;
constexpr float kVectorMeshReach = 1 << 20;
// Gradients (axial, radial) sample their functions this many times.
constexpr uint32_t kGradientSamples = 256;

// A brush for the shading (types 1 to 7) in shading space, or none. `toDevice` maps shading
// space to device DIPs: sampled shadings and meshes are drawn through a bitmap at device
// resolution over the part of `visible` (device DIPs) that they cover. The paint's brush matrix
// is set to the brush's own transform to shading space.
void MakeShadingBrush(PaintParams& paint, TComPtr<ID2D1Brush>& brush, PDF::IDictionary* shading,
                      ID2D1RenderTarget* deviceContext, PDF::IResources* resources,
                      const D2D1_MATRIX_3X2_F& toDevice, const D2D1_RECT_F& visible);

// A wrapping bitmap brush of the pattern's cell rendered once at device resolution, mapping the
// tile onto exactly one cell (the paint's brush matrix maps tile pixels to pattern space). An
// uncoloured cell fills and strokes in the paint's own colour. A cell in use already (a pattern that
// reaches itself) gives no brush; a pattern that is not a form or has a zero step raises
// ErrorInvalidFormat.
void MakeTilingBrush(PaintParams& paint, TComPtr<ID2D1Brush>& brush, PDF::IStreamObject* pattern,
                     ID2D1RenderTarget* deviceContext, PDF::IResources* resources,
                     const D2D1_MATRIX_3X2_F& patternBase, CD2DRendererPDF* renderer);

// The resources of a Type 3 font's Resources, or null.
PDF::IResources* GetFontResources(PDF::CFont* font);

// Whether the target records a print job's pages, which keep vectors as a page of a PDF file
// does: there shadings of patches and transparency groups stay what they are instead of tiles.
bool KeepsVectors(ID2D1RenderTarget* deviceContext);

// An offscreen bitmap context of the size at the DPI, with the device context's factory;
// ErrorLibrary when it gets no target.
ISmartPtr<CD2DBitmapContext> CreateOffscreenContext(ID2D1RenderTarget* deviceContext, uint32_t width,
                                                    uint32_t height, float dpiX, float dpiY);

// Draws a form's content (a tiling cell, a group) whole into the offscreen context with a
// nested renderer of `parent`'s kind: the parent's settings (ClearType and default text
// antialiasing become grayscale), its in-use set and document, level 0, no annotations. The
// target is first cleared to `background` (null: transparent); with `fill` and `stroke` the
// nested paints start from their colours. A group's layer (`group`) keeps rectangle edges that
// fall inside pixels. Each matrix of `placements` (at least one) draws the content once, clipped
// to `clip` in content space. The nested status bits go to the parent.
void RenderNested(CD2DBitmapContext* offscreen, CD2DRendererPDF* parent, PDF::IXOForm* form,
                  PDF::IResources* fallbackResources, const tq_matrix* placements, uint32_t placementCount,
                  const tq_rect& clip, const D2D1_COLOR_F* background, bool group,
                  const PaintParams* fill = nullptr, const PaintParams* stroke = nullptr);

}  // namespace Graphics
}  // namespace TQ
