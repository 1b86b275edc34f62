#include "engine/pdf/objects/save/linearized_saver.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/save/object_stream_packer.h"
#include "engine/pdf/objects/save/pdf_stream_writer.h"
#include "engine/pdf/objects/save/xref_rows.h"
#include "engine/pdf/objects/xref/cross_reference.h"

namespace TQ {
namespace PDF {

namespace {

constexpr uint32_t kCopyChunk = 1u << 16;

uint32_t BitLength(uint64_t value) {
  uint32_t n = 0;
  while (value) {
    ++n;
    value >>= 1;
  }
  return n;
}

ISmartPtr<IStream> NewBuffer() { return ISmartPtr<IStream>(CSmartStream::CreateScratch()); }

ISmartPtr<IStream> NewMemory() { return ISmartPtr<IStream>(CMemoryStream::Create()); }

IObject* Number(IObjectFactory* factory, uint64_t value) {
  return value <= UINT32_MAX ? static_cast<IObject*>(factory->CreateInteger(static_cast<uint32_t>(value)))
                             : factory->CreateNumeric(static_cast<double>(value), true, false);
}

IObject* Name(IObjectFactory* factory, const char* name) { return factory->CreateName(name, true, false); }

// Writes "N 0 obj", LF, the value, LF, "endobj", LF; returns the object's offset.
uint64_t WriteLinObject(IStreamWriter* writer, IObject* object) {
  const uint64_t offset = writer->GetPosition();
  writer->SetSeparator(false);
  writer->BeginObject(object->GetObjNum(), 0);
  writer->WriteToken("obj", false);
  writer->WriteChar('\n');
  writer->SetSeparator(false);
  object->Write(writer);
  writer->WriteChar('\n');
  writer->WriteToken("endobj", true);
  writer->WriteChar('\n');
  object->SetFlags(object->GetFlags() & static_cast<uint8_t>(~(FlagVisited | FlagModified | FlagCreated)));
  return offset;
}

void WritePadding(IStreamWriter* writer, uint64_t count) {
  static const char kSpaces[] = "                                                                ";
  while (count > 0) {
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(count, sizeof kSpaces - 1));
    writer->WriteBytes(kSpaces, n);
    count -= n;
  }
}

// Spaces and a closing line feed from `position` up to `target`.
void PadTo(IStreamWriter* writer, uint64_t position, uint64_t target) {
  if (position >= target) return;
  WritePadding(writer, target - position - 1);
  writer->WriteChar('\n');
}

void CopyStream(IStream* from, IStreamWriter* writer) {
  from->Rewind();
  uint8_t chunk[kCopyChunk];
  for (;;) {
    const uint32_t n = from->Read(chunk, sizeof chunk);
    if (n == 0) break;
    writer->WriteBytes(chunk, n);
  }
}

// Bits written most significant first; every table and list starts on a byte boundary.
class CBitWriter {
 public:
  void Put(uint64_t value, uint32_t bits) {
    for (uint32_t i = bits; i > 0; --i) {
      if (m_fill == 0) m_bytes.push_back(0);
      if ((value >> (i - 1)) & 1) m_bytes.back() = static_cast<uint8_t>(m_bytes.back() | (0x80 >> m_fill));
      m_fill = (m_fill + 1) & 7;
    }
  }
  void Align() { m_fill = 0; }
  size_t Size() const { return m_bytes.size(); }
  const tq_vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  tq_vector<uint8_t> m_bytes;
  uint32_t m_fill = 0;
};

Log::ILog* SaveLog() {
  Log::ILog* log = Log::CLog::Instance();
  return log && log->IsLevel(3) ? log : nullptr;
}

}  // namespace

struct CLinearizedSaver::PageRecord {
  tq_set<IObject*> own;
  tq_vector<IObject*> objects;
  size_t cursor = 0;
  tq_vector<IObject*> sharedRefs;
  tq_set<IObject*> sharedRefSet;
  IObject* pageObject = nullptr;
  uint32_t firstEntry = 0;
  uint32_t count = 0;
  uint64_t length = 0;
  // Shared-table indices of the shared references, in order.
  tq_vector<uint32_t> sharedIds;
  // Shared objects whose own references the page's walk goes through.
  tq_vector<IObject*> through;
  size_t throughCursor = 0;
  // Document-level objects the walk went through, in order.
  tq_set<IObject*> passed;
  tq_vector<IObject*> passedOrder;

