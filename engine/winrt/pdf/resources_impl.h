#pragma once
// The resources of a PDF document as runtime classes: the factory of new images, forms and
// fonts with the image settings (DocResources, RasterOptions), and the optimizer with its
// image settings per class (Optimizer, ImageOptimizer). The engine document owns what they
// stand for; each wrapper is anchored on the document and raises ErrorInvalidUse once the
// document replaced its content.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/pdf/properties_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/pdf/composite_image.h"
#include "tq/uwp/pdf/doc_resources.h"
#include "tq/uwp/pdf/font.h"
#include "tq/uwp/pdf/fonts.h"
#include "tq/uwp/pdf/i_file_ref.h"
#include "tq/uwp/pdf/image_optimizer.h"
#include "tq/uwp/pdf/images.h"
#include "tq/uwp/pdf/optimizer.h"
#include "tq/uwp/pdf/raster_image.h"
#include "tq/uwp/pdf/raster_options.h"

namespace TQ {
class IStream;
namespace PDF {
class IImageOptimizer;
}
}  // namespace TQ

namespace TQ::UWP {
class ImageDocument;
class SequentialStream;
namespace Graphics {
class BitmapData;
}
}  // namespace TQ::UWP

namespace TQ::UWP::PDF {

Platform::CRuntimePtr<DocResources> MakeDocResources(::TQ::PDF::CDoc* doc);
Platform::CRuntimePtr<RasterOptions> MakeRasterOptions(::TQ::PDF::CDoc* doc);
Platform::CRuntimePtr<Optimizer> MakeOptimizer(::TQ::PDF::CDoc* doc);

namespace Impl {

class CDocResources : public CDocPart {
 public:
  using CDocPart::CDocPart;

  bool EmbedFonts(bool all);
  bool EmbedAllFonts();
  bool GetReuseImages();
  void PutReuseImages(bool value);
  Platform::CRuntimePtr<RasterOptions> GetRasterOptions();

  // New objects of the document, each wrapped as its class; the import members raise the
  // engine's error where it cannot read the format.
  Platform::CRuntimePtr<IFileRef> CreateFileRef();
  // A null bitmap raises ErrorInvalidParam.
  Platform::CRuntimePtr<RasterImage> CreateImageFromBitmap(Graphics::BitmapData* bitmap, int32_t filter,
                                                           int32_t quality);
  Platform::CRuntimePtr<RasterImage> CreateImageFromStream(SequentialStream* stream);
  Platform::CRuntimePtr<CompositeImage> CreateComposite(double width, double height);
  // Null or an image of another document raises ErrorInvalidParam.
  Platform::CRuntimePtr<CompositeImage> CreateCompositeFromImage(RasterImage* image);
  Platform::CRuntimePtr<CompositeImage> CreateCompositeFromFrame(ImageDocument* document, uint32_t frame,
                                                                 int32_t filter, int32_t quality);
  Platform::CRuntimePtr<Images> GetImages(bool withAnnotations);
  // `document` is any document of this library; null beyond its last page.
  Platform::CRuntimePtr<CompositeImage> CreateCompositeFromPage(Platform::IRuntimeObject* document,
                                                                uint32_t page);
  Platform::CRuntimePtr<CompositeImage> CreateCompositeFromInkData(SequentialStream* stream,
                                                                   int32_t reserved);
  Platform::CRuntimePtr<CompositeImage> ImportEmf(SequentialStream* stream, uint32_t resolution,
                                                  int32_t flags);
  Platform::CRuntimePtr<CompositeImage> ImportSvg(SequentialStream* stream, uint32_t resolution,
                                                  int32_t flags, double width, double height);
  Platform::CRuntimePtr<CompositeImage> ImportMathML(SequentialStream* stream, int32_t reserved);
  Platform::CRuntimePtr<CompositeImage> ImportDxf(SequentialStream* stream, int32_t flags);
  Platform::CRuntimePtr<Font> CreateFont(const Platform::HString& name, int32_t weight, bool italic,
                                         int32_t charset, bool cid);
  // Null when no font reader accepts the program.
  Platform::CRuntimePtr<Font> CreateFontFromStream(SequentialStream* stream, int32_t options);
  Platform::CRuntimePtr<Fonts> GetFonts(bool withAnnotations);

