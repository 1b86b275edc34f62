/*
 * Carries object searches and clipboard access from WinRT calls to the engine. A finder is set up
 * with one of its Find methods, then FindNext hands out trunks until it returns null, and a trunk
 * leads on to its object, composites and content. Trunks and finders hold counted engine objects
 * without an anchor, so the objects they lead to are anchored on the content found from the object
 * itself. The clipboard is tied to its content's anchor and expires older wrappers after a
 * removal.
 */
#include "engine/winrt/content/trunk_impl.h"

#include "engine/content/model/object_finder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/foundation/errors.h"
#include "engine/winrt/content/rich_collection_impl.h"
#include "engine/winrt/content/rich_content_impl.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/helper/platform_helpers.h"

namespace TQ::UWP::Content {

namespace E = ::TQ::Content;
using Helpers::EngineIndex;
using Platform::CRuntimePtr;

// Null in gives null out, which is how FindNext passes on the end of a search.
CRuntimePtr<ObjectTrunk> MakeObjectTrunk(ISmartPtr<E::IObjectTrunkEx> trunk) {
  if (!trunk) return nullptr;
  return ObjectTrunk::FromImpl(std::make_unique<Impl::CObjectTrunk>(std::move(trunk)));
}

CRuntimePtr<ObjectFinder> MakeObjectFinder(ISmartPtr<E::IObjectFinder> finder) {
  if (!finder) return nullptr;
  return ObjectFinder::FromImpl(std::make_unique<Impl::CObjectFinder>(std::move(finder)));
}

CRuntimePtr<RichClipboard> MakeRichClipboard(const CAnchor& anchor, E::IRichClipboard* clipboard) {
  if (!clipboard) return nullptr;
  return RichClipboard::FromImpl(std::make_unique<Impl::CRichClipboard>(anchor, clipboard));
}

namespace {

// A wrapper of an object anchored on the content that keeps it (a clipboard's or a trunk's
// object need not belong to the content the caller came from).
CRuntimePtr<IRichObject> WrapOwned(E::IRichObject* object) {
  if (!object) return nullptr;
  return Impl::AsRichObject(Impl::WrapRichObject(Impl::AnchorOfObject(object), object));
}

}  // namespace

namespace Impl {

// Trunks

CObjectTrunk::CObjectTrunk(ISmartPtr<E::IObjectTrunkEx> trunk) : m_trunk(std::move(trunk)) {
  if (!m_trunk) ThrowEngineError(ErrorInvalidParam);
}

CObjectTrunk::~CObjectTrunk() = default;

void CObjectTrunk::CheckValid() const {
  if (!m_trunk->IsValid()) ThrowEngineError(ErrorInvalidUse);
}

// The null test comes first, so a null argument raises ErrorInvalidParam even when this trunk is
// no longer valid; after that an invalid trunk raises ErrorInvalidUse.
E::IObjectTrunkEx* CObjectTrunk::Other(ObjectTrunk* other) const {
  if (!other) ThrowEngineError(ErrorInvalidParam);
  CheckValid();
  return other->GetImplementation()->Engine();
}

CRuntimePtr<RichContent> CObjectTrunk::GetContent() {
  CheckValid();
  // Reaches the content through the object, as the trunk has no anchor to ask. A trunk without an
  // object, or an object without a content, ends in the same ErrorInvalidUse as an invalid trunk.
  E::IRichObjectEx* object = E::ToRichObjectEx(m_trunk->GetObject());
  E::IRichContentEx* content = object ? object->GetContent() : nullptr;
  if (!content) ThrowEngineError(ErrorInvalidUse);
  return MakeRichContent(ISmartPtr<E::IRichContentEx>(content));
}

CRuntimePtr<IRichObject> CObjectTrunk::GetObject() {
  // An invalid trunk reads as no object here, while GetContent and GetComposite raise for it.
  if (!m_trunk->IsValid()) return nullptr;
  return WrapOwned(m_trunk->GetObject());
}

Graphics::tq_matrix CObjectTrunk::GetTotalMatrix() {
  ::TQ::tq_matrix matrix;
  m_trunk->GetTotalMatrix(matrix);
  return Graphics::FromEngine(matrix);
}

void CObjectTrunk::Transform(const Graphics::tq_matrix& matrix) {
  m_trunk->Transform(Graphics::ToEngine(matrix));
}

// The two sides count from opposite ends, so the index is mirrored. With three composites, 0
// becomes -1 and 2 becomes -3, running from the innermost to the outermost; -1 becomes 0 and -3
// becomes 2, running back inwards.
CRuntimePtr<RichComposite> CObjectTrunk::GetComposite(int32_t index) {
  CheckValid();
  // The engine counts 0, 1 … from the outermost and -1, -2 … from the innermost.
  const int32_t engineIndex = index >= 0 ? -1 - index : -index - 1;
  E::IRichCompositeEx* composite = m_trunk->GetComposite(engineIndex);
  if (!composite) return nullptr;
  return RichComposite::FromImpl(std::make_unique<CRichComposite>(AnchorOfObject(composite), composite));
}

void CObjectTrunk::Extend(ObjectTrunk* other) {
  if (!other) ThrowEngineError(ErrorInvalidParam);
  m_trunk->AppendTo(other->GetImplementation()->Engine());
}

bool CObjectTrunk::GetIsValid() { return m_trunk->IsValid(); }

bool CObjectTrunk::IsSameObject(ObjectTrunk* other) { return m_trunk->IsSameObject(Other(other)); }

bool CObjectTrunk::Contains(ObjectTrunk* other) { return m_trunk->Contains(Other(other)); }

// Finders

CObjectFinder::CObjectFinder(ISmartPtr<E::IObjectFinder> finder) : m_finder(std::move(finder)) {
  if (!m_finder) ThrowEngineError(ErrorInvalidParam);
}

CObjectFinder::~CObjectFinder() = default;

void CObjectFinder::FindAtPoint(const Graphics::tq_point& point, int32_t flags) {
  // Cleared before the engine call and set only after it: if the setup raises, FindNext returns
  // null instead of going on with the earlier search. FindInRect and FindObject keep the same
  // order.
  m_running = false;
  m_finder->SetPoint(Graphics::ToEngine(point), static_cast<uint32_t>(flags));
  m_running = true;
}

void CObjectFinder::FindInRect(const Graphics::tq_rect& rect, int32_t flags) {
  m_running = false;
  m_finder->SetRect(Graphics::ToEngine(rect), static_cast<uint32_t>(flags));
  m_running = true;
}

void CObjectFinder::FindObject(IRichObject* item, int32_t flags) {
  m_running = false;
  m_finder->SetTarget(EngineObjectOf(item), static_cast<uint32_t>(flags));
  m_running = true;
}

void CObjectFinder::FindText(const Platform::HString&, int32_t) { ThrowEngineError(ErrorNotImplemented); }

void CObjectFinder::FindByMarkId(int32_t id, int32_t flags) {
  m_running = false;
  // The flag is already cleared, so a refused id of -1 also ends the search that was running.
  if (id == -1) ThrowEngineError(ErrorInvalidParam);
  m_finder->SetMarkedContentId(id, static_cast<uint32_t>(flags));
  m_running = true;
}

CRuntimePtr<ObjectTrunk> CObjectFinder::FindNext() {
  if (!m_running) return nullptr;
  ISmartPtr<E::IObjectTrunkEx> trunk = m_finder->FindNext();
  // Remembers the end, so later calls return null without asking the engine until a new search is
  // set up. The test has to come before the move below, which gives the pointer away.
  if (!trunk) m_running = false;
  return MakeObjectTrunk(std::move(trunk));
}

// Clipboard

CRichClipboard::CRichClipboard(const CAnchor& anchor, E::IRichClipboard* clipboard)
    : CContentPart(anchor), m_clipboard(clipboard) {}

int32_t CRichClipboard::GetCount() { return static_cast<int32_t>(m_clipboard->GetCount()); }

CRuntimePtr<IRichObject> CRichClipboard::GetAt(int32_t index) {
  if (EngineIndex(index) >= m_clipboard->GetCount()) ThrowEngineError(ErrorOutOfRange);
  return WrapOwned(m_clipboard->GetAt(EngineIndex(index)));
}

// The result wraps what the engine's Insert returns, not `item`. The index is not compared with
// the count here, unlike in GetAt; the position is left to the engine.
CRuntimePtr<IRichObject> CRichClipboard::InsertCopy(int32_t index, IRichObject* item) {
  E::IRichObject* object = EngineObjectOf(item);
  if (!object) ThrowEngineError(ErrorInvalidParam);
  return WrapOwned(m_clipboard->Insert(EngineIndex(index), object));
}

void CRichClipboard::RemoveAt(int32_t index) {
  if (EngineIndex(index) >= m_clipboard->GetCount()) ThrowEngineError(ErrorOutOfRange);
  m_clipboard->RemoveAt(EngineIndex(index));
  // Comes after the engine call, so a removal that raises does not expire the existing wrappers.
  Expire();
}

// Expires earlier wrappers even when the clipboard was already empty.
void CRichClipboard::Clear() {
  m_clipboard->Clear();
  Expire();
}

// Samples

CRuntimePtr<ObjectTrunk> SampleObjectTrunk() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  E::IRichObject* object = content->GetRootCollection()->CreateObject(0, E::RichObjectGroup);
  ISmartPtr<IRefObject> trunk = object->CreateTrunk();
  // `trunk` holds its reference while the cast pointer gets one of its own. An object without the
  // wanted interface casts to null and gives a null wrapper.
  return MakeObjectTrunk(ISmartPtr<E::IObjectTrunkEx>(dynamic_cast<E::IObjectTrunkEx*>(trunk.Get())));
}

CRuntimePtr<ObjectFinder> SampleObjectFinder() {
  ISmartPtr<IRefObject> finder = SampleContent()->CreateObjectFinder();
  return MakeObjectFinder(ISmartPtr<E::IObjectFinder>(dynamic_cast<E::IObjectFinder*>(finder.Get())));
}

CRuntimePtr<RichClipboard> SampleRichClipboard() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  return MakeRichClipboard(CAnchor(content.Get()), content->GetClipboard());
}

}  // namespace Impl
}  // namespace TQ::UWP::Content
