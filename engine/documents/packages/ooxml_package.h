#pragma once
// An Office Open XML file (word-processing, spreadsheet or presentation package) opened from a
// stream: its kind comes from the content type of the main part, which the package's own
// relationships name. A stream that is no such package but an OLE compound file is taken as a
// password-protected package waiting for its password (kind 2), never as an empty package.
//
// Each kind hands out its own entry (engine/ooxml/package_entries.h): a word-processing package
// lays its document out into pages, spreadsheets and presentations make a document without
// pages, any other kind only has its property sets. A protected package opens itself again from
// its decrypted bytes once it is given the right password.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/ooxml/cfb/protected_file.h"

namespace TQ {
class ISequentialStream;
class IStream;
namespace OPC {
class Package;
}

namespace OOXML {
class IProperties;

enum PackageKind : int32_t {
  PackageNone = 0,
  PackageGeneric = 1,
  PackageProtected = 2,
  PackageWordProcessing = 3,
  PackageSpreadsheet = 4,
  PackagePresentation = 5,
};

enum PropertiesType : int32_t {
  PropertiesCore = 1,
  PropertiesExtended = 2,
  PropertiesCustom = 3,
};

inline constexpr char16_t kOfficeDocumentRelationship[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// Told, while a document is made from a package, how many pages are laid out so far; false
// stops the laying out.
class ILoadStatus {
 public:
  virtual bool OnLoadStatus(int32_t pages) = 0;

 protected:
  ~ILoadStatus() = default;
};

class IPackageInfo : public IRefObject {
 public:
  // Null for a type other than 1 (core), 2 (extended) and 3 (custom) and when the package
  // lacks those properties (asked again, the package is looked at again). The set belongs to
  // the entry and lives as long as it.
  virtual IProperties* GetProperties(int32_t type) = 0;

 protected:
  ~IPackageInfo() = default;
};

class IPackage : public IRefObject {
 public:
  virtual int32_t GetKind() = 0;
  // With a new reference; null before Open and while protected.
  virtual ISmartPtr<IPackageInfo> GetPackageInfo() = 0;
  // A stream that is neither a package nor a protected file raises ErrorInvalidFormat.
  virtual void Open(ISequentialStream* stream) = 0;
  virtual bool OpenWithPassword(const char16_t* password) = 0;
  // Null for a package of no known kind; `status` (or null) hears of the pages laid out.
  virtual ISmartPtr<IRefObject> CreateDocument(ILoadStatus* status) = 0;

 protected:
  ~IPackage() = default;
};

class CPackage final : public CRefCounter<IPackage> {
 public:
  CPackage() = default;

  int32_t GetKind() override { return m_kind; }
  ISmartPtr<IPackageInfo> GetPackageInfo() override { return m_info; }
  void Open(ISequentialStream* stream) override;
  bool OpenWithPassword(const char16_t* password) override;
  ISmartPtr<IRefObject> CreateDocument(ILoadStatus* status) override;

  // The kind a main part of that content type makes.
  static int32_t KindOfContentType(const char* contentType);

 private:
  ~CPackage() override = default;

  int32_t m_kind = PackageNone;
  ISmartPtr<IPackageInfo> m_info;
  ISmartPtr<CFB::COOXMLProtectedFile> m_protected;
};

}  // namespace OOXML
}  // namespace TQ
