#pragma once
// The application's object factory: the one place where code outside a subsystem creates that
// subsystem's objects. Every create operation returns a new object with one reference. The
// operations of subsystems that are not built yet raise ErrorNotImplemented; their result types
// are only declared here, and each subsystem defines its interface in its own headers.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/graphics/color_service.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/matrix_impl.h"

namespace TQ {

class ISequentialStream;
class IStream;
class ISmartStream;
class IComStream;
class ICryptoCert;
class ICryptoKey;
class ITextDocument;
class IImageDocument;
class IFragmentDocument;
class ICompositeDocument;
class IAcquisitionDocument;

namespace Platform {
class IComObjectStream;
// An image source of the platform's imaging codecs.
struct IImageSource;
}  // namespace Platform
namespace OS {
class IFile;
}
namespace Graphics {
class IRegionEx;
class IColor;
class IBitmapDataEx;
class IInkImageEx;
}  // namespace Graphics
namespace PDF {
class IDocumentEx;
}
namespace XPS {
class IPackageEx;
}
namespace XHTML {
class IRichTextDocumentEx;
class ITextBoxEx;
}  // namespace XHTML
namespace OOXML {
class IPackage;
}
namespace OCF {
class IPackage;
}
namespace PALM {
class IPackage;
}
namespace FB {
class IPackage;
}
namespace ZIP {
class IPackage;
}
namespace Layout {
class IDocument;
}
namespace ZUGFeRD {
class IInvoiceDocument;
class IInvoiceStream;
}  // namespace ZUGFeRD
namespace EInvoice {
class IInvoiceDocument;
}
namespace NAV {
class INavPackageEx;
}
namespace XMP {
class IDocument;
}
namespace Barcode {
class IBarcode;
}
namespace Viewer {
class IViewer;
}
namespace Media {
class IMedia;
}
namespace Media3D {
class I3D;
}

// How CreateBitmap lays out the pixel data it copies: rows of whole bytes, one after another.
struct BitmapDataLayout {
  uint32_t bitsPerComponent;  // format AND 0xF
  uint32_t components;        // (format AND 0xFF) >> 4
  uint64_t rowSize;           // ((bits per component x width + 7) / 8) x components
  uint64_t dataSize;          // row size x height
};

// Plain interface: the factory lives inside the application object and is not counted.
class IAppFactory {
 public:
  // An empty memory stream that moves into a temporary file above the larger of 8 MB and
  // 64 KB per unit of the allocator's cache budget.
  virtual ISmartPtr<ISmartStream> CreateMemoryStream() = 0;
  // The file service's streams; its errors pass through.
  virtual ISmartPtr<OS::IFile> OpenFileForRead(const char16_t* path) = 0;
  // Creates the file or truncates it.
  virtual ISmartPtr<OS::IFile> OpenFileForWrite(const char16_t* path) = 0;
  // An engine stream over the platform stream; none gives none.
  virtual ISmartPtr<IComStream> CreateStreamOverComStream(Platform::IComObjectStream* stream) = 0;
  virtual ISmartPtr<ICryptoCert> CreateCryptoCert() = 0;
  virtual ISmartPtr<ICryptoKey> CreateCryptoKey() = 0;
  // An empty region.
  virtual ISmartPtr<Graphics::IRegionEx> CreateRegion() = 0;
  // The stateless colour and matrix services: the same object on every call, not counted.
  virtual Graphics::IColor* GetColorService() = 0;
  virtual Graphics::IMatrixEx* GetMatrixService() = 0;
  // The imaging service's decoding of an image file and conversion of an image source: a bitmap
  // or none.
  virtual ISmartPtr<Graphics::IBitmapDataEx> LoadImage(IStream* stream) = 0;
  virtual ISmartPtr<Graphics::IBitmapDataEx> ConvertImage(Platform::IImageSource* source) = 0;
  // A 72-dpi bitmap over a copy of the pixels (GetBitmapDataLayout gives how many bytes).
  virtual ISmartPtr<Graphics::IBitmapDataEx> CreateBitmap(uint32_t width, uint32_t height, uint32_t format,
                                                          const void* pixels) = 0;
  // An empty ink image, loaded from the stream when it is a full stream.
  virtual ISmartPtr<Graphics::IInkImageEx> CreateInkImage(ISequentialStream* stream) = 0;
  // Kind 1: a drawing context of the system's graphics library; kind 2: none; other kinds raise
  // ErrorInvalidParam.
  virtual ISmartPtr<Graphics::ID2DContext> CreateDrawingContext(int32_t kind) = 0;
  virtual ISmartPtr<ITextDocument> CreateTextDocument() = 0;
  virtual ISmartPtr<XHTML::IRichTextDocumentEx> CreateRichTextDocument() = 0;
  virtual ISmartPtr<IImageDocument> CreateImageDocument() = 0;
  virtual ISmartPtr<PDF::IDocumentEx> CreatePDFDocument() = 0;
  virtual ISmartPtr<XPS::IPackageEx> CreateXPSPackage() = 0;
  virtual ISmartPtr<OOXML::IPackage> CreateOOXMLPackage() = 0;
  virtual ISmartPtr<OCF::IPackage> CreateEPUBPackage() = 0;
  virtual ISmartPtr<PALM::IPackage> CreatePalmPackage() = 0;
  virtual ISmartPtr<FB::IPackage> CreateFictionBookPackage() = 0;
  virtual ISmartPtr<ZIP::IPackage> CreateZipPackage() = 0;
  virtual ISmartPtr<IFragmentDocument> CreateFragmentDocument() = 0;
  virtual ISmartPtr<ICompositeDocument> CreateCompositeDocument() = 0;
  virtual ISmartPtr<IAcquisitionDocument> CreateAcquisitionDocument() = 0;
  virtual ISmartPtr<Layout::IDocument> CreateLayoutDocument() = 0;
  virtual ISmartPtr<ZUGFeRD::IInvoiceDocument> CreateZUGFeRDDocument() = 0;
  virtual ISmartPtr<EInvoice::IInvoiceDocument> CreateEInvoiceDocument() = 0;
  // The media helper held by the factory, not counted.
  virtual Media::IMedia* GetMedia() = 0;
  // An empty text box at scale 1.0.
  virtual ISmartPtr<XHTML::ITextBoxEx> CreateTextBox() = 0;
  virtual ISmartPtr<NAV::INavPackageEx> CreateNavigatorPackage() = 0;
  virtual ISmartPtr<XMP::IDocument> CreateXMPDocument() = 0;
  // Kinds 1, 2 and 3, with every capability; other kinds raise ErrorInvalidParam.
  virtual ISmartPtr<Barcode::IBarcode> CreateBarcode(int32_t kind) = 0;
  virtual ISmartPtr<ZUGFeRD::IInvoiceStream> CreateInvoiceStream() = 0;
  virtual ISmartPtr<Viewer::IViewer> CreateViewer() = 0;
  // The 3D media helper held by the factory, not counted.
  virtual Media3D::I3D* GetMedia3D() = 0;

