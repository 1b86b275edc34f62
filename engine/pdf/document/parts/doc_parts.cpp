/*
 * Edits the tree of document parts and keeps the pages' "DPart" entries in step with it. Pages are
 * handled by their position in the document's page list, and the helpers give, drop or test
 * ownership over ranges that include both ends. SetStart and SetEnd check a new range with them
 * before they change pages and keys. Children are numbered through the sub-arrays of "DParts" as
 * if these were one list; InsertChild and RemoveChild adjust the part object's cached count along
 * with the arrays.
 */
#include "engine/pdf/document/parts/doc_parts.h"

#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/parts/part_document.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/document.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace PDF {

namespace {

// Every page index in the part code is a position in this list. A part without a DOM service or
// document collections raises ErrorInvalidUse.
const tq_vector<IDictionary*>& PageList(IDictionary* part) {
  IDOMService* dom = part->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  if (!collections) ThrowEngineError(ErrorInvalidUse);
  return collections->GetPages()->GetPageDictionaries();
}

// The position of a page in the page list, searched from the last page; -1 when absent.
int32_t IndexOfPage(const tq_vector<IDictionary*>& pages, IDictionary* page) {
  if (!page) return -1;
  for (size_t i = pages.size(); i-- > 0;)
    if (pages[i] == page) return static_cast<int32_t>(i);
  return -1;
}

IDictionary* PageDictionary(IPage* page) {
  // A null page, or one that is no document object, gives null; IndexOfPage turns that into -1,
  // which SetStart and SetEnd refuse.
  auto* object = dynamic_cast<IDocObject*>(page);
  return object ? object->GetDictionary() : nullptr;
}

// The root dictionary is recognised by its key alone. Upward walks stop at it because it is not a
// part itself.
bool IsRootDictionary(IDictionary* dictionary) { return dictionary && dictionary->Get("DPartRootNode"); }

// The sub-arrays of "DParts" in order, entries that are no arrays left out.
std::vector<IArray*> SubArrays(IDictionary* part) {
  std::vector<IArray*> arrays;
  if (IArray* parts = part->GetArray("DParts")) {
    for (uint32_t i = 0; i < parts->GetCount(); ++i)
      if (IArray* sub = parts->GetArrayAt(i)) arrays.push_back(sub);
  }
  return arrays;
}

// The sub-array and position of child `index` in document order, the first sub-array first.
bool LocateChild(IDictionary* part, uint32_t index, IArray*& sub, uint32_t& position) {
  for (IArray* array : SubArrays(part)) {
    // With sub-arrays of 64 and 10 entries, index 70 passes the first and becomes 6, the seventh
    // entry of the second. An index equal to the total finds nothing, so appending needs its own
    // case in InsertChild.
    if (index < array->GetCount()) {
      sub = array;
      position = index;
      return true;
    }
    index -= array->GetCount();
  }
  return false;
}

// Takes "DPart" from the pages first..last that point to `part`; a page of another part keeps its own.
void DropPages(const tq_vector<IDictionary*>& pages, int64_t first, int64_t last, IDictionary* part) {
  // Signed indexes let callers pass the -1 of a page that was not found: a first of -1 is raised
  // to 0, and a last of -1 makes the range empty.
  for (int64_t i = first < 0 ? 0 : first; i <= last && i < static_cast<int64_t>(pages.size()); ++i) {
    IDictionary* page = pages[static_cast<size_t>(i)];
    if (page->GetDictionary("DPart") == part) page->Remove("DPart");
  }
}

// True when one of the pages first..last belongs to a part other than `part`.
bool TakenByAnother(const tq_vector<IDictionary*>& pages, int64_t first, int64_t last, IDictionary* part) {
  for (int64_t i = first < 0 ? 0 : first; i <= last && i < static_cast<int64_t>(pages.size()); ++i) {
    IDictionary* owner = pages[static_cast<size_t>(i)]->GetDictionary("DPart");
    // A page without "DPart" is free, and one that already points to this part is no obstacle.
    if (owner && owner != part) return true;
  }
  return false;
}

// Points the pages first..last to the part and leaves those that already do untouched. It
// overwrites the entry of another part, so callers must run TakenByAnother over the same pages
// first.
void GivePages(const tq_vector<IDictionary*>& pages, int64_t first, int64_t last, IDictionary* part) {
  IObjectFactory* factory = part->GetObjectFactory();
  for (int64_t i = first < 0 ? 0 : first; i <= last && i < static_cast<int64_t>(pages.size()); ++i) {
    IDictionary* page = pages[static_cast<size_t>(i)];
    if (page->GetDictionary("DPart") != part) page->Set("DPart", factory->CreateReference(part));
  }
}

// Clears a part and everything below it: children first, then the page range. A part met twice
// (a damaged tree that loops) is cleared once.
void ClearPart(IDictionary* part, CWalkGuard& guard) {
  CWalkGuard::CLevel level(guard, part);
  if (!level) return;
  if (part->Get("DParts")) {
    std::vector<IArray*> arrays = SubArrays(part);
    for (size_t a = arrays.size(); a-- > 0;) {
      for (uint32_t i = arrays[a]->GetCount(); i-- > 0;)
        if (IDictionary* child = arrays[a]->GetDictionaryAt(i)) ClearPart(child, guard);
    }
    part->Remove("DParts");
    return;
  }
  const tq_vector<IDictionary*>& pages = PageList(part);
  // Both positions are read before a key is removed, since the range can't be found afterwards. If
  // only "Start" leads to a page of the document, the step further down frees that one page.
  const int32_t start = IndexOfPage(pages, part->GetDictionary("Start"));
  const int32_t end = IndexOfPage(pages, part->GetDictionary("End"));
  if (start >= 0 && end >= 0) DropPages(pages, start, end, part);
  part->Remove("End");
  if (part->Get("Start")) {
    if (start >= 0) DropPages(pages, start, start, part);
    part->Remove("Start");
  }
}

ISmartPtr<IPage> PageOf(IDictionary* part, const char* key) {
  IDictionary* page = part->GetDictionary(key);
  // A key that leads to a dictionary outside the page list gives null, so no page object is made
  // for it.
  if (IndexOfPage(PageList(part), page) < 0) return nullptr;
  return ISmartPtr<IPage>(CPage::GetOrCreatePage(page).Get());
}

}  // namespace

