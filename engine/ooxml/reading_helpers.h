#pragma once
// Small readers of the Office markup tree: attributes and children found by local name (the
// prefix is ignored, names compare exactly) and the text of an element.

#include <cstdint>

namespace TQ::XML {
class Attribute;
class Node;
}  // namespace TQ::XML

namespace TQ::OOXML {

// The first attribute whose name after any "prefix:" equals `localName`; null when none.
const XML::Attribute* XmlFindAttributeByName(const XML::Node* element, const char16_t* localName);
// That attribute's value, or `fallback` without the attribute.
const char16_t* XmlGetAttributeText(const XML::Node* element, const char16_t* localName,
                                    const char16_t* fallback);
// That attribute's value as a decimal integer (no value reads 0), or `fallback` without it.
int32_t XmlGetIntAttribute(const XML::Node* element, const char16_t* localName, int32_t fallback);
// The text of the node's first child; null when it has none or the child holds no text.
const char16_t* XmlGetFirstChildText(const XML::Node* node);

// Element children in document order; text, comments and the like are passed over.
const XML::Node* XmlFirstChildElement(const XML::Node* node);
const XML::Node* XmlNextSiblingElement(const XML::Node* node);

}  // namespace TQ::OOXML
