/*
 * Turns markup bytes into a tree of CXamlNode in one forward pass over the XML reader, then
 * numbers the nodes the code behind hears of. For each element the reader first hands over the
 * attributes, which are split into namespace bindings and pending attributes; only then are
 * prefixes resolved and the node hung under the innermost open element. Bindings live on one stack
 * that grows at a start tag and shrinks back when that element ends. The first problem stops the
 * pass, and ParseXamlMarkup hands out a tree only after the whole text was read.
 */
#include "platform/xaml/xaml_markup.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/xml_text_reader.h"

namespace TQ::Platform::Xaml {

namespace {

// Accepted on attributes only, so xml:space passes while an element with the xml prefix is
// refused.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The events of the element classes our markup can make, sorted for the search.
constexpr std::array<std::string_view, 33> kEventNames = {
    "Checked",
    "Click",
    "Completed",
    "ContextMenuOpening",
    "CurrentStateChanged",
    "CurrentStateChanging",
    "DoubleTapped",
    "GotFocus",
    "Holding",
    "KeyDown",
    "KeyUp",
    "Loaded",
    "Loading",
    "LostFocus",
    "PointerCanceled",
    "PointerCaptureLost",
    "PointerEntered",
    "PointerExited",
    "PointerMoved",
    "PointerPressed",
    "PointerReleased",
    "PointerWheelChanged",
    "RightTapped",
    "Scroll",
    "SelectionChanged",
    "SizeChanged",
    "Tapped",
    "TextChanged",
    "TextChanging",
    "Unchecked",
    "Unloaded",
    "ValueChanged",
    "BeforeTextChanging",
};

// Prefix bindings in force at one element.
struct CScope {
  std::vector<std::pair<std::string, std::string>> bindings;  // prefix ("" default) → URI
};

// Made for a single Read: the binding stack and the error target belong to one document. It is its
// own attribute visitor, so OnAttribute runs inside Read, during VisitAttributes.
class CMarkupReader : public IXmlAttributeVisitor {
 public:
  CMarkupReader(const CXamlLimits& limits, std::string* error) : m_limits(limits), m_error(error) {}

