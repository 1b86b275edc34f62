#include "engine/pdf/document/pages/pages.h"

#include <algorithm>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/log.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/content/resources/tree_cloner.h"
#include "engine/pdf/document/navigation/page_labels.h"
#include "engine/pdf/document/pages/page_cloner.h"
#include "engine/pdf/document/pages/undo_pdf_pages.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/structure/logical_structure.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/xps/convert/xps_combiner.h"
#include "engine/xps/page.h"

namespace TQ {
namespace PDF {

namespace {

// While the page tree is built from the file, the document's undo transaction is taken out of
// the document: the repairs of the walk are not edits anybody could undo.
class CUndoSuspension {
 public:
  explicit CUndoSuspension(IDOMService* dom) : m_dom(dom) {
    if (m_dom) m_undo.Assign(m_dom->GetUndoManager(ModifyReasonNone));
    if (m_undo) m_dom->SetUndoManager(nullptr);
  }
  ~CUndoSuspension() {
    if (m_undo) m_dom->SetUndoManager(m_undo.Get());
  }
  CUndoSuspension(const CUndoSuspension&) = delete;
  CUndoSuspension& operator=(const CUndoSuspension&) = delete;

 private:
  IDOMService* m_dom;
  // Held while the document holds none.
  ISmartPtr<IUndoPDFTransaction> m_undo;
};

// A page edit is one undo step: the node changes it makes on the way are not recorded one by
// one, recording is suspended while the edit runs.
class CPageEditScope {
 public:
  explicit CPageEditScope(IDOMService* dom) {
    m_undo = dom ? dom->GetUndoManager(ModifyReasonNone) : nullptr;
    if (m_undo) m_suspension = m_undo->BeginOperation();
  }
  CPageEditScope(const CPageEditScope&) = delete;
  CPageEditScope& operator=(const CPageEditScope&) = delete;

  IUndoPDFTransaction* GetTransaction() const { return m_undo; }

 private:
  IUndoPDFTransaction* m_undo = nullptr;
  ISmartPtr<IUndoPDFOperation> m_suspension;
};

// The position of the element of `array` nearest to `guess` that resolves to `object`, or -1:
// pages added one after another to a wide node sit next to where the last one went, and a search
// from the start would make adding n pages cost n².
int32_t FindArrayIndexNear(IArray* array, IObject* object, uint32_t guess) {
  if (!array) return -1;
  const uint32_t count = std::min<uint32_t>(array->GetCount(), INT32_MAX);
  if (count == 0) return -1;
  guess = std::min(guess, count - 1);
  for (uint32_t step = 0; step <= guess || guess + step < count; ++step) {
    if (step <= guess && ResolveObject(array->GetAt(guess - step)) == object)
      return static_cast<int32_t>(guess - step);
    if (step > 0 && guess + step < count && ResolveObject(array->GetAt(guess + step)) == object)
      return static_cast<int32_t>(guess + step);
  }
  return -1;
}

// The first element that resolves to `object`.
int32_t FindArrayIndex(IArray* array, IObject* object) { return FindArrayIndexNear(array, object, 0); }

// Runs a read of the file's objects; damage that makes it fail gives `fallback`, so that a
// part of the tree that cannot be read is dropped like any other broken part. Running out of
// memory is no damage.
template <class F, class R>
R Tolerant(F read, R fallback) {
  try {
    return read();
  } catch (const IException& e) {
    if (e.GetCode() == ErrorOutOfMemory) throw;
    return fallback;
  }
}

// A part of the tree that stays unreadable is kept where it is and reported: dropping it would
// make the loss of its pages permanent with the next save.
void LogUnreadableKid(IObject* element) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(1)) return;
  LogLine line(log);
  line << "TQ: "
       << "Page tree: kid ";
  if (element && element->GetType() == ObjectIndirect) {
    // Numbers are written with a space after them.
    auto* reference = static_cast<IIndirect*>(element);
    line << reference->GetRefObjNum() << reference->GetRefGenNum() << "R ";
  }
  line << "cannot be read; kept in Kids."
       << "\n";
}

// One node of the construction walk: its Kids are examined one by one, the kept elements are
// collected, and the array is replaced at the end when anything was dropped or copied.
struct WalkFrame {
  IDictionary* node;
  IArray* kids;
  uint32_t position;
  uint32_t leaves;
  bool changed;
  tq_vector<IObject*> kept;
  // A kid below could not be read: the stated counts from here up stay.
  bool unreadable = false;
  // The node says it is a page.
  bool typedPage = false;
};

bool HasInheritedMediaBox(IDictionary* leaf, const tq_vector<WalkFrame>& path) {
  if (leaf->GetArray("MediaBox")) return true;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (it->node->GetArray("MediaBox")) return true;
  }
  return false;
}