  bool AddSharedRef(IObject* object) {
    if (!sharedRefSet.insert(object).second) return false;
    sharedRefs.push_back(object);
    return true;
  }
};

struct CLinearizedSaver::Entry {
  IObject* object = nullptr;
  // 0 the first-page section (up to the hint stream), 1 the rest of the file.
  uint8_t section = 0;
  // The entry of the object stream holding this object; -1 for an object of its own.
  int32_t container = -1;
  uint32_t indexInStream = 0;
  // Members of an object stream (for object-stream entries).
  tq_vector<uint32_t> members;
  // Offset in the section's buffer (absolute for the objects written at the front).
  uint64_t offset = 0;
  uint64_t length = 0;
};

// Everything written in front of the first page's objects and at the end, rendered before
// the output is touched.
struct CLinearizedSaver::Pieces {
  uint64_t room = 0;
  uint64_t firstXRefPos = 0;
  uint64_t firstPageStart = 0;
  uint64_t firstPageEnd = 0;
  uint64_t hintOffset = 0;
  uint64_t hintLength = 0;
  uint64_t mainXRefPos = 0;
  uint64_t mainXRefT = 0;
  uint64_t fileLength = 0;
  ISmartPtr<IStream> linDict;
  ISmartPtr<IStream> firstXRef;
  ISmartPtr<IStream> hint;
  ISmartPtr<IStream> mainXRef;
};

CLinearizedSaver::CLinearizedSaver(IStreamWriter* writer, bool compressed)
    : m_writer(writer), m_compressed(compressed), m_bodyStart(0) {
  if (!m_writer) ThrowEngineError(ErrorInvalidParam);
  m_bodyStart = m_writer->GetPosition();
}

CLinearizedSaver::~CLinearizedSaver() {
  for (PageRecord* page : m_pages) delete page;
}

uint32_t CLinearizedSaver::GetFirstPageObjectCount() const {
  return m_pages.empty() ? 0 : static_cast<uint32_t>(m_pages[0]->objects.size());
}

void CLinearizedSaver::NoteState(IObject* object) {
  m_saved.push_back(SavedState{object, object->GetObjNum(), object->GetFlags()});
}

void CLinearizedSaver::Rollback() {
  for (size_t i = m_saved.size(); i > 0; --i) {
    const SavedState& s = m_saved[i - 1];
    s.object->SetObjNum(s.objNum);
    s.object->SetFlags(s.flags);
  }
  m_saved.clear();
}

bool CLinearizedSaver::Visit(IObject* object) {
  if (!(object->GetFlags() & FlagIndirect)) return true;
  // The page being walked: its entries are walked once, without the way up the tree.
  if (m_walkedPage && object == m_walkedPage) {
    if (!m_walkedPageEntries) {
      m_walkedPageEntries = true;
      WalkPageEntries(m_walkedPage);
    }
    return false;
  }
  if (m_excluded.count(object) && !(m_walkedPage && m_pageTree.count(object))) return false;
  if (m_pageIndex == 0) {
    PageRecord& first = *m_pages[0];
    if (first.own.count(object)) return true;
    first.own.insert(object);
    m_firstList->push_back(object);
    m_firstPageObjects.emplace(object, -1);
    if (m_takingDocumentLevel) m_documentLevel.insert(object);
    return false;
  }
  if (m_pageIndex > 0) {
    PageRecord& page = *m_pages[static_cast<size_t>(m_pageIndex)];
    if (page.own.count(object)) return true;
    // What the document as a whole uses stays with it; the walk goes on through it, for the
    // objects behind it that this page shares with others.
    if (m_documentLevel.count(object)) {
      if (page.passed.insert(object).second) {
        page.through.push_back(object);
        page.passedOrder.push_back(object);
      }
      return true;
    }
    const bool m = m_pages[0]->own.count(object) != 0;
    const bool s = m_sharedObjects.count(object) != 0;
    const bool o = m_otherPageObjects.count(object) != 0;
    if (!m && !s && o) {
      m_sharedObjects.emplace(object, -1);
      m_sharedOrder.push_back(object);
    }
    if (!o) m_otherPageObjects.insert(object);
    if (m || s || o) {
      // What a shared object refers to (a font's descriptor and program) is used by this page
      // too: the walk goes on through it, so that such objects are found shared as well
      // instead of staying in the section of the first later page that met them. The catalog's
      // entries belong to the document.
      if (page.AddSharedRef(object) && object != m_catalog) page.through.push_back(object);
      return true;
    }
    if (object == m_catalog) return false;
    page.own.insert(object);
    page.objects.push_back(object);
    return false;
  }
  // The document level: what no page has met yet.
  if (m_firstPageObjects.count(object) || m_otherPageObjects.count(object)) return true;
  m_otherPageObjects.insert(object);
  if (object != m_catalog) {
    m_restList->push_back(object);
    m_documentLevel.insert(object);
  }
  return false;
}

void CLinearizedSaver::Drain(tq_vector<IObject*>& list, size_t& cursor, tq_vector<IObject*>* through,
                             size_t* throughCursor) {
  constexpr uint32_t kWalkFlags = WalkIndirect | WalkFlushDocObjects;
  // The lists grow while they are walked.
  for (;;) {
    if (cursor < list.size()) {
      IObject* next = list[cursor++];
      next->Accept(this, kWalkFlags);
    } else if (through && *throughCursor < through->size()) {
      IObject* next = (*through)[(*throughCursor)++];
      next->Accept(this, kWalkFlags);
    } else {
      break;
    }
  }
}

void CLinearizedSaver::WalkGroup(IObject* start, tq_vector<IObject*>& list, size_t& cursor,
                                 tq_vector<IObject*>* through, size_t* throughCursor) {
  start->Accept(this, WalkIndirect | WalkFlushDocObjects);
  Drain(list, cursor, through, throughCursor);
}

void CLinearizedSaver::WalkPage(IDictionary* page, tq_vector<IObject*>& list, size_t& cursor,
                                tq_vector<IObject*>* through, size_t* throughCursor) {
  m_excluded.erase(page);
  // From here on the page's entries are walked apart (see Visit), so that its Parent is left
  // out while a node it reaches another way is taken.
  const bool indirect = (page->GetFlags() & FlagIndirect) != 0;
  if (indirect) Visit(page);
  m_walkedPage = page;
  m_walkedPageEntries = !indirect;
  if (!indirect) WalkPageEntries(page);
  Drain(list, cursor, through, throughCursor);
  m_walkedPage = nullptr;
  m_excluded.insert(page);
}

void CLinearizedSaver::WalkPageEntries(IDictionary* page) {
  constexpr uint32_t kWalkFlags = WalkIndirect | WalkFlushDocObjects;
  // Flushing a document object may change the page while it is walked: step by key.
  tq_vector<AString> keys;
  for (uint32_t i = 0; i < page->GetCount(); ++i) keys.push_back(page->GetEntryAt(i)->first);
  for (const AString& key : keys) {
    if (key == "Parent") continue;
    IObject* value = page->Get(key);
    if (!value) continue;
    if (value->GetType() == ObjectIndirect) {
      VisitReferenceTarget(static_cast<IIndirect*>(value), this, kWalkFlags);
    } else if (IsContainerType(value->GetType())) {
      value->Accept(this, kWalkFlags);
    }
  }
}

void CLinearizedSaver::CollectPageTree(const tq_vector<IDictionary*>& pages) {
  // The nodes above the pages: the root, every page's ancestors and the nodes the kids lead
  // to. Damaged trees may loop; each node is taken once.
  tq_set<IObject*> leaves(pages.begin(), pages.end());
  tq_vector<IDictionary*> pending;
  auto take = [&](IDictionary* node) {
    if (node && !leaves.count(node) && m_pageTree.insert(node).second) pending.push_back(node);
  };
  take(m_catalog->GetDictionary("Pages"));
  for (IDictionary* page : pages) take(page->GetDictionary("Parent"));
  while (!pending.empty()) {
    IDictionary* node = pending.back();
    pending.pop_back();
    take(node->GetDictionary("Parent"));
    if (IArray* kids = node->GetArray("Kids")) {
      for (uint32_t i = 0; i < kids->GetCount(); ++i) {
        IDictionary* kid = kids->GetDictionaryAt(i);
        if (kid && kid->GetArray("Kids")) take(kid);
      }
    }
  }
}

void CLinearizedSaver::PushDownInheritedAttributes(const tq_vector<IDictionary*>& pages) {
  // A reader of a linearized file takes the first page without walking the page tree, and
  // the hint tables describe pages that carry everything they use: each page gets the
  // attributes it inherits, and the nodes of the tree give theirs up.
  struct Attribute {
    const char* key;
    int32_t type;
  };
  static constexpr Attribute kInheritable[] = {{"MediaBox", ObjectArray},
                                               {"CropBox", ObjectArray},
                                               {"Rotate", ObjectNumeric},
                                               {"Resources", ObjectDictionary}};
  for (IDictionary* page : pages) {
    IDictionary* parent = page->GetDictionary("Parent");
    if (!parent) continue;
    for (const Attribute& attribute : kInheritable) {
      if (page->Get(attribute.key)) continue;
      IObject* value = FindInheritedEntry(parent, attribute.key, attribute.type);
      if (!value) continue;
      page->Set(attribute.key, (value->GetFlags() & FlagIndirect) ? m_factory->CreateReference(value)
                                                                  : value->Clone(m_factory, nullptr));
    }
  }
  for (IObject* node : m_pageTree) {
    auto* dictionary = static_cast<IDictionary*>(node);
    for (const Attribute& attribute : kInheritable) dictionary->Remove(attribute.key);
  }
}

void CLinearizedSaver::ShareDocumentLevel() {
  // A document-level object that two or more later pages use is shared between them all the
  // same (the outlines excepted: they stay together).
  tq_map<IObject*, uint32_t> users;
  for (size_t i = 1; i < m_pages.size(); ++i) {
    for (IObject* object : m_pages[i]->passedOrder) ++users[object];
  }
  const tq_set<IObject*> outlines(m_outlines.begin(), m_outlines.end());
  for (size_t i = 1; i < m_pages.size(); ++i) {
    PageRecord& page = *m_pages[i];
    for (IObject* object : page.passedOrder) {
      if (users[object] < 2 || outlines.count(object)) continue;
      if (m_sharedObjects.emplace(object, -1).second) m_sharedOrder.push_back(object);
      m_firstPageObjects.erase(object);
      page.AddSharedRef(object);
    }
    page.passedOrder = tq_vector<IObject*>();
  }
}

void CLinearizedSaver::Collect(IDictionary* trailer) {
  IDocCollections* collections = m_dom->GetDocCollections();
  if (!collections) ThrowEngineError(ErrorInvalidUse);
  m_catalog = collections->GetCatalog();
  IPagesEx* pageTree = collections->GetPages();
  if (!m_catalog || !pageTree) ThrowEngineError(ErrorInvalidUse);
  const tq_vector<IDictionary*>& pages = pageTree->GetPageDictionaries();
  if (pages.empty()) ThrowEngineError(ErrorInvalidUse);
  for (IDictionary* page : pages) {
    if (!page) ThrowEngineError(ErrorInvalidFormat);
    auto* record = new PageRecord;
    record->pageObject = page;
    m_pages.push_back(record);
  }
  // A direct outline dictionary becomes an object of its own: the hint tables announce the
  // outlines by the number of their root.
  if (IObject* value = m_catalog->Get("Outlines"); value && value->GetType() == ObjectDictionary)
    m_catalog->Set("Outlines", m_factory->CreateReference(value));
  CollectPageTree(pages);
  PushDownInheritedAttributes(pages);
  for (IDictionary* page : pages) {
    IObject* thumb = page->Get("Thumb");
    if (thumb && thumb->GetType() == ObjectIndirect) {
      if (IObject* target = static_cast<IIndirect*>(thumb)->Resolve()) m_thumbnails.push_back(target);
    }
  }

  // No page walk takes the page tree (reached through Parent) or a thumbnail: they belong to
  // the document as a whole.
  auto excludePageWalks = [&] {
    for (IDictionary* page : pages) m_excluded.insert(page);
    m_excluded.insert(m_pageTree.begin(), m_pageTree.end());
    m_excluded.insert(m_thumbnails.begin(), m_thumbnails.end());
  };
  // The objects only the document as a whole needs wait for the document-level walk.
  auto excludeTarget = [&](IObject* value) {
    if (value && value->GetType() == ObjectIndirect) {
      if (IObject* target = static_cast<IIndirect*>(value)->Resolve()) m_excluded.insert(target);
    }
  };
  if (IObject* names = m_catalog->Get("Names")) {
    if (names->GetType() == ObjectIndirect) {
      excludeTarget(names);
    } else if (names->GetType() == ObjectDictionary) {
      auto* dict = static_cast<IDictionary*>(names);
      for (uint32_t i = 0; i < dict->GetCount(); ++i) excludeTarget(dict->GetEntryAt(i)->second);
    }
  }
  for (const char* key : {"Dests", "Outlines", "StructTreeRoot", "PageLabels", "Metadata", "OutputIntents",
                          "Collection", "AF"}) {
    excludeTarget(m_catalog->Get(key));
  }
  excludePageWalks();
  if (IObject* value = m_catalog->Get("Outlines"); value && value->GetType() == ObjectIndirect)
    m_outlineRoot = static_cast<IIndirect*>(value)->Resolve();
  IObject* outlines = m_outlineRoot;
  if (IName* mode = m_catalog->GetName("PageMode"); outlines && mode && mode->GetValue() == "UseOutlines")
    m_outlinesFirst = true;

  // The first-page section: the catalog and what a reader needs to open the document come
  // first, then the first page's objects, then the rest of what the trailer reaches.
  constexpr uint32_t kWalkFlags = WalkIndirect | WalkFlushDocObjects;
  PageRecord& first = *m_pages[0];
  m_pageIndex = 0;
  m_firstList = &m_leading;
  first.own.insert(m_catalog);
  m_firstPageObjects.emplace(m_catalog, -1);
  m_leading.push_back(m_catalog);
  size_t leadingCursor = m_leading.size();
  for (const char* key : {"ViewerPreferences", "PageMode", "Threads", "OpenAction", "AcroForm"}) {
    IObject* value = m_catalog->Get(key);
    if (!value) continue;
    if (value->GetType() == ObjectIndirect) {
      if (IObject* target = static_cast<IIndirect*>(value)->Resolve()) Visit(target);
    } else if (IsContainerType(value->GetType())) {
      value->Accept(this, kWalkFlags);
    }
  }
  Drain(m_leading, leadingCursor);

  m_firstList = &first.objects;
  WalkPage(static_cast<IDictionary*>(first.pageObject), first.objects, first.cursor);
  // A document that opens with its outlines shown needs them with the first page.
  if (m_outlinesFirst) {
    m_excluded.erase(outlines);
    m_firstList = &m_outlines;
    size_t outlineCursor = 0;
    WalkGroup(outlines, m_outlines, outlineCursor);
  }

  // These are the document's, not needed to open it: later pages treat them as they treat
  // the document-level objects.
  m_firstList = &m_leading;
  m_takingDocumentLevel = true;
  WalkGroup(trailer, m_leading, leadingCursor);
  WalkGroup(m_catalog, m_leading, leadingCursor);
  m_takingDocumentLevel = false;

  // The document level. The catalog belongs to the first page, so its entries are walked
  // from it explicitly: otherwise what only the catalog reaches (outlines, names, the
  // structure tree) would never be found. The outlines are walked first and apart, so that
  // they lie together.
  m_excluded.clear();
  for (IDictionary* page : pages) m_excluded.insert(page);
  m_pageIndex = -1;
  if (outlines && !m_outlinesFirst) {
    m_restList = &m_outlines;
    size_t outlineCursor = 0;
    WalkGroup(outlines, m_outlines, outlineCursor);
  }
  m_restList = &m_rest;
  size_t restCursor = 0;
  trailer->Accept(this, kWalkFlags);
  WalkGroup(m_catalog, m_rest, restCursor);
  for (IObject* thumb : m_thumbnails) WalkGroup(thumb, m_rest, restCursor);

  excludePageWalks();
  for (size_t i = 1; i < pages.size(); ++i) {
    PageRecord& page = *m_pages[i];
    m_pageIndex = static_cast<int32_t>(i);
    WalkPage(static_cast<IDictionary*>(page.pageObject), page.objects, page.cursor, &page.through,
             &page.throughCursor);
    page.own.clear();
    page.passed.clear();
    page.through = tq_vector<IObject*>();
  }
  ShareDocumentLevel();
}

uint32_t CLinearizedSaver::AppendGroup(const tq_vector<IObject*>& objects, IObject* pageObject,
                                       uint8_t section) {
  uint32_t top = 0;
  auto push = [&](IObject* object) {
    Entry entry;
    entry.object = object;
    entry.section = section;
    m_entries.push_back(std::move(entry));
  };
  if (!m_compressed) {
    for (IObject* object : objects) push(object);
    return static_cast<uint32_t>(objects.size());
  }
  // Streams, the catalog and page objects stay outside object streams.
  tq_vector<IObject*> packed;
  for (IObject* object : objects) {
    const bool plain = object->GetType() == ObjectStream || object == m_catalog || object == pageObject;
    if (plain) {
      push(object);
      ++top;
    } else {
      packed.push_back(object);
    }
  }
  for (size_t start = 0; start < packed.size(); start += kStreamCapacity) {
    IDictEntries* entries = m_factory->CreateDictEntries();
    entries->Set("Type", Name(m_factory, "ObjStm"));
    entries->Set("Filter", Name(m_factory, "FlateDecode"));
    IStreamObject* stream = m_factory->CreateStream(entries, ISmartPtr<IStream>(), false);
    stream->SetFlags(stream->GetFlags() | FlagIndirect);
    const auto streamIndex = static_cast<uint32_t>(m_entries.size());
    push(stream);
    ++top;
    const size_t end = std::min(packed.size(), start + kStreamCapacity);
    for (size_t i = start; i < end; ++i) {
      push(packed[i]);
      Entry& member = m_entries.back();
      member.container = static_cast<int32_t>(streamIndex);
      member.indexInStream = static_cast<uint32_t>(i - start);
      m_entries[streamIndex].members.push_back(static_cast<uint32_t>(m_entries.size() - 1));
    }
  }
  return top;
}

void CLinearizedSaver::AppendOutlines(const tq_vector<IObject*>& objects, uint8_t section) {
  m_outlineBegin = static_cast<uint32_t>(m_entries.size());
  m_outlineCount = AppendGroup(objects, nullptr, section);
  m_outlineEnd = static_cast<uint32_t>(m_entries.size());
  if (!m_outlineCount) return;
  // The group is announced from the outline dictionary's entry (or its object stream's).
  for (uint32_t i = m_outlineBegin; i < m_outlineEnd; ++i) {
    if (m_entries[i].object != m_outlineRoot) continue;
    m_outlineEntry = m_entries[i].container >= 0 ? static_cast<uint32_t>(m_entries[i].container) : i;
    return;
  }
  m_outlineCount = 0;
}

void CLinearizedSaver::Layout() {
  // A later page's objects that the first page or other pages use too are shared.
  for (size_t i = 1; i < m_pages.size(); ++i) {
    PageRecord& page = *m_pages[i];
    tq_vector<IObject*> own;
    for (IObject* object : page.objects) {
      if (m_firstPageObjects.count(object) || m_sharedObjects.count(object)) {
        page.AddSharedRef(object);
      } else {
        own.push_back(object);
      }
    }
    page.objects = std::move(own);
  }

  auto newIndirect = [&](IDictionary* object) {
    object->SetFlags(object->GetFlags() | FlagIndirect);
    return object;
  };
  m_linDict = newIndirect(m_factory->CreateDictionary(nullptr, false));
  m_hintStream = static_cast<IStreamObject*>(
      newIndirect(m_factory->CreateStream(m_factory->CreateDictEntries(), ISmartPtr<IStream>(), false)));

  Entry lin;
  lin.object = m_linDict;
  m_entries.push_back(std::move(lin));
  if (m_compressed) {
    m_firstXRefIndex = static_cast<uint32_t>(m_entries.size());
    Entry xref;
    xref.object = newIndirect(m_trailerObject);
    m_entries.push_back(std::move(xref));
  }
  if (m_encrypt) {
    Entry encrypt;
    encrypt.object = m_encrypt;
    m_entries.push_back(std::move(encrypt));
  }

  // The catalog and the objects around it open the first-page section; they are no page's.
  tq_vector<IObject*> leading;
  for (IObject* object : m_leading) {
    if (!m_sharedObjects.count(object)) leading.push_back(object);
  }
  AppendGroup(leading, nullptr, 0);
  // Group 0 is the first page: each of its written objects is one shared-object hint group.
  PageRecord& first = *m_pages[0];
  first.firstEntry = static_cast<uint32_t>(m_entries.size());
  first.count = AppendGroup(first.objects, first.pageObject, 0);
  if (m_outlinesFirst) AppendOutlines(m_outlines, 0);
  first.count += m_outlineCount;
  m_hintIndex = static_cast<uint32_t>(m_entries.size());
  Entry hint;
  hint.object = m_hintStream;
  m_entries.push_back(std::move(hint));

  for (size_t i = 1; i < m_pages.size(); ++i) {
    PageRecord& page = *m_pages[i];
    page.firstEntry = static_cast<uint32_t>(m_entries.size());
    page.count = AppendGroup(page.objects, page.pageObject, 1);
  }
  m_sharedStart = static_cast<uint32_t>(m_entries.size());
  AppendGroup(m_sharedOrder, nullptr, 1);
  const auto sharedEnd = static_cast<uint32_t>(m_entries.size());
  // The document-level objects: the outlines together, then the rest.
  auto documentLevel = [&](const tq_vector<IObject*>& objects) {
    tq_vector<IObject*> kept;
    for (IObject* object : objects) {
      if (!m_firstPageObjects.count(object) && !m_sharedObjects.count(object)) kept.push_back(object);
    }
    return kept;
  };
  if (!m_outlinesFirst) AppendOutlines(documentLevel(m_outlines), 1);
  AppendGroup(documentLevel(m_rest), nullptr, 1);
  if (m_compressed) {
    m_mainXRef = static_cast<IStreamObject*>(
        newIndirect(m_factory->CreateStream(m_factory->CreateDictEntries(), ISmartPtr<IStream>(), false)));
    m_mainXRefIndex = static_cast<uint32_t>(m_entries.size());
    Entry xref;
    xref.object = m_mainXRef;
    xref.section = 1;
    m_entries.push_back(std::move(xref));
  }

  // The shared-object hint groups: the first page's written objects, then the shared ones.
  auto addGroups = [&](uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) {
      const Entry& entry = m_entries[i];
      if (entry.container >= 0) continue;
      const auto id = static_cast<uint32_t>(m_sharedTable.size());
      m_sharedTable.push_back(i);
      m_sharedIndex[entry.object] = id;
      for (uint32_t member : entry.members) m_sharedIndex[m_entries[member].object] = id;
    }
  };
  addGroups(first.firstEntry, m_hintIndex);
  addGroups(m_sharedStart, sharedEnd);

