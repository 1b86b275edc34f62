#pragma once
// The viewer control's typed events: one event per kind of engine viewer event and one per tool,
// which the application subscribes to instead of the control's single untyped event. The viewport
// hands each argument object to DispatchViewerEvent, which picks the event and raises it.
//
// All 38 event sources share one read-write lock: a raise holds it shared only while it copies the
// handlers of its source, and calls them without it, so a handler may add or remove handlers.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/rt/event_source.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ::UWP::Viewer {

class IViewerEvent;
class IViewerEvent_PDF;
class PDFOrvaneControlEvents;
class ViewerEvent_Doc;
class ViewerEvent_DocActivity;
class ViewerEvent_KeyboardActivity;
class ViewerEvent_Link;
class ViewerEvent_MediaPlayer;
class ViewerEvent_MouseActivity;
class ViewerEvent_PDF_Annot;
class ViewerEvent_Page;
class ViewerEvent_PopupActivity;
class ViewerEvent_ScrollCanvas;
class ViewerEvent_SetActivePage;
class ViewerEvent_TextEditor;
class ViewerEvent_ToolActivity;
class ViewerEvent_Undo;
class ViewerEvent_XPS_Link;

// Raises the typed event that `args` stands for: by its kind; a PDF event by its code (the
// annotation codes, single bits 12 to 21, raise EPDFAnnotEvent); a tool activity as ETool, or,
// while TypedToolEvents is true, as the event of its tool's mode (modes without one raise nothing).
// Arguments of another class than their kind calls for raise the invalid-cast error (0x80004002).
// A handler's failure leaves this call and the handlers after it miss the event. Null events or
// arguments raise nothing.
void DispatchViewerEvent(PDFOrvaneControlEvents* events, IViewerEvent* args);

namespace Impl {

// name, argument class: the events in the order of the class's interface. The tool events
// follow, each raised with the activity and its tool.
#define TQ_TYPED_VIEWER_EVENTS(X)              \
  X(EAttachDoc, ViewerEvent_Doc)               \
  X(EDetachDoc, ViewerEvent_Doc)               \
  X(EDocActivity, ViewerEvent_DocActivity)     \
  X(EInvalidate, IViewerEvent)                 \
  X(EChangedActPage, ViewerEvent_Page)         \
  X(EChangedPageVisibility, ViewerEvent_Page)  \
  X(EChangedLayout, IViewerEvent)              \
  X(EScrolledCanvas, IViewerEvent)             \
  X(EChangedConfig, IViewerEvent)              \
  X(EChangedMarking, IViewerEvent)             \
  X(EChangedThumbMarking, IViewerEvent)        \
  X(EPDFEvent, IViewerEvent_PDF)               \
  X(EPDFAnnotEvent, ViewerEvent_PDF_Annot)     \
  X(EXPSLinkEvent, ViewerEvent_XPS_Link)       \
  X(EPopupEvent, ViewerEvent_PopupActivity)    \
  X(ELinkEvent, ViewerEvent_Link)              \
  X(EUndoEvent, ViewerEvent_Undo)              \
  X(EChangeActPage, ViewerEvent_SetActivePage) \
  X(EScrollCanvas, ViewerEvent_ScrollCanvas)   \
  X(EMouse, ViewerEvent_MouseActivity)         \
  X(EKeyboard, ViewerEvent_KeyboardActivity)   \
  X(ETool, ViewerEvent_ToolActivity)           \
  X(ETextEditorEvent, ViewerEvent_TextEditor)  \
  X(EMediaPlayerEvent, ViewerEvent_MediaPlayer)

// name, tool mode.
#define TQ_TYPED_TOOL_EVENTS(X) \
  X(EToolTracker, 2)            \
  X(EToolCropper, 3)            \
  X(EToolRectMark, 4)           \
  X(EToolSelectText, 5)         \
  X(EToolSnapshot, 6)           \
  X(EToolLens, 7)               \
  X(EToolTextBox, 8)            \
  X(EToolStylus, 9)             \
  X(EToolPageContent, 11)       \
  X(EToolAnnot, 64)             \
  X(EToolFreeText, 65)          \
  X(EToolInk, 66)               \
  X(EToolEraser, 67)            \
  X(EToolShape, 68)

class CPDFOrvaneControlEvents {
 public:
  using ToolHandler = std::function<void(ViewerEvent_ToolActivity*, Platform::IRuntimeObject*)>;
  enum EventIndex : size_t {
#define TQ_INDEX(name, ...) k##name,
    TQ_TYPED_VIEWER_EVENTS(TQ_INDEX) TQ_TYPED_TOOL_EVENTS(TQ_INDEX)
#undef TQ_INDEX
        kEventCount
  };

