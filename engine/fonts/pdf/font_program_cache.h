#pragma once
// The parsed font programs of one document that outlast the pages drawing them
// (CFontProgramCache). A page's compaction makes its fonts give up their programs; the next page
// showing the same embedded program stream finds the program here instead of decoding and parsing
// it again, and a renderer drawing a program of the document finds the outlines an earlier
// renderer built from it.

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {

class IFontFile;

namespace PDF {

class IObject;
class IStreamObject;

// Keeps recently used programs of one document, each with what a renderer left with it (its
// glyph outlines), under a memory cap: past the cap the least recently used entries go. Programs
// are found again by the program streams they were read from and by the way they were read;
// a stream changed since it was read (its data replaced, its dictionary edited, or made in
// memory) is never answered from here, and an entry whose stream's data is no longer the data it
// was read from is dropped. The cache belongs to its document and is emptied when the document
// goes; renderers that outlive it hold it counted and find it empty. Every call runs under the
// cache's lock; what a renderer leaves is lent to one renderer at a time.
class CFontProgramCache final : public CSharedRefCounter<IRefObject> {
 public:
  // The default cap on the bytes of the programs and outlines kept: long manuals keep all of theirs
  // in under 3 MB, and a document of many large fonts holds no more than a page's drawing takes.
  static constexpr size_t kDefaultMaxBytes = size_t{8} << 20;

  // What identifies a program: the (up to three) program streams of the font's descriptor and
  // what else the reading depends on; or, for a program found outside the document (an installed
  // font, a stand-in of the package made for a weight), `byName` and the name and parameters it
  // was made from.
  struct Key {
    IStreamObject* streams[3] = {};
    int32_t kind = 0;
    bool symbolic = false;
    bool byName = false;
    WString name;
    uint64_t variant[2] = {};
    // The object a program made for it alone belongs to (else null).
    const void* owner = nullptr;
  };

  struct Statistics {
    uint64_t hits = 0;
    uint64_t misses = 0;
    uint64_t evictions = 0;
    // Outlines handed back to a renderer.
    uint64_t outlineReuses = 0;
    size_t entries = 0;
    size_t bytes = 0;
  };

  CFontProgramCache() = default;

  // The program kept for `key`, or null. A key with no stream (unless it is by name), or with a
  // stream changed since it was loaded or saved, is not looked up.
  ISmartPtr<IFontFile> Find(const Key& key);
  // Keeps `program`, read from the streams of `key` (which must be unchanged, as for Find), or
  // touches it when it is kept already; its size follows from the data it holds. A program
  // `heldElsewhere` (the document's standard programs) is entered for its outlines and costs
  // the cache next to nothing.
  void Keep(const Key& key, IFontFile* program, bool heldElsewhere = false);

  // What a renderer left with `program`, or null. It is taken, reference and all: the next
  // renderer gets none until it is given back, so objects counted for one thread at a time may be
  // left here.
  ISmartPtr<IRefObject> TakeAttachment(IFontFile* program);
  // Leaves `attachment` (the caller's reference, which must be the only one), of about `bytes`
  // bytes, with `program` for the next renderer; dropped when the cache does not hold the
  // program, which nobody could ask for again. Where another attachment was left meanwhile, the
  // larger one stays.
  void KeepAttachment(IFontFile* program, ISmartPtr<IRefObject> attachment, size_t bytes);

  // The cap; lowering it drops entries at once.
  void SetMaxBytes(size_t bytes);
  size_t GetMaxBytes();
  Statistics GetStatistics();
  // Drops every entry (the document closes).
  void Clear();

  // Whether `stream` may be answered from a cache: an unchanged stream of a loaded file.
  static bool IsUnchanged(IStreamObject* stream);

 private:
  ~CFontProgramCache() override = default;

  struct Entry {
    Key key;
    // The data of each stream when the program was read: held, so that no other data comes to
    // have its address.
    ISmartPtr<IStream> data[3];
    uint64_t sizes[3] = {};
    uint32_t numbers[3] = {};
    // The Filter and DecodeParms entries, by object (objects of a document are not freed one by
    // one, so a new entry is another object).
    IObject* filters[3][2] = {};
    ISmartPtr<IFontFile> program;
    ISmartPtr<IRefObject> attachment;
    size_t programBytes = 0;
    size_t attachmentBytes = 0;
  };
  using Entries = std::list<Entry>;

  static bool SameKey(const Key& a, const Key& b);
  static uint64_t HashOf(const Key& key);
  // Whether the streams of `entry` still hold what it was read from.
  static bool StillCurrent(const Entry& entry);
  Entries::iterator FindKey(const Key& key);
  Entries::iterator FindProgram(IFontFile* program);
  void Drop(Entries::iterator entry);
  // Drops least recently used entries past the cap (never `keep`).
  void Evict(Entries::iterator keep);

  std::mutex m_lock;
  // Most recently used first, found by key and by program.
  Entries m_entries;
  std::unordered_multimap<uint64_t, Entries::iterator> m_byKey;
  std::unordered_map<IFontFile*, Entries::iterator> m_byProgram;
  size_t m_bytes = 0;
  size_t m_maxBytes = kDefaultMaxBytes;
  Statistics m_statistics;
};

}  // namespace PDF
}  // namespace TQ
