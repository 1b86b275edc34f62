#include "engine/foundation/xml/xml_lite_reader.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "platform/xml_text_reader.h"

namespace TQ::XML {

namespace {

std::atomic<XmlResolver::PackageLookup> g_packageLookup{nullptr};

// Distinct names shared per parse; the name table keeps at least twice as many slots.
constexpr uint32_t kMaxSharedNames = 4096;

// Elements with more attributes keep the parser's order.
constexpr size_t kMaxOrderedAttributes = 64;

const char* MathMLSystemId(uint8_t options) {
  switch (options & XmlMathMLMask) {
    case XmlMathML1Dtd:
      return "http://www.w3.org/Math/DTD/mathml1/mathml.dtd";
    case XmlMathML2Dtd:
      return "http://www.w3.org/Math/DTD/mathml2/mathml2.dtd";
    case XmlMathML3Dtd:
      return "http://www.w3.org/Math/DTD/mathml3/mathml3.dtd";
    default:
      return nullptr;
  }
}

// How the text starts: the byte-order mark's length and the width and order of its code units,
// as far as the first bytes tell (an XML declaration starts with "<?").
struct TextStart {
  uint32_t bomLength = 0;
  uint32_t unit = 1;
  bool bigEndian = false;
};

TextStart DetectStart(const uint8_t* b, uint32_t n) {
  TextStart s;
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    s.bomLength = 3;
  } else if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
    s = {2, 2, false};
  } else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    s = {2, 2, true};
  } else if (n >= 4 && b[0] == '<' && b[1] == 0 && b[2] == '?' && b[3] == 0) {
    s = {0, 2, false};
  } else if (n >= 4 && b[0] == 0 && b[1] == '<' && b[2] == 0 && b[3] == '?') {
    s = {0, 2, true};
  }
  return s;
}

// The ASCII characters of the XML declaration at the start of the text (after the byte-order
// mark), or an empty text when the text has none. `end` receives the byte offset after "?>".
std::string DeclarationText(const uint8_t* b, uint32_t n, const TextStart& s, uint32_t& end) {
  std::string text;
  for (uint32_t i = s.bomLength; i + s.unit <= n && text.size() < 1024; i += s.unit) {
    uint32_t c = s.unit == 1 ? b[i] : s.bigEndian ? (b[i] << 8 | b[i + 1]) : (b[i + 1] << 8 | b[i]);
    if (c > 0x7E) break;
    text.push_back(static_cast<char>(c));
    // Most texts start with their root element: stop at the first character that "<?xml" rules out
    // instead of copying up to a kilobyte of markup.
    if (text.size() <= 5 && text.back() != "<?xml"[text.size() - 1]) break;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "?>") == 0) {
      end = i + s.unit;
      if (text.size() >= 7 && text.compare(0, 5, "<?xml") == 0 &&
          (text[5] == ' ' || text[5] == '\t' || text[5] == '\r' || text[5] == '\n'))
        return text;
      break;
    }
  }
  end = 0;
  return {};
}

// Whether a document type declaration follows `at` before the first element (only white space,
// comments and processing instructions may come between).
bool HasDocumentType(const uint8_t* b, uint32_t n, const TextStart& s, uint32_t at) {
  std::string text;
  for (uint32_t i = at; i + s.unit <= n && text.size() < 65536; i += s.unit) {
    const uint32_t c = s.unit == 1 ? b[i] : s.bigEndian ? (b[i] << 8 | b[i + 1]) : (b[i + 1] << 8 | b[i]);
    text.push_back(c > 0x7E ? '?' : static_cast<char>(c));
  }
  size_t i = 0;
  for (;;) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    if (text.compare(i, 9, "<!DOCTYPE") == 0) return true;
    const char* end = text.compare(i, 4, "<!--") == 0 ? "-->"
                      : text.compare(i, 2, "<?") == 0 ? "?>"
                                                      : nullptr;
    if (!end) return false;
    const size_t close = text.find(end, i + 2);
    if (close == std::string::npos) return false;
    i = close + std::strlen(end);
  }
}

