/*
 * Exposes a document's outline tree and a package's core properties as runtime objects that keep
 * no copies, so reads and writes go straight to the engine. CDocStructure hands out the root of
 * the outline, and from there COutlineItem moves about the tree, wrapping each engine item it
 * reaches in a new object that shares the document. Items given as arguments are unwrapped by
 * EngineItemOf, and InsertChild and MoveTo use IsChildOf to test a sibling before they work out a
 * position. The accessors of CCoreProperties are generated by macros and reach the engine through
 * Props.
 */
#include "engine/winrt/xps/structure_impl.h"

#include <utility>

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/xps/package_impl.h"
#include "engine/winrt/xps/xps_values.h"
#include "engine/xps/core_props.h"
#include "engine/xps/doc_structure.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "tq/uwp/xps/document.h"
#include "tq/uwp/xps/package.h"

namespace TQ::UWP::XPS {

Platform::CRuntimePtr<DocStructure> MakeDocStructure(ISmartPtr<::TQ::XPS::CDocument> document) {
  if (!document) return nullptr;
  // Called while the parameter still holds the document, since the move below empties it. The
  // result is not looked at here; Structure makes the same call later and raises on null.
  document->WriteDocStructure(true);
  return DocStructure::FromImpl(std::make_unique<Impl::CDocStructure>(std::move(document)));
}

Platform::CRuntimePtr<CoreProperties> MakeCoreProperties(ISmartPtr<::TQ::XPS::CPackage> package) {
  if (!package) return nullptr;
  return CoreProperties::FromImpl(std::make_unique<Impl::CCoreProperties>(std::move(package)));
}

namespace Impl {

namespace {

::TQ::XPS::COutlineItem* EngineItemOf(OutlineItem* item) {
  return item ? item->GetImplementation()->GetEngineItem() : nullptr;
}

// Walks the direct children and compares engine addresses, so a grandchild does not count. The
// parent must not be null. The cost grows with the number of siblings.
bool IsChildOf(::TQ::XPS::COutlineItem* parent, ::TQ::XPS::COutlineItem* item) {
  for (::TQ::XPS::COutlineItem* child = parent->GetFirstChild(); child; child = parent->GetNextChild(child))
    if (child == item) return true;
  return false;
}

}  // namespace

// ---- DocStructure ----

CDocStructure::CDocStructure(ISmartPtr<::TQ::XPS::CDocument> document) : m_document(std::move(document)) {
  m_package = ISmartPtr<::TQ::XPS::CPackage>(m_document->GetPackage());
}
CDocStructure::~CDocStructure() = default;

::TQ::XPS::CDocStructure* CDocStructure::Structure() const {
  ::TQ::XPS::CDocStructure* structure = m_document->WriteDocStructure(true);
  if (!structure) ThrowEngineError(ErrorInvalidUse);
  return structure;
}

// GetOutline(nullptr) only looks, while a non-null language makes the outline, so an empty
// language has to go on as a non-null pointer. For example, "en" makes an outline where there is
// none; a second call with "en" raises although the language is the same, and a call with an empty
// language gives the existing root.
Platform::CRuntimePtr<OutlineItem> CDocStructure::CreateOutline(const Platform::HString& language) {
  ::TQ::XPS::CDocStructure* structure = Structure();
  ::TQ::XPS::COutlineItem* root = structure->GetOutline(nullptr);
  if (!root)
    root = structure->GetOutline(language.IsEmpty() ? u"" : language.Data());
  else if (!language.IsEmpty())
    ThrowEngineError(ErrorInvalidParam);
  return OutlineItem::FromImpl(
      std::make_unique<COutlineItem>(ISmartPtr<::TQ::XPS::COutlineItem>(root), m_document));
}

// Goes through Structure, so this getter too calls WriteDocStructure(true) and raises when that
// gives null.
Platform::HString CDocStructure::GetLanguage() const {
  return Helpers::PlatformStringFromStr(Structure()->GetLanguage());
}

Platform::CRuntimePtr<OutlineItem> CDocStructure::GetOutline() const {
  ::TQ::XPS::COutlineItem* root = Structure()->GetOutline(nullptr);
  if (!root) return nullptr;
  return OutlineItem::FromImpl(
      std::make_unique<COutlineItem>(ISmartPtr<::TQ::XPS::COutlineItem>(root), m_document));
}

// ---- OutlineItem ----

COutlineItem::COutlineItem(ISmartPtr<::TQ::XPS::COutlineItem> item, ISmartPtr<::TQ::XPS::CDocument> document)
    : m_item(std::move(item)), m_document(std::move(document)) {
  m_package = ISmartPtr<::TQ::XPS::CPackage>(m_document ? m_document->GetPackage() : nullptr);
}
COutlineItem::~COutlineItem() = default;

Platform::CRuntimePtr<OutlineItem> COutlineItem::Wrap(::TQ::XPS::COutlineItem* item) const {
  if (!item) return nullptr;
  return OutlineItem::FromImpl(
      std::make_unique<COutlineItem>(ISmartPtr<::TQ::XPS::COutlineItem>(item), m_document));
}

Platform::HString COutlineItem::GetDescription() const {
  return Helpers::PlatformStringFromStr(m_item->GetDescription());
}
void COutlineItem::PutDescription(const Platform::HString& value) {
  m_item->SetDescription(RequiredText(value));
}
int32_t COutlineItem::GetTargetPage() const { return m_item->GetTargetPageIndex(); }
Platform::HString COutlineItem::GetTargetName() const {
  return Helpers::PlatformStringFromStr(m_item->GetTargetName());
}

// The engine item refers to a page, so the document is found through it; a target without a page
// gives null.
Platform::CRuntimePtr<Document> COutlineItem::GetTargetDocument() const {
  ISmartPtr<::TQ::XPS::CPage> page = m_item->GetTargetPage();
  if (!page) return nullptr;
  return WrapDocument(ISmartPtr<::TQ::XPS::CDocument>(page->GetDocument()));
}

Platform::HString COutlineItem::GetUri() const {
  return Helpers::PlatformStringFromStr(m_item->GetTargetUri());
}
void COutlineItem::SetTargetText(const Platform::HString& target) {
  m_item->SetTargetText(RequiredText(target));
}
bool COutlineItem::GetIsInternal() const { return m_item->IsLocalTarget(); }

// The arguments are tested before the item is changed, so a call that raises here leaves the old
// target in place. The engine takes a page and not a document, so page 0 represents the document,
// which is why one without pages is refused.
void COutlineItem::SetTarget(const Platform::HString& name, Document* document) {
  if (!document) ThrowEngineError(ErrorInvalidParam);
  const char16_t* text = RequiredText(name);
  ::TQ::XPS::CDocument* engine = EngineDocumentOf(document);
  if (engine->GetPageCount() == 0) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<::TQ::XPS::CPage> page = engine->GetPage(0);
  m_item->SetTarget(text, page.Get());
}

Platform::CRuntimePtr<OutlineItem> COutlineItem::GetParent() const { return Wrap(m_item->GetParent()); }
Platform::CRuntimePtr<OutlineItem> COutlineItem::GetFirstChild() const {
  return Wrap(m_item->GetFirstChild());
}

Platform::CRuntimePtr<OutlineItem> COutlineItem::GetNextChild(OutlineItem* child) {
  return Wrap(m_item->GetNextChild(EngineItemOf(child)));
}

Platform::CRuntimePtr<OutlineItem> COutlineItem::InsertChild(const Platform::HString& description,
                                                             OutlineItem* after) {
  // The engine inserts before a child: before the first for none, before the one that follows
  // `after` (at the end for the last) otherwise.
  ::TQ::XPS::COutlineItem* previous = EngineItemOf(after);
  // Keeps GetNextChild from being asked about another parent's item. With children A and B,
  // `after` A gives B, `after` B gives null and so the end, and a null `after` gives A. With no
  // children, null makes the new item the only one.
  if (previous && !IsChildOf(m_item.Get(), previous)) ThrowEngineError(ErrorInvalidParam);
  ::TQ::XPS::COutlineItem* before = previous ? m_item->GetNextChild(previous) : m_item->GetFirstChild();
  return Wrap(m_item->InsertChild(Helpers::TextOrNull(description), before));
}

void COutlineItem::RemoveChild(OutlineItem* child) {
  if (!child) ThrowEngineError(ErrorInvalidParam);
  m_item->RemoveChild(EngineItemOf(child));
}

void COutlineItem::MoveTo(OutlineItem* parent, OutlineItem* after) {
  if (!parent) ThrowEngineError(ErrorInvalidParam);
  if (m_item->IsRoot()) ThrowEngineError(ErrorInvalidUse);
  ::TQ::XPS::COutlineItem* target = EngineItemOf(parent);
  ::TQ::XPS::COutlineItem* previous = EngineItemOf(after);
  ::TQ::XPS::COutlineItem* before = nullptr;
  if (previous) {
    if (previous == m_item.Get()) return;  // after itself: where it is
    // Tested against the new parent, not the current one, as the item is to land among the
    // target's children.
    if (!IsChildOf(target, previous)) ThrowEngineError(ErrorInvalidParam);
    before = target->GetNextChild(previous);
  } else {
    before = target->GetFirstChild();
  }
  // Without this the engine would be told to put the item before itself. With children A, B and C,
  // moving B after A finds B as the one that follows, so nothing is done; moving A after C finds
  // null, and A goes to the end.
  if (before == m_item.Get()) return;  // already there
  m_item->MoveTo(target, before);
}

// Compares engine items, because Wrap makes a new wrapper for each lookup and wrapper addresses
// would differ for the same item.
bool COutlineItem::IsEqual(OutlineItem* other) { return other && EngineItemOf(other) == m_item.Get(); }

// ---- CoreProperties ----

CCoreProperties::CCoreProperties(ISmartPtr<::TQ::XPS::CPackage> package) : m_package(std::move(package)) {}
CCoreProperties::~CCoreProperties() = default;

::TQ::XPS::ICoreProperties* CCoreProperties::Props() const {
  ::TQ::XPS::ICoreProperties* props = m_package->GetCoreProps();
  if (!props) ThrowEngineError(ErrorInvalidUse);
  return props;
}

// The header uses this macro name for the declarations and then undefines it, so here it can
// produce the bodies. Title, for one, becomes GetTitle and PutTitle over the engine's GetTitle and
// SetTitle.
#define TQ_XPS_CORE_TEXT(Name)                                      \
  Platform::HString CCoreProperties::Get##Name() const {            \
    const char16_t* text = Props()->Get##Name();                    \
    return text ? Platform::HString(text) : Platform::HString();    \
  }                                                                 \
  void CCoreProperties::Put##Name(const Platform::HString& value) { \
    Props()->Set##Name(value.IsEmpty() ? u"" : value.Data());       \
  }
