/*
 * Passes a popup's text, name, modification date and colour on to its parent annotation, and keeps
 * only the open state in the popup's own dictionary. Each forwarded call finds the parent again
 * through ParentOf, so no parent pointer is held here and a changed "Parent" entry counts from the
 * next call. Without a usable parent the forwarding methods throw, while GetParent returns null.
 */
#include "engine/pdf/annotations/classes/popup.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/viewer/controls/control_popup.h"

namespace TQ {
namespace PDF {

namespace {

// The parent of `popup`: none when "Parent" is missing, is the popup itself or is a popup, so
// that forwarding can never come back to a popup.
IAnnot* ParentOf(IDictionary* popup) {
  IDictionary* parent = popup->GetDictionary("Parent");
  if (!parent || parent == popup) return nullptr;
  // Tested on the dictionary first, so that no object is created for a parent that is itself a
  // popup.
  if (AnnotSubtypeCode(parent) == AnnotKindPopup) return nullptr;
  IAnnot* object = CreateAnnotObject(parent, 0);
  if (!object || dynamic_cast<IPopup*>(object)) return nullptr;
  return object;
}

}  // namespace

IAnnot* CPopup::Parent() {
  IAnnot* parent = ParentOf(Dict());
  if (!parent) ThrowEngineError(ErrorInvalidUse);
  return parent;
}

ISmartPtr<IStr> CPopup::GetContents() { return Parent()->GetContents(); }
void CPopup::SetContents(const char16_t* text) { Parent()->SetContents(text); }
ISmartPtr<IStr> CPopup::GetName() { return Parent()->GetName(); }
void CPopup::SetName(const char16_t* text) { Parent()->SetName(text); }
bool CPopup::GetModDate(DateRecord& date) { return Parent()->GetModDate(date); }
void CPopup::SetModDate(const DateRecord& date) { Parent()->SetModDate(date); }

const ColorRecord* CPopup::GetColor() {
  // Colour goes through the markup operations, so a parent that does not offer them raises the
  // same error as no parent.
  IMarkupOperations* markup = GetMarkupOperations(Parent());
  if (!markup) ThrowEngineError(ErrorInvalidUse);
  return markup->GetColor();
}

void CPopup::SetColor(const ColorRecord& colour) {
  IMarkupOperations* markup = GetMarkupOperations(Parent());
  if (!markup) ThrowEngineError(ErrorInvalidUse);
  markup->SetColor(colour);
}

bool CPopup::GetOpen() {
  IBoolean* open = Dict()->GetBoolean("Open");
  return open && open->GetValue();
}

void CPopup::SetOpen(bool open) {
  // A missing "Open" reads as closed, so SetOpen(false) on such a popup writes nothing.
  if (open == GetOpen()) return;
  Dict()->Set("Open", Dict()->GetObjectFactory()->CreateBoolean(open, true, false));
}

ISmartPtr<IRefObject> CPopup::CreateControl() {
  return ISmartPtr<IRefObject>::Adopt(new Controls::CControlPopup(this));
}

// ParentOf lends its object, so the pointer is built with the plain constructor and takes its own
// reference instead of adopting one.
ISmartPtr<IAnnot> CPopup::GetParent() { return ISmartPtr<IAnnot>(ParentOf(Dict())); }

}  // namespace PDF
}  // namespace TQ
