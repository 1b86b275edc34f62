/*
 * Reads bare XMP packets through the public runtime classes and prints one JSON line per file.
 * RunXmpPublic makes one factory and one document, then takes each file through a size check, a
 * read, a stream and a load. For a loaded packet, Values asks each scheme object for its
 * properties and gathers those present in a CLine. A file that fails gets a line with its result
 * and sets the exit status to 1, but the files after it are still handled.
 */
#include "samples/xmp_public_command.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/boundary_guard.h"
#include "samples/json_text.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/xmp/adobe_pdf_scheme.h"
#include "tq/uwp/xmp/document.h"
#include "tq/uwp/xmp/dublin_core_scheme.h"
#include "tq/uwp/xmp/factur_x_scheme.h"
#include "tq/uwp/xmp/pdfa_ident_scheme.h"
#include "tq/uwp/xmp/rdf_container.h"
#include "tq/uwp/xmp/rdf_property.h"
#include "tq/uwp/xmp/res_event_scheme.h"
#include "tq/uwp/xmp/xmp_basic_scheme.h"
#include "tq/uwp/xmp/xmpmm_scheme.h"

namespace TQ {
namespace Sample {

namespace {

using Platform::CRuntimePtr;
using Platform::HString;
namespace X = UWP::XMP;

// 64 shifted left by 20 bits is 67,108,864 bytes; a file of exactly that size is still read.
constexpr std::streamoff kMaxPacketBytes = std::streamoff{64} << 20;

// An empty string prints as null, not as "". That matters for container items, which keep their
// place in the array even without a value.
std::string Json(const HString& text) {
  return text.IsEmpty() ? "null" : JsonText(std::u16string_view(text.Data(), text.Length()));
}

// Fetches a scheme by id and narrows it to its class. The id and T must belong together: for an
// object of another class the cast gives null, and Values uses the result without a test.
template <class T>
CRuntimePtr<T> SchemeOf(X::Document* document, int32_t id) {
  CRuntimePtr<Platform::IRuntimeObject> scheme = document->GetScheme(id);
  return CRuntimePtr<T>(dynamic_cast<T*>(scheme.Get()));
}

// Gathers the members of one JSON object, separated by commas. The braces are left to the caller,
// so the same class serves the whole value list and each history event.
class CLine {
 public:
  // An empty value leaves out the name as well, so the output lists only properties that have
  // text.
  void Text(const char* name, const HString& value) {
    if (!value.IsEmpty()) Add(name, Json(value));
  }
  // A missing container leaves out the name, while one that is there but empty prints "[]".
  void Items(const char* name, const CRuntimePtr<X::RdfContainer>& container) {
    if (!container) return;
    std::string items;
    for (uint32_t i = 0; i < container->GetCount(); ++i) {
      if (i) items += ",";
      items += Json(container->GetItem(i)->GetValue());
    }
    Add(name, "[" + items + "]");
  }
  // Zero means no date and is left out. For example, 116444736010000000 ticks divided by
  // 10,000,000 give 11644473601, and taking off 11644473600 leaves 1, one second into 1970. The
  // integer division drops fractions of a second.
  void Date(const char* name, const Platform::DateTime& value) {
    // The platform's 100 ns ticks since 1601 as Unix seconds.
    if (value.UniversalTime) Add(name, std::to_string(value.UniversalTime / 10000000 - 11644473600LL));
  }
  // The value goes in as it stands, so it must already be valid JSON, such as a number or a
  // finished array.
  void Raw(const char* name, const std::string& value) { Add(name, value); }
  const std::string& Get() const { return m_text; }

