/*
 * Maps a filter name to a kind and the kind to a new filter object. SelectFilter holds the whole
 * naming rule, and both CreateFilter and IsImageFilter go through it, so they agree on what a name
 * means. They differ on names that select nothing: CreateFilter logs and throws, while
 * IsImageFilter answers false.
 */
#include "engine/pdf/filters/filter_factory.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/pdf/filters/crypt_filter.h"
#include "engine/pdf/filters/fax/ccitt_fax_filter.h"
#include "engine/pdf/filters/filter.h"
#include "engine/pdf/filters/flate/flate_filter.h"
#include "engine/pdf/filters/flate/lzw_filter.h"
#include "engine/pdf/filters/jbig2/jbig2_filter.h"
#include "engine/pdf/filters/jpeg/dct_filter.h"
#include "engine/pdf/filters/jpx/jpx_filter.h"
#include "engine/pdf/filters/simple/ascii85_filter.h"
#include "engine/pdf/filters/simple/ascii_hex_filter.h"
#include "engine/pdf/filters/simple/run_length_filter.h"

namespace TQ {
namespace Filters {

namespace {

enum class FilterKind {
  None,
  ASCII85,
  ASCIIHex,
  CCITTFax,
  Crypt,
  DCT,
  Flate,
  JBIG2,
  JPX,
  LZW,
  RunLength,
};

// Looks at as few characters as tell the kinds apart and does not check the rest, so any name
// starting with 'F' selects Flate. Lengths are tested before a character is indexed.
FilterKind SelectFilter(const AString& name) {
  if (name.empty()) return FilterKind::None;
  switch (name[0]) {
    case 'A': {
      if (name.size() < 2) return FilterKind::None;
      // The telling character follows "ASCII" in the long names and 'A' in the short ones:
      // "ASCII85Decode" has '8' at index 5, "A85" has it at index 1.
      const char c = name.size() < 7 ? name[1] : name[5];
      if (c == '8') return FilterKind::ASCII85;
      if (c == 'H') return FilterKind::ASCIIHex;
      return FilterKind::None;
    }
    case 'C':
      // "Crypt" shares only its first letter with the fax filter's names.
      return name == "Crypt" ? FilterKind::Crypt : FilterKind::CCITTFax;
    case 'D':
      return FilterKind::DCT;
    case 'F':
      return FilterKind::Flate;
    case 'J':
      if (name.size() < 2) return FilterKind::None;
      if (name[1] == 'B') return FilterKind::JBIG2;
      if (name[1] == 'P') return FilterKind::JPX;
      return FilterKind::None;
    case 'L':
      return FilterKind::LZW;
    case 'R':
      return FilterKind::RunLength;
    default:
      return FilterKind::None;
  }
}

// Does not return, which lets the default case in CreateFilter end without a value. The log is
// optional; the error is raised with or without it.
[[noreturn]] void RefuseFilter(const AString& name) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(1)) {
    LogLine(log) << u"TQ: " << u"Filter " << name << u" non implemented." << u"\n";
  }
  ThrowEngineError(ErrorNotImplemented);
}

}  // namespace

IFilter* CreateFilter(const AString& name) {
  switch (SelectFilter(name)) {
    case FilterKind::Flate:
      return new CFlateFilter();
    case FilterKind::Crypt:
      return new CCryptFilter();
    case FilterKind::ASCII85:
      return new CASCII85Filter();
    case FilterKind::ASCIIHex:
      return new CASCIIHexFilter();
    case FilterKind::CCITTFax:
      return new CCCITTFaxFilter();
    case FilterKind::LZW:
      return new CLZWFilter();
    case FilterKind::RunLength:
      return new CRunLengthFilter();
    case FilterKind::DCT:
      return new CDCTFilter();
    case FilterKind::JBIG2:
      return new CJbig2Filter();
    case FilterKind::JPX:
      return new CJPXFilter();
    // FilterKind::None ends here, and so would a kind added to the enum without a case of its own.
    default:
      // The other kinds are selected already; their filters are not part of this engine yet.
      RefuseFilter(name);
  }
}

bool IsImageFilter(const AString& name) {
  switch (SelectFilter(name)) {
    case FilterKind::CCITTFax:
    case FilterKind::DCT:
    case FilterKind::JBIG2:
    case FilterKind::JPX:
      return true;
    default:
      return false;
  }
}

}  // namespace Filters
}  // namespace TQ
