/*
 * Loads CII invoice XML into a CInvoice, checks its outer structure and works out its profile.
 * CInvRoot::Read copies the stream, parses it, refuses a document type, finds the namespace
 * prefixes on the root element and then builds a tree of CInvObj nodes over the XML elements. The
 * version and the prefixes must be stored in the CInvoice before the tree is read, because the
 * nodes look them up through m_owner. Matching walks the sibling elements in a fixed order and
 * logs what is left over. A result other than ReadDone leaves the CInvoice cleared.
 */
#include "engine/metadata/einvoice/invoice_data.h"

#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"

namespace TQ::EInvoice {
namespace {

// The values index kNamespacesV1, kNamespaces, CInvoice::m_prefixes and the declared array in
// CInvRoot::Read, so the enumerators and both tables must keep the same order.
enum Namespace : int { NsRsm = 0, NsRam = 1, NsUdt = 2, NsQdt = 3 };

constexpr const char16_t* kNamespacesV1[4] = {
    u"urn:ferd:CrossIndustryDocument:invoice:1p0",
    u"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12",
    u"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15",
    u"urn:un:unece:uncefact:data:standard:QualifiedDataType:12",
};
constexpr const char16_t* kNamespaces[4] = {
    u"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100",
    u"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100",
    u"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100",
    u"urn:un:unece:uncefact:data:standard:QualifiedDataType:100",
};

// A row counts for its own version alone: a Factur-X identifier in an invoice read as ZUGFeRD 2
// gives ProfileUnknown.
struct ProfileUrn {
  int32_t version;
  const char16_t* id;
  int32_t profile;
};

// Published files spell the Factur-X BASIC and EXTENDED identifiers in two ways; both are read.
constexpr ProfileUrn kProfiles[] = {
    {1, u"urn:ferd:CrossIndustryDocument:invoice:1p0:basic", ProfileBasic},
    {1, u"urn:ferd:CrossIndustryDocument:invoice:1p0:comfort", ProfileEN16931},
    {1, u"urn:ferd:CrossIndustryDocument:invoice:1p0:extended", ProfileExtended},
    {2, u"urn:cen.eu:en16931:2017#compliant#urn:zugferd.de:2p0:basic", ProfileBasic},
    {2, u"urn:cen.eu:en16931:2017#conformant#urn:zugferd.de:2p0:extended", ProfileExtended},
    {2, u"urn:zugferd.de:2p0:minimum", ProfileMinimum},
    {2, u"urn:zugferd.de:2p0:basicwl", ProfileBasicWL},
    {3, u"urn:cen.eu:en16931:2017:compliant:factur-x.eu:1p0:basic", ProfileBasic},
    {3, u"urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic", ProfileBasic},
    {3, u"urn:factur-x.eu:1p0:minimum", ProfileMinimum},
    {3, u"urn:factur-x.eu:1p0:basicwl", ProfileBasicWL},
    {3, u"urn:cen.eu:en16931:2017:compliant:factur-x.eu:1p0:extended", ProfileExtended},
    {3, u"urn:cen.eu:en16931:2017#conformant#urn:factur-x.eu:1p0:extended", ProfileExtended},
};

// Every XRechnung release after these stems is EN 16931.
constexpr const char16_t* kXRechnungStems[] = {
    u"urn:cen.eu:en16931:2017#compliant#urn:xoev-de:kosit:standard:xrechnung_",
    u"urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_",
};

// Identifiers are compared exactly, including case, except for XRechnung, where a known stem is
// enough. An identifier without a match gives ProfileUnknown, which CInvCtx::Read treats as a
// failure.
int32_t ProfileOf(int32_t version, const WString& id) {
  if (version == VersionXRechnung) {
    for (const char16_t* stem : kXRechnungStems) {
      const WString prefix(stem);
      // The identifier must be longer than the stem: a stem followed by "2.3" gives
      // ProfileEN16931, while the bare stem is refused.
      if (id.size() > prefix.size() && id.compare(0, prefix.size(), prefix) == 0) return ProfileEN16931;
    }
    return ProfileUnknown;
  }
  // The plain EN 16931 identifier is shared by two versions, so it is tested here and has no row
  // in kProfiles.
  if ((version == VersionZUGFeRD2 || version == VersionFacturX) && id == u"urn:cen.eu:en16931:2017")
    return ProfileEN16931;
  for (const ProfileUrn& row : kProfiles)
    if (row.version == version && id == row.id) return row.profile;
  return ProfileUnknown;
}

void LogText(const char16_t* text) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(4)) return;
  LogLine line(log);
  line << u"TQ: " << text << u"\n";
}

