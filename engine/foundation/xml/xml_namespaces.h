#pragma once
// Finding elements and attributes of an XML tree by namespace URI and local name, and reading
// attribute values as numbers or Base64 data. Comparisons are exact, code unit by code unit. The
// namespace of a prefix is the node's LookupNamespace of it (ancestors included); no prefix
// means the default namespace. A missing node gives false or nothing.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {
class IStream;

namespace XML {

class Attribute;
class Node;

// True for a declaration "xmlns:prefix" whose value is `uri`; the default-namespace declaration
// never matches.
bool XmlIsXmlnsAttribute(const Attribute* attribute, const char16_t* uri);

// True when the node is of `kind`, the namespace of its own prefix is `uri` and, when `local`
// is given, its local name is `local`. Without a URI nothing matches.
bool XmlIsElementNamed(const Node* node, const char16_t* local, const char16_t* uri, uint8_t kind);

// True when the node is of `kind` and its full name is `name`.
bool XmlIsNodeNamed(const Node* node, const char16_t* name, uint8_t kind);

// The first attribute in list order in the namespace `uri` (any namespace when `uri` is null)
// with the local name `local`; without a local name, the first attribute in the namespace `uri`
// (nothing without a URI then). An unprefixed attribute is in its element's namespace.
Attribute* XmlFindAttribute(const Node* node, const char16_t* local, const char16_t* uri);

// The index-th element child (from 0, in document order) named `local` in the namespace `uri`.
// When there is none and `create` is set, a new child named with the prefix declared for `uri`
// is appended and returned (nothing when no prefix is declared); ErrorInvalidUse when `index`
// is not 0.
Node* XmlFindChildElement(Node* node, const char16_t* local, const char16_t* uri, bool create,
                          uint32_t index);

// The index-th element child whose full name is `name`; when there is none and `create` is set,
// a new element of that name is appended (ErrorInvalidUse when `index` is not 0,
// ErrorInvalidFormat when the name is no XML name).
Node* XmlFindChildByName(Node* node, const char16_t* name, bool create, uint32_t index);

// The prefix of the nearest "xmlns:prefix" declaration of `uri` on the node or its ancestors;
// null when there is none.
const char16_t* XmlLookupPrefix(const Node* node, const char16_t* uri);

// The text of text and CDATA descendants in document order. With a separator, when the first
// child is an element, the separator goes in front of each element child that follows text.
void XmlNodeInnerText(WString& out, const Node* node, const char16_t* separator);

// False when XmlFindAttribute finds nothing; otherwise `value` is the attribute's integer.
bool XmlReadIntAttribute(const Node* node, const char16_t* local, const char16_t* uri, int32_t& value);

// Decodes the Base64 value of the attribute into `bytes`; false when the attribute is missing,
// has no value, or not every decoded byte arrived.
bool XmlReadBase64Attribute(const Node* node, const char16_t* local, const char16_t* uri,
                            tq_array<uint8_t>& bytes);

// The node's inner text decoded from Base64 into a new memory stream; none for an empty text.
void XmlDecodeBase64Text(ISmartPtr<IStream>& holder, const Node* node);

}  // namespace XML
}  // namespace TQ
