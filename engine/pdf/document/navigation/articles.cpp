#include "engine/pdf/document/navigation/articles.h"

#include <utility>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

IObject* RefTo(IDictionary* target) { return target->GetObjectFactory()->CreateReference(target); }

// The entry refers to `target` (directly or through a reference).
bool RefersTo(IArray* array, uint32_t index, IDictionary* target) {
  return array->GetDictionaryAt(index) == target;
}

WString ToWide(const char16_t* text) { return text ? WString(text) : WString(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Threads of the catalog

CArticles::CArticles(IDictionary* catalog) : m_catalog(catalog) {
  if (!catalog) ThrowEngineError(ErrorInvalidUse);
}

uint32_t CArticles::GetCount() {
  IArray* threads = m_catalog->GetArray("Threads");
  return threads ? threads->GetCount() : 0;
}

ISmartPtr<CArticle> CArticles::GetAt(uint32_t index) {
  IArray* threads = m_catalog->GetArray("Threads");
  if (!threads || index >= threads->GetCount()) ThrowEngineError(ErrorOutOfRange);
  IDictionary* thread = threads->GetDictionaryAt(index);
  if (!thread) ThrowEngineError(ErrorInvalidFormat);
  return GetOrCreateDocObject<CArticle>(thread);
}

ISmartPtr<CArticle> CArticles::AddArticle(const char16_t* title) {
  IObjectFactory* factory = m_catalog->GetObjectFactory();
  IDictionary* thread = factory->CreateDictionary(nullptr, false);
  thread->Set("Type", factory->CreateName("Thread", true, false));
  IArray* threads = m_catalog->GetArray("Threads");
  if (!threads) {
    threads = factory->CreateArray(false);
    m_catalog->Set("Threads", threads);
  }
  threads->Insert(RefTo(thread), threads->GetCount());
  ISmartPtr<CArticle> article = GetOrCreateDocObject<CArticle>(thread);
  article->SetPropertyValue(u"Title", title ? title : u"");
  article->StampDate("CreationDate");
  article->StampDate("ModDate");
  return article;
}

void CArticles::RemoveAt(uint32_t index) {
  IArray* threads = m_catalog->GetArray("Threads");
  if (!threads || index >= threads->GetCount()) ThrowEngineError(ErrorOutOfRange);
  threads->RemoveAt(index);
}

// ---------------------------------------------------------------------------------------------
// One thread

CArticle::CArticle(IDictionary* thread) : CDocObjectT(thread) {}

std::vector<IDictionary*>& CArticle::Beads() {
  if (m_beadsRead) return m_beads;
  m_beadsRead = true;
  // A ring read from a file ends where it comes back to a bead it passed, "F" or another.
  CWalkGuard guard;
  IDictionary* first = GetDictionary()->GetDictionary("F");
  for (IDictionary* bead = first; bead && guard.Visit(bead); bead = bead->GetDictionary("N")) {
    m_beads.push_back(bead);
  }
  return m_beads;
}

uint32_t CArticle::GetBeadCount() { return static_cast<uint32_t>(Beads().size()); }

ISmartPtr<CArticlePage> CArticle::GetBead(uint32_t index) {
  if (index >= GetBeadCount()) ThrowEngineError(ErrorOutOfRange);
  return GetOrCreateDocObject<CArticlePage>(m_beads[index]);
}

ISmartPtr<CArticlePage> CArticle::AddBead(CPage* page) { return InsertBead(page, GetBeadCount()); }

void CArticle::LinkBefore(IDictionary* bead, uint32_t position) {
  std::vector<IDictionary*>& beads = Beads();
  if (beads.empty()) {
    bead->Set("N", RefTo(bead));
    bead->Set("V", RefTo(bead));
  } else {
    IDictionary* next = beads[position < beads.size() ? position : 0];
    IDictionary* previous = next->GetDictionary("V");
    // A ring broken in the file is closed over its last bead read.
    if (!previous) previous = beads.back();
    bead->Set("V", RefTo(previous));
    previous->Set("N", RefTo(bead));
    bead->Set("N", RefTo(next));
    next->Set("V", RefTo(bead));
  }
  beads.insert(beads.begin() + position, bead);
  if (position == 0) {
    GetDictionary()->Set("F", RefTo(bead));
    bead->Set("T", RefTo(GetDictionary()));
  }
}

void CArticle::Unlink(uint32_t position) {
  std::vector<IDictionary*>& beads = Beads();
  IDictionary* bead = beads[position];
  beads.erase(beads.begin() + position);
  if (beads.empty()) {
    if (GetDictionary()->Get("F")) GetDictionary()->Remove("F");
    return;
  }
  IDictionary* previous = beads[(position + beads.size() - 1) % beads.size()];
  IDictionary* next = beads[position % beads.size()];
  previous->Set("N", RefTo(next));
  next->Set("V", RefTo(previous));
  if (position == 0) {
    GetDictionary()->Set("F", RefTo(next));
    next->Set("T", RefTo(GetDictionary()));
  }
  (void)bead;
}

ISmartPtr<CArticlePage> CArticle::InsertBead(CPage* page, uint32_t position) {
  if (position > GetBeadCount()) ThrowEngineError(ErrorOutOfRange);
  IDictionary* pageDictionary = page ? page->GetDictionary() : nullptr;
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  if (!pageDictionary || pageDictionary->GetObjectFactory() != factory) ThrowEngineError(ErrorInvalidParam);

  IDictionary* bead = factory->CreateDictionary(nullptr, false);
  bead->Set("Type", factory->CreateName("Bead", true, false));
  bead->Set("P", RefTo(pageDictionary));
  LinkBefore(bead, position);

  IArray* onPage = pageDictionary->GetArray("B");
  if (!onPage) {
    onPage = factory->CreateArray(false);
    pageDictionary->Set("B", onPage);
  }
  onPage->Insert(RefTo(bead), onPage->GetCount());
  StampDate("ModDate");
  return GetOrCreateDocObject<CArticlePage>(bead);
}

void CArticle::RemoveBead(uint32_t position) {
  if (position >= GetBeadCount()) ThrowEngineError(ErrorOutOfRange);
  IDictionary* bead = m_beads[position];
  IDictionary* page = bead->GetDictionary("P");
  IArray* onPage = page ? page->GetArray("B") : nullptr;
  if (onPage) {
    for (uint32_t i = onPage->GetCount(); i-- > 0;) {
      if (RefersTo(onPage, i, bead)) {
        onPage->RemoveAt(i);
        break;
      }
    }
  }
  Unlink(position);
  StampDate("ModDate");
}

void CArticle::MoveBead(uint32_t from, uint32_t to) {
  if (from == to) return;
  const uint32_t count = GetBeadCount();
  if (from >= count || to >= count) ThrowEngineError(ErrorOutOfRange);
  IDictionary* bead = m_beads[from];
  IDictionary* target = m_beads[to];
  Unlink(from);
  // Before the bead that was at `to`, wherever it is now.
  uint32_t position = 0;
  while (m_beads[position] != target) ++position;
  LinkBefore(bead, position);
  StampDate("ModDate");
}

void CArticle::SwapBeads(uint32_t first, uint32_t second) {
  const uint32_t count = GetBeadCount();
  if (first >= count || second >= count) ThrowEngineError(ErrorOutOfRange);
  if (first == second) return;
  std::swap(m_beads[first], m_beads[second]);
  // Each of the two takes the other's neighbours; relinking the ring from the list also mends
  // the neighbours' links when the two were adjacent.
  for (uint32_t position : {first, second}) {
    IDictionary* bead = m_beads[position];
    IDictionary* previous = m_beads[(position + count - 1) % count];
    IDictionary* next = m_beads[(position + 1) % count];
    bead->Set("V", RefTo(previous));
    previous->Set("N", RefTo(bead));
    bead->Set("N", RefTo(next));
    next->Set("V", RefTo(bead));
  }
  if (first == 0 || second == 0) {
    GetDictionary()->Set("F", RefTo(m_beads[0]));
    m_beads[0]->Set("T", RefTo(GetDictionary()));
  }
  StampDate("ModDate");
}

int32_t CArticle::IndexOfBead(CArticlePage* bead) {
  if (!bead) return -1;
  std::vector<IDictionary*>& beads = Beads();
  for (size_t i = 0; i < beads.size(); ++i) {
    if (beads[i] == bead->GetDictionary()) return static_cast<int32_t>(i);
  }
  return -1;
}

IDictionary* CArticle::GetInfo(bool create) {
  IDictionary* info = GetDictionary()->GetDictionary("I");
  if (info || !create) return info;
  info = GetDictionary()->GetObjectFactory()->CreateDictionary(nullptr, false);
  GetDictionary()->Set("I", info);
  return info;
}

uint32_t CArticle::GetPropertyCount() {
  IDictionary* info = GetInfo(false);
  return info ? info->GetCount() : 0;
}

ISmartPtr<IStr> CArticle::GetPropertyKey(uint32_t index) {
  IDictionary* info = GetInfo(false);
  if (!info) return nullptr;
  if (index >= info->GetCount()) ThrowEngineError(ErrorOutOfRange);
  return CRefString::CreateFromWide(Utf8ToWide(info->GetEntryAt(index)->first));
}

ISmartPtr<IStr> CArticle::GetPropertyValue(const char16_t* key) {
  if (!key) ThrowEngineError(ErrorInvalidParam);
  IDictionary* info = GetInfo(false);
  IString* value = info ? info->GetString(WideToUtf8(ToWide(key))) : nullptr;
  return value ? value->GetText() : nullptr;
}

void CArticle::SetPropertyValue(const char16_t* key, const char16_t* value) {
  if (!key || !*key) ThrowEngineError(ErrorInvalidParam);
  const AString name = WideToUtf8(ToWide(key));
  IDictionary* info = GetInfo(true);
  if (!value) {
    if (info->Get(name)) info->Remove(name);
    return;
  }
  IString* current = info->GetString(name);
  if (current && current->EqualsText(value)) return;
  info->Set(name, info->GetObjectFactory()->CreateTextString(value, false));
}

DateRecord CArticle::GetDate(const char* key) {
  IDictionary* info = GetInfo(false);
  IString* value = info ? info->GetString(key) : nullptr;
  return value ? ParseDateString(value->GetValue()) : DateRecord{};
}

void CArticle::StampDate(const char* key) {
  IDictionary* info = GetInfo(true);
  info->Set(key, info->GetObjectFactory()->CreateString(FormatCurrentDate(), true, false));
}

// ---------------------------------------------------------------------------------------------
// One bead

CArticlePage::CArticlePage(IDictionary* bead) : CDocObjectT(bead) {}

ISmartPtr<CPage> CArticlePage::GetPage() {
  IDictionary* page = GetDictionary()->GetDictionary("P");
  return page ? CPage::GetOrCreatePage(page) : nullptr;
}

ISmartPtr<CArticle> CArticlePage::GetArticle() {
  // Back along "V" to the first bead, which names the thread; a ring without it ends where
  // it loops.
  CWalkGuard guard;
  for (IDictionary* bead = GetDictionary(); bead && guard.Visit(bead); bead = bead->GetDictionary("V")) {
    // The thread's object may not have been made yet (a bead reached from its page).
    if (IDictionary* thread = bead->GetDictionary("T")) return GetOrCreateDocObject<CArticle>(thread);
  }
  return nullptr;
}

tq_rect CArticlePage::GetRect() { return ReadRectArray(GetDictionary()->GetArray("R")); }

void CArticlePage::SetRect(const tq_rect& rect) {
  const double values[] = {rect.x, rect.y, rect.width, rect.height};
  RequireFinite(values, 4);
  GetDictionary()->Set("R", MakeRectArray(GetDictionary()->GetObjectFactory(), rect));
}

}  // namespace PDF
}  // namespace TQ
