/*
 * Opens, builds, edits and saves an XPS package on top of an OPC container, and hands out the
 * objects that read it. The container in m_opc holds the data; documents, core properties,
 * signatures, annotations and resources are caches over it, made on first request and dropped
 * before the container is replaced. Many calls go through OpenDocumentSequence, which finds the
 * sequence through the root relationships or creates it in an empty package, and settles the
 * format on the way. Saving flushes the pages into the container before the container is written.
 */
#include "engine/xps/package.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/foundation/streams/read_buffer_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/os/file.h"
#include "engine/os/file_system.h"
#include "engine/xps/annots.h"
#include "engine/xps/core_props.h"
#include "engine/xps/documents.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/page.h"
#include "engine/xps/part_names.h"
#include "engine/xps/signature.h"
#include "engine/xps/viewable_xps.h"

namespace TQ::XPS {

namespace {

constexpr char kSequenceName[] = "FixedDocSeq.fdseq";
constexpr char kSequenceContentType[] = "application/vnd.ms-package.xps-fixeddocumentsequence+xml";
// Both core properties types are looked up, this one first, but a part made by ResetCoreProps is
// related by the second one.
constexpr char16_t kCorePropsTypeRead[] =
    u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
constexpr char16_t kCorePropsTypeWritten[] =
    u"http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr char kCorePropsName[] = "props/core.xml";
constexpr char kCorePropsContentType[] = "application/vnd.openxmlformats-package.core-properties+xml";

OPC::XmlPart* AsXml(OPC::Part* part) {
  return part && part->IsXml() ? dynamic_cast<OPC::XmlPart*>(part) : nullptr;
}

// A relationships part counts only once it has a root element. IsEmpty, SetFormat and
// OpenDocumentSequence all tell a package with content from a new one by this test, and a null
// part is simply "no".
bool HasRoot(OPC::RelsPart* rels) { return rels && rels->GetDocument() && rels->GetDocument()->GetRoot(); }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

// The listener belongs to the container, not to this object, so Close and Load have to set it
// again on each container they install.
CPackage::CPackage() : m_opc(std::make_unique<OPC::Package>()) { m_opc->SetChangeListener(this); }

// The event goes out while the package is still whole. The caches refer to parts of the container,
// so they go before it.
CPackage::~CPackage() {
  if (m_observer) FireCodeEvent(EventPackageDestroyed);
  DropCaches();
  m_opc.reset();
}

Viewer::IViewableDocument* CPackage::CreateViewable() {
  CDocuments* documents = OpenDocumentSequence();
  ISmartPtr<CDocument> first = documents->GetAt(0);
  if (first->GetPageCount() == 0) ThrowEngineError(ErrorInvalidUse);
  // With one document the view is bound to it; with several, null stands for the whole sequence.
  // Detach passes the reference on to the caller.
  return MakeRef<CViewableXPS>(this, documents->GetCount() == 1 ? first.Get() : nullptr).Detach();
}

CSearchProvider* CPackage::CreateSearchProvider() { return CSearchProvider::CreateFor(this); }

CPrintProvider* CPackage::CreatePrintProvider() { return CPrintProvider::CreateFor(this, nullptr); }

void CPackage::DropCaches() {
  m_annots.reset();
  m_signatures.reset();
  m_coreProps.reset();
  m_documents.reset();
  // Measurers may still hold the registry: it lets go of this package's parts now.
  if (m_resources) m_resources->Detach();
  m_resources.Reset();
}

CPackageResources* CPackage::GetResources() {
  if (!m_resources) m_resources = MakeRef<CPackageResources>(this);
  return m_resources.Get();
}

CSignatures* CPackage::GetSignatures() {
  if (!m_signatures) m_signatures = std::make_unique<CSignatures>(this);
  return m_signatures.get();
}

CAnnots* CPackage::GetAnnots() {
  if (!m_annots) m_annots = std::make_unique<CAnnots>(this);
  return m_annots.get();
}

// Observers hear of the closing while the old content can still be read. m_format is left alone,
// so a sequence created afterwards is written in the same format.
void CPackage::Close() {
  FireCodeEvent(EventPackageClosing);
  DropCaches();
  m_opc = std::make_unique<OPC::Package>();
  m_opc->SetChangeListener(this);
  m_fileName.clear();
}

bool CPackage::IsModified() { return m_opc->IsPackageModified(); }

void CPackage::Load(IStream* stream) {
  // Holds the stream for the whole load, whatever the caller does with its own reference.
  ISmartPtr<IStream> hold(stream);
  auto loaded = std::make_unique<OPC::Package>();
  FireCodeEvent(EventBeforeLoad);
  // The stream is read into a separate container, so a load that raises leaves the present package
  // open and unchanged. Only then does Close drop the old content, which puts EventPackageClosing
  // between EventBeforeLoad and EventAfterLoad.
  loaded->Load(stream);
  Close();
  m_opc = std::move(loaded);
  m_opc->SetChangeListener(this);
  FireCodeEvent(EventAfterLoad);
}

void CPackage::OpenStream(ISequentialStream* stream) {
  auto* random = dynamic_cast<IStream*>(stream);
  if (!random) ThrowEngineError(ErrorInvalidUse);
  Load(random);
  m_fileName.clear();
}

void CPackage::OpenFile(const char16_t* path) {
  if (!path || !*path) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<OS::IFile> file = OS::CFileSystem::Instance().Open(path, OS::OpenExisting, OS::AccessRead);
  if (!file) ThrowEngineError(ErrorPathNotFound);
  // The archive reads many small pieces (a local header for every entry, the start of every
  // page): read in blocks, they cost a read of the file each block rather than each piece.
  Load(CReadBufferStream::Create(file.Get()).Get());
  // Load runs Close, which clears the name, so the path can only be stored after it. If the load
  // raises, the earlier name stays with the earlier content.
  m_fileName = path;
}

uint64_t CPackage::SaveStream(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  CDocuments* documents = OpenDocumentSequence();
  if (documents->GetCount() == 0) ThrowEngineError(ErrorInvalidUse);
  // Pages may hold changes that are not in their parts yet; without this step the container would
  // be written without them.
  documents->FlushPages();
  FireCodeEvent(EventBeforeSave);
  const uint64_t start = stream->GetPosition();
  m_opc->Save(stream);
  FireCodeEvent(EventAfterSave);
  m_fileName.clear();
  // The size is a difference of positions, so the stream need not start at 0: a save from position
  // 100 that ends at 5100 returns 5000.
  return stream->GetPosition() - start;
}

void CPackage::SaveFile(const char16_t* path) {
  if (!path || !*path) ThrowEngineError(ErrorInvalidParam);
  // The package is built in memory first, so an error while it is put together happens before any
  // file is created.
  ISmartPtr<CSmartStream> memory = CSmartStream::Create();
  SaveStream(memory.Get());
  const std::filesystem::path target(Utf16ToUtf8(std::u16string_view(path)));
  std::filesystem::path temporary = target;
  temporary += ".saving";
  const WString temporaryName = OPC::OpcWide(temporary.string().c_str());
  {
    // The inner block lets go of the file before the rename, since some systems refuse to move a
    // file that is still open. For "out.xps" the data goes to "out.xps.saving" in the same folder,
    // which keeps the rename within one volume.
    ISmartPtr<OS::IFile> file =
        OS::CFileSystem::Instance().Open(temporaryName.c_str(), OS::CreateOrTruncate, OS::AccessWrite);
    if (!file) ThrowEngineError(ErrorPathNotFound);
    memory->Rewind();
    memory->CopyTo(file.Get(), memory->GetSize());
  }
  std::error_code error;
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    ThrowEngineError(ErrorSystem);
  }
  // SaveStream has cleared the name, so it is set again here, once the file is in place.
  m_fileName = path;
}

// In a package without root relationships there is nothing to rewrite, and only m_format changes,
// for the sequence to be created in later. Otherwise the relationship types, the sequence and the
// discard control part are moved to the new names together.
void CPackage::SetFormat(int32_t format) {
  if (format == m_format) return;
  ISmartPtr<OPC::RelsPart> rels = GetRelsPart("", false);
  if (HasRoot(rels.Get())) {
    rels->ReplaceRelationshipType(GetOtherFormatName(NameFixedRepresentation, format),
                                  GetFormatName(NameFixedRepresentation, format));
    OpenDocumentSequence()->SetFormat(format);
    // The target is looked up under the old type, so this has to come before that type is replaced
    // below. A discard part that is missing or not XML is passed over, but its relationship is
    // still renamed.
    const WString discard = rels->GetTargetByType(GetOtherFormatName(NameDiscardControl, format));
    if (!discard.empty()) {
      ISmartPtr<OPC::Part> part = OpenRelatedPart("/", discard.c_str());
      if (OPC::XmlPart* xml = part && part->IsXml() ? ReadMarkup(part.Get()) : nullptr)
        if (XML::Node* root = xml->GetDocument()->GetRoot())
          root->SetAttribute(u"xmlns", GetFormatName(NameDiscardControl, format));
      rels->ReplaceRelationshipType(GetOtherFormatName(NameDiscardControl, format),
                                    GetFormatName(NameDiscardControl, format));
    }
  }
  m_format = format;
}

// Works from the sizes in the archive entry alone. A part without an entry passes, and a stored
// size of 0 skips the ratio, which would divide by zero. The division drops the remainder: 10
// stored bytes may claim 10009 (ratio 1000) but not 10010 (ratio 1001).
void CPackage::CheckMarkupLimits(const OPC::XmlPart* part) {
  const ZIP::ArchiveEntry* entry = part ? part->GetEntry() : nullptr;
  if (!entry) return;
  const uint64_t stored = entry->Data ? entry->Data->GetSize() : 0;
  if (entry->Size > kMaxXmlPartSize || (stored && entry->Size / stored > kMaxCompressionRatio))
    ThrowEngineError(ErrorInvalidFormat);
}

OPC::XmlPart* CPackage::ReadMarkup(OPC::Part* part) {
  if (!part) return nullptr;
  OPC::XmlPart* xml = AsXml(part);
  if (!xml) ThrowEngineError(ErrorInvalidFormat);
  // GetDocument parses the part, so the limits must be checked before it; a part that is already
  // parsed has nothing left to inflate.
  if (!xml->HasDocument()) CheckMarkupLimits(xml);
  XML::Document* document = xml->GetDocument(false, XML::XmlKeepDocType);
  // The parse is told to keep document type nodes so that this walk over the prolog can find one
  // and refuse the part.
  for (XML::Node* node = document->GetProlog() ? document->GetProlog()->GetFirstChild() : nullptr; node;
       node = node->GetNextSibling())
    if (node->GetType() == XML::XmlDocumentType) ThrowEngineError(ErrorInvalidFormat);
  return xml;
}

// Unlike OpenPart, a name that does not resolve gives null rather than an error, so callers can
// pass over a dangling relationship.
ISmartPtr<OPC::Part> CPackage::OpenRelatedPart(const char* sourceFolder, const char16_t* target) {
  if (!target || !*target) return nullptr;
  AString name;
  if (!TryResolvePartName(sourceFolder ? sourceFolder : "/", OPC::OpcNarrow(target).c_str(), name))
    return nullptr;
  return m_opc->OpenPart(name.c_str());
}

CDocuments* CPackage::OpenDocumentSequence() {
  if (m_documents) return m_documents.get();
  // A relationships part made here comes with its root already: ask before making it.
  const bool existing = HasRoot(GetRelsPart("", false).Get());
  ISmartPtr<OPC::RelsPart> rels = GetRelsPart("", true);
  if (!rels) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<OPC::XmlPart> part;
  int32_t format = m_format;
  if (existing) {
    // The formats are tried in turn, and a relationship whose part is missing does not end the
    // search. A part that is found but has no root does raise, as does a package with
    // relationships but no sequence.
    for (const int32_t candidate : {FormatXPS, FormatOpenXPS}) {
      const WString target = rels->GetTargetByType(GetFormatName(NameFixedRepresentation, candidate));
      if (target.empty()) continue;
      ISmartPtr<OPC::Part> found = OpenRelatedPart("/", target.c_str());
      if (!found) continue;
      OPC::XmlPart* xml = ReadMarkup(found.Get());
      if (!xml->GetDocument()->GetRoot()) ThrowEngineError(ErrorInvalidFormat);
      // Takes its own reference, because `found` is released at the end of this pass.
      part = ISmartPtr<OPC::XmlPart>(xml);
      format = candidate;
      break;
    }
    if (!part) ThrowEngineError(ErrorInvalidFormat);
  } else {
    // The last argument tells an extension from a part name: here the type applies to every
    // "fdseq" part, while ResetCoreProps registers its one part by name.
    m_opc->AddContentType("fdseq", kSequenceContentType, true);
    rels->AddRelationship(OPC::OpcWide(kSequenceName).c_str(),
                          GetFormatName(NameFixedRepresentation, m_format));
    part = m_opc->CreateXmlPart(kSequenceName);
  }
  // Format and cache are set only after the constructor has succeeded, so a sequence that fails to
  // read leaves both as they were.
  auto documents = std::make_unique<CDocuments>(this, part.Get(), format);
  m_format = format;
  m_documents = std::move(documents);
  return m_documents.get();
}

// Gives the target of the first type that has one, and reports that type so that ResetCoreProps
// can remove the matching relationship. `type` is written only when a target is found.
WString CPackage::CoreTargetOfRoot(const char16_t** type) {
  ISmartPtr<OPC::RelsPart> rels = GetRelsPart("", false);
  if (!HasRoot(rels.Get())) return WString();
  for (const char16_t* candidate : {kCorePropsTypeRead, kCorePropsTypeWritten}) {
    WString target = rels->GetTargetByType(candidate);
    if (target.empty()) continue;
    if (type) *type = candidate;
    return target;
  }
  return WString();
}

ICoreProperties* CPackage::GetCoreProps() {
  if (m_coreProps) return m_coreProps.get();
  const WString target = CoreTargetOfRoot(nullptr);
  if (target.empty()) return nullptr;
  ISmartPtr<OPC::Part> part = OpenRelatedPart("/", target.c_str());
  if (!part || !part->IsXml()) return nullptr;
  OPC::XmlPart* xml = ReadMarkup(part.Get());
  m_coreProps = std::make_unique<CCoreProps>(xml);
  return m_coreProps.get();
}

ICoreProperties* CPackage::ResetCoreProps(bool removeOnly) {
  // The sequence must exist before the properties are related to the root. Otherwise an empty
  // package would gain root relationships without a sequence, and the next OpenDocumentSequence
  // would raise ErrorInvalidFormat.
  OpenDocumentSequence();
  const char16_t* type = nullptr;
  const WString target = CoreTargetOfRoot(&type);
  if (!target.empty()) {
    ISmartPtr<OPC::RelsPart> rels = GetRelsPart("", false);
    rels->RemoveByType(type);
    AString name;
    if (TryResolvePartName("/", OPC::OpcNarrow(target.c_str()).c_str(), name) &&
        m_opc->HasPart(name.c_str())) {
      // The properties object works on this part, so it is released before the part is deleted.
      m_coreProps.reset();
      m_opc->DeletePart(name.c_str());
    }
  }
  m_coreProps.reset();
  if (removeOnly) return nullptr;
  m_opc->AddContentType(kCorePropsName, kCorePropsContentType, false);
  GetRelsPart("", true)->AddRelationship(OPC::OpcWide(kCorePropsName).c_str(), kCorePropsTypeWritten);
  ISmartPtr<OPC::XmlPart> part = m_opc->CreateXmlPart(kCorePropsName);
  m_coreProps = std::make_unique<CCoreProps>(part.Get());
  return m_coreProps.get();
}

bool CPackage::IsEmpty() {
  if (m_documents) return false;
  return !HasRoot(GetRelsPart("", false).Get());
}

uint32_t CPackage::GetPageCount() { return OpenDocumentSequence()->GetPageCount(); }

// Adds up the pages of the documents before this one: after a document of 3 pages, page 2 of the
// second is 5. A document outside the sequence and an index past its pages both raise
// ErrorInvalidParam.
uint32_t CPackage::GetGlobalPageIndex(CDocument* document, uint32_t index) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  CDocuments* documents = OpenDocumentSequence();
  uint32_t before = 0;
  for (uint32_t i = 0; i < documents->GetCount(); ++i) {
    ISmartPtr<CDocument> at = documents->GetAt(i);
    if (at.Get() == document) {
      if (index >= document->GetPageCount()) break;
      return before + index;
    }
    before += at->GetPageCount();
  }
  ThrowEngineError(ErrorInvalidParam);
}

