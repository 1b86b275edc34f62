/*
 * Manages the conversation around an annotation: replies, marks and review states, all stored as
 * Text annotations in the page's Annots array and tied to their target by IRT. An entry with a
 * StateModel is a state, one without is a reply. Append builds both kinds at the end of the array,
 * and the order of the array is what makes a later state override an earlier one. Lookups compare
 * dictionaries by identity, so annotations passed in must belong to the same page object.
 */
#include "engine/pdf/annotations/replies.h"

#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

constexpr uint32_t kReplyFlags = 28;  // Print, NoZoom, NoRotate
constexpr uint32_t kStateFlags = 30;  // and Hidden
constexpr uint32_t kRepliableKinds = kAnnotMarkupMask | AnnotKindReply;
constexpr int32_t kNotFound = -1;

// A null annotation also ends in ErrorInvalidParam, because dynamic_cast of a null pointer yields
// null.
IDictionary* DictionaryOf(IAnnot* annot) {
  auto* object = dynamic_cast<IDocObject*>(annot);
  IDictionary* dictionary = object ? object->GetDictionary() : nullptr;
  if (!dictionary) ThrowEngineError(ErrorInvalidParam);
  return dictionary;
}

// Compares the resolved objects by pointer, so an equal-looking copy of the dictionary is not
// found.
int32_t PositionOf(IArray* annots, IDictionary* dictionary) {
  const uint32_t count = annots->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (annots->GetResolvedAt(i) == dictionary) return static_cast<int32_t>(i);
  }
  return kNotFound;
}

void RequireUser(const char16_t* user) {
  if (!user || !user[0]) ThrowEngineError(ErrorInvalidParam);
}

// Exact, case-sensitive comparison; a missing key does not match even an empty value.
bool BytesEqual(IDictionary* dictionary, const char* key, std::string_view value) {
  IString* stored = dictionary->GetString(key);
  return stored && std::string_view(stored->GetValue().data(), stored->GetValue().size()) == value;
}

// The "T" of the user: stored as PDF text, or (by earlier writers) as plain UTF-8 bytes.
bool IsUser(IDictionary* dictionary, const char16_t* user) {
  IString* title = dictionary->GetString("T");
  if (!title) return false;
  if (title->EqualsText(user)) return true;
  const AString utf8 = WideToUtf8(WString(user));
  return title->GetValue() == utf8;
}

// A state annotation counts for `root` when it answers root, or answers a state annotation
// whose own chain of states does; a reply in the chain ends it.
bool StateAnswers(IDictionary* state, IDictionary* root) {
  CWalkGuard guard;
  guard.Visit(state);
  for (IDictionary* target = state->GetDictionary("IRT"); target; target = target->GetDictionary("IRT")) {
    if (target == root) return true;
    // The guard refuses a dictionary it has already met, which ends a looping IRT chain.
    if (!target->Get("StateModel") || !guard.Visit(target)) return false;
  }
  return false;
}

// Whether the chain of IRT links from `entry` reaches `root`, through replies and states.
bool ThreadReaches(IDictionary* entry, IDictionary* root) {
  CWalkGuard guard;
  guard.Visit(entry);
  for (IDictionary* target = entry->GetDictionary("IRT"); target; target = target->GetDictionary("IRT")) {
    if (target == root) return true;
    if (!guard.Visit(target)) return false;
  }
  return false;
}

ISmartPtr<IAnnot> Held(IAnnot* annot) { return ISmartPtr<IAnnot>(annot); }

}  // namespace

// Raises an error when the page has no Annots array instead of making one, so the callers can use
// the result unchecked.
IArray* CReplies::Annots() const {
  IArray* annots = m_page ? m_page->GetArray("Annots") : nullptr;
  if (!annots) ThrowEngineError(ErrorInvalidParam);
  return annots;
}

// Shared base of replies and states. The caller adds State and StateModel afterwards; until then
// the entry reads as a plain reply. A null or empty user leaves out T, and such an entry is
// skipped by the user and author lookups.
IDictionary* CReplies::Append(IArray* annots, IDictionary* target, uint32_t flags, const char16_t* user) {
  IObjectFactory* factory = m_page->GetObjectFactory();
  IDictionary* reply = factory->CreateDictionary(nullptr, false);
  reply->Set("P", factory->CreateReference(m_page));
  reply->Set("IRT", factory->CreateReference(target));
  reply->Set("Type", factory->CreateName("Annot", true, false));
  reply->Set("Subtype", factory->CreateName("Text", true, false));
  reply->Set("Name", factory->CreateName("Comment", true, false));
  reply->Set("F", factory->CreateInteger(flags));
  IArray* rect = factory->CreateArray(false);
  for (int i = 0; i < 4; ++i) rect->Insert(factory->CreateInteger(0), 0xFFFFFFFFu);
  reply->Set("Rect", rect);
  const AString now = FormatCurrentDate();
  reply->Set("M", factory->CreateString(std::string_view(now.data(), now.size()), true, false));
  // Titles are PDF text like every other text entry, so that every reader shows the name.
  if (user && user[0]) reply->Set("T", factory->CreateTextString(user, false));
  // Goes in last on purpose: CurrentState takes the last match as the valid one.
  annots->Insert(factory->CreateReference(reply), 0xFFFFFFFFu);
  return reply;
}

