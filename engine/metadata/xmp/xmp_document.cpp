/*
 * Reads, writes and creates an XMP packet as an XML tree, and gives out scheme objects that work
 * directly on its rdf:RDF element. Load passes on the bytes of a stream and LoadString converts
 * its text to UTF-8; both meet in LoadBytes, which fetches the schema set for the level, lets
 * Parse build and check the tree, and drops the packet unless the outcome is LoadDone. Scheme
 * objects are cached by id or URI and share one liveness flag with the document, which DropPacket
 * clears before the tree goes.
 */
#include "engine/metadata/xmp/xmp_document.h"

#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/metadata/xmp/pdfa_schemes.h"
#include "engine/metadata/xmp/rdf_values.h"
#include "engine/metadata/xmp/standard_schemes.h"
#include "engine/metadata/xmp/xmp_namespaces.h"
#include "engine/metadata/xmp/xmp_structures.h"
#include "engine/metadata/xmp/xmp_text.h"

namespace TQ {
namespace XMP {

namespace {

// Document types and CDATA sections are kept; comments and white space between elements go.
constexpr uint8_t kPacketOptions = XML::XmlKeepDocType | XML::XmlKeepCData;

// Matches prefixed declarations such as xmlns:dc, whose prefix is xmlns and whose value is the
// URI. A plain xmlns attribute has no prefix, so a default namespace alone gives no custom scheme.
bool IsNamespaceDeclaration(const XML::Attribute* a) {
  WString prefix;
  return a->GetPrefix(prefix) && prefix == u"xmlns";
}

}  // namespace

namespace {

// The namespaces with a schema file of their own (in the folders that have it), the same for
// every document.
const std::map<WString, WString>& KnownNamespaces() {
  // A URI listed here is also barred from the custom schemes: Parse skips it and GetCustomScheme
  // refuses it, even where GetScheme has no object for it, as with kPhotoshopNamespace.
  static constexpr const char16_t* kTable[][2] = {
      {kXmlNamespace, u"xml.xsd"},
      {kMetaNamespace, u"xmpmeta.xsd"},
      {kRdfNamespace, u"rdf.xsd"},
      {kDublinCoreNamespace, u"dc.xsd"},
      {kXmpBasicNamespace, u"xmp.xsd"},
      {kXmpMMNamespace, u"xmpmm.xsd"},
      {kAdobePdfNamespace, u"pdf.xsd"},
      {kPdfExtNamespace, u"pdfx.xsd"},
      {kPdfaIdNamespace, u"pdfaid.xsd"},
      {kPdfaExtensionNamespace, u"pdfaex.xsd"},
      {kPdfaSchemaNamespace, u"pdfaschema.xsd"},
      {kPdfaPropertyNamespace, u"pdfaproperty.xsd"},
      {kPdfaFieldNamespace, u"pdfafield.xsd"},
      {kPdfaTypeNamespace, u"pdfatype.xsd"},
      {kPhotoshopNamespace, u"photoshop.xsd"},
      {kXmpRightsNamespace, u"xmprights.xsd"},
      {kResourceEventNamespace, u"stevt.xsd"},
      {kZugferdNamespace, u"zf.xsd"},
      {kZugferd2Namespace, u"zf2.xsd"},
      {kFacturXNamespace, u"fx.xsd"},
  };
  // Built on first use and not deleted, so the reference that each CDocument keeps stays valid
  // until the process ends.
  static const auto* known = [] {
    auto* map = new std::map<WString, WString>();
    for (const auto& row : kTable) map->emplace(row[0], row[1]);
    return map;
  }();
  return *known;
}

}  // namespace

CDocument::CDocument() : m_knownNamespaces(KnownNamespaces()) {}

CDocument::~CDocument() { DropPacket(); }

void CDocument::DropPacket() {
  // Schemes point into the tree: they go first, and those a client still holds stop working.
  if (m_live) *m_live = false;
  // Giving up the pointer alone would not be enough: guards share the bool, so its value has to
  // turn false first for them to see that the tree is gone.
  m_live.reset();
  m_customSchemes.clear();
  m_schemes.clear();
  m_packet.reset();
}

// Call it only after DropPacket. Putting a new flag over one that is still true would leave the
// schemes of the former tree believing that it is alive.
void CDocument::NewTree() { m_live = std::make_shared<bool>(true); }

namespace {

// Makes a scheme and ties it to the flag of the current tree before it is handed out. The flag is
// shared, not copied, so one write in DropPacket reaches each scheme made here.
template <class T, class... Args>
ISmartPtr<T> MakeGuarded(const std::shared_ptr<bool>& live, Args&&... args) {
  ISmartPtr<T> scheme = MakeRef<T>(std::forward<Args>(args)...);
  scheme->BindGuard(CTreeGuard(live));
  return scheme;
}

// A schema file name as the known-namespace table gives it: no path, no parent folder, no
// scheme, nothing but name characters.
bool IsPlainSchemaName(const char16_t* name) {
  if (!name || !*name) return false;
  for (const char16_t* c = name; *c; ++c) {
    const char16_t ch = *c;
    // Leaving out the slash and the colon keeps paths and URLs out: "xmpmeta.xsd" passes, while
    // "../dc.xsd" stops at its slash and "http:x" at its colon.
    const bool ok = (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') ||
                    ch == u'-' || ch == u'_' || ch == u'.';
    if (!ok) return false;
  }
  return std::char_traits<char16_t>::length(name) < 64 && !WString(name).starts_with(u".") &&
         WString(name).find(u"..") == WString::npos;
}

// The packet's text with its root element (one that is not x:xmpmeta) inside an x:xmpmeta
// element; empty when the root's start and end cannot be told in the bytes (a text in UTF-16).
std::string WrappedInXmpMeta(const uint8_t* bytes, size_t count) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), count);
  size_t start = 0;
  // Skips instructions, comments and a document type, since the wrapper goes around the root. For
  // <?xpacket?><rdf:RDF></rdf:RDF> the '<' at 0 is followed by '?', so start is 11; close is then
  // 20 and end 29, and the 19 bytes from 11 go inside.
  for (start = text.find('<'); start != std::string_view::npos; start = text.find('<', start + 1))
    if (start + 1 < text.size() && text[start + 1] != '?' && text[start + 1] != '!') break;
  const size_t close = text.rfind("</");
  const size_t end = close == std::string_view::npos ? close : text.find('>', close);
  if (start == std::string_view::npos || end == std::string_view::npos || end < start) return {};
  std::string wrapped(text.substr(0, start));
  wrapped += "<x:xmpmeta xmlns:x='adobe:ns:meta/'>";
  wrapped += text.substr(start, end + 1 - start);
  wrapped += "</x:xmpmeta>";
  wrapped += text.substr(end + 1);
  return wrapped;
}

}  // namespace

