/*
 * Reads and edits the RDF tree of an XMP packet in two ways. The free functions find or write a
 * simple property by namespace and name across the Description children of the RDF element,
 * whether it is stored as a child element or as an attribute. CRdfContainer and CRdfProperty wrap
 * an array element and its items; they hold bare node pointers, so their interface methods run the
 * shared liveness guard before touching the tree. Items and the structures inside them are created
 * on request, cached, and receive the same guard.
 */
#include "engine/metadata/xmp/rdf_values.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/metadata/xmp/xmp_namespaces.h"
#include "engine/metadata/xmp/xmp_structures.h"

namespace TQ {
namespace XMP {

namespace {

bool Same(const char16_t* a, const char16_t* b) {
  if (!a || !b) return a == b;
  // Counting the terminator makes this a whole-string match: Bag differs from Bags at the fourth
  // character.
  return std::char_traits<char16_t>::compare(a, b, std::char_traits<char16_t>::length(a) + 1) == 0;
}

WString PrefixOf(const XML::Node* element) {
  WString prefix;
  element->GetPrefix(prefix);
  return prefix;
}

// "prefix:local", or "local" for an empty prefix.
WString Qualified(const WString& prefix, const char16_t* local) {
  WString name = prefix;
  if (!name.empty()) name.push_back(u':');
  name.append(local);
  return name;
}

void SetOnlyText(XML::Node* element, const char16_t* value) {
  element->ClearChildren();
  if (value) element->AppendText(value);
}

}  // namespace

bool IsTextNode(const XML::Node* node) {
  return node && (node->GetType() == XML::XmlText || node->GetType() == XML::XmlCData);
}

int32_t ContainerKindOf(const XML::Node* element) {
  // Only the local name counts, so the prefix may be anything.
  const char16_t* local = element->GetLocalName();
  if (Same(local, u"Bag")) return ContainerBag;
  if (Same(local, u"Seq")) return ContainerSeq;
  if (Same(local, u"Alt")) return ContainerAlt;
  return ContainerNone;
}

const char16_t* ContainerName(int32_t kind) {
  switch (kind) {
    case ContainerBag:
      return u"Bag";
    case ContainerSeq:
      return u"Seq";
    case ContainerAlt:
      return u"Alt";
    default:
      return nullptr;
  }
}

WString QualifiedLike(const XML::Node* element, const char16_t* local) {
  return Qualified(PrefixOf(element), local);
}

bool XmlNodeHasName(const XML::Node* element, const XML::Attribute* attribute, const char16_t* local,
                    const char16_t* uri) {
  WString prefix;
  // With no prefix of its own, about on rdf:Description is looked up as rdf.
  if (!attribute->GetPrefix(prefix)) prefix = PrefixOf(element);
  // "xmlns" and "xmlns:p" declare namespaces; they are in none.
  if (prefix == u"xmlns" || Same(attribute->GetName(), u"xmlns")) return false;
  const char16_t* resolved = nullptr;
  // The xml prefix is bound by the XML standard without a declaration, so it is not looked up.
  if (prefix == u"xml") {
    resolved = kXmlNamespace;
  } else {
    resolved = element->LookupNamespace(prefix.c_str(), false);
  }
  if (!resolved) return false;
  if (local && !Same(attribute->GetLocalName(), local)) return false;
  return !uri || Same(resolved, uri);
}

const char16_t* FindSimpleValue(XML::Node* rdf, const char16_t* uri, const char16_t* name) {
  if (!rdf) return nullptr;
  for (XML::Node* description = rdf->GetFirstChild(); description;
       description = description->GetNextSibling()) {
    if (!XML::XmlIsElement(description)) continue;
    for (XML::Node* child = description->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (!XML::XmlIsElement(child) || !child->IsNamed(uri, name)) continue;
      // An element that is empty or starts with another element, such as an array, is passed over
      // and the search goes on.
      XML::Node* first = child->GetFirstChild();
      if (IsTextNode(first)) return first->GetText();
    }
    for (XML::Attribute* a = description->GetFirstAttribute(); a; a = a->GetNext())
      if (XmlNodeHasName(description, a, name, uri)) return a->GetValue() ? a->GetValue() : u"";
  }
  return nullptr;
}

// The first stored form found is overwritten where it is; with remove the walk continues, so
// duplicates in later descriptions go too. Meanwhile host remembers the first description that
// holds another property of the namespace, and a property not found is added there.
XML::Node* SetSimpleValue(XML::Node* rdf, const char16_t* uri, const WString& prefix, const char16_t* name,
                          const char16_t* value, bool remove) {
  if (!rdf) ThrowEngineError(ErrorInvalidUse);
  XML::Node* host = nullptr;
  for (XML::Node* description = rdf->GetFirstChild(); description;
       description = description->GetNextSibling()) {
    if (!XML::XmlIsElement(description)) continue;
    for (XML::Node* child = description->GetFirstChild(); child;) {
      // Fetched before the child may be removed.
      XML::Node* next = child->GetNextSibling();
      if (XML::XmlIsElement(child) && child->IsNamed(uri, nullptr)) {
        if (Same(child->GetLocalName(), name)) {
          if (remove) {
            description->RemoveChild(child);
          } else {
            SetOnlyText(child, value);
            return child;
          }
        } else if (!host) {
          host = description;
        }
      }
      child = next;
    }
    for (XML::Attribute* a = description->GetFirstAttribute(); a;) {
      XML::Attribute* next = a->GetNext();
      if (XmlNodeHasName(description, a, nullptr, uri)) {
        if (Same(a->GetLocalName(), name)) {
          // A null value without remove drops the attribute and lets the walk go on; unless an
          // element of that name turns up and is emptied, an empty element is added at the end.
          if (value && !remove) {
            description->SetAttribute(a->GetName(), value);
            return nullptr;
          }
          // A copy, so that the name does not depend on the attribute being removed.
          const WString attributeName = a->GetName();
          description->RemoveAttribute(attributeName.c_str());
        } else if (!host) {
          host = description;
        }
      }
      a = next;
    }
  }
  if (remove) return nullptr;
  // No description holds another property of the namespace, so one is made with an empty about,
  // using the prefix of the RDF element itself.
  if (!host) {
    const WString rdfPrefix = PrefixOf(rdf);
    host = rdf->AppendChild(Qualified(rdfPrefix, u"Description").c_str(), XML::XmlElement);
    host->SetAttribute(Qualified(rdfPrefix, u"about").c_str(), u"");
    host->SetAttribute((u"xmlns:" + prefix).c_str(), uri);
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(5))
      LogLine(log) << "TQ: "
                   << "Add XMP scheme: " << uri << "\n";
  }
  XML::Node* element = host->AppendChild(Qualified(prefix, name).c_str(), XML::XmlElement);
  // A host found by its properties may declare the namespace under another prefix.
  const char16_t* declared = element->LookupNamespace(prefix.c_str(), false);
  // If the host declares the namespace as d, a new dc:title could have an unbound prefix, so the
  // element then declares it itself.
  if (!Same(declared, uri)) element->SetAttribute((u"xmlns:" + prefix).c_str(), uri);
  if (value) element->AppendText(value);
  return element;
}

void CTreeGuard::Check() const {
  if (m_live && !*m_live) ThrowEngineError(ErrorInvalidUse);
}

CRdfProperty::CRdfProperty(XML::Node* element, int32_t valueKind, CTreeGuard guard)
    : m_element(element), m_valueKind(valueKind), m_guard(std::move(guard)) {}

CRdfProperty::~CRdfProperty() = default;

const char16_t* CRdfProperty::GetValue() {
  m_guard.Check();
  // Kinds below StructureCustom hold text; from there on items hold structures.
  if (m_valueKind >= StructureCustom) ThrowEngineError(ErrorInvalidUse);
  // Paths along first children are as deep as the tree, which the reader bounds.
  for (XML::Node* node = m_element; node; node = node->GetFirstChild())
    if (IsTextNode(node)) return node->GetText();
  return nullptr;
}

void CRdfProperty::SetValue(const char16_t* text) {
  m_guard.Check();
  if (m_valueKind >= StructureCustom) ThrowEngineError(ErrorInvalidUse);
  // Nested elements go as well as text; null is written as empty text.
  m_element->ClearChildren();
  m_element->AppendText(text ? text : u"");
}

const char16_t* CRdfProperty::GetLang() {
  m_guard.Check();
  return m_element->GetAttribute(u"xml:lang");
}

void CRdfProperty::SetLang(const char16_t* language) {
  m_guard.Check();
  if (language) {
    m_element->SetAttribute(u"xml:lang", language);
  } else {
    m_element->RemoveAttribute(u"xml:lang");
  }
}

ICustomScheme* CRdfProperty::GetCustomStructure(const char16_t* uri) {
  m_guard.Check();
  if (m_valueKind != StructureCustom) ThrowEngineError(ErrorInvalidUse);
  if (!m_structure) m_structure = ISmartPtr<IScheme>::Adopt(CreateStructure(StructureCustom, m_element, uri, m_guard));
  // The cast holds because m_structure is filled here for StructureCustom alone: GetStructure
  // raises an error for that kind.
  return static_cast<CCustomSubScheme*>(m_structure.Get());
}

IScheme* CRdfProperty::GetStructure() {
  m_guard.Check();
  if (m_valueKind <= StructureCustom) ThrowEngineError(ErrorInvalidUse);
  // Kinds past the last known structure give null rather than an error.
  if (m_valueKind > StructureResourceEvent) return nullptr;
  if (!m_structure) m_structure = ISmartPtr<IScheme>::Adopt(CreateStructure(m_valueKind, m_element, nullptr, m_guard));
  return m_structure.Get();
}

// The item name takes the array's prefix, so rdf:Bag gets rdf:li; ChangeKind keeps the prefix, so
// the name stays right.
CRdfContainer::CRdfContainer(XML::Node* element, int32_t valueKind, CTreeGuard guard)
    : m_element(element),
      m_kind(ContainerKindOf(element)),
      m_itemName(QualifiedLike(element, u"li")),
      m_valueKind(valueKind),
      m_guard(std::move(guard)) {}

int32_t CRdfContainer::GetCount() {
  m_guard.Check();
  return static_cast<int32_t>(m_element->GetChildCount());
}

IRdfProperty* CRdfContainer::GetItem(int32_t index) {
  m_guard.Check();
  if (index < 0) return nullptr;
  XML::Node* child = m_element->GetChild(static_cast<uint32_t>(index));
  if (!child) return nullptr;
  // Keyed by node, not by index: asking again gives the same object, and moving items leaves the
  // entries valid.
  auto& item = m_items[child];
  if (!item) item = std::make_unique<CRdfProperty>(child, m_valueKind, m_guard);
  return item.get();
}

IRdfProperty* CRdfContainer::AddItem() {
  m_guard.Check();
  XML::Node* child = m_element->AppendChild(m_itemName.c_str(), XML::XmlElement);
  auto& item = m_items[child];
  item = std::make_unique<CRdfProperty>(child, m_valueKind, m_guard);
  // The first entry of a Dublin Core language alternative is the default-language one.
  if (m_element->GetChildCount() == 1 && m_valueKind == SchemeDublinCore && m_kind == ContainerAlt)
    item->SetLang(u"x-default");
  return item.get();
}

void CRdfContainer::MoveItem(int32_t from, int32_t to) {
  m_guard.Check();
  // A negative index would turn into a huge unsigned one.
  if (from < 0 || to < 0) ThrowEngineError(ErrorInvalidParam);
  m_element->MoveChild(static_cast<uint32_t>(from), static_cast<uint32_t>(to));
}

void CRdfContainer::RemoveItem(int32_t index) {
  m_guard.Check();
  if (index < 0) return;
  XML::Node* child = m_element->GetChild(static_cast<uint32_t>(index));
  if (!child) return;
  // Erased along with its node, so no entry is left for it; item pointers handed out earlier end
  // here.
  m_items.erase(child);
  m_element->RemoveChild(child);
}

void CRdfContainer::ChangeKind(int32_t kind) {
  m_guard.Check();
  const char16_t* name = ContainerName(kind);
  // An unknown kind changes nothing and keeps the items.
  if (!name) return;
  if (kind != m_kind) {
    m_element->SetName(QualifiedLike(m_element, name).c_str());
    m_kind = kind;
  }
  m_element->ClearChildren();
}

}  // namespace XMP
}  // namespace TQ
