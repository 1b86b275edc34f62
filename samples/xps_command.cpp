/*
 * Runs the "xps" commands: RunXps passes most words on to functions of their own and handles
 * "text", "links" and "info" with the code here. These three open the package, walk the documents
 * of its sequence and print JSON lines page by page. "text" and "links" number pages from 1 across
 * the whole sequence, whereas "info" gives the document and the index within it, both from 0. An
 * engine error while a page's content is read is caught per page, so the pages after it are still
 * printed.
 */
#include "samples/xps_command.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/records/w3cdtf.h"
#include "engine/xps/core_props.h"
#include "engine/xps/doc_structure.h"
#include "engine/xps/documents.h"
#include "engine/xps/link.h"
#include "engine/xps/links.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "engine/xps/text_extractor.h"
#include "samples/json_text.h"
#include "samples/xps_annots_command.h"
#include "samples/xps_combine_command.h"
#include "samples/xps_frompdf_command.h"
#include "samples/xps_images_command.h"
#include "samples/xps_public_command.h"
#include "samples/xps_sign_command.h"
#include "samples/xps_topdf_command.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

// Package text is UTF-16 and is narrowed before it is quoted; a null pointer becomes the JSON word
// null.
std::string Json(const char16_t* text) {
  if (!text) return "null";
  const AString narrow = OPC::OpcNarrow(text);
  return JsonString(std::string_view(narrow.data(), narrow.size()));
}

// Appends to the caller's buffer. 816 takes the integer path, while 793.7 and 1e10 go through
// snprintf. Negative zero goes there too, because the integer conversion would lose its sign. The
// size test comes before the cast, so the value fits into 64 bits.
void AppendNumber(std::string& out, double value) {
  char text[32];
  // Whole numbers below ten digits print as "%.10g" prints them, without its cost on every page.
  if (std::fabs(value) < 1e10 && value == std::trunc(value) && !(value == 0 && std::signbit(value))) {
    // to_chars writes no closing zero, so the end comes from the pointer it returns.
    const auto done = std::to_chars(text, text + sizeof text, static_cast<int64_t>(value));
    out.append(text, done.ptr);
    return;
  }
  std::snprintf(text, sizeof text, "%.10g", value);
  out += text;
}

std::string Number(double value) {
  std::string text;
  AppendNumber(text, value);
  return text;
}

void AppendIndex(std::string& out, uint32_t value) {
  // Large enough for the ten digits of 4294967295.
  char text[16];
  const auto done = std::to_chars(text, text + sizeof text, value);
  out.append(text, done.ptr);
}

// The getter comes in as a member pointer, so one function serves all three dates; a date that is
// not set prints as null.
std::string Date(XPS::ICoreProperties* props, bool (XPS::ICoreProperties::*get)(DateRecord&)) {
  DateRecord date{};
  if (!(props->*get)(date)) return "null";
  const AString text = XPS::FormatW3CDTF(date, nullptr);
  return JsonString(std::string_view(text.data(), text.size()));
}

std::string CoreProperties(XPS::CPackage* package) {
  XPS::ICoreProperties* props = package->GetCoreProps();
  if (!props) return "null";
  using P = XPS::ICoreProperties;
  // Pairs each JSON key with its getter and fixes the order of output. A further text property
  // needs only a row here.
  const struct {
    const char* key;
    const char16_t* (P::*get)();
  } texts[] = {
      {"title", &P::GetTitle},
      {"subject", &P::GetSubject},
      {"creator", &P::GetCreator},
      {"keywords", &P::GetKeywords},
      {"description", &P::GetDescription},
      {"category", &P::GetCategory},
      {"language", &P::GetLanguage},
      {"identifier", &P::GetIdentifier},
      {"lastModifiedBy", &P::GetLastModifiedBy},
      {"revision", &P::GetRevision},
      {"version", &P::GetVersion},
      {"contentStatus", &P::GetContentStatus},
      {"contentType", &P::GetContentType},
  };
  std::string out = "{";
  for (const auto& text : texts) {
    // Past the first row the string is longer than the opening brace, so the first key alone gets
    // no comma.
    if (out.size() > 1) out += ", ";
    out += std::string("\"") + text.key + "\": " + Json((props->*text.get)());
  }
  // The dates begin with a comma, which relies on the table above having put out at least one
  // member.
  out += ", \"created\": " + Date(props, &P::GetCreated);
  out += ", \"modified\": " + Date(props, &P::GetModified);
  out += ", \"lastPrinted\": " + Date(props, &P::GetLastPrinted);
  return out + "}";
}

