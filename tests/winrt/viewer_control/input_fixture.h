#pragma once
// What the control's input tests share: a control on the headless user-interface thread showing
// pages of a fake document, an input injector on its root, and a recorder in front of the
// control's viewport that notes every engine pointer action (the engine viewer raises one
// mouse-activity event with exactly the x, y and pointer word it was given) and can cancel them.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/memory/ref_object.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer.h"
#include "engine/viewer/viewer_event.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "engine/winrt/viewer_control/viewport.h"
#include "platform/rt/rt_object.h"
#include "platform/xaml/input_injector.h"
#include "platform/xaml/touch_capabilities.h"
#include "tests/viewer/vhost/fake_viewable.h"
#include "tests/winrt/support/ui_host.h"

namespace TQ::UWP::Testing {

struct PointerRecord {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t word = 0;
  uint32_t Action() const { return word & TQ::Viewer::PointerActionMask; }
};

class CPointerRecorder final : public TQ::Viewer::IViewerEvents {
 public:
  explicit CPointerRecorder(PDFOrvaneControl* control)
      : m_viewer(control->GetEngineViewer()), m_next(control->GetViewport()) {
    dynamic_cast<TQ::Viewer::IViewerEx*>(m_viewer)->SetHostSink(this, 1);
  }
  ~CPointerRecorder() { dynamic_cast<TQ::Viewer::IViewerEx*>(m_viewer)->SetHostSink(m_next, 1); }
  bool OnEvent(TQ::Viewer::IViewerEvent* event) override {
    if (auto* mouse = dynamic_cast<TQ::Viewer::IViewerEvent_MouseActivity*>(event)) {
      const uint32_t word = static_cast<uint16_t>(mouse->GetWheelDelta()) | mouse->GetAction() |
                            mouse->GetModifiers() | mouse->GetDeviceBits();
      records.push_back({mouse->GetX(), mouse->GetY(), word});
      if (cancel) mouse->Cancel();
    }
    return m_next->OnEvent(event);
  }
  // The actions of one kind, in order.
  std::vector<PointerRecord> Of(uint32_t action) const {
    std::vector<PointerRecord> found;
    for (const PointerRecord& r : records)
      if (r.Action() == action) found.push_back(r);
    return found;
  }

  std::vector<PointerRecord> records;
  bool cancel = false;

 private:
  TQ::Viewer::IViewer* m_viewer;
  TQ::Viewer::IViewerEvents* m_next;
};

class InputTest : public ::testing::Test {
 protected:
  // `pages` pages of 600 x 800 points in a view of 400 x 300 DIPs; with `touch` the device has a
  // touch screen when the control is made.
  void Show(size_t pages = 5, bool touch = false, float dpi = 96.0f) {
    Platform::Xaml::CTouchCapabilities::SetTouchPresent(touch ? 1 : 0);
    ui = std::make_unique<CUiHost>(dpi);
    control = ui->Activate();
    Platform::Xaml::CTouchCapabilities::SetTouchPresent(0);
    fake = ISmartPtr<TQ::Viewer::Testing::CFakeViewable>::Adopt(
        new TQ::Viewer::Testing::CFakeViewable(std::vector<std::pair<double, double>>(pages, {600, 800}), 1));
    document = Viewer::ViewableDocument::Wrap(fake.Get());
    control->SetDocument(document.Get());
    ui->Layout(400, 300);
    ASSERT_TRUE(ui->PumpUntilPicture());
    ui->Pump();
    recorder = std::make_unique<CPointerRecorder>(control);
    injector = std::make_unique<Platform::Xaml::CInputInjector>(control);
  }
  void TearDown() override {
    injector.reset();
    recorder.reset();
    if (control) control->SetDocument(nullptr);
    document.Reset();
    control = nullptr;
    ui.reset();
    fake.Reset();
    EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
  }
  TQ::Viewer::IViewerCanvasEx* Canvas() { return control->GetEngineViewer()->GetCanvas(); }
  Platform::Xaml::CInputInjector& In() { return *injector; }

  std::unique_ptr<CUiHost> ui;
  PDFOrvaneControl* control = nullptr;
  ISmartPtr<TQ::Viewer::Testing::CFakeViewable> fake;
  Platform::CRuntimePtr<Viewer::ViewableDocument> document;
  std::unique_ptr<CPointerRecorder> recorder;
  std::unique_ptr<Platform::Xaml::CInputInjector> injector;
};

}  // namespace TQ::UWP::Testing
