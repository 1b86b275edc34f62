#pragma once
// The short-lived renderers of the viewer's in-page controls and live notes: the common base with
// its drawing helpers, and the factories that choose a renderer by kind.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/viewer/controls/control.h"
#include "platform/d2d/d2d1.h"

struct IDWriteTextFormat;

namespace TQ {
struct tq_matrix;

namespace Viewer {
class IDynNote;
class IRichTextEditorEx;
class IViewerConfig;
}  // namespace Viewer

namespace Graphics {
class IDrawingContextEx;
struct RenderSettings;

class CD2DControlRenderer : public CRefCounter<IRefObject>, public Controls::IControlRenderer {
 public:
  // A null device context raises the failed-pointer platform error.
  CD2DControlRenderer(ID2D1RenderTarget* deviceContext, Controls::IControl* control,
                      Viewer::IViewerConfig* config, Viewer::IDynNote* note, IDrawingContextEx* context);

  void SetTargetSize(const tq_size& size);
  // Draws the control (laid out into the target first) or the live note once.
  void Draw(const tq_matrix& matrix, uint8_t flag);
  virtual void DrawControl(uint8_t flag, const tq_rect& area);
  virtual void DrawNote(const tq_matrix& matrix, uint8_t flag);

  Controls::ITextLayout* CreateRichTextLayout(Content::IObjectTrunk* entry) override;
  Controls::ITextLayout* CreateTextLayout(bool multiline, int32_t alignment) override;
  ID2D1Brush* CreateBrush(const ColorRecord& colour) override;

  void PushClip(const tq_rect& rect);
  void PopClip();
  // Line styles: 0 nothing, 1 solid, 2 dot, 3 dash, 4 dash-dot, 5 dash-dot-dot, larger solid.
  void DrawRect(const tq_rect& rect, ID2D1Brush* brush, bool stroke, double width, int32_t lineStyle);
  void StrokeLine(double x0, double y0, double x1, double y1, ID2D1Brush* brush, int32_t lineStyle,
                  double width);
  void StrokeLineBetween(const tq_point& from, const tq_point& to, ID2D1Brush* brush, int32_t lineStyle,
                         double width);
  ID2D1Brush* CreateSolidBrush(const ColorRecord& colour);
  // Keeps the colour's alpha; no brush for an alpha of 0.
  ID2D1Brush* CreateBrushRGBA(const ColorRecord& colour);
  // A descriptor of 0 is made from bold and italic; alignment 1 leading, 2 centre, 3 trailing,
  // 4 leading.
  bool CreateTextFormat(IDWriteTextFormat** format, const char16_t* family, double* size, uint32_t descriptor,
                        bool bold, bool italic, int32_t alignment);
  void DrawLayout(const tq_rect& clip, Controls::ITextLayout* layout, ID2D1Brush* brush, double originX,
                  double originY, Viewer::IRichTextEditorEx* editor);
  void DrawTextInRect(const tq_rect& rect, const char16_t* text, IDWriteTextFormat* format,
                      ID2D1Brush* brush);
  void DrawPlainText(const char16_t* text, const tq_rect& rect, IDWriteTextFormat* format, ID2D1Brush* brush,
                     bool wrap);

  void SetAppearanceOption(uint8_t option) { m_appearanceOption = option; }
  uint8_t GetAppearanceOption() const { return m_appearanceOption; }
  float GetOpacity() const { return m_opacity; }
  ID2D1RenderTarget* GetDeviceContext() const { return m_deviceContext.Get(); }
  ID2D1Factory* GetFactory() const { return m_factory.Get(); }
  Viewer::IViewerConfig* GetConfig() const { return m_config; }

 protected:
  ~CD2DControlRenderer() override;
  ID2D1RenderTarget* Target() const;

  ISmartPtr<Controls::IControl> m_control;
  ISmartPtr<Viewer::IDynNote> m_note;
  TComPtr<ID2D1RenderTarget> m_deviceContext;
  Viewer::IViewerConfig* m_config = nullptr;
  float m_opacity = 1.0f;
  TComPtr<ID2D1Factory> m_factory;
  IDrawingContextEx* m_context = nullptr;
  D2D1_MATRIX_3X2_F m_savedTransform{1, 0, 0, 1, 0, 0};
  double m_targetWidth = 0;
  double m_targetHeight = 0;
  uint8_t m_appearanceOption = 0;

  // Of the line styles above; none for solid.
  TComPtr<ID2D1StrokeStyle> StrokeStyleOf(int32_t lineStyle);
};

// The renderer of the control's kind (one reference for the caller), or null without a control.
// Unknown kinds raise ErrorNotImplemented.
ISmartPtr<CD2DControlRenderer> CreateControlRendererOfKind(
    ID2D1RenderTarget* deviceContext, Controls::IControl* control, Viewer::IViewerConfig* config,
    const RenderSettings* settings, IRefObject* extra, uint8_t appearanceOption, IDrawingContextEx* context);
// The renderer of the note's kind, or null for the kinds that have none; kind 0 raises
// ErrorNotImplemented.
ISmartPtr<CD2DControlRenderer> CreateNoteRendererOfKind(ID2D1RenderTarget* deviceContext,
                                                        Viewer::IDynNote* note, Viewer::IViewerConfig* config,
                                                        IDrawingContextEx* context);

// A colour record as Direct2D float components (alpha 1 unless the record carries one).
D2D1_COLOR_F ToColorF(const ColorRecord& colour, bool keepAlpha);

}  // namespace Graphics
}  // namespace TQ
