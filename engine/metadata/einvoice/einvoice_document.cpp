/*
 * Builds and checks PDF invoices that carry their data as an embedded XML file. Create and
 * CreateFromPDF both go through Start, which fills m_xml, m_pdf, m_version and m_profile; Save
 * then adds the drawn pages, embeds the XML, converts the PDF and writes metadata that names the
 * file. Open goes the other way: it derives version and profile from that metadata and follows
 * them to the XML. m_empty is 0 only after a successful Start, so the methods that change or save
 * refuse an opened document. Close must come before a new invoice is started on a used object.
 */
#include "engine/metadata/einvoice/einvoice_document.h"

#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/metadata/einvoice/invoice_data.h"
#include "engine/metadata/einvoice/invoice_page.h"
#include "engine/metadata/einvoice/invoice_pdf.h"
#include "engine/metadata/xmp/pdfa_schemes.h"
#include "engine/metadata/xmp/xmp_document.h"
#include "engine/metadata/xmp/xmp_structures.h"
#include "engine/pdf/document/combine/rc_doc_combiner.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/files/embedded_files.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"

namespace TQ::EInvoice {
namespace {

// One row per invoice format. Save writes these strings and CheckMetadata demands the same ones,
// so changing an entry also changes which existing files Open accepts.
struct VersionRow {
  const char16_t* fileName;
  int32_t schemeId;
  const char16_t* prefix;
  const char16_t* uri;
  const char16_t* version;
  const char16_t* schema;
};

const VersionRow& RowOf(int32_t version) {
  static const VersionRow kRows[3] = {
      {u"ZUGFeRD-invoice.xml", XMP::SchemeZugferd, u"zf", XMP::kZugferdNamespace, u"1.0",
       u"ZUGFeRD PDFA Extension Schema"},
      {u"zugferd-invoice.xml", XMP::SchemeZugferd2, u"zf", XMP::kZugferd2Namespace, u"2p0",
       u"ZUGFeRD PDFA Extension Schema"},
      {u"factur-x.xml", XMP::SchemeFacturX, u"fx", XMP::kFacturXNamespace, u"1.0",
       u"Factur-X PDFA Extension Schema"},
  };
  if (version == VersionZUGFeRD1) return kRows[0];
  if (version == VersionZUGFeRD2) return kRows[1];
  return kRows[2];
}

// BuildMetadata passes the number of entries as a literal 4, which has to change with this table.
constexpr ExtensionProperty kProperties[] = {
    {u"DocumentFileName", u"Name of the embedded XML invoice file"},
    {u"DocumentType", u"INVOICE"},
    {u"ConformanceLevel", u"The conformance level of the invoice data"},
    {u"Version", u"The actual version of the invoice data"},
};

// Null means that the format has no name for the profile: ZUGFeRD 1.0 has neither MINIMUM nor
// BASIC WL here. One profile can have two names, as ProfileEN16931 is COMFORT there and EN 16931
// in the other formats.
const char16_t* LevelText(int32_t version, int32_t profile) {
  if (version == VersionZUGFeRD1) {
    switch (profile) {
      case ProfileBasic:
        return u"BASIC";
      case ProfileEN16931:
        return u"COMFORT";
      case ProfileExtended:
        return u"EXTENDED";
      default:
        return nullptr;
    }
  }
  switch (profile) {
    case ProfileMinimum:
      return u"MINIMUM";
    case ProfileBasicWL:
      return u"BASIC WL";
    case ProfileBasic:
      return u"BASIC";
    case ProfileEN16931:
      return u"EN 16931";
    case ProfileExtended:
      return u"EXTENDED";
    default:
      return nullptr;
  }
}

// Inverts LevelText by trying each profile, so the names are kept in one place. A new profile must
// lie between ProfileMinimum and ProfileExtended to be found. A name from another format is not
// recognised: COMFORT gives ProfileUnknown for Factur-X.
int32_t ProfileOfLevel(int32_t version, const char16_t* level) {
  if (!level) return ProfileUnknown;
  for (int32_t profile = ProfileMinimum; profile <= ProfileExtended; ++profile) {
    const char16_t* text = LevelText(version, profile);
    if (text && WString(text) == level) return profile;
  }
  return ProfileUnknown;
}

bool Equals(const char16_t* value, const char16_t* expected) { return value && WString(value) == expected; }

// A null object and one that is no stream both give null, so callers need a single test.
IStream* AsStream(IRefObject* object) { return dynamic_cast<IStream*>(object); }

// The invoice scheme of a version as its common interface.
XMP::IZUGFeRDScheme* InvoiceScheme(XMP::CDocument* packet, int32_t version) {
  XMP::IScheme* scheme = packet->GetSchemeBorrowed(RowOf(version).schemeId);
  return dynamic_cast<XMP::IZUGFeRDScheme*>(scheme);
}

bool IsAssociated(PDF::CAssociatedFiles* files, PDF::CFileRef* file) {
  for (uint32_t i = 0; i < files->GetCount(); ++i) {
    ISmartPtr<PDF::CFileRef> at = files->GetAt(i);
    if (at && at->GetDictionary() == file->GetDictionary()) return true;
  }
  return false;
}

// An entry of that name is reused and the caller replaces its data, so saving twice, or starting
// from a PDF that already has the invoice file, does not embed it a second time.
ISmartPtr<PDF::CFileRef> FindOrAddFile(PDF::CDoc* doc, const char16_t* name) {
  PDF::CEmbeddedFiles* files = doc->GetEmbeddedFiles();
  if (!files) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<PDF::CFileRef> file = files->FindFile(name);
  if (!file) file = files->AddFile(name);
  return file;
}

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
  m_xml = nullptr;
  m_pdf = nullptr;
  m_pages = nullptr;
  m_empty = 1;
  m_version = VersionNone;
  m_profile = ProfileUnknown;
}

bool CInvoiceDocument::OnEvent(IDocEvent* event) { return DeliverEvent(event); }

bool CInvoiceDocument::FireEvent(int32_t code, int32_t value) {
  CDocPageEvent event(code, static_cast<IInvoiceDocument*>(this), value);
  return RaiseEvent(event);
}

bool CInvoiceDocument::FireTextEvent(int32_t code, int32_t value1, int32_t value2, const char16_t* text) {
  // Only the CJK font event carries the text and the two values; for other codes they are dropped.
  if (code != CDocCJKFontEvent::kKind) return FireCodeEvent(code);
  CDocCJKFontEvent event(static_cast<uint8_t>(value1), static_cast<uint8_t>(value2), text, nullptr);
  event.SetData(static_cast<IInvoiceDocument*>(this));
  return RaiseEvent(event);
}

ISmartPtr<IStr> CInvoiceDocument::GetInfo(const char16_t* key) {
  if (!m_pdf) ThrowEngineError(ErrorInvalidUse);
  return m_pdf->GetDocProperties()->GetInfoText(key);
}

void CInvoiceDocument::SetInfo(const char16_t* key, const char16_t* value) {
  if (!m_pdf || m_empty) ThrowEngineError(ErrorInvalidUse);
  m_pdf->GetDocProperties()->SetInfoText(key, value);
}

void CInvoiceDocument::Start(IRefObject* xml, uint32_t flags, IStream* pdf) {
  // ZUGFeRD 2 wins when both format bits are set, so 0x300 selects it; with neither bit the
  // invoice is ZUGFeRD 1.0.
  const int32_t version = (flags & OptionZUGFeRD2)  ? VersionZUGFeRD2
                          : (flags & OptionFacturX) ? VersionFacturX
                                                    : VersionZUGFeRD1;
  if (m_xml || m_pdf) ThrowEngineError(ErrorInvalidUse);
  IStream* source = AsStream(xml);
  if (!source) ThrowEngineError(ErrorInvalidParam);
  Close();
  m_pdf = PDF::CDoc::CreateNew();
  if (pdf) {
    pdf->Rewind();
    m_pdf->Open(pdf);
  }
  m_options = flags;
  m_version = version;
  // The document keeps its own copy, bounded by kMaxInvoiceXml, so Save embeds the same XML that
  // is parsed here, whatever the caller does with the stream in between.
  m_xml = CopyLimited(source, kMaxInvoiceXml);
  auto data = MakeRef<CInvoice>();
  if (CInvRoot::Read(data.Get(), m_xml.Get(), version) != ReadDone) ThrowEngineError(ErrorInvalidFormat);
  m_profile = data->GetProfile();
  // Cleared last: if opening the PDF or parsing the XML throws, AddPage, Save and AddAttachment
  // still refuse.
  m_empty = 0;
}

void CInvoiceDocument::Create(IRefObject* xml, uint32_t flags) {
  Start(xml, flags, nullptr);
  m_pages = MakeRef<Content::CRCDocProvider>(this);
}

ISmartPtr<IPage> CInvoiceDocument::AddPage(double width, double height) {
  if (m_empty || !m_pages) ThrowEngineError(ErrorInvalidUse);
  // The negated ranges also refuse NaN, for which each of these comparisons is false. 595 by 842
  // passes; a width of exactly 250 does not.
  if (!(width > 250 && width < 1900) || !(height > 250 && height < 1900)) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<Content::IRichContentEx> content = m_pages->NewPage(width, height, false);
  return MakeRef<CPage>(content.Get());
}

void CInvoiceDocument::CreateFromPDF(IRefObject* xml, IRefObject* pdf, uint32_t flags) {
  if (m_xml || m_pdf) ThrowEngineError(ErrorInvalidUse);
  IStream* pdfStream = AsStream(pdf);
  // The PDF is checked here because Start takes a null pdf as a request for a new, empty document
  // and would not report it.
  if (!AsStream(xml) || !pdfStream) ThrowEngineError(ErrorInvalidParam);
  Start(xml, flags, pdfStream);
}

// The order matters. Pages and invoice file are in the PDF before the conversion, so that it
// covers them. BuildMetadata reads the packet the PDF holds by then and adds the invoice fields,
// so it has to follow the conversion and RefreshDocInfo and precede the final write.
void CInvoiceDocument::Save(IRefObject* stream) {
  if (m_empty || !m_pdf || !m_xml) ThrowEngineError(ErrorInvalidUse);
  IStream* target = AsStream(stream);
  if (!target) ThrowEngineError(ErrorInvalidParam);
  // Null for an invoice made from an existing PDF, and on a later Save, when the pages are already
  // in the PDF.
  if (m_pages) WritePages();

  const VersionRow& row = RowOf(m_version);
  ISmartPtr<PDF::CFileRef> file = FindOrAddFile(m_pdf.Get(), row.fileName);
  m_xml->Rewind();
  file->SetData(m_xml.Get(), true);
  file->SetFileName(row.fileName);
  file->SetSubtype(u"text/xml");
  PDF::CAssociatedFiles* associated = m_pdf->GetDocProperties()->GetAssociatedFiles();
  if (!associated) ThrowEngineError(ErrorInvalidUse);
  // For these two profiles CheckEmbedding accepts both Data and Alternative; for the others Data
  // would pass only in Factur-X files.
  const bool data = m_profile == ProfileMinimum || m_profile == ProfileBasicWL;
  if (!IsAssociated(associated, file.Get()))
    associated->Associate(file.Get(), data ? u"Data" : u"Alternative");

  // The choice between the two values has to match the one in CheckEmbedding, which tests
  // conformance under the same option bit.
  m_pdf->ConvertToPDFAUnchecked((m_options & OptionPdfAB) ? 0x3B : 0x3A, 0, this);
  m_pdf->RefreshDocInfo();
  BuildMetadata();
  m_pdf->Save(target);
}

// With no pages it throws before the release guard exists, so the store survives and the caller
// can still draw and save again.
void CInvoiceDocument::WritePages() {
  // A document started with Create holds only the pages the caller drew.
  if (m_pages->GetPageCount() == 0) ThrowEngineError(ErrorInvalidUse);
  // The combine reaches the pages through this document; they go when it ends, written or not.
  struct Release {
    ISmartPtr<Content::CRCDocProvider>& pages;
    // Runs however the function is left from here on, so a combine that throws also empties
    // m_pages, and AddPage then refuses.
    ~Release() { pages = nullptr; }
  } release{m_pages};
  // PDF/A wants every font in the file.
  m_pdf->BeginCombine(static_cast<Content::ISimpleDocument*>(m_pages.Get()),
                      PDF::CombineEmbedUnresolvedFonts | PDF::CombineEmbedResolvedFonts);
  m_pdf->CombineAllPages(m_pdf->GetPages()->GetCount(), 0, nullptr);
  m_pdf->EndCombine();
  if (m_pdf->GetPages()->GetCount() == 0) ThrowEngineError(ErrorInvalidUse);
}

void CInvoiceDocument::BuildMetadata() {
  ISmartPtr<CMemoryStream> data = ReadMetadata(m_pdf.Get(), XMP::CDocument::kMaxPacketSize);
  if (!data) {
    LogCheck(u"EInv can not create metadata");
    ThrowEngineError(ErrorInvalidUse);
  }
  auto packet = MakeRef<XMP::CDocument>();
  if (packet->Load(data.Get(), XMP::ValidateNone) != XMP::LoadDone) {
    LogCheck(u"EInv can not build metadata");
    ThrowEngineError(ErrorInvalidUse);
  }
  const VersionRow& row = RowOf(m_version);
  // Declares the invoice namespace and its properties in the PDF/A extension schema. CheckMetadata
  // looks this entry up by URI and prefix, so a file without it would fail Open with
  // CheckBadScheme.
  if (!WriteExtensionDescription(packet.Get(), row.uri, row.prefix, row.schema, kProperties, 4, false)) {
    LogCheck(u"EInv can not create PDF/A ext scheme");
    ThrowEngineError(ErrorInvalidUse);
  }
  XMP::IZUGFeRDScheme* scheme = InvoiceScheme(packet.Get(), m_version);
  if (!scheme) ThrowEngineError(ErrorInvalidUse);
  scheme->SetDocumentType(u"INVOICE");
  scheme->SetDocumentFileName(row.fileName);
  scheme->SetVersion(row.version);
  if (const char16_t* level = LevelText(m_version, m_profile)) scheme->SetConformanceLevel(level);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  packet->Save(out.Get());
  out->Rewind();
  m_pdf->GetDom().GetDocProps()->SetMetadataStream(out.Get());
}

int32_t CInvoiceDocument::Open(IRefObject* stream, uint32_t options) {
  // m_empty is still 1 after an earlier Open, so opening again is allowed and replaces that
  // document; a started invoice must be closed first.
  if (!m_empty) ThrowEngineError(ErrorInvalidUse);
  IStream* source = AsStream(stream);
  if (!source) ThrowEngineError(ErrorInvalidParam);
  Close();
  m_pdf = PDF::CDoc::CreateNew();
  m_options = options;
  source->Rewind();
  try {
    m_pdf->Open(source);
  } catch (...) {
    Close();
    throw;
  }
  int32_t result = 0;
  try {
    result = CheckEmbedding();
  } catch (const IException& e) {
    // XML without a root element leaves the opened document as it is.
    if (e.GetCode() != ErrorInvalidFormat) Close();
    throw;
  }
  // A result other than CheckValid leaves nothing behind: version and profile are reset as well,
  // so the result and the log are all the caller gets.
  if (result != CheckValid) Close();
  return result;
}

// Stops at the first failed test. CheckMetadata must run before the file lookup, because it sets
// m_version and m_profile, which decide the file name and the relationships allowed. Without
// OptionCheckXml the XML is stored but not parsed.
int32_t CInvoiceDocument::CheckEmbedding() {
  if (IsEncrypted(m_pdf.Get())) {
    LogCheck(u"EInv PDF is encrypted");
    return CheckEncrypted;
  }
  const int32_t metadata = CheckMetadata();
  if (metadata != CheckValid) return metadata;
  const VersionRow& row = RowOf(m_version);
  PDF::CEmbeddedFiles* files = m_pdf->GetEmbeddedFiles();
  ISmartPtr<PDF::CFileRef> file = files ? files->FindFile(row.fileName) : nullptr;
  if (!file) {
    LogCheck(u"EInv XML is not embedded");
    return CheckNotEmbedded;
  }
  ISmartPtr<IStr> subtype = file->GetSubtype();
  if (!subtype || WString(subtype->GetText()) != u"text/xml") {
    LogCheck(u"EInv XML has invalid mime type");
    return CheckBadFile;
  }
  ISmartPtr<IStr> relationship = file->GetRelationship();
  // A missing relationship becomes an empty string, matches none of the accepted names and ends in
  // CheckBadFile.
  const WString rel = relationship ? WString(relationship->GetText()) : WString();
  // Factur-X also allows the source relationship.
  const bool accepted = rel == u"Alternative" ||
                        (rel == u"Data" && (m_version == VersionFacturX || m_profile == ProfileMinimum ||
                                            m_profile == ProfileBasicWL)) ||
                        (rel == u"Source" && m_version == VersionFacturX);
  if (!accepted) {
    LogCheck(u"EInv XML has invalid relationship");
    return CheckBadFile;
  }
  ISmartPtr<CMemoryStream> xml = ReadFileData(file.Get(), kMaxEmbeddedFile);
  // An empty stream stands in when there is no data, so m_xml is set for the parser and for
  // SaveInvoiceXML.
  m_xml = xml ? xml : CMemoryStream::Create();
  if (m_options & OptionCheckXml) {
    auto data = MakeRef<CInvoice>();
    const int32_t read = CInvRoot::Read(data.Get(), m_xml.Get(), m_version);
    if (read != ReadDone) return read;
    if (data->GetProfile() != m_profile) {
      LogCheck(u"EInv XML has other profile");
      return CheckOtherProfile;
    }
  }
  if (m_options & OptionCheckPdfA) {
    if (!ConvertConformant(m_pdf.Get(), (m_options & OptionPdfAB) ? 0x3B : 0x3A)) {
      LogCheck(u"EInv PDF/A is not conform");
      return CheckNotConformant;
    }
  }
  return CheckValid;
}

int32_t CInvoiceDocument::CheckMetadata() {
  auto packet = MakeRef<XMP::CDocument>();
  const int32_t loaded = LoadMetadata(m_pdf.Get(), packet.Get(), XMP::ValidatePdfA3);
  if (loaded == 0) {
    LogCheck(u"EInv has not metadata");
    return CheckNoMetadata;
  }
  if (loaded != XMP::LoadDone) {
    LogCheck(u"EInv has not valid metadata");
    return CheckNoMetadata;
  }
  // The packet can hand out a scheme object whose Exists is false, so both the pointer and the
  // flag are tested.
  auto exists = [&](int32_t id) {
    XMP::IScheme* scheme = packet->GetSchemeBorrowed(id);
    return scheme && scheme->Exists();
  };
  // If the packet holds several invoice schemes, the first match in this order decides: ZUGFeRD 2,
  // ZUGFeRD 1.0, Factur-X.
  if (exists(XMP::SchemeZugferd2)) {
    m_version = VersionZUGFeRD2;
  } else if (exists(XMP::SchemeZugferd)) {
    m_version = VersionZUGFeRD1;
  } else if (exists(XMP::SchemeFacturX)) {
    m_version = VersionFacturX;
  } else {
    m_version = VersionNone;
    LogCheck(u"EInv metadata has not invoice scheme");
    return CheckBadScheme;
  }
  auto* id = static_cast<XMP::CPDFAIdentScheme*>(packet->GetSchemeBorrowed(XMP::SchemePdfaId));
  // The exists tests come first so that id is not used when its scheme is absent. They also cover
  // the extension scheme that is dereferenced further down.
  if (!exists(XMP::SchemePdfaId) || !exists(XMP::SchemePdfaExtension) || id->GetPart() != 3) {
    LogCheck(u"EInv metadata has not valid PDF/A scheme");
    return CheckBadScheme;
  }
  const VersionRow& row = RowOf(m_version);
  XMP::IZUGFeRDScheme* scheme = InvoiceScheme(packet.Get(), m_version);
  m_profile = ProfileOfLevel(m_version, scheme->GetConformanceLevel());
  // All four fields must fit the format's row: a Factur-X file needs version 1.0, type INVOICE,
  // the name factur-x.xml and a level that LevelText can produce.
  if (m_profile == ProfileUnknown || !Equals(scheme->GetVersion(), row.version) ||
      !Equals(scheme->GetDocumentType(), u"INVOICE") ||
      !Equals(scheme->GetDocumentFileName(), row.fileName)) {
    m_profile = ProfileUnknown;
    LogCheck(u"EInv metadata scheme is invalid");
    return CheckBadScheme;
  }
  auto* extension = static_cast<XMP::CPDFAExtScheme*>(packet->GetSchemeBorrowed(XMP::SchemePdfaExtension));
  XMP::IPDFASchemaScheme* description = extension->FindSchema(row.uri);
  if (!description || !Equals(description->GetPrefix(), row.prefix)) {
    LogCheck(u"EInv PDF/A ext scheme is invalid");
    return CheckBadScheme;
  }
  return CheckValid;
}

void CInvoiceDocument::SaveInvoiceXML(IRefObject* stream) {
  if (!m_xml) ThrowEngineError(ErrorInvalidUse);
  IStream* target = AsStream(stream);
  if (!target) ThrowEngineError(ErrorInvalidParam);
  m_xml->Rewind();
  m_xml->CopyTo(target, m_xml->GetSize());
}

void CInvoiceDocument::ExtractAttachment(IRefObject* stream, const char16_t* fileName) {
  IStream* target = AsStream(stream);
  if (!target || !fileName || !*fileName) ThrowEngineError(ErrorInvalidParam);
  // Having no PDF, no embedded files or no file of that name all end in ErrorPathNotFound.
  if (!m_pdf) ThrowEngineError(ErrorPathNotFound);
  PDF::CEmbeddedFiles* files = m_pdf->GetEmbeddedFiles();
  ISmartPtr<PDF::CFileRef> file = files ? files->FindFile(fileName) : nullptr;
  if (!file) ThrowEngineError(ErrorPathNotFound);
  ISmartPtr<CMemoryStream> data = ReadFileData(file.Get(), kMaxEmbeddedFile);
  if (data) data->CopyTo(target, data->GetSize());
}

void CInvoiceDocument::AddAttachment(IRefObject* stream, const char16_t* fileName, const char16_t* mimeType) {
  IStream* source = AsStream(stream);
  if (!source || !fileName || !*fileName) ThrowEngineError(ErrorInvalidParam);
  if (!m_pdf || m_empty) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<PDF::CFileRef> file = FindOrAddFile(m_pdf.Get(), fileName);
  source->Rewind();
  file->SetData(source, true);
  file->SetFileName(fileName);
  if (mimeType && *mimeType) file->SetSubtype(mimeType);
  PDF::CAssociatedFiles* associated = m_pdf->GetDocProperties()->GetAssociatedFiles();
  // Unlike in Save, a missing list of associated files is tolerated: the file is then embedded but
  // not associated.
  if (associated && !IsAssociated(associated, file.Get())) associated->Associate(file.Get(), u"Unspecified");
}

// Gives a fresh object that is not filled from m_xml.
ISmartPtr<CInvoice> CInvoiceDocument::CreateInvoiceData() { return MakeRef<CInvoice>(); }

ISmartPtr<IInvoiceDocument> CreateInvoiceDocument() { return MakeRef<CInvoiceDocument>(); }

}  // namespace TQ::EInvoice
