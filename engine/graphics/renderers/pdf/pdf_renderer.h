#pragma once
// The PDF renderer: draws PDF content (a page's content stream, a form, a tiling cell, a soft-mask
// group, a glyph procedure) onto a device context, a bounded block of operators per Next. The
// frame (construction, Begin, block scheduling, suspension, status) and the path, clip, colour,
// graphics-state, marked-content and form operators live in pdf_renderer.cpp and
// pdf_renderer_ops.cpp; images in pdf_renderer_images.cpp; text, Type 3 glyphs and the font
// caches in pdf_renderer_text.cpp; shadings, tiling cells, soft masks and transparency groups in
// pdf_renderer_paint.cpp.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/renderers/blender.h"
#include "engine/graphics/renderers/d2d_blocks.h"
#include "engine/graphics/renderers/d2d_path.h"
#include "engine/graphics/renderers/pdf/pdf_fonts.h"
#include "engine/graphics/renderers/pdf/pdf_graphics_state.h"
#include "engine/graphics/renderers/pdf/render_context.h"
#include "platform/d2d/d2d1.h"

namespace TQ {

struct tq_matrix;

namespace PDF {
class IObject;
class IDictionary;
class IDOMService;
class IArray;
class IResources;
class ICSTransformer;
class IXOForm;
class IXOImageEx;
class IRasterImage;
struct COperandText;
namespace Content {
class IContentStream;
class IOperator;
class Operator_BI;
class Operator_TJ;
class Operator_sh;
class Operator_Do;
}  // namespace Content
}  // namespace PDF

namespace Graphics {

class IBitmapData;
class IRegion;
class CResizeEngine;

// Draw-status bits, accumulated in the renderer's status word and read by the drawing context
// after the last block.
enum DrawStatus : uint32_t {
  DrawStatusFont = 1,
  DrawStatusImage = 2,
  DrawStatusMask = 4,
  // Content that could not be read to its end: what came before the fault is drawn.
  DrawStatusContent = 8,
  DrawStatusBlend = 16,
  // A function (tint transform, shading, transfer) that could not be built or evaluated: its
  // colours fell back.
  DrawStatusFunction = 32,
  // The page's work budget was spent: what came after was left out.
  DrawStatusBudget = 64,
};

// What entering a form, pattern cell, glyph procedure or group costs of the work budget, in
// operators: the state it saves and the clip it sets cost far more than a plain operator.
constexpr uint64_t kContentEntryWork = 1024;

// The PDF renderer's bits of the render flags given to Begin.
enum PDFRenderFlags : uint32_t {
  RenderFlagBlend = 0x1,
  RenderFlagSkipBlendModes = 0x2,
  RenderFlagRefreshAutoText = 0x4,
  RenderFlagForceBlend = 0x400,
  RenderFlagFlattenMasks = 0x800,
  RenderFlagTextColor = 0x1000,
  // Fills that meet the page's text (or, in an appearance, the annotation rectangle) are left
  // out; with the outline mode they are stroked as outlines instead.
  RenderFlagHideTextBackground = 0x2000,
  RenderFlagOutlineTextBackground = 0x4000,
  RenderFlagNoSnap = 0x8000,
  RenderFlagUnicodeText = 0x10000,
  // The page is placed inside another page (a layout placeholder): the edges of its filled and
  // clipping rectangles fall where they fall, covering pixels in part, as the peers draw a page
  // placed as a form.
  RenderFlagPartialEdges = 0x20000,
  RenderFlagPrint = 0x4000000,
  RenderFlagPrintAndView = 0x8000000,
};

// The objects whose content is being drawn right now (forms, patterns, glyph procedures, mask
// groups), shared by a renderer and every renderer it starts for a mask or a pattern cell: content
// that reaches one of them again is skipped instead of recursing, and the depth of the whole walk
// is held to the content nesting limit.
//
// It also holds the work budget of the page, so that content which fans out (forms drawing the
// next form twice, 30 levels deep) ends however it is nested.
class CContentInUse final : public CRefCounter<IRefObject> {
 public:
  // False (nothing recorded) when the object is in use already, the nesting limit is reached or
  // the work budget is spent; an entry costs kContentEntryWork.
  bool Enter(const void* object);
  // Whether Enter could enter the object now.
  bool CanEnter(const void* object) const;
  // Ends the latest Enter of the object.
  void Leave(const void* object);
  bool Contains(const void* object) const;
  uint32_t GetDepth() const { return static_cast<uint32_t>(m_objects.size()); }
  void SetWorkBudget(uint64_t budget) { m_budget = budget; }
  // Takes `work` from the budget; false once it is spent (and from then on).
  bool Spend(uint64_t work) {
    if (work > m_budget - m_spent) {
      m_spent = m_budget;
      return false;
    }
    m_spent += work;
    return true;
  }
  bool IsBudgetSpent() const { return m_spent >= m_budget; }