// Turns a missing node or name into an empty string, so that the callers can append or log the
// result without a null test.
const char16_t* NameOf(const XML::Node* node) {
  const char16_t* name = node ? node->GetName() : nullptr;
  return name ? name : u"";
}

// Goes up one level at most, which is enough to place a message: an identifier element gives
// "ram:GuidelineSpecifiedDocumentContextParameter\ram:ID". The root element has no parent element
// and gives its own name alone.
WString PathOf(const XML::Node* element) {
  WString path;
  const XML::Node* parent = element ? element->GetParent() : nullptr;
  if (XML::XmlIsElement(parent)) {
    path = NameOf(parent);
    path += u"\\";
  }
  path += NameOf(element);
  return path;
}

// Accepts the default form "xmlns" and the prefixed form "xmlns:ram". The colon is part of the
// test, so a name that merely starts with "xmlns" is an ordinary attribute.
bool IsNamespaceDeclaration(const XML::Attribute* a) {
  const char16_t* name = a->GetName();
  if (!name) return false;
  const WString text(name);
  return text == u"xmlns" || text.compare(0, 6, u"xmlns:") == 0;
}

// Whether a document type declaration was met anywhere outside the root element.
bool DeclaresDocumentType(const XML::Node* node) {
  // The loop covers the siblings and the recursion covers their children, so a declaration nested
  // below a prolog node is found too.
  for (; node; node = node->GetNextSibling())
    if (node->GetType() == XML::XmlDocumentType || DeclaresDocumentType(node->GetFirstChild())) return true;
  return false;
}

bool HasDocumentType(const XML::Document& document) {
  return DeclaresDocumentType(document.GetProlog()) || DeclaresDocumentType(document.GetEpilog());
}

}  // namespace

void LogInvoiceMessage(uint32_t code, const char16_t* item, const char16_t* path) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(4)) return;
  LogLine line(log);
  line << u"TQ: " << u"Invoice message [";
  // The number comes with the blank that follows it.
  log->WriteUInt(code);
  line << u"] " << (item ? item : u"") << u" in " << (path ? path : u"") << u"\n";
}

// The limit is inclusive and is tested against the reported size before anything is copied. The
// caller gets a rewound copy of its own and no longer depends on the source stream.
ISmartPtr<CMemoryStream> CopyLimited(IStream* stream, uint64_t limit) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  stream->Rewind();
  const uint64_t size = stream->GetSize();
  if (size > limit) ThrowEngineError(ErrorInvalidFormat);
  ISmartPtr<CMemoryStream> copy = CMemoryStream::Create();
  std::vector<uint8_t> chunk(64 * 1024);
  uint64_t done = 0;
  // Copies in pieces of up to 65536 bytes: 150000 bytes take reads of 65536, 65536 and 18928 when
  // the stream fills each request. A read of 0 bytes ends the loop, so a stream shorter than its
  // reported size gives a shorter copy instead of an endless loop.
  while (done < size) {
    const uint32_t n = stream->Read(chunk.data(), static_cast<uint32_t>(chunk.size()));
    if (n == 0) break;
    copy->Write(chunk.data(), n);
    done += n;
  }
  copy->Rewind();
  return copy;
}

// Nodes

CInvObj::~CInvObj() {
  CInvObj* child = m_firstChild;
  while (child) {
    // The link must be saved before the delete, since it lives in the deleted node. Siblings are
    // freed here by their parent; a node's destructor does not follow its own m_next.
    CInvObj* next = child->m_next;
    delete child;
    child = next;
  }
}

// Keeps the children in the order they were appended, which FindChild relies on for counting.
// Returning the child lets a caller create, attach and read a node in one expression.
CInvObj* CInvObj::Append(CInvObj* child) {
  if (!m_firstChild) {
    m_firstChild = child;
  } else {
    CInvObj* last = m_firstChild;
    while (last->m_next) last = last->m_next;
    last->m_next = child;
  }
  return child;
}

bool CInvObj::Validate() {
  bool ok = ValidateSelf();
  // The child's call stands before "&& ok" so that it runs even after an earlier failure; the
  // other way round, later children would be skipped.
  for (CInvObj* child = m_firstChild; child; child = child->m_next) ok = child->Validate() && ok;
  return ok;
}

