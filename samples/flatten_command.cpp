/*
 * Reads the options into a bit mask of annotation kinds and a word of flags, opens the document,
 * flattens page after page and saves the result once at the end. Each page's JSON line is printed
 * as soon as the page is done, so the lines appear before the file is saved.
 */
#include "samples/flatten_command.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/render_command.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

int RunFlatten(int argc, char** argv) {
  if (argc < 5) return 2;
  const char* output = nullptr;
  // All bits set stands for every kind of annotation until --kinds narrows it.
  uint32_t kinds = 0xFFFFFFFFu;
  bool haveKinds = false;
  uint32_t flags = 0;
  for (int i = 3; i < argc; ++i) {
    const char* option = argv[i];
    // An option given twice fails its own test, falls through to the last branch and counts as
    // wrong usage.
    if (std::strcmp(option, "--printable") == 0 && !(flags & 2)) {
      flags |= 2;
    } else if (std::strcmp(option, "--visible") == 0 && !(flags & 1)) {
      flags |= 1;
    } else if (std::strcmp(option, "--layers") == 0 && !(flags & 4)) {
      flags |= 4;
    } else if (std::strcmp(option, "--kinds") == 0 && !haveKinds && i + 1 < argc) {
      const std::optional<uint32_t> mask = ParseAnnotKinds(argv[++i]);
      if (!mask) return 2;
      kinds = *mask;
      haveKinds = true;
    } else if (std::strcmp(option, "-o") == 0 && !output && i + 1 < argc) {
      output = argv[++i];
    } else {
      return 2;
    }
  }
  if (!output || !*output) return 2;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CPages* tree = doc->GetDom().GetDocProps()->GetPageTree();
  const uint32_t count = tree->GetCount();
  for (uint32_t number = 1; number <= count; ++number) {
    ISmartPtr<PDF::IPageEx> page = tree->GetPage(number - 1);
    const bool flattened = page->FlattenAnnotations(kinds, flags, nullptr);
    // Looked up after the flattening, so the count is what is left; a page without the array
    // reports 0. Pages print from 1 but are indexed from 0.
    PDF::IArray* annots = tree->GetPageDictionaries()[number - 1]->GetArray("Annots");
    std::printf("{\"page\": %u, \"flattened\": %s, \"annotations\": %u}\n", number,
                flattened ? "true" : "false", annots ? annots->GetCount() : 0u);
  }
  std::fflush(stdout);
  const WString wide = PDF::Utf8ToWide(AString(output));
  doc->SaveFile(std::u16string(wide.begin(), wide.end()).c_str());
  return 0;
}

}  // namespace Sample
}  // namespace TQ
