#pragma once
// The single-file import: a document that lives as a loose file or at a web address (an HTML
// page, a plain text, an image, an SVG drawing or a MathML file) and, when asked, the documents
// its links lead to, each appended as further pages of one rich-text document.
//
// While the document's import mode is on, the provider is its loader: every resource the
// layouter asks for resolves against the document being imported and comes from the loader the
// document had before (files) or from the web, and every link it lays out may queue another
// document. Files are never opened here, only through that loader. Web requests are made only in
// an import started by ImportUrl, or when SetAllowWebRequests allowed them; they speak http and
// https only, also when redirected, are bounded in time and size, and carry the credentials only
// to the host the import was started on.

#include <cstdint>

#include "engine/documents/doc_loader.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/xhtml/url_parts.h"

namespace TQ::XHTML {

class CLoadProviderCss;
class CRichTextDocument;

// Bits of the type filter: the kinds of document besides markup that may be imported.
enum ImportTypeFilter : uint32_t {
  ImportFilterPlainText = 0x1,
  ImportFilterRaster = 0x2,
  ImportFilterSvg = 0x4,
  ImportFilterMathML = 0x8,
};

class IImportProvider {
 public:
  // Whether the documents that laid-out links point to are queued.
  virtual bool GetFollowLinks() = 0;
  virtual void SetFollowLinks(bool follow) = 0;
  // Whether links to other documents in the start document's own folder are followed too.
  virtual bool GetFollowSameFolder() = 0;
  virtual void SetFollowSameFolder(bool follow) = 0;
  // How many folder levels below the start document's folder links may lead (0: none).
  virtual uint32_t GetMaxDepth() = 0;
  virtual void SetMaxDepth(uint32_t depth) = 0;
  // ImportTypeFilter bits; 0 imports markup only.
  virtual uint32_t GetTypeFilter() = 0;
  virtual void SetTypeFilter(uint32_t filter) = 0;
  // Handed to every load of the document.
  virtual uint32_t GetImportFlags() = 0;
  virtual void SetImportFlags(uint32_t flags) = 0;

  // Imports the file and, as the settings say, what it links to. ErrorInvalidParam without a
  // path, and for a path that is relative or names a scheme.
  virtual void ImportFile(const char16_t* path) = 0;
  // Imports the web page (http or https) and, as the settings say, what it links to.
  // Credentials are `user` and `password` when both are given, else those written in the
  // address; they are taken out of the address and sent to its host only. ErrorInvalidParam
  // without an address and for any other address.
  virtual void ImportUrl(const char16_t* url, const char16_t* user, const char16_t* password) = 0;

  // Whether an import started by ImportFile may reach the web (for a stylesheet or an image a
  // file names by its web address). Off by default: a file on disk does not make the engine go
  // on the network.
  virtual bool GetAllowWebRequests() = 0;
  virtual void SetAllowWebRequests(bool allow) = 0;

 protected:
  ~IImportProvider() = default;
};

class CImportProvider final : public CBaseMemObject, public IImportProvider, public IDocLoader {
 public:
  // Kinds of the documents in the import list.
  enum DocumentType : uint32_t {
    TypeNone = 0,
    TypePlainText = 1,
    TypeRaster = 2,
    TypeSvg = 4,
    TypeMarkup = 8,
    TypeMathML = 16,
  };

  // One import never lays out more documents than this, however many links it meets.
  static constexpr uint32_t kMaxDocuments = 500;
  // The largest web answer read; past it the request fails.
  static constexpr uint64_t kMaxBodyBytes = 64u << 20;

  // A document laid out by the last import, in the order of the import.
  struct ImportedDocument {
    WString address;  // as it was requested
    WString fetched;  // where the web said it lives, when that differs; empty otherwise
    uint32_t type = TypeNone;
    uint32_t level = 0;  // links followed from the start document
    uint32_t pages = 0;  // pages it added
  };

  // `document` receives the pages; `wrapped` (may be null) is the loader files are read through.
  CImportProvider(CRichTextDocument& document, ILoadProvider* wrapped);
  ~CImportProvider() override;
  CImportProvider(const CImportProvider&) = delete;
  CImportProvider& operator=(const CImportProvider&) = delete;

