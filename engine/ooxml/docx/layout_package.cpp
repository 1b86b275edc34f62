/*
 * Turns the relationships of a package into parsed XML, data streams and decoded pictures.
 * OpenMain has to run first: it fills the main part's relationship list, against which FindByType,
 * GetRelationshipsOf and OpenXml work. Apart from the main document itself, targets are turned
 * into part names by PartNameOf, whose empty answer means the target must not be opened and
 * becomes null for the caller. Parsed parts, relationship lists and pictures are kept in maps of
 * the package object, so the plain pointers handed out stay valid only as long as it lives.
 */
#include "engine/ooxml/docx/layout_package.h"

#include <cstring>

#include "engine/content/model/shared_bitmap.h"
#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xhtml/layout/layout_images.h"
#include "engine/ooxml/ooxml_xml.h"

namespace TQ::OOXML::DOCX {
namespace {

constexpr char16_t kOfficeDocumentType[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
// The strict vocabulary names the same relationships under another base.
constexpr char16_t kStrictBase[] = u"http://purl.oclc.org/ooxml/officeDocument/relationships/";

bool StartsWith(const WString& text, const char16_t* head) {
  const size_t n = std::char_traits<char16_t>::length(head);
  return text.size() >= n && text.compare(0, n, head) == 0;
}

// Transitional and strict types come out alike: either base followed by "styles" gives "styles",
// so lookups by type need to know one spelling only.
WString ShortType(const WString& type) {
  if (StartsWith(type, kRelationshipBase))
    return type.substr(std::char_traits<char16_t>::length(kRelationshipBase));
  if (StartsWith(type, kStrictBase)) return type.substr(std::char_traits<char16_t>::length(kStrictBase));
  return type;
}

// A document type declaration stands before the root element, so the prolog's children are
// searched, not the root's. Without a prolog the answer is false.
bool HasDocType(const XML::Document& document) {
  for (XML::Node* node = document.GetProlog() ? document.GetProlog()->GetFirstChild() : nullptr; node;
       node = node->GetNextSibling())
    if (node->GetType() == XML::XmlDocumentType) return true;
  return false;
}

}  // namespace

const char16_t* LocalName(const XML::Node* node) { return node ? node->GetLocalName() : u""; }

// The comparison takes in the terminating zero, so "p" does not match an element named "pPr". Null
// and nodes that are not elements give false.
bool IsElement(const XML::Node* node, const char16_t* local) {
  return node && node->GetType() == XML::XmlElement && std::char_traits<char16_t>::compare(
                                                             LocalName(node), local,
                                                             std::char_traits<char16_t>::length(local) + 1) == 0;
}

XML::Node* FirstElement(const XML::Node* parent) {
  XML::Node* node = parent ? parent->GetFirstChild() : nullptr;
  while (node && node->GetType() != XML::XmlElement) node = node->GetNextSibling();
  return node;
}

XML::Node* NextElement(const XML::Node* node) {
  XML::Node* next = node ? node->GetNextSibling() : nullptr;
  while (next && next->GetType() != XML::XmlElement) next = next->GetNextSibling();
  return next;
}

// Leading blanks and one sign are accepted, then digits up to the first other character: "-12.5"
// gives -12, "12pt" gives 12, and "auto" gives the fallback.
int64_t AttributeInt(const XML::Node* node, const char16_t* local, int64_t fallback) {
  const char16_t* text = XmlGetAttributeText(node, local, nullptr);
  if (!text) return fallback;
  while (*text == u' ') ++text;
  bool negative = false;
  if (*text == u'-' || *text == u'+') negative = *text++ == u'-';
  if (*text < u'0' || *text > u'9') return fallback;
  int64_t value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    // Checked after each digit, so the value stays far below the 64-bit limit before it is
    // multiplied again; a number above 2^40 counts as malformed.
    if (value > (int64_t{1} << 40)) return fallback;
  }
  // Producers write fractional measures now and then ("12.5"): the integer part counts.
  return negative ? -value : value;
}

// Only direct children are joined, and comments are left out. A null node gives an empty text.
WString ElementText(const XML::Node* node) {
  WString text;
  for (XML::Node* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling())
    if (const char16_t* part = child->GetText(); part && child->GetType() != XML::XmlComment) text += part;
  return text;
}

CLayoutPackage::CLayoutPackage(OPC::Package* package) : m_package(package) {}
CLayoutPackage::~CLayoutPackage() = default;

// Null stands for every refusal, but opening or reading the part may also throw. ReadRelationships
// and OpenXml catch that and treat the part as missing; OpenMain lets it pass to its caller.
std::unique_ptr<XML::Document> CLayoutPackage::ParsePart(const char* name) {
  if (!m_package || !name || !*name) return nullptr;
  ISmartPtr<OPC::Part> part = m_package->OpenPart(name);
  if (!part) return nullptr;
  ISmartPtr<IStream> stream;
  part->GetStream(stream, false);
  // The size is tested before anything is parsed, so an oversized part costs no document tree.
  if (!stream || stream->GetSize() > kMaxPartBytes) return nullptr;
  auto document = std::make_unique<XML::Document>();
  // Blanks inside text elements are text; the declaration of a document type is kept only to
  // refuse the part.
  document->SetOptions(XML::XmlKeepWhitespace | XML::XmlKeepDocType);
  stream->Rewind();
  document->Load(stream.Get(), false);
  // A part the reader could not take whole (malformed, nested past its depth limit) is refused
  // rather than laid out in part.
  if (HasDocType(*document) || !document->GetRoot() || !document->IsWellFormed()) return nullptr;
  return document;
}

// Appends to `out` in document order, which decides what the lookups by type and id find first. A
// missing or unreadable relationships part adds nothing and is no error, since a part need not
// have one.
void CLayoutPackage::ReadRelationships(const char* partName, tq_vector<Relationship>& out) {
  const AString relsName = OPC::Package::RelsPartNameFor(partName);
  std::unique_ptr<XML::Document> rels;
  try {
    rels = ParsePart(relsName.c_str());
  } catch (const IException&) {
    rels.reset();
  }
  if (!rels) return;
  for (XML::Node* node = FirstElement(rels->GetRoot()); node; node = NextElement(node)) {
    if (!IsElement(node, u"Relationship")) continue;
    Relationship r;
    const char16_t* id = XmlGetAttributeText(node, u"Id", nullptr);
    const char16_t* type = XmlGetAttributeText(node, u"Type", nullptr);
    const char16_t* target = XmlGetAttributeText(node, u"Target", nullptr);
    const char16_t* mode = XmlGetAttributeText(node, u"TargetMode", nullptr);
    if (!id || !type || !target) continue;
    r.id = id;
    r.type = ShortType(type);
    r.target = target;
    // Nine characters cover the eight of "External" and its end, so a longer word with the same
    // start is not taken for it.
    r.external = mode && std::char_traits<char16_t>::compare(mode, u"External", 9) == 0;
    out.push_back(std::move(r));
  }
}

// The first officeDocument relationship decides: when its target is external or cannot be parsed
// the result is false, and no later one is tried.
bool CLayoutPackage::OpenMain() {
  tq_vector<Relationship> root;
  ReadRelationships("", root);
  for (const Relationship& r : root) {
    if (r.type != u"officeDocument" && r.type != WString(kOfficeDocumentType)) continue;
    if (r.external || OpcTargetHasScheme(r.target.c_str())) return false;
    m_mainName = OPC::OpcResolvePartName("", OPC::OpcNarrow(r.target.c_str()).c_str());
    m_main = ParsePart(m_mainName.c_str());
    if (!m_main) return false;
    // Targets are relative to the part that names them, so the part name is stored beside the list
    // for PartNameOf to resolve against.
    m_relationships.partName = m_mainName;
    ReadRelationships(m_mainName.c_str(), m_relationships.list);
    return true;
  }
  return false;
}

const Relationship* PartRelationships::Find(const WString& id) const {
  for (const Relationship& r : list)
    if (r.id == id) return &r;
  return nullptr;
}

const Relationship* CLayoutPackage::FindByType(const char16_t* type) const {
  for (const Relationship& r : m_relationships.list)
    if (r.type == type) return &r;
  return nullptr;
}

AString CLayoutPackage::PartNameOf(const PartRelationships* source, const Relationship* relationship) const {
  if (!source || !relationship || relationship->external || OpcTargetHasScheme(relationship->target.c_str()) ||
      relationship->target.empty())
    return AString();
  return OPC::OpcResolvePartName(source->partName.c_str(), OPC::OpcNarrow(relationship->target.c_str()).c_str());
}

const PartRelationships* CLayoutPackage::GetRelationshipsOf(const Relationship* relationship) {
  const AString name = PartNameOf(&m_relationships, relationship);
  if (name.empty()) return nullptr;
  // A part without relationships still gets an entry with an empty list, so null is returned only
  // for a target that may not be opened, and the lookup runs once per part.
  auto& slot = m_partRelationships[name];
  if (!slot) {
    slot = std::make_unique<PartRelationships>();
    slot->partName = name;
    ReadRelationships(name.c_str(), slot->list);
  }
  return slot.get();
}

XML::Document* CLayoutPackage::OpenXml(const Relationship* relationship) {
  const AString name = PartNameOf(&m_relationships, relationship);
  if (name.empty()) return nullptr;
  auto found = m_parts.find(name);
  if (found == m_parts.end()) {
    std::unique_ptr<XML::Document> document;
    try {
      document = ParsePart(name.c_str());
    } catch (const IException&) {
      document.reset();
    }
    // A refused part is stored as null too, so asking again does not parse it again.
    found = m_parts.emplace(name, std::move(document)).first;
  }
  return found->second.get();
}

ISmartPtr<IStream> CLayoutPackage::OpenData(const Relationship* relationship) {
  return OpenData(&m_relationships, relationship);
}

ISmartPtr<IStream> CLayoutPackage::OpenData(const PartRelationships* source, const Relationship* relationship) {
  const AString name = PartNameOf(source, relationship);
  if (name.empty() || !m_package) return nullptr;
  ISmartPtr<OPC::Part> part = m_package->OpenPart(name.c_str());
  if (!part) return nullptr;
  ISmartPtr<IStream> stream;
  part->GetStream(stream, false);
  return stream;
}

ISmartPtr<Content::ISharedBitmap> CLayoutPackage::GetPicture(const PartRelationships* source, const WString& id) {
  if (!source) return nullptr;
  // Ids are unique only within one part: "rId1" of a header and "rId1" of the main document may be
  // different pictures, so the key joins part name and id.
  const WString key = OPC::OpcWide(source->partName.c_str()) + u"#" + id;
  if (auto found = m_pictures.find(key); found != m_pictures.end()) return found->second;
  ISmartPtr<Content::ISharedBitmap> picture;
  const Relationship* relationship = source->Find(id);
  if (relationship && relationship->type == u"image") {
    try {
      if (ISmartPtr<IStream> stream = OpenData(source, relationship)) picture = XHTML::DecodeSharedBitmap(stream.Get());
    } catch (const IException&) {
      picture.Reset();
    }
    if (picture) {
      uint32_t w = 0, h = 0;
      picture->GetSize(w, h);
      if (w == 0 || h == 0) picture.Reset();
    }
  }
  // Failures are kept as well, so a picture that cannot be decoded is tried once.
  m_pictures[key] = picture;
  return picture;
}

}  // namespace TQ::OOXML::DOCX
