/*
 * Makes the public objects an application starts from. Most methods ask the engine factory for an
 * engine object and pass it straight to the wrapper function of its class, while the stream
 * methods first fill, open or adapt a source and then present it as a SequentialStream. Copies
 * from platform streams load asynchronously and are waited for through Await, so these members
 * return only when the data is there or the load has failed. The colour and matrix tools are the
 * exception to making anew: they are built once and kept.
 */
#include "engine/winrt/app/app_factory_impl.h"

#include <chrono>
#include <exception>
#include <thread>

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
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/ink/ink_image.h"
#include "engine/graphics/regions/region.h"
#include "engine/layout/layout_document.h"
#include "engine/media/barcode/barcode.h"
#include "engine/metadata/xmp/xmp_document.h"
#include "engine/os/com_stream.h"
#include "engine/os/file.h"
#include "engine/os/http_client.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/files/navigator/nav_package.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
#include "engine/winrt/acquisition/acquisition_document_impl.h"
#include "engine/winrt/documents/document_kinds_impl.h"
#include "engine/winrt/documents/text_document_impl.h"
#include "engine/winrt/ebook/ebook_packages_impl.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/graphics/color_tool_impl.h"
#include "engine/winrt/graphics/ink_image_impl.h"
#include "engine/winrt/graphics/matrix_tool_impl.h"
#include "engine/winrt/graphics/region_impl.h"
#include "engine/winrt/identities/signing_identities_impl.h"
#include "engine/winrt/layout/layout_impl.h"
#include "engine/winrt/media/barcode_impl.h"
#include "engine/winrt/media/media_impl.h"
#include "engine/winrt/nav/navigator_impl.h"
#include "engine/winrt/ooxml/ooxml_impl.h"
#include "engine/winrt/pdf/document_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/xhtml/rich_text_document_impl.h"
#include "engine/winrt/xhtml/rich_text_impl.h"
#include "engine/winrt/xmp/xmp_impl.h"
#include "engine/winrt/xps/package_impl.h"
#include "engine/winrt/zip/zip_impl.h"
#include "engine/winrt/zugferd/invoice_impl.h"
#include "engine/xhtml/richtext/xhtml_text_box.h"
#include "engine/xps/package.h"
#include "platform/async_operation.h"
#include "platform/rt/com_stream_over_random_access.h"

