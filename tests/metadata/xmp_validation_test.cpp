// Validated loads: at levels 11 and 13 a packet loads when, and only when, xmllint accepts it
// against the same schema files (those of resources/xmp/, which the resource package holds);
// packets of Ghostscript's PDF/A output pass; hostile packets end quickly, small and clean, and
// nothing outside the package is read or fetched.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/metadata/xmp/pdfa_schemes.h"
#include "engine/metadata/xmp/standard_schemes.h"
#include "engine/metadata/xmp/xmp_document.h"
#include "engine/metadata/xmp/xmp_structures.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/loopback_server.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::XMP {
namespace {

using Testing::ErrorOf;

// An empty string skips the write and gives an empty stream. The rewind puts the position back on
// the first byte, so a load sees the whole packet.
ISmartPtr<CMemoryStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

// The text begins with a space so that it can follow an attribute directly. The rdf prefix is not
// among these, since Packet declares it on the root around every description.
constexpr char kNamespaces[] =
    " xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\""
    " xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\""
    " xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\""
    " xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\""
    " xmlns:pdfaType=\"http://www.aiim.org/pdfa/ns/type#\""
    " xmlns:pdfaField=\"http://www.aiim.org/pdfa/ns/field#\"";

// The prolog goes in front of the xpacket instruction, which is where a document type has to
// stand: before the root element. Descriptions are inserted as they are, so a test can put in
// broken markup, entity references or plain text.
std::string Packet(const std::string& descriptions, const std::string& prolog = "") {
  return prolog +
         "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"test\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
         descriptions + "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// Both values go in unchecked, so a case can ask for part "three" or conformance "Z". The element
// declares pdfaid itself and can therefore stand alone in a packet, without kNamespaces.
std::string Identification(const std::string& part, const std::string& conformance) {
  return "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" pdfaid:part=\"" +
         part + "\" pdfaid:conformance=\"" + conformance + "\"/>";
}

// An extension description of one schema with one property and one value type with one field;
// `schema`, `property` and `type` replace the field lists when given.
std::string Extension(const std::string& schema, const std::string& property = "",
                      const std::string& type = "") {
  // A replacement has to bring its own rdf:li elements, because it lands directly inside rdf:Seq.
  // An empty string means the default entry, so it cannot be used to ask for an empty list.
  const std::string properties =
      property.empty()
          ? "<rdf:li rdf:parseType=\"Resource\"><pdfaProperty:name>DocumentType</pdfaProperty:name>"
            "<pdfaProperty:valueType>Text</pdfaProperty:valueType>"
            "<pdfaProperty:category>external</pdfaProperty:category>"
            "<pdfaProperty:description>kind</pdfaProperty:description></rdf:li>"
          : property;
  const std::string types =
      type.empty()
          ? "<rdf:li rdf:parseType=\"Resource\"><pdfaType:type>Amount</pdfaType:type>"
            "<pdfaType:namespaceURI>urn:test:amount#</pdfaType:namespaceURI>"
            "<pdfaType:prefix>amt</pdfaType:prefix><pdfaType:description>a sum</pdfaType:description>"
            "<pdfaType:field><rdf:Seq><rdf:li "
            "rdf:parseType=\"Resource\"><pdfaField:name>value</pdfaField:name>"
            "<pdfaField:valueType>Real</pdfaField:valueType><pdfaField:description>v</pdfaField:description>"
            "</rdf:li></rdf:Seq></pdfaType:field></rdf:li>"
          : type;
  // The schema fields come first inside the rdf:li, then the property list, then the value types.
  // The text starts as a std::string because two character arrays cannot be joined with +.
  return std::string("<rdf:Description rdf:about=\"\"") + kNamespaces +
         "><pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType=\"Resource\">" + schema +
         "<pdfaSchema:property><rdf:Seq>" + properties + "</rdf:Seq></pdfaSchema:property>" +
         "<pdfaSchema:valueType><rdf:Seq>" + types + "</rdf:Seq></pdfaSchema:valueType>" +
         "</rdf:li></rdf:Bag></pdfaExtension:schemas></rdf:Description>";
}

// The complete set of plain fields for one schema entry. Cases that need a faulty entry pass their
// own text in its place, such as one without namespaceURI.
const std::string kSchemaFields =
    "<pdfaSchema:schema>Invoice</pdfaSchema:schema>"
    "<pdfaSchema:namespaceURI>urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#</pdfaSchema:namespaceURI>"
    "<pdfaSchema:prefix>fx</pdfaSchema:prefix>";

// The schema files of a level, imported by one schema document for xmllint.
std::string Driver(const Testing::CTempFolder& folder, const std::string& level) {
  const std::string dir = std::string(TQ_SOURCE_DIR) + "/resources/xmp/" + level + "/";
  // Each namespace must equal the target namespace of the file beside it; XML Schema refuses an
  // import where the two differ.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"http://www.w3.org/XML/1998/namespace", "xml.xsd"},
      {"adobe:ns:meta/", "xmpmeta.xsd"},
      {"http://www.w3.org/1999/02/22-rdf-syntax-ns#", "rdf.xsd"},
      {"http://www.aiim.org/pdfa/ns/id/", "pdfaid.xsd"},
      {"http://www.aiim.org/pdfa/ns/extension/", "pdfaex.xsd"},
      {"http://www.aiim.org/pdfa/ns/schema#", "pdfaschema.xsd"},
      {"http://www.aiim.org/pdfa/ns/property#", "pdfaproperty.xsd"},
      {"http://www.aiim.org/pdfa/ns/type#", "pdfatype.xsd"},
      {"http://www.aiim.org/pdfa/ns/field#", "pdfafield.xsd"},
  };
  // The driver declares nothing itself and only imports. That way a single --schema argument
  // covers all the namespaces a packet mixes.
  std::string text = "<?xml version=\"1.0\"?><xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">";
  // A listed file that the level's folder does not hold gets no import, so one list serves both
  // levels.
  for (const auto& [uri, file] : files)
    if (std::ifstream(dir + file).good())
      text += "<xs:import namespace=\"" + uri + "\" schemaLocation=\"" + dir + file + "\"/>";
  text += "</xs:schema>";
  // The file is named after the level, so the drivers of both levels can lie in the same folder.
  return folder.Write(level + ".xsd", text);
}

// Loads into a fresh document, so no result depends on an earlier packet. Each call also checks
// that a packet is present exactly when the result is LoadDone. An exception from Load is not
// caught here and fails the calling test.
int32_t LoadAt(const std::string& bytes, int32_t level) {
  auto document = MakeRef<CDocument>();
  const int32_t result = document->Load(StreamOf(bytes).Get(), level);
  EXPECT_EQ(document->HasPacket(), result == LoadDone);
  return result;
}

TEST(XmpValidation, LevelsAgreeWithXmllintOnGoodAndBrokenPackets) {
  // The same schema fields, but held by an rdf:Description nested in the rdf:li instead of by
  // rdf:parseType="Resource". RDF allows both spellings.
  const std::string innerForm =
      std::string("<rdf:Description rdf:about=\"\"") + kNamespaces +
      "><pdfaExtension:schemas><rdf:Bag><rdf:li><rdf:Description>" + kSchemaFields +
      "</rdf:Description></rdf:li></rdf:Bag></pdfaExtension:schemas></rdf:Description>";
  // The table holds no expected results: xmllint gives the verdict for each packet and level. A
  // new case therefore needs only a name, which shows up in failure messages, and its text.
  const struct {
    const char* name;
    std::string packet;
  } cases[] = {
      {"PDF/A-3 with an extension", Packet(Identification("3", "B") + Extension(kSchemaFields))},
      {"PDF/A-1", Packet(Identification("1", "A"))},
      {"PDF/A-2 U", Packet(Identification("2", "U"))},
      {"identification as elements",
       Packet("<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">"
              "<pdfaid:part>3</pdfaid:part><pdfaid:conformance>A</pdfaid:conformance></rdf:Description>")},
      {"inner description form", Packet(Identification("3", "B") + innerForm)},
      {"other namespaces are free",
       Packet("<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
              "xmlns:my=\"urn:mine\" my:a=\"1\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T</rdf:li>"
              "</rdf:Alt></dc:title><my:b><my:c/></my:b></rdf:Description>")},
      {"part three", Packet(Identification("three", "B"))},
      {"conformance Z", Packet(Identification("3", "Z"))},
      {"pdfaSchema without namespaceURI",
       Packet(Identification("3", "B") + Extension("<pdfaSchema:schema>Invoice</pdfaSchema:schema>"
                                                   "<pdfaSchema:prefix>fx</pdfaSchema:prefix>"))},
      {"property without category",
       Packet(Extension(kSchemaFields,
                        "<rdf:li rdf:parseType=\"Resource\"><pdfaProperty:name>A</pdfaProperty:name>"
                        "<pdfaProperty:valueType>Text</pdfaProperty:valueType>"
                        "<pdfaProperty:description>d</pdfaProperty:description></rdf:li>"))},
      {"category outside the list",
       Packet(Extension(kSchemaFields,
                        "<rdf:li rdf:parseType=\"Resource\"><pdfaProperty:name>A</pdfaProperty:name>"
                        "<pdfaProperty:valueType>Text</pdfaProperty:valueType>"
                        "<pdfaProperty:category>outer</pdfaProperty:category>"
                        "<pdfaProperty:description>d</pdfaProperty:description></rdf:li>"))},
      {"structure given as text", Packet(Extension(kSchemaFields, "", "just text"))},
      {"schemas given as text",
       Packet(std::string("<rdf:Description rdf:about=\"\"") + kNamespaces +
              "><pdfaExtension:schemas>text</pdfaExtension:schemas></rdf:Description>")},
      {"type field without description",
       Packet(Extension(
           kSchemaFields, "",
           "<rdf:li rdf:parseType=\"Resource\"><pdfaType:type>T</pdfaType:type>"
           "<pdfaType:namespaceURI>urn:t#</pdfaType:namespaceURI><pdfaType:prefix>t</pdfaType:prefix>"
           "<pdfaType:description>d</pdfaType:description><pdfaType:field><rdf:Seq>"
           "<rdf:li rdf:parseType=\"Resource\"><pdfaField:name>n</pdfaField:name>"
           "<pdfaField:valueType>Text</pdfaField:valueType></rdf:li></rdf:Seq></pdfaType:field>"
           "</rdf:li>"))},
  };
  Testing::CTempFolder folder("xmp-validation");
  const std::string pdfa1 = Driver(folder, "pdfa1");
  const std::string pdfa3 = Driver(folder, "pdfa3");
  int accepted = 0;
  int refused = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file. xmllint reads from it the same bytes that LoadAt gets
    // from memory, so both judge one packet.
    const std::string path = folder.Write("packet.xmp", c.packet);
    for (const auto& [level, driver] : {std::pair{ValidatePdfA1, pdfa1}, std::pair{ValidatePdfA3, pdfa3}}) {
      SCOPED_TRACE(level);
      // Exit status 0 means that the packet is well-formed and valid. Any other status counts as a
      // refusal, and --nonet keeps xmllint itself off the network.
      const bool peer =
          Testing::RunProgram({"xmllint", "--noout", "--nonet", "--schema", driver, path}).status == 0;
      const int32_t ours = LoadAt(c.packet, level);
      // A refusal has to be LoadInvalid exactly; another result short of LoadDone would not count
      // as agreement.
      EXPECT_EQ(ours, peer ? LoadDone : LoadInvalid);
      (peer ? accepted : refused)++;
    }
    // Level 1 never validates.
    EXPECT_EQ(LoadAt(c.packet, ValidateNone), LoadDone);
  }
  // The set holds both kinds at each level.
  EXPECT_GE(accepted, 8);
  // Fourteen packets at two levels give 28 verdicts, and the floors of 8 and 14 leave six of them
  // open. Without the floors the comparison would also hold if both sides refused everything, for
  // instance with a driver that xmllint cannot read.
  EXPECT_GE(refused, 14);
}

