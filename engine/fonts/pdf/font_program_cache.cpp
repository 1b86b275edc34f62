/*
 * Keeps parsed font programs, each with an optional attachment, for reuse under a byte cap.
 * m_entries is ordered by last use, newest first, while m_byKey and m_byProgram index it with
 * iterators; splicing an entry to the front leaves those iterators valid, so neither index
 * changes. Find and Keep go by key, TakeAttachment and KeepAttachment by program pointer. FindKey,
 * FindProgram, Drop and Evict do not lock: their callers already hold m_lock.
 */
#include "engine/fonts/pdf/font_program_cache.h"

#include <functional>
#include <string_view>
#include <utility>

#include "engine/fonts/programs/font_file.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

uint64_t Mix(uint64_t hash, uint64_t value) {
  // Multiplying after each value makes the order of values count, and the shift below brings high
  // bits down into the low ones.
  hash = (hash ^ value) * 0x9E3779B97F4A7C15ull;
  return hash ^ (hash >> 29);
}

// What a parsed program holds besides its bytes (decrypted copies, glyph indexes, tables) comes
// to about twice the bytes again.
size_t ProgramBytes(IFontFile* program) {
  IStream* data = program ? program->GetStream() : nullptr;
  // A stream of 100,000 bytes is charged 3 * 100,000 + 4096 = 304,096; a program without a stream
  // is charged 4096.
  return 3 * (data ? static_cast<size_t>(data->GetSize()) : 0) + 4096;
}

bool HasStream(const CFontProgramCache::Key& key) {
  for (IStreamObject* stream : key.streams) {
    if (stream) return true;
  }
  return false;
}

// Whether the key can find a program: by its streams or by name.
bool IsKey(const CFontProgramCache::Key& key) { return key.byName ? !key.name.empty() : HasStream(key); }

bool AllUnchanged(const CFontProgramCache::Key& key) {
  // Empty slots are skipped, so a key by name that has no streams passes.
  for (IStreamObject* stream : key.streams) {
    if (stream && !CFontProgramCache::IsUnchanged(stream)) return false;
  }
  return true;
}

}  // namespace

bool CFontProgramCache::IsUnchanged(IStreamObject* stream) {
  // Made in memory, or changed since the file was read or last saved: its program is read anew.
  return stream && (stream->GetFlags() & (FlagModified | FlagCreated)) == 0 && stream->GetObjNum() != 0;
}

bool CFontProgramCache::SameKey(const Key& a, const Key& b) {
  for (size_t i = 0; i < 3; ++i) {
    if (a.streams[i] != b.streams[i]) return false;
  }
  return a.kind == b.kind && a.symbolic == b.symbolic && a.byName == b.byName && a.name == b.name &&
         a.variant[0] == b.variant[0] && a.variant[1] == b.variant[1] && a.owner == b.owner;
}

// Every field hashed here must also be compared in SameKey, otherwise equal keys could get
// different hashes and never be found. Different keys that share a hash are told apart in FindKey.
uint64_t CFontProgramCache::HashOf(const Key& key) {
  uint64_t hash = Mix(Mix(static_cast<uint64_t>(key.kind), (key.symbolic ? 1 : 0) | (key.byName ? 2 : 0)),
                      Mix(Mix(key.variant[0], key.variant[1]), reinterpret_cast<uintptr_t>(key.owner)));
  for (IStreamObject* stream : key.streams) hash = Mix(hash, reinterpret_cast<uintptr_t>(stream));
  return Mix(hash, std::hash<std::u16string_view>()(std::u16string_view(key.name.data(), key.name.size())));
}

// The key matches streams by address only, so this also compares the object number, data object,
// size, Filter and DecodeParms with what Keep recorded. Find calls it after FindKey has matched
// the entry, so the streams read here are the ones its caller passed.
bool CFontProgramCache::StillCurrent(const Entry& entry) {
  for (size_t i = 0; i < 3; ++i) {
    IStreamObject* stream = entry.key.streams[i];
    if (!stream) continue;
    const ISmartPtr<IStream>& data = stream->GetData();
    if (stream->GetObjNum() != entry.numbers[i] || data.Get() != entry.data[i].Get() ||
        (data ? data->GetSize() : 0) != entry.sizes[i] || stream->Get("Filter") != entry.filters[i][0] ||
        stream->Get("DecodeParms") != entry.filters[i][1])
      return false;
  }
  return true;
}

CFontProgramCache::Entries::iterator CFontProgramCache::FindKey(const Key& key) {
  auto [from, to] = m_byKey.equal_range(HashOf(key));
  for (auto it = from; it != to; ++it) {
    if (SameKey(it->second->key, key)) return it->second;
  }
  return m_entries.end();
}

CFontProgramCache::Entries::iterator CFontProgramCache::FindProgram(IFontFile* program) {
  auto found = m_byProgram.find(program);
  return found == m_byProgram.end() ? m_entries.end() : found->second;
}

// Both indexes hold iterators to the entry, so their rows go before the list node does. Several
// rows can share one hash, hence the search for the row that points at this very entry. `entry` is
// invalid afterwards.
void CFontProgramCache::Drop(Entries::iterator entry) {
  if (IsKey(entry->key)) {
    auto [from, to] = m_byKey.equal_range(HashOf(entry->key));
    for (auto it = from; it != to; ++it) {
      if (it->second == entry) {
        m_byKey.erase(it);
        break;
      }
    }
  }
  m_byProgram.erase(entry->program.Get());
  m_bytes -= entry->programBytes + entry->attachmentBytes;
  m_entries.erase(entry);
}

