#pragma once
// The public face of an XPS package's resource parts: the registry of its fonts and images, one
// font part and one image part. The list holds its package and asks it for the registry on every
// call, so it follows the package through a new Open. A font or an image keeps the registry it
// came from; once the package has replaced that registry (a new Open, a Close) or removed the
// part, every call raises ErrorInvalidUse instead of reaching a part that has gone.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/xps/font.h"
#include "tq/uwp/xps/image.h"
#include "tq/uwp/xps/resources.h"

namespace TQ::XPS {
class CFontPart;
class CImage;
class CPackage;
class CPackageResources;
}  // namespace TQ::XPS

namespace TQ::UWP {
class SequentialStream;
namespace Graphics {
class BitmapData;
}
}  // namespace TQ::UWP

namespace TQ::UWP::XPS {

// New wrappers; null for null.
Platform::CRuntimePtr<Resources> MakeResources(ISmartPtr<::TQ::XPS::CPackage> package);
Platform::CRuntimePtr<Image> WrapImage(ISmartPtr<::TQ::XPS::CPackage> package, ISmartPtr<::TQ::XPS::CImage> image);
Platform::CRuntimePtr<Font> WrapFont(ISmartPtr<::TQ::XPS::CPackage> package, ISmartPtr<::TQ::XPS::CFontPart> font);

namespace Impl {

class CResources final {
 public:
  explicit CResources(ISmartPtr<::TQ::XPS::CPackage> package);
  ~CResources();

  // false gathers every font and image part of the package by its content type; true empties
  // the lists.
  void Collect(bool clear);
  uint32_t GetImageCount() const;
  // Part names in name order; ErrorOutOfRange at or past the count.
  Platform::HString GetImageName(uint32_t index) const;
  // Null when the package has no image part of that name.
  Platform::CRuntimePtr<Image> GetImage(const Platform::HString& name);
  // A new part "/Resources/image_#.ext" of the content type ("image/jpeg", "image/png",
  // "image/tiff", "image/vnd.ms-photo"; any other raises ErrorInvalidParam). A null or busy
  // stream, or a null bitmap, raises ErrorInvalidParam.
  Platform::CRuntimePtr<Image> AddImageFromStream(SequentialStream* data, const Platform::HString& contentType);
  Platform::CRuntimePtr<Image> AddImageFromBitmap(Graphics::BitmapData* bitmap, const Platform::HString& contentType);
  // Font parts by part name: a part the engine lists once per face it was asked for counts once.
  uint32_t GetFontCount() const;
  Platform::HString GetFontName(uint32_t index) const;
  Platform::CRuntimePtr<Font> GetFont(const Platform::HString& name);
  // The installed face nearest to family and style, stored once per family and style as a new
  // font part. A null family raises ErrorInvalidParam; the text is not needed to choose the face.
  Platform::CRuntimePtr<Font> AddFontByName(const Platform::HString& family, int32_t weight, int32_t style,
                                            int32_t stretch, const Platform::HString& text);
  // A new font part of that name ("/Resources/GUID.ttf" without one).
  Platform::CRuntimePtr<Font> AddFontFromStream(SequentialStream* data, const Platform::HString& name);

 private:
  ::TQ::XPS::CPackageResources* Registry() const;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
};

class CFont final {
 public:
  CFont(ISmartPtr<::TQ::XPS::CPackage> package, ISmartPtr<::TQ::XPS::CFontPart> font);
  ~CFont();

  // Fonts have no name of their own here: ErrorNotImplemented.
  Platform::HString GetName() const;
  // From the font program, de-obfuscated where the part is stored so.
  Platform::HString GetFamilyName() const;
  int32_t GetWeight() const;
  int32_t GetStretch() const;
  bool GetIsItalic() const;

 private:
  ::TQ::XPS::CFontPart* Checked() const;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
  ISmartPtr<::TQ::XPS::CPackageResources> m_registry;
  ISmartPtr<::TQ::XPS::CFontPart> m_font;
};

class CImage final {
 public:
  CImage(ISmartPtr<::TQ::XPS::CPackage> package, ISmartPtr<::TQ::XPS::CImage> image);
  ~CImage();

  uint32_t GetWidth() const;
  uint32_t GetHeight() const;
  // 2 JPEG, 3 PNG, 4 TIFF, 6 JPEG XR, 0 any other content type.
  int32_t GetFormat() const;
  int32_t GetPixelFormat() const;
  // The decoded image; null when it does not decode.
  Platform::CRuntimePtr<Graphics::BitmapData> GetBitmap() const;

 private:
  ::TQ::XPS::CImage* Checked() const;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
  ISmartPtr<::TQ::XPS::CPackageResources> m_registry;
  ISmartPtr<::TQ::XPS::CImage> m_image;
};

// Live objects over a new one-page package with one font and one image part, for the sweep.
Platform::CRuntimePtr<Resources> SampleResources();
Platform::CRuntimePtr<Font> SampleFont();
Platform::CRuntimePtr<Image> SampleImage();

}  // namespace Impl
}  // namespace TQ::UWP::XPS
