// The invoice data tree on envelopes of every version, the e-invoice document's states and
// attachments, and the ZUGFeRD 1.0 document from conversion to check.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/metadata/einvoice/einvoice_document.h"
#include "engine/metadata/einvoice/invoice_data.h"
#include "engine/metadata/einvoice/invoice_page.h"
#include "engine/metadata/einvoice/zugferd_document.h"
#include "engine/metadata/xmp/pdfa_schemes.h"
#include "engine/metadata/xmp/xmp_document.h"
#include "engine/metadata/zugferd/invoice_stream.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/log_capture.h"
#include "tests/common/reader_checks.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::EInvoice {
namespace {

using Testing::ErrorOf;

// Callers get a stream standing at its first byte, because reading starts from the current
// position and Write leaves that at the end. Empty input skips Write and gives an empty stream,
// which the refusal test below uses as a case of its own. The size goes through uint32_t, so the
// bytes must stay under 4 GiB.
ISmartPtr<CMemoryStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

// GetBuffer returns the pointer and sets the length through its reference argument. Building the
// string from that length keeps zero bytes, which saved PDFs may contain. A null buffer becomes an
// empty string.
std::string TextOf(CMemoryStream* stream) {
  uint64_t count = 0;
  const uint8_t* bytes = stream->GetBuffer(count, 0);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), count) : std::string();
}

// Binary mode keeps PDF and PNG bytes unchanged. A file that can't be opened gives an empty
// string, not an error, so a test that depends on an external program's output has to check for
// emptiness itself.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Declares just the three prefixes that the envelopes use. The table below counts on the qdt
// prefix being absent here.
constexpr char kNs100[] =
    "xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
    "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\" "
    "xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100\"";

// Builds the smallest envelope that the cases accept: a context, an empty document element and an
// empty transaction. The prefix p must agree with ns: with p empty, ns has to declare the root's
// namespace as the default one, as defaultNs does below.
std::string Cii(const std::string& context, const std::string& ns = kNs100,
                const std::string& p = "rsm:", const std::string& r = "ram:") {
  // The context goes in as raw markup without escaping, so a case can put elements in any order,
  // leave the context empty or nest an element where text belongs.
  return "<" + p + "CrossIndustryInvoice " + ns + "><" + p + "ExchangedDocumentContext>" + context + "</" +
         p + "ExchangedDocumentContext><" + p + "ExchangedDocument/><" + p +
         "SupplyChainTradeTransaction/></" + p + "CrossIndustryInvoice>";
}

// The ID is pasted in unescaped as well. That lets a case pass an entity reference such as "&b;"
// and have the parser see it as one.
std::string Guideline(const std::string& id, const std::string& r = "ram:") {
  return "<" + r + "GuidelineSpecifiedDocumentContextParameter><" + r + "ID>" + id + "</" + r + "ID></" + r +
         "GuidelineSpecifiedDocumentContextParameter>";
}

// Valid only inside an envelope that declares both ram and udt. Whether it stands before or after
// the guideline changes the outcome, so cases join it by hand.
constexpr char kTest[] = "<ram:TestIndicator><udt:Indicator>true</udt:Indicator></ram:TestIndicator>";
constexpr char kProcess[] =
    "<ram:BusinessProcessSpecifiedDocumentContextParameter><ram:ID>A1</ram:ID>"
    "</ram:BusinessProcessSpecifiedDocumentContextParameter>";

// The version 1 envelope has another root, other names for its three children and other
// namespaces, so Cii can't build it. The level completes the guideline ID: "comfort" gives
// urn:ferd:CrossIndustryDocument:invoice:1p0:comfort.
std::string Zf1(const std::string& level) {
  return "<rsm:CrossIndustryDocument xmlns:rsm=\"urn:ferd:CrossIndustryDocument:invoice:1p0\" "
         "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12\" "
         "xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15\">"
         "<rsm:SpecifiedExchangedDocumentContext>" +
         Guideline("urn:ferd:CrossIndustryDocument:invoice:1p0:" + level) +
         "</rsm:SpecifiedExchangedDocumentContext><rsm:HeaderExchangedDocument/>"
         "<rsm:SpecifiedSupplyChainTradeTransaction/></rsm:CrossIndustryDocument>";
}

// One envelope with what reading it must give. Result 100 means it was read; with another result
// the profile is 0.
struct TreeCase {
  const char* what;
  std::string xml;
  // Passed to Read as the version to read the text as, and expected back from GetVersion when the
  // result is 100.
  int32_t version;
  int32_t result;
  int32_t profile;
};