// Takes the first child of the root without looking at its name: Parse has checked that it is
// rdf:RDF before it asks for a scheme, and CreateNew appends it as the root's only child.
XML::Node* CDocument::GetRdf() const {
  if (!m_packet || !m_packet->GetRoot()) return nullptr;
  return m_packet->GetRoot()->GetFirstChild();
}

int32_t CDocument::Parse(const uint8_t* bytes, size_t count, const XML::CSchemaSet* schemas) {
  DropPacket();
  NewTree();
  m_packet = std::make_unique<XML::Document>();
  m_packet->SetOptions(kPacketOptions);
  // Text without a root element raises ErrorInvalidFormat here. The packet is validated in the
  // same reading when a level asks for it.
  m_valid = true;
  // The document is its own callback: OnError turns m_valid false. The flag was set to true just
  // before, so messages from compiling the schemas do not count against the packet.
  if (schemas)
    schemas->LoadAndValidate(*m_packet, bytes, static_cast<uint32_t>(count), this);
  else
    m_packet->LoadFromText(bytes, static_cast<uint32_t>(count));

  XML::Node* root = m_packet->GetRoot();
  if (!root || !root->GetName()) return LoadNoRoot;
  if (XML::XmlIsElement(root) && root->IsNamed(kRdfNamespace, u"RDF")) {
    // The x:xmpmeta element is optional: a packet whose root is rdf:RDF reads as if it were
    // wrapped in one (and is written so).
    const std::string wrapped = WrappedInXmpMeta(bytes, count);
    // The nested call drops this tree and resets m_valid, so messages about the bare root are
    // forgotten and the wrapped text is validated afresh. With no wrapped text, the bare root ends
    // in LoadNotXmpMeta below.
    if (!wrapped.empty())
      return Parse(reinterpret_cast<const uint8_t*>(wrapped.data()), wrapped.size(), schemas);
  }
  if (!XML::XmlIsElement(root) || !root->IsNamed(kMetaNamespace, u"xmpmeta")) return LoadNotXmpMeta;
  XML::Node* rdf = root->GetFirstChild();
  // rdf:RDF has to be the only child of the root; GetRdf, and through it the schemes, count on
  // finding it first.
  if (!XML::XmlIsElement(rdf) || rdf->GetNextSibling() || !rdf->IsNamed(kRdfNamespace, u"RDF"))
    return LoadBadStructure;
  if (!rdf->GetFirstChild()) return LoadBadStructure;
  for (XML::Node* child = rdf->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetType() == XML::XmlComment) continue;
    if (!XML::XmlIsElement(child) || !child->IsNamed(kRdfNamespace, u"Description")) return LoadBadStructure;
  }
  for (XML::Node* description = rdf->GetFirstChild(); description;
       description = description->GetNextSibling()) {
    if (!XML::XmlIsElement(description)) continue;
    for (XML::Attribute* a = description->GetFirstAttribute(); a; a = a->GetNext()) {
      if (!IsNamespaceDeclaration(a) || !a->GetValue() || !*a->GetValue()) continue;
      const WString uri = a->GetValue();
      if (m_knownNamespaces.count(uri)) continue;
      // Keyed by URI: a namespace declared on two descriptions ends up with one scheme, which gets
      // the whole rdf:RDF to search and not just the description that declared it.
      m_customSchemes[uri] = MakeGuarded<CCustomScheme>(m_live, rdf, uri.c_str());
    }
  }
  // Namespaces that the packet describes as value types of an extension schema are not
  // custom schemes of their own.
  auto* extension = static_cast<CPDFAExtScheme*>(GetSchemeBorrowed(SchemePdfaExtension));
  // The casts give null for items of another structure kind, which are passed over. Where a value
  // type names a namespace that a description also declares, the scheme made for it above is
  // removed again.
  if (IRdfContainer* schemas = extension ? extension->GetSchemas(false) : nullptr) {
    for (int32_t i = 0; i < schemas->GetCount(); ++i) {
      IRdfProperty* item = schemas->GetItem(i);
      auto* schema = item ? dynamic_cast<IPDFASchemaScheme*>(item->GetStructure()) : nullptr;
      IRdfContainer* types = schema ? schema->GetValueTypeArray(false) : nullptr;
      if (!types) continue;
      for (int32_t j = 0; j < types->GetCount(); ++j) {
        IRdfProperty* typeItem = types->GetItem(j);
        auto* type = typeItem ? dynamic_cast<IPDFAValTypeScheme*>(typeItem->GetStructure()) : nullptr;
        const char16_t* uri = type ? type->GetNamespaceURI() : nullptr;
        if (uri) m_customSchemes.erase(WString(uri));
      }
    }
  }
  // Not a verdict yet: it tells LoadBytes that the shape is right, and LoadBytes turns it into
  // LoadDone when no validation was asked for or Validated agrees.
  return LoadInvalid;
}

