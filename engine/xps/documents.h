#pragma once
// The FixedDocumentSequence of an XPS package and its FixedDocuments: the two list markups read
// and written, documents and pages added, moved and removed under the writer's part names, the
// pages kept loaded within a limit, named link targets listed, and the lists converted between
// the two formats.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"
#include "engine/pdf/objects/dom/base_doc_events.h"

namespace TQ {
namespace OPC {
class XmlPart;
}
namespace XML {
class Node;
}

namespace XPS {

class CDocStructure;
class CNamedDests;
class CPackage;
class CPage;
class CSignatureSpots;

// Events of documents and of the sequence, fired through the document's event interface.
enum DocumentEventKind : int32_t {
  EventPageInserted = 10,
  EventPageRemoving = 11,
  EventPageMoved = 12,
  // A page's size or content changed; the value is the page's index.
  EventPageChanged = 13,
  // A page's rich content was made; its markup was rebuilt from that content.
  EventRichContentCreated = 14,
  EventPageContentChanged = 15,
  EventDocumentAdded = 70,
  EventDocumentRemoved = 71,
};

class IDocument : public IBaseDocument {
 public:
  virtual uint32_t GetPageCount() = 0;
  // With a reference; an index past the pages raises ErrorOutOfRange.
  virtual ISmartPtr<CPage> GetPage(uint32_t index) = 0;
  // New empty pages (no reference added: the document holds them).
  virtual CPage* AppendPage() = 0;
  virtual CPage* InsertPage(uint32_t index) = 0;
  virtual void MovePage(uint32_t from, uint32_t to) = 0;
  virtual void RemovePage(uint32_t index) = 0;
  virtual void RemoveAllPages() = 0;
  virtual int32_t IndexOfPage(CPage* page) = 0;
  virtual void UnloadAllPages() = 0;
  virtual void SetLoadedPageLimit(uint32_t count) = 0;
  virtual CPackage* GetPackage() = 0;
  virtual OPC::XmlPart* GetPart() = 0;

 protected:
  ~IDocument() = default;
};

class IDocumentEx : public IDocument {
 protected:
  ~IDocumentEx() = default;
};

class CDocument final : public CRefCounter<CBaseEventDocument<IDocumentEx>>, public IBaseDocEvents {
 public:
  static constexpr int32_t kKind = DocumentKindXpsDocument;
  static constexpr uint32_t kDefaultLoadedPageLimit = 10;

  // Every child of the root names a page, resolved against the part's folder; nothing is opened.
  CDocument(CPackage* package, OPC::XmlPart* part, uint32_t loadedPageLimit = kDefaultLoadedPageLimit);

  int32_t GetType() const override { return kKind; }
  // The viewable document over this document's pages, and the providers over it.
  Viewer::IViewableDocument* CreateViewable() override;
  CSearchProvider* CreateSearchProvider() override;
  CPrintProvider* CreatePrintProvider() override;
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  // Lets go of every page's markup (written back first); the pages stay.
  void Close() override { UnloadAllPages(); }

  uint32_t GetPageCount() override { return static_cast<uint32_t>(m_pages.size()); }
  ISmartPtr<CPage> GetPage(uint32_t index) override;
  CPage* AppendPage() override;
  CPage* InsertPage(uint32_t index) override;
  void MovePage(uint32_t from, uint32_t to) override;
  void RemovePage(uint32_t index) override;
  void RemoveAllPages() override;
  int32_t IndexOfPage(CPage* page) override;
  void UnloadAllPages() override;
  void SetLoadedPageLimit(uint32_t count) override;
  CPackage* GetPackage() override { return m_package; }
  OPC::XmlPart* GetPart() override { return m_part.Get(); }

