// The search and replace tour: a PDF's text searched page by page through the public search,
// with progress that can stop it, each match's text, area and context, and a word replaced and
// found again in the saved file.
//
// The PDF runtime classes come later: until then the PDF reaches the tour through the tours'
// internal entry (internal/pdf_file.h), which hands over the public search an app will get.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/hstring.h"
#include "samples/app-tour/internal/pdf_file.h"
#include "samples/app-tour/tours.h"
#include "tq/uwp/application.h"
#include "tq/uwp/graphics/region.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/search_provider.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;

namespace {

constexpr int32_t kMatchCase = 1;
constexpr int32_t kWholeWords = 2;

// Three pages of Helvetica text: "river" twice on the first page and as "River" on the third,
// "riverside" once, no word at all on the second.
const char* const kPages[] = {
    "(the river runs past the stone mill) (a boat on the river)",
    "(nothing to find here) (only stones and water)",
    "(River and riverside) (the end of the walk)",
};

bool MakePdf(const std::string& path) {
  const std::string ps = TourFile("search.ps");
  FILE* f = std::fopen(ps.c_str(), "wb");
  if (!f) return false;
  std::fputs("%!PS\n/Helvetica findfont 14 scalefont setfont\n", f);
  for (const char* lines : kPages) {
    std::string page = lines;
    // Each parenthesised line on a line of its own.
    std::string body;
    int y = 700;
    for (size_t at = 0; (at = page.find('(', at)) != std::string::npos;) {
      const size_t end = page.find(')', at);
      body += "72 " + std::to_string(y) + " moveto " + page.substr(at, end - at + 1) + " show\n";
      y -= 20;
      at = end;
    }
    std::fputs((body + "showpage\n").c_str(), f);
  }
  std::fclose(f);
  return RunTool({"ps2pdf", ps, path});
}

std::string Narrow(const Platform::HString& text) {
  std::string out;
  for (char16_t c : text.View()) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The pages of every match of `word`, searched from the first page.
std::vector<int32_t> MatchPages(SearchProvider* search, std::u16string_view word, int32_t flags) {
  std::vector<int32_t> pages;
  search->Start(Platform::HString(word), 0, flags);
  while (search->FindNext() && pages.size() < 100) pages.push_back(search->GetPage());
  return pages;
}

}  // namespace

int RunSearchAndReplace() {
  const char* tour = "search and replace";
  const std::string pdfPath = TourFile("search.pdf");
  const std::string savedPath = TourFile("replaced.pdf");
  if (!MakePdf(pdfPath)) return Fail(tour, "ps2pdf could not make the PDF");
  int failures = 0;
  {
    Platform::CRuntimePtr<Application> app = PDFOrvaneSDK::GetApplication();
    std::unique_ptr<Internal::CPdfFile> pdf = Internal::CPdfFile::Open(pdfPath);
    if (!pdf) return Fail(tour, "the PDF does not open");
    Platform::CRuntimePtr<SearchProvider> search = pdf->GetSearchProvider();
    if (!search) return Fail(tour, "no search provider");

    // Every page is reported before it is read; case is ignored unless asked for.
    std::vector<int32_t> reported;
    auto progress = search->AddSearchStatus([&](int32_t page, int32_t pageCount) {
      if (pageCount != 3) ++failures;
      reported.push_back(page);
      return true;
    });
    if (MatchPages(search.Get(), u"river", 0) != std::vector<int32_t>{0, 0, 2, 2})
      failures += Fail(tour, "river, any case");
    if (reported != std::vector<int32_t>{0, 1, 2}) failures += Fail(tour, "progress of the pages read");
    search->RemoveSearchStatus(progress);
    if (MatchPages(search.Get(), u"river", kMatchCase | kWholeWords) != std::vector<int32_t>{0, 0})
      failures += Fail(tour, "river, whole words in its case");
    if (MatchPages(search.Get(), u"River", kMatchCase | kWholeWords) != std::vector<int32_t>{2})
      failures += Fail(tour, "River, whole words in its case");

    // A match: its text, its area on the page and the words around it on its line.
    search->Start(Platform::HString(u"stone"), 0, kWholeWords);
    if (!search->FindNext() || Narrow(search->GetMatchText()) != "stone" || search->GetPage() != 0) {
      failures += Fail(tour, "the match of stone");
    } else {
      Platform::CRuntimePtr<Graphics::Region> area = search->GetMatchRegion();
      if (!area || area->GetCount() < 1 || !(area->GetBounds().width > 0))
        failures += Fail(tour, "match area");
      const std::string context = Narrow(search->GetContext(40));
      if (context.find("stone") == std::string::npos || context.find('\n') != std::string::npos ||
          context.find("boat") != std::string::npos)
        failures += Fail(tour, ("context of the match: " + context).c_str());
    }
    // Only the second page has "stones": whole words leave it out.
    if (MatchPages(search.Get(), u"stone", kWholeWords) != std::vector<int32_t>{0})
      failures += Fail(tour, "stone as a whole word");

    // A progress handler that answers false stops the search at the page it was asked about.
    reported.clear();
    auto stop = search->AddSearchStatus([&](int32_t page, int32_t) {
      reported.push_back(page);
      return false;
    });
    search->Start(Platform::HString(u"zebra"), 0, 0);
    if (search->FindNext() || reported != std::vector<int32_t>{0})
      failures += Fail(tour, "stopping the search");
    search->RemoveSearchStatus(stop);

    // The first river becomes a brook, in the page's text and in the saved file.
    search->Start(Platform::HString(u"river"), 0, kMatchCase | kWholeWords);
    if (!search->FindNext() || !search->Replace(Platform::HString(u"brook"), 0) ||
        Narrow(search->GetMatchText()) != "brook")
      failures += Fail(tour, "replacing the first river");
    search = nullptr;
    if (!pdf->Save(savedPath)) failures += Fail(tour, "saving the PDF");
    pdf.reset();
    std::unique_ptr<Internal::CPdfFile> saved = Internal::CPdfFile::Open(savedPath);
    Platform::CRuntimePtr<SearchProvider> again = saved ? saved->GetSearchProvider() : nullptr;
    if (!again || MatchPages(again.Get(), u"brook", 0) != std::vector<int32_t>{0} ||
        MatchPages(again.Get(), u"river", kMatchCase | kWholeWords) != std::vector<int32_t>{0} ||
        MatchPages(again.Get(), u"mill", 0) != std::vector<int32_t>{0})
      failures += Fail(tour, "the saved file's words");
  }
  return failures;
}

}  // namespace AppTour