int32_t CDocument::LoadBytes(const uint8_t* bytes, size_t count, int32_t level) {
  // kMaxPacketSize is 64 << 20, or 67,108,864 bytes, so the later casts of the count to 32 bits
  // lose nothing.
  if (count > kMaxPacketSize) {
    DropPacket();
    ThrowEngineError(ErrorInvalidFormat);
  }
  int32_t result = 0;
  try {
    // Schemas comes before Parse because it also sets m_schemaFolder, which ResolveSchema needs
    // while the packet is validated. It sits inside the try so that a failure here drops the
    // former packet too.
    const std::shared_ptr<const XML::CSchemaSet> schemas = level == ValidateNone ? nullptr : Schemas(level);
    result = Parse(bytes, count, schemas.get());
    if (result == LoadInvalid) result = !schemas || Validated() ? LoadDone : LoadInvalid;
  } catch (...) {
    DropPacket();
    throw;
  }
  if (result != LoadDone) DropPacket();
  return result;
}

int32_t CDocument::Load(IStream* stream, int32_t level) {
  if (!stream) {
    DropPacket();
    ThrowEngineError(ErrorInvalidParam);
  }
  stream->Rewind();
  const uint64_t size = stream->GetSize();
  if (size > kMaxPacketSize) {
    DropPacket();
    ThrowEngineError(ErrorInvalidFormat);
  }
  // A stream that keeps its bytes in memory is parsed where they are.
  uint64_t lent = 0;
  // An empty stream skips the loan and goes through the empty buffer. A loan shorter than the size
  // is not used; the bytes are then read into a copy.
  if (const uint8_t* memory = size ? stream->GetBuffer(lent, 0) : nullptr; memory && lent >= size)
    return LoadBytes(memory, static_cast<size_t>(size), level);
  std::vector<uint8_t, tq_allocator<uint8_t>> buffer(static_cast<size_t>(size));
  size_t done = 0;
  while (done < buffer.size()) {
    const uint32_t got = stream->Read(buffer.data() + done, static_cast<uint32_t>(buffer.size() - done));
    if (!got) break;
    done += got;
  }
  return LoadBytes(buffer.data(), done, level);
}

