/*
 * Builds the engine's objects for code outside their subsystems: most calls make a concrete class,
 * or ask the subsystem's own creator, and return it as a counted interface pointer. File, platform
 * stream, image decoding and drawing context requests are passed on to process-wide system
 * services. CreateMemoryStream and CreateBitmap share one memory limit for their streams, and
 * CreateBitmap checks and sizes its copy through GetBitmapDataLayout before it reads a pixel. The
 * media and 3D helpers are built on first request, stay owned by the factory and are handed out as
 * plain pointers, so those pointers must not outlive it.
 */
#include "engine/foundation/app/app_factory.h"

#include <algorithm>

#include "engine/documents/acquisition_document.h"
#include "engine/documents/composite_document.h"
#include "engine/documents/ebooks/epub_package.h"
#include "engine/documents/ebooks/fb2_package.h"
#include "engine/documents/ebooks/palm_package.h"
#include "engine/documents/fragment_document.h"
#include "engine/documents/image_document.h"
#include "engine/documents/packages/ooxml_package.h"
#include "engine/documents/packages/zip_package.h"
#include "engine/documents/rich_text_document.h"
#include "engine/documents/text_document.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/graphics/d2d/d2d_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/layout/layout_document.h"
#include "engine/media/av/media.h"
#include "engine/media/barcode/barcode.h"
#include "engine/media/ink/ink_image.h"
#include "engine/media/u3d/media_3d.h"
#include "engine/metadata/einvoice/einvoice_document.h"
#include "engine/metadata/einvoice/zugferd_document.h"
#include "engine/metadata/xmp/xmp_document.h"
#include "engine/metadata/zugferd/invoice_stream.h"
#include "engine/os/com_stream.h"
#include "engine/os/file.h"
#include "engine/os/file_system.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/files/navigator/nav_package.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
#include "engine/viewer/viewer.h"
#include "engine/xhtml/richtext/xhtml_text_box.h"
#include "engine/xps/package.h"
#include "platform/wic/wic_codec.h"

namespace TQ {

namespace {

// Streams handed out by the factory stay in memory up to the larger of 8 MB and 64 KB per unit
// of the cache budget: callers fill them with whole documents and images.
uint32_t FactoryStreamMemoryLimit() {
  // Widened to 64 bits before the multiplication, which could wrap in 32. A budget of 128 gives
  // exactly 0x800000, so smaller budgets leave the 8 MB floor in force, while 200 gives 13,107,200
  // bytes.
  const uint64_t budget = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 65536;
  // The floor is applied first and the cap last. A budget of 65536 gives 2^32, which the cast
  // alone would turn into 0; the cap makes it UINT32_MAX.
  return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(0x800000, budget), UINT32_MAX));
}

}  // namespace

// The constructor and destructor are defined here because the header only declares the media and
// 3D interfaces, and the unique_ptr members need the complete types to destroy them.
CAppFactory::CAppFactory() = default;
CAppFactory::~CAppFactory() = default;

ISmartPtr<ISmartStream> CAppFactory::CreateMemoryStream() {
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  // Set while the stream is still empty, so the limit already holds for the caller's first write.
  stream->SetOption(FactoryStreamMemoryLimit());
  return stream;
}

ISmartPtr<OS::IFile> CAppFactory::OpenFileForRead(const char16_t* path) {
  return OS::CFileSystem::Instance().Open(path, OS::OpenExisting, OS::AccessRead);
}

// The truncation happens on opening, so a file's earlier content is gone even if nothing is
// written afterwards.
ISmartPtr<OS::IFile> CAppFactory::OpenFileForWrite(const char16_t* path) {
  return OS::CFileSystem::Instance().Open(path, OS::CreateOrTruncate, OS::AccessWrite);
}

ISmartPtr<IComStream> CAppFactory::CreateStreamOverComStream(Platform::IComObjectStream* stream) {
  if (!stream) return nullptr;
  return OS::CSystemTools::Instance()->CreateComStream(stream);
}

ISmartPtr<ICryptoCert> CAppFactory::CreateCryptoCert() { return CCryptoCert::Create(); }
ISmartPtr<ICryptoKey> CAppFactory::CreateCryptoKey() { return CCryptoKey::Create(); }

ISmartPtr<Graphics::IRegionEx> CAppFactory::CreateRegion() { return MakeRef<Graphics::CRegion>(); }