ISmartPtr<CDocPart> GetDocPartObject(IDictionary* part) { return GetOrCreateDocObject<CDocPart>(part); }

// --- CDocParts ---

CDocParts::CDocParts(IDictionary* root) : m_root(root) {
  if (!root) ThrowEngineError(ErrorInvalidUse);
}

int32_t CDocParts::GetRecordLevel() {
  INumeric* level = m_root->GetNumeric("RecordLevel");
  return level ? level->GetInt() : -1;
}

void CDocParts::SetRecordLevel(int32_t level) {
  m_root->Set("RecordLevel", m_root->GetObjectFactory()->CreateNumeric(level, true, false));
}

ISmartPtr<IStr> CDocParts::GetNodeName(uint32_t index) {
  IArray* names = m_root->GetArray("NodeNameList");
  if (!names || index >= names->GetCount()) return nullptr;
  // Names are held as UTF-8 and widened for the caller. An entry that is not a name gives null,
  // just like an index past the end.
  IName* name = names->GetNameAt(index);
  if (!name) return nullptr;
  return CRefString::CreateFromWide(Utf8ToWide(name->GetValue()));
}

void CDocParts::SetNodeName(uint32_t index, const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = m_root->GetObjectFactory();
  IArray* names = m_root->GetArray("NodeNameList");
  if (!names) {
    names = factory->CreateArray(false);
    m_root->Set("NodeNameList", names);
  }
  IName* value = factory->CreateName(WideToUtf8(WString(name)), true, false);
  // Index 3 in a list of one name adds empty names at 1 and 2 and then the new one at 3, so that
  // each name stays at the index of its level.
  if (index < names->GetCount()) {
    names->SetAt(index, value);
    return;
  }
  while (names->GetCount() < index) names->Add(factory->CreateName("", true, false));
  names->Add(value);
}

ISmartPtr<CDocPart> CDocParts::GetRootNode(bool create) {
  IDictionary* root = m_root->GetDictionary("DPartRootNode");
  if (!root) {
    if (!create) return nullptr;
    IObjectFactory* factory = m_root->GetObjectFactory();
    root = factory->CreateDictionary(nullptr, false);
    root->Set("Type", factory->CreateName("DPart", true, false));
    // The root part's parent is the root dictionary, not a part. GetLevel and GetParent recognise
    // it by "DPartRootNode" and stop, which gives this part level 0 and no parent.
    root->Set("Parent", factory->CreateReference(m_root));
    m_root->Set("DPartRootNode", factory->CreateReference(root));
  }
  return GetDocPartObject(root);
}

