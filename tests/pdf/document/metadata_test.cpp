// The catalog's XMP metadata: the packet brought in line with the document information at save
// (read back with pdfinfo and xmllint), the PDF/A level read from it, an untouched packet, and
// page metadata.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/metadata/xmp/pdfa_schemes.h"
#include "engine/metadata/xmp/standard_schemes.h"
#include "engine/metadata/xmp/xmp_document.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/save/save_options.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ::PDF {
namespace {

// The references inside these bodies fix each entry's place: the first is object 1, the second
// object 2 and the page object 3. An entry put in front of another would break the /Pages, /Kids
// and /Parent references.
const std::vector<std::string> kOnePage = {"<< /Type /Catalog /Pages 2 0 R >>",
                                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"};

// The stream is appended after the three bodies of kOnePage and so becomes object 4, the number
// that the replaced catalog names. A fourth entry in kOnePage would shift it, and /Metadata would
// then point at the wrong object.
std::string WithMetadata(const std::string& packet) {
  std::vector<std::string> objects = kOnePage;
  objects[0] = "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>";
  // The length counts the packet's bytes and leaves out the line break before endstream, so a
  // reader gets back exactly the packet. The byte comparison with qpdf's output depends on this.
  objects.push_back("<< /Type /Metadata /Subtype /XML /Length " + std::to_string(packet.size()) +
                    " >>\nstream\n" + packet + "\nendstream");
  return Testing::MakePdf(objects);
}

// The body is a run of rdf:Description elements. An empty body still gives well-formed XML, with
// an rdf:RDF that states nothing, which the test of damaged packets uses.
std::string Packet(const std::string& body) {
  return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
         body + "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// The checks are EXPECT and not ASSERT because a fatal gtest assertion returns without a value and
// cannot stand in a function that returns one. When the metadata is missing, the failure is
// recorded and the caller goes on with a document into which nothing was loaded.
ISmartPtr<XMP::CDocument> PacketOf(CDocProps* props) {
  auto document = MakeRef<XMP::CDocument>();
  ISmartPtr<IStr> text = props->GetMetadata();
  EXPECT_NE(text, nullptr);
  if (text) EXPECT_EQ(document->LoadString(text->GetText(), 1), XMP::LoadDone);
  return document;
}

std::string Utf8(const WString& text) {
  const AString bytes = WideToUtf8(text);
  return std::string(bytes.begin(), bytes.end());
}

TEST(Metadata, UpdateWritesTheInformationThatPdfinfoReports) {
  // The last title ends in U+1F600, which lies outside the basic plane: two char16_t units (D83D
  // DE00) but four bytes in UTF-8. It fails if a surrogate pair is converted one unit at a time.
  const char16_t* titles[] = {u"Ελληνικός τίτλος", u"日本語の題名", u"Smile \U0001F600"};
  for (const char16_t* title : titles) {
    SCOPED_TRACE(Utf8(title));
    auto dom = ::TQ::PDF::Test::Open(Testing::MakePdf(kOnePage));
    CDocProps* props = dom->GetDocProps();
    props->SetInfoText(u"Title", title);
    props->SetInfoText(u"Author", u"Ann Ó");
    // The empty keyword between the two semicolons keeps its place. The text splits into a, b,
    // nothing and c, so below the subject array has four items, item 2 has a null value and item 3
    // is c.
    props->SetInfoText(u"Keywords", u"a;b;;c");
    props->SetInfoText(u"Department", u"Sales");
    props->SetInfoText(u"CreationDate", u"D:20240102030405+01'00'");
    // The document starts without a packet, so what pdfinfo prints as metadata below was created
    // by this save. The next test leaves the switch alone and gets its old packet back.
    props->GetSaveOptions()->SetSaveSwitch3(true);
    const std::string saved = ::TQ::PDF::Test::Saved(*dom);

    Testing::CTempFolder folder("metadata-test");
    const std::string path = folder.Write("saved.pdf", saved);
    const Testing::ProgramResult meta = Testing::RunProgram({"pdfinfo", "-meta", path}, false);
    ASSERT_EQ(meta.status, 0);
    const std::string xml = folder.Write("meta.xml", meta.output);
    // xmllint ends with a status other than zero when the packet is not well-formed, and --nonet
    // keeps it from fetching anything over the network.
    EXPECT_EQ(Testing::RunProgram({"xmllint", "--noout", "--nonet", xml}).status, 0) << meta.output;
    const Testing::ProgramResult info = Testing::RunProgram({"pdfinfo", path}, false);
    // pdfinfo pads its labels to a fixed column, so the run of spaces belongs to the text searched
    // for. The closing line break makes sure the title ends there and is not just the start of a
    // longer one.
    EXPECT_NE(info.output.find("Title:           " + Utf8(title) + "\n"), std::string::npos) << info.output;

    auto reopened = ::TQ::PDF::Test::Open(saved);
    CDocProps* again = reopened->GetDocProps();
    ISmartPtr<XMP::CDocument> packet = PacketOf(again);
    // The scheme pointers are raw and hold no reference of their own, so packet has to stay in
    // scope for as long as they are used.
    auto* dc = static_cast<XMP::CDublinCoreScheme*>(packet->GetSchemeBorrowed(XMP::SchemeDublinCore));
    auto* pdf = static_cast<XMP::CAdobePDFScheme*>(packet->GetSchemeBorrowed(XMP::SchemeAdobePdf));
    auto* basic = static_cast<XMP::CXMPBasicScheme*>(packet->GetSchemeBorrowed(XMP::SchemeXmpBasic));
    auto* pdfx = static_cast<XMP::CPDFExtScheme*>(packet->GetSchemeBorrowed(XMP::SchemePdfExt));
    EXPECT_EQ(WString(dc->GetTitle()), title);
    EXPECT_EQ(WString(dc->GetCreator()), u"Ann Ó");
    // The test sets no producer, so the packet is compared with whatever the information
    // dictionary holds after the save instead of a fixed text.
    EXPECT_EQ(WString(pdf->GetProducer()), GetRefStringText(again->GetInfoText(u"Producer").Get()));
    // The dates are compared as values because the two places write them differently: the
    // dictionary in the D: form with its +01'00' offset, XMP in the ISO 8601 form.
    EXPECT_EQ(CompareDates(basic->GetCreateDate(), again->GetCreationDate()), 0);
    EXPECT_EQ(CompareDates(basic->GetModifyDate(), again->GetModDate()), 0);
    // Two unset dates could also compare as equal, so the year shows that the save really wrote a
    // modification date, which the test never set.
    EXPECT_NE(basic->GetModifyDate().year, 0);
    XMP::IRdfContainer* subject = dc->GetSubjectArray(false);
    ASSERT_NE(subject, nullptr);
    ASSERT_EQ(subject->GetCount(), 4);
    EXPECT_EQ(subject->GetItem(2)->GetValue(), nullptr);
    EXPECT_EQ(WString(subject->GetItem(3)->GetValue()), u"c");
    EXPECT_EQ(WString(pdfx->GetProperty(u"Department")), u"Sales");
  }
}

TEST(Metadata, SavingWithoutTheOptionOrALevelKeepsThePacket) {
  // The two spaces between the attributes are a marker. An XML parser does not report white space
  // between attributes, so a packet that was parsed and written again would lose them and fail the
  // byte comparison.
  const std::string packet = Packet(
      "<rdf:Description rdf:about=\"\"  xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>odd  spacing"
      "</dc:format></rdf:Description>");
  auto dom = ::TQ::PDF::Test::Open(WithMetadata(packet));
  // This makes the dictionary disagree with the packet, so the packet's survival below is not just
  // the result of having nothing to update.
  dom->GetDocProps()->SetInfoText(u"Title", u"changed");
  const std::string saved = ::TQ::PDF::Test::Saved(*dom);
  // The stream's bytes as qpdf reads them from the file, undecoded.
  Testing::CTempFolder folder("metadata-kept");
  const std::string path = folder.Write("kept.pdf", saved);
  const std::string json = Testing::RunProgram({"qpdf", "--json=2", "--json-key=qpdf", path}, false).output;
  // The text searched for is 14 characters long, so at + 14 is the first character of the
  // reference. From a value such as "4 0 R" the cut up to the next space gives the object number,
  // 4.
  const size_t at = json.find("\"/Metadata\": \"");
  ASSERT_NE(at, std::string::npos) << json;
  const std::string number = json.substr(at + 14, json.find(' ', at + 14) - (at + 14));
  const Testing::ProgramResult raw =
      Testing::RunProgram({"qpdf", "--show-object=" + number, "--raw-stream-data", path}, false);
  // Because the stream's filters are not undone, equality also shows that the save did not
  // compress the packet.
  EXPECT_EQ(raw.output, packet);
  auto reopened = ::TQ::PDF::Test::Open(saved);
  ISmartPtr<IStr> text = reopened->GetDocProps()->GetMetadata();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(Utf8(WString(text->GetText())), packet);
}

TEST(Metadata, PdfaLevelIsReadWithItsConformance) {
  // The levels in the table follow a pattern: 16 for each part, plus 10, plus 0, 1 or 2 for A, B
  // or U. Part 2 with U gives 32 + 10 + 2 = 44. Part 4 and a part that is no number give 0.
  struct Case {
    const char* part;
    const char* conformance;
    int32_t level;
  } cases[] = {{"1", "A", 26}, {"1", "B", 27}, {"2", "A", 42}, {"2", "B", 43}, {"2", "U", 44},
               {"3", "A", 58}, {"3", "B", 59}, {"3", "U", 60}, {"4", "B", 0},  {"x", "B", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.part) + c.conformance);
    // Part and conformance stand here as attributes of rdf:Description, while the test of custom
    // schemas writes them as child elements. RDF allows both forms for simple properties, and
    // between them the tests cover both.
    const std::string packet =
        Packet(std::string("<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" "
                           "pdfaid:part=\"") +
               c.part + "\" pdfaid:conformance=\"" + c.conformance + "\"/>");
    auto dom = ::TQ::PDF::Test::Open(WithMetadata(packet));
    EXPECT_EQ(dom->GetDocProps()->GetSaveOptions()->GetPDFAConformance(), c.level);
  }
}

TEST(Metadata, GhostscriptPdfaFilesReadAsTheirBLevelsAndStaySo) {
  Testing::CTempFolder folder("metadata-gs");
  const std::pair<int, int32_t> levels[] = {{1, 27}, {2, 43}, {3, 59}};
  for (const auto& [part, level] : levels) {
    SCOPED_TRACE(part);
    const std::string path = folder.File("gs" + std::to_string(part) + ".pdf");
    // The part number goes into -dPDFA, and the policy value 1 makes Ghostscript leave out what
    // PDF/A forbids and still write a PDF/A file. The PostScript after -c draws the single page,
    // so no input file is needed.
    const Testing::ProgramResult made = Testing::RunProgram(
        {"gs", "-q", "-dPDFA=" + std::to_string(part), "-dBATCH", "-dNOPAUSE",
         "-sColorConversionStrategy=RGB", "-dPDFACompatibilityPolicy=1", "-sDEVICE=pdfwrite", "-o", path,
         "-c", "/Helvetica findfont 12 scalefont setfont 72 72 moveto (Hi) show showpage"});
    ASSERT_EQ(made.status, 0) << made.output;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator keep the line from being parsed as the
    // declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto dom = ::TQ::PDF::Test::Open(bytes);
    EXPECT_EQ(dom->GetDocProps()->GetSaveOptions()->GetPDFAConformance(), level);
    // No save switch is set here, so the part and the conformance must outlast an ordinary save of
    // a file that has a level.
    const std::string saved = ::TQ::PDF::Test::Saved(*dom);
    const std::string savedPath = folder.Write("saved" + std::to_string(part) + ".pdf", saved);
    const Testing::ProgramResult meta = Testing::RunProgram({"pdfinfo", "-meta", savedPath}, false);
    EXPECT_EQ(
        Testing::RunProgram({"xmllint", "--noout", "--nonet", folder.Write("m.xml", meta.output)}).status, 0);
    auto reopened = ::TQ::PDF::Test::Open(saved);
    EXPECT_EQ(reopened->GetDocProps()->GetSaveOptions()->GetPDFAConformance(), level);
    ISmartPtr<XMP::CDocument> packet = PacketOf(reopened->GetDocProps());
    auto* id = static_cast<XMP::CPDFAIdentScheme*>(packet->GetSchemeBorrowed(XMP::SchemePdfaId));
    EXPECT_EQ(id->GetPart(), part);
    EXPECT_EQ(WString(id->GetConformance()), u"B");

    // The refresh of the document information reads the level before anything else asked.
    auto refreshed = ::TQ::PDF::Test::Open(bytes);
    // The bytes are opened afresh because dom has already answered GetPDFAConformance above and
    // could not show that UpdateMetadata works without that call.
    refreshed->GetDocProps()->UpdateMetadata();
    ISmartPtr<XMP::CDocument> updated = PacketOf(refreshed->GetDocProps());
    auto* updatedId = static_cast<XMP::CPDFAIdentScheme*>(updated->GetSchemeBorrowed(XMP::SchemePdfaId));
    EXPECT_EQ(updatedId->GetPart(), part);
  }
}

TEST(Metadata, PdfaSaveKeepsTheConformanceAndDescribedCustomSchemas) {
  // Two custom schemas differ in one point: the extension schema container describes urn:kept# and
  // says nothing of urn:gone#. At part 1, level B, the save keeps the first and drops the second.
  const std::string packet = Packet(
      "<rdf:Description rdf:about=\"\" "
      "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\"><pdfaid:part>1</pdfaid:part>"
      "<pdfaid:conformance>B</pdfaid:conformance></rdf:Description>"
      "<rdf:Description rdf:about=\"\" xmlns:kept=\"urn:kept#\"><kept:v>1</kept:v></rdf:Description>"
      "<rdf:Description rdf:about=\"\" xmlns:gone=\"urn:gone#\"><gone:v>2</gone:v></rdf:Description>"
      "<rdf:Description rdf:about=\"\" xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\" "
      "xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\"><pdfaExtension:schemas><rdf:Bag>"
      "<rdf:li rdf:parseType=\"Resource\"><pdfaSchema:namespaceURI>urn:kept#</pdfaSchema:namespaceURI>"
      "<pdfaSchema:prefix>kept</pdfaSchema:prefix></rdf:li></rdf:Bag></pdfaExtension:schemas></"
      "rdf:Description>");
  auto dom = ::TQ::PDF::Test::Open(WithMetadata(packet));
  auto reopened = ::TQ::PDF::Test::Open(::TQ::PDF::Test::Saved(*dom));
  CDocProps* props = reopened->GetDocProps();
  EXPECT_EQ(props->GetSaveOptions()->GetPDFAConformance(), 27);
  ISmartPtr<XMP::CDocument> saved = PacketOf(props);
  auto* id = static_cast<XMP::CPDFAIdentScheme*>(saved->GetSchemeBorrowed(XMP::SchemePdfaId));
  EXPECT_EQ(WString(id->GetConformance()), u"B");
  EXPECT_NE(saved->GetCustomScheme(u"urn:kept#"), nullptr);
  ASSERT_NE(saved->GetCustomScheme(u"urn:kept#"), nullptr);
  EXPECT_TRUE(saved->GetCustomScheme(u"urn:kept#")->Exists());
  XMP::ICustomScheme* gone = saved->GetCustomScheme(u"urn:gone#");
  // A dropped schema may come back as null or as an object that does not exist in the packet; both
  // count as gone. The null test comes first so that Exists is not called on a null pointer.
  EXPECT_TRUE(!gone || !gone->Exists());
}

TEST(Metadata, UpdateKeepsWhatOnlyThePacketHolds) {
  // A title and author that only the packet states, and a PDF/A-4 identification (no level is
  // read for part 4); the information dictionary has no text.
  const std::string packet = Packet(
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt>"
      "<rdf:li xml:lang=\"x-default\">Gr\xC3\xBC\xC3\x9F" "e</rdf:li></rdf:Alt></dc:title><dc:creator><rdf:Seq>"
      "<rdf:li>Jane Roe</rdf:li></rdf:Seq></dc:creator></rdf:Description>"
      "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">"
      "<pdfaid:part>4</pdfaid:part><pdfaid:rev>2020</pdfaid:rev></rdf:Description>");
  auto dom = ::TQ::PDF::Test::Open(WithMetadata(packet));
  // The update is called directly, without a save, so the checks below see its result alone.
  dom->GetDocProps()->UpdateMetadata();
  ISmartPtr<XMP::CDocument> updated = PacketOf(dom->GetDocProps());
  auto* dc = static_cast<XMP::CDublinCoreScheme*>(updated->GetSchemeBorrowed(XMP::SchemeDublinCore));
  ASSERT_NE(dc->GetTitle(), nullptr);
  // The packet's bytes C3 BC and C3 9F are the UTF-8 forms of U+00FC and U+00DF. Its literal is
  // split before the e because a hex escape takes in every hex digit that follows, and e is one.
  EXPECT_EQ(WString(dc->GetTitle()), u"Gr\u00FC\u00DF" u"e");
  ASSERT_NE(dc->GetCreator(), nullptr);
  EXPECT_EQ(WString(dc->GetCreator()), u"Jane Roe");
  // Neither the dictionary nor the packet has a description, and the result must be null: the
  // update adds no empty element for a text that is missing.
  EXPECT_EQ(dc->GetDescription(), nullptr);
  auto* id = static_cast<XMP::CPDFAIdentScheme*>(updated->GetSchemeBorrowed(XMP::SchemePdfaId));
  // The table of levels above gives 0 for part 4, so this shows that the update does not clear an
  // identification for which it reads no level.
  EXPECT_EQ(id->GetPart(), 4);
  // The revision is looked for in the raw text. Starting the search at the value leaves the form
  // of the opening tag free, but the prefix must stay the same.
  EXPECT_NE(Utf8(WString(dom->GetDocProps()->GetMetadata()->GetText())).find("2020</pdfaid:rev>"),
            std::string::npos);
}

TEST(Metadata, DamagedPacketsAreReplacedAtSave) {
  // The three cases are text that is not XML, blanks alone, and well-formed XMP without a
  // property. The first needs its explicit std::string because a braced list in a range-for must
  // have elements of one type.
  for (const std::string& packet : {std::string("<not xmp"), std::string(200, ' '), Packet("")}) {
    auto dom = ::TQ::PDF::Test::Open(WithMetadata(packet));
    dom->GetDocProps()->SetInfoText(u"Title", u"T");
    dom->GetDocProps()->GetSaveOptions()->SetSaveSwitch3(true);
    auto reopened = ::TQ::PDF::Test::Open(::TQ::PDF::Test::Saved(*dom));
    ISmartPtr<XMP::CDocument> saved = PacketOf(reopened->GetDocProps());
    auto* dc = static_cast<XMP::CDublinCoreScheme*>(saved->GetSchemeBorrowed(XMP::SchemeDublinCore));
    // The fatal check guards the next line, which builds a WString from the pointer.
    ASSERT_NE(dc->GetTitle(), nullptr);
    EXPECT_EQ(WString(dc->GetTitle()), u"T");
  }
}

TEST(Metadata, PageMetadataRoundTrips) {
  auto dom = ::TQ::PDF::Test::Open(Testing::MakePdf(kOnePage));
  ISmartPtr<IPageEx> page = dom->GetDocProps()->GetPageTree()->GetPage(0);
  EXPECT_EQ(page->GetMetadata(), nullptr);
  // This packet has no xpacket wrapper and holds a character outside ASCII. It must come back as
  // the same text, so page metadata is neither completed nor normalised on the way through the
  // save.
  const WString packet = u"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">Ω</x:xmpmeta>";
  page->SetMetadata(packet.c_str());
  auto reopened = ::TQ::PDF::Test::Open(::TQ::PDF::Test::Saved(*dom));
  ISmartPtr<IPageEx> again = reopened->GetDocProps()->GetPageTree()->GetPage(0);
  ISmartPtr<IStr> text = again->GetMetadata();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(WString(text->GetText()), packet);
  // Null removes the entry, after which the page again answers null, as it did before any metadata
  // was set.
  again->SetMetadata(nullptr);
  EXPECT_EQ(again->GetMetadata(), nullptr);
}

}  // namespace
}  // namespace TQ::PDF
