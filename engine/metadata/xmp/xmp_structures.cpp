/*
 * Reads and writes the named fields of one structured packet item directly in the XML tree,
 * keeping no copy of their values. FieldParent decides which element holds the fields, and field
 * and array access both start from it. The first write into an empty item marks it as a structure
 * before the field is appended. Array wrappers are cached by field name in m_arrays and belong to
 * the structure. Public operations that touch the tree check the guard first.
 */
#include "engine/metadata/xmp/xmp_structures.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"

namespace TQ::XMP {

CStructureCore::CStructureCore(XML::Node* element, const char16_t* uri, const char16_t* prefix, CTreeGuard guard)
    : m_element(element), m_uri(uri ? uri : u""), m_prefix(prefix ? prefix : u""), m_guard(std::move(guard)) {}

// Walks from the item up to the root, so a declaration on an ancestor counts. Only the prefixed
// form xmlns:p="uri" matches; a default xmlns="uri" has no prefix and is passed over.
bool CStructureCore::Exists() {
  m_guard.Check();
  for (const XML::Node* node = m_element; node; node = node->GetParent()) {
    for (XML::Attribute* a = node->GetFirstAttribute(); a; a = a->GetNext()) {
      WString prefix;
      if (a->GetPrefix(prefix) && prefix == u"xmlns" && a->GetValue() && m_uri == a->GetValue()) return true;
    }
  }
  return false;
}

void CStructureCore::Remove() {
  m_guard.Check();
  m_element->ClearChildren();
  // The wrappers refer to nodes that were just removed, so array pointers handed out earlier are
  // dead after this call. The item keeps its attributes, so Exists can still return true.
  m_arrays.clear();
}

void CStructureCore::Declare(const char16_t* prefix) {
  m_guard.Check();
  if (!prefix || !*prefix) ThrowEngineError(ErrorInvalidParam);
  if (Exists()) return;
  m_element->SetAttribute((WString(u"xmlns:") + prefix).c_str(), m_uri.c_str());
  m_prefix = prefix;
}

// The nearest declaration wins because the walk goes outwards. With xmlns:r bound to the RDF
// namespace the result is "r", and new markup is written as r:parseType or r:Seq; without a
// declaration it falls back to "rdf".
WString CStructureCore::RdfPrefix() {
  for (const XML::Node* node = m_element; node; node = node->GetParent()) {
    for (XML::Attribute* a = node->GetFirstAttribute(); a; a = a->GetNext()) {
      WString prefix;
      if (a->GetPrefix(prefix) && prefix == u"xmlns" && a->GetValue() &&
          WString(a->GetValue()) == kRdfNamespace)
        return a->GetLocalName();
    }
  }
  return WString(u"rdf");
}

XML::Node* CStructureCore::FieldParent() {
  // Only the first child decides: a Description further down is not entered, and an empty item is
  // its own field parent.
  XML::Node* first = m_element->GetFirstChild();
  if (XML::XmlIsElement(first) && first->IsNamed(kRdfNamespace, u"Description")) return first;
  return m_element;
}

namespace {

// A field element written under a prefix that the tree above binds to another namespace (or to
// none) declares its own.
void EnsureDeclared(XML::Node* element, const WString& prefix, const WString& uri) {
  if (prefix.empty()) return;
  const char16_t* bound = element->LookupNamespace(prefix.c_str(), false);
  if (!bound || uri != bound) element->SetAttribute((u"xmlns:" + prefix).c_str(), uri.c_str());
}

}  // namespace

// Must run before the first field is appended, because an item that already has a child is taken
// as formed and left alone.
void CStructureCore::MarkNewStructure() {
  if (m_element->GetFirstChild()) return;
  const WString rdf = RdfPrefix();
  m_element->SetAttribute((rdf.empty() ? WString(u"parseType") : rdf + u":parseType").c_str(), u"Resource");
  // Declare raises an error for an empty prefix, which is what custom structures start with.
  if (!m_prefix.empty()) Declare(m_prefix.c_str());
}

const char16_t* CStructureCore::GetField(const char16_t* name) {
  m_guard.Check();
  for (XML::Node* child = FieldParent()->GetFirstChild(); child; child = child->GetNextSibling()) {
    // A field whose first child is not text, such as one holding an array, is skipped and the
    // search goes on to the next of that name.
    if (!XML::XmlIsElement(child) || !child->IsNamed(m_uri.c_str(), name)) continue;
    XML::Node* first = child->GetFirstChild();
    if (IsTextNode(first)) return first->GetText();
  }
  return nullptr;
}

// Rewrites the first field of that name in place, or appends one. A null value leaves an empty
// element in both cases.
void CStructureCore::SetField(const char16_t* name, const char16_t* value) {
  m_guard.Check();
  XML::Node* parent = FieldParent();
  for (XML::Node* child = parent->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (!XML::XmlIsElement(child) || !child->IsNamed(m_uri.c_str(), name)) continue;
    child->ClearChildren();
    if (value) child->AppendText(value);
    return;
  }
  MarkNewStructure();
  XML::Node* field = parent->AppendChild((m_prefix.empty() ? WString(name) : m_prefix + u":" + name).c_str(),
                                         XML::XmlElement);
  // Needs the field already attached, since the lookup has to see the bindings of its ancestors.
  EnsureDeclared(field, m_prefix, m_uri);
  if (value) field->AppendText(value);
}

IRdfContainer* CStructureCore::ArrayAccessor(const char16_t* name, bool create, int32_t kind,
                                             int32_t valueKind) {
  m_guard.Check();
  if (!create) {
    auto kept = m_arrays.find(name);
    if (kept != m_arrays.end()) return kept->second.get();
    // Fields written inside an inner description are read there as well.
    for (XML::Node* child = FieldParent()->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (!XML::XmlIsElement(child) || !child->IsNamed(m_uri.c_str(), name)) continue;
      for (XML::Node* array = child->GetFirstChild(); array; array = array->GetNextSibling()) {
        if (!XML::XmlIsElement(array) || !array->IsNamed(kRdfNamespace, nullptr) || !ContainerKindOf(array))
          continue;
        auto& slot = m_arrays[name];
        slot = std::make_unique<CRdfContainer>(array, valueKind, m_guard);
        return slot.get();
      }
      // The first field of that name settles the answer. The null is not cached, so a later call
      // searches again.
      return nullptr;
    }
    return nullptr;
  }
  // Drops the old wrapper before its nodes are cleared below; a pointer returned earlier for this
  // name is no longer valid.
  m_arrays.erase(name);
  // The fields are looked for, and a new one written, where the getters read them.
  XML::Node* parent = FieldParent();
  XML::Node* field = nullptr;
  for (XML::Node* child = parent->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (!XML::XmlIsElement(child) || !child->IsNamed(m_uri.c_str(), name)) continue;
    child->ClearChildren();
    // Every field of that name is emptied, but the first one is reused, so the new array lands
    // where the lookup finds it first.
    if (!field) field = child;
  }
  MarkNewStructure();
  if (!field)
    field = parent->AppendChild((m_prefix.empty() ? WString(name) : m_prefix + u":" + name).c_str(),
                                XML::XmlElement);
  EnsureDeclared(field, m_prefix, m_uri);
  const WString rdf = RdfPrefix();
  const char16_t* containerName = ContainerName(kind);
  XML::Node* array = field->AppendChild(
      (rdf.empty() ? WString(containerName) : rdf + u":" + containerName).c_str(), XML::XmlElement);
  auto& slot = m_arrays[name];
  slot = std::make_unique<CRdfContainer>(array, valueKind, m_guard);
  return slot.get();
}

// Only StructureCustom uses `uri`; the other classes fix their namespace and prefix themselves.
// Detach hands the reference to the caller, who has to release it.
IScheme* CreateStructure(int32_t valueKind, XML::Node* element, const char16_t* uri, const CTreeGuard& guard) {
  switch (valueKind) {
    case StructureCustom:
      return MakeRef<CCustomSubScheme>(element, uri, guard).Detach();
    case StructurePdfaProperty:
      return MakeRef<CPDFAPropScheme>(element, guard).Detach();
    case StructurePdfaSchema:
      return MakeRef<CPDFASchemaScheme>(element, guard).Detach();
    case StructurePdfaType:
      return MakeRef<CPDFAValTypeScheme>(element, guard).Detach();
    case StructurePdfaField:
      return MakeRef<CPDFAFieldScheme>(element, guard).Detach();
    case StructureResourceEvent:
      return MakeRef<CResEventScheme>(element, guard).Detach();
    default:
      return nullptr;
  }
}

}  // namespace TQ::XMP
