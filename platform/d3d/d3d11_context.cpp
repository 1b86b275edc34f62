// The immediate context of a CPU device: the pipeline state it is given, and clears of views.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/d3d/d3d11_resources.h"

namespace TQ::Platform::D2D {
namespace {

// A float limited to 0 … 1 (NaN gives 0) as a byte.
uint8_t UnitByte(float v) {
  // Written as a negated test so that NaN, which compares false with everything, lands here too
  // and never reaches lround.
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  // Rounds to nearest with halves going up: 0.5 gives 127.5 and so 128.
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

// Finds the implementation behind an interface pointer. Null, or an object of some other class,
// gives null, which the clears treat as a call to drop.
template <class To, class From>
To* AsOurs(From* object) {
  return object ? dynamic_cast<To*>(object) : nullptr;
}

// Pipeline state is only stored and handed back; no method here draws from it. The setters return
// nothing, so a call with bad arguments is dropped whole before any member changes, and the
// earlier bindings stay.
class CDeviceContext final : public TComObject<ID3D11DeviceContext> {
 public:
  void OMSetRenderTargets(uint32_t count, ID3D11RenderTargetView* const* views,
                          ID3D11DepthStencilView* depthStencil) override {
    if (count > D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT || (count > 0 && !views)) return;
    // Slots from count up are unbound, so a call replaces the whole set: binding one view after
    // three leaves slots 1 and 2 null.
    for (uint32_t i = 0; i < m_targets.size(); ++i) m_targets[i] = i < count ? views[i] : nullptr;
    m_depthStencil = depthStencil;
  }
  void OMGetRenderTargets(uint32_t count, ID3D11RenderTargetView** views,
                          ID3D11DepthStencilView** depthStencil) override {
    if (views) {
      // Runs to the caller's count, not the slot limit, so every element of the caller's array is
      // written. Detach on a temporary copy hands the caller a reference of its own while the slot
      // keeps its own.
      for (uint32_t i = 0; i < count; ++i)
        views[i] = i < m_targets.size() ? TComPtr<ID3D11RenderTargetView>(m_targets[i]).Detach() : nullptr;
    }
    if (depthStencil) m_depthStencil.CopyTo(depthStencil);
  }

  void RSSetViewports(uint32_t count, const D3D11_VIEWPORT* viewports) override {
    if (count > D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE || (count > 0 && !viewports)) return;
    std::copy(viewports, viewports + count, m_viewports.begin());
    // Entries from this count up keep older values; RSGetViewports never copies past the count, so
    // they stay invisible.
    m_viewportCount = count;
  }
  void RSGetViewports(uint32_t* count, D3D11_VIEWPORT* viewports) override {
    if (!count) return;
    if (viewports) {
      // With three viewports bound and room for one, a single viewport is copied and the count
      // still comes back as 3, which tells the caller how much room to bring.
      const uint32_t n = std::min(*count, m_viewportCount);
      std::copy(m_viewports.begin(), m_viewports.begin() + n, viewports);
    }
    *count = m_viewportCount;
  }

  void IASetVertexBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer* const* buffers,
                          const uint32_t* strides, const uint32_t* offsets) override {
    // The start is tested first so that the subtraction cannot wrap. With 32 slots and a start of
    // 30, a count of 2 passes and a count of 3 drops the call.
    if (startSlot >= D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT ||
        count > D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT - startSlot || (count > 0 && !buffers))
      return;
    // Only the named range changes; unlike render targets, slots outside it keep their buffers.
    // Missing stride or offset arrays count as zeros.
    for (uint32_t i = 0; i < count; ++i) {
      Slot& slot = m_vertexBuffers[startSlot + i];
      slot.buffer = buffers[i];
      slot.stride = strides ? strides[i] : 0;
      slot.offset = offsets ? offsets[i] : 0;
    }
  }
  void IAGetVertexBuffers(uint32_t startSlot, uint32_t count, ID3D11Buffer** buffers, uint32_t* strides,
                          uint32_t* offsets) override {
    for (uint32_t i = 0; i < count; ++i) {
      // A range running past the last slot is answered, not dropped: from slot 30 with a count of
      // 4, the first two entries come from slots and the other two are null and zero.
      const bool bound = startSlot < D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT &&
                         i < D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT - startSlot;
      const Slot none{};
      const Slot& slot = bound ? m_vertexBuffers[startSlot + i] : none;
      if (buffers) buffers[i] = TComPtr<ID3D11Buffer>(slot.buffer).Detach();
      if (strides) strides[i] = slot.stride;
      if (offsets) offsets[i] = slot.offset;
    }
  }

  void IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, uint32_t offset) override {
    m_indexBuffer = buffer;
    // Unbinding also forgets the format and offset, so the getter never pairs a null buffer with
    // leftovers. ClearState relies on this.
    m_indexFormat = buffer ? format : DXGI_FORMAT_UNKNOWN;
    m_indexOffset = buffer ? offset : 0;
  }
  void IAGetIndexBuffer(ID3D11Buffer** buffer, DXGI_FORMAT* format, uint32_t* offset) override {
    if (buffer) m_indexBuffer.CopyTo(buffer);
    if (format) *format = m_indexFormat;
    if (offset) *offset = m_indexOffset;
  }

