/*
 * Implements the editing of the field tree directly on the PDF dictionaries, for groups and for
 * the form as root. The functions in NodeOps take the node and the form's dictionary; when the two
 * are equal, the node is the root, its kids are in "Fields" and they have no "Parent" entry. A
 * move has to keep two things in step, the array that lists a kid and the kid's "Parent", and it
 * checks names and cycles before relinking. CFormGroupNode only looks up its form and forwards,
 * while CFormFields calls the same functions with itself as both arguments. Changes end by marking
 * the form as modified.
 */
#include "engine/pdf/forms/form_group_node.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/forms/calculation_order.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/form_tree.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// A node for which no form is found is accepted and nothing is marked.
void SetFormModified(IDictionary* node) {
  if (CFormFields* form = FormTree::FormOf(node)) form->SetModified(true);
}

// Gives an array that is not null and for which the index is valid. The entry at the index may
// still be something other than a dictionary, so callers check the kid for null themselves.
IArray* RequireKid(IDictionary* node, IDictionary* form, uint32_t index) {
  IArray* kids = FormTree::GetKidArray(node, form);
  if (!kids || index >= kids->GetCount()) ThrowEngineError(ErrorOutOfRange);
  return kids;
}

// Whether `kid` is `node` or one of its ancestors along "Parent": such a kid makes the tree a
// ring, and a walk down the kids would never end.
bool IsNodeOrAncestor(IDictionary* node, IDictionary* kid) {
  // The guard stops the walk at a dictionary seen before, so a ring in the "Parent" entries ends
  // it, and the depth limit bounds a very long chain. In both cases the answer is false unless the
  // kid was met first.
  CWalkGuard guard;
  for (IDictionary* at = node; at && guard.GetVisitedCount() < CWalkGuard::kMaxDepth && guard.Visit(at);
       at = at->GetDictionary("Parent"))
    if (at == kid) return true;
  return false;
}

bool IsValidPartialName(const char16_t* name) {
  // A period would make the name read as two levels in a full name, so "a.b" is refused, like null
  // and the empty name.
  if (!name || !*name) return false;
  for (const char16_t* c = name; *c; ++c)
    if (*c == u'.') return false;
  return true;
}

// Takes a node whose kid array became empty out of the tree, and its ancestors that become
// empty with it.
void RemoveEmptyUpwards(IDictionary* node, IDictionary* form) {
  CWalkGuard guard;
  // A missing "Kids" array counts as empty. The walk ends at the first ancestor that still has a
  // kid, and it never removes the form itself.
  while (node && node != form && guard.Visit(node)) {
    IArray* kids = node->GetArray("Kids");
    if (kids && kids->GetCount() != 0) return;
    // Parent and holder array are both read before "Parent" is removed, because afterwards the
    // node no longer tells where it was listed.
    IDictionary* parent = node->GetDictionary("Parent");
    FormTree::RemoveFrom(FormTree::GetHolderArray(node, form), node);
    node->Remove("Parent");
    node = parent;
  }
}

// Removes a terminal field's widgets from their pages and the field from the form's list
// and calculation order.
void ForgetTerminal(IDictionary* field, CFormFields* form) {
  // Without a form only the pages are cleaned. Erasing from the list moves later fields down by
  // one, so field indices held by a caller change.
  if (form) {
    CalcOrderRemoveDictionary(form->GetDictionary(), field);
    tq_vector<IDictionary*>& list = form->GetFieldDictionaries();
    auto it = std::find(list.begin(), list.end(), field);
    if (it != list.end()) list.erase(it);
  }
  FormTree::RemoveWidgetsFromPages(field);
}

// Empties a group, children before the group; a node met twice (a damaged tree) only leaves
// the array that lists it again.
void RemoveSubtree(IDictionary* node, CFormFields* form, CWalkGuard& guard) {
  // The guard is shared by the whole recursion, and a refused level ends this branch, which keeps
  // a ring among the kids from recursing without end.
  CWalkGuard::CLevel level(guard, node);
  if (!level) return;
  if (!FormTree::IsGroupDictionary(node)) {
    ForgetTerminal(node, form);
    return;
  }
  IArray* kids = node->GetArray("Kids");
  // Works on entry 0 until nothing is left: with kids x and y, x is emptied and removed, then y
  // has moved to 0. Entries that are not dictionaries are removed as well.
  while (kids && kids->GetCount() != 0) {
    IDictionary* kid = FormTree::DictionaryAt(kids, 0);
    if (kid) RemoveSubtree(kid, form, guard);
    // The recursion may have changed this same array in a damaged tree, so the count is read again
    // before the removal.
    if (kids->GetCount() == 0) break;
    kids->RemoveAt(0);
  }
}

}  // namespace

