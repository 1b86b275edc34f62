/*
 * Turns calls on public destinations, outline items, articles, document parts and requirements
 * into calls on the engine's PDF document. The maker functions pair an engine object with an
 * anchor on its document and return null for null, so engine lookups can be passed to them without
 * a check. Objects that stand for a whole table, such as the named destinations or the articles,
 * keep just the anchor and ask the document for the table again on use. Arguments are converted by
 * small helpers first: indexes lose their sign, counts are clamped, and empty text becomes null,
 * an empty string or an error, as the call needs. The sample functions at the end build small
 * documents and reach their objects through the same makers.
 */
#include "engine/winrt/pdf/navigation_impl.h"

#include <limits>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/os/system_time.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/navigation/articles.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/navigation/outline_item.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/parts/doc_parts.h"
#include "engine/pdf/document/parts/part_document.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/properties/doc_reqs.h"
#include "engine/pdf/document/structure/log_node.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/actions_impl.h"
#include "engine/winrt/pdf/document_impl.h"
#include "engine/winrt/pdf/files_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "engine/winrt/pdf/properties_impl.h"
#include "engine/winrt/pdf/structure_impl.h"
#include "tq/uwp/pdf/associated_files.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/i_log_object.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/pdf_actions.h"
#include "tq/uwp/pdf/raw_props.h"