  for (size_t i = 1; i < m_pages.size(); ++i) {
    PageRecord& page = *m_pages[i];
    tq_set<uint32_t> seen;
    for (IObject* object : page.sharedRefs) {
      auto it = m_sharedIndex.find(object);
      if (it != m_sharedIndex.end() && seen.insert(it->second).second) page.sharedIds.push_back(it->second);
    }
  }
}

void CLinearizedSaver::AssignNumbers() {
  for (const Entry& entry : m_entries) NoteState(entry.object);
  // Objects of their own first, then the objects inside object streams, so that no
  // cross-reference stream lists an object in the file after a compressed one. The rest of
  // the file gets 1, 2, 3 ...; the first-page section the numbers after it.
  uint32_t next = 1;
  for (uint8_t section : {uint8_t{1}, uint8_t{0}}) {
    for (bool inStreams : {false, true}) {
      for (Entry& entry : m_entries) {
        if (entry.section != section || (entry.container >= 0) != inStreams) continue;
        entry.object->SetObjNum(next++);
      }
    }
  }
}

void CLinearizedSaver::FillObjectStream(uint32_t entryIndex) {
  Entry& entry = m_entries[entryIndex];
  CObjectStreamPacker packer(nullptr);
  for (uint32_t member : entry.members) {
    IObject* object = m_entries[member].object;
    packer.Add(object, object->GetObjNum());
    object->SetFlags(object->GetFlags() & static_cast<uint8_t>(~(FlagVisited | FlagModified | FlagCreated)));
  }
  packer.Close(static_cast<IStreamObject*>(entry.object));
}