// Runs the reader over one table of accepted and refused envelopes. In the table, 11 comes from an
// envelope of the other generation, 12 from an unknown root name, and 13 from a matching root
// whose structure or guideline ID is not accepted.
TEST(InvoiceData, RecognisesVersionAndProfileFromTheEnvelope) {
  // Makes the root's namespace the default one while ram and udt keep their prefixes, so elements
  // must be matched by namespace and not by a literal "rsm:".
  const std::string defaultNs =
      "xmlns=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
      "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\" "
      "xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100\"";
  // Neighbouring rows differ in one point, so a failure names its cause. The XRechnung stem
  // without a version number gives 13, while the same stem followed by 3.0 gives 100 and profile
  // 4. Element order counts too: a test indicator after the guideline is tolerated, but a process
  // parameter before the test indicator makes the reader miss the guideline.
  const TreeCase cases[] = {
      {"ZUGFeRD 2 EN 16931", Cii(Guideline("urn:cen.eu:en16931:2017")), 2, 100, 4},
      {"default namespace", Cii(Guideline("urn:zugferd.de:2p0:minimum"), defaultNs, ""), 2, 100, 1},
      {"no qdt declared, Factur-X BASIC WL", Cii(Guideline("urn:factur-x.eu:1p0:basicwl")), 3, 100, 2},
      {"Factur-X BASIC, colon spelling",
       Cii(Guideline("urn:cen.eu:en16931:2017:compliant:factur-x.eu:1p0:basic")), 3, 100, 3},
      {"Factur-X BASIC, published spelling",
       Cii(Guideline("urn:cen.eu:en16931:2017#compliant#urn:factur-x.eu:1p0:basic")), 3, 100, 3},
      {"Factur-X EXTENDED, published spelling",
       Cii(Guideline("urn:cen.eu:en16931:2017#conformant#urn:factur-x.eu:1p0:extended")), 3, 100, 5},
      {"XRechnung 1.2",
       Cii(Guideline("urn:cen.eu:en16931:2017#compliant#urn:xoev-de:kosit:standard:xrechnung_1.2")), 4, 100,
       4},
      {"XRechnung 3.0",
       Cii(Guideline("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0")), 4, 100, 4},
      {"XRechnung stem alone",
       Cii(Guideline("urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_")), 4, 13, 0},
      {"ZUGFeRD 1.0 COMFORT", Zf1("comfort"), 1, 100, 4},
      {"ZUGFeRD 1.0 read as version 2", Zf1("basic"), 2, 11, 0},
      {"CII read as version 1", Cii(Guideline("urn:cen.eu:en16931:2017")), 1, 11, 0},
      {"EN 16931 read as version 1",
       "<rsm:CrossIndustryDocument xmlns:rsm=\"urn:ferd:CrossIndustryDocument:invoice:1p0\" "
       "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12\" "
       "xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15\">"
       "<rsm:SpecifiedExchangedDocumentContext>" +
           Guideline("urn:cen.eu:en16931:2017") +
           "</rsm:SpecifiedExchangedDocumentContext><rsm:HeaderExchangedDocument/>"
           "<rsm:SpecifiedSupplyChainTradeTransaction/></rsm:CrossIndustryDocument>",
       1, 13, 0},
      {"wrong root", "<rsm:Invoice " + std::string(kNs100) + "/>", 2, 12, 0},
      {"unknown ID", Cii(Guideline("urn:example")), 2, 13, 0},
      {"empty ID", Cii(Guideline("")), 2, 13, 0},
      {"no guideline", Cii(""), 2, 13, 0},
      {"process before test indicator misses the guideline",
       Cii(std::string(kProcess) + kTest + Guideline("urn:cen.eu:en16931:2017")), 2, 13, 0},
      {"guideline first, test indicator after it is extra", Cii(Guideline("urn:cen.eu:en16931:2017") + kTest),
       2, 100, 4},
      {"test indicator in BASIC is reported, not refused",
       Cii(kTest + Guideline("urn:cen.eu:en16931:2017#compliant#urn:zugferd.de:2p0:basic")), 2, 100, 3},
      {"test indicator without its text element",
       Cii("<ram:TestIndicator/>" + Guideline("urn:cen.eu:en16931:2017")), 2, 13, 0},
      {"guideline ID with an element inside",
       Cii("<ram:GuidelineSpecifiedDocumentContextParameter><ram:ID>urn:cen.eu:en16931:2017<b/></ram:ID>"
           "</ram:GuidelineSpecifiedDocumentContextParameter>"),
       2, 13, 0},
      {"missing transaction",
       "<rsm:CrossIndustryInvoice " + std::string(kNs100) + "><rsm:ExchangedDocumentContext>" +
           Guideline("urn:cen.eu:en16931:2017") + "</rsm:ExchangedDocumentContext><rsm:ExchangedDocument/>" +
           "</rsm:CrossIndustryInvoice>",
       2, 13, 0},
  };
  for (const TreeCase& c : cases) {
    // A new invoice for each case, so that version, profile and root can't be left over from the
    // case before.
    auto data = MakeRef<CInvoice>();
    ISmartPtr<CMemoryStream> xml = StreamOf(c.xml);
    EXPECT_EQ(CInvRoot::Read(data.Get(), xml.Get(), c.version), c.result) << c.what;
    EXPECT_EQ(data->GetProfile(), c.profile) << c.what;
    // After a refused read the invoice must look untouched: version 0 here and no root on the next
    // line. Callers can therefore tell a failed read from the object alone.
    EXPECT_EQ(data->GetVersion(), c.result == 100 ? c.version : 0) << c.what;
    EXPECT_EQ(data->GetRoot() != nullptr, c.result == 100) << c.what;
  }
}

// Checks the log and not the result code, since an envelope can be accepted and still have
// elements reported. The BASIC case with a test indicator is such a one: the table above expects
// 100 for it.
TEST(InvoiceData, ReportsElementsByMessage) {
  Testing::CLogCapture capture("einv-log", 4);
  if (!capture.Ok()) GTEST_SKIP() << "the process logger cannot write here";
  const struct {
    const char* what;
    std::string xml;
    // Lines expected in this order. Further lines between them are tolerated, but an empty list
    // means that no "Invoice message" may appear at all.
    std::vector<std::string> lines;
  } cases[] = {
      {"a test indicator in BASIC",
       Cii(kTest + Guideline("urn:cen.eu:en16931:2017#compliant#urn:zugferd.de:2p0:basic")),
       {"Invoice message [0 ] TestIndicator in rsm:CrossIndustryInvoice\\rsm:ExchangedDocumentContext"}},
      {"a test indicator in EXTENDED",
       Cii(kTest + Guideline("urn:cen.eu:en16931:2017#conformant#urn:zugferd.de:2p0:extended")),
       {}},
      {"the process parameter first",
       Cii(std::string(kProcess) + kTest + Guideline("urn:cen.eu:en16931:2017")),
       {"Invoice message [4 ] GuidelineSpecifiedDocumentContextParameter in "
        "rsm:CrossIndustryInvoice\\rsm:ExchangedDocumentContext",
        "Invoice message [6 ] ram:TestIndicator in rsm:ExchangedDocumentContext\\ram:TestIndicator",
        "Invoice message [6 ] ram:GuidelineSpecifiedDocumentContextParameter in "
        "rsm:ExchangedDocumentContext\\ram:GuidelineSpecifiedDocumentContextParameter",
        "Invoice profile is unknown"}},
      {"an attribute on the context",
       "<rsm:CrossIndustryInvoice " + std::string(kNs100) + "><rsm:ExchangedDocumentContext id=\"c\">" +
           Guideline("urn:cen.eu:en16931:2017") +
           "</rsm:ExchangedDocumentContext><rsm:ExchangedDocument/><rsm:SupplyChainTradeTransaction/>"
           "</rsm:CrossIndustryInvoice>",
       {"Invoice message [3 ] id in rsm:CrossIndustryInvoice\\rsm:ExchangedDocumentContext"}},
  };
  // Drops what was logged before the loop. The loop relies on Lines returning just what is new
  // since the last call: the EXTENDED case expects no message, though the BASIC case before it has
  // just logged one.
  capture.Lines();
  for (const auto& c : cases) {
    auto data = MakeRef<CInvoice>();
    ISmartPtr<CMemoryStream> xml = StreamOf(c.xml);
    CInvRoot::Read(data.Get(), xml.Get(), 2);
    const std::string lines = capture.Lines();
    size_t at = 0;
    for (const std::string& line : c.lines) {
      // Searching from the previous match enforces the order of the lines, not merely their
      // presence.
      const size_t found = lines.find("TQ: " + line, at);
      EXPECT_NE(found, std::string::npos) << c.what << ": " << line << " in\n" << lines;
      // After a miss the position stays where it was, so one missing line doesn't make the
      // following ones fail too.
      if (found != std::string::npos) at = found;
    }
    if (c.lines.empty()) EXPECT_EQ(lines.find("Invoice message"), std::string::npos) << c.what << lines;
  }
}

