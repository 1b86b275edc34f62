/*
 * Declares the settings as interfaces and keeps their values as plain members of one object, with
 * the PDF and XPS groups embedded in it. Setters store the value, some after clamping it or
 * adjusting a related field, and send nothing; a caller makes its changes and then calls
 * NotifyChanged, which raises the change event at the sink. Two rules tie fields together: the PDF
 * annotation kind sets nest inside one another, and the page gap stays at or below both margins.
 * Reference counting does nothing here, so a pointer to a group is good for as long as the
 * settings object lives.
 */
#pragma once
// The viewer's settings: view mode, layout margins and gap, page cache, colours, resolution,
// rendering options and switches, with the PDF and XPS groups inside them.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"

namespace TQ::Viewer {

class IViewerEvents;

// Bits of the drawing flags that the drawing code reads.
enum ViewerConfigFlags : uint32_t {
  // These bits sit in the word that GetDrawFlags and GetFlags return. SetDrawFlags stores the
  // whole word, so to change one bit, read the word first and combine.
  ViewerTextColorOverride = 0x1000,
  ViewerBackgroundOverride = 0x2000,
  ViewerTextFieldBorder = 0x4000,
};

// Annotation kind bits the PDF group keeps: everything below bit 28 but Popup.
constexpr uint32_t kAnnotKindsKept = 0x0FFF7FFF;
// Bit 20, which lies inside kAnnotKindsKept, so masking a request does not remove it.
constexpr uint32_t kAnnotKindWidget = 0x100000;

// The settings' sub-objects live inside them: their reference counting is a no-op.
class IViewerConfigPDF : public IRefObject {
 public:
  virtual uint32_t GetShownAnnots() = 0;
  // The result can hold more than was asked for, because interactive kinds stay shown.
  virtual void SetShownAnnots(uint32_t kinds) = 0;
  virtual uint32_t GetInteractiveAnnots() = 0;
  virtual void SetInteractiveAnnots(uint32_t kinds) = 0;
  virtual uint32_t GetSelectableAnnots() = 0;
  // Replaces the selectable set and adds it to the two wider ones; a kind taken out here stays
  // interactive and shown. To take a kind away entirely, narrow the sets from the inside out:
  // selectable, then interactive, then shown.
  virtual void SetSelectableAnnots(uint32_t kinds) = 0;
  virtual int32_t GetEditMode() = 0;
  virtual void SetEditMode(int32_t mode) = 0;
  virtual double GetFactor() = 0;
  virtual void SetFactor(double factor) = 0;
  // Kept by the settings.
  virtual const char16_t* GetFontName() = 0;
  // Null raises ErrorInvalidUse.
  virtual void SetFontName(const char16_t* name) = 0;
  virtual double GetFontSize() = 0;
  virtual void SetFontSize(double size) = 0;
  virtual const ColorRecord& GetColor() = 0;
  virtual void SetColor(const ColorRecord& color) = 0;
  virtual bool GetWidgetSwitch() = 0;
  // Turning the switch on makes widgets selectable, and so interactive and shown. Turning it off
  // leaves the three sets as they are.
  virtual void SetWidgetSwitch(bool on) = 0;

  // What the note and control drawing reads.
  double GetPopupOpacity() { return GetFactor(); }
  // Points at the string the settings hold; copy it if it must outlast a later SetFontName.
  const char16_t* GetDefaultFontName() { return GetFontName(); }
  double GetDefaultFontSize() { return GetFontSize(); }
  ColorRecord GetDefaultTextColor() { return GetColor(); }

 protected:
  // Protected and not virtual: an object cannot be deleted through this interface, which fits a
  // part that lives inside its owner.
  ~IViewerConfigPDF() = default;
};

class IViewerConfigXPS : public IRefObject {
 public:
  virtual uint32_t GetShownAnnots() = 0;
  virtual void SetShownAnnots(uint32_t kinds) = 0;