  // On failure `root` may already hold a partial tree, because the root node is stored as soon as
  // its start tag is read. The caller must drop it.
  HResult Read(const uint8_t* bytes, size_t count, std::unique_ptr<CXamlNode>& root) {
    // Tested before the reader opens the bytes, so oversized input costs no parsing.
    if (count > m_limits.maxBytes) return Fail("the markup is larger than a page may be");
    if (!m_reader.Open(bytes, count, false, nullptr)) return Fail("the markup cannot be read");
    // The path from the root to the current element. The pointers stay good while children are
    // added, since a growing vector moves the unique_ptrs and not the nodes they own.
    std::vector<CXamlNode*> open;
    // The size of m_bindings before each open element, one entry per entry of `open`; cutting back
    // to it ends that element's namespace declarations.
    std::vector<size_t> scopeSizes;
    uint32_t elements = 0;
    XmlReaderNode type = XmlReaderNode::None;
    int32_t step;
    while ((step = m_reader.Read(type)) == 1) {
      switch (type) {
        case XmlReaderNode::Element: {
          if (open.empty() && root) return Fail("the markup has more than one root element");
          if (++elements > m_limits.maxElements) return Fail("the markup has too many elements");
          // `open` holds the ancestors only: with a limit of 128 an element with 127 ancestors
          // passes and one with 128 fails, even if it is empty.
          if (open.size() >= m_limits.maxDepth) return Fail("the markup is nested too deeply");
          const bool empty = m_reader.IsEmptyElement();
          const char* prefix = nullptr;
          const char* localName = nullptr;
          m_reader.GetElementName(prefix, localName);
          // Must come before VisitAttributes, which pushes this element's own declarations; taken
          // later, they would leak to its siblings.
          scopeSizes.push_back(m_bindings.size());
          m_pending.clear();
          m_attributeCount = 0;
          // Fills m_bindings and m_pending. No prefix may be resolved before this returns, since
          // an element can use a prefix that one of its own later attributes declares.
          m_reader.VisitAttributes(*this);
          if (m_attributeCount > m_limits.maxAttributes) return Fail("an element has too many attributes");
          auto node = std::make_unique<CXamlNode>();
          node->localName = localName ? localName : "";
          // A prefix the reader could not bind stays in the name.
          if (node->localName.empty() || node->localName.find(':') != std::string::npos)
            return Fail("an element has a prefix without a namespace: " + node->localName);
          // An element without prefix takes the default namespace. With no default declared
          // Resolve gives null, and the element fails.
          const std::string* uri = Resolve(prefix ? prefix : "");
          if (!uri) return Fail("an element has a prefix without a namespace: " + node->localName);
          node->namespaceUri = *uri;
          if (node->namespaceUri != kPresentationNamespace && node->namespaceUri != kLanguageNamespace)
            return Fail("an element lies outside the namespaces of the markup: " + node->localName);
          for (auto& [attributePrefix, name, value] : m_pending) {
            CXamlAttribute attribute;
            // The default namespace does not reach attributes: one without prefix keeps an empty
            // namespaceUri, which is what FindAttribute("", ...) and HasEventHandler look for.
            if (!attributePrefix.empty()) {
              const std::string* attributeUri = Resolve(attributePrefix);
              if (!attributeUri) return Fail("an attribute has a prefix without a namespace: " + name);
              attribute.namespaceUri = *attributeUri;
              if (attribute.namespaceUri != kLanguageNamespace &&
                  attribute.namespaceUri != kPresentationNamespace && attribute.namespaceUri != kXmlNamespace)
                return Fail("an attribute lies outside the namespaces of the markup: " + name);
            }
            if (name.find(':') != std::string::npos)
              return Fail("an attribute has a prefix without a namespace: " + name);
            attribute.localName = std::move(name);
            attribute.value = std::move(value);
            node->attributes.push_back(std::move(attribute));
          }
          // Taken before the move below empties `node`.
          CXamlNode* raw = node.get();
          if (open.empty()) {
            root = std::move(node);
          } else {
            open.back()->children.push_back(std::move(node));
          }
          // An empty element gets no EndElement, so its scope is closed here and it never enters
          // `open`.
          if (empty) {
            m_bindings.resize(scopeSizes.back());
            scopeSizes.pop_back();
            Trim(raw->text);
          } else {
            open.push_back(raw);
          }
          break;
        }
        case XmlReaderNode::EndElement:
          if (open.empty()) return Fail("the markup closes an element it never opened");
          // Trimmed only at the end tag, once the pieces are joined. " Hi " followed by CDATA
          // "there" gives "Hi there"; trimming each piece would lose the inner space.
          Trim(open.back()->text);
          open.pop_back();
          m_bindings.resize(scopeSizes.back());
          scopeSizes.pop_back();
          break;
        case XmlReaderNode::Text:
        case XmlReaderNode::CData:
          // Text outside the root has no element to go to and is dropped.
          if (!open.empty()) {
            const char* value = m_reader.GetValue();
            if (value) open.back()->text += value;
          }
          break;
        case XmlReaderNode::DocumentType:
          return Fail("the markup declares a document type");
        default:
          break;
      }
    }
    // The loop ends on any step other than 1; a negative one is the reader's error, the rest is
    // the end of input.
    if (step < 0) return Fail("the markup is not well-formed XML");
    if (!root) return Fail("the markup has no root element");
    return kOk;
  }

  void OnAttribute(const char* prefix, const char* localName, const char* value) override {
    // Namespace declarations count towards maxAttributes too, although they never become
    // attributes of the node.
    ++m_attributeCount;
    const std::string p = prefix ? prefix : "";
    const std::string name = localName ? localName : "";
    if (p == "xmlns") {
      m_bindings.emplace_back(name, value);
    } else if (p.empty() && name == "xmlns") {
      // The default namespace is stored under the empty prefix, the same key Resolve gets for an
      // element without prefix.
      m_bindings.emplace_back(std::string(), value);
    } else {
      m_pending.push_back({p, name, value});
    }
  }

