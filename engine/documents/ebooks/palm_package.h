#pragma once
// The MOBI/Palm e-book package: opens a PalmDOC text, a MOBI book or a MOBI book with a KF8
// part, tells its kind, title and author, hands out its cover and its embedded source archive,
// exports its parts as a ZIP archive, and is the loader through which the importer fetches the
// book's pages ("p?n"), flows ("f?n") and resources ("e?n") below the virtual root "\\tq\mobi".

#include <cstdint>

#include "engine/documents/doc_loader.h"
#include "engine/documents/ebooks/mobi_reader.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/xhtml/url_parts.h"

namespace TQ {
class ISequentialStream;

namespace Content {
class CRCDocProvider;
class CRCOutline;
}  // namespace Content
namespace Graphics {
class IBitmapData;
}
namespace XHTML {
class IRichTextDocumentEx;
class CLoadProviderCss;
}  // namespace XHTML

namespace PALM {

class IPackage : public IRefObject {
 public:
  virtual int32_t GetKind() = 0;
  virtual uint32_t GetEncryption() = 0;
  // Borrowed; empty when unknown.
  virtual const char16_t* GetTitle() = 0;
  virtual const char16_t* GetAuthor() = 0;
  virtual void Open(ISequentialStream* source) = 0;
  virtual ISmartPtr<Graphics::IBitmapData> GetCover(bool render, uint32_t size) = 0;
  virtual bool FindText(const char16_t* text, uint32_t flags) = 0;
  // The pages added to `document`.
  virtual uint32_t Import(XHTML::IRichTextDocumentEx* document, uint32_t flags, uint32_t options) = 0;
  virtual ISmartPtr<IStream> GetTextStream() = 0;
  virtual ISmartPtr<IStream> ExportArchive(bool allParts) = 0;

 protected:
  ~IPackage() = default;
};

class CPackage final : public CRefCounter<IPackage>, public IDocLoader {
 public:
  static ISmartPtr<CPackage> Create();

  int32_t GetKind() override { return m_reader.GetKind(); }
  uint32_t GetEncryption() override { return m_reader.GetEncryption(); }
  const char16_t* GetTitle() override { return m_reader.GetTitle().c_str(); }
  const char16_t* GetAuthor() override { return m_reader.GetAuthor().c_str(); }
  // An opened package raises ErrorInvalidUse, a source that is no IStream ErrorInvalidParam; a
  // book the reader refuses leaves the kind at 0.
  void Open(ISequentialStream* source) override;
  // Without `render`, the cover image of the book, or null; with it the first page laid out on
  // an A4 page as a thumbnail of `size` pixels (at least 21), or null when nothing is laid out.
  ISmartPtr<Graphics::IBitmapData> GetCover(bool render, uint32_t size) override;
  // Whether the body text of the book's text, pages or flow 0 holds `text` (flags 1 match case,
  // 2 whole words, 4 regular expression).
  bool FindText(const char16_t* text, uint32_t flags) override;
  // Lays the book out into further pages of `document` through this package as its loader: a
  // PalmDOC text as one markup document, a MOBI book as flow 0, a KF8 part (options bit 0) page
  // by page after its cover, with the position links rewritten and the table of contents as
  // outline. A failure of the book's own steps is logged and keeps the pages laid out so far.
  uint32_t Import(XHTML::IRichTextDocumentEx* document, uint32_t flags, uint32_t options) override;
  // No book kind this package opens serves a text stream: always ErrorInvalidFormat.
  ISmartPtr<IStream> GetTextStream() override;
  // Without `allParts` the embedded source archive (or null); with it a ZIP archive of the
  // pages ("%05u.html"), flows ("%05u.css"), resources ("%05u.bmp") and "source.zip", in that
  // order. MOBI and KF8 books only.
  ISmartPtr<IStream> ExportArchive(bool allParts) override;

  // The loader.
  ISmartPtr<IStream> Load(const char16_t* path, const char16_t* mediaType) override;
  ILoadProvider* FindLoaded(const char16_t* path) override;
  const char16_t* GetDocumentPath() override { return m_documentPath.c_str(); }
  const char16_t* GetDocumentName() override { return m_documentName.c_str(); }
  bool OnLink(const char16_t* target) override;
  bool OnPage(uint32_t pageCount) override;

  CMobiReader& GetReader() { return m_reader; }
  const CUrlParts& GetBase() const { return m_base; }
  // Fills the pages, flows, resources and positions an import reads from, as an import does;
  // ErrorInvalidFormat for a book without flows. The search, the cover and the export read the
  // same parts through it and keep them for what follows; an import gives them back when it
  // ends, and so does ClearBookParts. Asked for with the other `kf8`, the parts are read again.
  void LoadBookParts(bool kf8);
  void ClearBookParts();
  bool IsCancelled() const { return m_cancelled; }
  void SetOuterLoader(IDocLoader* loader) { m_outerLoader = loader; }

  // A KF8 position link below the base ("...\p?FRAGMENT#OFFSET") rewritten to the page and the
  // offset within it that `positions` records for the fragment; other targets come back as they
  // are.
  static WString RewriteKindleLink(const WString& target, const WString& baseText,
                                   const MobiPositionMap& positions);
  // The link of an outline entry: the page and offset of target 1 (plus target 2) below the
  // base, or empty when the map does not hold target 1.
  static WString OutlineDestination(const MobiNavNode& node, const WString& baseText,
                                    const MobiPositionMap& positions);

 private:
  CPackage();
  ~CPackage() override;
  void RequireBook(bool palmDoc) const;
  // The parts read once for `kf8`; none at all for a book without flows.
  void ReadBookParts(bool kf8);
  ISmartPtr<IStream> PartStream(const CUrlParts& path);
  void ImportBook(XHTML::IRichTextDocumentEx* document, uint32_t flags, bool kf8);
  void FixKindleLinks(Content::CRCDocProvider* pages, uint32_t firstPage);
  void AddOutlineItems(const MobiNavNode* first, Content::CRCOutline* parent);

  CMobiReader m_reader;
  MobiStreams m_pages;
  MobiStreams m_flows;
  MobiStreams m_resources;
  MobiPositionMap m_positions;
  // Whether the parts above are those of the book read with `m_partsKf8`.
  bool m_partsRead = false;
  bool m_partsKf8 = false;
  WString m_documentPath;
  WString m_documentName;
  CUrlParts m_base;
  IDocLoader* m_outerLoader = nullptr;
  bool m_cancelled = false;
  tq_map<WString, ISmartPtr<XHTML::CLoadProviderCss>> m_stylesheets;
};

}  // namespace PALM
}  // namespace TQ
