#pragma once
// An EPUB book: a ZIP archive in the Open Container Format whose package document (the OPF file)
// names the book's metadata, its manifest of resources and the spine of content documents in
// reading order. The package reads the metadata, answers the cover and whether the text holds a
// phrase, and imports the book into a document: the cover image, the spine's documents in order,
// then the documents they link to, then the document information and the outline. While it
// imports it is the document's loader, so every stylesheet, image and font comes out of the
// archive.
//
// Paths inside the book are written below the virtual root "\\tq\epub" ("\\tq\epub\" and the
// archive name with "\" for "/"). A reference that resolves anywhere else (another root, a drive,
// a scheme) names no entry, so nothing outside the archive is ever read, and the outer loader is
// never asked for a resource.

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "engine/documents/doc_loader.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/xhtml/url_parts.h"

namespace TQ {
class ISequentialStream;
namespace Content {
class CRCOutline;
}
namespace Graphics {
class IBitmapDataEx;
}
namespace XHTML {
class CLoadProviderCss;
class IRichTextDocumentEx;
}  // namespace XHTML
namespace XML {
class Document;
class Node;
}  // namespace XML
namespace ZIP {
class Archive;
}

namespace OCF {

// The virtual root of every path inside a book.
inline constexpr char16_t kVirtualRoot[] = u"\\\\tq\\epub";

class IPackage : public IRefObject {
 public:
  // 0 not opened, 1 opened through the container, 2 by searching the archive for the OPF file.
  virtual int32_t GetState() = 0;
  // Null when empty; valid while the package lives.
  virtual const char16_t* GetTitle() = 0;
  virtual const char16_t* GetAuthors() = 0;
  // ErrorInvalidUse once opened, ErrorInvalidParam for a source that is no random-access stream.
  // A book that cannot be read leaves the package unopened without an error.
  virtual void Open(ISequentialStream* source) = 0;
  // With `render`, the first page of the first content document as a thumbnail of `size`
  // pixels (above 20); without, the cover image decoded. Null when there is none.
  virtual ISmartPtr<Graphics::IBitmapDataEx> GetCover(bool render, uint32_t size) = 0;
  // Whether the body text of a content document of the spine matches `text` (SearchMatchCase,
  // SearchWholeWords, SearchRegex).
  virtual bool FindText(const char16_t* text, uint32_t flags) = 0;
  // The pages added to the document. The import flags hold for every part; with the layout flag
  // that makes elements with an id link targets, outline entries lead to the headings they name.
  virtual uint32_t Import(XHTML::IRichTextDocumentEx* document, uint32_t importFlags) = 0;

 protected:
  ~IPackage() = default;
};

// The metadata texts, in the order of the document information keys.
enum MetadataField : uint32_t {
  MetaTitle,
  MetaSubject,
  MetaAuthor,
  MetaKeywords,
  MetaCDate,
  MetaContributor,
  MetaPublisher,
  MetaCopyright,
  MetaLanguage,
  MetaIdentifier,
  MetaFieldCount,
};

class COCFPackage final : public CRefCounter<IPackage>, public IDocLoader {
 public:
  COCFPackage();

  int32_t GetState() override { return m_state; }
  const char16_t* GetTitle() override;
  const char16_t* GetAuthors() override;
  void Open(ISequentialStream* source) override;
  ISmartPtr<Graphics::IBitmapDataEx> GetCover(bool render, uint32_t size) override;
  bool FindText(const char16_t* text, uint32_t flags) override;
  // Never raises after its checks: a fault ends the import with the pages made so far.
  uint32_t Import(XHTML::IRichTextDocumentEx* document, uint32_t importFlags) override;

