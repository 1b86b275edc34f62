/*
 * Implements what all rich objects share and the passage between engine objects and public
 * wrappers. Going out, WrapRichObject picks the wrapper class from the engine type; coming in,
 * UnwrapRichObject checks family and anchor before it gives the engine pointer back. A wrapper
 * keeps its object as a raw pointer, so its anchor is what holds the content alive. Collections,
 * clips and masks reached from an object are wrapped with that object's own anchor and go stale
 * along with it.
 */
#include "engine/winrt/content/rich_object_impl.h"

#include <string_view>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/model/rich_trunk.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/paths/path.h"
#include "engine/content/text/rich_text.h"
#include "engine/foundation/errors.h"
#include "engine/winrt/content/path_impl.h"
#include "engine/winrt/content/raster_impl.h"
#include "engine/winrt/content/rich_collection_impl.h"
#include "engine/winrt/content/text_impl.h"
#include "engine/winrt/content/trunk_impl.h"
#include "engine/winrt/graphics/geometry_values.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/structure_impl.h"

namespace TQ::UWP::Content {

namespace E = ::TQ::Content;
using Impl::ObjectPtr;
using Platform::CRuntimePtr;

namespace {

// Builds the wrapper W for an object whose type is already known. The engine class is deduced from
// what the implementation's Typed() returns; the call inside decltype is never executed.
template <class W>
ObjectPtr Wrap(const CAnchor& anchor, E::IRichObject* object) {
  using Engine = std::remove_pointer_t<decltype(std::declval<typename W::Implementation&>().Typed())>;
  // Nothing is verified at run time, so the object must really be of this class. The switch in
  // WrapRichObject ensures that by testing GetType() first.
  auto* typed = static_cast<Engine*>(object);
  return ObjectPtr(W::FromImpl(std::make_unique<typename W::Implementation>(anchor, typed)).Get());
}

}  // namespace

namespace Impl {

// The downcast holds because part wrappers are anchored on an IRichContentEx. An anchor on any
// other kind of object must not be given to a CContentPart.
E::IRichContentEx* CContentPart::OwnerContent() const {
  return static_cast<E::IRichContentEx*>(m_anchor.GetOwner());
}

void CContentPart::Expire() {
  IRefObject* owner = m_anchor.GetOwner();
  // The order matters: bump first, then take a new anchor. With wrappers A and B on one content, A
  // calling Expire leaves A current and B failing its next check; the other way round, A would go
  // stale too.
  CAnchor::Bump(owner);
  m_anchor = CAnchor(owner);
}

CAnchor AnchorOfContent(E::IRichContentEx* content) {
  // An object that belongs to no content ends here as well, through AnchorOfObject, and raises
  // ErrorInvalidUse.
  if (!content) ThrowEngineError(ErrorInvalidUse);
  return CAnchor(content);
}

CAnchor AnchorOfObject(E::IRichObject* object) {
  E::IRichObjectEx* extended = E::ToRichObjectEx(object);
  return AnchorOfContent(extended ? extended->GetContent() : nullptr);
}

CRuntimePtr<IRichObject> AsRichObject(const ObjectPtr& object) {
  return CRuntimePtr<IRichObject>(Platform::RtCast<IRichObject>(object.Get()));
}

E::IRichObject* EngineObjectOf(IRichObject* object) {
  if (!object) return nullptr;
  auto* runtime = dynamic_cast<Platform::IRuntimeObject*>(object);
  // An object implementing IRichObject but not the runtime interface is an error, not null,
  // because callers such as PutMask take null as a request to remove.
  if (!runtime) ThrowEngineError(ErrorInvalidParam);
  return UnwrapRichObject(runtime);
}

// Refusing null here lets the members below use m_object without testing it.
CRichObject::CRichObject(const CAnchor& anchor, E::IRichObject* object)
    : CContentPart(anchor), m_object(object) {
  if (!object) ThrowEngineError(ErrorInvalidParam);
}

int32_t CRichObject::GetType() { return m_object->GetType(); }

CRuntimePtr<RichCollection> CRichObject::GetCollection() {
  // The wrapper's own anchor is passed on. A newly taken one would make a collection reached
  // through a stale wrapper look current.
  return MakeRichCollection(m_anchor, m_object->GetCollection());
}

CRuntimePtr<Path> CRichObject::GetClip() { return MakePath(m_anchor, m_object->GetClip()); }

void CRichObject::PutClip(Path* value) {
  // EnginePartOf also checks the path's anchor, so a stale path raises before its content is
  // compared.
  E::IPath* path = EnginePartOf(value);
  // A clip lives in its content's arena: one of another content would be left behind when that
  // content goes, so it is refused as the mask of another content is.
  if (path) {
    E::IRichObjectEx* extended = E::ToRichObjectEx(m_object);
    // Contents are compared by address. An object without the extended interface has no content to
    // compare, so it refuses any path, though removing the clip still works.
    if (!extended || path->GetContentPtr() != extended->GetContent()) ThrowEngineError(ErrorInvalidParam);
  }
  m_object->SetClip(path);
}

double CRichObject::GetOpacity() { return m_object->GetOpacity(); }

void CRichObject::PutOpacity(double value) { m_object->SetOpacity(value); }

CRuntimePtr<IRichObject> CRichObject::GetMask() {
  return AsRichObject(WrapRichObject(m_anchor, m_object->GetMask()));
}

void CRichObject::PutMask(IRichObject* value) { m_object->SetMask(EngineObjectOf(value)); }

Platform::HString CRichObject::GetBlendMode() {
  ISmartPtr<IStr> mode = m_object->GetBlendMode();
  // An engine answer of null reads as an empty string.
  return mode ? Helpers::PlatformStringFromStr(std::move(mode)) : Platform::HString();
}

void CRichObject::PutBlendMode(const Platform::HString& value) {
  m_object->SetBlendMode(Helpers::TextOrNull(value));
}

int32_t CRichObject::GetFlags() { return static_cast<int32_t>(m_object->GetFlags()); }

// The mask drops the upper half without an error: 0x12345 is stored as 0x2345, and -1 as 0xFFFF.
void CRichObject::PutFlags(int32_t value) { m_object->SetFlags(static_cast<uint16_t>(value & 0xFFFF)); }

// The result is a copy, so changing it leaves the object alone until it is written back with
// PutMatrix.
Graphics::tq_matrix CRichObject::GetMatrix() {
  ::TQ::tq_matrix matrix;
  m_object->GetMatrix(matrix);
  return Graphics::FromEngine(matrix);
}

void CRichObject::PutMatrix(const Graphics::tq_matrix& value) {
  m_object->SetMatrix(Graphics::ToEngine(value));
}

Graphics::tq_matrix CRichObject::GetTotalMatrix() {
  ::TQ::tq_matrix matrix;
  m_object->GetTotalMatrix(matrix);
  return Graphics::FromEngine(matrix);
}

Graphics::tq_rect CRichObject::GetBounds(const Graphics::tq_matrix& matrix) {
  ::TQ::tq_rect bounds{};
  m_object->GetBounds(Graphics::ToEngine(matrix), bounds);
  return Graphics::FromEngine(bounds);
}

void CRichObject::Transform(const Graphics::tq_matrix& matrix) {
  m_object->Transform(Graphics::ToEngine(matrix));
}

CRuntimePtr<ObjectTrunk> CRichObject::CreateTrunk() {
  ISmartPtr<IRefObject> trunk = m_object->CreateTrunk();
  // `trunk` must stay in scope until the typed pointer has taken its own reference; the cast
  // itself adds none.
  auto* typed = dynamic_cast<E::IObjectTrunkEx*>(trunk.Get());
  return MakeObjectTrunk(ISmartPtr<E::IObjectTrunkEx>(typed));
}

CRuntimePtr<PDF::MarkInfo> CRichObject::GetMarkInfo() {
  return PDF::MakeMarkInfo(m_object->GetMarkInfo(), OwnerContent(), nullptr);
}

// Returns null for an empty name, an object without mark information, one without a tag, and a tag
// that differs. The match is exact: with the tag "tqshape", "tqshape" finds the block while
// "TQShape" and "tqgroup" do not.
CRuntimePtr<PDF::MarkInfo> CRichObject::GetData(const Platform::HString& name) {
  if (name.IsEmpty()) return nullptr;
  E::IMarkInfoEx* info = m_object->GetMarkInfo();
  const char16_t* tag = info ? info->GetTagRaw() : nullptr;
  // The null test must stay in front, since building a string view from a null pointer is
  // undefined. The views compare the characters, not the addresses.
  if (!tag || std::u16string_view(tag) != name.View()) return nullptr;
  return PDF::MakeMarkInfo(info, OwnerContent(), nullptr);
}

ISmartPtr<E::IRichContentEx> SampleContent() {
  // The samples' pages live as long as the process.
  static E::CRCHolder holder;
  // The holder is created once, on the first call, and every call adds another page to it, so
  // samples do not share objects.
  return holder.AddPage(612, 792, 0);
}

CRuntimePtr<RichObject> SampleRichObject() {
  ISmartPtr<E::IRichContentEx> content = SampleContent();
  E::IRichObject* object = content->GetRootCollection()->CreateObject(0, E::RichObjectBase);
  // The local reference to the content ends with this function; the anchor is what keeps the page
  // for the wrapper.
  return RichObject::FromImpl(std::make_unique<CRichObject>(CAnchor(content.Get()), object));
}

}  // namespace Impl

// Makes a new wrapper on every call, so one engine object can have several. A type without a case
// gives null, just as a null object does, so a new object type needs its case here. The base type
// skips the Wrap template because CRichObject has no Typed().
ObjectPtr Impl::WrapRichObject(const CAnchor& anchor, E::IRichObject* object) {
  if (!object) return nullptr;
  switch (object->GetType()) {
    case E::RichObjectBase:
      return ObjectPtr(RichObject::FromImpl(std::make_unique<Impl::CRichObject>(anchor, object)).Get());
    case E::RichObjectGroup:
      return Wrap<RichGroup>(anchor, object);
    case E::RichObjectVector:
      return Wrap<RichVector>(anchor, object);
    case E::RichObjectRaster:
      return Wrap<RichRaster>(anchor, object);
    case E::RichObjectText:
      return Wrap<RichText>(anchor, object);
    case E::RichObjectComposite:
      return Wrap<RichComposite>(anchor, object);
    default:
      return nullptr;
  }
}

E::IRichObject* Impl::UnwrapRichObject(Platform::IRuntimeObject* object) {
  // One family covers the plain and the typed objects, so the result is the general interface;
  // callers that need a group or a composite must check the type themselves.
  return Impl::UnwrapAnchored<Impl::CRichObject>(object, EngineFamily::RichObject);
}

}  // namespace TQ::UWP::Content
