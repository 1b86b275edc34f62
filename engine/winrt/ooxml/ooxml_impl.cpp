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
#include "engine/ooxml/properties.h"
#include "engine/os/system_tools.h"
#include "engine/winrt/documents/document_kinds_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tq/uwp/ooxml/excel_workbook.h"
#include "tq/uwp/ooxml/package.h"
#include "tq/uwp/ooxml/p_point_presentation.h"
#include "tq/uwp/ooxml/properties.h"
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
  return CRuntimePtr<IPackageInfo>(Class::FromImpl(std::make_unique<CPackageInfo>(std::move(part))).Get());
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
  ISmartPtr<IRefObject> made = m_package->CreateDocument(0);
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

// A package of one main part of the content type, with core properties, opened.
ISmartPtr<::TQ::OOXML::IPackage> SampleOf(const char* contentType) {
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
                                   {"main.xml", &core}}) {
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
CRuntimePtr<Class> SamplePart(const char* contentType) {
  return Class::FromImpl(std::make_unique<CPackageInfo>(SampleOf(contentType)->GetPackageInfo()));
}

}  // namespace

CRuntimePtr<Package> SamplePackage() {
  return WrapPackage(ISmartPtr<::TQ::OOXML::IPackage>(MakeRef<::TQ::OOXML::CPackage>().Get()));
}

CRuntimePtr<WordProcessing> SampleWordProcessing() {
  return SamplePart<WordProcessing>("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
}

CRuntimePtr<ExcelWorkbook> SampleExcelWorkbook() {
  return SamplePart<ExcelWorkbook>("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
}

CRuntimePtr<PPointPresentation> SamplePPointPresentation() {
  return SamplePart<PPointPresentation>(
      "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml");
}

CRuntimePtr<Properties> SampleProperties() { return SampleWordProcessing()->GetImplementation()->GetProperties(1); }

}  // namespace Impl
}  // namespace TQ::UWP::OOXML