 protected:
  ~IViewerConfigXPS() = default;
};

class IViewerConfig : public IRefObject {
 public:
  // 1 continuous, 2 thumbnails, 3 one line with uniform cells, 4 one line sized by its pages.
  virtual uint32_t GetViewMode() = 0;
  // Mode 2 also turns off link following and clears the PDF edit mode, the widget switch and the
  // selectable and interactive kinds. Going to another mode does not bring these back, so the
  // caller has to set them again.
  virtual void SetViewMode(uint32_t mode) = 0;
  virtual bool GetTouchMode() = 0;
  virtual void SetTouchMode(bool on) = 0;
  virtual bool GetExtraSwitch() = 0;
  virtual void SetExtraSwitch(bool on) = 0;
  virtual uint32_t GetKeyScheme() = 0;
  virtual void SetKeyScheme(uint32_t scheme) = 0;
  virtual uint32_t GetResolution() = 0;
  virtual void SetResolution(uint32_t dpi) = 0;
  // Option A is the drawing targets' step option; B, C and D their font mode, text antialiasing
  // and resampling filter.
  virtual uint32_t GetRenderOptionA() = 0;
  virtual void SetRenderOptionA(uint32_t value) = 0;
  virtual uint32_t GetRenderOptionB() = 0;
  virtual void SetRenderOptionB(uint32_t value) = 0;
  virtual uint32_t GetRenderOptionC() = 0;
  virtual void SetRenderOptionC(uint32_t value) = 0;
  virtual uint32_t GetRenderOptionD() = 0;
  virtual void SetRenderOptionD(uint32_t value) = 0;
  virtual uint32_t GetDrawFlags() = 0;
  virtual void SetDrawFlags(uint32_t flags) = 0;
  virtual bool GetPageLayer() = 0;
  virtual void SetPageLayer(bool on) = 0;
  // MiB.
  virtual uint32_t GetCacheSize() = 0;
  virtual void SetCacheSize(uint32_t mib) = 0;
  // ms.
  virtual uint32_t GetCacheDelay() = 0;
  virtual void SetCacheDelay(uint32_t ms) = 0;
  virtual uint32_t GetHistoryLimit() = 0;
  virtual void SetHistoryLimit(uint32_t limit) = 0;
  virtual uint32_t GetMarginV() = 0;
  // A margin below the current gap is raised to the gap. To shrink both, set the gap first; to
  // widen the gap, raise both margins first.
  virtual void SetMarginV(uint32_t px) = 0;
  virtual uint32_t GetMarginH() = 0;
  virtual void SetMarginH(uint32_t px) = 0;
  virtual const ColorRecord& GetBackgroundColor() = 0;
  virtual void SetBackgroundColor(const ColorRecord& color) = 0;
  virtual const ColorRecord& GetFocusColor() = 0;
  virtual void SetFocusColor(const ColorRecord& color) = 0;
  virtual uint32_t GetPageGap() = 0;
  virtual void SetPageGap(uint32_t px) = 0;
  virtual const ColorRecord& GetPageColor() = 0;
  virtual void SetPageColor(const ColorRecord& color) = 0;
  virtual const ColorRecord& GetFrameColor() = 0;
  virtual void SetFrameColor(const ColorRecord& color) = 0;
  virtual const ColorRecord& GetContextColor() = 0;
  virtual void SetContextColor(const ColorRecord& color) = 0;
  virtual uint32_t GetBorderWidth() = 0;
  virtual void SetBorderWidth(uint32_t px) = 0;
  virtual uint32_t GetScrollStep() = 0;
  virtual void SetScrollStep(uint32_t px) = 0;
  virtual bool GetFollowLinks() = 0;
  virtual void SetFollowLinks(bool on) = 0;
  virtual bool GetDocEvents() = 0;
  virtual void SetDocEvents(bool on) = 0;
  // Not counted for the caller.
  virtual IViewerConfigPDF* GetPDFConfig() = 0;
  virtual IViewerConfigXPS* GetXPSConfig() = 0;
  // Sends viewer_event_config_changed to the viewer, which lays out again.
  virtual void NotifyChanged() = 0;

