#include "engine/pdf/document/navigation/outline_item.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/pdfa/convert_pdfa_actions.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/named_dests.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

IDictionary* DictionaryOf(IOutlineItemEx* item) {
  auto* object = dynamic_cast<IDocObject*>(item);
  return object ? object->GetDictionary() : nullptr;
}

ISmartPtr<IOutlineItemEx> ItemOf(IDictionary* dictionary) {
  if (!dictionary || dictionary->GetType() != ObjectDictionary) return nullptr;
  return ISmartPtr<IOutlineItemEx>(COutlineItem::FindOutlineItem(dictionary));
}

IObject* Ref(IDictionary* from, IDictionary* to) { return from->GetObjectFactory()->CreateReference(to); }

uint32_t VisibleBelow(IDictionary* item, CWalkGuard& guard) {
  uint32_t visible = 0;
  for (IDictionary* child = item->GetDictionary("First"); child; child = child->GetDictionary("Next")) {
    CWalkGuard::CLevel level(guard, child);
    if (!level) break;
    if (visible < INT32_MAX) ++visible;
    INumeric* count = child->GetNumeric("Count");
    if (count && count->GetInt() > 0) {
      const uint32_t below = VisibleBelow(child, guard);
      visible = below > INT32_MAX - visible ? INT32_MAX : visible + below;
    }
  }
  return visible;
}

}  // namespace

COutlineItem::COutlineItem(IDictionary* item) : CDocObjectT(item) {
  IDictionary* first = item->GetDictionary("First");
  IDictionary* last = item->GetDictionary("Last");
  if (!first && !last) return;
  if (!first) {
    QuietRemove(item, "Last");
    return;
  }
  // The item and its ancestors are no children of it: a list that reaches one of them, or
  // comes back to a child met before, ends at the child before.
  CWalkGuard guard;
  for (IDictionary* node = item; node && guard.GetVisitedCount() <= CWalkGuard::kMaxDepth;
       node = node->GetDictionary("Parent")) {
    if (!guard.Visit(node)) break;
  }
  if (guard.WasVisited(first)) {
    QuietRemove(item, "First");
    QuietRemove(item, "Last");
    if (item->Get("Count")) QuietRemove(item, "Count");
    return;
  }
  if (first->Get("Prev")) QuietRemove(first, "Prev");
  IDictionary* previous = nullptr;
  for (IDictionary* child = first; child;) {
    if (!guard.Visit(child)) {
      QuietRemove(previous, "Next");
      break;
    }
    if (child->GetDictionary("Parent") != item) QuietSet(child, "Parent", Ref(item, item));
    if (previous && child->GetDictionary("Prev") != previous) QuietSet(child, "Prev", Ref(item, previous));
    previous = child;
    child = child->GetDictionary("Next");
  }
  if (previous != last) QuietSet(item, "Last", Ref(item, previous));
}

bool COutlineItem::IsRoot() { return !GetDictionary()->GetDictionary("Parent"); }

int32_t COutlineItem::GetCount() {
  INumeric* count = GetDictionary()->GetNumeric("Count");
  return count ? count->GetInt() : 0;
}

bool COutlineItem::IsEmpty() {
  IDictionary* first = GetDictionary()->GetDictionary("First");
  return !first || first->GetCount() == 0;
}

uint32_t COutlineItem::CountVisible(IDictionary* item) {
  if (!item) return 0;
  CWalkGuard guard;
  guard.Visit(item);
  return VisibleBelow(item, guard);
}

ISmartPtr<IStr> COutlineItem::GetTitle() {
  IString* title = GetDictionary()->GetString("Title");
  return title ? title->GetText() : nullptr;
}

void COutlineItem::SetTitle(const char16_t* title) {
  if (!title || !*title) ThrowEngineError(ErrorInvalidParam);
  if (IsRoot()) ThrowEngineError(ErrorInvalidUse);
  IString* current = GetDictionary()->GetString("Title");
  if (current && current->EqualsText(title)) return;
  GetDictionary()->Set("Title", GetDictionary()->GetObjectFactory()->CreateTextString(title, false));
}

ISmartPtr<IStr> COutlineItem::GetDestName() {
  IObject* dest = GetDictionary()->GetResolved("Dest");
  if (auto* text = dynamic_cast<IString*>(dest); text && dest->GetType() == ObjectString)
    return CRefString::CreateFromWide(PdfTextToWide(text->GetValue()));
  if (auto* name = dynamic_cast<IName*>(dest); name && dest->GetType() == ObjectName)
    return CRefString::CreateFromWide(CNamedDests::KeyText(name->GetValue(), true));
  return nullptr;
}

void COutlineItem::SetDestName(const char16_t* name) {
  if (!name || !*name || IsRoot()) ThrowEngineError(ErrorInvalidParam);
  IDictionary* item = GetDictionary();
  IDOMService* dom = item->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  CNamedDests* dests = collections ? collections->GetNamedDests() : nullptr;
  bool fromDictionary = false;
  if (!dests || !dests->Find(name, fromDictionary)) ThrowEngineError(ErrorInvalidParam);
  // The key is written with the bytes it has in the document.
  const AString* key = dests->KeyOfName(name, fromDictionary);
  if (!key) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = item->GetObjectFactory();
  const std::string_view bytes(key->data(), key->size());
  item->Set("Dest", fromDictionary ? static_cast<IObject*>(factory->CreateName(bytes, true, false))
                                   : factory->CreateString(bytes, true, false));
  // A target is either a destination or an action, never both.
  if (item->Get("A")) item->Remove("A");
}

ISmartPtr<CDest> COutlineItem::GetDest() {
  IArray* array = GetDictionary()->GetArray("Dest");
  return array ? MakeRef<CDest>(array, GetDictionary()->GetObjectFactory(), false) : nullptr;
}

ISmartPtr<IOutlineItemEx> COutlineItem::GetParent() {
  return ItemOf(GetDictionary()->GetDictionary("Parent"));
}

ISmartPtr<IOutlineItemEx> COutlineItem::GetFirstChild() {
  return ItemOf(GetDictionary()->GetDictionary("First"));
}

ISmartPtr<IOutlineItemEx> COutlineItem::GetNextChild(IOutlineItemEx* child) {
  if (!child) return GetFirstChild();
  IDictionary* dictionary = DictionaryOf(child);
  if (!dictionary || dictionary->GetDictionary("Parent") != GetDictionary())
    ThrowEngineError(ErrorInvalidParam);
  return ItemOf(dictionary->GetDictionary("Next"));
}

void COutlineItem::Link(IDictionary* child, IDictionary* before) {
  IDictionary* item = GetDictionary();
  if (!before) {
    if (IDictionary* last = item->GetDictionary("Last")) {
      child->Set("Prev", Ref(item, last));
      last->Set("Next", Ref(item, child));
    } else {
      if (child->Get("Prev")) child->Remove("Prev");
      item->Set("First", Ref(item, child));
    }
    if (child->Get("Next")) child->Remove("Next");
    item->Set("Last", Ref(item, child));
  } else {
    if (IDictionary* previous = before->GetDictionary("Prev")) {
      previous->Set("Next", Ref(item, child));
      child->Set("Prev", Ref(item, previous));
    } else {
      if (child->Get("Prev")) child->Remove("Prev");
      item->Set("First", Ref(item, child));
    }
    child->Set("Next", Ref(item, before));
    before->Set("Prev", Ref(item, child));
  }
  SetModified(true);
}

void COutlineItem::Unlink(IDictionary* child) {
  IDictionary* item = GetDictionary();
  IDictionary* previous = child->GetDictionary("Prev");
  IDictionary* next = child->GetDictionary("Next");
  if (previous && next) {
    previous->Set("Next", Ref(item, next));
    next->Set("Prev", Ref(item, previous));
  } else if (previous) {
    previous->Remove("Next");
    item->Set("Last", Ref(item, previous));
  } else if (next) {
    next->Remove("Prev");
    item->Set("First", Ref(item, next));
  } else {
    item->Remove("First");
    item->Remove("Last");
    if (item->Get("Count")) item->Remove("Count");
  }
}

