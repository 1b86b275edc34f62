/*
 * Turns an opened package into the object for its kind: CreatePackageEntry moves the package into
 * a word-processing, spreadsheet, presentation or generic entry. Parts are reached by
 * relationship, from the package itself or from a source part, through the shared XML helpers. The
 * workbook and the presentation read their sheets and sections from the main part once, while
 * being constructed. Property sets and the main part's name are looked up on first request and
 * then kept, whereas word-processing content is handed to the layouter when ImportDocument is
 * called.
 */
#include "engine/ooxml/package_entries.h"

#include <utility>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/ooxml/ooxml_document.h"
#include "engine/ooxml/ooxml_xml.h"
#include "engine/ooxml/property_sets.h"

namespace TQ {
namespace OOXML {

namespace {

// GetProperties indexes this with type - 1, so the order must follow the property kinds: core,
// extended, custom.
constexpr const char16_t* kPropertiesRelationships[3] = {
    u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties",
};

// The uri of the extension whose sectionLst is read below; it is compared exactly, braces and
// letter case included.
constexpr char16_t kSectionListExtension[] = u"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}";

bool IsNamed(XML::Node* node, const char16_t* local) {
  return node->GetType() == XML::XmlElement && XmlTextEquals(node->GetLocalName(), local);
}

// A string must not be built from a null pointer, so a missing attribute becomes an empty text.
WString TextOf(const char16_t* text) { return text ? WString(text) : WString(); }

// The root of the main part, which `held` keeps. A main part the helpers refuse gives none: the
// package stays open with its properties.
XML::Node* MainRoot(CPackageContent& entry, ISmartPtr<OPC::XmlPart>& held) {
  try {
    held = entry.OpenRelatedPart(kOfficeDocumentRelationship, "");
  } catch (const IException&) {
    return nullptr;
  }
  // OpenRelatedPart has already parsed the part, so this only fetches its tree. The root returned
  // is valid only while `held` keeps the part.
  XML::Document* document = held ? held->GetDocument() : nullptr;
  return document ? document->GetRoot() : nullptr;
}

}  // namespace

// --- CPackageContent ---

CPackageContent::CPackageContent(std::unique_ptr<OPC::Package> package) : m_package(std::move(package)) {}

CPackageContent::~CPackageContent() {
  // The properties read from the package's parts go before it.
  for (auto& properties : m_properties) properties.reset();
}

IProperties* CPackageContent::GetProperties(int32_t type) {
  if (type < PropertiesCore || type > PropertiesCustom) return nullptr;
  std::unique_ptr<IProperties>& kept = m_properties[type - 1];
  // The object keeps ownership; callers get a plain pointer that ends with this entry.
  if (kept) return kept.get();
  // The property sets have a reader of their own, which keeps what a malformed part holds and
  // holds a part to its own size limit: the part is only found here (never outside the package).
  const auto open = [this](const char16_t* relationship) -> ISmartPtr<OPC::XmlPart> {
    Relationship found;
    if (!FindRelationshipByType(m_package.get(), "", relationship, found) || found.PartName.empty())
      return nullptr;
    ISmartPtr<OPC::Part> part = m_package->OpenPart(found.PartName.c_str());
    auto* xml = part && part->IsXml() ? dynamic_cast<OPC::XmlPart*>(part.Get()) : nullptr;
    // The new smart pointer takes its hold before `part` goes out of scope. A part that is not XML
    // gives null, which lets the alternative relationship types below be tried.
    return ISmartPtr<OPC::XmlPart>(xml);
  };
  ISmartPtr<OPC::XmlPart> xml = open(kPropertiesRelationships[type - 1]);
  // Widespread writers name the core properties with the type of an early draft.
  if (!xml && type == PropertiesCore)
    xml =
        open(u"http://schemas.openxmlformats.org/officedocument/2006/relationships/metadata/core-properties");
  // And some name the extended properties with the package's metadata namespace.
  if (!xml && type == PropertiesExtended)
    xml = open(u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/extended-properties");
  // Nothing is kept for a missing part, so a later request searches again.
  if (!xml) return nullptr;
  switch (type) {
    case PropertiesCore:
      kept = std::make_unique<CCoreSettings>(xml.Get());
      break;
    case PropertiesExtended:
      kept = std::make_unique<CAppSettings>(xml.Get());
      break;
    default:
      kept = std::make_unique<CCustomSettings>(xml.Get());
      break;
  }
  return kept.get();
}

const AString& CPackageContent::GetMainPartName() {
  // A flag rather than a test for an empty name, so a package without a main part is searched only
  // once. An external main part also leaves the name empty.
  if (!m_mainPartKnown) {
    Relationship found;
    if (FindRelationshipByType(m_package.get(), "", kOfficeDocumentRelationship, found))
      m_mainPartName = found.PartName;
    m_mainPartKnown = true;
  }
  return m_mainPartName;
}

ISmartPtr<OPC::XmlPart> CPackageContent::OpenRelatedPart(const char16_t* type, const char* source) {
  if (!type) return nullptr;
  return OpenRelatedXmlPart(m_package.get(), source ? source : "", type);
}

// Opens a part of any kind without parsing it; a null source means the package's own
// relationships.
ISmartPtr<OPC::Part> CPackageContent::OpenPartById(const char16_t* id, const char* source) {
  if (!id) return nullptr;
  return OpenRelatedPartById(m_package.get(), source ? source : "", id);
}

ISmartPtr<OPC::XmlPart> CPackageContent::OpenXmlPartById(const char16_t* id, const char* source) {
  Relationship found;
  if (!id || !FindRelationshipById(m_package.get(), source ? source : "", id, found) ||
      found.PartName.empty())
    return nullptr;
  // Unlike OpenPartById this parses the part, so it raises ErrorInvalidFormat for content
  // OpenXmlPart refuses.
  return OpenXmlPart(m_package.get(), found.PartName.c_str());
}

// --- Word processing ---

namespace DOCX {

// The position is recorded even when nobody is notified. The result is the callback's own answer,
// or true when it is not asked.
bool CWordImport::ReportPage(uint32_t page, int32_t index, bool notify) {
  m_lastPage = page;
  m_lastPageIndex = index;
  if (notify && m_callback) return m_callback->OnImportPage(page, index);
  return true;
}

// Stands in until the layouter is linked in, which defines the strong symbol.
ISmartPtr<IRefObject> CWordProcessing::ImportDocument(IWordImportCallback* callback) {
  // Clears the callback on every way out, an exception from the layouter included. m_import
  // outlives this call and would otherwise keep a pointer to a callback that may be gone.
  struct Held {
    CWordImport& import;
    ~Held() { import.SetCallback(nullptr); }
  } held{m_import};
  m_import.SetCallback(callback);
  return RunWordLayouter(*this, callback);
}

}  // namespace DOCX

// --- Spreadsheets ---

namespace XLSX {

CExcelWorkbook::CExcelWorkbook(std::unique_ptr<OPC::Package> package) : CPackageInfo(std::move(package)) {
  ISmartPtr<OPC::XmlPart> main;
  XML::Node* root = MainRoot(*this, main);
  // Without a readable main part the workbook simply has no sheets; construction still succeeds.
  if (!root) return;
  if (XML::Node* sheets = XmlFindChildByName(root, u"sheets")) {
    for (XML::Node* sheet = sheets->GetFirstChild(); sheet; sheet = sheet->GetNextSibling()) {
      if (!IsNamed(sheet, u"sheet")) continue;
      // Sheets keep their file order, which GetSheet's index follows. The id is matched by local
      // name, so "r:id" is found under any prefix and "sheetId" is not mistaken for it.
      m_sheets.push_back(MakeRef<CExcelWorksheet>(TextOf(sheet->GetAttribute(u"name")),
                                                  TextOf(XmlGetAttributeText(sheet, u"id", nullptr))));
    }
  }
  if (XML::Node* views = XmlFindChildByName(root, u"bookViews")) {
    XML::Node* first = views->GetFirstChild();
    while (first && first->GetType() != XML::XmlElement) first = first->GetNextSibling();
    // Only the first view is consulted; without the attribute m_activeTab keeps its initial value.
    if (first && first->GetAttribute(u"activeTab")) m_activeTab = first->GetAttributeInt(u"activeTab");
  }
}

CExcelWorksheet* CExcelWorkbook::GetSheetByName(const char16_t* name) {
  if (!name) return nullptr;
  // Names are compared exactly, letter case included, and the first match wins. The pointer
  // returned is borrowed from m_sheets.
  for (auto& sheet : m_sheets)
    if (WString(sheet->GetName()) == name) return sheet.Get();
  return nullptr;
}

CExcelWorksheet* CExcelWorkbook::GetSheet(uint32_t index) {
  if (index >= m_sheets.size()) ThrowEngineError(ErrorOutOfRange);
  return m_sheets[index].Get();
}

}  // namespace XLSX

// --- Presentations ---

namespace PPTX {

CPPointPresentation::CPPointPresentation(std::unique_ptr<OPC::Package> package)
    : CPackageInfo(std::move(package)) {
  // Holds the main part for the whole constructor, since the nodes walked below lie in its tree. A
  // null root passes through XmlFindChildByName as null and leaves the presentation without
  // sections.
  ISmartPtr<OPC::XmlPart> main;
  XML::Node* extensions = XmlFindChildByName(MainRoot(*this, main), u"extLst");
  if (!extensions) return;
  for (XML::Node* ext = extensions->GetFirstChild(); ext; ext = ext->GetNextSibling()) {
    if (!IsNamed(ext, u"ext")) continue;
    const char16_t* uri = ext->GetAttribute(u"uri");
    if (!uri || WString(uri) != kSectionListExtension) continue;
    XML::Node* list = XmlFindChildByName(ext, u"sectionLst");
    for (XML::Node* section = list ? list->GetFirstChild() : nullptr; section;
         section = section->GetNextSibling()) {
      if (!IsNamed(section, u"section")) continue;
      WString name = TextOf(section->GetAttribute(u"name"));
      // A later section of the same name replaces the earlier.
      m_sections[name] = MakeRef<CPPointSection>(name);
    }
  }
}

CPPointSection* CPPointPresentation::GetSection(const char16_t* name) {
  if (!name) return nullptr;
  auto found = m_sections.find(WString(name));
  return found == m_sections.end() ? nullptr : found->second.Get();
}

CPPointSection* CPPointPresentation::GetSectionAt(uint32_t index) {
  // Needed before std::next, which must not step past the end. Same-named sections count once:
  // three sections, two of them sharing a name, leave two entries, so index 2 raises the error.
  if (index >= m_sections.size()) ThrowEngineError(ErrorOutOfRange);
  // Counts in the container's own iteration order; the position a section had in the file is not
  // recorded.
  return std::next(m_sections.begin(), index)->second.Get();
}

}  // namespace PPTX

// Stands in until the document is linked in, which defines the strong symbol.
ISmartPtr<IRefObject> CreateDocumentObject() {
  // The document has more than one base class, so the cast names the one through which IRefObject
  // is reached.
  auto document = MakeRef<COOXMLDocument>();
  return ISmartPtr<IRefObject>(static_cast<Content::ISimpleDocument*>(document.Get()));
}

// Takes over the package in every case; a kind without a reader of its own gets the generic entry
// instead of an error.
ISmartPtr<IPackageInfo> CreatePackageEntry(int32_t kind, std::unique_ptr<OPC::Package> package) {
  switch (kind) {
    case PackageWordProcessing:
      return MakeRef<DOCX::CWordProcessing>(std::move(package));
    case PackageSpreadsheet:
      return MakeRef<XLSX::CExcelWorkbook>(std::move(package));
    case PackagePresentation:
      return MakeRef<PPTX::CPPointPresentation>(std::move(package));
    default:
      return MakeRef<CGenericPackageInfo>(std::move(package));
  }
}

}  // namespace OOXML
}  // namespace TQ
