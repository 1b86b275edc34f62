#pragma once
// The ZUGFeRD 1.0 invoice document: a PDF/A-3 file that carries the invoice XML as the embedded
// file "ZUGFeRD-invoice.xml" (relationship Alternative) and describes it in its XMP metadata,
// with the invoice held as a live element model that the caller edits. It turns existing PDFs
// into invoice PDFs, appends image pages, and opens invoice PDFs, checks them and loads their
// invoice.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/objects/dom/base_doc_events.h"

namespace TQ {
class IStream;
namespace Graphics {
class IBitmapDataEx;
}
namespace PDF {
class CDoc;
}

namespace ZUGFeRD {

class IInvoice;
class CInvoiceStream;

// Results of Open and OpenFile.
enum DocumentCheck : int32_t {
  DocumentValid = 10,
  DocumentEncrypted = 2,
  DocumentNoMetadata = 3,
  DocumentBadScheme = 4,
  DocumentNotConformant = 5,
  DocumentOtherProfile = 8,
};

class IInvoiceDocument : public IBaseDocument {
 public:
  virtual IInvoice* GetInvoice() = 0;
  virtual ISmartPtr<IStr> GetTitle() = 0;
  virtual void SetTitle(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetSubject() = 0;
  virtual void SetSubject(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetAuthor() = 0;
  virtual void SetAuthor(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetCreator() = 0;
  virtual void SetCreator(const char16_t* text) = 0;
  // Bit 0: convert to PDF/A-3b instead of PDF/A-3a.
  virtual uint32_t GetOptions() = 0;
  virtual void SetOptions(uint32_t options) = 0;
  virtual int32_t Open(IRefObject* stream, bool convert) = 0;
  virtual int32_t OpenFile(const char16_t* path, bool convert) = 0;
  virtual void ConvertStream(IRefObject* pdf) = 0;
  virtual void ConvertStreamWithInvoice(IRefObject* pdf, IRefObject* xml) = 0;
  virtual void ConvertDocument(IBaseDocument* document, IRefObject* xml) = 0;
  virtual void AddImagePage(Graphics::IBitmapDataEx* bitmap) = 0;
  virtual void Save(IRefObject* stream) = 0;
  virtual void SaveFile(const char16_t* path) = 0;
  virtual IRefObject* LastSlot() = 0;

 protected:
  ~IInvoiceDocument() = default;
};

class CInvoiceDocument final : public CRefCounter<CBaseEventDocument<IInvoiceDocument>>,
                               public IBaseDocEvents,
                               public PDF::IStatusPDFA {
 public:
  static constexpr int32_t kKind = DocumentKindZugferdInvoice;
  static constexpr uint64_t kMaxEmbeddedInvoice = uint64_t{64} << 20;

  CInvoiceDocument();

  int32_t GetType() const override { return kKind; }
  Viewer::IViewableDocument* CreateViewable() override;
  CSearchProvider* CreateSearchProvider() override;
  CPrintProvider* CreatePrintProvider() override;
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  void Close() override;

  IInvoice* GetInvoice() override;
  ISmartPtr<IStr> GetTitle() override { return GetInfo(u"Title"); }
  void SetTitle(const char16_t* text) override { SetInfo(u"Title", text); }
  ISmartPtr<IStr> GetSubject() override { return GetInfo(u"Subject"); }
  void SetSubject(const char16_t* text) override { SetInfo(u"Subject", text); }
  ISmartPtr<IStr> GetAuthor() override { return GetInfo(u"Author"); }
  void SetAuthor(const char16_t* text) override { SetInfo(u"Author", text); }
  ISmartPtr<IStr> GetCreator() override { return GetInfo(u"Creator"); }
  void SetCreator(const char16_t* text) override { SetInfo(u"Creator", text); }
  uint32_t GetOptions() override { return m_options; }
  void SetOptions(uint32_t options) override { m_options = options; }
  int32_t Open(IRefObject* stream, bool convert) override;
  int32_t OpenFile(const char16_t* path, bool convert) override;
  void ConvertStream(IRefObject* pdf) override;
  void ConvertStreamWithInvoice(IRefObject* pdf, IRefObject* xml) override;
  void ConvertDocument(IBaseDocument* document, IRefObject* xml) override;
  void AddImagePage(Graphics::IBitmapDataEx* bitmap) override;
  void Save(IRefObject* stream) override;
  void SaveFile(const char16_t* path) override;
  IRefObject* LastSlot() override { return nullptr; }

  bool OnEvent(IDocEvent* event) override;
  bool FireEvent(int32_t code, int32_t value) override;

  bool OnMessage(PDF::IMessagePDFA*) override { return true; }

  PDF::CDoc* GetPDF() const { return m_pdf.Get(); }
  bool IsPdfAReady() const { return m_pdfaReady != 0; }

 private:
  ~CInvoiceDocument() override;

  ISmartPtr<IStr> GetInfo(const char16_t* key);
  void SetInfo(const char16_t* key, const char16_t* value);
  int32_t Level() const { return (m_options & 1) ? 0x3B : 0x3A; }
  void ConvertHeld();
  void AttachFile();
  void NewInvoice();
  void LoadInvoice(IStream* xml);
  void EmbedInvoice();
  void BuildMetadata();
  void PrepareSave();
  int32_t Validate(bool convert);

  ISmartPtr<PDF::CDoc> m_pdf;
  ISmartPtr<CInvoiceStream> m_invoice;
  uint8_t m_pdfaReady = 0;
  uint32_t m_options = 0;
};

ISmartPtr<IInvoiceDocument> CreateInvoiceDocument();

}  // namespace ZUGFeRD
}  // namespace TQ