// Children of other kinds do not use up the count: with n = 1 the first match lowers n to 0 and
// the second one is returned.
CInvObj* CInvObj::FindChild(int32_t kind, uint32_t n) const {
  for (CInvObj* child = m_firstChild; child; child = child->m_next) {
    if (child->GetKind() != kind) continue;
    if (n == 0) return child;
    --n;
  }
  return nullptr;
}

WString CInvObj::GetText() const {
  const CInvObj* leaf = m_firstChild;
  // Reads the XML through the string leaf, so it gives text only after ReadStringChild has
  // attached one. An empty element gives an empty string, the same result as a missing leaf.
  if (!leaf || leaf->GetKind() != KindString) return WString();
  const XML::Node* text = leaf->m_element ? leaf->m_element->GetFirstChild() : nullptr;
  if (!text || text->GetType() != XML::XmlText || !text->GetText()) return WString();
  return WString(text->GetText());
}

// Compares text against the prefix found on the root element, which already ends in a colon once
// CInvRoot::Read has prepared it. With the prefix "ram:" and the local name "ID", the name must
// have 4 + 2 characters and read "ram:ID". A null element gives false, so callers can pass the end
// of a sibling walk.
bool CInvObj::MatchName(const XML::Node* element, const char16_t* localName, int ns) const {
  if (!XML::XmlIsElement(element) || !element->GetName()) return false;
  const WString& prefix = m_owner->GetPrefix(ns);
  const WString name(element->GetName());
  return name.size() == prefix.size() + std::char_traits<char16_t>::length(localName) &&
         name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(prefix.size(), WString::npos, localName) == 0;
}

// The path is that of this container, because a missing item has no element of its own to point
// at.
void CInvObj::ReportMissing(uint32_t code, const char16_t* item) const {
  LogInvoiceMessage(code, item, PathOf(m_element).c_str());
}

void CInvObj::ReportAttributes(const XML::Node* element) {
  if (!element) return;
  for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
    // Namespace declarations are allowed on every element and are not invoice data, so they cause
    // no message.
    if (IsNamespaceDeclaration(a)) continue;
    LogInvoiceMessage(MessageUnexpectedAttribute, a->GetName(), PathOf(element).c_str());
  }
}

void CInvObj::ReportExtraElements(const XML::Node* from) {
  // The start may be a text node or a comment, as it is when ReadStringChild passes the next
  // sibling; the walk then begins at the next element.
  for (const XML::Node* e = XML::XmlIsElement(from) ? from : XML::XmlNextSiblingElement(from); e;
       e = XML::XmlNextSiblingElement(e))
    LogInvoiceMessage(MessageUnexpectedElement, NameOf(e), PathOf(e).c_str());
}

bool CInvObj::ReadStringChild(const char16_t* localName, int ns) {
  const XML::Node* child = XML::XmlFirstChildElement(m_element);
  if (!MatchName(child, localName, ns)) {
    ReportMissing(MessageMissing, localName);
    return false;
  }
  // Unexpected attributes and extra siblings are logged but do not fail the read. The result
  // depends on the name of the first element and on the leaf's own content.
  ReportAttributes(m_element);
  ReportExtraElements(child->GetNextSibling());
  CInvObj* leaf = Append(new CInvString(const_cast<XML::Node*>(child), m_owner));
  return leaf->Read();
}

bool CInvString::Read() {
  ReportAttributes(m_element);
  const XML::Node* first = m_element->GetFirstChild();
  if (!first) return true;
  // One leading text node is the allowed content, and an element without content is accepted as
  // well. Every other node counts as extra, is logged whatever its type, and makes the read fail.
  const XML::Node* extra = first->GetType() == XML::XmlText ? first->GetNextSibling() : first;
  if (!extra) return true;
  for (const XML::Node* e = extra; e; e = e->GetNextSibling())
    LogInvoiceMessage(MessageUnexpectedElement, NameOf(e), PathOf(e).c_str());
  return false;
}

// Replaces the recursive check of the base class: the first child's kind decides, and the child
// itself is not validated.
bool CInvCont::Validate() {
  const CInvObj* first = GetFirstChild();
  return first && (first->GetKind() == 1 || first->GetKind() == 2);
}