  // One metadata text (empty when the book has none); the package document's archive name.
  const WString& GetMetadata(MetadataField field) const { return m_metadata[field]; }
  const WString& GetPackageDocumentPath() const { return m_packagePath; }
  // The resolved path of the cover image, empty when the book names none.
  const WString& GetCoverPath() const { return m_coverPath; }
  // The content documents of the spine in order (linear ones only), each as its manifest id and
  // resolved path, whether or not its entry exists.
  void GetSpine(tq_vector<std::pair<WString, WString>>& items);
  // The data of the entry a resolved path names; null for a missing entry or a path outside
  // the book.
  ISmartPtr<IStream> OpenPath(const WString& resolvedPath);

  // The archive name of a resolved path: the text after the virtual root and its separator with
  // "/" for "\", as UTF-8; false for a path that does not begin with the virtual root.
  static bool ToArchiveName(const WString& resolvedPath, AString& name);

  // ILoadProvider and IDocLoader: the entry of the path resolved against the current document's
  // folder, whatever media type is asked; stylesheets parsed once per package.
  ISmartPtr<IStream> Load(const char16_t* path, const char16_t* mediaType) override;
  ILoadProvider* FindLoaded(const char16_t* path) override;
  const char16_t* GetDocumentPath() override { return m_currentPath.c_str(); }
  const char16_t* GetDocumentName() override { return m_currentName.c_str(); }
  bool OnLink(const char16_t* target) override;
  bool OnPage(uint32_t pageCount) override;

 private:
  ~COCFPackage() override;

  bool OpenViaContainer();
  bool FindPackageDocument();
  void ReadMetadata(XML::Node* metadata);
  ISmartPtr<IStream> OpenEntryStream(const AString& name);
  // Parses an entry through the engine's reader; null for a missing entry.
  std::unique_ptr<XML::Document> ParseEntry(const AString& name);
  CUrlParts PackageBase() const;
  XML::Node* PackageChild(const char16_t* name) const;
  void BuildManifestMap(XML::Node* manifest, const CUrlParts& base);
  // Makes the document the current one of the loader; its data, or null for a missing entry.
  ISmartPtr<IStream> EnterContentDocument(const WString& id, const CUrlParts& path);
  void LoadContentDocument(XHTML::IRichTextDocumentEx& document, const WString& id, const CUrlParts& path,
                           uint32_t importFlags);
  void SetDocumentInfo(XHTML::IRichTextDocumentEx& document);
  bool IsLoaded(const CUrlParts& path) const;

  // The outline from the NCX, the navigation document or the guide.
  bool ReadNcx(Content::CRCOutline* root, const char16_t* tocId);
  void AddNcxNavPoints(XML::Node* node, Content::CRCOutline* parent, const CUrlParts& folder);
  bool ReadNavDocument(Content::CRCOutline* root, const CUrlParts& navPath);
  void AddGuideReferences(Content::CRCOutline* root, XML::Node* guide);

  int32_t m_state = 0;
  std::unique_ptr<ZIP::Archive> m_archive;
  std::unique_ptr<XML::Document> m_packageDocument;
  WString m_packagePath;
  CUrlParts m_packageBase;
  CUrlParts m_currentFolder;
  WString m_currentPath;
  WString m_currentName;
  std::map<WString, ISmartPtr<XHTML::CLoadProviderCss>> m_stylesheets;
  std::set<WString> m_loaded;
  tq_vector<WString> m_pending;
  WString m_metadata[MetaFieldCount];
  WString m_coverPath;
  bool m_cancelled = false;
  ILoadProvider* m_outerLoader = nullptr;
  bool m_coverReferenced = false;
  // The manifest of the running import: id to resolved path, in id order; and the navigation
  // document's path.
  std::map<WString, CUrlParts> m_manifest;
  CUrlParts m_navPath;
};

// Finds the first archive entry whose name ends in ".opf" in any letter case.
class COPFinder final : public ZIP::IEnumFiles {
 public:
  bool OnFile(const char* name) override;
  const AString& GetName() const { return m_name; }

 private:
  AString m_name;
};

}  // namespace OCF
}  // namespace TQ
