#pragma once
// The runtime face of the viewer's settings, with their PDF and XPS groups: each member forwards
// to one setting of the engine viewer the face was made over. Colours cross as platform colours:
// getters answer with alpha 255, setters keep red, green and blue. Setting the background colour
// also gives the owning control a new brush of the colour. Once the viewer has gone, every
// member raises object-closed.

#include <cstdint>

#include "engine/winrt/viewer/viewer_part_ref.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ::Viewer {
class IViewer;
class IViewerConfig;
class IViewerConfigPDF;
class IViewerConfigXPS;
}  // namespace TQ::Viewer

namespace TQ::UWP {
class PDFOrvaneControl;
}

namespace TQ::UWP::Viewer {

class ViewerConfigPDF final : public Platform::CRtObject {
 public:
  explicit ViewerConfigPDF(TQ::Viewer::IViewer* viewer);
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Viewer.ViewerConfigPDF"; }

  // Three nested kind masks: the first holds the second, the second the third.
  uint32_t GetFlags1();
  void SetFlags1(uint32_t value);
  uint32_t GetFlags2();
  void SetFlags2(uint32_t value);
  uint32_t GetFlags3();
  void SetFlags3(uint32_t value);
  int32_t GetPDFValue();
  void SetPDFValue(int32_t value);
  double GetPDFDouble1();
  // A value that is not a finite number raises ErrorInvalidParam.
  void SetPDFDouble1(double value);
  Platform::HString GetPDFText();
  // A null text sets the empty text.
  void SetPDFText(const Platform::HString& text);
  double GetPDFDouble2();
  void SetPDFDouble2(double value);
  Platform::Color GetPDFColor();
  void SetPDFColor(Platform::Color color);
  bool GetPDFSwitch();
  void SetPDFSwitch(bool on);

 private:
  TQ::Viewer::IViewerConfigPDF* Config() const;
  CViewerPartRef m_ref;
};

class ViewerConfigXPS final : public Platform::CRtObject {
 public:
  explicit ViewerConfigXPS(TQ::Viewer::IViewer* viewer);
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Viewer.ViewerConfigXPS"; }

  uint32_t GetXPSValue();
  void SetXPSValue(uint32_t value);

 private:
  TQ::Viewer::IViewerConfigXPS* Config() const;
  CViewerPartRef m_ref;
};

class ViewerConfig final : public Platform::CRtObject {
 public:
  // The PDF and XPS groups are made here; a viewer without them raises ErrorLibrary.
  ViewerConfig(TQ::Viewer::IViewer* viewer, PDFOrvaneControl* owner);
  ~ViewerConfig() override;
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Viewer.ViewerConfig"; }

  uint32_t GetLayoutMode();
  void SetLayoutMode(uint32_t mode);
  bool GetTouchMode();
  bool GetOptionB();
  void SetOptionB(bool on);
  uint32_t GetResolution();
  uint32_t GetValueB();
  void SetValueB(uint32_t value);
  uint32_t GetValueC();
  void SetValueC(uint32_t value);
  uint32_t GetValueD();
  void SetValueD(uint32_t value);
  uint32_t GetValueE();
  void SetValueE(uint32_t value);
  uint32_t GetValueF();
  void SetValueF(uint32_t value);
  uint32_t GetPageCacheSize();
  void SetPageCacheSize(uint32_t mib);
  uint32_t GetSecondaryCacheDelay();
  void SetSecondaryCacheDelay(uint32_t delay);
  uint32_t GetHistoryLimit();
  void SetHistoryLimit(uint32_t limit);
  uint32_t GetVerticalMargin();
  void SetVerticalMargin(uint32_t px);
  uint32_t GetHorizontalMargin();
  void SetHorizontalMargin(uint32_t px);
  Platform::Color GetBackgroundColor();
  // Stores red, green and blue, then gives a control that is still there a new brush of the
  // colour as given.
  void SetBackgroundColor(Platform::Color color);
  Platform::Color GetColor2();
  void SetColor2(Platform::Color color);
  uint32_t GetPageGap();
  void SetPageGap(uint32_t px);
  Platform::Color GetPageColor();
  void SetPageColor(Platform::Color color);
  Platform::Color GetColor4();
  void SetColor4(Platform::Color color);
  Platform::Color GetColor5();
  void SetColor5(Platform::Color color);
  uint32_t GetValueH();
  void SetValueH(uint32_t value);
  uint32_t GetScrollStep();
  void SetScrollStep(uint32_t px);
  bool GetSwitch1();
  void SetSwitch1(bool on);
  bool GetSwitch2();
  void SetSwitch2(bool on);
  Platform::CRuntimePtr<ViewerConfigPDF> GetPDF();
  Platform::CRuntimePtr<ViewerConfigXPS> GetXPS();
  // Tells the viewer the settings changed; it lays the pages out again.
  void Apply();

 private:
  TQ::Viewer::IViewerConfig* Config() const;
  CViewerPartRef m_ref;
  Platform::CWeakRef<PDFOrvaneControl> m_owner;
  Platform::CRuntimePtr<ViewerConfigPDF> m_pdf;
  Platform::CRuntimePtr<ViewerConfigXPS> m_xps;
};

}  // namespace TQ::UWP::Viewer
