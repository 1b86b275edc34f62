#pragma once
// The PDF graphics state of the renderer (PDFGraphicsState) with its paints (PaintParams) and
// text state (TextState); the stack of saved states of q and Q (PDFStateStack), which keeps the
// clips each save level pushed on the device so they can be popped and pushed again; the page
// clip; and the cursor that walks the codes of a shown string (TextRunCursor).

#include <cstdint>
#include <string_view>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/graphics/renderers/d2d_blocks.h"
#include "engine/graphics/renderers/pdf/soft_mask.h"
#include "engine/graphics/renderers/stroke_params.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "platform/d2d/d2d1.h"

namespace TQ {
namespace PDF {
class IObject;
class IResources;
}  // namespace PDF

namespace Graphics {

class CD2DRendererPDF;
class PDFGraphicsState;
struct RenderSettings;

// How one paint (fill or stroke) colours what it paints.
struct PaintParams {
  ISmartPtr<PDF::ICSTransformer> colorSpace;
  D2D1_COLOR_F color = {0, 0, 0, 1};
  // Made on first use (GetBrush) and released by every change of what it depends on.
  TComPtr<ID2D1Brush> brush;
  // The pattern (dictionary or stream) named by the last colour operator with a pattern name.
  PDF::IObject* pattern = nullptr;
  // CA or ca.
  float alpha = 1;
  // The opacity of an enclosing transparency group.
  float groupOpacity = 1;
  int32_t renderingIntent = PDF::IntentRelativeColorimetric;
  D2D1_MATRIX_3X2_F patternMatrix = D2D1::IdentityMatrix();
  // Brush space to pattern space, set with a pattern brush (bitmap pixels of a sampled shading or
  // a tile; identity for gradients); the paint's transform is this × patternMatrix × base × D.
  D2D1_MATRIX_3X2_F brushMatrix = D2D1::IdentityMatrix();
  // Highlight appearances drawn without the blender paint at half opacity.
  bool halfOpacity = false;
  // Device offset of a tiling pattern's bitmap brush.
  double tileOffsetX = 0;
  double tileOffsetY = 0;

  // A new colour space: the brush is released (the colour is set by the caller).
  void SetColorSpace(ISmartPtr<PDF::ICSTransformer> space);
  // The components in the paint's colour space, converted to RGB with the paint's intent; opaque.
  // The pattern is dropped.
  void SetColor(const float* components, uint32_t count);
  // The pattern when it is a dictionary or a stream (else none), with its Matrix (identity when
  // absent).
  void SetPattern(PDF::IObject* object);
  void SetAlpha(float value);
  // The opacity brushes, images and groups painted with this paint get.
  float EffectiveOpacity() const;

  // The paint's brush, made first when missing; null when nothing can be made.
  ID2D1Brush* GetBrush(ID2D1RenderTarget* deviceContext, PDF::IResources* resources,
                       const D2D1_MATRIX_3X2_F& patternBase, CD2DRendererPDF* renderer,
                       const RenderSettings& settings);
  // The pattern when the paint fills with a tiling pattern; null otherwise.
  PDF::IObject* TilingPattern() const;
};

struct TextState {
  float charSpacing = 0;
  float wordSpacing = 0;
  // Tz / 100.
  float horizontalScaling = 1;
  float leading = 0;
  float fontSize = 0;
  float rise = 0;
  // Glyph width of a Type 3 glyph procedure (d0, d1).
  float wx = 0;
  float wy = 0;
  int32_t renderMode = 0;
  D2D1_MATRIX_3X2_F tm = D2D1::IdentityMatrix();
  D2D1_MATRIX_3X2_F tlm = D2D1::IdentityMatrix();
  ISmartPtr<PDF::CFont> font;
  // Glyph outlines in user space shown under a clipping render mode, clipped to at ET.
  tq_vector<TComPtr<ID2D1Geometry>> textClip;

  // BT.
  void BeginText();
  // Tm.
  void SetMatrix(const D2D1_MATRIX_3X2_F& matrix);
  // Td, TD, T*: Tlm := translation × Tlm; Tm := Tlm.
  void MoveLine(float tx, float ty);
  void NextLine() { MoveLine(0, -leading); }
  // Tz.
  void SetHorizontalScaling(float percent) { horizontalScaling = percent / 100; }
  // Tf; no font leaves the font unset.
  void SetFont(PDF::CFont* newFont, float size);
  // ET: the collected glyph outlines (if any) become a clip of `state` under its CTM, filled by
  // the non-zero rule; the list is emptied.
  void EndText(ID2D1RenderTarget* deviceContext, PDFGraphicsState& state);
};

class PDFGraphicsState : public CRefCounter<IRefObject> {
 public:
  // A copy of `source` (clip entries included) or, without one, the defaults with DeviceGray
  // paints (from `resources` when given); the CTM is the device transform. No device context:
  // the platform error E_POINTER.
  PDFGraphicsState(ID2D1RenderTarget* deviceContext, PDF::IResources* resources, const PDFGraphicsState* source);

