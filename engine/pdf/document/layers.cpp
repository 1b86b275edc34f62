/*
 * Reads, edits and evaluates a document's optional content: the groups listed under "OCGs" and the
 * default configuration "D" with its states and its "Order" tree. A layer object hangs on its
 * dictionary and is found again through it, so the same dictionary leads back to the same object.
 * Visible and locked flags live in the layer objects, filled from "D" by AttachGroups and written
 * back by Flush, while edits to the order tree go straight into the dictionaries. Visibility
 * questions run from IsOptionalContentVisible through IsLayerVisible, and one CVisibilityWalk is
 * handed down through nested memberships and expressions to remember answers and stop loops.
 */
#include "engine/pdf/document/layers.h"

#include <functional>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// A stream passes as a dictionary here, so code that walks the order tree and accepts plain
// dictionaries tests GetType itself instead of calling this.
IDictionary* AsDictionary(IObject* object) {
  object = object ? ResolveObject(object) : nullptr;
  if (!object) return nullptr;
  const int32_t type = object->GetType();
  return type == ObjectDictionary || type == ObjectStream ? static_cast<IDictionary*>(object) : nullptr;
}

IArray* AsArray(IObject* object) {
  object = object ? ResolveObject(object) : nullptr;
  return object && object->GetType() == ObjectArray ? static_cast<IArray*>(object) : nullptr;
}

// The dictionaries an array of "D" lists, by identity.
tq_set<const IObject*> Members(IArray* array) {
  // Resolved pointers go into the set, so a group reached through a reference matches the same
  // group reached directly. A null array gives an empty set, which lets the caller skip the check
  // for a missing key.
  tq_set<const IObject*> members;
  for (uint32_t i = 0, n = array ? array->GetCount() : 0; i < n; ++i) {
    if (IObject* element = ResolveObject(array->GetAt(i))) members.insert(element);
  }
  return members;
}

// The view borrows the characters of the name object and must not be kept beyond it. Null and
// anything that is not a name give an empty view, which the callers treat like a missing entry.
std::string_view NameOf(IObject* object) {
  object = object ? ResolveObject(object) : nullptr;
  if (!object || object->GetType() != ObjectName) return {};
  const AString& value = static_cast<IName*>(object)->GetValue();
  return std::string_view(value.data(), value.size());
}

}  // namespace

// Looks up what is already attached and creates nothing; GetLayer is the call that creates. The
// kind is compared before the cast, so a dictionary serving as a different object gives null. No
// reference is added for the caller.
ILayer* AttachedLayer(IDictionary* dictionary) {
  IRefObject* attached = dictionary ? dictionary->GetDocObject() : nullptr;
  if (!attached || attached->GetType() != kLayerObjectKind) return nullptr;
  return dynamic_cast<ILayer*>(attached);
}

CLayers::CLayers(IDictionary* properties) : CDocObjectT(properties) {}

IArray* CLayers::GetGroups() { return GetDictionary()->GetArray("OCGs"); }

// Counts the entries as they stand in the array, damaged ones included, so an index below this
// count can still make GetAt throw ErrorInvalidFormat.
int32_t CLayers::GetCount() {
  IArray* groups = GetGroups();
  return groups ? static_cast<int32_t>(groups->GetCount()) : 0;
}

// Creates the layer objects for all groups in one pass, so that the state lists of "D" are turned
// into sets once and not once per group. Groups that already have an object keep it and its
// current flags, which makes repeated calls harmless to unsaved changes.
void CLayers::AttachGroups() {
  IArray* groups = GetGroups();
  if (!groups) return;
  IDictionary* config = GetDictionary()->GetDictionary("D");
  const tq_set<const IObject*> on = Members(config ? config->GetArray("ON") : nullptr);
  const tq_set<const IObject*> off = Members(config ? config->GetArray("OFF") : nullptr);
  const tq_set<const IObject*> locked = Members(config ? config->GetArray("Locked") : nullptr);
  // Decides which list counts. With a base state of OFF a group shows when "ON" names it;
  // otherwise it shows unless "OFF" names it. A group in both lists is therefore shown in the
  // first case and hidden in the second.
  const bool baseOff = config && HasName(config, "BaseState", "OFF");
  for (uint32_t i = 0, n = groups->GetCount(); i < n; ++i) {
    IDictionary* group = groups->GetDictionaryAt(i);
    // Entries that are no dictionary, or serve as another object, are damage GroupAt reports.
    if (!group || group->GetDocObject()) continue;
    bool visible = true;
    if (config) visible = baseOff ? on.count(group) != 0 : off.count(group) == 0;
    // The pointer is not kept here: GroupAt picks the object up again from the group's dictionary
    // through AttachedLayer.
    new CNamedLayer(group, this, visible, locked.count(group) != 0);
  }
}

// Gives null when there is no "OCGs" array, but throws for an index past its end or an entry that
// is no usable group. The first request for a group without an object attaches all of them. The
// result carries no added reference; GetAt adds one.
INamedLayer* CLayers::GroupAt(uint32_t index) {
  IArray* groups = GetGroups();
  if (!groups) return nullptr;
  if (index >= groups->GetCount()) ThrowEngineError(ErrorOutOfRange);
  IDictionary* group = groups->GetDictionaryAt(index);
  if (!group) ThrowEngineError(ErrorInvalidFormat);
  if (!group->GetDocObject()) AttachGroups();
  ILayer* layer = AttachedLayer(group);
  // A dictionary listed as a group but attached as a membership or another object is damage.
  if (!layer || !layer->IsNamedLayer()) ThrowEngineError(ErrorInvalidFormat);
  return static_cast<INamedLayer*>(layer);
}

INamedLayer* CLayers::GetAt(int32_t index) {
  if (index == -1) ThrowEngineError(ErrorInvalidParam);
  // Negative values are turned away before the cast below, which would make large unsigned indexes
  // of them. Of these, -1 is reported as a bad parameter and the others as out of range.
  if (index < 0) ThrowEngineError(ErrorOutOfRange);
  INamedLayer* layer = GroupAt(static_cast<uint32_t>(index));
  if (layer) layer->AddRef();
  return layer;
}

