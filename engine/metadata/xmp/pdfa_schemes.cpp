/*
 * Reads and writes the PDF/A part number as an integer over a text property, and finds
 * extension-schema descriptions by namespace. Both schemes work through m_core, which gives them
 * the RDF element, the property text and the arrays; SetPart then writes the value itself through
 * SetSimpleValue.
 */
#include "engine/metadata/xmp/pdfa_schemes.h"

#include <cstdio>

#include "engine/foundation/xml/xml_document.h"
#include "engine/metadata/xmp/xmp_structures.h"

namespace TQ::XMP {

int32_t CPDFAIdentScheme::GetPart() {
  const char16_t* text = m_core.GetText(u"part", kValueKind);
  if (!text) return 0;
  while (*text == u' ' || *text == u'\t' || *text == u'\n' || *text == u'\r') ++text;
  bool negative = false;
  // A sign without digits leaves the value at 0.
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  int64_t value = 0;
  // The first other character ends the number, so 2b gives 2.
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    value = value * 10 + (*text - u'0');
    // A part number of more digits than any part has is no part.
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

void CPDFAIdentScheme::SetPart(int32_t part) {
  char text[66];
  std::snprintf(text, sizeof text, "%i", part);
  WString wide(text, text + std::char_traits<char>::length(text));
  // A part stored as an array goes first; the property is written as a simple one.
  m_core.CreateArray(u"part", ContainerNone, kValueKind);
  SetSimpleValue(m_core.GetRdf(), m_core.GetUri().c_str(), m_core.GetPrefix(), u"part", wide.c_str(), false);
}

IRdfContainer* CPDFAExtScheme::GetSchemas(bool create) {
  return m_core.ArrayAccessor(u"schemas", create, ContainerBag, StructurePdfaSchema);
}

IPDFASchemaScheme* CPDFAExtScheme::FindSchema(const char16_t* uri) {
  if (!uri) return nullptr;
  IRdfContainer* schemas = m_core.LookupArray(u"schemas", StructurePdfaSchema);
  if (!schemas || !schemas->GetCount()) return nullptr;
  const WString wanted(uri);
  // The first match wins; entries that are null, hold another structure or have no namespace are
  // passed over.
  for (int32_t i = 0; i < schemas->GetCount(); ++i) {
    IRdfProperty* item = schemas->GetItem(i);
    if (!item) continue;
    auto* schema = dynamic_cast<IPDFASchemaScheme*>(item->GetStructure());
    if (!schema) continue;
    const char16_t* ns = schema->GetNamespaceURI();
    if (ns && wanted == ns) return schema;
  }
  return nullptr;
}

}  // namespace TQ::XMP
