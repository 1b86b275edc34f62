#pragma once
// The entry of an opened Office package, chosen by its main part's content type: the
// word-processing entry with its import settings, the spreadsheet entry with its sheet list, the
// presentation entry with its section list, and the generic entry that has only the property
// sets. An entry owns the OPC package and opens the parts the readers ask for.
//
// Parts come only from inside the package, through the Office reading helpers: a relationship
// marked External, or whose target names a scheme ("http:", "file:" …), never becomes a part and
// nothing is fetched; an XML part that is oversized, malformed or declares a document type raises
// ErrorInvalidFormat.

#include <cstdint>
#include <map>
#include <memory>

#include "engine/documents/packages/ooxml_package.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace OPC {
class Package;
class Part;
class XmlPart;
}  // namespace OPC

namespace OOXML {

// What every entry does, kept out of the template.
class CPackageContent {
 public:
  explicit CPackageContent(std::unique_ptr<OPC::Package> package);
  virtual ~CPackageContent();
  CPackageContent(const CPackageContent&) = delete;
  CPackageContent& operator=(const CPackageContent&) = delete;

  // Null for a type other than 1 (core), 2 (extended) and 3 (custom) and while the package lacks
  // that part; the set belongs to the entry.
  IProperties* GetProperties(int32_t type);
  // The officeDocument target as a part name, computed once; empty without one.
  const AString& GetMainPartName();
  // The XML part the first relationship of `type` of `source` (the package itself when empty or
  // null) points to, or null.
  ISmartPtr<OPC::XmlPart> OpenRelatedPart(const char16_t* type, const char* source);
  // The part the relationship `id` (exact) of `source` points to (any kind), or null.
  ISmartPtr<OPC::Part> OpenPartById(const char16_t* id, const char* source);
  // The same, for an XML part only.
  ISmartPtr<OPC::XmlPart> OpenXmlPartById(const char16_t* id, const char* source);

  OPC::Package* GetPackage() const { return m_package.get(); }

 private:
  std::unique_ptr<OPC::Package> m_package;
  std::unique_ptr<IProperties> m_properties[3];
  AString m_mainPartName;
  bool m_mainPartKnown = false;
};

// The entry over interface I (an IPackageInfo).
template <class I>
class CPackageInfo : public CRefCounter<I>, public CPackageContent {
 public:
  explicit CPackageInfo(std::unique_ptr<OPC::Package> package) : CPackageContent(std::move(package)) {}

  IProperties* GetProperties(int32_t type) override { return CPackageContent::GetProperties(type); }

 protected:
  ~CPackageInfo() override = default;
};

// The entry of a package of another kind: its property sets only.
class CGenericPackageInfo final : public CPackageInfo<IPackageInfo> {
 public:
  using CPackageInfo::CPackageInfo;

 private:
  ~CGenericPackageInfo() override = default;
};

// --- Word processing ---

// The application's page receiver during an import: (page number, index within its section);
// false ends the import.
class IWordImportCallback {
 public:
  virtual bool OnImportPage(uint32_t page, int32_t index) = 0;

 protected:
  ~IWordImportCallback() = default;
};

class IWordImport {
 public:
  virtual bool GetFlag() = 0;
  virtual void SetFlag(bool flag) = 0;
  virtual uint32_t GetLastPage() = 0;
  virtual int32_t GetLastPageIndex() = 0;
  // Keeps the page and index; with `notify` asks the callback, if any. Whether to go on.
  virtual bool ReportPage(uint32_t page, int32_t index, bool notify) = 0;
  virtual void* GetTarget() = 0;
  virtual void SetTarget(void* target) = 0;

 protected:
  ~IWordImport() = default;
};

namespace DOCX {

class IWordImportEx : public IWordImport {
 protected:
  ~IWordImportEx() = default;
};

}  // namespace DOCX

class IWordProcessing : public IPackageInfo {
 public:
  virtual DOCX::IWordImportEx* GetImport() = 0;
  // The laid-out document with one reference for the caller, or null when the layout fails.
  virtual ISmartPtr<IRefObject> ImportDocument(IWordImportCallback* callback) = 0;

