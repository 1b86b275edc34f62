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
#include "platform/xaml/gesture_recognizer.h"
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
class ViewerEvent;
}  // namespace Viewer

class PDFOrvaneControl final : public Platform::Xaml::CUserControl,
                               public Platform::Xaml::IComponentConnector,
                               public IControlPageHandlers {
 public:
  using ViewerEventSource = Platform::CEventSource<Viewer::ViewerEvent*>;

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
  // Pointer input: the root element's pointer and tap handlers (control_pointer.cpp).
  void OnPointerWheelChanged(Object* sender, Platform::Xaml::CPointerRoutedEventArgs* args) override;
  void OnPointerMoved(Object* sender, Platform::Xaml::CPointerRoutedEventArgs* args) override;
  void OnPointerPressed(Object* sender, Platform::Xaml::CPointerRoutedEventArgs* args) override;
  void OnPointerReleased(Object* sender, Platform::Xaml::CPointerRoutedEventArgs* args) override;
  void OnPointerEntered(Object* sender, Platform::Xaml::CPointerRoutedEventArgs* args) override;
  void OnPointerExited(Object* sender, Platform::Xaml::CPointerRoutedEventArgs* args) override;
  void OnPointerCaptureLost(Object* sender, Platform::Xaml::CPointerRoutedEventArgs* args) override;
  void OnPointerCanceled(Object* sender, Platform::Xaml::CPointerRoutedEventArgs* args) override;
  void OnRootTapped(Object* sender, Platform::Xaml::CTappedRoutedEventArgs* args) override;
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
  void RaiseControlEvent(uint32_t kind);
  void RaiseViewerEvents(TQ::Viewer::IViewerEvent* event);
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

  // Pointer input and gestures (control_pointer.cpp, control_gestures.cpp).
  // Switches the input mode between touch and mouse (force: even when it already is that mode).
  void UpdatePointerDeviceType(Platform::Xaml::PointerDeviceType type, bool force);
  Platform::Xaml::CGestureRecognizer* GetGestureRecognizer() const { return gestureRecognizer.Get(); }
  bool IsTouchInputMode() const { return touchInputMode; }
  bool IsPointerHandledByEngine() const { return pointerHandledByEngine; }
  uint32_t GetActivePointerId() const { return activePointerId; }
  // The values of the control's properties that the input handlers read.
  struct InputSwitches {
    bool touchForGesturesOnly = false;
    bool enableMouseDrag = false;
    bool enableRotateGesture = false;
    bool scrollingIndicatorAuto = true;
    int32_t scrollingIndicatorMode = 2;
  };
  InputSwitches inputSwitches;

 private:
  void ConstructInput();
  bool RoutePointer(Platform::Xaml::PointerDeviceType device, Platform::Point position, uint32_t flags);
  void LogPointerInfo(const Platform::Xaml::PointerPoint& point);
  void LogGestureInfo(Platform::Xaml::PointerDeviceType device, Platform::Point position);
  void grTapped(Platform::Xaml::CGestureRecognizer*, const Platform::Xaml::TappedEventArgs& args);
  void grRightTapped(Platform::Xaml::CGestureRecognizer*, const Platform::Xaml::RightTappedEventArgs& args);
  void grHolding(Platform::Xaml::CGestureRecognizer*, const Platform::Xaml::HoldingEventArgs& args);
  void grManipulationUpdated(Platform::Xaml::CGestureRecognizer*,
                             const Platform::Xaml::ManipulationUpdatedEventArgs& args);
  void grManipulationCompleted(Platform::Xaml::CGestureRecognizer*,
                               const Platform::Xaml::ManipulationCompletedEventArgs& args);
  void grCrossSliding(Platform::Xaml::CGestureRecognizer*, const Platform::Xaml::CrossSlidingEventArgs& args);
  // What the input handlers call in the control's other parts.
  void InputUpdateScrollIndicators(bool show);
  bool InputIsTextEditorActive();
  void InputPageStep(bool forward);
  bool InputTouchForGesturesOnly() const { return inputSwitches.touchForGesturesOnly; }
  bool InputEnableMouseDrag() const { return inputSwitches.enableMouseDrag; }
  bool InputEnableRotateGesture() const { return inputSwitches.enableRotateGesture; }
  bool InputScrollingIndicatorAuto() const { return inputSwitches.scrollingIndicatorAuto; }
  void InputSetScrollingIndicator(int32_t mode) { inputSwitches.scrollingIndicatorMode = mode; }
  Platform::CRuntimePtr<Platform::Xaml::CGestureRecognizer> gestureRecognizer;
  uint32_t activePointerId = 0;
  bool secondaryButtonPress = false;
  bool pointerHandledByEngine = false;
  bool gestureCompleted = false;
  bool wheelManipulation = false;
  bool tapHandledRequest = false;
  Platform::Point crossSlideStart;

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