struct Span {
  const uint8_t* at = nullptr;
  size_t length = 0;
};

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Finds `what` from `at`; the offset after it, or `end` when it is missing.
size_t Skip(const uint8_t* text, size_t at, size_t end, const char* what) {
  const size_t n = std::strlen(what);
  for (; at + n <= end; ++at)
    if (std::memcmp(text + at, what, n) == 0) return at + n;
  return end;
}

// The next start tag of markup text from `at` (an ASCII-compatible encoding): its name and the
// names of its attributes in the order written. False at the end of the text, where the markup
// cannot be followed, and at a document type that declares entities (their elements are not in
// the text).
bool NextStartTag(const uint8_t* text, size_t end, size_t& at, Span& name, std::vector<Span>& attributes) {
  attributes.clear();
  for (;;) {
    const void* lt = at < end ? std::memchr(text + at, '<', end - at) : nullptr;
    if (!lt) return false;
    at = static_cast<size_t>(static_cast<const uint8_t*>(lt) - text) + 1;
    if (at >= end) return false;
    const uint8_t c = text[at];
    if (c == '?') {
      at = Skip(text, at, end, "?>");
    } else if (c == '/') {
      at = Skip(text, at, end, ">");
    } else if (c == '!') {
      if (end - at >= 3 && std::memcmp(text + at, "!--", 3) == 0) {
        at = Skip(text, at + 3, end, "-->");
      } else if (end - at >= 8 && std::memcmp(text + at, "![CDATA[", 8) == 0) {
        at = Skip(text, at + 8, end, "]]>");
      } else {
        // A document type declaration, with its internal subset.
        int depth = 0;
        uint8_t quote = 0;
        for (; at < end; ++at) {
          const uint8_t d = text[at];
          if (quote) {
            if (d == quote) quote = 0;
          } else if (d == '"' || d == '\'') {
            quote = d;
          } else if (d == '<' && end - at >= 4 && std::memcmp(text + at, "<!--", 4) == 0) {
            at = Skip(text, at + 4, end, "-->") - 1;
          } else if (d == '<' && end - at >= 8 && std::memcmp(text + at, "<!ENTITY", 8) == 0) {
            return false;
          } else if (d == '[') {
            ++depth;
          } else if (d == ']') {
            --depth;
          } else if (d == '>' && depth <= 0) {
            ++at;
            break;
          }
        }
      }
    } else {
      auto nameEnd = [&](size_t i) {
        while (i < end && !IsSpace(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/') ++i;
        return i;
      };
      size_t i = nameEnd(at);
      name = {text + at, i - at};
      for (;;) {
        while (i < end && IsSpace(text[i])) ++i;
        if (i >= end) return false;
        if (text[i] == '>' || text[i] == '/') {
          at = i;
          return name.length != 0;
        }
        const size_t start = i;
        i = nameEnd(i);
        if (i == start) return false;
        attributes.push_back({text + start, i - start});
        while (i < end && IsSpace(text[i])) ++i;
        if (i >= end || text[i] != '=') return false;
        for (++i; i < end && IsSpace(text[i]);) ++i;
        if (i >= end || (text[i] != '"' && text[i] != '\'')) return false;
        const void* close = std::memchr(text + i + 1, text[i], end - i - 1);
        if (!close) return false;
        i = static_cast<size_t>(static_cast<const uint8_t*>(close) - text) + 1;
      }
    }
  }
}

// Whether an ASCII name of the tree equals the name as written.
bool SameName(const char16_t* name, const Span& written) {
  if (!name) return false;
  size_t i = 0;
  for (; name[i]; ++i)
    if (i >= written.length || name[i] >= 0x80 || name[i] != written.at[i]) return false;
  return i == written.length;
}

bool IsNamespaceDeclaration(const char16_t* name) {
  return name && name[0] == u'x' && name[1] == u'm' && name[2] == u'l' && name[3] == u'n' &&
         name[4] == u's' && (name[5] == 0 || name[5] == u':');
}

class CDtdSource final : public Platform::IXmlDtdSource {
 public:
  explicit CDtdSource(uint8_t options) : m_resolver(options) {}
  bool LoadDtd(const char* publicId, const char* systemId, std::string& bytes) noexcept override {
    // Nothing may be thrown through the parser.
    try {
      return m_resolver.Resolve(publicId, systemId, bytes);
    } catch (...) {
      return false;
    }
  }

 private:
  XmlResolver m_resolver;
};

}  // namespace

void XmlResolver::SetPackageLookup(PackageLookup lookup) { g_packageLookup.store(lookup); }

bool XmlResolver::MapPath(const char* publicId, const char* systemId, WString& path) const {
  const char* folder = nullptr;
  const char* file = nullptr;
  switch (m_options & XmlMathMLMask) {
    case XmlMathML1Dtd:
      path = u"dtd/mathml1/mathml.dtd";
      return true;
    case XmlMathML2Dtd:
      folder = "dtd/mathml2/";
      file = "mathml2.dtd";
      break;
    case XmlMathML3Dtd:
      folder = "dtd/mathml3/";
      file = "mathml3.dtd";
      break;
    default:
      return false;
  }
  // A module is asked for by its system identifier, which the parser has made absolute against
  // the DTD's own; the package keeps the modules beside the DTD under their file names.
  if (publicId && *publicId && systemId && *systemId) {
    const char* slash = std::strrchr(systemId, '/');
    file = slash ? slash + 1 : systemId;
    if (!*file || std::strstr(file, "..")) return false;
  }
  path.clear();
  for (const char* p = folder; *p; ++p) path.push_back(static_cast<char16_t>(*p));
  for (const char* p = file; *p; ++p) path.push_back(static_cast<char16_t>(static_cast<uint8_t>(*p)));
  return true;
}

bool XmlResolver::Resolve(const char* publicId, const char* systemId, std::string& bytes) const {
  PackageLookup lookup = g_packageLookup.load();
  if (!lookup) {
    // The application object installs its lookup when it is made.
    CApp::Instance();
    lookup = g_packageLookup.load();
  }
  WString path;
  if (!lookup || !MapPath(publicId, systemId, path)) return false;
  ISmartPtr<IStream> stream = lookup(u"pdf-orvane.pds", path.c_str());
  if (!stream) return false;
  // A DTD is small; anything claiming more is not one of ours.
  const uint64_t size = stream->GetSize();
  if (size > (16u << 20)) return false;
  bytes.resize(static_cast<size_t>(size));
  stream->Rewind();
  uint32_t done = 0;
  while (done < size) {
    uint32_t got = stream->Read(bytes.data() + done, static_cast<uint32_t>(size - done));
    if (!got) break;
    done += got;
  }
  bytes.resize(done);
  return true;
}

CXMLLiteReader::CXMLLiteReader() : m_reader(new Platform::CXmlTextReader()) { m_stack.reserve(20); }

CXMLLiteReader::~CXMLLiteReader() { delete m_reader; }

void CXMLLiteReader::Destroy() { delete this; }

void CXMLLiteReader::Init(Node* root, Node* prolog, Node* epilog, Document* document) {
  m_root = root;
  m_prolog = prolog;
  m_epilog = epilog;
  m_document = document;
  m_headerOnly = !prolog && !epilog;
  m_stack.clear();
  m_reader->Close();
}

const char16_t* CXMLLiteReader::QualifiedName() {
  return QualifiedName(m_reader->GetPrefix(), m_reader->GetLocalName());
}

const char16_t* CXMLLiteReader::QualifiedName(const char* prefix, const char* local) {
  if (!local) local = "";
  if (!prefix) prefix = "";
  // FNV-1a over the qualified name as it is spelt, measuring it on the way.
  uint32_t hash = 2166136261u;
  auto mix = [&hash](const char* p) {
    size_t n = 0;
    for (; p[n]; ++n) hash = (hash ^ static_cast<uint8_t>(p[n])) * 16777619u;
    return n;
  };
  const size_t prefixLength = mix(prefix);
  if (prefixLength) hash = (hash ^ static_cast<uint8_t>(':')) * 16777619u;
  const size_t localLength = mix(local);
  const size_t length = prefixLength + (prefixLength ? 1 : 0) + localLength;

  auto same = [](const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  };
  auto matches = [&](const NameSlot& slot) {
    if (slot.hash != hash || slot.length != length) return false;
    const char* key = m_namePool.data() + slot.key;
    if (!prefixLength) return same(key, local, localLength);
    return same(key, prefix, prefixLength) && key[prefixLength] == ':' &&
           same(key + prefixLength + 1, local, localLength);
  };
  size_t mask = m_names.size() - 1;
  size_t at = hash & mask;
  for (; m_names[at].name; at = (at + 1) & mask)
    if (matches(m_names[at])) return m_names[at].name;

  const size_t key = m_namePool.size();
  m_namePool.insert(m_namePool.end(), prefix, prefix + prefixLength);
  if (prefixLength) m_namePool.push_back(':');
  m_namePool.insert(m_namePool.end(), local, local + localLength);
  const char16_t* name = m_document->CopyUtf8(m_namePool.data() + key, length);
  // Past a bound, names are no longer shared: a document of ever new names must not grow the
  // table, and the table stays at most half full.
  if (!name || m_nameCount >= kMaxSharedNames) {
    m_namePool.resize(key);
    return name;
  }
  if (2 * (m_nameCount + 1) > m_names.size()) {
    GrowNames();
    mask = m_names.size() - 1;
    for (at = hash & mask; m_names[at].name;) at = (at + 1) & mask;
  }
  m_names[at] = {hash, static_cast<uint32_t>(length), key, name};
  ++m_nameCount;
  return name;
}

void CXMLLiteReader::GrowNames() {
  decltype(m_names) slots(m_names.size() * 2);
  const size_t mask = slots.size() - 1;
  for (const NameSlot& slot : m_names) {
    if (!slot.name) continue;
    size_t at = slot.hash & mask;
    while (slots[at].name) at = (at + 1) & mask;
    slots[at] = slot;
  }
  m_names.swap(slots);
}

const char16_t* CXMLLiteReader::Value() {
  const char* value = m_reader->GetValue();
  return value ? m_document->CopyUtf8(value, std::strlen(value)) : nullptr;
}

Attribute* CXMLLiteReader::ReadAttributes() {
  struct CList final : Platform::IXmlAttributeVisitor {
    CXMLLiteReader& reader;
    Attribute* head = nullptr;
    Attribute* tail = nullptr;
    explicit CList(CXMLLiteReader& r) : reader(r) {}
    void OnAttribute(const char* prefix, const char* localName, const char* value) override {
      Attribute* attribute = reader.m_document->NewAttribute();
      attribute->m_name = reader.QualifiedName(prefix, localName);
      attribute->m_value = reader.m_document->CopyUtf8(value);
      (tail ? tail->m_next : head) = attribute;
      tail = attribute;
    }
  } list(*this);
  m_reader->VisitAttributes(list);
  return list.head;
}

Attribute* CXMLLiteReader::InDocumentOrder(const char16_t* name, Attribute* head, uint64_t element) {
  // The parser gives namespace declarations first; the order matters only when there are both.
  bool declarations = false;
  bool others = false;
  size_t count = 0;
  for (Attribute* a = head; a; a = a->m_next, ++count)
    (IsNamespaceDeclaration(a->m_name) ? declarations : others) = true;
  if (!declarations || !others || !m_scanUsable || count > kMaxOrderedAttributes) return head;

  // Elements and start tags match one to one; any disagreement with the tree ends the scanning
  // for this parse, and the parser's order stands.
  Span tag;
  std::vector<Span> written;
  bool found = false;
  while (m_tagsScanned <= element) {
    if (!NextStartTag(m_text, m_textSize, m_scanAt, tag, written)) break;
    found = m_tagsScanned++ == element;
  }
  // Attributes the document type supplies are not written: they follow the written ones.
  Attribute* byPosition[kMaxOrderedAttributes];
  bool matches = found && SameName(name, tag) && written.size() <= count;
  for (size_t i = 0; matches && i < written.size(); ++i) {
    Attribute* a = head;
    while (a && !SameName(a->m_name, written[i])) a = a->m_next;
    byPosition[i] = a;
    matches = a != nullptr;
    for (size_t j = 0; matches && j < i; ++j) matches = byPosition[j] != a;
  }
  if (!matches) {
    m_scanUsable = false;
    return head;
  }
  size_t placed = written.size();
  for (Attribute* a = head; a; a = a->m_next) {
    if (std::find(byPosition, byPosition + written.size(), a) == byPosition + written.size())
      byPosition[placed++] = a;
  }
  for (size_t i = 0; i + 1 < count; ++i) byPosition[i]->m_next = byPosition[i + 1];
  byPosition[count - 1]->m_next = nullptr;
  return byPosition[0];
}

Node* CXMLLiteReader::Container(bool elementSeen) const {
  if (!m_stack.empty()) return m_stack.back();
  return elementSeen ? m_epilog : m_prolog;
}

void CXMLLiteReader::AddDeclaration(const uint8_t* bytes, uint32_t count) {
  if (!m_prolog) return;
  uint32_t end = 0;
  std::string text = DeclarationText(bytes, count, DetectStart(bytes, count), end);
  if (text.empty()) return;
  Node* node = m_document->NewNode(XmlDeclaration);
  node->m_text = m_document->CopyUtf8("xml");
  Attribute* tail = nullptr;
  size_t i = 5;
  const size_t stop = text.size() - 2;
  auto space = [&] {
    while (i < stop && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  };
  for (;;) {
    space();
    size_t nameStart = i;
    while (i < stop && text[i] != '=' && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' &&
           text[i] != '\n')
      ++i;
    if (i == nameStart) break;
    std::string name = text.substr(nameStart, i - nameStart);
    space();
    if (i >= stop || text[i] != '=') break;
    ++i;
    space();
    if (i >= stop || (text[i] != '"' && text[i] != '\'')) break;
    const char quote = text[i++];
    size_t valueEnd = text.find(quote, i);
    if (valueEnd == std::string::npos || valueEnd > stop) break;
    Attribute* attribute = m_document->NewAttribute();
    attribute->m_name = m_document->CopyUtf8(name.c_str());
    attribute->m_value = m_document->CopyUtf8(text.substr(i, valueEnd - i).c_str());
    (tail ? tail->m_next : node->m_firstAttribute) = attribute;
    tail = attribute;
    i = valueEnd + 1;
  }
  m_prolog->InsertChild(node, nullptr);
}

int32_t CXMLLiteReader::Parse(const uint8_t* bytes, uint32_t count) {
  if (!m_document || !m_root) ThrowEngineError(ErrorInvalidUse);
  if (!bytes) count = 0;
  // MathML text gets a document type line naming its DTD, placed after the byte-order mark and
  // the XML declaration, in the text's own code units.
  std::string withDocType;
  const char* systemId = MathMLSystemId(m_options);
  std::unique_ptr<CDtdSource> source;
  if (systemId) {
    source = std::make_unique<CDtdSource>(m_options);
    const TextStart start = DetectStart(bytes, count);
    uint32_t insertAt = start.bomLength;
    uint32_t declarationEnd = 0;
    if (!DeclarationText(bytes, count, start, declarationEnd).empty()) insertAt = declarationEnd;
    // A text that names its DTD itself keeps its own declaration (a second one would make it
    // malformed); the DTD still comes from the package.
    const bool ownDocType = HasDocumentType(bytes, count, start, insertAt);
    std::string line =
        ownDocType ? std::string() : std::string("<!DOCTYPE math SYSTEM \"") + systemId + "\">\r";
    withDocType.assign(reinterpret_cast<const char*>(bytes), insertAt);
    for (char c : line) {
      if (start.unit == 2 && start.bigEndian) withDocType.push_back(0);
      withDocType.push_back(c);
      if (start.unit == 2 && !start.bigEndian) withDocType.push_back(0);
    }
    withDocType.append(reinterpret_cast<const char*>(bytes) + insertAt, count - insertAt);
    bytes = reinterpret_cast<const uint8_t*>(withDocType.data());
    count = static_cast<uint32_t>(withDocType.size());
  }
  if (!m_reader->Open(bytes, count, source != nullptr, source.get())) return XmlReadMalformed;
  if (m_schemas) {
    const Platform::CXmlSchemaSet* schemas = std::exchange(m_schemas, nullptr);
    Platform::IXmlValidityReceiver* receiver = std::exchange(m_validity, nullptr);
    if (!m_reader->ValidateWith(*schemas, receiver) && receiver)
      receiver->OnValidity(0, "the validation could not be set up");
  }
  // Names are shared within one parse; the document's arena may be new at the next.
  m_names.assign(64, NameSlot{});
  m_text = bytes;
  m_textSize = count;
  m_scanAt = 0;
  m_tagsScanned = 0;
  m_scanUsable = DetectStart(bytes, count).unit == 1;
  uint64_t elements = 0;
  m_namePool.clear();
  m_nameCount = 0;

  bool elementSeen = false;
  bool first = true;
  int32_t result = XmlReadEnd;
  for (;;) {
    Platform::XmlReaderNode type;
    const int32_t step = m_reader->Read(type);
    if (step <= 0) {
      result = step == 0 ? XmlReadEnd : XmlReadMalformed;
      break;
    }
    if (first) {
      first = false;
      if (!m_headerOnly) AddDeclaration(bytes, count);
    }
    Node* parent = m_stack.empty() ? nullptr : m_stack.back();
    switch (type) {
      case Platform::XmlReaderNode::Element: {
        const bool empty = m_reader->IsEmptyElement();
        Node* node = parent ? m_document->NewNode(XmlElement) : m_root;
        const char* prefix;
        const char* local;
        m_reader->GetElementName(prefix, local);
        node->m_text = QualifiedName(prefix, local);
        node->m_firstAttribute = InDocumentOrder(node->m_text, ReadAttributes(), elements++);
        if (parent) parent->AppendParsed(node);
        elementSeen = true;
        if (m_headerOnly) {
          m_reader->Close();
          return XmlReadMore;
        }
        if (!empty) m_stack.push_back(node);
        break;
      }
      case Platform::XmlReaderNode::Whitespace:
      case Platform::XmlReaderNode::SignificantWhitespace:
        if (!(m_options & XmlKeepWhitespace)) break;
        [[fallthrough]];
      case Platform::XmlReaderNode::Text:
        if (parent) {
          // The value goes into the arena once, straight from the parser's UTF-8.
          Node* node = m_document->NewNode(XmlText);
          node->m_text = Value();
          parent->AppendParsed(node);
        }
        break;
      case Platform::XmlReaderNode::CData:
        if (parent && (m_options & XmlKeepCData)) {
          Node* node = m_document->NewNode(XmlCData);
          node->m_text = Value();
          parent->AppendParsed(node);
        }
        break;
      case Platform::XmlReaderNode::ProcessingInstruction: {
        Node* container = Container(elementSeen);
        if (m_headerOnly || !container) break;
        Node* node = m_document->NewNode(XmlProcessingInstruction);
        node->m_text = QualifiedName();
        if (const char16_t* data = m_document->CopyUtf8(m_reader->GetValue())) {
          node->m_firstAttribute = m_document->NewAttribute();
          node->m_firstAttribute->m_value = data;
        }
        container->InsertChild(node, nullptr);
        break;
      }
      case Platform::XmlReaderNode::Comment: {
        Node* container = Container(elementSeen);
        if (m_headerOnly || !container || !(m_options & XmlKeepComments)) break;
        Node* node = m_document->NewNode(XmlComment);
        node->m_text = m_document->CopyUtf8(m_reader->GetValue());
        container->InsertChild(node, nullptr);
        break;
      }
      case Platform::XmlReaderNode::DocumentType: {
        if (m_headerOnly || !m_prolog || !(m_options & XmlKeepDocType)) break;
        Node* node = m_document->NewNode(XmlDocumentType);
        node->m_text = QualifiedName();
        const char16_t* publicId = m_document->CopyUtf8(m_reader->GetPublicId());
        const char16_t* systemIdText = m_document->CopyUtf8(m_reader->GetSystemId());
        Attribute* tail = nullptr;
        if (publicId) {
          tail = node->m_firstAttribute = m_document->NewAttribute();
          tail->m_name = u"PUBLIC";
          tail->m_value = publicId;
        }
        if (systemIdText) {
          Attribute* attribute = m_document->NewAttribute();
          attribute->m_name = u"SYSTEM";
          attribute->m_value = systemIdText;
          (tail ? tail->m_next : node->m_firstAttribute) = attribute;
        }
        m_prolog->InsertChild(node, nullptr);
        break;
      }
      case Platform::XmlReaderNode::EndElement:
        if (!m_stack.empty()) m_stack.pop_back();
        break;
      default:
        break;
    }
  }
  m_reader->Close();
  return result;
}

}  // namespace TQ::XML