// --- CDocPart ---

CDocPart::CDocPart(IDictionary* part) : CDocObjectT(part) {}

// Defined here because the header only declares CAssociatedFiles, and the unique_ptr needs the
// complete type to delete it.
CDocPart::~CDocPart() = default;

uint32_t CDocPart::GetLevel() {
  // The parts above this one, up to the root dictionary; a chain that loops is damage.
  CWalkGuard guard;
  // The part itself is visited first, so a chain of parents that leads back to it raises
  // ErrorInvalidFormat instead of running forever.
  guard.Visit(GetDictionary());
  uint32_t level = 0;
  for (IDictionary* up = GetDictionary()->GetDictionary("Parent"); up && !IsRootDictionary(up);
       up = up->GetDictionary("Parent")) {
    if (!guard.Visit(up)) ThrowEngineError(ErrorInvalidFormat);
    ++level;
  }
  return level;
}

ISmartPtr<CDocPart> CDocPart::GetParent() {
  IDictionary* parent = GetDictionary()->GetDictionary("Parent");
  // A part that names itself as its parent is treated like one without a parent.
  if (!parent || IsRootDictionary(parent) || parent == GetDictionary()) return nullptr;
  return GetDocPartObject(parent);
}

CAssociatedFiles* CDocPart::GetAssociatedFiles() {
  // Made on the first request and owned by this object, so the returned pointer is valid only as
  // long as the part object lives.
  if (!m_associatedFiles) m_associatedFiles = std::make_unique<CAssociatedFiles>(GetDictionary());
  return m_associatedFiles.get();
}

ISmartPtr<IPage> CDocPart::GetStart() { return PageOf(GetDictionary(), "Start"); }
ISmartPtr<IPage> CDocPart::GetEnd() { return PageOf(GetDictionary(), "End"); }

void CDocPart::GetPageRange(int32_t& start, int32_t& end) {
  const tq_vector<IDictionary*>& pages = PageList(GetDictionary());
  start = IndexOfPage(pages, GetDictionary()->GetDictionary("Start"));
  end = IndexOfPage(pages, GetDictionary()->GetDictionary("End"));
}

// Moves the first page of the range and hands pages over to match. With a range of 5 to 9, a start
// of 3 adds pages 3 and 4, a start of 7 drops 5 and 6, and a start of 10 raises ErrorInvalidParam.
// Null removes the start, but only when no "End" is left.
void CDocPart::SetStart(IPage* page) {
  IDictionary* part = GetDictionary();
  const tq_vector<IDictionary*>& pages = PageList(part);
  if (!page) {
    if (!part->Get("Start")) return;
    if (part->Get("End")) ThrowEngineError(ErrorInvalidUse);
    DropPages(pages, IndexOfPage(pages, part->GetDictionary("Start")),
              IndexOfPage(pages, part->GetDictionary("Start")), part);
    part->Remove("Start");
    SetModified(true);
    return;
  }
  // A part holds pages or children, never both: InsertChild refuses in turn while "Start" is
  // present.
  if (part->Get("DParts")) ThrowEngineError(ErrorInvalidUse);
  IDictionary* dictionary = PageDictionary(page);
  const int32_t s = IndexOfPage(pages, dictionary);
  if (s < 0 || TakenByAnother(pages, s, s, part)) ThrowEngineError(ErrorInvalidParam);
  int32_t a, b;
  GetPageRange(a, b);
  // Every check comes before the first change.
  if (a >= 0 && b >= 0) {
    // The new start page was checked above; this covers the pages between it and the old start.
    if (s < a && TakenByAnother(pages, s, a - 1, part)) ThrowEngineError(ErrorInvalidParam);
    if (s > b) ThrowEngineError(ErrorInvalidParam);
  }
  if (a < 0) {
    GivePages(pages, s, s, part);
  } else if (a == s) {
  } else if (b >= 0) {
    if (s < a) {
      GivePages(pages, s, a - 1, part);
    } else {
      DropPages(pages, a, s - 1, part);
    }
  } else {
    // Without an end the part has just its start page, so the old page is let go and the new one
    // taken: going from 5 to 8 leaves 6 and 7 alone.
    DropPages(pages, a, a, part);
    GivePages(pages, s, s, part);
  }
  part->Set("Start", part->GetObjectFactory()->CreateReference(dictionary));
  SetModified(true);
}

