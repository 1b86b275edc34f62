/*
 * Reads, changes and removes the properties of one namespace, in place, in the description
 * elements below rdf:RDF. A property is either a simple value or an element whose first child is
 * an RDF array; CSchemeCore looks for both and caches one container object per array name, and
 * that cache has to be kept in step with the tree. CCustomScheme works through the core and
 * insists on a prefix for property access, which Declare or Exists can supply.
 */
#include "engine/metadata/xmp/xmp_scheme.h"

#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/metadata/xmp/xmp_namespaces.h"
#include "engine/metadata/xmp/xmp_text.h"

namespace TQ {
namespace XMP {

CSchemeCore::CSchemeCore(XML::Node* rdf, const char16_t* uri, const char16_t* prefix)
    : m_rdf(rdf), m_uri(uri ? uri : u""), m_prefix(prefix ? prefix : u"") {}

// Has a side effect: a prefix found in the packet replaces m_prefix, so new elements use the
// packet's own prefix. LookupPrefix takes the URI in found and leaves the prefix there. A child
// element alone also makes the namespace count as present, and m_prefix then stays as it was.
bool CSchemeCore::Exists() {
  m_guard.Check();
  for (XML::Node* description = m_rdf->GetFirstChild(); description;
       description = description->GetNextSibling()) {
    if (!XML::XmlIsElement(description)) continue;
    WString found = m_uri;
    if (description->LookupPrefix(found, false)) {
      // A default-namespace declaration gives no prefix to write new elements with.
      if (!found.empty()) m_prefix = found;
      return true;
    }
    for (XML::Node* child = description->GetFirstChild(); child; child = child->GetNextSibling())
      if (XML::XmlIsElement(child) && child->IsNamed(m_uri.c_str(), nullptr)) return true;
  }
  return false;
}

void CSchemeCore::Remove() {
  m_guard.Check();
  Log::ILog* log = Log::CLog::Instance();
  for (XML::Node* description = m_rdf->GetFirstChild(); description;
       description = description->GetNextSibling()) {
    if (!XML::XmlIsElement(description)) continue;
    for (XML::Node* child = description->GetFirstChild(); child;) {
      // Read before RemoveChild, since a removed child no longer leads to its sibling.
      XML::Node* next = child->GetNextSibling();
      if (XML::XmlIsElement(child) && child->IsNamed(m_uri.c_str(), nullptr)) {
        description->RemoveChild(child);
        if (log && log->IsLevel(5))
          LogLine(log) << "TQ: "
                       << "Remove XMP scheme: " << m_uri.c_str() << "\n";
      }
      child = next;
    }
    // Attributes are tested before any declaration of the namespace goes.
    std::vector<WString> names;
    for (XML::Attribute* a = description->GetFirstAttribute(); a; a = a->GetNext()) {
      WString prefix;
      const bool declaration =
          a->GetPrefix(prefix) && prefix == u"xmlns" && a->GetValue() && m_uri == a->GetValue();
      if (declaration || XmlNodeHasName(description, a, nullptr, m_uri.c_str()))
        names.emplace_back(a->GetName());
    }
    // Names are gathered first and removed afterwards, so that the walk over the attributes does
    // not run on a list that is changing.
    for (const WString& name : names) description->RemoveAttribute(name.c_str());
  }
  // The containers refer to elements that are now removed. Pointers that LookupArray or
  // CreateArray returned end here as well.
  m_arrays.clear();
}

CRdfContainer* CSchemeCore::LookupArray(const char16_t* name, int32_t valueKind) {
  m_guard.Check();
  auto kept = m_arrays.find(name);
  // The valueKind of the call that made the container stays with it; a later call with another
  // kind gets the same object.
  if (kept != m_arrays.end()) return kept->second.get();
  for (XML::Node* description = m_rdf->GetFirstChild(); description;
       description = description->GetNextSibling()) {
    if (!XML::XmlIsElement(description)) continue;
    for (XML::Node* child = description->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (!XML::XmlIsElement(child) || !child->IsNamed(m_uri.c_str(), name)) continue;
      XML::Node* first = child->GetFirstChild();
      if (!XML::XmlIsElement(first)) continue;
      auto& slot = m_arrays[name];
      slot = std::make_unique<CRdfContainer>(first, valueKind, m_guard);
      return slot.get();
    }
  }
  return nullptr;
}

// A kind with a container name converts the array found or makes a new one; ContainerNone removes
// the array found and gives null. Asking for ContainerSeq where a bag exists keeps the container
// object and changes its kind.
CRdfContainer* CSchemeCore::CreateArray(const char16_t* name, int32_t kind, int32_t valueKind) {
  m_guard.Check();
  CRdfContainer* found = LookupArray(name, valueKind);
  const char16_t* containerName = ContainerName(kind);
  if (containerName) {
    if (found) {
      found->ChangeKind(kind);
      return found;
    }
    XML::Node* property = SetSimpleValue(m_rdf, m_uri.c_str(), m_prefix, name, nullptr, false);
    if (!property) {
      // The property was an attribute: it becomes an element holding the array.
      SetSimpleValue(m_rdf, m_uri.c_str(), m_prefix, name, nullptr, true);
      property = SetSimpleValue(m_rdf, m_uri.c_str(), m_prefix, name, nullptr, false);
    }
    XML::Node* array = property->AppendChild(QualifiedLike(m_rdf, containerName).c_str(), XML::XmlElement);
    auto& slot = m_arrays[name];
    slot = std::make_unique<CRdfContainer>(array, valueKind, m_guard);
    return slot.get();
  }
  if (kind == ContainerNone && found) {
    SetSimpleValue(m_rdf, m_uri.c_str(), m_prefix, name, nullptr, true);
    m_arrays.erase(name);
  }
  return nullptr;
}

// The simple value wins; otherwise the first item of the array stands for the whole. For an array
// of three names the result is the first.
const char16_t* CSchemeCore::GetText(const char16_t* name, int32_t valueKind) {
  m_guard.Check();
  if (const char16_t* value = FindSimpleValue(m_rdf, m_uri.c_str(), name)) return value;
  CRdfContainer* array = LookupArray(name, valueKind);
  if (!array) return nullptr;
  // Arrays of structures hold no text of their own.
  if (array->GetValueKind() >= StructureCustom) return nullptr;
  IRdfProperty* first = array->GetItem(0);
  return first ? first->GetValue() : nullptr;
}

void CSchemeCore::SetText(const char16_t* name, const char16_t* value, int32_t kind, int32_t valueKind) {
  m_guard.Check();
  // A null value is passed on as ContainerNone, so an existing array is removed and the call below
  // removes the simple form too. A value with ContainerNone also clears an array first and is then
  // written as simple text.
  if (CRdfContainer* array = CreateArray(name, value ? kind : ContainerNone, valueKind)) {
    array->AddItem()->SetValue(value);
    return;
  }
  SetSimpleValue(m_rdf, m_uri.c_str(), m_prefix, name, value, value == nullptr);
}

DateRecord CSchemeCore::GetDate(const char16_t* name, int32_t valueKind) {
  const char16_t* text = GetText(name, valueKind);
  return ParseDateString(WideToUtf8Text(text));
}

void CSchemeCore::SetDate(const char16_t* name, const DateRecord& date, int32_t kind, int32_t valueKind) {
  const AString text = FormatDateString(date, false);
  // A date that formats to no text removes the property instead of storing an empty one.
  if (text.empty()) {
    SetText(name, nullptr, kind, valueKind);
    return;
  }
  SetText(name, Utf8TextToWide(text).c_str(), kind, valueKind);
}

void CSchemeCore::RemoveOnly(const char16_t* name, const char16_t* value, int32_t valueKind) {
  m_guard.Check();
  // Only null is accepted. Both forms are then removed: CreateArray takes away an array with its
  // cached container, and SetSimpleValue a plain value.
  if (value) ThrowEngineError(ErrorInvalidUse);
  CreateArray(name, ContainerNone, valueKind);
  SetSimpleValue(m_rdf, m_uri.c_str(), m_prefix, name, nullptr, true);
}

void CCustomScheme::RequirePrefix() {
  if (m_core.GetPrefix().empty()) ThrowEngineError(ErrorInvalidUse);
}

void CCustomScheme::Declare(const char16_t* prefix, const char16_t* neighbour) {
  m_core.CheckLive();
  if (!prefix || !*prefix) ThrowEngineError(ErrorInvalidParam);
  // All checks, the search for the neighbour included, come before the first change, so a refused
  // call leaves the tree as it was.
  if (Exists()) ThrowEngineError(ErrorInvalidUse);
  XML::Node* rdf = m_core.GetRdf();
  XML::Node* host = nullptr;
  if (neighbour) {
    for (XML::Node* description = rdf->GetFirstChild(); description && !host;
         description = description->GetNextSibling()) {
      if (!XML::XmlIsElement(description)) continue;
      for (XML::Attribute* a = description->GetFirstAttribute(); a; a = a->GetNext()) {
        WString attributePrefix;
        if (a->GetPrefix(attributePrefix) && attributePrefix == u"xmlns" && a->GetValue() &&
            WString(a->GetValue()) == neighbour) {
          // The break leaves only the inner loop; the outer one stops because host is set.
          host = description;
          break;
        }
      }
    }
    if (!host) ThrowEngineError(ErrorInvalidUse);
  } else {
    host = rdf->AppendChild(QualifiedLike(rdf, u"Description").c_str(), XML::XmlElement);
    host->SetAttribute(QualifiedLike(rdf, u"about").c_str(), u"");
  }
  host->SetAttribute((WString(u"xmlns:") + prefix).c_str(), m_core.GetUri().c_str());
  m_core.SetPrefix(prefix);
}

const char16_t* CCustomScheme::GetProperty(const char16_t* name) {
  RequirePrefix();
  // SchemeCustom is 0 and so below StructureCustom, 100: a container made by this call counts as
  // text, and its first item can be read.
  return m_core.GetText(name, SchemeCustom);
}

void CCustomScheme::SetProperty(const char16_t* name, const char16_t* value) {
  RequirePrefix();
  m_core.SetText(name, value, ContainerNone, SchemeCustom);
}

IRdfContainer* CCustomScheme::GetArray(const char16_t* name) {
  RequirePrefix();
  return m_core.LookupArray(name, StructureCustom);
}

IRdfContainer* CCustomScheme::GetOrCreateArray(const char16_t* name, int32_t kind) {
  RequirePrefix();
  // The items of a container made here count as structures, because StructureCustom is the value
  // kind.
  return m_core.CreateArray(name, kind, StructureCustom);
}

}  // namespace XMP
}  // namespace TQ