namespace NodeOps {

uint32_t GetKidCount(IDictionary* node, IDictionary* form) {
  IArray* kids = FormTree::GetKidArray(node, form);
  return kids ? kids->GetCount() : 0;
}

ISmartPtr<IFormNode> GetKid(IDictionary* node, IDictionary* form, uint32_t index) {
  IArray* kids = RequireKid(node, form, index);
  IDictionary* kid = kids->GetDictionaryAt(index);
  // Gives null, not an exception, for an entry that is no dictionary or that would lead back up
  // the tree. GetKidCount still counts such entries, so a loop over the kids has to expect null.
  if (!kid || IsNodeOrAncestor(node, kid)) return nullptr;
  // Kids of the root are given no parent dictionary, matching their missing "Parent" entry.
  return FormTree::GetFormNode(kid, node == form ? nullptr : node);
}

int32_t FindKid(IDictionary* node, IDictionary* form, const char16_t* name) {
  if (!name) return -1;
  return FormTree::FindKidIndex(FormTree::GetKidArray(node, form), WString(name));
}

// Moves a kid into the array that lists its group. All checks come before the first change, so a
// call that throws leaves the tree untouched.
void MoveKidUp(IDictionary* node, IDictionary* form, uint32_t index) {
  if (node == form) ThrowEngineError(ErrorInvalidUse);
  IArray* kids = node->GetArray("Kids");
  if (!kids || index >= kids->GetCount()) ThrowEngineError(ErrorOutOfRange);
  IDictionary* kid = kids->GetDictionaryAt(index);
  WString name;
  if (!kid || !FormTree::GetPartialName(kid, name)) ThrowEngineError(ErrorInvalidFormat);
  IDictionary* parent = node->GetDictionary("Parent");
  IArray* target = parent ? parent->GetArray("Kids") : (form ? form->GetArray("Fields") : nullptr);
  if (!target) ThrowEngineError(ErrorInvalidFormat);
  int32_t position = -1;
  for (uint32_t i = 0; i < target->GetCount(); ++i) {
    IDictionary* entry = target->GetDictionaryAt(i);
    WString other;
    // The loop compares the group's own entry too, so a kid named "a" cannot leave a group named
    // "a" even when that group would become empty and go.
    if (entry && FormTree::GetPartialName(entry, other) && other == name) ThrowEngineError(ErrorInvalidUse);
    if (entry == node && position < 0) position = static_cast<int32_t>(i);
  }
  FormTree::Append(target, kid);
  // The new "Parent" is the group's parent. At the top level the entry must go, since a field
  // listed in "Fields" has no parent.
  if (parent) {
    kid->Set("Parent", kid->GetObjectFactory()->CreateReference(parent));
  } else {
    kid->Remove("Parent");
  }
  kids->RemoveAt(index);
  // A group that lost its last kid is removed as well. No walk further up is needed, because the
  // array above has just gained the kid and cannot be empty.
  if (kids->GetCount() == 0 && position >= 0) {
    FormTree::RemoveFrom(target, node);
    node->Remove("Parent");
  }
  SetFormModified(node);
}

void GroupKid(IDictionary* node, IDictionary* form, uint32_t index, const char16_t* name) {
  if (!IsValidPartialName(name)) ThrowEngineError(ErrorInvalidParam);
  IArray* kids = RequireKid(node, form, index);
  IDictionary* kid = kids->GetDictionaryAt(index);
  if (!kid) ThrowEngineError(ErrorInvalidFormat);
  const WString groupName(name);
  // A sibling that already has the name is used as the group if it is one; otherwise a new group
  // is made below the same node.
  const int32_t at = FormTree::FindKidIndex(kids, groupName);
  IDictionary* group = at >= 0 ? kids->GetDictionaryAt(static_cast<uint32_t>(at)) : nullptr;
  IObjectFactory* factory = node->GetObjectFactory();
  if (group) {
    // Grouping a kid under its own name, or under a node below it, would make a cycle.
    if (group == kid || FormTree::IsSelfOrBelow(group, kid)) ThrowEngineError(ErrorInvalidUse);
    if (!FormTree::IsGroupDictionary(group)) ThrowEngineError(ErrorInvalidUse);
  } else {
    group = factory->CreateDictionary(nullptr, false);
    FormTree::SetPartialName(group, groupName);
    if (node != form) group->Set("Parent", factory->CreateReference(node));
    // Appended at the end, so `index` still points to the kid. With [a, b, c], index 1 and the
    // name g, the array becomes [a, b, c, g] and, after the removal below, [a, c, g].
    FormTree::Append(kids, group);
  }
  FormTree::Append(FormTree::GetOrCreateKidArray(group, form), kid);
  kid->Set("Parent", factory->CreateReference(group));
  kids->RemoveAt(index);
  SetFormModified(node);
}

void MoveKidTo(IDictionary* node, IDictionary* form, uint32_t index, IFormNode* target) {
  IDictionary* targetDictionary = GetFormNodeDictionary(target);
  // Source and target must belong to the same document, because "Parent" is written as a reference
  // and a reference is only valid within its own document.
  if (!targetDictionary || targetDictionary == node || targetDictionary->GetDOM() != node->GetDOM())
    ThrowEngineError(ErrorInvalidParam);
  IArray* kids = RequireKid(node, form, index);
  IDictionary* kid = kids->GetDictionaryAt(index);
  if (!kid || kid == targetDictionary) ThrowEngineError(ErrorInvalidUse);
  WString name;
  if (!FormTree::GetPartialName(kid, name)) ThrowEngineError(ErrorInvalidFormat);
  // The tree must never gain a cycle: a node cannot move below itself.
  if (FormTree::IsSelfOrBelow(targetDictionary, kid)) ThrowEngineError(ErrorInvalidUse);
  IArray* targetKids = FormTree::GetOrCreateKidArray(targetDictionary, form);
  // The target must not already have a kid of that name, or two nodes would share one full name.
  if (FormTree::FindKidIndex(targetKids, name) >= 0) ThrowEngineError(ErrorInvalidUse);
  FormTree::Append(targetKids, kid);
  if (targetDictionary == form) {
    kid->Remove("Parent");
  } else {
    kid->Set("Parent", kid->GetObjectFactory()->CreateReference(targetDictionary));
  }
  // The target is another node than the source, so appending to its array did not shift the
  // positions here and the index still holds.
  kids->RemoveAt(index);
  // Runs after the kid has been added to the target. If the target is an ancestor of the emptied
  // group, it now has a kid and the walk stops there. The root stays even without kids.
  if (node != form) RemoveEmptyUpwards(node, form);
  SetFormModified(node);
}

void RemoveKid(IDictionary* node, IDictionary* form, uint32_t index) {
  IArray* kids = RequireKid(node, form, index);
  IDictionary* kid = kids->GetDictionaryAt(index);
  // An entry that lists the node below itself is only taken out of the array; emptying it would
  // empty the node being edited.
  if (kid && kid != node) {
    CWalkGuard guard;
    // The node is marked first, so a subtree that leads back to it does not empty its other kids.
    guard.Visit(node);
    RemoveSubtree(kid, FormTree::FormOf(node), guard);
  }
  // The removal of the kid's own subtree never touches this array, unless the tree lists
  // this node below itself: the entry is looked up again.
  if (index < kids->GetCount() && kids->GetDictionaryAt(index) == kid) {
    kids->RemoveAt(index);
  } else {
    FormTree::RemoveFrom(kids, kid);
  }
  SetFormModified(node);
}

}  // namespace NodeOps

