/*
 * Edits the pages of one document, or gathers pages of several into a new one, and saves the
 * result under another name. Both commands read all their arguments before they open a file, so
 * wrong usage costs no work. Page numbers count from 1 on the command line and from 0 in the
 * engine, and the conversion happens at each engine call. Saving is the last step, so a page
 * number out of range ends the run with status 1 and no output.
 */
#include "samples/combine_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/pdf/document/combine/combiner.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/arguments.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;
// Every annotation kind; links and widgets are then chosen by the combine flags.
constexpr uint32_t kAllAnnotations = 0x1FFFFFFF;

std::u16string Utf16(const char* text) {
  const WString wide = PDF::Utf8ToWide(AString(text));
  return std::u16string(wide.begin(), wide.end());
}

// `a` and `b` are page numbers as typed, counting from 1. An insertion uses `a` as its place and
// `source` as its file, which points into argv; fields a kind does not use are 0 or null.
struct Edit {
  char kind;  // 'd' delete, 'm' move, 'i' insert
  uint32_t a;
  uint32_t b;
  const char* source;
};

int Fail(const char* message) {
  std::fprintf(stderr, "orvane: %s\n", message);
  return 1;
}

}  // namespace

int RunPages(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  std::vector<Edit> edits;
  const char* output = nullptr;
  for (int i = 3; i < argc; ++i) {
    std::optional<uint32_t> a, b;
    // The number is parsed inside the condition, so an option with a missing or malformed number
    // fails every branch and ends as wrong usage.
    if (std::strcmp(argv[i], "--delete") == 0 && i + 1 < argc && (a = ParseNumber(argv[i + 1]))) {
      edits.push_back({'d', *a, 0, nullptr});
      i += 1;
    } else if (std::strcmp(argv[i], "--move") == 0 && i + 2 < argc && (a = ParseNumber(argv[i + 1])) &&
               (b = ParseNumber(argv[i + 2]))) {
      edits.push_back({'m', *a, *b, nullptr});
      i += 2;
    } else if (std::strcmp(argv[i], "--insert-from") == 0 && i + 2 < argc && (a = ParseNumber(argv[i + 2]))) {
      edits.push_back({'i', *a, 0, argv[i + 1]});
      i += 2;
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !output) {
      output = argv[++i];
    } else {
      return kUsageError;
    }
  }
  if (!output) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CPages* pages = doc->GetDom().GetDocProps()->GetPageTree();
  // Keeps each source document open until the function returns, which is after SaveFile.
  std::vector<ISmartPtr<PDF::CDoc>> sources;
  for (const Edit& edit : edits) {
    // Counted anew for each edit, because the numbers refer to the document as the earlier edits
    // left it: after "--delete 2" on three pages, "--delete 3" is out of range.
    const uint32_t count = pages->GetCount();
    if (edit.kind == 'd') {
      if (edit.a == 0 || edit.a > count) return Fail("page number out of range");
      pages->DeletePage(edit.a - 1);
    } else if (edit.kind == 'm') {
      // Page A goes before the page now numbered B (count + 1: to the end).
      if (edit.a == 0 || edit.a > count || edit.b == 0 || edit.b > count + 1)
        return Fail("page number out of range");
      pages->MovePage(edit.a - 1, edit.b - 1);
    } else {
      // Every page of SRC, inserted before page N (count + 1: appended).
      if (edit.a == 0 || edit.a > count + 1) return Fail("page number out of range");
      sources.push_back(OpenProtectedFile(edit.source));
      PDF::CPages* from = sources.back()->GetDom().GetDocProps()->GetPageTree();
      // Adding `p` to the place keeps the source order: two pages inserted before page 3 land at
      // indexes 2 and 3.
      for (uint32_t p = 0; p < from->GetCount(); ++p)
        pages->InsertPageCopy(from->GetPage(p).Get(), edit.a - 1 + p);
    }
  }
  doc->SaveFile(Utf16(output).c_str());
  return 0;
}

int RunCombine(int argc, char** argv) {
  if (argc < 4) return kUsageError;
  const char* output = argv[2];
  struct Input {
    const char* path;
    uint32_t first = 0;
    uint32_t last = 0;
    bool ranged = false;
  };
  std::vector<Input> inputs;
  std::vector<std::string> ranges;
  uint32_t flags = 0x3F;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
      ranges.emplace_back(argv[++i]);
    } else if (std::strcmp(argv[i], "--flags") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(argv[++i], &end, 0);
      // Refuses an empty text, trailing characters and values beyond 32 bits. Base 0 above lets
      // the number be written in hexadecimal too.
      if (!*argv[i] || *end || value > UINT32_MAX) return kUsageError;
      flags = static_cast<uint32_t>(value);
    } else if (argv[i][0] == '-') {
      return kUsageError;
    } else {
      inputs.push_back({argv[i]});
    }
  }
  if (inputs.empty()) return kUsageError;
  // Matched only after all arguments are read, so "--pages" may stand before its file. The path
  // must be spelled the same; a file listed twice gets the range both times, and a later range
  // replaces an earlier one.
  for (const std::string& range : ranges) {
    std::string path;
    uint32_t first = 0, last = 0;
    if (!ParseFilePages(range, path, first, last)) return kUsageError;
    bool found = false;
    for (Input& input : inputs) {
      if (path == input.path) {
        input.first = first;
        input.last = last;
        input.ranged = found = true;
      }
    }
    if (!found) return kUsageError;
  }

  ISmartPtr<PDF::CDoc> target = PDF::CDoc::CreateNew();
  for (const Input& input : inputs) {
    ISmartPtr<PDF::CDoc> source = OpenProtectedFile(input.path);
    const uint32_t count = source->GetDom().GetDocProps()->GetPageTree()->GetCount();
    // The number of pages gathered so far is the index where those of this file begin.
    const uint32_t at = target->GetDom().GetDocProps()->GetPageTree()->GetCount();
    target->BeginCombine(source.Get(), flags);
    if (input.ranged) {
      if (input.last > count) return Fail("page number out of range");
      // With four pages already there, the range 2-3 copies source indexes 1 and 2 to target
      // indexes 4 and 5.
      for (uint32_t p = input.first; p <= input.last; ++p)
        target->CombinePage(p - 1, at + (p - input.first), kAllAnnotations);
    } else if (count != 0) {
      target->CombineAllPages(at, kAllAnnotations, nullptr);
    }
    target->EndCombine();
  }
  target->SaveFile(Utf16(output).c_str());
  return 0;
}

}  // namespace Sample
}  // namespace TQ
