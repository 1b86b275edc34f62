#pragma once
// A headless host for the engine viewer: it installs a recording sink, gives the view a size,
// sends pointer and key words, draws the way the host control does (restart, then continue
// while Draw asks for more) and reads the drawn pixels back.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/records/color_record.h"
#include "engine/graphics/bitmaps/cache_data.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_event.h"

namespace TQ::Viewer::Testing {

struct RecordedEvent {
  uint32_t code;
  // Pages of the page events, -1 otherwise.
  int32_t opened = -1;
  int32_t closed = -1;
  bool handled = false;
};

class CRecordingSink final : public IViewerEvents {
 public:
  bool OnEvent(IViewerEvent* event) override {
    RecordedEvent r{event->GetType()};
    if (auto* page = dynamic_cast<IViewerEvent_Page*>(event)) {
      r.opened = page->GetOpenedPage();
      r.closed = page->GetClosedPage();
    }
    if (onEvent) onEvent(event);
    r.handled = event->IsHandled();
    events.push_back(r);
    return true;
  }
  std::vector<uint32_t> Codes() const {
    std::vector<uint32_t> codes;
    for (const RecordedEvent& e : events) codes.push_back(e.code);
    return codes;
  }
  size_t Count(uint32_t code) const {
    size_t n = 0;
    for (const RecordedEvent& e : events) n += e.code == code;
    return n;
  }
  std::vector<RecordedEvent> events;
  // Runs inside the send, before the event is recorded: a handler of the app.
  std::function<void(IViewerEvent*)> onEvent;
};

struct Pixel {
  uint8_t r, g, b;
  bool operator==(const Pixel&) const = default;
};

inline Pixel ToPixel(const ColorRecord& c) { return {c.data[0], c.data[1], c.data[2]}; }

class CViewerHost {
 public:
  CViewerHost(uint32_t width, uint32_t height) : viewer(ISmartPtr<CViewer>::Adopt(new CViewer())) {
    viewer->SetHostSink(&sink, 1);
    Resize(width, height);
  }
  ~CViewerHost() { viewer->SetHostSink(nullptr, 1); }

  void Resize(uint32_t width, uint32_t height) {
    viewer->SetViewSize(width, height);
    target =
        OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(width, height, 96.0, 96.0, false);
  }
  // Draws one redraw request to its end; the number of Draw calls it took.
  int DrawAll(int limit = 10000) {
    int calls = 1;
    bool more = viewer->Draw(target.Get(), true, nullptr);
    while (more && calls < limit) {
      more = viewer->Draw(target.Get(), false, nullptr);
      ++calls;
    }
    return calls;
  }
  Pixel At(uint32_t x, uint32_t y) {
    uint32_t w = 0, h = 0;
    const uint8_t* bgra = target->LockPixels(w, h);
    Pixel p{0, 0, 0};
    if (bgra && x < w && y < h) {
      const uint8_t* q = bgra + (uint64_t{y} * w + x) * 4;
      p = {q[2], q[1], q[0]};
    }
    target->UnlockPixels();
    return p;
  }
  std::vector<uint8_t> Pixels() {
    uint32_t w = 0, h = 0;
    const uint8_t* bgra = target->LockPixels(w, h);
    std::vector<uint8_t> copy(bgra, bgra ? bgra + uint64_t{w} * h * 4 : bgra);
    target->UnlockPixels();
    return copy;
  }
  bool Press(int32_t x, int32_t y, uint32_t modifiers = 0) {
    return viewer->OnPointer(x, y, PointerPress | modifiers);
  }
  bool Release(int32_t x, int32_t y, uint32_t modifiers = 0) {
    return viewer->OnPointer(x, y, PointerRelease | modifiers);
  }
  bool Move(int32_t x, int32_t y) { return viewer->OnPointer(x, y, PointerMove); }
  bool Wheel(int16_t delta, int32_t x, int32_t y) {
    return viewer->OnPointer(x, y, PointerWheel | static_cast<uint16_t>(delta));
  }
  bool Key(uint32_t code, uint32_t flags = KeyDown) { return viewer->OnKey(code, flags); }

  CRecordingSink sink;
  ISmartPtr<CViewer> viewer;
  ISmartPtr<Graphics::CD2DBitmapContext> target;
};

}  // namespace TQ::Viewer::Testing
