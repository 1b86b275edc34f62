/*
 * Builds or loads an XML invoice, hands out element objects over its nodes and checks it against
 * schema files and class tables. CreateNew and Load both drop the old document first, then set the
 * namespace prefixes, then run CheckStructure, which also reads the profile level used by later
 * checks. Lookups by local name depend on those prefixes, and ElementOf keeps one object per node
 * in a cache the stream owns. Findings from the schema and the tables meet in OnValidationMessage,
 * which passes them to the receiver given to Validate or throws.
 */
#include "engine/metadata/zugferd/invoice_stream.h"

#include <algorithm>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"

namespace TQ {
namespace ZUGFeRD {

namespace {

// The prefixes declared here must agree with kNewPrefixes in CreateNew, which are not read back
// from this text. The guideline ID, header and transaction have to stay: CheckStructure refuses a
// tree without them.
constexpr char kSkeleton[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<rsm:CrossIndustryDocument xmlns:rsm=\"urn:ferd:CrossIndustryDocument:invoice:1p0\" "
    "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12\" "
    "xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
    "<rsm:SpecifiedExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter>"
    "<ram:ID>urn:ferd:CrossIndustryDocument:invoice:1p0:basic</ram:ID>"
    "</ram:GuidelineSpecifiedDocumentContextParameter></rsm:SpecifiedExchangedDocumentContext>"
    "<rsm:HeaderExchangedDocument/>"
    "<rsm:SpecifiedSupplyChainTradeTransaction/>"
    "</rsm:CrossIndustryDocument>";

// Schema files by namespace, in the order the validator gets them.
constexpr const char16_t* kSchemas[][2] = {
    {kRsmNamespace, u"ZUGFeRD1p0.xsd"},
    {kQdtNamespace, u"ZUGFeRD1p0_QualifiedDataType_12.xsd"},
    {kRamNamespace, u"ZUGFeRD1p0_ReusableAggregateBusinessInformationEntity_12.xsd"},
    {kUdtNamespace, u"ZUGFeRD1p0_UnqualifiedDataType_15.xsd"},
};

void LogLineText(const char* text) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2)) LogLine(log) << "TQ: " << text << "\n";
}

bool IsSchemaFileName(const char16_t* name) {
  if (!name) return false;
  // The compared length takes in the terminator, so a name has to match to its end:
  // "ZUGFeRD1p0.xsd.bak" agrees for 14 units and fails at the 15th, where the table's name has its
  // zero.
  for (const auto& row : kSchemas)
    if (std::char_traits<char16_t>::compare(row[1], name, std::char_traits<char16_t>::length(row[1]) + 1) ==
        0)
      return true;
  return false;
}

}  // namespace

CInvoiceStream::CInvoiceStream() = default;

// The stream owns the element objects, both cached ones and those orphaned by earlier
// replacements. They go here in the body, before the members and with them the document are
// destroyed.
CInvoiceStream::~CInvoiceStream() {
  for (auto& [node, element] : m_cache) element->Destroy();
  for (CElement* element : m_orphans) element->Destroy();
}

void CInvoiceStream::ReplaceDocument() {
  // Objects of the old tree keep their memory but no longer reach it.
  for (auto& [node, element] : m_cache) {
    element->Orphan();
    m_orphans.push_back(element);
  }
  // The keys are node addresses. A later document may get the same addresses, and a stale entry
  // would then hand out an orphaned object for a new node.
  m_cache.clear();
  m_document.reset();
  m_loadedText = {};
  m_profile = 0;
}

void CInvoiceStream::OnModified(bool modified) {
  if (modified) m_loadedText = {};
}

XML::Node* CInvoiceStream::Root() const { return m_document ? m_document->GetRoot() : nullptr; }

void CInvoiceStream::RequireDocument() const {
  if (!m_document) ThrowEngineError(ErrorInvalidUse);
}

// Null until a document is in place, and again after a failed Load. The pointer is the stream
// itself with no reference added, so it lives no longer than the stream.
IInvoice* CInvoiceStream::GetInvoice() { return m_document ? this : nullptr; }