 private:
  ~CContentInUse() override = default;
  std::vector<const void*> m_objects;
  uint64_t m_budget = UINT64_MAX;
  uint64_t m_spent = 0;
};

// Enters an object for the scope's life; Entered() tells whether it could.
class CContentInUseScope {
 public:
  CContentInUseScope(CContentInUse* inUse, const void* object);
  ~CContentInUseScope();
  CContentInUseScope(const CContentInUseScope&) = delete;
  CContentInUseScope& operator=(const CContentInUseScope&) = delete;
  bool Entered() const { return m_entered; }

 private:
  CContentInUse* m_inUse;
  const void* m_object;
  bool m_entered;
};

class CD2DRendererPDF : public IRenderer, public CPDFFonts {
 public:
  // `deviceContext` is required (E_POINTER). `content` and `resources` may be null; `owner`
  // is the object whose content this is (the page), handed to the first render context.
  // `annotations` is the page's annotation array: the annotations whose kind bits are in
  // `annotationMask` are drawn after the content, widgets after all others.
  CD2DRendererPDF(ID2D1DeviceContext* deviceContext, PDF::Content::IContentStream* content,
                  PDF::IResources* resources, const RenderSettings& settings, PDF::IDOMService* document,
                  PDF::IArray* annotations, uint32_t annotationMask, IRefObject* owner);
  ~CD2DRendererPDF() override;
  CD2DRendererPDF(const CD2DRendererPDF&) = delete;
  CD2DRendererPDF& operator=(const CD2DRendererPDF&) = delete;

  void Begin(int32_t qualityLevel, const tq_matrix* matrix, const tq_rect* clip, uint32_t flags) override;
  bool Next() override;
  void SetActive(bool active) override;
  uint32_t GetStatus() override {
    return m_status | (m_inUse->IsBudgetSpent() ? uint32_t{DrawStatusBudget} : 0u);
  }

  // Pushes the annotation's normal appearance as the next content level; false when it is not
  // drawn (hidden in this mode, no appearance, empty rectangle or box, or an appearance that
  // cannot be built, which is logged at level 2).
  bool StartAnnotation(PDF::IDictionary* annotation);
  // The text rectangles of the text-background modes: the line boxes of the region's
  // quadrilaterals under the current CTM, else the rectangle under the current CTM, else none.
  void SetTextRegions(IRegion* region, const tq_rect* rect);
  // Pushes the form's content as the next content level; false when it is skipped (in use,
  // empty, outside the page clip, or drawn whole as a transparency group).
  bool PushForm(ID2D1RenderTarget* deviceContext, PDF::IXOForm* form);
  // Copies the colour spaces and colours of `fill` and `stroke` into the current state's paints.
  void CopyPaints(const PaintParams& fill, const PaintParams& stroke);

  // Nested renderers (soft-mask groups, pattern cells) share the in-use set of the renderer that
  // starts them; set before Begin.
  void SetContentInUse(CContentInUse* inUse);
  CContentInUse* GetContentInUse() const { return m_inUse.Get(); }
  // A renderer drawing a transparency group or a soft-mask group into its own layer leaves the
  // edges of filled and clipping rectangles where they fall inside pixels, covering those pixels
  // in part, as the peers draw groups; on the page the edges snap. Set before Begin.
  void SetPartialEdges(bool partial) { m_partialEdges = partial; }
  // Status bits of a nested renderer or of a failed object; the known bits are logged once.
  void AddStatus(uint32_t bits);
  // What pattern tiles and soft-mask groups need to start a nested renderer like this one.
  PDFGraphicsState* GetCurrentState() const { return m_states.current.Get(); }
  PDF::IDOMService* GetDocument() const { return m_document; }
  uint32_t GetRenderFlags() const { return m_flags; }
  const RenderSettings& GetSettings() const { return m_settings; }

