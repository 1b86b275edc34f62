/*
 * Stores free-form document properties under names that XML accepts: both accessors encode the
 * name first, so a property written with spaces is found again under the same name.
 */
#include "engine/metadata/xmp/standard_schemes.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"

namespace TQ::XMP {

WString CPDFExtScheme::EncodeName(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  WString encoded;
  for (const char16_t* c = name; *c; ++c) {
    if (*c == u' ') {
      // Page Count becomes Page, U+2182, 0020, Count.
      encoded.append(u"\u21820020");
    } else {
      encoded.push_back(*c);
    }
  }
  return encoded;
}

const char16_t* CPDFExtScheme::GetProperty(const char16_t* name) {
  return m_core.GetText(EncodeName(name).c_str(), kValueKind);
}

void CPDFExtScheme::SetProperty(const char16_t* name, const char16_t* value) {
  const WString encoded = EncodeName(name);
  // The element is written as "pdfx:" and the name, which must then be a namespace-wise name.
  const char16_t first = encoded.empty() ? 0 : encoded[0];
  // A colon would be read as a second prefix separator. GetProperty makes no such check.
  if (!XML::Node::CheckName(encoded.c_str()) || encoded.find(u':') != WString::npos ||
      (first >= u'0' && first <= u'9') || first == u'-' || first == u'.')
    ThrowEngineError(ErrorInvalidFormat);
  m_core.CreateArray(encoded.c_str(), ContainerNone, kValueKind);
  // A null value removes the property; an empty string keeps it.
  SetSimpleValue(m_core.GetRdf(), m_core.GetUri().c_str(), m_core.GetPrefix(), encoded.c_str(), value,
                 value == nullptr);
}

}  // namespace TQ::XMP
