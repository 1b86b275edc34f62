/*
 * Appends the pages of several XPS packages to one document of a new package and reports where
 * each page went. The arguments are checked in full before any file is opened. Each input is then
 * opened, wrapped as a viewable document and copied by a combiner that writes into the shared
 * target document. Saving comes after the last input and the report after saving, so an early
 * return leaves neither an output file nor any lines.
 */
#include "samples/xps_combine_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "samples/arguments.h"
#include "samples/json_text.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

}  // namespace

int RunXpsCombine(int argc, char** argv) {
  // The page numbers count from 1 and mean something only when ranged is set.
  struct Input {
    std::string path;
    uint32_t first = 0, last = 0;
    bool ranged = false;
  };
  if (argc < 5) return kUsageError;
  const char* output = argv[3];
  std::vector<Input> inputs;
  // Ranges wait here until every input is known, so "--pages" may stand before the file it names.
  std::vector<std::string> ranges;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
      ranges.emplace_back(argv[++i]);
    } else if (argv[i][0] == '-') {
      return kUsageError;
    } else {
      inputs.push_back({argv[i]});
    }
  }
  if (inputs.empty()) return kUsageError;
  for (const std::string& range : ranges) {
    std::string path;
    uint32_t first = 0, last = 0;
    if (!ParseFilePages(range, path, first, last)) return kUsageError;
    bool found = false;
    for (Input& input : inputs) {
      // The path must match as text. A file given twice gets the range both times, and a later
      // range for the same file replaces an earlier one.
      if (input.path == path) {
        input.first = first, input.last = last, input.ranged = found = true;
      }
    }
    if (!found) return kUsageError;
  }
  auto package = MakeRef<XPS::CPackage>();
  XPS::CDocuments* documents = package->OpenDocumentSequence();
  // Takes the first document of the new sequence, or adds one when it has none.
  ISmartPtr<XPS::CDocument> document(documents->GetCount() ? documents->GetAt(0).Get()
                                                           : documents->AddDocument());
  std::string lines;
  for (const Input& input : inputs) {
    auto source = MakeRef<XPS::CPackage>();
    source->OpenFile(OPC::OpcWide(input.path.c_str()).c_str());
    const uint32_t count = source->GetPageCount();
    auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(source->CreateViewable());
    ISmartPtr<IRefObject> made =
        ISmartPtr<IRefObject>::Adopt(viewable ? viewable->CreateXpsConverter(document.Get(), 0x12) : nullptr);
    auto* combiner = dynamic_cast<PDF::ICombiner*>(made.Get());
    // The cast of a null pointer is null too, so this one test covers both a missing converter and
    // one that cannot combine.
    if (!combiner) return 1;
    // The number of pages so far is also the zero-based place where this input's first page goes.
    const uint32_t at = document->GetPageCount();
    uint32_t first = 1, last = count;
    if (input.ranged) {
      // The range can be checked only now, as the page count is not known before the file is open.
      if (input.last > count) {
        std::fprintf(stderr, "orvane: page number out of range\n");
        return 1;
      }
      first = input.first, last = input.last;
      // The combiner counts from 0. With pages 3 to 5 and 10 pages already there, source indexes
      // 2, 3 and 4 go to 10, 11 and 12, which the report shows as targets 11, 12 and 13.
      for (uint32_t p = first; p <= last; ++p) combiner->CombinePage(p - 1, at + (p - first), 0);
    } else if (count != 0) {
      combiner->CombineAllPages(at, 0, nullptr);
    }
    combiner->Finish();
    for (uint32_t p = first; count != 0 && p <= last; ++p)
      lines += "{\"source\": " + JsonString(input.path) + ", \"page\": " + std::to_string(p) +
               ", \"target\": " + std::to_string(at + (p - first) + 1) + "}\n";
  }
  package->SaveFile(OPC::OpcWide(output).c_str());
  std::fputs(lines.c_str(), stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