// Finds or creates the layer object for a dictionary and adds no reference. Null means that the
// dictionary is no layer of this document, which the visibility code reads as "shown" or "skip
// this member", depending on the caller.
ILayer* CLayers::GetLayer(IDictionary* optionalContent) {
  if (!optionalContent) return nullptr;
  if (ILayer* layer = AttachedLayer(optionalContent)) return layer;
  // A dictionary that already serves as another object (a page, a form ...) is no layer.
  if (optionalContent->GetDocObject()) return nullptr;
  // A group dictionary counts when "OCGs" lists it. One that has the right "Type" but is not in
  // the list gets no layer.
  if (HasName(optionalContent, "Type", "OCG")) {
    IArray* groups = GetGroups();
    if (!groups) return nullptr;
    for (uint32_t i = 0, n = groups->GetCount(); i < n; ++i) {
      if (ResolveObject(groups->GetAt(i)) == optionalContent) return GroupAt(i);
    }
    return nullptr;
  }
  // Memberships appear in no list, so their object is made the first time one is asked for; the
  // next call finds it through AttachedLayer above.
  if (HasName(optionalContent, "Type", "OCMD")) return new CMembershipLayer(optionalContent, this);
  return nullptr;
}

// For a named group `viewState` chooses between its view state and its stored visible flag. It has
// no effect on a membership, whose own rules pick the flag. A dictionary without a layer counts as
// visible.
bool CLayers::IsLayerVisible(IDictionary* optionalContent, bool viewState, CVisibilityWalk& walk) {
  ILayer* layer = GetLayer(optionalContent);
  if (!layer) return true;
  if (layer->IsNamedLayer()) {
    auto* group = static_cast<INamedLayer*>(layer);
    return viewState ? group->GetViewState() : group->IsVisible();
  }
  // Evaluate takes the caller's walk, while IsVisible would start a fresh one and lose the record
  // of what is already being evaluated, so a membership that leads back to itself would go
  // unnoticed.
  if (auto* membership = dynamic_cast<CMembershipLayer*>(layer)) return membership->Evaluate(walk);
  return layer->IsVisible();
}

// The first element names the operator and the rest are operands, each a layer or a nested
// expression. An expression that is missing, empty or has an unknown operator counts as visible,
// so damage shows content and does not hide it.
bool CLayers::EvaluateExpression(IArray* expression, CVisibilityWalk& walk) {
  if (!expression) return true;
  if (auto known = walk.values.find(expression); known != walk.values.end()) return known->second;
  // When the guard refuses the level, the answer is "visible" and is not stored, because it stands
  // for a broken-off walk and not for a computed value.
  CWalkGuard::CLevel level(walk.guard, expression);
  if (!level) return true;

  // The lambda gathers its many early returns in one place, so every computed value passes through
  // the single store into the walk below.
  const bool value = [&] {
    const uint32_t count = expression->GetCount();
    if (count == 0) return true;
    const std::string_view op = NameOf(expression->GetAt(0));
    if (op.size() < 2) return true;
    // The first letter is enough to tell And, Or and Not apart.
    const char kind = op[0];
    if (kind != 'A' && kind != 'O' && kind != 'N') return true;

    // One operand: a nested expression or a layer; false when it cannot be used.
    auto operand = [&](uint32_t index, bool& visible) {
      IObject* element = ResolveObject(expression->GetAt(index));
      if (!element) return false;
      if (IArray* nested = AsArray(element)) {
        visible = EvaluateExpression(nested, walk);
        return true;
      }
      IDictionary* dictionary = AsDictionary(element);
      // An unknown dictionary has to be dropped here: IsLayerVisible would call it visible, and a
      // single one would then make an Or true.
      if (!dictionary || !GetLayer(dictionary)) return false;
      // Passing false asks for a group's stored visible flag, whereas EvaluateMembers passes true
      // and asks for the view state.
      visible = IsLayerVisible(dictionary, false, walk);
      return true;
    };

    // Not reads its first operand and ignores further ones. Without a usable operand there is
    // nothing to negate and the result is visible.
    if (kind == 'N') {
      bool visible = true;
      if (count < 2 || !operand(1, visible)) return true;
      return !visible;
    }
    const bool isAnd = kind == 'A';
    // Stops at the first operand that settles the result: a hidden one for And, a visible one for
    // Or. With operands hidden, shown, And returns false at i = 1, while Or goes on and returns
    // true at i = 2. Operands that cannot be used are passed over.
    for (uint32_t i = 1; i < count; ++i) {
      bool visible = true;
      if (!operand(i, visible)) continue;
      if (isAnd && !visible) return false;
      if (!isAnd && visible) return true;
    }
    return isAnd;
  }();
  walk.values.emplace(expression, value);
  return value;
}

IArray* CLayers::GetOrderArray() {
  IDictionary* config = GetDictionary()->GetDictionary("D");
  return config ? config->GetArray("Order") : nullptr;
}