// These inputs must raise an error, unlike the envelopes above, which parse but don't fit and come
// back as a result code. Code that calls Read has to handle both ways of failing.
TEST(InvoiceData, RefusesDocumentTypesAndTextWithoutRoot) {
  Testing::CTempFolder folder("einv-xxe");
  ASSERT_TRUE(folder.Ok());
  // The file really exists, so the external entity below points at something that could be read.
  const std::string canary = folder.Write("canary.txt", "CANARY-7f3a");
  // The second text expands to just 10 times 10 characters, so its refusal can't depend on a large
  // expansion. The last two cover input with no root element: nothing at all, and plain text.
  const std::string hostile[] = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + canary + "\">]>" +
          Cii(Guideline("urn:cen.eu:en16931:2017&x;")),
      "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
          Cii(Guideline("&b;")),
      "",
      "no xml at all",
  };
  for (const std::string& text : hostile) {
    auto data = MakeRef<CInvoice>();
    ISmartPtr<CMemoryStream> xml = StreamOf(text);
    EXPECT_EQ(ErrorOf([&] { CInvRoot::Read(data.Get(), xml.Get(), 2); }), ErrorInvalidFormat) << text;
    EXPECT_EQ(data->GetRoot(), nullptr);
  }
  // Invoice text over 64 MiB is refused before it is parsed.
  {
    ISmartPtr<CMemoryStream> huge = CMemoryStream::Create();
    // One byte over the limit. Setting the size is enough, as the refusal must come from the
    // length and not from the content.
    huge->SetSize(kMaxInvoiceXml + 1);
    auto data = MakeRef<CInvoice>();
    EXPECT_EQ(ErrorOf([&] { CInvRoot::Read(data.Get(), huge.Get(), 3); }), ErrorInvalidFormat);
  }
  // The e-invoice document refuses them the same way and keeps nothing of them.
  auto document = MakeRef<CInvoiceDocument>();
  ISmartPtr<CMemoryStream> xml = StreamOf(hostile[0]);
  EXPECT_EQ(ErrorOf([&] { document->Create(xml.Get(), 0x200); }), ErrorInvalidFormat);
}

// Shares one PDF among the tests of a suite, because running Ghostscript for each test would be
// slow. The members are static since the suite functions run without a test object. InvoicePages
// inherits these functions, so they run once more for that suite, with a new folder.
class InvoiceDocuments : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = new Testing::CTempFolder("einv-doc");
    s_base = s_folder->File("base.pdf");
    // Makes a one-page PDF/A-2 file with a line of text. The result of the run isn't looked at
    // here; a missing Ghostscript shows up as an empty base.pdf, which the first test asserts
    // against.
    Testing::RunProgram({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-dPDFA=2",
                         "-dPDFACompatibilityPolicy=1", "-sColorConversionStrategy=RGB", "-sDEVICE=pdfwrite",
                         "-o", s_base, "-c",
                         "/Helvetica findfont 20 scalefont setfont 72 720 moveto (Invoice) show showpage"});
  }
  static void TearDownTestSuite() {
    // Deletes the folder object before the next suite sets up its own, and clears the pointer so
    // that nothing reaches the old one.
    delete s_folder;
    s_folder = nullptr;
  }
  // Reads the file anew on each call, so callers get separate streams with their own positions and
  // one conversion can't disturb another.
  static ISmartPtr<CMemoryStream> Base() { return StreamOf(ReadFile(s_base)); }

  static Testing::CTempFolder* s_folder;
  static std::string s_base;
};
Testing::CTempFolder* InvoiceDocuments::s_folder = nullptr;
std::string InvoiceDocuments::s_base;