void CInvoiceStream::CreateNew() {
  static constexpr const char16_t* kNewPrefixes[] = {u"", u"rsm:", u"ram:", u"udt:", u"qdt:"};
  ReplaceDocument();
  // Indexed by Namespace value, like the slots Load fills. This comes before CheckStructure, whose
  // lookups could miss the skeleton's names with prefixes left from an earlier document.
  for (int i = 0; i < 5; ++i) m_prefixes[i] = kNewPrefixes[i];
  auto document = std::make_unique<XML::Document>();
  document->LoadFromText(kSkeleton, sizeof kSkeleton - 1);
  m_document = std::move(document);
  if (!CheckStructure()) {
    ReplaceDocument();
    ThrowEngineError(ErrorInvalidFormat);
  }
  CElement* transaction = GetTransaction(true);
  transaction->GetChild(u"ApplicableSupplyChainTradeAgreement", 0, true);
  transaction->GetChild(u"ApplicableSupplyChainTradeDelivery", 0, true);
  transaction->GetChild(u"ApplicableSupplyChainTradeSettlement", 0, true);
  transaction->GetChild(u"IncludedSupplyChainTradeLineItem", 0, true);
}

// Success returns true and each refusal throws; false is not used. The tree is parsed into a local
// pointer and becomes m_document before the structure check, whose lookups work on the member.
bool CInvoiceStream::Load(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  // Whatever happens below, the old document is gone: a failed load leaves no document.
  ReplaceDocument();
  stream->Rewind();
  const uint64_t size = stream->GetSize();
  // Checked before the buffer is allocated. The limit of 64 MiB also keeps the 32-bit casts of the
  // sizes below from cutting anything off.
  if (size > kMaxInvoiceSize) ThrowEngineError(ErrorInvalidFormat);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  uint64_t done = 0;
  while (done < size) {
    const uint32_t n = stream->Read(bytes.data() + done, static_cast<uint32_t>(size - done));
    // A stream that delivers less than its stated size is no error by itself: the buffer is cut to
    // what came, and the parser judges that.
    if (n == 0) break;
    done += n;
  }
  bytes.resize(static_cast<size_t>(done));

  auto document = std::make_unique<XML::Document>(this);
  document->SetOptions(XML::XmlKeepDocType);
  document->LoadFromText(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Received invoices go into new files: a document type (and with it any entity) is refused.
  if (XML::HasDocumentType(*document) || !document->GetRoot() || !document->GetRoot()->GetName())
    ThrowEngineError(ErrorInvalidFormat);
  m_document = std::move(document);

  for (WString& prefix : m_prefixes) prefix.clear();
  XML::Node* root = m_document->GetRoot();
  // For each namespace the first xmlns declaration on the root with its URI gives the prefix:
  // xmlns:a bound to the rsm URI makes the slot "a:", so the usual spelling is not required.
  // Declarations on deeper elements are not looked at and leave the slot empty.
  for (int ns = NsRsm; ns <= NsQdt; ++ns) {
    for (const XML::Attribute* a = root->GetFirstAttribute(); a; a = a->GetNext()) {
      WString prefix;
      const char16_t* value = a->GetValue();
      if (!a->GetPrefix(prefix) || prefix != u"xmlns" || !value) continue;
      if (WString(value) != NamespaceUri(static_cast<Namespace>(ns))) continue;
      m_prefixes[ns] = WString(a->GetLocalName()) + u":";
      break;
    }
  }
  bool ok = false;
  // CheckStructure can throw as well as return false, for instance when the document context is
  // missing. By now m_document is set, so both ways have to remove it again.
  try {
    ok = CheckStructure();
  } catch (...) {
    ReplaceDocument();
    throw;
  }
  if (!ok) {
    ReplaceDocument();
    ThrowEngineError(ErrorInvalidFormat);
  }
  // Kept unless the structure check had to change the tree.
  if (!m_document->IsModified()) m_loadedText = std::move(bytes);
  return true;
}

// Sets m_profile as a side effect, which CheckChild and CheckRow compare levels against. It adds
// nothing to the tree: each lookup runs with creation off.
bool CInvoiceStream::CheckStructure() {
  if (!m_document) return false;
  if (m_prefixes[NsRsm].empty() || m_prefixes[NsRam].empty() || m_prefixes[NsUdt].empty()) {
    LogLineText("ZF namespaces are not found");
    return false;
  }
  CElement* profile = GetProfileElement(false);
  m_profile = profile ? profile->GetProfile() : 0;
  if (m_profile == 0) {
    LogLineText("ZF profile is undefined");
    return false;
  }
  if (!GetHeader(false) || !GetTransaction(false)) {
    LogLineText("ZF header and/or transaction is undefined");
    return false;
  }
  return true;
}

void CInvoiceStream::Save(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  RequireDocument();
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  m_document->Save(memory.Get(), true, false);
  uint64_t count = memory->GetSize();
  memory->Rewind();
  const uint8_t* bytes = memory->GetBuffer(count, 0);
  uint64_t done = 0;
  while (done < count) {
    // Write takes a 32-bit length, so at most 1 GiB goes out per call: 2.5 GiB takes three calls
    // if each writes all it is given. A partial write moves `done` on; one of zero bytes throws,
    // as the loop would otherwise never end.
    const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(count - done, 1u << 30));
    const uint32_t n = stream->Write(bytes + done, piece);
    if (n == 0) ThrowEngineError(ErrorOutOfSpace);
    done += n;
  }
}

