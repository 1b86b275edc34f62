/*
 * Connects a XAML page to an engine viewer that draws through a viewport. A document written to
 * the Document property reaches the engine by the property's change callback, while the open,
 * snapshot, layout and refresh calls go to the viewer directly. Size changes are turned from DIPs
 * into pixels, may rebuild the drawing surface, and then set the view and resolution. In the other
 * direction, setters push scroll ranges, page numbers, zoom text and button states into the page's
 * elements. Page elements and the viewer can be null, in design mode or after a partial
 * construction, so their users test for them first.
 */
#include "engine/winrt/viewer_control/pdf_orvane_control.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_config.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/image_context/image_context.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer/viewer_event_args.h"
#include "engine/winrt/viewer_control/control_log.h"
#include "engine/winrt/viewer_control/system_clipboard.h"
#include "engine/winrt/viewer_control/viewport.h"
#include "platform/rt/boundary_guard.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/rt/dispatcher_timer.h"
#include "platform/rt/ui_services.h"
#include "platform/xaml/application.h"
#include "platform/xaml/media.h"
#include "platform/xaml/surface_image_source.h"

namespace TQ::UWP {

using Platform::CRuntimePtr;
using Platform::Guarded;
using Platform::IRuntimeObject;
namespace Xaml = Platform::Xaml;

namespace {

// Engine-backed members that come with the control's later parts.
[[noreturn]] void NotBuiltYet() { ThrowEngineError(ErrorNotImplemented); }

// Widens one char at a time without decoding UTF-8, so the input has to be plain ASCII, such as
// page numbers or the zoom text.
std::u16string Text(const std::string& digits) { return std::u16string(digits.begin(), digits.end()); }

// Takes the length of the text, not the number itself, so that longer numbers get smaller type:
// "7" gives 20, "128" gives 16 and "1024" gives 14. An empty text counts as one digit.
double FontSizeForDigits(size_t digits) {
  if (digits <= 1) return 20;
  if (digits == 2) return 18;
  if (digits == 3) return 16;
  return 14;
}

}  // namespace

// The function-local static registers the property on the first call and hands out the same
// pointer afterwards, so reads, writes and the factory's static agree on one property.
const Xaml::CDependencyProperty* PDFOrvaneControl::RegisteredDocumentProperty() {
  static const Xaml::CDependencyProperty* property = Xaml::CDependencyProperty::Register(
      u"Document", Xaml::PropertyType::Object, "PDFOrvaneControl", {},
      [](Xaml::CDependencyObject* object, const Xaml::DependencyPropertyChangedEventArgs& args) {
        // One callback serves all controls and captures nothing, so the control concerned has to
        // be found from the object whose value changed.
        auto* control = dynamic_cast<PDFOrvaneControl*>(object);
        if (!control) return;
        // A new value that holds no object reference gives null here, which OnDocumentChanged
        // treats as "no document".
        const auto* value = std::get_if<CRuntimePtr<IRuntimeObject>>(&args.newValue);
        control->OnDocumentChanged(value ? value->Get() : nullptr);
      });
  return property;
}

CRuntimePtr<IRuntimeObject> PDFOrvaneControl::DocumentProperty() {
  // Registered properties live for the process: the reference costs nothing.
  return CRuntimePtr<IRuntimeObject>(const_cast<Xaml::CDependencyProperty*>(RegisteredDocumentProperty()));
}

PDFOrvaneControl::PDFOrvaneControl() { lastActivityTick = OS::CSystemTools::Instance()->GetTickCount(); }

// Construction has two steps: Construct hands out weak references and handlers to the control, so
// it runs only once a runtime pointer already holds the finished object.
CRuntimePtr<IRuntimeObject> PDFOrvaneControl::Activate() {
  CRuntimePtr<PDFOrvaneControl> control = Platform::NewRtObject<PDFOrvaneControl>();
  control->Construct();
  return CRuntimePtr<IRuntimeObject>(control.Get());
}

void PDFOrvaneControl::Construct() {
  // Stays outside the try block below: without its page the control is of no use, so this failure
  // has to reach the activating caller.
  InitializeComponent();
  m_designMode = Helpers::IsDesignModeEnabled();
  if (m_designMode) {
    designToolMode = 0;
    return;
  }
  try {
    ConstructEngineParts();
  } catch (...) {
    // The control keeps what was made; the rest answers as a control without it.
  }
}

// The order matters. The viewport comes first because Viewer() reaches the engine through it, and
// the image source is taken from it too. A throw part way leaves the members set further down
// null, for example no clipboard object when the timer can't be made.
void PDFOrvaneControl::ConstructEngineParts() {
  m_viewport = std::make_unique<Viewer::CViewport>();
  m_viewport->SetControl(this);
  if (TQ::Viewer::IViewer* viewer = Viewer()) viewer->GetConfig()->SetKeyScheme(1);
  if (m_page.layoutRoot) {
    // The layout root is held by the control's own page, so a strong reference in its handler
    // would form a cycle and the control would never be destroyed.
    Platform::CWeakRef<PDFOrvaneControl> weak(this);
    m_page.layoutRoot->SizeChanged().Add([weak](IRuntimeObject*, Xaml::CSizeChangedEventArgs* args) {
      CRuntimePtr<PDFOrvaneControl> self = weak.Resolve();
      // The control has gone, so the event's source is told that this receiver is disconnected.
      if (!self) Platform::ThrowRuntimeError(Platform::kDisconnected);
      const Platform::Size size = args->GetNewSize();
      self->OnSizeChanged(size.Width, size.Height);
    });
  }
  if (m_page.pageImage) m_page.pageImage->SetSource(m_viewport->GetImageSource());
  ConstructInput();
  m_idleTimer = Platform::CDispatcherTimer::Create();
  // TimeSpan counts units of 100 ns, so 10000000 is a tick each second.
  m_idleTimer->SetInterval(Platform::TimeSpan{10000000});
  m_idleTimer->AddTick(Platform::WeakHandler(this, &PDFOrvaneControl::OnIdleTick));
  m_idleTimer->Start();
  m_clipboard = Platform::NewRtObject<SystemClipboard>(this);
  ConnectFocusHandlers();
  ConstructProperties();
}

PDFOrvaneControl::~PDFOrvaneControl() {
  ControlLog(4, "Destroy PDFOrvaneControl");
  if (!m_designMode) {
    try {
      // The timer stops before anything is taken apart, so that no idle tick meets a
      // half-destroyed control.
      if (m_idleTimer) m_idleTimer->Stop();
      // The engine viewer lets go of the document before the viewport goes.
      if (TQ::Viewer::IViewer* viewer = Viewer()) viewer->AttachDocument(nullptr);
    } catch (...) {
    }
  }
  // Runtime objects of the viewer may keep it alive; they are closed from here on.
  if (TQ::Viewer::IViewer* viewer = Viewer()) viewer->BumpPartGeneration(TQ::Viewer::ViewerPart::Viewer);
  // The helpers that were given this control go before the viewport. Once m_viewport is reset,
  // Viewer() returns null, so steps that need the engine viewer must stay above that line; the
  // page's elements go last.
  m_idleTimer.Reset();
  m_clipboard.Reset();
  if (gestureRecognizer) gestureRecognizer->Close();
  gestureRecognizer.Reset();
  m_viewport.reset();
  m_controlEvent.Clear();
  m_page.ReleaseElements();
}

// Null in design mode, when the viewport could not be made, and once the destructor has dropped
// it. The pointer belongs to the viewport and must not outlive it.
TQ::Viewer::IViewer* PDFOrvaneControl::Viewer() const {
  return m_viewport ? m_viewport->GetViewer() : nullptr;
}
TQ::Viewer::IViewer* PDFOrvaneControl::GetEngineViewer() const { return Viewer(); }

// --- the runtime interface ---

void PDFOrvaneControl::InitializeComponent() {
  Guarded(this, [&] { m_page.InitializeComponent(this, this); });
}

CRuntimePtr<Viewer::ViewableDocument> PDFOrvaneControl::GetDocument() {
  return Guarded(this, [&] { return GetObjectAs<Viewer::ViewableDocument>(RegisteredDocumentProperty()); });
}

// Only writes the property; the engine viewer gets the document from the change callback, through
// OnDocumentChanged. Null is accepted and detaches the current document.
void PDFOrvaneControl::SetDocument(Viewer::ViewableDocument* document) {
  Guarded(this, [&] { SetObject(RegisteredDocumentProperty(), document); });
}

// Passes the document's provider straight to the engine viewer and does not write the Document
// property itself. The argument is checked before the viewer, so null gives ErrorInvalidParam even
// in design mode.
void PDFOrvaneControl::OpenDocumentAtPage(Viewer::ViewableDocument* document, uint32_t page,
                                          bool keepHistory) {
  Guarded(this, [&] {
    if (!document) ThrowEngineError(ErrorInvalidParam);
    if (!Viewer()) ThrowEngineError(ErrorInvalidUse);
    Viewer()->SwitchDocument(document->GetProvider(), page, keepHistory);
  });
}

void PDFOrvaneControl::RestoreSnapshot(Viewer::ViewerSnapshot* snapshot) {
  Guarded(this, [&] {
    if (!snapshot) ThrowEngineError(ErrorInvalidParam);
    if (!Viewer()) ThrowEngineError(ErrorInvalidUse);
    Viewer()->RestoreSnapshot(snapshot->GetEngineSnapshot());
  });
}

CRuntimePtr<Viewer::ViewerSnapshot> PDFOrvaneControl::CreateSnapshot(int32_t) {
  return Guarded(this, [&]() -> CRuntimePtr<Viewer::ViewerSnapshot> {
    // Having no viewer is not an error here, unlike in RestoreSnapshot: the caller gets null and
    // has to test for it.
    if (!Viewer()) return nullptr;
    ISmartPtr<TQ::Viewer::IViewerSnapshot> snapshot = Viewer()->CreateSnapshot();
    return Viewer::ViewerSnapshot::Wrap(snapshot.Get());
  });
}

void PDFOrvaneControl::RelayoutDocument(int32_t page, int32_t flag) {
  Guarded(this, [&] {
    TQ::Viewer::IViewer* viewer = Viewer();
    if (!viewer) ThrowEngineError(ErrorInvalidUse);
    ISmartPtr<TQ::Viewer::IViewableDocument> document = viewer->GetDocument();
    if (!document) return;
    // A page past the end lays the document out from its first page.
    const uint32_t count = document->GetPageCount();
    // Pages count from 0: with 10 pages, 9 is kept, while 10 and -1 both become 0. A document with
    // no pages also gives 0.
    const int32_t from = page < 0 || static_cast<uint32_t>(page) >= count ? 0 : page;
    viewer->ShowPage(from, flag != 0);
  });
}

void PDFOrvaneControl::Refresh(bool clearCache, bool refreshTool) {
  Guarded(this, [&] {
    if (!Viewer()) ThrowEngineError(ErrorInvalidUse);
    Viewer()->Refresh(clearCache, refreshTool);
  });
}

bool PDFOrvaneControl::PageObjectAction(int32_t, IRuntimeObject* object, int32_t) {
  return Guarded(this, [&]() -> bool {
    if (!object) ThrowEngineError(ErrorInvalidParam);
    NotBuiltYet();
  });
}

bool PDFOrvaneControl::PageRegionAction(IRuntimeObject* object, int32_t, const Platform::Rect&) {
  return Guarded(this, [&]() -> bool {
    if (!object) ThrowEngineError(ErrorInvalidParam);
    NotBuiltYet();
  });
}

CRuntimePtr<IRuntimeObject> PDFOrvaneControl::RenderPageBitmap(uint32_t, uint32_t, uint32_t) {
  return Guarded(this, [&]() -> CRuntimePtr<IRuntimeObject> { NotBuiltYet(); });
}

Platform::EventRegistrationToken PDFOrvaneControl::AddViewerEvent(ViewerEventSource::Handler handler) {
  return Guarded(this, [&] { return m_controlEvent.Add(std::move(handler)); });
}

void PDFOrvaneControl::RemoveViewerEvent(Platform::EventRegistrationToken token) {
  Guarded(this, [&] { m_controlEvent.Remove(token); });
}

// --- the page ---

void PDFOrvaneControl::Connect(int32_t connectionId, IRuntimeObject* target) {
  m_page.Connect(this, connectionId, target);
}

void PDFOrvaneControl::LaterInput() noexcept {
  try {
    NotBuiltYet();
  } catch (...) {
  }
}

void PDFOrvaneControl::OnLoaded(IRuntimeObject*, Xaml::CRoutedEventArgs*) {
  if (m_designMode) {
    // A fixed light colour in the designer, where there is no engine viewer to ask.
    SetObject(Xaml::CControl::BackgroundProperty(),
              Platform::NewRtObject<Xaml::CSolidColorBrush>(Platform::Color{255, 211, 211, 211}).Get());
    if (m_page.designPlaceholder) m_page.designPlaceholder->SetVisibility(Xaml::Visibility::Visible);
    return;
  }
  // A background set by the application or by markup wins. The brush made here also counts as set,
  // so a later load keeps it and does not read the engine's colour again.
  if (!GetObject(Xaml::CControl::BackgroundProperty()) && Viewer()) {
    const ColorRecord& c = Viewer()->GetConfig()->GetBackgroundColor();
    SetObject(Xaml::CControl::BackgroundProperty(), Platform::NewRtObject<Xaml::CSolidColorBrush>(
                                                        Platform::Color{255, c.data[0], c.data[1], c.data[2]})
                                                        .Get());
  }
  // The page's looks of the scroll-bar area and of the menu go to their two hosts.
  const struct {
    const char16_t* key;
    Xaml::CFrameworkElement* host;
  } styles[] = {{u"SBSWin10", m_page.sbsResourceHost.Get()}, {u"MenuWin10", m_page.menuResourceHost.Get()}};
  for (const auto& style : styles) {
    CRuntimePtr<IRuntimeObject> resource = FindResource(style.key);
    // A page without the named style leaves its host as it is.
    if (resource && style.host)
      style.host->SetObject(Xaml::CFrameworkElement::StyleProperty(), resource.Get());
  }
}

void PDFOrvaneControl::OnTextBoxTextChanged(IRuntimeObject*, Xaml::CTextChangedEventArgs*) {
  // The whole text of the box is handed over; OnTextInput works out from the caret positions which
  // part was typed, and ignores the change while the bridge itself is filling the box.
  if (m_viewport && m_page.editorTextBox) m_viewport->OnTextInput(m_page.editorTextBox->GetText());
}

void PDFOrvaneControl::OnTextBoxContextMenuOpening(IRuntimeObject*, Xaml::CContextMenuEventArgs* args) {
  // The in-page text box never shows a menu of its own.
  if (args) args->SetHandled(true);
}
void PDFOrvaneControl::OnTextBoxKeyDown(IRuntimeObject*, Xaml::CKeyRoutedEventArgs* key) {
  // Only Tab leaves the text box for the engine, which may move on to the next field; the text
  // box handles every other key itself.
  constexpr int32_t kTab = 9, kShift = 0x10;
  if (!key || key->GetKey() != kTab || !Viewer()) return;
  // The low 16 bits of the flags carry the repeat count, as in OnEditorKeyDown, so the 1 means a
  // single press. Shift+Tab becomes KeyDown | 1 | KeyShift.
  uint32_t flags = TQ::Viewer::KeyDown | 1;
  if (Platform::GetWindowKeyState(kShift) & Platform::KeyStateDown) flags |= TQ::Viewer::KeyShift;
  // Marked as handled only when the engine used the key; otherwise Tab keeps its normal effect in
  // the page.
  if (Viewer()->OnKey(static_cast<uint32_t>(kTab) & 0xFF, flags)) key->SetHandled(true);
}

// --- document, size and drawing ---

void PDFOrvaneControl::OnDocumentChanged(IRuntimeObject* newValue) {
  if (m_designMode) return;
  // A failure to attach ends here, so whoever sets the property does not see it, and the property
  // keeps its new value.
  try {
    ControlLog(4, "DocumentProperty changed");
    auto* document = Platform::RtCast<Viewer::ViewableDocument>(newValue);
    TQ::Viewer::IViewer* viewer = Viewer();
    if (!viewer) return;
    viewer->AttachDocument(document ? document->GetProvider() : nullptr);
    // A new document brings the overlay up, and removing the document hides it.
    UpdateScrollIndicators(document != nullptr);
  } catch (...) {
  }
}

TQ::Viewer::IViewableDocument* PDFOrvaneControl::GetDocumentProvider() {
  CRuntimePtr<Viewer::ViewableDocument> document =
      GetObjectAs<Viewer::ViewableDocument>(RegisteredDocumentProperty());
  // The local reference to the wrapper ends on return and the caller gets a raw pointer, so it
  // should be used at once and not stored.
  return document ? document->GetProvider() : nullptr;
}

void PDFOrvaneControl::SetDocumentFromViewer(TQ::Viewer::IViewableDocument* document) {
  CRuntimePtr<Viewer::ViewableDocument> wrapper = Viewer::ViewableDocument::Wrap(document);
  // Writing the property runs the change callback when the value differs, which leads back through
  // OnDocumentChanged to AttachDocument. Code that calls this from the viewer has to expect that
  // re-entry.
  SetObject(RegisteredDocumentProperty(), wrapper.Get());
}

uint32_t PDFOrvaneControl::DipsToPixels(double dips) {
  // Lengths: negative ones (and NaN, which the helper gives as 0) are no pixels at all.
  const int32_t pixels = Helpers::DipsToPixels(static_cast<float>(dips));
  // The sign is tested before the cast, since -5 cast to uint32_t would be 4294967291 pixels.
  return pixels > 0 ? static_cast<uint32_t>(pixels) : 0;
}

void PDFOrvaneControl::OnSizeChanged(double width, double height) {
  try {
    // Done before the design-mode test, so the designer clips the control to its bounds as well.
    if (m_page.clipGeometry) {
      m_page.clipGeometry->SetRect(
          Platform::Rect{0, 0, static_cast<float>(GetActualWidth()), static_cast<float>(GetActualHeight())});
    }
    if (m_designMode || !m_viewport) return;
    const float dpi = Helpers::GetLogicalDpi();
    const uint32_t w = DipsToPixels(width);
    const uint32_t h = DipsToPixels(height);
    // A view with no area, such as a collapsed control, keeps its present surface and view size.
    if (w == 0 || h == 0) return;
    // The surface is in pixels but the image is laid out in DIPs. At 144 DPI a width of 800 DIPs
    // needs 1200 pixels, which Uniform scales back to 800. A surface larger than the view would be
    // shrunk along with its content, so here it is rebuilt to the exact size each time. At 96 DPI
    // pixels and DIPs match, the image stays unscaled, and a larger surface can be kept.
    if (dpi != 96.0f) {
      if (m_page.pageImage && m_page.pageImage->GetStretch() != Xaml::Stretch::Uniform)
        m_page.pageImage->SetStretch(Xaml::Stretch::Uniform);
      RebuildSurface(w, h);
    } else {
      if (m_page.pageImage && m_page.pageImage->GetStretch() != Xaml::Stretch::None)
        m_page.pageImage->SetStretch(Xaml::Stretch::None);
      const int32_t sw = m_viewport->GetSurfaceWidth();
      const int32_t sh = m_viewport->GetSurfaceHeight();
      ControlLog(6, "VPI is ", m_viewport->GetSurface() != nullptr);
      if (m_viewport->GetSurface()) {
        // The surface never shrinks: a larger one is built only when the view outgrows it.
        if (w > static_cast<uint32_t>(sw) || h > static_cast<uint32_t>(sh)) RebuildSurface(w, h);
      } else {
        // The first surface takes the screen's size when the view fits in it, so later growth
        // costs nothing: an 800x600 view on a 1920x1080 screen can grow to 1600x900 without a
        // rebuild.
        int32_t screenWidth = 0, screenHeight = 0;
        Helpers::GetScreenResolution(dynamic_cast<TQ::Viewer::IViewerEx*>(Viewer()), screenWidth,
                                     screenHeight);
        if (screenWidth > 0 && screenHeight > 0 && w <= static_cast<uint32_t>(screenWidth) &&
            h <= static_cast<uint32_t>(screenHeight)) {
          RebuildSurface(static_cast<uint32_t>(screenWidth), static_cast<uint32_t>(screenHeight));
        } else {
          RebuildSurface(w, h);
        }
      }
    }
    // Follows the surface work, so that the view is set on a surface already sized for it. If this
    // throws, the scroll bar steps below are skipped.
    ApplyViewSize(w, h);
    // A large step scrolls by one view, taken from the DIP sizes passed in and not from the pixel
    // sizes. The qualified call picks the setter that takes a property, as the bar's own SetValue
    // takes just the scroll position.
    if (m_page.verticalScrollBar)
      m_page.verticalScrollBar->CDependencyObject::SetValue(Xaml::CRangeBase::LargeChangeProperty(), height);
    if (m_page.horizontalScrollBar)
      m_page.horizontalScrollBar->CDependencyObject::SetValue(Xaml::CRangeBase::LargeChangeProperty(), width);
  } catch (...) {
  }
}

void PDFOrvaneControl::ApplyViewSize(uint32_t width, uint32_t height) {
  Guarded(this, [&] {
    TQ::Viewer::IViewer* viewer = Viewer();
    if (!viewer) ThrowEngineError(ErrorInvalidUse);
    // The engine takes a whole number, so a fractional DPI is rounded up: 120.5 becomes 121.
    const uint32_t dpi = static_cast<uint32_t>(std::ceil(Helpers::GetLogicalDpi()));
    TQ::Viewer::IViewerConfig* config = viewer->GetConfig();
    // Read before SetResolution overwrites it; the comparison below depends on the old value.
    const uint32_t before = config->GetResolution();
    config->SetResolution(dpi);
    // Limited to INT32_MAX because a larger unsigned value would turn negative in the cast.
    m_viewport->SetView(static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX)),
                        static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX)));
    // Only a change of resolution needs the relayout here. It comes after SetView, so that the
    // pages are laid out for the new view, and starts from the current page, or from page 0 when
    // the canvas reports a negative one.
    if (before != dpi) {
      const int32_t page = viewer->GetCanvas()->GetCurrentPage();
      RelayoutDocument(page < 0 ? 0 : page, 0);
    }
  });
}

