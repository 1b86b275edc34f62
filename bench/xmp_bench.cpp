// XMP packets loaded, validated against the PDF/A-3 schema files and saved. The packets are the
// *.xmp files of the folder named by TQ_BENCH_XMP_DIR (as xmp_compare.sh does, timing
// xmllint --noout --schema on the same files), else 2,000 packets made here.
//
// BM_XmpLoadValidateSave  every packet loaded at level 13 and saved into memory;
// BM_XmpLoadSave          the same at level 1 (no validation), for the share of the validator.

#include <benchmark/benchmark.h>
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/metadata/xmp/xmp_document.h"

using namespace TQ;

namespace {

// A PDF/A-3 invoice packet: identification, Dublin Core, XMP basic, the invoice scheme and its
// extension description, numbered so that no two are alike.
std::string MakePacket(int n) {
  // The number goes into the title, the creator and the creator tool; the rest of the packet is
  // the same for every n.
  const std::string i = std::to_string(n);
  // The three escaped bytes are the UTF-8 byte order mark that the xpacket header carries in
  // begin. A hex escape runs on for as long as hex digits follow, so the quote right after the
  // last one matters. Further down, the namespace URI and prefix in the extension description
  // repeat those declared for the fx properties; change them together.
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" pdfaid:part=\"3\" "
         "pdfaid:conformance=\"B\"/>\n"
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>"
         "<rdf:li xml:lang=\"x-default\">Invoice " +
         i + "</rdf:li></rdf:Alt></dc:title><dc:creator><rdf:Seq><rdf:li>Seller " + i +
         "</rdf:li></rdf:Seq></dc:creator></rdf:Description>\n"
         "<rdf:Description rdf:about=\"\" "
         "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:CreateDate>2024-05-06T07:08:09+02:00"
         "</xmp:CreateDate><xmp:CreatorTool>Bench " +
         i +
         "</xmp:CreatorTool></rdf:Description>\n"
         "<rdf:Description rdf:about=\"\" xmlns:fx=\"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#\">"
         "<fx:DocumentType>INVOICE</fx:DocumentType><fx:DocumentFileName>factur-x.xml</fx:DocumentFileName>"
         "<fx:Version>1.0</fx:Version><fx:ConformanceLevel>EN 16931</fx:ConformanceLevel></rdf:Description>\n"
         "<rdf:Description rdf:about=\"\" xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\" "
         "xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\" "
         "xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">"
         "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType=\"Resource\">"
         "<pdfaSchema:schema>Factur-X PDFA Extension Schema</pdfaSchema:schema>"
         "<pdfaSchema:namespaceURI>urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#</"
         "pdfaSchema:namespaceURI>"
         "<pdfaSchema:prefix>fx</pdfaSchema:prefix><pdfaSchema:property><rdf:Seq>"
         "<rdf:li rdf:parseType=\"Resource\"><pdfaProperty:name>DocumentFileName</pdfaProperty:name>"
         "<pdfaProperty:valueType>Text</pdfaProperty:valueType><pdfaProperty:category>external</"
         "pdfaProperty:category>"
         "<pdfaProperty:description>name of the embedded XML invoice file</pdfaProperty:description></rdf:li>"
         "<rdf:li rdf:parseType=\"Resource\"><pdfaProperty:name>DocumentType</pdfaProperty:name>"
         "<pdfaProperty:valueType>Text</pdfaProperty:valueType><pdfaProperty:category>external</"
         "pdfaProperty:category>"
         "<pdfaProperty:description>INVOICE</pdfaProperty:description></rdf:li>"
         "</rdf:Seq></pdfaSchema:property></rdf:li></rdf:Bag></pdfaExtension:schemas></rdf:Description>\n"
         "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>\n";
}

// The variable alone decides the source. If it is set, the result comes from that folder even when
// it cannot be opened or holds no match; the vector is then empty and Run reports it. The made
// packets are used only when the variable is unset.
std::vector<std::string> Packets() {
  std::vector<std::string> packets;
  if (const char* folder = std::getenv("TQ_BENCH_XMP_DIR")) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder)) {
      while (dirent* entry = readdir(dir)) {
        // The name is copied because a later readdir may overwrite the entry.
        const std::string name = entry->d_name;
        // The size test comes first so that size() - 4 cannot wrap below zero, and it also drops a
        // file called just ".xmp". The comparison is case-sensitive: "a.xmp" is taken, "a.XMP" is
        // not.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xmp") == 0) names.push_back(name);
      }
      closedir(dir);
    }
    // readdir promises no order; sorting makes each run take the packets in the same sequence.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      std::string bytes;
      if (FILE* f = std::fopen((std::string(folder) + "/" + name).c_str(), "rb")) {
        char buffer[65536];
        // Appends only the bytes fread returned, so a short last piece adds nothing stale from the
        // buffer; this n is local to the loop.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
      }
      // Runs for each name, so a file that could not be opened still adds an empty packet, which
      // goes to Load like the others.
      packets.push_back(std::move(bytes));
    }
    return packets;
  }
  // Numbered 0 to 1999, so two runs without the folder work on identical bytes.
  for (int i = 0; i < 2000; ++i) packets.push_back(MakePacket(i));
  return packets;
}

// Shared by both benchmarks, which differ only in the level handed to Load; all other work is
// equal, so the gap between their times comes from the level.
void Run(benchmark::State& state, int32_t level) {
  // All packets are read or made before timing starts, so disk access stays out of the figure.
  const std::vector<std::string> packets = Packets();
  if (packets.empty()) {
    state.SkipWithError("no packets");
    return;
  }
  for (auto _ : state) {
    for (const std::string& packet : packets) {
      // Streams and document are new for each packet, so nothing carries over from the last one.
      // Creating them and copying the packet in is part of the measured time, at both levels
      // alike.
      ISmartPtr<CMemoryStream> in = CMemoryStream::Create();
      in->Write(packet.data(), static_cast<uint32_t>(packet.size()));
      // Writing moved the position to the end; Load has to start at the first byte.
      in->Rewind();
      auto document = MakeRef<XMP::CDocument>();
      // Any other result ends the whole benchmark with an error, so no time is reported for a set
      // that loaded only in part.
      if (document->Load(in.Get(), level) != XMP::LoadDone) {
        state.SkipWithError("a packet did not load");
        return;
      }
      ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
      // Save's result is handed to the benchmark library so that it counts as used.
      benchmark::DoNotOptimize(document->Save(out.Get()));
    }
  }
  // An item is one packet, so the rate reads as packets per second: one iteration over the made
  // set counts 2,000.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(packets.size()));
}

void BM_XmpLoadValidateSave(benchmark::State& state) { Run(state, XMP::ValidatePdfA3); }
void BM_XmpLoadSave(benchmark::State& state) { Run(state, XMP::ValidateNone); }

}  // namespace

// One iteration is already a pass over all the packets. With no repeat to average over, whatever
// the engine does only on first use counts in full, and this benchmark is registered first.
BENCHMARK(BM_XmpLoadValidateSave)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XmpLoadSave)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
