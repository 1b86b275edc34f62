#pragma once
// The public Office package classes: the package over the engine's OOXML package with its
// load-status event, the main part of each kind, and the property sets.
//
// A main part wrapper counts its engine part. Property sets belong to the part that read them:
// their wrappers hold an anchor on it, so the part lives while any of them does.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/documents/packages/ooxml_package.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/event_source.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ::OOXML {
class IExcelImport;
class IPPointSection;
class IProperties;
class IWordImport;
namespace XLSX {
class CExcelWorksheet;
}
}  // namespace TQ::OOXML

namespace TQ::UWP {
class SequentialStream;
class ISimpleDocument;
}  // namespace TQ::UWP

namespace TQ::UWP::OOXML {

class Package;
class Properties;
class IPackageInfo;
class WordProcessing;
class WordImport;
class ExcelWorkbook;
class ExcelWorksheet;
class ExcelImport;
class PPointPresentation;
class PPointSection;

// The engine's progress receiver while a document is made: raises LoadStatus of the public
// package while it lives; once the package has gone the laying out goes on (true).
class CLoadStatus final : public ::TQ::OOXML::ILoadStatus {
 public:
  explicit CLoadStatus(Package* package) noexcept : m_package(package) {}
  bool OnLoadStatus(int32_t pages) override;

 private:
  Platform::CWeakRef<Package> m_package;
};

namespace Impl {

// Behind TQ.UWP.OOXML.Package.
class CPackage {
 public:
  explicit CPackage(ISmartPtr<::TQ::OOXML::IPackage> package) noexcept;
  ~CPackage();
  CPackage(const CPackage&) = delete;
  CPackage& operator=(const CPackage&) = delete;

  // The adapter is made once the public package exists: it holds it weakly.
  void Attach(Package* self);
  void OnClose();

  int32_t GetState();
  // By the state: a WordProcessing, ExcelWorkbook or PPointPresentation over the main part;
  // null in every other state.
  Platform::CRuntimePtr<IPackageInfo> GetMainPart();
  // A null or busy stream raises ErrorInvalidParam.
  void Open(SequentialStream* stream);
  // A null password raises ErrorInvalidParam; false for a wrong one.
  bool OpenProtected(const Platform::HString& password);
  Platform::CRuntimePtr<ISimpleDocument> CreateDocument();

  // A null handler raises kInvalidPointer.
  Platform::EventRegistrationToken AddLoadStatus(std::function<bool(int32_t)> handler);
  void RemoveLoadStatus(Platform::EventRegistrationToken token);
  // The handlers in registration order, outside the event's lock; the last one's answer, true
  // with none.
  bool RaiseLoadStatus(int32_t pages);

  ::TQ::OOXML::ILoadStatus* GetLoadStatus() const noexcept { return m_adapter.get(); }
  ::TQ::OOXML::IPackage* GetEngine() const noexcept { return m_package.Get(); }

 private:
  Platform::CEventSource<int32_t, bool*> m_loadStatus;
  ISmartPtr<::TQ::OOXML::IPackage> m_package;
  std::unique_ptr<CLoadStatus> m_adapter;
};

// Behind the main parts (TQ.UWP.OOXML.WordProcessing, ExcelWorkbook, PPointPresentation): the
// engine part with its property sets; each kind adds its own members below.
class CPackageInfo {
 public:
  explicit CPackageInfo(ISmartPtr<::TQ::OOXML::IPackageInfo> info) noexcept : m_info(std::move(info)) {}

  // Kinds 1 core, 2 extended, 3 custom; null for another kind and for a part the package lacks.
  Platform::CRuntimePtr<Properties> GetProperties(int32_t kind);

  ::TQ::OOXML::IPackageInfo* GetEngine() const noexcept { return m_info.Get(); }

 private:
  ISmartPtr<::TQ::OOXML::IPackageInfo> m_info;
};

// Behind TQ.UWP.OOXML.WordProcessing: the import settings, owned by the main part.
class CWordProcessing : public CPackageInfo {
 public:
  using CPackageInfo::CPackageInfo;
  Platform::CRuntimePtr<WordImport> GetImport();
};

// Behind TQ.UWP.OOXML.ExcelWorkbook. An index at or past SheetCount raises ErrorOutOfRange; a
// name compares exactly, and a null or unknown one gives null.
class CExcelWorkbook : public CPackageInfo {
 public:
  using CPackageInfo::CPackageInfo;
  int32_t GetActiveSheet();
  uint32_t GetSheetCount();
  Platform::CRuntimePtr<ExcelWorksheet> GetSheet(uint32_t index);
  Platform::CRuntimePtr<ExcelWorksheet> FindSheet(const Platform::HString& name);

