/*
 * Reads and edits a name tree of JavaScript action dictionaries kept under the catalog. Creation
 * picks the existing tree root or makes a new one, and that root dictionary is the state the
 * methods share. Each call attaches a fresh NameTree to it, so no count or key is held here
 * between calls. Edits that succeed mark the object modified; refused ones raise an error before
 * that point.
 */
#include "engine/pdf/document/properties/doc_scripts.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/trees/name_tree.h"

namespace TQ {
namespace PDF {

namespace {

NameTree TreeOver(IDictionary* root) {
  NameTree tree;
  tree.Attach(root);
  return tree;
}

WString RequireName(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  return WString(name);
}

}  // namespace

CDocScripts* CDocScripts::Create(IDictionary* catalog) {
  if (!catalog) ThrowEngineError(ErrorInvalidUse);
  IDictionary* names = catalog->GetDictionary("Names");
  IDictionary* root = names ? names->GetDictionary("JavaScript") : nullptr;
  // This function does not put the new root into the catalog, so merely asking for the scripts
  // adds no "Names" entry here.
  if (!root) root = catalog->GetObjectFactory()->CreateDictionary(nullptr, false);
  return DocObjectFromDictionary<CDocScripts>(root);
}

CDocScripts::CDocScripts(IDictionary* root) : CDocObjectT(root) {}

uint32_t CDocScripts::GetCount() { return TreeOver(GetDictionary()).count; }

ISmartPtr<IStr> CDocScripts::GetName(uint32_t index) {
  NameTree tree = TreeOver(GetDictionary());
  if (index >= tree.count) ThrowEngineError(ErrorOutOfRange);
  IString* key = tree.GetKeyAt(index);
  return key ? key->GetText() : nullptr;
}

IDictionary* CDocScripts::GetScript(const char16_t* name) {
  const WString key = RequireName(name);
  IObject* value = TreeOver(GetDictionary()).Lookup(key);
  if (!value) ThrowEngineError(ErrorInvalidParam);
  return dynamic_cast<IDictionary*>(value);
}

IDictionary* CDocScripts::AddScript(const char16_t* name) {
  const WString key = RequireName(name);
  NameTree tree = TreeOver(GetDictionary());
  // Checked before the action is created, so a refused name, empty or already present, leaves no
  // stray object behind.
  if (key.empty() || tree.Lookup(key)) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IDictionary* action = factory->CreateDictionary(nullptr, false);
  action->Set("S", factory->CreateName("JavaScript", true, false));
  if (!tree.Insert(key, factory->CreateReference(action))) ThrowEngineError(ErrorInvalidParam);
  SetModified(true);
  return action;
}

void CDocScripts::RemoveScript(const char16_t* name) {
  if (!name) return;
  NameTree tree = TreeOver(GetDictionary());
  // Removing a name that is not in the tree leaves the modified mark as it was.
  if (tree.Remove(WString(name))) SetModified(true);
}

}  // namespace PDF
}  // namespace TQ