namespace {

// The named layer interface gives no access to the dictionary, hence the cast across to
// IDocObject. A null layer or one without a dictionary ends in ErrorInvalidParam, so callers can
// use the result unchecked.
IDictionary* DictionaryOfLayer(INamedLayer* layer) {
  auto* object = dynamic_cast<IDocObject*>(layer);
  IDictionary* dictionary = object ? object->GetDictionary() : nullptr;
  if (!dictionary) ThrowEngineError(ErrorInvalidParam);
  return dictionary;
}

// Depth-first search of the order tree below `array` for the array that holds `target`
// directly.
IArray* FindHolder(IArray* array, IDictionary* target, uint32_t& position, CWalkGuard& guard) {
  // In [A [B C]] a search for C returns the inner array with `position` 1. `position` is written
  // on success alone and must not be read after a null result. The guard ends the descent when
  // arrays contain each other.
  CWalkGuard::CLevel level(guard, array);
  if (!level) return nullptr;
  for (uint32_t i = 0, n = array->GetCount(); i < n; ++i) {
    IObject* element = ResolveObject(array->GetAt(i));
    if (!element) continue;
    if (element == target) {
      position = i;
      return array;
    }
    if (element->GetType() == ObjectArray) {
      if (IArray* found = FindHolder(static_cast<IArray*>(element), target, position, guard)) return found;
    }
  }
  return nullptr;
}

// Removes the first occurrence of `target` below `array` with its children array; arrays
// emptied by the removal go as well, one level per nesting on the way back up.
bool RemoveFromTree(IArray* array, IDictionary* target, CWalkGuard& guard) {
  CWalkGuard::CLevel level(guard, array);
  if (!level) return false;
  for (uint32_t i = 0; i < array->GetCount(); ++i) {
    IObject* element = ResolveObject(array->GetAt(i));
    if (!element) continue;
    if (element == target) {
      array->RemoveAt(i);
      // After the removal the next element has moved to index i. If it is an array, it holds the
      // children of the removed group and goes too: [A [B C] D] without A becomes [D].
      if (i < array->GetCount() && AsArray(array->GetAt(i))) array->RemoveAt(i);
      return true;
    }
    if (element->GetType() == ObjectArray) {
      auto* nested = static_cast<IArray*>(element);
      if (RemoveFromTree(nested, target, guard)) {
        // In [A [B]] removing B empties the inner array, which then goes as well and leaves [A].
        // An empty array left behind would still be read as the children list of A.
        if (nested->GetCount() == 0) array->RemoveAt(i);
        return true;
      }
    }
  }
  return false;
}

// `inner` is `outer` or lies somewhere below it.
bool Contains(IArray* outer, IArray* inner, CWalkGuard& guard) {
  // Identity is tested before the guard is asked, so the array searched for is recognised even
  // where no further level can be entered.
  if (outer == inner) return true;
  CWalkGuard::CLevel level(guard, outer);
  if (!level) return false;
  for (uint32_t i = 0, n = outer->GetCount(); i < n; ++i) {
    IArray* nested = AsArray(outer->GetAt(i));
    if (nested && Contains(nested, inner, guard)) return true;
  }
  return false;
}

WString TextOf(IString* string) {
  if (!string) return {};
  return PdfTextToWide(string->GetValue());
}

WString NameText(IDictionary* group) { return TextOf(group->GetString("Name")); }

// A private use character, which sets a path apart from a plain name. GetPath puts it before each
// name, so a path begins with it, and FindLayer and PlaceAtPath test the first character to tell
// the two forms apart.
constexpr char16_t kPathSeparator = u'\uE000';

}  // namespace

// Narrows GetLayer to named groups: memberships and dictionaries that are no layer give null. No
// reference is added, so callers that hand the layer out add their own.
INamedLayer* CLayers::ListedGroup(IDictionary* group) {
  ILayer* layer = GetLayer(group);
  return layer && layer->IsNamedLayer() ? static_cast<INamedLayer*>(layer) : nullptr;
}

IArray* CLayers::FindInOrder(IDictionary* dictionary, uint32_t& position) {
  IArray* order = GetOrderArray();
  if (!order) return nullptr;
  CWalkGuard guard;
  return FindHolder(order, dictionary, position, guard);
}

// A null result has two meanings, which `missing` separates: the parent is not in the tree (true),
// or there is no list to return (false). In [A [B] C] the list of A is [B], C has none, and
// without a parent the whole order array is returned.
IArray* CLayers::ChildList(INamedLayer* parent, bool& missing) {
  missing = false;
  IArray* order = GetOrderArray();
  if (!order) return nullptr;
  if (!parent) return order;
  uint32_t at = 0;
  IArray* holder = FindInOrder(DictionaryOfLayer(parent), at);
  if (!holder) {
    missing = true;
    return nullptr;
  }
  return at + 1 < holder->GetCount() ? AsArray(holder->GetAt(at + 1)) : nullptr;
}

// Steps through the direct children of `parent`, or the top level for null; a null `previous`
// starts the list. A parent or previous layer that is not where the caller says throws, but
// without an order tree the result is simply null. The returned layer carries a reference for the
// caller.
INamedLayer* CLayers::GetNextChild(INamedLayer* previous, INamedLayer* parent) {
  if (!GetOrderArray()) return nullptr;
  bool missing = false;
  IArray* list = ChildList(parent, missing);
  if (missing) ThrowEngineError(ErrorInvalidParam);
  if (!list) {
    if (previous) ThrowEngineError(ErrorInvalidParam);
    return nullptr;
  }
  uint32_t position = 0;
  if (previous) {
    IDictionary* target = DictionaryOfLayer(previous);
    uint32_t k = 0;
    const uint32_t n = list->GetCount();
    while (k < n && ResolveObject(list->GetAt(k)) != target) ++k;
    if (k == n) ThrowEngineError(ErrorInvalidParam);
    // Skips the children array of the previous group. In [A [B] C] with A as previous, k is 0,
    // element 1 is an array, and the search goes on at 2 with C.
    position = k + 1 < n && AsArray(list->GetAt(k + 1)) ? k + 2 : k + 1;
  }
  if (position >= list->GetCount()) return nullptr;
  IObject* element = ResolveObject(list->GetAt(position));
  // The list ends at the first element that is not a plain dictionary, such as a text label or an
  // array without a group before it.
  if (!element || element->GetType() != ObjectDictionary) return nullptr;
  auto* group = static_cast<IDictionary*>(element);
  if (!group->Get("Name")) ThrowEngineError(ErrorInvalidFormat);
  INamedLayer* layer = ListedGroup(group);
  if (layer) layer->AddRef();
  return layer;
}

// Searches the direct children and not the levels below them. Unlike GetNextChild it passes over
// elements it cannot use and goes on, and a parent that is not in the tree gives null instead of
// an exception. The caller receives a reference.
INamedLayer* CLayers::FindChildByName(const char16_t* name, INamedLayer* parent) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  bool missing = false;
  IArray* list = ChildList(parent, missing);
  if (!list) return nullptr;
  for (uint32_t i = 0, n = list->GetCount(); i < n; ++i) {
    IObject* element = ResolveObject(list->GetAt(i));
    if (!element || element->GetType() != ObjectDictionary) continue;
    auto* group = static_cast<IDictionary*>(element);
    if (!group->GetString("Name") || NameText(group) != name) continue;
    if (INamedLayer* layer = ListedGroup(group)) {
      layer->AddRef();
      return layer;
    }
  }
  return nullptr;
}

// A null `parent` means the top level and a null `before` means the end of the list. The checks on
// both come before the layer is taken out, so a call refused because of them leaves the layer in
// its list.
void CLayers::MoveInOrder(INamedLayer* layer, INamedLayer* before, INamedLayer* parent) {
  if (!layer || layer == before || layer == parent) ThrowEngineError(ErrorInvalidParam);
  IDictionary* dictionary = DictionaryOfLayer(layer);
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IDictionary* config = GetDictionary()->GetDictionary("D");
  if (!config) {
    config = factory->CreateDictionary(nullptr, false);
    GetDictionary()->Set("D", config);
  }
  IArray* order = config->GetArray("Order");
  if (!order) {
    order = factory->CreateArray(false);
    config->Set("Order", order);
  }

  // Where the layer is now, with its children array.
  uint32_t i = 0;
  IArray* from = FindInOrder(dictionary, i);
  IArray* following = from && i + 1 < from->GetCount() ? AsArray(from->GetAt(i + 1)) : nullptr;

  IArray* target = order;
  if (parent) {
    uint32_t at = 0;
    IArray* holder = FindInOrder(DictionaryOfLayer(parent), at);
    if (!holder) ThrowEngineError(ErrorInvalidParam);
    // A layer placed below one of its own descendants would take its subtree into itself.
    if (following) {
      CWalkGuard guard;
      // In [A [B]] moving A below B finds [B] as the holder of B, and [B] is also the list that
      // follows A, so the call is refused.
      if (Contains(following, holder, guard)) ThrowEngineError(ErrorInvalidParam);
    }
    target = at + 1 < holder->GetCount() ? AsArray(holder->GetAt(at + 1)) : nullptr;
    if (!target) {
      target = factory->CreateArray(false);
      holder->Insert(target, at + 1);
    }
  }
  // Starts at the end, so without `before` the layer is appended. `before` is looked for in the
  // target list itself; a group deeper in the tree is refused.
  uint32_t p = target->GetCount();
  if (before) {
    auto* object = dynamic_cast<IDocObject*>(before);
    IDictionary* beforeDictionary = object ? object->GetDictionary() : nullptr;
    if (!beforeDictionary) ThrowEngineError(ErrorInvalidParam);
    uint32_t k = 0;
    while (k < target->GetCount() && ResolveObject(target->GetAt(k)) != beforeDictionary) ++k;
    if (k == target->GetCount()) ThrowEngineError(ErrorInvalidParam);
    p = k;
  }

  IArray* children = nullptr;
  if (from) {
    from->RemoveAt(i);
    if (following) {
      children = following;
      from->RemoveAt(i);
    }
    // Taking elements out of the same list shifts the insert position. In [A [B] C D], moving A
    // before D has i = 0 and p = 3; A and [B] are gone, p becomes 1, and the result is [C A [B]
    // D].
    if (from == target && i <= p) p -= children ? 2 : 1;
  }
  // The children go in first and the group second at the same index, which pushes the children to
  // p + 1, directly behind their group, where ChildList looks for them.
  if (children) target->Insert(children, p);
  target->Insert(factory->CreateReference(dictionary), p);
}

// Takes the layer out of the tree together with its whole subtree; all of them stay listed in
// "OCGs". RemoveAt differs in that it keeps the children in the tree.
void CLayers::RemoveFromOrder(INamedLayer* layer) {
  if (!layer) ThrowEngineError(ErrorInvalidParam);
  IDictionary* dictionary = DictionaryOfLayer(layer);
  IDictionary* config = GetDictionary()->GetDictionary("D");
  IArray* order = config ? config->GetArray("Order") : nullptr;
  if (!order) return;
  CWalkGuard guard;
  RemoveFromTree(order, dictionary, guard);
  // An emptied "Order" is removed, after which HasOrder answers false.
  if (order->GetCount() == 0) config->Remove("Order");
}

// With `keepArray` an empty "Order" array remains, so HasOrder still answers true; without it the
// key goes and HasOrder answers false.
void CLayers::ResetOrder(bool keepArray) {
  IDictionary* config = GetDictionary()->GetDictionary("D");
  if (!config) return;
  if (!keepArray) {
    if (config->Get("Order")) config->Remove("Order");
    return;
  }
  if (IArray* order = config->GetArray("Order")) {
    while (order->GetCount() != 0) order->RemoveAt(order->GetCount() - 1);
  }
}

bool CLayers::HasOrder() { return GetOrderArray() != nullptr; }

INamedLayer* CLayers::GetParent(INamedLayer* layer) {
  if (!layer) ThrowEngineError(ErrorInvalidParam);
  IDictionary* dictionary = DictionaryOfLayer(layer);
  IArray* order = GetOrderArray();
  if (!order) return nullptr;
  // The group whose children array holds the layer: the group right before that array in
  // its enclosing array.
  IDictionary* parent = nullptr;
  CWalkGuard guard;
  // The lambda receives itself as `self` because it has no name to call inside its own body.
  // `owner` is the group in front of the array being searched. In [A [B]] the inner array is
  // entered with A as owner, so the parent of B is A.
  auto search = [&](auto& self, IArray* array, IDictionary* owner) -> bool {
    CWalkGuard::CLevel level(guard, array);
    if (!level) return false;
    IDictionary* previous = nullptr;
    for (uint32_t i = 0, n = array->GetCount(); i < n; ++i) {
      IObject* element = ResolveObject(array->GetAt(i));
      if (!element) {
        previous = nullptr;
        continue;
      }
      if (element == dictionary) {
        parent = owner;
        return true;
      }
      if (element->GetType() == ObjectArray) {
        if (self(self, static_cast<IArray*>(element), previous)) return true;
        // Children belong to a group directly before their array. A second array in a row, or one
        // that follows a null entry or a text label, therefore has no owner.
        previous = nullptr;
      } else {
        previous = element->GetType() == ObjectDictionary ? static_cast<IDictionary*>(element) : nullptr;
      }
    }
    return false;
  };
  // A layer found at the top level or in an array without an owner gives null, just like a layer
  // that is not in the tree.
  if (!search(search, order, nullptr) || !parent) return nullptr;
  if (!parent->Get("Name")) ThrowEngineError(ErrorInvalidFormat);
  INamedLayer* group = ListedGroup(parent);
  if (group) group->AddRef();
  return group;
}

// Collects in one pass the groups that repeated GetNextChild calls would return, each with its
// children array. [A [B] C] gives A with [B] and C with null. The stored layer pointers carry no
// reference.
void CLayers::ChildrenOf(IArray* list, tq_vector<OrderChild>& children) {
  children.clear();
  if (!list) return;
  tq_set<const IObject*> seen;
  const uint32_t count = list->GetCount();
  for (uint32_t position = 0; position < count;) {
    IObject* element = ResolveObject(list->GetAt(position));
    if (!element || element->GetType() != ObjectDictionary) break;
    auto* group = static_cast<IDictionary*>(element);
    if (!group->Get("Name")) ThrowEngineError(ErrorInvalidFormat);
    INamedLayer* layer = ListedGroup(group);
    // A group listed twice in one list would make GetNextChild go round: the list ends there.
    if (!layer || !seen.insert(group).second) break;
    IArray* own = position + 1 < count ? AsArray(list->GetAt(position + 1)) : nullptr;
    children.push_back({group, layer, own});
    position += own ? 2 : 1;
  }
}

