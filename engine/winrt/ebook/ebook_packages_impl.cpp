/*
 * Puts the public FictionBook, EPUB and Palm packages over their engine counterparts. A package is
 * wrapped first, then Open reads a book into it, and only then do import, cover, search and stream
 * calls pass RequireBook, which compares the engine's state with a bit mask of the states the call
 * accepts. FictionBook and EPUB share one template; Palm has its own class because its states
 * differ by format and it also tracks encryption. Strings, streams and bitmaps coming back are
 * wrapped as public objects, and document arguments are unwrapped through the document map.
 */
#include "engine/winrt/ebook/ebook_packages_impl.h"

#include "engine/documents/ebooks/epub_package.h"
#include "engine/documents/ebooks/fb2_package.h"
#include "engine/documents/ebooks/palm_package.h"
#include "engine/documents/rich_text_document.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/winrt/documents/document_map.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/xhtml/rich_text_document.h"

namespace TQ::UWP::Impl {

namespace {

using Platform::CRuntimePtr;
using Platform::HString;

// Below this the engine has nothing to draw a page into.
constexpr uint32_t kMinCoverDpi = 21;

// The pointer is borrowed from the public stream, which must outlive its use.
IStream* UsableStream(SequentialStream* stream) {
  if (!stream || !stream->IsUsable() || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  return stream->GetEngineStream();
}

// The engine may give null for a missing text, which becomes an empty string here.
HString TextOrEmpty(const char16_t* text) { return HString(text ? text : u""); }

// The states a book of each kind is in once opened, a bit per state.
constexpr uint32_t StatesOf(const ::TQ::FB::IPackage*) { return 1u << 1; }
// The unused pointer parameter serves only to choose the overload by package type. EPUB accepts
// states 1 and 2 (mask 6), FictionBook state 1 alone (mask 2).
constexpr uint32_t StatesOf(const ::TQ::OCF::IPackage*) { return (1u << 1) | (1u << 2); }

// The range is tested first because shifting a 32-bit value by a negative count or by 32 and more
// is undefined. State 2 against mask 6 gives 6 >> 2 = 1, so it passes; against mask 2 it gives 0
// and fails.
bool InStates(int32_t state, uint32_t states) { return state >= 0 && state < 32 && (states >> state) & 1; }

// The result points into the caller's string and is valid only as long as that string.
const char16_t* SearchText(const HString& text) {
  if (text.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return text.Data();
}

CRuntimePtr<Graphics::BitmapData> WrapCover(ISmartPtr<::TQ::Graphics::IBitmapDataEx> bitmap) {
  if (!bitmap) return nullptr;
  return Graphics::WrapBitmap(std::move(bitmap));
}

}  // namespace

::TQ::XHTML::IRichTextDocumentEx* UnwrapRichTextDocument(XHTML::RichTextDocument* document) noexcept {
  if (!document) return nullptr;
  ::TQ::IBaseDocument* engine = UnwrapDocument(static_cast<Platform::IRuntimeObject*>(document));
  // A public document over some other engine class fails this cast and gives null, as a null
  // document does, so callers that treat the two differently must test the argument themselves.
  return engine ? dynamic_cast<::TQ::XHTML::IRichTextDocumentEx*>(engine) : nullptr;
}

// ---- FictionBook and EPUB

template <class EnginePackage>
CBookPackage<EnginePackage>::CBookPackage(ISmartPtr<EnginePackage> package) : m_package(std::move(package)) {
  // The wrap functions return early on null, so this guards direct construction; the other members
  // use m_package without testing it.
  if (!m_package) ThrowEngineError(ErrorInvalidParam);
}

template <class EnginePackage>
CBookPackage<EnginePackage>::~CBookPackage() = default;

template <class EnginePackage>
void CBookPackage<EnginePackage>::RequireBook() const {
  // The static type of the pointer picks the StatesOf overload, so each instantiation gets its own
  // mask.
  if (!InStates(m_package->GetState(), StatesOf(m_package.Get()))) ThrowEngineError(ErrorInvalidFormat);
}

template <class EnginePackage>
int32_t CBookPackage<EnginePackage>::GetState() const {
  return m_package->GetState();
}

template <class EnginePackage>
HString CBookPackage<EnginePackage>::GetTitle() const {
  return TextOrEmpty(m_package->GetTitle());
}

template <class EnginePackage>
HString CBookPackage<EnginePackage>::GetAuthor() const {
  return TextOrEmpty(m_package->GetAuthors());
}

template <class EnginePackage>
void CBookPackage<EnginePackage>::Open(SequentialStream* stream) {
  m_package->Open(UsableStream(stream));
}

template <class EnginePackage>
int32_t CBookPackage<EnginePackage>::LoadInto(XHTML::RichTextDocument* document, int32_t flags) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  ::TQ::XHTML::IRichTextDocumentEx* engine = UnwrapRichTextDocument(document);
  // The argument was not null, so null here means that no rich-text engine document stands behind
  // it.
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return LoadIntoEngine(engine, flags);
}

template <class EnginePackage>
int32_t CBookPackage<EnginePackage>::LoadIntoEngine(::TQ::XHTML::IRichTextDocumentEx* document,
                                                    int32_t flags) {
  // Tested again because this method can be called directly with an engine document, without going
  // through LoadInto.
  if (!document) ThrowEngineError(ErrorInvalidParam);
  RequireBook();
  return static_cast<int32_t>(m_package->Import(document, static_cast<uint32_t>(flags)));
}

template <class EnginePackage>
CRuntimePtr<Graphics::BitmapData> CBookPackage<EnginePackage>::GetCover(bool render, uint32_t dpi) {
  RequireBook();
  // The limit holds only for drawing a page: with render set, 20 is refused and 21 accepted, while
  // a request for the stored cover takes any dpi.
  if (render && dpi < kMinCoverDpi) ThrowEngineError(ErrorInvalidParam);
  return WrapCover(m_package->GetCover(render, dpi));
}

template <class EnginePackage>
bool CBookPackage<EnginePackage>::Find(const HString& text, int32_t flags) {
  // The text is checked before the book, so an empty text raises ErrorInvalidParam even on a
  // package that was never opened.
  const char16_t* wanted = SearchText(text);
  RequireBook();
  return m_package->FindText(wanted, static_cast<uint32_t>(flags));
}

// The member bodies are visible in this source alone, so other sources can link only against the
// instantiations listed here. A further package type needs its own line, and a StatesOf overload
// as well.
template class CBookPackage<::TQ::FB::IPackage>;
template class CBookPackage<::TQ::OCF::IPackage>;

// ---- Palm

namespace {

// Masks with a bit per state, to be joined with |: kPalmDoc | kMobi is 2 | 24 = 26 and covers
// states 1, 3 and 4, but not the plain-text state 2.
constexpr uint32_t kPalmDoc = 1u << 1;
constexpr uint32_t kPalmText = 1u << 2;
constexpr uint32_t kMobi = (1u << 3) | (1u << 4);

}  // namespace

CPalmPackage::CPalmPackage(ISmartPtr<::TQ::PALM::IPackage> package) : m_package(std::move(package)) {
  if (!m_package) ThrowEngineError(ErrorInvalidParam);
}
CPalmPackage::~CPalmPackage() = default;

void CPalmPackage::RequireBook(uint32_t states) const {
  // Both conditions must hold: a package in state 3 with a non-zero encryption field is refused
  // although its state fits the mask.
  if (!InStates(m_package->GetKind(), states) || m_package->GetEncryption() != 0)
    ThrowEngineError(ErrorInvalidFormat);
}

int32_t CPalmPackage::GetState() const { return m_package->GetKind(); }
int32_t CPalmPackage::GetEncryption() const { return static_cast<int32_t>(m_package->GetEncryption()); }
HString CPalmPackage::GetTitle() const { return TextOrEmpty(m_package->GetTitle()); }
HString CPalmPackage::GetAuthor() const { return TextOrEmpty(m_package->GetAuthor()); }

void CPalmPackage::Open(SequentialStream* stream) {
  IStream* engine = UsableStream(stream);
  // A package takes one book: once the kind is non-zero, a second Open is refused. The stream is
  // checked first, so a bad stream raises ErrorInvalidParam even on an opened package.
  if (m_package->GetKind() != 0) ThrowEngineError(ErrorInvalidUse);
  m_package->Open(engine);
  // The reader leaves a book it refuses (an encrypted one among them) unopened; that is an error
  // here. The encryption field of a refused book stays readable.
  if (m_package->GetKind() == 0 || m_package->GetEncryption() != 0) ThrowEngineError(ErrorInvalidFormat);
}

int32_t CPalmPackage::LoadInto(XHTML::RichTextDocument* document, int32_t flags, int32_t options) {
  // A null document goes to the engine, which refuses it.
  ::TQ::XHTML::IRichTextDocumentEx* engine = UnwrapRichTextDocument(document);
  // Only a non-null argument that fails to unwrap is refused here, which keeps it apart from the
  // null that is passed on.
  if (document && !engine) ThrowEngineError(ErrorInvalidParam);
  return LoadIntoEngine(engine, flags, options);
}

int32_t CPalmPackage::LoadIntoEngine(::TQ::XHTML::IRichTextDocumentEx* document, int32_t flags,
                                     int32_t options) {
  // The state is checked before the document reaches the engine, so an unopened package raises
  // ErrorInvalidFormat even for a null document.
  RequireBook(kPalmDoc | kMobi);
  return static_cast<int32_t>(
      m_package->Import(document, static_cast<uint32_t>(flags), static_cast<uint32_t>(options)));
}

CRuntimePtr<SequentialStream> CPalmPackage::GetTextStream() {
  // Needs state 2 exactly; the books that LoadInto, GetCover and Find accept are refused here, and
  // the reverse.
  RequireBook(kPalmText);
  ISmartPtr<IStream> text = m_package->GetTextStream();
  return text ? SequentialStream::Create(std::move(text)) : nullptr;
}

CRuntimePtr<SequentialStream> CPalmPackage::GetArchiveStream(bool parts) {
  RequireBook(kMobi);
  ISmartPtr<IStream> archive = m_package->ExportArchive(parts);
  // No archive is not an error: the caller gets null and has to test for it.
  return archive ? SequentialStream::Create(std::move(archive)) : nullptr;
}

CRuntimePtr<Graphics::BitmapData> CPalmPackage::GetCover(bool render, uint32_t dpi) {
  RequireBook(kPalmDoc | kMobi);
  if (render && dpi < kMinCoverDpi) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<::TQ::Graphics::IBitmapData> cover = m_package->GetCover(render, dpi);
  // The Palm package returns the narrower bitmap interface, while WrapCover takes IBitmapDataEx,
  // hence the cast.
  ISmartPtr<::TQ::Graphics::IBitmapDataEx> bitmap(dynamic_cast<::TQ::Graphics::IBitmapDataEx*>(cover.Get()));
  // Separates a book without a cover, which ends as null, from a cover bitmap that lacks the
  // extended interface, which is an error.
  if (cover && !bitmap) ThrowEngineError(ErrorLibrary);
  return WrapCover(std::move(bitmap));
}

bool CPalmPackage::Find(const HString& text, int32_t flags) {
  const char16_t* wanted = SearchText(text);
  // Palm text in state 2 cannot be searched; it is reachable through GetTextStream.
  RequireBook(kPalmDoc | kMobi);
  return m_package->FindText(wanted, static_cast<uint32_t>(flags));
}

// ---- wrapping

CRuntimePtr<FB::Package> WrapFBPackage(ISmartPtr<::TQ::FB::IPackage> package) {
  if (!package) return nullptr;
  return FB::Package::FromImpl(std::make_unique<CFBPackage>(std::move(package)));
}

CRuntimePtr<OCF::Package> WrapOCFPackage(ISmartPtr<::TQ::OCF::IPackage> package) {
  if (!package) return nullptr;
  return OCF::Package::FromImpl(std::make_unique<COCFPackage>(std::move(package)));
}

CRuntimePtr<PALM::Package> WrapPalmPackage(ISmartPtr<::TQ::PALM::IPackage> package) {
  if (!package) return nullptr;
  return PALM::Package::FromImpl(std::make_unique<CPalmPackage>(std::move(package)));
}

// The three samples ask the application's factory for an empty package, so the CApp instance and
// its factory must exist before they are called.
CRuntimePtr<FB::Package> SampleFBPackage() {
  return WrapFBPackage(::TQ::CApp::Instance()->GetFactory()->CreateFictionBookPackage());
}

CRuntimePtr<OCF::Package> SampleOCFPackage() {
  return WrapOCFPackage(::TQ::CApp::Instance()->GetFactory()->CreateEPUBPackage());
}

CRuntimePtr<PALM::Package> SamplePalmPackage() {
  return WrapPalmPackage(::TQ::CApp::Instance()->GetFactory()->CreatePalmPackage());
}

}  // namespace TQ::UWP::Impl
