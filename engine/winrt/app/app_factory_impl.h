#pragma once
// TQ.UWP.AppFactory: where applications obtain new objects. Each creator calls the engine
// factory and wraps the new engine object in a new runtime object that takes it over.

#include <cstdint>

#include "platform/rt/hstring.h"
#include "platform/rt/rt_array.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/graphics/color.h"
#include "tq/uwp/graphics/matrix.h"

namespace TQ {
class IAppFactory;
class IAppSettings;
}  // namespace TQ

namespace TQ::UWP::PDF {
class Document;
}
namespace TQ::UWP::XPS {
class Package;
}
namespace TQ::UWP::Layout {
class Document;
}
namespace TQ::UWP::ZUGFeRD {
class InvoiceDocument;
class InvoiceStream;
}  // namespace TQ::UWP::ZUGFeRD
namespace TQ::UWP::ZIP {
class Package;
}
namespace TQ::UWP::OOXML {
class Package;
}
namespace TQ::UWP::XHTML {
class RichTextDocument;
class TextBox;
}  // namespace TQ::UWP::XHTML

namespace TQ::UWP::Impl {

class CAppFactory {
 public:
  CAppFactory(IAppFactory* factory, IAppSettings* settings) noexcept
      : m_factory(factory), m_settings(settings) {}

  Platform::CRuntimePtr<SequentialStream> CreateStream();
  // The whole platform stream, read on the thread pool while the caller waits; rewound. A null
  // stream gives an empty one.
  Platform::CRuntimePtr<SequentialStream> CopyStream(Platform::IRandomAccessStream* stream);
  // The same, always waited for on a worker's completion, and left positioned after the data.
  Platform::CRuntimePtr<SequentialStream> CopyStreamInBackground(Platform::IRandomAccessStream* stream);
  Platform::CRuntimePtr<SequentialStream> CreateStreamFromBytes(Platform::PassArray<uint8_t> data);
  // The body of a GET of the URL (with the request text as its query); Basic credentials only
  // over https unless the settings allow http, the body capped by the settings' limit.
  Platform::CRuntimePtr<SequentialStream> CreateStreamFromUrl(const Platform::HString& url,
                                                              const Platform::HString& requestText,
                                                              const Platform::HString& userName,
                                                              const Platform::HString& password);
  // Creators whose engine member raises today: they forward and the error passes on.
  Platform::CRuntimePtr<Graphics::InkImage> LoadInkImage(SequentialStream* stream);
  Platform::CRuntimePtr<Media::Media> CreateMedia();
  // Kinds 1 to 3; the barcode classes come with the devices.
  Platform::CRuntimePtr<Barcode::Barcode> CreateBarcode(int32_t kind);

  // Streams over a platform stream and over a file, for the library's own hosts.
  Platform::CRuntimePtr<SequentialStream> CreateStreamFromPlatformStream(
      Platform::IRandomAccessStream* stream);
  Platform::CRuntimePtr<SequentialStream> CreateStreamFromPath(const Platform::HString& path, bool write);

  static Platform::CRuntimePtr<AppFactory> MakeForSweep();

  // Graphics values and the documents of pages.
  Platform::CRuntimePtr<Graphics::Region> CreateRegion();
  // The same tool on every call, for as long as the factory lives.
  Platform::CRuntimePtr<Graphics::Color> GetColorTool();
  Platform::CRuntimePtr<Graphics::Matrix> GetMatrixTool();
  // The image file in the stream decoded; null when it is none that can be read. A null or busy
  // stream raises ErrorInvalidParam.
  Platform::CRuntimePtr<Graphics::BitmapData> LoadBitmap(SequentialStream* stream);
  // A 72-dpi bitmap over a copy of the rows (packed by the pixel format); fewer bytes than the
  // rows need raise ErrorInvalidParam.
  Platform::CRuntimePtr<Graphics::BitmapData> CreateBitmap(uint32_t width, uint32_t height,
                                                           int32_t pixelFormat,
                                                           Platform::PassArray<uint8_t> data);
  // Empty objects, filled by their Create and Load members.
  Platform::CRuntimePtr<CryptoCert> CreateCryptoCert();
  Platform::CRuntimePtr<CryptoKey> CreateCryptoKey();
  // New packages, no book or navigator in them yet.
  Platform::CRuntimePtr<OCF::Package> CreateOCFPackage();
  Platform::CRuntimePtr<PALM::Package> CreatePALMPackage();
  Platform::CRuntimePtr<FB::Package> CreateFBPackage();
  Platform::CRuntimePtr<NAV::NavPackage> CreateNavPackage();
  Platform::CRuntimePtr<TextDocument> CreateTextDocument();
  Platform::CRuntimePtr<ImageDocument> CreateImageDocument();
  Platform::CRuntimePtr<FragmentDocument> CreateFragmentDocument();
  // A document of scanned pages, empty.
  Platform::CRuntimePtr<AcquisitionDocument> CreateAcquisitionDocument();
  Platform::CRuntimePtr<CompositeDocument> CreateCompositeDocument();
  // A new empty layout document: no source, no pages.
  Platform::CRuntimePtr<::TQ::UWP::Layout::Document> CreateLayoutDocument();
  // New packages, empty until opened from a stream.
  Platform::CRuntimePtr<::TQ::UWP::ZIP::Package> CreateZIPPackage();
  Platform::CRuntimePtr<::TQ::UWP::OOXML::Package> CreateOOXMLPackage();
  // A new empty PDF document: no catalog until something is loaded into it.
  Platform::CRuntimePtr<::TQ::UWP::PDF::Document> CreatePDFDocument();
  // A new invoice PDF with neither PDF nor invoice yet, and a new invoice XML holding nothing.
  Platform::CRuntimePtr<::TQ::UWP::ZUGFeRD::InvoiceDocument> CreateInvoiceDocument();
  Platform::CRuntimePtr<::TQ::UWP::ZUGFeRD::InvoiceStream> CreateInvoiceStream();
  // A new XMP document without a packet.
  Platform::CRuntimePtr<::TQ::UWP::XMP::Document> CreateXMPDocument();
  // A new empty rich-text document (default import settings, no loader of the app's yet) and a
  // new empty text box.
  Platform::CRuntimePtr<::TQ::UWP::XHTML::RichTextDocument> CreateRichTextDocument();
  Platform::CRuntimePtr<::TQ::UWP::XHTML::TextBox> CreateTextBox();
  // A new empty XPS package: no document sequence until one is opened or added.
  Platform::CRuntimePtr<::TQ::UWP::XPS::Package> CreateXPSPackage();

 private:
  IAppFactory* m_factory;
  IAppSettings* m_settings;
  Platform::CRuntimePtr<Graphics::Color> m_colorTool;
  Platform::CRuntimePtr<Graphics::Matrix> m_matrixTool;
};

}  // namespace TQ::UWP::Impl
