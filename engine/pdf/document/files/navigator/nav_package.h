#pragma once
// A navigator package: a ZIP archive holding "mimetype" (first and stored), "navigator.xml",
// the locale list and string files, and the navigator's resource files. CPackageImpl reads and
// writes it, hands out its description, its XML files (CXMLFile) and its other entries as named
// resources. Entry names are keys of the archive and nothing else: no file is ever opened
// under an entry name.

#include <cstdint>
#include <memory>

#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/document/files/navigator/navigator.h"

namespace TQ {
namespace NAV {

class CNavigatorImpl;
class CPackageImpl;

// The MIME type a package's "mimetype" entry holds.
inline constexpr char kNavigatorMimeType[] = "application/vnd.adobe.pdf-navigator";
// The namespaces of the package's XML files: the navigator description and the string files.
inline constexpr char16_t kNavigatorNamespace[] = u"http://ns.orvane.dev/pdf/navigator/2007";
inline constexpr char16_t kStringsNamespace[] = u"http://ns.orvane.dev/asf";

class IXmlFile : public IRefObject {
 public:
  virtual const char* GetName() = 0;
  // Writes the document into its entry, compressed.
  virtual void Save() = 0;
  virtual XML::Document* GetDocument() = 0;

 protected:
  ~IXmlFile() = default;
};

class CXMLFile final : public CRefCounter<IXmlFile>, public XML::INotifyMod {
 public:
  CXMLFile(CPackageImpl* package, ZIP::ArchiveEntry* entry);

  const char* GetName() override { return m_name.c_str(); }
  void Save() override;
  // Loaded from the entry on first use; a new entry gets a document with the XML declaration.
  XML::Document* GetDocument() override;
  void OnModified(bool modified) override;

 private:
  ~CXMLFile() override;

  std::unique_ptr<XML::Document> m_document;
  AString m_name;
  ZIP::ArchiveEntry* m_entry;
  CPackageImpl* m_package;
};

class INavPackage : public IRefObject {
 public:
  virtual const char16_t* GetPath() = 0;
  virtual bool IsModified() = 0;
  virtual void Load(IStream* stream) = 0;
  virtual void LoadFromFile(const char16_t* path) = 0;
  // Writes the package and returns the stream's size.
  virtual uint64_t Save(IStream* stream) = 0;
  virtual void SaveToFile(const char16_t* path) = 0;
  virtual INavigator* GetNavigator() = 0;

 protected:
  ~INavPackage() = default;
};

class INavPackageEx : public INavPackage {
 public:
  virtual ISmartPtr<IXmlFile> GetXmlFile(const char* name, bool create) = 0;
  virtual void OnFileModified(IXmlFile* file) = 0;
  virtual IResources* GetResources() = 0;

 protected:
  ~INavPackageEx() = default;
};

class CPackageImpl final : public CRefCounter<INavPackageEx>, public IResources, public ZIP::Archive {
 public:
  CPackageImpl();

  const char16_t* GetPath() override { return m_path.c_str(); }
  bool IsModified() override { return m_modified; }
  void Load(IStream* stream) override;
  void LoadFromFile(const char16_t* path) override;
  using ZIP::Archive::Save;
  uint64_t Save(IStream* stream) override;
  void SaveToFile(const char16_t* path) override;
  // The description, with a reference; a new package gets a new "navigator.xml".
  INavigator* GetNavigator() override;
  ISmartPtr<IXmlFile> GetXmlFile(const char* name, bool create) override;
  void OnFileModified(IXmlFile* file) override;
  IResources* GetResources() override { return this; }

  uint32_t GetCount() override { return static_cast<uint32_t>(m_resources.size()); }
  ISmartPtr<IStr> GetName(uint32_t index) override;
  ISmartPtr<IStream> Get(const char16_t* name) override;
  void Add(const char16_t* name, IStream* data) override;
  void Remove(const char16_t* name) override;

  // "mimetype" first, then the archive's name order.
  void GetWriteOrder(WriteOrder& order) override;

  CNavigatorImpl* GetDescription() const { return m_navigator.Get(); }

 private:
  ~CPackageImpl() override;
  void BuildResourceList();

  WString m_path;
  bool m_modified = false;
  ISmartPtr<CNavigatorImpl> m_navigator;
  tq_map<AString, ISmartPtr<IXmlFile>, ZIP::CArchiveNameLess> m_files;
  tq_vector<WString> m_resources;
};

// Narrow entry names are UTF-8.
AString EntryName(const char16_t* name);
WString EntryText(const char* name);

}  // namespace NAV
}  // namespace TQ