namespace TQ::UWP::PDF {

namespace {

using ::TQ::UWP::Helpers::PlatformStringFromStr;

// The cast to IRefObject and the cast back in DocOfAnchor are a pair. DocOfAnchor uses an
// unchecked static_cast, so the anchors of this family must have a CDoc as their owner and nothing
// else.
CAnchor AnchorOn(::TQ::PDF::CDoc* doc) { return CAnchor(static_cast<IRefObject*>(doc)); }

::TQ::PDF::CDoc* DocOfAnchor(const CAnchor& anchor) {
  return static_cast<::TQ::PDF::CDoc*>(anchor.GetOwner());
}

// An empty platform string arrives as null.
const char16_t* TextOrNull(const Platform::HString& text) { return text.IsEmpty() ? nullptr : text.Data(); }

// For text the engine cannot do without. The returned pointer lies inside the caller's string and
// is good only as long as that string lives, so it is passed on at once and not stored.
const char16_t* RequiredText(const Platform::HString& text) {
  if (text.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return text.Data();
}

// An index of the public surface as the engine's; negative ones raise `error`.
uint32_t IndexOf(int32_t index, EngineErrorCode error = ErrorOutOfRange) {
  // Without this test -1 would turn into 4294967295. The upper bound is not tested here, because
  // the helper does not know the size of the list.
  if (index < 0) ThrowEngineError(error);
  return static_cast<uint32_t>(index);
}

// Clamps instead of wrapping: an engine count of 3000000000 is reported as 2147483647, where a
// plain cast would give a negative number.
int32_t CountOf(uint32_t count) {
  return count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
             ? std::numeric_limits<int32_t>::max()
             : static_cast<int32_t>(count);
}

// A page argument of this family's calls: null raises ErrorInvalidParam.
::TQ::PDF::IPageEx* RequiredPage(Page* page) {
  ::TQ::PDF::IPageEx* engine = EnginePageOf(page);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return engine;
}

// Public pages need the wider IPageEx interface, so a page without it is reported as null, as is a
// null page. The new smart pointer takes its own reference, while `page` keeps the object alive up
// to the return.
Platform::CRuntimePtr<Page> WrapPage(::TQ::PDF::CDoc* doc, ISmartPtr<::TQ::PDF::IPage> page) {
  auto* full = dynamic_cast<::TQ::PDF::IPageEx*>(page.Get());
  if (!full) return nullptr;
  return MakePage(doc, ISmartPtr<::TQ::PDF::IPageEx>(full), nullptr);
}

// The zero record stands for an absent or unreadable date.
Platform::DateTime DateOfRecord(const DateRecord& date) {
  // Year 0 marks the zero record, so an absent date reaches the caller as ErrorInvalidFormat and
  // not as some default date.
  if (date.year == 0) ThrowEngineError(ErrorInvalidFormat);
  // The fields are filled by position, and the day of the week stands between month and day.
  // Swapping the two would still compile and give wrong dates.
  const OS::SystemTime local{date.year, date.month,  date.dayOfWeek, date.day,
                             date.hour, date.minute, date.second,    date.milliseconds};
  return Helpers::DateTimeFromSystemTime(local);
}

// The catalog object of the document's current content.
::TQ::PDF::CDocProps* PropsOf(::TQ::PDF::CDoc* doc) {
  return static_cast<::TQ::PDF::CDocProps*>(doc->GetDocProperties());
}

// For engine calls that return a raw pointer whose reference already belongs to the caller. Adopt
// takes that reference over; the plain constructor would add a second one that nobody releases.
Platform::CRuntimePtr<RawProps> WrapRaw(IRefObject* owner, ::TQ::PDF::IRawProps* adopted) {
  return MakeRawProps(ISmartPtr<::TQ::PDF::IRawProps>::Adopt(adopted), owner);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Makers

Platform::CRuntimePtr<Dest> MakeDest(::TQ::PDF::CDoc* doc, ISmartPtr<::TQ::PDF::CDest> dest) {
  if (!doc || !dest) return nullptr;
  return Dest::FromImpl(std::make_unique<Impl::CDest>(AnchorOn(doc), std::move(dest)));
}

// The engine table is looked up here only to decide between an object and null. It is not stored,
// and the methods of CNamedDests fetch it through the document.
Platform::CRuntimePtr<NamedDests> MakeNamedDests(::TQ::PDF::CDoc* doc) {
  if (!doc || !doc->GetNamedDests()) return nullptr;
  return NamedDests::FromImpl(std::make_unique<Impl::CNamedDests>(AnchorOn(doc)));
}

Platform::CRuntimePtr<OutlineItem> MakeOutlineItem(::TQ::PDF::CDoc* doc,
                                                   ISmartPtr<::TQ::PDF::IOutlineItemEx> item) {
  if (!doc || !item) return nullptr;
  return OutlineItem::FromImpl(std::make_unique<Impl::COutlineItem>(AnchorOn(doc), std::move(item)));
}

// The root of the outline is itself an OutlineItem, so top-level entries are added, moved and
// removed with the same child calls as deeper ones.
Platform::CRuntimePtr<OutlineItem> MakeOutlines(::TQ::PDF::CDoc* doc) {
  if (!doc) return nullptr;
  ::TQ::PDF::COutlineItem* root = doc->GetOutlines();
  return MakeOutlineItem(doc, ISmartPtr<::TQ::PDF::IOutlineItemEx>(root));
}

// Null when the engine has no outline item for the page; the null check in MakeOutlineItem covers
// that case.
Platform::CRuntimePtr<OutlineItem> FindOutlineItem(::TQ::PDF::CDoc* doc, uint32_t pageIndex) {
  if (!doc) return nullptr;
  ::TQ::PDF::COutlineItem* item = doc->GetOutlineItemForPage(pageIndex);
  return MakeOutlineItem(doc, ISmartPtr<::TQ::PDF::IOutlineItemEx>(item));
}

Platform::CRuntimePtr<Articles> MakeArticles(::TQ::PDF::CDoc* doc) {
  if (!doc || !doc->GetArticles()) return nullptr;
  return Articles::FromImpl(std::make_unique<Impl::CArticles>(AnchorOn(doc)));
}

Platform::CRuntimePtr<Article> MakeArticle(::TQ::PDF::CDoc* doc, ISmartPtr<::TQ::PDF::CArticle> article) {
  if (!doc || !article) return nullptr;
  return Article::FromImpl(std::make_unique<Impl::CArticle>(AnchorOn(doc), std::move(article)));
}

Platform::CRuntimePtr<ArticlePage> MakeArticlePage(::TQ::PDF::CDoc* doc,
                                                   ISmartPtr<::TQ::PDF::CArticlePage> bead) {
  if (!doc || !bead) return nullptr;
  return ArticlePage::FromImpl(std::make_unique<Impl::CArticlePage>(AnchorOn(doc), std::move(bead)));
}

// This is the one place where the parts can be created. CDocParts::Parts later asks without
// creating, so an object made here relies on the parts still being there.
Platform::CRuntimePtr<DocParts> MakeDocParts(::TQ::PDF::CDoc* doc, bool create) {
  if (!doc || !PropsOf(doc)->GetDocParts(create)) return nullptr;
  return DocParts::FromImpl(std::make_unique<Impl::CDocParts>(AnchorOn(doc)));
}

Platform::CRuntimePtr<DocPart> MakeDocPart(::TQ::PDF::CDoc* doc, ISmartPtr<::TQ::PDF::CDocPart> part) {
  if (!doc || !part) return nullptr;
  return DocPart::FromImpl(std::make_unique<Impl::CDocPartNode>(AnchorOn(doc), std::move(part)));
}

Platform::CRuntimePtr<DocReqs> MakeDocReqs(::TQ::PDF::CDoc* doc) {
  if (!doc) return nullptr;
  return DocReqs::FromImpl(std::make_unique<Impl::CDocReqs>(AnchorOn(doc)));
}

// Takes no document, unlike the other makers: a part document finds its whole document through the
// engine object it wraps.
Platform::CRuntimePtr<PartDocument> MakePartDocument(ISmartPtr<::TQ::PDF::IPartDocument> document) {
  if (!document) return nullptr;
  return PartDocument::FromImpl(std::make_unique<Impl::CPartDocument>(std::move(document)));
}

::TQ::PDF::CDest* EngineDestOf(Dest* dest) {
  // Gives the pointer without adding a reference, so it is good only while the public object is
  // held. Null stays null, and callers that need an object must test for it.
  return dest ? dest->GetImplementation()->GetEngineDest() : nullptr;
}

::TQ::PDF::IOutlineItemEx* EngineOutlineItemOf(OutlineItem* item) {
  return item ? item->GetImplementation()->GetEngineItem() : nullptr;
}

namespace Impl {

// ---------------------------------------------------------------------------------------------
// Destinations

CDest::CDest(const CAnchor& anchor, ISmartPtr<::TQ::PDF::CDest> dest)
    : m_anchor(anchor), m_dest(std::move(dest)) {}
// Defaulted here and not in the class, at a point where the engine headers are included and the
// smart pointer member can release a complete type. The other defaulted destructors below follow
// the same pattern.
CDest::~CDest() = default;

::TQ::PDF::CDoc* CDest::Doc() const { return DocOfAnchor(m_anchor); }

Platform::CRuntimePtr<Page> CDest::GetPage() const { return WrapPage(Doc(), m_dest->GetPage()); }

void CDest::PutPage(Page* value) { m_dest->SetPage(RequiredPage(value)); }

// An element that is no ILogObject is reported as null, the same as no element. `element` holds
// the object until the pointer passed to WrapLogObject has its own reference.
Platform::CRuntimePtr<ILogObject> CDest::GetStructElement() const {
  ISmartPtr<IRefObject> element = m_dest->GetStructElement();
  auto* object = dynamic_cast<::TQ::PDF::ILogObject*>(element.Get());
  return object ? WrapLogObject(ISmartPtr<::TQ::PDF::ILogObject>(object), Doc()) : nullptr;
}

void CDest::PutStructElement(ILogObject* value) { m_dest->SetStructElement(UnwrapLogObject(value)); }

// The engine's number is 64 bits wide. Values above the int32 range are clamped, so 4294967295
// gives 2147483647, while a small negative such as -1 passes through unchanged.
int32_t CDest::GetPageNumber() const {
  const int64_t number = m_dest->GetPageNumber();
  return number > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : static_cast<int32_t>(number);
}

// A negative value raises ErrorInvalidParam here, not the ErrorOutOfRange that the index arguments
// of this family raise by default.
void CDest::PutPageNumber(int32_t value) { m_dest->SetPageNumber(IndexOf(value, ErrorInvalidParam)); }

// The page string is the engine's structure element ID under another name. Reading may give an
// empty string, but PutPageString refuses one with ErrorInvalidParam.
Platform::HString CDest::GetPageString() const { return PlatformStringFromStr(m_dest->GetStructElementID()); }

void CDest::PutPageString(const Platform::HString& value) { m_dest->SetStructElementID(RequiredText(value)); }

int32_t CDest::GetFit() const { return m_dest->GetFitType(); }
void CDest::PutFit(int32_t value) { m_dest->SetFitType(value); }
double CDest::GetZoom() const { return m_dest->GetZoom(); }
void CDest::PutZoom(double value) { m_dest->SetZoom(value); }

// The engine fills four coordinates and a set of flags in one call. The flags go out as NullMask
// and must be read together with the coordinates.
DestView CDest::GetView() const {
  DestView view{};
  uint32_t flags = 0;
  m_dest->GetParams(view.Left, view.Top, view.Right, view.Bottom, flags);
  view.NullMask = static_cast<int32_t>(flags);
  return view;
}

void CDest::PutView(const DestView& value) {
  // Only the low four bits reach the engine: a NullMask of 0x15 is sent as 0x5, and -1 as 0xF. The
  // flags are the first argument here but the last one in GetParams, so the two calls cannot share
  // an argument list.
  m_dest->SetParams(static_cast<uint32_t>(value.NullMask) & 0xF, value.Left, value.Top, value.Right,
                    value.Bottom);
}

// ---------------------------------------------------------------------------------------------
// Named destinations

CNamedDests::CNamedDests(const CAnchor& anchor) : m_anchor(anchor) {}

::TQ::PDF::CDoc* CNamedDests::Doc() const { return DocOfAnchor(m_anchor); }

int32_t CNamedDests::GetCount() const { return CountOf(Doc()->GetNamedDests()->GetCount()); }

Platform::HString CNamedDests::GetName(int32_t index) {
  return PlatformStringFromStr(Doc()->GetNamedDests()->GetNameAt(IndexOf(index)));
}

// The position of the walk is not kept in this object, which holds only its anchor. It stays on
// the engine's side, and `restart` is the means to begin again.
Platform::HString CNamedDests::NextName(bool restart) {
  return PlatformStringFromStr(Doc()->GetNamedDests()->GetNextName(restart));
}

Platform::CRuntimePtr<Dest> CNamedDests::GetDest(const Platform::HString& name) {
  return MakeDest(Doc(), Doc()->GetNamedDests()->GetDest(RequiredText(name)));
}

// Unlike PutTitle or AddArticle, an empty name is refused here with ErrorInvalidParam before the
// engine sees it, as it is in GetDest and RemoveDest.
Platform::CRuntimePtr<Dest> CNamedDests::CreateDest(const Platform::HString& name) {
  return MakeDest(Doc(), Doc()->GetNamedDests()->AddDest(RequiredText(name)));
}

void CNamedDests::RemoveDest(const Platform::HString& name) {
  const char16_t* text = RequiredText(name);
  ::TQ::PDF::CNamedDests* dests = Doc()->GetNamedDests();
  // The name is looked up with both values of the flag, and only a name found by neither raises
  // ErrorInvalidParam. Testing with one value alone would refuse names that just the other lookup
  // finds.
  if (!dests->KeyOfName(text, false) && !dests->KeyOfName(text, true)) ThrowEngineError(ErrorInvalidParam);
  dests->RemoveDest(text);
}

// The page is required, but an empty `after` is allowed and reaches the engine as null.
Platform::HString CNamedDests::FindNameForPage(Page* page, const Platform::HString& after) {
  ::TQ::PDF::IPageEx* target = RequiredPage(page);
  return PlatformStringFromStr(Doc()->GetNamedDests()->FindName(target, TextOrNull(after)));
}

// ---------------------------------------------------------------------------------------------
// Outline items

COutlineItem::COutlineItem(const CAnchor& anchor, ISmartPtr<::TQ::PDF::IOutlineItemEx> item)
    : m_anchor(anchor), m_item(std::move(item)) {}
COutlineItem::~COutlineItem() = default;

::TQ::PDF::CDoc* COutlineItem::Doc() const { return DocOfAnchor(m_anchor); }

// Shared by the getters for related items. A missing parent, child or sibling comes back from the
// engine as null and stays null.
Platform::CRuntimePtr<OutlineItem> COutlineItem::Wrap(ISmartPtr<::TQ::PDF::IOutlineItemEx> item) const {
  return MakeOutlineItem(Doc(), std::move(item));
}

Platform::HString COutlineItem::GetTitle() const { return PlatformStringFromStr(m_item->GetTitle()); }
// An empty title is passed as null and not refused, whereas AddChild requires a title for a new
// item.
void COutlineItem::PutTitle(const Platform::HString& value) { m_item->SetTitle(TextOrNull(value)); }
Platform::HString COutlineItem::GetDestName() const { return PlatformStringFromStr(m_item->GetDestName()); }
void COutlineItem::PutDestName(const Platform::HString& value) { m_item->SetDestName(TextOrNull(value)); }

Platform::CRuntimePtr<Dest> COutlineItem::GetDest() const { return MakeDest(Doc(), m_item->GetDest()); }
Platform::CRuntimePtr<OutlineItem> COutlineItem::GetParent() const { return Wrap(m_item->GetParent()); }
Platform::CRuntimePtr<OutlineItem> COutlineItem::GetFirstChild() const {
  return Wrap(m_item->GetFirstChild());
}

// A null `previous` is passed on as null. The engine also checks whose child `previous` is, and
// BeforeOf relies on that.
Platform::CRuntimePtr<OutlineItem> COutlineItem::GetNextChild(OutlineItem* previous) {
  return Wrap(m_item->GetNextChild(EngineOutlineItemOf(previous)));
}

// Turns "after this item" into "before that item". With children A, B and C, after A gives B.
// After C gives null, the same result as no `after`, so both lead to the same insert call.
ISmartPtr<::TQ::PDF::IOutlineItemEx> COutlineItem::BeforeOf(OutlineItem* after) {
  if (!after) return nullptr;
  // The engine inserts before a sibling; its next child raises ErrorInvalidParam for an item
  // of another parent.
  return m_item->GetNextChild(EngineOutlineItemOf(after));
}

Platform::CRuntimePtr<OutlineItem> COutlineItem::AddChild(const Platform::HString& title,
                                                          OutlineItem* after) {
  const char16_t* text = RequiredText(title);
  // BeforeOf returns a temporary smart pointer that lives until the end of the whole statement, so
  // the raw pointer from Get stays good during InsertChild.
  return Wrap(m_item->InsertChild(text, BeforeOf(after).Get()));
}

void COutlineItem::RemoveChild(OutlineItem* child) {
  if (!child) ThrowEngineError(ErrorInvalidParam);
  m_item->RemoveChild(EngineOutlineItemOf(child));
}

// Makes `item` a child of this item, placed behind `after`. The item may come from another parent;
// only `after` has to be a child of this one already.
void COutlineItem::MoveChild(OutlineItem* item, OutlineItem* after) {
  ::TQ::PDF::IOutlineItemEx* moved = EngineOutlineItemOf(item);
  if (!moved) ThrowEngineError(ErrorInvalidParam);
  // After itself is the place it has already.
  if (after && EngineOutlineItemOf(after) == moved) {
    // An item placed after itself is a valid request only if it is a child of this item, and then
    // nothing has to change. Under another parent it names no place here and raises
    // ErrorInvalidParam.
    ISmartPtr<::TQ::PDF::IOutlineItemEx> parent = moved->GetParent();
    if (parent.Get() == m_item.Get()) return;
    ThrowEngineError(ErrorInvalidParam);
  }
  ISmartPtr<::TQ::PDF::IOutlineItemEx> before = BeforeOf(after);
  // With children A, B and C, moving B after A gives B itself as the item to insert before.
  // Returning here keeps the engine from being asked to move an item in front of itself.
  if (before.Get() == moved) return;  // after its current previous sibling
  // With children A, B and C, moving C after A passes B as `before`, while moving A after C passes
  // null.
  moved->MoveTo(m_item.Get(), before.Get());
}

Platform::CRuntimePtr<Dest> COutlineItem::NewDest(bool remove) {
  return MakeDest(Doc(), m_item->ResetDest(remove));
}

// The engine returns a raw pointer with a reference for the caller, so it is adopted and not
// wrapped with a further reference.
Platform::CRuntimePtr<PDFActions> COutlineItem::GetActions() {
  return MakeActions(ISmartPtr<::TQ::PDF::IPDFActions>::Adopt(m_item->GetActions()), Doc());
}

// Compares the engine objects. The getters make new public objects, so two of them can stand for
// one item and comparing the public pointers would miss that. A null argument gives false.
bool COutlineItem::IsSameItem(OutlineItem* other) {
  return other && EngineOutlineItemOf(other) == m_item.Get();
}

// ---------------------------------------------------------------------------------------------
// Articles

CArticles::CArticles(const CAnchor& anchor) : m_anchor(anchor) {}

::TQ::PDF::CDoc* CArticles::Doc() const { return DocOfAnchor(m_anchor); }

int32_t CArticles::GetCount() const { return CountOf(Doc()->GetArticles()->GetCount()); }

Platform::CRuntimePtr<Article> CArticles::GetArticle(int32_t index) {
  return MakeArticle(Doc(), Doc()->GetArticles()->GetAt(IndexOf(index)));
}

// The title is optional: an empty one is passed as null and the article is still requested.
Platform::CRuntimePtr<Article> CArticles::AddArticle(const Platform::HString& title) {
  return MakeArticle(Doc(), Doc()->GetArticles()->AddArticle(TextOrNull(title)));
}

void CArticles::RemoveArticle(int32_t index) { Doc()->GetArticles()->RemoveAt(IndexOf(index)); }

CArticle::CArticle(const CAnchor& anchor, ISmartPtr<::TQ::PDF::CArticle> article)
    : m_anchor(anchor), m_article(std::move(article)) {}
CArticle::~CArticle() = default;

::TQ::PDF::CDoc* CArticle::Doc() const { return DocOfAnchor(m_anchor); }

// Makes a new object on each call, but it shares this article's engine object, so a value set
// through it is a change to the article itself.
Platform::CRuntimePtr<ArticleProperties> CArticle::GetProperties() const {
  return ArticleProperties::FromImpl(std::make_unique<CArticleProperties>(m_anchor, m_article));
}

int32_t CArticle::GetBeadCount() const { return CountOf(m_article->GetBeadCount()); }

Platform::CRuntimePtr<ArticlePage> CArticle::GetBead(int32_t index) {
  return MakeArticlePage(Doc(), m_article->GetBead(IndexOf(index)));
}

// Appends by inserting at the index equal to the count: with 3 beads the new one is inserted at
// index 3.
Platform::CRuntimePtr<ArticlePage> CArticle::AddBead(Page* page) {
  return InsertBead(page, CountOf(m_article->GetBeadCount()));
}

Platform::CRuntimePtr<ArticlePage> CArticle::InsertBead(Page* page, int32_t index) {
  // Beads need the engine's concrete page class, not just the IPageEx interface, so a page of
  // another implementation raises ErrorInvalidParam. The page is checked before the index, which
  // decides the error when both are bad.
  auto* target = dynamic_cast<::TQ::PDF::CPage*>(RequiredPage(page));
  if (!target) ThrowEngineError(ErrorInvalidParam);
  return MakeArticlePage(Doc(), m_article->InsertBead(target, IndexOf(index)));
}

void CArticle::SwapBeads(int32_t first, int32_t second) {
  m_article->SwapBeads(IndexOf(first), IndexOf(second));
}

void CArticle::RemoveBead(int32_t index) { m_article->RemoveBead(IndexOf(index)); }

// The search is for the engine bead behind the public object, so any public object over the same
// bead will do. The engine's signed result is returned as it is, without the clamping used for
// counts.
int32_t CArticle::IndexOfBead(ArticlePage* bead) {
  if (!bead) ThrowEngineError(ErrorInvalidParam);
  return m_article->IndexOfBead(bead->GetImplementation()->GetEngineBead());
}

CArticlePage::CArticlePage(const CAnchor& anchor, ISmartPtr<::TQ::PDF::CArticlePage> bead)
    : m_anchor(anchor), m_bead(std::move(bead)) {}
CArticlePage::~CArticlePage() = default;

::TQ::PDF::CDoc* CArticlePage::Doc() const { return DocOfAnchor(m_anchor); }

Platform::CRuntimePtr<Page> CArticlePage::GetPage() const {
  ISmartPtr<::TQ::PDF::CPage> page = m_bead->GetPage();
  // The concrete page goes in through its IPage base because WrapPage takes that type and then
  // asks for the wider interface itself.
  return WrapPage(Doc(), ISmartPtr<::TQ::PDF::IPage>(page.Get()));
}

Platform::CRuntimePtr<Article> CArticlePage::GetArticle() const {
  return MakeArticle(Doc(), m_bead->GetArticle());
}

Graphics::tq_rect CArticlePage::GetRect() const {
  const tq_rect rect = m_bead->GetRect();
  return Graphics::tq_rect{rect.x, rect.y, rect.width, rect.height};
}

// The public and the engine rectangle are separate types that carry the same four values, so they
// are copied by name and not cast.
void CArticlePage::PutRect(const Graphics::tq_rect& value) {
  tq_rect rect{};
  rect.x = value.x;
  rect.y = value.y;
  rect.width = value.width;
  rect.height = value.height;
  m_bead->SetRect(rect);
}

CArticleProperties::CArticleProperties(const CAnchor& anchor, ISmartPtr<::TQ::PDF::CArticle> article)
    : m_anchor(anchor), m_article(std::move(article)) {}
CArticleProperties::~CArticleProperties() = default;

int32_t CArticleProperties::GetCount() const { return CountOf(m_article->GetPropertyCount()); }

Platform::HString CArticleProperties::GetKey(int32_t index) {
  return PlatformStringFromStr(m_article->GetPropertyKey(IndexOf(index)));
}

Platform::HString CArticleProperties::GetValue(const Platform::HString& key) {
  return PlatformStringFromStr(m_article->GetPropertyValue(RequiredText(key)));
}

// The key must have text, but the value may be empty and is then passed as null.
void CArticleProperties::SetValue(const Platform::HString& key, const Platform::HString& value) {
  m_article->SetPropertyValue(RequiredText(key), TextOrNull(value));
}

// An article without a readable date raises ErrorInvalidFormat through DateOfRecord, so callers
// have to expect an error and not an empty result. GetModDate behaves the same way.
Platform::DateTime CArticleProperties::GetCreationDate() const {
  return DateOfRecord(m_article->GetCreationDate());
}
Platform::DateTime CArticleProperties::GetModDate() const { return DateOfRecord(m_article->GetModDate()); }

// ---------------------------------------------------------------------------------------------
// Document parts

CDocParts::CDocParts(const CAnchor& anchor) : m_anchor(anchor) {}

::TQ::PDF::CDoc* CDocParts::Doc() const { return DocOfAnchor(m_anchor); }

::TQ::PDF::CDocParts* CDocParts::Parts() const {
  ::TQ::PDF::CDocParts* parts = PropsOf(Doc())->GetDocParts(false);
  // The lookup runs with create set to false, so reading a property never adds parts to the
  // document. If the document has none at this moment, the call fails here and not on a null
  // pointer.
  if (!parts) ThrowEngineError(ErrorInvalidUse);
  return parts;
}

int32_t CDocParts::GetRecordLevel() const { return Parts()->GetRecordLevel(); }
void CDocParts::PutRecordLevel(int32_t value) { Parts()->SetRecordLevel(value); }

Platform::HString CDocParts::GetNodeName(int32_t index) {
  // Reading is lenient where writing is strict: a negative index gives an empty name, and
  // SetNodeName raises ErrorInvalidParam for it. The return comes before Parts, so this case does
  // not raise ErrorInvalidUse either.
  if (index < 0) return {};
  return PlatformStringFromStr(Parts()->GetNodeName(static_cast<uint32_t>(index)));
}

void CDocParts::SetNodeName(int32_t index, const Platform::HString& name) {
  // An empty name is sent as an empty string and not as null, unlike most optional text in this
  // family.
  Parts()->SetNodeName(IndexOf(index, ErrorInvalidParam), name.IsEmpty() ? u"" : name.Data());
}

// When `create` is false and there is no root yet, the engine's null comes back as null.
Platform::CRuntimePtr<DocPart> CDocParts::GetRootNode(bool create) {
  return MakeDocPart(Doc(), Parts()->GetRootNode(create));
}

CDocPartNode::CDocPartNode(const CAnchor& anchor, ISmartPtr<::TQ::PDF::CDocPart> part)
    : m_anchor(anchor), m_part(std::move(part)) {}
CDocPartNode::~CDocPartNode() = default;

::TQ::PDF::CDoc* CDocPartNode::Doc() const { return DocOfAnchor(m_anchor); }

int32_t CDocPartNode::GetLevel() const { return CountOf(m_part->GetLevel()); }
Platform::CRuntimePtr<DocPart> CDocPartNode::GetParent() const {
  return MakeDocPart(Doc(), m_part->GetParent());
}

Platform::CRuntimePtr<AssociatedFiles> CDocPartNode::GetAssociatedFiles() const {
  // The part itself is passed as the owner of the files, through its IDocPart base, and the
  // document goes in separately.
  return MakeAssociatedFiles(m_part->GetAssociatedFiles(), static_cast<::TQ::PDF::IDocPart*>(m_part.Get()),
                             Doc());
}

Platform::CRuntimePtr<Page> CDocPartNode::GetStartPage() const { return WrapPage(Doc(), m_part->GetStart()); }
// Uses EnginePageOf and not RequiredPage, so a null page is not refused here but handed to the
// engine as null. PutEndPage does the same.
void CDocPartNode::PutStartPage(Page* value) { m_part->SetStart(EnginePageOf(value)); }
Platform::CRuntimePtr<Page> CDocPartNode::GetEndPage() const { return WrapPage(Doc(), m_part->GetEnd()); }
void CDocPartNode::PutEndPage(Page* value) { m_part->SetEnd(EnginePageOf(value)); }
int32_t CDocPartNode::GetChildCount() const { return CountOf(m_part->GetChildCount()); }

Platform::CRuntimePtr<DocPart> CDocPartNode::GetChild(int32_t index) {
  return MakeDocPart(Doc(), m_part->GetChild(IndexOf(index)));
}

Platform::CRuntimePtr<DocPart> CDocPartNode::AddChild() { return MakeDocPart(Doc(), m_part->AddChild()); }

Platform::CRuntimePtr<DocPart> CDocPartNode::InsertChild(int32_t index) {
  return MakeDocPart(Doc(), m_part->InsertChild(IndexOf(index)));
}

void CDocPartNode::RemoveChild(int32_t index) { m_part->RemoveChild(IndexOf(index)); }
void CDocPartNode::RemoveAllChildren() { m_part->RemoveAllChildren(); }

Platform::CRuntimePtr<RawProps> CDocPartNode::GetMetadata(bool create) {
  return MakeRawProps(m_part->GetMetadata(create), Doc());
}

Platform::CRuntimePtr<PartDocument> CDocPartNode::CreatePartDocument(Document* document) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  ::TQ::PDF::IDocumentEx* engine = document->GetImplementation()->GetEngine();
  // The document must be the very one this part belongs to. The cast gives null for any other kind
  // of engine document, which never equals Doc(), so that case ends in the same ErrorInvalidParam.
  if (!engine || dynamic_cast<::TQ::PDF::CDoc*>(engine) != Doc()) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<::TQ::PDF::CPartDocument> part = m_part->CreatePartDocument(engine);
  return MakePartDocument(ISmartPtr<::TQ::PDF::IPartDocument>(part.Get()));
}

// The base class holds the engine object as m_document, so there is no anchor here and the methods
// below ask that object for the whole document.
CPartDocument::CPartDocument(ISmartPtr<::TQ::PDF::IPartDocument> document)
    : TDocumentImpl(std::move(document)) {}
CPartDocument::~CPartDocument() = default;

Platform::CRuntimePtr<Document> CPartDocument::GetDocument() const {
  ISmartPtr<::TQ::PDF::IDocumentEx> whole = m_document->GetDocument();
  // A part document that can no longer name its whole document is unusable, so this raises
  // ErrorInvalidUse and does not return null.
  if (!whole) ThrowEngineError(ErrorInvalidUse);
  return MakeDocument(std::move(whole));
}

Platform::CRuntimePtr<DocPart> CPartDocument::GetDocPart() const {
  ISmartPtr<::TQ::PDF::IDocumentEx> whole = m_document->GetDocument();
  if (!whole) ThrowEngineError(ErrorInvalidUse);
  // `whole` must stay in scope for this call, because the maker gets only a raw pointer and builds
  // the anchor from it. A whole document that is not a CDoc gives null.
  return MakeDocPart(dynamic_cast<::TQ::PDF::CDoc*>(whole.Get()), m_document->GetDocPart());
}

// ---------------------------------------------------------------------------------------------
// Requirements

CDocReqs::CDocReqs(const CAnchor& anchor) : m_anchor(anchor) {}

::TQ::PDF::CDoc* CDocReqs::Doc() const { return DocOfAnchor(m_anchor); }
::TQ::PDF::CDocReqs* CDocReqs::Reqs() const { return PropsOf(Doc())->GetRequirements(); }

int32_t CDocReqs::GetCount() const { return CountOf(Reqs()->GetCount()); }

Platform::CRuntimePtr<DocReq> CDocReqs::GetReq(int32_t index) {
  ISmartPtr<::TQ::PDF::CDocReq> requirement = Reqs()->GetAt(IndexOf(index));
  // Checked here because there is no separate maker for a single requirement to turn null into
  // null.
  if (!requirement) return nullptr;
  return DocReq::FromImpl(std::make_unique<CDocReq>(m_anchor, std::move(requirement)));
}

// The engine's signed result is returned unchanged. An empty type is searched for as an empty
// string, not as null.
int32_t CDocReqs::IndexOfType(const Platform::HString& type) {
  return Reqs()->Find(type.IsEmpty() ? u"" : type.Data());
}

Platform::CRuntimePtr<DocReq> CDocReqs::AddReq(const Platform::HString& type) {
  ISmartPtr<::TQ::PDF::CDocReq> requirement = Reqs()->Add(type.IsEmpty() ? u"" : type.Data());
  if (!requirement) return nullptr;
  return DocReq::FromImpl(std::make_unique<CDocReq>(m_anchor, std::move(requirement)));
}

void CDocReqs::RemoveReq(int32_t index) { Reqs()->RemoveAt(IndexOf(index)); }

CDocReq::CDocReq(const CAnchor& anchor, ISmartPtr<::TQ::PDF::CDocReq> requirement)
    : m_anchor(anchor), m_requirement(std::move(requirement)) {}
CDocReq::~CDocReq() = default;

::TQ::PDF::CDoc* CDocReq::Doc() const { return DocOfAnchor(m_anchor); }

Platform::HString CDocReq::GetType() const { return PlatformStringFromStr(m_requirement->GetReqType()); }
Platform::HString CDocReq::GetVersion() const { return PlatformStringFromStr(m_requirement->GetVersion()); }
void CDocReq::PutVersion(const Platform::HString& value) { m_requirement->SetVersion(TextOrNull(value)); }

// An empty prefix is passed as an empty string, and the two extension calls below do the same.
// PutVersion differs and sends null for empty text.
Platform::HString CDocReq::GetBaseVersion(const Platform::HString& prefix) {
  return PlatformStringFromStr(
      m_requirement->GetExtensionBaseVersion(prefix.IsEmpty() ? u"" : prefix.Data()));
}

int32_t CDocReq::GetExtensionLevel(const Platform::HString& prefix) {
  return CountOf(m_requirement->GetExtensionLevel(prefix.IsEmpty() ? u"" : prefix.Data()));
}

void CDocReq::SetExtension(const Platform::HString& prefix, const Platform::HString& baseVersion,
                           int32_t level) {
  m_requirement->SetExtension(prefix.IsEmpty() ? u"" : prefix.Data(),
                              baseVersion.IsEmpty() ? u"" : baseVersion.Data(), static_cast<uint32_t>(level));
}

int32_t CDocReq::GetPenalty() const { return static_cast<int32_t>(m_requirement->GetPenalty()); }
void CDocReq::PutPenalty(int32_t value) { m_requirement->SetPenalty(static_cast<uint32_t>(value)); }

// The engine returns raw pointers from this call and from the two below, so they go through
// WrapRaw, which adopts the reference. The document is passed as the owner.
Platform::CRuntimePtr<RawProps> CDocReq::GetHandlers(bool create, bool single) {
  return WrapRaw(Doc(), m_requirement->GetHandlers(create, single));
}

Platform::CRuntimePtr<RawProps> CDocReq::GetEncrypt(bool create) {
  return WrapRaw(Doc(), m_requirement->GetEncrypt(create));
}
Platform::CRuntimePtr<RawProps> CDocReq::GetDigSig(bool create) {
  return WrapRaw(Doc(), m_requirement->GetDigSig(create));
}

// ---------------------------------------------------------------------------------------------
// Samples of the boundary sweep

namespace {

// A new document gets one page, because a bead cannot be added without a page.
ISmartPtr<::TQ::PDF::CDoc> SampleDoc() {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  doc->GetPages()->AddNewPage();
  return doc;
}

Platform::CRuntimePtr<Page> FirstPage(::TQ::PDF::CDoc* doc) { return MakePages(doc)->GetPage(0); }

}  // namespace

// The documents behind the samples have no other holder once these functions return, so the
// samples depend on their anchor to keep the document usable.
Platform::CRuntimePtr<Dest> SampleDest() { return SampleOutlineItem()->NewDest(false); }
Platform::CRuntimePtr<NamedDests> SampleNamedDests() { return MakeNamedDests(SampleDoc().Get()); }

// The null `after` is enough here, since the new outline has no sibling to follow.
Platform::CRuntimePtr<OutlineItem> SampleOutlineItem() {
  return MakeOutlines(SampleDoc().Get())->AddChild(Platform::HString(u"Sample"), nullptr);
}

Platform::CRuntimePtr<Articles> SampleArticles() { return MakeArticles(SampleDoc().Get()); }
Platform::CRuntimePtr<Article> SampleArticle() {
  return SampleArticles()->AddArticle(Platform::HString(u"Sample"));
}

Platform::CRuntimePtr<ArticlePage> SampleArticlePage() {
  // The document is held in a local because it is used twice: the article and the page of the bead
  // must come from the same document.
  ISmartPtr<::TQ::PDF::CDoc> doc = SampleDoc();
  Platform::CRuntimePtr<Article> article = MakeArticles(doc.Get())->AddArticle(Platform::HString(u"Sample"));
  return article->AddBead(FirstPage(doc.Get()).Get());
}

Platform::CRuntimePtr<ArticleProperties> SampleArticleProperties() {
  return SampleArticle()->GetProperties();
}
// Creation is requested because MakeDocParts returns null for a document without parts, and
// SampleDocPart uses the result without a test.
Platform::CRuntimePtr<DocParts> SampleDocParts() { return MakeDocParts(SampleDoc().Get(), true); }
Platform::CRuntimePtr<DocPart> SampleDocPart() { return SampleDocParts()->GetRootNode(true); }

Platform::CRuntimePtr<PartDocument> SamplePartDocument() {
  ISmartPtr<::TQ::PDF::CDoc> doc = SampleDoc();
  Platform::CRuntimePtr<DocPart> root = MakeDocParts(doc.Get(), true)->GetRootNode(true);
  // Wraps the same document that the root part came from. With a second sample document,
  // CreatePartDocument would raise ErrorInvalidParam.
  Platform::CRuntimePtr<Document> document = MakeDocument(ISmartPtr<::TQ::PDF::IDocumentEx>(doc.Get()));
  return root->CreatePartDocument(document.Get());
}

Platform::CRuntimePtr<DocReqs> SampleDocReqs() { return MakeDocReqs(SampleDoc().Get()); }
Platform::CRuntimePtr<DocReq> SampleDocReq() {
  return SampleDocReqs()->AddReq(Platform::HString(u"OCInteract"));
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF
