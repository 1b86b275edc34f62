/*
 * Wraps engine objects for reply lists, rich text and multi-language text in the platform's
 * runtime types, and marks them stale when their page goes. Each Make function puts an
 * implementation object behind a runtime class, and that object forwards its calls to the engine.
 * Reply lists and rich texts keep a plain pointer to a part owned by a page, annotation or field,
 * so they carry two anchors, one for the document and one for that owner. ExpirePagePart bumps the
 * page and its annotations, the same objects the second anchors watch. The Sample functions build
 * such wrappers over a new document.
 */
#include "engine/winrt/pdf/annot_text_impl.h"

#include <memory>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/media/pdf/multi_lang_text.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/appearance/rich_text.h"
#include "engine/pdf/annotations/replies.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/annot_kinds_impl.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/xhtml/rich_text_impl.h"
#include "engine/xhtml/richtext/xhtml_text.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/multi_lang_text.h"
#include "tq/uwp/pdf/replies.h"
#include "tq/uwp/pdf/reply.h"
#include "tq/uwp/pdf/rich_text.h"

namespace TQ::UWP::PDF {

namespace Engine = ::TQ::PDF;

Platform::CRuntimePtr<Replies> MakeReplies(Engine::IReplies* replies, IRefObject* page, Engine::CDoc* doc) {
  if (!replies) return nullptr;
  return Replies::FromImpl(std::make_unique<Impl::CReplies>(replies, page, doc));
}

Platform::CRuntimePtr<RichText> MakeRichText(Engine::CRichText* text, IRefObject* holder, Engine::CDoc* doc) {
  if (!text) return nullptr;
  return RichText::FromImpl(std::make_unique<Impl::CRichText>(text, holder, doc));
}

Platform::CRuntimePtr<MultiLangText> MakeMultiLangText(ISmartPtr<Engine::IMultiLangText> text,
                                                       Engine::CDoc* doc) {
  if (!text) return nullptr;
  return MultiLangText::FromImpl(std::make_unique<Impl::CMultiLangText>(std::move(text), doc));
}

// Reply lists anchor on the page and rich texts on their annotation, so both kinds must be bumped.
// It has to run while the page can still list its annotations. A null page is ignored.
void ExpirePagePart(Engine::IPage* page) {
  if (!page) return;
  CAnchor::Bump(page);
  ISmartPtr<Engine::IAnnotsEx> annots = ISmartPtr<Engine::IAnnotsEx>::Adopt(page->GetAnnots());
  if (!annots) return;
  const uint32_t count = annots->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    // An entry that is no dictionary has no object to expire.
    try {
      // The try sits inside the loop so that a failing entry costs only itself: with three entries
      // and a throw at index 1, indexes 0 and 2 are still bumped. Exceptions other than CException
      // leave the function.
      ISmartPtr<Engine::IAnnot> annot = annots->GetAnnotAt(i);
      if (annot) CAnchor::Bump(annot.Get());
    } catch (const CException&) {
    }
  }
}