 protected:
  // --- frame (pdf_renderer.cpp) ---
  // Runs the last context until the budget is spent (true), it ends (true) or it pushes a new
  // context (false).
  bool RunBlock(RenderContext* context, uint32_t& counter);
  // Pops the finished last context: restores its states, leaves its in-use object, and restores
  // once more unless it was run at once as a glyph procedure or a tiling cell.
  void PopContext(bool extraRestore);
  // Pushes a context; `inUseKey` is the object entered in the in-use set for it (or null).
  void PushContext(ISmartPtr<RenderContext> context, const void* inUseKey);
  // Runs `context` to its end at once (glyph procedures, tiling cells, groups), forms met inside
  // too, without Next's extra restore after it; the operators run are added to the weight of
  // the running operator. False when `inUseKey` is in use already (nothing is run).
  bool RunContentAtOnce(ISmartPtr<RenderContext> context, const void* inUseKey);
  // Extra weight of the operator being run (codes / 16 of a long string, tiling cells, nested
  // operators); RunBlock adds it to the block counter after the operator.
  void AddWeight(uint64_t weight);
  void Save();
  void Restore();
  // The resources of the running context, else the page resources; ErrorInvalidFormat when
  // neither exists.
  PDF::IResources* CurrentResources();
  // The named resource of a kind, through CurrentResources.
  PDF::IObject* LookupResource(int32_t kind, const PDF::COperandText& name);
  bool IsPainting() const { return m_visible && !m_suppressed; }
  // Whether an optional-content group or membership dictionary is visible.
  bool IsContentVisible(PDF::IObject* optionalContent);
  void LogStatus(uint32_t bit);

  // --- annotations (pdf_renderer_annots.cpp) ---
  void QueueAnnotations(PDF::IArray* annotations, uint32_t mask);
  // Whether a queued annotation's stored appearance needs compositing.
  bool QueuedAnnotationsUseBlendModes();
  bool StartAnnotationAppearance(PDF::IDictionary* annotation);

  // --- operators (pdf_renderer_ops.cpp) ---
  void Dispatch(PDF::Content::IOperator* op, uint32_t& counter);
  void FillPath(bool evenOdd, bool stroke, bool close);
  void StrokePath(bool close);
  void StrokeGeometry(ID2D1Geometry* geometry, bool isRectangle, bool isSegment, bool outlineMode);
  void Clip(bool evenOdd);
  // Clips with the current path when W or W* marked it; `close` closes it first (b, b*, s).
  void ApplyPendingClip(bool close);
  void SetGraphicsState(const PDF::COperandText& name);
  void BeginMarkedContent(PDF::Content::IOperator* op);
  void EndMarkedContent();
  bool DoXObject(PDF::Content::Operator_Do* op, uint32_t& counter);
  void SyncBlendMode();
  // After a painting operator under a blend mode: composes what it painted inside `deviceBounds`
  // (DIPs, the object's box under the device transform; null: the whole page).
  void FlushPainted(const D2D1_RECT_F* deviceBounds);
  // The device box a painting of `geometry` (in user space) can touch; false when unknown.
  bool PathDeviceBounds(ID2D1Geometry* geometry, bool stroke, D2D1_RECT_F& bounds) const;
  // The paint's brush with its opacity and pattern transform. A shading pattern with a BBox
  // opens a layer limited to it in `layer`, which the caller ends after painting.
  TComPtr<ID2D1Brush> GetPaintBrush(bool stroke, LayerScope& layer);
  ID2D1Brush* GetTextBrush();
  // The renderer's DeviceRGB (1), DeviceGray (2) or DeviceCMYK (3) space, made once.
  PDF::ICSTransformer* StandardColorSpace(int32_t family);
  void SetColorSpace(bool stroke, const PDF::COperandText& name);
  void SetDeviceColor(bool stroke, int32_t family, const float* components, int32_t count);
  void SetColor(bool stroke, PDF::Content::IOperator* op);
  void SetBlendMode(int32_t mode);

  // --- text (pdf_renderer_text.cpp) ---
  // Tj, ' and " (after their moves): shows the string; a long string adds codes / 16 of weight.
  void ShowText(const PDF::COperandText& text);
  void ShowTextArray(const PDF::Content::Operator_TJ& op);
  // ET: the clip of the clipping text modes.
  void EndText();
  // The string drawn from glyph outlines, or through the glyph procedures of a Type 3 font.
  void ShowOutlineText(std::string_view string);
  // The string through the font's face: glyph runs, or its Unicode text with RenderFlagUnicodeText.
  void ShowFaceText(std::string_view string, IDWriteFontFace* face);
  // The glyph matrix with its origin moved onto a whole device row, for upright glyphs when
  // baselines are snapped; others unchanged.
  D2D1_MATRIX_3X2_F SnapBaseline(const D2D1_MATRIX_3X2_F& glyphMatrix, bool vertical) const;
  void ShowType3Text(std::string_view string);
  // Fills and strokes glyph geometry with the text's paints.
  void PaintTextGeometry(ID2D1Geometry* geometry, bool fill, bool stroke);

