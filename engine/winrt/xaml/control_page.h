#pragma once
// The viewer control's side of its page: loading the page once, the references to its numbered
// elements, and the handlers attached to them. The numbers are the page's connection numbers
// (named or handled elements, counted from 1 in document order); the page must keep them.

#include <cstdint>
#include <functional>

#include "platform/rt/event_source.h"
#include "platform/rt/rt_object.h"
#include "platform/xaml/animation.h"
#include "platform/xaml/controls.h"
#include "platform/xaml/media.h"
#include "platform/xaml/xaml_loader.h"

namespace TQ::UWP {

// The platform's invalid-cast error.
constexpr Platform::HResult kInvalidCast = static_cast<Platform::HResult>(0x80004002u);

// What the control does for the events of its page. The page's handlers hold the control weakly
// and reach it through this interface.
class IControlPageHandlers {
 public:
  using Object = Platform::IRuntimeObject;
  // The root element (the control itself).
  virtual void OnKeyDown(Object* sender, Platform::Xaml::CKeyRoutedEventArgs* args) = 0;
  virtual void OnPointerWheelChanged(Object* sender, Platform::Xaml::CPointerRoutedEventArgs* args) = 0;
  virtual void OnPointerMoved(Object* sender, Platform::Xaml::CPointerRoutedEventArgs* args) = 0;
  virtual void OnPointerPressed(Object* sender, Platform::Xaml::CPointerRoutedEventArgs* args) = 0;
  virtual void OnPointerReleased(Object* sender, Platform::Xaml::CPointerRoutedEventArgs* args) = 0;
  virtual void OnLoaded(Object* sender, Platform::Xaml::CRoutedEventArgs* args) = 0;
  virtual void OnPointerEntered(Object* sender, Platform::Xaml::CPointerRoutedEventArgs* args) = 0;
  virtual void OnPointerExited(Object* sender, Platform::Xaml::CPointerRoutedEventArgs* args) = 0;
  virtual void OnPointerCaptureLost(Object* sender, Platform::Xaml::CPointerRoutedEventArgs* args) = 0;
  virtual void OnPointerCanceled(Object* sender, Platform::Xaml::CPointerRoutedEventArgs* args) = 0;
  virtual void OnRootTapped(Object* sender, Platform::Xaml::CTappedRoutedEventArgs* args) = 0;
  // The elements of the page.
  virtual void OnStoryboardCompleted(Object* sender, Object* args) = 0;
  virtual void OnVerticalScrollBarValueChanged(Object* sender,
                                               Platform::Xaml::CRangeBaseValueChangedEventArgs* args) = 0;
  virtual void OnHorizontalScrollBarValueChanged(Object* sender,
                                                 Platform::Xaml::CRangeBaseValueChangedEventArgs* args) = 0;
  virtual void OnPageIndicatorTapped(Object* sender, Platform::Xaml::CTappedRoutedEventArgs* args) = 0;
  virtual void OnPreviousPageClick(Object* sender, Platform::Xaml::CRoutedEventArgs* args) = 0;
  virtual void OnNextPageClick(Object* sender, Platform::Xaml::CRoutedEventArgs* args) = 0;
  virtual void OnFavouritesClick(Object* sender, Platform::Xaml::CRoutedEventArgs* args) = 0;
  virtual void OnMenuClick(Object* sender, Platform::Xaml::CRoutedEventArgs* args) = 0;
  virtual void OnTextBoxTextChanged(Object* sender, Platform::Xaml::CTextChangedEventArgs* args) = 0;
  virtual void OnTextBoxContextMenuOpening(Object* sender, Platform::Xaml::CContextMenuEventArgs* args) = 0;
  virtual void OnTextBoxKeyDown(Object* sender, Platform::Xaml::CKeyRoutedEventArgs* args) = 0;
  virtual void OnHistoryBackClick(Object* sender, Platform::Xaml::CRoutedEventArgs* args) = 0;
  virtual void OnHistoryForwardClick(Object* sender, Platform::Xaml::CRoutedEventArgs* args) = 0;
  virtual void OnZoomOutClick(Object* sender, Platform::Xaml::CRoutedEventArgs* args) = 0;
  virtual void OnZoomInClick(Object* sender, Platform::Xaml::CRoutedEventArgs* args) = 0;
  virtual void OnIndicatorTextTapped(Object* sender, Platform::Xaml::CTappedRoutedEventArgs* args) = 0;

