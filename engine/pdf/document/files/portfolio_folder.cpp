/*
 * Keeps the folder tree consistent while it is read and edited; all state lives in the folder
 * dictionaries, and the wrappers work on them directly. Attaching the root puts links and the
 * "Free" counter right, and NewID then relies on that counter. CreateChild, RemoveChild and MoveTo
 * check their arguments, then change the sibling chain through Link and Unlink. These two leave
 * "Parent" to their callers, and the child getters accept only folders whose "Parent" points back,
 * so chain and parent must change together. File operations are passed to the embedded files by
 * folder ID.
 */
#include "engine/pdf/document/files/portfolio_folder.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/files/embedded_files.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/files/portfolio.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// Gives null for a null folder or another implementation of the interface; the callers turn that
// into ErrorInvalidParam. Folders are compared by dictionary pointer, not by wrapper.
IDictionary* FolderDictionary(IPortfolioFolder* folder) {
  auto* object = dynamic_cast<CPortfolioFolder*>(folder);
  return object ? object->GetDictionary() : nullptr;
}

// Null, not an error, without a DOM or collections: the tree can then still be edited, while file
// operations find or change nothing.
CEmbeddedFiles* EmbeddedFilesOf(IDictionary* dictionary) {
  IDOMService* dom = dictionary->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  return collections ? collections->GetEmbeddedFiles() : nullptr;
}

// Takes a snapshot, so callers can relink the chain while holding it and find the previous
// sibling, for which there is no link. The folder itself is marked first, so a chain leading back
// to it ends as well. With A, B and a "Next" from B to A, the result is A, B.
std::vector<IDictionary*> ChildrenOf(IDictionary* folder) {
  std::vector<IDictionary*> children;
  CWalkGuard guard;
  guard.Visit(folder);
  for (IDictionary* child = folder->GetDictionary("Child"); child && guard.Visit(child);
       child = child->GetDictionary("Next"))
    children.push_back(child);
  return children;
}

// The -1 for a missing ID never raises the largest ID found, and RemoveChild skips it.
int64_t IDOf(IDictionary* folder) {
  INumeric* id = folder->GetNumeric("ID");
  return id ? static_cast<int64_t>(id->GetReal()) : -1;
}

// Notes the largest ID below `folder` and puts every child's "Parent" right; each folder is
// entered once. A "Child" or "Next" link back to a folder already met (a damaged tree that
// loops) is cut, so that every walk over the children ends.
void WalkFolders(IDictionary* folder, CWalkGuard& guard, int64_t& largest, std::vector<IDictionary*>* all,
                 bool repair) {
  // When the guard refuses the level, the folder is neither counted nor collected.
  CWalkGuard::CLevel level(guard, folder);
  if (!level) return;
  largest = std::max(largest, IDOf(folder));
  if (all) all->push_back(folder);
  IObjectFactory* factory = folder->GetObjectFactory();
  IDictionary* previous = nullptr;
  // Recursion goes down through "Child" and this loop across through "Next", so the depth follows
  // the nesting and not the number of siblings. `previous` holds the link to be cut: null means
  // the folder's own "Child".
  for (IDictionary* child = folder->GetDictionary("Child"); child;) {
    if (guard.WasVisited(child) || child == folder) {
      if (repair) (previous ? previous : folder)->Remove(previous ? "Next" : "Child");
      break;
    }
    if (repair && child->GetDictionary("Parent") != folder)
      child->Set("Parent", factory->CreateReference(folder));
    // `all` is filled with a folder ahead of its subfolders, in sibling order.
    WalkFolders(child, guard, largest, all, repair);
    previous = child;
    child = child->GetDictionary("Next");
  }
}

}  // namespace

// The base class must hold the dictionary before IsRoot can look at it. Wrapping any other folder
// leaves the tree untouched.
CPortfolioFolder::CPortfolioFolder(IDictionary* folder) : CDocObjectT(folder) {
  if (IsRoot()) RepairTree();
}

IDictionary* CPortfolioFolder::RootDictionary() const {
  IDOMService* dom = GetDictionary()->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  IDictionary* collection = collections ? collections->GetCatalog()->GetDictionary("Collection") : nullptr;
  return collection ? collection->GetDictionary("Folders") : nullptr;
}