void CLinearizedSaver::WriteBuffer(uint8_t section, const ISmartPtr<IStream>& buffer) {
  CPDFStreamWriter writer(buffer, nullptr, false, nullptr);
  writer.SetSecurity(m_writer->GetSecurity());
  uint32_t count = 0;
  for (uint32_t i = 0; i < m_entries.size(); ++i) {
    Entry& entry = m_entries[i];
    if (entry.section != section || entry.container >= 0) continue;
    if (i == 0 || i == m_hintIndex || (m_compressed && (i == m_firstXRefIndex || i == m_mainXRefIndex)))
      continue;
    if (!entry.members.empty()) FillObjectStream(i);
    // The encryption dictionary itself is never encrypted.
    const bool encrypt = entry.object == m_encrypt;
    if (encrypt) writer.SetSecurity(nullptr);
    entry.offset = WriteLinObject(&writer, entry.object);
    entry.length = writer.GetPosition() - entry.offset;
    if (encrypt) writer.SetSecurity(m_writer->GetSecurity());
    // Object-stream data is needed only once.
    if (!entry.members.empty()) static_cast<IStreamObject*>(entry.object)->SetData(ISmartPtr<IStream>());
    ++count;
  }
  writer.Flush();
  if (Log::ILog* log = SaveLog())
    LogLine(log) << "TQ: " << count << " indirect objects successfully saved."
                 << "\n";
}