 protected:
  ~IWordProcessing() = default;
};

namespace DOCX {

class CWordProcessing;

// The import settings of a word-processing entry; lives and dies with it.
class CWordImport final : public IWordImportEx {
 public:
  bool GetFlag() override { return m_flag; }
  void SetFlag(bool flag) override { m_flag = flag; }
  uint32_t GetLastPage() override { return m_lastPage; }
  int32_t GetLastPageIndex() override { return m_lastPageIndex; }
  bool ReportPage(uint32_t page, int32_t index, bool notify) override;
  void* GetTarget() override { return m_target; }
  void SetTarget(void* target) override { m_target = target; }

  IWordImportCallback* GetCallback() const { return m_callback; }
  void SetCallback(IWordImportCallback* callback) { m_callback = callback; }

 private:
  IWordImportCallback* m_callback = nullptr;
  void* m_target = nullptr;
  uint32_t m_lastPage = 0;
  int32_t m_lastPageIndex = 0;
  bool m_flag = false;
};

// Lays the entry's document out into a new document (one reference for the caller), or null when
// the layout fails; the callback is already stored in the entry's import settings. Defined with
// the layouter.
ISmartPtr<IRefObject> RunWordLayouter(CWordProcessing& entry, IWordImportCallback* callback);

class CWordProcessing final : public CPackageInfo<IWordProcessing> {
 public:
  using CPackageInfo::CPackageInfo;

  IWordImportEx* GetImport() override { return &m_import; }
  // The callback is held only while the import runs, also when it raises.
  ISmartPtr<IRefObject> ImportDocument(IWordImportCallback* callback) override;

  CWordImport& GetWordImport() { return m_import; }

 private:
  ~CWordProcessing() override = default;
  CWordImport m_import;
};

}  // namespace DOCX

// --- Spreadsheets ---

class IExcelImport {
 public:
  virtual bool GetImportFlag1() = 0;
  virtual void SetImportFlag1(bool value) = 0;
  virtual bool GetImportFlag2() = 0;
  virtual void SetImportFlag2(bool value) = 0;
  virtual bool GetImportFlag3() = 0;
  virtual void SetImportFlag3(bool value) = 0;
  virtual bool GetImportFlag4() = 0;
  virtual void SetImportFlag4(bool value) = 0;
  virtual bool GetImportFlag5() = 0;
  virtual void SetImportFlag5(bool value) = 0;

 protected:
  ~IExcelImport() = default;
};

class IExcelWorksheet {
 public:
  virtual IExcelImport* GetImport() = 0;
  virtual const char16_t* GetName() = 0;
  virtual const char16_t* GetRelationshipId() = 0;

 protected:
  ~IExcelWorksheet() = default;
};

namespace XLSX {

class IExcelWorksheetEx : public IExcelWorksheet {
 protected:
  ~IExcelWorksheetEx() = default;
};

class CExcelWorksheet;

}  // namespace XLSX

class IExcelWorkbook : public IPackageInfo {
 public:
  virtual int32_t GetActiveTab() = 0;
  virtual uint32_t GetSheetCount() = 0;
  // The first sheet of exactly that name; null for a null name or none. No reference added.
  virtual XLSX::CExcelWorksheet* GetSheetByName(const char16_t* name) = 0;
  // An index at or past the count raises ErrorOutOfRange. No reference added.
  virtual XLSX::CExcelWorksheet* GetSheet(uint32_t index) = 0;

 protected:
  ~IExcelWorkbook() = default;
};

namespace XLSX {

class CExcelWorksheet final : public CRefCounter<IRefObject>, public IExcelWorksheetEx, public IExcelImport {
 public:
  CExcelWorksheet(WString name, WString relationshipId)
      : m_name(std::move(name)), m_relationshipId(std::move(relationshipId)) {}