// ---------------------------------------------------------------------------------------------

WString CInvoiceStream::QualifiedName(const char16_t* localName, Namespace ns) const {
  if (ns < NsRsm || ns > NsQdt) return WString();
  return m_prefixes[ns] + localName;
}

XML::Node* CInvoiceStream::FindSibling(XML::Node* from, const char16_t* localName, Namespace ns) {
  if (ns < NsRsm || ns > NsQdt) return nullptr;
  // Compared as prefix and local name in place, unit by unit: lookups run for every row of every
  // check. A name shorter than the prefix stops at its terminator, which no prefix unit equals.
  const char16_t* prefix = m_prefixes[ns].c_str();
  const size_t prefixLength = m_prefixes[ns].size();
  // With prefix "ram:" and local name "ID", the name "ram:ID" matches: four units of prefix, then
  // both rests end together. "ram:IDs" fails because the local name ends first.
  auto matches = [&](const char16_t* name) {
    if (!name) return false;
    for (size_t i = 0; i < prefixLength; ++i)
      if (name[i] != prefix[i]) return false;
    const char16_t* a = name + prefixLength;
    const char16_t* b = localName;
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
  };
  for (XML::Node* c = from; c; c = c->GetNextSibling())
    if (c->GetType() == XML::XmlElement && matches(c->GetName())) return c;
  return nullptr;
}

XML::Node* CInvoiceStream::FindChild(XML::Node* parent, const char16_t* localName, Namespace ns, bool create,
                                     uint32_t index) {
  if (ns < NsRsm || ns > NsQdt || !parent) return nullptr;
  uint32_t seen = 0;
  for (XML::Node* c = FindSibling(parent->GetFirstChild(), localName, ns); c;
       c = FindSibling(c->GetNextSibling(), localName, ns)) {
    if (seen++ == index) return c;
  }
  if (!create) return nullptr;
  // Creation may add just the next one. With two matches present `seen` is 2, so index 2 appends a
  // third and index 5 throws.
  if (index != seen) ThrowEngineError(ErrorInvalidUse);
  // Appended behind the existing children, whatever the schema's order; Validate sorts a changed
  // document before checking it.
  return parent->AppendChild((m_prefixes[ns] + localName).c_str(), XML::XmlElement);
}

// A null node gives null, so callers pass a lookup's result straight in. For a node already in the
// cache `cls` is ignored: the class of the first request stays. The object belongs to the stream,
// not to the caller.
CElement* CInvoiceStream::ElementOf(XML::Node* node, const ElementClass* cls) {
  if (!node) return nullptr;
  auto found = m_cache.find(node);
  if (found != m_cache.end()) return found->second;
  auto* element = new CElement(node, this, cls);
  m_cache.emplace(node, element);
  return element;
}

bool CInvoiceStream::GetTestIndicator() {
  RequireDocument();
  XML::Node* context = FindChild(Root(), u"SpecifiedExchangedDocumentContext", NsRsm, false, 0);
  return context ? ElementOf(context, &kDocumentContextClass)->GetIndicator(u"TestIndicator") : false;
}

