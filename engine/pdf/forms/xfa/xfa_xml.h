#pragma once
// Small readers of template and data elements shared by the XFA field kinds and page views.

#include <cstdint>
#include <string_view>

#include "engine/foundation/xml/xml_document.h"

namespace TQ::PDFXFA {

// True when `text` is present and equal to `value`.
inline bool Is(const char16_t* text, std::u16string_view value) {
  return text && std::u16string_view(text) == value;
}

// The first child element named `name`, at any position; null without the node or the child.
inline XML::Node* Child(const XML::Node* node, const char16_t* name) {
  return node ? node->FindChild(name, 0xFFFFFFFFu) : nullptr;
}

// The first element child, text and comments passed over.
inline XML::Node* FirstElement(const XML::Node* node) {
  for (XML::Node* c = node ? node->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
    if (c->GetType() == XML::XmlElement) return c;
  return nullptr;
}

}  // namespace TQ::PDFXFA
