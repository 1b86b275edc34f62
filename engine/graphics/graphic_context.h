/*
 * Keeps the settings in members and leaves the drawing calls as empty bodies, so a derived context
 * overrides what it can paint. StartRendering installs a renderer, begins it and runs the first
 * step; the caller then repeats RenderStep while it returns true. The renderer sits in an owning
 * raw pointer and is deleted when it finishes, fails, is aborted or is replaced, or with the
 * context. m_drawing and m_stepPass together tell whether a pass is open and who opened it, which
 * decides whether a step closes it.
 */
#pragma once
// The state and the rendering protocol that every drawing context shares: the drawing pass, the
// rendering settings, the installed renderer and its status. Concrete contexts add the target
// and the drawing operations.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/graphics/drawing_context.h"

namespace TQ::Graphics {

// Declared without a body, so using an argument that has no specialisation fails to compile.
template <class I>
class CGraphicContext;

template <>
class CGraphicContext<ID2DContext> : public CRefCounter<ID2DContext>, public IDrawingContextEx {
 public:
  static constexpr int32_t kType = 8;

  int32_t GetType() const override { return kType; }

  bool IsDrawing() override { return m_drawing; }
  int32_t GetFontMode() override { return m_settings.fontMode; }
  void SetFontMode(int32_t mode) override { m_settings.fontMode = mode; }
  int32_t GetTextAntialias() override { return m_settings.textAntialias; }
  void SetTextAntialias(int32_t mode) override { m_settings.textAntialias = mode; }
  int32_t GetFilterKind() override { return m_settings.filterKind; }
  void SetFilterKind(int32_t kind) override { m_settings.filterKind = kind; }
  // Without a target a pass is only a flag.
  bool BeginDraw() override;
  // Clears m_stepPass as well, so a step that needs to know afterwards who owned the pass copies
  // the flag first.
  void EndDraw() override;
  int32_t GetQualityLevel() override { return m_qualityLevel; }
  void SetQualityLevel(int32_t level) override { m_qualityLevel = level; }
  // True while work remains. An abort deletes the renderer and closes the pass only if a step
  // opened it.
  bool RenderStep(bool abort) override;
  // Reset by StartRendering and copied from the renderer after a step, so it can still be read
  // once the renderer is deleted.
  uint32_t GetStatus() override { return m_status; }

  virtual const ColorRecord* GetTextColor() { return &m_settings.textColor; }
  virtual void NoOp() {}

  ID2D1RenderTarget* GetD2DTarget() override = 0;
  // Takes ownership of the renderer. Passing the installed one again restarts it without deleting
  // it; null drops the installed one and returns false, or raises if the flags hold
  // RenderFlagBreakOnError.
  bool StartRendering(IRenderer* renderer, const tq_matrix* matrix, const tq_rect* clip,
                      uint32_t flags) override;
  void DrawToContext(IDrawingContext*, const tq_matrix*, bool, double, double) override {}
  ISmartPtr<ID2DContext> CreateCompatibleContext(uint32_t, uint32_t, ID3D11Device*) override {
    return nullptr;
  }
  void Clear(const ColorRecord&, bool, double) override {}
  void DrawLine(const tq_point&, const tq_point&, const ColorRecord&, double, double, int32_t) override {}
  void DrawRectangle(const tq_rect&, const ColorRecord&, bool, double, double, int32_t, const tq_rect*,
                     bool) override {}
  void DrawRoundedRectangle(const tq_rect&, const ColorRecord&, bool, double, double, double, int32_t,
                            const tq_point*) override {}
  void DrawEllipse(const tq_point&, const ColorRecord&, bool, double, double, double, double,
                   int32_t) override {}
  void NoOp2() override {}
  void DrawArc(const tq_point&, const tq_point&, bool, double, double, const ColorRecord&, int32_t) override {
  }
  void DrawText(const TextStyle&, const tq_rect&, const char16_t*, const ColorRecord&, const ColorRecord&,
                const double&, const int32_t&) override {}
  void DrawPolygon(const tq_point*, uint32_t, const double&, const tq_matrix&, const ColorRecord&, bool, bool,
                   int32_t, double) override {}
  void DrawQuads(IRegion*, const ColorRecord&, const tq_matrix&, double, int32_t, const double&) override {}
  void SetTargetSize(const tq_size& size) override { m_targetSize = size; }
  ID2D1Bitmap* CopyTargetBitmap(ID2D1RenderTarget*) override { return nullptr; }
  void PushClip(const tq_rect*) override {}
  void ReleaseResources(bool, bool) override {}
  // Gives up ownership without deleting. The stepPass value has to travel with the renderer to
  // AttachRenderer, or the new context would not know that a step must close the pass.
  IRenderer* DetachRenderer(bool& stepPass) override;
  // Takes ownership and deletes a different renderer installed before. It neither begins the
  // renderer nor touches m_drawing.
  void AttachRenderer(IRenderer* renderer, bool stepPass) override;
  void SetResolution(const double& dpi) override { m_settings.referenceResolution = dpi; }
  void SetTextColor(const ColorRecord& colour) override { m_settings.textColor = colour; }
  uint64_t GetCallerValue() override { return m_callerValue; }
  void SetCallerValue(uint64_t value) override { m_callerValue = value; }
  // The work a page drawn here may take (RenderSettings::workBudget).
  void SetWorkBudget(uint64_t budget) { m_settings.workBudget = budget; }

  const RenderSettings& GetRenderSettings() const { return m_settings; }
  const tq_size& GetTargetSize() const { return m_targetSize; }
  uint32_t GetRenderFlags() const { return m_renderFlags; }

 protected:
  CGraphicContext() = default;
  // Deletes an installed renderer.
  ~CGraphicContext() override;

  // Deletes the installed renderer, if any, without telling it anything.
  void DestroyRenderer();

  // While set, BeginDraw returns false, so passes do not nest.
  bool m_drawing = false;
  // The open pass was opened by a rendering step, which closes it again.
  bool m_stepPass = false;
  int32_t m_qualityLevel = 0;
  RenderSettings m_settings;
  // Owned; null when no rendering is under way.
  IRenderer* m_renderer = nullptr;
  tq_size m_targetSize{0, 0};
  // Kept from StartRendering because later steps, even one without a renderer, test
  // RenderFlagBreakOnError.
  uint32_t m_renderFlags = 0;
  uint32_t m_status = 0;
  uint64_t m_callerValue = 0;
};

}  // namespace TQ::Graphics
