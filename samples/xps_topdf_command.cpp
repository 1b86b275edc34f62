/*
 * Converts an XPS package into a PDF by handing it to the engine's combiner. The arguments are
 * settled first, then the pages are combined into a newly created document, which is saved to the
 * output path. The page report comes last and is read from the document in memory, not from the
 * saved file. Engine exceptions are not caught here and reach the caller.
 */
#include "samples/xps_topdf_command.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/values/dict_values.h"
#include "engine/xps/convert/xps_combiner.h"
#include "engine/xps/package.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

// Six significant digits without trailing zeros: 612.0 prints as 612 and 841.8898 as 841.89.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

}  // namespace

int RunXpsToPdf(int argc, char** argv) {
  const char* input = nullptr;
  const char* output = nullptr;
  uint32_t flags = PDF::XPSCombineNamedDests | PDF::XPSCombineOutlines | PDF::XPSCombineLinks |
                   PDF::XPSCombineEmbedOther | PDF::XPSCombineEmbedInstalled;
  for (int i = 3; i < argc; ++i) {
    // An -o in last place has no value, so it fails this test and becomes a usage error at the
    // dash check below.
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (std::strcmp(argv[i], "--no-links") == 0) {
      flags &= ~uint32_t{PDF::XPSCombineLinks};
    } else if (std::strcmp(argv[i], "--no-outline") == 0) {
      flags &= ~uint32_t{PDF::XPSCombineOutlines};
    } else if (argv[i][0] == '-' || input) {
      return kUsageError;
    } else {
      input = argv[i];
    }
  }
  if (!input || !output) return kUsageError;
  auto package = MakeRef<XPS::CPackage>();
  package->OpenFile(OPC::OpcWide(input).c_str());
  const uint32_t count = package->GetPageCount();
  ISmartPtr<PDF::CDoc> target = PDF::CDoc::CreateNew();
  target->BeginCombine(package.Get(), flags);
  // A package without pages skips this call but still goes through begin, end and save.
  if (count != 0) target->CombineAllPages(0, 0x1FFFFFFF, nullptr);
  target->EndCombine();
  const WString path = PDF::Utf8ToWide(AString(output));
  target->SaveFile(std::u16string(path.begin(), path.end()).c_str());
  PDF::IPagesEx* pages = target->GetDom().GetDocProps()->GetPageTree();
  // Stops at the smaller of the two counts, so neither side is indexed past its end.
  for (uint32_t i = 0; i < pages->GetCount() && i < count; ++i) {
    PDF::IDictionary* page = pages->GetPageDictionaries()[i];
    tq_rect box{0, 0, 0, 0};
    PDF::ArrayToRect(page->GetArray("MediaBox"), box);
    std::printf("{\"source\": %u, \"target\": %u, \"size\": [%s, %s]}\n", i + 1, i + 1,
                Number(box.width).c_str(), Number(box.height).c_str());
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