 private:
  // The name is not escaped, which holds as long as callers pass plain literals.
  void Add(const char* name, const std::string& value) {
    if (!m_text.empty()) m_text += ",";
    m_text += std::string("\"") + name + "\":" + value;
  }
  std::string m_text;
};

// The order of the calls is the order of the members in the output.
std::string Values(X::Document* document) {
  CLine line;
  auto dc = SchemeOf<X::DublinCoreScheme>(document, 1);
  line.Items("dc:contributor", dc->GetContributorContainer(false));
  line.Text("dc:coverage", dc->GetCoverage());
  line.Items("dc:creator", dc->GetCreatorContainer(false));
  line.Date("dc:date", dc->GetDate());
  line.Items("dc:description", dc->GetDescriptionContainer(false));
  line.Text("dc:format", dc->GetFormat());
  line.Text("dc:identifier", dc->GetIdentifier());
  line.Items("dc:language", dc->GetLanguageContainer(false));
  line.Items("dc:publisher", dc->GetPublisherContainer(false));
  line.Items("dc:relation", dc->GetRelationContainer(false));
  line.Items("dc:rights", dc->GetRightsContainer(false));
  line.Text("dc:source", dc->GetSource());
  line.Items("dc:subject", dc->GetSubjectContainer(false));
  line.Items("dc:title", dc->GetTitleContainer(false));
  line.Items("dc:type", dc->GetTypeContainer(false));
  auto xmp = SchemeOf<X::XMPBasicScheme>(document, 2);
  line.Text("xmp:Advisory", xmp->GetAdvisory());
  line.Text("xmp:BaseURL", xmp->GetBaseURL());
  line.Date("xmp:CreateDate", xmp->GetCreateDate());
  line.Text("xmp:CreatorTool", xmp->GetCreatorTool());
  line.Text("xmp:Identifier", xmp->GetIdentifier());
  line.Text("xmp:Label", xmp->GetLabel());
  line.Date("xmp:MetadataDate", xmp->GetMetadataDate());
  line.Date("xmp:ModifyDate", xmp->GetModifyDate());
  line.Text("xmp:Nickname", xmp->GetNickname());
  line.Text("xmp:Rating", xmp->GetRating());
  auto mm = SchemeOf<X::XMPMMScheme>(document, 3);
  line.Text("xmpMM:DocumentID", mm->GetDocumentID());
  line.Text("xmpMM:InstanceID", mm->GetInstanceID());
  line.Text("xmpMM:OriginalDocumentID", mm->GetOriginalDocumentID());
  line.Text("xmpMM:RenditionClass", mm->GetRenditionClass());
  line.Text("xmpMM:VersionID", mm->GetVersionID());
  if (auto history = mm->GetHistoryContainer(false)) {
    std::string events;
    for (uint32_t i = 0; i < history->GetCount(); ++i) {
      // Holds the structure for the whole pass, because event is only a plain pointer into it.
      CRuntimePtr<Platform::IRuntimeObject> structure = history->GetItem(i)->GetStructure();
      auto* event = dynamic_cast<X::ResEventScheme*>(structure.Get());
      // Entries of another class are skipped, so the printed array can be shorter than the
      // history.
      if (!event) continue;
      CLine fields;
      fields.Text("action", event->GetAction());
      fields.Text("instanceID", event->GetInstanceID());
      fields.Text("softwareAgent", event->GetSoftwareAgent());
      fields.Text("when", event->GetWhen());
      // The comma depends on what was written, not on i: if item 0 is skipped, item 1 must not
      // start with a comma.
      if (!events.empty()) events += ",";
      events += "{" + fields.Get() + "}";
    }
    line.Raw("xmpMM:History", "[" + events + "]");
  }
  auto pdf = SchemeOf<X::AdobePDFScheme>(document, 10);
  line.Text("pdf:Keywords", pdf->GetKeywords());
  line.Text("pdf:PDFVersion", pdf->GetPDFVersion());
  line.Text("pdf:Producer", pdf->GetProducer());
  line.Text("pdf:Trapped", pdf->GetTrapped());
  auto id = SchemeOf<X::PDFAIdentScheme>(document, 20);
  // Part 0 stands for "not given" and prints nothing.
  if (const int32_t part = id->GetPart()) line.Raw("pdfaid:part", std::to_string(part));
  line.Text("pdfaid:conformance", id->GetConformance());
  auto fx = SchemeOf<X::FacturXScheme>(document, 32);
  line.Text("fx:DocumentType", fx->GetDocumentType());
  line.Text("fx:DocumentFileName", fx->GetDocumentFileName());
  line.Text("fx:Version", fx->GetVersion());
  line.Text("fx:ConformanceLevel", fx->GetConformanceLevel());
  return line.Get();
}

}  // namespace

// File names start at argv[3], so fewer than four arguments is wrong usage.
int RunXmpPublic(int argc, char** argv) {
  if (argc < 4) return 2;
  int status = 0;
  CRuntimePtr<UWP::AppFactory> factory = UWP::PDFOrvaneSDK::GetApplication()->GetFactory();
  CRuntimePtr<X::Document> document = factory->CreateXMPDocument();
  for (int i = 3; i < argc; ++i) {
    // Opening at the end lets tellg give the size before anything is read. A file that did not
    // open gets -1, passes the limit test and is caught by the stream check after the read.
    std::ifstream in(argv[i], std::ios::binary | std::ios::ate);
    // A packet over the document's limit is refused without being read.
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (size > kMaxPacketBytes) {
      std::printf("{\"file\":%s,\"result\":1}\n", JsonString(argv[i]).c_str());
      status = 1;
      continue;
    }
    // The stream still stands at the end from opening, so without this the read would give no
    // bytes.
    in.seekg(0);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::string name = JsonString(argv[i]);
    if (!in.good() && !in.eof()) {
      std::printf("{\"file\":%s,\"result\":0}\n", name.c_str());
      status = 1;
      continue;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    CRuntimePtr<UWP::SequentialStream> stream = factory->CreateStreamFromBytes({data, bytes.size()});
    // An empty file gets result 1 here and never reaches the document.
    const int32_t result = bytes.empty() ? 1 : document->Load(stream.Get(), 1);
    if (result != 5) {
      std::printf("{\"file\":%s,\"result\":%d}\n", name.c_str(), result);
      status = 1;
      continue;
    }
    // The values are read before the next pass, because the next file is loaded into the same
    // document.
    std::printf("{\"file\":%s,\"result\":5,\"values\":{%s}}\n", name.c_str(), Values(document.Get()).c_str());
  }
  return status;
}

}  // namespace Sample
}  // namespace TQ