void CLinearizedSaver::WriteBuffers() {
  m_buffers[0] = NewBuffer();
  m_buffers[1] = NewBuffer();
  WriteBuffer(0, m_buffers[0]);
  WriteBuffer(1, m_buffers[1]);
  // A reader takes an object's length as the distance to whatever follows it. The main table
  // begins with a line feed, which therefore belongs to the last object of the file: without
  // it a page or shared group at the very end would be announced one byte short.
  if (!m_compressed) {
    for (uint32_t i = static_cast<uint32_t>(m_entries.size()); i > 0; --i) {
      Entry& entry = m_entries[i - 1];
      if (entry.section != 1 || entry.container >= 0) continue;
      entry.length = m_buffers[1]->GetSize() + 1 - entry.offset;
      break;
    }
  }
  PageRecord& first = *m_pages[0];
  // Every page's objects lie together; its length runs from its page object to its last
  // object of its own.
  for (PageRecord* page : m_pages) {
    uint64_t start = UINT64_MAX;
    uint64_t end = 0;
    for (uint32_t i = page->firstEntry, seen = 0; seen < page->count; ++i) {
      const Entry& entry = m_entries[i];
      if (entry.container >= 0) continue;
      start = std::min(start, entry.offset);
      end = std::max(end, entry.offset + entry.length);
      ++seen;
    }
    page->length = page->count ? end - start : 0;
  }
  (void)first;
}

