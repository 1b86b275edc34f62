#pragma once
// The rich content renderer: draws the object tree of one rich content page (groups, vectors,
// rasters, texts and composites, each with its matrix, clip, opacity, mask and blend mode) onto
// a device context in one step. It also draws pattern tiles and soft-mask groups of rich content
// as nested renderers into offscreen bitmaps. Brushes, stroke styles, paths and images are made
// in rich_content_paint.cpp; text in rich_text.cpp.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/renderers/blender.h"
#include "engine/graphics/renderers/rich/content_font_drawer.h"
#include "engine/graphics/renderers/d2d_blocks.h"
#include "engine/graphics/renderers/pdf/pdf_fonts.h"
#include "engine/graphics/renderers/pdf/pdf_renderer.h"
#include "platform/d2d/d2d1.h"

namespace TQ {

namespace PDF {
class IResources;
}

namespace Content {
class IBrush;
class IRichContentEx;
class IPath;
class IPen;
class IRichCollectionEx;
class IRichContent;
class IRichObject;
class IRichRasterEx;
class IRichVectorEx;
class IRichCompositeEx;
}  // namespace Content

namespace Graphics {

class CD2DRendererRichContent;
class CResizeEngine;

// The scope of one drawn object on the renderer's walk: the device transform it set, the clips
// (its own and a text mask's) and the mask layer it pushed, and the renderer's opacity it
// changed, all undone when it closes. While a drawing pass is suspended the clips and layers are
// popped and pushed again (SetActive).
class CRenderObjectHelper : public CBaseMemObject {
 public:
  // A rectangle (in the space `matrix` × the device transform) clipping everything drawn inside.
  CRenderObjectHelper(ID2D1DeviceContext* deviceContext, const tq_rect& rect, const tq_matrix& matrix,
                      CD2DRendererRichContent* renderer);
  // An object of `content`: its matrix, clip and mask.
  CRenderObjectHelper(ID2D1DeviceContext* deviceContext, Content::IRichObject* object,
                      CD2DRendererRichContent* renderer, Content::IRichContent* content);
  ~CRenderObjectHelper() override;
  CRenderObjectHelper(const CRenderObjectHelper&) = delete;
  CRenderObjectHelper& operator=(const CRenderObjectHelper&) = delete;

  // Composes everything drawn inside the scope as one group at `opacity`.
  void PushOpacityLayer(float opacity);
  // Pops (false) or pushes again (true) what the scope pushed.
  void Suspend();
  void Resume();
  const D2D1_MATRIX_3X2_F& GetTransform() const { return m_transform; }

 private:
  void Register();
  void ApplyClip(Content::IRichObject* object, Content::IRichContent* content);
  void ApplyMask(Content::IRichObject* object, Content::IRichContent* content);
  void PushEntry(std::unique_ptr<ClipEntry>& slot, ClipEntry entry);

  TComPtr<ID2D1DeviceContext> m_deviceContext;
  D2D1_MATRIX_3X2_F m_saved = {1, 0, 0, 1, 0, 0};
  D2D1_MATRIX_3X2_F m_transform = {1, 0, 0, 1, 0, 0};
  std::unique_ptr<ClipEntry> m_clip;
  // A text mask's clip, inside the object's own.
  std::unique_ptr<ClipEntry> m_maskClip;
  std::unique_ptr<ClipEntry> m_maskLayer;
  // A group opacity layer, pushed innermost (-1: none).
  float m_layerOpacity = -1;
  double m_savedOpacity = 1;
  CD2DRendererRichContent* m_renderer;
  bool m_registered = false;
};

// Which paint a Direct2D brush is made for: the solid-brush cache keeps one entry of each.
enum RichBrushUse : int32_t {
  RichBrushFill = 0,
  RichBrushStroke = 1,
};

// A stroke style made from a pen and the width strokes are drawn with.
struct RichStrokeStyle {
  TComPtr<ID2D1StrokeStyle> style;
  float width = 1;
};

class CD2DRendererRichContent : public IRenderer, public CPDFFonts {
 public:
  // `deviceContext` is required (E_POINTER); `content` may be null (nothing is drawn).
  CD2DRendererRichContent(ID2D1DeviceContext* deviceContext, Content::IRichContent* content,
                          const RenderSettings& settings);
  ~CD2DRendererRichContent() override;
  CD2DRendererRichContent(const CD2DRendererRichContent&) = delete;
  CD2DRendererRichContent& operator=(const CD2DRendererRichContent&) = delete;

  void Begin(int32_t qualityLevel, const tq_matrix* matrix, const tq_rect* clip, uint32_t flags) override;
  // Draws the whole page; there is never a second block.
  bool Next() override;
  void SetActive(bool active) override;
  uint32_t GetStatus() override {
    return m_status | (m_inUse->IsBudgetSpent() ? uint32_t{DrawStatusBudget} : 0u);
  }

