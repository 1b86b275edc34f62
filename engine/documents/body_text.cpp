/*
 * Turns a parsed XML or HTML tree into events and gathers the body's text from them. Start sets
 * the position, Next moves one step in the walker's mode, and GetBodyText consumes the events to
 * the end. The walk keeps its own stack of open elements instead of recursing, so deep markup does
 * not use up the call stack.
 */
#include "engine/documents/body_text.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xhtml/css/html_document.h"

namespace TQ {

namespace {

// Typical chapters are gathered without growing the buffer.
constexpr size_t kBodyTextReserve = 65536;

// The comparison is case-sensitive: "BODY" does not count.
bool IsBody(const WString& name) { return name == u"body"; }

}  // namespace

MarkupTextWalker MarkupTextWalker::Init(bool xmlMode) { return MarkupTextWalker(xmlMode); }

// Clearing the stack drops elements left open by a walk that was not carried to its end.
void MarkupTextWalker::Start(const XML::Node* root) {
  m_openXml.clear();
  m_xml = root;
}

void MarkupTextWalker::Start(CHtmlNode* root) {
  m_openHtml.clear();
  m_html = root;
}

WString MarkupTextWalker::LoadBodyText(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  if (m_xmlMode) {
    XML::Document document;
    // Comments and CDATA sections stay nodes of their own, so that they give no text.
    document.SetOptions(XML::XmlKeepComments | XML::XmlKeepCData);
    document.Load(stream, false);
    if (!document.GetRoot()) ThrowEngineError(ErrorInvalidFormat);
    // The tree is local to this call. Gathering runs the walk to its end, after which the walker
    // holds no pointer into the tree.
    Start(document.GetRoot());
    return GetBodyText();
  }
  CHtmlDocument document;
  document.Parse(stream);
  if (!document.GetRoot()) ThrowEngineError(ErrorInvalidFormat);
  Start(document.GetRoot());
  return GetBodyText();
}

MarkupWalkEvent MarkupTextWalker::Next(WString& text) {
  text.clear();
  return m_xmlMode ? NextXml(text) : NextHtml(text);
}

// m_xml is the next node to visit; null means the current level is used up and the innermost open
// element ends. For <a><b/>t</a> the events are start a, end b, text t, end a. Siblings of the
// root are walked too.
MarkupWalkEvent MarkupTextWalker::NextXml(WString& text) {
  if (!m_xml) {
    if (m_openXml.empty()) return WalkEnd;
    const XML::Node* element = m_openXml.back();
    m_openXml.pop_back();
    if (const char16_t* name = element->GetName()) text = name;
    m_xml = element->GetNextSibling();
    return WalkEndElement;
  }
  const XML::Node* node = m_xml;
  switch (node->GetType()) {
    case XML::XmlElement:
      if (const char16_t* name = node->GetName()) text = name;
      if (XML::Node* child = node->GetFirstChild()) {
        m_openXml.push_back(node);
        m_xml = child;
        return WalkStartElement;
      }
      m_xml = node->GetNextSibling();
      return WalkEndElement;
    case XML::XmlText:
      if (const char16_t* characters = node->GetText()) text = characters;
      m_xml = node->GetNextSibling();
      return WalkText;
    // Other nodes give a text event with empty text, which adds nothing but lets the walk go on.
    default:
      m_xml = node->GetNextSibling();
      return WalkText;
  }
}

MarkupWalkEvent MarkupTextWalker::NextHtml(WString& text) {
  if (!m_html) {
    if (m_openHtml.empty()) return WalkEnd;
    CHtmlNode* element = m_openHtml.back();
    m_openHtml.pop_back();
    text = element->GetTagName();
    m_html = element->NextSibling();
    return WalkEndElement;
  }
  CHtmlNode* node = m_html;
  // Kind 1 is treated as an element and kind 2 as text.
  switch (node->GetKind()) {
    case 1:
      text = node->GetTagName();
      if (CHtmlNode* child = node->FirstChild()) {
        m_openHtml.push_back(node);
        m_html = child;
        return WalkStartElement;
      }
      m_html = node->NextSibling();
      return WalkEndElement;
    case 2:
      text = node->GetText();
      m_html = node->NextSibling();
      return WalkText;
    default:
      m_html = node->NextSibling();
      return WalkText;
  }
}

WString MarkupTextWalker::GetBodyText() {
  WString gathered;
  gathered.reserve(kBodyTextReserve);
  // Counts the open body elements, so text after a nested body's end is still kept while the outer
  // one is open.
  int64_t bodies = 0;
  WString text;
  for (MarkupWalkEvent event; (event = Next(text)) != WalkEnd;) {
    if (event == WalkStartElement) {
      if (IsBody(text)) ++bodies;
      gathered += u' ';
    } else if (event == WalkEndElement) {
      // A body without children only ends; it never opened, so it closes nothing.
      if (IsBody(text) && bodies > 0) --bodies;
      gathered += u' ';
    } else if (bodies != 0) {
      gathered += text;
    }
  }
  // Line ends and tabs become spaces, and every run of spaces one space.
  WString out;
  out.reserve(gathered.size());
  // One space may remain at either end: <body>a<b>c</b></body> gives " a c ".
  for (char16_t c : gathered) {
    if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
    if (c == u' ' && !out.empty() && out.back() == u' ') continue;
    out += c;
  }
  return out;
}

}  // namespace TQ