void COutlineItem::Recount() {
  CWalkGuard guard;
  for (IDictionary* node = GetDictionary(); node; node = node->GetDictionary("Parent")) {
    if (!guard.Visit(node) || guard.GetVisitedCount() > CWalkGuard::kMaxDepth) break;
    const bool root = !node->GetDictionary("Parent");
    INumeric* stored = node->GetNumeric("Count");
    const bool open = root || (stored && stored->GetInt() > 0);
    const uint32_t visible = CountVisible(node);
    if (visible == 0 || !node->GetDictionary("First")) {
      if (stored) node->Remove("Count");
      continue;
    }
    const double count = open ? double(visible) : -double(visible);
    if (stored && stored->GetReal() == count) continue;
    node->Set("Count", MakeNumber(node->GetObjectFactory(), count));
  }
}

ISmartPtr<IOutlineItemEx> COutlineItem::InsertChild(const char16_t* title, IOutlineItemEx* before) {
  if (!title || !*title) ThrowEngineError(ErrorInvalidParam);
  IDictionary* item = GetDictionary();
  IDictionary* sibling = DictionaryOf(before);
  if (sibling && sibling->GetDictionary("Parent") != item) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = item->GetObjectFactory();
  IDictionary* child = factory->CreateDictionary(nullptr, false);
  child->Set("Title", factory->CreateTextString(title, false));
  child->Set("Parent", Ref(item, item));
  Link(child, sibling);
  Recount();
  return ItemOf(child);
}

void COutlineItem::RemoveChild(IOutlineItemEx* child) {
  IDictionary* dictionary = DictionaryOf(child);
  if (!dictionary || dictionary->GetDictionary("Parent") != GetDictionary())
    ThrowEngineError(ErrorInvalidParam);
  Unlink(dictionary);
  Recount();
  SetModified(true);
}

void COutlineItem::MoveTo(IOutlineItemEx* parent, IOutlineItemEx* before) {
  IDictionary* item = GetDictionary();
  IDictionary* oldParent = item->GetDictionary("Parent");
  if (!oldParent) ThrowEngineError(ErrorInvalidUse);
  IDictionary* newParent = DictionaryOf(parent);
  if (!newParent) ThrowEngineError(ErrorInvalidParam);
  IDictionary* sibling = DictionaryOf(before);
  if (sibling && sibling->GetDictionary("Parent") != newParent) ThrowEngineError(ErrorInvalidParam);
  COutlineItem* target = FindOutlineItem(newParent);
  if (newParent == oldParent) {
    const bool isLast = !item->GetDictionary("Next");
    if (sibling == item || (sibling && sibling == item->GetDictionary("Next")) || (!sibling && isLast))
      ThrowEngineError(ErrorInvalidParam);
    target->Unlink(item);
    target->Link(item, sibling);
    return;
  }
  // Not below itself: the new parent's ancestors must not include this item.
  CWalkGuard guard;
  for (IDictionary* node = newParent; node; node = node->GetDictionary("Parent")) {
    if (node == item) ThrowEngineError(ErrorInvalidUse);
    if (!guard.Visit(node) || guard.GetVisitedCount() > CWalkGuard::kMaxDepth)
      ThrowEngineError(ErrorInvalidUse);
  }
  COutlineItem* source = FindOutlineItem(oldParent);
  source->Unlink(item);
  source->Recount();
  source->SetModified(true);
  item->Set("Parent", Ref(item, newParent));
  target->Link(item, sibling);
  target->Recount();
}

ISmartPtr<CDest> COutlineItem::ResetDest(bool remove) {
  IDictionary* item = GetDictionary();
  if (remove) {
    if (item->Get("Dest")) item->Remove("Dest");
    return nullptr;
  }
  IArray* array = item->GetObjectFactory()->CreateArray(false);
  item->Set("Dest", array);
  return MakeRef<CDest>(array, item->GetObjectFactory(), false);
}