  // The walk over one collection; glyph mode paints every fill and stroke with the glyph paint.
  void DrawCollection(Content::IRichCollectionEx* collection, Content::IRichContent* content, bool glyphMode);

  // Nested renderers (pattern tiles, soft masks) share the in-use set of the renderer that starts
  // them, so that content reaching itself is drawn once; set before Begin.
  void SetContentInUse(CContentInUse* inUse);
  CContentInUse* GetContentInUse() const { return m_inUse.Get(); }
  // The paint of an uncoloured pattern cell: every fill and stroke of the content uses it.
  void SetUncolouredPaint(Content::IBrush* paint) {
    m_glyphPaint = paint;
    m_uncoloured = paint != nullptr;
  }
  void SetFlags(uint32_t flags) { m_flags = flags; }
  bool GetGlyphMode() const { return m_glyphMode; }
  Content::IBrush* GetGlyphPaint() const { return m_glyphPaint; }
  // A renderer drawing a soft-mask group leaves rectangle edges where they fall inside pixels, as
  // the page renderer draws groups; on the page they snap. Set before Begin.
  void SetPartialEdges(bool partial) { m_partialEdges = partial; }
  // A rectangle (user space of `transform`) moved to the device pixels the page renderer would
  // give it; true when its edges lie on pixel edges so that it may be filled aliased.
  bool SnapFill(D2D1_RECT_F& rect, const D2D1_MATRIX_3X2_F& transform) const;
  void SnapClip(D2D1_RECT_F& rect, const D2D1_MATRIX_3X2_F& transform) const;
  uint32_t GetFlags() const { return m_flags; }
  const RenderSettings& GetSettings() const { return m_settings; }
  // The settings of a renderer drawing into an offscreen bitmap: subpixel and default text
  // antialiasing become greyscale.
  RenderSettings NestedSettings() const;

  // --- what the brushes, paths and images use (rich_content_paint.cpp) ---
  ID2D1DeviceContext* GetDeviceContext() const { return m_deviceContext.Get(); }
  ID2D1Factory* GetD2DFactory() const { return m_factory.Get(); }
  int32_t GetProviderKind() const { return m_providerKind; }
  bool IsYUp() const { return (m_providerKind & 1) != 0; }
  double GetOpacity() const { return m_opacity; }
  double& OpacityRef() { return m_opacity; }
  // The page space: the top of the matrix stack (the Begin matrix, or a composite's space).
  D2D1_MATRIX_3X2_F GetPageMatrix() const;
  double GetHairlineFactor() const { return m_hairlineFactor; }
  uint32_t GetTileLimit() const { return m_tileLimit; }
  CResizeEngine* GetResampler() const { return m_resampler.get(); }
  std::vector<uint8_t>& TileBuffer() { return m_tileBuffer; }
  std::vector<uint8_t>& ResampleBuffer() { return m_resampleBuffer; }
  void AddStatus(uint32_t bits) { m_status |= bits; }

  // The solid-brush cache of a use.
  struct SolidCacheEntry {
    Content::IBrush* key = nullptr;
    TComPtr<ID2D1Brush> brush;
  };
  SolidCacheEntry& SolidCache(RichBrushUse use) { return m_solidCache[use]; }
  // The settings' text colour as a solid brush, made on first use.
  ID2D1Brush* GetTextColorBrush();

  // --- the open scopes (CRenderObjectHelper) ---
  void PushScope(CRenderObjectHelper* scope) { m_scopes.push_back(scope); }
  void PopScope(CRenderObjectHelper* scope);

  // Soft mask of a composite mask: a layer over the object, or none.
  std::unique_ptr<ClipEntry> ApplySoftMask(Content::IRichCompositeEx* mask);
  // Alpha brush of a mask image under the current device transform scaled by (sx, sy).
  TComPtr<ID2D1Brush> MakeMaskBrushFor(IBitmapData* bitmap, double sx, double sy);

 private:
  void DrawObject(Content::IRichObject* object, Content::IRichContent* content, int32_t inheritedMode);
  void DrawVector(Content::IRichVectorEx* vector);
  void DrawComposite(Content::IRichCompositeEx* composite);
  // The blend mode an object composes with: its own name, else the one it inherits; false when the
  // object is skipped under RenderFlagSkipBlendModes.
  bool CheckBlend(Content::IRichObject* object, int32_t inheritedMode, int32_t& mode);
  // After an object painted under a blend mode, what it painted is composed at once.
  void FlushPainted();
  // True when an object at or below the collection names a blend mode.
  bool UsesBlendModes(Content::IRichCollectionEx* collection, uint32_t depth, std::set<const void*>& seen);
  void CollectTextRects();

