/*
 * Presents an XPS document outline, stored as a flat list of entries that each carry a level
 * number, as a tree of items that can be walked, edited and resolved to pages. The structure
 * object finds or creates the outline element and hands out the root item, which builds the items
 * in one pass when its children are first needed. Later edits through the items must change both
 * sides together: the run of XML entries with its levels, and the child vectors. Parents own their
 * children, while the link back to the parent is a plain pointer.
 */
#include "engine/xps/doc_structure.h"

#include <string_view>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/foundation/xml/xml_namespaces.h"
#include "engine/xps/documents.h"
#include "engine/xps/named_dests.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "engine/xps/part_names.h"

namespace TQ::XPS {

namespace {

// Levels compare as unsigned numbers, so that a negative level counts as very deep. An entry
// that gives none is at the top: read as 0 it would nest every entry after it.
uint32_t EntryLevel(const XML::Node* entry) {
  const char16_t* text = entry->GetAttribute(u"OutlineLevel");
  return text ? static_cast<uint32_t>(entry->GetAttributeInt(u"OutlineLevel")) : 1u;
}

// The nodes of `first` through `last` taken out of their parent, in order.
tq_vector<XML::Node*> TakeRun(XML::Node* first, XML::Node* last) {
  tq_vector<XML::Node*> run;
  // The run is collected before anything is removed, because a node taken out of its parent no
  // longer leads to its next sibling. Nodes between the entries that are not elements are taken
  // along.
  for (XML::Node* node = first; node; node = node->GetNextSibling()) {
    run.push_back(node);
    if (node == last) break;
  }
  XML::Node* parent = first->GetParent();
  for (XML::Node* node : run) parent->RemoveChild(node);
  return run;
}

// Puts the run back after `after` (at the front with null).
void PutRunAfter(XML::Node* parent, const tq_vector<XML::Node*>& run, XML::Node* after) {
  XML::Node* before = after ? after->GetNextSibling() : parent->GetFirstChild();
  // The insertion point is fixed before the loop, so inserting each node in front of it keeps the
  // run in order.
  for (XML::Node* node : run) parent->InsertChild(node, before);
}

void RequireText(const char16_t* text) {
  if (!text || !*text) ThrowEngineError(ErrorInvalidParam);
}

}  // namespace

// ---- COutlineItem ----

COutlineItem::COutlineItem(CDocStructure* structure, XML::Node* element, COutlineItem* parent)
    : m_structure(structure), m_element(element), m_parent(parent) {}

COutlineItem::~COutlineItem() {
  // Released without recursion: an outline may nest as deep as it is long.
  tq_vector<ISmartPtr<COutlineItem>> pending = std::move(m_children);
  while (!pending.empty()) {
    // This local reference counts one and the AddRef below makes two, so a result of 2 means
    // nobody else holds the item. An item held elsewhere gives a higher count and keeps its
    // children.
    ISmartPtr<COutlineItem> item = std::move(pending.back());
    pending.pop_back();
    // Only an item this release ends gives up its children.
    if (item->AddRef() == 2) {
      for (auto& child : item->m_children) pending.push_back(std::move(child));
      item->m_children.clear();
    }
    // Undoes the AddRef used as a probe. If the local reference was the last, the item ends with
    // this loop step, its children already moved to the pending list.
    item->Release();
  }
}

uint32_t COutlineItem::GetLevel() const {
  if (IsRoot()) return static_cast<uint32_t>(m_element->GetAttributeInt(u"OutlineLevel"));
  return EntryLevel(m_element);
}

void COutlineItem::LoadChildren() {
  if (m_loaded) return;
  // Set before the pass and also on each item made in it, so only the root ever reads the flat
  // list.
  m_loaded = true;
  if (!IsRoot()) return;
  // The whole tree in one pass over the flat list. An item's children are the entry right after
  // it when that is at least one level deeper, then every later entry exactly one level deeper,
  // until an entry above that level; deeper entries between belong to those children. The open
  // items form a stack whose child levels only grow, so each entry is placed in constant time.
  struct Open {
    COutlineItem* item;
    uint32_t childLevel;
  };
  // With a root at level 0 the stack starts by expecting children of level 1.
  tq_vector<Open> open{{this, GetLevel() + 1}};
  COutlineItem* previous = this;
  for (XML::Node* entry = XML::XmlFirstChildElement(m_element); entry;
       entry = XML::XmlNextSiblingElement(entry)) {
    const uint32_t level = EntryLevel(entry);
    while (!open.empty() && level < open.back().childLevel) open.pop_back();
    // An entry at or above the root's own level empties the stack and ends the outline; the
    // entries after it get no items.
    if (open.empty()) break;
    Open& top = open.back();
    // Only the entry directly after an item may skip levels. Levels 1, 3, 2 make both the 3 and
    // the 2 children of the 1, while in 1, 4, 3 the 4 is a child and the 3 gets no item.
    const bool first = top.item == previous && top.item->m_children.empty();
    if (!first && level != top.childLevel) {
      // Deeper than the open item's children, and no item's first child: nobody's.
      previous = nullptr;
      continue;
    }
    auto child = MakeRef<COutlineItem>(m_structure, entry, top.item);
    child->m_loaded = true;
    top.item->m_children.push_back(child);
    previous = child.Get();
    // The reference `top` points into this vector and may dangle once it grows, so this has to
    // stay the last step.
    open.push_back({child.Get(), level + 1});
  }
}

size_t COutlineItem::IndexOf(COutlineItem* child) {
  LoadChildren();
  // Comparing the parent link rejects an item of another parent, or one already removed, without a
  // search.
  if (!child || child->m_parent != this) return SIZE_MAX;
  // The place the child was last found at, or next to it after one insertion or removal: walks
  // over long flat outlines stay linear.
  const size_t hint = child->m_slot;
  // For a hint of 0, `hint - 1` wraps round to the largest size_t and fails the bounds test, so it
  // needs no case of its own.
  for (const size_t at : {hint, hint + 1, hint - 1})
    if (at < m_children.size() && m_children[at].Get() == child) return child->m_slot = at;
  for (size_t i = 0; i < m_children.size(); ++i)
    if (m_children[i].Get() == child) return child->m_slot = i;
  return SIZE_MAX;
}

// True for the item itself as well, which lets MoveTo refuse both an item and its descendants as
// the new parent with one test.
bool COutlineItem::Contains(COutlineItem* item) {
  for (COutlineItem* at = item; at; at = at->m_parent)
    if (at == this) return true;
  return false;
}

uint32_t COutlineItem::GetChildCount() {
  LoadChildren();
  return static_cast<uint32_t>(m_children.size());
}

COutlineItem* COutlineItem::GetFirstChild() {
  LoadChildren();
  return m_children.empty() ? nullptr : m_children.front().Get();
}

COutlineItem* COutlineItem::GetNextChild(COutlineItem* child) {
  if (!child) ThrowEngineError(ErrorInvalidParam);
  const size_t index = IndexOf(child);
  if (index == SIZE_MAX) ThrowEngineError(ErrorInvalidUse);
  return index + 1 < m_children.size() ? m_children[index + 1].Get() : nullptr;
}

// Steps through the tree in reading order: the first child, else the next sibling, else the next
// sibling of the nearest ancestor that has one. The depth change is 1 for a child, 0 for a sibling
// and -1 for each level climbed. At the end null is returned and `depthChange` is not written.
COutlineItem* COutlineItem::GetNextInOrder(int32_t* depthChange) {
  if (COutlineItem* child = GetFirstChild()) {
    if (depthChange) *depthChange = 1;
    return child;
  }
  int32_t change = 0;
  for (COutlineItem* at = this; at->m_parent; at = at->m_parent, --change) {
    if (COutlineItem* next = at->m_parent->GetNextChild(at)) {
      if (depthChange) *depthChange = change;
      return next;
    }
  }
  return nullptr;
}

// The last XML entry that belongs to this item, which is the item's own entry when nothing deeper
// follows. An empty root gives null, meaning that there is no entry to insert after.
XML::Node* COutlineItem::LastOfSubtree() {
  if (IsRoot()) {
    LoadChildren();
    return m_children.empty() ? nullptr : m_children.back()->LastOfSubtree();
  }
  const uint32_t level = GetLevel();
  XML::Node* last = m_element;
  // Goes by levels and not by items, so deeper entries that LoadChildren gave to nobody still
  // travel with the subtree they stand in.
  for (XML::Node* next = XML::XmlNextSiblingElement(last); next && EntryLevel(next) > level;
       next = XML::XmlNextSiblingElement(next))
    last = next;
  return last;
}

void COutlineItem::KeepLevelBelow(size_t index) {
  // The first child alone may sit deeper than one level below its parent; once another item
  // comes before it, it and its subtree move up to that level, or the flat list would read back
  // with it under the new item.
  if (index >= m_children.size()) return;
  COutlineItem* child = m_children[index].Get();
  const uint32_t want = GetLevel() + 1;
  const uint32_t have = child->GetLevel();
  if (have == want) return;
  // Computed in signed 64-bit because both levels are unsigned and the shift is usually negative.
  // Under a parent at level 1, a child at 3 with its own child at 4 shifts by -1 to levels 2 and
  // 3.
  const int64_t shift = static_cast<int64_t>(want) - static_cast<int64_t>(have);
  // The end has to be found before any level is rewritten, since the search compares those levels.
  XML::Node* last = child->LastOfSubtree();
  for (XML::Node* node = child->m_element; node; node = node->GetNextSibling()) {
    if (XML::XmlIsElement(node))
      node->SetAttributeInt(u"OutlineLevel",
                            static_cast<int32_t>(static_cast<int64_t>(EntryLevel(node)) + shift));
    if (node == last) break;
  }
}

// The entry after which something must be inserted to come right before this item. For a later
// child it is the preceding element, the end of the previous sibling's subtree; for a first child
// it is the parent's entry, or null directly under the root. The item must have a parent.
XML::Node* COutlineItem::ElementBefore() {
  const size_t index = m_parent->IndexOf(this);
  if (index > 0 && index != SIZE_MAX) return XML::XmlPreviousSiblingElement(m_element);
  return m_parent->IsRoot() ? nullptr : m_parent->m_element;
}

// Adds a child before `before`, or at the end with null. The returned pointer is borrowed, as the
// item belongs to this item's child list.
COutlineItem* COutlineItem::InsertChild(const char16_t* description, COutlineItem* before) {
  LoadChildren();
  size_t at = m_children.size();
  if (before) {
    at = IndexOf(before);
    if (at == SIZE_MAX) ThrowEngineError(ErrorInvalidParam);
  }
  // All entries are siblings under the outline element whatever their depth, so a nested item's
  // XML parent is that element and not its parent item.
  XML::Node* outline = IsRoot() ? m_element : m_element->GetParent();
  XML::Node* after = before ? before->ElementBefore() : LastOfSubtree();
  XML::Node* entry = outline->CreateChild(after, u"OutlineEntry", XML::XmlElement);
  if (description) entry->SetAttribute(u"Description", description);
  entry->SetAttributeInt(u"OutlineLevel", static_cast<int32_t>(GetLevel() + 1));
  auto item = MakeRef<COutlineItem>(m_structure, entry, this);
  item->m_loaded = true;
  m_children.insert(m_children.begin() + static_cast<ptrdiff_t>(at), item);
  // The former first child now stands at index 1 and may still carry a deeper level.
  if (at == 0) KeepLevelBelow(1);
  return item.Get();
}

void COutlineItem::RemoveChild(COutlineItem* child) {
  if (!child) ThrowEngineError(ErrorInvalidParam);
  const size_t index = IndexOf(child);
  if (index == SIZE_MAX) ThrowEngineError(ErrorInvalidParam);
  // Takes the whole subtree out of the flat list; left behind, its deeper entries would attach
  // themselves to whatever item comes before them.
  TakeRun(child->m_element, child->LastOfSubtree());
  // Keeps the child alive past the erase so that its parent link can be cleared; a caller's own
  // reference then holds an item without a parent.
  ISmartPtr<COutlineItem> hold = m_children[index];
  m_children.erase(m_children.begin() + static_cast<ptrdiff_t>(index));
  hold->m_parent = nullptr;
}

// Moves the item with its subtree before `before`, or to the end of the new parent with null. The
// argument checks come before the first change, so a refused move leaves both the XML and the
// items as they were.
void COutlineItem::MoveTo(COutlineItem* newParent, COutlineItem* before) {
  if (IsRoot()) ThrowEngineError(ErrorInvalidUse);
  if (!newParent) ThrowEngineError(ErrorInvalidParam);
  size_t at = SIZE_MAX;
  if (before) {
    at = newParent->IndexOf(before);
    if (at == SIZE_MAX) ThrowEngineError(ErrorInvalidParam);
  }
  if (newParent == m_parent && before) {
    const size_t own = m_parent->IndexOf(this);
    // Refuses a move that would change nothing: before itself, or before the sibling that already
    // follows it.
    if (before == this || own + 1 == at) ThrowEngineError(ErrorInvalidParam);
  }
  if (Contains(newParent)) ThrowEngineError(ErrorInvalidUse);

  const bool reparent = newParent != m_parent;
  // Must be read while the old levels stand. An item at level 3 going under a parent at level 1
  // gives 1 + 1 - 3 = -1, which is applied to each entry of its subtree.
  const int64_t shift = static_cast<int64_t>(newParent->GetLevel()) + 1 - static_cast<int64_t>(GetLevel());
  XML::Node* outline = m_element->GetParent();
  const tq_vector<XML::Node*> run = TakeRun(m_element, LastOfSubtree());
  // Without this reference, erasing the item from its old parent could destroy it in the middle of
  // the move.
  ISmartPtr<COutlineItem> hold(this);
  COutlineItem* oldParent = m_parent;
  oldParent->m_children.erase(oldParent->m_children.begin() +
                              static_cast<ptrdiff_t>(oldParent->IndexOf(this)));
  if (before) {
    // Looked up again because the erase may have shifted it: among A, B, C, moving A before C
    // finds C at 2 at first and at 1 now.
    at = newParent->IndexOf(before);
    for (XML::Node* node : run) outline->InsertChild(node, before->m_element);
  } else {
    at = newParent->m_children.size();
    // The end of the new parent is sought only after the item has left both the XML and its old
    // list; otherwise the root could name the moved item itself as its last child.
    PutRunAfter(outline, run, newParent->LastOfSubtree());
  }
  if (reparent && shift != 0) {
    for (XML::Node* node : run) {
      if (!XML::XmlIsElement(node)) continue;
      node->SetAttributeInt(u"OutlineLevel",
                            static_cast<int32_t>(static_cast<int64_t>(EntryLevel(node)) + shift));
    }
  }
  m_parent = newParent;
  newParent->m_children.insert(newParent->m_children.begin() + static_cast<ptrdiff_t>(at), hold);
  if (at == 0) newParent->KeepLevelBelow(1);
}

ISmartPtr<IStr> COutlineItem::GetDescription() const {
  const char16_t* text = m_element->GetAttribute(u"Description");
  return text ? CRefString::Create(text) : nullptr;
}

void COutlineItem::SetDescription(const char16_t* text) {
  RequireText(text);
  if (IsRoot()) ThrowEngineError(ErrorInvalidUse);
  m_element->SetAttribute(u"Description", text);
}

const char16_t* COutlineItem::Target() const {
  return IsRoot() ? nullptr : m_element->GetAttribute(u"OutlineTarget");
}

bool COutlineItem::IsLocalTarget() const {
  const char16_t* target = Target();
  return target && std::u16string_view(target).find(u':') == std::u16string_view::npos;
}

ISmartPtr<IStr> COutlineItem::GetTargetUri() const {
  const char16_t* target = Target();
  if (!target || std::u16string_view(target).find(u':') == std::u16string_view::npos) return nullptr;
  return CRefString::Create(target);
}

ISmartPtr<IStr> COutlineItem::GetTargetName() const {
  if (!IsLocalTarget()) return nullptr;
  const std::u16string_view target(Target());
  const size_t hash = target.find(u'#');
  // A target without "#", or with nothing after it, has no name.
  if (hash == std::u16string_view::npos || hash + 1 >= target.size()) return nullptr;
  const char16_t first = target[hash + 1];
  // A fragment that starts with a digit is not taken as a name: "#Intro" gives "Intro", "#12"
  // gives null.
  if (first >= u'0' && first <= u'9') return nullptr;
  return CRefString::CreateFromWide(WString(target.substr(hash + 1)));
}

// Finds the page a local target leads to, reading relative targets from the folder of the
// structure part. `index` stays -1 on each path that returns null early, including a page number
// outside the document found.
CPage* COutlineItem::Resolve(int32_t& index) const {
  index = -1;
  if (!IsLocalTarget()) return nullptr;
  CPackage* package = m_structure->GetPackage();
  if (!package) return nullptr;
  const WString& folder = m_structure->GetFolder();
  WString fragment;
  int32_t page = -1;
  CDocument* document = package->FindLinkTarget(Target(), fragment, page, folder.c_str(), false);
  if (!document || page < 0 || static_cast<uint32_t>(page) >= document->GetPageCount()) return nullptr;
  index = page;
  return document->GetPage(static_cast<uint32_t>(page)).Get();
}

int32_t COutlineItem::GetTargetPageIndex() const {
  int32_t index;
  Resolve(index);
  return index;
}

ISmartPtr<CPage> COutlineItem::GetTargetPage() const {
  int32_t index;
  return ISmartPtr<CPage>(Resolve(index));
}

void COutlineItem::SetTarget(const char16_t* name, CPage* page) {
  RequireText(name);
  if (!page || !page->GetDocument()) ThrowEngineError(ErrorInvalidParam);
  if (IsRoot()) ThrowEngineError(ErrorInvalidUse);
  CPackage* package = m_structure->GetPackage();
  if (!package) ThrowEngineError(ErrorInvalidUse);
  const WString& folder = m_structure->GetFolder();
  // The link is built relative to the structure part's folder, the same base Resolve reads it
  // from.
  const WString link = package->MakeLinkUri(name, page->GetDocument(), folder.c_str());
  m_element->SetAttribute(u"OutlineTarget", link.c_str());
}

void COutlineItem::SetTargetText(const char16_t* text) {
  RequireText(text);
  if (IsRoot()) ThrowEngineError(ErrorInvalidUse);
  // Stored as given, with no link built and no check that it leads anywhere.
  m_element->SetAttribute(u"OutlineTarget", text);
}

// ---- CDocStructure ----

CDocStructure::CDocStructure(CDocument* document, OPC::XmlPart* part) : m_document(document), m_part(part) {
  if (!document || !part) ThrowEngineError(ErrorInvalidParam);
  AString name(m_part->GetName());
  if (name.empty() || name[0] != '/') name.insert(name.begin(), '/');
  // Keeps the name up to and including its last slash: "/Documents/1/a.struct" gives
  // "/Documents/1/". The slash ensured above means rfind always finds one.
  m_folder = OPC::OpcWide(name.substr(0, name.rfind('/') + 1).c_str());
}

CDocStructure::~CDocStructure() = default;

CPackage* CDocStructure::GetPackage() const { return m_document->GetPackage(); }

// The first element inside the first outline holder. A holder without child elements gives null,
// which GetOutline treats as having no outline yet.
XML::Node* CDocStructure::OutlineElement() {
  XML::Node* root = m_part->GetDocument()->GetRoot();
  if (!root) ThrowEngineError(ErrorInvalidUse);
  for (XML::Node* child = root->GetFirstChild(); child; child = child->GetNextSibling())
    if (XML::XmlIsNodeNamed(child, u"DocumentStructure.Outline", XML::XmlElement))
      return XML::XmlFirstChildElement(child);
  return nullptr;
}

// Null only looks up the outline and keeps its root item for later calls. A language, even an
// empty one, creates the outline and throws ErrorInvalidParam if there already is one.
COutlineItem* CDocStructure::GetOutline(const char16_t* language) {
  XML::Node* outline = OutlineElement();
  if (!language) {
    if (!m_root && outline) m_root = MakeRef<COutlineItem>(this, outline, nullptr);
    return m_root.Get();
  }
  if (outline) ThrowEngineError(ErrorInvalidParam);
  XML::Node* root = m_part->GetDocument()->GetRoot();
  XML::Node* holder = nullptr;
  for (XML::Node* child = root->GetFirstChild(); child && !holder; child = child->GetNextSibling())
    if (XML::XmlIsNodeNamed(child, u"DocumentStructure.Outline", XML::XmlElement)) holder = child;
  // A holder that exists but is empty is reused, so no second one is written.
  if (!holder) holder = root->AppendChild(u"DocumentStructure.Outline", XML::XmlElement);
  outline = holder->AppendChild(u"DocumentOutline", XML::XmlElement);
  outline->SetAttribute(u"xml:lang", language);
  m_root = MakeRef<COutlineItem>(this, outline, nullptr);
  return m_root.Get();
}

ISmartPtr<IStr> CDocStructure::GetLanguage() {
  XML::Node* outline = OutlineElement();
  const char16_t* language = outline ? outline->GetAttribute(u"xml:lang") : nullptr;
  return language ? CRefString::Create(language) : nullptr;
}

// The first item in reading order that leads to exactly this page, else the one with the nearest
// earlier page, else null. For page 5 and items on pages 1, 4, 4 and 7, the first item on page 4
// is returned.
COutlineItem* CDocStructure::FindOutlineItem(int32_t pageNumber) {
  COutlineItem* root = GetOutline(nullptr);
  if (!root) return nullptr;
  COutlineItem* best = nullptr;
  int32_t bestPage = -1;
  for (COutlineItem* item = root->GetFirstChild(); item; item = item->GetNextInOrder(nullptr)) {
    int32_t page = item->GetTargetPageIndex();
    if (page == -1) {
      // A name no page declares leaves this item without a page; the others still count.
      ISmartPtr<IStr> name = item->GetTargetName();
      if (name && m_document->GetNamedDests()->Contains(name->GetText()))
        page = m_document->GetNamedDests()->GetPageIndex(name->GetText());
    }
    if (page == pageNumber) return item;
    // The strict comparison keeps the earlier of two items on the same page.
    if (page >= 0 && page < pageNumber && page > bestPage) {
      best = item;
      bestPage = page;
    }
  }
  return best;
}

void CDocStructure::SetFormat(int32_t format) {
  XML::Node* root = m_part->GetDocument()->GetRoot();
  // Only the root's default namespace is replaced; element names and the rest of the tree stay as
  // they are.
  if (root) root->SetAttribute(u"xmlns", GetFormatName(NameDocumentStructure, format));
}

}  // namespace TQ::XPS