// Where the catalog has a "Folders" root, only that dictionary is the root, and a folder that
// merely lacks "Parent" is not. Without one, the missing "Parent" is the sole sign.
bool CPortfolioFolder::IsRoot() const {
  IDictionary* root = RootDictionary();
  return root ? root == GetDictionary() : !GetDictionary()->Get("Parent");
}

// "Free" holds the next ID and an upper bound. It is kept if both are numbers and the next ID lies
// above every ID in use. With IDs 1, 4 and 7, a next ID of 5 is rewritten to 8, while 12 stays, so
// gaps are not filled. A tree without positive IDs starts at 1.
void CPortfolioFolder::RepairTree() {
  IDictionary* root = GetDictionary();
  CWalkGuard guard;
  int64_t largest = 0;
  WalkFolders(root, guard, largest, nullptr, true);
  IObjectFactory* factory = root->GetObjectFactory();
  IArray* free = root->GetArray("Free");
  INumeric* next = free && free->GetCount() >= 2 ? free->GetNumericAt(0) : nullptr;
  // `next` is null unless the array has two elements, so the second is read only when it exists.
  const bool complete = next && free->GetNumericAt(1);
  if (largest <= 0 || !complete || static_cast<int64_t>(next->GetReal()) <= largest) {
    IArray* rewritten = factory->CreateArray(false);
    // Capped at kIDLimit, the first value NewID refuses: a largest ID of 2147483646 leaves the
    // counter exhausted.
    rewritten->Add(factory->CreateNumeric(static_cast<double>(std::min(largest + 1, kIDLimit)), true, false));
    rewritten->Add(factory->CreateNumeric(2147483646, true, false));
    root->Set("Free", rewritten);
  }
}

// Takes the ID from the root's counter, whichever folder asks, so IDs are unique across the tree
// and not just among siblings. With 8 in "Free" it returns 8 and leaves 9. Without a root in the
// catalog, this folder's own "Free" is used.
uint32_t CPortfolioFolder::NewID() {
  IDictionary* root = RootDictionary();
  if (!root) root = GetDictionary();
  IArray* free = root->GetArray("Free");
  INumeric* next = free && free->GetCount() >= 1 ? free->GetNumericAt(0) : nullptr;
  if (!next) ThrowEngineError(ErrorInvalidFormat);
  const double value = next->GetReal();
  // Exhausted (or damaged beyond repair): no ID is handed out twice.
  if (!(value >= 1 && value < static_cast<double>(kIDLimit))) ThrowEngineError(ErrorInvalidUse);
  // The range test comes first because converting a double outside the target's range is
  // undefined; a fraction is dropped.
  const auto id = static_cast<uint32_t>(value);
  free->SetAt(0, root->GetObjectFactory()->CreateNumeric(id + 1.0, true, false));
  return id;
}

ISmartPtr<IStr> CPortfolioFolder::GetName() {
  if (IsRoot()) ThrowEngineError(ErrorInvalidUse);
  IString* name = GetDictionary()->GetString("Name");
  if (!name) ThrowEngineError(ErrorInvalidFormat);
  return CRefString::CreateFromWide(PdfTextToWide(name->GetValue()));
}

// Names are decoded before the comparison, so the stored encoding does not matter. A nameless
// child met before a match raises ErrorInvalidFormat, which also stops CreateChild, SetName and
// MoveTo.
IDictionary* CPortfolioFolder::FindChildByName(const WString& name) const {
  for (IDictionary* child : ChildrenOf(GetDictionary())) {
    IString* childName = child->GetString("Name");
    if (!childName) ThrowEngineError(ErrorInvalidFormat);
    if (PdfTextToWide(childName->GetValue()) == name) return child;
  }
  return nullptr;
}

