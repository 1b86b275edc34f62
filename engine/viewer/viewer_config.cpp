/*
 * Carries out the settings changes that touch more than one field: the nested annotation kind
 * sets, the page gap against the margins, and the limits that view mode 2 brings. The other
 * setters store or clamp, in the header. No change is announced until NotifyChanged sends its
 * event to the sink.
 */
#include "engine/viewer/viewer_config.h"

#include "engine/foundation/errors.h"
#include "engine/viewer/viewer_event.h"

namespace TQ::Viewer {

ColorRecord MakeRGB(uint8_t red, uint8_t green, uint8_t blue) {
  ColorRecord c{};
  c.tag = ColorTagRGB8;
  c.data[0] = red;
  c.data[1] = green;
  c.data[2] = blue;
  return c;
}

CViewerConfigPDF::CViewerConfigPDF() : m_color(MakeRGB(40, 40, 40)), m_fontName(u"Arial") {}

// The three kind sets nest: selectable within interactive within shown. A setter only ever
// widens the larger sets.
void CViewerConfigPDF::SetInteractiveAnnots(uint32_t kinds) {
  // m_interactive is replaced but cannot lose a selectable kind: with m_selectable 1, a request of
  // 0 gives 1.
  m_interactive = (kinds & kAnnotKindsKept) | m_selectable;
  m_shown |= m_interactive;
}

void CViewerConfigPDF::SetSelectableAnnots(uint32_t kinds) {
  m_selectable = kinds & kAnnotKindsKept;
  // While the switch is on, a caller cannot drop the widget kind.
  if (m_widgetSwitch) m_selectable |= kAnnotKindWidget;
  m_interactive |= m_selectable;
  m_shown |= m_interactive;
}

void CViewerConfigPDF::SetFontName(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidUse);
  m_fontName = name;
}

void CViewerConfigPDF::SetWidgetSwitch(bool on) {
  if (on == m_widgetSwitch) return;
  m_widgetSwitch = on;
  if (on && !(m_selectable & kAnnotKindWidget)) SetSelectableAnnots(m_selectable | kAnnotKindWidget);
}

CViewerConfig::CViewerConfig()
    : m_background(MakeRGB(240, 240, 240)),
      m_pageColor(MakeRGB(255, 255, 255)),
      m_frame(MakeRGB(160, 160, 160)),
      m_focus(MakeRGB(240, 120, 40)),
      m_contextColor(MakeRGB(0, 0, 0)),
      m_selection(MakeRGB(0, 120, 215)),
      m_backgroundOverride(MakeRGB(255, 255, 255)),
      m_textOverride(MakeRGB(0, 0, 0)) {}

void CViewerConfig::ApplyThumbnailRestrictions() {
  m_followLinks = false;
  m_pdf.SetEditMode(0);
  // The switch goes off before the selectable set is cleared, or the widget bit would come back.
  // Selectable is cleared before interactive, which takes it in.
  m_pdf.SetWidgetSwitch(false);
  m_pdf.SetSelectableAnnots(0);
  m_pdf.SetInteractiveAnnots(0);
}

void CViewerConfig::SetViewMode(uint32_t mode) {
  if (mode == 2) ApplyThumbnailRestrictions();
  m_viewMode = mode;
}

void CViewerConfig::SetPageGap(uint32_t px) {
  if (px == 0) px = 1;
  const uint32_t smaller = m_marginV < m_marginH ? m_marginV : m_marginH;
  // Keeps the gap at or below both margins: margins 7 and 10 turn 20 into 7.
  m_gap = px >= smaller ? smaller : px;
}

void CViewerConfig::NotifyChanged() {
  // Setters may have loosened the limits since mode 2 was set.
  if (m_viewMode == 2) ApplyThumbnailRestrictions();
  if (!m_sink) return;
  CViewerGenericEvent event(viewer_event_config_changed);
  m_sink->OnEvent(&event);
}

}  // namespace TQ::Viewer