// The inverse of GetGlobalPageIndex: with documents of 3 and 5 pages, 5 becomes 5 - 3 = 2 in the
// second. Empty documents are stepped over, and localIndex is written only on success.
CDocument* CPackage::FindPageDocument(uint32_t globalIndex, uint32_t& localIndex) {
  CDocuments* documents = OpenDocumentSequence();
  uint32_t rest = globalIndex;
  for (uint32_t i = 0; i < documents->GetCount(); ++i) {
    ISmartPtr<CDocument> at = documents->GetAt(i);
    if (rest < at->GetPageCount()) {
      localIndex = rest;
      return at.Get();
    }
    rest -= at->GetPageCount();
  }
  ThrowEngineError(ErrorOutOfRange);
}

ISmartPtr<OPC::Part> CPackage::OpenPart(const char* name) {
  AString normalized;
  if (!NormalizePartName(name, normalized)) ThrowEngineError(ErrorInvalidParam);
  return m_opc->OpenPart(normalized.c_str());
}

ISmartPtr<OPC::Part> CPackage::OpenPartW(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  return OpenPart(OPC::OpcNarrow(name).c_str());
}

void CPackage::SavePart(OPC::Part* part) {
  if (part) m_opc->SavePart(part, false);
}

// An empty name stands for the package itself, whose relationships lead to the sequence and the
// core properties. Without `create` the result may be null, which HasRoot accepts.
ISmartPtr<OPC::RelsPart> CPackage::GetRelsPart(const char* partName, bool create) {
  return m_opc->OpenRelsPartFor(partName ? partName : "", create);
}

