#include "engine/metadata/einvoice/zugferd_document.h"

#include <map>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/metadata/einvoice/invoice_data.h"
#include "engine/metadata/einvoice/invoice_pdf.h"
#include "engine/metadata/xmp/pdfa_schemes.h"
#include "engine/metadata/xmp/rdf_values.h"
#include "engine/metadata/xmp/xmp_document.h"
#include "engine/metadata/xmp/xmp_structures.h"
#include "engine/metadata/zugferd/invoice_stream.h"
#include "engine/os/file_system.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/files/embedded_files.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"

namespace TQ::ZUGFeRD {
namespace {

constexpr char16_t kFileName[] = u"ZUGFeRD-invoice.xml";
constexpr char16_t kSchemaName[] = u"ZUGFeRD PDFA Extension Schema";

constexpr EInvoice::ExtensionProperty kProperties[] = {
    {u"DocumentFileName", u"name of the embedded XML invoice file"},
    {u"DocumentType", u"INVOICE"},
    {u"ConformanceLevel", u"The conformance level of the ZUGFeRD data"},
    {u"Version", u"The actual version of the ZUGFeRD data"},
};

const char16_t* LevelText(int32_t profile) {
  switch (profile) {
    case 1:
      return u"BASIC";
    case 2:
      return u"COMFORT";
    case 3:
      return u"EXTENDED";
    default:
      return nullptr;
  }
}

bool Equals(const char16_t* value, const char16_t* expected) { return value && WString(value) == expected; }

IStream* AsStream(IRefObject* object) { return dynamic_cast<IStream*>(object); }

}  // namespace

CInvoiceDocument::CInvoiceDocument() = default;
CInvoiceDocument::~CInvoiceDocument() = default;

Viewer::IViewableDocument* CInvoiceDocument::CreateViewable() {
  return m_pdf ? m_pdf->CreateViewable() : nullptr;
}
CSearchProvider* CInvoiceDocument::CreateSearchProvider() {
  return m_pdf ? m_pdf->CreateSearchProvider() : nullptr;
}
CPrintProvider* CInvoiceDocument::CreatePrintProvider() { ThrowEngineError(ErrorNotImplemented); }

void CInvoiceDocument::Close() {
  m_invoice = nullptr;
  m_pdf = nullptr;
  m_pdfaReady = 0;
}

IInvoice* CInvoiceDocument::GetInvoice() { return m_invoice ? m_invoice->GetInvoice() : nullptr; }

bool CInvoiceDocument::OnEvent(IDocEvent* event) { return DeliverEvent(event); }

bool CInvoiceDocument::FireEvent(int32_t code, int32_t value) {
  CDocPageEvent event(code, static_cast<IInvoiceDocument*>(this), value);
  return RaiseEvent(event);
}

ISmartPtr<IStr> CInvoiceDocument::GetInfo(const char16_t* key) {
  if (!m_pdf) ThrowEngineError(ErrorInvalidUse);
  return m_pdf->GetDocProperties()->GetInfoText(key);
}

void CInvoiceDocument::SetInfo(const char16_t* key, const char16_t* value) {
  if (!m_pdf) ThrowEngineError(ErrorInvalidUse);
  m_pdf->GetDocProperties()->SetInfoText(key, value);
}

void CInvoiceDocument::ConvertHeld() {
  m_pdf->ConvertToPDFAUnchecked(Level(), 0, this);
  m_pdf->RefreshDocInfo();
  m_pdfaReady = 1;
}

void CInvoiceDocument::AttachFile() {
  PDF::CEmbeddedFiles* files = m_pdf->GetEmbeddedFiles();
  if (!files) ThrowEngineError(ErrorInvalidUse);
  // A PDF that carries an invoice already is refused.
  ISmartPtr<PDF::CFileRef> file = files->AddFile(kFileName);
  PDF::CAssociatedFiles* associated = m_pdf->GetDocProperties()->GetAssociatedFiles();
  if (!associated) ThrowEngineError(ErrorInvalidUse);
  associated->Associate(file.Get(), u"Alternative");
}

void CInvoiceDocument::NewInvoice() {
  m_invoice = MakeRef<CInvoiceStream>();
  m_invoice->CreateNew();
  AttachFile();
}

void CInvoiceDocument::LoadInvoice(IStream* xml) {
  auto invoice = MakeRef<CInvoiceStream>();
  xml->Rewind();
  invoice->Load(xml);
  m_invoice = invoice;
}

void CInvoiceDocument::ConvertStream(IRefObject* pdf) {
  m_invoice = nullptr;
  m_pdf = PDF::CDoc::CreateNew();
  m_pdfaReady = 0;
  IStream* source = AsStream(pdf);
  if (!source) ThrowEngineError(ErrorInvalidParam);
  source->Rewind();
  m_pdf->Open(source);
  ConvertHeld();
  NewInvoice();
}

void CInvoiceDocument::ConvertStreamWithInvoice(IRefObject* pdf, IRefObject* xml) {
  IStream* invoice = AsStream(xml);
  m_invoice = nullptr;
  m_pdf = PDF::CDoc::CreateNew();
  m_pdfaReady = 0;
  IStream* source = AsStream(pdf);
  if (!source || !invoice) ThrowEngineError(ErrorInvalidParam);
  source->Rewind();
  m_pdf->Open(source);
  ConvertHeld();
  AttachFile();
  LoadInvoice(invoice);
}

void CInvoiceDocument::ConvertDocument(IBaseDocument* document, IRefObject* xml) {
  m_invoice = nullptr;
  m_pdfaReady = 0;
  auto* pdf = dynamic_cast<PDF::CDoc*>(document);
  if (!pdf) ThrowEngineError(ErrorInvalidParam);
  IStream* invoice = nullptr;
  if (xml) {
    invoice = AsStream(xml);
    if (!invoice) ThrowEngineError(ErrorInvalidParam);
  }
  m_pdf = ISmartPtr<PDF::CDoc>(pdf);
  ConvertHeld();
  if (invoice) {
    AttachFile();
    LoadInvoice(invoice);
  } else {
    NewInvoice();
  }
}

void CInvoiceDocument::AddImagePage(Graphics::IBitmapDataEx* bitmap) {
  if (!bitmap) ThrowEngineError(ErrorInvalidParam);
  if (!m_pdf) {
    m_invoice = nullptr;
    m_pdf = PDF::CDoc::CreateNew();
    m_pdfaReady = 0;
    NewInvoice();
  }
  m_pdfaReady = 0;
  ISmartPtr<PDF::IPageEx> page = m_pdf->GetPages()->AddNewPage();
  ISmartPtr<IRefObject> image = m_pdf->GetDom().GetDocProps()->CreateImage(bitmap, 4, 50);
  // The new page is empty: it takes the image's size, a point a pixel.
  if (image && page) page->PlaceXObject(image.Get(), tq_matrix(), false);
}

void CInvoiceDocument::EmbedInvoice() {
  PDF::CEmbeddedFiles* files = m_pdf->GetEmbeddedFiles();
  ISmartPtr<PDF::CFileRef> file = files ? files->FindFile(kFileName) : nullptr;
  // Removed through a shared PDF document in the meantime: it is made again.
  if (!file) {
    AttachFile();
    file = m_pdf->GetEmbeddedFiles()->FindFile(kFileName);
    if (!file) ThrowEngineError(ErrorInvalidUse);
  }
  ISmartPtr<CMemoryStream> xml = CMemoryStream::Create();
  m_invoice->Save(xml.Get());
  xml->Rewind();
  file->SetData(xml.Get(), true);
  file->SetFileName(kFileName);
  file->SetSubtype(u"text/xml");
}

void CInvoiceDocument::BuildMetadata() {
  auto packet = MakeRef<XMP::CDocument>();
  const int32_t loaded = EInvoice::LoadMetadata(m_pdf.Get(), packet.Get(), XMP::ValidateNone);
  if (loaded != XMP::LoadDone) {
    if (loaded != 0) EInvoice::LogCheck(u"Can't use existing XMP");
    packet->CreateNew();
  }
  auto* extension = static_cast<XMP::CPDFAExtScheme*>(packet->GetSchemeBorrowed(XMP::SchemePdfaExtension));
  bool described = false;
  if (extension->Exists()) {
    if (XMP::IRdfContainer* bag = extension->GetSchemas(false)) {
      for (int32_t i = 0; i < bag->GetCount() && !described; ++i) {
        XMP::IRdfProperty* item = bag->GetItem(i);
        auto* entry = item ? static_cast<XMP::IPDFASchemaScheme*>(item->GetStructure()) : nullptr;
        described = entry && Equals(entry->GetNamespaceURI(), XMP::kZugferdNamespace);
      }
    }
  }
  if (!described && !EInvoice::WriteExtensionDescription(packet.Get(), XMP::kZugferdNamespace, u"zf",
                                                         kSchemaName, kProperties, 4, true))
    ThrowEngineError(ErrorInvalidUse);
  auto* scheme = static_cast<XMP::CZUGFeRDScheme*>(packet->GetSchemeBorrowed(XMP::SchemeZugferd));
  scheme->SetDocumentType(u"INVOICE");
  scheme->SetDocumentFileName(kFileName);
  scheme->SetVersion(u"1.0");
  if (const char16_t* level = LevelText(m_invoice->GetProfile())) scheme->SetConformanceLevel(level);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  packet->Save(out.Get());
  out->Rewind();
  m_pdf->GetDom().GetDocProps()->SetMetadataStream(out.Get());
}

void CInvoiceDocument::PrepareSave() {
  if (!m_invoice) ThrowEngineError(ErrorInvalidUse);
  EmbedInvoice();
  if (!m_pdfaReady) ConvertHeld();
  BuildMetadata();
}

void CInvoiceDocument::Save(IRefObject* stream) {
  IStream* target = AsStream(stream);
  if (!target || !m_pdf) ThrowEngineError(ErrorInvalidUse);
  PrepareSave();
  m_pdf->Save(target);
}

void CInvoiceDocument::SaveFile(const char16_t* path) {
  if (!m_pdf) ThrowEngineError(ErrorInvalidUse);
  PrepareSave();
  m_pdf->SaveFile(path);
}

int32_t CInvoiceDocument::Open(IRefObject* stream, bool convert) {
  IStream* source = AsStream(stream);
  if (!source) ThrowEngineError(ErrorInvalidParam);
  m_invoice = nullptr;
  m_pdf = PDF::CDoc::CreateNew();
  m_pdfaReady = 0;
  source->Rewind();
  try {
    m_pdf->Open(source);
  } catch (...) {
    Close();
    throw;
  }
  const int32_t result = Validate(convert);
  if (result != DocumentValid) m_pdf = nullptr;
  return result;
}

int32_t CInvoiceDocument::OpenFile(const char16_t* path, bool convert) {
  ISmartPtr<IStream> file(OS::CFileSystem::Instance().Open(path, OS::OpenExisting, OS::AccessRead));
  ISmartPtr<CMemoryStream> copy = CMemoryStream::Create();
  file->Rewind();
  file->CopyTo(copy.Get(), file->GetSize());
  copy->Rewind();
  return Open(copy.Get(), convert);
}

int32_t CInvoiceDocument::Validate(bool convert) {
  if (EInvoice::IsEncrypted(m_pdf.Get())) {
    EInvoice::LogCheck(u"Encrypted ZF");
    return DocumentEncrypted;
  }
  auto packet = MakeRef<XMP::CDocument>();
  if (EInvoice::LoadMetadata(m_pdf.Get(), packet.Get(), XMP::ValidatePdfA3) != XMP::LoadDone) {
    EInvoice::LogCheck(u"No XMP found");
    return DocumentNoMetadata;
  }
  m_pdfaReady = 0;
  auto* scheme = static_cast<XMP::CZUGFeRDScheme*>(packet->GetSchemeBorrowed(XMP::SchemeZugferd));
  int32_t profile = 0;
  if (scheme->Exists() && Equals(scheme->GetDocumentType(), u"INVOICE") &&
      Equals(scheme->GetDocumentFileName(), kFileName) && Equals(scheme->GetVersion(), u"1.0")) {
    const char16_t* level = scheme->GetConformanceLevel();
    for (int32_t p = 1; p <= 3; ++p)
      if (Equals(level, LevelText(p))) profile = p;
  }
  if (profile == 0) {
    EInvoice::LogCheck(u"No ZF schema found");
  } else {
    auto* id = static_cast<XMP::CPDFAIdentScheme*>(packet->GetSchemeBorrowed(XMP::SchemePdfaId));
    m_pdfaReady = id->Exists() && id->GetPart() == 3 ? 1 : 0;
  }
  if (!m_pdfaReady) {
    EInvoice::LogCheck(u"No PDF/A schema found");
    return DocumentBadScheme;
  }
  auto* extension = static_cast<XMP::CPDFAExtScheme*>(packet->GetSchemeBorrowed(XMP::SchemePdfaExtension));
  XMP::IPDFASchemaScheme* entry = nullptr;
  if (extension->Exists()) {
    if (XMP::IRdfContainer* bag = extension->GetSchemas(false)) {
      for (int32_t i = 0; i < bag->GetCount() && !entry; ++i) {
        XMP::IRdfProperty* item = bag->GetItem(i);
        auto* candidate = item ? static_cast<XMP::IPDFASchemaScheme*>(item->GetStructure()) : nullptr;
        if (candidate && Equals(candidate->GetNamespaceURI(), XMP::kZugferdNamespace)) entry = candidate;
      }
    }
  }
  if (!entry) {
    m_pdfaReady = 0;
    EInvoice::LogCheck(u"No ZF extension found");
    return DocumentBadScheme;
  }
  XMP::IRdfContainer* properties = entry->GetPropertyArray(false);
  if (!properties || !Equals(entry->GetPrefix(), u"zf") || !Equals(entry->GetSchema(), kSchemaName)) {
    m_pdfaReady = 0;
    return DocumentBadScheme;
  }
  std::map<WString, int> counts;
  for (int32_t i = 0; i < properties->GetCount(); ++i) {
    XMP::IRdfProperty* item = properties->GetItem(i);
    auto* property = item ? static_cast<XMP::IPDFAPropScheme*>(item->GetStructure()) : nullptr;
    const char16_t* name = property ? property->GetName() : nullptr;
    if (name && *name) ++counts[WString(name)];
  }
  bool exact = counts.size() == 4;
  for (const auto& row : kProperties) exact = exact && counts[WString(row.name)] == 1;
  if (!exact) {
    m_pdfaReady = 0;
    EInvoice::LogCheck(u"Invalid ZF extension");
    return DocumentBadScheme;
  }
  if (convert) {
    if (EInvoice::ConvertConformant(m_pdf.Get(), Level())) {
      EInvoice::LogCheck(u"Valid PDF/A");
    } else {
      m_pdfaReady = 0;
      EInvoice::LogCheck(u"Invalid PDF/A");
      return DocumentNotConformant;
    }
  }
  PDF::CEmbeddedFiles* files = m_pdf->GetEmbeddedFiles();
  ISmartPtr<PDF::CFileRef> file = files ? files->FindFile(kFileName) : nullptr;
  if (!file) ThrowEngineError(ErrorInvalidFormat);
  ISmartPtr<IStr> subtype = file->GetSubtype();
  ISmartPtr<IStr> relationship = file->GetRelationship();
  if (!subtype || WString(subtype->GetText()) != u"text/xml" || !relationship ||
      WString(relationship->GetText()) != u"Alternative")
    ThrowEngineError(ErrorInvalidFormat);
  ISmartPtr<CMemoryStream> xml = EInvoice::ReadFileData(file.Get(), kMaxEmbeddedInvoice);
  if (!xml) ThrowEngineError(ErrorInvalidFormat);
  LoadInvoice(xml.Get());
  if (m_invoice->GetProfile() == profile) return DocumentValid;
  m_invoice = nullptr;
  EInvoice::LogCheck(u"Different profiles");
  return DocumentOtherProfile;
}

ISmartPtr<IInvoiceDocument> CreateInvoiceDocument() { return MakeRef<CInvoiceDocument>(); }

}  // namespace TQ::ZUGFeRD
