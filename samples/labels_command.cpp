/*
 * Adds label ranges to a PDF when asked, then prints a JSON line with the label of each page and
 * optionally saves the changed document. The arguments are parsed in full before the document is
 * opened, so a usage error leaves nothing half done. The collected ranges are applied in
 * command-line order and the labels are read back afterwards, so the printed lines come from the
 * changed document. Saving comes last, after the output has been flushed.
 */
#include "samples/labels_command.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/navigation/page_labels.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/arguments.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

struct RangeToAdd {
  uint32_t index;
  int32_t style;
  WString prefix;
  int32_t start;
};

// The position in kNames is the style number: "none" gives 0, "D" 1 and "a" 5. Case matters, since
// "R" and "r" are different styles, and style stays untouched when nothing matches.
bool ParseStyle(const char* text, int32_t& style) {
  static const char* const kNames[] = {"none", "D", "R", "r", "A", "a"};
  for (int32_t i = 0; i < 6; ++i) {
    if (std::strcmp(text, kNames[i]) == 0) {
      style = i;
      return true;
    }
  }
  return false;
}

bool ParseInt(const char* text, int32_t& value) {
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  // Refuses empty text, trailing characters and numbers outside 32 bits; the explicit range check
  // matters where long is 64 bits wide and strtol accepts more.
  if (errno != 0 || !*text || *end || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  value = static_cast<int32_t>(parsed);
  return true;
}

std::u16string Utf16(const char* text) {
  const WString wide = PDF::Utf8ToWide(AString(text));
  return std::u16string(wide.begin(), wide.end());
}

}  // namespace

int RunLabels(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  std::vector<RangeToAdd> ranges;
  const char* output = nullptr;
  for (int i = 3; i < argc; ++i) {
    // Needs four more arguments; a shortened --add falls through to the usage error.
    if (std::strcmp(argv[i], "--add") == 0 && i + 4 < argc) {
      RangeToAdd range;
      const std::optional<uint32_t> index = ParseNumber(argv[i + 1]);
      if (!index || !ParseStyle(argv[i + 2], range.style) || !ParseInt(argv[i + 4], range.start))
        return kUsageError;
      range.index = *index;
      range.prefix = PDF::Utf8ToWide(AString(argv[i + 3]));
      ranges.push_back(range);
      i += 4;
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc && !output) {
      output = argv[++i];
    } else {
      return kUsageError;
    }
  }

  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDocProps* props = doc->GetDom().GetDocProps();
  PDF::CPages* pages = props->GetPageTree();
  for (const RangeToAdd& add : ranges) {
    // Indexes count from 0, so with 5 pages 4 is the last one accepted. A refusal here ends the
    // run before anything is printed to stdout or saved.
    if (add.index >= pages->GetCount()) {
      std::fprintf(stderr, "orvane: page index %u is past the last page\n", add.index);
      return 1;
    }
    ISmartPtr<PDF::IPageLabels> range = pages->AddLabelRange(pages->GetPage(add.index).Get());
    range->SetStyle(add.style);
    range->SetPrefix(add.prefix.c_str());
    range->SetStart(add.start);
  }
  PDF::CLabelsTree* labels = props->GetPageLabels();
  const uint32_t count = pages->GetCount();
  std::string line;
  for (uint32_t i = 0; i < count; ++i) {
    const WString label = labels->GetLabel(i);
    line =
        "{\"index\": " + std::to_string(i) + ", \"label\": " + JsonText(std::u16string_view(label)) + "}\n";
    std::fputs(line.c_str(), stdout);
  }
  std::fflush(stdout);
  if (output) doc->SaveFile(Utf16(output).c_str());
  return 0;
}

}  // namespace Sample
}  // namespace TQ