  void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override { m_topology = topology; }
  void IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* topology) override {
    if (topology) *topology = m_topology;
  }

  void ClearRenderTargetView(ID3D11RenderTargetView* view, const float colour[4]) override {
    auto* target = AsOurs<CRenderTargetView>(view);
    if (!target || !colour) return;
    CPixelStore* store = target->Texture()->PixelStore();
    uint8_t* data = store->Data();
    const uint32_t width = store->Width();
    const uint32_t height = store->Height();
    // A8 holds one byte a pixel and takes only the alpha component. Rows are addressed by stride,
    // as it need not equal the width in bytes.
    if (store->Format() == DXGI_FORMAT_A8_UNORM) {
      for (uint32_t y = 0; y < height; ++y)
        std::memset(data + static_cast<size_t>(y) * store->Stride(), UnitByte(colour[3]), width);
    } else {
      const uint8_t bgra[4] = {UnitByte(colour[2]), UnitByte(colour[1]), UnitByte(colour[0]),
                               UnitByte(colour[3])};
      uint32_t word;
      // Copying the bytes into a word keeps blue, green, red, alpha in memory order on any byte
      // order, and lets a row be filled a pixel at a time.
      std::memcpy(&word, bgra, 4);
      for (uint32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * store->Stride());
        std::fill(row, row + width, word);
      }
    }
    // The pixels were written directly through Data(), so the store has to be told that they
    // changed.
    store->MarkDirty();
    store->Overwritten();
  }

  void ClearDepthStencilView(ID3D11DepthStencilView* view, uint32_t flags, float depth,
                             uint8_t stencil) override {
    auto* target = AsOurs<CDepthStencilView>(view);
    if (!target) return;
    // Each flag clears its own bits in keep and adds its value to set, so the part not asked for
    // survives. Clearing only the stencil to 2 turns 0x01FFFFFF into 0x02FFFFFF.
    uint32_t keep = 0xFFFFFFFFu;
    uint32_t set = 0;
    if (flags & D3D11_CLEAR_DEPTH) {
      // NaN fails the comparison and becomes 0. The limit also keeps the product within 24 bits,
      // so depth cannot spill into the stencil byte.
      const float d = depth > 0 ? std::min(depth, 1.0f) : 0.0f;
      keep &= 0xFF000000u;
      // Computed in double, where the product of a float and a 24-bit integer is exact. A depth of
      // 0.5 gives 8388607.5, stored as 0x800000.
      set |= static_cast<uint32_t>(std::lround(double(d) * 0xFFFFFF));
    }
    if (flags & D3D11_CLEAR_STENCIL) {
      keep &= 0x00FFFFFFu;
      set |= uint32_t{stencil} << 24;
    }
    for (uint32_t& word : target->Texture()->Words()) word = (word & keep) | set;
  }

  void ClearState() override {
    for (auto& target : m_targets) target = nullptr;
    m_depthStencil = nullptr;
    // Resetting the count is enough to unbind the viewports; the array itself is not touched.
    m_viewportCount = 0;
    for (Slot& slot : m_vertexBuffers) slot = Slot{};
    IASetIndexBuffer(nullptr, DXGI_FORMAT_UNKNOWN, 0);
    m_topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
  }
  void Flush() override {}

 private:
  struct Slot {
    TComPtr<ID3D11Buffer> buffer;
    uint32_t stride = 0;
    uint32_t offset = 0;
  };

  std::array<TComPtr<ID3D11RenderTargetView>, D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT> m_targets;
  TComPtr<ID3D11DepthStencilView> m_depthStencil;
  std::array<D3D11_VIEWPORT, D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE> m_viewports{};
  uint32_t m_viewportCount = 0;
  std::array<Slot, D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT> m_vertexBuffers;
  TComPtr<ID3D11Buffer> m_indexBuffer;
  DXGI_FORMAT m_indexFormat = DXGI_FORMAT_UNKNOWN;
  uint32_t m_indexOffset = 0;
  D3D11_PRIMITIVE_TOPOLOGY m_topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
};

}  // namespace

// The caller receives the new object's first reference and must adopt it instead of adding
// another, as CD3DDevice does.
ID3D11DeviceContext* NewDeviceContext() { return new CDeviceContext(); }

}  // namespace TQ::Platform::D2D