IDictionary* CReplies::CurrentState(IArray* annots, IDictionary* root, const char16_t* user,
                                    const char* model) {
  const int32_t position = PositionOf(annots, root);
  if (position == kNotFound) return nullptr;
  IDictionary* current = nullptr;
  const uint32_t count = annots->GetCount();
  // Only entries behind the root are searched, and the loop runs to the end without stopping at a
  // match, so the latest state wins: Accepted followed by Rejected gives Rejected.
  for (uint32_t i = static_cast<uint32_t>(position) + 1; i < count; ++i) {
    IDictionary* entry = annots->GetDictionaryAt(i);
    if (!entry || entry == root || !entry->GetDictionary("IRT")) continue;
    if (!BytesEqual(entry, "StateModel", model) || !IsUser(entry, user)) continue;
    if (StateAnswers(entry, root)) current = entry;
  }
  return current;
}

// Works through the thread level by level: each removed entry joins the work list, and a later
// pass removes its own answers and popup. With A answering root and B answering A, the first pass
// takes A, the second B and A's popup. States go as well, since they are linked by IRT too.
void CReplies::RemoveThread(IArray* annots, IDictionary* root, IDictionary* rootPopup) {
  tq_vector<IDictionary*> work{root};
  CWalkGuard taken;
  taken.Visit(root);
  // The list grows inside the loop, so it is walked by index; push_back may move its storage.
  for (size_t item = 0; item < work.size(); ++item) {
    // The root's popup is the caller's choice: null keeps it on the page.
    IDictionary* popup = item == 0 ? rootPopup : work[item]->GetDictionary("Popup");
    // The index advances only when nothing was removed, because RemoveAt brings the next entry to
    // the same position.
    for (uint32_t i = 0; i < annots->GetCount();) {
      IDictionary* entry = annots->GetDictionaryAt(i);
      // The annotation the removal starts from stays, whatever a looping thread says of it.
      if (entry && entry != root && entry->GetDictionary("IRT") == work[item] && taken.Visit(entry)) {
        work.push_back(entry);
        annots->RemoveAt(i);
      } else if (entry && popup && entry == popup && entry != root) {
        annots->RemoveAt(i);
      } else {
        ++i;
      }
    }
  }
}

// Steps through the direct replies: pass null first, then the reply last returned, until null
// comes back. Answers to replies are not listed here; ask for them with the reply as the
// annotation. The previous reply must still be in the array, so fetch the next one before removing
// it.
ISmartPtr<IAnnot> CReplies::GetReply(IAnnot* annot, IAnnot* previous) {
  IArray* annots = Annots();
  IDictionary* root = DictionaryOf(annot);
  if (PositionOf(annots, root) == kNotFound) ThrowEngineError(ErrorInvalidParam);
  // Starts at the front of the array, not behind the annotation, so a reply stored before its
  // target is found too.
  uint32_t start = 0;
  if (previous) {
    const int32_t after = PositionOf(annots, DictionaryOf(previous));
    if (after == kNotFound) ThrowEngineError(ErrorInvalidParam);
    start = static_cast<uint32_t>(after) + 1;
  }
  for (uint32_t i = start; i < annots->GetCount(); ++i) {
    IDictionary* entry = annots->GetDictionaryAt(i);
    if (!entry || entry->GetDictionary("IRT") != root || entry->Get("StateModel")) continue;
    return Held(CreateAnnotObject(entry, 0));
  }
  return nullptr;
}

ISmartPtr<IAnnot> CReplies::AddReply(IAnnot* annot) {
  IArray* annots = Annots();
  IDictionary* target = DictionaryOf(annot);
  // The target must be on this page and of a kind that takes replies: markup annotations, or
  // replies themselves, which allows nested threads.
  if (PositionOf(annots, target) == kNotFound || !(annot->GetSubtype() & kRepliableKinds))
    ThrowEngineError(ErrorInvalidParam);
  IDictionary* reply = Append(annots, target, kReplyFlags, nullptr);
  return Held(CreateAnnotObject(reply, AnnotKindReply));
}

void CReplies::RemoveAnnotation(IAnnot* annot) {
  IArray* annots = Annots();
  IDictionary* root = DictionaryOf(annot);
  const int32_t position = PositionOf(annots, root);
  if (position == kNotFound) ThrowEngineError(ErrorInvalidParam);
  // The annotation goes first, while its position is still valid; removing the thread could shift
  // it.
  annots->RemoveAt(static_cast<uint32_t>(position));
  RemoveThread(annots, root, root->GetDictionary("Popup"));
}