void CPortfolioFolder::SetName(const char16_t* name) {
  if (IsRoot()) ThrowEngineError(ErrorInvalidUse);
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  // Sanitised before the search, because the cleaned form is what gets stored and must be unique
  // among the siblings.
  const WString clean = CEmbeddedFiles::SanitizeFileName(WString(name));
  IDictionary* parent = GetDictionary()->GetDictionary("Parent");
  if (parent) {
    IDictionary* same = CPortfolioFolder::FromDictionary(parent)->FindChildByName(clean);
    if (same && same != GetDictionary()) ThrowEngineError(ErrorInvalidParam);
    // The folder already has this name: nothing is written or marked as modified.
    if (same == GetDictionary()) return;
  }
  GetDictionary()->Set("Name", GetDictionary()->GetObjectFactory()->CreateTextString(clean.c_str(), false));
  SetModified(true);
}

ISmartPtr<IStr> CPortfolioFolder::GetDescription() {
  IString* text = GetDictionary()->GetString("Desc");
  return text ? CRefString::CreateFromWide(PdfTextToWide(text->GetValue())) : nullptr;
}

void CPortfolioFolder::SetDescription(const char16_t* text) {
  IDictionary* folder = GetDictionary();
  // Null or empty text removes the entry, and GetDescription then returns null. Only an actual
  // removal marks the folder as modified.
  if (!text || !*text) {
    if (folder->Remove("Desc")) SetModified(true);
    return;
  }
  folder->Set("Desc", folder->GetObjectFactory()->CreateTextString(text, false));
  SetModified(true);
}

// The file operations depend on this ID, so they raise too for a subfolder without one.
uint32_t CPortfolioFolder::GetID() {
  INumeric* id = GetDictionary()->GetNumeric("ID");
  if (!id) {
    // A root written without an ID is folder 0 all the same.
    if (IsRoot()) return 0;
    ThrowEngineError(ErrorInvalidFormat);
  }
  return id->GetUInt();
}

ISmartPtr<CFileFields> CPortfolioFolder::GetFileFields() { return GetFileFieldsOf(GetDictionary()); }

// Dates are optional: a missing one gives a value-initialised record, where a missing name is an
// error.
DateRecord CPortfolioFolder::GetModDate() {
  IString* date = GetDictionary()->GetString("ModDate");
  return date ? ParseDateString(date->GetValue()) : DateRecord{};
}

DateRecord CPortfolioFolder::GetCreationDate() {
  IString* date = GetDictionary()->GetString("CreationDate");
  return date ? ParseDateString(date->GetValue()) : DateRecord{};
}

ISmartPtr<CPortfolioFolder> CPortfolioFolder::GetParent() {
  // Tested first, so a stray "Parent" in the root is not followed.
  if (IsRoot()) return nullptr;
  IDictionary* parent = GetDictionary()->GetDictionary("Parent");
  return parent ? GetOrCreateDocObject<CPortfolioFolder>(parent) : nullptr;
}

std::vector<IDictionary*> CPortfolioFolder::ChildDictionaries() const { return ChildrenOf(GetDictionary()); }

ISmartPtr<CPortfolioFolder> CPortfolioFolder::GetFirstChild() {
  IDictionary* child = GetDictionary()->GetDictionary("Child");
  // A link to a folder of another parent is damage: it is no child here.
  if (!child || child->GetDictionary("Parent") != GetDictionary()) return nullptr;
  return GetOrCreateDocObject<CPortfolioFolder>(child);
}

// To iterate, start with null and pass each result back in. RemoveChild strips "Next" from the
// folder it removes, so fetch the following sibling before removing one. Only a link to itself is
// caught here; longer loops are cut when the root is attached.
ISmartPtr<CPortfolioFolder> CPortfolioFolder::GetNextChild(IPortfolioFolder* child) {
  if (!child) return GetFirstChild();
  IDictionary* dictionary = FolderDictionary(child);
  if (!dictionary || dictionary->GetDictionary("Parent") != GetDictionary())
    ThrowEngineError(ErrorInvalidParam);
  IDictionary* next = dictionary->GetDictionary("Next");
  if (!next || next == dictionary || next->GetDictionary("Parent") != GetDictionary()) return nullptr;
  return GetOrCreateDocObject<CPortfolioFolder>(next);
}