void CInvoiceStream::SetTestIndicator(bool value) {
  RequireDocument();
  XML::Node* context = FindChild(Root(), u"SpecifiedExchangedDocumentContext", NsRsm, true, 0);
  if (context) ElementOf(context, &kDocumentContextClass)->SetIndicator(u"TestIndicator", value);
}

CElement* CInvoiceStream::GetProfileElement(bool create) {
  RequireDocument();
  XML::Node* context = FindChild(Root(), u"SpecifiedExchangedDocumentContext", NsRsm, create, 0);
  // A missing context throws here, while a missing parameter or ID gives null. CheckStructure
  // relies on that null to report an undefined profile.
  if (!context) ThrowEngineError(ErrorInvalidUse);
  ElementOf(context, &kDocumentContextClass);
  XML::Node* parameter = FindChild(context, u"GuidelineSpecifiedDocumentContextParameter", NsRam, create, 0);
  XML::Node* id = parameter ? FindChild(parameter, u"ID", NsRam, create, 0) : nullptr;
  return id ? ElementOf(id, &kProfileClass) : nullptr;
}

CElement* CInvoiceStream::GetHeader(bool create) {
  RequireDocument();
  return ElementOf(FindChild(Root(), u"HeaderExchangedDocument", NsRsm, create, 0), &kHeaderClass);
}

CElement* CInvoiceStream::GetTransaction(bool create) {
  RequireDocument();
  return ElementOf(FindChild(Root(), u"SpecifiedSupplyChainTradeTransaction", NsRsm, create, 0),
                   &kTradeTransactionClass);
}

// ---------------------------------------------------------------------------------------------
// Validation.

XML::Node* CInvoiceStream::FirstChildToSort(XML::Node* node) {
  XML::Node* first = node ? node->GetFirstChild() : nullptr;
  return first && first->GetType() == XML::XmlElement && first->GetNextSibling() ? first : nullptr;
}

// Example: children A1 B A2 C, start A1, name A. The run is A1 A2; A1 is in place, so the anchor
// stops at B, A2 is moved before it, and B is returned as the start for the next name. One call
// per name in schema order thus sorts the children and leaves those not named behind them.
XML::Node* CInvoiceStream::GatherChildren(XML::Node* parent, XML::Node* start, const char16_t* localName,
                                          Namespace ns) {
  if (!start) return nullptr;
  const WString name = QualifiedName(localName, ns);
  if (name.empty()) return start;
  if (start->GetParent() != parent) return nullptr;
  std::vector<XML::Node*> run;
  for (XML::Node* c = start; c; c = c->GetNextSibling())
    if (c->GetType() == XML::XmlElement && c->GetName() && name == c->GetName()) run.push_back(c);
  // The run goes where `start` is, before the first sibling from there that is not gathered.
  XML::Node* anchor = start;
  // Items that already follow one another from `start` stay put. If anything is left to move, the
  // anchor is a sibling outside the run, so it is not itself removed below.
  size_t inPlace = 0;
  while (anchor && inPlace < run.size() && anchor == run[inPlace])
    anchor = anchor->GetNextSibling(), ++inPlace;
  for (size_t i = inPlace; i < run.size(); ++i) {
    parent->RemoveChild(run[i]);
    parent->InsertChild(run[i], anchor);
  }
  if (inPlace < run.size()) m_document->MarkModified();
  return anchor;
}

XML::Node* CInvoiceStream::CheckChild(XML::Node* parent, const ChildRow& row, uint8_t variant,
                                      uint32_t flags) {
  const uint32_t bit = 1u << variant;
  const bool allowed = (row.allowed & bit) != 0;
  const bool required = (row.required & bit) != 0;
  // The path only when there is something to report.
  auto report = [&](bool error, int32_t code) {
    const WString path = ElementPath(parent) + u"\\" + row.name;
    Report(error, code, path.c_str());
  };
  XML::Node* node = FindChild(parent, row.name, row.ns, false, 0);
  if (node) {
    if (!allowed) {
      report(true, MessageChildNotAllowed);
      return nullptr;
    }
    if (!row.repeatable && FindSibling(node->GetNextSibling(), row.name, row.ns))
      report(true, required ? MessageChildRepeated : MessageOptionalRepeated);
    // With a row level of 3 and a document profile of 2 the child is above the profile. It is
    // still returned for checking; the flag decides between error and warning.
    if (m_profile < row.level[variant & 3])
      report((flags & ProfileViolationsAreErrors) != 0, MessageAboveProfile);
    return node;
  }
  if (allowed && required) report(true, MessageChildMissing);
  return nullptr;
}

