#include "samples/xps_command.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/w3cdtf.h"
#include "engine/xps/core_props.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/page.h"
#include "samples/json_text.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

std::string Json(const char16_t* text) {
  if (!text) return "null";
  const AString narrow = OPC::OpcNarrow(text);
  return JsonString(std::string_view(narrow.data(), narrow.size()));
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

std::string Date(XPS::ICoreProperties* props, bool (XPS::ICoreProperties::*get)(DateRecord&)) {
  DateRecord date{};
  if (!(props->*get)(date)) return "null";
  const AString text = XPS::FormatW3CDTF(date, nullptr);
  return JsonString(std::string_view(text.data(), text.size()));
}

std::string CoreProperties(XPS::CPackage* package) {
  XPS::ICoreProperties* props = package->GetCoreProps();
  if (!props) return "null";
  using P = XPS::ICoreProperties;
  const struct {
    const char* key;
    const char16_t* (P::*get)();
  } texts[] = {
      {"title", &P::GetTitle},
      {"subject", &P::GetSubject},
      {"creator", &P::GetCreator},
      {"keywords", &P::GetKeywords},
      {"description", &P::GetDescription},
      {"category", &P::GetCategory},
      {"language", &P::GetLanguage},
      {"identifier", &P::GetIdentifier},
      {"lastModifiedBy", &P::GetLastModifiedBy},
      {"revision", &P::GetRevision},
      {"version", &P::GetVersion},
      {"contentStatus", &P::GetContentStatus},
      {"contentType", &P::GetContentType},
  };
  std::string out = "{";
  for (const auto& text : texts) {
    if (out.size() > 1) out += ", ";
    out += std::string("\"") + text.key + "\": " + Json((props->*text.get)());
  }
  out += ", \"created\": " + Date(props, &P::GetCreated);
  out += ", \"modified\": " + Date(props, &P::GetModified);
  out += ", \"lastPrinted\": " + Date(props, &P::GetLastPrinted);
  return out + "}";
}

}  // namespace

int RunXps(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[2], "info") != 0) return kUsageError;
  auto package = MakeRef<XPS::CPackage>();
  package->OpenFile(OPC::OpcWide(argv[3]).c_str());
  XPS::CDocuments* documents = package->OpenDocumentSequence();
  std::printf("{\"format\": %d, \"documents\": %u, \"pages\": %u, \"core\": %s}\n", package->GetFormat(),
              documents->GetCount(), documents->GetPageCount(), CoreProperties(package.Get()).c_str());
  for (uint32_t d = 0; d < documents->GetCount(); ++d) {
    ISmartPtr<XPS::CDocument> document = documents->GetAt(d);
    for (uint32_t i = 0; i < document->GetPageCount(); ++i) {
      ISmartPtr<XPS::CPage> page = document->GetPage(i);
      const AString name(page->GetPartName());
      std::string line = "{\"document\": " + std::to_string(d) + ", \"index\": " + std::to_string(i) +
                         ", \"part\": " + JsonString(std::string_view(name.data(), name.size()));
      try {
        const double width = page->GetWidth(), height = page->GetHeight();
        const XPS::PageBox box = page->GetContentBox();
        line += ", \"width\": " + Number(width) + ", \"height\": " + Number(height) + ", \"contentBox\": [" +
                Number(box.x) + ", " + Number(box.y) + ", " + Number(box.width) + ", " + Number(box.height) +
                "]";
      } catch (const IException& e) {
        // One page that does not load costs that page only.
        line += ", \"error\": " + JsonString(EngineErrorText(e.GetCode()));
      }
      std::printf("%s}\n", line.c_str());
    }
  }
  return 0;
}

}  // namespace Sample
}  // namespace TQ