enum class KidKind { Drop, Node, Leaf };

// What a kid of the walk is, judged by reading it only.
KidKind Classify(IDictionary* kid, const tq_vector<WalkFrame>& path, IArray*& grandKids) {
  grandKids = kid->GetArray("Kids");
  if (grandKids) return KidKind::Node;
  // A leaf without a Type is a page when a media box reaches it through the tree.
  if (HasName(kid, "Type", "Page") || HasInheritedMediaBox(kid, path)) return KidKind::Leaf;
  return KidKind::Drop;
}

void SetParentQuietly(IDictionary* child, IDictionary* node, IObjectFactory* factory) {
  IDictionary* parent =
      Tolerant([child] { return child->GetDictionary("Parent"); }, static_cast<IDictionary*>(nullptr));
  if (parent != node) QuietSet(child, "Parent", factory->CreateReference(node));
}

void CompactAttached(IDictionary* page, uint32_t flags) {
  if (auto* object = dynamic_cast<IDocObject*>(GetAttachedDocObject(page))) object->Compact(flags);
}

}  // namespace

bool ReadRepairing(IDOMService* dom, const std::function<void()>& read, bool* failedFirst) {
  for (bool repaired = false;; repaired = true) {
    try {
      read();
      return true;
    } catch (const IException& e) {
      if (e.GetCode() == ErrorOutOfMemory) throw;
      if (failedFirst) *failedFirst = true;
      if (repaired || !IsDamageError(e) || !dom || !dom->RepairDamagedFile()) return false;
    }
  }
}

CPages::CPages(IDictionary* root) : CDocObjectT(root) {
  CUndoSuspension suspension(root->GetDOM());
  IObjectFactory* factory = root->GetObjectFactory();

  IArray* rootKids = nullptr;
  if (!ReadRepairing(root->GetDOM(), [&] { rootKids = root->GetArray("Kids"); })) {
    // Kids that cannot be read are no empty tree: the root stays as the file has it.
    LogUnreadableKid(root->Get("Kids"));
    return;
  }
  if (!rootKids) {
    if (HasName(root, "Type", "Page")) {
      // A document whose page tree is a single page: the page moves into a new leaf below a
      // proper root.
      IDictionary* leaf = factory->CreateDictionary(nullptr, false);
      IDictEntries* entries = root->GetEntries();
      for (uint32_t i = 0, n = entries->GetCount(); i < n; ++i) {
        const DictEntry* entry = entries->GetEntryAt(i);
        leaf->GetEntries()->Set(entry->first, entry->second);
      }
      entries->Clear();
      IArray* kids = factory->CreateArray(false);
      kids->Add(factory->CreateReference(leaf));
      // Indirect now: the moved values take the leaf as the object their changes mark.
      leaf->SetParent(nullptr);
      QuietSet(root, "Kids", kids);
      QuietSet(root, "Type", factory->CreateName("Pages", true, false));
    } else {
      QuietSet(root, "Count", factory->CreateInteger(0));
      QuietSet(root, "Kids", factory->CreateArray(false));
      return;
    }
  }

  if (INumeric* count = root->GetNumeric("Count")) {
    const int32_t stated = count->GetInt();
    if (stated > 0) m_pages.reserve(std::min<uint32_t>(static_cast<uint32_t>(stated), kMaxReserve));
  }

  bool complete = true;
  const uint32_t found = BuildPageList(complete);
  INumeric* count = root->GetNumeric("Count");
  if (complete && (!count || count->GetReal() != static_cast<double>(found))) {
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2)) {
      LogLine line(log);
      line << u"TQ: " << u"Correct page count." << u"\n";
    }
    QuietSet(root, "Count", MakeNumber(factory, found));
  }
}