ISmartPtr<IStr> CFormGroupNode::GetPartialName() { return FormTree::PartialNameString(GetDictionary()); }
ISmartPtr<IStr> CFormGroupNode::GetFullName() { return FormTree::FullNameString(GetDictionary()); }

// A group without "Parent", or one that names itself, is treated as top-level and gets the form as
// its parent; null is left for a group that belongs to no form.
ISmartPtr<IFormNode> CFormGroupNode::GetParent() {
  IDictionary* parent = GetDictionary()->GetDictionary("Parent");
  if (parent && parent != GetDictionary()) return FormTree::GetFormNode(parent, nullptr);
  CFormFields* form = FormTree::FormOf(GetDictionary());
  return form ? ISmartPtr<IFormNode>(form) : nullptr;
}

uint32_t CFormGroupNode::GetKidCount() {
  // The form's dictionary is looked up on each call and not kept, here and in the methods below.
  return NodeOps::GetKidCount(GetDictionary(), FormTree::FormDictionaryOf(GetDictionary()));
}
ISmartPtr<IFormNode> CFormGroupNode::GetKid(uint32_t index) {
  return NodeOps::GetKid(GetDictionary(), FormTree::FormDictionaryOf(GetDictionary()), index);
}
int32_t CFormGroupNode::FindKid(const char16_t* name) {
  return NodeOps::FindKid(GetDictionary(), FormTree::FormDictionaryOf(GetDictionary()), name);
}
void CFormGroupNode::MoveKidUp(uint32_t index) {
  NodeOps::MoveKidUp(GetDictionary(), FormTree::FormDictionaryOf(GetDictionary()), index);
}
void CFormGroupNode::GroupKid(uint32_t index, const char16_t* name) {
  NodeOps::GroupKid(GetDictionary(), FormTree::FormDictionaryOf(GetDictionary()), index, name);
}
void CFormGroupNode::MoveKidTo(uint32_t index, IFormNode* target) {
  NodeOps::MoveKidTo(GetDictionary(), FormTree::FormDictionaryOf(GetDictionary()), index, target);
}
void CFormGroupNode::RemoveKid(uint32_t index) {
  NodeOps::RemoveKid(GetDictionary(), FormTree::FormDictionaryOf(GetDictionary()), index);
}

}  // namespace PDF
}  // namespace TQ
