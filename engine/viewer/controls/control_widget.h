#pragma once
// The base of the controls that edit a form widget: what the widget's appearance characteristics
// say about borders, rotation, font and colours, and the widget's place in the view.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/color_record.h"
#include "engine/pdf/annotations/annot_info.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/viewer/controls/control_base.h"

namespace TQ {
namespace Controls {

// The widget's look as a control draws it, read once when the control is made.
struct WidgetLook {
  int32_t rotation = 0;
  WString fontFamily;
  // Doubled for beveled and inset borders.
  double borderWidth = 0;
  double plainBorderWidth = 0;
  // 12 where the appearance asks for an automatic size.
  double fontSize = 12;
  bool hasBackground = false;
  ColorRecord background{};
  ColorRecord textColor{};
  // In units of the font size: the ascent, and the ascent plus the depth of the descent.
  double ascent = 0;
  double lineHeight = 0;
  // The platform font that stands for the widget font; empty when none was found.
  WString fontFile;
  uint32_t fontFileStyle = 0;
  // The default appearance's own size (0 automatic) and quadding (0 left, 1 centre, 2 right).
  double requestedFontSize = 0;
  int32_t quadding = 0;
};

// The widget's dictionary; null for null.
PDF::IDictionary* WidgetDictionary(PDF::IWidget* widget);
// Fills `look` from the widget (null leaves the defaults: no border, black on white).
void ReadWidgetLook(PDF::IWidget* widget, WidgetLook& look);
// The widget's visibility in the view: hidden by its optional-content group or by its flags.
bool IsWidgetVisible(PDF::IWidget* widget, const PDF::AnnotInfo& info);
// The widget rectangle in page space, adjusted at `view` for widgets that keep their size.
tq_rect WidgetPageRect(PDF::IWidget* widget, const tq_matrix& view);
// The bounding box of a page rectangle in view space.
tq_rect ViewRectOf(const tq_rect& pageRect, const tq_matrix& view);
// The direction of page up in the view: 0, 90, -90 or 180 degrees.
double ViewDirectionOf(const tq_matrix& view);
// The length in view space of the page's unit y vector.
double WidgetScaleOf(const tq_matrix& view);
// The rotation about the centre of `viewRect` by `degrees`.
tq_matrix RotationAbout(const tq_rect& viewRect, double degrees);
// Every value rounded half up.
tq_rect RoundedRect(const tq_rect& rect);

template <class I>
class CControlWidget : public CControlBase<I> {
 public:
  explicit CControlWidget(PDF::IWidget* widget) : m_widget(widget) {
    ReadWidgetLook(widget, m_look);
    m_background = m_look.background;
    m_textColor = m_look.textColor;
    PDF::AnnotInfoInit(m_info, WidgetDictionary(widget));
  }

  ISmartPtr<PDF::IAnnot> GetAnnot() override { return ISmartPtr<PDF::IAnnot>(m_widget.Get()); }
  bool IsVisible() override { return IsWidgetVisible(m_widget.Get(), m_info); }
  IRefObject* GetAppearance(bool) override { return nullptr; }
  void GetWidgetRect(tq_rect& rect) override {
    rect = ViewRectOf(WidgetPageRect(m_widget.Get(), this->m_view), this->m_view);
  }
  void GetPageRect(tq_rect& rect) override { rect = WidgetPageRect(m_widget.Get(), this->m_view); }
  void GetAppearanceMatrix(tq_matrix& matrix) override { matrix = m_appearance; }
  bool GetBackground(ColorRecord& colour) override {
    colour = m_background;
    return m_look.hasBackground;
  }
  ColorRecord GetTextColor() override { return m_textColor; }

  // The widget layout: the appearance matrix turns the control's unrotated layout space about
  // the centre of the widget's view rectangle into the view.
  void Layout(IControlRenderer*) override {
    const tq_rect viewRect = ViewRectOf(WidgetPageRect(m_widget.Get(), this->m_view), this->m_view);
    m_widgetScale = WidgetScaleOf(this->m_view);
    m_appearance = RotationAbout(viewRect, ViewDirectionOf(this->m_view) - m_look.rotation);
  }
  void GetBounds(tq_rect& rect) override {
    rect = RoundedRect(ViewRectOf(WidgetPageRect(m_widget.Get(), this->m_view), this->m_view));
  }

  PDF::IWidget* GetWidget() const { return m_widget.Get(); }
  const WidgetLook& GetLook() const { return m_look; }
  double GetWidgetScale() const { return m_widgetScale; }

 protected:
  ~CControlWidget() override = default;

  ISmartPtr<PDF::IWidget> m_widget;
  tq_matrix m_appearance;
  WidgetLook m_look;
  double m_widgetScale = 1;
  ColorRecord m_background{};
  ColorRecord m_textColor{};
  PDF::AnnotInfo m_info;
};

}  // namespace Controls
}  // namespace TQ
