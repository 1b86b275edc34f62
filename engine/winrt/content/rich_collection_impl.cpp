/*
 * Wraps the object tree of a content: a collection holds objects, a group holds a further
 * collection, and a composite places another content. Public objects are unwrapped to engine
 * objects on the way in, and results are wrapped on the way out with the caller's own anchor, so
 * the whole tree stays tied to one content. Calls that take objects out of a collection also call
 * Expire after the engine has done its work, and wrappers made earlier must not be used after
 * that.
 */
#include "engine/winrt/content/rich_collection_impl.h"

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/content/rich_content_impl.h"
#include "engine/winrt/content/trunk_impl.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/images_impl.h"
#include "tq/uwp/content/i_shape_object.h"

namespace TQ::UWP::Content {

namespace E = ::TQ::Content;
using Helpers::EngineIndex;
using Platform::CRuntimePtr;

// Null in, null out. The check is made here because the CRichCollection constructor stores the
// pointer without testing it.
CRuntimePtr<RichCollection> MakeRichCollection(const CAnchor& anchor, E::IRichCollectionEx* collection) {
  if (!collection) return nullptr;
  return RichCollection::FromImpl(std::make_unique<Impl::CRichCollection>(anchor, collection));
}

namespace Impl {

CRichCollection::CRichCollection(const CAnchor& anchor, E::IRichCollectionEx* collection)
    : CContentPart(anchor), m_collection(collection) {}

// Passes on the collection's anchor, since the objects in it live in the same content.
CRuntimePtr<IRichObject> CRichCollection::Wrap(E::IRichObject* object) const {
  return AsRichObject(WrapRichObject(m_anchor, object));
}

CRuntimePtr<RichContent> CRichCollection::GetContent() {
  return MakeRichContent(m_collection->GetContentRef());
}

CRuntimePtr<RichGroup> CRichCollection::GetGroup() {
  E::IRichObject* group = m_collection->GetGroup();
  // The type is tested before the static_cast below, which checks nothing itself. A collection
  // without an owning group gives null, and so does an owner of another type.
  if (!group || group->GetType() != E::RichObjectGroup) return nullptr;
  return RichGroup::FromImpl(std::make_unique<CRichGroup>(m_anchor, static_cast<E::IRichGroupEx*>(group)));
}

int32_t CRichCollection::GetCount() { return static_cast<int32_t>(m_collection->GetCount()); }

CRuntimePtr<IRichObject> CRichCollection::GetAt(int32_t index) {
  // The comparison is unsigned and index == count is already out of range: with three objects, 2
  // is the last valid index. An empty collection refuses every index.
  if (static_cast<uint32_t>(EngineIndex(index)) >= m_collection->GetCount())
    ThrowEngineError(ErrorOutOfRange);
  return Wrap(m_collection->GetAt(EngineIndex(index)));
}

// Gives -1 both when the item has no engine object and when its object isn't in this collection.
// The engine's own marker, kRichNotFound, is unsigned and has to be translated.
int32_t CRichCollection::IndexOf(IRichObject* item) {
  E::IRichObject* object = EngineObjectOf(item);
  if (!object) return -1;
  const uint32_t found = m_collection->IndexOf(object);
  return found == E::kRichNotFound ? -1 : static_cast<int32_t>(found);
}

CRuntimePtr<IRichObject> CRichCollection::CreateObject(int32_t index, int32_t kind) {
  return Wrap(m_collection->CreateObject(EngineIndex(index), kind));
}

// Returns a wrapper for the object the engine inserted, not for the item passed in. Edits meant
// for the new copy have to go through the result.
CRuntimePtr<IRichObject> CRichCollection::InsertCopy(int32_t index, IRichObject* item) {
  E::IRichObject* object = EngineObjectOf(item);
  if (!object) ThrowEngineError(ErrorInvalidParam);
  return Wrap(m_collection->Insert(EngineIndex(index), object));
}

CRuntimePtr<RichGroup> CRichCollection::CreateShape(int32_t index, int32_t shapeType) {
  E::IRichObject* group = m_collection->InsertShape(EngineIndex(index), shapeType);
  // A shape is inserted as a group. Anything else is an error here, whereas GetGroup answers null,
  // and the test again guards the static_cast.
  if (!group || group->GetType() != E::RichObjectGroup) ThrowEngineError(ErrorInvalidParam);
  return RichGroup::FromImpl(std::make_unique<CRichGroup>(m_anchor, static_cast<E::IRichGroupEx*>(group)));
}

void CRichCollection::InsertCollection(int32_t index, RichCollection* other) {
  E::IRichCollectionEx* source = EnginePartOf(other);
  // Null is refused before the engine is called, so a failed call leaves the collection unchanged.
  if (!source) ThrowEngineError(ErrorInvalidParam);
  m_collection->InsertCollection(EngineIndex(index), source);
}

void CRichCollection::Ungroup(int32_t index) {
  m_collection->Ungroup(EngineIndex(index));
  // Has to follow the engine call: if Ungroup throws, nothing is expired and existing wrappers
  // stay usable.
  Expire();
}

// Only the order changes and no object goes away, so there is no Expire here as there is in
// Ungroup and RemoveAt.
void CRichCollection::Move(int32_t from, int32_t to) {
  m_collection->Move(EngineIndex(from), EngineIndex(to));
}

void CRichCollection::RemoveAt(int32_t index) {
  m_collection->RemoveAt(EngineIndex(index));
  // Done last for the same reason as in Ungroup, so a refused index doesn't expire anything.
  Expire();
}

bool CRichCollection::IsSameObject(IRichObject* a, IRichObject* b) {
  // Two nulls count as the same object, and a null and an object as different.
  if (!a || !b) return !a && !b;
  // An app's own object stands for no engine object, not even when given twice.
  auto* first = dynamic_cast<Platform::IRuntimeObject*>(a);
  auto* second = dynamic_cast<Platform::IRuntimeObject*>(b);
  // Compares the engine objects behind the wrappers, because one engine object can have more than
  // one wrapper.
  return first && second && IsSameEngineObject(first, second, EngineFamily::RichObject);
}

bool CRichCollection::IsSameCollection(RichCollection* a, RichCollection* b) {
  // Differs from IsSameObject: two null collections are not the same.
  if (!a || !b) return false;
  return IsSameEngineObject(a, b, EngineFamily::RichCollection);
}

// Groups

CRichGroup::CRichGroup(const CAnchor& anchor, E::IRichGroupEx* group)
    : CRichObject(anchor, group), m_group(group) {}

CRuntimePtr<RichCollection> CRichGroup::GetObjects() {
  // The children live in the same content as the group, so the group's anchor serves for them too.
  return MakeRichCollection(m_anchor, m_group->GetChildren());
}

CRuntimePtr<IShapeObject> CRichGroup::GetShape() {
  E::IShapeObject* shape = m_group->GetShape();
  // A group that isn't a shape has none, which is a normal answer and no error.
  if (!shape) return nullptr;
  return CRuntimePtr<IShapeObject>(Platform::RtCast<IShapeObject>(WrapShapeObject(m_anchor, shape).Get()));
}

// Composites

CRichComposite::CRichComposite(const CAnchor& anchor, E::IRichCompositeEx* composite)
    : CRichObject(anchor, composite), m_composite(composite) {}

// Returns the content that the composite places, not the content that the composite itself lives
// in.
CRuntimePtr<RichContent> CRichComposite::GetContent() {
  return MakeRichContent(m_composite->GetPlacedContent());
}

void CRichComposite::PutContent(RichContent* value) { m_composite->SetContent(UnwrapRichContent(value)); }

// Needs two things: a source form that is a composite image, and the PDF document it belongs to.
// The document is reached from the placed content through its provider. If any link is missing,
// for example when the content has no provider, the result is null.
CRuntimePtr<PDF::CompositeImage> CRichComposite::GetCompositeImage() {
  // Holds a reference to the form while image points into it, until the smart pointer in the last
  // line takes over.
  ISmartPtr<IRefObject> form = m_composite->GetSourceForm();
  auto* image = dynamic_cast<::TQ::PDF::ICompositeImage*>(form.Get());
  if (!image) return nullptr;
  // The form belongs to the document behind the page provider of the content it places.
  ISmartPtr<E::IRichContentEx> placed = m_composite->GetPlacedContent();
  E::IRichContentProvider* provider = placed ? placed->GetProvider() : nullptr;
  auto* doc = provider ? dynamic_cast<::TQ::PDF::CDoc*>(provider->GetBackingDocument()) : nullptr;
  if (!doc) return nullptr;
  return PDF::MakeCompositeImage(ISmartPtr<::TQ::PDF::ICompositeImage>(image), doc);
}

// The matrix starts as all zeros and not as the identity, so an engine call that left it untouched
// would return zeros.
Graphics::tq_matrix CRichComposite::GetContentMatrix() {
  ::TQ::tq_matrix matrix(0, 0, 0, 0, 0, 0);
  m_composite->GetContentMatrix(matrix);
  return Graphics::FromEngine(matrix);
}

void CRichComposite::EnterTrunk(ObjectTrunk* trunk) {
  if (!trunk) ThrowEngineError(ErrorInvalidParam);
  // The engine gets the trunk behind the caller's object and extends that one, so the result is
  // seen in the argument and nothing is returned.
  m_composite->ExtendTrunk(trunk->GetImplementation()->Engine());
}

// Samples

CRuntimePtr<RichCollection> SampleRichCollection() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  // The anchor is built from the content before the local reference ends, and it then ties the
  // wrapper to that content.
  return MakeRichCollection(CAnchor(content.Get()), content->GetRootCollection());
}

CRuntimePtr<RichGroup> SampleRichGroup() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  // The cast is valid because the kind asked for is RichObjectGroup. Index 0 works because the
  // root collection of a new content can take a first object there.
  auto* group =
      static_cast<E::IRichGroupEx*>(content->GetRootCollection()->CreateObject(0, E::RichObjectGroup));
  return RichGroup::FromImpl(std::make_unique<CRichGroup>(CAnchor(content.Get()), group));
}

CRuntimePtr<RichComposite> SampleRichComposite() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  // As with the group sample, the kind passed to CreateObject and the type in the cast must match.
  auto* composite = static_cast<E::IRichCompositeEx*>(
      content->GetRootCollection()->CreateObject(0, E::RichObjectComposite));
  return RichComposite::FromImpl(std::make_unique<CRichComposite>(CAnchor(content.Get()), composite));
}

}  // namespace Impl
}  // namespace TQ::UWP::Content