uint32_t CPages::BuildPageList(bool& complete) {
  IDictionary* root = GetDictionary();
  IObjectFactory* factory = root->GetObjectFactory();
  IDOMService* dom = root->GetDOM();
  // Every node and leaf met so far: a node met again is a cycle or a shared subtree and is
  // dropped; a leaf met again is listed again, as a copy of its own.
  tq_set<IDictionary*> visited{root};
  tq_vector<WalkFrame> path;
  path.push_back(WalkFrame{root, root->GetArray("Kids"), 0, 0, false, {}});

  for (;;) {
    WalkFrame& frame = path.back();
    if (frame.position < frame.kids->GetCount()) {
      IObject* element = frame.kids->GetAt(frame.position++);
      IObject* resolved = nullptr;
      IArray* grandKids = nullptr;
      KidKind kind = KidKind::Drop;
      bool failed = false;
      const bool readable = ReadRepairing(
          dom,
          [&] {
            resolved = ResolveObject(element);
            if (resolved && resolved->GetType() == ObjectDictionary)
              kind = Classify(static_cast<IDictionary*>(resolved), path, grandKids);
          },
          &failed);
      // A kid that could not be read and that the repair did not find either is no broken part
      // of the tree to drop: it is damage to report.
      if (!readable || (failed && (!resolved || resolved->GetType() != ObjectDictionary))) {
        LogUnreadableKid(element);
        frame.kept.push_back(element);
        frame.unreadable = true;
        continue;
      }
      if (!resolved || resolved->GetType() != ObjectDictionary) {
        frame.changed = true;
        continue;
      }
      auto* kid = static_cast<IDictionary*>(resolved);
      IDictionary* node = frame.node;

      if (kind == KidKind::Drop) {
        frame.changed = true;
        continue;
      }
      if (kind == KidKind::Node) {
        if (!visited.insert(kid).second) {
          frame.changed = true;
          continue;
        }
        // A page that also has Kids is a node while they lead to pages; when they lead to none
        // (back up the tree, for one) it stays the page it says it is.
        const bool typedPage = Tolerant([kid] { return HasName(kid, "Type", "Page"); }, false);
        if (!typedPage && !HasName(kid, "Type", "Pages"))
          QuietSet(kid, "Type", factory->CreateName("Pages", true, false));
        SetParentQuietly(kid, node, factory);
        frame.kept.push_back(element);
        // `frame` is not used after this: the push may move the frames.
        path.push_back(WalkFrame{kid, grandKids, 0, 0, false, {}, false, typedPage});
        continue;
      }

      if (!HasName(kid, "Type", "Page")) QuietSet(kid, "Type", factory->CreateName("Page", true, false));
      if (!visited.insert(kid).second) {
        // The entries of the page for a second listing: references stay references without
        // loading their targets; direct values are copied.
        CTreeCloner copier(factory, CTreeCloner::References::ShareUnread);
        kid = factory->CreateDictionary(CloneDictEntries(kid, factory, &copier), false);
        visited.insert(kid);
        element = factory->CreateReference(kid);
        kid->SetParent(nullptr);
        frame.changed = true;
      }
      SetParentQuietly(kid, node, factory);
      frame.kept.push_back(element);
      m_pages.push_back(kid);
      ++frame.leaves;
      continue;
    }

    // The node is done.
    if (frame.typedPage && frame.leaves == 0 && !frame.unreadable) {
      IDictionary* page = frame.node;
      QuietRemove(page, "Kids");
      QuietRemove(page, "Count");
      m_pages.push_back(page);
      path.pop_back();
      ++path.back().leaves;
      continue;
    }
    if (frame.typedPage) QuietSet(frame.node, "Type", factory->CreateName("Pages", true, false));
    if (frame.changed) {
      IArray* kids = factory->CreateArray(false);
      for (IObject* element : frame.kept) kids->Add(element);
      QuietSet(frame.node, "Kids", kids);
    }
    const uint32_t leaves = frame.leaves;
    const bool unreadable = frame.unreadable;
    IDictionary* node = frame.node;
    path.pop_back();
    if (path.empty()) {
      complete = !unreadable;
      return leaves;
    }
    INumeric* count = node->GetNumeric("Count");
    if (!unreadable && (!count || count->GetUInt() != leaves))
      QuietSet(node, "Count", MakeNumber(factory, leaves));
    path.back().leaves += leaves;
    path.back().unreadable |= unreadable;
  }
}