  // IImportProvider
  bool GetFollowLinks() override { return m_followLinks; }
  void SetFollowLinks(bool follow) override { m_followLinks = follow; }
  bool GetFollowSameFolder() override { return m_followSameFolder; }
  void SetFollowSameFolder(bool follow) override { m_followSameFolder = follow; }
  uint32_t GetMaxDepth() override { return m_maxDepth; }
  void SetMaxDepth(uint32_t depth) override { m_maxDepth = depth; }
  uint32_t GetTypeFilter() override { return m_typeFilter; }
  void SetTypeFilter(uint32_t filter) override { m_typeFilter = filter; }
  uint32_t GetImportFlags() override { return m_importFlags; }
  void SetImportFlags(uint32_t flags) override { m_importFlags = flags; }
  void ImportFile(const char16_t* path) override;
  void ImportUrl(const char16_t* url, const char16_t* user, const char16_t* password) override;
  bool GetAllowWebRequests() override { return m_allowWeb; }
  void SetAllowWebRequests(bool allow) override { m_allowWeb = allow; }

  // IDocLoader. Paths resolve against the folder of the document being imported; stylesheets
  // are parsed once per import provider and found again under the same resolved address.
  ISmartPtr<IStream> Load(const char16_t* path, const char16_t* mediaType) override;
  ILoadProvider* FindLoaded(const char16_t* path) override;
  const char16_t* GetDocumentPath() override { return m_documentPath.c_str(); }
  const char16_t* GetDocumentName() override { return m_documentName.c_str(); }
  // Queues the target when link following and the depth rules allow; always true.
  bool OnLink(const char16_t* target) override;
  // Asks the wrapped loader (true without one); false also ends the import after the document.
  bool OnPage(uint32_t pageCount) override;

  ILoadProvider* GetWrappedLoader() const { return m_wrapped; }
  void SetWrappedLoader(ILoadProvider* loader) { m_wrapped = loader; }
  const tq_vector<ImportedDocument>& GetImported() const { return m_imported; }

  // The document type a file's extension names (TypeNone for any other).
  static uint32_t TypeFromExtension(const WString& path);
  // Whether a file of that name may answer a request for the media type (none: any file).
  static bool ExtensionFits(const WString& path, const char16_t* mediaType);

 private:
  struct ImportRecord {
    CUrlParts address;
    uint32_t level = 0;
    WString fetched;
    uint32_t type = TypeNone;
  };
  struct CachedSheet {
    ISmartPtr<IStream> stream;
    ISmartPtr<CLoadProviderCss> provider;  // null when the stream held no stylesheet
  };

  void Queue(CUrlParts address, uint32_t level);
  void Run();
  void ImportRecordAt(const ImportRecord& record);
  // The type of a web document from the media type its server answers with; may move the
  // address to where the server says the document lives.
  uint32_t AskWebType(CUrlParts& address, WString& fetched);
  ISmartPtr<IStream> FetchFile(const WString& path, const char16_t* mediaType);
  ISmartPtr<IStream> FetchWeb(const CUrlParts& address);
  bool WebAllowed() const { return m_webImport || m_allowWeb; }
  // The credentials for a request to `target`: those of the import for its own host, none for
  // any other.
  void CredentialsFor(const CUrlParts& target, const char16_t*& user, const char16_t*& password) const;
  void ForgetCredentials();
  IDocLoader* WrappedDocLoader() const;

  bool m_followLinks = false;
  bool m_followSameFolder = false;
  uint32_t m_maxDepth = 0;
  uint32_t m_typeFilter = 0;
  uint32_t m_importFlags = 0;
  CRichTextDocument& m_document;
  ILoadProvider* m_wrapped;
  tq_vector<ImportRecord> m_records;
  size_t m_position = 0;
  CUrlParts m_base;
  CUrlParts m_start;
  WString m_documentPath;
  WString m_documentName;
  uint32_t m_level = 0;
  WString m_user;
  WString m_password;
  // The scheme and host the credentials belong to.
  CUrlParts m_credentialHost;
  tq_map<WString, CachedSheet> m_sheets;
  bool m_cancelled = false;
  bool m_allowWeb = false;
  bool m_webImport = false;
  bool m_capLogged = false;
  tq_vector<ImportedDocument> m_imported;
};

}  // namespace TQ::XHTML