// Reads "A" or "A-B": "5" gives 5 to 5 and "3-7" gives 3 to 7. Refused are "0", "7-3", "4x" and
// "3-", where the missing end reads as 0 and so falls below the start. On false, first and last
// keep their old values.
bool ParseSpan(const char* text, uint32_t& first, uint32_t& last) {
  char* end = nullptr;
  const unsigned long a = std::strtoul(text, &end, 10);
  unsigned long b = a;
  if (*end == '-') b = std::strtoul(end + 1, &end, 10);
  if (*end || a == 0 || b < a || b > UINT32_MAX) return false;
  first = static_cast<uint32_t>(a);
  last = static_cast<uint32_t>(b);
  return true;
}

// xps text FILE [--pages A-B] [--quads]: one JSON line per page of the sequence, pages counted
// from 1 across its documents.
int RunText(int argc, char** argv) {
  // UINT32_MAX stands for "up to the last page" until the page count is known.
  uint32_t first = 1, last = UINT32_MAX;
  bool quads = false;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quads") == 0) {
      quads = true;
    } else if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
      if (!ParseSpan(argv[++i], first, last)) return kUsageError;
    } else {
      return kUsageError;
    }
  }
  auto package = MakeRef<XPS::CPackage>();
  package->OpenFile(OPC::OpcWide(argv[3]).c_str());
  XPS::CDocuments* documents = package->OpenDocumentSequence();
  const uint32_t count = documents->GetPageCount();
  if (last == UINT32_MAX) last = count;
  // Reports the first bound that is out of range: with 4 pages, "3-9" names page 9. A file without
  // pages fails here even with no range given, since the default first page 1 is more than 0.
  if (first > count || last > count) {
    std::fprintf(stderr, "orvane: the file has no page %u (it has %u)\n", first > count ? first : last,
                 count);
    return 1;
  }
  constexpr uint32_t flags = XPS::TextSpaces | XPS::TextTabs | XPS::TextLineBreaks;
  bool failed = false;
  uint32_t number = 0;
  for (uint32_t d = 0; d < documents->GetCount(); ++d) {
    ISmartPtr<XPS::CDocument> document = documents->GetAt(d);
    for (uint32_t i = 0; i < document->GetPageCount(); ++i) {
      // The count goes up in the first operand, which runs for every page. Pages outside the range
      // are skipped but still numbered, also across documents.
      if (++number < first || number > last) continue;
      try {
        ISmartPtr<XPS::CPage> page = document->GetPage(i);
        // The line is built in full before it is printed, so a page that throws leaves no half
        // line on stdout.
        std::string line = "{\"page\": " + std::to_string(number) + ", \"document\": " + std::to_string(d) +
                           ", \"index\": " + std::to_string(i);
        if (quads) {
          tq_vector<tq_quad> found;
          // One call gives both the text and its quads, so the two belong to the same extraction.
          const WString text = page->GetTextRegion(flags, found);
          line += ", \"text\": " + JsonText(std::u16string_view(text.data(), text.size()), true) +
                  ", \"quads\": [";
          for (size_t q = 0; q < found.size(); ++q) {
            if (q) line += ", ";
            line += "[";
            // Each quad becomes a flat list of eight numbers, x and y of its four points in turn.
            for (int k = 0; k < 4; ++k)
              line += (k ? ", " : "") + Number(found[q].p[k].x) + ", " + Number(found[q].p[k].y);
            line += "]";
          }
          line += "]";
        } else {
          line += ", \"text\": " + JsonText(std::u16string_view(page->GetText(flags).c_str()), true);
        }
        std::printf("%s}\n", line.c_str());
        page->Unload();
      } catch (const IException& e) {
        // A page that fails is reported and skipped; the others are still written.
        std::fflush(stdout);
        std::fprintf(stderr, "orvane: page %u: %s\n", number, EngineErrorText(e.GetCode()));
        failed = true;
      }
    }
  }
  std::fflush(stdout);
  // One failed page is enough for status 1, even though the other pages were printed.
  return failed ? 1 : 0;
}

std::string Json(IStr* text) { return text ? Json(text->GetText()) : "null"; }