ISmartPtr<IPageEx> CPages::GetPage(uint32_t index) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  return ISmartPtr<IPageEx>(CPage::FromDictionary(m_pages[index]));
}

IDictionary* CPages::InsertNewPageDictionary(uint32_t index) {
  if (index > GetCount()) ThrowEngineError(ErrorOutOfRange);
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IDictionary* page = factory->CreateDictionary(nullptr, false);
  // A new object: nothing to undo or report until it joins the tree.
  page->GetEntries()->Set("Type", factory->CreateName("Page", true, false));
  InsertPageDictionary(page, index);
  FireEvent(PageEventInserted, static_cast<int32_t>(index));
  return page;
}

ISmartPtr<IPageEx> CPages::InsertNewPage(uint32_t index) {
  IDictionary* page = InsertNewPageDictionary(index);
  return ISmartPtr<IPageEx>(CPage::FromDictionary(page));
}

void CPages::InsertPageDictionary(IDictionary* page, uint32_t index) {
  if (!page) ThrowEngineError(ErrorInvalidParam);
  const uint32_t count = GetCount();
  if (index > count) ThrowEngineError(ErrorOutOfRange);
  IDictionary* root = GetDictionary();

  // The node that receives the page and the position in its Kids, found before anything changes.
  IDictionary* parent = root;
  IArray* kids = nullptr;
  uint32_t position = 0;
  if (count == 0) {
    kids = root->GetArray("Kids");
  } else {
    IDictionary* neighbour = m_pages[index == count ? count - 1 : index];
    parent = neighbour->GetDictionary("Parent");
    kids = parent ? parent->GetArray("Kids") : nullptr;
    // In a tree one level deep a page's place among the kids is its index; the last page is last.
    const int32_t found = FindArrayIndexNear(kids, neighbour, index == count ? UINT32_MAX : index);
    if (found < 0) ThrowEngineError(ErrorInvalidFormat);
    position = index == count ? kids->GetCount() : static_cast<uint32_t>(found);
  }

  CPageEditScope scope(root->GetDOM());
  IObjectFactory* factory = root->GetObjectFactory();
  if (!kids) {
    kids = factory->CreateArray(false);
    root->Set("Kids", kids);
  }
  kids->Insert(factory->CreateReference(page), position);
  AdjustCounts(parent, 1);
  page->Set("Parent", factory->CreateReference(parent));
  m_pages.insert(m_pages.begin() + index, page);
  RecordEdit(scope.GetTransaction(), false, page, index);
  // A replayed step finds the labels as they were: their own steps put them back.
  if (CLabelsTree* labels = m_replaying ? nullptr : GetLabelsTree())
    labels->OnPageInserted(static_cast<int32_t>(index));
}

void CPages::RemovePage(uint32_t index, bool adjustCount) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  IDictionary* root = GetDictionary();
  IDictionary* page = m_pages[index];
  IDictionary* parent = page->GetDictionary("Parent");
  IArray* kids = parent ? parent->GetArray("Kids") : nullptr;
  const int32_t position = FindArrayIndex(kids, page);
  if (position < 0) ThrowEngineError(ErrorInvalidFormat);

  CPageEditScope scope(root->GetDOM());
  m_pages.erase(m_pages.begin() + index);
  RecordEdit(scope.GetTransaction(), true, page, index);
  if (CLabelsTree* labels = m_replaying ? nullptr : GetLabelsTree())
    labels->OnPageRemoved(static_cast<int32_t>(index), GetCount());
  kids->RemoveAt(static_cast<uint32_t>(position));
  if (adjustCount) AdjustCounts(parent, -1);
  // A page out of the tree names no parent, so that what still points at it (an outline, a
  // link) does not lead into the tree through it; linking it in again sets a new one.
  page->Remove("Parent");

  // Nodes left without kids go too; their counts already fell to 0.
  tq_set<IDictionary*> seen;
  for (IDictionary* node = parent; node != root && seen.insert(node).second;) {
    IArray* nodeKids = node->GetArray("Kids");
    if (!nodeKids || nodeKids->GetCount() != 0) break;
    IDictionary* above = node->GetDictionary("Parent");
    IArray* aboveKids = above ? above->GetArray("Kids") : nullptr;
    const int32_t at = FindArrayIndex(aboveKids, node);
    if (at < 0) break;
    aboveKids->RemoveAt(static_cast<uint32_t>(at));
    node = above;
  }
}

