/*
 * Turns calls on the app's annotation objects into calls on the engine annotation that each object
 * holds. A method reaches its engine interface through As, checks or converts what the app passed,
 * calls the engine, and wraps an object that comes back together with GetDoc(). The code keeps no
 * state of its own, so a read goes to the engine annotation, or for some replies to its
 * dictionary. The argument checks made here come before the engine call that changes something, so
 * a refused value leaves the annotation as it was.
 */
#include "engine/winrt/pdf/annot_kinds_impl.h"

#include <cmath>
#include <memory>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/classes/link.h"
#include "engine/pdf/annotations/classes/plain_kinds.h"
#include "engine/pdf/annotations/classes/stamp.h"
#include "engine/pdf/annotations/classes/sticky_note.h"
#include "engine/pdf/annotations/classes/text_markup.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/winrt/graphics/region_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/files_impl.h"
#include "engine/winrt/pdf/navigation_impl.h"
#include "tq/uwp/graphics/region.h"
#include "tq/uwp/pdf/dest.h"
#include "tq/uwp/pdf/file_ref.h"
#include "tq/uwp/pdf/i_markup_annot.h"
#include "tq/uwp/tq_color.h"

namespace TQ::UWP::PDF::Impl {

namespace Engine = ::TQ::PDF;

namespace {

// A missing region stays null for the app instead of becoming a wrapper around nothing. The
// pointer is taken by value so that its reference can be moved into the wrapper.
Platform::CRuntimePtr<Graphics::Region> RegionOf(ISmartPtr<::TQ::Graphics::IRegion> region) {
  return region ? Graphics::WrapRegion(std::move(region)) : nullptr;
}

// The engine region of a region the app passes; null for null.
::TQ::Graphics::IRegion* EngineRegion(Graphics::Region* region) { return Graphics::EngineRegionOf(region); }

// A region with at least one quadrilateral; else ErrorInvalidParam.
::TQ::Graphics::IRegion* RequiredRegion(Graphics::Region* region) {
  ::TQ::Graphics::IRegion* engine = EngineRegion(region);
  // The null test has to stand first, because the count is read through the pointer.
  if (!engine || engine->GetCount() == 0) ThrowEngineError(ErrorInvalidParam);
  // The result is a raw pointer that lives only as long as the app's region does. Both callers
  // hand it to the engine in the same expression and do not keep it.
  return engine;
}

}  // namespace

// Text markups and carets

Platform::CRuntimePtr<Graphics::Region> CTextMarkupObject::GetQuadPoints() {
  return RegionOf(As<Engine::ITextMarkup>()->GetQuadPoints());
}

// CCaretObject inherits this method, so the engine object may turn out to be a caret and has to be
// tested for that.
void CTextMarkupObject::PutQuadPoints(Graphics::Region* value) {
  Engine::ITextMarkup* markup = As<Engine::ITextMarkup>();
  // A caret has no areas of its own, whatever the argument.
  if (dynamic_cast<Engine::ICaret*>(markup)) ThrowEngineError(ErrorInvalidUse);
  // The region is looked at only after the caret test: a null region raises ErrorInvalidUse on a
  // caret and ErrorInvalidParam on the other markups.
  markup->SetQuadPoints(RequiredRegion(value));
}

Platform::ReceiveArray<double> CCaretObject::GetRectDifferences() {
  Platform::ReceiveArray<double> values(4);
  // GetRD fills the four slots in place, so their order must match the one SetRD is given in
  // PutRectDifferences.
  As<Engine::ICaret>()->GetRD(values[0], values[1], values[2], values[3]);
  return values;
}

void CCaretObject::PutRectDifferences(Platform::PassArray<double> value) {
  // The size is checked first because the elements 0 to 3 are read by index below.
  if (value.size() != 4) ThrowEngineError(ErrorInvalidParam);
  // The negated comparison also catches NaN, for which every comparison is false. For example -0.5
  // and NaN fail the first test, while positive infinity passes it and fails the second. The loop
  // ends before SetRD runs, so a bad fourth value does not leave the first three written.
  for (double v : value)
    if (!(v >= 0) || !std::isfinite(v)) ThrowEngineError(ErrorInvalidParam);
  As<Engine::ICaret>()->SetRD(value[0], value[1], value[2], value[3]);
}

int32_t CCaretObject::GetSymbol() { return As<Engine::ICaret>()->GetSymbol(); }

// This gives a caret its place from a region, which PutQuadPoints refuses to do for carets. The
// symbol number goes to the engine unchecked.
void CCaretObject::Place(Graphics::Region* region, int32_t symbol, bool atStart) {
  As<Engine::ICaret>()->SetCaret(RequiredRegion(region), symbol, atStart);
}

// Sticky notes, stamps, attachments

int32_t CStickyNoteObject::GetIcon() { return As<Engine::IStickyNote>()->GetIcon(); }
void CStickyNoteObject::PutIcon(int32_t value) { As<Engine::IStickyNote>()->SetIcon(value); }
Platform::HString CStickyNoteObject::GetIconName() {
  return Helpers::PlatformStringFromStr(As<Engine::IStickyNote>()->GetIconName());
}
void CStickyNoteObject::PutIconName(const Platform::HString& value) {
  As<Engine::IStickyNote>()->SetIconName(Helpers::TextOrNull(value));
}
// Neither setter above calls this; the appearance is reset from here when the app asks for it.
void CStickyNoteObject::UpdateAppearance() { As<Engine::IStickyNote>()->ResetAppearance(); }

int32_t CStampObject::GetIcon() { return As<Engine::IStamp>()->GetStamp(); }
void CStampObject::PutIcon(int32_t value) { As<Engine::IStamp>()->SetStamp(value); }
Platform::HString CStampObject::GetIconName() {
  return Helpers::PlatformStringFromStr(As<Engine::IStamp>()->GetStampName());
}
void CStampObject::PutIconName(const Platform::HString& value) {
  As<Engine::IStamp>()->SetStampName(Helpers::TextOrNull(value));
}
void CStampObject::UpdateAppearance() { As<Engine::IStamp>()->ResetAppearance(); }

int32_t CAttachmentObject::GetIcon() { return As<Engine::IAttachment>()->GetIcon(); }
void CAttachmentObject::PutIcon(int32_t value) { As<Engine::IAttachment>()->SetIcon(value); }
Platform::HString CAttachmentObject::GetIconName() {
  return Helpers::PlatformStringFromStr(As<Engine::IAttachment>()->GetIconName());
}
void CAttachmentObject::PutIconName(const Platform::HString& value) {
  As<Engine::IAttachment>()->SetIconName(Helpers::TextOrNull(value));
}
Platform::CRuntimePtr<FileRef> CAttachmentObject::GetFile() {
  return MakeFileRef(As<Engine::IAttachment>()->GetFile(), GetDoc());
}
void CAttachmentObject::PutFile(FileRef* value) {
  Engine::IFileRef* file = EngineFileOf(value);
  // Whatever EngineFileOf turns into null is stopped here, so SetFile is not called with a null
  // file.
  if (!file) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IAttachment>()->SetFile(file);
}
void CAttachmentObject::UpdateAppearance() { As<Engine::IAttachment>()->ResetAppearance(); }

// Links

Platform::HString CLinkObject::GetDestName() {
  return Helpers::PlatformStringFromStr(As<Engine::ILink>()->GetDestName());
}

void CLinkObject::PutDestName(const Platform::HString& value) {
  // An empty name is an error here and not a way to clear the destination.
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  As<Engine::ILink>()->SetDestName(value.Data());
}

Platform::HString CLinkObject::GetURI() {
  return Helpers::PlatformStringFromStr(As<Engine::ILink>()->GetURI());
}

void CLinkObject::PutURI(const Platform::HString& value) { As<Engine::ILink>()->SetURI(value.Data()); }

Platform::CRuntimePtr<Dest> CLinkObject::GetDest() {
  return MakeDest(GetDoc(), As<Engine::ILink>()->GetDest());
}

// Unlike GetDest, this asks the engine to create a destination, so it is not a plain read.
Platform::CRuntimePtr<Dest> CLinkObject::CreateDest() {
  return MakeDest(GetDoc(), As<Engine::ILink>()->CreateDest());
}

Platform::CRuntimePtr<Graphics::Region> CLinkObject::GetQuadPoints() {
  return RegionOf(As<Engine::ILink>()->GetQuadPoints());
}

void CLinkObject::PutQuadPoints(Graphics::Region* value) {
  ::TQ::Graphics::IRegion* region = EngineRegion(value);
  // Null is allowed here, unlike for text markups, and reaches the engine as null. Only a region
  // object that is given but has no quadrilaterals is refused: null passes, a region with 0
  // quadrilaterals raises ErrorInvalidParam, one with 2 is set.
  if (value && (!region || region->GetCount() == 0)) ThrowEngineError(ErrorInvalidParam);
  As<Engine::ILink>()->SetQuadPoints(region);
}

int32_t CLinkObject::GetHighlighting() { return As<Engine::ILink>()->GetHighlightMode(); }
void CLinkObject::PutHighlighting(int32_t value) { As<Engine::ILink>()->SetHighlightMode(value); }
double CLinkObject::GetBorderWidth() { return As<Engine::ILink>()->GetBorderWidth(); }
void CLinkObject::PutBorderWidth(double value) {
  Engine::ILink* link = As<Engine::ILink>();
  // Writing back the value just read makes no engine call, so it cannot alter the document. With a
  // width of 1, putting 1 does nothing and putting 2 calls the engine.
  if (link->GetBorderWidth() != value) link->SetBorderWidth(value);
}
int32_t CLinkObject::GetBorderStyle() { return As<Engine::ILink>()->GetBorderStyle(); }
void CLinkObject::PutBorderStyle(int32_t value) {
  Engine::ILink* link = As<Engine::ILink>();
  if (link->GetBorderStyle() != value) link->SetBorderStyle(value);
}

Platform::CRuntimePtr<tq_color> CLinkObject::GetColor() {
  Engine::IMarkupOperations* ops = Engine::GetMarkupOperations(As<Engine::ILink>());
  // Without markup operations the link simply reads as having no colour, whereas PutColor raises
  // ErrorInvalidUse in that case.
  return ColorOrNone(ops ? ops->GetColor() : nullptr);
}

void CLinkObject::PutColor(tq_color* value) {
  Engine::IMarkupOperations* ops = Engine::GetMarkupOperations(As<Engine::ILink>());
  if (!ops) ThrowEngineError(ErrorInvalidUse);
  // The record is a local value, so changing its tag below does not touch the app's colour object.
  // Only the tag changes and the components stay: RGBA 1, 0.5, 0, 0.3 is passed on as RGB 1, 0.5,
  // 0.
  ColorRecord colour = Helpers::ColorRecordFromWinRT(value);
  // A link border has no alpha: the colour keeps its RGB.
  if (colour.tag == ColorTagRGBAFloat) colour.tag = ColorTagRGBFloat;
  ops->SetColor(colour);
}

// Popups and replies

bool CPopupObject::GetIsOpen() { return As<Engine::IPopup>()->GetOpen(); }

void CPopupObject::PutIsOpen(bool value) {
  Engine::IPopup* popup = As<Engine::IPopup>();
  if (popup->GetOpen() != value) popup->SetOpen(value);
}

Platform::CRuntimePtr<IMarkupAnnot> CPopupObject::GetParent() {
  Platform::CRuntimePtr<IAnnot> parent = WrapAnnot(As<Engine::IPopup>()->GetParent(), GetDoc());
  if (!parent) return nullptr;
  // WrapAnnot gives the general annotation type, and the cast finds out whether this parent also
  // offers the markup interface. No parent at all is not an error and has already returned null.
  auto* markup = dynamic_cast<IMarkupAnnot*>(parent.Get());
  if (!markup) Platform::ThrowRuntimeError(static_cast<Platform::HResult>(0x80004002u));
  // `parent` keeps the object alive until the returned pointer has been built, since locals are
  // destroyed after the return value.
  return Platform::CRuntimePtr<IMarkupAnnot>(markup);
}

// An annotation whose object was made before it gained "IRT" keeps the object of its first kind;
// it answers as a reply through its dictionary.
namespace {

// The dictionary comes back as a raw pointer that the annotation's object provides. A null
// annotation, one that is no document object and one without a dictionary all end in the same
// error, because dynamic_cast of null gives null.
Engine::IDictionary* DictionaryOf(Engine::IAnnot* annot) {
  auto* object = dynamic_cast<Engine::IDocObject*>(annot);
  Engine::IDictionary* dictionary = object ? object->GetDictionary() : nullptr;
  if (!dictionary) ThrowEngineError(ErrorInvalidUse);
  return dictionary;
}

}  // namespace

Platform::CRuntimePtr<IAnnot> CReplyObject::GetInReplyTo() {
  if (auto* reply = dynamic_cast<Engine::IReply*>(GetAnnot())) return WrapAnnot(reply->GetParent(), GetDoc());
  // Reached when the engine object is not a reply. The parent is then a plain dictionary, so an
  // annotation object has to be made over it before it can be wrapped.
  Engine::IDictionary* parent = DictionaryOf(GetAnnot())->GetDictionary("IRT");
  if (!parent) return nullptr;
  return WrapAnnot(ISmartPtr<Engine::IAnnot>(Engine::CreateAnnotObject(parent, 0)), GetDoc());
}

bool CReplyObject::GetIsGroup() {
  if (auto* reply = dynamic_cast<Engine::IReply*>(GetAnnot())) return reply->IsGroup();
  Engine::IName* type = DictionaryOf(GetAnnot())->GetName("RT");
  // Only "Group" counts: no "RT" gives false, "R" gives false, "Group" gives true.
  return type && type->GetValue() == "Group";
}

void CReplyObject::PutIsGroup(bool value) {
  if (auto* reply = dynamic_cast<Engine::IReply*>(GetAnnot())) return reply->SetGroup(value);
  Engine::IDictionary* dictionary = DictionaryOf(GetAnnot());
  // Turning grouping off removes the key, which GetIsGroup reads as false, and leaves "IRT" alone,
  // so the annotation stays a reply.
  if (value)
    dictionary->Set("RT", dictionary->GetObjectFactory()->CreateName("Group", true, false));
  else
    dictionary->Remove("RT");
}

}  // namespace TQ::UWP::PDF::Impl