// A page of the target as numbered across the sequence from 1; null when it does not resolve.
std::string TargetPage(XPS::CPackage* package, XPS::CDocument* document, int32_t index) {
  // The index counts within its own document and is turned into a place in the whole sequence.
  // Adding 1 is done in 64 bits so that the largest 32-bit index cannot wrap to 0.
  if (!document || index < 0) return "null";
  return std::to_string(uint64_t{package->GetGlobalPageIndex(document, static_cast<uint32_t>(index))} + 1);
}

// The outline of one document, depth first; levels count from 1 at the top.
void PrintOutline(XPS::CPackage* package, uint32_t d, XPS::CDocument* document) {
  // A document without a structure, or whose structure has no outline, prints nothing.
  XPS::CDocStructure* structure = document->WriteDocStructure(false);
  XPS::COutlineItem* root = structure ? structure->GetOutline(nullptr) : nullptr;
  if (!root) return;
  int32_t level = 1;
  // The root is only a holder and is not printed; its children are level 1.
  for (XPS::COutlineItem* item = root->GetFirstChild(); item;) {
    // Stays at -1 when the item has no target page, which TargetPage prints as null.
    int32_t index = -1;
    ISmartPtr<XPS::CPage> target = item->GetTargetPage();
    if (target) index = target->GetDocument()->IndexOfPage(target.Get());
    const ISmartPtr<IStr> title = item->GetDescription();
    const ISmartPtr<IStr> name = item->GetTargetName();
    const ISmartPtr<IStr> uri = item->GetTargetUri();
    std::printf("{\"outline\": %u, \"level\": %d, \"title\": %s, \"targetPage\": %s, \"name\": %s, "
                "\"uri\": %s}\n",
                d, level, Json(title.Get()).c_str(),
                TargetPage(package, target ? target->GetDocument() : nullptr, index).c_str(), Json(name.Get()).c_str(),
                Json(uri.Get()).c_str());
    // The step reports how far it moved in depth. From level 1 into a child the change is 1 and
    // the level becomes 2; from level 3 back to the top it is -2 and the level is 1 again.
    int32_t change = 0;
    item = item->GetNextInOrder(&change);
    level += change;
  }
}

// xps links FILE: one JSON line per link of every page (pages from 1 across the sequence), then
// one per outline item of every document.
int RunLinks(const char* file) {
  auto package = MakeRef<XPS::CPackage>();
  package->OpenFile(OPC::OpcWide(file).c_str());
  XPS::CDocuments* documents = package->OpenDocumentSequence();
  bool failed = false;
  uint32_t number = 0;
  for (uint32_t d = 0; d < documents->GetCount(); ++d) {
    ISmartPtr<XPS::CDocument> document = documents->GetAt(d);
    for (uint32_t i = 0; i < document->GetPageCount(); ++i) {
      // Counted ahead of the try block, so a page that fails still uses up its number and the
      // message names the right page.
      ++number;
      try {
        ISmartPtr<XPS::CPage> page = document->GetPage(i);
        XPS::CLinks* links = page->GetLinks();
        // Links are printed one at a time, unlike the text of a page, so a page that fails part
        // way keeps the lines of its earlier links.
        for (uint32_t k = 0; k < links->GetCount(); ++k) {
          ISmartPtr<XPS::CLink> link = links->GetAt(k);
          const tq_rect& r = link->GetRect();
          const ISmartPtr<XPS::CDocument> target = link->GetTargetDocument();
          const ISmartPtr<IStr> name = link->GetTargetName();
          const ISmartPtr<IStr> uri = link->GetURI();
          // The many c_str() pointers belong to temporaries, which live until this whole call is
          // done. "offered" is true for a link within the package as well as for an offered
          // address.
          std::printf(
              "{\"page\": %u, \"rect\": [%s, %s, %s, %s], \"target\": %s, \"targetPage\": %s, "
              "\"name\": %s, \"uri\": %s, \"offered\": %s}\n",
              number, Number(r.x).c_str(), Number(r.y).c_str(), Number(r.width).c_str(),
              Number(r.height).c_str(), Json(link->GetTarget().c_str()).c_str(),
              TargetPage(package.Get(), target.Get(), link->GetTargetPage()).c_str(),
              Json(name.Get()).c_str(), Json(uri.Get()).c_str(),
              link->IsInternal() || link->IsOfferedUri() ? "true" : "false");
        }
      } catch (const IException& e) {
        // Empties stdout before the message, so that on a shared terminal the error comes after
        // the lines printed ahead of it.
        std::fflush(stdout);
        std::fprintf(stderr, "orvane: page %u: %s\n", number, EngineErrorText(e.GetCode()));
        failed = true;
      }
    }
  }
  // A second pass puts all outlines after all links. Each document has its own try block, so one
  // broken outline does not keep the others from being printed.
  for (uint32_t d = 0; d < documents->GetCount(); ++d) {
    try {
      PrintOutline(package.Get(), d, documents->GetAt(d).Get());
    } catch (const IException& e) {
      std::fflush(stdout);
      std::fprintf(stderr, "orvane: outline of document %u: %s\n", d, EngineErrorText(e.GetCode()));
      failed = true;
    }
  }
  std::fflush(stdout);
  return failed ? 1 : 0;
}

}  // namespace

