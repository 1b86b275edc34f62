#pragma once
// The layout package: a ZIP archive with the index "package.xml", the pages "layout.xml", the
// provider settings "provider.xml", the source "source.pdf", the decorations "deco.pdf" and one
// PDF entry per referenced document. The caller chooses which parts to save and load.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
struct tq_matrix;
class IBaseDocument;
class IStream;
namespace XML {
class Document;
class Node;
}  // namespace XML
namespace ZIP {
class Archive;
}
namespace PDF {
class CDoc;
}
namespace Layout {

class CLayoutDocument;
class CPlaceholder;
class IDecoElement;
class IProvider;

// A package stores documents as PDF: a PDF document as it is, one of another kind (XPS, images,
// rich text) combined into a new PDF document page by page.
ISmartPtr<PDF::CDoc> DocumentAsPDF(IBaseDocument* document);

class IPackage : public IRefObject {
 public:
  // properties/title as a new counted string, or null.
  virtual ISmartPtr<IStr> GetTitle() = 0;
  // ErrorInvalidParam for null.
  virtual void SetTitle(const char16_t* title) = 0;
  // Reads the archive and its index; ErrorInvalidFormat (the package unchanged) for anything
  // that is not a layout package.
  virtual void Open(IStream* stream) = 0;
  // Writes the index and the whole archive.
  virtual void Save(IStream* stream) = 0;
  // The "type" of files/provider, 0 when absent.
  virtual int32_t GetProviderType() = 0;
  // The provider of "provider.xml" with one reference, or null when the package has none.
  virtual IProvider* LoadProvider() = 0;
  virtual void SaveProvider(IProvider* provider) = 0;
  virtual bool HasLayout() = 0;
  virtual void LoadLayout() = 0;
  virtual void SaveLayout() = 0;
  virtual bool HasSource() = 0;
  // The document of "source.pdf" with a reference, or null.
  virtual ISmartPtr<IBaseDocument> LoadSource() = 0;
  virtual void SaveSource() = 0;
  // Queues the element for the next write of "deco.pdf"; returns it.
  virtual IDecoElement* RegisterDecoElement(IDecoElement* element) = 0;
  // The stored element of that name (counted), or null.
  virtual ISmartPtr<IDecoElement> GetDecoElement(const char16_t* name) = 0;
  // The data of the named entry, or null.
  virtual ISmartPtr<IStream> OpenEntry(const char16_t* name) = 0;
  virtual void WriteEntry(IStream* stream, const char16_t* name) = 0;

 protected:
  ~IPackage() = default;
};

// Package entries and their files element names.
inline constexpr const char16_t* kPackageEntry = u"package.xml";
inline constexpr const char16_t* kLayoutEntry = u"layout.xml";
inline constexpr const char16_t* kProviderEntry = u"provider.xml";
inline constexpr const char16_t* kSourceEntry = u"source.pdf";
inline constexpr const char16_t* kDecoEntry = u"deco.pdf";

class CPackage final : public CRefCounter<IPackage> {
 public:
  explicit CPackage(CLayoutDocument* document);

  ISmartPtr<IStr> GetTitle() override;
  void SetTitle(const char16_t* title) override;
  void Open(IStream* stream) override;
  void Save(IStream* stream) override;
  int32_t GetProviderType() override;
  IProvider* LoadProvider() override;
  void SaveProvider(IProvider* provider) override;
  bool HasLayout() override;
  void LoadLayout() override;
  void SaveLayout() override;
  bool HasSource() override;
  ISmartPtr<IBaseDocument> LoadSource() override;
  void SaveSource() override;
  IDecoElement* RegisterDecoElement(IDecoElement* element) override;
  ISmartPtr<IDecoElement> GetDecoElement(const char16_t* name) override;
  ISmartPtr<IStream> OpenEntry(const char16_t* name) override;
  void WriteEntry(IStream* stream, const char16_t* name) override;

  // The entry name of a referenced document: the one this package gave it before, else
  // `preferred`, so that a ref member and the placeholders showing the document write one entry.
  WString RefEntryName(IBaseDocument* document, const WString& preferred);
  // Stores the PDF form of a referenced document under RefEntryName; when placeholders show the
  // document, the entry is listed among the files so that they show it again once loaded.
  WString StoreRefDocument(IBaseDocument* document, const WString& preferred, IStream* pdf);

 private:
  ~CPackage() override;

  // files/`element` whose "name" is `file`, made when missing.
  XML::Node* FilesEntry(const char16_t* element, const char16_t* file, bool create);
  void WritePart(const char16_t* element, const char16_t* file, XML::Document& part);
  void SaveDecorations();
  // The placeholder's matrix as the package stores it: against the PDF form of the document it
  // shows.
  tq_matrix StoredMatrix(CPlaceholder* placeholder);
  // The decoration store's PDF document, with "deco.pdf" read into it the first time, and its
  // first page (made when it has none).
  PDF::CDoc* DecoDocument();
  // The XML of an entry; ErrorInvalidFormat when it is missing or not well formed.
  std::unique_ptr<XML::Document> ReadXml(const char16_t* name);

  // The identifiers of referenced documents, kept for the package's life so that saving again
  // writes the same names.
  tq_map<IBaseDocument*, WString> m_refIds;
  tq_vector<ISmartPtr<IBaseDocument>> m_refDocuments;
  std::unique_ptr<ZIP::Archive> m_archive;
  ISmartPtr<IStream> m_archiveData;
  std::unique_ptr<XML::Document> m_index;
  ISmartPtr<CLayoutDocument> m_document;
  tq_vector<ISmartPtr<IDecoElement>> m_toSave;
  // Elements looked up by name, also those that were not found (null).
  tq_map<WString, ISmartPtr<IDecoElement>> m_decoCache;
  bool m_decoLoaded = false;
};

}  // namespace Layout
}  // namespace TQ