ISmartPtr<IStr> CLayers::GetPath(INamedLayer* layer) {
  if (!layer) ThrowEngineError(ErrorInvalidParam);
  IDictionary* dictionary = DictionaryOfLayer(layer);
  // The chain from a top-level group down to the layer, walked as GetNextChild lists them.
  tq_vector<IDictionary*> chain;
  CWalkGuard guard;
  auto search = [&](auto& self, IArray* list) -> bool {
    CWalkGuard::CLevel level(guard, list);
    if (!level) return false;
    tq_vector<OrderChild> children;
    ChildrenOf(list, children);
    for (const OrderChild& child : children) {
      chain.push_back(child.group);
      // On success the function returns before the pop, so `chain` keeps the groups from the top
      // level down to the layer. A branch without the layer takes its group off again.
      if (child.group == dictionary || (child.children && self(self, child.children))) return true;
      chain.pop_back();
    }
    return false;
  };
  WString path;
  // A layer reached through the tree gets a path with a separator before each name; one that is
  // not reached but is listed gets its bare name. FindLayer accepts both forms. An empty result is
  // returned as null.
  if (IArray* order = GetOrderArray(); order && search(search, order)) {
    for (IDictionary* group : chain) {
      path += kPathSeparator;
      path += NameText(group);
    }
  } else if (ListedGroup(dictionary) == layer) {
    path = NameText(dictionary);
  }
  if (path.empty()) return nullptr;
  return CRefString::CreateFromWide(path);
}

// A text without a leading separator is a name looked up in "OCGs", where the first match wins;
// otherwise it is a path followed down the order tree. Null means that nothing was found, and a
// found layer carries a reference for the caller.
INamedLayer* CLayers::FindLayer(const char16_t* nameOrPath) {
  if (!nameOrPath || !*nameOrPath) ThrowEngineError(ErrorInvalidParam);
  if (nameOrPath[0] != kPathSeparator) {
    const int32_t index = IndexOfName(nameOrPath);
    return index < 0 ? nullptr : GetAt(index);
  }
  IArray* order = GetOrderArray();
  if (!order) return nullptr;
  // The leading separator is cut off, so offsets count from the first letter of the first name.
  const std::u16string_view path(nameOrPath + 1);
  // (list, offset of the rest of the path) pairs searched before without a result: a tree
  // that repeats names or holds itself cannot make the search try the same thing twice.
  tq_set<std::pair<const void*, size_t>> failed;
  CWalkGuard depth;
  auto search = [&](auto& self, IArray* list, size_t offset) -> INamedLayer* {
    // The pair is entered before the search and not after it, so a tree that leads back to the
    // same list with the same rest of the path ends here too.
    if (!list || !failed.insert({list, offset}).second) return nullptr;
    if (depth.GetDepth() >= CWalkGuard::kMaxDepth) return nullptr;
    const size_t cut = path.find(kPathSeparator, offset);
    const std::u16string_view head =
        path.substr(offset, cut == std::u16string_view::npos ? std::u16string_view::npos : cut - offset);
    tq_vector<OrderChild> children;
    ChildrenOf(list, children);
    // Runs from the last child to the first, so among siblings of the same name the last one is
    // tried first.
    for (size_t i = children.size(); i-- > 0;) {
      if (NameText(children[i].group) != head) continue;
      if (cut == std::u16string_view::npos) {
        children[i].layer->AddRef();
        return children[i].layer;
      }
      CWalkGuard::CLevel level(depth, children[i].group);
      if (!level) continue;
      // Goes on behind the separator. For the names A and B, `cut` is 1, `head` is A, and the
      // children are searched from offset 2 for B. If that fails, the loop tries the next sibling
      // called A.
      if (INamedLayer* found = self(self, children[i].children, cut + 1)) return found;
    }
    return nullptr;
  };
  return search(search, order, 0);
}

// Uses all of the path except its last name, which is not compared with the name of the layer. A
// plain name changes nothing.
void CLayers::PlaceAtPath(const char16_t* path, INamedLayer* layer) {
  if (!path || !*path || !layer) ThrowEngineError(ErrorInvalidParam);
  if (path[0] != kPathSeparator) return;
  const WString text(path);
  const size_t cut = text.rfind(kPathSeparator);
  ISmartPtr<INamedLayer> parent;
  // For a path of A and B, `cut` is 2 and the parent is looked up by the path of A. Adopt takes
  // over the reference that FindLayer added. With one name, or when no parent is found, the layer
  // goes to the end of the top level.
  if (cut > 0) parent = ISmartPtr<INamedLayer>::Adopt(FindLayer(text.substr(0, cut).c_str()));
  MoveInOrder(layer, nullptr, parent.Get());
}

// Returns the index of the first group with this name in "OCGs", or -1; names need not be unique.
// Groups without a name string are passed over.
int32_t CLayers::IndexOfName(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  IArray* groups = GetGroups();
  if (!groups) return -1;
  for (uint32_t i = 0, n = groups->GetCount(); i < n; ++i) {
    IDictionary* group = groups->GetDictionaryAt(i);
    if (group && group->GetString("Name") && NameText(group) == name) return static_cast<int32_t>(i);
  }
  return -1;
}

// Puts the new group into "OCGs" but not into the order tree; MoveInOrder or PlaceAtPath does
// that. A name already in use is accepted.
INamedLayer* CLayers::AddLayer(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IArray* groups = GetGroups();
  if (!groups) {
    groups = factory->CreateArray(false);
    GetDictionary()->Set("OCGs", groups);
  }
  IDictionary* group = factory->CreateDictionary(nullptr, false);
  group->Set("Type", factory->CreateName("OCG", true, false));
  group->Set("Name", factory->CreateTextString(name, false));
  groups->Insert(factory->CreateReference(group), groups->GetCount());
  SetModified(true);
  // Built directly and not through AttachGroups, which would take the state from "D" and hide the
  // new group under a base state of OFF. The added reference belongs to the caller.
  INamedLayer* layer = new CNamedLayer(group, this, true, false);
  layer->AddRef();
  return layer;
}

