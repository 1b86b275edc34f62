// XMP packets against two other metadata tools: what the schemes write reads back the same in
// exiftool and exempi, packets written by exiftool and Ghostscript read with the values the
// tools show, dates keep their instant across zones, and objects of a replaced packet raise.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/metadata/xmp/pdfa_schemes.h"
#include "engine/metadata/xmp/standard_schemes.h"
#include "engine/metadata/xmp/xmp_document.h"
#include "engine/metadata/xmp/xmp_structures.h"
#include "engine/metadata/xmp/xmp_text.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::XMP {
namespace {

using Testing::ErrorOf;

// The same URI is used to write the custom properties and to look them up after reloading, since
// the document finds a custom scheme by its namespace.
constexpr char16_t kMine[] = u"urn:example:mine#";

class ZoneScope {
 public:
  // Dates are written with the application's offset, so a test that expects +02:00 in the text has
  // to fix the zone itself. Otherwise its result would depend on the settings it happens to start
  // with.
  explicit ZoneScope(int32_t minutes) : m_saved(CApp::Instance()->GetSettings()->GetTimeZoneOffset()) {
    CApp::Instance()->GetSettings()->SetTimeZoneOffset(minutes);
  }
  ~ZoneScope() { CApp::Instance()->GetSettings()->SetTimeZoneOffset(m_saved); }

