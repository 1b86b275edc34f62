#pragma once
// The drawing context: everything that draws (page renderers, annotation appearances, the viewer's
// page cache, bitmap export) draws through one. IDrawingContext carries the drawing pass and the
// stepwise rendering of a page, ID2DContext adds the drawing target, IDrawingContextEx the
// renderer factories and the drawing operations. A page is drawn by a renderer that the context
// owns and advances one block at a time.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"

struct ID2D1RenderTarget;
struct ID2D1DeviceContext;
struct ID2D1Bitmap;
struct ID3D11Device;
struct IWICBitmap;

namespace TQ {

struct tq_matrix;
struct tq_point;
struct tq_rect;
struct tq_size;

namespace Graphics {
class IInkImageEx;
}

namespace PDF {
class IArray;
namespace Content {
class IContentStream;
}
class IDOMService;
class IResources;
}  // namespace PDF

namespace Content {
class IRichContent;
}

namespace Graphics {

class CStreamBitmap;
class IBitmapData;
class IRegion;

// Interfaces of later subsystems that the drawing operations take; declared with them.
class IPDFAnnotRenderer;
class IXPSAnnotRenderer;
class IEnginePath;
class IPathSource;
struct TextStyle;

// Copied as a whole by every renderer when it is made; the context never reads them itself.
struct RenderSettings {
  int32_t fontMode = 1;
  // 0 aliased, 1 default, 2 grayscale, 3 subpixel.
  int32_t textAntialias = 1;
  // The resampling filter kind.
  int32_t filterKind = 4;
  double referenceResolution = 96.0;
  // 8-bit RGB; black.
  ColorRecord textColor = {ColorTagRGB8, {}, 0};
  // The work a page may take: each operator run counts 1, and each form, pattern cell, glyph
  // procedure or group entered counts as many operators more (the PDF renderer's
  // kContentEntryWork). Past it the rest of the page is left out and the render says so.
  uint64_t workBudget = uint64_t{1} << 27;
};

// The context tests one bit of the flags of a render; the others belong to the renderers.
enum RenderFlags : uint32_t {
  RenderFlagBreakOnError = 0x800000,
};

// Added by the context to the renderer's status bits when a drawing pass could not be ended.
constexpr uint32_t StatusDeviceLost = 0x1000000;

// A page (or appearance) being drawn into a context block by block. The context that a renderer
// is installed in owns it and deletes it.
class IRenderer {
 public:
  virtual ~IRenderer() = default;
  // Called once, right after the renderer is installed. Quality 0: no block budget.
  virtual void Begin(int32_t qualityLevel, const tq_matrix* matrix, const tq_rect* clip, uint32_t flags) = 0;
  // Draws one block into the open pass; true while work remains.
  virtual bool Next() = 0;
  // False just before a pass closes, true just after one opens: the renderer pops or pushes again
  // the layers and clips it keeps on the target, so that every block can run in its own pass.
  virtual void SetActive(bool active) = 0;
  virtual uint32_t GetStatus() = 0;
};

class IDrawingContext : public IRefObject {
 public:
  virtual int32_t GetBackendKind() = 0;
  virtual bool IsDrawing() = 0;
  virtual int32_t GetFontMode() = 0;
  virtual void SetFontMode(int32_t mode) = 0;
  virtual int32_t GetTextAntialias() = 0;
  virtual void SetTextAntialias(int32_t mode) = 0;
  virtual int32_t GetFilterKind() = 0;
  virtual void SetFilterKind(int32_t kind) = 0;
  // Opens a drawing pass; true only when this call opened it.
  virtual bool BeginDraw() = 0;
  virtual void EndDraw() = 0;
  virtual int32_t GetQualityLevel() = 0;
  virtual void SetQualityLevel(int32_t level) = 0;
  // One rendering step (or, with abort, the end of the render); true while the renderer has work
  // left.
  virtual bool RenderStep(bool abort) = 0;
  // The renderer's last status bits, with StatusDeviceLost.
  virtual uint32_t GetStatus() = 0;

 protected:
  ~IDrawingContext() = default;
};

// A drawing context over a Direct2D-style render target.
class ID2DContext : public IDrawingContext {
 public:
  // The current target, borrowed; null when there is none.
  virtual ID2D1RenderTarget* GetD2DTarget() = 0;
  // Replaces the target: the context then draws with the device context's factory.
  virtual void SetD2DTarget(ID2D1DeviceContext* target) = 0;