  uint32_t GetLoadedPageLimit() const { return m_limit; }
  uint32_t GetLoadedPageCount() const { return static_cast<uint32_t>(m_loaded.size()); }
  // A new empty page part and its entry at `index` (at most the page count).
  CPage* AddPage(uint32_t index);
  // Copies the markup of `page` (of any package) into a new page part of this document's folder
  // and gives its absolute name; no entry is made.
  AString CreatePagePart(CPage* page);
  // A page and its PageContent entry at `index` for an existing part (absolute name).
  CPage* InsertPageEntry(const char* partName, uint32_t index);
  // Called by a page that has loaded its markup.
  void TouchPage(CPage* page);
  void ForgetPage(CPage* page);
  // The PageContent element of a page, or null.
  XML::Node* GetPageContent(uint32_t index);
  void AddLinkTarget(const char16_t* name, uint32_t pageIndex);
  void RemoveLinkTarget(const char16_t* name, uint32_t pageIndex);
  // The last page whose PageContent lists a LinkTarget of that name, or -1.
  int32_t FindLinkTarget(const char16_t* name);
  void SetFormat(int32_t format);
  // The named destinations, read from the LinkTargets on the first call.
  CNamedDests* GetNamedDests();
  // The DocumentStructure part: read through the document's relationship, or with `create` made
  // when there is none (else null). A relationship to a missing or non-XML part raises
  // ErrorInvalidFormat.
  CDocStructure* WriteDocStructure(bool create);
  // The signature spots of the SignatureDefinitions part, read on first use.
  CSignatureSpots* GetSignatureSpots();
  // Writes every loaded page's changed markup back into the archive.
  void CommitPages();
  // The name of the FixedDocument part.
  const char* GetPartName() const;
  // The document's own event interface when it has an observer, else the package's.
  IBaseDocEvents* GetEvents();
  // The sequence let go of the document.
  void Detach() { m_package = nullptr; }

  bool FireEvent(int32_t code, int32_t value) override;
  bool FireCodeEvent(int32_t code) override;
  bool OnEvent(IDocEvent* event) override { return DeliverEvent(event); }

 private:
  ~CDocument() override;
  AString Folder() const;
  void UnloadPage(CPage* page);
  void DeletePagePart(CPage* page);

  CPackage* m_package;
  ISmartPtr<OPC::XmlPart> m_part;
  tq_vector<ISmartPtr<CPage>> m_pages;
  // Oldest first.
  tq_vector<CPage*> m_loaded;
  uint32_t m_limit;
  std::unique_ptr<CNamedDests> m_namedDests;
  std::unique_ptr<CDocStructure> m_structure;
  std::unique_ptr<CSignatureSpots> m_spots;
};

// The document sequence, owned by its package.
class CDocuments final {
 public:
  // Reads the DocumentReference list (a missing or non-XML document part raises
  // ErrorInvalidFormat) or, for a part without a root, writes the empty sequence in `format`.
  CDocuments(CPackage* package, OPC::XmlPart* part, int32_t format);
  ~CDocuments();
  CDocuments(const CDocuments&) = delete;
  CDocuments& operator=(const CDocuments&) = delete;

  uint32_t GetCount() const { return static_cast<uint32_t>(m_documents.size()); }
  // With a reference; an index past the documents raises ErrorInvalidParam.
  ISmartPtr<CDocument> GetAt(uint32_t index);
  // Without a reference: the sequence holds it.
  CDocument* AddDocument();
  void MoveDocument(uint32_t from, uint32_t to);
  void RemoveDocument(uint32_t index);
  // By part name (a leading "/" ignored, compared exactly); null when none.
  CDocument* FindDocument(const char* partName);
  const char* GetPartName() const;
  CPackage* GetPackage() { return m_package; }
  OPC::XmlPart* GetPart() { return m_part.Get(); }
  void SetFormat(int32_t format);
  // Every loaded page writes its changes back (before a save).
  void FlushPages();
  uint32_t GetPageCount() const;

 private:
  CPackage* m_package;
  ISmartPtr<OPC::XmlPart> m_part;
  tq_vector<ISmartPtr<CDocument>> m_documents;
};

}  // namespace XPS
}  // namespace TQ
