/*
 * Reads and writes package metadata as child elements of the core-properties root. Texts and dates
 * share one path: the date methods convert to or from W3CDTF text and leave finding, creating and
 * filling the element to the text methods.
 */
#include "engine/xps/core_props.h"

#include <string_view>

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/w3cdtf.h"
#include "engine/foundation/xml/xml_document.h"

namespace TQ::XPS {

CCoreProps::CCoreProps(OPC::XmlPart* part) : m_part(part) {
  if (!part) ThrowEngineError(ErrorInvalidParam);
  XML::Document* document = part->GetDocument();
  if (document->GetRoot()) return;
  XML::Node* root = document->CreateRoot(u"cp:coreProperties");
  root->SetAttribute(u"xmlns:cp", u"http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
  root->SetAttribute(u"xmlns:dc", u"http://purl.org/dc/elements/1.1/");
  root->SetAttribute(u"xmlns:dcterms", u"http://purl.org/dc/terms/");
  root->SetAttribute(u"xmlns:dcmitype", u"http://purl.org/dc/dcmitype/");
  root->SetAttribute(u"xmlns:xsi", u"http://www.w3.org/2001/XMLSchema-instance");
}

CCoreProps::~CCoreProps() = default;

XML::Node* CCoreProps::Root() { return m_part->GetDocument()->GetRoot(); }

XML::Node* CCoreProps::FindElement(const char16_t* name) {
  XML::Node* root = Root();
  if (!root) return nullptr;
  const std::u16string_view wanted(name);
  // The properties without a prefix are written bare, as this engine always has; other
  // producers write them in the "cp" namespace, which holds them too.
  const bool bare = wanted.find(u':') == std::u16string_view::npos;
  // Only remembered, not returned at once, because a bare element later in the list still wins
  // over a prefixed one.
  XML::Node* prefixed = nullptr;
  for (XML::Node* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement || !child->GetName()) continue;
    const std::u16string_view have(child->GetName());
    if (have == wanted) return child;
    // The 3 is the length of "cp:": a search for "keywords" (8 characters) accepts "cp:keywords"
    // (11).
    if (bare && !prefixed && have.size() == wanted.size() + 3 && have.substr(0, 3) == u"cp:" &&
        have.substr(3) == wanted)
      prefixed = child;
  }
  return prefixed;
}

// Reads the first child node only; an absent or empty element gives null.
const char16_t* CCoreProps::GetText(const char16_t* name) {
  XML::Node* element = FindElement(name);
  XML::Node* text = element ? element->GetFirstChild() : nullptr;
  return text ? text->GetText() : nullptr;
}

void CCoreProps::SetText(const char16_t* name, const char16_t* value) {
  XML::Node* root = Root();
  if (!root) ThrowEngineError(ErrorInvalidUse);
  XML::Node* element = FindElement(name);
  // An element found under its "cp:" name is reused, so setting a property does not add a bare
  // duplicate beside it.
  if (!element) element = root->AppendChild(name, XML::XmlElement);
  element->ClearChildren();
  // A null or empty value leaves the element in place without text, and GetText then returns null.
  if (value && *value) element->AppendText(value);
  m_part->GetDocument()->MarkModified();
}

bool CCoreProps::GetDate(const char16_t* name, DateRecord& date) {
  const char16_t* text = GetText(name);
  if (!text) {
    date = DateRecord{};
    return false;
  }
  // Text that is present but malformed is left to the parser's verdict; only an absent text zeroes
  // the record here.
  return ParseW3CDTF(text, date);
}

void CCoreProps::SetDate(const char16_t* name, const DateRecord& date, bool typed) {
  const AString text = FormatW3CDTF(date, nullptr);
  const std::u16string wide(text.begin(), text.end());
  SetText(name, wide.c_str());
  // SetText has just found or created the element, so this lookup cannot give null.
  if (typed) FindElement(name)->SetAttribute(u"xsi:type", u"dcterms:W3CDTF");
}

}  // namespace TQ::XPS
