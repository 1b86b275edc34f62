/*
 * Turns engine annotations into public runtime objects and back. On the way out the kind number
 * picks the wrapper class; on the way back the number and a cast together recover the engine
 * pointer. The three kinds share a base that owns the engine annotation, and each adds a borrowed
 * view of it through its own interface. The store implementation keeps no list: it asks the
 * package for its store on each call, unwraps annotations passed in and wraps those coming out.
 * Wrappers also hold the package, when there is one, so it outlives the caller's own reference.
 */
#include "engine/winrt/xps/annots_impl.h"

#include <utility>

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/regions/region.h"
#include "engine/media/ink/ink_image.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/graphics/ink_image_impl.h"
#include "engine/winrt/graphics/region_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/xps_page_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "engine/winrt/xps/package_impl.h"
#include "engine/winrt/xps/xps_values.h"
#include "engine/xps/annots.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "tq/uwp/graphics/ink_image.h"
#include "tq/uwp/graphics/region.h"
#include "tq/uwp/tq_color.h"
#include "tq/uwp/xps/document.h"
#include "tq/uwp/xps/package.h"
#include "tq/uwp/xps/page.h"

namespace TQ::UWP::XPS {

namespace {

// These numbers pass through unchanged: the engine's GetKind, the public GetType and the kind
// argument of CAnnots::Add share them. A new kind needs an entry in WrapXpsAnnot, in
// UnwrapXpsAnnot and in the check in Add.
constexpr int32_t kStickyNote = 1;
constexpr int32_t kTextMarkup = 256;
constexpr int32_t kInkNote = 0x4000;

// Walks from the annotation to its document and on to the package. The local smart pointer holds
// the document while it is asked. An annotation without a document gives a null package, which the
// wrapper constructors accept.
ISmartPtr<::TQ::XPS::CPackage> PackageOf(::TQ::XPS::IAnnot* annot) {
  ISmartPtr<::TQ::XPS::CDocument> document = annot->GetDocument();
  return ISmartPtr<::TQ::XPS::CPackage>(document ? document->GetPackage() : nullptr);
}

}  // namespace

Platform::CRuntimePtr<IAnnot> WrapXpsAnnot(ISmartPtr<::TQ::XPS::IAnnot> annot) {
  if (!annot) return nullptr;
  // Has to come before the cases below: they move annot away, and PackageOf would then be handed
  // null.
  ISmartPtr<::TQ::XPS::CPackage> package = PackageOf(annot.Get());
  switch (annot->GetKind()) {
    case kStickyNote:
      return StickyNote::FromImpl(std::make_unique<Impl::CStickyNote>(std::move(annot), std::move(package)));
    case kTextMarkup:
      return TextMarkup::FromImpl(std::make_unique<Impl::CTextMarkup>(std::move(annot), std::move(package)));
    case kInkNote:
      return InkNote::FromImpl(std::make_unique<Impl::CInkNote>(std::move(annot), std::move(package)));
    default:
      return nullptr;
  }
}

::TQ::XPS::IAnnot* UnwrapXpsAnnot(IAnnot* annot) {
  if (!annot) return nullptr;
  // The number picks the class to try and the cast then proves it, so an object that answers 1
  // without being a StickyNote gives null. The result is a borrowed pointer, good for as long as
  // the wrapper or another owner holds the annotation.
  switch (annot->GetType()) {
    case kStickyNote:
      if (auto* note = dynamic_cast<StickyNote*>(annot)) return note->GetImplementation()->GetEngineAnnot();
      return nullptr;
    case kTextMarkup:
      if (auto* markup = dynamic_cast<TextMarkup*>(annot))
        return markup->GetImplementation()->GetEngineAnnot();
      return nullptr;
    case kInkNote:
      if (auto* ink = dynamic_cast<InkNote*>(annot)) return ink->GetImplementation()->GetEngineAnnot();
      return nullptr;
    default:
      return nullptr;
  }
}

Platform::CRuntimePtr<Annots> MakeAnnots(ISmartPtr<::TQ::XPS::CPackage> package) {
  if (!package) return nullptr;
  return Annots::FromImpl(std::make_unique<Impl::CAnnots>(std::move(package)));
}

namespace Impl {

// ---- Annot ----

CAnnot::CAnnot(ISmartPtr<::TQ::XPS::IAnnot> annot, ISmartPtr<::TQ::XPS::CPackage> package)
    : m_annot(std::move(annot)), m_package(std::move(package)) {
  // Tests the member, because the parameter has already been moved from. The other methods use
  // m_annot without a check and rely on this one.
  if (!m_annot) ThrowEngineError(ErrorInvalidParam);
}
// Defined here because the header only declares the engine classes, and releasing the two smart
// pointers needs their full definitions.
CAnnot::~CAnnot() = default;

int32_t CAnnot::GetType() const { return m_annot->GetKind(); }

Platform::DateTime CAnnot::GetCreationTime() const {
  DateRecord date{};
  if (!m_annot->GetCreationTime(date)) return Platform::DateTime{};
  return DateOfRecord(date);
}

Platform::CRuntimePtr<Document> CAnnot::GetDocument() const { return WrapDocument(m_annot->GetDocument()); }

Platform::HString CAnnot::GetId() const { return Helpers::PlatformStringFromStr(m_annot->GetId()); }

Platform::DateTime CAnnot::GetLastModificationTime() const {
  DateRecord date{};
  // Falls back as the creation time does: when the engine has no date to give, the caller gets the
  // zero date and no error.
  if (!m_annot->GetLastModificationTime(date)) return Platform::DateTime{};
  return DateOfRecord(date);
}

Platform::CRuntimePtr<Page> CAnnot::GetPage() const { return MakePage(m_annot->GetPage(), nullptr, nullptr); }

Platform::CRuntimePtr<Graphics::Region> CAnnot::GetAnchor() const {
  return Graphics::WrapRegion(m_annot->GetTextRange());
}

void CAnnot::SetId(const Platform::HString& id) { m_annot->SetId(RequiredText(id)); }

void CAnnot::SetLastModificationTime(const Platform::DateTime& time) {
  m_annot->SetLastModificationTime(RecordOfDate(time));
}

void CAnnot::SetAnchor(Graphics::Region* region) {
  // A region is required, so an anchor can be replaced here but not taken away by passing null.
  if (!region) ThrowEngineError(ErrorInvalidParam);
  m_annot->SetTextRange(Graphics::EngineRegionOf(region));
}

// ---- StickyNote ----

CStickyNote::CStickyNote(ISmartPtr<::TQ::XPS::IAnnot> annot, ISmartPtr<::TQ::XPS::CPackage> package)
    : CAnnot(std::move(annot), std::move(package)) {
  // A second view of the object m_annot owns, without a reference of its own; it stays valid
  // because m_annot is held for the wrapper's whole life. The cast reads m_annot since the
  // parameter was moved into the base. An annotation of another kind fails the cast and is
  // refused, so the methods below need no null check.
  m_note = dynamic_cast<::TQ::XPS::IStickyNote*>(m_annot.Get());
  if (!m_note) ThrowEngineError(ErrorInvalidParam);
}

Platform::HString CStickyNote::GetText() const { return Helpers::PlatformStringFromStr(m_note->GetText()); }
void CStickyNote::PutText(const Platform::HString& value) {
  // An empty value is no error here, unlike an empty id, and does not go through Data().
  m_note->SetText(value.IsEmpty() ? u"" : value.Data());
}

Graphics::tq_rect CStickyNote::GetPopupRect() const {
  ::TQ::tq_rect rect{};
  // A note without a popup rectangle answers with a zeroed one, so callers cannot tell it from a
  // stored rectangle of zeros.
  if (!m_note->GetPopupRect(rect)) return Graphics::tq_rect{};
  return Graphics::FromEngine(rect);
}
void CStickyNote::SetPopupRect(const Graphics::tq_rect& rect) {
  m_note->SetPopupRect(Graphics::ToEngine(rect));
}
bool CStickyNote::GetIsExpanded() const { return m_note->IsOpen(); }
void CStickyNote::SetExpanded(bool expanded) { m_note->SetOpen(expanded); }

// ---- TextMarkup ----

CTextMarkup::CTextMarkup(ISmartPtr<::TQ::XPS::IAnnot> annot, ISmartPtr<::TQ::XPS::CPackage> package)
    : CAnnot(std::move(annot), std::move(package)) {
  // Borrowed from m_annot on the same terms as the sticky note's view, and refused in the same way
  // when the kind does not match.
  m_markup = dynamic_cast<::TQ::XPS::ITextMarkup*>(m_annot.Get());
  if (!m_markup) ThrowEngineError(ErrorInvalidParam);
}

Platform::CRuntimePtr<tq_color> CTextMarkup::GetColor() const {
  return Helpers::ColorToWinRT(m_markup->GetColor());
}

void CTextMarkup::PutColor(tq_color* value) {
  if (!value) ThrowEngineError(ErrorInvalidParam);
  m_markup->SetColor(Helpers::ColorRecordFromWinRT(value));
}

// ---- InkNote ----

CInkNote::CInkNote(ISmartPtr<::TQ::XPS::IAnnot> annot, ISmartPtr<::TQ::XPS::CPackage> package)
    : CAnnot(std::move(annot), std::move(package)) {
  // Borrowed from m_annot as in the other two kinds; a failed cast ends the construction.
  m_note = dynamic_cast<::TQ::XPS::IInkNote*>(m_annot.Get());
  if (!m_note) ThrowEngineError(ErrorInvalidParam);
}

Platform::CRuntimePtr<SequentialStream> CInkNote::GetInkData() const {
  ISmartPtr<IStream> stream = m_note->GetInkStream();
  if (!stream) return nullptr;
  return SequentialStream::Create(std::move(stream));
}

void CInkNote::SetInkData(SequentialStream* data) {
  // The order matters: the null test protects the two calls after it, and the stream must be
  // usable before its engine stream is asked for.
  if (!data || !data->IsUsable() || !data->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  IStream* stream = data->GetEngineStream();
  // The caller may have just written the ink and left the position at the end, so the stream is
  // put back to its start before the note gets it.
  stream->Rewind();
  m_note->SetInkStream(stream);
}

Platform::CRuntimePtr<Graphics::InkImage> CInkNote::GetInkImage() const {
  ISmartPtr<::TQ::ISF::CInkImage> ink = m_note->GetInk();
  // The ink is handed on through its more general interface; the new smart pointer holds it once
  // the local one is gone.
  return Graphics::WrapInkImage(ISmartPtr<::TQ::Graphics::IInkImageEx>(ink.Get()));
}

Graphics::tq_rect CInkNote::GetPopupRect() const {
  ::TQ::tq_rect rect{};
  if (!m_note->GetPopupRect(rect)) return Graphics::tq_rect{};
  return Graphics::FromEngine(rect);
}
void CInkNote::SetPopupRect(const Graphics::tq_rect& rect) { m_note->SetPopupRect(Graphics::ToEngine(rect)); }
bool CInkNote::GetIsExpanded() const { return m_note->IsOpen(); }
void CInkNote::SetExpanded(bool expanded) { m_note->SetOpen(expanded); }
void CInkNote::UpdateInkData(bool discard) { m_note->UpdateInk(discard); }

// ---- Annots ----

CAnnots::CAnnots(ISmartPtr<::TQ::XPS::CPackage> package) : m_package(std::move(package)) {}
CAnnots::~CAnnots() = default;

::TQ::XPS::CAnnots* CAnnots::Store() const { return m_package->GetAnnots(); }

::TQ::XPS::IAnnot* CAnnots::After(IAnnot* after) const {
  // Null is a valid answer here and means a search from the start.
  if (!after) return nullptr;
  ::TQ::XPS::IAnnot* engine = UnwrapXpsAnnot(after);
  // An annotation that cannot be unwrapped must not turn into null, or the search would quietly
  // begin again and a caller's loop could run forever.
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return engine;
}

uint32_t CAnnots::GetCount() const { return Store()->GetCount(); }

// Each call builds a new wrapper, so asking twice for index 0 gives two public objects over one
// engine annotation. Compare them by id, not by address.
Platform::CRuntimePtr<IAnnot> CAnnots::GetAt(uint32_t index) { return WrapXpsAnnot(Store()->GetAt(index)); }

Platform::CRuntimePtr<IAnnot> CAnnots::FindNextOnPage(uint32_t pageIndex, IAnnot* after) {
  // To walk a page, pass null first and then each result in turn, until null comes back.
  return WrapXpsAnnot(Store()->FindNext(pageIndex, After(after)));
}

Platform::CRuntimePtr<IAnnot> CAnnots::FindAt(uint32_t pageIndex, const Graphics::tq_point& point,
                                              IAnnot* after) {
  return WrapXpsAnnot(Store()->FindAt(pageIndex, Graphics::ToEngine(point), After(after)));
}

Platform::CRuntimePtr<IAnnot> CAnnots::Add(int32_t kind, uint32_t pageIndex) {
  // Checked before the store is touched: a kind such as 2 has no wrapper class, so adding it could
  // leave an annotation behind while the caller received null.
  if (kind != kStickyNote && kind != kTextMarkup && kind != kInkNote) ThrowEngineError(ErrorInvalidParam);
  // The engine takes the page first and the kind second, the reverse of this method. Both are
  // integers, so a swap would compile.
  return WrapXpsAnnot(Store()->Add(pageIndex, kind));
}

void CAnnots::Remove(IAnnot* annot) {
  if (!annot) ThrowEngineError(ErrorInvalidParam);
  ::TQ::XPS::IAnnot* engine = UnwrapXpsAnnot(annot);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  // The caller's wrapper keeps its own reference, so the engine annotation object outlives its
  // removal from the store.
  Store()->Remove(engine);
}

void CAnnots::RemoveOnPage(uint32_t pageIndex) { Store()->RemoveAllOnPage(pageIndex); }

void CAnnots::Clear() {
  // An empty store is left alone, and the engine's Clear is not called for it.
  if (Store()->GetCount() == 0) return;
  Store()->Clear();
}

// ---- sweep samples ----

Platform::CRuntimePtr<Annots> SampleAnnots() { return SamplePackage()->GetAnnots(); }

namespace {

// An annotation of `kind` on the one page of a new package; the wrapper made of it holds the
// package.
Platform::CRuntimePtr<IAnnot> SampleOfKind(int32_t kind) {
  auto package = MakeRef<::TQ::XPS::CPackage>();
  package->OpenDocumentSequence()->AddDocument()->AppendPage();
  return WrapXpsAnnot(package->GetAnnots()->Add(0, kind));
}

}  // namespace

Platform::CRuntimePtr<Annot> SampleAnnot() {
  auto package = MakeRef<::TQ::XPS::CPackage>();
  package->OpenDocumentSequence()->AddDocument()->AppendPage();
  // Built by hand because WrapXpsAnnot would choose StickyNote for this kind, while this sample
  // has to be the plain base class.
  ISmartPtr<::TQ::XPS::IAnnot> annot = package->GetAnnots()->Add(0, kStickyNote);
  return Annot::FromImpl(std::make_unique<CAnnot>(std::move(annot), package));
}

Platform::CRuntimePtr<StickyNote> SampleStickyNote() {
  // SampleOfKind returns the common interface; the cast brings back the class that the kind number
  // selected.
  return Platform::RtAs<StickyNote>(SampleOfKind(kStickyNote));
}
Platform::CRuntimePtr<TextMarkup> SampleTextMarkup() {
  return Platform::RtAs<TextMarkup>(SampleOfKind(kTextMarkup));
}
Platform::CRuntimePtr<InkNote> SampleInkNote() { return Platform::RtAs<InkNote>(SampleOfKind(kInkNote)); }

}  // namespace Impl
}  // namespace TQ::UWP::XPS
