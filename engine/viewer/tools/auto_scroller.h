#pragma once
// Scrolls the view while a tool's drag holds the pointer near an edge of it, and replays the last
// move over the scrolled page so that the tool follows.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/os/timer.h"

namespace TQ::Viewer {

class IViewer;

class IAutoScroller {
 public:
  virtual void CheckAutoScroll(int32_t page, int32_t x, int32_t y, uint32_t flags) = 0;
  virtual void Stop() = 0;

 protected:
  ~IAutoScroller() = default;
};

// A plain member of its viewer, which outlives it.
class CAutoScroller final : public IAutoScroller, public OS::ITimer {
 public:
  // Ticks of a running scroll, milliseconds apart.
  static constexpr uint32_t kTickMs = 100;

  explicit CAutoScroller(IViewer* viewer) : m_viewer(viewer) {}
  ~CAutoScroller() { m_timer.Reset(); }
  CAutoScroller(const CAutoScroller&) = delete;
  CAutoScroller& operator=(const CAutoScroller&) = delete;

  void CheckAutoScroll(int32_t page, int32_t x, int32_t y, uint32_t flags) override;
  void Stop() override;
  void OnTimer() override;

  bool IsScrolling() const { return static_cast<bool>(m_timer); }
  int32_t GetStepX() const { return m_dx; }
  int32_t GetStepY() const { return m_dy; }
  // The width of the edge zones for pointer flags, view pixels.
  int32_t ZoneWidth(uint32_t flags) const;

 private:
  void ComputeSteps(int32_t page);

  IViewer* m_viewer;
  uint32_t m_lastFlags = 0;
  int32_t m_lastX = -1;
  int32_t m_lastY = -1;
  int32_t m_dx = 0;
  int32_t m_dy = 0;
  ISmartPtr<IRefObject> m_timer;
};

}  // namespace TQ::Viewer