  // --- images (pdf_renderer_images.cpp) ---
  // Do of an image XObject, after the visibility, blend-mode and optional-content tests; adds the
  // image's weight to the counter.
  void DrawImageXObject(PDF::IXOImageEx* image, uint32_t& counter);
  void DrawImage(ID2D1RenderTarget* deviceContext, PDF::IXOImageEx* image, const ColorRecord* colour);
  void DrawImageMask(PDF::IXOImageEx* image);
  void DrawInlineImage(const PDF::Content::Operator_BI& op, uint32_t& counter);
  TComPtr<ID2D1BitmapBrush> MakeMaskBitmapBrush(PDF::IRasterImage* mask, const D2D1_MATRIX_3X2_F& deviceMatrix,
                                                float a, float b);
  // `raster`'s alpha resampled to width × height (ReadScaledMask), made once for the page's
  // draws at that size; valid until the next call.
  const uint8_t* ScaledMaskSamples(IBitmapDataEx* raster, uint32_t width, uint32_t height);
  // The power-of-two factors by which a width × height image drawn under `deviceMatrix` is
  // decoded smaller: as far as it keeps at least one sample per device pixel each way; 1 × 1
  // where the device scales images itself.
  void ImageReduction(uint32_t width, uint32_t height, const D2D1_MATRIX_3X2_F& deviceMatrix,
                      uint32_t& factorX, uint32_t& factorY);
  bool NeedsImageResample(uint32_t width, uint32_t height, double& scaleX, double& scaleY,
                          const D2D1_MATRIX_3X2_F& deviceMatrix, bool noEnlarge);
  // The device size of a width × height tile resampled by scaleX × scaleY (each rounded up, at
  // least 1); ErrorOutOfMemory past the pixel budget of images.
  static void ResampledSize(uint32_t& width, uint32_t& height, double scaleX, double scaleY);
  void ResampleTile(uint32_t& width, uint32_t& height, double scaleX, double scaleY, const uint8_t* source,
                    std::vector<uint8_t>& destination, bool bgra);
  bool ReadTile(IBitmapData* bitmap, uint8_t* buffer, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                IBitmapData* mask, bool gray, const ColorRecord* colour);
  D2D1_BITMAP_INTERPOLATION_MODE ImageInterpolation(bool resample);

  // --- paint (pdf_renderer_paint.cpp) ---
  void Shade(const PDF::Content::Operator_sh& op);
  // Large tiling cells drawn one by one into the path; false leaves the fill to the brush.
  bool FillTilingPattern(PDF::IObject* pattern, ID2D1Geometry* geometry);
  // The SMask entry of an ExtGState: a dictionary makes a mask, /None clears it.
  void SetSoftMask(PDF::IObject* value);
  // A form with a transparency group that needs compositing (opacity < 1, a blend mode or a soft
  // mask) drawn whole into a layer; false when the form is left to PushForm.
  bool DrawTransparencyGroup(PDF::IXOForm* form);
  // The group of DrawTransparencyGroup kept as a group layer on a target that keeps vectors: its
  // content drawn at once inside a layer over `area` (device DIPs) composed with the opacity and
  // the blend mode, under the soft mask. False for a knockout group, which a layer cannot give
  // and which is left to the bitmap.
  bool DrawVectorGroup(PDF::IXOForm* form, PDF::IDictionary* group, const tq_rect& box,
                       const D2D1_RECT_F& area, float opacity);
  // The blend mode a painting operation is wrapped in on a target that keeps vectors (Normal
  // everywhere else, where the blender composes or the mode is not drawn).
  int32_t VectorBlendMode() const;