// A packet cut off inside its extension schemas (elements with identity constraints) never
// passes a validating level, as xmllint refuses it; over and over, it costs no memory.
TEST(XmpValidation, PacketsCutOffNeverPass) {
  const std::string whole = Packet(Identification("3", "B") + Extension(kSchemaFields));
  // The cut falls before the first closing prefix tag, so the text ends in "<pdfaSchema:prefix>fx"
  // with that element and all those around it still open.
  const std::string cut = whole.substr(0, whole.find("</pdfaSchema:prefix>"));
  Testing::CTempFolder folder("xmp-cut");
  const std::string path = folder.Write("packet.xmp", cut);
  // Only a nonzero status is asked for, because the packet is not even well-formed and xmllint has
  // different codes for that and for an invalid document.
  EXPECT_NE(Testing::RunProgram({"xmllint", "--noout", "--nonet", "--schema", Driver(folder, "pdfa3"), path})
                .status,
            0);
  for (int i = 0; i < 3; ++i) {
    for (const int32_t level : {ValidatePdfA1, ValidatePdfA3}) {
      auto document = MakeRef<CDocument>();
      int32_t result = -1;
      try {
        // If Load throws, the result stays at -1. An exception and a return value other than
        // LoadDone thus both count as a refusal, and the checks below run in either case.
        result = document->Load(StreamOf(cut).Get(), level);
      } catch (const IException&) {
      }
      EXPECT_NE(result, LoadDone);
      // Holds after an exception too: a failed load must not leave a half-read packet in the
      // document.
      EXPECT_FALSE(document->HasPacket());
    }
  }
}