void PDFOrvaneControl::RebuildSurface(uint32_t width, uint32_t height) {
  // A failure ends here, so OnSizeChanged still goes on to apply the view size.
  try {
    if (!m_viewport) return;
    m_viewport->SetViewport(static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX)),
                            static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX)));
    // SetViewport can change the image source, so the page's image is given the current one again.
    if (m_page.pageImage) m_page.pageImage->SetSource(m_viewport->GetImageSource());
  } catch (...) {
  }
}

void PDFOrvaneControl::RaiseViewerEvents(Viewer::IViewerEvent* args) {
  m_controlEvent.RaiseDropping(
      [](Platform::HResult result) {
        // The cast allows a comparison with these unsigned literals, whose top bit is set,
        // whatever the sign of HResult.
        const auto code = static_cast<uint32_t>(result);
        return code == 0x800706BAu || code == 0x80010108u || code == 0x89020001u;
      },
      args);
}

void PDFOrvaneControl::SetScrollBarRange(bool vertical, double content, double view, uint32_t smallChange) {
  Xaml::CScrollBar* bar = vertical ? m_page.verticalScrollBar.Get() : m_page.horizontalScrollBar.Get();
  if (!bar) return;
  bar->SetIsEnabled(false);
  const bool collapsed = bar->GetVisibility() == Xaml::Visibility::Collapsed;
  // The maximum is the furthest scroll offset, not the content's length: content 3000 in a view of
  // 800 gives 2200, where the last 800 are in view. Content that just fits needs no bar.
  if (content > view) {
    bar->CDependencyObject::SetValue(Xaml::CScrollBar::ViewportSizeProperty(), view);
    bar->CDependencyObject::SetValue(Xaml::CRangeBase::MaximumProperty(), content - view);
    // The small step is written only as the bar comes into view; a bar already shown gets just its
    // new view size and maximum.
    if (collapsed) {
      bar->CDependencyObject::SetValue(Xaml::CRangeBase::SmallChangeProperty(),
                                       static_cast<double>(smallChange));
      SetIndicatorVisibility(vertical, true);
    }
  } else if (!collapsed) {
    SetIndicatorVisibility(vertical, false);
  }
  bar->SetIsEnabled(true);
}