// Walks the document through its states: created, closed, built over a PDF, opened, and failed to
// open. What each state permits is checked by the error that a forbidden call raises.
TEST_F(InvoiceDocuments, StatesOfTheEInvoiceDocument) {
  ASSERT_FALSE(ReadFile(s_base).empty());
  // Kept as a string because the XML extracted at the end is compared with it byte for byte.
  const std::string fx = Cii(Guideline("urn:factur-x.eu:1p0:minimum"));

  // Create reads the XML; 0x100 wins over 0x200; a save needs a drawn page.
  auto composing = MakeRef<CInvoiceDocument>();
  EXPECT_EQ(composing->GetType(), 54);
  ISmartPtr<CMemoryStream> zf2 = StreamOf(Cii(Guideline("urn:zugferd.de:2p0:basicwl")));
  // 0x300 sets both bits, and the version 2 expected next shows which of them decides.
  composing->Create(zf2.Get(), 0x300);
  EXPECT_EQ(composing->GetVersion(), 2);
  EXPECT_EQ(composing->GetProfile(), 2);
  // 250 is refused as a width and 1900 as a height, while the later call with 251 and 1899
  // succeeds. The limits themselves are therefore outside the permitted range.
  EXPECT_EQ(ErrorOf([&] { composing->AddPage(250, 842); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { composing->AddPage(595, 1900); }), ErrorInvalidParam);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  // Also shows that the two refused AddPage calls left no page behind.
  EXPECT_EQ(ErrorOf([&] { composing->Save(out.Get()); }), ErrorInvalidUse) << "no page drawn";
  EXPECT_NE(composing->AddPage(251, 1899), nullptr);
  // A document already created accepts neither another Create nor an Open. Close must come first,
  // and it resets the version to 0.
  EXPECT_EQ(ErrorOf([&] { composing->Create(zf2.Get(), 0); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { composing->Open(out.Get(), 0); }), ErrorInvalidUse);
  composing->Close();
  EXPECT_EQ(composing->GetVersion(), 0);

  // Over a PDF: information, attachments and save.
  auto document = MakeRef<CInvoiceDocument>();
  ISmartPtr<CMemoryStream> xml = StreamOf(fx);
  ISmartPtr<CMemoryStream> base = Base();
  // The failed call must leave the document unused, because the next line creates it for real on
  // the same object.
  EXPECT_EQ(ErrorOf([&] { document->CreateFromPDF(xml.Get(), nullptr, 0x200); }), ErrorInvalidParam);
  document->CreateFromPDF(xml.Get(), base.Get(), 0x210);
  document->SetTitle(u"Rechnung Grüße");
  EXPECT_EQ(std::u16string(document->GetTitle()->GetText()), u"Rechnung Grüße");
  ISmartPtr<CMemoryStream> note = StreamOf("a note");
  // An attachment needs a name. After the refusal the same stream is attached successfully under a
  // proper one.
  EXPECT_EQ(ErrorOf([&] { document->AddAttachment(note.Get(), u"", u"text/plain"); }), ErrorInvalidParam);
  document->AddAttachment(note.Get(), u"note.txt", u"text/plain");
  document->Save(out.Get());

  // Opened: the XML and the attachment come back; the document holds no invoice of its own.
  auto opened = MakeRef<CInvoiceDocument>();
  // Read back through a second object, so the values below come from the saved file and not from
  // the memory of the document that wrote it.
  EXPECT_EQ(opened->Open(out.Get(), OptionCheckXml), 100);
  EXPECT_EQ(opened->GetVersion(), 3);
  EXPECT_EQ(opened->GetProfile(), 1);
  ISmartPtr<CMemoryStream> back = CMemoryStream::Create();
  opened->SaveInvoiceXML(back.Get());
  EXPECT_EQ(TextOf(back.Get()), fx);
  ISmartPtr<CMemoryStream> attached = CMemoryStream::Create();
  opened->ExtractAttachment(attached.Get(), u"note.txt");
  EXPECT_EQ(TextOf(attached.Get()), "a note");
  // An unknown attachment name is an error and not an empty result, so callers needn't guess from
  // the output stream.
  EXPECT_EQ(ErrorOf([&] { opened->ExtractAttachment(attached.Get(), u"missing.txt"); }), ErrorPathNotFound);
  EXPECT_EQ(std::u16string(opened->GetTitle()->GetText()), u"Rechnung Grüße");
  // An opened document is for reading: changing its information and saving it are both refused as
  // invalid use.
  EXPECT_EQ(ErrorOf([&] { opened->SetTitle(u"x"); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { opened->Save(back.Get()); }), ErrorInvalidUse);
  // Returns a blank invoice even though the file carries one. Version 0 tells it apart from the
  // version 3 that the document itself reports.
  ISmartPtr<CInvoice> data = opened->CreateInvoiceData();
  EXPECT_EQ(data->GetVersion(), 0);

  // The PDF/A check: the untagged file reaches level 3b, not 3a.
  auto converted = MakeRef<CInvoiceDocument>();
  // OptionPdfAB lowers the demand to level b, which the file meets. Without it the same bytes give
  // 3, as level a requires tagging.
  EXPECT_EQ(converted->Open(out.Get(), OptionCheckPdfA | OptionPdfAB), 100);
  converted->Close();
  EXPECT_EQ(converted->Open(out.Get(), OptionCheckPdfA), 3);

  // A failed open closes the document again: a PDF/A file whose packet has no invoice scheme.
  ISmartPtr<CMemoryStream> plain = Base();
  // The object is still open from the successful Open above, so the failure also has to let go of
  // that file: version 3 becomes 0 and the PDF pointer null.
  EXPECT_EQ(opened->Open(plain.Get(), 0), 5);
  EXPECT_EQ(opened->GetVersion(), 0);
  EXPECT_EQ(opened->GetPDF(), nullptr);
}

// Produces version 1 invoice XML with the engine's own writer, then sets the level in its
// guideline ID. The level must be 1, 2 or 3, as it indexes the names array directly.
std::string ZF1Invoice(int32_t level) {
  auto stream = MakeRef<ZUGFeRD::CInvoiceStream>();
  stream->CreateNew();
  stream->SetProfileLevel(level);
  // The returned pointer isn't needed. The call counts for what it does to the stream before Save
  // writes it.
  ZUGFeRD::CElement* profile = stream->GetProfileElement(true);
  (void)profile;
  ISmartPtr<CMemoryStream> xml = CMemoryStream::Create();
  stream->Save(xml.Get());
  std::string text = TextOf(xml.Get());
  const char* names[] = {"", "basic", "comfort", "extended"};
  // Replaces whichever level the writer put there. With level 2, "invoice:1p0:basic" becomes
  // "invoice:1p0:comfort"; the next pass then finds "comfort" and replaces it with itself. If no
  // level is found, the text comes back unchanged.
  for (const char* from : {"basic", "comfort", "extended"}) {
    const std::string key = std::string("invoice:1p0:") + from;
    const size_t at = text.find(key);
    if (at != std::string::npos) text.replace(at, key.size(), std::string("invoice:1p0:") + names[level]);
  }
  return text;
}

// Covers the older document class from conversion to check. Its Open reports success as 10, where
// the e-invoice document above uses 100, so the two sets of result codes must not be mixed.
TEST_F(InvoiceDocuments, ZUGFeRD1DocumentConvertsSavesAndChecks) {
  Testing::CTempFolder folder("einv-zf1");
  const std::string comfort = ZF1Invoice(2);
  // ZF1Invoice returns its text even when it found no level to replace, so the ID is checked
  // before later results rest on it.
  ASSERT_NE(comfort.find("invoice:1p0:comfort"), std::string::npos) << comfort;

  auto document = MakeRef<ZUGFeRD::CInvoiceDocument>();
  EXPECT_EQ(document->GetType(), 33);
  document->SetOptions(1);
  ISmartPtr<CMemoryStream> base = Base();
  ISmartPtr<CMemoryStream> xml = StreamOf(comfort);
  // The null PDF is refused without spoiling the object: the next line converts with the same
  // document and the same XML stream.
  EXPECT_EQ(ErrorOf([&] { document->ConvertStreamWithInvoice(nullptr, xml.Get()); }), ErrorInvalidParam);
  document->ConvertStreamWithInvoice(base.Get(), xml.Get());
  ASSERT_NE(document->GetInvoice(), nullptr);
  EXPECT_TRUE(document->IsPdfAReady());
  document->SetAuthor(u"Buchhaltung");
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  document->Save(saved.Get());
  // A second Save on the same document must work too, so the first one may not use up what it
  // writes.
  ISmartPtr<CMemoryStream> again = CMemoryStream::Create();
  document->Save(again.Get());
  // The external tools need a path, so the saved stream goes to disk as well.
  const std::string path = folder.Write("zf1.pdf", TextOf(saved.Get()));

  // Read back by the peers: the file, one extension description of the invoice.
  EXPECT_NE(Testing::RunProgram({"pdfdetach", "-list", path}).output.find("ZUGFeRD-invoice.xml"),
            std::string::npos);
  const std::string schemas =
      Testing::RunProgram({"exiftool", "-struct", "-XMP-pdfaExtension:Schemas", path}).output;
  // Counts occurrences, because a plain search would also pass if the description were written
  // twice.
  size_t count = 0;
  for (size_t at = schemas.find("urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#"); at != std::string::npos;
       at = schemas.find("urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << schemas;

  auto opened = MakeRef<ZUGFeRD::CInvoiceDocument>();
  EXPECT_EQ(opened->Open(saved.Get(), false), 10);
  EXPECT_NE(opened->GetInvoice(), nullptr);
  EXPECT_EQ(std::u16string(opened->GetAuthor()->GetText()), u"Buchhaltung");
  // Any error will do here. The successful OpenFile that follows shows that the failed one leaves
  // the object usable.
  EXPECT_NE(ErrorOf([&] { opened->OpenFile(u"/nonexistent/zf1.pdf", false); }), 0);
  // Widens byte by byte, which is right for ASCII paths such as this one.
  const std::u16string wide(path.begin(), path.end());
  EXPECT_EQ(opened->OpenFile(wide.c_str(), false), 10);

  // The same file with BASIC in its metadata: the COMFORT XML differs from it.
  ISmartPtr<PDF::CDoc> pdf = PDF::CDoc::CreateNew();
  // The stream has been read by Open before, so it goes back to the start for the plain PDF
  // reader.
  saved->Rewind();
  pdf->Open(saved.Get());
  auto packet = MakeRef<XMP::CDocument>();
  // An assertion, because the scheme fetched next exists only in a packet that has loaded.
  ASSERT_EQ(packet->Load(pdf->GetDom().GetDocProps()->GetMetadataStream().Get(), 1), XMP::LoadDone);
  // The scheme pointer is borrowed: the packet keeps ownership, so it must stay alive while the
  // level is changed.
  static_cast<XMP::CZUGFeRDScheme*>(packet->GetSchemeBorrowed(XMP::SchemeZugferd))
      ->SetConformanceLevel(u"BASIC");
  ISmartPtr<CMemoryStream> meta = CMemoryStream::Create();
  packet->Save(meta.Get());
  // Save leaves the position at the end of the packet, and the properties must get it from the
  // beginning.
  meta->Rewind();
  pdf->GetDom().GetDocProps()->SetMetadataStream(meta.Get());
  ISmartPtr<CMemoryStream> changed = CMemoryStream::Create();
  pdf->Save(changed.Get());
  // Just the metadata was replaced and the attached XML still says COMFORT, so the contradiction
  // between them is what yields 8. The next two lines require that the object then holds neither
  // PDF nor invoice, although it had a valid file open before.
  EXPECT_EQ(opened->Open(changed.Get(), false), 8);
  EXPECT_EQ(opened->GetPDF(), nullptr);
  EXPECT_EQ(opened->GetInvoice(), nullptr);

  // A new, empty invoice over a PDF stream and over a PDF document shared with the caller.
  auto fresh = MakeRef<ZUGFeRD::CInvoiceDocument>();
  fresh->SetOptions(1);
  ISmartPtr<CMemoryStream> plain = Base();
  // Without XML the conversion starts an empty invoice of its own, and the saved file must still
  // pass Open with 10.
  fresh->ConvertStream(plain.Get());
  ISmartPtr<CMemoryStream> empty = CMemoryStream::Create();
  fresh->Save(empty.Get());
  EXPECT_EQ(opened->Open(empty.Get(), false), 10);
  ISmartPtr<PDF::CDoc> shared = PDF::CDoc::CreateNew();
  plain->Rewind();
  shared->Open(plain.Get());
  EXPECT_EQ(ErrorOf([&] { fresh->ConvertDocument(nullptr, nullptr); }), ErrorInvalidParam);
  fresh->ConvertDocument(shared.Get(), xml.Get());
  // The very same pointer: the document holds the caller's PDF and not a copy, so changes made
  // through either side reach the same object.
  EXPECT_EQ(fresh->GetPDF(), shared.Get());
  ISmartPtr<CMemoryStream> viaDocument = CMemoryStream::Create();
  fresh->Save(viaDocument.Get());
  EXPECT_EQ(opened->Open(viaDocument.Get(), false), 10);

  // A PDF that carries the invoice already is refused for another conversion.
  EXPECT_EQ(ErrorOf([&] { document->ConvertStream(saved.Get()); }), ErrorInvalidParam);
  // A null bitmap is a parameter error, even on a document that already holds a converted PDF.
  EXPECT_EQ(ErrorOf([&] { document->AddImagePage(nullptr); }), ErrorInvalidParam);
}

// A page made from a scan shows the bitmap at a point a pixel, and the invoice stays attached.
TEST(InvoiceDocument, ImagePagesShowTheirBitmap) {
  Testing::CTempFolder folder("invoice-image-page");
  ASSERT_TRUE(folder.Ok());
  // 40 x 30 pixels at three bytes each make 3600 bytes. A row is 120 bytes, a multiple of four, so
  // padding rows to four bytes would change nothing.
  std::string pixels(40 * 30 * 3, '\0');
  for (size_t i = 0; i < pixels.size(); i += 3) pixels[i] = static_cast<char>(0xC0);  // dark red
  ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
  rows->Write(pixels.data(), static_cast<uint32_t>(pixels.size()));
  rows->Rewind();
  auto bitmap = MakeRef<Graphics::CStreamBitmap>(rows.Get(), 40, 30, Graphics::BitmapRGB);
  auto document = MakeRef<ZUGFeRD::CInvoiceDocument>();
  document->SetOptions(1);
  document->AddImagePage(bitmap.Get());
  // The same bitmap a second time, so its rows must be readable again after the first page has
  // used them.
  document->AddImagePage(bitmap.Get());
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  document->Save(saved.Get());
  const std::string path = folder.Write("scan.pdf", TextOf(saved.Get()));
  const Testing::ProgramResult images = Testing::RunProgram({"pdfimages", "-list", path}, false);
  ASSERT_EQ(images.status, 0) << images.output;
  // A header of two lines, then one line an image placement: both pages show a 40 x 30 image.
  size_t lines = 0;
  // The increment steps past the newline just found. Two header lines and two placements give 4.
  for (size_t at = 0; (at = images.output.find('\n', at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 4u) << images.output;
  EXPECT_NE(images.output.find("   40    30  rgb"), std::string::npos) << images.output;
  const Testing::ProgramResult info = Testing::RunProgram({"pdfinfo", path}, false);
  EXPECT_NE(info.output.find(" 40 x 30 pts\n"), std::string::npos) << info.output;
  // Matches the end of the page count line together with the start of the next one, so the padding
  // before the number doesn't matter. The space before the 2 keeps 12 from matching.
  EXPECT_NE(info.output.find(" 2\nEncrypted:"), std::string::npos) << info.output;
  const Testing::ProgramResult files = Testing::RunProgram({"pdfdetach", "-list", path}, false);
  EXPECT_NE(files.output.find("ZUGFeRD-invoice.xml"), std::string::npos) << files.output;
}

// A PNG of 100 x 50 pixels from ImageMagick.
std::string Png(const Testing::CTempFolder& folder) {
  // A repeated call writes over the same file in the folder. If ImageMagick can't run, the result
  // is an empty string.
  const std::string path = folder.File("image.png");
  Testing::RunProgram({"convert", "-size", "100x50", "xc:#3366cc", path});
  return ReadFile(path);
}

// The words of pdftotext -bbox with their boxes, in points from the top-left corner.
struct Word {
  std::string text;
  double xMin, yMin, xMax, yMax;
};
// Collects the words of the whole file into one list without their page, so a text looked up in it
// should occur once.
std::vector<Word> WordBoxes(const std::string& path) {
  const std::string html = Testing::RunProgram({"pdftotext", "-bbox", path, "-"}, false).output;
  std::vector<Word> words;
  for (size_t at = 0; (at = html.find("<word ", at)) != std::string::npos; ++at) {
    Word word{};
    const size_t end = html.find("</word>", at);
    // Counts a word only when all four numbers were read, so a tag of another shape is skipped and
    // not stored with zero boxes.
    if (std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">",
                    &word.xMin, &word.yMin, &word.xMax, &word.yMax) != 4)
      continue;
    // The text starts after the first '>' that follows the tag's start, and runs up to the closing
    // tag found above. Character entities in it stay as they are.
    const size_t open = html.find('>', at) + 1;
    word.text = html.substr(open, end - open);
    words.push_back(word);
  }
  return words;
}

// The baselines mutool reports for the characters of the first page, by character.
std::vector<std::pair<char, double>> Baselines(const std::string& path) {
  const std::string xml =
      Testing::RunProgram({"mutool", "draw", "-q", "-F", "stext", "-o", "-", path, "1"}, false).output;
  std::vector<std::pair<char, double>> chars;
  for (size_t at = 0; (at = xml.find("<char ", at)) != std::string::npos; ++at) {
    // A search can run on into a later element when an attribute is missing, so both positions are
    // compared with the end of this element before use.
    const size_t y = xml.find(" y=\"", at), c = xml.find(" c=\"", at), end = xml.find("/>", at);
    if (y == std::string::npos || c == std::string::npos || y > end || c > end) continue;
    // The offset 4 skips the space, the name, the equals sign and the quote. Just one byte of the
    // character is kept, which suits the ASCII letters looked up later; atof stops at the closing
    // quote.
    chars.emplace_back(xml[c + 4], std::atof(xml.c_str() + y + 4));
  }
  return chars;
}

// Gives each test its own folder and a newly created document without pages, on top of the suite
// set-up it inherits.
class InvoicePages : public InvoiceDocuments {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a null
    // document.
    ASSERT_TRUE(m_folder.Ok());
    m_document = MakeRef<CInvoiceDocument>();
    ISmartPtr<CMemoryStream> xml = StreamOf(Cii(Guideline("urn:cen.eu:en16931:2017")));
    m_document->Create(xml.Get(), OptionFacturX | OptionPdfAB);
  }
  // Writes the saved document to disk and returns the path for the external tools. Saving ends the
  // drawing: AddPage is refused afterwards.
  std::string SaveTo(const std::string& name) {
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    m_document->Save(out.Get());
    return m_folder.Write(name, TextOf(out.Get()));
  }

  Testing::CTempFolder m_folder{"invoice-pages"};
  ISmartPtr<CInvoiceDocument> m_document;
};

// Two pages drawn with DejaVu Sans in the four alignments, lines and a PNG scaled and at its
// pixel size: the texts sit where shift and baseline put them, the image and the font are in the
// file, and the invoice checks pass on it.
TEST_F(InvoicePages, DrawnPagesAreSavedWhereTheyWereDrawn) {
  const std::string png = Png(m_folder);
  // Without ImageMagick the image would be empty, so the test stops here and not at a puzzling
  // decode error.
  ASSERT_FALSE(png.empty());
  ISmartPtr<IPage> first = m_document->AddPage(595, 842);
  ISmartPtr<ITextStyle> style = first->CreateBlackTextStyle(u"DejaVu Sans", 400, 0, 12);
  struct Case {
    const char16_t* text;
    uint32_t align;
    double x, y;
  } cases[] = {
      {u"Left", 0, 100, 100}, {u"Centre", 1, 300, 150}, {u"Right", 2, 500, 200}, {u"Both", 3, 500, 250}};
  for (const Case& c : cases) first->DrawText(c.text, style.Get(), c.align, c.x, c.y);
  ISmartPtr<ILineStyle> line = first->CreateBlackLineStyle(1.5);
  first->DrawLine(line.Get(), 50, 300, 545, 300);
  // The temporary stream lives until the end of this statement, so the page must have read it or
  // taken a reference by then.
  ISmartPtr<IRasterImage> image = first->CreateRasterImage(StreamOf(png).Get());
  // Stretches the 100 x 50 pixel image to 200 x 100, while the next call passes no size. The image
  // list must still show 100 x 50 pixels.
  first->DrawImage(image.Get(), 50, 400, 200, 100);
  first->DrawImageAt(image.Get(), 300, 400);
  ISmartPtr<IPage> second = m_document->AddPage(400, 600);
  // The braces zero the record, so setting the first component alone gives pure red without stray
  // green or blue.
  ColorRecord red{};
  red.tag = ColorTagRGB8;
  red.data[0] = 200;
  second->DrawText(u"Second", second->CreateTextStyle(red, u"DejaVu Sans", 700, 20, 0).Get(), 0, 40, 40);
  second->DrawLine(second->CreateLineStyle(red, 2).Get(), 40, 80, 360, 80);
  const std::string path = SaveTo("drawn.pdf");

  EXPECT_TRUE(Testing::QpdfClean(path));
  EXPECT_EQ(Testing::MutoolWarnings(path, m_folder.File("drawn%d.png")), "");
  const std::string info = Testing::RunProgram({"pdfinfo", path}, false).output;
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  const std::vector<Word> words = WordBoxes(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    // Narrows UTF-16 to bytes by copying the units, which holds for these ASCII words.
    const std::string text(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    auto it = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
    ASSERT_NE(it, words.end());
    // Tests the alignment as bits. For 3, bit 2 is set, so the right edge must be at 500; for 1 it
    // is the middle of the box, which must be at 300.
    const double expected = (c.align & 2) ? it->xMax : (c.align & 1) ? (it->xMin + it->xMax) / 2 : it->xMin;
    EXPECT_NEAR(expected, c.x, 0.5);
  }
  // The baseline lies one font size below the y given.
  for (const auto& [c, baseline] : Baselines(path)) {
    // Capital letters identify the four words, since each occurs just once in them; other letters
    // map to -1 and are skipped. "Left" at y 100 with size 12 must have its baseline at 112.
    const double y = c == 'L' ? 100 : c == 'C' ? 150 : c == 'R' ? 200 : c == 'B' ? 250 : -1;
    if (y > 0) EXPECT_NEAR(baseline, y + 12, 0.5) << c;
  }
  const std::string images = Testing::RunProgram({"pdfimages", "-list", path}, false).output;
  EXPECT_NE(images.find("  100    50  "), std::string::npos) << images;
  std::istringstream fonts(Testing::RunProgram({"pdffonts", path}, false).output);
  std::string row;
  // This and the next line drop the two header lines of the table, leaving one row a font.
  std::getline(fonts, row);
  std::getline(fonts, row);
  size_t count = 0;
  for (; std::getline(fonts, row); ++count) EXPECT_NE(row.find(" yes "), std::string::npos) << row;
  // Without this check an empty font table would pass the loop above.
  EXPECT_GT(count, 0u);
  EXPECT_NE(Testing::RunProgram({"pdfdetach", "-list", path}, false).output.find("factur-x.xml"),
            std::string::npos);

  auto check = MakeRef<CInvoiceDocument>();
  ISmartPtr<CMemoryStream> saved = StreamOf(ReadFile(path));
  // Opens the file with the XML and PDF/A checks together, at level b, as the drawn pages must not
  // break what the invoice document promises.
  EXPECT_EQ(check->Open(saved.Get(), OptionCheckXml | OptionCheckPdfA | OptionPdfAB), CheckValid);
  // The pages are written: no more pages can be drawn.
  EXPECT_EQ(ErrorOf([&] { m_document->AddPage(595, 842); }), ErrorInvalidUse);
}

// Runs every drawing and creation call with one bad argument, then confirms that the page is still
// empty. Afterwards it shows that extreme but finite values are accepted at a bounded cost.
TEST_F(InvoicePages, DrawingChecksEverythingBeforeItAppends) {
  ISmartPtr<IPage> page = m_document->AddPage(595, 842);
  ISmartPtr<IPage> other = m_document->AddPage(595, 842);
  ISmartPtr<ITextStyle> style = page->CreateBlackTextStyle(u"DejaVu Sans", 400, 0, 10);
  // Made on another page of the same document. Styles, lines and images belong to the page that
  // created them, and using them elsewhere is a parameter error.
  ISmartPtr<ITextStyle> foreignStyle = other->CreateBlackTextStyle(u"DejaVu Sans", 400, 0, 10);
  ISmartPtr<ILineStyle> line = page->CreateBlackLineStyle(1);
  ISmartPtr<ILineStyle> foreignLine = other->CreateBlackLineStyle(1);
  ISmartPtr<IRasterImage> image = page->CreateRasterImage(StreamOf(Png(m_folder)).Get());
  ISmartPtr<IRasterImage> foreignImage = other->CreateRasterImage(StreamOf(Png(m_folder)).Get());
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  // The PNG signature and header chunk take 8 + 25 = 33 bytes, so 60 bytes keep a readable header
  // but cut the file off after it. The failure must come from the later data.
  ISmartPtr<CMemoryStream> truncated = StreamOf(Png(m_folder).substr(0, 60));
  // A valid object that isn't a stream, so the refusal has to come from asking for the interface
  // and not from a null check.
  ISmartPtr<IRefObject> notAStream = page;
  struct Case {
    const char* what;
    std::function<void()> call;
    // Bad arguments give ErrorInvalidParam; image data that can't be decoded gives
    // ErrorInvalidFormat.
    int32_t error;
  } cases[] = {
      {"empty text", [&] { page->DrawText(u"", style.Get(), 0, 10, 10); }, ErrorInvalidParam},
      {"no text", [&] { page->DrawText(nullptr, style.Get(), 0, 10, 10); }, ErrorInvalidParam},
      {"no style", [&] { page->DrawText(u"a", nullptr, 0, 10, 10); }, ErrorInvalidParam},
      {"another page's style", [&] { page->DrawText(u"a", foreignStyle.Get(), 0, 10, 10); },
       ErrorInvalidParam},
      {"text at NaN", [&] { page->DrawText(u"a", style.Get(), 0, nan, 10); }, ErrorInvalidParam},
      {"text at -inf", [&] { page->DrawText(u"a", style.Get(), 0, 10, -inf); }, ErrorInvalidParam},
      {"font size inf", [&] { page->CreateBlackTextStyle(u"DejaVu Sans", 400, 0, inf); }, ErrorInvalidParam},
      {"line to inf", [&] { page->DrawLine(line.Get(), 0, 0, inf, 0); }, ErrorInvalidParam},
      {"line width NaN", [&] { page->CreateBlackLineStyle(nan); }, ErrorInvalidParam},
      {"another page's line", [&] { page->DrawLine(foreignLine.Get(), 0, 0, 1, 1); }, ErrorInvalidParam},
      {"image 0.5 wide", [&] { page->DrawImage(image.Get(), 0, 0, 0.5, 10); }, ErrorInvalidParam},
      {"image inf high", [&] { page->DrawImage(image.Get(), 0, 0, 10, inf); }, ErrorInvalidParam},
      {"image at NaN", [&] { page->DrawImageAt(image.Get(), nan, 0); }, ErrorInvalidParam},
      {"another page's image", [&] { page->DrawImageAt(foreignImage.Get(), 0, 0); }, ErrorInvalidParam},
      {"no image", [&] { page->DrawImageAt(nullptr, 0, 0); }, ErrorInvalidParam},
      {"image of no stream", [&] { page->CreateRasterImage(notAStream.Get()); }, ErrorInvalidParam},
      {"truncated PNG", [&] { page->CreateRasterImage(truncated.Get()); }, ErrorInvalidFormat},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.error) << c.what;
  // The interface has no count, so the cast reaches the page's content. Zero items show that a
  // refused call adds nothing, not even a part, and that creating styles and images adds nothing
  // either.
  EXPECT_EQ(dynamic_cast<CPage*>(page.Get())->GetContent()->GetRootCollection()->GetCount(), 0u)
      << "nothing appended";

  // Far away and long, but finite: drawn and saved, quickly and in bounded memory.
  std::string path;
  int64_t peak = 0;
  // The two measurements are nested, so time and peak heap cover the same work, including the
  // save.
  const double seconds = Testing::CpuSeconds([&] {
    peak = Testing::HeapPeak::Of([&] {
      page->DrawText(u"far", style.Get(), 0, 1e30, -1e30);
      page->DrawLine(line.Get(), -1e30, 0, 1e30, 0);
      page->DrawText(std::u16string(1000000, u'w').c_str(), style.Get(), 2, 500, 500);
      // Spreads 2000 short texts over 50 columns and 40 rows one point apart. For i = 123, x is 10
      // + 23 = 33 and y is 10 + 2 = 12, since i / 50 is an integer division.
      for (int i = 0; i < 2000; ++i) page->DrawText(u"run", style.Get(), 0, 10 + i % 50, 10 + i / 50);
      path = SaveTo("hostile.pdf");
    });
  });
  EXPECT_LT(seconds, Testing::CpuLimit(2.0));
  // 256 shifted by 20 bits is 256 MiB. The 64-bit type matches the peak, so both sides compare
  // without conversion.
  EXPECT_LT(peak, int64_t{256} << 20);
  EXPECT_TRUE(Testing::QpdfClean(path));
  EXPECT_EQ(Testing::MutoolWarnings(path, m_folder.File("hostile%d.png")), "");
}

// Holds no expectations of its own: it passes when drawing after Close and the releases below
// neither throw nor crash.
TEST_F(InvoicePages, StylesOutliveThePagesTheyWereMadeOn) {
  ISmartPtr<IPage> page = m_document->AddPage(595, 842);
  ISmartPtr<ITextStyle> style = page->CreateBlackTextStyle(u"DejaVu Sans", 400, 0, 10);
  ISmartPtr<ILineStyle> line = page->CreateBlackLineStyle(1);
  // The document lets its page store go; the handles keep their content.
  m_document->Close();
  page->DrawText(u"after", style.Get(), 1, 100, 100);
  page->DrawLine(line.Get(), 0, 0, 10, 10);
  // The page goes first, then the document, and the styles last, so the handles are released after
  // everything that could have owned their content.
  page = nullptr;
  m_document = nullptr;
  style = nullptr;
  line = nullptr;
}

}  // namespace
}  // namespace TQ::EInvoice
