#pragma once
// The viewer control: a user control whose page comes from the package, showing one viewable
// document through its viewport and engine viewer, redrawn on its thread. Members whose
// behaviour comes with the control's input and overlay raise ErrorNotImplemented for now.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/winrt/viewer_control/buttons_design.h"
#include "engine/winrt/xaml/control_page.h"
#include "engine/winrt/xaml/xaml_member_owner.h"
#include "platform/rt/event_source.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "platform/xaml/controls.h"
#include "platform/xaml/gesture_recognizer.h"
#include "platform/xaml/media.h"
#include "platform/xaml/window.h"
#include "platform/xaml/xaml_loader.h"

namespace TQ {
namespace Viewer {
class IViewer;
class IViewerCanvasEx;
class IViewableDocument;
class IViewerEvent;
}  // namespace Viewer
namespace Platform {
class CDispatcherTimer;
}

namespace UWP {
class SystemClipboard;
namespace Viewer {
class CViewport;
class ViewableDocument;
class ViewerSnapshot;
class IViewerEvent;
}  // namespace Viewer

class PDFOrvaneControl final : public Platform::Xaml::CUserControl,
                               public Platform::Xaml::IComponentConnector,
                               public IControlPageHandlers,
                               public IXamlMemberOwner {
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
  void OnKeyDown(Object* sender, Platform::Xaml::CKeyRoutedEventArgs* args) override;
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
  void OnVerticalScrollBarValueChanged(Object* sender, Platform::Xaml::CRangeBaseValueChangedEventArgs* args) override;
  void OnHorizontalScrollBarValueChanged(Object* sender,
                                         Platform::Xaml::CRangeBaseValueChangedEventArgs* args) override;
  void OnPageIndicatorTapped(Object* sender, Platform::Xaml::CTappedRoutedEventArgs* args) override;
  void OnPreviousPageClick(Object* sender, Platform::Xaml::CRoutedEventArgs* args) override;
  void OnNextPageClick(Object* sender, Platform::Xaml::CRoutedEventArgs* args) override;
  void OnFavouritesClick(Object* sender, Platform::Xaml::CRoutedEventArgs* args) override;
  void OnMenuClick(Object* sender, Platform::Xaml::CRoutedEventArgs* args) override;
  void OnHistoryBackClick(Object* sender, Platform::Xaml::CRoutedEventArgs* args) override;
  void OnHistoryForwardClick(Object* sender, Platform::Xaml::CRoutedEventArgs* args) override;
  void OnZoomOutClick(Object* sender, Platform::Xaml::CRoutedEventArgs* args) override;
  void OnZoomInClick(Object* sender, Platform::Xaml::CRoutedEventArgs* args) override;
  void OnIndicatorTextTapped(Object* sender, Platform::Xaml::CTappedRoutedEventArgs* args) override;

  // What the viewport and the size handling use.
  void OnSizeChanged(double width, double height);
  void ApplyViewSize(uint32_t width, uint32_t height);
  void RebuildSurface(uint32_t width, uint32_t height);
  void ShowDrawProgress(bool on);
  // Raises the viewer event to the application's handlers with the argument object, in the order
  // they were added. A handler that fails with 0x800706BA, 0x80010108 or 0x89020001 is removed
  // and the raise goes on; any other failure ends the raise and reaches the caller, which
  // reports it to the application's unhandled-exception event where it would otherwise end
  // (the platform's dispatch reports what reaches it).
  void RaiseViewerEvents(Viewer::IViewerEvent* args);
  bool HasViewerEventHandlers() const { return m_controlEvent.HasHandlers(); }
  TQ::Viewer::IViewableDocument* GetDocumentProvider();
  void SetDocumentFromViewer(TQ::Viewer::IViewableDocument* document);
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

 private:
  void ConstructInput();
  bool RoutePointer(Platform::Xaml::PointerDeviceType device, Platform::Point position, uint32_t flags);
  void LogPointerInfo(const Platform::Xaml::PointerPoint& point);
  void LogGestureInfo(Platform::Xaml::PointerDeviceType device, Platform::Point position);
  void RouteTapGesture(Platform::Xaml::PointerDeviceType device, Platform::Point position, uint32_t action);
  void grTapped(Platform::Xaml::CGestureRecognizer*, const Platform::Xaml::TappedEventArgs& args);
  void grRightTapped(Platform::Xaml::CGestureRecognizer*, const Platform::Xaml::RightTappedEventArgs& args);
  void grHolding(Platform::Xaml::CGestureRecognizer*, const Platform::Xaml::HoldingEventArgs& args);
  void grManipulationUpdated(Platform::Xaml::CGestureRecognizer*,
                             const Platform::Xaml::ManipulationUpdatedEventArgs& args);
  void grManipulationCompleted(Platform::Xaml::CGestureRecognizer*,
                               const Platform::Xaml::ManipulationCompletedEventArgs& args);
  void grCrossSliding(Platform::Xaml::CGestureRecognizer*, const Platform::Xaml::CrossSlidingEventArgs& args);
  void PanBy(TQ::Viewer::IViewerCanvasEx* canvas, double dx, double dy);
  Platform::CRuntimePtr<Platform::Xaml::CGestureRecognizer> gestureRecognizer;
  uint32_t activePointerId = 0;
  bool secondaryButtonPress = false;
  bool pointerHandledByEngine = false;
  bool gestureCompleted = false;
  bool wheelManipulation = false;
  bool tapHandledRequest = false;
  Platform::Point crossSlideStart;
  // Pixels of the current manipulation's pan not yet applied: scrolls and zoomed pages land on
  // whole pixels, and the differences would otherwise add up over a gesture's many updates.
  tq_point manipulationCarry{0, 0};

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

  // Properties and overlay
 public:
  bool GetEnableKeysScroll();
  void SetEnableKeysScroll(bool value);
  bool GetEnableBarScroll();
  void SetEnableBarScroll(bool value);
  bool GetEnableWheelScroll();
  void SetEnableWheelScroll(bool value);
  bool GetEnableMouseDrag();
  void SetEnableMouseDrag(bool value);
  bool GetEnableZoomButtons();
  void SetEnableZoomButtons(bool value);
  bool GetEnablePageIndicator();
  void SetEnablePageIndicator(bool value);
  bool GetEnableDrawProgress();
  void SetEnableDrawProgress(bool value);
  bool GetEnableNavigationButtons();
  void SetEnableNavigationButtons(bool value);
  bool GetAutoHideNavigationButtons();
  void SetAutoHideNavigationButtons(bool value);
  bool GetSnapToPageNavigationButtons();
  void SetSnapToPageNavigationButtons(bool value);
  bool GetEnableOffshoreButtons();
  void SetEnableOffshoreButtons(bool value);
  bool GetEnableFavouritesButton();
  void SetEnableFavouritesButton(bool value);
  bool GetEnableMenuButton();
  void SetEnableMenuButton(bool value);
  bool GetEnableHistoryButtons();
  void SetEnableHistoryButtons(bool value);
  // In seconds; 0 is refused outside the designer.
  uint32_t GetButtonsTimeout();
  void SetButtonsTimeout(uint32_t seconds);
  Platform::CRuntimePtr<ButtonsDesign> GetFloatButtonsDesign();
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetProgress();
  void SetProgress(Platform::IRuntimeObject* brush);
  bool GetEnableZoomGesture();
  void SetEnableZoomGesture(bool value);
  bool GetEnableScrollGesture();
  void SetEnableScrollGesture(bool value);
  bool GetEnableRotateGesture();
  void SetEnableRotateGesture(bool value);
  bool GetEnableAuxiliaryGesture();
  void SetEnableAuxiliaryGesture(bool value);
  bool GetEnablePageGesture();
  void SetEnablePageGesture(bool value);
  bool GetTouchForGesturesOnly();
  void SetTouchForGesturesOnly(bool value);
  bool GetScrollingIndicatorAuto();
  void SetScrollingIndicatorAuto(bool value);
  Platform::Xaml::ScrollingIndicatorMode GetScrollingIndicator();
  void SetScrollingIndicator(Platform::Xaml::ScrollingIndicatorMode mode);
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetEvents();
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetSystemClipboard();

  // The members as markup sets them (the XAML type information).
  Platform::Xaml::PropertyValue GetXamlMember(pdf_orvane_XamlTypeInfo::MemberId member) override;
  void SetXamlMember(pdf_orvane_XamlTypeInfo::MemberId member,
                     const Platform::Xaml::PropertyValue& value) override;

  // Activity: the overlay shows (or hides) and the idle time starts again. Pointer, keys, focus
  // and the zoom buttons call it with true, the idle timer with false.
  void UpdateScrollIndicators(bool show);
  void SetIndicatorVisibility(bool vertical, bool show);
  void SetNavigationButtonState(bool previous, bool enabled);
  void UpdateHistoryButtons(bool show);
  // The viewport's refresh after a layout change or a scroll keeps the overlay's state.
  void UpdateHistoryButtons() { UpdateHistoryButtons(indicatorsShown); }
  // One control event (257-260, 4353-4360); false when a handler cancelled it or the kind is
  // not one of the control's.
  bool RaiseControlEvent(int32_t kind, Platform::IRuntimeObject* argument = nullptr);
  bool GetIndicatorsShown() const { return indicatorsShown; }

 private:
  void ConstructProperties();
  void OnBackgroundChanged();
  bool ZoomButtonStep(int32_t kind, bool out);
  // What other parts of the control give; see control_properties.cpp.
  uint32_t ReadGestureSettings() const;
  void WriteGestureSettings(uint32_t settings);

  bool enableMouseDrag = false;
  bool enableRotateGesture = false;
  bool enableFavouritesButton = false;
  bool enableMenuButton = false;
  bool enableHistoryButtons = false;
  bool touchForGesturesOnly = false;
  bool designPageGesture = false;
  bool scrollingIndicatorAuto = false;
  Platform::Xaml::ScrollingIndicatorMode scrollingIndicatorMode =
      Platform::Xaml::ScrollingIndicatorMode::None;
  bool indicatorsShown = false;
  Platform::CRuntimePtr<ButtonsDesign> buttonsDesign;
  int64_t m_backgroundCallback = 0;

  // Keyboard, navigation commands, focus and the in-page text editor (control_keys.cpp)
 public:
  // One step of page navigation: by screens or by pages as the layout and mode say.
  void StepPage(bool backward);
  // The in-page text box has the focus and is enabled: the control's own keys and focus
  // handling step aside.
  bool IsTextEditorActive();
  // The viewport switches the in-page text box on when the engine starts an editor and off when
  // it ends.
  void EnableTextEditor(bool enable);
  // Made with the control (outside design mode); null otherwise.
  SystemClipboard* GetClipboardObject() const { return m_clipboard.Get(); }

 private:
  void ConnectFocusHandlers();
  void OnGotFocus(Object* sender, Platform::Xaml::CRoutedEventArgs* args);
  void OnLostFocus(Object* sender, Platform::Xaml::CRoutedEventArgs* args);
  void OnFocusChanged(bool got);
  void OnWindowKeyDown(Object* sender, Platform::Xaml::CKeyEventArgs* args);
  void OnScrollBarValueChanged(bool vertical, Platform::Xaml::CScrollBar* bar);

  Platform::CRuntimePtr<SystemClipboard> m_clipboard;
  // The registration of OnWindowKeyDown with the window while the in-page editor is on; 0 none.
  int64_t keyDownToken = 0;
  bool textEditorOn = false;
};

}  // namespace UWP
}  // namespace TQ
