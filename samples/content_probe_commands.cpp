/*
 * Walks the pages of one PDF file and prints a JSON line for each to stdout. Both commands check
 * their arguments, then hand ForEachPage a lambda that asks one CPage for its content and prints
 * it. ForEachPage numbers the pages from 1 and turns an engine exception on a page into a message
 * on stderr and a nonzero exit status.
 */
#include "samples/content_probe_commands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/pdf/content/xobjects/image_lists.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_lists.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;
constexpr int kEngineError = 1;

// Gives 0 for a null object, one that is no IDocObject and one without a dictionary. In a PDF,
// object 0 heads the free list, so 0 names no real picture.
uint32_t ObjectNumber(IRefObject* object) {
  auto* document = dynamic_cast<PDF::IDocObject*>(object);
  PDF::IDictionary* dict = document ? document->GetDictionary() : nullptr;
  return dict ? dict->GetObjNum() : 0;
}

// Runs `probe` on every page; a page that fails is reported and the others still are.
template <class Probe>
int ForEachPage(const char* path, Probe probe) {
  // Opening stands outside the try: an engine error here leaves the function as an exception, with
  // no page tried.
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(path);
  const auto& pages = doc->GetDom().GetDocProps()->GetPageTree()->GetPageDictionaries();
  bool failed = false;
  for (uint32_t i = 0; i < pages.size(); ++i) {
    try {
      ISmartPtr<PDF::CPage> page = PDF::CPage::GetOrCreatePage(pages[i]);
      probe(i + 1, pages[i], page.Get());
      page->Compact(1);
    } catch (const IException& e) {
      // Empties the buffered JSON first, so the message follows the earlier pages' lines when both
      // streams share a terminal.
      std::fflush(stdout);
      std::fprintf(stderr, "orvane: page %u: %s\n", i + 1, EngineErrorText(e.GetCode()));
      failed = true;
    }
  }
  std::fflush(stdout);
  return failed ? kEngineError : 0;
}

}  // namespace

int RunPictures(int argc, char** argv) {
  if (argc != 3) return kUsageError;
  return ForEachPage(argv[2], [](uint32_t number, PDF::IDictionary*, PDF::CPage* page) {
    ISmartPtr<PDF::CImages> images = ISmartPtr<PDF::CImages>::Adopt(
        static_cast<PDF::CImages*>(static_cast<PDF::IImages*>(page->GetImages(nullptr, false))));
    ISmartPtr<PDF::CContentPictures> pictures =
        ISmartPtr<PDF::CContentPictures>::Adopt(static_cast<PDF::CContentPictures*>(
            static_cast<PDF::IPictures*>(page->GetPictures(PDF::PictureOptions{}))));
    std::printf("{\"page\": %u, \"images\": [", number);
    for (uint32_t i = 0; i < images->GetCount(); ++i)
      std::printf("%s%u", i ? ", " : "", images->GetStreamAt(i)->GetObjNum());
    std::printf("], \"pictures\": [");
    for (uint32_t i = 0; i < pictures->GetCount(); ++i) {
      ISmartPtr<IRefObject> object = ISmartPtr<IRefObject>::Adopt(pictures->GetAt(i));
      tq_quad quad;
      pictures->GetPlacement(i, quad);
      std::printf("%s{\"object\": %u, \"quad\": [%.4f, %.4f, %.4f, %.4f, %.4f, %.4f, %.4f, %.4f]}",
                  i ? ", " : "", ObjectNumber(object.Get()), quad.p[0].x, quad.p[0].y, quad.p[1].x,
                  quad.p[1].y, quad.p[2].x, quad.p[2].y, quad.p[3].x, quad.p[3].y);
    }
    std::printf("]}\n");
  });
}

int RunBBox(int argc, char** argv) {
  uint32_t flags = 0;
  if (argc == 5 && std::strcmp(argv[3], "--flags") == 0) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(argv[4], &end, 16);
    // An empty argument also leaves end at the terminator, hence its own test. "1F" gives 31; "1G"
    // stops at the G and "10000" exceeds 0xFFFF, so both are wrong usage.
    if (!*argv[4] || *end || value > 0xFFFF) return kUsageError;
    flags = static_cast<uint32_t>(value);
  } else if (argc != 3) {
    return kUsageError;
  }
  return ForEachPage(argv[2], [flags](uint32_t number, PDF::IDictionary*, PDF::CPage* page) {
    tq_rect box;
    // box is read only when something was painted. The last two numbers are the far corner, not
    // the size: x 72, y 100, width 200, height 50 print as 72, 100, 272, 150.
    const bool painted = page->GetContentBBox(box, flags);
    std::printf("{\"page\": %u, \"painted\": %s, \"bbox\": [%.4f, %.4f, %.4f, %.4f]}\n", number,
                painted ? "true" : "false", painted ? box.x : 0, painted ? box.y : 0,
                painted ? box.x + box.width : 0, painted ? box.y + box.height : 0);
  });
}

}  // namespace Sample
}  // namespace TQ
