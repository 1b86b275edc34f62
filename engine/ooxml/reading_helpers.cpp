#include "engine/ooxml/reading_helpers.h"

#include <string_view>

#include "engine/foundation/xml/xml_document.h"

namespace TQ::OOXML {

const XML::Attribute* XmlFindAttributeByName(const XML::Node* element, const char16_t* localName) {
  if (!element || !localName) return nullptr;
  const std::u16string_view wanted(localName);
  for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* local = a->GetLocalName();
    if (local && wanted == local) return a;
  }
  return nullptr;
}

const char16_t* XmlGetAttributeText(const XML::Node* element, const char16_t* localName,
                                    const char16_t* fallback) {
  const XML::Attribute* a = XmlFindAttributeByName(element, localName);
  return a ? a->GetValue() : fallback;
}

int32_t XmlGetIntAttribute(const XML::Node* element, const char16_t* localName, int32_t fallback) {
  const XML::Attribute* a = XmlFindAttributeByName(element, localName);
  return a ? a->GetInt() : fallback;
}

const char16_t* XmlGetFirstChildText(const XML::Node* node) {
  const XML::Node* child = node ? node->GetFirstChild() : nullptr;
  return child ? child->GetText() : nullptr;
}

const XML::Node* XmlFirstChildElement(const XML::Node* node) {
  const XML::Node* child = node ? node->GetFirstChild() : nullptr;
  while (child && child->GetType() != XML::XmlElement) child = child->GetNextSibling();
  return child;
}

const XML::Node* XmlNextSiblingElement(const XML::Node* node) {
  const XML::Node* next = node ? node->GetNextSibling() : nullptr;
  while (next && next->GetType() != XML::XmlElement) next = next->GetNextSibling();
  return next;
}

}  // namespace TQ::OOXML
