#pragma once
// Walking the element children of an XML tree: text, comments, CDATA sections and processing
// instructions between them are passed over. Names compare exactly, code unit by code unit. A
// missing node gives false or nothing.

#include <cstdint>

namespace TQ::XML {

class Attribute;
class Node;

// True when the node is an element.
bool XmlIsElement(const Node* node);

// The first element child of a node, in document order.
Node* XmlFirstChildElement(const Node* node);
// The next and the previous element among the node's siblings.
Node* XmlNextSiblingElement(const Node* node);
Node* XmlPreviousSiblingElement(const Node* node);
// The index-th element child (from 0, in document order).
Node* XmlChildElementAt(const Node* node, uint32_t index);

// True when the node is an element whose local name (after any "prefix:") is `local`.
bool XmlHasLocalName(const Node* node, const char16_t* local);

// The first element child whose full name, prefix and all, is `name`.
Node* XmlFirstChildByName(const Node* node, const char16_t* name);
// The first element child with the local name `local` in the namespace `uri`, that of its own
// prefix (ancestors' declarations included); without a URI the prefix is ignored.
Node* XmlFirstChildByLocalName(const Node* node, const char16_t* local, const char16_t* uri);

// The first attribute, in list order, whose name after any "prefix:" is `local`; namespaces
// are not looked at.
Attribute* XmlFindAttributeByLocalName(const Node* node, const char16_t* local);
// That attribute's value; null without the attribute.
const char16_t* XmlGetAttributeByLocalName(const Node* node, const char16_t* local);

// The text of the node's first child when that is a text, CDATA or comment node; null when the
// node has no child or its first child holds no text (an element, for one).
const char16_t* XmlFirstChildText(const Node* node);

}  // namespace TQ::XML
