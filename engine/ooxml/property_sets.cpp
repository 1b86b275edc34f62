#include "engine/ooxml/property_sets.h"

#include <algorithm>
#include <string_view>

#include "engine/documents/packages/opc_part.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/ooxml/property_date.h"

namespace TQ::OOXML {

namespace {

struct NamedProperty {
  const char16_t* name;
  int32_t type;
};

// In id order, from 1.
constexpr NamedProperty kCoreProperties[] = {
    {u"category", PropertyString},  {u"contentStatus", PropertyString}, {u"created", PropertyDate},
    {u"creator", PropertyString},   {u"description", PropertyString},   {u"identifier", PropertyString},
    {u"keywords", PropertyString},  {u"language", PropertyString},      {u"lastModifiedBy", PropertyString},
    {u"lastPrinted", PropertyDate}, {u"modified", PropertyDate},        {u"revision", PropertyString},
    {u"subject", PropertyString},   {u"title", PropertyString},
};

constexpr NamedProperty kAppProperties[] = {
    {u"Application", PropertyString},   {u"AppVersion", PropertyNumber},
    {u"Characters", PropertyNumber},    {u"CharactersWithSpaces", PropertyNumber},
    {u"Company", PropertyString},       {u"DigSig", PropertyNested},
    {u"DocSecurity", PropertyNumber},   {u"HeadingPairs", PropertyNested},
    {u"HiddenSlides", PropertyNumber},  {u"HLinks", PropertyNested},
    {u"HyperlinkBase", PropertyString}, {u"HyperlinksChanged", PropertyBool},
    {u"Lines", PropertyNumber},         {u"LinksUpToDate", PropertyBool},
    {u"Manager", PropertyString},       {u"MMClips", PropertyNumber},
    {u"Notes", PropertyNumber},         {u"Pages", PropertyNumber},
    {u"Paragraphs", PropertyNumber},    {u"PresentationFormat", PropertyString},
    {u"ScaleCrop", PropertyBool},       {u"SharedDoc", PropertyBool},
    {u"Slides", PropertyNumber},        {u"Template", PropertyString},
    {u"TitlesOfParts", PropertyNested}, {u"TotalTime", PropertyNumber},
    {u"Words", PropertyNumber},
};

template <size_t N>
int32_t IdOf(const NamedProperty (&table)[N], const char16_t* localName) {
  if (!localName) return 0;
  const std::u16string_view name(localName);
  for (size_t i = 0; i < N; ++i)
    if (name == table[i].name) return static_cast<int32_t>(i + 1);
  return 0;
}

template <size_t N>
int32_t TypeOf(const NamedProperty (&table)[N], int32_t id) {
  return id >= 1 && static_cast<size_t>(id) <= N ? table[id - 1].type : PropertyString;
}

int32_t CoreTypeOfName(const char16_t* name) { return CorePropertyType(CorePropertyFromName(name)); }
int32_t AppTypeOfName(const char16_t* name) { return AppPropertyType(AppPropertyFromName(name)); }

}  // namespace

int32_t CorePropertyFromName(const char16_t* localName) { return IdOf(kCoreProperties, localName); }
int32_t AppPropertyFromName(const char16_t* localName) { return IdOf(kAppProperties, localName); }
int32_t CorePropertyType(int32_t id) { return TypeOf(kCoreProperties, id); }
int32_t AppPropertyType(int32_t id) { return TypeOf(kAppProperties, id); }

CPropertySet::CPropertySet(OPC::XmlPart* part, const char16_t* ns, bool variantTypes) : m_part(part) {
  if (part) {
    if (const ZIP::ArchiveEntry* entry = part->GetEntry(); entry && entry->Size > kMaxPropertyPartSize)
      ThrowEngineError(ErrorInvalidFormat);
    m_document = part->GetDocument();
  } else {
    m_ownDocument = std::make_unique<XML::Document>();
    m_document = m_ownDocument.get();
    XML::Node* root = m_document->CreateRoot(u"Properties");
    root->SetAttribute(u"xmlns", ns);
    if (variantTypes) root->SetAttribute(u"xmlns:vt", kVariantTypesNamespace);
  }
  m_root = m_document ? m_document->GetRoot() : nullptr;
}

CPropertySet::~CPropertySet() = default;

CElementPropertySet::CElementPropertySet(OPC::XmlPart* part, const char16_t* ns, bool variantTypes,
                                         int32_t (*typeOf)(const char16_t*))
    : CPropertySet(part, ns, variantTypes), m_typeOf(typeOf) {
  for (const XML::Node* child = XML::XmlFirstChildElement(m_root); child;
       child = XML::XmlNextSiblingElement(child))
    m_elements.push_back(child);
}

const char16_t* CElementPropertySet::GetName(uint32_t index) {
  if (index >= m_elements.size()) ThrowEngineError(ErrorOutOfRange);
  return m_elements[index]->GetLocalName();
}

int32_t CElementPropertySet::GetType(uint32_t index) { return m_typeOf(GetName(index)); }

const XML::Node* CElementPropertySet::Find(const char16_t* name, int32_t type) const {
  if (!name) return nullptr;
  const std::u16string_view wanted(name);
  for (const XML::Node* element : m_elements) {
    const char16_t* local = element->GetLocalName();
    if (!local || wanted != local) continue;
    // The first element of the name decides; its type must be the one asked for.
    if (type != PropertyNone && m_typeOf(local) != type) return nullptr;
    return element;
  }
  return nullptr;
}

const XML::Node* CElementPropertySet::Require(const char16_t* name, int32_t type) const {
  const XML::Node* element = Find(name, type);
  if (!element) ThrowEngineError(ErrorInvalidParam);
  return element;
}

CCoreSettings::CCoreSettings(OPC::XmlPart* part)
    : CElementPropertySet(part, kCorePropertiesNamespace, false, CoreTypeOfName) {}

const char16_t* CCoreSettings::GetString(const char16_t* name) {
  return XML::XmlFirstChildText(Find(name, PropertyNone));
}

double CCoreSettings::GetNumber(const char16_t*) { ThrowEngineError(ErrorInvalidParam); }

DateRecord CCoreSettings::GetDate(const char16_t* name) {
  const char16_t* text = XML::XmlFirstChildText(Require(name, PropertyDate));
  return text ? ParsePropertyDate(text) : DateRecord{};
}

bool CCoreSettings::GetBool(const char16_t*) { ThrowEngineError(ErrorInvalidUse); }

IProperties* CCoreSettings::GetNested(const char16_t*) { ThrowEngineError(ErrorInvalidUse); }

CAppSettings::CAppSettings(OPC::XmlPart* part)
    : CElementPropertySet(part, kExtendedPropertiesNamespace, true, AppTypeOfName) {}

const char16_t* CAppSettings::GetString(const char16_t* name) {
  const XML::Node* element = Find(name, PropertyNone);
  if (!element || m_typeOf(element->GetLocalName()) == PropertyNested) return nullptr;
  return XML::XmlFirstChildText(element);
}

double CAppSettings::GetNumber(const char16_t* name) {
  return PropertyNumberOfText(XML::XmlFirstChildText(Require(name, PropertyNumber)));
}

DateRecord CAppSettings::GetDate(const char16_t*) { ThrowEngineError(ErrorInvalidParam); }

bool CAppSettings::GetBool(const char16_t* name) {
  // Only what says true is true here.
  return PropertyBoolOfText(XML::XmlFirstChildText(Require(name, PropertyBool)), false);
}

IProperties* CAppSettings::GetNested(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  const WString key(name);
  auto kept = m_nested.find(key);
  if (kept != m_nested.end()) return kept->second.Get();
  const XML::Node* inner = XML::XmlFirstChildElement(Require(name, PropertyNested));
  if (!inner) return nullptr;
  ISmartPtr<CProperties> nested = MakeRef<CProperties>(inner);
  m_nested.emplace(key, nested);
  return nested.Get();
}

CCustomSettings::CCustomSettings(OPC::XmlPart* part) : CPropertySet(part, kCustomPropertiesNamespace, true) {}

void CCustomSettings::Read() {
  if (m_read) return;
  m_read = true;
  for (const XML::Node* child = XML::XmlFirstChildElement(m_root); child;
       child = XML::XmlNextSiblingElement(child)) {
    const char16_t* name = XML::XmlGetAttributeByLocalName(child, u"name");
    m_properties.push_back(Named{name ? name : u"", child, nullptr});
  }
  // By name; of two properties of one name the first stays.
  auto name = [](const Named& n) { return std::u16string_view(n.name); };
  std::stable_sort(m_properties.begin(), m_properties.end(),
                   [&](const Named& a, const Named& b) { return name(a) < name(b); });
  m_properties.erase(std::unique(m_properties.begin(), m_properties.end(),
                                 [&](const Named& a, const Named& b) { return name(a) == name(b); }),
                     m_properties.end());
}

const CCustomSettings::Named& CCustomSettings::At(uint32_t index) {
  Read();
  if (index >= m_properties.size()) ThrowEngineError(ErrorOutOfRange);
  return m_properties[index];
}

uint32_t CCustomSettings::GetCount() {
  Read();
  return static_cast<uint32_t>(m_properties.size());
}

const char16_t* CCustomSettings::GetName(uint32_t index) { return At(index).name; }

int32_t CCustomSettings::GetType(uint32_t index) {
  At(index);
  return PropertyNested;
}

const char16_t* CCustomSettings::GetString(const char16_t*) { ThrowEngineError(ErrorInvalidUse); }
double CCustomSettings::GetNumber(const char16_t*) { ThrowEngineError(ErrorInvalidUse); }
DateRecord CCustomSettings::GetDate(const char16_t*) { ThrowEngineError(ErrorInvalidUse); }
bool CCustomSettings::GetBool(const char16_t*) { ThrowEngineError(ErrorInvalidUse); }

IProperties* CCustomSettings::GetNested(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  Read();
  const std::u16string_view wanted(name);
  auto at = std::lower_bound(
      m_properties.begin(), m_properties.end(), wanted,
      [](const Named& n, std::u16string_view key) { return std::u16string_view(n.name) < key; });
  if (at == m_properties.end() || std::u16string_view(at->name) != wanted)
    ThrowEngineError(ErrorInvalidParam);
  if (!at->property) at->property = std::make_unique<CCustomProperty>(at->name, at->element);
  return at->property.get();
}

}  // namespace TQ::OOXML