// Declarations and bodies come from one list, so a name added to TQ_XPS_CORE_TEXTS brings both,
// and needs matching Get and Set members on ICoreProperties. The 13 names give 26 methods.
TQ_XPS_CORE_TEXTS(TQ_XPS_CORE_TEXT)
#undef TQ_XPS_CORE_TEXT

#define TQ_XPS_CORE_DATE(Name)                                       \
  Platform::DateTime CCoreProperties::Get##Name() const {            \
    DateRecord date{};                                               \
    if (!Props()->Get##Name(date)) return Platform::DateTime{};      \
    return DateOfRecord(date);                                       \
  }                                                                  \
  void CCoreProperties::Put##Name(const Platform::DateTime& value) { \
    Props()->Set##Name(RecordOfDate(value));                         \
  }
TQ_XPS_CORE_DATE(Created)
TQ_XPS_CORE_DATE(Modified)
TQ_XPS_CORE_DATE(LastPrinted)
#undef TQ_XPS_CORE_DATE

// ---- sweep samples ----

Platform::CRuntimePtr<DocStructure> SampleDocStructure() { return SampleDocument()->GetDocStructure(); }

// Relies on the sample document having no outline yet; with one, CreateOutline would refuse the
// language.
Platform::CRuntimePtr<OutlineItem> SampleOutlineItem() {
  return SampleDocStructure()->CreateOutline(Platform::HString(u"en"));
}

Platform::CRuntimePtr<CoreProperties> SampleCoreProperties() {
  // The part is created before the wrapper is used, because Props raises for a package without
  // one.
  Platform::CRuntimePtr<Package> package = SamplePackage();
  package->CreateCoreProperties();
  return package->GetCoreProperties();
}

}  // namespace Impl
}  // namespace TQ::UWP::XPS
