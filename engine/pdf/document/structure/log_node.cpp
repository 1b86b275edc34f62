/*
 * Turns the dictionaries of a PDF structure tree into typed objects and edits them in place.
 * LogObjectOf is the way in: it reads "Type", reuses the object attached to the dictionary or
 * makes one, and both the element and the list code send their children back through it. The shape
 * of "K" steers most of the element code, since it can be missing, a bare number, one dictionary
 * or an array, and CreateKids turns the first three into the last. Edits go straight to the
 * dictionaries, but a list or attribute view keeps plain pointers to the array or value it found,
 * so fetch a new one after other code replaces that entry.
 */
#include "engine/pdf/document/structure/log_node.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/document/annot_object.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/document/structure/structure_values.h"

namespace TQ {
namespace PDF {

namespace {

using namespace StructureValues;

// A number as an MCID: whole and within 32 bits, else -1.
int32_t McidOf(INumeric* number) {
  // A null number gives -1 too, so callers can pass the result of AsNumber unchecked.
  if (!number) return -1;
  const double value = number->GetReal();
  // Written as !(value >= 0) so that NaN fails as well. The range test must come before the cast,
  // because converting a double outside int32_t is undefined. 7.0 gives 7, while 2.5, -3 and
  // 2147483648 give -1.
  if (!(value >= 0) || value > 2147483647.0 || value != std::floor(value)) return -1;
  return static_cast<int32_t>(value);
}

// What goes into a dictionary is made by that dictionary's own factory; SetTarget refuses a target
// that comes from another one.
IObjectFactory* FactoryOf(IDictionary* dictionary) { return dictionary->GetObjectFactory(); }

// Hands back two things: the dictionary to fill, and the reference that the caller must put into
// "K". Until that is done nothing in the tree leads to the new dictionary.
IDictionary* NewIndirectDictionary(IDictionary* owner, IObject*& reference) {
  IObjectFactory* factory = FactoryOf(owner);
  IDictionary* dictionary = factory->CreateDictionary(nullptr, false);
  reference = factory->CreateReference(dictionary);
  return dictionary;
}

void SetName(IDictionary* dictionary, const char* key, const AString& value) {
  dictionary->Set(key, FactoryOf(dictionary)->CreateName(value, true, false));
}

ISmartPtr<CPage> PageOf(IDictionary* dictionary) {
  // The explicit type test turns away a "Pg" that is not a plain dictionary, which then reads as
  // no page.
  IDictionary* page = dictionary->GetDictionary("Pg");
  return page && page->GetType() == ObjectDictionary ? CPage::GetOrCreatePage(page) : nullptr;
}

// Stores a reference to the dictionary of `object` under `key`, unless it is stored already.
void SetTarget(IDictionary* dictionary, const char* key, IRefObject* object) {
  // The cast fails for null and for an object without a dictionary behind it, so both end in
  // ErrorInvalidParam; a target cannot be cleared through here. Whether the target fits the key is
  // not checked: "Pg" takes the dictionary of any document object.
  IDictionary* target = DictionaryOfObject(object);
  if (!target) ThrowEngineError(ErrorInvalidParam);
  if (target->GetObjectFactory() != dictionary->GetObjectFactory()) ThrowEngineError(ErrorInvalidParam);
  // The comparison is on the resolved object, so an entry that already leads to the target keeps
  // its stored form and the dictionary is not written.
  if (ResolveObject(dictionary->Get(key) ? dictionary->Get(key) : nullptr) == target) return;
  dictionary->Set(key, FactoryOf(dictionary)->CreateReference(target));
}

// A "Type" name decides alone, whatever "Subtype" says. Without one, the subtype has to be in the
// table below, since annotations may leave "Type" out.
bool IsAnnotationDictionary(IDictionary* dictionary) {
  if (!dictionary || dictionary->GetType() != ObjectDictionary) return false;
  if (IName* type = dictionary->GetName("Type")) return type->GetValue() == "Annot";
  static const char* const kSubtypes[] = {
      "Text",        "Link",      "FreeText",       "Line",     "Square",    "Circle",    "Polygon",
      "PolyLine",    "Highlight", "Underline",      "Squiggly", "StrikeOut", "Stamp",     "Caret",
      "Ink",         "Popup",     "FileAttachment", "Sound",    "Movie",     "Widget",    "Screen",
      "PrinterMark", "TrapNet",   "Watermark",      "3D",       "Redact",    "RichMedia", "Projection"};
  IName* subtype = dictionary->GetName("Subtype");
  if (!subtype) return false;
  for (const char* known : kSubtypes) {
    if (subtype->GetValue() == known) return true;
  }
  return false;
}

ISmartPtr<IAnnot> AnnotOf(IDictionary* dictionary, const char* key) {
  IDictionary* target = dictionary->GetDictionary(key);
  if (!IsAnnotationDictionary(target)) return nullptr;
  // An annotation object already attached is handed out again, so that two objects do not stand
  // for one dictionary.
  if (auto* attached = dynamic_cast<IAnnot*>(target->GetDocObject())) return ISmartPtr<IAnnot>(attached);
  return ISmartPtr<IAnnot>(CreateAnnotObject(target, 0));
}

// Image streams alone are returned; a form XObject under the key gives null, just like a missing
// entry.
ISmartPtr<IRefObject> XObjectOf(IDictionary* dictionary, const char* key) {
  IStreamObject* stream = dictionary->GetStream(key);
  if (!stream || !HasName(stream, "Subtype", "Image")) return nullptr;
  return ISmartPtr<IRefObject>(GetXObject(stream));
}

// A new structure dictionary of `type` with "P" naming `owner`, for inserting as a reference.
IDictionary* NewElement(IDictionary* owner, const AString& type, bool withType, IObject*& reference) {
  IDictionary* element = NewIndirectDictionary(owner, reference);
  // The type is optional because LogObjectOf takes a dictionary without "Type" for an element.
  if (withType) SetName(element, "Type", "StructElem");
  SetName(element, "S", type);
  element->Set("P", FactoryOf(owner)->CreateReference(owner));
  return element;
}

}  // namespace

// A null object gives null, because dynamic_cast passes null through.
IDictionary* DictionaryOfObject(IRefObject* object) {
  auto* attached = dynamic_cast<IDocObject*>(object);
  return attached ? attached->GetDictionary() : nullptr;
}

namespace {

// The structure object of class T for `dictionary`: the one attached, a new one when nothing is
// attached, null when the dictionary serves as another object (a damaged file using a page or
// an annotation as an element).
template <class T>
ISmartPtr<ILogObject> StructureObject(IDictionary* dictionary) {
  // Reusing the attached object means that repeated lookups of one dictionary meet the same
  // object. The kind tag is compared before the cast, so an attached page or annotation gives null
  // instead of a second object on its dictionary.
  if (IRefObject* attached = dictionary->GetDocObject()) {
    auto* tagged = dynamic_cast<IDocObjectKind*>(attached);
    if (!tagged || tagged->GetKindTag() != T::kKind) return nullptr;
    T* object = dynamic_cast<T*>(attached);
    return object ? ISmartPtr<ILogObject>(static_cast<ILogObject*>(object)) : nullptr;
  }
  T* object = new T(dictionary);
  return ISmartPtr<ILogObject>(static_cast<ILogObject*>(object));
}

}  // namespace

ISmartPtr<ILogObject> LogObjectOf(IDictionary* dictionary) {
  if (!dictionary) return nullptr;
  IName* type = dictionary->GetName("Type");
  // Just the first letter counts: "MCR" gives M, "OBJR" gives O, "StructElem" gives S. A missing
  // or empty "Type" is treated as S, which the elements made by CreateKids rely on, as they are
  // written without one.
  const char first = type && !type->GetValue().empty() ? type->GetValue()[0] : 'S';
  switch (first) {
    case 'M':
      return StructureObject<CLogReference>(dictionary);
    case 'O':
      return StructureObject<CLogObjReference>(dictionary);
    case 'S':
      return StructureObject<CLogNode>(dictionary);
    default:
      return nullptr;
  }
}

ISmartPtr<CLogNode> LogNodeOf(IDictionary* dictionary) {
  ISmartPtr<ILogObject> object = LogObjectOf(dictionary);
  // This test is what makes the static casts below valid: of the three classes LogObjectOf can
  // return, CLogNode alone reports LogElement.
  if (!object || object->GetLogType() != LogElement) return nullptr;
  return ISmartPtr<CLogNode>(static_cast<CLogNode*>(static_cast<ILogNode*>(object.Get())));
}

// ---------------------------------------------------------------------------------------------
// Elements

CLogNode::CLogNode(IDictionary* element) : CDocObjectT(element) {}

CLogNode::~CLogNode() = default;

ISmartPtr<IStr> CLogNode::GetType() {
  IName* type = GetDictionary()->GetName("S");
  return type ? NameText(type->GetValue()) : nullptr;
}

ISmartPtr<ILogNode> CLogNode::GetParent() {
  IDictionary* parent = GetDictionary()->GetDictionary("P");
  // A parent without its own "P" is taken for the root of the tree, so a top-level element reports
  // no parent. The letter test in LogObjectOf would not catch this, as "StructTreeRoot" starts
  // with S too.
  if (!parent || !parent->Get("P")) return nullptr;
  ISmartPtr<CLogNode> node = LogNodeOf(parent);
  return node ? ISmartPtr<ILogNode>(node.Get()) : nullptr;
}

// An array comes back as a list even when it holds one entry, and a single dictionary as the
// object for it. A bare number gives null, the same as no "K"; GetMCID tells the two apart.
ISmartPtr<ILogObject> CLogNode::GetKids() {
  IObject* kids = GetDictionary()->GetResolved("K");
  if (!kids) return nullptr;
  if (kids->GetType() == ObjectArray) return MakeRef<CLogNodes>(static_cast<IArray*>(kids), GetDictionary());
  if (IDictionary* kid = AsDictionary(kids)) return LogObjectOf(kid);
  return nullptr;
}

// Looks at a bare number or at the first entry of an array, no further. "K" 5 gives 5, [7 8] gives
// 7, and an array that starts with a child element gives -1 even if numbers follow.
int32_t CLogNode::GetMCID() {
  IObject* kids = GetDictionary()->GetResolved("K");
  if (INumeric* number = AsNumber(kids)) return McidOf(number);
  if (IArray* array = AsArray(kids); array && array->GetCount() > 0) return McidOf(AsNumber(array->GetAt(0)));
  return -1;
}

// Writes where GetMCID reads: the bare number or the first array entry. A missing "K" or an empty
// array becomes a bare number. If a dictionary, or an array starting with something other than a
// number, is there, ErrorInvalidUse is thrown so that a child is not overwritten.
void CLogNode::SetMCID(int32_t mcid) {
  IDictionary* element = GetDictionary();
  IObjectFactory* factory = FactoryOf(element);
  IObject* kids = element->GetResolved("K");
  if (!kids) {
    element->Set("K", MakeNumber(factory, mcid));
    return;
  }
  if (INumeric* number = AsNumber(kids)) {
    if (number->GetReal() != mcid) element->Set("K", MakeNumber(factory, mcid));
    return;
  }
  if (IArray* array = AsArray(kids)) {
    if (array->GetCount() == 0) {
      element->Set("K", MakeNumber(factory, mcid));
      return;
    }
    if (!AsNumber(array->GetAt(0))) ThrowEngineError(ErrorInvalidUse);
    array->SetAt(0, MakeNumber(factory, mcid));
    return;
  }
  ThrowEngineError(ErrorInvalidUse);
}

ISmartPtr<CPage> CLogNode::GetPage() { return PageOf(GetDictionary()); }

void CLogNode::SetPage(IRefObject* page) { SetTarget(GetDictionary(), "Pg", page); }

ISmartPtr<IStr> CLogNode::GetText(const char* key) {
  IString* text = GetDictionary()->GetString(key);
  return text ? CRefString::CreateFromWide(PdfTextToWide(text->GetValue())) : nullptr;
}

// Null throws, so a text entry cannot be removed this way. The new string is built before the
// comparison because both sides are compared as stored bytes; equal text leaves the dictionary
// unwritten.
void CLogNode::SetText(const char* key, const char16_t* text) {
  if (!text) ThrowEngineError(ErrorInvalidParam);
  IString* value = FactoryOf(GetDictionary())->CreateTextString(text, false);
  IString* current = GetDictionary()->GetString(key);
  if (current && current->GetValue() == value->GetValue()) return;
  GetDictionary()->Set(key, value);
}

ISmartPtr<CLogAttributes> CLogNode::GetAttributes() { return MakeRef<CLogAttributes>(GetDictionary(), "A"); }

// Made at the first call and kept by the element, so later calls return the same pointer, which
// the caller must not delete.
CAssociatedFiles* CLogNode::GetAssociatedFiles() {
  if (!m_associatedFiles) m_associatedFiles = std::make_unique<CAssociatedFiles>(GetDictionary());
  return m_associatedFiles.get();
}

// Works in two modes. As a single kid, it adds one new element of the given type and needs an
// element without "K". As a list, it ignores the type and makes sure "K" is an array, keeping what
// was there: no "K" becomes [], 5 becomes [5], and one dictionary becomes an array with a
// reference to it.
ISmartPtr<ILogObject> CLogNode::CreateKids(bool asList, const char16_t* type) {
  IDictionary* element = GetDictionary();
  IObjectFactory* factory = FactoryOf(element);
  if (!asList) {
    // Without a type nothing is created and null is returned, before "K" is even looked at.
    if (!type || !*type) return nullptr;
    if (element->Get("K")) ThrowEngineError(ErrorInvalidUse);
    IObject* reference = nullptr;
    IDictionary* kid = NewElement(element, NameBytes(type), false, reference);
    element->Set("K", reference);
    return LogObjectOf(kid);
  }
  IObject* stored = element->Get("K");
  IObject* kids = stored ? ResolveObject(stored) : nullptr;
  // An existing array is used as it stands, so calling this again adds no second level.
  if (IArray* array = AsArray(kids)) return MakeRef<CLogNodes>(array, element);
  // A value that is neither number nor dictionary has no place in a list of kids; it is left
  // untouched and null is returned.
  if (kids && !AsNumber(kids) && !AsDictionary(kids)) return nullptr;
  IArray* array = factory->CreateArray(false);
  if (IDictionary* single = AsDictionary(kids)) {
    array->Insert(factory->CreateReference(single), 0);
  } else if (kids) {
    array->Insert(MakeNumber(factory, AsNumber(kids)->GetReal()), 0);
  }
  element->Set("K", array);
  return MakeRef<CLogNodes>(array, element);
}

// Makes the one kid of an element that has none yet. The new reference holds nothing but its type;
// the caller sets page, target or MCID on the returned object.
ISmartPtr<ILogObject> CLogNode::CreateReference(bool objectReference) {
  IDictionary* element = GetDictionary();
  if (element->Get("K")) ThrowEngineError(ErrorInvalidUse);
  IObject* reference = nullptr;
  IDictionary* kid = NewIndirectDictionary(element, reference);
  // The type must be written before LogObjectOf runs, which would otherwise find none and make an
  // element object of the dictionary.
  SetName(kid, "Type", objectReference ? "OBJR" : "MCR");
  element->Set("K", reference);
  return LogObjectOf(kid);
}

// A bare number stays, since it marks the element's own content rather than a child. An array goes
// as a whole, including numbers in it. The child dictionaries themselves are not changed, and
// their "P" still names this element.
void CLogNode::RemoveKids() {
  IObject* kids = GetDictionary()->GetResolved("K");
  if (kids && !AsNumber(kids)) GetDictionary()->Remove("K");
}

// Puts one entry of the array in place of the array, in the form it had there, and so drops its
// siblings from "K". The result is read back through GetKids, so keeping a number returns null
// although it was stored. With [5 ref], index 0 leaves "K" as 5.
ISmartPtr<ILogObject> CLogNode::KeepKid(uint32_t index) {
  IDictionary* element = GetDictionary();
  IArray* array = AsArray(element->Get("K"));
  if (!array) return nullptr;
  if (index >= array->GetCount()) ThrowEngineError(ErrorOutOfRange);
  element->Set("K", array->GetAt(index));
  return GetKids();
}

// Array entries are counted whatever their type, so that the count matches the indices of
// GetClass, which returns null for an entry that is not a name.
uint32_t CLogNode::GetClassCount() {
  IObject* classes = GetDictionary()->GetResolved("C");
  if (!classes) return 0;
  if (classes->GetType() == ObjectName) return 1;
  if (IArray* array = AsArray(classes)) return array->GetCount();
  return 0;
}

ISmartPtr<IStr> CLogNode::GetClass(uint32_t index) {
  IObject* classes = GetDictionary()->GetResolved("C");
  IName* name = nullptr;
  if (classes && classes->GetType() == ObjectName && index == 0) {
    name = static_cast<IName*>(classes);
  } else if (IArray* array = AsArray(classes); array && index < array->GetCount()) {
    name = array->GetNameAt(index);
    if (!name) return nullptr;
  }
  // Reached with no "C", an index past the array, or an index other than 0 for a single name.
  if (!name) ThrowEngineError(ErrorOutOfRange);
  return NameText(name->GetValue());
}

// "C" grows from nothing to a single name to an array: adding b to the name a stores [a b], and c
// then goes at the end. Names already present are not looked for, so the same class can be stored
// twice.
void CLogNode::AddClass(const char16_t* name) {
  const AString bytes = NameBytes(name);
  IDictionary* element = GetDictionary();
  IObjectFactory* factory = FactoryOf(element);
  IObject* classes = element->GetResolved("C");
  if (IArray* array = AsArray(classes)) {
    array->Insert(factory->CreateName(bytes, true, false), array->GetCount());
  } else if (classes && classes->GetType() == ObjectName) {
    IArray* pair = factory->CreateArray(false);
    pair->Insert(factory->CreateName(static_cast<IName*>(classes)->GetValue(), true, false), 0);
    pair->Insert(factory->CreateName(bytes, true, false), 1);
    element->Set("C", pair);
  } else {
    element->Set("C", factory->CreateName(bytes, true, false));
  }
}

// Taking out the last class removes "C" itself, so no empty array is left behind. From [a b],
// index 0 leaves [b], and index 0 again removes the key. A missing "C" or an empty array throws
// ErrorOutOfRange for every index.
void CLogNode::RemoveClass(uint32_t index) {
  IDictionary* element = GetDictionary();
  IObject* classes = element->GetResolved("C");
  IArray* array = AsArray(classes);
  if (array && array->GetCount() > 1 && index < array->GetCount()) {
    array->RemoveAt(index);
    return;
  }
  const bool single = (classes && classes->GetType() == ObjectName) || (array && array->GetCount() == 1);
  if (!single || index != 0) ThrowEngineError(ErrorOutOfRange);
  element->Remove("C");
}

// ---------------------------------------------------------------------------------------------
// Children lists

CLogNodes::CLogNodes(IArray* array, IDictionary* owner) : m_array(array), m_owner(owner) {
  // Both are held as plain pointers, so the list does not keep them alive. After RemoveKids or
  // KeepKid the list still points at the former array, and changes made through it no longer reach
  // the element.
  if (!array || !owner) ThrowEngineError(ErrorInvalidUse);
}

uint32_t CLogNodes::GetCount() { return m_array->GetCount(); }

ISmartPtr<ILogNode> CLogNodes::GetOwner() {
  ISmartPtr<CLogNode> node = LogNodeOf(m_owner);
  return node ? ISmartPtr<ILogNode>(node.Get()) : nullptr;
}

// Numbers become CLogMCID objects, which are copies: a later change in the array does not show in
// them. A number unfit as an MCID still gives an object, holding -1, while null means the entry is
// neither dictionary nor number.
ISmartPtr<ILogObject> CLogNodes::GetAt(uint32_t index) {
  if (index >= m_array->GetCount()) ThrowEngineError(ErrorOutOfRange);
  IObject* element = ResolveObject(m_array->GetAt(index));
  if (IDictionary* dictionary = AsDictionary(element)) return LogObjectOf(dictionary);
  if (INumeric* number = AsNumber(element)) return MakeRef<CLogMCID>(McidOf(number));
  return nullptr;
}

ISmartPtr<ILogNode> CLogNodes::AppendElement(const char16_t* type) { return InsertElement(GetCount(), type); }

ISmartPtr<ILogNode> CLogNodes::InsertElement(uint32_t index, const char16_t* type) {
  // An index equal to the count is allowed and appends. The test comes before anything is created,
  // so a bad index leaves no stray dictionary behind.
  if (index > m_array->GetCount()) ThrowEngineError(ErrorOutOfRange);
  const AString bytes = NameBytes(type);
  IObject* reference = nullptr;
  // The parent is the list's owner, so "P" of the new element and the array it sits in agree from
  // the start.
  IDictionary* element = NewElement(m_owner, bytes, true, reference);
  m_array->Insert(reference, index);
  ISmartPtr<CLogNode> node = LogNodeOf(element);
  return ISmartPtr<ILogNode>(node.Get());
}

ISmartPtr<ILogObject> CLogNodes::InsertReference(uint32_t index, bool objectReference) {
  if (index > m_array->GetCount()) ThrowEngineError(ErrorOutOfRange);
  IObject* reference = nullptr;
  IDictionary* kid = NewIndirectDictionary(m_owner, reference);
  // As in CLogNode::CreateReference, the type has to be in place before LogObjectOf chooses the
  // class.
  SetName(kid, "Type", objectReference ? "OBJR" : "MCR");
  m_array->Insert(reference, index);
  return LogObjectOf(kid);
}

// "to" is a position in the list as it is before the move, and the element lands in front of what
// stands there; the count itself means the end.
void CLogNodes::Move(uint32_t from, uint32_t to) {
  if (from == to) return;
  const uint32_t count = m_array->GetCount();
  if (from >= count || to > count) ThrowEngineError(ErrorOutOfRange);
  // The element keeps its form: a reference stays a reference, a direct object moves itself.
  IObject* element = m_array->GetAt(from);
  m_array->RemoveAt(from);
  // Removing the element shifts the later ones down by one, hence the -1 when moving towards the
  // end. In [a b c d], moving 1 to 3 first leaves [a c d], then inserts b at 2: [a c b d]. Moving
  // 1 to 2 changes nothing.
  m_array->Insert(element, to > from ? to - 1 : to);
}

// Takes the entry out of the array and no more: the kid's dictionary keeps its "P", and an array
// left empty stays under "K".
void CLogNodes::RemoveAt(uint32_t index) {
  if (index >= m_array->GetCount()) ThrowEngineError(ErrorOutOfRange);
  m_array->RemoveAt(index);
}

// ---------------------------------------------------------------------------------------------
// References

CLogReference::CLogReference(IDictionary* reference) : CDocObjectT(reference) {}

ISmartPtr<CPage> CLogReference::GetPage() { return PageOf(GetDictionary()); }
void CLogReference::SetPage(IRefObject* page) { SetTarget(GetDictionary(), "Pg", page); }
ISmartPtr<IAnnot> CLogReference::GetAnnot() { return AnnotOf(GetDictionary(), "StmOwn"); }
// Writes the same "StmOwn" entry as SetXObject, so the later of the two calls wins.
void CLogReference::SetAnnot(IRefObject* annot) { SetTarget(GetDictionary(), "StmOwn", annot); }
ISmartPtr<IRefObject> CLogReference::GetXObject() { return XObjectOf(GetDictionary(), "StmOwn"); }
void CLogReference::SetXObject(IRefObject* xobject) { SetTarget(GetDictionary(), "StmOwn", xobject); }

// Gives -1 when the entry is missing, not a number, or not a whole number in range.
int32_t CLogReference::GetMCID() { return McidOf(AsNumber(GetDictionary()->Get("MCID"))); }

void CLogReference::SetMCID(int32_t mcid) {
  INumeric* current = AsNumber(GetDictionary()->Get("MCID"));
  if (current && current->GetReal() == mcid) return;
  GetDictionary()->Set("MCID", MakeNumber(FactoryOf(GetDictionary()), mcid));
}

CLogObjReference::CLogObjReference(IDictionary* reference) : CDocObjectT(reference) {}

ISmartPtr<CPage> CLogObjReference::GetPage() { return PageOf(GetDictionary()); }
void CLogObjReference::SetPage(IRefObject* page) { SetTarget(GetDictionary(), "Pg", page); }
ISmartPtr<IAnnot> CLogObjReference::GetAnnot() { return AnnotOf(GetDictionary(), "Obj"); }
// Shares "Obj" with SetXObject; a reference has one target, and setting either kind replaces the
// other.
void CLogObjReference::SetAnnot(IRefObject* annot) { SetTarget(GetDictionary(), "Obj", annot); }
ISmartPtr<IRefObject> CLogObjReference::GetXObject() { return XObjectOf(GetDictionary(), "Obj"); }
void CLogObjReference::SetXObject(IRefObject* xobject) { SetTarget(GetDictionary(), "Obj", xobject); }

// ---------------------------------------------------------------------------------------------
// Attributes

CLogAttributes::CLogAttributes(IDictionary* owner, const AString& key)
    : m_owner(owner), m_key(key), m_value(nullptr) {
  if (!owner) ThrowEngineError(ErrorInvalidUse);
  // Looked up once, when the view is made. If another view puts a different value under the key
  // afterwards, this one keeps working on what it found.
  IObject* value = owner->GetResolved(key);
  // A value of another type counts as no attributes at all, and the first Write replaces it.
  if (value && (AsDictionary(value) || AsArray(value))) m_value = value;
}

uint32_t CLogAttributes::GetObjectCount() {
  if (!m_value) return 0;
  if (IArray* array = AsArray(m_value)) return array->GetCount();
  return 1;
}

// The index is the position in the array, so a revision number standing between dictionaries takes
// up an index too, and reading it throws ErrorInvalidUse. A single dictionary answers to index 0
// alone.
IDictionary* CLogAttributes::Read(uint32_t object) {
  if (!m_value) ThrowEngineError(ErrorOutOfRange);
  if (IArray* array = AsArray(m_value)) {
    if (object >= array->GetCount()) ThrowEngineError(ErrorOutOfRange);
    IDictionary* dictionary = array->GetDictionaryAt(object);
    if (!dictionary) ThrowEngineError(ErrorInvalidUse);
    return dictionary;
  }
  if (object != 0) ThrowEngineError(ErrorOutOfRange);
  return AsDictionary(m_value);
}

// Returns an existing dictionary or adds one at the next free index; a larger index throws, so no
// gaps arise. Starting from nothing, Write(0) stores a single dictionary, Write(1) turns that into
// an array of two, and Write(2) appends to the array.
IDictionary* CLogAttributes::Write(uint32_t object) {
  IObjectFactory* factory = FactoryOf(m_owner);
  auto fresh = [&](IObject*& reference) {
    IDictionary* dictionary = factory->CreateDictionary(nullptr, false);
    reference = factory->CreateReference(dictionary);
    return dictionary;
  };
  IObject* reference = nullptr;
  if (!m_value) {
    if (object != 0) ThrowEngineError(ErrorOutOfRange);
    IDictionary* dictionary = fresh(reference);
    m_owner->Set(m_key, reference);
    // m_value has to follow what is stored under the key, or the next call would again see no
    // attributes and replace the new dictionary.
    m_value = dictionary;
    return dictionary;
  }
  if (IArray* array = AsArray(m_value)) {
    if (object < array->GetCount()) return Read(object);
    if (object != array->GetCount()) ThrowEngineError(ErrorOutOfRange);
    IDictionary* dictionary = fresh(reference);
    array->Insert(reference, array->GetCount());
    return dictionary;
  }
  if (object == 0) return AsDictionary(m_value);
  if (object != 1) ThrowEngineError(ErrorOutOfRange);
  // The second attribute object forces the change from dictionary to array. The first one goes in
  // as a reference to the same dictionary, so its entries and its index 0 are kept.
  IArray* array = factory->CreateArray(false);
  array->Insert(factory->CreateReference(m_value), 0);
  IDictionary* dictionary = fresh(reference);
  array->Insert(reference, 1);
  m_owner->Set(m_key, array);
  m_value = array;
  return dictionary;
}

int32_t CLogAttributes::GetValueKind(uint32_t object, const char16_t* name) {
  IObject* value = Read(object)->GetResolved(NameBytes(name));
  // A name that is not there is an error, so RawPropNone stands for a value that exists but has
  // none of the types listed.
  if (!value) ThrowEngineError(ErrorInvalidParam);
  switch (value->GetType()) {
    case ObjectName:
      return RawPropName;
    case ObjectString:
      return RawPropString;
    case ObjectNumeric:
      return RawPropNumber;
    case ObjectBoolean:
      return RawPropBoolean;
    case ObjectDictionary:
      return RawPropDictionary;
    case ObjectArray:
      return RawPropArray;
    case ObjectStream:
      return RawPropStream;
    default:
      return RawPropNone;
  }
}

uint32_t CLogAttributes::GetCount(uint32_t object) { return Read(object)->GetCount(); }

// The index follows the dictionary's own entry order, so removing an entry can shift the names
// after it.
ISmartPtr<IStr> CLogAttributes::GetName(uint32_t object, uint32_t index) {
  IDictionary* dictionary = Read(object);
  if (index >= dictionary->GetCount()) ThrowEngineError(ErrorOutOfRange);
  return NameText(dictionary->GetEntryAt(index)->first);
}

// A dictionary left without entries does not stay behind. In an array of several it is taken out,
// which lowers the index of those after it by one; otherwise the whole key goes and the view is
// empty again, so that a following Read throws and Write(0) starts anew.
void CLogAttributes::Remove(uint32_t object, const char16_t* name) {
  IDictionary* dictionary = Read(object);
  dictionary->Remove(NameBytes(name));
  if (dictionary->GetCount() != 0) return;
  IArray* array = AsArray(m_value);
  if (array && array->GetCount() > 1) {
    array->RemoveAt(object);
    return;
  }
  m_owner->Remove(m_key);
  m_value = nullptr;
}

// Names and text strings both come back as text; GetValueKind tells which one is stored. A missing
// entry or one of another type throws ErrorInvalidUse.
ISmartPtr<IStr> CLogAttributes::GetString(uint32_t object, const char16_t* name) {
  IObject* value = Read(object)->GetResolved(NameBytes(name));
  if (value && value->GetType() == ObjectName) return NameText(static_cast<IName*>(value)->GetValue());
  if (value && value->GetType() == ObjectString)
    return CRefString::CreateFromWide(PdfTextToWide(static_cast<IString*>(value)->GetValue()));
  ThrowEngineError(ErrorInvalidUse);
}

void CLogAttributes::SetString(uint32_t object, const char16_t* name, const char16_t* value, bool asName) {
  // The arguments are checked and converted before Write, which may already add a dictionary to
  // the owner; failing after it would leave an empty attribute object behind.
  if (!name || !value) ThrowEngineError(ErrorInvalidParam);
  const AString key = NameBytes(name);
  IObjectFactory* factory = FactoryOf(m_owner);
  IObject* stored = asName ? static_cast<IObject*>(factory->CreateName(NameBytes(value), true, false))
                           : factory->CreateTextString(value, false);
  Write(object)->Set(key, stored);
}

// There is no default: a missing entry throws ErrorInvalidUse just as a value of another type
// does.
double CLogAttributes::GetNumber(uint32_t object, const char16_t* name) {
  INumeric* value = AsNumber(Read(object)->Get(NameBytes(name)));
  if (!value) ThrowEngineError(ErrorInvalidUse);
  return value->GetReal();
}

void CLogAttributes::SetNumber(uint32_t object, const char16_t* name, double value) {
  // Comes first for the same reason as in SetString: a refused value must not leave a new
  // dictionary behind.
  RequireFinite(value);
  const AString key = NameBytes(name);
  Write(object)->Set(key, MakeNumber(FactoryOf(m_owner), value));
}

bool CLogAttributes::GetBoolean(uint32_t object, const char16_t* name) {
  IBoolean* value = Read(object)->GetBoolean(NameBytes(name));
  if (!value) ThrowEngineError(ErrorInvalidUse);
  return value->GetValue();
}

void CLogAttributes::SetBoolean(uint32_t object, const char16_t* name, bool value) {
  const AString key = NameBytes(name);
  Write(object)->Set(key, FactoryOf(m_owner)->CreateBoolean(value, true, false));
}

// With "create" the attribute object itself may be added as well, under the index rules of Write.
// Without it nothing is written, and a missing array throws ErrorInvalidUse.
ISmartPtr<IRawProps> CLogAttributes::GetArray(uint32_t object, const char16_t* name, bool create) {
  const AString key = NameBytes(name);
  IDictionary* dictionary = create ? Write(object) : Read(object);
  IArray* array = dictionary->GetArray(key);
  if (!array) {
    if (!create) ThrowEngineError(ErrorInvalidUse);
    array = FactoryOf(m_owner)->CreateArray(false);
    // Stored while still empty, so what the caller then adds through the returned view lands in
    // the document directly.
    dictionary->Set(key, array);
  }
  return ISmartPtr<IRawProps>::Adopt(new CArrayRawProps<IRawProps>(array, m_owner->GetDOM()));
}

}  // namespace PDF
}  // namespace TQ