 protected:
  ~ID2DContext() = default;
};

// The renderer factories and the drawing operations. Colours are 8-bit RGB records (the tag is
// not read), alpha runs from 0 to 1. Line styles: 1 solid, 2 dotted, 3 dashed, 4 dash-dot,
// 5 dash-dot-dot; any other value is solid.
class IDrawingContextEx {
 public:
  virtual ID2D1RenderTarget* GetD2DTarget() = 0;
  // New renderers owned by the caller until it passes them to StartRendering.
  virtual IRenderer* CreatePDFRenderer(PDF::Content::IContentStream* content, PDF::IResources* resources,
                                       PDF::IDOMService* document, PDF::IArray* annotations,
                                       uint32_t annotationMask, IRefObject* owner) = 0;
  virtual IRenderer* CreateXPSRenderer(IRefObject* rootNode, IRefObject* partSource, const char16_t* partName,
                                       IRefObject* owner) = 0;
  virtual IRenderer* CreateRichContentRenderer(Content::IRichContent* page) = 0;
  virtual IRenderer* CreateXFARenderer(IRefObject* layoutPage) = 0;
  virtual IPDFAnnotRenderer* CreatePDFAnnotRenderer() = 0;
  virtual IXPSAnnotRenderer* CreateXPSAnnotRenderer() = 0;
  // Installs the renderer (taking it over) and runs its first step.
  virtual bool StartRendering(IRenderer* renderer, const tq_matrix* matrix, const tq_rect* clip,
                              uint32_t flags) = 0;
  // Copies this context's pixels into the other context, mapped by the matrix and moved by
  // (dx, dy).
  virtual void DrawToContext(IDrawingContext* target, const tq_matrix* matrix, bool reuseTile, double dx,
                             double dy) = 0;
  virtual ISmartPtr<ID2DContext> CreateCompatibleContext(uint32_t width, uint32_t height,
                                                         ID3D11Device* device) = 0;
  virtual void Clear(const ColorRecord& colour, bool replace, double alpha) = 0;
  virtual void DrawLine(const tq_point& from, const tq_point& to, const ColorRecord& colour, double width,
                        double alpha, int32_t lineStyle) = 0;
  virtual void DrawRectangle(const tq_rect& rect, const ColorRecord& colour, bool stroke, double width,
                             double alpha, int32_t lineStyle, const tq_rect* inner, bool snap) = 0;
  // Radii (x, y) given, or the rectangle's size times the factor.
  virtual void DrawRoundedRectangle(const tq_rect& rect, const ColorRecord& colour, bool stroke, double width,
                                    double alpha, double radiusFactor, int32_t lineStyle,
                                    const tq_point* radii) = 0;
  // Radius y 0 draws a circle.
  virtual void DrawEllipse(const tq_point& centre, const ColorRecord& colour, bool stroke, double radiusX,
                           double width, double radiusY, double alpha, int32_t lineStyle) = 0;
  virtual void NoOp2() = 0;
  virtual void DrawArc(const tq_point& from, const tq_point& to, bool clockwise, double width, double alpha,
                       const ColorRecord& colour, int32_t lineStyle) = 0;
  virtual void DrawText(const TextStyle& style, const tq_rect& rect, const char16_t* text,
                        const ColorRecord& colour, const ColorRecord& background, const double& margin,
                        const int32_t& backgroundSwitch) = 0;
  virtual void DrawPolygon(const tq_point* points, uint32_t count, const double& width,
                           const tq_matrix& matrix, const ColorRecord& colour, bool closed, bool stroke,
                           int32_t lineStyle, double alpha) = 0;
  // Mode 0 fills the quadrilaterals, 1 fills them at 40 %, 2 outlines them dashed.
  virtual void DrawQuads(IRegion* region, const ColorRecord& colour, const tq_matrix& matrix, double alpha,
                         int32_t mode, const double& inflation) = 0;
  virtual void DrawControl(IRefObject* control, IRefObject* viewerConfig, const tq_matrix& matrix,
                           uint32_t flag, IRefObject* extra, int32_t appearanceOption) = 0;
  virtual void DrawLiveNote(IRefObject* note, IRefObject* viewerConfig, const tq_matrix& matrix,
                            uint32_t flag) = 0;
  virtual void DrawInk(IInkImageEx* ink, const tq_matrix& matrix) = 0;
  virtual void DrawPath(IEnginePath* path, const ColorRecord& colour, const tq_matrix& matrix, double width,
                        double alpha, bool stroke, int32_t lineStyle) = 0;
  virtual void StrokeOutline(IPathSource* source, const tq_matrix& matrix, const ColorRecord& colour,
                             const double& width, const double& alpha, int32_t lineStyle) = 0;
  virtual void SetTargetSize(const tq_size& size) = 0;
  // Borrowed; null when the pixels are not a memory bitmap.
  virtual IWICBitmap* GetWICBitmap() = 0;
  // This context's target opened on the other target without a copy; one reference for the
  // caller, or null.
  virtual ID2D1Bitmap* CopyTargetBitmap(ID2D1RenderTarget* other) = 0;
  // A CPU copy of the pixels, or null.
  virtual ISmartPtr<CStreamBitmap> CreateStreamBitmap(bool blueFirst) = 0;
  // Pushes an axis-aligned clip; null pops one.
  virtual void PushClip(const tq_rect* rect) = 0;
  virtual void ReleaseResources(bool stopRendering, bool releaseTarget) = 0;
  virtual double GetDpi() = 0;
  // Mode 0 reads the target transform, 1 sets it, 2 sets it to matrix × current.
  virtual void Transform(tq_matrix& matrix, int32_t mode) = 0;
  virtual void DrawBitmap(IBitmapData* bitmap, const tq_matrix* matrix, IBitmapData* mask, double opacity,
                          bool noResample) = 0;
  // Hands the installed renderer (and whether the open pass is the renderer's) to the caller,
  // leaving none; AttachRenderer installs one, deleting the one it replaces.
  virtual IRenderer* DetachRenderer(bool& stepPass) = 0;
  virtual void AttachRenderer(IRenderer* renderer, bool stepPass) = 0;
  virtual void SetResolution(const double& dpi) = 0;
  virtual void SetTextColor(const ColorRecord& colour) = 0;
  // A value the context keeps for whoever drives it (0 for none). The context never reads it;
  // a renderer that draws other documents' pages into the context hides it from them meanwhile.
  virtual uint64_t GetCallerValue() = 0;
  virtual void SetCallerValue(uint64_t value) = 0;

 protected:
  ~IDrawingContextEx() = default;
};

}  // namespace Graphics
}  // namespace TQ