namespace {

// Removes every element of `array` that is `target`; true when one went.
bool RemoveAll(IArray* array, IDictionary* target) {
  bool removed = false;
  // Runs backwards, so a removal does not shift the elements still to be tested.
  for (uint32_t i = array ? array->GetCount() : 0; i-- > 0;) {
    if (ResolveObject(array->GetAt(i)) == target) {
      array->RemoveAt(i);
      removed = true;
    }
  }
  return removed;
}

// Every occurrence of `target` in the order tree below `array`. Its children move up into its
// place, so that the groups below it stay in the tree.
void RemoveFromOrderTree(IArray* array, IDictionary* target, CWalkGuard& guard) {
  CWalkGuard::CLevel level(guard, array);
  if (!level) return;
  for (uint32_t i = 0; i < array->GetCount();) {
    IObject* element = ResolveObject(array->GetAt(i));
    if (element == target) {
      array->RemoveAt(i);
      // In [A [B C] D] removing A moves [B C] to index 0. It is cleaned, taken out and replaced by
      // its elements, which gives [B C D]. A children array that the guard has already seen, for
      // instance one that encloses this list, stays as it is and is not unfolded.
      IArray* children = i < array->GetCount() ? AsArray(array->GetAt(i)) : nullptr;
      if (children && !guard.WasVisited(children)) {
        RemoveFromOrderTree(children, target, guard);
        array->RemoveAt(i);
        for (uint32_t k = 0, n = children->GetCount(); k < n; ++k) array->Insert(children->GetAt(k), i + k);
      }
      // `i` stays where it is, because another element has moved to that index and has to be
      // tested as well.
      continue;
    }
    if (element && element->GetType() == ObjectArray)
      RemoveFromOrderTree(static_cast<IArray*>(element), target, guard);
    ++i;
  }
}

// A visibility expression without `target`: operands naming it go, nested expressions are
// cleaned the same way.
void RemoveFromExpression(IArray* expression, IDictionary* target, CWalkGuard& guard) {
  CWalkGuard::CLevel level(guard, expression);
  if (!level) return;
  // Stops before index 0, which holds the operator. With three elements it visits 2 and then 1,
  // and running backwards keeps these indexes valid after a removal.
  for (uint32_t i = expression->GetCount(); i-- > 1;) {
    IObject* element = ResolveObject(expression->GetAt(i));
    if (element == target) {
      expression->RemoveAt(i);
    } else if (element && element->GetType() == ObjectArray) {
      RemoveFromExpression(static_cast<IArray*>(element), target, guard);
    }
  }
}

// Serves both "D" and the entries of "Configs"; null is accepted because a damaged entry there is
// no dictionary.
void RemoveFromConfiguration(IDictionary* config, IDictionary* target) {
  if (!config) return;
  for (const char* key : {"ON", "OFF", "Locked"}) RemoveAll(config->GetArray(key), target);
  if (IArray* order = config->GetArray("Order")) {
    CWalkGuard guard;
    RemoveFromOrderTree(order, target, guard);
    if (order->GetCount() == 0) config->Remove("Order");
  }
  if (IArray* radio = config->GetArray("RBGroups")) {
    for (uint32_t i = radio->GetCount(); i-- > 0;) {
      IArray* set = radio->GetArrayAt(i);
      // A radio button set goes when this removal emptied it. One that was already empty stays,
      // since RemoveAll then reports false.
      if (set && RemoveAll(set, target) && set->GetCount() == 0) radio->RemoveAt(i);
    }
  }
  if (IArray* usage = config->GetArray("AS")) {
    for (uint32_t i = 0, n = usage->GetCount(); i < n; ++i) {
      IDictionary* application = usage->GetDictionaryAt(i);
      if (application) RemoveAll(application->GetArray("OCGs"), target);
    }
  }
}

void RemoveFromMembership(IDictionary* membership, IDictionary* target) {
  IObject* members = membership->Get("OCGs");
  // "OCGs" holds either one group or an array of them. A single group is taken out with its key,
  // after which EvaluateMembers finds no members and answers visible.
  if (members && ResolveObject(members) == target) {
    membership->Remove("OCGs");
  } else if (IArray* list = AsArray(members)) {
    RemoveAll(list, target);
  }
  if (IArray* expression = AsArray(membership->Get("VE"))) {
    CWalkGuard guard;
    RemoveFromExpression(expression, target, guard);
  }
}

// Every membership dictionary reachable from `root`, each once.
void ForEachMembership(IObject* root, const std::function<void(IDictionary*)>& visit) {
  // Uses its own stack instead of recursion, so deeply nested documents do not use up the call
  // stack. `seen` stops the loops that links back to a parent create.
  CWalkGuard seen;
  tq_vector<IObject*> pending{root};
  while (!pending.empty()) {
    IObject* object = ResolveObject(pending.back());
    pending.pop_back();
    if (!object || !seen.Visit(object)) continue;
    const int32_t type = object->GetType();
    if (type == ObjectArray) {
      auto* array = static_cast<IArray*>(object);
      for (uint32_t i = 0, n = array->GetCount(); i < n; ++i) pending.push_back(array->GetAt(i));
    } else if (type == ObjectDictionary || type == ObjectStream) {
      auto* dictionary = static_cast<IDictionary*>(object);
      // The visitor runs before the entries are counted and read, so it may remove entries from
      // the dictionary it is given, and removed ones are not followed.
      if (HasName(dictionary, "Type", "OCMD")) visit(dictionary);
      for (uint32_t i = 0, n = dictionary->GetCount(); i < n; ++i) {
        if (const DictEntry* entry = dictionary->GetEntryAt(i)) pending.push_back(entry->second);
      }
    }
  }
}

}  // namespace

