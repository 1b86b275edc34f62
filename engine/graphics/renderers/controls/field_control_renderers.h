#pragma once
// The renderers of the choice, button, date-picker and redaction controls. Each keeps its control
// as the typed interface it draws from (the base holds the reference) and paints the part
// rectangles the control computed while it laid itself out.

#include <cstdint>

#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/viewer/controls/control_kinds.h"

namespace TQ::Graphics {

class IPDFAnnotRenderer;

class CD2DListRenderer final : public CD2DControlRenderer {
 public:
  CD2DListRenderer(ID2D1RenderTarget* deviceContext, Controls::IControlList* control,
                   Viewer::IViewerConfig* config, IDrawingContextEx* context);
  // Nothing unless active.
  void DrawControl(uint8_t flag, const tq_rect& area) override;

 private:
  ~CD2DListRenderer() override = default;
  Controls::IControlList* m_list;
};

class CD2DComboRenderer final : public CD2DControlRenderer {
 public:
  CD2DComboRenderer(ID2D1RenderTarget* deviceContext, Controls::IControlCombo* control,
                    Viewer::IViewerConfig* config, IDrawingContextEx* context);
  void DrawControl(uint8_t flag, const tq_rect& area) override;

 private:
  ~CD2DComboRenderer() override = default;
  Controls::IControlCombo* m_combo;
};

// Buttons and redaction marks draw the appearance stream their control chooses through the
// annotation renderer, which the caller has begun with the page's view matrix.
class CD2DButtonRenderer final : public CD2DControlRenderer {
 public:
  CD2DButtonRenderer(ID2D1RenderTarget* deviceContext, Controls::IControlWidget* control,
                     Viewer::IViewerConfig* config, IPDFAnnotRenderer* annotRenderer,
                     IDrawingContextEx* context);
  void DrawControl(uint8_t flag, const tq_rect& area) override;

 private:
  ~CD2DButtonRenderer() override;
  Controls::IControlWidget* m_button;
  ISmartPtr<IPDFAnnotRenderer> m_annotRenderer;
};

class CD2DRedactRenderer final : public CD2DControlRenderer {
 public:
  CD2DRedactRenderer(ID2D1RenderTarget* deviceContext, Controls::IControlRedact* control,
                     Viewer::IViewerConfig* config, IPDFAnnotRenderer* annotRenderer,
                     IDrawingContextEx* context);
  void DrawControl(uint8_t flag, const tq_rect& area) override;

 private:
  ~CD2DRedactRenderer() override;
  Controls::IControlRedact* m_redact;
  ISmartPtr<IPDFAnnotRenderer> m_annotRenderer;
};

class CD2DCalendarRenderer final : public CD2DControlRenderer {
 public:
  CD2DCalendarRenderer(ID2D1RenderTarget* deviceContext, Controls::IControlCalendar* control,
                       Viewer::IViewerConfig* config, IDrawingContextEx* context);
  // Nothing unless the calendar is shown.
  void DrawControl(uint8_t flag, const tq_rect& area) override;

 private:
  ~CD2DCalendarRenderer() override = default;
  Controls::IControlCalendar* m_calendar;
};

// The shared colours of the control renderers, as float RGB records.
ColorRecord ControlColorRGB(float red, float green, float blue);
// A filled triangle of three device points; nothing without a factory or a brush.
void FillTriangle(ID2D1RenderTarget* target, ID2D1Factory* factory, ID2D1Brush* brush, D2D1_POINT_2F a,
                  D2D1_POINT_2F b, D2D1_POINT_2F c);

}  // namespace TQ::Graphics
