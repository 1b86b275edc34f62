/*
 * Applies one named operation to a span of a document's pages and saves the result. The arguments
 * are checked and the operation is built before the document is opened, so wrong usage is answered
 * without it. One operation object serves the whole span in ascending page order and may carry
 * state from page to page; Finish follows the last page and comes before the save. Engine errors
 * on a page are caught in the loop, while those from opening, Finish or saving pass to the caller.
 */
#include "samples/rewrite_command.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/processors/shared_objects.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/arguments.h"
#include "samples/rewrite_op.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {
namespace {

constexpr int kUsageError = 2;
constexpr int kEngineError = 1;

struct RewriteOpEntry {
  std::string_view name;
  MakeRewriteOp make;
};

// One line per operation.
const RewriteOpEntry kRewriteOps[] = {
    {"redact", &MakeRedactOp},
    {"flatten", &MakeFlattenOp},
    {"remove", &MakeRemoveOp},
    {"ocr", &MakeOcrOp},
    {"autotext", &MakeAutoTextOp},
    {"replace-text", &MakeReplaceTextOp},
    {"outline", &MakeOutlineOp},
};

}  // namespace

int RunRewrite(int argc, char** argv) {
  if (argc < 5) return kUsageError;
  const char* input = argv[2];
  const char* output = argv[3];
  const std::string_view opName = argv[4];
  // UINT32_MAX stands for the last page until the page count is known.
  uint32_t first = 1, last = UINT32_MAX;
  std::vector<std::string> options;
  for (int i = 5; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
      if (!ParsePageSpan(argv[++i], first, last)) return kUsageError;
    } else {
      // Options are not judged here: the operation's factory gets them in order and returns null
      // for one it does not know.
      options.emplace_back(argv[i]);
    }
  }
  MakeRewriteOp make = nullptr;
  for (const RewriteOpEntry& entry : kRewriteOps) {
    if (entry.name == opName) make = entry.make;
  }
  if (!make) return kUsageError;
  std::unique_ptr<IRewriteOp> op = make(options);
  if (!op) return kUsageError;

  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(input);
  const auto& dictionaries = doc->GetDom().GetDocProps()->GetPageTree()->GetPageDictionaries();
  const uint32_t count = static_cast<uint32_t>(dictionaries.size());
  if (last == UINT32_MAX) last = count;
  // In a file of 5 pages, 4-9 is refused and the message names page 9. With no pages at all, last
  // becomes 0 and page 1 is the one reported.
  if (first > count || last > count) {
    std::fprintf(stderr, "orvane: the file has no page %u (it has %u)\n", first > count ? first : last,
                 count);
    return kEngineError;
  }
  // Unused resources are pruned only from a dictionary the page alone names.
  const PDF::Content::CResourceOwners owners(dictionaries);
  // A page that fails is reported and keeps its content; the others are still rewritten.
  bool failed = false;
  for (uint32_t number = first; number <= last; ++number) {
    bool changed = false;
    try {
      ISmartPtr<PDF::CPage> page = PDF::CPage::GetOrCreatePage(dictionaries[number - 1]);
      PageToRewrite target;
      target.doc = doc.Get();
      target.page = dictionaries[number - 1];
      target.number = number;
      target.content = static_cast<PDF::Content::CContentStream*>(page->GetContentStream());
      target.resources = page->GetResources(false, false);
      target.sharedResources = !owners.OwnsAlone(target.page);
      changed = op->RewritePage(target);
      if (changed) target.content->SetModified();
      // Writes a changed content back and lets the parsed content go.
      page->Compact(1);
    } catch (const IException& e) {
      // Flushed first so that the JSON lines of earlier pages come before this message when both
      // streams share a terminal.
      std::fflush(stdout);
      std::fprintf(stderr, "orvane: page %u: %s\n", number, EngineErrorText(e.GetCode()));
      failed = true;
    }
    std::printf("{\"page\": %u, \"changed\": %s}\n", number, changed ? "true" : "false");
  }
  std::fflush(stdout);
  // Reached even when pages failed: the document is still saved with the pages that worked, and
  // only the exit status tells of the failure.
  op->Finish();
  const WString path = PDF::Utf8ToWide(AString(output));
  doc->SaveFile(path.c_str());
  return failed ? kEngineError : 0;
}

}  // namespace Sample
}  // namespace TQ
