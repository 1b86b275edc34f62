/*
 * Makes thumbnails page by page through the document's page dictionaries, reporting a failed page
 * and carrying on.
 */
#include "samples/edit_thumbnails.h"

#include <cstdio>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"

namespace TQ {
namespace Sample {

int32_t AddThumbnails(PDF::CDom& dom, uint32_t maxWidth, uint32_t maxHeight) {
  const auto& pages = dom.GetDocProps()->GetPageTree()->GetPageDictionaries();
  int32_t first = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    // The try block sits inside the loop so that an exception ends the work on one page only.
    try {
      ISmartPtr<PDF::CPage> page = PDF::CPage::GetOrCreatePage(pages[i]);
      page->CreateThumbnail(maxWidth, maxHeight);
      // The drawing's parsed content is not needed again.
      page->Compact(1);
    } catch (const IException& e) {
      std::fprintf(stderr, "orvane: page %zu: no thumbnail: %s\n", i + 1, EngineErrorText(e.GetCode()));
      // Later errors are printed but do not replace the first code, which is the one returned.
      if (!first) first = e.GetCode();
    }
  }
  return first;
}

}  // namespace Sample
}  // namespace TQ