// The word in argv[2] picks the command. One that comes with too few arguments matches no row and
// falls through to the "info" test, which returns the usage error: "xps combine OUT" ends that
// way. Rows that accept three arguments leave further checks to the function they call, as
// RunXpsAnnots does with its own count.
int RunXps(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[2], "to-pdf") == 0) return RunXpsToPdf(argc, argv);
  if (argc >= 5 && std::strcmp(argv[2], "from-images") == 0) return RunXpsFromImages(argc, argv);
  if (argc >= 5 && std::strcmp(argv[2], "combine") == 0) return RunXpsCombine(argc, argv);
  if (argc >= 4 && std::strcmp(argv[2], "text") == 0) return RunText(argc, argv);
  if (argc >= 4 && std::strcmp(argv[2], "from-pdf") == 0) return RunXpsFromPdf(argc, argv);
  if (argc == 4 && std::strcmp(argv[2], "links") == 0) return RunLinks(argv[3]);
  if (argc >= 3 && std::strcmp(argv[2], "sign") == 0) return RunXpsSign(argc, argv);
  if (argc >= 3 && std::strcmp(argv[2], "sigs") == 0) return RunXpsSigs(argc, argv);
  if (argc >= 3 && std::strcmp(argv[2], "annots") == 0) return RunXpsAnnots(argc, argv);
  if (argc >= 3 && std::strcmp(argv[2], "public") == 0) return RunXpsPublic(argc, argv);
  if (argc >= 3 && std::strcmp(argv[2], "public-sign") == 0) return RunXpsPublicSign(argc, argv);
  // From here on the command is "info" with exactly one file.
  if (argc != 4 || std::strcmp(argv[2], "info") != 0) return kUsageError;
  auto package = MakeRef<XPS::CPackage>();
  package->OpenFile(OPC::OpcWide(argv[3]).c_str());
  XPS::CDocuments* documents = package->OpenDocumentSequence();
  std::printf("{\"format\": %d, \"documents\": %u, \"pages\": %u, \"core\": %s}\n", package->GetFormat(),
              documents->GetCount(), documents->GetPageCount(), CoreProperties(package.Get()).c_str());
  // One line a page, built in one buffer that every page reuses.
  std::string line;
  for (uint32_t d = 0; d < documents->GetCount(); ++d) {
    ISmartPtr<XPS::CDocument> document = documents->GetAt(d);
    for (uint32_t i = 0; i < document->GetPageCount(); ++i) {
      ISmartPtr<XPS::CPage> page = document->GetPage(i);
      const char* name = page->GetPartName();
      line.assign("{\"document\": ");
      AppendIndex(line, d);
      line += ", \"index\": ";
      AppendIndex(line, i);
      line += ", \"part\": ";
      line += JsonString(name);
      try {
        // All sizes are read before any of them is appended. If a read throws, the line still ends
        // after "part", and the "error" member can follow without broken JSON.
        const double width = page->GetWidth(), height = page->GetHeight();
        const XPS::PageBox box = page->GetContentBox();
        line += ", \"width\": ";
        AppendNumber(line, width);
        line += ", \"height\": ";
        AppendNumber(line, height);
        line += ", \"contentBox\": [";
        AppendNumber(line, box.x);
        line += ", ";
        AppendNumber(line, box.y);
        line += ", ";
        AppendNumber(line, box.width);
        line += ", ";
        AppendNumber(line, box.height);
        line += "]";
      } catch (const IException& e) {
        // One page that does not load costs that page only.
        line += ", \"error\": " + JsonString(EngineErrorText(e.GetCode()));
      }
      line += "}\n";
      std::fwrite(line.data(), 1, line.size(), stdout);
    }
  }
  // Pages with an "error" member do not change the status, unlike failed pages in "text" and
  // "links".
  return 0;
}

}  // namespace Sample
}  // namespace TQ