 private:
  Platform::CRuntimePtr<ExcelWorksheet> Wrap(::TQ::OOXML::XLSX::CExcelWorksheet* sheet);
};

// Behind TQ.UWP.OOXML.PPointPresentation: sections in name order, as GetSheet and FindSheet.
class CPPointPresentation : public CPackageInfo {
 public:
  using CPackageInfo::CPackageInfo;
  uint32_t GetSectionCount();
  Platform::CRuntimePtr<PPointSection> GetSection(uint32_t index);
  Platform::CRuntimePtr<PPointSection> FindSection(const Platform::HString& name);

 private:
  Platform::CRuntimePtr<PPointSection> Wrap(::TQ::OOXML::IPPointSection* section);
};

// The parts a main part owns, anchored on it.
class CWordImport {
 public:
  CWordImport(const CAnchor& anchor, ::TQ::OOXML::IWordImport* import) noexcept
      : m_anchor(anchor), m_import(import) {}
  const CAnchor& GetAnchor() const noexcept { return m_anchor; }
  bool GetImportFlag();
  void PutImportFlag(bool value);

 private:
  CAnchor m_anchor;
  ::TQ::OOXML::IWordImport* m_import;
};

class CExcelWorksheet {
 public:
  CExcelWorksheet(const CAnchor& anchor, ::TQ::OOXML::XLSX::CExcelWorksheet* sheet) noexcept
      : m_anchor(anchor), m_sheet(sheet) {}
  const CAnchor& GetAnchor() const noexcept { return m_anchor; }
  Platform::HString GetName();
  Platform::CRuntimePtr<ExcelImport> GetImport();

 private:
  CAnchor m_anchor;
  ::TQ::OOXML::XLSX::CExcelWorksheet* m_sheet;
};

class CExcelImport {
 public:
  CExcelImport(const CAnchor& anchor, ::TQ::OOXML::IExcelImport* import) noexcept
      : m_anchor(anchor), m_import(import) {}
  const CAnchor& GetAnchor() const noexcept { return m_anchor; }
  bool GetImportFlag1();
  void PutImportFlag1(bool value);
  bool GetImportFlag2();
  void PutImportFlag2(bool value);
  bool GetImportFlag3();
  void PutImportFlag3(bool value);
  bool GetImportFlag4();
  void PutImportFlag4(bool value);
  bool GetImportFlag5();
  void PutImportFlag5(bool value);

 private:
  CAnchor m_anchor;
  ::TQ::OOXML::IExcelImport* m_import;
};

class CPPointSection {
 public:
  CPPointSection(const CAnchor& anchor, ::TQ::OOXML::IPPointSection* section) noexcept
      : m_anchor(anchor), m_section(section) {}
  const CAnchor& GetAnchor() const noexcept { return m_anchor; }
  Platform::HString GetName();

 private:
  CAnchor m_anchor;
  ::TQ::OOXML::IPPointSection* m_section;
};

// Behind TQ.UWP.OOXML.Properties. Names compare exactly; a null name, or one no entry has,
// raises ErrorInvalidParam, a getter of another type than the entry's ErrorInvalidUse, an index
// at or past Count ErrorOutOfRange.
class CProperties {
 public:
  CProperties(const CAnchor& anchor, ::TQ::OOXML::IProperties* properties) noexcept
      : m_anchor(anchor), m_properties(properties) {}

  const CAnchor& GetAnchor() const noexcept { return m_anchor; }
  uint32_t GetCount();
  Platform::HString GetName(uint32_t index);
  int32_t GetType(uint32_t index);
  Platform::HString GetText(const Platform::HString& name);
  double GetNumber(const Platform::HString& name);
  // The date in the settings' zone, as an instant.
  Platform::DateTime GetDate(const Platform::HString& name);
  bool GetBoolean(const Platform::HString& name);
  // The entries of a list value; null when the engine has none.
  Platform::CRuntimePtr<Properties> GetProperties(const Platform::HString& name);

 private:
  // The name, once an entry has it with that type.
  const char16_t* Entry(const Platform::HString& name, int32_t type);

  CAnchor m_anchor;
  ::TQ::OOXML::IProperties* m_properties;
};

// A new public package over the engine package (counted); null gives null.
Platform::CRuntimePtr<Package> WrapPackage(ISmartPtr<::TQ::OOXML::IPackage> package);

// For the boundary sweep: a new package, main parts of small packages made in memory, and
// their core properties.
Platform::CRuntimePtr<Package> SamplePackage();
Platform::CRuntimePtr<::TQ::UWP::OOXML::WordProcessing> SampleWordProcessing();
Platform::CRuntimePtr<::TQ::UWP::OOXML::ExcelWorkbook> SampleExcelWorkbook();
Platform::CRuntimePtr<::TQ::UWP::OOXML::PPointPresentation> SamplePPointPresentation();
Platform::CRuntimePtr<Properties> SampleProperties();
Platform::CRuntimePtr<WordImport> SampleWordImport();
Platform::CRuntimePtr<ExcelWorksheet> SampleExcelWorksheet();
Platform::CRuntimePtr<ExcelImport> SampleExcelImport();
Platform::CRuntimePtr<PPointSection> SamplePPointSection();

}  // namespace Impl
}  // namespace TQ::UWP::OOXML