 protected:
  ~IControlPageHandlers() = default;
};

// Held by the control, which is a user control implementing IControlPageHandlers and passes
// itself in. Everything runs on the control's user-interface thread.
class CControlPage {
 public:
  static constexpr const char16_t* kPageUri = u"ms-appx:///TQ/viewer/OrvaneViewer.xaml";
  static constexpr int32_t kConnectionCount = 59;

  // Loads the page into `control` once: the first call sets contentLoaded and has the platform
  // load the page, which calls `connector` (the control's Connect) for every numbered element;
  // later calls do nothing. A page that is missing or cannot be read raises the platform error
  // of its result (contentLoaded stays set).
  void InitializeComponent(Platform::Xaml::CUserControl* control,
                           Platform::Xaml::IComponentConnector* connector);

  // Stores element `connectionId` and attaches the control's handlers to it. A target of the
  // wrong class raises kInvalidCast (the field keeps what it held; handlers added before stay);
  // numbers outside 1 to 59 do nothing; contentLoaded is set in every case.
  void Connect(Platform::Xaml::CUserControl* control, int32_t connectionId, Platform::IRuntimeObject* target);
  // The page uses no compiled bindings.
  static Platform::IRuntimeObject* GetBindingConnector(int32_t, Platform::IRuntimeObject*) { return nullptr; }

  // Lets go of every element (the control's destructor).
  void ReleaseElements();

  // A handler over `control` (a user control implementing IControlPageHandlers) that holds it
  // weakly: once the control has gone it raises kDisconnected and runs nothing of the control.
  template <class Args>
  static std::function<void(Platform::IRuntimeObject*, Args*)> MakeHandler(
      Platform::Xaml::CUserControl* control,
      void (IControlPageHandlers::*method)(Platform::IRuntimeObject*, Args*)) {
    return [weak = Platform::CWeakRef<Platform::Xaml::CUserControl>(control), method](
               Platform::IRuntimeObject* sender, Args* args) {
      Platform::CRuntimePtr<Platform::Xaml::CUserControl> strong = weak.Resolve();
      auto* handlers = Platform::RtCast<IControlPageHandlers>(strong.Get());
      if (!handlers) Platform::ThrowRuntimeError(Platform::kDisconnected);
      (handlers->*method)(sender, args);
    };
  }

  bool contentLoaded = false;