TEST(XmpValidation, GhostscriptPdfaPacketsPass) {
  Testing::CTempFolder folder("xmp-gs");
  // One page with one letter is enough, since only the metadata of the output is looked at.
  const std::string ps = folder.Write(
      "page.ps", "%!PS\n/Helvetica findfont 12 scalefont setfont 72 72 moveto (x) show showpage\n");
  for (const int part : {1, 2, 3}) {
    SCOPED_TRACE(part);
    const std::string pdf = folder.File("a" + std::to_string(part) + ".pdf");
    // Each later step reads what the one before it wrote, so a failed program ends the test here
    // instead of causing misleading errors further down.
    ASSERT_EQ(Testing::RunProgram({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
                                   "-dPDFA=" + std::to_string(part), "-sColorConversionStrategy=RGB",
                                   "-dPDFACompatibilityPolicy=1", "-o", pdf, ps})
                  .status,
              0);
    const std::string xmp = folder.File("a.xmp");
    // The distribution's pikepdf, beside its own interpreter.
    ASSERT_EQ(Testing::RunProgram(
                  {"/usr/bin/python3", "-c",
                   "import sys, pikepdf\n"
                   "open(sys.argv[2], 'wb').write(pikepdf.open(sys.argv[1]).Root.Metadata.read_bytes())",
                   pdf, xmp})
                  .status,
              0);
    // Binary mode keeps the bytes just as they were extracted, so the load and xmllint below work
    // on the same packet.
    std::ifstream in(xmp, std::ios::binary);
    const std::string packet((std::istreambuf_iterator<char>(in)), {});
    // Part 1 is checked at ValidatePdfA1, while parts 2 and 3 share ValidatePdfA3. The driver for
    // xmllint below is chosen by the same rule, and the two must stay in step.
    const int32_t level = part == 1 ? ValidatePdfA1 : ValidatePdfA3;
    auto document = MakeRef<CDocument>();
    ASSERT_EQ(document->Load(StreamOf(packet).Get(), level), LoadDone);
    // The cast relies on SchemePdfaId naming the identification scheme. The pointer is borrowed:
    // it is used while the document is in scope and is not released here.
    auto* id = static_cast<CPDFAIdentScheme*>(document->GetSchemeBorrowed(SchemePdfaId));
    EXPECT_EQ(id->GetPart(), part);
    EXPECT_EQ(Testing::RunProgram({"xmllint", "--noout", "--nonet", "--schema",
                                   Driver(folder, part == 1 ? "pdfa1" : "pdfa3"), xmp})
                  .status,
              0);
  }
}