  // What the control drawing reads besides the settings above.
  virtual ColorRecord GetSelectionColor() = 0;
  virtual ColorRecord GetBackgroundOverrideColor() = 0;
  virtual ColorRecord GetTextOverrideColor() = 0;

  // These forward to the virtual getters, so an implementation supplies GetResolution,
  // GetRenderOptionC and GetDrawFlags, and the two names for a value cannot disagree.
  uint32_t GetDpi() { return GetResolution(); }
  int32_t GetTextAntialias() { return static_cast<int32_t>(GetRenderOptionC()); }
  uint32_t GetFlags() { return GetDrawFlags(); }
  // Not counted for the caller; may be null.
  IViewerConfigPDF* GetPDFSettings() { return GetPDFConfig(); }

 protected:
  ~IViewerConfig() = default;
};

// Builds a ColorTagRGB8 record with the channels in data[0] to data[2]; the rest of the record is
// zeroed.
ColorRecord MakeRGB(uint8_t red, uint8_t green, uint8_t blue);

class CViewerConfigPDF final : public IViewerConfigPDF {
 public:
  CViewerConfigPDF();
  // A copy would be a second group, whose changes the holders of the GetPDFConfig pointer would
  // not see.
  CViewerConfigPDF(const CViewerConfigPDF&) = delete;
  CViewerConfigPDF& operator=(const CViewerConfigPDF&) = delete;

  int32_t GetType() const override { return 1; }
  // The result is constant: a smart pointer may hold this object, but neither keeps it alive nor
  // deletes it.
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }

  uint32_t GetShownAnnots() override { return m_shown; }
  // Interactive kinds are put back whatever the request: with m_interactive 3, a request of 0x10
  // gives 0x13.
  void SetShownAnnots(uint32_t kinds) override { m_shown = m_interactive | (kinds & kAnnotKindsKept); }
  uint32_t GetInteractiveAnnots() override { return m_interactive; }
  void SetInteractiveAnnots(uint32_t kinds) override;
  uint32_t GetSelectableAnnots() override { return m_selectable; }
  void SetSelectableAnnots(uint32_t kinds) override;
  int32_t GetEditMode() override { return m_editMode; }
  void SetEditMode(int32_t mode) override { m_editMode = mode; }
  double GetFactor() override { return m_factor; }
  void SetFactor(double factor) override { m_factor = factor; }
  const char16_t* GetFontName() override { return m_fontName.c_str(); }
  void SetFontName(const char16_t* name) override;
  double GetFontSize() override { return m_fontSize; }
  void SetFontSize(double size) override { m_fontSize = size; }
  const ColorRecord& GetColor() override { return m_color; }
  void SetColor(const ColorRecord& color) override { m_color = color; }
  bool GetWidgetSwitch() override { return m_widgetSwitch; }
  void SetWidgetSwitch(bool on) override;

 private:
  // Starts with bit 15 set, which kAnnotKindsKept leaves out. The setters that widen this set
  // leave the bit alone; the first SetShownAnnots clears it.
  uint32_t m_shown = 0x0FFFFFFF;
  // 3 contains the 1 of m_selectable, so the nesting holds before any setter runs.
  uint32_t m_interactive = 3;
  uint32_t m_selectable = 1;
  ColorRecord m_color;
  double m_factor = 0.5;
  double m_fontSize = 12.0;
  WString m_fontName;
  int32_t m_editMode = 0;
  bool m_widgetSwitch = false;
};

class CViewerConfigXPS final : public IViewerConfigXPS {
 public:
  int32_t GetType() const override { return 1; }
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  uint32_t GetShownAnnots() override { return m_shown; }
  // Stored as given: unlike the PDF group, there is no mask and no smaller set to keep inside this
  // one.
  void SetShownAnnots(uint32_t kinds) override { m_shown = kinds; }