namespace Impl {

namespace {

// Both a null wrapper and one without an engine annotation end here with ErrorInvalidParam, before
// the engine is called.
Engine::IAnnot* RequiredAnnot(IAnnot* annot) {
  Engine::IAnnot* engine = UnwrapAnnot(annot);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return engine;
}

Platform::CRuntimePtr<Reply> ReplyOf(ISmartPtr<Engine::IAnnot> annot, Engine::CDoc* doc) {
  if (!annot) return nullptr;
  return Reply::FromImpl(std::make_unique<CReplyObject>(std::move(annot), doc));
}

// The user's name as the engine takes it; the setters refuse an empty one.
const char16_t* RequiredUser(const Platform::HString& user) {
  // The returned pointer refers to the text inside `user`, so it may be used only while that
  // string lives; the callers pass it straight into one engine call.
  if (user.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return user.Data();
}

}  // namespace

// Replies

CReplies::CReplies(Engine::IReplies* replies, IRefObject* page, Engine::CDoc* doc)
    : m_doc(doc), m_page(page), m_owner(doc), m_replies(replies) {
  if (!m_replies) ThrowEngineError(ErrorInvalidParam);
}

// Checks the page here and hands back the document anchor for the caller to check, so one call
// covers both. The methods below make no staleness check themselves; ask for the anchor before
// using them.
const CAnchor& CReplies::GetAnchor() const {
  m_page.Check();
  return m_doc;
}

// A null `after` is allowed and reaches the engine as a null previous reply, while a null `annot`
// raises. No further reply comes back as null.
Platform::CRuntimePtr<Reply> CReplies::GetNextReply(IAnnot* annot, Reply* after) {
  Engine::IAnnot* target = RequiredAnnot(annot);
  Engine::IAnnot* previous = after ? UnwrapAnnot(static_cast<IAnnot*>(after)) : nullptr;
  return ReplyOf(m_replies->GetReply(target, previous), m_owner);
}

Platform::CRuntimePtr<Reply> CReplies::AddReply(IAnnot* annot) {
  return ReplyOf(m_replies->AddReply(RequiredAnnot(annot)), m_owner);
}

void CReplies::RemoveReply(Reply* reply) {
  if (!reply) ThrowEngineError(ErrorInvalidParam);
  m_replies->RemoveAnnotation(RequiredAnnot(static_cast<IAnnot*>(reply)));
}

void CReplies::RemoveReplies(IAnnot* annot) { m_replies->RemoveReplies(RequiredAnnot(annot)); }

// The annotation is checked before the name, so a null `annot` raises even when `user` is empty.
bool CReplies::IsMarked(IAnnot* annot, const Platform::HString& user) {
  Engine::IAnnot* target = RequiredAnnot(annot);
  // Nobody has marked anything without a name.
  if (user.IsEmpty()) return false;
  return m_replies->IsMarked(target, user.Data());
}

void CReplies::SetMarked(IAnnot* annot, const Platform::HString& user, bool marked) {
  Engine::IAnnot* target = RequiredAnnot(annot);
  m_replies->SetMarked(target, RequiredUser(user), marked);
}

int32_t CReplies::GetReviewState(IAnnot* annot, const Platform::HString& user) {
  Engine::IAnnot* target = RequiredAnnot(annot);
  if (user.IsEmpty()) return Engine::ReviewStateNone;
  return m_replies->GetReviewState(target, user.Data());
}

void CReplies::SetReviewState(IAnnot* annot, const Platform::HString& user, int32_t state) {
  Engine::IAnnot* target = RequiredAnnot(annot);
  m_replies->SetReviewState(target, RequiredUser(user), state);
}

// Unlike the user name in the setters, an empty `author` is accepted here.
Platform::HString CReplies::GetNextAuthor(IAnnot* annot, const Platform::HString& author) {
  Engine::IAnnot* target = RequiredAnnot(annot);
  return Helpers::PlatformStringFromStr(m_replies->GetNextAuthor(target, Helpers::TextOrNull(author)));
}

// Rich text

CRichText::CRichText(Engine::CRichText* text, IRefObject* holder, Engine::CDoc* doc)
    : m_doc(doc), m_holder(holder), m_text(text) {
  if (!m_text) ThrowEngineError(ErrorInvalidParam);
}

// Same pattern as CReplies::GetAnchor, with the annotation or field that keeps the text in place
// of the page.
const CAnchor& CRichText::GetAnchor() const {
  m_holder.Check();
  return m_doc;
}

Platform::HString CRichText::GetXhtmlText() {
  return Helpers::PlatformStringFromStr(m_text->GetRichContents());
}

void CRichText::PutXhtmlText(const Platform::HString& value) {
  m_text->SetRichContents(Helpers::TextOrNull(value));
}

Platform::HString CRichText::GetDefaultStyle() {
  return Helpers::PlatformStringFromStr(m_text->GetDefaultStyle());
}

void CRichText::PutDefaultStyle(const Platform::HString& value) {
  m_text->SetDefaultStyle(Helpers::TextOrNull(value));
}

int32_t CRichText::GetAlignment() { return static_cast<int32_t>(m_text->GetQuadding()); }

// Setting the value already read back returns without touching the document. Other numbers go on
// unchecked as unsigned: -1 becomes 4294967295.
void CRichText::PutAlignment(int32_t value) {
  if (value == GetAlignment()) return;
  m_text->SetQuadding(static_cast<uint32_t>(value));
}

// The returned wrapper takes its own reference to the text, since the local one is released on
// return.
Platform::CRuntimePtr<::TQ::UWP::XHTML::RichText> CRichText::GetContent() {
  ISmartPtr<::TQ::XHTML::CXHTMLText> text = m_text->CreateRichTextDocument();
  return ::TQ::UWP::XHTML::WrapRichText(ISmartPtr<::TQ::XHTML::IRichTextEx>(text.Get()));
}

void CRichText::PutContent(::TQ::UWP::XHTML::RichText* value) {
  if (!value) {
    m_text->StoreRichTextDocument(nullptr);
    return;
  }
  // Held for the call: the text writes itself into the dictionary.
  ISmartPtr<::TQ::XHTML::CXHTMLText> text(
      dynamic_cast<::TQ::XHTML::CXHTMLText*>(::TQ::UWP::XHTML::UnwrapRichText(value)));
  // The cast gives null for a wrapper without an engine text and for one whose text is not a
  // CXHTMLText; both are refused, and the stored entries stay as they were.
  if (!text) ThrowEngineError(ErrorInvalidParam);
  m_text->StoreRichTextDocument(text.Get());
}

// Multi-language text

CMultiLangText::CMultiLangText(ISmartPtr<Engine::IMultiLangText> text, Engine::CDoc* doc)
    : m_anchor(doc), m_text(std::move(text)) {
  // Only the document is anchored: the text is held by a counted pointer, so no page or annotation
  // has to vouch for it.
  if (!m_text) ThrowEngineError(ErrorInvalidParam);
}

// Defaulted here because releasing the text needs the full IMultiLangText, which the header only
// declares.
CMultiLangText::~CMultiLangText() = default;

int32_t CMultiLangText::GetCount() { return static_cast<int32_t>(m_text->GetCount()); }

// A negative index turns into a huge unsigned one, -1 into 4294967295, so the engine's upper bound
// refuses it too.
Platform::HString CMultiLangText::GetLanguage(int32_t index) {
  return Helpers::PlatformStringFromStr(m_text->GetLanguage(static_cast<uint32_t>(index)));
}

Platform::HString CMultiLangText::GetText(int32_t index) {
  return Helpers::PlatformStringFromStr(m_text->GetText(static_cast<uint32_t>(index)));
}

// An empty text is refused rather than taken as a deletion; Remove does that.
void CMultiLangText::SetText(const Platform::HString& language, const Platform::HString& text) {
  if (language.IsEmpty() || text.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  m_text->SetText(language.Data(), text.Data());
}

// An empty language is silently ignored here, though SetText raises for it.
void CMultiLangText::Remove(const Platform::HString& language) {
  if (language.IsEmpty()) return;
  m_text->RemoveLanguage(language.Data());
}

// Samples

namespace {

// Members are released in reverse order: annotations, page, then document.
struct SamplePage {
  ISmartPtr<Engine::CDoc> doc;
  ISmartPtr<Engine::IPageEx> page;
  ISmartPtr<Engine::IAnnotsEx> annots;
};

SamplePage NewSamplePage() {
  SamplePage sample{Engine::CDoc::CreateNew(), nullptr, nullptr};
  sample.page = sample.doc->GetPages()->AddNewPage();
  sample.annots = ISmartPtr<Engine::IAnnotsEx>::Adopt(sample.page->GetAnnots());
  return sample;
}

}  // namespace

// The sample's own references end on return; from then on the wrapper's anchors hold the page and
// document.
Platform::CRuntimePtr<Replies> SampleReplies() {
  SamplePage sample = NewSamplePage();
  return MakeReplies(sample.annots->GetReplies(), sample.page.Get(), sample.doc.Get());
}

Platform::CRuntimePtr<RichText> SampleRichText() {
  SamplePage sample = NewSamplePage();
  ISmartPtr<Engine::IAnnot> note = sample.annots->CreateAnnot(Engine::AnnotKindText, nullptr);
  return MakeRichText(Engine::GetMarkupOperations(note.Get())->GetRichText(), note.Get(), sample.doc.Get());
}

Platform::CRuntimePtr<MultiLangText> SampleMultiLangText() {
  SamplePage sample = NewSamplePage();
  ISmartPtr<Engine::IAnnot> note = sample.annots->CreateAnnot(Engine::AnnotKindText, nullptr);
  // The annotation's dictionary is reached through its IDocObject side, and the text works on the
  // "Alt" entry there.
  auto* object = dynamic_cast<Engine::IDocObject*>(note.Get());
  return MakeMultiLangText(ISmartPtr<Engine::IMultiLangText>(
                               MakeRef<Engine::CMultiLangText>(object->GetDictionary(), "Alt").Get()),
                           sample.doc.Get());
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF
