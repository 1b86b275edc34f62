#pragma once
// An XPS or OpenXPS package: the OPC package that holds the document sequence, its fixed
// documents and pages and the core properties. Opening reads only the archive directory and the
// content types; the sequence and the core properties are read when first asked for. Nothing
// outside the package is ever opened: relationship targets with a scheme, external targets and
// names outside the packaging grammar name no part.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"
#include "engine/pdf/objects/dom/base_doc_events.h"

namespace TQ {
class ISequentialStream;
class IStream;
namespace OPC {
class Package;
class Part;
class RelsPart;
class XmlPart;
}  // namespace OPC

namespace XPS {

class CCoreProps;
class CDocument;
class CPackageResources;
class CDocuments;
class CSignatures;
class CAnnots;
class ICoreProperties;

// Package events, fired through the package's event interface.
enum PackageEventKind : int32_t {
  EventPackageDestroyed = 1,
  EventPackageClosing = 2,
  EventPackageModified = 3,
  EventBeforeLoad = 4,
  EventAfterLoad = 5,
  EventBeforeSave = 6,
  EventAfterSave = 7,
};

class IPackage : public IBaseDocument {
 public:
  virtual const char16_t* GetFileName() = 0;
  virtual bool IsModified() = 0;
  virtual int32_t GetFormat() = 0;
  virtual void SetFormat(int32_t format) = 0;
  // Null when the package has none.
  virtual ICoreProperties* GetCoreProps() = 0;
  virtual CDocuments* OpenDocumentSequence() = 0;
  // The stream must be random-access (else ErrorInvalidUse).
  virtual void OpenStream(ISequentialStream* stream) = 0;
  virtual void OpenFile(const char16_t* path) = 0;
  virtual uint64_t SaveStream(IStream* stream) = 0;
  virtual void SaveFile(const char16_t* path) = 0;

 protected:
  ~IPackage() = default;
};

class IPackageEx : public IPackage {
 public:
  virtual uint32_t GetGlobalPageIndex(CDocument* document, uint32_t index) = 0;
  virtual ICoreProperties* ResetCoreProps(bool removeOnly) = 0;
  virtual bool IsEmpty() = 0;
  virtual CDocument* FindPageDocument(uint32_t globalIndex, uint32_t& localIndex) = 0;
  virtual ISmartPtr<OPC::Part> OpenPart(const char* name) = 0;
  virtual ISmartPtr<OPC::Part> OpenPartW(const char16_t* name) = 0;
  virtual void SavePart(OPC::Part* part) = 0;
  virtual ISmartPtr<OPC::RelsPart> GetRelsPart(const char* partName, bool create) = 0;
  virtual uint32_t GetPageCount() = 0;
  virtual bool IsOpenXPS() = 0;
  virtual AString GetContentType(const char* partName) = 0;
  virtual CDocument* ResolveLink(const char16_t* uri, WString& fragment, int32_t& pageIndex,
                                 const char16_t* baseFolder) = 0;
  virtual WString MakeLinkUri(const char16_t* name, CDocument* document, const char16_t* basePart) = 0;
  virtual OPC::Package* GetOPCPackage() = 0;
  virtual IBaseDocEvents* GetEvents() = 0;

 protected:
  ~IPackageEx() = default;
};

class CPackage final : public CRefCounter<CBaseEventDocument<IPackageEx>>, public IBaseDocEvents {
 public:
  static constexpr int32_t kKind = DocumentKindXpsPackage;
  // Parts inflated past this are refused.
  static constexpr uint64_t kMaxXmlPartSize = 64u << 20;
  static constexpr uint64_t kMaxCompressionRatio = 1000;

  CPackage();

  int32_t GetType() const override { return kKind; }
  // The viewable document over the only document, or over the whole sequence when it holds
  // several; the first document needs a page (ErrorInvalidUse). The providers work over it.
  Viewer::IViewableDocument* CreateViewable() override;
  CSearchProvider* CreateSearchProvider() override;
  CPrintProvider* CreatePrintProvider() override;
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  // Back to a new empty package (the format stays).
  void Close() override;

  const char16_t* GetFileName() override { return m_fileName.c_str(); }
  bool IsModified() override;
  int32_t GetFormat() override { return m_format; }
  void SetFormat(int32_t format) override;
  ICoreProperties* GetCoreProps() override;
  CDocuments* OpenDocumentSequence() override;
  void OpenStream(ISequentialStream* stream) override;
  void OpenFile(const char16_t* path) override;
  uint64_t SaveStream(IStream* stream) override;
  // Written beside the target and moved over it when complete, so a failed save leaves the
  // file as it was.
  void SaveFile(const char16_t* path) override;

  uint32_t GetGlobalPageIndex(CDocument* document, uint32_t index) override;
  ICoreProperties* ResetCoreProps(bool removeOnly) override;
  bool IsEmpty() override;
  CDocument* FindPageDocument(uint32_t globalIndex, uint32_t& localIndex) override;
  // A name outside the packaging grammar raises ErrorInvalidParam; a missing part gives null.
  ISmartPtr<OPC::Part> OpenPart(const char* name) override;
  ISmartPtr<OPC::Part> OpenPartW(const char16_t* name) override;
  void SavePart(OPC::Part* part) override;
  ISmartPtr<OPC::RelsPart> GetRelsPart(const char* partName, bool create) override;
  uint32_t GetPageCount() override;
  bool IsOpenXPS() override { return m_format == 2; }
  AString GetContentType(const char* partName) override;
  // "#n" is the page n (from 0) of the whole sequence; "part#name" the LinkTarget `name` of
  // the document `part` (resolved against `baseFolder`). Null, with the outputs untouched for a
  // URI without "#", when nothing resolves. The document carries no added reference.
  CDocument* ResolveLink(const char16_t* uri, WString& fragment, int32_t& pageIndex,
                         const char16_t* baseFolder) override;
  // ResolveLink that, with `raise` false, answers an unknown target name with null.
  CDocument* FindLinkTarget(const char16_t* uri, WString& fragment, int32_t& pageIndex,
                            const char16_t* baseFolder, bool raise);
  WString MakeLinkUri(const char16_t* name, CDocument* document, const char16_t* basePart) override;
  OPC::Package* GetOPCPackage() override { return m_opc.get(); }
  IBaseDocEvents* GetEvents() override { return this; }
  // The registry of the package's resource parts: one per container, made on first use and
  // replaced with the container (no reference for the caller).
  CPackageResources* GetResources();
  // The package's digital signatures, read on first use (no reference for the caller).
  CSignatures* GetSignatures();
  // The annotation store, loaded on first use (no reference for the caller).
  CAnnots* GetAnnots();

  // The part as markup this package may read: an XML part whose data inflates to at most
  // kMaxXmlPartSize at no more than kMaxCompressionRatio to 1 and which declares no document
  // type (packages carry no DTDs); anything else raises ErrorInvalidFormat. Null stays null.
  OPC::XmlPart* ReadMarkup(OPC::Part* part);
  // The size limits ReadMarkup holds an unparsed part to, before any of it is inflated: a part
  // past them raises ErrorInvalidFormat.
  static void CheckMarkupLimits(const OPC::XmlPart* part);

  // A part named by a relationship or a markup reference of `source`: null for external or
  // schemed targets, names outside the grammar and missing parts.
  ISmartPtr<OPC::Part> OpenRelatedPart(const char* sourceFolder, const char16_t* target);

  bool FireEvent(int32_t code, int32_t value) override;
  bool FireCodeEvent(int32_t code) override;
  bool OnEvent(IDocEvent* event) override { return DeliverEvent(event); }

 private:
  ~CPackage() override;
  void Load(IStream* stream);
  void DropCaches();
  WString CoreTargetOfRoot(const char16_t** type);

  WString m_fileName;
  std::unique_ptr<OPC::Package> m_opc;
  std::unique_ptr<CCoreProps> m_coreProps;
  std::unique_ptr<CDocuments> m_documents;
  std::unique_ptr<CSignatures> m_signatures;
  std::unique_ptr<CAnnots> m_annots;
  ISmartPtr<CPackageResources> m_resources;
  int32_t m_format = 1;
};

}  // namespace XPS
}  // namespace TQ