  // --- fields ---
  TComPtr<ID2D1Factory> m_factory;
  // Where everything is drawn; the blender's offscreen target while it is active.
  TComPtr<ID2D1DeviceContext> m_deviceContext;
  TComPtr<ID2D1DrawingStateBlock> m_savedDrawingState;
  // The current state and the states saved by q.
  PDFStateStack m_states;
  std::vector<ISmartPtr<RenderContext>> m_contexts;
  // The in-use object entered for each context (parallel to m_contexts), or null.
  std::vector<const void*> m_contextKeys;
  D2DPath m_path;
  // The clip W or W* asked for, made by the next painting operator.
  enum PendingClip : uint8_t { PendingClipNone, PendingClipWinding, PendingClipEvenOdd };
  PendingClip m_pendingClip = PendingClipNone;
  PageClip m_pageClip;
  D2D1_MATRIX_3X2_F m_patternBase = {1, 0, 0, 1, 0, 0};
  D2D1_MATRIX_3X2_F m_deviceMatrix = {1, 0, 0, 1, 0, 0};
  uint32_t m_blockBudget = 0xFFFFFFFFu;
  uint32_t m_tileLimit = 0;
  ISmartPtr<PDF::ICSTransformer> m_standardSpaces[3];
  std::vector<uint8_t> m_decodeBuffer;
  std::vector<uint8_t> m_resampleBuffer;
  // Masks resampled to the device size they were drawn at, kept for the page's later draws of
  // the same mask at that size; the most recent last, within kScaledMaskBytes.
  struct ScaledMask {
    ISmartPtr<IBitmapDataEx> raster;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> samples;
  };
  static constexpr uint64_t kScaledMaskBytes = 16u << 20;
  std::vector<ScaledMask> m_scaledMasks;
  bool m_visible = true;
  bool m_suppressed = false;
  int32_t m_hiddenDepth = 0;
  int32_t m_queueIndex = 0;
  uint32_t m_flags = 0;
  Blender m_blender;
  // Blend modes reach the target as group layers, not through the blender's bitmaps: the
  // blender's place on a target keeping vectors (RenderFlagBlend, modes in use).
  bool m_vectorBlend = false;
  // Upright glyphs sit on whole device rows: set for renders into pixels, not for print or
  // targets that keep vectors, where a baseline moved to a row would move the text itself.
  bool m_snapBaselines = false;
  RenderSettings m_settings;
  std::unique_ptr<CResizeEngine> m_resampler;
  PDF::IDOMService* m_document = nullptr;
  PDF::IResources* m_pageResources = nullptr;
  uint32_t m_status = 0;
  bool m_annotationContent = false;
  bool m_partialEdges = false;
  bool m_tinyScale = false;
  int32_t m_glyphProcDepth = 0;
  // What the text operator being run has painted (device DIPs), so that the blender composes
  // only that; `unknown` when it cannot be told (glyph procedures, errors).
  struct TextPainted {
    D2D1_RECT_F box = {0, 0, 0, 0};
    bool any = false;
    bool unknown = false;
  };
  TextPainted* m_textPainted = nullptr;
  std::vector<tq_rect> m_textRects;
  TComPtr<ID2D1Brush> m_textBrush;
  double m_hairlineWidth = 1.0;
  std::vector<PDF::IDictionary*> m_annotQueue;
  // Set by the annotation renderer: fills of rectangles covering most of the appearance box
  // recorded when the appearance was started (with its CTM) are left out.
  bool m_suppressBackground = false;
  tq_rect m_annotBox = {0, 0, 0, 0};
  D2D1_MATRIX_3X2_F m_annotCtm = {1, 0, 0, 1, 0, 0};
  // Whether the rectangle `geometry` (user space, under the current CTM) is such a background.
  bool IsBackgroundFill(ID2D1Geometry* geometry) const;
  // The text rectangles of the page content (text-background modes), from the quadrilaterals of
  // its glyphs.
  void PrepareTextBackground();
  // Whether the geometry's bounds under the current CTM meet a text rectangle.
  bool MeetsTextRects(ID2D1Geometry* geometry) const;
  ISmartPtr<CContentInUse> m_inUse;
  // Weight of the running operator beyond its own 1.
  uint64_t m_opWeight = 0;
  // Depth of RunContentAtOnce calls: Next's budget is not looked at inside them.
  int32_t m_atOnceDepth = 0;
  // Soft masks already made in this render, by mask dictionary, device transform and visible
  // rectangle (pdf_renderer_paint.cpp).
  struct MaskCacheEntry {
    const void* mask;
    D2D1_MATRIX_3X2_F transform;
    D2D1_RECT_F visible;
    ISmartPtr<D2DSMask> softMask;
  };
  std::vector<MaskCacheEntry> m_maskCache;
};

}  // namespace Graphics
}  // namespace TQ
