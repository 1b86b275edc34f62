#pragma once
// The drawing context over a Direct2D device context whose pixels belong to someone else (the
// viewer's surface, a texture or surface made by the loader): the passes run on the target, and
// every drawing operation becomes Direct2D calls on it.

#include <cstdint>

#include "engine/graphics/graphic_context.h"
#include "platform/d2d/d2d1.h"

namespace TQ::Graphics {

class CD2DTextDrawer;

template <class I>
class CD2DDrawingContextT;

template <>
class CD2DDrawingContextT<ID2DContext> : public CGraphicContext<ID2DContext> {
 public:
  static constexpr int32_t kType = 9;

  // No target until SetD2DTarget.
  explicit CD2DDrawingContextT(ID2D1Factory* factory);

  int32_t GetType() const override { return kType; }
  int32_t GetBackendKind() override { return 1; }
  // Without a target: ErrorAccessDenied.
  bool BeginDraw() override;
  // A pass that fails to end reports a lost device: StatusDeviceLost, and the renderer goes.
  void EndDraw() override;
  ID2D1RenderTarget* GetD2DTarget() override { return m_target.Get(); }
  void SetD2DTarget(ID2D1DeviceContext* target) override;

  // An arc of the ellipse in `bounds` from `start` over `sweep` degrees (counter-clockwise on
  // the page), filled and/or stroked with round ends.
  virtual void DrawEllipticArc(const tq_rect& bounds, const double& start, const double& sweep, double width,
                               bool fill, const ColorRecord& strokeColour, const ColorRecord& fillColour);

  IRenderer* CreatePDFRenderer(PDF::Content::IContentStream* content, PDF::IResources* resources,
                               PDF::IDOMService* document, PDF::IArray* annotations,
                               uint32_t annotationMask, IRefObject* owner) override;
  IRenderer* CreateXPSRenderer(IRefObject* rootNode, IRefObject* partSource, const char16_t* partName,
                               IRefObject* owner) override;
  IRenderer* CreateRichContentRenderer(Content::IRichContent* page) override;
  IRenderer* CreateXFARenderer(IRefObject* layoutPage) override;
  IPDFAnnotRenderer* CreatePDFAnnotRenderer() override;
  IXPSAnnotRenderer* CreateXPSAnnotRenderer() override;
  bool StartRendering(IRenderer* renderer, const tq_matrix* matrix, const tq_rect* clip,
                      uint32_t flags) override;
  // Requires a target (ErrorInvalidUse): a bitmap context of that size at this target's DPI,
  // with this context's settings.
  ISmartPtr<ID2DContext> CreateCompatibleContext(uint32_t width, uint32_t height,
                                                 ID3D11Device* device) override;
  void Clear(const ColorRecord& colour, bool replace, double alpha) override;
  void DrawLine(const tq_point& from, const tq_point& to, const ColorRecord& colour, double width,
                double alpha, int32_t lineStyle) override;
  void DrawRectangle(const tq_rect& rect, const ColorRecord& colour, bool stroke, double width, double alpha,
                     int32_t lineStyle, const tq_rect* inner, bool snap) override;
  void DrawRoundedRectangle(const tq_rect& rect, const ColorRecord& colour, bool stroke, double width,
                            double alpha, double radiusFactor, int32_t lineStyle,
                            const tq_point* radii) override;
  void DrawEllipse(const tq_point& centre, const ColorRecord& colour, bool stroke, double radiusX,
                   double width, double radiusY, double alpha, int32_t lineStyle) override;
  void DrawArc(const tq_point& from, const tq_point& to, bool clockwise, double width, double alpha,
               const ColorRecord& colour, int32_t lineStyle) override;
  void DrawText(const TextStyle& style, const tq_rect& rect, const char16_t* text, const ColorRecord& colour,
                const ColorRecord& background, const double& margin,
                const int32_t& backgroundSwitch) override;
  void DrawPolygon(const tq_point* points, uint32_t count, const double& width, const tq_matrix& matrix,
                   const ColorRecord& colour, bool closed, bool stroke, int32_t lineStyle,
                   double alpha) override;
  void DrawQuads(IRegion* region, const ColorRecord& colour, const tq_matrix& matrix, double alpha,
                 int32_t mode, const double& inflation) override;
  void DrawControl(IRefObject* control, IRefObject* viewerConfig, const tq_matrix& matrix, uint32_t flag,
                   IRefObject* extra, int32_t appearanceOption) override;
  void DrawLiveNote(IRefObject* note, IRefObject* viewerConfig, const tq_matrix& matrix,
                    uint32_t flag) override;
  void DrawInk(IInkImageEx* ink, const tq_matrix& matrix) override;
  void DrawPath(IEnginePath* path, const ColorRecord& colour, const tq_matrix& matrix, double width,
                double alpha, bool stroke, int32_t lineStyle) override;
  void StrokeOutline(IPathSource* source, const tq_matrix& matrix, const ColorRecord& colour,
                     const double& width, const double& alpha, int32_t lineStyle) override;
  IWICBitmap* GetWICBitmap() override { return nullptr; }
  // Null: the pixels belong to someone else.
  ISmartPtr<CStreamBitmap> CreateStreamBitmap(bool blueFirst) override;
  void PushClip(const tq_rect* rect) override;
  void ReleaseResources(bool stopRendering, bool releaseTarget) override;
  double GetDpi() override;
  void Transform(tq_matrix& matrix, int32_t mode) override;
  void DrawBitmap(IBitmapData* bitmap, const tq_matrix* matrix, IBitmapData* mask, double opacity,
                  bool noResample) override;

  ID2D1Factory* GetFactory() const { return m_factory.Get(); }
  // Set by a Clear with an opaque colour: the CPU copy then leaves alpha out.
  bool IsOpaque() const { return m_opaque; }

 protected:
  ~CD2DDrawingContextT() override;

  // The target, or the platform error E_POINTER.
  ID2D1RenderTarget* Target();
  TComPtr<ID2D1SolidColorBrush> NewBrush(const ColorRecord& colour, double alpha);
  // A stroke style of the factory; E_POINTER without one.
  TComPtr<ID2D1StrokeStyle> NewStrokeStyle(D2D1_CAP_STYLE cap, D2D1_CAP_STYLE dashCap, D2D1_LINE_JOIN join,
                                           D2D1_DASH_STYLE dash);
  // Width −1 (rectangles) or 0 (rounded rectangles): one device pixel under the target's transform.
  float HairlineWidth();

  TComPtr<ID2D1Factory> m_factory;
  TComPtr<ID2D1RenderTarget> m_target;
  bool m_opaque = false;
  ISmartPtr<CD2DTextDrawer> m_textDrawer;
};

using CD2DDrawingContext = CD2DDrawingContextT<ID2DContext>;

}  // namespace TQ::Graphics