void CPages::AdjustCounts(IDictionary* node, int32_t delta) {
  IDictionary* root = GetDictionary();
  IObjectFactory* factory = root->GetObjectFactory();
  // Follows Parent up to the root, never beyond it, and ends at a repeated node. A node
  // without a numeric Count (edited by other code) is passed over.
  tq_set<IDictionary*> seen;
  while (node && seen.insert(node).second) {
    if (INumeric* count = node->GetNumeric("Count")) {
      const int64_t value = int64_t{count->GetInt()} + delta;
      node->Set("Count", MakeNumber(factory, static_cast<double>(std::max<int64_t>(value, 0))));
    }
    if (node == root) break;
    node = node->GetDictionary("Parent");
  }
}

void CPages::MovePage(uint32_t from, uint32_t to) {
  if (from == to) return;
  const uint32_t count = GetCount();
  if (from >= count || to > count) ThrowEngineError(ErrorOutOfRange);
  IDictionary* page = m_pages[from];
  RemovePage(from, true);
  const uint32_t final = to > from ? to - 1 : to;
  InsertPageDictionary(page, final);
  FireEvent(PageEventMoved, static_cast<int32_t>(final));
}

int32_t CPages::IndexOfDictionary(IDictionary* page) const {
  auto it = std::find(m_pages.begin(), m_pages.end(), page);
  if (it == m_pages.end() || it - m_pages.begin() > INT32_MAX) return -1;
  return static_cast<int32_t>(it - m_pages.begin());
}

int32_t CPages::IndexOf(IPage* page) {
  if (!page) ThrowEngineError(ErrorInvalidParam);
  auto* object = dynamic_cast<IDocObject*>(page);
  return object ? IndexOfDictionary(object->GetDictionary()) : -1;
}

void CPages::Compact(uint32_t flags) {
  for (IDictionary* page : m_pages) CompactAttached(page, flags);
}

void CPages::SetPageCacheLimits(uint32_t flags, uint32_t limit) {
  if (limit != 0 && flags == 0) ThrowEngineError(ErrorInvalidParam);
  m_compactFlags = flags;
  m_cacheLimit = limit;
  // A limit of 0 stops caching but leaves the pages already cached as they are.
  if (limit != 0) EvictToLimit();
}

void CPages::EvictToLimit() {
  while (m_cache.size() > m_cacheLimit) {
    IDictionary* oldest = m_cache.front();
    m_cache.erase(m_cache.begin());
    CompactAttached(oldest, m_compactFlags);
  }
}

void CPages::TouchPage(IDictionary* page) {
  if (m_cacheLimit == 0 || !page) return;
  if (!m_cache.empty() && m_cache.back() == page) return;
  RemoveFromCache(page);
  m_cache.push_back(page);
  EvictToLimit();
}

void CPages::RemoveFromCache(IDictionary* page) {
  auto it = std::find(m_cache.begin(), m_cache.end(), page);
  if (it != m_cache.end()) m_cache.erase(it);
}

void CPages::RecordEdit(IUndoPDFTransaction* undo, bool removal, IDictionary* page, uint32_t index) {
  if (m_replaying || !undo) return;
  ISmartPtr<CUndoPDFPages> step = MakeRef<CUndoPDFPages>(removal, page, this, index);
  undo->AddOperation(step.Get());
}

void CPages::FireEvent(int32_t code, int32_t value) {
  IDOMService* dom = GetDictionary()->GetDOM();
  if (IBaseDocEvents* sink = dom ? dom->GetEventSink() : nullptr) sink->FireEvent(code, value);
}

