#pragma once
// The markup of a XAML page read into a plain tree, before any object is made from it: elements
// with their namespace, name, attributes, text and children, and the connection numbers that tie
// the page's named or handled elements to the code behind it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_object_stream.h"

namespace TQ::Platform::Xaml {

// The namespaces of our markup: the elements and the language directives (x:Name, x:Key).
inline constexpr std::string_view kPresentationNamespace = "urn:tq:xaml:presentation";
inline constexpr std::string_view kLanguageNamespace = "urn:tq:xaml:language";

// The result of markup that cannot be read or made into objects.
constexpr HResult kXamlParseFailed = static_cast<HResult>(0x802B000Au);

struct CXamlAttribute {
  std::string namespaceUri;  // empty for an attribute without prefix
  std::string localName;     // "Width", "Grid.Row", "Storyboard.TargetName"
  std::string value;
};

struct CXamlNode {
  std::string namespaceUri;
  // The type name ("Grid"), or owner and property of a property element ("Grid.Resources").
  std::string localName;
  std::vector<CXamlAttribute> attributes;
  // The text directly inside the element, pieces joined, white space at the ends removed.
  std::string text;
  std::vector<std::unique_ptr<CXamlNode>> children;
  // 0 for an element the code behind never hears of.
  int32_t connectionId = 0;

  bool IsPropertyElement() const { return localName.find('.') != std::string::npos; }
  // The value of an attribute, or null.
  const std::string* FindAttribute(std::string_view namespaceUri, std::string_view localName) const;
  // x:Name, or the Name attribute; null when the element has neither.
  const std::string* GetName() const;
  // Whether an attribute names a handler of one of the element's events.
  bool HasEventHandler() const;
};

// Limits that keep hostile markup from costing more than a page may.
struct CXamlLimits {
  size_t maxBytes = 4u << 20;
  uint32_t maxDepth = 128;
  uint32_t maxElements = 1u << 14;
  uint32_t maxAttributes = 256;  // per element
};

// Whether `name` is one of the events an attribute of markup can attach a handler to.
bool IsXamlEventName(std::string_view name);

// Reads markup into a tree and numbers its connections. Fails with kXamlParseFailed (and a line
// of text in `error`) for text that is not well-formed, carries a document type, leaves the
// namespaces of our markup, or is over a limit.
HResult ParseXamlMarkup(const uint8_t* bytes, size_t count, std::unique_ptr<CXamlNode>& root,
                        std::string* error = nullptr, const CXamlLimits& limits = {});

// Numbers the elements that carry a name or an event handler from 1 in document order, as the
// markup compiler does (property elements are never numbered); returns the last number given.
int32_t NumberXamlConnections(CXamlNode& root);

}  // namespace TQ::Platform::Xaml