  template <class T>
  using Ref = Platform::CRuntimePtr<T>;
  Ref<Platform::Xaml::CRectangleGeometry> clipGeometry;              // 2
  Ref<Platform::Xaml::CFrameworkElement> layoutRoot;                 // 3
  Ref<Platform::IRuntimeObject> indicatorStates;                     // 4, never read
  Ref<Platform::IRuntimeObject> noIndicatorState;                    // 5, never read
  Ref<Platform::IRuntimeObject> touchIndicatorState;                 // 6, never read
  Ref<Platform::IRuntimeObject> mouseIndicatorState;                 // 7, never read
  Ref<Platform::Xaml::CStoryboard> verticalBarHide;                  // 8
  Ref<Platform::Xaml::CStoryboard> verticalBarShow;                  // 9
  Ref<Platform::Xaml::CStoryboard> horizontalBarHide;                // 10
  Ref<Platform::Xaml::CStoryboard> horizontalBarShow;                // 11
  Ref<Platform::Xaml::CStoryboard> zoomButtonsHide;                  // 12
  Ref<Platform::Xaml::CStoryboard> zoomButtonsShow;                  // 13
  Ref<Platform::Xaml::CStoryboard> pageIndicatorHide;                // 14
  Ref<Platform::Xaml::CStoryboard> pageIndicatorShow;                // 15
  Ref<Platform::Xaml::CStoryboard> favouritesHide;                   // 16
  Ref<Platform::Xaml::CStoryboard> favouritesShow;                   // 17
  Ref<Platform::Xaml::CStoryboard> editorStoryboard;                 // 18
  Ref<Platform::Xaml::CStoryboard> previousHide;                     // 19
  Ref<Platform::Xaml::CStoryboard> previousShow;                     // 20
  Ref<Platform::Xaml::CStoryboard> nextHide;                         // 21
  Ref<Platform::Xaml::CStoryboard> nextShow;                         // 22
  Ref<Platform::Xaml::CStoryboard> menuHide;                         // 23
  Ref<Platform::Xaml::CStoryboard> menuShow;                         // 24
  Ref<Platform::Xaml::CStoryboard> historyHide;                      // 25
  Ref<Platform::Xaml::CStoryboard> historyShow;                      // 26
  Ref<Platform::Xaml::CStoryboard> backDisabledLook;                 // 27
  Ref<Platform::Xaml::CStoryboard> backEnabledLook;                  // 28
  Ref<Platform::Xaml::CStoryboard> forwardDisabledLook;              // 29
  Ref<Platform::Xaml::CStoryboard> forwardEnabledLook;               // 30
  Ref<Platform::Xaml::CImage> pageImage;                             // 31
  Ref<Platform::Xaml::CScrollBar> verticalScrollBar;                 // 32
  Ref<Platform::Xaml::CScrollBar> horizontalScrollBar;               // 33
  Ref<Platform::Xaml::CFrameworkElement> sbsResourceHost;            // 34, takes "SBSWin10" as its Style
  Ref<Platform::Xaml::CFrameworkElement> zoomButtonGroup;            // 35
  Ref<Platform::Xaml::CFrameworkElement> pageIndicator;              // 36
  Ref<Platform::Xaml::CButton> previousButton;                       // 37
  Ref<Platform::Xaml::CButton> nextButton;                           // 38
  Ref<Platform::Xaml::CButton> favouritesButton;                     // 39
  Ref<Platform::Xaml::CButton> menuButton;                           // 40
  Ref<Platform::IRuntimeObject> editingLayer;                        // 41, never read
  Ref<Platform::Xaml::CTextBox> editorTextBox;                       // 42
  Ref<Platform::Xaml::CTextBox> focusTextBox;                        // 43
  Ref<Platform::Xaml::CFrameworkElement> editingBox;                 // 44
  Ref<Platform::Xaml::CFrameworkElement> mediaHost;                  // 45
  Ref<Platform::Xaml::CFrameworkElement> designPlaceholder;          // 46
  Ref<Platform::Xaml::CFrameworkElement> drawProgressElement;        // 47
  Ref<Platform::Xaml::CProgressRing> drawProgressRing;               // 48
  Ref<Platform::Xaml::CRotateTransform> editingRotation;             // 49
  Ref<Platform::Xaml::CTranslateTransform> editingTranslation;       // 50
  Ref<Platform::Xaml::CTranslateTransform> editingLayerTranslation;  // 51
  Ref<Platform::Xaml::CButton> historyBackButton;                    // 52
  Ref<Platform::Xaml::CButton> historyForwardButton;                 // 53
  Ref<Platform::Xaml::CFrameworkElement> menuResourceHost;           // 54, takes "MenuWin10" as its Style
  Ref<Platform::Xaml::CTextBlock> pageNumberText;                    // 55
  Ref<Platform::Xaml::CTextBlock> pageCountText;                     // 56
  Ref<Platform::Xaml::CTextBlock> zoomText;                          // 59
};

}  // namespace TQ::UWP
