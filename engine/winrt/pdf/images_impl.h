#pragma once
// The XObjects that PDF content draws, as the app sees them: raster images (image XObjects),
// composite images (form XObjects), the image lists of pages and resources, and the pictures of
// a page with the quadrilaterals they cover.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/event_source.h"
#include "platform/rt/hstring.h"
#include "tq/uwp/content/auto_text_macro.h"
#include "tq/uwp/graphics/values.h"
#include "tq/uwp/pdf/composite_image.h"
#include "tq/uwp/pdf/i_image_object.h"
#include "tq/uwp/pdf/image_object.h"
#include "tq/uwp/pdf/images.h"
#include "tq/uwp/pdf/pictures.h"
#include "tq/uwp/pdf/raster_image.h"

namespace TQ {
namespace PDF {
class CDoc;
class IImageObject;
class IRasterImage;
class ICompositeImage;
class IImages;
class IPictures;
}  // namespace PDF
namespace UWP {
class SequentialStream;
class tq_color_i_rgba;
namespace Content {
class CAutoText;
class RichContent;
}
}  // namespace UWP
}  // namespace TQ

namespace TQ::UWP::PDF {

// The image hand-out: null for null; an image XObject becomes a new RasterImage, any other
// XObject a new CompositeImage, anchored on `owner` (the engine document).
Platform::CRuntimePtr<IImageObject> MakeImageObject(ISmartPtr<::TQ::PDF::IImageObject> object,
                                                    ::TQ::PDF::CDoc* owner);
Platform::CRuntimePtr<RasterImage> MakeRasterImage(ISmartPtr<::TQ::PDF::IRasterImage> image,
                                                   ::TQ::PDF::CDoc* owner);
Platform::CRuntimePtr<CompositeImage> MakeCompositeImage(ISmartPtr<::TQ::PDF::ICompositeImage> form,
                                                         ::TQ::PDF::CDoc* owner);
// `images` is the engine's list (IImages, as pages and resources hand it out); null gives null.
Platform::CRuntimePtr<Images> MakeImages(ISmartPtr<IRefObject> images, ::TQ::PDF::CDoc* owner);
// `pictures` is the engine's IPictures; null gives null.
Platform::CRuntimePtr<Pictures> MakePictures(ISmartPtr<IRefObject> pictures, ::TQ::PDF::CDoc* owner);
// The engine object behind an image object of this library; null for null and foreign objects.
::TQ::PDF::IImageObject* EngineImageOf(IImageObject* image);

namespace Impl {

// The IImageObject members every image object shares.
class CImageObject {
 public:
  CImageObject(::TQ::PDF::IImageObject* object, ::TQ::PDF::CDoc* owner);

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::PDF::IImageObject* GetEngineObject() const noexcept { return m_object; }

  bool GetIsRaster() const;
  // The layer or membership dictionary of "OC"; null removes the entry.
  Platform::CRuntimePtr<ILayer> GetOptionalContent() const;
  void PutOptionalContent(ILayer* value);
  int32_t GetStructParent() const;
  // The current value changes nothing; -1 removes the entry.
  void PutStructParent(int32_t value);
  Platform::CRuntimePtr<AssociatedFiles> GetAssociatedFiles() const;
  // Null, or the object's own document, raises ErrorInvalidParam.
  Platform::CRuntimePtr<IImageObject> CopyTo(Document* target);

 protected:
  ::TQ::PDF::CDoc* Owner() const noexcept { return m_doc; }

 private:
  // Not counted: the subclass holds the engine object.
  ::TQ::PDF::IImageObject* m_object;
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
};

// The shared members alone, over an image object of either kind that it holds counted.
class CPlainImageObject : public CImageObject {
 public:
  CPlainImageObject(ISmartPtr<::TQ::PDF::IImageObject> object, ::TQ::PDF::CDoc* owner);
  ~CPlainImageObject();

 private:
  ISmartPtr<::TQ::PDF::IImageObject> m_held;
};

class CRasterImage : public CImageObject {
 public:
  CRasterImage(ISmartPtr<::TQ::PDF::IRasterImage> image, ::TQ::PDF::CDoc* owner);
  ~CRasterImage();

  ::TQ::PDF::IRasterImage* GetEngineImage() const noexcept { return m_image; }