ISmartPtr<Graphics::IBitmapDataEx> CAppFactory::LoadImage(IStream* stream) {
  if (!stream) return nullptr;
  return OS::CSystemTools::Instance()->GetWICLibrary()->DecodeStream(stream, nullptr);
}

ISmartPtr<Graphics::IBitmapDataEx> CAppFactory::ConvertImage(Platform::IImageSource* source) {
  if (!source) return nullptr;
  return OS::CSystemTools::Instance()->GetWICLibrary()->BitmapFromSource(source, nullptr);
}

// Static and free of side effects, so a caller can learn beforehand how many bytes CreateBitmap
// will read from its pixels.
BitmapDataLayout CAppFactory::GetBitmapDataLayout(uint32_t width, uint32_t height, uint32_t format,
                                                  const void* pixels) {
  // Formats with the top bit set turn negative here and fall outside the refused range, just as
  // they would in an unsigned comparison.
  const auto signedFormat = static_cast<int32_t>(format);
  // The pixels are tested for null only; their length is unknown here, so the caller must supply
  // at least dataSize bytes.
  if (width == 0 || height == 0 || format == 0 || !pixels || (signedFormat >= 0x211 && signedFormat <= 0x218))
    ThrowEngineError(ErrorInvalidParam);
  BitmapDataLayout layout;
  // The low byte of the format carries both numbers: 0x38 in it means 8 bits and 3 components.
  // Each component's bits are rounded up to whole bytes before multiplying, so a low byte of 0x41
  // at width 10 gives (10 + 7) / 8 = 2 bytes, times 4 = 8 per row, not the 5 that packed bits
  // would take.
  layout.bitsPerComponent = format & 0xF;
  layout.components = (format & 0xFF) >> 4;
  // At most 15 x (2^32 - 1) bits, then 15 components: well inside 64 bits. Only the height can
  // carry the product past them.
  layout.rowSize = (uint64_t{layout.bitsPerComponent} * width + 7) / 8 * layout.components;
  // The builtin stores the wrapped product and reports the overflow, so raising here keeps a
  // truncated size from reaching the copy loop.
  if (__builtin_mul_overflow(layout.rowSize, uint64_t{height}, &layout.dataSize))
    ThrowEngineError(ErrorInvalidParam);
  return layout;
}

ISmartPtr<Graphics::IBitmapDataEx> CAppFactory::CreateBitmap(uint32_t width, uint32_t height, uint32_t format,
                                                             const void* pixels) {
  // Comes first, so bad arguments raise before a stream is allocated.
  const BitmapDataLayout layout = GetBitmapDataLayout(width, height, format, pixels);
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  stream->SetOption(FactoryStreamMemoryLimit());
  // Written in pieces: a stream write takes at most 4 GB.
  const auto* bytes = static_cast<const uint8_t*>(pixels);
  for (uint64_t done = 0; done < layout.dataSize;) {
    // Pieces are at most 1 GB, which also keeps the cast to 32 bits exact: 2.5 GB is written as 1,
    // 1 and 0.5 GB.
    const auto piece = static_cast<uint32_t>(std::min<uint64_t>(layout.dataSize - done, 0x40000000));
    // A short write counts as lack of space; no bitmap has been made yet, so the caller never
    // receives one with missing rows.
    if (stream->Write(bytes + done, piece) != piece) ThrowEngineError(ErrorOutOfSpace);
    done += piece;
  }
  auto bitmap = MakeRef<Graphics::CStreamBitmap>(stream.Get(), width, height, format);
  // Decided by depth alone, whatever the number of components. The entry count is 2 to the power
  // of the depth: 2 for 1 bit, 16 for 4, 256 for 8.
  if (layout.bitsPerComponent <= 8) bitmap->SetPalette(0x118, 1u << layout.bitsPerComponent, nullptr);
  return bitmap;
}

ISmartPtr<Graphics::IInkImageEx> CAppFactory::CreateInkImage(ISequentialStream* stream) {
  return ISF::CreateInkImage(stream);
}

ISmartPtr<Graphics::ID2DContext> CAppFactory::CreateDrawingContext(int32_t kind) {
  switch (kind) {
    case 1:
      return OS::CSystemTools::Instance()->GetD2DLibrary()->CreateContext();
    case 2:
      // An accepted kind with an empty result, so callers must test the pointer even when nothing
      // was raised.
      return nullptr;
    default:
      // No return follows the switch, so this call must never come back.
      ThrowEngineError(ErrorInvalidParam);
  }
}

