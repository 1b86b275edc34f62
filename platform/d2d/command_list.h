#pragma once
// Recorded drawing: a command list is the target of a device context that records its drawing
// calls instead of drawing them. Each call keeps what it needs (geometries, bitmaps, stroke
// styles, font faces, and a copy of each brush as it was at the call, since callers change one
// brush between calls); once closed, the list is drawn onto any device context with DrawImage,
// under that context's transform at the time.

#include <cmath>
#include <functional>
#include <vector>

#include "platform/d2d/resources_impl.h"

namespace TQ::Platform::D2D {

class CCommandList final : public TResource<ID2D1CommandList> {
 public:
  using Call = std::function<void(ID2D1DeviceContext* target)>;

  explicit CCommandList(ID2D1Factory* factory) : TResource(factory) {}

  // A second close, or a close while a pass of a context records into the list, is misuse.
  HRESULT Close() override;
  bool Closed() const { return m_closed; }
  void SetExtent(D2D1_SIZE_F extent) override {
    if (std::isfinite(extent.width) && std::isfinite(extent.height) && extent.width >= 0 && extent.height >= 0)
      m_extent = extent;
  }
  D2D1_SIZE_F GetExtent() override { return m_extent; }
  // One call under the recording context's world transform and antialias modes.
  void Add(const D2D1_MATRIX_3X2_F& world, D2D1_ANTIALIAS_MODE antialias, D2D1_TEXT_ANTIALIAS_MODE text,
           Call call) {
    m_calls.push_back({world, antialias, text, std::move(call)});
  }
  size_t CallCount() const { return m_calls.size(); }
  // Draws the calls onto `target` (inside its pass) with each recorded transform applied before
  // `base`; the target's transform and antialias modes are restored afterwards. A list drawing
  // itself, directly or through the lists it holds, draws nothing the second time.
  void Replay(ID2D1DeviceContext* target, const D2D1_MATRIX_3X2_F& base);
  // The passes of device contexts open over the list (it cannot be closed then).
  int openPasses = 0;

 private:
  struct Entry {
    D2D1_MATRIX_3X2_F world;
    D2D1_ANTIALIAS_MODE antialias;
    D2D1_TEXT_ANTIALIAS_MODE textAntialias;
    Call call;
  };
  std::vector<Entry> m_calls;
  bool m_closed = false;
  bool m_replaying = false;
  D2D1_SIZE_F m_extent = {0, 0};
};

// A brush of the stand-in as it is now, independent of later changes to `brush` (null for null or
// a foreign brush).
TComPtr<ID2D1Brush> CopyBrush(ID2D1Brush* brush);

// A command list (one reference for the caller).
HRESULT CreateCommandListObject(ID2D1Factory* factory, ID2D1CommandList** list);

}  // namespace TQ::Platform::D2D