 private:
  uint32_t m_shown = 0x4101;
};

// A member of the engine viewer, handed out without a reference.
class CViewerConfig : public IViewerConfig {
 public:
  CViewerConfig();
  CViewerConfig(const CViewerConfig&) = delete;
  CViewerConfig& operator=(const CViewerConfig&) = delete;
  // Virtual because the class is not final: a derived object can be deleted through a
  // CViewerConfig pointer.
  virtual ~CViewerConfig() = default;

  int32_t GetType() const override { return 1; }
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }

  uint32_t GetViewMode() override { return m_viewMode; }
  void SetViewMode(uint32_t mode) override;
  bool GetTouchMode() override { return m_touchMode; }
  void SetTouchMode(bool on) override { m_touchMode = on; }
  bool GetExtraSwitch() override { return m_extraSwitch; }
  void SetExtraSwitch(bool on) override { m_extraSwitch = on; }
  uint32_t GetKeyScheme() override { return m_keyScheme; }
  void SetKeyScheme(uint32_t scheme) override { m_keyScheme = scheme; }
  uint32_t GetResolution() override { return m_resolution; }
  // Values up to 32 become 32, so the stored resolution is never 0: a request of 0 gives 32, and
  // 120 stays 120.
  void SetResolution(uint32_t dpi) override { m_resolution = dpi <= 32 ? 32 : dpi; }
  uint32_t GetRenderOptionA() override { return m_optionA; }
  void SetRenderOptionA(uint32_t value) override { m_optionA = value; }
  uint32_t GetRenderOptionB() override { return m_optionB; }
  void SetRenderOptionB(uint32_t value) override { m_optionB = value; }
  uint32_t GetRenderOptionC() override { return m_optionC; }
  void SetRenderOptionC(uint32_t value) override { m_optionC = value; }
  uint32_t GetRenderOptionD() override { return m_optionD; }
  void SetRenderOptionD(uint32_t value) override { m_optionD = value; }
  uint32_t GetDrawFlags() override { return m_drawFlags; }
  void SetDrawFlags(uint32_t flags) override { m_drawFlags = flags; }
  bool GetPageLayer() override { return m_pageLayer; }
  void SetPageLayer(bool on) override { m_pageLayer = on; }
  uint32_t GetCacheSize() override { return m_cacheSize; }
  // Capped without an error: 4096 is stored as 1024, so read the value back to learn what applies.
  void SetCacheSize(uint32_t mib) override { m_cacheSize = mib > 1024 ? 1024 : mib; }
  uint32_t GetCacheDelay() override { return m_cacheDelay; }
  void SetCacheDelay(uint32_t ms) override { m_cacheDelay = ms; }
  uint32_t GetHistoryLimit() override { return m_historyLimit; }
  void SetHistoryLimit(uint32_t limit) override { m_historyLimit = limit; }
  uint32_t GetMarginV() override { return m_marginV; }
  // With a gap of 7, a margin of 3 is stored as 7 and one of 12 as 12.
  void SetMarginV(uint32_t px) override { m_marginV = px <= m_gap ? m_gap : px; }
  uint32_t GetMarginH() override { return m_marginH; }
  void SetMarginH(uint32_t px) override { m_marginH = px <= m_gap ? m_gap : px; }
  // The reference reads the member itself, so a later SetBackgroundColor shows through it. Copy
  // the record to keep the old colour.
  const ColorRecord& GetBackgroundColor() override { return m_background; }
  void SetBackgroundColor(const ColorRecord& color) override { m_background = color; }
  const ColorRecord& GetFocusColor() override { return m_focus; }
  void SetFocusColor(const ColorRecord& color) override { m_focus = color; }
  uint32_t GetPageGap() override { return m_gap; }
  void SetPageGap(uint32_t px) override;
  const ColorRecord& GetPageColor() override { return m_pageColor; }
  void SetPageColor(const ColorRecord& color) override { m_pageColor = color; }
  const ColorRecord& GetFrameColor() override { return m_frame; }
  void SetFrameColor(const ColorRecord& color) override { m_frame = color; }
  const ColorRecord& GetContextColor() override { return m_contextColor; }
  void SetContextColor(const ColorRecord& color) override { m_contextColor = color; }
  uint32_t GetBorderWidth() override { return m_borderWidth; }
  void SetBorderWidth(uint32_t px) override { m_borderWidth = px; }
  uint32_t GetScrollStep() override { return m_scrollStep; }
  // The floor of 4 means a request of 0 still leaves a step that moves.
  void SetScrollStep(uint32_t px) override { m_scrollStep = px <= 4 ? 4 : px; }
  bool GetFollowLinks() override { return m_followLinks; }
  void SetFollowLinks(bool on) override { m_followLinks = on; }
  bool GetDocEvents() override { return m_docEvents; }
  void SetDocEvents(bool on) override { m_docEvents = on; }
  // The address of a member, so not null here, although GetPDFSettings lets its callers expect
  // null.
  IViewerConfigPDF* GetPDFConfig() override { return &m_pdf; }
  IViewerConfigXPS* GetXPSConfig() override { return &m_xps; }
  void NotifyChanged() override;

  ColorRecord GetSelectionColor() override { return m_selection; }
  ColorRecord GetBackgroundOverrideColor() override { return m_backgroundOverride; }
  ColorRecord GetTextOverrideColor() override { return m_textOverride; }
  // This setter and the next two belong to the class and not to the interface, so a holder of an
  // IViewerConfig can read these colours but not change them.
  void SetSelectionColor(const ColorRecord& color) { m_selection = color; }
  void SetBackgroundOverrideColor(const ColorRecord& color) { m_backgroundOverride = color; }
  void SetTextOverrideColor(const ColorRecord& color) { m_textOverride = color; }

  // The engine viewer's sink (not counted).
  void SetEventSink(IViewerEvents* sink) { m_sink = sink; }

 private:
  // Switches off what mode 2 does not allow; the shown kinds are left as they are.
  void ApplyThumbnailRestrictions();

  uint32_t m_viewMode = 1;
  bool m_pageLayer = true;
  bool m_touchMode = false;
  bool m_extraSwitch = false;
  uint32_t m_keyScheme = 0;
  CViewerConfigPDF m_pdf;
  CViewerConfigXPS m_xps;
  uint32_t m_drawFlags = 0;
  uint32_t m_optionB = 1;
  uint32_t m_optionA = 16;
  uint32_t m_optionC = 1;
  uint32_t m_optionD = 4;
  uint32_t m_resolution = 96;
  uint32_t m_marginV = 7;
  uint32_t m_marginH = 7;
  // Equal to both margins at the start, so SetPageGap cannot go above 7 until both margins have
  // been raised.
  uint32_t m_gap = 7;
  uint32_t m_borderWidth = 2;
  uint32_t m_scrollStep = 20;
  uint32_t m_historyLimit = 20;
  uint32_t m_cacheSize = 0;
  uint32_t m_cacheDelay = 0;
  bool m_followLinks = true;
  bool m_docEvents = false;
  ColorRecord m_background;
  ColorRecord m_pageColor;
  ColorRecord m_frame;
  ColorRecord m_focus;
  ColorRecord m_contextColor;
  ColorRecord m_selection;
  ColorRecord m_backgroundOverride;
  ColorRecord m_textOverride;
  // While this is null, NotifyChanged sends nothing. The settings hold no reference, so the sink
  // has to outlive them or be cleared first.
  IViewerEvents* m_sink = nullptr;
};

}  // namespace TQ::Viewer