// Walks the context's children with one cursor that moves on only after a match. An absent
// optional element therefore leaves the cursor where the next test needs it, and an element out of
// order ends up among the extras.
bool CInvCtx::Read() {
  bool ok = true;
  const XML::Node* current = XML::XmlFirstChildElement(m_element);
  const bool version1 = m_owner->GetVersion() == VersionZUGFeRD1;
  bool testIndicator = false;
  bool businessProcess = false;
  if (MatchName(current, u"TestIndicator", NsRam)) {
    auto* cont = static_cast<CInvCont*>(
        Append(new CInvCont(const_cast<XML::Node*>(current), m_owner, KindTestIndicator)));
    current = XML::XmlNextSiblingElement(current);
    testIndicator = true;
    if (!cont->ReadStringChild(u"Indicator", NsUdt)) ok = false;
  }
  if (MatchName(current, u"BusinessProcessSpecifiedDocumentContextParameter", NsRam)) {
    auto* cont = static_cast<CInvCont*>(
        Append(new CInvCont(const_cast<XML::Node*>(current), m_owner, KindBusinessProcess)));
    current = XML::XmlNextSiblingElement(current);
    businessProcess = true;
    if (!cont->ReadStringChild(u"ID", NsRam)) ok = false;
  }
  int32_t profile = ProfileUnknown;
  if (!MatchName(current, u"GuidelineSpecifiedDocumentContextParameter", NsRam)) {
    ReportMissing(MessageMissing, u"GuidelineSpecifiedDocumentContextParameter");
  } else {
    auto* cont =
        static_cast<CInvCont*>(Append(new CInvCont(const_cast<XML::Node*>(current), m_owner, KindGuideline)));
    current = XML::XmlNextSiblingElement(current);
    if (cont->ReadStringChild(u"ID", NsRam)) {
      const WString id = cont->GetText();
      // An empty identifier keeps ProfileUnknown and so fails the read below, although the string
      // child itself was read without error.
      if (!id.empty()) profile = ProfileOf(m_owner->GetVersion(), id);
    }
  }
  if (profile == ProfileUnknown) ok = false;
  // These messages do not change the result. A test indicator is reported outside ZUGFeRD 1.0 and
  // a business process within it, in both cases only for a known profile below ProfileExtended.
  if (profile != ProfileUnknown && profile != ProfileExtended) {
    if (testIndicator && !version1) ReportMissing(MessageNotInProfile, u"TestIndicator");
    if (businessProcess && version1)
      ReportMissing(MessageNotInProfile, u"BusinessProcessSpecifiedDocumentContextParameter");
  }
  ReportAttributes(m_element);
  ReportExtraElements(current);
  // The profile is published only if the whole context was read; a known guideline beside a broken
  // indicator still leaves ProfileUnknown.
  m_profile = ok ? profile : ProfileUnknown;
  return ok;
}

// Expects context, header and transaction in this order. If the header comes first, the context is
// reported missing, the header matches, the transaction is reported missing because the cursor
// stands on the context, and both remaining elements are logged as extra.
bool CInvRoot::ReadChildren() {
  const bool version1 = m_owner->GetVersion() == VersionZUGFeRD1;
  const char16_t* context = version1 ? u"SpecifiedExchangedDocumentContext" : u"ExchangedDocumentContext";
  const char16_t* header = version1 ? u"HeaderExchangedDocument" : u"ExchangedDocument";
  const char16_t* transaction =
      version1 ? u"SpecifiedSupplyChainTradeTransaction" : u"SupplyChainTradeTransaction";
  bool ok = true;
  const XML::Node* current = XML::XmlFirstChildElement(m_element);
  if (MatchName(current, context, NsRsm)) {
    CInvObj* node = Append(new CInvCtx(const_cast<XML::Node*>(current), m_owner));
    current = XML::XmlNextSiblingElement(current);
    if (!node->Read()) ok = false;
  } else {
    ReportMissing(MessageMissing, context);
    ok = false;
  }
  if (MatchName(current, header, NsRsm)) {
    // The header and the transaction are attached without calling Read, so their content is not
    // examined.
    Append(new CInvDesc(const_cast<XML::Node*>(current), m_owner));
    current = XML::XmlNextSiblingElement(current);
  } else {
    ReportMissing(MessageMissing, header);
    ok = false;
  }
  if (MatchName(current, transaction, NsRsm)) {
    Append(new CInvTrans(const_cast<XML::Node*>(current), m_owner));
    current = XML::XmlNextSiblingElement(current);
  } else {
    ReportMissing(MessageMissing, transaction);
    ok = false;
  }
  ReportExtraElements(current);
  return ok;
}