void CLinearizedSaver::BuildHints(uint64_t firstPageStart, uint64_t firstLength, ISmartPtr<IStream>& out) {
  // Offsets after the hint stream are given as if it were absent.
  auto location = [&](const Entry& entry) {
    return entry.offset + (entry.section == 0 ? firstPageStart : firstPageStart + firstLength);
  };
  const size_t pages = m_pages.size();
  uint32_t minObjects = UINT32_MAX, maxObjects = 0;
  uint64_t minLength = UINT64_MAX, maxLength = 0;
  uint64_t maxShared = 0;
  for (size_t i = 0; i < pages; ++i) {
    const PageRecord& page = *m_pages[i];
    minObjects = std::min(minObjects, page.count);
    maxObjects = std::max(maxObjects, page.count);
    minLength = std::min(minLength, page.length);
    maxLength = std::max(maxLength, page.length);
    if (i > 0) maxShared = std::max<uint64_t>(maxShared, page.sharedIds.size());
  }
  const uint32_t objectBits = BitLength(maxObjects - minObjects);
  const uint32_t lengthBits = BitLength(maxLength - minLength);
  const uint32_t sharedCountBits = BitLength(maxShared);
  const uint32_t sharedIdBits = BitLength(m_sharedTable.size());
  const PageRecord& first = *m_pages[0];

  CBitWriter bits;
  bits.Put(minObjects, 32);
  bits.Put(location(m_entries[first.firstEntry]), 32);
  bits.Put(objectBits, 16);
  bits.Put(minLength, 32);
  bits.Put(lengthBits, 16);
  bits.Put(0, 32);
  bits.Put(0, 16);
  bits.Put(0, 32);
  bits.Put(lengthBits, 16);
  bits.Put(sharedCountBits, 16);
  bits.Put(sharedIdBits, 16);
  bits.Put(0, 16);
  bits.Put(8, 16);
  for (size_t i = 0; i < pages; ++i) bits.Put(m_pages[i]->count - minObjects, objectBits);
  bits.Align();
  for (size_t i = 0; i < pages; ++i) bits.Put(m_pages[i]->length - minLength, lengthBits);
  bits.Align();
  // The first page refers to no shared group: everything it uses lies in its own section.
  for (size_t i = 0; i < pages; ++i) bits.Put(i == 0 ? 0 : m_pages[i]->sharedIds.size(), sharedCountBits);
  bits.Align();
  for (size_t i = 1; i < pages; ++i) {
    for (uint32_t id : m_pages[i]->sharedIds) bits.Put(id, sharedIdBits);
  }
  bits.Align();
  for (size_t i = 0; i < pages; ++i) bits.Put(m_pages[i]->length - minLength, lengthBits);
  bits.Align();
  const size_t sharedTableOffset = bits.Size();

  // The shared object hint table: one group per written object.
  uint64_t minGroup = UINT64_MAX, maxGroup = 0;
  for (uint32_t index : m_sharedTable) {
    minGroup = std::min(minGroup, m_entries[index].length);
    maxGroup = std::max(maxGroup, m_entries[index].length);
  }
  if (m_sharedTable.empty()) minGroup = maxGroup = 0;
  const uint32_t groupBits = BitLength(maxGroup - minGroup);
  const bool haveShared = m_sharedStart < m_entries.size() && m_entries[m_sharedStart].container < 0 &&
                          (!m_compressed || m_sharedStart != m_mainXRefIndex);
  const Entry* sharedFirst = haveShared ? &m_entries[m_sharedStart] : nullptr;
  bits.Put(sharedFirst ? sharedFirst->object->GetObjNum() : 0, 32);
  bits.Put(sharedFirst ? location(*sharedFirst) : 0, 32);
  bits.Put(first.count, 32);
  bits.Put(m_sharedTable.size(), 32);
  bits.Put(0, 16);
  bits.Put(minGroup, 32);
  bits.Put(groupBits, 16);
  for (uint32_t index : m_sharedTable) bits.Put(m_entries[index].length - minGroup, groupBits);
  bits.Align();
  for (size_t i = 0; i < m_sharedTable.size(); ++i) bits.Put(0, 1);
  bits.Align();

  // The outline hint table: where the outlines lie, as one group.
  size_t outlineTableOffset = 0;
  if (m_outlineCount) {
    outlineTableOffset = bits.Size();
    const Entry& head = m_entries[m_outlineEntry];
    uint64_t end = head.offset + head.length;
    for (uint32_t i = m_outlineBegin; i < m_outlineEnd; ++i) {
      if (m_entries[i].container < 0) end = std::max(end, m_entries[i].offset + m_entries[i].length);
    }
    bits.Put(head.object->GetObjNum(), 32);
    bits.Put(location(head), 32);
    bits.Put(m_outlineCount, 32);
    bits.Put(end - head.offset, 32);
  }

  IDictEntries* entries = m_hintStream->GetEntries();
  entries->Clear();
  entries->Set("S", Number(m_factory, sharedTableOffset));
  if (m_outlineCount) entries->Set("O", Number(m_factory, outlineTableOffset));
  if (bits.Size() > 10) entries->Set("Filter", Name(m_factory, "FlateDecode"));
  ISmartPtr<IStream> data = NewMemory();
  if (data->Write(bits.Bytes().data(), static_cast<uint32_t>(bits.Size())) != bits.Size())
    ThrowEngineError(ErrorSystem);
  m_dom->EncodeStream(m_hintStream, data, nullptr);

  // Encrypted like every other stream of the file.
  out = NewMemory();
  CPDFStreamWriter writer(out, nullptr, false, nullptr);
  writer.SetSecurity(m_writer->GetSecurity());
  WriteLinObject(&writer, m_hintStream);
  writer.Flush();
}

void CLinearizedSaver::RenderClassicXRef(Pieces& p) {
  const uint32_t lastFirst = m_hintIndex;
  const uint32_t mainCount = static_cast<uint32_t>(m_entries.size()) - m_hintIndex - 1;
  auto absolute = [&](uint32_t i) -> uint64_t {
    const Entry& entry = m_entries[i];
    if (i == 0) return m_bodyStart;
    if (i == m_hintIndex) return p.hintOffset;
    return entry.section == 0 ? p.firstPageStart + entry.offset : p.firstPageEnd + entry.offset;
  };

  // The main table and trailer.
  p.mainXRef = NewMemory();
  {
    CPDFStreamWriter w(p.mainXRef, nullptr, false, nullptr);
    w.WriteChar('\n');
    w.WriteToken("xref", true);
    w.WriteChar('\n');
    w.SetSeparator(false);
    w.WriteUInt(0);
    w.WriteUInt(mainCount + 1);
    p.mainXRefT = p.mainXRefPos + w.GetPosition() - 1;
    w.WriteChar('\n');
    WriteClassicXRefLine(&w, 0, 65535, 'f');
    for (uint32_t i = m_hintIndex + 1; i < m_entries.size(); ++i)
      WriteClassicXRefLine(&w, absolute(i), 0, 'n');
    IDictionary* trailer = m_factory->CreateDictionary(nullptr, false);
    trailer->GetEntries()->Set("Size", Number(m_factory, m_linDict->GetObjNum()));
    w.WriteToken("trailer", true);
    w.WriteChar('\n');
    trailer->Write(&w);
    w.WriteChar('\n');
    w.SetSeparator(false);
    w.WriteToken("startxref", false);
    w.WriteUInt64(p.firstXRefPos);
    w.WriteChar('\n');
    w.WriteToken("%%EOF\n", true);
    w.Flush();
  }

  // The first-page table and trailer.
  p.firstXRef = NewMemory();
  {
    CPDFStreamWriter w(p.firstXRef, nullptr, false, nullptr);
    w.WriteChar('\n');
    w.WriteToken("xref", true);
    w.WriteChar('\n');
    w.SetSeparator(false);
    w.WriteUInt(m_linDict->GetObjNum());
    w.WriteUInt(lastFirst + 1);
    w.WriteChar('\n');
    for (uint32_t i = 0; i <= lastFirst; ++i) WriteClassicXRefLine(&w, absolute(i), 0, 'n');
    IDictEntries* entries = m_trailerObject->GetEntries();
    entries->Set("Prev", Number(m_factory, p.mainXRefPos));
    entries->Set("Size", Number(m_factory, m_entries.size() + 1));
    if (m_encrypt) entries->Set("Encrypt", m_factory->CreateReference(m_encrypt));
    w.WriteToken("trailer", true);
    w.WriteChar('\n');
    m_trailerObject->Write(&w);
    w.WriteChar('\n');
    w.SetSeparator(false);
    w.WriteToken("startxref", false);
    w.WriteUInt64(0);
    w.WriteChar('\n');
    w.WriteToken("%%EOF\n", true);
    w.Flush();
  }
}