// Moves the last page of the range; a start must be set first. With a range of 4 to 9, an end of 6
// drops pages 7 to 9, and an end of 12 adds 10 to 12 if no other part holds them. Null shrinks the
// part to its start page.
void CDocPart::SetEnd(IPage* page) {
  IDictionary* part = GetDictionary();
  const tq_vector<IDictionary*>& pages = PageList(part);
  int32_t a, b;
  GetPageRange(a, b);
  if (!page) {
    // Begins after the start page, which stays with the part.
    if (a >= 0 && b >= 0) DropPages(pages, a + 1, b, part);
    if (part->Remove("End")) SetModified(true);
    return;
  }
  if (a < 0) ThrowEngineError(ErrorInvalidUse);
  IDictionary* dictionary = PageDictionary(page);
  const int32_t e = IndexOfPage(pages, dictionary);
  // A part of one page ends where it starts.
  if (e < 0 || e < a) ThrowEngineError(ErrorInvalidParam);
  if (b >= 0) {
    if (e == b) return;
    if (e < b) {
      DropPages(pages, e + 1, b, part);
    } else {
      if (TakenByAnother(pages, b + 1, e, part)) ThrowEngineError(ErrorInvalidParam);
      GivePages(pages, b + 1, e, part);
    }
  } else {
    // The start page is left out because SetStart has already given it to the part. When the end
    // is the start page, the range is empty and only "End" is written.
    if (TakenByAnother(pages, a + 1, e, part)) ThrowEngineError(ErrorInvalidParam);
    GivePages(pages, a + 1, e, part);
  }
  part->Set("End", part->GetObjectFactory()->CreateReference(dictionary));
  SetModified(true);
}

uint32_t CDocPart::GetChildCount() {
  // -1 means not counted yet. The count takes in entries that are no dictionaries, so it agrees
  // with the positions of LocateChild; GetChild raises ErrorInvalidFormat for such an entry.
  if (m_childCount < 0) {
    uint64_t count = 0;
    for (IArray* array : SubArrays(GetDictionary())) count += array->GetCount();
    // Capped so that the cached value can't turn negative and read as not counted.
    m_childCount = static_cast<int32_t>(std::min<uint64_t>(count, INT32_MAX));
  }
  return static_cast<uint32_t>(m_childCount);
}

ISmartPtr<CDocPart> CDocPart::GetChild(uint32_t index) {
  if (index >= GetChildCount()) ThrowEngineError(ErrorOutOfRange);
  IArray* sub = nullptr;
  uint32_t position = 0;
  if (!LocateChild(GetDictionary(), index, sub, position)) ThrowEngineError(ErrorOutOfRange);
  IDictionary* child = sub->GetDictionaryAt(position);
  if (!child) ThrowEngineError(ErrorInvalidFormat);
  return GetDocPartObject(child);
}