void CInvoiceStream::CheckRow(XML::Node* parent, const ChildRow& row, uint8_t variant, uint32_t flags) {
  XML::Node* node = CheckChild(parent, row, variant, flags);
  if (!node) return;
  switch (row.kind) {
    case RowElement:
      if (!row.repeatable) {
        ElementOf(node, row.cls)->Validate(flags);
        break;
      }
      // Each item in turn from the first, without counting from the start again.
      for (XML::Node* child = node; child; child = FindSibling(child->GetNextSibling(), row.name, row.ns)) {
        if (!parent->GetParent()) ThrowEngineError(ErrorInvalidUse);
        ElementOf(child, row.cls)->Validate(flags);
      }
      break;
    case RowDate: {
      // A date row's element wraps its value in a DateTimeString child, which gets a row of its
      // own here. With the masks at VAll that child is required, so an empty date element is
      // reported.
      static constexpr ChildRow kText = {u"DateTimeString",
                                         NsUdt,
                                         RowElement,
                                         &kDateTimeClass,
                                         ListNone,
                                         VAll,
                                         VAll,
                                         VAll,
                                         false,
                                         {1, 1, 1, 1},
                                         true,
                                         nullptr,
                                         0};
      if (XML::Node* text = CheckChild(node, kText, 0, flags))
        ElementOf(text, &kDateTimeClass)->Validate(flags);
      break;
    }
    case RowIndicator:
      if (const int32_t r = CheckIndicatorValue(node))
        Report(true, r, (ElementPath(node) + u"\\Indicator").c_str());
      break;
    case RowCodeChild: {
      if (row.cls) {
        ElementOf(node, row.cls)->Validate(flags);
        break;
      }
      const XML::Node* first = node->GetFirstChild();
      const char16_t* text = first ? first->GetText() : nullptr;
      const WString path = ElementPath(node);
      if (!text || !*text) {
        Report(true, MessageEmptyValue, path.c_str());
        break;
      }
      PackedCode code = PackCode(text);
      // This tax type gets its code set directly, in place of what PackCode returned for it.
      if (row.list == ListTaxType && WString(text) == u"ZF_INSURANCE_TAX") code = 1;
      // Two lookups keep two findings apart. Under the extended profile, a status other than 2
      // means the code is unknown; under the document's own profile, 1 means it is known but
      // belongs to a higher level. Each finding has its own flag for error or warning.
      if (CodeStatus(row.list, code, ProfileExtended) != 2) {
        Report((flags & UnknownCodesAreErrors) != 0, MessageBadValue, path.c_str());
      } else if (CodeStatus(row.list, code, m_profile) == 1) {
        Report((flags & ProfileViolationsAreErrors) != 0, MessageAboveProfile, path.c_str());
      }
      break;
    }
    default:
      break;
  }
}

// The message lives in this stack frame, so a receiver must copy what it wants to keep. The call
// may throw, which ends the check that made it.
void CInvoiceStream::Report(bool error, int32_t code, const char16_t* text) {
  CValidationMessage message(error ? 1 : 0, code, text);
  OnValidationMessage(&message);
}

// Returns true or throws; logging comes first, so a finding can be on record even when it stops
// the run. A receiver that returns false ends validation with ErrorBreakProcessing, for warnings
// too. With no receiver, warnings pass and an error throws.
bool CInvoiceStream::OnValidationMessage(IValidationMessage* message) {
  const bool error = message->GetSeverity() != 0;
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(error ? 2 : 4)) {
    LogLine line(log);
    line << "TQ: " << (error ? "ZF Val Err: " : "ZF Val Warn: ")
         << std::to_string(static_cast<uint32_t>(message->GetCode())).c_str() << " "
         << " # " << (message->GetText() ? message->GetText() : u"") << "\n";
  }
  if (m_receiver) {
    if (m_receiver->OnValidationMessage(message)) return true;
    ThrowEngineError(ErrorBreakProcessing);
  }
  if (!error) return true;
  ThrowEngineError(ErrorNonConform);
}