 private:
  int32_t m_saved;
};

// The byte strings can be compared directly with tool output, which is UTF-8 as well.
std::string Utf8(const char16_t* text) {
  const AString bytes = WideToUtf8Text(text);
  return std::string(bytes.begin(), bytes.end());
}

std::string SavedBytes(CDocument* document) {
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  document->Save(out.Get());
  std::string bytes(out->GetSize(), '\0');
  out->Rewind();
  if (!bytes.empty()) out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

ISmartPtr<CMemoryStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

// Binary mode keeps the bytes as the tool wrote them. A file that cannot be opened gives an empty
// string rather than an error, so the failure shows up in the Load that follows.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// "[Group] Tag : value" lines of `exiftool -a -G1 -s` as "Group:Tag" -> value.
std::map<std::string, std::string> Exiftool(const std::string& path) {
  const Testing::ProgramResult run = Testing::RunProgram({"exiftool", "-a", "-G1", "-s", path}, false);
  std::map<std::string, std::string> tags;
  std::istringstream lines(run.output);
  for (std::string line; std::getline(lines, line);) {
    // For a line like "[XMP-dc] Title : Grüße" the group is the text between the brackets, and the
    // tag is what lies between the bracket and the first " : ". Colons inside a date such as
    // 2024:05:06 have no spaces around them and do no harm.
    const size_t close = line.find(']');
    const size_t colon = line.find(" : ");
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos) continue;
    std::string tag = line.substr(close + 1, colon - close - 1);
    // exiftool pads tag names with spaces to line up its output, so both ends are trimmed before
    // the name becomes part of the key.
    tag.erase(0, tag.find_first_not_of(' '));
    tag.erase(tag.find_last_not_of(' ') + 1);
    // With -a the tool lists duplicate tags too; assigning through the map means that the last one
    // wins.
    tags[line.substr(1, close - 1) + ":" + tag] = line.substr(colon + 3);
  }
  return tags;
}

std::string Exempi(const std::string& path, const std::string& property) {
  // The tool ends its output with a line break. Only line ends are taken off, so spaces at the end
  // of a value still count in the comparison.
  std::string value = Testing::RunProgram({"exempi", "-X", "-g", property, path}, false).output;
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

DateRecord Date(uint16_t y, uint16_t mo, uint16_t d, uint16_t h, uint16_t mi, uint16_t s) {
  DateRecord r{};
  r.year = y;
  r.month = mo;
  r.day = d;
  r.hour = h;
  r.minute = mi;
  r.second = s;
  return r;
}

TEST(XmpPeers, PropertiesSetThroughTheSchemesReadBackTheSameInExiftoolAndExempi) {
  // Has to be in place before the first date setter, because the offset becomes part of the stored
  // text. It is a fixed offset without summer time, so the December date gets +02:00 just like the
  // one in May.
  ZoneScope zone(120);
  auto document = MakeRef<CDocument>();
  document->CreateNew();
  auto* dc = static_cast<CDublinCoreScheme*>(document->GetSchemeBorrowed(SchemeDublinCore));
  dc->SetTitle(u"Grüße");
  // The order of the AddItem calls is the order in the array, which the indexed exempi lookups and
  // exiftool's joined list both depend on.
  IRdfContainer* creators = dc->GetCreatorArray(true);
  creators->AddItem()->SetValue(u"Anna Ärger");
  creators->AddItem()->SetValue(u"Bert");
  IRdfContainer* subjects = dc->GetSubjectArray(true);
  subjects->AddItem()->SetValue(u"alpha");
  subjects->AddItem()->SetValue(u"beta");
  dc->SetDate(Date(2024, 5, 6, 7, 8, 9));
  auto* basic = static_cast<CXMPBasicScheme*>(document->GetSchemeBorrowed(SchemeXmpBasic));
  basic->SetCreateDate(Date(2024, 5, 6, 7, 8, 9));
  basic->SetModifyDate(Date(2025, 12, 31, 23, 59, 58));
  auto* id = static_cast<CPDFAIdentScheme*>(document->GetSchemeBorrowed(SchemePdfaId));
  id->SetPart(3);
  id->SetConformance(u"B");
  auto* fx = static_cast<CFacturXScheme*>(document->GetSchemeBorrowed(SchemeFacturX));
  fx->SetDocumentType(u"INVOICE");
  fx->SetDocumentFileName(u"factur-x.xml");
  fx->SetVersion(u"1.0");
  fx->SetConformanceLevel(u"EN 16931");
  auto* pdfx = static_cast<CPDFExtScheme*>(document->GetSchemeBorrowed(SchemePdfExt));
  pdfx->SetProperty(u"My Key", u"a value");
  // A custom namespace is declared and filled; saved and loaded again it is a custom scheme.
  auto mine = MakeRef<CCustomScheme>(document->GetRdf(), kMine);
  // Without a declared prefix no element can be named, so writing raises. A second Declare further
  // down raises as well, even with another prefix.
  EXPECT_EQ(ErrorOf([&] { mine->SetProperty(u"thing", u"x"); }), ErrorInvalidUse);
  mine->Declare(u"my", nullptr);
  mine->SetProperty(u"thing", u"Straße 5");
  EXPECT_EQ(ErrorOf([&] { mine->Declare(u"my2", nullptr); }), ErrorInvalidUse);

  Testing::CTempFolder folder("xmp-peers");
  // The folder lives until the end of the test, so both tools and the reload below can read the
  // same file.
  const std::string path = folder.Write("packet.xmp", SavedBytes(document.Get()));
  // exiftool shows values in its own way: tag names start with a capital (thing becomes Thing),
  // array items are joined with a comma and a space, and date parts are separated by colons.
  const std::map<std::string, std::string> expected = {
      {"XMP-dc:Title", "Grüße"},
      {"XMP-dc:Creator", "Anna Ärger, Bert"},
      {"XMP-dc:Subject", "alpha, beta"},
      {"XMP-dc:Date", "2024:05:06 07:08:09+02:00"},
      {"XMP-xmp:CreateDate", "2024:05:06 07:08:09+02:00"},
      {"XMP-xmp:ModifyDate", "2025:12:31 23:59:58+02:00"},
      {"XMP-pdfaid:Part", "3"},
      {"XMP-pdfaid:Conformance", "B"},
      {"XMP-fx:DocumentType", "INVOICE"},
      {"XMP-fx:DocumentFileName", "factur-x.xml"},
      {"XMP-fx:Version", "1.0"},
      {"XMP-fx:ConformanceLevel", "EN 16931"},
      // The space of the name is written as U+2182 and its code, which exiftool leaves out of
      // its tag names.
      {"XMP-pdfx:My0020Key", "a value"},
      {"XMP-my:Thing", "Straße 5"},
  };
  const std::map<std::string, std::string> shown = Exiftool(path);
  for (const auto& [tag, value] : expected) {
    auto found = shown.find(tag);
    // Must be an assertion that stops the test, because the next line reads through the iterator.
    ASSERT_NE(found, shown.end()) << tag;
    EXPECT_EQ(found->second, value) << tag;
  }
  // Array indices in these paths start at 1. In the pdfx name the escape takes exactly four hex
  // digits, U+2182, and the 0020 after it is plain text: the hexadecimal code of the replaced
  // space.
  const std::pair<const char*, const char*> exempi[] = {
      {"dc:title[1]", "Grüße"},
      {"dc:creator[1]", "Anna Ärger"},
      {"dc:creator[2]", "Bert"},
      {"dc:subject[2]", "beta"},
      {"dc:date[1]", "2024-05-06T07:08:09+02:00"},
      {"xmp:CreateDate", "2024-05-06T07:08:09+02:00"},
      {"pdfaid:part", "3"},
      {"pdfaid:conformance", "B"},
      {"pdfx:My\u21820020Key", "a value"},
  };
  for (const auto& [property, value] : exempi) EXPECT_EQ(Exempi(path, property), value) << property;

  // Our own reading of the saved packet gives the same, the custom namespace as a custom scheme.
  auto again = MakeRef<CDocument>();
  ASSERT_EQ(again->Load(StreamOf(ReadFile(path)).Get(), ValidatePdfA3), LoadDone);
  ICustomScheme* custom = again->GetCustomScheme(kMine);
  ASSERT_NE(custom, nullptr);
  // Lets the scheme find the packet's prefix, which GetProperty on the next line needs.
  EXPECT_TRUE(custom->Exists());
  EXPECT_EQ(Utf8(custom->GetProperty(u"thing")), "Straße 5");
  EXPECT_EQ(Utf8(static_cast<CPDFExtScheme*>(again->GetSchemeBorrowed(SchemePdfExt))->GetProperty(u"My Key")),
            "a value");
  EXPECT_EQ(Utf8(static_cast<CDublinCoreScheme*>(again->GetSchemeBorrowed(SchemeDublinCore))->GetCreator()),
            "Anna Ärger");
}

// 01:30 at two hours ahead is 23:30 at zone zero on the day before, so the result crosses the day,
// the month and the year: 31 December 2023.
TEST(XmpPeers, ADateWrittenAtPlusTwoHoursReadsAsTheSameInstantAtZoneZero) {
  std::string saved;
  {
    // The inner block ends this scope before the zone is set to 0, and saved is declared outside
    // so that the text outlives it.
    ZoneScope zone(120);
    auto document = MakeRef<CDocument>();
    document->CreateNew();
    static_cast<CXMPBasicScheme*>(document->GetSchemeBorrowed(SchemeXmpBasic))
        ->SetCreateDate(Date(2024, 1, 1, 1, 30, 0));
    saved = SavedBytes(document.Get());
    // XMP dates use the form with separators, unlike DateTimeToISO, which would write
    // 20240101T013000+0200.
    EXPECT_NE(saved.find("2024-01-01T01:30:00+02:00"), std::string::npos);
  }
  ZoneScope zone(0);
  auto document = MakeRef<CDocument>();
  ASSERT_EQ(document->Load(StreamOf(saved).Get(), ValidateNone), LoadDone);
  const DateRecord read =
      static_cast<CXMPBasicScheme*>(document->GetSchemeBorrowed(SchemeXmpBasic))->GetCreateDate();
  EXPECT_EQ(read.year, 2023);
  EXPECT_EQ(read.month, 12);
  EXPECT_EQ(read.day, 31);
  EXPECT_EQ(read.hour, 23);
  EXPECT_EQ(read.minute, 30);
}

TEST(XmpPeers, PacketsOfExiftoolAndGhostscriptReadWithTheValuesTheToolsShow) {
  Testing::CTempFolder folder("xmp-written");
  // exiftool writes a packet of its own from tag values.
  const std::string byExiftool = folder.File("exiftool.xmp");
  // Repeating the Creator argument builds a list of two names. The status is asserted because
  // without the file nothing below can be compared.
  ASSERT_EQ(Testing::RunProgram({"exiftool", "-q", "-o", byExiftool, "-XMP-dc:Title=Überschrift",
                                 "-XMP-dc:Creator=Eva", "-XMP-dc:Creator=Fritz", "-XMP-dc:Subject=k1",
                                 "-XMP-pdf:Producer=Press 1", "-XMP-xmp:CreatorTool=Tool 2"})
                .status,
            0);
  // Ghostscript's PDF/A output, its packet taken out by pikepdf (the distribution's interpreter).
  const std::string ps = folder.Write("page.ps", "%!PS\n72 72 moveto 100 100 lineto stroke showpage\n");
  const std::string pdf = folder.File("gs.pdf");
  ASSERT_EQ(
      Testing::RunProgram({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-dPDFA=2",
                           "-sColorConversionStrategy=RGB", "-dPDFACompatibilityPolicy=1", "-o", pdf, ps})
          .status,
      0);
  const std::string byGs = folder.File("gs.xmp");
  // read_bytes gives the decoded stream, so the file holds the plain packet even if the PDF stores
  // it compressed.
  ASSERT_EQ(Testing::RunProgram(
                {"/usr/bin/python3", "-c",
                 "import sys, pikepdf\n"
                 "open(sys.argv[2], 'wb').write(pikepdf.open(sys.argv[1]).Root.Metadata.read_bytes())",
                 pdf, byGs})
                .status,
            0);
  for (const std::string& path : {byExiftool, byGs}) {
    SCOPED_TRACE(path);
    // The expected values come from exiftool at run time, so what Ghostscript writes about itself
    // may change without breaking the test.
    const std::map<std::string, std::string> shown = Exiftool(path);
    auto document = MakeRef<CDocument>();
    ASSERT_EQ(document->Load(StreamOf(ReadFile(path)).Get(), ValidatePdfA3), LoadDone);
    auto* dc = static_cast<CDublinCoreScheme*>(document->GetSchemeBorrowed(SchemeDublinCore));
    auto* pdfScheme = static_cast<CAdobePDFScheme*>(document->GetSchemeBorrowed(SchemeAdobePdf));
    auto* basic = static_cast<CXMPBasicScheme*>(document->GetSchemeBorrowed(SchemeXmpBasic));
    auto* id = static_cast<CPDFAIdentScheme*>(document->GetSchemeBorrowed(SchemePdfaId));
    // A packet may lack some of these properties. The comparison relies on Utf8 giving an empty
    // string for a missing text and on GetPart giving 0.
    const std::pair<std::string, std::string> read[] = {
        {"XMP-dc:Title", Utf8(dc->GetTitle())},
        {"XMP-pdf:Producer", Utf8(pdfScheme->GetProducer())},
        {"XMP-xmp:CreatorTool", Utf8(basic->GetCreatorTool())},
        {"XMP-pdfaid:Part", std::to_string(id->GetPart())},
        {"XMP-pdfaid:Conformance", Utf8(id->GetConformance())},
    };
    // What the tool does not show we find neither (exiftool writes no identification).
    for (const auto& [tag, ours] : read) {
      auto found = shown.find(tag);
      // For a tag the tool does not list, the expected text is 0 for the part, which is a number
      // turned into text, and empty for the others.
      EXPECT_EQ(ours, found == shown.end() ? (tag == "XMP-pdfaid:Part" ? "0" : "") : found->second) << tag;
    }
    // The loop above would also pass if tool and reader both found no part; this fixes the value
    // for the packet that must have one.
    if (path == byGs) EXPECT_EQ(id->GetPart(), 2);
    // Array items one by one, as exiftool lists them joined.
    std::string creators;
    // A packet without creators gives null here, so the joined text stays empty and matches the
    // empty text expected when the tool lists none.
    if (IRdfContainer* array = dc->GetCreatorArray(false)) {
      for (int32_t i = 0; i < array->GetCount(); ++i) {
        if (!creators.empty()) creators += ", ";
        creators += Utf8(array->GetItem(i)->GetValue());
      }
    }
    auto shownCreators = shown.find("XMP-dc:Creator");
    EXPECT_EQ(creators, shownCreators == shown.end() ? "" : shownCreators->second);
  }
}

// pikepdf writes a packet through its own metadata editor into a PDF.
TEST(XmpPeers, PikepdfPacketsReadWithTheirValues) {
  Testing::CTempFolder folder("xmp-pikepdf");
  const std::string pdf = folder.File("meta.pdf");
  // The script saves the PDF, opens it again and takes the packet from the saved file, so the test
  // reads what really ended up in the PDF. Turning off set_pikepdf_as_editor keeps the library
  // from recording itself as the editor.
  ASSERT_EQ(Testing::RunProgram(
                {"/usr/bin/python3", "-c",
                 "import sys, pikepdf\n"
                 "p = pikepdf.new()\n"
                 "p.add_blank_page()\n"
                 "with p.open_metadata(set_pikepdf_as_editor=False) as m:\n"
                 "    m['dc:title'] = 'Titel ß'\n"
                 "    m['dc:creator'] = ['Ida', 'Jan']\n"
                 "    m['pdf:Keywords'] = 'k1 k2'\n"
                 "p.save(sys.argv[1])\n"
                 "open(sys.argv[2], 'wb').write(pikepdf.open(sys.argv[1]).Root.Metadata.read_bytes())",
                 pdf, folder.File("meta.xmp")})
                .status,
            0);
  auto document = MakeRef<CDocument>();
  ASSERT_EQ(document->Load(StreamOf(ReadFile(folder.File("meta.xmp"))).Get(), ValidatePdfA3), LoadDone);
  auto* dc = static_cast<CDublinCoreScheme*>(document->GetSchemeBorrowed(SchemeDublinCore));
  EXPECT_EQ(Utf8(dc->GetTitle()), "Titel ß");
  // Asserted, because the count on the next line is read through this pointer.
  ASSERT_NE(dc->GetCreatorArray(false), nullptr);
  EXPECT_EQ(dc->GetCreatorArray(false)->GetCount() >= 2, true);
  EXPECT_EQ(Utf8(static_cast<CAdobePDFScheme*>(document->GetSchemeBorrowed(SchemeAdobePdf))->GetKeywords()),
            "k1 k2");
}

// Schemes, arrays, items and structures can outlive the tree they were made for. Their methods
// must notice that the packet has been replaced and raise ErrorInvalidUse, getters included,
// instead of reporting an empty result that looks like a missing property.
TEST(XmpPeers, ObjectsOfAReplacedPacketRaiseInsteadOfTouchingIt) {
  auto document = MakeRef<CDocument>();
  document->CreateNew();
  // An owning pointer keeps the scheme object alive when the document lets go of it; structure
  // does the same for the schema. extension is just a typed view of held.
  ISmartPtr<IScheme> held = document->GetScheme(SchemePdfaExtension);
  auto* extension = static_cast<CPDFAExtScheme*>(held.Get());
  IRdfContainer* schemas = extension->GetSchemas(true);
  IRdfProperty* item = schemas->AddItem();
  auto* schema = static_cast<CPDFASchemaScheme*>(item->GetStructure());
  schema->SetNamespaceURI(u"urn:x#");
  ISmartPtr<IScheme> structure(schema);
  EXPECT_EQ(extension->FindSchema(u"urn:x#"), schema);
  // A load that fails replaces the tree with none.
  EXPECT_EQ(document->LoadString(u"<a/>", ValidateNone), LoadNotXmpMeta);
  EXPECT_FALSE(document->HasPacket());
  EXPECT_EQ(ErrorOf([&] { held->Exists(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { extension->GetSchemas(false); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { schemas->GetCount(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { item->GetLang(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { structure->Remove(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { schema->GetNamespaceURI(); }), ErrorInvalidUse);
  // A load that raises leaves no packet either; new schemes are then none.
  document->CreateNew();
  // CreateNew makes the document usable again after the failed load; this scheme belongs to the
  // new tree and goes stale with the next load.
  ISmartPtr<IScheme> second = document->GetScheme(SchemeDublinCore);
  EXPECT_EQ(ErrorOf([&] { document->LoadString(u"<x:xmpmeta", ValidateNone); }), ErrorInvalidFormat);
  EXPECT_FALSE(document->HasPacket());
  // Without a packet GetScheme gives null, so a caller has to check the result before using it.
  EXPECT_EQ(document->GetScheme(SchemeDublinCore), nullptr);
  EXPECT_EQ(ErrorOf([&] { second->Remove(); }), ErrorInvalidUse);
}

}  // namespace
}  // namespace TQ::XMP
