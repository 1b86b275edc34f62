#pragma once
// An image source whose pixels are drawn with the graphics device: the object elements show, and
// its native face through which the drawing reaches it.

#include "platform/xaml/media.h"
#include "platform/xaml/surface_image_source_native.h"

namespace TQ::Platform::Xaml {

class CSurfaceImageSource final : public CImageSource {
 public:
  // Sizes of 1 to 16,384 pixels a side; others raise kInvalidArgument.
  static CRuntimePtr<CSurfaceImageSource> Create(int32_t pixelWidth, int32_t pixelHeight);

  const char16_t* GetClassName() const noexcept override {
    return u"Windows.UI.Xaml.Media.Imaging.SurfaceImageSource";
  }
  std::string_view GetXamlTypeName() const override { return "SurfaceImageSource"; }

  int32_t GetPixelWidth() const { return m_native->Width(); }
  int32_t GetPixelHeight() const { return m_native->Height(); }
  // The native face, with a reference for the caller.
  HRESULT GetNative(ISurfaceImageSourceNative** native) const;
  CSurfaceImageSourceNative* Native() const { return m_native.Get(); }
  // The picture shown now.
  CSurfaceSnapshot Snapshot() const { return m_native->Snapshot(); }

  CSurfaceImageSource(TComPtr<CSurfaceImageSourceNative> native) : m_native(std::move(native)) {}

 protected:
  void OnClose() override;

 private:
  TComPtr<CSurfaceImageSourceNative> m_native;
};

}  // namespace TQ::Platform::Xaml