ISmartPtr<ITextDocument> CAppFactory::CreateTextDocument() { return MakeRef<CTextDocument>(); }
ISmartPtr<XHTML::IRichTextDocumentEx> CAppFactory::CreateRichTextDocument() {
  return MakeRef<XHTML::CRichTextDocument>();
}
ISmartPtr<IImageDocument> CAppFactory::CreateImageDocument() { return MakeRef<CImageDocument>(); }
ISmartPtr<PDF::IDocumentEx> CAppFactory::CreatePDFDocument() { return PDF::CDoc::CreateNew(); }
ISmartPtr<XPS::IPackageEx> CAppFactory::CreateXPSPackage() { return MakeRef<XPS::CPackage>(); }
ISmartPtr<OOXML::IPackage> CAppFactory::CreateOOXMLPackage() { return MakeRef<OOXML::CPackage>(); }
ISmartPtr<OCF::IPackage> CAppFactory::CreateEPUBPackage() { return MakeRef<OCF::COCFPackage>(); }
ISmartPtr<PALM::IPackage> CAppFactory::CreatePalmPackage() {
  // The temporary from Create keeps the package alive until the end of the statement and then
  // drops its reference, so the new pointer has to take one of its own from the raw pointer.
  return ISmartPtr<PALM::IPackage>(PALM::CPackage::Create().Get());
}
ISmartPtr<FB::IPackage> CAppFactory::CreateFictionBookPackage() { return MakeRef<FB::CFBPackage>(); }
ISmartPtr<ZIP::IPackage> CAppFactory::CreateZipPackage() { return MakeRef<ZIP::CPackage>(); }
ISmartPtr<IFragmentDocument> CAppFactory::CreateFragmentDocument() { return MakeRef<CFragmentDocument>(); }
ISmartPtr<ICompositeDocument> CAppFactory::CreateCompositeDocument() { return MakeRef<CCompositeDocument>(); }
ISmartPtr<IAcquisitionDocument> CAppFactory::CreateAcquisitionDocument() {
  return MakeRef<CAcquisitionDocument>();
}
ISmartPtr<Layout::IDocument> CAppFactory::CreateLayoutDocument() { return MakeRef<Layout::CLayoutDocument>(); }
ISmartPtr<ZUGFeRD::IInvoiceDocument> CAppFactory::CreateZUGFeRDDocument() {
  return ZUGFeRD::CreateInvoiceDocument();
}
ISmartPtr<EInvoice::IInvoiceDocument> CAppFactory::CreateEInvoiceDocument() {
  return EInvoice::CreateInvoiceDocument();
}
Media::IMedia* CAppFactory::GetMedia() {
  // If the constructor throws, the member stays empty and the next call tries again. Later calls
  // return the same object, which callers must not delete.
  if (!m_media) m_media = std::make_unique<Media::CMedia>();
  return m_media.get();
}
ISmartPtr<XHTML::ITextBoxEx> CAppFactory::CreateTextBox() { return XHTML::CXHTMLTextBox::Create(); }
ISmartPtr<NAV::INavPackageEx> CAppFactory::CreateNavigatorPackage() { return MakeRef<NAV::CPackageImpl>(); }
ISmartPtr<XMP::IDocument> CAppFactory::CreateXMPDocument() { return MakeRef<XMP::CDocument>(); }

ISmartPtr<Barcode::IBarcode> CAppFactory::CreateBarcode(int32_t kind) {
  // Refused before the object is made, so CBarcode is constructed here with 1, 2 or 3 only.
  if (kind < 1 || kind > 3) ThrowEngineError(ErrorInvalidParam);
  return MakeRef<Barcode::CBarcode>(kind);
}

ISmartPtr<ZUGFeRD::IInvoiceStream> CAppFactory::CreateInvoiceStream() { return ZUGFeRD::CreateInvoiceStream(); }
ISmartPtr<Viewer::IViewer> CAppFactory::CreateViewer() {
  // Adopt takes over the reference the new viewer starts with; adding another would leave the
  // viewer alive after its last user.
  return ISmartPtr<Viewer::IViewer>::Adopt(new Viewer::CViewer());
}
Media3D::I3D* CAppFactory::GetMedia3D() {
  // Same pattern as GetMedia: one helper per factory, kept until the factory is destroyed.
  if (!m_media3D) m_media3D = std::make_unique<Media3D::CMedia3D>();
  return m_media3D.get();
}

}  // namespace TQ
