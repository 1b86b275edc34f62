/*
 * Collects the indirect objects reachable from a trailer, numbers them and writes them out,
 * recording the offset of each for the cross-reference data. The walk calls Visit, which appends
 * newly met objects to m_entries while a loop moves m_cursor along that same list. A full save
 * renumbers everything from 1, while an incremental one numbers only created objects and drops the
 * unchanged ones before writing. Object numbers and flags are changed in place, so their earlier
 * values go into m_saved and Rollback puts them back if anything throws.
 */
#include "engine/pdf/objects/save/save_walker.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/save/stream_writer.h"

namespace TQ {
namespace PDF {

namespace {

Log::ILog* SaveLog() {
  Log::ILog* log = Log::CLog::Instance();
  return log && log->IsLevel(3) ? log : nullptr;
}

}  // namespace

// The first number also selects the mode: 1 means a full save, anything higher an incremental one
// that continues the numbering of the file. 0 is refused, since PDF reserves object 0 for the list
// of free entries.
CSaveWalker::CSaveWalker(IStreamWriter* writer, uint32_t firstNumber, bool commitFlags)
    : m_newOnly(firstNumber != 1), m_commitFlags(commitFlags), m_nextNumber(firstNumber), m_writer(writer) {
  if (!m_writer || firstNumber == 0) ThrowEngineError(ErrorInvalidParam);
  m_entries.reserve(kInitialEntries);
}

uint32_t CSaveWalker::TakeNextNumber() {
  // Stops one short of the limit so that the counter never wraps to 0.
  if (m_nextNumber == UINT32_MAX) ThrowEngineError(ErrorOutOfRange);
  return m_nextNumber++;
}

uint32_t CSaveWalker::WalkFlags() const {
  return WalkIndirect | WalkFlushDocObjects | (m_newOnly ? uint32_t{WalkLoadedOnly} : 0u);
}

// Must run before the object's number or flags are touched, or Rollback would restore the changed
// values.
void CSaveWalker::NoteState(IObject* object) {
  m_saved.Append(SavedState{object, object->GetObjNum(), object->GetFlags()});
}

// The visited mark goes in either case, so that a later walk finds the object again; the modified
// and created marks go only when the save commits.
void CSaveWalker::SettleFlags(IObject* object) {
  const uint8_t keep = m_commitFlags ? static_cast<uint8_t>(~(FlagVisited | FlagModified | FlagCreated))
                                     : static_cast<uint8_t>(~FlagVisited);
  object->SetFlags(object->GetFlags() & keep);
}

// The cross-reference entry stays empty until the object is written and its offset is known.
void CSaveWalker::AppendEntry(IObject* object, uint32_t objNum) {
  m_entries.push_back(SaveObjectEntry{CXRefEntry(), object, objNum});
}

bool CSaveWalker::Visit(IObject* object) {
  // A cross-reference stream serves as the trailer of its revision and is itself indirect:
  // it is walked through, never saved.
  if (object == m_trailer) return true;
  // Written last, on its own, unencrypted.
  if (object == m_encrypt) return false;
  const uint8_t flags = object->GetFlags();
  // True only for an indirect object met for the first time; the visited mark keeps it from being
  // listed twice.
  if ((flags & (FlagIndirect | FlagVisited)) == FlagIndirect) {
    NoteState(object);
    object->SetFlags(flags | FlagVisited);
    uint32_t objNum = object->GetObjNum();
    // In an incremental save starting at 50, an existing object 7 stays 7 and the first created
    // one becomes 50.
    if (!m_newOnly || (flags & FlagCreated)) {
      objNum = TakeNextNumber();
      object->SetObjNum(objNum);
    }
    AppendEntry(object, objNum);
    return true;
  }
  // An object already listed gets true only while it is the entry being walked. The bounds check
  // comes first because the cursor is UINT32_MAX before the loop starts.
  return m_cursor < GetCount() && m_entries[m_cursor].object == object;
}

void CSaveWalker::WalkAndWrite(IDictionary* trailer) {
  try {
    WalkAndWriteUnguarded(trailer);
  } catch (...) {
    // Covers failures in the walk as well as in writing. Bytes already sent to the writer are not
    // taken back.
    Rollback();
    throw;
  }
}

void CSaveWalker::WalkAndWriteUnguarded(IDictionary* trailer) {
  if (!trailer) ThrowEngineError(ErrorInvalidParam);
  m_trailer = trailer;
  m_factory = trailer->GetObjectFactory();
  if (!m_factory) ThrowEngineError(ErrorInvalidParam);

  // The Encrypt dictionary stays out of the walk: it is written after every other object,
  // without encryption. The trailer's entries are changed directly: this is no edit.
  IDictEntries* trailerEntries = trailer->GetEntries();
  if (IObject* value = trailerEntries->Get("Encrypt")) {
    // The value is kept as it stands in the trailer, perhaps a reference, so that Rollback can put
    // back exactly that.
    m_encryptValue = value;
    IObject* resolved = trailerEntries->GetResolved("Encrypt");
    if (resolved && resolved->GetType() == ObjectDictionary) {
      m_encrypt = static_cast<IDictionary*>(resolved);
      NoteState(m_encrypt);
      trailerEntries->Remove("Encrypt");
      m_encryptRemoved = true;
    }
  }

  const uint32_t walkFlags = WalkFlags();
  // No entry is being walked yet: nothing but new objects gets descended into.
  m_cursor = UINT32_MAX;
  trailer->Accept(this, walkFlags);
  // Entries found while walking are appended, so the objects come in breadth-first order.
  for (m_cursor = 0; m_cursor < GetCount(); ++m_cursor) {
    m_entries[m_cursor].object->Accept(this, walkFlags);
  }

  // Filtering has to wait until the walk is complete, since an unchanged object may lead to a
  // changed one.
  if (m_newOnly) KeepChangedOnly();
  if (GetCount() == 0) {
    if (Log::ILog* log = SaveLog())
      LogLine(log) << "TQ: "
                   << "Nothing to save."
                   << "\n";
    ThrowEngineError(ErrorInvalidUse);
  }
  if (Log::ILog* log = SaveLog())
    LogLine(log) << "TQ: "
                 << "Found " << GetCount() << " indirect objects."
                 << "\n";

  IObject* root = trailer->GetResolved("Root");
  WriteObjects(root && root->GetType() == ObjectDictionary ? static_cast<IDictionary*>(root) : nullptr);
  // Switched off only now, as the objects before still needed their encryption. A reader needs the
  // Encrypt dictionary in plain form to set up decryption.
  m_writer->SetSecurity(nullptr);

  if (m_encrypt) {
    // The dictionary may have stood directly in the trailer; from here on it is an indirect object
    // with a number of its own, the last one taken.
    m_encrypt->SetFlags(m_encrypt->GetFlags() | FlagIndirect);
    const uint32_t objNum = TakeNextNumber();
    m_encrypt->SetObjNum(objNum);
    uint32_t generation = 0;
    const uint64_t offset = WriteObject(m_encrypt, &generation);
    AppendEntry(m_encrypt, objNum);
    m_entries[GetCount() - 1].entry = CXRefEntry::InUse(offset, generation);
    trailerEntries->Set("Encrypt", m_factory->CreateReference(m_encrypt));
  }
}

// Puts created objects first, in the order they were numbered, then modified ones by number:
// created 50 and 51 with modified 12 and 7 become 50, 51, 7, 12. An object with both marks counts
// as created and appears once.
void CSaveWalker::KeepChangedOnly() {
  tq_vector<SaveObjectEntry> kept;
  kept.reserve(m_entries.size());
  for (const SaveObjectEntry& e : m_entries) {
    if (e.object->GetFlags() & FlagCreated) kept.push_back(e);
  }
  const size_t created = kept.size();
  for (const SaveObjectEntry& e : m_entries) {
    const uint8_t flags = e.object->GetFlags();
    if ((flags & (FlagCreated | FlagModified)) == FlagModified) {
      kept.push_back(e);
    } else if (!(flags & FlagCreated)) {
      // Dropped objects never reach WriteObject, which clears the visited mark for the others, so
      // it is cleared here.
      e.object->SetFlags(flags & static_cast<uint8_t>(~FlagVisited));
    }
  }
  std::stable_sort(kept.begin() + created, kept.end(),
                   [](const SaveObjectEntry& a, const SaveObjectEntry& b) { return a.objNum < b.objNum; });
  m_entries = std::move(kept);
}

uint64_t CSaveWalker::WriteObject(IObject* object, uint32_t* generation) {
  m_writer->WriteChar('\n');
  // Taken after the line break and before the header, so that the offset points at the first digit
  // of the object number.
  const uint64_t offset = m_writer->GetPosition();
  if (offset > CXRefEntry::kMaxOffset) ThrowEngineError(ErrorOutOfRange);
  // References written by this writer carry stored generations exactly when it keeps them,
  // so the object's header must agree with them.
  const uint32_t gen = m_writer->KeepsGenerations() ? m_writer->GetGeneration(object) : 0;
  // Without this a blank would stand at the recorded offset, ahead of the number. The header comes
  // out as "12 0 obj".
  m_writer->SetSeparator(false);
  m_writer->BeginObject(object->GetObjNum(), gen);
  m_writer->WriteToken("obj", false);
  m_writer->WriteChar('\n');
  m_writer->SetSeparator(false);
  object->Write(m_writer);
  m_writer->WriteChar('\n');
  m_writer->WriteToken("endobj", true);
  // Settled only after the object has been written in full; if a later object fails, Rollback
  // still restores these flags.
  SettleFlags(object);
  if (generation) *generation = gen;
  return offset;
}

void CSaveWalker::WriteObjects(IDictionary*) {
  for (uint32_t i = 0; i < GetCount(); ++i) {
    uint32_t generation = 0;
    const uint64_t offset = WriteObject(m_entries[i].object, &generation);
    m_entries[i].entry = CXRefEntry::InUse(offset, generation);
  }
  if (Log::ILog* log = SaveLog()) {
    LogLine(log) << "TQ: " << GetCount() << " indirect objects successfully saved."
                 << "\n";
  }
}

void CSaveWalker::Rollback() {
  // Goes from newest to oldest, so that the earliest state wins if an object was noted more than
  // once. Counting down to 1 and indexing with i - 1 keeps the unsigned counter from wrapping.
  for (uint32_t i = m_saved.Count(); i > 0; --i) {
    const SavedState& s = m_saved[i - 1];
    s.object->SetObjNum(s.objNum);
    s.object->SetFlags(s.flags);
  }
  m_saved.Clear();
  if (m_encryptRemoved) {
    m_trailer->GetEntries()->Set("Encrypt", m_encryptValue);
    m_encryptRemoved = false;
  }
}

}  // namespace PDF
}  // namespace TQ