void CLinearizedSaver::RenderStreamXRef(Pieces& p) {
  auto absolute = [&](uint32_t i) -> uint64_t {
    const Entry& entry = m_entries[i];
    if (i == 0) return m_bodyStart;
    if (i == m_firstXRefIndex) return p.firstXRefPos;
    if (i == m_hintIndex) return p.hintOffset;
    if (i == m_mainXRefIndex) return p.mainXRefPos;
    return entry.section == 0 ? p.firstPageStart + entry.offset : p.firstPageEnd + entry.offset;
  };
  // Rows of one section in object-number order.
  auto renderRows = [&](uint8_t section, bool leadingFree, uint32_t width, uint32_t& firstNum,
                        uint32_t& count) -> ISmartPtr<IStream> {
    tq_vector<uint32_t> order;
    for (uint32_t i = 0; i < m_entries.size(); ++i) {
      if (m_entries[i].section == section) order.push_back(i);
    }
    if (order.empty()) ThrowEngineError(ErrorLibrary);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return m_entries[a].object->GetObjNum() < m_entries[b].object->GetObjNum();
    });
    firstNum = m_entries[order[0]].object->GetObjNum();
    count = static_cast<uint32_t>(order.size());
    ISmartPtr<IStream> rows = NewMemory();
    CPDFStreamWriter w(rows, nullptr, false, nullptr);
    if (leadingFree) WriteXRefStreamRow(&w, 0, 0, width, 0, 1);
    for (uint32_t i : order) {
      const Entry& entry = m_entries[i];
      if (entry.container >= 0) {
        WriteXRefStreamRow(&w, 2, m_entries[static_cast<uint32_t>(entry.container)].object->GetObjNum(),
                           width, entry.indexInStream, 1);
      } else {
        WriteXRefStreamRow(&w, 1, absolute(i), width, 0, 1);
      }
    }
    w.Flush();
    return rows;
  };
  auto widths = [&](uint32_t width) {
    IArray* array = m_factory->CreateArray(false);
    array->Add(m_factory->CreateInteger(1));
    array->Add(m_factory->CreateInteger(width));
    array->Add(m_factory->CreateInteger(1));
    return array;
  };
  const auto total = static_cast<uint64_t>(m_entries.size());

  // The main cross-reference stream at the end of the file.
  {
    const uint32_t width = XRefFieldWidth(std::max(p.mainXRefPos, total));
    uint32_t firstNum = 0, count = 0;
    ISmartPtr<IStream> rows = renderRows(1, true, width, firstNum, count);
    IDictEntries* entries = m_mainXRef->GetEntries();
    entries->Clear();
    entries->Set("Type", Name(m_factory, "XRef"));
    entries->Set("Size", Number(m_factory, uint64_t{count} + 1));
    entries->Set("Filter", Name(m_factory, "FlateDecode"));
    entries->Set("W", widths(width));
    if (m_encrypt) entries->Set("Encrypt", m_factory->CreateReference(m_encrypt));
    m_dom->EncodeStream(m_mainXRef, rows, nullptr);
    p.mainXRef = NewMemory();
    CPDFStreamWriter w(p.mainXRef, nullptr, false, nullptr);
    WriteLinObject(&w, m_mainXRef);
    w.SetSeparator(false);
    w.WriteToken("startxref", false);
    w.WriteUInt64(p.firstXRefPos);
    w.WriteChar('\n');
    w.WriteToken("%%EOF\n", true);
    w.Flush();
    m_mainXRef->SetData(ISmartPtr<IStream>());
  }
  p.mainXRefT = p.mainXRefPos - 1;

  // The first-page cross-reference stream, which is also the file's first trailer.
  {
    uint64_t largest = total;
    for (uint32_t i = 0; i < m_entries.size(); ++i) {
      if (m_entries[i].section == 0 && m_entries[i].container < 0) largest = std::max(largest, absolute(i));
    }
    const uint32_t width = XRefFieldWidth(largest);
    uint32_t firstNum = 0, count = 0;
    ISmartPtr<IStream> rows = renderRows(0, false, width, firstNum, count);
    IDictEntries* entries = m_trailerObject->GetEntries();
    IArray* index = m_factory->CreateArray(false);
    index->Add(m_factory->CreateInteger(firstNum));
    index->Add(m_factory->CreateInteger(count));
    entries->Set("Type", Name(m_factory, "XRef"));
    entries->Set("Index", index);
    entries->Set("Size", Number(m_factory, uint64_t{firstNum} + count));
    entries->Set("Prev", Number(m_factory, p.mainXRefPos));
    entries->Set("W", widths(width));
    if (m_encrypt) entries->Set("Encrypt", m_factory->CreateReference(m_encrypt));
    entries->Remove("Filter");
    m_dom->EncodeStream(static_cast<IStreamObject*>(m_trailerObject), rows, nullptr);
    p.firstXRef = NewMemory();
    CPDFStreamWriter w(p.firstXRef, nullptr, false, nullptr);
    WriteLinObject(&w, m_trailerObject);
    w.SetSeparator(false);
    w.WriteToken("startxref", false);
    w.WriteUInt64(0);
    w.WriteChar('\n');
    w.WriteToken("%%EOF\n", true);
    w.Flush();
    static_cast<IStreamObject*>(m_trailerObject)->SetData(ISmartPtr<IStream>());
  }
}