ISmartPtr<IPageEx> CPages::InsertXPSPage(IRefObject* xpsPage, uint32_t index) {
  auto* source = dynamic_cast<XPS::CPage*>(xpsPage);
  if (!source) ThrowEngineError(ErrorInvalidParam);
  if (index > GetCount()) ThrowEngineError(ErrorOutOfRange);
  // A page that cannot be read fails before the new page exists, and one whose conversion fails
  // takes the new page with it: a failed insert leaves the list as it was.
  source->GetMarkup();
  ISmartPtr<IPageEx> page = InsertNewPage(index);
  try {
    ImportXPSPage(page.Get(), source, nullptr);
  } catch (...) {
    page.Reset();
    DeletePage(index);
    throw;
  }
  return page;
}

ISmartPtr<IPageEx> CPages::InsertPageCopy(IPage* page, uint32_t index) {
  auto* object = dynamic_cast<IDocObject*>(page);
  IDictionary* source = object ? object->GetDictionary() : nullptr;
  if (!source) ThrowEngineError(ErrorInvalidParam);
  if (index > GetCount()) ThrowEngineError(ErrorOutOfRange);
  object->Flush();
  IDictionary* root = GetDictionary();
  IDOMService* target = root->GetDOM();
  IDOMService* from = source->GetDOM();
  if (!target) ThrowEngineError(ErrorInvalidUse);
  // One map-based cloner per target, kept by it: copies of several pages share what they both
  // use, within one document as well as between two.
  CTreeCloner* cloner = target->GetTreeCloner();
  cloner->SetSource(from ? from->GetInstanceSerial() : 0);
  CPageCloner pageCloner(root->GetObjectFactory(), cloner, from != target);
  IDictionary* copy = pageCloner.ClonePage(source);
  InsertPageDictionary(copy, index);
  FireEvent(PageEventInserted, static_cast<int32_t>(index));
  return ISmartPtr<IPageEx>(CPage::FromDictionary(copy));
}

void CPages::DeletePage(uint32_t index) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  FireEvent(PageEventDeleting, static_cast<int32_t>(index));
  IDictionary* page = m_pages[index];
  IDOMService* dom = GetDictionary()->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  // Widgets leave the page and their fields with it.
  if (IArray* annots = page->GetArray("Annots")) {
    CFormFields* form = collections ? CFormFields::FromCatalog(collections->GetCatalog()) : nullptr;
    for (uint32_t i = annots->GetCount(); i-- > 0;) {
      IDictionary* annot = annots->GetDictionaryAt(i);
      IName* subtype = annot ? annot->GetName("Subtype") : nullptr;
      if (!subtype || subtype->GetValue() != "Widget") continue;
      annots->RemoveAt(i);
      if (form) form->RemoveWidgetDictionary(annot);
    }
  }
  page->SetDocObject(nullptr);
  if (collections && collections->GetCatalog()->GetDictionary("StructTreeRoot"))
    collections->GetLogicalStructure()->RemovePageLinks(page);
  RemoveFromCache(page);
  RemovePage(index, true);
}

ISmartPtr<Graphics::IBitmapDataEx> CPages::RenderPages(const ColorRecord& background, double resolution,
                                                       uint32_t flags, uint32_t annotFlags, uint32_t first,
                                                       int32_t last) {
  const uint32_t count = GetCount();
  const int64_t end = last == -1 ? int64_t{count} - 1 : int64_t{last};
  if (first >= count || end < 0 || end >= count || first > end) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<Graphics::IBitmapDataEx> result;
  Graphics::IBitmapDataEx* previous = nullptr;
  for (uint32_t index = first; index <= static_cast<uint32_t>(end); ++index) {
    ISmartPtr<Graphics::IBitmapDataEx> bitmap;
    try {
      ISmartPtr<IPageEx> page = GetPage(index);
      tq_matrix matrix;
      page->GetPageMatrix(matrix, 0, resolution, 1.0, 0.0, 0.0);
      bitmap = ISmartPtr<Graphics::IBitmapDataEx>::Adopt(
          page->RenderToBitmap(background, &matrix, flags, annotFlags));
    } catch (const IException& e) {
      // A page that cannot be drawn costs its own frame; running out of memory ends the run.
      if (e.GetCode() == ErrorOutOfMemory) throw;
      if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(1))
        LogLine(log) << "TQ: Render pages: page " << index << " skipped, error "
                     << static_cast<int32_t>(e.GetCode());
    }
    if (!bitmap) continue;
    if (previous) {
      previous->SetNextFrame(bitmap.Get());
    } else {
      result = bitmap;
    }
    previous = bitmap.Get();
  }
  return result;
}