int32_t CInvRoot::Read(CInvoice* data, IStream* stream, int32_t version) {
  if (!data || !stream) ThrowEngineError(ErrorInvalidParam);
  data->Clear();
  data->m_xml = CopyLimited(stream, kMaxInvoiceXml);
  auto document = std::make_unique<XML::Document>();
  // The document type has to stay in the tree, because HasDocumentType can refuse only what it
  // finds there.
  document->SetOptions(XML::XmlKeepDocType);
  {
    uint64_t count = 0;
    const uint8_t* bytes = data->m_xml->GetBuffer(count, 0);
    std::vector<uint8_t> empty;
    document->LoadFromText(bytes ? bytes : empty.data(), static_cast<uint32_t>(bytes ? count : 0));
  }
  // Received invoices go into new files: a document type, and any entity with it, is refused.
  XML::Node* root = document->GetRoot();
  if (HasDocumentType(*document) || !XML::XmlIsElement(root) || !root->GetName()) {
    data->Clear();
    ThrowEngineError(ErrorInvalidFormat);
  }
  data->m_document = std::move(document);
  // The version must be set before the tree is built: element names and profile lookup both depend
  // on it.
  data->m_version = version;

  const char16_t* const* uris = version == VersionZUGFeRD1 ? kNamespacesV1 : kNamespaces;
  bool declared[4] = {false, false, false, false};
  for (const XML::Attribute* a = root->GetFirstAttribute(); a; a = a->GetNext()) {
    if (!IsNamespaceDeclaration(a) || !a->GetValue()) continue;
    const WString value(a->GetValue());
    const WString name(a->GetName());
    for (int ns = 0; ns < 4; ++ns) {
      // The first declaration of a URI wins, so a second prefix for the same namespace is ignored.
      if (declared[ns] || value != uris[ns]) continue;
      declared[ns] = true;
      // Skips the 6 characters of "xmlns:", so "xmlns:rsm" gives "rsm". The default declaration
      // gives an empty prefix.
      data->m_prefixes[ns] = name == u"xmlns" ? WString() : name.substr(6);
    }
  }
  int32_t result = ReadDone;
  // The qualified data type namespace is optional here; without it its prefix stays empty.
  if (!declared[NsRsm] || !declared[NsRam] || !declared[NsUdt]) {
    LogText(u"Invoice has not necessary namespaces");
    result = ReadNoNamespaces;
  }
  if (result == ReadDone) {
    // Adding the colon now lets names be compared by plain joining: "rsm" becomes "rsm:" and the
    // root must be "rsm:CrossIndustryInvoice". An empty prefix gets no colon, as its elements are
    // written without one.
    for (WString& prefix : data->m_prefixes)
      if (!prefix.empty()) prefix += u":";
    const WString expected = data->m_prefixes[NsRsm] + (version == VersionZUGFeRD1 ? u"CrossIndustryDocument"
                                                                                   : u"CrossIndustryInvoice");
    if (expected != root->GetName()) {
      LogText(u"Invoice root node is wrong");
      result = ReadWrongRoot;
    }
  }
  if (result == ReadDone) {
    data->m_root = std::make_unique<CInvRoot>(root, data);
    int32_t profile = ProfileUnknown;
    if (data->m_root->ReadChildren()) {
      if (CInvCtx* context = data->m_root->GetContext()) profile = context->GetProfile();
    }
    if (profile == ProfileUnknown) {
      LogText(u"Invoice profile is unknown");
      result = ReadUnknownProfile;
    } else {
      data->m_profile = profile;
    }
  }
  if (result != ReadDone) data->Clear();
  return result;
}

// The data object

CInvoice::CInvoice() = default;

CInvoice::~CInvoice() { Clear(); }

// The nodes hold raw pointers into the document, so the tree goes first and the document after it.
// Clearing an empty object is harmless, and Read relies on that when it starts.
void CInvoice::Clear() {
  m_root.reset();
  for (WString& prefix : m_prefixes) prefix.clear();
  m_document.reset();
  m_xml = nullptr;
  m_version = VersionNone;
  m_profile = ProfileUnknown;
}

}  // namespace TQ::EInvoice
