#include "engine/ooxml/package_entries.h"

#include <cstring>
#include <utility>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/ooxml/property_sets.h"

namespace TQ {
namespace OOXML {

namespace {

constexpr const char16_t* kPropertiesRelationships[3] = {
    u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties",
};

constexpr char16_t kSectionListExtension[] = u"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}";

void LogRefused(const char* why, const AString& name) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2))
    LogLine(log) << "TQ: Office package: part " << name << " refused: " << why << "\n";
}

bool SameNoCase(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    char16_t x = *a, y = *b;
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

// Whether the text of an XML part declares a document type before its first element. Only the
// head is looked at: what may stand before the root is short in every real part.
bool DeclaresDocumentType(IStream* data) {
  uint8_t head[4096];
  data->Rewind();
  const uint32_t n = data->Read(head, sizeof head);
  data->Rewind();
  // UTF-16 text: its low bytes are the ASCII markup we look for.
  uint32_t step = 1, at = 0;
  if (n >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) {
    step = 2;
    at = head[0] == 0xFF ? 2 : 3;
  } else if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
    at = 3;
  }
  AString text;
  for (uint32_t i = at; i < n; i += step) text.push_back(static_cast<char>(head[i]));
  size_t i = 0;
  for (;;) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    if (text.compare(i, 9, "<!DOCTYPE") == 0) return true;
    const char* end = text.compare(i, 4, "<!--") == 0 ? "-->"
                      : text.compare(i, 2, "<?") == 0 ? "?>"
                                                      : nullptr;
    if (!end) return false;
    const size_t close = text.find(end, i + 2);
    // A prolog longer than the head: refused rather than parsed unseen.
    if (close == AString::npos) return true;
    i = close + std::strlen(end);
  }
}

XML::Node* FirstChildNamed(XML::Node* node, const char16_t* local) {
  for (XML::Node* child = node ? node->GetFirstChild() : nullptr; child; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    const char16_t* name = child->GetLocalName();
    if (name &&
        std::char_traits<char16_t>::compare(name, local, std::char_traits<char16_t>::length(local) + 1) == 0)
      return child;
  }
  return nullptr;
}

bool IsNamed(XML::Node* node, const char16_t* local) {
  const char16_t* name = node->GetType() == XML::XmlElement ? node->GetLocalName() : nullptr;
  return name && WString(name) == local;
}

// The value of the attribute whose local name is `local`, or null.
const char16_t* AttributeByLocalName(XML::Node* node, const char16_t* local) {
  for (XML::Attribute* a = node->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* name = a->GetLocalName();
    if (name && WString(name) == local) return a->GetValue();
  }
  return nullptr;
}

WString TextOf(const char16_t* text) { return text ? WString(text) : WString(); }

// The root of the main part, which `held` keeps.
XML::Node* MainRoot(CPackageContent& entry, ISmartPtr<OPC::XmlPart>& held) {
  held = entry.OpenRelatedPart(kOfficeDocumentRelationship, "");
  XML::Document* document = held ? held->GetDocument() : nullptr;
  return document ? document->GetRoot() : nullptr;
}

}  // namespace

bool HasUriScheme(const char16_t* target) {
  if (!target) return false;
  const auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (!letter(target[0])) return false;
  for (const char16_t* p = target + 1; *p; ++p) {
    if (*p == u':') return true;
    if (!letter(*p) && !(*p >= u'0' && *p <= u'9') && *p != u'+' && *p != u'-' && *p != u'.') return false;
  }
  return false;
}

// --- CPackageContent ---

CPackageContent::CPackageContent(std::unique_ptr<OPC::Package> package) : m_package(std::move(package)) {}

CPackageContent::~CPackageContent() {
  // The properties read from the package's parts go before it.
  for (auto& properties : m_properties) properties.reset();
}

IProperties* CPackageContent::GetProperties(int32_t type) {
  if (type < PropertiesCore || type > PropertiesCustom) return nullptr;
  std::unique_ptr<IProperties>& kept = m_properties[type - 1];
  if (kept) return kept.get();
  ISmartPtr<OPC::XmlPart> xml = OpenRelatedPart(kPropertiesRelationships[type - 1], "");
  // Widespread writers name the core properties with the type of an early draft.
  if (!xml && type == PropertiesCore)
    xml = OpenRelatedPart(
        u"http://schemas.openxmlformats.org/officedocument/2006/relationships/metadata/core-properties", "");
  // And some name the extended properties with the package's metadata namespace.
  if (!xml && type == PropertiesExtended)
    xml = OpenRelatedPart(
        u"http://schemas.openxmlformats.org/package/2006/relationships/metadata/extended-properties", "");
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
  if (!m_mainPartKnown) {
    m_mainPartName = FindTarget("", u"Type", kOfficeDocumentRelationship);
    m_mainPartKnown = true;
  }
  return m_mainPartName;
}

