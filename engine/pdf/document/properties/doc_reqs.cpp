/*
 * Wraps the catalog's "Requirements" array and its requirement dictionaries. The list object keeps
 * no copy of the array: each call looks it up in the catalog again, and indexes are positions in
 * it at that moment. An element is handed out as a requirement object attached to its dictionary,
 * whose getters and setters work directly on the entries. Text arguments are converted to the
 * system code page before they are compared or stored as names, and name values are converted back
 * on reading.
 */
#include "engine/pdf/document/properties/doc_reqs.h"

#include "engine/foundation/errors.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace PDF {

namespace {

// Null raises here, so callers that convert first fail before they change the document. Characters
// outside ASCII give bytes that depend on the machine's code page.
AString ToSystemCodePage(const char16_t* text) {
  if (!text) ThrowEngineError(ErrorInvalidParam);
  return OS::CSystemTools::Instance()->WideToMultiByte(text, -1, 0);
}

// A null name gives null text, which lets the getters pass on a missing entry without a check of
// their own.
ISmartPtr<IStr> NameText(IName* name) {
  if (!name) return nullptr;
  const AString& bytes = name->GetValue();
  return CRefString::CreateFromWide(
      OS::CSystemTools::Instance()->MultiByteToWide(bytes.data(), static_cast<int32_t>(bytes.size()), 0));
}

ISmartPtr<CDocReq> RequirementOf(IDictionary* dictionary) {
  return dictionary ? GetOrCreateDocObject<CDocReq>(dictionary) : nullptr;
}

}  // namespace

CDocReqs::CDocReqs(IDictionary* catalog) : m_catalog(catalog) {
  if (!catalog) ThrowEngineError(ErrorInvalidUse);
}

// Without `create` a missing array stays missing and the result is null, so reading callers must
// test it.
IArray* CDocReqs::GetArray(bool create) {
  IArray* requirements = m_catalog->GetArray("Requirements");
  if (requirements || !create) return requirements;
  requirements = m_catalog->GetObjectFactory()->CreateArray(false);
  m_catalog->Set("Requirements", requirements);
  return requirements;
}

uint32_t CDocReqs::GetCount() {
  IArray* requirements = GetArray(false);
  return requirements ? requirements->GetCount() : 0;
}

ISmartPtr<CDocReq> CDocReqs::GetAt(uint32_t index) {
  IArray* requirements = GetArray(false);
  if (!requirements || index >= requirements->GetCount()) ThrowEngineError(ErrorOutOfRange);
  return RequirementOf(requirements->GetDictionaryAt(index));
}

// The array is made when missing, so the loop needs no null test. It runs from the end: with three
// elements it looks at 2, 1, 0, and of two equal types the later index is returned. Elements
// without a dictionary or an "S" name are passed over.
int32_t CDocReqs::Find(const char16_t* type) {
  const AString name = ToSystemCodePage(type);
  IArray* requirements = GetArray(true);
  for (uint32_t i = requirements->GetCount(); i-- > 0;) {
    IDictionary* requirement = requirements->GetDictionaryAt(i);
    IName* s = requirement ? requirement->GetName("S") : nullptr;
    if (s && s->GetValue() == name) return static_cast<int32_t>(i);
  }
  return -1;
}

// Appends without looking for an equal type, so repeated calls give duplicates; use Find first
// where one is enough. The array receives a reference to the new dictionary, not the dictionary
// itself.
ISmartPtr<CDocReq> CDocReqs::Add(const char16_t* type) {
  const AString name = ToSystemCodePage(type);
  IObjectFactory* factory = m_catalog->GetObjectFactory();
  IDictionary* requirement = factory->CreateDictionary(nullptr, false);
  requirement->Set("S", factory->CreateName(name, true, false));
  IArray* requirements = GetArray(true);
  requirements->Insert(factory->CreateReference(requirement), requirements->GetCount());
  return RequirementOf(requirement);
}

void CDocReqs::RemoveAt(uint32_t index) {
  IArray* requirements = GetArray(false);
  if (!requirements || index >= requirements->GetCount()) ThrowEngineError(ErrorOutOfRange);
  // The last element takes the whole entry with it, so no empty array is left in the catalog.
  if (requirements->GetCount() == 1) {
    m_catalog->Remove("Requirements");
  } else {
    requirements->RemoveAt(index);
  }
}

CDocReq::CDocReq(IDictionary* requirement) : CDocObjectT(requirement) {}

ISmartPtr<IStr> CDocReq::GetReqType() { return NameText(GetDictionary()->GetName("S")); }
ISmartPtr<IStr> CDocReq::GetVersion() { return NameText(GetDictionary()->GetName("V")); }

