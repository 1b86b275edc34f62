#include "samples/search_command.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/documents/composite_document.h"
#include "engine/documents/search/search_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/winrt/documents/base_document_impl.h"
#include "engine/winrt/search/search_provider_impl.h"
#include "samples/arguments.h"
#include "samples/compose_command.h"
#include "samples/json_text.h"

namespace TQ {
namespace Sample {
namespace {

constexpr int kUsageError = 2;
constexpr int kNoMatch = 1;
constexpr uint32_t kDefaultContext = 40;

}  // namespace

int RunSearch(int argc, char** argv) {
  if (argc < 4) return kUsageError;
  const char* path = argv[2];
  const WString pattern = PDF::Utf8ToWide(AString(argv[3]));
  uint32_t options = 0;
  bool back = false;
  bool viaPublic = false;
  uint32_t context = kDefaultContext;
  uint32_t first = 1, last = UINT32_MAX;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--regex") == 0) {
      options |= SearchRegex;
    } else if (std::strcmp(argv[i], "--case") == 0) {
      options |= SearchMatchCase;
    } else if (std::strcmp(argv[i], "--whole") == 0) {
      options |= SearchWholeWords;
    } else if (std::strcmp(argv[i], "--back") == 0) {
      back = true;
    } else if (std::strcmp(argv[i], "--public") == 0) {
      viaPublic = true;
    } else if (std::strcmp(argv[i], "--context") == 0 && i + 1 < argc) {
      const auto value = ParseNumber(argv[++i]);
      if (!value) return kUsageError;
      context = *value;
    } else if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
      if (!ParsePageSpan(argv[++i], first, last)) return kUsageError;
    } else {
      return kUsageError;
    }
  }
  if (pattern.empty()) return kUsageError;
  // A description that orvane compose wrote opens as its composite, anything else as a PDF or
  // an image file.
  const size_t length = std::strlen(path);
  ISmartPtr<IBaseDocument> doc;
  if (length > 5 && std::strcmp(path + length - 5, ".json") == 0)
    doc = OpenComposeSpec(path);
  else
    doc = OpenDocumentFile(path);
  if (!doc) return kNoMatch;
  ISmartPtr<CSearchProvider> search = ISmartPtr<CSearchProvider>::Adopt(doc->CreateSearchProvider());
  const uint32_t count = ISmartPtr<Viewer::IViewableDocument>::Adopt(doc->CreateViewable())->GetPageCount();
  if (last == UINT32_MAX) last = count;
  if (count == 0 || first > count || last > count) {
    std::fprintf(stderr, "orvane: the file has no page %u (it has %u)\n", first > count ? first : last,
                 count);
    return kNoMatch;
  }
  // A pattern that does not compile fails on every page: it is refused before the first.
  if (options & SearchRegex) CSearchProvider::TextContainsMatch(WString(), pattern, options);
  // With --public the search steps through the public search provider of the document's public
  // wrapper, as an app would; the match's position and context offset are read from the engine
  // provider behind it, which the public class does not show.
  Platform::CRuntimePtr<UWP::SearchProvider> publicSearch;
  if (viaPublic) {
    Platform::CRuntimePtr<UWP::BaseDocument> wrapper = UWP::WrapBaseDocument(doc.Get());
    publicSearch = wrapper->GetSearchProvider();
    search = ISmartPtr<CSearchProvider>(publicSearch->GetImplementation()->GetEngineProvider());
    publicSearch->Start(Platform::HString(pattern.c_str()), (back ? last : first) - 1,
                        static_cast<int32_t>(options));
  } else {
    search->Start(pattern.c_str(), (back ? last : first) - 1, options);
  }
  uint32_t matches = 0;
  bool failed = false;
  for (;;) {
    bool found = false;
    try {
      if (publicSearch)
        found = back ? publicSearch->FindPrevious() : publicSearch->FindNext();
      else
        found = back ? search->FindPrev(nullptr) : search->FindNext(nullptr);
    } catch (const IException& e) {
      // A page the pattern cannot be run on is reported; the search goes on with the next.
      std::fprintf(stderr, "orvane: page %u: %s\n", search->GetPage() + 1, EngineErrorText(e.GetCode()));
      failed = true;
      found = true;
    } catch (const Platform::CRuntimeException& e) {
      std::fprintf(stderr, "orvane: page %u: result 0x%08X\n", search->GetPage() + 1,
                   static_cast<uint32_t>(e.GetResult()));
      failed = true;
      found = true;
    }
    const uint32_t page = search->GetPage();
    if (!found || page + 1 < first || page + 1 > last) break;
    if (!search->GetMatchText()) continue;
    const WString match(search->GetMatchText() ? search->GetMatchText() : u"");
    uint32_t offset = 0;
    const WString around = GetRefStringText(search->GetContext(context, offset).Get());
    const size_t tail = std::min<size_t>(around.size(), offset + match.size());
    const WString before = around.substr(0, std::min<size_t>(offset, around.size()));
    const WString after = around.substr(tail);
    std::printf(
        "{\"page\": %u, \"position\": %u, \"length\": %u, \"text\": %s, \"before\": %s, \"after\": %s}\n",
        page + 1, search->GetMatchStart(), static_cast<uint32_t>(match.size()), JsonText(match).c_str(),
        JsonText(before).c_str(), JsonText(after).c_str());
    ++matches;
  }
  std::fflush(stdout);
  return matches && !failed ? 0 : kNoMatch;
}

}  // namespace Sample
}  // namespace TQ
