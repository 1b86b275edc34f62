#pragma once
// The rich-text document at the public boundary: the engine document that lays HTML, text,
// images and SVG out into pages, the loader through which its importer asks the app for
// resources (Res), reports links (Link) and asks before every page (Page), and the multi-file
// import provider.
//
// Every wrapper installs its own loader in the engine document and takes it out again when it
// goes; the loader holds the wrapper weakly, so a question that arrives after the wrapper has
// gone is answered as if no handler were attached. While an import started through the public
// provider runs from a file, the loader hands out files of the start file's folder and below
// only; a web import gets no local files from it at all.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/documents/doc_loader.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/documents/document_kinds_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "engine/xhtml/url_parts.h"
#include "platform/rt/event_source.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/values.h"
#include "tq/uwp/xhtml/import_provider.h"
#include "tq/uwp/xhtml/rich_text_document.h"
#include "tq/uwp/xhtml/rich_text_style.h"

namespace TQ::XHTML {
class IImportProvider;
class IRichTextDocumentEx;
}  // namespace TQ::XHTML

namespace TQ::UWP {
class SequentialStream;
class tq_color;
}  // namespace TQ::UWP

namespace TQ::UWP::XHTML {

// A new wrapper that takes over the engine document; null gives null.
Platform::CRuntimePtr<RichTextDocument> WrapRichTextDocument(ISmartPtr<::TQ::XHTML::IRichTextDocumentEx> document);

namespace Impl {

// The engine's loader of one document wrapper (see above).
class CDocLoader final : public ::TQ::IDocLoader {
 public:
  CDocLoader();
  ~CDocLoader();
  CDocLoader(const CDocLoader&) = delete;
  CDocLoader& operator=(const CDocLoader&) = delete;

  void Attach(RichTextDocument* owner) { m_owner = Platform::CWeakRef<RichTextDocument>(owner); }

  // Raises Res; the stream of the last handler's answer, rewound, or null.
  ISmartPtr<IStream> Load(const char16_t* path, const char16_t* mediaType) override;
  ILoadProvider* FindLoaded(const char16_t*) override { return nullptr; }
  const char16_t* GetDocumentPath() override { return nullptr; }
  const char16_t* GetDocumentName() override { return nullptr; }
  // True without a handler; else whether the last handler answered other than 0.
  bool OnLink(const char16_t* target) override;
  bool OnPage(uint32_t pageCount) override;

  // The bounds of an import: files of `start`'s folder and below (a null start: no files).
  void BeginImport(const CUrlParts* start);
  void EndImport();
  // Whether the loader of another wrapper still lives (the loader a wrapper replaced).
  static bool IsLive(const CDocLoader* loader);

 private:
  bool Allowed(const char16_t* path) const;

  Platform::CWeakRef<RichTextDocument> m_owner;
  bool m_importing = false;
  bool m_localImport = false;
  CUrlParts m_start;
};

class CRichTextDocument final : public ::TQ::UWP::Impl::TDocumentImpl<::TQ::XHTML::IRichTextDocumentEx> {
 public:
  explicit CRichTextDocument(ISmartPtr<::TQ::XHTML::IRichTextDocumentEx> document);
  ~CRichTextDocument();

  void Attach(RichTextDocument* self) { m_loader.Attach(self); }
  ::TQ::XHTML::IRichTextDocumentEx* Engine() const { return m_document.Get(); }

  // ErrorInvalidUse while the import provider is enabled.
  Platform::CRuntimePtr<RichTextStyle> GetImportSettings();
  // Each takes a usable stream (else ErrorInvalidParam), read from its start; ErrorInvalidUse
  // while the import provider is enabled.
  void LoadText(SequentialStream* source, int32_t codePage, int32_t flags);
  void LoadHtml(SequentialStream* source, int32_t flags);
  void LoadImage(SequentialStream* source, int32_t resolution, int32_t flags);
  void LoadSvg(SequentialStream* source, int32_t resolution, int32_t flags);
  void LoadMathML(SequentialStream* source, int32_t resolution, const Platform::HString& name, int32_t value,
                  int32_t flags);
  // ErrorInvalidParam for a layout that leaves no room.
  void SetPageLayout(const tq_page_layout& layout, double reservedWidth);
  void PutBackgroundColor(tq_color* value);
  // True: the document's one import provider in a new wrapper. False: the provider goes (its
  // wrappers go stale) and null is returned.
  Platform::CRuntimePtr<ImportProvider> EnableImportProvider(bool enable);
  bool ContainsText(SequentialStream* source, const Platform::HString& pattern, int32_t codePage, int32_t flags);

