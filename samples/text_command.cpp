/*
 * Writes the text of a range of pages to stdout, either plain or as JSON with a quadrilateral for
 * each character. RunText reads the options, opens the document, settles the range against the
 * page count and then handles the pages one by one. An engine error inside a page is reported on
 * stderr and the loop goes on, while an error from opening the document passes to the caller.
 */
#include "samples/text_command.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "engine/content/text/text_region.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/text/utf8.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_text.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "samples/arguments.h"
#include "samples/render_command.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {
namespace {

constexpr int kUsageError = 2;
constexpr int kEngineError = 1;
// Line breaks, word spaces, regrouped lines, ligatures expanded.
constexpr uint32_t kDefaultFlags = 0x1003500;

std::string ToUtf8(const WString& text) { return Utf16ToUtf8(text); }

// Every unit that is not printable ASCII as \uXXXX, so that units and quads stay one to one.
std::string JsonText(const WString& text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Takes one to eight digits with or without 0x, so the value cannot overflow 32 bits: "0x1F" gives
// 1 * 16 + 15 = 31. A bare "0x" is refused, and a bad digit leaves `value` partly filled.
bool ParseHex(const char* text, uint32_t& value) {
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  if (!*text || std::strlen(text) > 8) return false;
  value = 0;
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    value = value * 16 + digit;
  }
  return true;
}

void WriteOut(const std::string& text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
    ThrowEngineError(ErrorSystem);
}

// Gives eight numbers per character, x and y of the four corners, in the order of the region's
// characters. The page matrix is fetched once and applied to each quad.
std::string QuadsJson(PDF::IPageEx& page, ::TQ::Content::CTextRegion& region) {
  tq_matrix display;
  page.GetPageMatrix(display, 0, 72, 1, 0, 0);
  std::string out = "[";
  char number[40];
  for (uint32_t k = 0; k < region.GetLength(); ++k) {
    tq_quad quad;
    region.GetCharQuad(k, quad);
    display.TransformQuad(quad);
    out += k ? ", [" : "[";
    for (int c = 0; c < 4; ++c) {
      std::snprintf(number, sizeof number, "%s%.3f, %.3f", c ? ", " : "", quad.p[c].x, quad.p[c].y);
      out += number;
    }
    out += "]";
  }
  return out + "]";
}

}  // namespace

int RunText(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  const char* path = argv[2];
  uint32_t flags = kDefaultFlags;
  // UINT32_MAX stands for the last page until the page count is known.
  uint32_t first = 1, last = UINT32_MAX;
  bool quads = false;
  // Annotation kinds whose appearances are read after the content (none without --annots).
  std::optional<uint32_t> annots;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quads") == 0) {
      quads = true;
    } else if (std::strcmp(argv[i], "--annots") == 0 && !annots) {
      annots = 0xFFFFFFFFu;
      // The list of kinds is optional: the next argument is taken as one unless it starts with a
      // dash. A second --annots falls through to the usage error.
      if (i + 1 < argc && argv[i + 1][0] != '-') {
        annots = ParseAnnotKinds(argv[++i]);
        if (!annots) return kUsageError;
      }
    } else if (std::strcmp(argv[i], "--flags") == 0 && i + 1 < argc) {
      if (!ParseHex(argv[++i], flags)) return kUsageError;
    } else if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
      if (!ParsePageSpan(argv[++i], first, last)) return kUsageError;
    } else {
      return kUsageError;
    }
  }
  // The quadrilaterals are those of the content alone.
  if (quads && annots) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(path);
  PDF::IPagesEx* pages = doc->GetPages();
  const uint32_t count = pages->GetCount();
  if (last == UINT32_MAX) last = count;
  // An empty document ends here too, because page 1 is already beyond a count of 0.
  if (first > count || last > count) {
    std::fprintf(stderr, "orvane: the file has no page %u (it has %u)\n", first > count ? first : last,
                 count);
    return kEngineError;
  }
  // A page that fails is reported and skipped; the others are still written.
  bool failed = false;
  for (uint32_t number = first; number <= last; ++number) {
    // The form feed is written before the page is tried, so a failing page still keeps its place:
    // with pages 1 to 3 and 2 failing, two form feeds separate the texts of 1 and 3.
    if (!quads && number != first) WriteOut("\f");
    try {
      // Page numbers count from 1 on the command line, GetPage from 0.
      ISmartPtr<PDF::IPageEx> page = pages->GetPage(number - 1);
      if (quads) {
        auto region = ISmartPtr<::TQ::Content::CTextRegion>::Adopt(
            static_cast<::TQ::Content::CTextRegion*>(page->GetTextRegions(PDF::TextOptions{flags})));
        WriteOut("{\"page\": " + std::to_string(number) + ", \"text\": " + JsonText(region->GetTextValue()) +
                 ", \"quads\": " + QuadsJson(*page, *region) + "}\n");
      } else {
        ISmartPtr<IStr> text = page->ExtractText(PDF::TextOptions{flags, annots.value_or(0)});
        WriteOut(ToUtf8(GetRefStringText(text.Get())));
      }
      // The parsed content of a page is not needed once its text is out.
      page->Compact(1);
    } catch (const IException& e) {
      // Pushes out the text of earlier pages first, so the message follows it when both streams
      // share a terminal.
      std::fflush(stdout);
      std::fprintf(stderr, "orvane: page %u: %s\n", number, EngineErrorText(e.GetCode()));
      failed = true;
    }
  }
  std::fflush(stdout);
  // One failed page is enough for status 1, even though the others were written.
  return failed ? kEngineError : 0;
}

}  // namespace Sample
}  // namespace TQ
