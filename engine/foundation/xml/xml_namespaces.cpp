/*
 * Resolves names in an XML tree through the xmlns declarations in force at a node, and turns
 * attribute values and inner text into integers or bytes. Searches by URI take the prefix of a
 * name and ask the node's LookupNamespace for its URI, so two documents may use different prefixes
 * for one vocabulary. Creating a child by URI goes the other way, through XmlLookupPrefix. Base64
 * reads convert the text to UTF-8 before decoding it into a memory stream. No state is kept
 * between calls.
 */
#include "engine/foundation/xml/xml_namespaces.h"

#include <climits>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/text/base64.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/os/system_tools.h"

namespace TQ::XML {

namespace {

// A null on either side equals nothing, not even another null, so an absent name, value or URI
// cannot produce a match.
bool Equal(const char16_t* a, const char16_t* b) {
  if (!a || !b) return false;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

bool StartsWithXmlns(const char16_t* name) {
  static constexpr char16_t kXmlns[] = u"xmlns:";
  if (!name) return false;
  for (const char16_t* p = kXmlns; *p; ++p, ++name)
    if (*name != *p) return false;
  return true;
}

// The namespace URI an attribute is in: that of its own prefix, else that of its element's.
const char16_t* AttributeNamespace(const Node* node, const Attribute* attribute) {
  WString prefix;
  // GetPrefix leaves `prefix` alone when it returns false; with no prefix on either name the
  // lookup gets an empty text and takes the default declaration.
  if (!attribute->GetPrefix(prefix)) node->GetPrefix(prefix);
  return node->LookupNamespace(prefix.c_str(), false);
}

AString ToUtf8(const WString& text) {
  // The converter takes a 32-bit length, so a longer text is refused before the cast below could
  // cut it.
  if (text.size() > static_cast<size_t>(INT32_MAX)) ThrowEngineError(ErrorOutOfMemory);
  return OS::CSystemTools::Instance()->WideToMultiByte(text.data(), static_cast<int32_t>(text.size()),
                                                       OS::CodePageUtf8);
}

// The texts and CDATA sections of the subtree in document order, walked without recursion.
void AppendSubtreeText(WString& out, const Node* top) {
  // The elements entered and not yet left, innermost last; the heap holds them, so deep nesting
  // cannot exhaust the call stack.
  std::vector<const Node*, tq_allocator<const Node*>> open;
  const Node* node = top;
  for (;;) {
    const uint8_t kind = node->GetType();
    if (kind == XmlText || kind == XmlCData) {
      if (const char16_t* text = node->GetText()) out.append(text);
    } else if (kind == XmlElement && node->GetFirstChild()) {
      open.push_back(node);
      node = node->GetFirstChild();
      continue;
    }
    for (;;) {
      // Tested before the sibling step, so that the siblings of `top` itself are never visited.
      if (open.empty()) return;
      if (const Node* next = node->GetNextSibling()) {
        node = next;
        break;
      }
      node = open.back();
      open.pop_back();
    }
  }
}

void AppendInnerText(WString& out, const Node* node, const char16_t* separator) {
  if (!node) return;
  if (node->GetType() != XmlElement) {
    AppendSubtreeText(out, node);
    return;
  }
  const Node* child = node->GetFirstChild();
  // The first child alone decides: when it is text, the content counts as mixed and gets no
  // separators at all.
  const bool separate = separator && child && child->GetType() == XmlElement;
  const size_t start = out.size();
  for (; child; child = child->GetNextSibling()) {
    // With "," the children <r>a</r><r>b</r> give "a,b": nothing is written yet at the first, one
    // character at the second. Empty leading elements add no separator.
    if (separate && child->GetType() == XmlElement && out.size() > start) out.append(separator);
    AppendSubtreeText(out, child);
  }
}

}  // namespace

bool XmlIsXmlnsAttribute(const Attribute* attribute, const char16_t* uri) {
  return attribute && attribute->GetValue() && StartsWithXmlns(attribute->GetName()) &&
         Equal(attribute->GetValue(), uri);
}

bool XmlIsElementNamed(const Node* node, const char16_t* local, const char16_t* uri, uint8_t kind) {
  if (!node || !uri || node->GetType() != kind) return false;
  if (local && !Equal(node->GetLocalName(), local)) return false;
  WString prefix;
  node->GetPrefix(prefix);
  return Equal(node->LookupNamespace(prefix.c_str(), false), uri);
}

bool XmlIsNodeNamed(const Node* node, const char16_t* name, uint8_t kind) {
  return node && node->GetType() == kind && Equal(node->GetName(), name);
}

Attribute* XmlFindAttribute(const Node* node, const char16_t* local, const char16_t* uri) {
  if (!node || (!local && !uri)) return nullptr;
  for (Attribute* a = node->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* ns = AttributeNamespace(node, a);
    // An undeclared prefix puts the attribute in no namespace and it is passed over, even when
    // `uri` is null.
    if (!ns) continue;
    if (local) {
      if (Equal(a->GetLocalName(), local) && (!uri || Equal(ns, uri))) return a;
    } else if (Equal(ns, uri)) {
      return a;
    }
  }
  return nullptr;
}

Node* XmlFindChildElement(Node* node, const char16_t* local, const char16_t* uri, bool create,
                          uint32_t index) {
  if (!node) return nullptr;
  uint32_t seen = 0;
  // `seen` grows only on a match, because && stops earlier otherwise. For index 1 the first match
  // compares 0 and the second compares 1 and is returned.
  for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
    if (XmlIsElementNamed(child, local, uri, XmlElement) && seen++ == index) return child;
  if (!create) return nullptr;
  if (index != 0) ThrowEngineError(ErrorInvalidUse);
  // Only prefixed declarations are found, so a URI declared just as the default namespace creates
  // nothing here.
  const char16_t* prefix = XmlLookupPrefix(node, uri);
  if (!prefix || !local) return nullptr;
  WString name(prefix);
  name.push_back(u':');
  name.append(local);
  return node->AppendChild(name.c_str(), XmlElement);
}

Node* XmlFindChildByName(Node* node, const char16_t* name, bool create, uint32_t index) {
  if (!node) return nullptr;
  uint32_t seen = 0;
  for (Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
    if (XmlIsNodeNamed(child, name, XmlElement) && seen++ == index) return child;
  if (!create) return nullptr;
  if (index != 0) ThrowEngineError(ErrorInvalidUse);
  if (!Node::CheckName(name)) ThrowEngineError(ErrorInvalidFormat);
  return node->AppendChild(name, XmlElement);
}

const char16_t* XmlLookupPrefix(const Node* node, const char16_t* uri) {
  // The local name of "xmlns:m" is "m", a pointer into the attribute's own name and not a copy.
  for (; node; node = node->GetParent())
    for (const Attribute* a = node->GetFirstAttribute(); a; a = a->GetNext())
      if (XmlIsXmlnsAttribute(a, uri)) return a->GetLocalName();
  return nullptr;
}

void XmlNodeInnerText(WString& out, const Node* node, const char16_t* separator) {
  out.clear();
  AppendInnerText(out, node, separator);
}

bool XmlReadIntAttribute(const Node* node, const char16_t* local, const char16_t* uri, int32_t& value) {
  const Attribute* attribute = XmlFindAttribute(node, local, uri);
  if (!attribute) return false;
  // GetInt yields 0 for text without a leading number, so true means the attribute exists, not
  // that it held a number. `value` is untouched on false.
  value = attribute->GetInt();
  return true;
}

bool XmlReadBase64Attribute(const Node* node, const char16_t* local, const char16_t* uri,
                            tq_array<uint8_t>& bytes) {
  const Attribute* attribute = XmlFindAttribute(node, local, uri);
  if (!attribute || !attribute->GetValue()) return false;
  const AString text = ToUtf8(WString(attribute->GetValue()));
  ISmartPtr<CMemoryStream> decoded = Base64DecodeToMemoryStream(text.data(), text.size());
  const auto length = static_cast<uint32_t>(decoded->GetSize());
  if (length == 0) {
    bytes.Clear();
  } else {
    if (length > bytes.Capacity()) bytes.Resize(length, true);
    bytes.SetCount(length);
  }
  // Reading has to start at the first decoded byte, wherever decoding left the stream's position.
  decoded->Rewind();
  const uint32_t read = length ? decoded->Read(bytes.Data(), length) : 0;
  return read == bytes.Count();
}

void XmlDecodeBase64Text(ISmartPtr<IStream>& holder, const Node* node) {
  WString text;
  // No separator is passed, since the decoder should see only characters from the tree.
  XmlNodeInnerText(text, node, nullptr);
  if (text.empty()) {
    holder = nullptr;
    return;
  }
  const AString utf8 = ToUtf8(text);
  holder = Base64DecodeToMemoryStream(utf8.data(), utf8.size());
}

}  // namespace TQ::XML