// Removes the group and every mention of it that the configurations and memberships hold. The
// search for memberships covers everything reachable from the catalog, so its cost grows with the
// document and not with the number of layers.
void CLayers::RemoveAt(int32_t index) {
  IArray* groups = GetGroups();
  if (!groups || index == -1) ThrowEngineError(ErrorInvalidParam);
  if (index < 0 || static_cast<uint32_t>(index) >= groups->GetCount()) ThrowEngineError(ErrorOutOfRange);
  IDictionary* group = groups->GetDictionaryAt(static_cast<uint32_t>(index));
  // An entry that is no dictionary cannot be named by identity anywhere else, so dropping it from
  // the list is enough.
  if (!group) {
    groups->RemoveAt(static_cast<uint32_t>(index));
    SetModified(true);
    return;
  }
  // Removes by identity and not by index, because the same group may be listed more than once.
  RemoveAll(groups, group);
  RemoveFromConfiguration(GetDictionary()->GetDictionary("D"), group);
  if (IArray* configs = GetDictionary()->GetArray("Configs")) {
    for (uint32_t i = 0, n = configs->GetCount(); i < n; ++i)
      RemoveFromConfiguration(configs->GetDictionaryAt(i), group);
  }
  IDOMService* dom = GetDictionary()->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  // Without a catalog the search is limited to what the layer properties themselves reach.
  IObject* root = collections ? static_cast<IObject*>(collections->GetCatalog()) : GetDictionary();
  ForEachMembership(root, [&](IDictionary* membership) { RemoveFromMembership(membership, group); });
  SetModified(true);
}

// Acts for part 1 alone. An empty properties dictionary means that there is nothing to drop, so
// nothing is reported.
void CLayers::ConvertToPDFA(CConvert2PDFAContext* context) {
  if (!context) ThrowEngineError(ErrorInvalidParam);
  if (!context->IsPart1()) return;
  IDictionary* properties = GetDictionary();
  if (properties->GetCount() == 0) return;
  // Every layer shows: what a hidden one held now appears, so the change is reported.
  properties->Clear();
  IDOMService* dom = properties->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  if (IDictionary* catalog = collections ? collections->GetCatalog() : nullptr)
    catalog->Remove("OCProperties");
  // The dictionaries already hold the final state, so no change is left waiting to be written.
  SetModified(false);
  context->Report(0x2007);
}

void CLayers::Flush() {
  IDictionary* properties = GetDictionary();
  IArray* groups = GetGroups();
  // Without groups the remaining entries have nothing to refer to, so the whole properties
  // dictionary is emptied, configurations included.
  if (!groups || groups->GetCount() == 0) {
    properties->Clear();
    SetModified(false);
    return;
  }
  IObjectFactory* factory = properties->GetObjectFactory();
  IDictionary* config = properties->GetDictionary("D");
  if (!config) {
    config = factory->CreateDictionary(nullptr, false);
    properties->Set("D", config);
  }
  // Must come before "ON", "OFF" and "Locked" are rewritten below: a group without a layer object
  // still has its state in those lists alone and would lose it.
  AttachGroups();
  tq_vector<IDictionary*> shown, hidden, locked;
  for (uint32_t i = 0, n = groups->GetCount(); i < n; ++i) {
    IDictionary* group = groups->GetDictionaryAt(i);
    INamedLayer* layer = group ? ListedGroup(group) : nullptr;
    // Entries without a usable layer go into none of the lists.
    if (!layer) continue;
    (layer->IsVisible() ? shown : hidden).push_back(group);
    if (layer->IsLocked()) locked.push_back(group);
  }
  auto references = [&](const tq_vector<IDictionary*>& list) {
    IArray* array = factory->CreateArray(false);
    for (IDictionary* group : list) array->Insert(factory->CreateReference(group), array->GetCount());
    return array;
  };
  if (locked.empty()) {
    if (config->Get("Locked")) config->Remove("Locked");
  } else {
    config->Set("Locked", references(locked));
  }
  if (config->Get("OFF")) config->Remove("OFF");
  if (config->Get("ON")) config->Remove("ON");
  // Writes the shortest form that AttachGroups reads back to the same states. All shown gives ON
  // and all hidden gives OFF, both without lists. With A shown and B hidden, both lists are
  // written, and on reading the "OFF" list hides B.
  if (hidden.empty()) {
    config->Set("BaseState", factory->CreateName("ON", true, false));
  } else if (shown.empty()) {
    config->Set("BaseState", factory->CreateName("OFF", true, false));
  } else {
    config->Set("BaseState", factory->CreateName("Unchanged", true, false));
    config->Set("ON", references(shown));
    config->Set("OFF", references(hidden));
  }
  SetModified(false);
}

CNamedLayer::CNamedLayer(IDictionary* group, CLayers* layers, bool visible, bool locked)
    : CDocObjectT(group), m_layers(layers), m_visible(visible), m_locked(locked), m_viewState(visible) {
  // The owner is required because the setters report changes through it.
  if (!layers) ThrowEngineError(ErrorInvalidUse);
}

void CNamedLayer::SetVisible(bool visible) {
  // Set before the early return, so a view state that differs from the stored flag is brought into
  // line even when the stored flag already has the new value. Flush does not write the view state.
  m_viewState = visible;
  if (m_visible == visible) return;
  m_visible = visible;
  m_layers->SetModified(true);
}

void CNamedLayer::SetLocked(bool locked) {
  if (m_locked == locked) return;
  m_locked = locked;
  m_layers->SetModified(true);
}

ISmartPtr<IStr> CNamedLayer::GetName() {
  IString* name = GetDictionary()->GetString("Name");
  return name ? CRefString::CreateFromWide(PdfTextToWide(name->GetValue())) : nullptr;
}

// Null and texts that come out empty leave the old name in place. The name goes straight into the
// dictionary, so unlike the flags it does not wait for Flush.
void CNamedLayer::SetName(const char16_t* name) {
  if (!name) return;
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IString* text = factory->CreateTextString(name, false);
  if (text->GetValue().empty()) return;
  IString* current = GetDictionary()->GetString("Name");
  // Compares the encoded forms, so setting the same name again does not touch the dictionary.
  if (current && current->GetValue() == text->GetValue()) return;
  GetDictionary()->Set("Name", text);
}

ISmartPtr<IStr> CNamedLayer::GetIntent() {
  IName* intent = GetDictionary()->GetName("Intent");
  // "View" is the default that the PDF standard gives to a group without an intent.
  if (!intent) return CRefString::Create(u"View");
  const AString& bytes = intent->GetValue();
  return CRefString::CreateFromWide(
      OS::CSystemTools::Instance()->MultiByteToWide(bytes.data(), static_cast<int32_t>(bytes.size()), 0));
}

void CNamedLayer::SetIntent(const char16_t* intent) {
  IDictionary* group = GetDictionary();
  // Null or empty text takes the entry out, after which GetIntent answers "View" again.
  if (!intent || !*intent) {
    if (group->Get("Intent")) group->Remove("Intent");
    return;
  }
  const AString bytes = OS::CSystemTools::Instance()->WideToMultiByte(intent, -1, 0);
  IName* current = group->GetName("Intent");
  if (current && current->GetValue() == bytes) return;
  group->Set("Intent", group->GetObjectFactory()->CreateName(bytes, false, false));
}