// The link to change is the folder's "Child" for the first child and the previous sibling's "Next"
// otherwise. From A, B, C, removing B points A at C, and removing C drops B's "Next". A folder not
// in the chain is ignored.
void CPortfolioFolder::Unlink(IDictionary* child) {
  IDictionary* folder = GetDictionary();
  std::vector<IDictionary*> children = ChildrenOf(folder);
  auto it = std::find(children.begin(), children.end(), child);
  if (it == children.end()) return;
  IDictionary* next = it + 1 != children.end() ? *(it + 1) : nullptr;
  IDictionary* holder = it == children.begin() ? folder : *(it - 1);
  const char* key = it == children.begin() ? "Child" : "Next";
  if (next) {
    holder->Set(key, folder->GetObjectFactory()->CreateReference(next));
  } else {
    holder->Remove(key);
  }
  // Otherwise the removed folder would still lead to its old siblings. "Parent" stays; MoveTo
  // overwrites it.
  child->Remove("Next");
}

// Expects a child that is in no chain, with "Parent" set by the caller. With A, B in the chain,
// linking X before B gives A, X, B; a `before` that is null or not in the chain puts X last.
void CPortfolioFolder::Link(IDictionary* child, IDictionary* before) {
  IDictionary* folder = GetDictionary();
  IObjectFactory* factory = folder->GetObjectFactory();
  std::vector<IDictionary*> children = ChildrenOf(folder);
  auto it = before ? std::find(children.begin(), children.end(), before) : children.end();
  if (it == children.end()) {
    // At the end; the old last child ends its chain here.
    if (children.empty()) {
      folder->Set("Child", factory->CreateReference(child));
    } else {
      children.back()->Set("Next", factory->CreateReference(child));
    }
    child->Remove("Next");
    return;
  }
  if (it == children.begin()) {
    folder->Set("Child", factory->CreateReference(child));
  } else {
    (*(it - 1))->Set("Next", factory->CreateReference(child));
  }
  child->Set("Next", factory->CreateReference(before));
}

ISmartPtr<CPortfolioFolder> CPortfolioFolder::CreateChild(const char16_t* name, IPortfolioFolder* before) {
  IDictionary* folder = GetDictionary();
  IDictionary* beforeDictionary = nullptr;
  if (before) {
    beforeDictionary = FolderDictionary(before);
    if (!beforeDictionary || beforeDictionary->GetDictionary("Parent") != folder)
      ThrowEngineError(ErrorInvalidParam);
  }
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  const WString clean = CEmbeddedFiles::SanitizeFileName(WString(name));
  if (FindChildByName(clean)) ThrowEngineError(ErrorInvalidParam);
  // Taken only after all checks, so a refused name or position uses up no ID.
  const uint32_t id = NewID();
  IObjectFactory* factory = folder->GetObjectFactory();
  IDictionary* child = factory->CreateDictionary(nullptr, false);
  child->Set("ID", factory->CreateInteger(id));
  child->Set("Name", factory->CreateTextString(clean.c_str(), false));
  // Must be set before the folder is wrapped: without a root in the catalog, IsRoot goes by the
  // missing "Parent", and the constructor would give the subfolder a "Free" array of its own.
  child->Set("Parent", factory->CreateReference(folder));
  Link(child, beforeDictionary);
  SetModified(true);
  return GetOrCreateDocObject<CPortfolioFolder>(child);
}

// The whole subtree goes. Its files are deleted or gathered directly in this folder: removing
// folder 3, which contains folder 5, from folder 1 moves the files of both 3 and 5 to 1.
void CPortfolioFolder::RemoveChild(IPortfolioFolder* child, bool deleteFiles) {
  IDictionary* folder = GetDictionary();
  IDictionary* dictionary = FolderDictionary(child);
  if (!dictionary || dictionary->GetDictionary("Parent") != folder) ThrowEngineError(ErrorInvalidParam);
  std::vector<IDictionary*> below;
  CWalkGuard guard;
  // Marked as met, so that a damaged link from the subtree back to this folder does not put its
  // own files on the list.
  guard.Visit(folder);
  int64_t largest = 0;
  WalkFolders(dictionary, guard, largest, &below, false);
  if (CEmbeddedFiles* files = EmbeddedFilesOf(folder)) {
    // GetID is called only when files are moved, since it can raise for a folder without an ID.
    const uint32_t to = deleteFiles ? 0 : GetID();
    for (IDictionary* removed : below) {
      const int64_t id = IDOf(removed);
      // Tested before the cast: a missing or oversized ID would otherwise turn into the number of
      // some other folder.
      if (id < 0 || id > UINT32_MAX) continue;
      if (deleteFiles) {
        files->RemoveFolderFiles(static_cast<uint32_t>(id));
      } else {
        files->MoveFolderFiles(static_cast<uint32_t>(id), to);
      }
    }
  }
  // Only the top folder leaves the chain; the folders below it remain linked to one another.
  Unlink(dictionary);
  SetModified(true);
}