int32_t CDocument::LoadString(const char16_t* text, int32_t level) {
  if (!text) {
    DropPacket();
    ThrowEngineError(ErrorInvalidParam);
  }
  // UTF-8 takes at most three bytes per UTF-16 unit: a text this long cannot be a packet we take.
  if (std::char_traits<char16_t>::length(text) > kMaxPacketSize) {
    DropPacket();
    ThrowEngineError(ErrorInvalidFormat);
  }
  // The length test bounds the conversion: at most 67,108,864 units go in and at most 201,326,592
  // bytes come out. LoadBytes then applies the limit to the real byte count.
  const AString bytes = WideToUtf8Text(text);
  return LoadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), level);
}

uint64_t CDocument::Save(ISequentialStream* target) {
  if (!m_packet) return 0;
  auto* stream = dynamic_cast<IStream*>(target);
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  const uint64_t before = stream->GetSize();
  m_packet->Save(stream, true, false);
  const uint64_t after = stream->GetSize();
  // A target that grows from 100 to 350 bytes gives 250. Writing over bytes it already had adds
  // nothing to the count.
  return after > before ? after - before : 0;
}

ISmartPtr<IStr> CDocument::SaveString() {
  if (!m_packet) return nullptr;
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  Save(stream.Get());
  uint64_t count = 0;
  const uint8_t* bytes = stream->GetSize() ? stream->GetBuffer(count, 0) : nullptr;
  return CRefString::CreateFromWide(Utf8TextToWide(bytes, bytes ? static_cast<size_t>(count) : 0));
}

ISmartPtr<IScheme> CDocument::GetScheme(int32_t id) {
  XML::Node* rdf = GetRdf();
  if (!rdf) return nullptr;
  auto cached = m_schemes.find(id);
  if (cached != m_schemes.end()) return cached->second;
  ISmartPtr<IScheme> scheme;
  switch (id) {
    case SchemeDublinCore:
      scheme = MakeGuarded<CDublinCoreScheme>(m_live, rdf);
      break;
    case SchemeXmpBasic:
      scheme = MakeGuarded<CXMPBasicScheme>(m_live, rdf);
      break;
    case SchemeXmpMM:
      scheme = MakeGuarded<CXMPMMScheme>(m_live, rdf);
      break;
    case SchemeAdobePdf:
      scheme = MakeGuarded<CAdobePDFScheme>(m_live, rdf);
      break;
    case SchemePdfExt:
      scheme = MakeGuarded<CPDFExtScheme>(m_live, rdf);
      break;
    case SchemePdfaId:
      scheme = MakeGuarded<CPDFAIdentScheme>(m_live, rdf);
      break;
    case SchemePdfaExtension:
      scheme = MakeGuarded<CPDFAExtScheme>(m_live, rdf);
      break;
    case SchemeZugferd:
      scheme = MakeGuarded<CZUGFeRDScheme>(m_live, rdf);
      break;
    case SchemeZugferd2:
      scheme = MakeGuarded<CZUGFeRD2Scheme>(m_live, rdf);
      break;
    case SchemeFacturX:
      scheme = MakeGuarded<CFacturXScheme>(m_live, rdf);
      break;
    default:
      return nullptr;
  }
  m_schemes[id] = scheme;
  return scheme;
}