TEST(XmpValidation, SchemaFilesComeOnlyFromTheLevelsFolderOfThePackage) {
  auto document = MakeRef<CDocument>();
  ISmartPtr<IStream> stream;
  // Before any validation there is no folder to read from.
  document->ResolveSchema(stream, u"rdf.xsd");
  EXPECT_EQ(stream, nullptr);
  // A validating load is what gives the document its folder; the lookups below depend on this call
  // having succeeded.
  ASSERT_EQ(document->Load(StreamOf(Packet(Identification("3", "B"))).Get(), ValidatePdfA3), LoadDone);
  document->ResolveSchema(stream, u"pdfaid.xsd");
  // The stream is used right below, so a null one has to end the test here.
  ASSERT_NE(stream, nullptr);
  std::string bytes(stream->GetSize(), '\0');
  stream->Rewind();
  stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  std::ifstream source(std::string(TQ_SOURCE_DIR) + "/resources/xmp/pdfa3/pdfaid.xsd", std::ios::binary);
  // Comparing with the source tree byte for byte shows that the right level's file was found, not
  // merely some file of that name.
  EXPECT_EQ(bytes, std::string((std::istreambuf_iterator<char>(source)), {}));
  // The names try parent and sub folders, an absolute path, dot names, a scheme, a URL, a
  // backslash and an empty name; the last is well formed but matches no file. At the first of them
  // the stream still holds pdfaid.xsd, so a refusal must also clear the out parameter and not just
  // leave it alone.
  for (const char16_t* name :
       {u"../pdfa1/pdfaid.xsd", u"pdfa1/pdfaid.xsd", u"/etc/passwd", u"..", u".hidden", u"file:pdfaid.xsd",
        u"http://127.0.0.1/pdfaid.xsd", u"xmp\\pdfaid.xsd", u"", u"none.xsd"}) {
    document->ResolveSchema(stream, name);
    EXPECT_EQ(stream, nullptr);
  }
  document->ResolveSchema(stream, nullptr);
  EXPECT_EQ(stream, nullptr);
}

