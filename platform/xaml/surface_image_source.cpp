/*
 * Wraps the native drawing face in an image source object, turning its failure codes into raised
 * errors at creation and letting go of its device on close.
 */
#include "platform/xaml/surface_image_source.h"

namespace TQ::Platform::Xaml {

CRuntimePtr<CSurfaceImageSource> CSurfaceImageSource::Create(int32_t pixelWidth, int32_t pixelHeight) {
  CSurfaceImageSourceNative* native = nullptr;
  const HRESULT hr = CSurfaceImageSourceNative::Create(pixelWidth, pixelHeight, &native);
  if (FAILED(hr)) ThrowRuntimeError(hr);
  return NewRtObject<CSurfaceImageSource>(TComPtr<CSurfaceImageSourceNative>::Adopt(native));
}

HRESULT CSurfaceImageSource::GetNative(ISurfaceImageSourceNative** native) const {
  if (!native) return E_POINTER;
  // A closed source hands out no native face here, though Snapshot() still reads the picture
  // through it.
  if (IsClosed()) {
    *native = nullptr;
    return kObjectClosed;
  }
  *native = m_native.Get();
  m_native->AddRef();
  return S_OK;
}

void CSurfaceImageSource::OnClose() {
  // The device goes with the close; the picture stays readable.
  m_native->SetDevice(nullptr);
  CImageSource::OnClose();
}

}  // namespace TQ::Platform::Xaml