  Platform::EventRegistrationToken AddRes(
      std::function<Platform::CRuntimePtr<SequentialStream>(const Platform::HString&, const Platform::HString&)>
          handler);
  void RemoveRes(Platform::EventRegistrationToken token) { m_res.Remove(token); }
  Platform::EventRegistrationToken AddPage(std::function<int32_t(int32_t)> handler);
  void RemovePage(Platform::EventRegistrationToken token);
  Platform::EventRegistrationToken AddLink(std::function<int32_t(const Platform::HString&)> handler);
  void RemoveLink(Platform::EventRegistrationToken token);

  // What the loader raises: the last handler's answer (null, or 1 without a handler).
  Platform::CRuntimePtr<SequentialStream> RaiseRes(const Platform::HString& path, const Platform::HString& mediaType);
  int32_t RaisePage(int32_t pageCount);
  int32_t RaiseLink(const Platform::HString& target);
  bool HasPageHandlers() const { return m_pageCount > 0; }
  bool HasLinkHandlers() const { return m_linkCount > 0; }

  // ISimpleDocument
  uint32_t GetPageCount() const;
  Platform::CRuntimePtr<OutlineItem> GetOutline() const;
  Platform::CRuntimePtr<OutlineItem> FindOutlineItem(uint32_t pageIndex, int32_t options);
  int32_t UpdateLinks(int32_t a, int32_t b);
  Platform::CRuntimePtr<Graphics::BitmapData> RenderPages(const Platform::Color& background, uint32_t dpi, int32_t a,
                                                          int32_t b, uint32_t firstPage, uint32_t lastPage);
  Platform::HString GetText(int32_t options, uint32_t firstPage, uint32_t lastPage);
  Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> RenderPage(
      uint32_t pageIndex, double width, double height, const Graphics::tq_matrix& matrix, int32_t flags,
      const Platform::Color& background, Platform::CCoreDispatcher* dispatcher);

  // Closing turns the import provider off too: its wrappers go stale.
  void CloseDocument();
  void Close() { CloseDocument(); }

 private:
  ::TQ::IStream* RequiredStream(SequentialStream* source) const;

  ::TQ::UWP::Impl::CSimpleDocument m_pages;
  Platform::CEventSource<const Platform::HString&, const Platform::HString&, Platform::CRuntimePtr<SequentialStream>*>
      m_res;
  Platform::CEventSource<int32_t, int32_t*> m_page;
  Platform::CEventSource<const Platform::HString&, int32_t*> m_link;
  int32_t m_pageCount = 0;
  int32_t m_linkCount = 0;
  CDocLoader m_loader;
  // Another wrapper's loader that this one replaced, put back when it goes if it still lives
  // (only compared, never reached, until then).
  const CDocLoader* m_replaced = nullptr;
};

// The import provider of a document: anchored to the engine document, stale once the provider is
// turned off or the document closed.
class CImportProvider {
 public:
  CImportProvider(::TQ::XHTML::IRichTextDocumentEx* document, ::TQ::XHTML::IImportProvider* provider);

  const CAnchor& GetAnchor() const { return m_anchor; }
  // The engine provider, for host code that reports what an import laid out.
  ::TQ::XHTML::IImportProvider* Engine() const { return m_provider; }

  bool GetFollowLinks();
  void PutFollowLinks(bool value);
  int32_t GetMaxFolderDepth();
  void PutMaxFolderDepth(int32_t value);
  bool GetFollowRootLevelLinks();
  void PutFollowRootLevelLinks(bool value);
  int32_t GetFileKinds();
  void PutFileKinds(int32_t value);
  int32_t GetImportFlags();
  void PutImportFlags(int32_t value);
  // A local path (no scheme), else ErrorInvalidParam; its folder bounds the files read.
  void ImportFile(const Platform::HString& path);
  // An http or https address, else ErrorInvalidParam; also when nothing could be imported. The
  // credentials go to the engine's provider only, which sends them to the address's host alone.
  void ImportUrl(const Platform::HString& url, const Platform::HString& userName, const Platform::HString& password);

 private:
  CDocLoader* PublicLoader() const;

  CAnchor m_anchor;
  ::TQ::XHTML::IRichTextDocumentEx* m_document;
  ::TQ::XHTML::IImportProvider* m_provider;
};

// What EnableImportProvider(false) and closing call: the provider wrappers of the document go
// stale.
void ExpireImportProvider(::TQ::XHTML::IRichTextDocumentEx* document);

// For the boundary sweep.
Platform::CRuntimePtr<RichTextDocument> SampleRichTextDocument();
Platform::CRuntimePtr<ImportProvider> SampleImportProvider();

}  // namespace Impl
}  // namespace TQ::UWP::XHTML