// The temporary reference ends with the call; the one in m_schemes keeps the object alive, so the
// pointer holds until DropPacket.
IScheme* CDocument::GetSchemeBorrowed(int32_t id) { return GetScheme(id).Get(); }

ICustomScheme* CDocument::GetCustomScheme(const char16_t* uri) {
  if (!m_packet) ThrowEngineError(ErrorInvalidUse);
  if (!uri || !*uri || m_knownNamespaces.count(WString(uri))) ThrowEngineError(ErrorInvalidParam);
  auto found = m_customSchemes.find(WString(uri));
  // Only schemes that Parse collected are found, so after CreateNew there are none. A URI the
  // packet does not declare gives null and no object is made for it.
  return found == m_customSchemes.end() ? nullptr : found->second.Get();
}

ICustomScheme* CDocument::NextCustomScheme(ICustomScheme* previous) {
  // Null starts the walk. Each further step scans for previous from the start, so no iterator is
  // kept between calls; after the last scheme the result is null.
  if (!previous) return m_customSchemes.empty() ? nullptr : m_customSchemes.begin()->second.Get();
  for (auto it = m_customSchemes.begin(); it != m_customSchemes.end(); ++it) {
    if (it->second.Get() != previous) continue;
    ++it;
    return it == m_customSchemes.end() ? nullptr : it->second.Get();
  }
  ThrowEngineError(ErrorInvalidParam);
}

void CDocument::CreateNew() {
  static constexpr char kEmptyPacket[] =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d' ?><x:xmpmeta xmlns:x='adobe:ns:meta/'/><?xpacket "
      "end='w'?>";
  // The new stream is filled before the former packet is dropped, so a failure while filling it
  // leaves that packet in place.
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(kEmptyPacket, sizeof kEmptyPacket - 1);
  stream->Rewind();
  DropPacket();
  NewTree();
  m_packet = std::make_unique<XML::Document>();
  m_packet->Load(stream.Get(), false);
  XML::Node* rdf = m_packet->GetRoot()->AppendChild(u"rdf:RDF", XML::XmlElement);
  rdf->SetAttribute(u"xmlns:rdf", kRdfNamespace);
}

void CDocument::OnError(XML::IXmlError* error) {
  if (!error) return;
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2)) {
    LogLine(log) << "TQ: "
                 << "XMP ERR " << error->GetCode() << " # " << error->GetText() << "\n";
  }
  // Set for a message of any code, whether or not logging is on; the log level decides only what
  // is printed.
  m_valid = false;
}

void CDocument::ResolveSchema(ISmartPtr<IStream>& stream, const char16_t* systemId) {
  stream = nullptr;
  if (!IsPlainSchemaName(systemId) || m_schemaFolder.empty()) return;
  CApp* app = CApp::Instance();
  if (!app) return;
  app->GetResourceStream(stream, (m_schemaFolder + systemId).c_str());
}

std::shared_ptr<const XML::CSchemaSet> CDocument::Schemas(int32_t level) {
  // Set even when the compiled set is already kept, because later requests through ResolveSchema
  // use this folder. LoadBytes does not call this for level 1.
  m_schemaFolder = level == ValidatePdfA1   ? u"xmp/pdfa1/"
                   : level == ValidatePdfA3 ? u"xmp/pdfa3/"
                                            : u"xmp/pdf/";
  // The schema files of a folder are the package's and never change: compiled once a process,
  // for the namespaces whose file the folder holds.
  const WString key = u"tq-xmp:" + m_schemaFolder;
  if (std::shared_ptr<const XML::CSchemaSet> kept = XML::CSchemaSet::Find(key)) return kept;
  XML::CSchemaSet::Locations locations;
  for (const auto& [uri, file] : m_knownNamespaces) {
    ISmartPtr<IStream> schema;
    ResolveSchema(schema, file.c_str());
    if (schema) locations.emplace_back(uri, file);
  }
  return XML::CSchemaSet::Get(key, locations, this);
}

bool CDocument::Validated() const {
  // Document types are not read for validation: the packet fails instead.
  if (m_packet && XML::HasDocumentType(*m_packet)) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2))
      LogLine(log) << "TQ: "
                   << "XMP ERR 0 # document type declaration\n";
    return false;
  }
  return m_valid;
}

}  // namespace XMP
}  // namespace TQ