// Handles two cases: a new position under the same parent, or a new parent. `before` must be a
// child of the target, not of the present parent. The folder keeps its ID, so files assigned by
// that ID come along without a change to them.
void CPortfolioFolder::MoveTo(IPortfolioFolder* parent, IPortfolioFolder* before) {
  if (IsRoot()) ThrowEngineError(ErrorInvalidUse);
  IDictionary* target = FolderDictionary(parent);
  if (!target) ThrowEngineError(ErrorInvalidParam);
  IDictionary* folder = GetDictionary();
  IDictionary* beforeDictionary = nullptr;
  if (before) {
    beforeDictionary = FolderDictionary(before);
    if (!beforeDictionary || beforeDictionary->GetDictionary("Parent") != target)
      ThrowEngineError(ErrorInvalidParam);
  }
  IDictionary* oldParent = folder->GetDictionary("Parent");
  CPortfolioFolder* targetFolder = CPortfolioFolder::FromDictionary(target);
  if (oldParent == target) {
    std::vector<IDictionary*> siblings = ChildrenOf(target);
    auto it = std::find(siblings.begin(), siblings.end(), folder);
    // Null for the last sibling, which then equals a null `before`. With A, B, C, moving A before
    // B or C to the end is refused, while A before C gives B, A, C.
    IDictionary* following = it != siblings.end() && it + 1 != siblings.end() ? *(it + 1) : nullptr;
    // Before itself, before the sibling that already follows it, or the last one to the end.
    if (beforeDictionary == folder || beforeDictionary == following) ThrowEngineError(ErrorInvalidParam);
    targetFolder->Unlink(folder);
    targetFolder->Link(folder, beforeDictionary);
    SetModified(true);
    return;
  }
  // Not below itself: walk up from the new parent.
  {
    CWalkGuard guard;
    for (IDictionary* up = target; up; up = up->GetDictionary("Parent")) {
      if (up == folder) ThrowEngineError(ErrorInvalidUse);
      // Ends the walk if the "Parent" links themselves form a loop.
      if (!guard.Visit(up)) break;
    }
  }
  // Sibling names stay unique at the new place too.
  if (IString* name = folder->GetString("Name")) {
    if (targetFolder->FindChildByName(PdfTextToWide(name->GetValue()))) ThrowEngineError(ErrorInvalidParam);
  }
  // Every check is done by now, so a refused move leaves the tree as it was. The old chain is
  // closed before "Parent" changes and the new link is made.
  if (oldParent) CPortfolioFolder::FromDictionary(oldParent)->Unlink(folder);
  folder->Set("Parent", folder->GetObjectFactory()->CreateReference(target));
  targetFolder->Link(folder, beforeDictionary);
  SetModified(true);
}

ISmartPtr<CFileRef> CPortfolioFolder::GetFirstFile() { return GetNextFile(nullptr); }

// The folder keeps no list: the embedded files find the entry after `file` for this ID, and null
// asks for the first.
ISmartPtr<CFileRef> CPortfolioFolder::GetNextFile(IFileRef* file) {
  CEmbeddedFiles* files = EmbeddedFilesOf(GetDictionary());
  return files ? files->NextFile(GetID(), file) : nullptr;
}

// A null file raises even when there are no embedded files to pass it to.
void CPortfolioFolder::AddFile(IFileRef* file) {
  if (!file) ThrowEngineError(ErrorInvalidParam);
  if (CEmbeddedFiles* files = EmbeddedFilesOf(GetDictionary())) files->SetFileFolder(GetID(), file);
}

}  // namespace PDF
}  // namespace TQ
