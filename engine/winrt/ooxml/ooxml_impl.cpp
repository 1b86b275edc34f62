#include "engine/winrt/ooxml/ooxml_impl.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "engine/documents/packages/zip_archive.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/ooxml/package_entries.h"
#include "engine/ooxml/properties.h"
#include "engine/os/system_tools.h"
#include "engine/winrt/documents/document_kinds_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tq/uwp/ooxml/excel_import.h"
#include "tq/uwp/ooxml/excel_workbook.h"
#include "tq/uwp/ooxml/excel_worksheet.h"
#include "tq/uwp/ooxml/package.h"
#include "tq/uwp/ooxml/p_point_presentation.h"
#include "tq/uwp/ooxml/p_point_section.h"
#include "tq/uwp/ooxml/properties.h"
#include "tq/uwp/ooxml/word_import.h"
#include "tq/uwp/ooxml/word_processing.h"
#include "tq/uwp/simple_document.h"

namespace TQ::UWP::OOXML {

using Platform::CRuntimePtr;
using Platform::HString;

bool CLoadStatus::OnLoadStatus(int32_t pages) {
  CRuntimePtr<Package> package = m_package.Resolve();
  if (!package || package->IsClosed()) return true;
  return package->GetImplementation()->RaiseLoadStatus(pages);
}

namespace Impl {

namespace {

template <class Class>
CRuntimePtr<IPackageInfo> WrapPart(ISmartPtr<::TQ::OOXML::IPackageInfo> part) {
  return CRuntimePtr<IPackageInfo>(
      Class::FromImpl(std::make_unique<typename Class::Implementation>(std::move(part))).Get());
}

}  // namespace

CPackage::CPackage(ISmartPtr<::TQ::OOXML::IPackage> package) noexcept : m_package(std::move(package)) {}

CPackage::~CPackage() {
  m_loadStatus.Clear();
  m_adapter.reset();
}

void CPackage::Attach(Package* self) { m_adapter = std::make_unique<CLoadStatus>(self); }

void CPackage::OnClose() { m_loadStatus.Clear(); }

int32_t CPackage::GetState() { return m_package->GetKind(); }

CRuntimePtr<IPackageInfo> CPackage::GetMainPart() {
  const int32_t state = m_package->GetKind();
  if (state < ::TQ::OOXML::PackageWordProcessing || state > ::TQ::OOXML::PackagePresentation) return nullptr;
  ISmartPtr<::TQ::OOXML::IPackageInfo> part = m_package->GetPackageInfo();
  if (!part) return nullptr;
  switch (state) {
    case ::TQ::OOXML::PackageWordProcessing:
      return WrapPart<WordProcessing>(std::move(part));
    case ::TQ::OOXML::PackageSpreadsheet:
      return WrapPart<ExcelWorkbook>(std::move(part));
    default:
      return WrapPart<PPointPresentation>(std::move(part));
  }
}

void CPackage::Open(SequentialStream* stream) {
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  stream->GetEngineStream()->Rewind();
  m_package->Open(stream->GetEngineStream());
}

bool CPackage::OpenProtected(const HString& password) {
  // A null password reaches the engine as null, which refuses it; the empty password of a
  // platform string is the null string.
  return m_package->OpenWithPassword(password.IsEmpty() ? nullptr : password.Data());
}

CRuntimePtr<ISimpleDocument> CPackage::CreateDocument() {
  ISmartPtr<IRefObject> made = m_package->CreateDocument(m_adapter.get());
  auto* document = dynamic_cast<::TQ::Content::ISimpleDocument*>(made.Get());
  if (!document) return nullptr;
  return CRuntimePtr<ISimpleDocument>(
      ::TQ::UWP::WrapSimpleDocument(ISmartPtr<::TQ::Content::ISimpleDocument>(document)).Get());
}

Platform::EventRegistrationToken CPackage::AddLoadStatus(std::function<bool(int32_t)> handler) {
  if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  return m_loadStatus.Add(
      [handler = std::move(handler)](int32_t pages, bool* answer) { *answer = handler(pages); });
}

void CPackage::RemoveLoadStatus(Platform::EventRegistrationToken token) { m_loadStatus.Remove(token); }

bool CPackage::RaiseLoadStatus(int32_t pages) {
  bool answer = true;
  m_loadStatus.Raise(pages, &answer);
  return answer;
}

CRuntimePtr<Properties> CPackageInfo::GetProperties(int32_t kind) {
  ::TQ::OOXML::IProperties* properties = m_info->GetProperties(kind);
  if (!properties) return nullptr;
  return Properties::FromImpl(std::make_unique<CProperties>(CAnchor(m_info.Get()), properties));
}

namespace {

template <class Engine>
Engine* EngineOf(const CPackageInfo& part) {
  auto* engine = dynamic_cast<Engine*>(part.GetEngine());
  if (!engine) ThrowEngineError(ErrorInvalidUse);
  return engine;
}

HString TextOrNull(const char16_t* text) { return text && *text ? HString(text) : HString(); }

}  // namespace

CRuntimePtr<WordImport> CWordProcessing::GetImport() {
  auto* entry = EngineOf<::TQ::OOXML::IWordProcessing>(*this);
  return WordImport::FromImpl(std::make_unique<CWordImport>(CAnchor(GetEngine()), entry->GetImport()));
}

int32_t CExcelWorkbook::GetActiveSheet() { return EngineOf<::TQ::OOXML::IExcelWorkbook>(*this)->GetActiveTab(); }

uint32_t CExcelWorkbook::GetSheetCount() { return EngineOf<::TQ::OOXML::IExcelWorkbook>(*this)->GetSheetCount(); }

CRuntimePtr<ExcelWorksheet> CExcelWorkbook::Wrap(::TQ::OOXML::XLSX::CExcelWorksheet* sheet) {
  if (!sheet) return nullptr;
  return ExcelWorksheet::FromImpl(std::make_unique<CExcelWorksheet>(CAnchor(GetEngine()), sheet));
}

CRuntimePtr<ExcelWorksheet> CExcelWorkbook::GetSheet(uint32_t index) {
  return Wrap(EngineOf<::TQ::OOXML::IExcelWorkbook>(*this)->GetSheet(index));
}

CRuntimePtr<ExcelWorksheet> CExcelWorkbook::FindSheet(const HString& name) {
  return Wrap(EngineOf<::TQ::OOXML::IExcelWorkbook>(*this)->GetSheetByName(name.IsEmpty() ? nullptr : name.Data()));
}

uint32_t CPPointPresentation::GetSectionCount() {
  return EngineOf<::TQ::OOXML::IPPointPresentation>(*this)->GetSectionCount();
}

CRuntimePtr<PPointSection> CPPointPresentation::Wrap(::TQ::OOXML::IPPointSection* section) {
  if (!section) return nullptr;
  return PPointSection::FromImpl(std::make_unique<CPPointSection>(CAnchor(GetEngine()), section));
}

CRuntimePtr<PPointSection> CPPointPresentation::GetSection(uint32_t index) {
  return Wrap(EngineOf<::TQ::OOXML::IPPointPresentation>(*this)->GetSectionAt(index));
}

CRuntimePtr<PPointSection> CPPointPresentation::FindSection(const HString& name) {
  return Wrap(EngineOf<::TQ::OOXML::IPPointPresentation>(*this)->GetSection(name.IsEmpty() ? nullptr : name.Data()));
}

bool CWordImport::GetImportFlag() { return m_import->GetFlag(); }
void CWordImport::PutImportFlag(bool value) { m_import->SetFlag(value); }

HString CExcelWorksheet::GetName() { return TextOrNull(m_sheet->GetName()); }

CRuntimePtr<ExcelImport> CExcelWorksheet::GetImport() {
  return ExcelImport::FromImpl(std::make_unique<CExcelImport>(m_anchor, m_sheet->GetImport()));
}

bool CExcelImport::GetImportFlag1() { return m_import->GetImportFlag1(); }
void CExcelImport::PutImportFlag1(bool value) { m_import->SetImportFlag1(value); }
bool CExcelImport::GetImportFlag2() { return m_import->GetImportFlag2(); }
void CExcelImport::PutImportFlag2(bool value) { m_import->SetImportFlag2(value); }
bool CExcelImport::GetImportFlag3() { return m_import->GetImportFlag3(); }
void CExcelImport::PutImportFlag3(bool value) { m_import->SetImportFlag3(value); }
bool CExcelImport::GetImportFlag4() { return m_import->GetImportFlag4(); }
void CExcelImport::PutImportFlag4(bool value) { m_import->SetImportFlag4(value); }
bool CExcelImport::GetImportFlag5() { return m_import->GetImportFlag5(); }
void CExcelImport::PutImportFlag5(bool value) { m_import->SetImportFlag5(value); }

HString CPPointSection::GetName() { return TextOrNull(m_section->GetName()); }

uint32_t CProperties::GetCount() { return m_properties->GetCount(); }

HString CProperties::GetName(uint32_t index) {
  if (index >= m_properties->GetCount()) ThrowEngineError(ErrorOutOfRange);
  const char16_t* name = m_properties->GetName(index);
  return name ? HString(name) : HString();
}

int32_t CProperties::GetType(uint32_t index) {
  if (index >= m_properties->GetCount()) ThrowEngineError(ErrorOutOfRange);
  return m_properties->GetType(index);
}

const char16_t* CProperties::Entry(const HString& name, int32_t type) {
  // The set answers absent names and other types unevenly from getter to getter: the entry is
  // looked up here first, so that every getter refuses alike.
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  const std::u16string_view wanted = name.View();
  const uint32_t count = m_properties->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    const char16_t* entry = m_properties->GetName(i);
    if (!entry || wanted != std::u16string_view(entry)) continue;
    if (m_properties->GetType(i) != type) ThrowEngineError(ErrorInvalidUse);
    return name.Data();
  }
  ThrowEngineError(ErrorInvalidParam);
}

HString CProperties::GetText(const HString& name) {
  const char16_t* text = m_properties->GetString(Entry(name, ::TQ::OOXML::PropertyString));
  return text ? HString(text) : HString();
}

double CProperties::GetNumber(const HString& name) {
  return m_properties->GetNumber(Entry(name, ::TQ::OOXML::PropertyNumber));
}

Platform::DateTime CProperties::GetDate(const HString& name) {
  const DateRecord date = m_properties->GetDate(Entry(name, ::TQ::OOXML::PropertyDate));
  static_assert(sizeof(DateRecord) == sizeof(OS::SystemTime));
  OS::SystemTime time;
  std::memcpy(&time, &date, sizeof time);
  // The engine gives the date in the settings' zone, at the offset in force on that date.
  return Helpers::DateTimeFromSystemTime(time, GetSettingsDateZone().OffsetAtLocal(date));
}

bool CProperties::GetBoolean(const HString& name) {
  return m_properties->GetBool(Entry(name, ::TQ::OOXML::PropertyBool));
}

CRuntimePtr<Properties> CProperties::GetProperties(const HString& name) {
  ::TQ::OOXML::IProperties* nested = m_properties->GetNested(Entry(name, ::TQ::OOXML::PropertyNested));
  if (!nested) return nullptr;
  return Properties::FromImpl(std::make_unique<CProperties>(m_anchor, nested));
}

CRuntimePtr<Package> WrapPackage(ISmartPtr<::TQ::OOXML::IPackage> package) {
  if (!package) return nullptr;
  return Package::FromImpl(std::make_unique<CPackage>(std::move(package)));
}

namespace {

// A package of one main part of the content type (its text `main`, the core properties when
// empty), with core properties, opened.
ISmartPtr<::TQ::OOXML::IPackage> SampleOf(const char* contentType, const std::string& main = {}) {
  const std::string types =
      std::string("<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                  "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Override PartName=\"/main.xml\" ContentType=\"") +
      contentType +
      "\"/><Override PartName=\"/core.xml\" "
      "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/></Types>";
  const std::string rels =
      "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"main.xml\"/>"
      "<Relationship Id=\"r2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
      "Target=\"core.xml\"/></Relationships>";
  const std::string core =
      "<?xml version=\"1.0\"?><cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>sample</dc:title></cp:coreProperties>";
  ::TQ::ZIP::Archive archive;
  for (const auto& [name, text] : {std::pair<const char*, const std::string*>{"[Content_Types].xml", &types},
                                   {"_rels/.rels", &rels},
                                   {"core.xml", &core},
                                   {"main.xml", main.empty() ? &core : &main}}) {
    ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
    data->Write(text->data(), static_cast<uint32_t>(text->size()));
    archive.WriteEntry(archive.FindEntry(name, true), data.Get(), false);
  }
  ISmartPtr<IStream> bytes;
  archive.Save(bytes);
  bytes->Rewind();
  ISmartPtr<::TQ::OOXML::IPackage> package(MakeRef<::TQ::OOXML::CPackage>().Get());
  package->Open(bytes.Get());
  return package;
}

template <class Class>
CRuntimePtr<Class> SamplePart(const char* contentType, const std::string& main = {}) {
  return Class::FromImpl(std::make_unique<typename Class::Implementation>(SampleOf(contentType, main)->GetPackageInfo()));
}

}  // namespace

CRuntimePtr<Package> SamplePackage() {
  return WrapPackage(ISmartPtr<::TQ::OOXML::IPackage>(MakeRef<::TQ::OOXML::CPackage>().Get()));
}

CRuntimePtr<WordProcessing> SampleWordProcessing() {
  return SamplePart<WordProcessing>("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
}

CRuntimePtr<ExcelWorkbook> SampleExcelWorkbook() {
  return SamplePart<ExcelWorkbook>(
      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
}

CRuntimePtr<PPointPresentation> SamplePPointPresentation() {
  return SamplePart<PPointPresentation>(
      "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
      "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
      "xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\"><p:extLst>"
      "<p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\"><p14:sectionLst><p14:section name=\"Intro\"/>"
      "</p14:sectionLst></p:ext></p:extLst></p:presentation>");
}

CRuntimePtr<Properties> SampleProperties() { return SampleWordProcessing()->GetImplementation()->GetProperties(1); }

CRuntimePtr<WordImport> SampleWordImport() { return SampleWordProcessing()->GetImplementation()->GetImport(); }

CRuntimePtr<ExcelWorksheet> SampleExcelWorksheet() { return SampleExcelWorkbook()->GetImplementation()->GetSheet(0); }

CRuntimePtr<ExcelImport> SampleExcelImport() { return SampleExcelWorksheet()->GetImplementation()->GetImport(); }

CRuntimePtr<PPointSection> SamplePPointSection() {
  return SamplePPointPresentation()->GetImplementation()->GetSection(0);
}

}  // namespace Impl
}  // namespace TQ::UWP::OOXML