  // The engine forms of the members that hand out image objects, whose wrappers belong to the
  // image classes: each checks its arguments as the member does and returns the engine form
  // XObject (one reference). A null or busy stream raises ErrorInvalidParam before the engine
  // is asked.
  ISmartPtr<IRefObject> CompositeFromFrame(ImageDocument* document, uint32_t frame, int32_t filter,
                                           int32_t quality);
  ISmartPtr<IRefObject> CompositeFromInkData(SequentialStream* stream);
  ISmartPtr<IRefObject> ImportEmfForm(SequentialStream* stream, uint32_t resolution, int32_t flags);
  ISmartPtr<IRefObject> ImportSvgForm(SequentialStream* stream, uint32_t resolution, int32_t flags,
                                      double width, double height);
  ISmartPtr<IRefObject> ImportMathMLForm(SequentialStream* stream);
  ISmartPtr<IRefObject> ImportDxfForm(SequentialStream* stream, int32_t flags);
};

class CRasterOptions : public CDocPart {
 public:
  using CDocPart::CDocPart;

  bool GetJpegForColor();
  void PutJpegForColor(bool value);
  bool GetJpegForCmyk();
  void PutJpegForCmyk(bool value);
  bool GetJpegForGray();
  void PutJpegForGray(bool value);
  // 0 is stored as 1.
  uint32_t GetJpegMinSize();
  void PutJpegMinSize(uint32_t value);
  // Stored within 1 to 100.
  uint32_t GetJpegQuality();
  void PutJpegQuality(uint32_t value);
  bool GetJpegCheckFlate();
  void PutJpegCheckFlate(bool value);
};

class COptimizer : public CDocPart {
 public:
  using CDocPart::CDocPart;

  void RemovePrivateData(int32_t flags);
  void OptimizePageTree(int32_t flags);
  void RemoveUnusedNamedDests(int32_t flags);
  void CleanOutlines(int32_t flags);
  void CleanLinks(int32_t flags);
  void CleanForms(int32_t flags);
  void CleanStructure(int32_t flags);
  void OptimizeImages(int32_t flags);
  // Only the bits 0xFFF count.
  void CompressStreams(int32_t flags);
  // Classes 1, 2 and 4 are made on first request; any other class gives the settings of class 1
  // once they exist, else null.
  Platform::CRuntimePtr<ImageOptimizer> GetImageOptimizer(int32_t imageClass);
};

class CImageOptimizer {
 public:
  CImageOptimizer(::TQ::PDF::CDoc* doc, ISmartPtr<::TQ::PDF::IImageOptimizer> settings);
  ~CImageOptimizer();
  const CAnchor& GetAnchor() const { return m_anchor; }

  // Below 255 raises ErrorInvalidParam.
  int32_t GetPixelLimit();
  void PutPixelLimit(int32_t value);
  int32_t GetScaleBase();
  void PutScaleBase(int32_t value);
  // Strictly between 0.01 and 0.99, else ErrorInvalidParam.
  double GetRatio();
  void PutRatio(double value);
  int32_t GetResampleMode();
  void PutResampleMode(int32_t value);
  int32_t GetQuality();
  void PutQuality(int32_t value);
  int32_t GetCompression();
  void PutCompression(int32_t value);
  int32_t GetTargetClass();
  void PutTargetClass(int32_t value);

 private:
  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::IImageOptimizer> m_settings;
};

// For the boundary sweep: wrappers over a new empty document.
Platform::CRuntimePtr<DocResources> SampleDocResources();
Platform::CRuntimePtr<RasterOptions> SampleRasterOptions();
Platform::CRuntimePtr<Optimizer> SampleOptimizer();
Platform::CRuntimePtr<ImageOptimizer> SampleImageOptimizer();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
