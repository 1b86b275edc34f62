// The ZIP and XMP tour: an XMP packet made through the XMP document (a few Dublin Core and basic
// properties), packed by zip beside two text files, the archive opened through the ZIP package and
// walked folder by folder, and the packet read back from its entry and printed. unzip and exiftool
// check the archive and the packet on the way. (The ZIP classes only read: zip writes the archive.)

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/platform_streams.h"
#include "samples/app-tour/tours.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/xmp/document.h"
#include "tq/uwp/xmp/dublin_core_scheme.h"
#include "tq/uwp/xmp/rdf_container.h"
#include "tq/uwp/xmp/rdf_property.h"
#include "tq/uwp/xmp/xmp_basic_scheme.h"
#include "tq/uwp/zip/folder.h"
#include "tq/uwp/zip/package.h"
#include "tq/uwp/zip/stream.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;

namespace {

// The XMP scheme identifiers the tour uses.
constexpr int32_t kDublinCore = 1;
constexpr int32_t kXmpBasic = 2;

// 2025-01-01 12:00:00 UTC in the platform's 100 ns ticks since 1601.
constexpr int64_t kCreated = 133802064000000000;

std::string Utf8(const Platform::HString& text) { return text.IsEmpty() ? std::string() : text.ToUtf8(); }

template <class T>
Platform::CRuntimePtr<T> SchemeOf(XMP::Document* document, int32_t id) {
  Platform::CRuntimePtr<Platform::IRuntimeObject> scheme = document->GetScheme(id);
  return Platform::CRuntimePtr<T>(dynamic_cast<T*>(scheme.Get()));
}

bool ReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t block[4096];
  size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes->insert(bytes->end(), block, block + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// A packet of a few standard properties, as the XMP document writes it.
std::vector<uint8_t> MakePacket(AppFactory* factory) {
  Platform::CRuntimePtr<XMP::Document> document = factory->CreateXMPDocument();
  document->New();
  Platform::CRuntimePtr<XMP::DublinCoreScheme> dc =
      SchemeOf<XMP::DublinCoreScheme>(document.Get(), kDublinCore);
  dc->PutTitle(Platform::HString(u"Quarterly notes"));
  dc->PutCreator(Platform::HString(u"Ada Example"));
  dc->PutSubject(Platform::HString(u"notes"));
  dc->PutSubject(Platform::HString(u"quarterly"));
  dc->PutFormat(Platform::HString(u"text/plain"));
  Platform::CRuntimePtr<XMP::XMPBasicScheme> basic = SchemeOf<XMP::XMPBasicScheme>(document.Get(), kXmpBasic);
  basic->PutCreatorTool(Platform::HString(u"app-tour"));
  basic->PutCreateDate(Platform::DateTime{kCreated});
  Platform::CRuntimePtr<SequentialStream> out = factory->CreateStream();
  document->Save(out.Get());
  return BytesOf(out.Get());
}

// Lists the entries under `folder`, depth first, each with its size, into `names`.
void Walk(ZIP::Folder* folder, int depth, std::vector<std::string>* names) {
  const std::string indent(2 * depth + 2, ' ');
  for (Platform::CRuntimePtr<ZIP::Stream> entry = folder->GetNextStream(nullptr); entry;
       entry = folder->GetNextStream(entry.Get())) {
    const std::string name = Utf8(entry->GetName());
    std::printf("%s%s (%llu bytes)\n", indent.c_str(), name.c_str(),
                static_cast<unsigned long long>(entry->GetData()->GetSize()));
    names->push_back(name);
  }
  for (Platform::CRuntimePtr<ZIP::Folder> sub = folder->GetNextFolder(nullptr); sub;
       sub = folder->GetNextFolder(sub.Get())) {
    std::printf("%s%s/\n", indent.c_str(), Utf8(sub->GetName()).c_str());
    Walk(sub.Get(), depth + 1, names);
  }
}

// The entry named `name`, looked for in the whole tree.
Platform::CRuntimePtr<ZIP::Stream> Find(ZIP::Folder* folder, const std::string& name) {
  for (Platform::CRuntimePtr<ZIP::Stream> entry = folder->GetNextStream(nullptr); entry;
       entry = folder->GetNextStream(entry.Get()))
    if (Utf8(entry->GetName()) == name) return entry;
  for (Platform::CRuntimePtr<ZIP::Folder> sub = folder->GetNextFolder(nullptr); sub;
       sub = folder->GetNextFolder(sub.Get()))
    if (Platform::CRuntimePtr<ZIP::Stream> entry = Find(sub.Get(), name)) return entry;
  return nullptr;
}

}  // namespace

int RunZipAndXmp() {
  const char* tour = "ZIP and XMP";
  const char* packetName = "docs/meta/notes.xmp";
  int failures = 0;
  {
    Platform::CRuntimePtr<AppFactory> factory = PDFOrvaneSDK::GetApplication()->GetFactory();

    // The files of the archive: two texts and the packet, in a folder of their own.
    const std::string tree = TourFile("zip-tree");
    if (!RunTool({"mkdir", "-p", tree + "/docs/meta"})) return Fail(tour, "mkdir could not make the folders");
    const std::string readme = "Notes of the quarter, with their metadata beside them.\n";
    const std::string notes = "Sales went up; costs went down.\n";
    const std::vector<uint8_t> packet = MakePacket(factory.Get());
    if (!WriteFile(tree + "/readme.txt", {readme.begin(), readme.end()}) ||
        !WriteFile(tree + "/docs/notes.txt", {notes.begin(), notes.end()}) ||
        !WriteFile(tree + "/" + packetName, packet))
      return Fail(tour, "the archive's files could not be written");
    // -D: entries only, no folder entries; the folders come from the entries' paths.
    const std::string archive = TourFile("notes.zip");
    if (!RunTool({"sh", "-c", "cd '" + tree + "' && zip -q -r -D -X '" + archive + "' readme.txt docs"}))
      return Fail(tour, "zip could not pack the files");

    // The archive as an application opens it: its bytes in a stream, handed to the package.
    std::vector<uint8_t> bytes;
    if (!ReadFile(archive, &bytes)) return Fail(tour, "the archive could not be read");
    Platform::CRuntimePtr<ZIP::Package> package = factory->CreateZIPPackage();
    if (package->GetRoot()) failures += Fail(tour, "a package has a root before Open");
    Platform::CRuntimePtr<SequentialStream> source = factory->CreateStreamFromBytes(
        Platform::PassArray<uint8_t>(bytes.data(), static_cast<uint32_t>(bytes.size())));
    package->Open(source.Get());
    Platform::CRuntimePtr<ZIP::Folder> root = package->GetRoot();
    if (!root) return Fail(tour, "no root after Open");

    std::printf("notes.zip:\n");
    std::vector<std::string> names;
    Walk(root.Get(), 0, &names);
    // unzip lists the same entries.
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) listing += name + "\n";
    const std::string walked = TourFile("walked.txt");
    if (!WriteFile(walked, {listing.begin(), listing.end()}) ||
        !RunTool({"sh", "-c", "unzip -Z1 '" + archive + "' | LC_ALL=C sort | cmp -s - '" + walked + "'"}))
      failures += Fail(tour, "the walk and unzip -Z1 list different entries");

    Platform::CRuntimePtr<ZIP::Stream> entry = Find(root.Get(), packetName);
    if (!entry) return failures + Fail(tour, "no packet entry in the walk");
    const std::vector<uint8_t> stored = BytesOf(entry->GetData().Get());
    const std::string extracted = TourFile("extracted.xmp");
    if (stored != packet || !WriteFile(extracted, stored))
      failures += Fail(tour, "the packet entry does not hold the packet written");
    if (!RunTool(
            {"sh", "-c", "unzip -p '" + archive + "' " + packetName + " | cmp -s - '" + extracted + "'"}))
      failures += Fail(tour, "unzip -p gives other bytes for the packet");
    // exiftool reads the same properties out of the packet.
    if (!RunTool({"sh", "-c",
                  "exiftool -j -xmp:all '" + extracted +
                      "' | grep -q '\"Title\": \"Quarterly notes\"' && "
                      "test \"$(exiftool -s3 -XMP-dc:Creator -XMP-dc:Subject -XMP-xmp:CreatorTool '" +
                      extracted + "' | tr '\\n' '|')\" = 'Ada Example|notes, quarterly|app-tour|'"}))
      failures += Fail(tour, "exiftool reads other properties from the packet");

    // The packet read back through an XMP document from the entry's data.
    Platform::CRuntimePtr<XMP::Document> document = factory->CreateXMPDocument();
    if (document->Load(entry->GetData().Get(), 1) != 5)
      return failures + Fail(tour, "the packet does not load");
    Platform::CRuntimePtr<XMP::DublinCoreScheme> dc =
        SchemeOf<XMP::DublinCoreScheme>(document.Get(), kDublinCore);
    Platform::CRuntimePtr<XMP::XMPBasicScheme> basic =
        SchemeOf<XMP::XMPBasicScheme>(document.Get(), kXmpBasic);
    const std::string title = Utf8(dc->GetTitle()), creator = Utf8(dc->GetCreator());
    const std::string format = Utf8(dc->GetFormat()), tool = Utf8(basic->GetCreatorTool());
    std::string subjects;
    if (Platform::CRuntimePtr<XMP::RdfContainer> bag = dc->GetSubjectContainer(false))
      for (uint32_t i = 0; i < bag->GetCount(); ++i)
        subjects += (i ? ", " : "") + Utf8(bag->GetItem(i)->GetValue());
    std::printf(
        "%s:\n  dc:title %s\n  dc:creator %s\n  dc:subject %s\n  dc:format %s\n  xmp:CreatorTool %s\n",
        packetName, title.c_str(), creator.c_str(), subjects.c_str(), format.c_str(), tool.c_str());
    if (title != "Quarterly notes" || creator != "Ada Example" || subjects != "notes, quarterly" ||
        format != "text/plain" || tool != "app-tour")
      failures += Fail(tour, "the packet read back holds other properties");
    if (basic->GetCreateDate().UniversalTime != kCreated)
      failures += Fail(tour, "the packet read back holds another creation date");
  }
  return failures;
}

}  // namespace AppTour
