/*
 * Parses a stream into an XML tree and accepts it only if its root is an svg element in the SVG
 * namespace; members change after the last check.
 */
#include "engine/vector/svg/svg_fragment.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"

namespace TQ::SVG {

namespace {

bool Equal(const char16_t* a, const char16_t* b) {
  // Null equals nothing, not even null, so a missing local name or namespace fails the checks in
  // Load.
  if (!a || !b) return false;
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

}  // namespace

CFragment::CFragment(XML::Node* root) : m_root(root) {}

CFragment::~CFragment() = default;

void CFragment::Load(IStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  auto document = std::make_unique<XML::Document>();
  // Doctype and CDATA kept; no DTD source is given, so external entities load nothing.
  document->SetOptions(XML::XmlKeepDocType | XML::XmlKeepCData);
  document->Load(stream, false);
  XML::Node* root = document->GetRoot();
  if (!root || root->GetType() != XML::XmlElement) ThrowEngineError(ErrorInvalidFormat);
  if (!Equal(root->GetLocalName(), u"svg")) ThrowEngineError(ErrorInvalidFormat);
  WString prefix;
  root->GetPrefix(prefix);
  if (!Equal(root->LookupNamespace(prefix.c_str(), false), kSvgNamespace))
    ThrowEngineError(ErrorInvalidFormat);
  // Moving the pointer leaves the document where it is, so root stays valid.
  m_document = std::move(document);
  m_root = root;
}

}  // namespace TQ::SVG