void CInvoiceStream::OnError(XML::IXmlError* error) {
  if (!error) return;
  // Cleared before Report, which may throw. If the receiver lets the run go on, Validate sees the
  // flag afterwards and returns false.
  m_schemaValid = false;
  Report(true, MessageSchema, error->GetText());
}

void CInvoiceStream::ResolveSchema(ISmartPtr<IStream>& stream, const char16_t* systemId) {
  stream = nullptr;
  // Only our own four files, whatever the text names.
  if (!IsSchemaFileName(systemId)) return;
  if (CApp* app = CApp::Instance()) app->GetResourceStream(stream, (WString(u"zugferd/") + systemId).c_str());
}

void CInvoiceStream::ValidateSchema() {
  // The document as it was read is checked in the text it was read from; a changed one is
  // written out first.
  ISmartPtr<CMemoryStream> memory;
  uint64_t count = m_loadedText.size();
  const uint8_t* bytes = m_loadedText.data();
  if (m_loadedText.empty()) {
    memory = CMemoryStream::Create();
    m_document->Save(memory.Get(), false, false);
    count = memory->GetSize();
    // The schema check takes a 32-bit length. A text of 4 GiB or more counts as invalid, with no
    // message sent.
    if (count > UINT32_MAX) {
      m_schemaValid = false;
      return;
    }
    bytes = memory->GetBuffer(count, 0);
  }
  // Our four schema files are the package's and never change: compiled once a process.
  static const XML::CSchemaSet::Locations kLocations = [] {
    XML::CSchemaSet::Locations locations;
    for (const auto& row : kSchemas) locations.emplace_back(row[0], row[1]);
    return locations;
  }();
  const std::shared_ptr<const XML::CSchemaSet> schemas =
      XML::CSchemaSet::Get(u"tq-zugferd:", kLocations, this);
  m_schemaValid = true;
  schemas->Validate(bytes, static_cast<uint32_t>(count), this, !memory);
}

// The order matters: sort a changed document, then check the schema, then the class tables. A
// schema failure returns false before the tables are used. True means the requested passes ran to
// the end; errors from the tables reach the caller through the receiver or an exception, not
// through the result.
bool CInvoiceStream::Validate(uint32_t flags, IValidationStatus* receiver) {
  m_receiver = receiver;
  RequireDocument();
  XML::Node* root = Root();
  CElement* context = ElementOf(FindChild(root, u"SpecifiedExchangedDocumentContext", NsRsm, false, 0),
                                &kDocumentContextClass);
  CElement* header = GetHeader(false);
  CElement* transaction = GetTransaction(false);
  if (!context || !header || !transaction) ThrowEngineError(ErrorInvalidFormat);
  // Children are appended as they are created, so a changed tree may be out of schema order. An
  // unchanged one is checked in the order it was read.
  if (m_document->IsModified()) {
    if (XML::Node* start = FirstChildToSort(root)) {
      for (const char16_t* name : {u"SpecifiedExchangedDocumentContext", u"HeaderExchangedDocument",
                                   u"SpecifiedSupplyChainTradeTransaction"})
        start = GatherChildren(root, start, name, NsRsm);
    }
    // The reordering pass reaches every level only together with the content flag.
    for (CElement* part : {context, header, transaction}) part->Validate(ReorderChildrenFlag);
  }
  if (flags & ValidateSchemaFlag) {
    ValidateSchema();
    if (!m_schemaValid) return false;
  }
  // Either of the two severity flags starts this pass too, but repeated top-level parts are looked
  // for only with the content flag.
  if (flags & (ValidateContentFlag | UnknownCodesAreErrors | ProfileViolationsAreErrors)) {
    if (flags & ValidateContentFlag) {
      for (const char16_t* name : {u"SpecifiedExchangedDocumentContext", u"HeaderExchangedDocument",
                                   u"SpecifiedSupplyChainTradeTransaction"})
        if (FindChild(root, name, NsRsm, false, 1)) Report(true, MessageChildRepeated, name);
    }
    for (CElement* part : {context, header, transaction}) part->Validate(flags);
  }
  return true;
}

ISmartPtr<IInvoiceStream> CreateInvoiceStream() { return MakeRef<CInvoiceStream>(); }

}  // namespace ZUGFeRD
}  // namespace TQ