int32_t OutlineTargetPage(IDictionary* item, CPages* pages, CNamedDests* dests) {
  if (!item || !pages) return -1;
  IObject* target = item->GetResolved("Dest");
  if (!target) {
    IDictionary* action = item->GetDictionary("A");
    IName* kind = action ? action->GetName("S") : nullptr;
    if (kind && kind->GetValue() == "GoTo") target = action->GetResolved("D");
  }
  IArray* array = nullptr;
  if (target && target->GetType() == ObjectArray) {
    array = static_cast<IArray*>(target);
  } else if (target && dests && (target->GetType() == ObjectName || target->GetType() == ObjectString)) {
    const AString& key = target->GetType() == ObjectName ? static_cast<IName*>(target)->GetValue()
                                                         : static_cast<IString*>(target)->GetValue();
    bool fromDictionary = false;
    array = dests->FindKey(key, fromDictionary);
  }
  IDictionary* page = array && array->GetCount() > 0 ? array->GetDictionaryAt(0) : nullptr;
  return page && IsPageDictionary(page) ? pages->IndexOfDictionary(page) : -1;
}

namespace {

struct PageSearch {
  CPages* pages;
  CNamedDests* dests;
  int64_t index;
  IDictionary* exact = nullptr;
  IDictionary* closest = nullptr;
  int64_t distance = INT64_MAX;
};

bool SearchBelow(IDictionary* parent, PageSearch& search, CWalkGuard& guard) {
  for (IDictionary* item = parent->GetDictionary("First"); item; item = item->GetDictionary("Next")) {
    CWalkGuard::CLevel level(guard, item);
    if (!level) return false;
    const int32_t page = OutlineTargetPage(item, search.pages, search.dests);
    if (page == search.index) {
      search.exact = item;
      return true;
    }
    if (page >= 0 && page < search.index && search.index - page < search.distance) {
      search.distance = search.index - page;
      search.closest = item;
    }
    if (SearchBelow(item, search, guard)) return true;
  }
  return false;
}

}  // namespace

COutlineItem* FindOutlineItemForPage(COutlineItem* root, CPages* pages, CNamedDests* dests, uint32_t index) {
  if (!root || !pages) return nullptr;
  PageSearch search{pages, dests, index};
  CWalkGuard guard;
  guard.Visit(root->GetDictionary());
  SearchBelow(root->GetDictionary(), search, guard);
  IDictionary* found = search.exact ? search.exact : search.closest;
  return found ? COutlineItem::FindOutlineItem(found) : nullptr;
}

CActions* COutlineItem::GetActions() {
  if (IsRoot()) ThrowEngineError(ErrorInvalidUse);
  return CActions::ForOutlineItem(GetDictionary(), TriggerMouseUp).Detach();
}
void COutlineItem::ConvertToPDFA(CConvert2PDFAContext* context) {
  if (!context) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  CWalkGuard guard;
  // Items still to convert; each is entered once, so a loop or a shared child ends the branch.
  tq_vector<IDictionary*> pending{GetDictionary()};
  while (!pending.empty()) {
    IDictionary* item = pending.back();
    pending.pop_back();
    if (!guard.Visit(item)) continue;
    CConvert2PDFAContext::CSubject subject(context, item);
    if (item->Get("A")) ConvertActionsForPDFA(item, "A", context);
    // Items link to each other by reference: one written in place of its link is given a
    // number of its own.
    bool direct = false;
    for (const char* key : {"First", "Last", "Next", "Prev", "Parent"}) {
      IObject* link = item->Get(key);
      if (link && link->GetType() == ObjectDictionary) {
        item->Set(key, Ref(item, static_cast<IDictionary*>(link)));
        direct = true;
      }
    }
    if (direct) context->Report(0x203E);
    tq_vector<IDictionary*> children;
    IDictionary* last = nullptr;
    CWalkGuard chain;
    for (IDictionary* child = item->GetDictionary("First"); child && chain.Visit(child);
         child = child->GetDictionary("Next")) {
      children.push_back(child);
      last = child;
    }
    IObject* stored = item->GetResolved("Last");
    if (stored != last) {
      if (last) {
        item->Set("Last", factory->CreateReference(last));
      } else {
        item->Remove("Last");
      }
      context->Report(0x203E);
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
}

}  // namespace PDF
}  // namespace TQ
