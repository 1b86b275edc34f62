/*
 * Turns each property of the settings objects into one call on the engine's configuration. The
 * bodies run inside Guarded and check the viewer reference anew on each call, so no engine
 * configuration pointer is kept between calls. Most values cross unchanged; doubles are tested on
 * the way in, and colours and the font name are converted. ViewerConfig makes its PDF and XPS
 * groups at construction and hands out those same two objects, each with its own reference to the
 * viewer. No setter here announces its change to the engine: that is left to Apply.
 */
#include "engine/winrt/viewer/viewer_config.h"

#include <cmath>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/winrt/viewer/config_colors.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "platform/rt/boundary_guard.h"
#include "platform/xaml/media.h"

namespace TQ::UWP::Viewer {

using Platform::Color;
using Platform::CRuntimePtr;
using Platform::Guarded;
using TQ::Viewer::ViewerPart;

namespace {

// Stops NaN and both infinities before the engine setter runs, so the stored setting stays as it
// was. Finite values pass untouched, even 1e300 or a negative one; no range is checked here.
double Finite(double value) {
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  return value;
}

}  // namespace

// --- ViewerConfigPDF ---

ViewerConfigPDF::ViewerConfigPDF(TQ::Viewer::IViewer* viewer) : m_ref(viewer, ViewerPart::Viewer) {}

// Walks from the live viewer to its PDF group on every call. Check raises once the viewer has
// gone, and a missing group raises ErrorLibrary, so callers can use the result without a null
// test. Use the pointer within the current call and don't store it.
TQ::Viewer::IViewerConfigPDF* ViewerConfigPDF::Config() const {
  TQ::Viewer::IViewerConfigPDF* pdf = m_ref.Check()->GetConfig()->GetPDFConfig();
  if (!pdf) ThrowEngineError(ErrorLibrary);
  return pdf;
}

// The first of the three nested masks. Nothing here keeps the nesting: each setter passes on its
// own mask alone, without trimming or widening the other two.
uint32_t ViewerConfigPDF::GetFlags1() {
  return Guarded(this, [&] { return Config()->GetShownAnnots(); });
}

void ViewerConfigPDF::SetFlags1(uint32_t value) {
  Guarded(this, [&] { Config()->SetShownAnnots(value); });
}

uint32_t ViewerConfigPDF::GetFlags2() {
  return Guarded(this, [&] { return Config()->GetInteractiveAnnots(); });
}

void ViewerConfigPDF::SetFlags2(uint32_t value) {
  Guarded(this, [&] { Config()->SetInteractiveAnnots(value); });
}

uint32_t ViewerConfigPDF::GetFlags3() {
  return Guarded(this, [&] { return Config()->GetSelectableAnnots(); });
}

void ViewerConfigPDF::SetFlags3(uint32_t value) {
  Guarded(this, [&] { Config()->SetSelectableAnnots(value); });
}

// The engine's edit mode, passed both ways as a plain signed number with no range check at this
// level.
int32_t ViewerConfigPDF::GetPDFValue() {
  return Guarded(this, [&] { return Config()->GetEditMode(); });
}

void ViewerConfigPDF::SetPDFValue(int32_t value) {
  Guarded(this, [&] { Config()->SetEditMode(value); });
}

double ViewerConfigPDF::GetPDFDouble1() {
  return Guarded(this, [&] { return Config()->GetFactor(); });
}

// Config() is evaluated before the argument, so with the viewer gone even a NaN raises
// object-closed, not ErrorInvalidParam.
void ViewerConfigPDF::SetPDFDouble1(double value) {
  Guarded(this, [&] { Config()->SetFactor(Finite(value)); });
}

// A null and an empty engine name both come back as a default HString, so a caller can't tell them
// apart.
Platform::HString ViewerConfigPDF::GetPDFText() {
  return Guarded(this, [&] {
    const char16_t* name = Config()->GetFontName();
    return name && *name ? Platform::HString(name) : Platform::HString();
  });
}

// The engine takes a bare pointer without a length, so the view is copied into a string that ends
// in a null character. That copy lives only until the end of the statement.
void ViewerConfigPDF::SetPDFText(const Platform::HString& text) {
  Guarded(this, [&] { Config()->SetFontName(std::u16string(text.View()).c_str()); });
}

double ViewerConfigPDF::GetPDFDouble2() {
  return Guarded(this, [&] { return Config()->GetFontSize(); });
}

void ViewerConfigPDF::SetPDFDouble2(double value) {
  Guarded(this, [&] { Config()->SetFontSize(Finite(value)); });
}

Color ViewerConfigPDF::GetPDFColor() {
  return Guarded(this, [&] { return ColorFromRecord(Config()->GetColor()); });
}

// Alpha does not survive the round trip: a colour set with alpha 128 reads back with alpha 255.
void ViewerConfigPDF::SetPDFColor(Color color) {
  Guarded(this, [&] { Config()->SetColor(RecordFromColor(color)); });
}

bool ViewerConfigPDF::GetPDFSwitch() {
  return Guarded(this, [&] { return Config()->GetWidgetSwitch(); });
}

void ViewerConfigPDF::SetPDFSwitch(bool on) {
  Guarded(this, [&] { Config()->SetWidgetSwitch(on); });
}

// --- ViewerConfigXPS ---

ViewerConfigXPS::ViewerConfigXPS(TQ::Viewer::IViewer* viewer) : m_ref(viewer, ViewerPart::Viewer) {}

// Works as its PDF counterpart does: a fresh lookup on each call, and ErrorLibrary when the XPS
// group is missing.
TQ::Viewer::IViewerConfigXPS* ViewerConfigXPS::Config() const {
  TQ::Viewer::IViewerConfigXPS* xps = m_ref.Check()->GetConfig()->GetXPSConfig();
  if (!xps) ThrowEngineError(ErrorLibrary);
  return xps;
}

// A mask of its own, held in the XPS group; changing it makes no call on the PDF masks.
uint32_t ViewerConfigXPS::GetXPSValue() {
  return Guarded(this, [&] { return Config()->GetShownAnnots(); });
}

void ViewerConfigXPS::SetXPSValue(uint32_t value) {
  Guarded(this, [&] { Config()->SetShownAnnots(value); });
}

// --- ViewerConfig ---

ViewerConfig::ViewerConfig(TQ::Viewer::IViewer* viewer, PDFOrvaneControl* owner)
    : m_ref(viewer, ViewerPart::Viewer), m_owner(owner) {
  // Both groups are tested before either wrapper is made, so a viewer lacking one fails here and
  // not at the first property read. Config() relies on m_ref, which is already initialised by now.
  TQ::Viewer::IViewerConfig* config = Config();
  if (!config->GetPDFConfig() || !config->GetXPSConfig()) ThrowEngineError(ErrorLibrary);
  // The groups are given the viewer, not this object, so they hold no reference back to it and a
  // caller may keep one after letting this object go.
  m_pdf = Platform::NewRtObject<ViewerConfigPDF>(viewer);
  m_xps = Platform::NewRtObject<ViewerConfigXPS>(viewer);
}

ViewerConfig::~ViewerConfig() = default;

TQ::Viewer::IViewerConfig* ViewerConfig::Config() const {
  TQ::Viewer::IViewerConfig* config = m_ref.Check()->GetConfig();
  if (!config) ThrowEngineError(ErrorLibrary);
  return config;
}

uint32_t ViewerConfig::GetLayoutMode() {
  return Guarded(this, [&] { return Config()->GetViewMode(); });
}

void ViewerConfig::SetLayoutMode(uint32_t mode) {
  Guarded(this, [&] { Config()->SetViewMode(mode); });
}

// Read-only on this face, as is GetResolution.
bool ViewerConfig::GetTouchMode() {
  return Guarded(this, [&] { return Config()->GetTouchMode(); });
}

bool ViewerConfig::GetOptionB() {
  return Guarded(this, [&] { return Config()->GetExtraSwitch(); });
}

void ViewerConfig::SetOptionB(bool on) {
  Guarded(this, [&] { Config()->SetExtraSwitch(on); });
}

uint32_t ViewerConfig::GetResolution() {
  return Guarded(this, [&] { return Config()->GetResolution(); });
}

// The letters are shifted by one against the engine's: values B to E reach render options A to D,
// so SetValueC writes render option B. Value F breaks the pattern and reaches the draw flags.
uint32_t ViewerConfig::GetValueB() {
  return Guarded(this, [&] { return Config()->GetRenderOptionA(); });
}

void ViewerConfig::SetValueB(uint32_t value) {
  Guarded(this, [&] { Config()->SetRenderOptionA(value); });
}

uint32_t ViewerConfig::GetValueC() {
  return Guarded(this, [&] { return Config()->GetRenderOptionB(); });
}

void ViewerConfig::SetValueC(uint32_t value) {
  Guarded(this, [&] { Config()->SetRenderOptionB(value); });
}

uint32_t ViewerConfig::GetValueD() {
  return Guarded(this, [&] { return Config()->GetRenderOptionC(); });
}

void ViewerConfig::SetValueD(uint32_t value) {
  Guarded(this, [&] { Config()->SetRenderOptionC(value); });
}

uint32_t ViewerConfig::GetValueE() {
  return Guarded(this, [&] { return Config()->GetRenderOptionD(); });
}

void ViewerConfig::SetValueE(uint32_t value) {
  Guarded(this, [&] { Config()->SetRenderOptionD(value); });
}

uint32_t ViewerConfig::GetValueF() {
  return Guarded(this, [&] { return Config()->GetDrawFlags(); });
}

void ViewerConfig::SetValueF(uint32_t value) {
  Guarded(this, [&] { Config()->SetDrawFlags(value); });
}

uint32_t ViewerConfig::GetPageCacheSize() {
  return Guarded(this, [&] { return Config()->GetCacheSize(); });
}

// The number is forwarded without conversion: 64 arrives at the engine as 64.
void ViewerConfig::SetPageCacheSize(uint32_t mib) {
  Guarded(this, [&] { Config()->SetCacheSize(mib); });
}

uint32_t ViewerConfig::GetSecondaryCacheDelay() {
  return Guarded(this, [&] { return Config()->GetCacheDelay(); });
}

void ViewerConfig::SetSecondaryCacheDelay(uint32_t delay) {
  Guarded(this, [&] { Config()->SetCacheDelay(delay); });
}

uint32_t ViewerConfig::GetHistoryLimit() {
  return Guarded(this, [&] { return Config()->GetHistoryLimit(); });
}

void ViewerConfig::SetHistoryLimit(uint32_t limit) {
  Guarded(this, [&] { Config()->SetHistoryLimit(limit); });
}

uint32_t ViewerConfig::GetVerticalMargin() {
  return Guarded(this, [&] { return Config()->GetMarginV(); });
}

void ViewerConfig::SetVerticalMargin(uint32_t px) {
  Guarded(this, [&] { Config()->SetMarginV(px); });
}

uint32_t ViewerConfig::GetHorizontalMargin() {
  return Guarded(this, [&] { return Config()->GetMarginH(); });
}

void ViewerConfig::SetHorizontalMargin(uint32_t px) {
  Guarded(this, [&] { Config()->SetMarginH(px); });
}

Color ViewerConfig::GetBackgroundColor() {
  return Guarded(this, [&] { return ColorFromRecord(Config()->GetBackgroundColor()); });
}

// The engine is written first, so if that raises, the control keeps its old brush.
void ViewerConfig::SetBackgroundColor(Color color) {
  Guarded(this, [&] {
    Config()->SetBackgroundColor(RecordFromColor(color));
    // The control's background handler compares red, green and blue only, so the brush it gets
    // here ends the exchange whatever its alpha.
    CRuntimePtr<PDFOrvaneControl> control = m_owner.Resolve();
    // The owner is held weakly and may have gone or been closed. The engine setting is already
    // stored by then, so leaving quietly loses only the brush.
    if (!control || control->IsClosed()) return;
    // With alpha 128 the brush keeps 128, while GetBackgroundColor answers 255.
    control->SetObject(Platform::Xaml::CControl::BackgroundProperty(),
                       Platform::NewRtObject<Platform::Xaml::CSolidColorBrush>(color).Get());
  });
}

// The engine's focus colour.
Color ViewerConfig::GetColor2() {
  return Guarded(this, [&] { return ColorFromRecord(Config()->GetFocusColor()); });
}

void ViewerConfig::SetColor2(Color color) {
  Guarded(this, [&] { Config()->SetFocusColor(RecordFromColor(color)); });
}

uint32_t ViewerConfig::GetPageGap() {
  return Guarded(this, [&] { return Config()->GetPageGap(); });
}

void ViewerConfig::SetPageGap(uint32_t px) {
  Guarded(this, [&] { Config()->SetPageGap(px); });
}

Color ViewerConfig::GetPageColor() {
  return Guarded(this, [&] { return ColorFromRecord(Config()->GetPageColor()); });
}

void ViewerConfig::SetPageColor(Color color) {
  Guarded(this, [&] { Config()->SetPageColor(RecordFromColor(color)); });
}

// The engine's frame colour; its width is a separate setting, reached through value H as the
// border width.
Color ViewerConfig::GetColor4() {
  return Guarded(this, [&] { return ColorFromRecord(Config()->GetFrameColor()); });
}

void ViewerConfig::SetColor4(Color color) {
  Guarded(this, [&] { Config()->SetFrameColor(RecordFromColor(color)); });
}

// The engine's context colour.
Color ViewerConfig::GetColor5() {
  return Guarded(this, [&] { return ColorFromRecord(Config()->GetContextColor()); });
}

void ViewerConfig::SetColor5(Color color) {
  Guarded(this, [&] { Config()->SetContextColor(RecordFromColor(color)); });
}

uint32_t ViewerConfig::GetValueH() {
  return Guarded(this, [&] { return Config()->GetBorderWidth(); });
}

void ViewerConfig::SetValueH(uint32_t value) {
  Guarded(this, [&] { Config()->SetBorderWidth(value); });
}

uint32_t ViewerConfig::GetScrollStep() {
  return Guarded(this, [&] { return Config()->GetScrollStep(); });
}

void ViewerConfig::SetScrollStep(uint32_t px) {
  Guarded(this, [&] { Config()->SetScrollStep(px); });
}

// Whether the engine follows links.
bool ViewerConfig::GetSwitch1() {
  return Guarded(this, [&] { return Config()->GetFollowLinks(); });
}

void ViewerConfig::SetSwitch1(bool on) {
  Guarded(this, [&] { Config()->SetFollowLinks(on); });
}

// The engine's document events switch.
bool ViewerConfig::GetSwitch2() {
  return Guarded(this, [&] { return Config()->GetDocEvents(); });
}

void ViewerConfig::SetSwitch2(bool on) {
  Guarded(this, [&] { Config()->SetDocEvents(on); });
}

// Check is called only for its exception: without it a caller would still get the group after the
// viewer had gone, and fail only on using it.
CRuntimePtr<ViewerConfigPDF> ViewerConfig::GetPDF() {
  return Guarded(this, [&] {
    m_ref.Check();
    return m_pdf;
  });
}

CRuntimePtr<ViewerConfigXPS> ViewerConfig::GetXPS() {
  return Guarded(this, [&] {
    m_ref.Check();
    return m_xps;
  });
}

// Since the setters don't call NotifyChanged, a caller can change several settings and then apply
// them together with one call.
void ViewerConfig::Apply() {
  Guarded(this, [&] { Config()->NotifyChanged(); });
}

}  // namespace TQ::UWP::Viewer
