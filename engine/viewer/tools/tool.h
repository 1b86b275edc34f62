#pragma once
// The viewer's tools: the interface the viewer routes input and drawing to, the state every tool
// reports, and the base that tools build on.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Graphics {
class IDrawingContext;
}
namespace Viewer {

class IAutoScroller;
class IViewer;
class IViewerCanvasEx;
class IViewerConfig;
class IViewerDocController;

// Tool modes, as the host numbers them.
enum ToolMode : uint32_t {
  tool_mode_none = 0,
  tool_mode_custom = 1,
  tool_mode_tracker = 2,
  tool_mode_cropper = 3,
  tool_mode_rect_mark = 4,
  tool_mode_select_text = 5,
  tool_mode_snapshot = 6,
  tool_mode_lens = 7,
  tool_mode_text_box = 8,
  tool_mode_stylus = 9,
  tool_mode_measure = 10,
  tool_mode_page_content = 11,
  tool_mode_annot = 64,
  tool_mode_free_text = 65,
  tool_mode_ink = 66,
  tool_mode_eraser = 67,
  tool_mode_shape = 68,
};

// Tool state codes the base uses.
constexpr uint32_t kToolStateCreated = 1;
constexpr uint32_t kToolStateFinished = 4;

// Every operation but the counting does nothing in the base and answers false.
class ITool : public IRefObject {
 public:
  virtual bool OnPointer(int32_t x, int32_t y, uint32_t flags) { return false; }
  // The key after the settings' key scheme.
  virtual bool OnKey(uint32_t key, uint32_t flags) { return false; }
  virtual void DrawOverlay(Graphics::IDrawingContext* target) {}
  virtual void DrawOnPages(Graphics::IDrawingContext* layer) {}
  virtual bool UsesPageLayer() { return false; }
  virtual void SetController(IViewerDocController* controller) {}
  virtual void SetFocused(bool active) {}
  virtual void OnActivePageChanged() {}
  virtual void OnLayoutChanged() {}
  virtual void SetSuspended(bool suspended) {}
  virtual void Attach(IAutoScroller* scroller, IViewer* viewer) {}
  // The viewer the tool was attached to; null before.
  virtual IViewer* GetViewer() { return nullptr; }

 protected:
  ~ITool() = default;
};

class IToolState {
 public:
  virtual uint32_t GetToolMode() = 0;
  // The low 8 bits of the state code.
  virtual uint32_t GetState() = 0;
  virtual int32_t GetPage() = 0;
  virtual void SetPage(int32_t page) = 0;
  virtual bool GetCtrlFlag() = 0;
  virtual void SetCtrlFlag(bool on) = 0;
  virtual bool GetShiftFlag() = 0;
  virtual void SetShiftFlag(bool on) = 0;
  virtual bool GetAutoScroll() = 0;
  virtual void SetAutoScroll(bool on) = 0;
  virtual void Reset() = 0;
  // 0: no cursor of the tool's own.
  virtual uint32_t GetCursor(int32_t x, int32_t y) = 0;

 protected:
  ~IToolState() = default;
};

// What the viewer reports when a mode has no tool: the mode, state 1, no page.
class CNoToolState final : public IToolState {
 public:
  explicit CNoToolState(uint32_t mode, IViewer* viewer = nullptr) : m_mode(mode), m_viewer(viewer) {}
  // The viewer in that mode, or null.
  IViewer* GetViewer() const { return m_viewer; }
  uint32_t GetToolMode() override { return m_mode; }
  uint32_t GetState() override { return kToolStateCreated; }
  int32_t GetPage() override { return -1; }
  void SetPage(int32_t) override {}
  bool GetCtrlFlag() override { return false; }
  void SetCtrlFlag(bool) override {}
  bool GetShiftFlag() override { return false; }
  void SetShiftFlag(bool) override {}
  bool GetAutoScroll() override { return false; }
  void SetAutoScroll(bool) override {}
  void Reset() override {}
  uint32_t GetCursor(int32_t, int32_t) override { return 0; }

 private:
  uint32_t m_mode;
  IViewer* m_viewer;
};

// The base of every tool; I extends IToolState. Finish sends the tool's last state.
template <class I = IToolState>
class CToolState : public CRefCounter<ITool>, public I {
 public:
  uint32_t GetToolMode() override { return m_toolMode; }
  uint32_t GetState() override { return m_state & 0xFF; }
  int32_t GetPage() override { return m_page; }
  void SetPage(int32_t page) override { m_page = page; }
  bool GetCtrlFlag() override { return m_ctrl; }
  void SetCtrlFlag(bool on) override { m_ctrl = on; }
  bool GetShiftFlag() override { return m_shift; }
  void SetShiftFlag(bool on) override { m_shift = on; }
  bool GetAutoScroll() override { return m_autoScroll; }
  void SetAutoScroll(bool on) override { m_autoScroll = on; }
  void Reset() override {}
  uint32_t GetCursor(int32_t, int32_t) override { return 0; }

  void SetSuspended(bool suspended) override { m_suspended = suspended; }
  void Attach(IAutoScroller* scroller, IViewer* viewer) override {
    m_scroller = scroller;
    m_viewer = viewer;
  }
  IViewer* GetViewer() override { return m_viewer; }
  virtual void Finish();
  // Stores the state and sends it to the host; true when the host canceled it (a report of the
  // finished state answers true unread). A canceled report finishes the tool; `handled` receives
  // the event's handled flag.
  bool ReportState(uint32_t state, bool* handled = nullptr);

 protected:
  CToolState(IViewerCanvasEx* canvas, IViewerConfig* settings, uint32_t mode)
      : m_canvas(canvas), m_settings(settings), m_toolMode(mode) {}
  ~CToolState() override = default;

  bool m_pressed = false;
  bool m_autoScroll = false;
  IViewerCanvasEx* m_canvas;
  IViewerConfig* m_settings;
  IViewer* m_viewer = nullptr;
  IAutoScroller* m_scroller = nullptr;
  uint32_t m_state = kToolStateCreated;
  int32_t m_page = -1;
  uint32_t m_toolMode;
  int32_t m_lastX = 0;
  int32_t m_lastY = 0;
  bool m_ctrl = false;
  bool m_shift = false;
  bool m_suspended = false;
};

}  // namespace Viewer
}  // namespace TQ
