#pragma once
// The e-invoice document: it makes PDF/A-3 invoice files that carry CII invoice XML (ZUGFeRD
// 1.0, ZUGFeRD 2, Factur-X) as an associated file described in the XMP metadata, and opens such
// files, checks them and hands out the embedded XML. A document started with Create holds a page
// store of rich content that the caller draws on (AddPage and the page objects); Save writes
// those pages into the PDF.

#include <cstdint>

#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/objects/dom/base_doc_events.h"

namespace TQ {
class IStream;
class CMemoryStream;
namespace PDF {
class CDoc;
}

namespace EInvoice {

class CInvoice;

// Option bits of Create, CreateFromPDF, Open and Save.
enum DocumentOption : uint32_t {
  OptionCheckXml = 0x01,
  OptionCheckPdfA = 0x02,
  OptionPdfAB = 0x10,
  OptionZUGFeRD2 = 0x100,
  OptionFacturX = 0x200,
};

// Results of Open.
enum CheckResult : int32_t {
  CheckValid = 100,
  CheckEncrypted = 2,
  CheckNotConformant = 3,
  CheckNoMetadata = 4,
  CheckBadScheme = 5,
  CheckNotEmbedded = 6,
  CheckBadFile = 7,
  CheckOtherProfile = 8,
};

class ITextStyle : public IRefObject {
 protected:
  ~ITextStyle() = default;
};
class ILineStyle : public IRefObject {
 protected:
  ~ILineStyle() = default;
};
class IRasterImage : public IRefObject {
 protected:
  ~IRasterImage() = default;
};

// A page to draw the human-readable invoice on.
class IPage : public IRefObject {
 public:
  virtual ISmartPtr<ITextStyle> CreateTextStyle(const ColorRecord& color, const char16_t* family,
                                                int32_t weight, double size, uint8_t italic) = 0;
  virtual ISmartPtr<ITextStyle> CreateBlackTextStyle(const char16_t* family, int32_t weight, uint8_t italic,
                                                     double size) = 0;
  virtual ISmartPtr<ILineStyle> CreateLineStyle(const ColorRecord& color, double width) = 0;
  virtual ISmartPtr<ILineStyle> CreateBlackLineStyle(double width) = 0;
  virtual ISmartPtr<IRasterImage> CreateRasterImage(IRefObject* stream) = 0;
  // Flags: bit 0 centres the text on x, bit 1 ends it at x (bit 1 wins).
  virtual void DrawText(const char16_t* text, ITextStyle* style, uint32_t align, double x, double y) = 0;
  virtual void DrawLine(ILineStyle* style, double x1, double y1, double x2, double y2) = 0;
  virtual void DrawImage(IRasterImage* image, double x, double y, double width, double height) = 0;
  virtual void DrawImageAt(IRasterImage* image, double x, double y) = 0;

