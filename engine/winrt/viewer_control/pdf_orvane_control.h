#pragma once
// The viewer control: a user control whose page comes from the package, showing one viewable
// document through its viewport and engine viewer, redrawn on its thread. Members whose
// behaviour comes with the control's input and overlay raise ErrorNotImplemented for now.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/winrt/xaml/control_page.h"
#include "platform/rt/event_source.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "platform/xaml/controls.h"
#include "platform/xaml/media.h"
#include "platform/xaml/xaml_loader.h"

namespace TQ {
namespace Viewer {
class IViewer;
class IViewableDocument;
class IViewerEvent;
}  // namespace Viewer
namespace Platform {
class CDispatcherTimer;
}

namespace UWP {
namespace Viewer {
class CViewport;
class ViewableDocument;
class ViewerSnapshot;
class IViewerEvent;
}  // namespace Viewer

class PDFOrvaneControl final : public Platform::Xaml::CUserControl,
                               public Platform::Xaml::IComponentConnector,
                               public IControlPageHandlers {
 public:
  using ViewerEventSource = Platform::CEventSource<Viewer::IViewerEvent*>;

  // Made through Activate.
  PDFOrvaneControl();
  ~PDFOrvaneControl() override;

  // The activation of "TQ.UWP.PDFOrvaneControl": loads the page (a missing page raises its
  // platform error to the activating caller); outside design mode makes the viewport and engine
  // viewer, the idle timer and the handlers. A failure after the page is loaded leaves the
  // control with what was made.
  static Platform::CRuntimePtr<Platform::IRuntimeObject> Activate();

  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.PDFOrvaneControl"; }
  std::string_view GetXamlTypeName() const override { return "PDFOrvaneControl"; }

  // The registered Document property, as the factory's static hands it out and as the control
  // reads and writes it.
  static Platform::CRuntimePtr<Platform::IRuntimeObject> DocumentProperty();
  static const Platform::Xaml::CDependencyProperty* RegisteredDocumentProperty();

  // Members of the runtime interface, each guarded: a closed control raises kObjectClosed, an
  // engine error its result code.
  void InitializeComponent();
  Platform::CRuntimePtr<Viewer::ViewableDocument> GetDocument();
  void SetDocument(Viewer::ViewableDocument* document);
  void OpenDocumentAtPage(Viewer::ViewableDocument* document, uint32_t page, bool keepHistory);
  void RestoreSnapshot(Viewer::ViewerSnapshot* snapshot);
  Platform::CRuntimePtr<Viewer::ViewerSnapshot> CreateSnapshot(int32_t unused);
  void RelayoutDocument(int32_t page, int32_t flag);
  void Refresh(bool clearCache, bool refreshTool);
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetCanvas();
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetConfig();
  int32_t GetToolMode();
  void SetToolMode(int32_t mode);
  bool PageObjectAction(int32_t page, Platform::IRuntimeObject* object, int32_t value);
  bool PageRegionAction(Platform::IRuntimeObject* object, int32_t page, const Platform::Rect& rect);
  Platform::CRuntimePtr<Platform::IRuntimeObject> RenderPageBitmap(uint32_t page, uint32_t maxWidth,
                                                                   uint32_t maxHeight);
  Platform::EventRegistrationToken AddViewerEvent(ViewerEventSource::Handler handler);
  void RemoveViewerEvent(Platform::EventRegistrationToken token);
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetApplication();
  bool GetSuspended();
  void SetSuspended(bool suspended);

  // The page's connector.
  void Connect(int32_t connectionId, Platform::IRuntimeObject* target) override;

  // The page's handlers. Those of the control's input and overlay come with them; until then each
  // meets ErrorNotImplemented inside its own catch and changes nothing.
  void OnLoaded(Object* sender, Platform::Xaml::CRoutedEventArgs* args) override;
  void OnTextBoxTextChanged(Object* sender, Platform::Xaml::CTextChangedEventArgs* args) override;
  void OnTextBoxContextMenuOpening(Object* sender, Platform::Xaml::CContextMenuEventArgs* args) override;
  void OnTextBoxKeyDown(Object* sender, Platform::Xaml::CKeyRoutedEventArgs* args) override;
  void OnKeyDown(Object*, Platform::Xaml::CKeyRoutedEventArgs*) override { LaterInput(); }
  void OnPointerWheelChanged(Object*, Platform::Xaml::CPointerRoutedEventArgs*) override { LaterInput(); }
  void OnPointerMoved(Object*, Platform::Xaml::CPointerRoutedEventArgs*) override { LaterInput(); }
  void OnPointerPressed(Object*, Platform::Xaml::CPointerRoutedEventArgs*) override { LaterInput(); }
  void OnPointerReleased(Object*, Platform::Xaml::CPointerRoutedEventArgs*) override { LaterInput(); }
  void OnPointerEntered(Object*, Platform::Xaml::CPointerRoutedEventArgs*) override { LaterInput(); }
  void OnPointerExited(Object*, Platform::Xaml::CPointerRoutedEventArgs*) override { LaterInput(); }
  void OnPointerCaptureLost(Object*, Platform::Xaml::CPointerRoutedEventArgs*) override { LaterInput(); }
  void OnPointerCanceled(Object*, Platform::Xaml::CPointerRoutedEventArgs*) override { LaterInput(); }
  void OnRootTapped(Object*, Platform::Xaml::CTappedRoutedEventArgs*) override { LaterInput(); }
  // The page's storyboards end without the control doing anything.
  void OnStoryboardCompleted(Object*, Object*) override {}
  void OnVerticalScrollBarValueChanged(Object*, Platform::Xaml::CRangeBaseValueChangedEventArgs*) override {
    LaterInput();
  }
  void OnHorizontalScrollBarValueChanged(Object*, Platform::Xaml::CRangeBaseValueChangedEventArgs*) override {
    LaterInput();
  }
  void OnPageIndicatorTapped(Object*, Platform::Xaml::CTappedRoutedEventArgs*) override { LaterInput(); }
  void OnPreviousPageClick(Object*, Platform::Xaml::CRoutedEventArgs*) override { LaterInput(); }
  void OnNextPageClick(Object*, Platform::Xaml::CRoutedEventArgs*) override { LaterInput(); }
  void OnFavouritesClick(Object*, Platform::Xaml::CRoutedEventArgs*) override { LaterInput(); }
  void OnMenuClick(Object*, Platform::Xaml::CRoutedEventArgs*) override { LaterInput(); }
  void OnHistoryBackClick(Object*, Platform::Xaml::CRoutedEventArgs*) override { LaterInput(); }
  void OnHistoryForwardClick(Object*, Platform::Xaml::CRoutedEventArgs*) override { LaterInput(); }
  void OnZoomOutClick(Object*, Platform::Xaml::CRoutedEventArgs*) override { LaterInput(); }
  void OnZoomInClick(Object*, Platform::Xaml::CRoutedEventArgs*) override { LaterInput(); }
  void OnIndicatorTextTapped(Object*, Platform::Xaml::CTappedRoutedEventArgs*) override { LaterInput(); }

  // What the viewport and the size handling use.
  void OnSizeChanged(double width, double height);
  void ApplyViewSize(uint32_t width, uint32_t height);
  void RebuildSurface(uint32_t width, uint32_t height);
  void ShowDrawProgress(bool show);
  // Viewer events
  // Raises the control's own event `kind` (257-260, 4353-4360) to the application; a click or tap
  // passes its element as `sender` (kinds 4354, 4357, 4359 and 4360 hand it out as the button).
  // True when a handler canceled it.
  bool RaiseControlEvent(uint32_t kind, Platform::IRuntimeObject* sender = nullptr);
  // Raises the viewer event to the application's handlers with the argument object, in the order
  // they were added. A handler that fails with 0x800706BA, 0x80010108 or 0x89020001 is removed
  // and the raise goes on; any other failure goes to the application's unhandled-exception event
  // and ends the raise, reaching the caller.
  void RaiseViewerEvents(Viewer::IViewerEvent* args);
  bool HasViewerEventHandlers() const { return m_controlEvent.HasHandlers(); }
  TQ::Viewer::IViewableDocument* GetDocumentProvider();
  void SetDocumentFromViewer(TQ::Viewer::IViewableDocument* document);
  void UpdateHistoryButtons() {}
  void SetIndicatorVisibility(bool vertical, bool show);
  void SetScrollBarRange(bool vertical, double content, double view, uint32_t smallChange);
  void SetScrollBarValue(bool vertical, double value);
  void SetPageIndicatorText(const std::string& page, const std::string& count);
  void SetZoomText(const std::string& text);
  void SetNavigationButtons(bool previous, bool next);
  void ShowMediaHost(bool show);
  uint32_t DipsToPixels(double dips);

  Viewer::CViewport* GetViewport() const { return m_viewport.get(); }
  TQ::Viewer::IViewer* GetEngineViewer() const;
  bool IsDesignMode() const { return m_designMode; }
  const CControlPage& GetPage() const { return m_page; }

 private:
  friend class Viewer::CViewport;

  void Construct();
  void ConstructEngineParts();
  static void LaterInput() noexcept;
  void OnDocumentChanged(Platform::IRuntimeObject* newValue);
  void OnIdleTick(Platform::IRuntimeObject* sender, Platform::IRuntimeObject* args);
  TQ::Viewer::IViewer* Viewer() const;

  CControlPage m_page;
  std::unique_ptr<Viewer::CViewport> m_viewport;
  ViewerEventSource m_controlEvent;
  bool m_designMode = false;
  bool enableKeysScroll = true;
  bool enableBarScroll = true;
  bool enableWheelScroll = true;
  bool enableZoomGesture = true;
  bool enableScrollGesture = true;
  bool enableAuxiliaryGesture = true;
  bool enableZoomButtons = true;
  bool enablePageIndicator = true;
  bool enableDrawProgress = true;
  bool enableNavigationButtons = false;
  bool snapToPageNavigationButtons = false;
  bool autoHideNavigationButtons = true;
  bool enableOffshoreButtons = false;
  bool touchInputMode = false;
  Platform::CRuntimePtr<Platform::CDispatcherTimer> m_idleTimer;
  uint64_t lastActivityTick = 0;
  uint32_t buttonsTimeoutMs = 3000;
  bool designSuspended = false;
  int32_t designToolMode = 0;
};

}  // namespace UWP
}  // namespace TQ