  // cm: CTM := matrix × CTM, set on the device.
  void Concat(ID2D1RenderTarget* deviceContext, const D2D1_MATRIX_3X2_F& matrix);
  // Sets the device transform to the CTM.
  void ApplyTransform(ID2D1RenderTarget* deviceContext) const;
  // ri, RI: both paints.
  void SetRenderingIntent(std::string_view name);
  static int32_t IntentFromName(std::string_view name);
  // d0, d1 (d1 makes the glyph uncoloured).
  void SetGlyphWidth(float x, float y, bool uncoloured);
  // Pushes `entry` on the device and records it at this save level.
  void AddClip(ID2D1RenderTarget* deviceContext, ClipEntry entry);

  D2D1_MATRIX_3X2_F ctm = D2D1::IdentityMatrix();
  StrokeParams stroke;
  PaintParams fill;
  PaintParams strokePaint;
  TextState text;
  ISmartPtr<D2DSMask> softMask;
  // The clips pushed at this save level, in push order.
  tq_vector<ClipEntry> clips;
  // −1 Normal, otherwise the D2D1_BLEND_MODE of BM.
  int32_t blendMode = -1;
  bool strokeAdjustment = false;
  // Set by d1: colour operators have no effect.
  bool uncolouredGlyph = false;

 protected:
  ~PDFGraphicsState() override;
};

// Pushes the state's clip entries in order, or pops them last first.
void WalkClips(PDFGraphicsState& state, ID2D1RenderTarget* deviceContext, bool pop);

// The current state and the states saved by q.
struct PDFStateStack {
  ISmartPtr<PDFGraphicsState> current;
  tq_vector<ISmartPtr<PDFGraphicsState>> saved;

  uint32_t Depth() const { return static_cast<uint32_t>(saved.size()); }
  // q: a copy of the current state is saved; the current level starts without clips.
  void Save(ID2D1RenderTarget* deviceContext);
  // Q: pops the current level's clips and makes the last saved state current, with its CTM on
  // the device. Ignored (false) on an empty stack or when the depth is not above `floorDepth`
  // (the depth at which the running content began).
  bool Restore(ID2D1RenderTarget* deviceContext, uint32_t floorDepth);
  // Restores until the depth is `depth`.
  void RestoreTo(ID2D1RenderTarget* deviceContext, uint32_t depth);
  // Around the gaps between drawing passes: every level's clips are popped (current level
  // first) and pushed again (bottom level first), and the CTM is set again.
  void Suspend(ID2D1RenderTarget* deviceContext);
  void Resume(ID2D1RenderTarget* deviceContext);
};

// The page's clip rectangle, applied before each block and each queued appearance or form.
struct PageClip {
  bool hasRect = false;
  bool applied = false;
  tq_rect rect = {0, 0, 0, 0};
  tq_rect deviceRect = {0, 0, 0, 0};
  D2D1_MATRIX_3X2_F matrix = D2D1::IdentityMatrix();
};

// Pushes the rectangle as an aliased clip recorded in the current state when it has not been
// applied; with `mark` it counts as applied afterwards and its device rectangle is kept.
void ApplyPageClip(PageClip& clip, ID2D1RenderTarget* deviceContext, PDFGraphicsState& state, bool mark);

// Walks the codes of one shown string and moves the text matrix past each glyph.
struct TextRunCursor {
  const uint8_t* position = nullptr;
  const uint8_t* end = nullptr;
  PDF::IDictionary* fontObject = nullptr;
  PDF::IFontEncoding* decoder = nullptr;
  PDF::IGlyphMetrics* widths = nullptr;
  PDF::CFont* font = nullptr;
  // The last code was the single byte 32.
  bool wordSpace = false;
  bool vertical = false;
  // Of the current glyph, in text space units of the font size.
  double advance = 1;
  // (Th·Tfs, 0, 0, −Tfs, 0, Ts).
  D2D1_MATRIX_3X2_F glyphMatrix = D2D1::IdentityMatrix();
  float fontSize = 0;
  // Style flags of a substituted font (bit 1: italic); 0 for an embedded one.
  int32_t styleFlags = 0;
  uint32_t code = 0;

  // Without a font in the state the cursor is at its end at once.
  TextRunCursor(std::string_view string, const PDFGraphicsState& state, bool forDrawing);

  // The next code and its advance; false at the end of the string.
  bool Next();
  // Moves Tm past the current glyph (Tc, Tw, Tz).
  void Advance(PDFGraphicsState& state) const;
  // A TJ number: moves Tm back by n thousandths of the font size.
  void Adjust(PDFGraphicsState& state, double n) const;
  // Glyph space (font size units, y down) to user space.
  D2D1_MATRIX_3X2_F GlyphMatrix(const PDFGraphicsState& state) const;
  // A box around the glyph in glyph space, for culling: the em square and the advance, twice over.
  tq_rect GlyphBox() const;
  bool IsVertical() const { return vertical; }
};

}  // namespace Graphics
}  // namespace TQ