namespace TQ::UWP::Impl {

using namespace Platform;

namespace {

// Turns an empty string into null, so the HTTP client gets null and not a pointer to an empty text
// when no user name or password was given.
const char16_t* Raw(const HString& text) { return text.IsEmpty() ? nullptr : text.Data(); }

// Waits for a copy without a time-out of its own (the copy ends, however it ends), and hands
// its failure to the caller. A user-interface thread may not wait for pool work, yet the factory's
// copies are synchronous members an application calls there: the wait then happens on a thread
// of its own while the caller blocks until it ends. The copy reads platform streams on the pool
// and never needs the caller's dispatcher, so the caller's blocking cannot hold it up.
void Await(const CRuntimePtr<CAsyncAction>& action) {
  // The recursion is one level deep: the new thread has no dispatcher of its own, so its call goes
  // straight to the wait loop below.
  if (IsDispatcherThread()) {
    std::exception_ptr failure;
    std::thread waiter([&] {
      try {
        Await(action);
      } catch (...) {
        // An exception that left the thread function would end the process through std::terminate,
        // so it is stored here and thrown again on the calling thread.
        failure = std::current_exception();
      }
    });
    // The lambda refers to locals of this call, so the thread has to end before the method returns
    // or throws; the join also makes the write to failure visible to the test that follows.
    waiter.join();
    if (failure) std::rethrow_exception(failure);
    return;
  }
  // The hour is only the length of one wait, not a limit: if it passes with the action still
  // Started, the loop waits again. A copy of 90 minutes takes two rounds.
  while (action->Wait(std::chrono::hours(1)) == AsyncStatus::Started) {
  }
  switch (action->GetStatus()) {
    case AsyncStatus::Completed:
      return;
    case AsyncStatus::Canceled:
      ThrowRuntimeError(kCanceled);
    default:
      // Every status other than Completed and Canceled ends here, so a failed copy can't be taken
      // for a finished one.
      ThrowRuntimeError(action->GetErrorCode());
  }
}

// The order matters: the null test comes first because the other two call into the stream. The
// caller chooses the error code.
void NeedUsable(SequentialStream* stream, EngineErrorCode code) {
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(code);
}

}  // namespace

CRuntimePtr<SequentialStream> CAppFactory::CreateStream() {
  // Null from the engine is handed on as null instead of raising, so the methods that build on
  // CreateStream test its result before they write or load.
  ISmartPtr<ISmartStream> stream = m_factory->CreateMemoryStream();
  if (!stream) return nullptr;
  return SequentialStream::Create(ISmartPtr<IStream>(stream.Get()));
}

CRuntimePtr<SequentialStream> CAppFactory::CopyStream(IRandomAccessStream* stream) {
  CRuntimePtr<SequentialStream> result = CreateStream();
  if (!result) return nullptr;
  // Await throws when the load fails or is cancelled, so a partly filled stream is dropped here
  // and never reaches the caller.
  Await(result->LoadFromStreamAsync(stream));
  // The one step that CopyStreamInBackground leaves out; that method returns the stream as the
  // load left it.
  result->Reset();
  return result;
}

CRuntimePtr<SequentialStream> CAppFactory::CopyStreamInBackground(IRandomAccessStream* stream) {
  CRuntimePtr<SequentialStream> result = CreateStream();
  if (!result) return nullptr;
  // This blocks the caller as CopyStream does: the load runs asynchronously, but the method
  // returns only after it has ended.
  Await(result->LoadFromStreamAsync(stream));
  return result;
}

CRuntimePtr<SequentialStream> CAppFactory::CreateStreamFromBytes(PassArray<uint8_t> data) {
  CRuntimePtr<SequentialStream> stream = CreateStream();
  // No Reset follows, so the caller gets the stream as Write left it; a reader that needs the
  // start has to go back first, as LoadBitmap does.
  if (stream) stream->Write(data);
  return stream;
}

CRuntimePtr<SequentialStream> CAppFactory::CreateStreamFromUrl(const HString& url, const HString& requestText,
                                                               const HString& userName,
                                                               const HString& password) {
  // Both the address and the request text are required; a URL that needs no query still raises
  // ErrorInvalidParam when the text is empty.
  if (url.IsEmpty() || requestText.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  // The request text travels as the query of the GET.
  std::u16string address(url.View());
  if (requestText.Length() > 0) {
    // The text joins a query that is already there: "page" with "q=1" gives "page?q=1", and
    // "page?a=b" gives "page?a=b&q=1". It is appended as it stands, so any escaping has to be done
    // by the caller.
    address += address.find(u'?') == std::u16string::npos ? u'?' : u'&';
    address += requestText.View();
  }
  OS::IHttpClient* client = OS::CSystemTools::Instance()->GetHttpClient();
  // The same code as for a failed download below, so the caller can't tell a missing client from
  // an unreachable address.
  if (!client) ThrowEngineError(ErrorPathNotFound);
  tq_array<uint8_t> body;
  // The body limit, the basic authentication switch and the stall time are read from the settings
  // on each call, so a change applies from the next download. The whole body is held in memory
  // before the stream is made.
  if (!client->DownloadBounded(body, address.c_str(), Raw(userName), Raw(password),
                               m_settings->GetUrlBodyLimit(), m_settings->GetBasicAuthOverHttp(),
                               m_settings->GetUrlStallSeconds()))
    ThrowEngineError(ErrorPathNotFound);
  CRuntimePtr<SequentialStream> stream = CreateStream();
  if (stream) stream->Write(PassArray<uint8_t>(body.Data(), body.Count()));
  return stream;
}

CRuntimePtr<Graphics::InkImage> CAppFactory::LoadInkImage(SequentialStream* stream) {
  NeedUsable(stream, ErrorInvalidParam);
  return Graphics::WrapInkImage(m_factory->CreateInkImage(stream->GetEngineStream()));
}

CRuntimePtr<Media::Media> CAppFactory::CreateMedia() { return Media::Impl::WrapMedia(m_factory->GetMedia()); }

CRuntimePtr<Barcode::Barcode> CAppFactory::CreateBarcode(int32_t kind) {
  // Kinds 1, 2 and 3 pass; 0, 4 and negative values raise before the engine is asked.
  if (kind < 1 || kind > 3) ThrowEngineError(ErrorInvalidParam);
  return Barcode::WrapBarcode(m_factory->CreateBarcode(kind));
}

// Copies nothing, unlike CopyStream: the result works over the caller's stream through two
// adapters, first a COM stream and then an engine stream.
CRuntimePtr<SequentialStream> CAppFactory::CreateStreamFromPlatformStream(IRandomAccessStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  IComObjectStream* raw = nullptr;
  ThrowIfFailed(CreateComStreamOverRandomAccessStream(stream, &raw));
  ISmartPtr<IComStream> engine = m_factory->CreateStreamOverComStream(raw);
  // The raw pointer carries a reference this method owns. It is given back before the null test,
  // so the path that throws releases it too.
  raw->Release();
  if (!engine) ThrowEngineError(ErrorOutOfMemory);
  return SequentialStream::Create(ISmartPtr<IStream>(engine.Get()));
}

CRuntimePtr<SequentialStream> CAppFactory::CreateStreamFromPath(const HString& path, bool write) {
  if (path.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<OS::IFile> file =
      write ? m_factory->OpenFileForWrite(path.Data()) : m_factory->OpenFileForRead(path.Data());
  // Any failure to open is reported as ErrorPathNotFound, for reading as for writing.
  if (!file) ThrowEngineError(ErrorPathNotFound);
  return SequentialStream::Create(ISmartPtr<IStream>(file.Get()));
}

CRuntimePtr<AppFactory> CAppFactory::MakeForSweep() {
  // Takes the engine factory and the settings from the one application object, so the sample
  // factory works with the same settings as the rest of the process.
  CApp* app = CApp::Instance();
  return AppFactory::FromImpl(std::make_unique<CAppFactory>(app->GetFactory(), app->GetSettings()));
}

CRuntimePtr<Graphics::Region> CAppFactory::CreateRegion() {
  return Graphics::WrapRegion(ISmartPtr<TQ::Graphics::IRegion>(m_factory->CreateRegion().Get()));
}

CRuntimePtr<Graphics::Color> CAppFactory::GetColorTool() {
  // Made on the first call and kept in the member; later calls return the same object, so callers
  // of one factory share it.
  if (!m_colorTool)
    m_colorTool =
        Graphics::Color::FromImpl(std::make_unique<Graphics::Impl::CColor>(m_factory->GetColorService()));
  return m_colorTool;
}

CRuntimePtr<Graphics::Matrix> CAppFactory::GetMatrixTool() {
  // Kept after the first call in the same way as the colour tool.
  if (!m_matrixTool)
    m_matrixTool =
        Graphics::Matrix::FromImpl(std::make_unique<Graphics::Impl::CMatrix>(m_factory->GetMatrixService()));
  return m_matrixTool;
}

CRuntimePtr<Graphics::BitmapData> CAppFactory::LoadBitmap(SequentialStream* stream) {
  if (!stream || !stream->IsUsable()) ThrowEngineError(ErrorInvalidParam);
  // Decoding has to begin at the first byte, and a stream that was just written, such as one from
  // CreateStreamFromBytes, may stand at its end.
  stream->GetEngineStream()->Rewind();
  return Graphics::WrapBitmap(m_factory->LoadImage(stream->GetEngineStream()));
}

CRuntimePtr<Graphics::BitmapData> CAppFactory::CreateBitmap(uint32_t width, uint32_t height,
                                                            int32_t pixelFormat, PassArray<uint8_t> data) {
  const auto format = static_cast<uint32_t>(pixelFormat);
  // The engine's layout check first (sizes, formats it cannot make), then the caller's bytes.
  const BitmapDataLayout layout = TQ::CAppFactory::GetBitmapDataLayout(width, height, format, data.data());
  // With a layout of 1200 bytes an array of 1199 raises, while a longer one is accepted and its
  // surplus isn't reported.
  if (data.size() < layout.dataSize) ThrowEngineError(ErrorInvalidParam);
  // CreateBitmap gets a pointer without a length, so the size test above is what keeps it from
  // reading past the caller's array. It has to stay ahead of this call.
  return Graphics::WrapBitmap(m_factory->CreateBitmap(width, height, format, data.data()));
}

CRuntimePtr<CryptoCert> CAppFactory::CreateCryptoCert() {
  return WrapCryptoCert(m_factory->CreateCryptoCert());
}

CRuntimePtr<CryptoKey> CAppFactory::CreateCryptoKey() { return WrapCryptoKey(m_factory->CreateCryptoKey()); }

CRuntimePtr<OCF::Package> CAppFactory::CreateOCFPackage() {
  // The public OCF package stands over the engine's EPUB package; the two layers use different
  // names for it.
  return WrapOCFPackage(m_factory->CreateEPUBPackage());
}
CRuntimePtr<PALM::Package> CAppFactory::CreatePALMPackage() {
  return WrapPalmPackage(m_factory->CreatePalmPackage());
}
CRuntimePtr<FB::Package> CAppFactory::CreateFBPackage() {
  return WrapFBPackage(m_factory->CreateFictionBookPackage());
}
CRuntimePtr<NAV::NavPackage> CAppFactory::CreateNavPackage() {
  return NAV::Impl::WrapNavPackage(m_factory->CreateNavigatorPackage());
}

CRuntimePtr<TextDocument> CAppFactory::CreateTextDocument() {
  return WrapTextDocument(m_factory->CreateTextDocument());
}

CRuntimePtr<::TQ::UWP::XPS::Package> CAppFactory::CreateXPSPackage() {
  ISmartPtr<::TQ::XPS::IPackageEx> made = m_factory->CreateXPSPackage();
  // The engine factory returns an interface, but the wrapper needs the concrete package class.
  // Null or another implementation makes the cast null and raises ErrorInvalidUse, and made keeps
  // the object alive until the wrapper has its own pointer.
  auto* package = dynamic_cast<::TQ::XPS::CPackage*>(made.Get());
  if (!package) ThrowEngineError(ErrorInvalidUse);
  return ::TQ::UWP::XPS::WrapPackage(ISmartPtr<::TQ::XPS::CPackage>(package));
}

CRuntimePtr<ImageDocument> CAppFactory::CreateImageDocument() {
  return WrapImageDocument(m_factory->CreateImageDocument());
}

CRuntimePtr<AcquisitionDocument> CAppFactory::CreateAcquisitionDocument() {
  // Null from the engine comes back as null here, where CreateXPSPackage raises instead.
  return WrapAcquisitionDocument(m_factory->CreateAcquisitionDocument());
}

CRuntimePtr<FragmentDocument> CAppFactory::CreateFragmentDocument() {
  return WrapFragmentDocument(m_factory->CreateFragmentDocument());
}

CRuntimePtr<CompositeDocument> CAppFactory::CreateCompositeDocument() {
  return WrapCompositeDocument(m_factory->CreateCompositeDocument());
}

CRuntimePtr<::TQ::UWP::ZUGFeRD::InvoiceDocument> CAppFactory::CreateInvoiceDocument() {
  return ZUGFeRD::Impl::WrapInvoiceDocument(m_factory->CreateZUGFeRDDocument());
}

CRuntimePtr<::TQ::UWP::ZUGFeRD::InvoiceStream> CAppFactory::CreateInvoiceStream() {
  return ZUGFeRD::Impl::WrapInvoiceStream(m_factory->CreateInvoiceStream());
}

CRuntimePtr<::TQ::UWP::ZIP::Package> CAppFactory::CreateZIPPackage() {
  // ZIP, OOXML and XPS each have a function named WrapPackage, so the namespace in front decides
  // which public class is made.
  return ZIP::Impl::WrapPackage(m_factory->CreateZipPackage());
}

CRuntimePtr<::TQ::UWP::OOXML::Package> CAppFactory::CreateOOXMLPackage() {
  return OOXML::Impl::WrapPackage(m_factory->CreateOOXMLPackage());
}

CRuntimePtr<::TQ::UWP::Layout::Document> CAppFactory::CreateLayoutDocument() {
  return Layout::WrapLayoutDocument(m_factory->CreateLayoutDocument());
}

CRuntimePtr<::TQ::UWP::PDF::Document> CAppFactory::CreatePDFDocument() {
  return ::TQ::UWP::PDF::MakeDocument(m_factory->CreatePDFDocument());
}

CRuntimePtr<::TQ::UWP::XMP::Document> CAppFactory::CreateXMPDocument() {
  return ::TQ::UWP::XMP::Impl::WrapDocument(m_factory->CreateXMPDocument());
}

CRuntimePtr<::TQ::UWP::XHTML::RichTextDocument> CAppFactory::CreateRichTextDocument() {
  // The engine document goes straight to the wrapper and no member keeps it, so each call asks the
  // engine for a new one, unlike GetColorTool and GetMatrixTool.
  return ::TQ::UWP::XHTML::WrapRichTextDocument(m_factory->CreateRichTextDocument());
}

CRuntimePtr<::TQ::UWP::XHTML::TextBox> CAppFactory::CreateTextBox() {
  return ::TQ::UWP::XHTML::WrapTextBox(m_factory->CreateTextBox());
}

}  // namespace TQ::UWP::Impl