  int32_t GetWidth() const;
  int32_t GetHeight() const;
  int32_t GetBitsPerComponent() const;
  int32_t GetColorSpace() const;
  int32_t GetIntent() const;
  int32_t GetFilter() const;
  Platform::CRuntimePtr<RasterImage> GetSoftMask() const;
  void PutSoftMask(RasterImage* value);
  bool GetInterpolate() const;
  void PutInterpolate(bool value);
  Platform::CRuntimePtr<Graphics::BitmapData> GetBitmap();
  // A null bitmap raises ErrorInvalidParam.
  void SetFromBitmap(Graphics::BitmapData* bitmap, int32_t filter, int32_t quality);
  // A null or busy stream raises ErrorInvalidParam.
  void SetFromStream(SequentialStream* stream);
  void Recompress(int32_t filter, int32_t outerFilter, int32_t quality);
  Platform::CRuntimePtr<Graphics::BitmapData> GetBitmapWithMask();

 private:
  // Owned by its stream (see files_impl.h).
  ::TQ::PDF::IRasterImage* m_image;
};

class CCompositeImage : public CImageObject {
 public:
  CCompositeImage(ISmartPtr<::TQ::PDF::ICompositeImage> form, ::TQ::PDF::CDoc* owner);
  ~CCompositeImage();

  void Attach(CompositeImage* self);
  ::TQ::PDF::ICompositeImage* GetEngineForm() const noexcept { return m_form; }

  Graphics::tq_rect GetBBox() const;
  void PutBBox(const Graphics::tq_rect& value);
  Graphics::tq_matrix GetMatrix() const;
  void PutMatrix(const Graphics::tq_matrix& value);
  Graphics::tq_matrix GetPlacementMatrix(int32_t rotation, uint32_t resolution, double zoom, double x,
                                         double y);
  // A matrix of all zeros stands for none: the box is placed at 72 dpi.
  Platform::CRuntimePtr<Graphics::BitmapData> RenderToBitmap(tq_color_i_rgba* background,
                                                             const Graphics::tq_matrix& matrix,
                                                             int32_t flags);
  Platform::CRuntimePtr<CompositeImage> CreateCopy(bool flag);
  // Raises AutoText once for each block; true when the content changed. An update of the same
  // form that starts while one runs answers false.
  bool UpdateAutoText(int32_t value);
  void SetStructParents(int32_t value);
  // The form's content as rich content, made by the form on first request and kept by it.
  Platform::CRuntimePtr<Content::RichContent> GetRichContent(int32_t flags);
  // Writes `content` into the form's content stream; null writes back the form's own.
  void SetRichContent(int32_t flags, Content::RichContent* content);
  // Any non-zero `create` makes the dictionary and the entry when missing; a null or empty
  // name raises ErrorInvalidParam.
  Platform::CRuntimePtr<RawProps> GetPieceInfo(const Platform::HString& name, int32_t create);
  Platform::EventRegistrationToken AddAutoText(std::function<bool(Content::AutoTextMacro*)> handler);
  void RemoveAutoText(Platform::EventRegistrationToken token);
  // What the auto-text bridge calls: the last handler's answer, false without handlers.
  bool RaiseAutoText(Content::AutoTextMacro* macro);

 private:
  ::TQ::PDF::ICompositeImage* m_form;
  Platform::CWeakRef<CompositeImage> m_self;
  Platform::CEventSource<Content::AutoTextMacro*, bool*> m_autoText;
  std::unique_ptr<Content::CAutoText> m_bridge;
};

class CImages {
 public:
  CImages(ISmartPtr<::TQ::PDF::IImages> images, ::TQ::PDF::CDoc* owner);
  virtual ~CImages();

  const CAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetCount() const;
  // ErrorOutOfRange outside 0 .. Count - 1.
  Platform::CRuntimePtr<IImageObject> Item(int32_t index);
  // Both null, or both over one engine object.
  static bool IsSame(IImageObject* a, IImageObject* b);

 protected:
  ISmartPtr<::TQ::PDF::IImages> m_images;
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
};

class CPictures : public CImages {
 public:
  CPictures(ISmartPtr<::TQ::PDF::IPictures> pictures, ::TQ::PDF::CDoc* owner);
  ~CPictures() override;

  Graphics::tq_quad GetQuad(int32_t index);
  // -1 when none; a start outside the list raises ErrorOutOfRange.
  int32_t FindAt(double x, double y, int32_t start);
  int32_t FindIn(const Graphics::tq_rect& rect, int32_t start, int32_t flags);

 private:
  ::TQ::PDF::IPictures* Pictures() const;
  void CheckIndex(int32_t index) const;
};

// For the boundary sweep: objects of a new document.
Platform::CRuntimePtr<ImageObject> SampleImageObject();
Platform::CRuntimePtr<RasterImage> SampleRasterImage();
Platform::CRuntimePtr<CompositeImage> SampleCompositeImage();
Platform::CRuntimePtr<Images> SampleImages();
Platform::CRuntimePtr<Pictures> SamplePictures();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