ISmartPtr<CDocPart> CDocPart::InsertChild(uint32_t index) {
  IDictionary* part = GetDictionary();
  if (part->Get("Start")) ThrowEngineError(ErrorInvalidUse);
  // This call also fills the cached count, so the increment at the end starts from a real number
  // and not from -1.
  const uint32_t count = GetChildCount();
  if (index > count) ThrowEngineError(ErrorOutOfRange);
  IObjectFactory* factory = part->GetObjectFactory();
  IArray* parts = part->GetArray("DParts");
  if (!parts) {
    parts = factory->CreateArray(false);
    part->Set("DParts", parts);
  }
  IDictionary* child = factory->CreateDictionary(nullptr, false);
  child->Set("Type", factory->CreateName("DPart", true, false));
  child->Set("Parent", factory->CreateReference(part));
  IObject* reference = factory->CreateReference(child);

  std::vector<IArray*> arrays = SubArrays(part);
  IArray* sub = nullptr;
  uint32_t position = 0;
  // Also reached when "DParts" exists but holds no arrays: the first sub-array is then added to
  // it.
  if (arrays.empty()) {
    sub = factory->CreateArray(false);
    parts->Add(sub);
  } else if (index == count) {
    // Appending goes to the end of the last sub-array, which may be full and is then dealt with
    // below.
    sub = arrays.back();
    position = sub->GetCount();
  } else if (!LocateChild(part, index, sub, position)) {
    ThrowEngineError(ErrorOutOfRange);
  }
  if (sub->GetCount() >= kSubArraySize) {
    // A full sub-array is split after the insertion point: the entries from there on move into
    // a new sub-array right after it, so that document order stays as it was.
    IArray* next = factory->CreateArray(false);
    // Searched in "DParts" itself and not in the collected arrays: those leave out entries that
    // are no arrays, so their positions can differ.
    uint32_t at = 0;
    for (uint32_t i = 0; i < parts->GetCount(); ++i)
      if (parts->GetArrayAt(i) == sub) at = i;
    parts->Insert(next, at + 1);
    // Only an append gets here. The 65th child starts the new sub-array and the full one keeps its
    // 64 entries.
    if (position == sub->GetCount()) {
      sub = next;
      position = 0;
    } else {
      // Each removal shifts the rest down, so the next entry to move is again at the same
      // position. Inserting at 10 into 64 entries moves 54 of them; the first sub-array keeps 10
      // and receives the new child as its eleventh.
      while (sub->GetCount() > position) {
        next->Insert(sub->GetAt(position), next->GetCount());
        sub->RemoveAt(position);
      }
    }
  }
  sub->Insert(reference, position);
  ++m_childCount;
  SetModified(true);
  return GetDocPartObject(child);
}

void CDocPart::RemoveChild(uint32_t index) {
  if (index >= GetChildCount()) ThrowEngineError(ErrorOutOfRange);
  IDictionary* part = GetDictionary();
  IArray* sub = nullptr;
  uint32_t position = 0;
  if (!LocateChild(part, index, sub, position)) ThrowEngineError(ErrorOutOfRange);
  // The child's subtree is cleared before it is unlinked, so that its pages no longer point to a
  // part outside the tree. An entry that is no dictionary is just taken out.
  if (IDictionary* child = sub->GetDictionaryAt(position)) {
    CWalkGuard guard;
    // Marks this part as visited, so that a damaged child that leads back to it doesn't clear it
    // too.
    guard.Visit(part);
    ClearPart(child, guard);
  }
  // The last entry takes its sub-array with it, and the last sub-array takes "DParts". Without
  // that key the part can hold pages again, since SetStart refuses while it is present.
  if (sub->GetCount() > 1) {
    sub->RemoveAt(position);
  } else {
    IArray* parts = part->GetArray("DParts");
    if (SubArrays(part).size() == 1) {
      part->Remove("DParts");
    } else {
      for (uint32_t i = 0; i < parts->GetCount(); ++i) {
        if (parts->GetArrayAt(i) == sub) {
          parts->RemoveAt(i);
          break;
        }
      }
    }
  }
  --m_childCount;
  SetModified(true);
}

void CDocPart::RemoveAllChildren() {
  IDictionary* part = GetDictionary();
  if (!part->Get("DParts")) return;
  CWalkGuard guard;
  // With "DParts" present this clears the children and removes that key; the part's own dictionary
  // stays in the tree.
  ClearPart(part, guard);
  m_childCount = 0;
  SetModified(true);
}

ISmartPtr<IRawProps> CDocPart::GetMetadata(bool create) {
  // The object made first is returned from then on and stays tied to the dictionary it was made
  // for. A null result is not remembered, so a later call with `create` can still make the
  // metadata.
  if (m_metadata) return m_metadata;
  IDictionary* part = GetDictionary();
  IDictionary* metadata = part->GetDictionary("DPM");
  if (!metadata) {
    if (!create) return nullptr;
    metadata = part->GetObjectFactory()->CreateDictionary(nullptr, false);
    part->Set("DPM", metadata);
  }
  m_metadata = ISmartPtr<IRawProps>::Adopt(new CDictRawProps<IRawProps>(metadata));
  return m_metadata;
}

ISmartPtr<CPartDocument> CDocPart::CreatePartDocument(IDocumentEx* document) {
  // The part and the document must share one DOM service, which shows that the part belongs to
  // this document. A null document raises the same error.
  if (!document || document->GetDOMService() != GetDictionary()->GetDOM())
    ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<CPartDocument> opened = MakeRef<CPartDocument>();
  opened->Open(this, document);
  return opened;
}

}  // namespace PDF
}  // namespace TQ
