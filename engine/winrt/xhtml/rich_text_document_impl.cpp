/*
 * Joins the public rich-text wrapper to the engine document: calls go down with their arguments
 * checked and converted, and the engine's questions come back up through a loader. The loader
 * resolves its weak owner for each question and raises the matching event on the owner's
 * implementation, whose handlers write their answers into a variable passed by pointer. An import
 * started through the public provider puts bounds on that same loader, so resource requests are
 * filtered before any handler sees them. Loaders also register themselves in a process-wide set,
 * which lets one wrapper find out whether the loader it displaced still exists. Import provider
 * wrappers depend on an anchor of the engine document that is bumped when the provider is turned
 * off or the document closes.
 */
#include "engine/winrt/xhtml/rich_text_document_impl.h"

#include <mutex>
#include <unordered_set>
#include <utility>

#include "engine/documents/rich_text_document.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/stream.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "platform/xaml/media.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/outline_item.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/xhtml/rich_text_impl.h"
#include "engine/xhtml/import_props.h"
#include "engine/xhtml/import_provider.h"
#include "tq/uwp/tq_color.h"

namespace TQ::UWP::XHTML {

namespace Engine = ::TQ::XHTML;

Platform::CRuntimePtr<RichTextDocument> WrapRichTextDocument(ISmartPtr<Engine::IRichTextDocumentEx> document) {
  if (!document) return nullptr;
  return RichTextDocument::FromImpl(std::make_unique<Impl::CRichTextDocument>(std::move(document)));
}

namespace Impl {

namespace {

std::mutex g_liveLock;
// Callers hold g_liveLock while they use the returned set. Being a function static, the set is
// built on first use, whichever loader comes first.
std::unordered_set<const CDocLoader*>& LiveLoaders() {
  static std::unordered_set<const CDocLoader*> loaders;
  return loaders;
}

Platform::HString TextOf(const char16_t* text) { return Platform::HString(text); }

}  // namespace

// --- loader ---

CDocLoader::CDocLoader() {
  std::lock_guard<std::mutex> lock(g_liveLock);
  LiveLoaders().insert(this);
}

CDocLoader::~CDocLoader() {
  std::lock_guard<std::mutex> lock(g_liveLock);
  LiveLoaders().erase(this);
}

// Compares the address only and never dereferences it, so a pointer to a destroyed loader may be
// passed.
bool CDocLoader::IsLive(const CDocLoader* loader) {
  std::lock_guard<std::mutex> lock(g_liveLock);
  return LiveLoaders().count(loader) != 0;
}

// Copies the start parts, so the caller's object need not outlive the call. A null start still
// sets m_importing, which is what makes Allowed refuse every path during a web import.
void CDocLoader::BeginImport(const CUrlParts* start) {
  m_importing = true;
  m_localImport = start != nullptr;
  m_start = start ? *start : CUrlParts();
}

void CDocLoader::EndImport() {
  m_importing = false;
  m_localImport = false;
  m_start = CUrlParts();
}

bool CDocLoader::Allowed(const char16_t* path) const {
  // Outside an import there are no bounds: even a null or empty path passes here and goes on to
  // the Res handlers.
  if (!m_importing) return true;
  if (!m_localImport || !path || !*path) return false;
  // The provider hands over paths already resolved; parsing them again folds any "." and ".."
  // left, so what is compared is where the file really lies.
  CUrlParts parts;
  try {
    // A path that cannot be parsed cannot be placed relative to the start folder, so it counts as
    // outside; the exception must not escape into the importing engine.
    parts = CUrlParts(WString(path), nullptr);
  } catch (const IException&) {
    return false;
  }
  // Depth means something only between paths of one root, so that test comes first. A negative
  // depth lies outside the start file's folder: with a start of /books/a/index.html,
  // /books/a/img/x.png passes, while /books/a/../b/x.png folds to /books/b/x.png and is refused.
  if (parts.IsEmpty() || parts.HasScheme() || !parts.SameRoot(m_start)) return false;
  return parts.DepthBelow(m_start) >= 0;
}

ISmartPtr<IStream> CDocLoader::Load(const char16_t* path, const char16_t* mediaType) {
  // A file outside the import's folder never reaches the app; the provider logs the path as
  // wrong, as for any file that cannot be had.
  if (!Allowed(path)) return nullptr;
  Platform::CRuntimePtr<RichTextDocument> owner = m_owner.Resolve();
  if (!owner) return nullptr;
  Platform::CRuntimePtr<SequentialStream> answer =
      owner->GetImplementation()->RaiseRes(TextOf(path), TextOf(mediaType));
  if (!answer || !answer->IsUsable() || !answer->GetEngineStream()) return nullptr;
  // Takes its own reference before the answer goes out of scope, so the engine's stream does not
  // depend on the app's wrapper staying alive.
  ISmartPtr<IStream> stream(answer->GetEngineStream());
  // The app may hand over a stream it has just written or read; without this the engine would
  // start at the old position.
  stream->Rewind();
  return stream;
}

bool CDocLoader::OnLink(const char16_t* target) {
  Platform::CRuntimePtr<RichTextDocument> owner = m_owner.Resolve();
  // A missing owner and a missing handler give the same result, true, so a document without
  // listeners is never held up.
  if (!owner || !owner->GetImplementation()->HasLinkHandlers()) return true;
  return owner->GetImplementation()->RaiseLink(TextOf(target)) != 0;
}

bool CDocLoader::OnPage(uint32_t pageCount) {
  Platform::CRuntimePtr<RichTextDocument> owner = m_owner.Resolve();
  if (!owner || !owner->GetImplementation()->HasPageHandlers()) return true;
  return owner->GetImplementation()->RaisePage(static_cast<int32_t>(pageCount)) != 0;
}

// --- document ---

CRichTextDocument::CRichTextDocument(ISmartPtr<Engine::IRichTextDocumentEx> document)
    : TDocumentImpl(document),
      m_pages(ISmartPtr<::TQ::Content::ISimpleDocument>(document.Get())) {
  Engine::IRichTextDocumentEx* engine = m_document.Get();
  // While the import mode is on, the provider is the loader and wraps the one set before.
  ILoadProvider* current = engine->GetLoader();
  // Looks through the import provider to the loader beneath it; otherwise the cast below would see
  // the provider and miss another wrapper's loader.
  if (auto* provider = dynamic_cast<Engine::CImportProvider*>(current)) current = provider->GetWrappedLoader();
  // Null when the loader in place is not a CDocLoader. Only this kind registers in the live set,
  // so only this kind can be checked before it is put back.
  m_replaced = dynamic_cast<CDocLoader*>(current);
  engine->SetLoader(&m_loader);
}

CRichTextDocument::~CRichTextDocument() {
  Engine::IRichTextDocumentEx* engine = m_document.Get();
  ILoadProvider* current = engine->GetLoader();
  if (auto* provider = dynamic_cast<Engine::CImportProvider*>(current)) current = provider->GetWrappedLoader();
  // Another loader has been set since, so it is left in place. Say wrapper A is followed by
  // wrapper B on one engine document. If B goes first, A's loader returns. If A goes first, it
  // stops here because B's loader is current, and B later finds A's no longer live and sets null.
  if (current != &m_loader) return;
  // Another wrapper's loader that this one replaced gets its place back while it lives.
  engine->SetLoader(m_replaced && CDocLoader::IsLive(m_replaced) ? const_cast<CDocLoader*>(m_replaced) : nullptr);
}

// The result is a borrowed pointer: the caller's source has to stay alive until the engine call
// that uses it returns. ThrowEngineError does not come back, so the lines after the check can rely
// on a usable stream.
IStream* CRichTextDocument::RequiredStream(SequentialStream* source) const {
  if (!source || !source->IsUsable() || !source->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  IStream* stream = source->GetEngineStream();
  stream->Rewind();
  return stream;
}

Platform::CRuntimePtr<RichTextStyle> CRichTextDocument::GetImportSettings() {
  return WrapRichTextStyle(m_document->GetImportProps());
}

void CRichTextDocument::LoadText(SequentialStream* source, int32_t codePage, int32_t flags) {
  m_document->LoadText(RequiredStream(source), static_cast<uint32_t>(codePage), static_cast<uint32_t>(flags));
}

void CRichTextDocument::LoadHtml(SequentialStream* source, int32_t flags) {
  m_document->LoadMarkup(RequiredStream(source), static_cast<uint32_t>(flags));
}

void CRichTextDocument::LoadImage(SequentialStream* source, int32_t resolution, int32_t flags) {
  m_document->LoadImage(RequiredStream(source), static_cast<uint32_t>(resolution), static_cast<uint32_t>(flags));
}

void CRichTextDocument::LoadSvg(SequentialStream* source, int32_t resolution, int32_t flags) {
  m_document->LoadSvg(RequiredStream(source), static_cast<uint32_t>(resolution), static_cast<uint32_t>(flags));
}

void CRichTextDocument::LoadMathML(SequentialStream* source, int32_t resolution, const Platform::HString& name,
                                   int32_t value, int32_t flags) {
  m_document->LoadMathML(RequiredStream(source), static_cast<uint32_t>(resolution), name.Data(),
                         static_cast<uint32_t>(value), static_cast<uint32_t>(flags));
}

void CRichTextDocument::SetPageLayout(const tq_page_layout& layout, double reservedWidth) {
  // The values go in by position, so their order here has to match the field order of the engine's
  // PageLayout.
  const Engine::PageLayout engine{layout.left, layout.top, layout.right, layout.bottom, layout.width, layout.height};
  m_document->SetPageLayout(engine, reservedWidth);
}

void CRichTextDocument::PutBackgroundColor(tq_color* value) {
  m_document->SetBackgroundColor(Helpers::ColorRecordFromWinRT(value));
}

Platform::CRuntimePtr<ImportProvider> CRichTextDocument::EnableImportProvider(bool enable) {
  if (!enable) {
    m_document->EnableImportProvider(false);
    // Needed as well as the engine call: wrappers handed out earlier hold a raw pointer to the
    // provider, and bumping the anchor is what marks them stale.
    ExpireImportProvider(m_document.Get());
    return nullptr;
  }
  Engine::IImportProvider* provider = m_document->EnableImportProvider(true);
  if (!provider) return nullptr;
  // Each call makes a fresh wrapper around the provider the engine returns, so several wrappers
  // can share one set of provider settings.
  return ImportProvider::FromImpl(std::make_unique<CImportProvider>(m_document.Get(), provider));
}

bool CRichTextDocument::ContainsText(SequentialStream* source, const Platform::HString& pattern, int32_t codePage,
                                     int32_t flags) {
  IStream* stream = RequiredStream(source);
  // An empty pattern is refused instead of being left to the engine to interpret. The stream is
  // checked first, and by this point it has been rewound.
  if (pattern.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return m_document->StreamContainsText(stream, pattern.Data(), static_cast<uint32_t>(codePage),
                                        static_cast<uint32_t>(flags));
}

Platform::EventRegistrationToken CRichTextDocument::AddRes(
    std::function<Platform::CRuntimePtr<SequentialStream>(const Platform::HString&, const Platform::HString&)>
        handler) {
  if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  // Each answer replaces (and lets go of) the one before: the last handler's counts.
  return m_res.Add([h = std::move(handler)](const Platform::HString& path, const Platform::HString& mediaType,
                                            Platform::CRuntimePtr<SequentialStream>* answer) {
    *answer = h(path, mediaType);
  });
}

Platform::EventRegistrationToken CRichTextDocument::AddPage(std::function<int32_t(int32_t)> handler) {
  if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  const Platform::EventRegistrationToken token =
      m_page.Add([h = std::move(handler)](int32_t pages, int32_t* answer) { *answer = h(pages); });
  // Counted only after Add has returned, so an exception there leaves the count in step with the
  // handlers attached.
  ++m_pageCount;
  return token;
}

void CRichTextDocument::RemovePage(Platform::EventRegistrationToken token) {
  const size_t before = m_page.GetHandlerCount();
  m_page.Remove(token);
  // The count drops only if the source really lost a handler. Removing an unknown token, or the
  // same token twice, therefore changes nothing and cannot make HasPageHandlers report false while
  // a handler remains.
  if (m_page.GetHandlerCount() < before) --m_pageCount;
}

Platform::EventRegistrationToken CRichTextDocument::AddLink(std::function<int32_t(const Platform::HString&)> handler) {
  if (!handler) Platform::ThrowRuntimeError(Platform::kInvalidPointer);
  const Platform::EventRegistrationToken token = m_link.Add(
      [h = std::move(handler)](const Platform::HString& target, int32_t* answer) { *answer = h(target); });
  ++m_linkCount;
  return token;
}

void CRichTextDocument::RemoveLink(Platform::EventRegistrationToken token) {
  const size_t before = m_link.GetHandlerCount();
  m_link.Remove(token);
  // Same rule as in RemovePage: only a removal that took effect is counted.
  if (m_link.GetHandlerCount() < before) --m_linkCount;
}

Platform::CRuntimePtr<SequentialStream> CRichTextDocument::RaiseRes(const Platform::HString& path,
                                                                   const Platform::HString& mediaType) {
  Platform::CRuntimePtr<SequentialStream> answer;
  // The answer stays null if no handler is attached, and Load then reports the resource as not
  // available.
  m_res.Raise(path, mediaType, &answer);
  return answer;
}

int32_t CRichTextDocument::RaisePage(int32_t pageCount) {
  // Starts at 1, meaning go on. Handlers overwrite it in turn, so answers of 0 and then 1 leave 1
  // and OnPage returns true: an earlier refusal does not stick.
  int32_t answer = 1;
  m_page.Raise(pageCount, &answer);
  return answer;
}

int32_t CRichTextDocument::RaiseLink(const Platform::HString& target) {
  int32_t answer = 1;
  m_link.Raise(target, &answer);
  return answer;
}

uint32_t CRichTextDocument::GetPageCount() const { return m_pages.GetPageCount(); }

Platform::CRuntimePtr<OutlineItem> CRichTextDocument::GetOutline() const { return m_pages.GetOutline(); }

Platform::CRuntimePtr<OutlineItem> CRichTextDocument::FindOutlineItem(uint32_t pageIndex, int32_t options) {
  return m_pages.FindOutlineItem(pageIndex, options);
}

int32_t CRichTextDocument::UpdateLinks(int32_t a, int32_t b) { return m_pages.UpdateLinks(a, b); }

Platform::CRuntimePtr<Graphics::BitmapData> CRichTextDocument::RenderPages(const Platform::Color& background,
                                                                           uint32_t dpi, int32_t a, int32_t b,
                                                                           uint32_t firstPage, uint32_t lastPage) {
  return m_pages.RenderPages(background, dpi, a, b, firstPage, lastPage);
}

Platform::HString CRichTextDocument::GetText(int32_t options, uint32_t firstPage, uint32_t lastPage) {
  return m_pages.GetText(options, firstPage, lastPage);
}

Platform::CRuntimePtr<Platform::Xaml::CBitmapImage> CRichTextDocument::RenderPage(
    uint32_t pageIndex, double width, double height, const Graphics::tq_matrix& matrix, int32_t flags,
    const Platform::Color& background, Platform::CCoreDispatcher* dispatcher) {
  return m_pages.RenderPage(pageIndex, width, height, matrix, flags, background, dispatcher);
}

void CRichTextDocument::CloseDocument() {
  // The base class closes first; the anchor is bumped afterwards so that provider wrappers still
  // held by the app go stale along with the document.
  TDocumentImpl::CloseDocument();
  ExpireImportProvider(m_document.Get());
}

// --- import provider ---

void ExpireImportProvider(Engine::IRichTextDocumentEx* document) {
  if (document) CAnchor::Bump(document);
}

CImportProvider::CImportProvider(Engine::IRichTextDocumentEx* document, Engine::IImportProvider* provider)
    : m_anchor(document), m_document(document), m_provider(provider) {
  if (!m_document || !m_provider) ThrowEngineError(ErrorInvalidParam);
}

bool CImportProvider::GetFollowLinks() { return m_provider->GetFollowLinks(); }
void CImportProvider::PutFollowLinks(bool value) { m_provider->SetFollowLinks(value); }
int32_t CImportProvider::GetMaxFolderDepth() { return static_cast<int32_t>(m_provider->GetMaxDepth()); }
void CImportProvider::PutMaxFolderDepth(int32_t value) {
  // Negative depths become 0. A bare cast would turn −1 into 4294967295, which is in effect no
  // limit at all.
  m_provider->SetMaxDepth(value < 0 ? 0u : static_cast<uint32_t>(value));
}
bool CImportProvider::GetFollowRootLevelLinks() { return m_provider->GetFollowSameFolder(); }
void CImportProvider::PutFollowRootLevelLinks(bool value) { m_provider->SetFollowSameFolder(value); }
int32_t CImportProvider::GetFileKinds() { return static_cast<int32_t>(m_provider->GetTypeFilter()); }
// The bits pass through unchanged in both directions: −1 is stored as 0xFFFFFFFF and reads back as
// −1.
void CImportProvider::PutFileKinds(int32_t value) { m_provider->SetTypeFilter(static_cast<uint32_t>(value)); }
int32_t CImportProvider::GetImportFlags() { return static_cast<int32_t>(m_provider->GetImportFlags()); }
void CImportProvider::PutImportFlags(int32_t value) { m_provider->SetImportFlags(static_cast<uint32_t>(value)); }

CDocLoader* CImportProvider::PublicLoader() const {
  auto* engine = dynamic_cast<Engine::CImportProvider*>(m_provider);
  // Null when the provider is of another class or wraps a loader that is not a CDocLoader;
  // CImportBounds accepts that null and then does nothing.
  return engine ? dynamic_cast<CDocLoader*>(engine->GetWrappedLoader()) : nullptr;
}

namespace {

// Bounds the public loader for one import and lifts the bounds however the import ends.
class CImportBounds {
 public:
  CImportBounds(CDocLoader* loader, const CUrlParts* start) : m_loader(loader) {
    if (m_loader) m_loader->BeginImport(start);
  }
  ~CImportBounds() {
    // Runs during unwinding too. If the bounds stayed on after a failed import, later resource
    // requests outside that import would still be filtered.
    if (m_loader) m_loader->EndImport();
  }
  CImportBounds(const CImportBounds&) = delete;
  CImportBounds& operator=(const CImportBounds&) = delete;

 private:
  CDocLoader* m_loader;
};

}  // namespace

void CImportProvider::ImportFile(const Platform::HString& path) {
  if (path.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  CUrlParts start;
  // Parsing comes before any bounds are set, so a malformed path is reported as an invalid
  // parameter and leaves the loader untouched.
  try {
    start = CUrlParts(WString(path.Data()), nullptr);
  } catch (const IException&) {
    ThrowEngineError(ErrorInvalidParam);
  }
  // Anything with a scheme, such as an http address, is refused here; web imports go through
  // ImportUrl, which sets different bounds.
  if (start.IsEmpty() || start.HasScheme()) ThrowEngineError(ErrorInvalidParam);
  CImportBounds bounds(PublicLoader(), &start);
  m_provider->ImportFile(path.Data());
}

void CImportProvider::ImportUrl(const Platform::HString& url, const Platform::HString& userName,
                                const Platform::HString& password) {
  if (url.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  {
    // The null start blocks all file requests to the public loader while the web import runs. The
    // inner block ends the bounds before the result is examined below.
    CImportBounds bounds(PublicLoader(), nullptr);
    m_provider->ImportUrl(url.Data(), Helpers::TextOrNull(userName), Helpers::TextOrNull(password));
  }
  auto* engine = dynamic_cast<Engine::CImportProvider*>(m_provider);
  // An import that ran without an exception but yielded nothing is reported as an error. The test
  // needs the engine's own provider class; with another class the call simply returns.
  if (engine && engine->GetImported().empty()) ThrowEngineError(ErrorInvalidParam);
}

// --- samples for the boundary sweep ---

Platform::CRuntimePtr<RichTextDocument> SampleRichTextDocument() {
  return WrapRichTextDocument(MakeRef<Engine::CRichTextDocument>());
}

Platform::CRuntimePtr<ImportProvider> SampleImportProvider() {
  Platform::CRuntimePtr<RichTextDocument> document = SampleRichTextDocument();
  return document->GetImplementation()->EnableImportProvider(true);
}

}  // namespace Impl
}  // namespace TQ::UWP::XHTML