bool CLinearizedSaver::RenderPieces(uint64_t room, uint64_t extra, Pieces& p) {
  p.room = room;
  p.linDict.Reset();
  const uint64_t xrefStart = m_bodyStart + room + 1;
  const uint64_t firstLength = m_buffers[0]->GetSize();
  const uint64_t secondLength = m_buffers[1]->GetSize();
  const uint64_t firstCount = m_hintIndex + 1;
  if (!m_compressed) {
    p.firstXRefPos = xrefStart + 1;
    p.firstPageStart = xrefStart + 20 * firstCount + kClassicTrailerRoom + extra;
  } else {
    p.firstXRefPos = xrefStart;
    uint64_t start = 0;
    for (int i = 0; i < 16; ++i) {
      const uint64_t n = std::max<uint64_t>(start + firstLength, m_entries.size());
      const uint64_t next = xrefStart + (XRefFieldWidth(n) + 2) * firstCount + kStreamTrailerRoom + extra;
      if (next == start) break;
      start = next;
    }
    p.firstPageStart = start;
  }

  BuildHints(p.firstPageStart, firstLength, p.hint);
  p.hintOffset = p.firstPageStart + firstLength;
  p.hintLength = p.hint->GetSize();
  p.firstPageEnd = p.hintOffset + p.hintLength;
  if (!m_compressed) {
    p.mainXRefPos = p.firstPageEnd + secondLength + 1;
    RenderClassicXRef(p);
    p.fileLength = p.firstPageEnd + secondLength + p.mainXRef->GetSize();
  } else {
    p.mainXRefPos = p.firstPageEnd + secondLength;
    RenderStreamXRef(p);
    p.fileLength = p.mainXRefPos + p.mainXRef->GetSize();
  }
  if (xrefStart + p.firstXRef->GetSize() > p.firstPageStart) return false;

  IDictEntries* lin = m_linDict->GetEntries();
  lin->Clear();
  lin->Set("Linearized", m_factory->CreateInteger(1));
  lin->Set("L", Number(m_factory, p.fileLength));
  lin->Set("O", Number(m_factory, m_pages[0]->pageObject->GetObjNum()));
  lin->Set("N", Number(m_factory, m_pages.size()));
  // The first page's section ends where the hint stream that follows it begins.
  lin->Set("E", Number(m_factory, p.hintOffset));
  lin->Set("T", Number(m_factory, p.mainXRefT));
  IArray* hint = m_factory->CreateArray(false);
  hint->Add(Number(m_factory, p.hintOffset));
  hint->Add(Number(m_factory, p.hintLength));
  lin->Set("H", hint);
  p.linDict = NewMemory();
  CPDFStreamWriter w(p.linDict, nullptr, false, nullptr);
  WriteLinObject(&w, m_linDict);
  w.Flush();
  // The dictionary and one more line feed must fit the reserved room.
  return p.linDict->GetSize() + 1 <= room;
}

void CLinearizedSaver::WriteOutput(const Pieces& p) {
  CopyStream(p.linDict.Get(), m_writer);
  m_writer->WriteChar('\n');
  const uint64_t xrefStart = m_bodyStart + p.room + 1;
  PadTo(m_writer, m_writer->GetPosition(), xrefStart);
  if (m_writer->GetPosition() != xrefStart) ThrowEngineError(ErrorLibrary);
  CopyStream(p.firstXRef.Get(), m_writer);
  PadTo(m_writer, m_writer->GetPosition(), p.firstPageStart);
  if (m_writer->GetPosition() != p.firstPageStart) ThrowEngineError(ErrorLibrary);
  CopyStream(m_buffers[0].Get(), m_writer);
  CopyStream(p.hint.Get(), m_writer);
  if (m_writer->GetPosition() != p.firstPageEnd) ThrowEngineError(ErrorLibrary);
  CopyStream(m_buffers[1].Get(), m_writer);
  m_writer->SetSecurity(nullptr);
  CopyStream(p.mainXRef.Get(), m_writer);
  if (m_writer->GetPosition() != p.fileLength) ThrowEngineError(ErrorLibrary);
}

void CLinearizedSaver::WriteLinearized(IDictionary* trailer) {
  if (!trailer) ThrowEngineError(ErrorInvalidParam);
  m_factory = trailer->GetObjectFactory();
  m_dom = trailer->GetDOM();
  if (!m_factory || !m_dom) ThrowEngineError(ErrorInvalidParam);

  // A new trailer: a dictionary, or in the compressed variant the stream that becomes the
  // first-page cross-reference stream.
  m_trailerObject = m_compressed
                        ? m_factory->CreateStream(m_factory->CreateDictEntries(), ISmartPtr<IStream>(), false)
                        : m_factory->CreateDictionary(nullptr, false);
  CXRefTable::CopyTrailerKeys(m_trailerObject, trailer);
  IDictEntries* trailerEntries = m_trailerObject->GetEntries();
  if (IObject* encrypt = trailerEntries->GetResolved("Encrypt")) {
    if (encrypt->GetType() == ObjectDictionary) m_encrypt = static_cast<IDictionary*>(encrypt);
    trailerEntries->Remove("Encrypt");
  }
  if (m_encrypt) NoteState(m_encrypt);

  Collect(m_trailerObject);
  Layout();
  AssignNumbers();
  if (Log::ILog* log = SaveLog())
    LogLine(log) << "TQ: "
                 << "Found " << static_cast<uint32_t>(m_entries.size()) << " indirect objects."
                 << "\n";
  WriteBuffers();

  // The front areas grow until what they hold fits: a long file identifier or large offsets
  // never run into the objects after them.
  Pieces pieces;
  uint64_t room = kDictRoom;
  uint64_t extra = 0;
  for (int attempt = 0;; ++attempt) {
    if (attempt == 8) ThrowEngineError(ErrorLibrary);
    if (RenderPieces(room, extra, pieces)) break;
    const uint64_t xrefStart = m_bodyStart + room + 1;
    if (xrefStart + pieces.firstXRef->GetSize() > pieces.firstPageStart)
      extra += xrefStart + pieces.firstXRef->GetSize() - pieces.firstPageStart + 32;
    if (pieces.linDict && pieces.linDict->GetSize() + 1 > room) room = pieces.linDict->GetSize() + 16;
  }
  WriteOutput(pieces);

  uint32_t highest = 0;
  for (const Entry& entry : m_entries) highest = std::max(highest, entry.object->GetObjNum());
  m_result.startXref = pieces.firstXRefPos;
  m_result.nextObjNum = highest + 1;
  m_result.format = m_compressed ? CXRefTable::FormatStream : CXRefTable::FormatClassic;
}

}  // namespace PDF
}  // namespace TQ