  IExcelImport* GetImport() override { return this; }
  const char16_t* GetName() override { return m_name.c_str(); }
  const char16_t* GetRelationshipId() override { return m_relationshipId.c_str(); }

  bool GetImportFlag1() override { return m_flags[0]; }
  void SetImportFlag1(bool value) override { m_flags[0] = value; }
  bool GetImportFlag2() override { return m_flags[1]; }
  void SetImportFlag2(bool value) override { m_flags[1] = value; }
  bool GetImportFlag3() override { return m_flags[2]; }
  void SetImportFlag3(bool value) override { m_flags[2] = value; }
  bool GetImportFlag4() override { return m_flags[3]; }
  void SetImportFlag4(bool value) override { m_flags[3] = value; }
  bool GetImportFlag5() override { return m_flags[4]; }
  void SetImportFlag5(bool value) override { m_flags[4] = value; }

 private:
  ~CExcelWorksheet() override = default;
  bool m_flags[5] = {true, true, true, true, true};
  WString m_name;
  WString m_relationshipId;
};

class CExcelWorkbook final : public CPackageInfo<IExcelWorkbook> {
 public:
  // Reads the sheet list and the active tab from the main part.
  explicit CExcelWorkbook(std::unique_ptr<OPC::Package> package);

  int32_t GetActiveTab() override { return m_activeTab; }
  uint32_t GetSheetCount() override { return static_cast<uint32_t>(m_sheets.size()); }
  CExcelWorksheet* GetSheetByName(const char16_t* name) override;
  CExcelWorksheet* GetSheet(uint32_t index) override;

 private:
  ~CExcelWorkbook() override = default;
  int32_t m_activeTab = 0;
  tq_vector<ISmartPtr<CExcelWorksheet>> m_sheets;
};

}  // namespace XLSX

// --- Presentations ---

class IPPointSection {
 public:
  virtual const char16_t* GetName() = 0;

 protected:
  ~IPPointSection() = default;
};

namespace PPTX {
class CPPointSection;
}

class IPPointPresentation : public IPackageInfo {
 public:
  virtual uint32_t GetSectionCount() = 0;
  // Exactly that name; null for a null name or none. No reference added.
  virtual PPTX::CPPointSection* GetSection(const char16_t* name) = 0;
  // In name order; an index at or past the count raises ErrorOutOfRange. No reference added.
  virtual PPTX::CPPointSection* GetSectionAt(uint32_t index) = 0;

 protected:
  ~IPPointPresentation() = default;
};

namespace PPTX {

class CPPointSection final : public CRefCounter<IRefObject>, public IPPointSection {
 public:
  explicit CPPointSection(WString name) : m_name(std::move(name)) {}
  const char16_t* GetName() override { return m_name.c_str(); }

 private:
  ~CPPointSection() override = default;
  WString m_name;
};

class CPPointPresentation final : public CPackageInfo<IPPointPresentation> {
 public:
  // Reads the section names from the presentation's section-list extension.
  explicit CPPointPresentation(std::unique_ptr<OPC::Package> package);

  uint32_t GetSectionCount() override { return static_cast<uint32_t>(m_sections.size()); }
  CPPointSection* GetSection(const char16_t* name) override;
  CPPointSection* GetSectionAt(uint32_t index) override;

 private:
  ~CPPointPresentation() override = default;
  // UTF-16 code units compare as the string's own order does.
  std::map<WString, ISmartPtr<CPPointSection>> m_sections;
};

}  // namespace PPTX

// An empty document with no pages, what spreadsheets and presentations make: they are neither
// laid out nor drawn.
ISmartPtr<IRefObject> CreateDocumentObject();

// The entry for a package of `kind` (3, 4, 5 or anything else for the generic entry).
ISmartPtr<IPackageInfo> CreatePackageEntry(int32_t kind, std::unique_ptr<OPC::Package> package);

}  // namespace OOXML
}  // namespace TQ