AString CPackage::GetContentType(const char* partName) {
  if (!partName) return AString();
  // A lookup opens nothing: relationships parts have their content types too.
  AString normalized;
  return m_opc->GetContentType(NormalizePartName(partName, normalized) ? normalized.c_str() : partName);
}

CDocument* CPackage::ResolveLink(const char16_t* uri, WString& fragment, int32_t& pageIndex,
                                 const char16_t* baseFolder) {
  return FindLinkTarget(uri, fragment, pageIndex, baseFolder, true);
}

CDocument* CPackage::FindLinkTarget(const char16_t* uri, WString& fragment, int32_t& pageIndex,
                                    const char16_t* baseFolder, bool raise) {
  if (!uri) return nullptr;
  const std::u16string_view text(uri);
  const size_t hash = text.find(u'#');
  if (hash == std::u16string_view::npos) return nullptr;
  CDocuments* documents = OpenDocumentSequence();
  const std::u16string_view after = text.substr(hash + 1);
  if (!after.empty() && IsDigit(after[0])) {
    // A page number from 0 over the whole sequence; past the pages (or past any count) null.
    uint64_t number = 0;
    for (size_t i = 0; i < after.size() && IsDigit(after[i]); ++i) {
      number = number * 10 + static_cast<uint64_t>(after[i] - u'0');
      // Stopping here keeps the number from overflowing, however many digits follow. With 8 pages
      // "#12" stops at 12; "#8" gets through, as 8 is not above 8, and is caught by the check
      // after the loop.
      if (number > documents->GetPageCount()) return nullptr;
    }
    uint32_t local = 0;
    if (number >= documents->GetPageCount()) return nullptr;
    CDocument* document = FindPageDocument(static_cast<uint32_t>(number), local);
    pageIndex = static_cast<int32_t>(local);
    return document;
  }
  // The name is handed out even when null follows: "#Intro" names no document part, so the caller
  // gets the name alone.
  fragment.assign(after.begin(), after.end());
  const std::u16string_view before = text.substr(0, hash);
  // A colon marks a scheme, which never names a part of the package.
  if (before.empty() || before.find(u':') != std::u16string_view::npos) return nullptr;
  AString name;
  if (!TryResolvePartName(OPC::OpcNarrow(baseFolder ? baseFolder : u"/").c_str(),
                          Utf16ToUtf8<AString>(before).c_str(), name))
    return nullptr;
  CDocument* document = documents->FindDocument(name.c_str());
  if (!document) return nullptr;
  const int32_t page = document->FindLinkTarget(fragment.c_str());
  if (page < 0) {
    if (raise) ThrowEngineError(ErrorInvalidParam);
    return nullptr;
  }
  pageIndex = page;
  return document;
}