 protected:
  ~IAppFactory() = default;
};

class CAppFactory final : public IAppFactory {
 public:
  CAppFactory();
  ~CAppFactory();
  CAppFactory(const CAppFactory&) = delete;
  CAppFactory& operator=(const CAppFactory&) = delete;

  ISmartPtr<ISmartStream> CreateMemoryStream() override;
  ISmartPtr<OS::IFile> OpenFileForRead(const char16_t* path) override;
  ISmartPtr<OS::IFile> OpenFileForWrite(const char16_t* path) override;
  ISmartPtr<IComStream> CreateStreamOverComStream(Platform::IComObjectStream* stream) override;
  ISmartPtr<ICryptoCert> CreateCryptoCert() override;
  ISmartPtr<ICryptoKey> CreateCryptoKey() override;
  ISmartPtr<Graphics::IRegionEx> CreateRegion() override;
  Graphics::IColor* GetColorService() override { return &m_colorService; }
  Graphics::IMatrixEx* GetMatrixService() override { return &m_matrixService; }
  ISmartPtr<Graphics::IBitmapDataEx> LoadImage(IStream* stream) override;
  ISmartPtr<Graphics::IBitmapDataEx> ConvertImage(Platform::IImageSource* source) override;
  ISmartPtr<Graphics::IBitmapDataEx> CreateBitmap(uint32_t width, uint32_t height, uint32_t format,
                                                  const void* pixels) override;
  ISmartPtr<Graphics::IInkImageEx> CreateInkImage(ISequentialStream* stream) override;
  ISmartPtr<Graphics::ID2DContext> CreateDrawingContext(int32_t kind) override;
  ISmartPtr<ITextDocument> CreateTextDocument() override;
  ISmartPtr<XHTML::IRichTextDocumentEx> CreateRichTextDocument() override;
  ISmartPtr<IImageDocument> CreateImageDocument() override;
  ISmartPtr<PDF::IDocumentEx> CreatePDFDocument() override;
  ISmartPtr<XPS::IPackageEx> CreateXPSPackage() override;
  ISmartPtr<OOXML::IPackage> CreateOOXMLPackage() override;
  ISmartPtr<OCF::IPackage> CreateEPUBPackage() override;
  ISmartPtr<PALM::IPackage> CreatePalmPackage() override;
  ISmartPtr<FB::IPackage> CreateFictionBookPackage() override;
  ISmartPtr<ZIP::IPackage> CreateZipPackage() override;
  ISmartPtr<IFragmentDocument> CreateFragmentDocument() override;
  ISmartPtr<ICompositeDocument> CreateCompositeDocument() override;
  ISmartPtr<IAcquisitionDocument> CreateAcquisitionDocument() override;
  ISmartPtr<Layout::IDocument> CreateLayoutDocument() override;
  ISmartPtr<ZUGFeRD::IInvoiceDocument> CreateZUGFeRDDocument() override;
  ISmartPtr<EInvoice::IInvoiceDocument> CreateEInvoiceDocument() override;
  Media::IMedia* GetMedia() override;
  ISmartPtr<XHTML::ITextBoxEx> CreateTextBox() override;
  ISmartPtr<NAV::INavPackageEx> CreateNavigatorPackage() override;
  ISmartPtr<XMP::IDocument> CreateXMPDocument() override;
  ISmartPtr<Barcode::IBarcode> CreateBarcode(int32_t kind) override;
  ISmartPtr<ZUGFeRD::IInvoiceStream> CreateInvoiceStream() override;
  ISmartPtr<Viewer::IViewer> CreateViewer() override;
  Media3D::I3D* GetMedia3D() override;

  // Checks CreateBitmap's arguments and sizes its data: a zero width, height or format, no
  // pixels, a format from 0x211 to 0x218 (compared as signed) or a data size beyond 64 bits
  // raise ErrorInvalidParam.
  static BitmapDataLayout GetBitmapDataLayout(uint32_t width, uint32_t height, uint32_t format,
                                              const void* pixels);

 private:
  // The factory's own services; the media and 3D helpers below are made on first demand.
  Graphics::CColor m_colorService;
  Graphics::CMatrixImpl m_matrixService;
  // Made on first demand; its device list lives as long as the factory.
  std::unique_ptr<Media::IMedia> m_media;
  // Loads U3D scenes and makes their viewers.
  std::unique_ptr<Media3D::I3D> m_media3D;
};

}  // namespace TQ