  CPDFOrvaneControlEvents() = default;
  // The sources go from the last to the first.
  ~CPDFOrvaneControlEvents();
  CPDFOrvaneControlEvents(const CPDFOrvaneControlEvents&) = delete;
  CPDFOrvaneControlEvents& operator=(const CPDFOrvaneControlEvents&) = delete;

  bool GetTypedToolEvents() const noexcept { return m_typedToolEvents.load(std::memory_order_acquire); }
  void PutTypedToolEvents(bool value) noexcept { m_typedToolEvents.store(value, std::memory_order_release); }

  // Each Add raises kInvalidPointer for a null handler; Remove ignores an unknown token.
#define TQ_MEMBERS(name, ArgsClass)                                                     \
  Platform::EventRegistrationToken Add##name(std::function<void(ArgsClass*)> handler) { \
    return Add<k##name>(std::move(handler));                                            \
  }                                                                                     \
  void Remove##name(Platform::EventRegistrationToken token) { Remove<k##name>(token); }
  TQ_TYPED_VIEWER_EVENTS(TQ_MEMBERS)
#undef TQ_MEMBERS
#define TQ_MEMBERS(name, mode)                                      \
  Platform::EventRegistrationToken Add##name(ToolHandler handler) { \
    return Add<k##name>(std::move(handler));                        \
  }                                                                 \
  void Remove##name(Platform::EventRegistrationToken token) { Remove<k##name>(token); }
  TQ_TYPED_TOOL_EVENTS(TQ_MEMBERS)
#undef TQ_MEMBERS

  // Closing drops every handler (they may hold the application's objects).
  void OnClose();

  // Whether any source has a handler: without one, the viewport makes no argument objects.
  bool HasHandlers() const noexcept { return m_handlerCount.load(std::memory_order_acquire) != 0; }

  // See DispatchViewerEvent.
  void Dispatch(IViewerEvent* args);

 private:
  template <class Handler>
  struct TEntry {
    int64_t token;
    Handler handler;
  };
  template <class Handler>
  using TSource = std::vector<TEntry<Handler>>;
  template <class ArgsClass>
  using TArgsSource = TSource<std::function<void(ArgsClass*)>>;
#define TQ_SOURCE(name, ArgsClass) TArgsSource<ArgsClass>,
#define TQ_TOOL_SOURCE(name, mode) TSource<ToolHandler>,
  // One source per event, at its EventIndex; the int after them only closes the list.
  using Sources = std::tuple<TQ_TYPED_VIEWER_EVENTS(TQ_SOURCE) TQ_TYPED_TOOL_EVENTS(TQ_TOOL_SOURCE) int>;
#undef TQ_SOURCE
#undef TQ_TOOL_SOURCE

  template <size_t I, class Handler>
  Platform::EventRegistrationToken Add(Handler handler) {
    if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
    const Platform::EventRegistrationToken token = Platform::NewEventToken();
    std::unique_lock<std::shared_mutex> lock(m_lock);
    std::get<I>(m_sources).push_back({token.Value, std::move(handler)});
    m_handlerCount.fetch_add(1, std::memory_order_acq_rel);
    return token;
  }

  template <size_t I>
  void Remove(Platform::EventRegistrationToken token) {
    auto& source = std::get<I>(m_sources);
    // Destroyed outside the lock: it may hold the last reference to its target.
    typename std::remove_reference_t<decltype(source)>::value_type gone;
    std::unique_lock<std::shared_mutex> lock(m_lock);
    auto found = std::find_if(source.begin(), source.end(),
                              [&](const auto& entry) { return entry.token == token.Value; });
    if (found == source.end()) return;
    gone = std::move(*found);
    source.erase(found);
    m_handlerCount.fetch_sub(1, std::memory_order_acq_rel);
  }

  // Calls the handlers of source I registered when the raise began, in their order.
  template <size_t I, class... Args>
  void Raise(Args... args) {
    std::remove_reference_t<decltype(std::get<I>(m_sources))> handlers;
    {
      std::shared_lock<std::shared_mutex> lock(m_lock);
      handlers = std::get<I>(m_sources);
    }
    for (auto& entry : handlers) entry.handler(args...);
  }

  void RaiseTool(uint32_t mode, ViewerEvent_ToolActivity* activity);

  mutable std::shared_mutex m_lock;
  Sources m_sources;
  std::atomic<size_t> m_handlerCount{0};
  std::atomic<bool> m_typedToolEvents{false};
};

}  // namespace Impl
}  // namespace TQ::UWP::Viewer
