#pragma once
// An HTML page parsed by the HTML5 parser, and light handles on the nodes of its tree. Text of any
// code page is turned into UTF-8 first; the handles skip comments and templates and hand names
// and text out as UTF-16.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
class IStream;
namespace OS {
class IClusterHeap;
}
namespace Platform {
struct HtmlOutput;
struct HtmlNodeRecord;
}  // namespace Platform
namespace XML {
class Node;
}

class CHtmlDocument;

// Carved from its document's arena and never freed on its own; valid until the document is
// parsed again, cleared or destroyed.
class CHtmlNode {
 public:
  CHtmlNode(Platform::HtmlNodeRecord* node, uint32_t index, CHtmlNode* parent, CHtmlDocument* document)
      : m_node(node), m_index(index), m_parent(parent), m_document(document) {}

  // 1 element, 2 text (and whitespace), 3 CDATA, 0 anything else (skipped by the walks).
  uint32_t GetKind();
  CHtmlNode* FirstChild();
  CHtmlNode* NextSibling();
  CHtmlNode* GetParent() const { return m_parent; }
  uint32_t GetIndex() const { return m_index; }

  // The parser's lower-case name of a known tag; other tags as written, cut before the first
  // character that is not a letter, ":" or "_". Empty (null) for other nodes.
  WString GetTagName() const;
  const char* GetTagNameRaw() const;
  // The parser's number (below Platform::HtmlKnownTagCount()) and lower-case name of a known tag;
  // null, with `index` untouched, for other tags and other nodes.
  const char* GetKnownTag(uint32_t& index) const;
  size_t GetSourceOffset() const;
  WString GetText() const;

  // Names compare with the parser's lower-cased attribute names as they are.
  WString GetAttribute(const WString& name) const;
  const char* FindAttribute(const WString& name) const;
  bool HasAttribute(const WString& name) const { return FindAttribute(name) != nullptr; }
  // Every attribute in source order as its name, a NUL, its value and a NUL; nothing for other
  // nodes.
  void AppendAttributes(AString& out) const;

  // Copies this node's subtree under `target` (elements named by GetTagName, attributes by their
  // lower-cased source names) and returns the target. Iterative, so deep pages copy too.
  XML::Node* ToXmlNode(XML::Node* target);

  Platform::HtmlNodeRecord* GetRecord() const { return m_node; }

 private:
  CHtmlNode* Carve(uint32_t index);

  Platform::HtmlNodeRecord* m_node;
  uint32_t m_index;
  CHtmlNode* m_parent;
  CHtmlNode* m_firstChild = nullptr;
  CHtmlNode* m_nextSibling = nullptr;
  CHtmlDocument* m_document;
  bool m_childSearched = false;
  bool m_siblingSearched = false;
  int8_t m_kind = -1;
};

class CHtmlDocument {
 public:
  CHtmlDocument() = default;
  ~CHtmlDocument() { Clear(); }
  CHtmlDocument(const CHtmlDocument&) = delete;
  CHtmlDocument& operator=(const CHtmlDocument&) = delete;

  // Replaces the content with the parse of the stream's bytes.
  void Parse(IStream* stream);
  void Clear();

  // The html element; null before a parse or when the parser gave no output.
  CHtmlNode* GetRoot() const { return m_root; }
  // The UTF-8 text that was parsed.
  const AString& GetText() const { return m_text; }

  // The code page a meta charset declaration names (zero-terminated text), or 0.
  static uint32_t SniffCharset(const char* text);
  static uint32_t SniffCharsetIn(const char* text, size_t length);

 private:
  friend class CHtmlNode;
  void ParseText();
  CHtmlNode* NewNode(Platform::HtmlNodeRecord* node, uint32_t index, CHtmlNode* parent);

  Platform::HtmlOutput* m_output = nullptr;
  CHtmlNode* m_root = nullptr;
  AString m_text;
  OS::IClusterHeap* m_arena = nullptr;
};

}  // namespace TQ