CMembershipLayer::CMembershipLayer(IDictionary* membership, CLayers* layers)
    : CDocObjectT(membership), m_layers(layers) {
  if (!layers) ThrowEngineError(ErrorInvalidUse);
}

bool CMembershipLayer::IsVisible() {
  // Each question starts with a new walk, because remembered answers would be out of date once a
  // layer is switched.
  CVisibilityWalk walk;
  return Evaluate(walk);
}

bool CMembershipLayer::Evaluate(CVisibilityWalk& walk) {
  IDictionary* membership = GetDictionary();
  // Asked before the guard, since the table holds finished answers. A membership still being
  // evaluated is not in it, goes on to the guard, and counts as visible when the level is refused.
  if (auto known = walk.values.find(membership); known != walk.values.end()) return known->second;
  CWalkGuard::CLevel level(walk.guard, membership);
  if (!level) return true;
  const bool value = EvaluateMembers(walk);
  walk.values.emplace(membership, value);
  return value;
}

bool CMembershipLayer::EvaluateMembers(CVisibilityWalk& walk) {
  IDictionary* membership = GetDictionary();
  // A visibility expression takes precedence: "OCGs" and "P" are not looked at when one is
  // present.
  if (IArray* expression = AsArray(membership->Get("VE")))
    return m_layers->EvaluateExpression(expression, walk);

  IObject* members = membership->GetResolved("OCGs");
  if (!members) return true;

  // The policy: AllOn, AnyOn, AllOff, AnyOff; a missing or short name is AnyOn.
  const std::string_view policy = NameOf(membership->Get("P"));
  bool all = false;
  bool on = true;
  // Two letters tell the four policies apart: the second is l in All and n in Any, the fifth is n
  // in On and f in Off. AnyOff gives all = false and on = false. The length check keeps index 4
  // inside the name.
  if (policy.size() > 4) {
    all = policy[1] == 'l';
    on = policy[4] == 'n';
  }

  // A member's state: -1 when it has no layer object and is skipped.
  auto stateOf = [&](IDictionary* member) {
    if (!m_layers->GetLayer(member)) return -1;
    return m_layers->IsLayerVisible(member, true, walk) ? 1 : 0;
  };

  if (IDictionary* single = AsDictionary(members); single && members->GetType() != ObjectArray) {
    const int state = stateOf(single);
    if (state < 0) return true;
    // With one member All and Any mean the same, so only On or Off matters.
    return on ? state == 1 : state == 0;
  }
  IArray* list = AsArray(members);
  if (!list) return true;
  const uint32_t count = list->GetCount();
  if (count == 0) return true;
  for (uint32_t i = 0; i < count; ++i) {
    IDictionary* member = list->GetDictionaryAt(i);
    if (!member) continue;
    const int state = stateOf(member);
    if (state < 0) continue;
    const bool memberOn = state == 1;
    // Each line returns as soon as one member settles its policy. With one shown and one hidden
    // member AllOn returns false at the hidden one, AnyOn returns true at the shown one, AllOff
    // returns false at the shown one and AnyOff returns true at the hidden one.
    if (all && on && !memberOn) return false;
    if (!all && on && memberOn) return true;
    if (all && !on && memberOn) return false;
    if (!all && !on && !memberOn) return true;
  }
  // No member settled the policy: for All there was no exception, which is true; for Any there was
  // no match, which is false.
  return all;
}

// Content counts as visible whenever its entry is no dictionary or the document offers no layers
// to ask.
bool IsOptionalContentVisible(IDOMService* dom, IObject* optionalContent) {
  IDictionary* dictionary = AsDictionary(optionalContent);
  if (!dictionary) return true;
  // An attached layer answers by itself, without the way through the document's collections.
  if (ILayer* layer = AttachedLayer(dictionary)) return layer->IsVisible();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  CLayers* layers = collections ? collections->GetLayers() : nullptr;
  if (!layers) return true;
  // A document that declares no layers hides nothing: marked content that names groups or
  // memberships of its own is drawn, as every reader draws it.
  IDictionary* catalog = collections->GetCatalog();
  // Both conditions are needed: a document that has "OCProperties" but an empty group list still
  // goes through the evaluation below.
  if (layers->GetCount() == 0 && (!catalog || !AsDictionary(catalog->Get("OCProperties")))) return true;
  CVisibilityWalk walk;
  return layers->IsLayerVisible(dictionary, false, walk);
}

// Prefers the object already attached and otherwise lets the document's layers find or create it.
// The result carries a reference that the caller has to release; null means no entry or no layer.
IRefObject* GetOptionalContentOf(IDictionary* owner) {
  IDictionary* dictionary = owner ? AsDictionary(owner->Get("OC")) : nullptr;
  if (!dictionary) return nullptr;
  ILayer* layer = AttachedLayer(dictionary);
  if (!layer) {
    IDOMService* dom = owner->GetDOM();
    IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
    CLayers* layers = collections ? collections->GetLayers() : nullptr;
    layer = layers ? layers->GetLayer(dictionary) : nullptr;
  }
  if (layer) layer->AddRef();
  return layer;
}

// A null layer removes the entry, which makes the owner's content unconditional again.
void SetOptionalContentOf(IDictionary* owner, IRefObject* layer) {
  if (!owner) ThrowEngineError(ErrorInvalidUse);
  if (!layer) {
    if (owner->Get("OC")) owner->Remove("OC");
    return;
  }
  auto* object = dynamic_cast<IDocObject*>(layer);
  IDictionary* dictionary = object && dynamic_cast<ILayer*>(layer) ? object->GetDictionary() : nullptr;
  // Owner and layer must share one object factory, because the reference written below is made by
  // the owner's factory for the layer's dictionary.
  if (!dictionary || dictionary->GetObjectFactory() != owner->GetObjectFactory())
    ThrowEngineError(ErrorInvalidParam);
  // An entry that already leads to this layer is left alone, so the owner is not changed without
  // need.
  if (IObject* current = owner->Get("OC"); current && ResolveObject(current) == dictionary) return;
  owner->Set("OC", owner->GetObjectFactory()->CreateReference(dictionary));
}

}  // namespace PDF
}  // namespace TQ