 protected:
  ~IPage() = default;
};

class IInvoiceDocument : public IBaseDocument {
 public:
  virtual ISmartPtr<IStr> GetTitle() = 0;
  virtual void SetTitle(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetSubject() = 0;
  virtual void SetSubject(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetAuthor() = 0;
  virtual void SetAuthor(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetCreator() = 0;
  virtual void SetCreator(const char16_t* text) = 0;
  virtual int32_t GetVersion() = 0;
  virtual int32_t GetProfile() = 0;
  // A CheckResult, or a result of the invoice data reader with OptionCheckXml.
  virtual int32_t Open(IRefObject* stream, uint32_t options) = 0;
  virtual void Create(IRefObject* xml, uint32_t flags) = 0;
  // Width and height strictly between 250 and 1900.
  virtual ISmartPtr<IPage> AddPage(double width, double height) = 0;
  virtual void CreateFromPDF(IRefObject* xml, IRefObject* pdf, uint32_t flags) = 0;
  virtual void Save(IRefObject* stream) = 0;
  virtual void SaveInvoiceXML(IRefObject* stream) = 0;
  virtual void ExtractAttachment(IRefObject* stream, const char16_t* fileName) = 0;
  virtual void AddAttachment(IRefObject* stream, const char16_t* fileName, const char16_t* mimeType) = 0;
  virtual ISmartPtr<CInvoice> CreateInvoiceData() = 0;
  virtual IRefObject* LastSlot() = 0;

 protected:
  ~IInvoiceDocument() = default;
};

class CInvoiceDocument final : public CRefCounter<CBaseEventDocument<IInvoiceDocument>>,
                               public IBaseDocEvents,
                               public Content::IRCDocExtension,
                               public PDF::IStatusPDFA {
 public:
  static constexpr int32_t kKind = DocumentKindEInvoice;
  // The largest embedded invoice or attachment read back.
  static constexpr uint64_t kMaxEmbeddedFile = uint64_t{64} << 20;

  CInvoiceDocument();

  int32_t GetType() const override { return kKind; }
  Viewer::IViewableDocument* CreateViewable() override;
  CSearchProvider* CreateSearchProvider() override;
  CPrintProvider* CreatePrintProvider() override;
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  void Close() override;

  ISmartPtr<IStr> GetTitle() override { return GetInfo(u"Title"); }
  void SetTitle(const char16_t* text) override { SetInfo(u"Title", text); }
  ISmartPtr<IStr> GetSubject() override { return GetInfo(u"Subject"); }
  void SetSubject(const char16_t* text) override { SetInfo(u"Subject", text); }
  ISmartPtr<IStr> GetAuthor() override { return GetInfo(u"Author"); }
  void SetAuthor(const char16_t* text) override { SetInfo(u"Author", text); }
  ISmartPtr<IStr> GetCreator() override { return GetInfo(u"Creator"); }
  void SetCreator(const char16_t* text) override { SetInfo(u"Creator", text); }
  int32_t GetVersion() override { return m_version; }
  int32_t GetProfile() override { return m_profile; }
  int32_t Open(IRefObject* stream, uint32_t options) override;
  // Starts an invoice whose pages the caller draws (AddPage).
  void Create(IRefObject* xml, uint32_t flags) override;
  // ErrorInvalidUse unless Create started the document and Save has not yet written its pages.
  ISmartPtr<IPage> AddPage(double width, double height) override;
  void CreateFromPDF(IRefObject* xml, IRefObject* pdf, uint32_t flags) override;
  void Save(IRefObject* stream) override;
  void SaveInvoiceXML(IRefObject* stream) override;
  void ExtractAttachment(IRefObject* stream, const char16_t* fileName) override;
  void AddAttachment(IRefObject* stream, const char16_t* fileName, const char16_t* mimeType) override;
  ISmartPtr<CInvoice> CreateInvoiceData() override;
  IRefObject* LastSlot() override { return nullptr; }

  // Events of the document, delivered to the observer and then to the default handling.
  bool OnEvent(IDocEvent* event) override;
  bool FireEvent(int32_t code, int32_t value) override;
  bool FireTextEvent(int32_t code, int32_t value1, int32_t value2, const char16_t* text) override;

  // The page store of the drawn pages, which the PDF document's combine reaches through this.
  IBaseDocument* GetDocument() override { return static_cast<IInvoiceDocument*>(this); }
  Content::CRCDocProvider* GetPageProvider() override { return m_pages.Get(); }

  // PDF/A messages of the conversions are taken as they come.
  bool OnMessage(PDF::IMessagePDFA*) override { return true; }

  PDF::CDoc* GetPDF() const { return m_pdf.Get(); }

 private:
  ~CInvoiceDocument() override;

  void Start(IRefObject* xml, uint32_t flags, IStream* pdf);
  ISmartPtr<IStr> GetInfo(const char16_t* key);
  void SetInfo(const char16_t* key, const char16_t* value);
  // Combines the drawn pages into the PDF document and lets the page store go.
  void WritePages();
  void BuildMetadata();
  int32_t CheckEmbedding();
  int32_t CheckMetadata();

  // The drawn pages, from Create until Save writes them into the PDF document.
  ISmartPtr<Content::CRCDocProvider> m_pages;
  ISmartPtr<PDF::CDoc> m_pdf;
  ISmartPtr<CMemoryStream> m_xml;
  uint8_t m_empty = 1;
  uint32_t m_options = 0;
  int32_t m_version = 0;
  int32_t m_profile = 0;
};

ISmartPtr<IInvoiceDocument> CreateInvoiceDocument();

}  // namespace EInvoice
}  // namespace TQ