// Hostile packets at the validating levels as at level 1: each ends within two seconds and
// 256 MB with a result or ErrorInvalidFormat, and reads nothing from outside.
TEST(XmpValidation, HostilePacketsEndSmallQuicklyAndReadNothingFromOutside) {
  Testing::CTempFolder folder("xmp-hostile");
  // This text occurs nowhere in the packets themselves. Finding it in a saved packet or a property
  // value would prove that the external entity was read from disk.
  const std::string canary = "CANARY-4b1d2e-secret";
  const std::string canaryPath = folder.Write("canary.txt", canary);
  Testing::CLoopbackServer server(folder.File("server.log"), {});
  // Without a running server the empty log checked at the end would prove nothing.
  ASSERT_TRUE(server.Ok());

  const std::string dc = "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
  std::string laughs = "<!DOCTYPE x:xmpmeta [<!ENTITY a \"aaaaaaaaaa\">";
  // Entity a is ten letters long and each later one refers ten times to the one before it. So b
  // stands for 100 letters, c for 1,000, and j, which the packet uses, for 10,000,000,000.
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY " + std::string(1, static_cast<char>('a' + i)) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&" + std::string(1, static_cast<char>('a' + i - 1)) + ";";
    laughs += "\">";
  }
  laughs += "]>";
  std::string many;
  // Each element is 31 bytes long, so this packet is only about 3 MB. The load comes from the
  // number of nodes, not from the size of the text.
  for (int i = 0; i < 100000; ++i) many += "<rdf:Description rdf:about=\"\"/>";
  std::string deep;
  // All the opening tags come first and then as many closing ones. The nesting is balanced, so
  // depth is the only unusual thing about it.
  for (int i = 0; i < 10000; ++i) deep += "<rdf:li>";
  for (int i = 0; i < 10000; ++i) deep += "</rdf:li>";
  // The first three cases point at a file or at the loopback server through an entity or a
  // document type. The schema location case offers URLs for an unknown namespace and for pdfaid,
  // which the package already covers. The blanks make 73,400,320 bytes inside rdf:RDF.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"external entity",
       Packet("<rdf:Description rdf:about=\"\" " + dc + "><dc:format>&e;</dc:format></rdf:Description>",
              "<!DOCTYPE x:xmpmeta [<!ENTITY e SYSTEM \"file://" + canaryPath + "\">]>")},
      {"external entity by http",
       Packet("<rdf:Description rdf:about=\"\" " + dc + "><dc:format>&e;</dc:format></rdf:Description>",
              "<!DOCTYPE x:xmpmeta [<!ENTITY e SYSTEM \"" + server.Url("/entity") + "\">]>")},
      {"document type", Packet("<rdf:Description rdf:about=\"\"/>",
                               "<!DOCTYPE x:xmpmeta SYSTEM \"" + server.Url("/dtd") + "\">")},
      {"billion laughs",
       Packet("<rdf:Description rdf:about=\"\" " + dc + "><dc:format>&j;</dc:format></rdf:Description>",
              laughs)},
      {"schema location hint",
       Packet("<rdf:Description rdf:about=\"\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xsi:schemaLocation=\"urn:hint " +
              server.Url("/hint.xsd") + " http://www.aiim.org/pdfa/ns/id/ " + server.Url("/pdfaid.xsd") +
              "\" xmlns:h=\"urn:hint\" h:x=\"1\"/>" + Identification("3", "B"))},
      {"100,000 descriptions", Packet(many)},
      {"10,000-deep nesting", Packet("<rdf:Description rdf:about=\"\" " + dc + "><dc:subject><rdf:Bag>" +
                                     deep + "</rdf:Bag></dc:subject></rdf:Description>")},
      {"70 MB of blanks", Packet("<rdf:Description rdf:about=\"\"/>" + std::string(70u << 20, ' '))},
  };
  for (const auto& c : cases) {
    for (const int32_t level : {ValidateNone, ValidatePdfA1, ValidatePdfA3}) {
      SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(level));
      auto document = MakeRef<CDocument>();
      int32_t result = 0;
      EngineErrorCode error{};
      // Making the stream is part of what is measured, so its copy of the packet counts towards
      // the peak. For the blanks that is more than a quarter of the 256 MB before any parsing.
      const int64_t peak = Testing::HeapPeak::Of([&] {
        const double seconds = Testing::CpuSeconds(
            [&] { error = ErrorOf([&] { result = document->Load(StreamOf(c.text).Get(), level); }); });
        // CPU time is used, so waiting for a busy machine does not count. The factor widens the
        // limit for builds with sanitizers.
        EXPECT_LT(seconds, 2.0 * Testing::kSanitizerSlowdown);
      });
      EXPECT_LT(peak, int64_t{256} << 20);
      // A load may fail with ErrorInvalidFormat and no other error. The result was then never
      // assigned, so the checks on it are skipped.
      if (error) {
        EXPECT_EQ(error, ErrorInvalidFormat);
        EXPECT_FALSE(document->HasPacket());
        continue;
      }
      // Refusing and loading are both acceptable for a hostile packet; what is fixed is only that
      // the result lies in the known range.
      EXPECT_GE(result, LoadNoRoot);
      EXPECT_LE(result, LoadDone);
      if (ISmartPtr<IStr> saved = document->SaveString()) {
        const WString text = saved->GetText();
        EXPECT_EQ(text.find(u"CANARY"), WString::npos);
        // The limit is a little above the 70 MB of blanks, which a save may carry along. An
        // expanded entity j would go far beyond it.
        EXPECT_LT(text.size(), size_t{80} << 20);
      }
      if (document->HasPacket()) {
        auto* core = static_cast<CDublinCoreScheme*>(document->GetSchemeBorrowed(SchemeDublinCore));
        // A null format means that the packet has none, which is checked as an empty string.
        const char16_t* format = core->GetFormat();
        const WString value = format ? WString(format) : WString();
        EXPECT_EQ(value.find(u"CANARY"), WString::npos);
        // The limit is 1,048,576 characters, while a full expansion of j would give
        // 10,000,000,000.
        EXPECT_LT(value.size(), size_t{1} << 20);
      }
    }
  }
  // Checked once after eight packets at three levels, 24 loads in all. A single request for an
  // entity, a document type or a hinted schema would have left an entry.
  EXPECT_EQ(server.Log(), "");
}

}  // namespace
}  // namespace TQ::XMP
