#pragma once
// The standard font programs of one document (CStandardFontCache): read from the resource
// package once and shared by every font dictionary of the document that names them.

#include <cstddef>
#include <mutex>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {

class CResourceData;
class IFontFile;

namespace PDF {

// Keeps, for the fonts of one document, the package's programs of the standard names (the
// fourteen standard fonts and the "Serif" and "Sans" stand-ins), each read once: the program
// once a font asks for it, or the package bytes while only a stand-in's stream was asked for.
// Fonts hold counted references to what they are given, so a font that gives its program up
// (compaction) takes nothing from the others, and asking again hands out the same program. There are at most as many entries
// as names, and they go with the document. Lookups run under the cache's lock, and the programs
// count their references atomically: fonts drawn on several threads may share them.
class CStandardFontCache {
 public:
  CStandardFontCache();
  ~CStandardFontCache();
  CStandardFontCache(const CStandardFontCache&) = delete;
  CStandardFontCache& operator=(const CStandardFontCache&) = delete;

  // The package's program of `name`. False when `name` is none of the standard names (the
  // caller reads the program itself); true with no program when the package has no such entry.
  bool GetProgram(const WString& name, ISmartPtr<IFontFile>& program);
  // A stream of the caller's own over the package bytes of `name`; false and true as for
  // GetProgram.
  bool GetStream(const WString& name, ISmartPtr<IStream>& stream);

  // The package's entry of font `name`, or null when the package or the entry is missing.
  static ISmartPtr<IStream> OpenPackageFont(const WString& name);

 private:
  static constexpr size_t kNameCount = 16;
  struct Entry {
    ISmartPtr<CResourceData> bytes;
    ISmartPtr<IFontFile> program;
  };

  // The slot of a standard name; kNameCount for any other name.
  static size_t SlotOf(const WString& name);
  // The entry of `slot` with its bytes, read from the package when it holds none;
  // null when the package has no entry (asked again next time). Runs under m_lock.
  Entry* Fill(size_t slot, const WString& name);

  std::mutex m_lock;
  Entry m_entries[kNameCount];
};

}  // namespace PDF
}  // namespace TQ
