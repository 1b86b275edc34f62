/*
 * Read-only queries over the linked nodes of a loaded tree, with no state of their own. The
 * forward searches share one loop, XmlFirstChildElement then XmlNextSiblingElement, both of which
 * skip other node kinds through ElementFrom. Results point into the document's arena, so they must
 * not be used after it is reloaded or destroyed.
 */
#include "engine/foundation/xml/xml_elements.h"

#include <string_view>

#include "engine/foundation/xml/xml_document.h"

namespace TQ::XML {

namespace {

// Two nulls do not match, so a node without a name is never found by passing a null name.
bool Equal(const char16_t* a, const char16_t* b) { return a && b && std::u16string_view(a) == b; }

// The node itself when it is an element, else the first element after it.
Node* ElementFrom(Node* node) {
  while (node && node->GetType() != XmlElement) node = node->GetNextSibling();
  return node;
}

}  // namespace

bool XmlIsElement(const Node* node) { return node && node->GetType() == XmlElement; }

Node* XmlFirstChildElement(const Node* node) { return node ? ElementFrom(node->GetFirstChild()) : nullptr; }

Node* XmlNextSiblingElement(const Node* node) { return node ? ElementFrom(node->GetNextSibling()) : nullptr; }

Node* XmlPreviousSiblingElement(const Node* node) {
  const Node* parent = node ? node->GetParent() : nullptr;
  Node* previous = nullptr;
  // Siblings link only forward, so this walks from the parent's first child and keeps the last
  // element met before the node; a node without a parent gives null.
  for (Node* child = parent ? parent->GetFirstChild() : nullptr; child && child != node;
       child = child->GetNextSibling())
    if (child->GetType() == XmlElement) previous = child;
  return previous;
}

Node* XmlChildElementAt(const Node* node, uint32_t index) {
  // With children text, a, comment, b, index 1 drops to 0 at a and returns b.
  for (Node* child = XmlFirstChildElement(node); child; child = XmlNextSiblingElement(child))
    if (index-- == 0) return child;
  return nullptr;
}

bool XmlHasLocalName(const Node* node, const char16_t* local) {
  return XmlIsElement(node) && Equal(node->GetLocalName(), local);
}

Node* XmlFirstChildByName(const Node* node, const char16_t* name) {
  for (Node* child = XmlFirstChildElement(node); child; child = XmlNextSiblingElement(child))
    if (Equal(child->GetName(), name)) return child;
  return nullptr;
}

Node* XmlFirstChildByLocalName(const Node* node, const char16_t* local, const char16_t* uri) {
  for (Node* child = XmlFirstChildElement(node); child; child = XmlNextSiblingElement(child))
    if (uri ? child->IsNamed(uri, local) : Equal(child->GetLocalName(), local)) return child;
  return nullptr;
}

Attribute* XmlFindAttributeByLocalName(const Node* node, const char16_t* local) {
  if (!node) return nullptr;
  // The reader keeps a processing instruction's data in a nameless attribute, which Equal passes
  // over.
  for (Attribute* a = node->GetFirstAttribute(); a; a = a->GetNext())
    if (Equal(a->GetLocalName(), local)) return a;
  return nullptr;
}

const char16_t* XmlGetAttributeByLocalName(const Node* node, const char16_t* local) {
  const Attribute* a = XmlFindAttributeByLocalName(node, local);
  // Null can also mean an empty value, since the reader stores empty text as null.
  return a ? a->GetValue() : nullptr;
}

const char16_t* XmlFirstChildText(const Node* node) {
  const Node* child = node ? node->GetFirstChild() : nullptr;
  return child ? child->GetText() : nullptr;
}

}  // namespace TQ::XML
