/*
 * Loads the viewer page into its control and ties the page's numbered elements to the control's
 * fields and handlers. InitializeComponent makes sure the package folder is known and starts the
 * load; during it the platform hands over one element at a time, which ends in Connect. Connect
 * casts the element, keeps it in its field and attaches handlers that reach the control through
 * IControlPageHandlers. ReleaseElements later drops the references. The contentLoaded flag is
 * shared by all three and keeps the page from being loaded twice.
 */
#include "engine/winrt/xaml/control_page.h"

#include "engine/foundation/app/app.h"
#include "platform/rt/hstring.h"
#include "platform/xaml/application.h"
#include "platform/xaml/package_uri.h"

namespace TQ::UWP {

using namespace Platform;
using namespace Platform::Xaml;

namespace {

// Casts before it assigns, so a failed cast leaves the field as it was. For example, a button
// arriving as number 8 is no CStoryboard: kInvalidCast is raised and verticalBarHide stays empty.
template <class T>
void Store(CRuntimePtr<T>& field, IRuntimeObject* target) {
  T* typed = RtCast<T>(target);
  if (!typed) ThrowRuntimeError(kInvalidCast);
  field = CRuntimePtr<T>(typed);
}

// The same checked cast for elements that get handlers but no field: the root (1) and the two zoom
// buttons (57 and 58).
template <class T>
T* Target(IRuntimeObject* target) {
  T* typed = RtCast<T>(target);
  if (!typed) ThrowRuntimeError(kInvalidCast);
  return typed;
}

// The page lies in the package's installed folder, which is the engine's resource folder.
void EnsureInstalledLocation() {
  // A location that is already set wins; the resource folder only fills the gap. This has to
  // happen before the load, because the ms-appx address of the page is relative to the package.
  if (!GetInstalledLocation().empty()) return;
  const char16_t* folder = CApp::Instance()->GetSettings()->GetResourceFolder();
  if (folder && *folder) SetInstalledLocation(HString(folder).ToUtf8());
}

using H = IControlPageHandlers;

}  // namespace

void CControlPage::InitializeComponent(CUserControl* control, IComponentConnector* connector) {
  if (contentLoaded) return;
  // Set before the load, not after it, so that a call made while the page is still loading returns
  // at once instead of loading a second time.
  contentLoaded = true;
  EnsureInstalledLocation();
  // The fields are filled from within this call, through the connector; until it returns, some of
  // them may still be empty.
  CApplication::LoadComponent(control, kPageUri, ComponentResourceLocation::Nested, connector);
}

// Handlers are added and none is removed, so an element connected twice would run its handlers
// twice. They hold the control weakly because the control owns this page, the page its elements
// and the elements their handlers: a strong reference would close that ring and keep the control
// alive.
void CControlPage::Connect(CUserControl* control, int32_t id, IRuntimeObject* target) {
  // Set last in every case, a failing connection included.
  struct CLoaded {
    // A reference to the member itself, so the destructor also sets it when an exception leaves
    // the function. After InitializeComponent it is true already; this covers a Connect reached
    // without it.
    bool& flag;
    ~CLoaded() { flag = true; }
  } loaded{contentLoaded};
  // A shifted number is caught only if the classes differ. With one more named element before
  // number 19, the previousHide storyboard would arrive as 20 and land in previousShow without any
  // error, while pageImage would arrive as 32 and fail the cast to CScrollBar.
  switch (id) {
    case 1: {
      auto* root = Target<CFrameworkElement>(target);
      root->KeyDown().Add(MakeHandler(control, &H::OnKeyDown));
      root->PointerWheelChanged().Add(MakeHandler(control, &H::OnPointerWheelChanged));
      root->PointerMoved().Add(MakeHandler(control, &H::OnPointerMoved));
      root->PointerPressed().Add(MakeHandler(control, &H::OnPointerPressed));
      root->PointerReleased().Add(MakeHandler(control, &H::OnPointerReleased));
      root->Loaded().Add(MakeHandler(control, &H::OnLoaded));
      root->PointerEntered().Add(MakeHandler(control, &H::OnPointerEntered));
      root->PointerExited().Add(MakeHandler(control, &H::OnPointerExited));
      root->PointerCaptureLost().Add(MakeHandler(control, &H::OnPointerCaptureLost));
      root->PointerCanceled().Add(MakeHandler(control, &H::OnPointerCanceled));
      root->Tapped().Add(MakeHandler(control, &H::OnRootTapped));
      break;
    }
    case 2:
      Store(clipGeometry, target);
      break;
    case 3:
      Store(layoutRoot, target);
      break;
    case 4:
      // Kept as a plain runtime object, like 5 to 7 and 41, so the cast asks for no particular
      // class.
      Store(indicatorStates, target);
      break;
    case 5:
      Store(noIndicatorState, target);
      break;
    case 6:
      Store(touchIndicatorState, target);
      break;
    case 7:
      Store(mouseIndicatorState, target);
      break;
    case 8:
      Store(verticalBarHide, target);
      break;
    case 9:
      Store(verticalBarShow, target);
      // Shares its handler with horizontalBarShow (11); the sender is what can tell the two apart.
      // The hide storyboards report nothing.
      verticalBarShow->Completed().Add(MakeHandler(control, &H::OnStoryboardCompleted));
      break;
    case 10:
      Store(horizontalBarHide, target);
      break;
    case 11:
      Store(horizontalBarShow, target);
      horizontalBarShow->Completed().Add(MakeHandler(control, &H::OnStoryboardCompleted));
      break;
    case 12:
      Store(zoomButtonsHide, target);
      break;
    case 13:
      Store(zoomButtonsShow, target);
      break;
    case 14:
      Store(pageIndicatorHide, target);
      break;
    case 15:
      Store(pageIndicatorShow, target);
      break;
    case 16:
      Store(favouritesHide, target);
      break;
    case 17:
      Store(favouritesShow, target);
      break;
    case 18:
      Store(editorStoryboard, target);
      break;
    case 19:
      Store(previousHide, target);
      break;
    case 20:
      Store(previousShow, target);
      break;
    case 21:
      Store(nextHide, target);
      break;
    case 22:
      Store(nextShow, target);
      break;
    case 23:
      Store(menuHide, target);
      break;
    case 24:
      Store(menuShow, target);
      break;
    case 25:
      Store(historyHide, target);
      break;
    case 26:
      Store(historyShow, target);
      break;
    case 27:
      Store(backDisabledLook, target);
      break;
    case 28:
      Store(backEnabledLook, target);
      break;
    case 29:
      Store(forwardDisabledLook, target);
      break;
    case 30:
      Store(forwardEnabledLook, target);
      break;
    case 31:
      Store(pageImage, target);
      break;
    case 32:
      Store(verticalScrollBar, target);
      // ValueChanged is raised for values set by code as well as by dragging, so the handler also
      // runs when the control moves the bar itself. The same holds for the horizontal bar.
      verticalScrollBar->ValueChanged().Add(MakeHandler(control, &H::OnVerticalScrollBarValueChanged));
      break;
    case 33:
      Store(horizontalScrollBar, target);
      horizontalScrollBar->ValueChanged().Add(MakeHandler(control, &H::OnHorizontalScrollBarValueChanged));
      break;
    case 34:
      Store(sbsResourceHost, target);
      break;
    case 35:
      Store(zoomButtonGroup, target);
      break;
    case 36:
      Store(pageIndicator, target);
      pageIndicator->Tapped().Add(MakeHandler(control, &H::OnPageIndicatorTapped));
      break;
    case 37:
      Store(previousButton, target);
      previousButton->Click().Add(MakeHandler(control, &H::OnPreviousPageClick));
      break;
    case 38:
      Store(nextButton, target);
      nextButton->Click().Add(MakeHandler(control, &H::OnNextPageClick));
      break;
    case 39:
      Store(favouritesButton, target);
      favouritesButton->Click().Add(MakeHandler(control, &H::OnFavouritesClick));
      break;
    case 40:
      Store(menuButton, target);
      menuButton->Click().Add(MakeHandler(control, &H::OnMenuClick));
      break;
    case 41:
      Store(editingLayer, target);
      break;
    case 42:
      Store(editorTextBox, target);
      // Also raised when code sets the text; CViewport keeps m_settingEditorText to tell that from
      // typing.
      editorTextBox->TextChanged().Add(MakeHandler(control, &H::OnTextBoxTextChanged));
      editorTextBox->ContextMenuOpening().Add(MakeHandler(control, &H::OnTextBoxContextMenuOpening));
      editorTextBox->KeyDown().Add(MakeHandler(control, &H::OnTextBoxKeyDown));
      break;
    case 43:
      Store(focusTextBox, target);
      break;
    case 44:
      Store(editingBox, target);
      break;
    case 45:
      Store(mediaHost, target);
      break;
    case 46:
      Store(designPlaceholder, target);
      break;
    case 47:
      Store(drawProgressElement, target);
      break;
    case 48:
      Store(drawProgressRing, target);
      break;
    case 49:
      Store(editingRotation, target);
      break;
    case 50:
      Store(editingTranslation, target);
      break;
    case 51:
      Store(editingLayerTranslation, target);
      break;
    case 52:
      Store(historyBackButton, target);
      historyBackButton->Click().Add(MakeHandler(control, &H::OnHistoryBackClick));
      break;
    case 53:
      Store(historyForwardButton, target);
      historyForwardButton->Click().Add(MakeHandler(control, &H::OnHistoryForwardClick));
      break;
    case 54:
      Store(menuResourceHost, target);
      break;
    case 55:
      Store(pageNumberText, target);
      break;
    case 56:
      Store(pageCountText, target);
      break;
    case 57:
      // The button is not kept, so ReleaseElements has no reference to drop for it or for number
      // 58.
      Target<CButton>(target)->Click().Add(MakeHandler(control, &H::OnZoomOutClick));
      break;
    case 58:
      Target<CButton>(target)->Click().Add(MakeHandler(control, &H::OnZoomInClick));
      break;
    case 59:
      Store(zoomText, target);
      // A text block has no Click event, hence Tapped here.
      zoomText->Tapped().Add(MakeHandler(control, &H::OnIndicatorTextTapped));
      break;
    default:
      break;
  }
}

// Assigning a fresh page empties all element fields at once, including ones added later. Handlers
// are not detached: an element still held elsewhere keeps them.
void CControlPage::ReleaseElements() {
  // The assignment below would reset the flag to false, and a later InitializeComponent would then
  // load the page again; it is saved here and put back afterwards.
  const bool loaded = contentLoaded;
  *this = CControlPage();
  contentLoaded = loaded;
}

}  // namespace TQ::UWP