void CReplies::RemoveReplies(IAnnot* annot) {
  IArray* annots = Annots();
  IDictionary* root = DictionaryOf(annot);
  if (PositionOf(annots, root) == kNotFound) ThrowEngineError(ErrorInvalidParam);
  // The null keeps the annotation's own popup, as the annotation itself stays.
  RemoveThread(annots, root, nullptr);
}

bool CReplies::IsMarked(IAnnot* annot, const char16_t* user) {
  IArray* annots = Annots();
  IDictionary* root = DictionaryOf(annot);
  RequireUser(user);
  // No state for this user reads as not marked.
  IDictionary* state = CurrentState(annots, root, user, "Marked");
  return state && BytesEqual(state, "State", "Marked");
}

// Keeps one mark per user up to date by rewriting its State in place, unlike SetReviewState, which
// adds an entry each time.
void CReplies::SetMarked(IAnnot* annot, const char16_t* user, bool marked) {
  IArray* annots = Annots();
  IDictionary* root = DictionaryOf(annot);
  RequireUser(user);
  IObjectFactory* factory = m_page->GetObjectFactory();
  const char* value = marked ? "Marked" : "Unmarked";
  if (IDictionary* state = CurrentState(annots, root, user, "Marked")) {
    if (!BytesEqual(state, "State", value)) state->Set("State", factory->CreateString(value, true, false));
    return;
  }
  // A missing state already reads as unmarked, so nothing is written.
  if (!marked) return;
  IDictionary* state = Append(annots, root, kStateFlags, user);
  state->Set("State", factory->CreateString("Marked", true, false));
  state->Set("StateModel", factory->CreateString("Marked", true, false));
}

int32_t CReplies::GetReviewState(IAnnot* annot, const char16_t* user) {
  IArray* annots = Annots();
  IDictionary* root = DictionaryOf(annot);
  RequireUser(user);
  IDictionary* state = CurrentState(annots, root, user, "Review");
  IString* value = state ? state->GetString("State") : nullptr;
  if (!value || value->GetValue().empty()) return ReviewStateNone;
  const AString& bytes = value->GetValue();
  // The first letter decides, except for C, where the second tells "Cancelled" from "Completed". A
  // lone "C", "None" and unknown words give ReviewStateNone.
  switch (bytes[0]) {
    case 'A':
      return ReviewStateAccepted;
    case 'R':
      return ReviewStateRejected;
    case 'C':
      if (bytes.size() < 2) return ReviewStateNone;
      return bytes[1] == 'a' ? ReviewStateCancelled : ReviewStateCompleted;
    default:
      return ReviewStateNone;
  }
}

// Appends a new state on each call and leaves the earlier ones as a history; GetReviewState reads
// the last. A code outside the four named ones is stored as "None".
void CReplies::SetReviewState(IAnnot* annot, const char16_t* user, int32_t state) {
  IArray* annots = Annots();
  IDictionary* root = DictionaryOf(annot);
  RequireUser(user);
  const char* value = state == ReviewStateAccepted    ? "Accepted"
                      : state == ReviewStateRejected  ? "Rejected"
                      : state == ReviewStateCancelled ? "Cancelled"
                      : state == ReviewStateCompleted ? "Completed"
                                                      : "None";
  IObjectFactory* factory = m_page->GetObjectFactory();
  IDictionary* entry = Append(annots, root, kStateFlags, user);
  entry->Set("State", factory->CreateString(value, true, false));
  entry->Set("StateModel", factory->CreateString("Review", true, false));
}

// Lists the distinct authors of the thread, replies and states alike, in array order. Pass null or
// an empty name for the first, then the name last returned; null means no further author, or that
// the previous name was not found.
ISmartPtr<IStr> CReplies::GetNextAuthor(IAnnot* annot, const char16_t* previous) {
  IArray* annots = Annots();
  IDictionary* root = DictionaryOf(annot);
  const int32_t position = PositionOf(annots, root);
  if (position == kNotFound) ThrowEngineError(ErrorInvalidParam);
  const bool first = !previous || !previous[0];
  bool returnNext = false;
  tq_vector<WString> seen;
  for (uint32_t i = static_cast<uint32_t>(position) + 1; i < annots->GetCount(); ++i) {
    IDictionary* entry = annots->GetDictionaryAt(i);
    if (!entry || entry == root) continue;
    IString* title = entry->GetString("T");
    if (!title || !ThreadReaches(entry, root)) continue;
    WString author = PdfTextToWide(title->GetValue());
    if (first) return CRefString::CreateFromWide(author);
    bool known = false;
    // With authors Ann, Bob, Ann, Cal and Bob as the previous name, the second Ann is skipped as
    // already seen and Cal is returned.
    for (const WString& name : seen) known = known || name == author;
    if (known) continue;
    if (returnNext) return CRefString::CreateFromWide(author);
    if (author == previous) returnNext = true;
    seen.push_back(std::move(author));
  }
  return nullptr;
}

}  // namespace PDF
}  // namespace TQ