  Content::IRichContent* m_content = nullptr;
  int32_t m_providerKind = 0;
  uint32_t m_tileLimit = 0;
  TComPtr<ID2D1Factory> m_factory;
  TComPtr<ID2D1DeviceContext> m_deviceContext;
  TComPtr<ID2D1DrawingStateBlock> m_savedDrawingState;
  RenderSettings m_settings;
  D2D1_MATRIX_3X2_F m_baseMatrix = {1, 0, 0, 1, 0, 0};
  std::vector<D2D1_MATRIX_3X2_F> m_matrixStack;
  bool m_hasClip = false;
  tq_rect m_clip{};
  double m_opacity = 1;
  uint32_t m_flags = 0;
  std::unique_ptr<CResizeEngine> m_resampler;
  D2D1_MATRIX_3X2_F m_initialTransform = {1, 0, 0, 1, 0, 0};
  SolidCacheEntry m_solidCache[2];
  bool m_glyphMode = false;
  bool m_uncoloured = false;
  bool m_partialEdges = false;
  Content::IBrush* m_glyphPaint = nullptr;
  Blender m_blender;
  int32_t m_blendMode = Blender::kNormal;
  // The mode of the group or composite being walked, for its objects without one of their own.
  int32_t m_inheritedMode = Blender::kNormal;
  std::vector<CRenderObjectHelper*> m_scopes;
  TComPtr<ID2D1Brush> m_textColorBrush;
  std::vector<tq_rect> m_textRects;
  double m_hairlineFactor = 1;
  std::vector<uint8_t> m_tileBuffer;
  std::vector<uint8_t> m_resampleBuffer;
  ISmartPtr<CContentInUse> m_inUse;
  // Type 3 glyph procedures converted to rich content, by font dictionary and code; a code
  // whose procedure could not be read keeps no content.
  struct Type3Glyph {
    ISmartPtr<Content::IRichContentEx> content;
    // A coloured glyph whose procedure sets colours: it keeps them.
    bool ownColours = false;
  };
  std::map<const void*, std::map<uint32_t, Type3Glyph>> m_type3;
  // The drawers of fonts by name and of font streams, one per font object met.
  std::map<const void*, ISmartPtr<CContentFontDrawer>> m_drawers;
  // Levels of groups and composites open on the walk.
  uint32_t m_depth = 0;
  uint32_t m_status = 0;

  friend class CRenderObjectHelper;
  friend class CRCText;
};

// --- brushes, stroke styles, paths and images (rich_content_paint.cpp) ---

// A Direct2D brush for the rich brush, with the renderer's opacity and the brush's placement;
// null when it paints nothing.
TComPtr<ID2D1Brush> CreateRichBrush(CD2DRendererRichContent* renderer, Content::IBrush* brush,
                                    RichBrushUse use);
// The stroke style of a pen (none: round caps and joins, width 1) under the current device
// transform; a hairline becomes `hairlineFactor` device units.
void CreateRichStrokeStyle(RichStrokeStyle& stroke, ID2D1DeviceContext* deviceContext, Content::IPen* pen,
                           double hairlineFactor);
// A path geometry of the path's figures (non-zero or even-odd as the path says); null for a path
// without figures. `rectangle` tells whether it is a single axis-aligned rectangle.
// `shape` (D2DPath::Shape) tells a single axis-aligned rectangle or segment, with its bounds in
// `bounds`.
TComPtr<ID2D1Geometry> CreateRichPathGeometry(Content::IPath* path, ID2D1Factory* factory,
                                              int32_t* shape = nullptr, D2D1_RECT_F* bounds = nullptr);
void DrawRaster(CD2DRendererRichContent* renderer, Content::IRichRasterEx* raster);

// The pixels of a raster object (its bitmap, or the document image it shows, decoded no finer
// than the device transform needs) and the size of its pixel grid.
struct RasterPixels {
  ISmartPtr<IBitmapData> bitmap;
  uint32_t width = 0;
  uint32_t height = 0;
};
// The placement of a raster's bitmap (bitmapWidth × bitmapHeight pixels, perhaps decoded smaller)
// on its width × height pixel grid under `device`: turned for y-up content, snapped to device
// pixels as the page renderer places images.
tq_matrix RichRasterPlacement(CD2DRendererRichContent* renderer, uint32_t bitmapWidth, uint32_t bitmapHeight,
                              uint32_t width, uint32_t height, const D2D1_MATRIX_3X2_F& device);

// The resources of the page or form a content was read from, or null.
PDF::IResources* RichSourceResources(Content::IRichContentEx* content);

// The pixel size of a raster object's image without decoding it; 0 × 0 when it has none.
void RasterSize(Content::IRichObject* object, uint32_t& width, uint32_t& height);
RasterPixels GetRasterPixels(Content::IRichObject* object, const D2D1_MATRIX_3X2_F& device, float dpiX,
                             float dpiY, int32_t filterKind);

}  // namespace Graphics
}  // namespace TQ