void PDFOrvaneControl::SetScrollBarValue(bool vertical, double value) {
  Xaml::CScrollBar* bar = vertical ? m_page.verticalScrollBar.Get() : m_page.horizontalScrollBar.Get();
  // A collapsed bar drops the value, so SetScrollBarRange has to bring the bar up before its
  // position is set.
  if (bar && bar->GetVisibility() != Xaml::Visibility::Collapsed) bar->SetValue(value);
}

void PDFOrvaneControl::SetPageIndicatorText(const std::string& page, const std::string& count) {
  if (m_page.pageNumberText) {
    // Each number is sized by its own length, so page "7" of "1200" is shown at 20 beside 14.
    m_page.pageNumberText->SetValue(Xaml::CTextBlock::FontSizeProperty(), FontSizeForDigits(page.size()));
    m_page.pageNumberText->SetText(Text(page));
  }
  if (m_page.pageCountText) {
    m_page.pageCountText->SetValue(Xaml::CTextBlock::FontSizeProperty(), FontSizeForDigits(count.size()));
    m_page.pageCountText->SetText(Text(count));
  }
}

void PDFOrvaneControl::SetZoomText(const std::string& text) {
  if (m_page.zoomText) m_page.zoomText->SetText(Text(text));
}

void PDFOrvaneControl::ShowMediaHost(bool show) {
  if (m_page.mediaHost)
    m_page.mediaHost->SetVisibility(show ? Xaml::Visibility::Visible : Xaml::Visibility::Collapsed);
}

void PDFOrvaneControl::SetNavigationButtons(bool previous, bool next) {
  if (m_page.previousButton) m_page.previousButton->SetIsEnabled(previous);
  if (m_page.nextButton) m_page.nextButton->SetIsEnabled(next);
  // A button whose being shown differs from its use gets its show or hide animation.
  const struct {
    // In this table "previous" tells which button the entry is for; whether it can be used is in
    // "usable".
    Xaml::CButton* button;
    bool previous, usable;
  } buttons[] = {{m_page.previousButton.Get(), true, previous}, {m_page.nextButton.Get(), false, next}};
  for (const auto& b : buttons) {
    // Acts only on a difference, so repeated calls with the same state do not start the animation
    // again. On the first page, for example, a visible previous button is disabled at once above
    // and then hidden here.
    if (b.button && (b.button->GetVisibility() == Xaml::Visibility::Visible) != b.usable)
      SetNavigationButtonState(b.previous, b.usable);
  }
}

}  // namespace TQ::UWP