WString CPackage::MakeLinkUri(const char16_t* name, CDocument* document, const char16_t* basePart) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  const char* part = document->GetPartName();
  // Exactly one leading slash, whether the part name has one or not. Part
  // "Documents/1/FixedDoc.fdoc" with the name "Intro" gives "/Documents/1/FixedDoc.fdoc#Intro".
  WString text = u"/" + OPC::OpcWide(part && *part == '/' ? part + 1 : part);
  if (basePart && *basePart) {
    // Only the folder is made relative to the base part; the file name is put back unchanged.
    const size_t slash = text.rfind(u'/');
    const WString folder = text.substr(0, slash + 1);
    const WString file = text.substr(slash + 1);
    text = MakeRelativeName(basePart, folder.c_str()) + file;
  }
  text += u'#';
  if (name) text += name;
  return text;
}

bool CPackage::FireEvent(int32_t code, int32_t value) {
  // The event lives on the stack for this call only, so a listener must not keep its address.
  CDocPageEvent event(code, static_cast<IPackageEx*>(this), value);
  return RaiseEvent(event);
}

bool CPackage::FireCodeEvent(int32_t code) {
  CDocPlainEvent event(code, static_cast<IPackageEx*>(this));
  return RaiseEvent(event);
}

}  // namespace TQ::XPS
