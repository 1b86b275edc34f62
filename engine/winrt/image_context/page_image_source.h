#pragma once
// Pages of any kind drawn into XAML image sources: the Direct3D device that the pages of one
// owner share, and the drawing itself, whose last step (the copy into the image source) runs on
// the caller's dispatcher.

#include <cstdint>
#include <functional>

#include "engine/foundation/memory/ref_object.h"
#include "platform/com/com_base.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

struct ID3D11Device;
struct IDXGIDevice;

namespace TQ::Graphics {
class ID2DContext;
}

namespace TQ::Platform {
class CCoreDispatcher;
}

namespace TQ::Platform::Xaml {
class CSurfaceImageSource;
}

namespace TQ::UWP::Graphics {

// The device an owner's pages share: made on first use, and again when the one held was lost.
class CSharedDevice final : public CRefCounter<IRefObject> {
 public:
  // Borrowed; null when no device can be made.
  IDXGIDevice* Get();

 private:
  ~CSharedDevice() override;

  TComPtr<ID3D11Device> m_device;
  TComPtr<IDXGIDevice> m_dxgi;
};

// Draws a page into a new image source of ceil(width) x ceil(height) pixels over `device` (one
// of its own when null), cleared with `background`. `draw` starts the page on the prepared
// drawing context (true while rendering steps are left), and every step runs on the caller's
// thread; the copy into the image source runs on the dispatcher's thread when one is given (inline
// when that is the caller's own). A side that no image can have raises ErrorInvalidParam, a size
// past the pixel budget ErrorOutOfMemory. Null when no target could be made or the dispatcher shut
// down before it ran the copy.
Platform::CRuntimePtr<Platform::Xaml::CSurfaceImageSource> RenderPageImageSource(
    double width, double height, IDXGIDevice* device, const Platform::Color& background,
    Platform::CCoreDispatcher* dispatcher, const std::function<bool(::TQ::Graphics::ID2DContext*)>& draw);

}  // namespace TQ::UWP::Graphics
