#pragma once
// The text of a markup document's body as one line with single spaces, for the e-book packages
// that answer whether a book holds a phrase without laying it out. The walker goes depth-first
// through a parsed document as start, end and text events; every element boundary counts as a
// space, and only text inside an element named exactly "body" is kept.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
class IStream;
class CHtmlNode;
namespace XML {
class Node;
}

enum MarkupWalkEvent : uint32_t {
  WalkEnd = 0,
  WalkStartElement = 1,
  WalkEndElement = 2,
  WalkText = 3,
};

class MarkupTextWalker {
 public:
  // An empty walker over the engine's XML tree (xmlMode) or the HTML parser's tree.
  static MarkupTextWalker Init(bool xmlMode);

  bool IsXmlMode() const { return m_xmlMode; }

  // Parses the stream in the walker's mode and answers its body text; ErrorInvalidFormat when
  // the document has no root. The walker does not keep the document.
  WString LoadBodyText(IStream* stream);

  // The walk from a root of the walker's kind; the tree must outlive the walk.
  void Start(const XML::Node* root);
  void Start(CHtmlNode* root);

  // The next event with the element's name or the text's characters in `text`. An element
  // without children yields only its end event.
  MarkupWalkEvent Next(WString& text);

  // Gathers the body text from the current position to the end of the walk.
  WString GetBodyText();

 private:
  explicit MarkupTextWalker(bool xmlMode) : m_xmlMode(xmlMode) {}

  MarkupWalkEvent NextXml(WString& text);
  MarkupWalkEvent NextHtml(WString& text);

  bool m_xmlMode;
  tq_vector<const XML::Node*> m_openXml;
  tq_vector<CHtmlNode*> m_openHtml;
  const XML::Node* m_xml = nullptr;
  CHtmlNode* m_html = nullptr;
};

}  // namespace TQ