// Drops the least recently used entries until the total fits the cap. `keep` is passed over, so
// the loop can end above the cap when it is the only entry left; Keep and KeepAttachment then drop
// it themselves.
void CFontProgramCache::Evict(Entries::iterator keep) {
  while (m_bytes > m_maxBytes && !m_entries.empty()) {
    auto last = std::prev(m_entries.end());
    if (last == keep) {
      if (m_entries.size() == 1) break;
      last = std::prev(last);
    }
    Drop(last);
    ++m_statistics.evictions;
  }
}

ISmartPtr<IFontFile> CFontProgramCache::Find(const Key& key) {
  // Keys refused here count neither as hit nor as miss.
  if (!IsKey(key) || !AllUnchanged(key)) return nullptr;
  std::lock_guard<std::mutex> lock(m_lock);
  auto entry = FindKey(key);
  if (entry == m_entries.end()) {
    ++m_statistics.misses;
    return nullptr;
  }
  // A stale entry is removed at once, so that the caller can parse the program anew and Keep it
  // under the same key.
  if (!StillCurrent(*entry)) {
    Drop(entry);
    ++m_statistics.misses;
    return nullptr;
  }
  m_entries.splice(m_entries.begin(), m_entries, entry);
  ++m_statistics.hits;
  return entry->program;
}

void CFontProgramCache::Keep(const Key& key, IFontFile* program, bool heldElsewhere) {
  if (!program || !IsKey(key) || !AllUnchanged(key)) return;
  std::lock_guard<std::mutex> lock(m_lock);
  if (auto old = FindKey(key); old != m_entries.end()) {
    if (old->program.Get() == program) {
      m_entries.splice(m_entries.begin(), m_entries, old);
      return;
    }
    Drop(old);
  }
  // m_byProgram leads from a program to one entry, so a program already kept under another key is
  // not added a second time.
  if (FindProgram(program) != m_entries.end()) return;
  Entry entry;
  entry.key = key;
  for (size_t i = 0; i < 3; ++i) {
    if (IStreamObject* stream = key.streams[i]) {
      entry.data[i] = stream->GetData();
      entry.sizes[i] = entry.data[i] ? entry.data[i]->GetSize() : 0;
      entry.numbers[i] = stream->GetObjNum();
      entry.filters[i][0] = stream->Get("Filter");
      entry.filters[i][1] = stream->Get("DecodeParms");
    }
  }
  entry.program.Assign(program);
  // A program reported as held elsewhere counts a flat 1024 bytes, whatever its size.
  entry.programBytes = heldElsewhere ? 1024 : ProgramBytes(program);
  // The entry must be in the list before the indexes can store an iterator to it.
  m_entries.push_front(std::move(entry));
  m_byKey.emplace(HashOf(key), m_entries.begin());
  m_byProgram.emplace(program, m_entries.begin());
  m_bytes += m_entries.front().programBytes;
  Evict(m_entries.begin());
  // With a cap of 300,000, an entry of 304,096 bytes first pushes out all others in Evict and is
  // then dropped here.
  if (m_bytes > m_maxBytes) Drop(m_entries.begin());
}

// Hands the attachment over rather than sharing it: the entry is left without one, and further
// calls return null until KeepAttachment supplies another.
ISmartPtr<IRefObject> CFontProgramCache::TakeAttachment(IFontFile* program) {
  std::lock_guard<std::mutex> lock(m_lock);
  auto entry = FindProgram(program);
  if (entry == m_entries.end() || !entry->attachment) return nullptr;
  m_entries.splice(m_entries.begin(), m_entries, entry);
  m_bytes -= entry->attachmentBytes;
  // Zeroed because Drop and KeepAttachment subtract this value again.
  entry->attachmentBytes = 0;
  ++m_statistics.outlineReuses;
  return std::move(entry->attachment);
}

void CFontProgramCache::KeepAttachment(IFontFile* program, ISmartPtr<IRefObject> attachment, size_t bytes) {
  if (!program || !attachment) return;
  std::lock_guard<std::mutex> lock(m_lock);
  // Only with a program that can be handed out again: the outlines of any other go with it.
  auto entry = FindProgram(program);
  if (entry == m_entries.end()) return;
  m_entries.splice(m_entries.begin(), m_entries, entry);
  // The larger attachment stays: with 5,000 bytes kept, an offer of 4,000 or 5,000 is let go and
  // one of 6,000 replaces it.
  if (entry->attachment && entry->attachmentBytes >= bytes) return;
  m_bytes -= entry->attachmentBytes;
  entry->attachment = std::move(attachment);
  entry->attachmentBytes = bytes;
  m_bytes += bytes;
  Evict(entry);
  // A single entry larger than the cap is not kept either.
  if (m_bytes > m_maxBytes) Drop(entry);
}

void CFontProgramCache::SetMaxBytes(size_t bytes) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_maxBytes = bytes;
  // end() matches no entry, so none is spared and a cap of 0 empties the cache.
  Evict(m_entries.end());
}

size_t CFontProgramCache::GetMaxBytes() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_maxBytes;
}

// The entry count and bytes are taken at the time of the call, while the other counters run on and
// are not reset by Clear.
CFontProgramCache::Statistics CFontProgramCache::GetStatistics() {
  std::lock_guard<std::mutex> lock(m_lock);
  Statistics statistics = m_statistics;
  statistics.entries = m_entries.size();
  statistics.bytes = m_bytes;
  return statistics;
}

void CFontProgramCache::Clear() {
  // Released outside the lock: a program's last release may take a while.
  Entries dropped;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_byKey.clear();
    m_byProgram.clear();
    dropped.swap(m_entries);
    m_bytes = 0;
  }
}

}  // namespace PDF
}  // namespace TQ