AString CPackageContent::FindTarget(const char* source, const char16_t* key, const char16_t* value) {
  if (!value) return {};
  if (!source) source = "";
  ISmartPtr<OPC::RelsPart> rels = m_package->OpenRelsPartFor(source, false);
  if (!rels) return {};
  XML::Document* document = rels->GetDocument();
  XML::Node* root = document ? document->GetRoot() : nullptr;
  const bool exact = key[0] == u'T';
  for (XML::Node* node = root ? root->GetFirstChild() : nullptr; node; node = node->GetNextSibling()) {
    if (node->GetType() != XML::XmlElement) continue;
    const char16_t* text = node->GetAttribute(key);
    if (!text || !(exact ? WString(text) == value : SameNoCase(text, value))) continue;
    // The first relationship decides, even when it cannot be followed.
    const char16_t* mode = node->GetAttribute(u"TargetMode");
    const char16_t* target = node->GetAttribute(u"Target");
    if ((mode && SameNoCase(mode, u"External")) || !target || !*target || HasUriScheme(target)) return {};
    return OPC::OpcResolvePartName(source, OPC::OpcNarrow(target).c_str());
  }
  return {};
}

ISmartPtr<OPC::Part> CPackageContent::OpenChecked(const AString& name) {
  if (name.empty()) return nullptr;
  ISmartPtr<OPC::Part> part = m_package->OpenPart(name.c_str());
  if (!part) return nullptr;
  // The recorded size of a plain entry; the pieces of a compound part are added up.
  uint64_t size = 0;
  if (ZIP::ArchiveEntry* entry = part->GetEntry()) {
    size = entry->Size;
  } else {
    ISmartPtr<IStream> data;
    part->GetStream(data, false);
    size = data ? data->GetSize() : 0;
  }
  if (size > kMaxPartSize) {
    LogRefused("larger than 64 MiB", name);
    return nullptr;
  }
  if (part->IsXml()) {
    auto* xml = dynamic_cast<OPC::XmlPart*>(part.Get());
    if (xml && !xml->HasDocument()) {
      ISmartPtr<IStream> data;
      part->GetStream(data, false);
      if (data && DeclaresDocumentType(data.Get())) {
        LogRefused("document type declaration", name);
        return nullptr;
      }
    }
  }
  return part;
}

ISmartPtr<OPC::XmlPart> CPackageContent::OpenRelatedPart(const char16_t* type, const char* source) {
  ISmartPtr<OPC::Part> part = OpenChecked(FindTarget(source, u"Type", type));
  auto* xml = part && part->IsXml() ? dynamic_cast<OPC::XmlPart*>(part.Get()) : nullptr;
  return ISmartPtr<OPC::XmlPart>(xml);
}

ISmartPtr<OPC::Part> CPackageContent::OpenPartById(const char16_t* id, const char* source) {
  return OpenChecked(FindTarget(source, u"Id", id));
}

ISmartPtr<OPC::XmlPart> CPackageContent::OpenXmlPartById(const char16_t* id, const char* source) {
  ISmartPtr<OPC::Part> part = OpenPartById(id, source);
  auto* xml = part && part->IsXml() ? dynamic_cast<OPC::XmlPart*>(part.Get()) : nullptr;
  return ISmartPtr<OPC::XmlPart>(xml);
}

// --- Word processing ---

namespace DOCX {

bool CWordImport::ReportPage(uint32_t page, int32_t index, bool notify) {
  m_lastPage = page;
  m_lastPageIndex = index;
  if (notify && m_callback) return m_callback->OnImportPage(page, index);
  return true;
}

// Stands in until the layouter is linked in, which defines the strong symbol.
[[gnu::weak]] ISmartPtr<IRefObject> RunWordLayouter(CWordProcessing&, IWordImportCallback*) {
  ThrowEngineError(ErrorNotImplemented);
}

ISmartPtr<IRefObject> CWordProcessing::ImportDocument(IWordImportCallback* callback) {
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
  if (!root) return;
  if (XML::Node* sheets = FirstChildNamed(root, u"sheets")) {
    for (XML::Node* sheet = sheets->GetFirstChild(); sheet; sheet = sheet->GetNextSibling()) {
      if (!IsNamed(sheet, u"sheet")) continue;
      m_sheets.push_back(MakeRef<CExcelWorksheet>(TextOf(sheet->GetAttribute(u"name")),
                                                  TextOf(AttributeByLocalName(sheet, u"id"))));
    }
  }
  if (XML::Node* views = FirstChildNamed(root, u"bookViews")) {
    XML::Node* first = views->GetFirstChild();
    while (first && first->GetType() != XML::XmlElement) first = first->GetNextSibling();
    if (first && first->GetAttribute(u"activeTab")) m_activeTab = first->GetAttributeInt(u"activeTab");
  }
}

CExcelWorksheet* CExcelWorkbook::GetSheetByName(const char16_t* name) {
  if (!name) return nullptr;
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
  ISmartPtr<OPC::XmlPart> main;
  XML::Node* extensions = FirstChildNamed(MainRoot(*this, main), u"extLst");
  if (!extensions) return;
  for (XML::Node* ext = extensions->GetFirstChild(); ext; ext = ext->GetNextSibling()) {
    if (!IsNamed(ext, u"ext")) continue;
    const char16_t* uri = ext->GetAttribute(u"uri");
    if (!uri || WString(uri) != kSectionListExtension) continue;
    XML::Node* list = FirstChildNamed(ext, u"sectionLst");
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
  if (index >= m_sections.size()) ThrowEngineError(ErrorOutOfRange);
  return std::next(m_sections.begin(), index)->second.Get();
}

}  // namespace PPTX

// Stands in until the document is linked in, which defines the strong symbol.
[[gnu::weak]] ISmartPtr<IRefObject> CreateDocumentObject() { ThrowEngineError(ErrorNotImplemented); }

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