 private:
  struct CPendingAttribute {
    std::string prefix;
    std::string name;
    std::string value;
  };

  // Searches from the newest binding back, so an inner declaration hides an outer one of the same
  // prefix. The result points into m_bindings and must be copied before that vector changes.
  const std::string* Resolve(const std::string& prefix) {
    // The xml prefix is bound without a declaration, and being tested first it cannot be rebound
    // by the markup.
    if (prefix == "xml") return &m_xml;
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
      if (it->first == prefix) return &it->second;
    return nullptr;
  }

  // Strips the four XML white space characters. " Hi " gives end 3 and begin 1, so two characters
  // remain; text of blanks alone becomes empty.
  static void Trim(std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t end = text.size();
    while (end > 0 && blank(text[end - 1])) --end;
    size_t begin = 0;
    while (begin < end && blank(text[begin])) ++begin;
    text = text.substr(begin, end - begin);
  }

  // Returns the failure code so that a check can report and leave in one statement; the text is
  // lost when the caller passed no string.
  HResult Fail(std::string why) {
    if (m_error) *m_error = std::move(why);
    return kXamlParseFailed;
  }

  // Held by reference: the limits must outlive the reader.
  const CXamlLimits& m_limits;
  std::string* m_error;
  CXmlTextReader m_reader;
  std::vector<std::pair<std::string, std::string>> m_bindings;
  std::vector<CPendingAttribute> m_pending;
  uint32_t m_attributeCount = 0;
  // A string rather than a view, so Resolve can return its address like that of any binding.
  std::string m_xml{kXmlNamespace};
};

// Walks in document order, parent before children, carrying the last number used. A named Grid
// gets 1; its Grid.Resources gets none, but a named brush inside gets 2, and a Button with Click
// after it 3. An empty name still counts, as GetName returns non-null for it.
int32_t Number(CXamlNode& node, int32_t last) {
  if (!node.IsPropertyElement() && (node.GetName() || node.HasEventHandler())) node.connectionId = ++last;
  for (auto& child : node.children) last = Number(*child, last);
  return last;
}

}  // namespace

// The returned pointer is into this node's attributes and lasts only while they are unchanged.
const std::string* CXamlNode::FindAttribute(std::string_view uri, std::string_view name) const {
  for (const CXamlAttribute& attribute : attributes)
    if (attribute.localName == name && attribute.namespaceUri == uri) return &attribute.value;
  return nullptr;
}

const std::string* CXamlNode::GetName() const {
  if (const std::string* name = FindAttribute(kLanguageNamespace, "Name")) return name;
  return FindAttribute("", "Name");
}

// Looks at the attribute name alone: neither the element's type nor the handler text is checked
// here.
bool CXamlNode::HasEventHandler() const {
  for (const CXamlAttribute& attribute : attributes)
    if (attribute.namespaceUri.empty() && IsXamlEventName(attribute.localName)) return true;
  return false;
}

bool IsXamlEventName(std::string_view name) {
  // An exact, case-sensitive comparison: "Click" is found, "click" is not.
  return std::find(kEventNames.begin(), kEventNames.end(), name) != kEventNames.end();
}

HResult ParseXamlMarkup(const uint8_t* bytes, size_t count, std::unique_ptr<CXamlNode>& root,
                        std::string* error, const CXamlLimits& limits) {
  // Cleared first, so a failed call leaves the caller with null and not with an earlier tree.
  root.reset();
  CMarkupReader reader(limits, error);
  std::unique_ptr<CXamlNode> tree;
  const HResult result = reader.Read(bytes, count, tree);
  if (Failed(result)) return result;
  // `tree` cannot be null here, since Read fails when it met no root element.
  NumberXamlConnections(*tree);
  root = std::move(tree);
  return kOk;
}

int32_t NumberXamlConnections(CXamlNode& root) { return Number(root, 0); }

}  // namespace TQ::Platform::Xaml