void CDocReq::SetVersion(const char16_t* version) {
  const AString name = ToSystemCodePage(version);
  IName* current = GetDictionary()->GetName("V");
  // An equal version leaves the dictionary untouched.
  if (current && current->GetValue() == name) return;
  GetDictionary()->Set("V", GetDictionary()->GetObjectFactory()->CreateName(name, true, false));
}

// Extensions are kept by prefix in a dictionary under "V", the same key that SetVersion fills with
// a name; storing one form replaces the other.
IDictionary* CDocReq::GetExtension(const char16_t* prefix) {
  const AString key = ToSystemCodePage(prefix);
  IDictionary* versions = GetDictionary()->GetDictionary("V");
  return versions ? versions->GetDictionary(key) : nullptr;
}

ISmartPtr<IStr> CDocReq::GetExtensionBaseVersion(const char16_t* prefix) {
  IDictionary* extension = GetExtension(prefix);
  return NameText(extension ? extension->GetName("BaseVersion") : nullptr);
}

// 0 stands for a missing extension or level as well as for a stored 0.
uint32_t CDocReq::GetExtensionLevel(const char16_t* prefix) {
  IDictionary* extension = GetExtension(prefix);
  INumeric* level = extension ? extension->GetNumeric("ExtensionLevel") : nullptr;
  return level ? level->GetUInt() : 0;
}

void CDocReq::SetExtension(const char16_t* prefix, const char16_t* baseVersion, uint32_t level) {
  const AString key = ToSystemCodePage(prefix);
  IDictionary* requirement = GetDictionary();
  IObjectFactory* factory = requirement->GetObjectFactory();
  IDictionary* versions = requirement->GetDictionary("V");
  // Removal comes before anything is created, so removing an unknown prefix adds no empty "V".
  if (!baseVersion) {
    if (versions && versions->Get(key)) versions->Remove(key);
    return;
  }
  if (!versions) {
    versions = factory->CreateDictionary(nullptr, false);
    requirement->Set("V", versions);
  }
  // An existing extension is updated in place, keeping its other entries.
  IDictionary* extension = versions->GetDictionary(key);
  if (!extension) {
    extension = factory->CreateDictionary(nullptr, false);
    extension->Set("Type", factory->CreateName("DeveloperExtensions", true, false));
    versions->Set(key, extension);
  }
  extension->Set("BaseVersion", factory->CreateName(ToSystemCodePage(baseVersion), true, false));
  extension->Set("ExtensionLevel", MakeNumber(factory, level));
}

uint32_t CDocReq::GetPenalty() {
  INumeric* penalty = GetDictionary()->GetNumeric("Penalty");
  return penalty ? penalty->GetUInt() : 0;
}

void CDocReq::SetPenalty(uint32_t penalty) {
  INumeric* current = GetDictionary()->GetNumeric("Penalty");
  // Compared as real numbers: a stored 50.0 equals 50 and stays, while 50.5 is replaced.
  if (current && current->GetReal() == static_cast<double>(penalty)) return;
  GetDictionary()->Set("Penalty", MakeNumber(GetDictionary()->GetObjectFactory(), penalty));
}

// `dictionary` matters only with `create`; otherwise the stored form decides. A new dictionary is
// stored through a reference, a new array directly.
IRawProps* CDocReq::GetHandlers(bool create, bool dictionary) {
  IDictionary* requirement = GetDictionary();
  if (create) {
    IObjectFactory* factory = requirement->GetObjectFactory();
    if (dictionary) {
      IDictionary* handlers = factory->CreateDictionary(nullptr, false);
      requirement->Set("RH", factory->CreateReference(handlers));
      return new CDictRawProps<IRawProps>(handlers);
    }
    IArray* handlers = factory->CreateArray(false);
    requirement->Set("RH", handlers);
    return new CArrayRawProps<IRawProps>(handlers, requirement->GetDOM());
  }
  if (IDictionary* handlers = requirement->GetDictionary("RH")) return new CDictRawProps<IRawProps>(handlers);
  if (IArray* handlers = requirement->GetArray("RH"))
    return new CArrayRawProps<IRawProps>(handlers, requirement->GetDOM());
  return nullptr;
}

IRawProps* CDocReq::GetDictionaryView(const char* key, bool create) {
  IDictionary* requirement = GetDictionary();
  if (create) {
    IObjectFactory* factory = requirement->GetObjectFactory();
    IDictionary* entry = factory->CreateDictionary(nullptr, false);
    requirement->Set(key, factory->CreateReference(entry));
    return new CDictRawProps<IRawProps>(entry);
  }
  IDictionary* entry = requirement->GetDictionary(key);
  return entry ? new CDictRawProps<IRawProps>(entry) : nullptr;
}

IRawProps* CDocReq::GetEncrypt(bool create) { return GetDictionaryView("Encrypt", create); }
IRawProps* CDocReq::GetDigSig(bool create) { return GetDictionaryView("DigSig", create); }

}  // namespace PDF
}  // namespace TQ