CLabelsTree* CPages::GetLabelsTree() {
  IDOMService* dom = GetDictionary()->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  return collections ? collections->GetPageLabels() : nullptr;
}

ISmartPtr<IPageLabels> CPages::GetFirstLabelRange() { return GetNextLabelRange(nullptr); }

ISmartPtr<IPageLabels> CPages::GetNextLabelRange(IPageLabels* range) {
  CLabelsTree* labels = GetLabelsTree();
  return labels ? labels->GetNextRange(range) : nullptr;
}

ISmartPtr<IPageLabels> CPages::GetLabelRange(IPage* page) {
  const int32_t index = IndexOf(page);
  if (index < 0) ThrowEngineError(ErrorOutOfRange);
  CLabelsTree* labels = GetLabelsTree();
  return labels ? labels->GetRange(index) : nullptr;
}

ISmartPtr<IPageLabels> CPages::AddLabelRange(IPage* page) {
  const int32_t index = IndexOf(page);
  if (index < 0) ThrowEngineError(ErrorOutOfRange);
  CLabelsTree* labels = GetLabelsTree();
  if (!labels) ThrowEngineError(ErrorInvalidUse);
  return labels->AddRange(index);
}

void CPages::RemoveLabelRange(IPageLabels* range) {
  if (CLabelsTree* labels = range ? GetLabelsTree() : nullptr) labels->RemoveRange(range);
}

bool CPages::IsLabelRangeStart(IPage* page) {
  const int32_t index = IndexOf(page);
  CLabelsTree* labels = index < 0 ? nullptr : GetLabelsTree();
  return labels && labels->GetRangeStart(index) == index;
}
IRefObject* CPages::GetFonts(bool includeAnnots) {
  // Created with the caller's reference; every page's resources, forms and (on request) the
  // appearances of its annotations report their fonts once.
  ISmartPtr<CFonts> fonts = MakeRef<CFonts>();
  {
    CResourceWalker walker(fonts.Get(), 63);
    walker.WalkPages(std::span<IDictionary* const>(m_pages.data(), m_pages.size()), includeAnnots);
  }
  fonts->AddRef();
  return static_cast<IFonts*>(fonts.Get());
}
void CPages::ConvertToPDFA(CConvert2PDFAContext* context) {
  if (!context) ThrowEngineError(ErrorInvalidParam);
  // Pages may be edited by their own conversion (annotations removed), never added or moved.
  const tq_vector<IDictionary*> pages = m_pages;
  // A tree that lists one page several times converts it once.
  tq_set<IDictionary*> done;
  for (IDictionary* dictionary : pages) {
    if (!dictionary || !done.insert(dictionary).second) continue;
    ISmartPtr<CPage> page = CPage::GetOrCreatePage(dictionary);
    if (page) page->ConvertToPDFA(context);
  }
}

CPages* FindPageTree(IDictionary* page, bool create) {
  if (!page) return nullptr;
  IDictionary* top = page;
  tq_set<IDictionary*> seen{page};
  for (IDictionary* node = page->GetDictionary("Parent"); node && seen.insert(node).second;
       node = node->GetDictionary("Parent")) {
    top = node;
  }
  if (top == page) return nullptr;
  IRefObject* attached = top->GetDocObject();
  if (attached) return attached->GetType() == CPages::kKind ? dynamic_cast<CPages*>(attached) : nullptr;
  if (!create || !top->GetArray("Kids")) return nullptr;
  return CPages::FromDictionary(top);
}

}  // namespace PDF
}  // namespace TQ
