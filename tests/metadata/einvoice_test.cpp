// The invoice data tree on envelopes of every version, the e-invoice document's states and
// attachments, and the ZUGFeRD 1.0 document from conversion to check.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/metadata/einvoice/einvoice_document.h"
#include "engine/metadata/einvoice/invoice_data.h"
#include "engine/metadata/einvoice/zugferd_document.h"
#include "engine/metadata/xmp/pdfa_schemes.h"
#include "engine/metadata/xmp/xmp_document.h"
#include "engine/metadata/zugferd/invoice_stream.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/engine_error.h"
#include "tests/common/log_capture.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::EInvoice {
namespace {

using Testing::ErrorOf;

ISmartPtr<CMemoryStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

std::string TextOf(CMemoryStream* stream) {
  uint64_t count = 0;
  const uint8_t* bytes = stream->GetBuffer(count, 0);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), count) : std::string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

constexpr char kNs100[] =
    "xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
    "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\" "
    "xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100\"";

std::string Cii(const std::string& context, const std::string& ns = kNs100,
                const std::string& p = "rsm:", const std::string& r = "ram:") {
  return "<" + p + "CrossIndustryInvoice " + ns + "><" + p + "ExchangedDocumentContext>" + context + "</" +
         p + "ExchangedDocumentContext><" + p + "ExchangedDocument/><" + p +
         "SupplyChainTradeTransaction/></" + p + "CrossIndustryInvoice>";
}

std::string Guideline(const std::string& id, const std::string& r = "ram:") {
  return "<" + r + "GuidelineSpecifiedDocumentContextParameter><" + r + "ID>" + id + "</" + r + "ID></" + r +
         "GuidelineSpecifiedDocumentContextParameter>";
}

constexpr char kTest[] = "<ram:TestIndicator><udt:Indicator>true</udt:Indicator></ram:TestIndicator>";
constexpr char kProcess[] =
    "<ram:BusinessProcessSpecifiedDocumentContextParameter><ram:ID>A1</ram:ID>"
    "</ram:BusinessProcessSpecifiedDocumentContextParameter>";

std::string Zf1(const std::string& level) {
  return "<rsm:CrossIndustryDocument xmlns:rsm=\"urn:ferd:CrossIndustryDocument:invoice:1p0\" "
         "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12\" "
         "xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15\">"
         "<rsm:SpecifiedExchangedDocumentContext>" +
         Guideline("urn:ferd:CrossIndustryDocument:invoice:1p0:" + level) +
         "</rsm:SpecifiedExchangedDocumentContext><rsm:HeaderExchangedDocument/>"
         "<rsm:SpecifiedSupplyChainTradeTransaction/></rsm:CrossIndustryDocument>";
}

struct TreeCase {
  const char* what;
  std::string xml;
  int32_t version;
  int32_t result;
  int32_t profile;
};

TEST(InvoiceData, RecognisesVersionAndProfileFromTheEnvelope) {
  const std::string defaultNs =
      "xmlns=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
      "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\" "
      "xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100\"";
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
    auto data = MakeRef<CInvoice>();
    ISmartPtr<CMemoryStream> xml = StreamOf(c.xml);
    EXPECT_EQ(CInvRoot::Read(data.Get(), xml.Get(), c.version), c.result) << c.what;
    EXPECT_EQ(data->GetProfile(), c.profile) << c.what;
    EXPECT_EQ(data->GetVersion(), c.result == 100 ? c.version : 0) << c.what;
    EXPECT_EQ(data->GetRoot() != nullptr, c.result == 100) << c.what;
  }
}

TEST(InvoiceData, ReportsElementsByMessage) {
  Testing::CLogCapture capture("einv-log", 4);
  if (!capture.Ok()) GTEST_SKIP() << "the process logger cannot write here";
  const struct {
    const char* what;
    std::string xml;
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
  capture.Lines();
  for (const auto& c : cases) {
    auto data = MakeRef<CInvoice>();
    ISmartPtr<CMemoryStream> xml = StreamOf(c.xml);
    CInvRoot::Read(data.Get(), xml.Get(), 2);
    const std::string lines = capture.Lines();
    size_t at = 0;
    for (const std::string& line : c.lines) {
      const size_t found = lines.find("TQ: " + line, at);
      EXPECT_NE(found, std::string::npos) << c.what << ": " << line << " in\n" << lines;
      if (found != std::string::npos) at = found;
    }
    if (c.lines.empty()) EXPECT_EQ(lines.find("Invoice message"), std::string::npos) << c.what << lines;
  }
}

TEST(InvoiceData, RefusesDocumentTypesAndTextWithoutRoot) {
  Testing::CTempFolder folder("einv-xxe");
  ASSERT_TRUE(folder.Ok());
  const std::string canary = folder.Write("canary.txt", "CANARY-7f3a");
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
    huge->SetSize(kMaxInvoiceXml + 1);
    auto data = MakeRef<CInvoice>();
    EXPECT_EQ(ErrorOf([&] { CInvRoot::Read(data.Get(), huge.Get(), 3); }), ErrorInvalidFormat);
  }
  // The e-invoice document refuses them the same way and keeps nothing of them.
  auto document = MakeRef<CInvoiceDocument>();
  ISmartPtr<CMemoryStream> xml = StreamOf(hostile[0]);
  EXPECT_EQ(ErrorOf([&] { document->Create(xml.Get(), 0x200); }), ErrorInvalidFormat);
}

class InvoiceDocuments : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = new Testing::CTempFolder("einv-doc");
    s_base = s_folder->File("base.pdf");
    Testing::RunProgram({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-dPDFA=2",
                         "-dPDFACompatibilityPolicy=1", "-sColorConversionStrategy=RGB", "-sDEVICE=pdfwrite",
                         "-o", s_base, "-c",
                         "/Helvetica findfont 20 scalefont setfont 72 720 moveto (Invoice) show showpage"});
  }
  static void TearDownTestSuite() {
    delete s_folder;
    s_folder = nullptr;
  }
  static ISmartPtr<CMemoryStream> Base() { return StreamOf(ReadFile(s_base)); }

  static Testing::CTempFolder* s_folder;
  static std::string s_base;
};
Testing::CTempFolder* InvoiceDocuments::s_folder = nullptr;
std::string InvoiceDocuments::s_base;

TEST_F(InvoiceDocuments, StatesOfTheEInvoiceDocument) {
  ASSERT_FALSE(ReadFile(s_base).empty());
  const std::string fx = Cii(Guideline("urn:factur-x.eu:1p0:minimum"));

  // Create reads the XML; 0x100 wins over 0x200; pages cannot be drawn yet, so no save.
  auto composing = MakeRef<CInvoiceDocument>();
  EXPECT_EQ(composing->GetType(), 54);
  ISmartPtr<CMemoryStream> zf2 = StreamOf(Cii(Guideline("urn:zugferd.de:2p0:basicwl")));
  composing->Create(zf2.Get(), 0x300);
  EXPECT_EQ(composing->GetVersion(), 2);
  EXPECT_EQ(composing->GetProfile(), 2);
  EXPECT_EQ(ErrorOf([&] { composing->AddPage(250, 842); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { composing->AddPage(595, 1900); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { composing->AddPage(251, 1899); }), ErrorNotImplemented);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  EXPECT_EQ(ErrorOf([&] { composing->Save(out.Get()); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { composing->Create(zf2.Get(), 0); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { composing->Open(out.Get(), 0); }), ErrorInvalidUse);
  composing->Close();
  EXPECT_EQ(composing->GetVersion(), 0);

  // Over a PDF: information, attachments and save.
  auto document = MakeRef<CInvoiceDocument>();
  ISmartPtr<CMemoryStream> xml = StreamOf(fx);
  ISmartPtr<CMemoryStream> base = Base();
  EXPECT_EQ(ErrorOf([&] { document->CreateFromPDF(xml.Get(), nullptr, 0x200); }), ErrorInvalidParam);
  document->CreateFromPDF(xml.Get(), base.Get(), 0x210);
  document->SetTitle(u"Rechnung Grüße");
  EXPECT_EQ(std::u16string(document->GetTitle()->GetText()), u"Rechnung Grüße");
  ISmartPtr<CMemoryStream> note = StreamOf("a note");
  EXPECT_EQ(ErrorOf([&] { document->AddAttachment(note.Get(), u"", u"text/plain"); }), ErrorInvalidParam);
  document->AddAttachment(note.Get(), u"note.txt", u"text/plain");
  document->Save(out.Get());

  // Opened: the XML and the attachment come back; the document holds no invoice of its own.
  auto opened = MakeRef<CInvoiceDocument>();
  EXPECT_EQ(opened->Open(out.Get(), OptionCheckXml), 100);
  EXPECT_EQ(opened->GetVersion(), 3);
  EXPECT_EQ(opened->GetProfile(), 1);
  ISmartPtr<CMemoryStream> back = CMemoryStream::Create();
  opened->SaveInvoiceXML(back.Get());
  EXPECT_EQ(TextOf(back.Get()), fx);
  ISmartPtr<CMemoryStream> attached = CMemoryStream::Create();
  opened->ExtractAttachment(attached.Get(), u"note.txt");
  EXPECT_EQ(TextOf(attached.Get()), "a note");
  EXPECT_EQ(ErrorOf([&] { opened->ExtractAttachment(attached.Get(), u"missing.txt"); }), ErrorPathNotFound);
  EXPECT_EQ(std::u16string(opened->GetTitle()->GetText()), u"Rechnung Grüße");
  EXPECT_EQ(ErrorOf([&] { opened->SetTitle(u"x"); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { opened->Save(back.Get()); }), ErrorInvalidUse);
  ISmartPtr<CInvoice> data = opened->CreateInvoiceData();
  EXPECT_EQ(data->GetVersion(), 0);

  // The PDF/A check: the untagged file reaches level 3b, not 3a.
  auto converted = MakeRef<CInvoiceDocument>();
  EXPECT_EQ(converted->Open(out.Get(), OptionCheckPdfA | OptionPdfAB), 100);
  converted->Close();
  EXPECT_EQ(converted->Open(out.Get(), OptionCheckPdfA), 3);

  // A failed open closes the document again: a PDF/A file whose packet has no invoice scheme.
  ISmartPtr<CMemoryStream> plain = Base();
  EXPECT_EQ(opened->Open(plain.Get(), 0), 5);
  EXPECT_EQ(opened->GetVersion(), 0);
  EXPECT_EQ(opened->GetPDF(), nullptr);
}

std::string ZF1Invoice(int32_t level) {
  auto stream = MakeRef<ZUGFeRD::CInvoiceStream>();
  stream->CreateNew();
  stream->SetProfileLevel(level);
  ZUGFeRD::CElement* profile = stream->GetProfileElement(true);
  (void)profile;
  ISmartPtr<CMemoryStream> xml = CMemoryStream::Create();
  stream->Save(xml.Get());
  std::string text = TextOf(xml.Get());
  const char* names[] = {"", "basic", "comfort", "extended"};
  for (const char* from : {"basic", "comfort", "extended"}) {
    const std::string key = std::string("invoice:1p0:") + from;
    const size_t at = text.find(key);
    if (at != std::string::npos) text.replace(at, key.size(), std::string("invoice:1p0:") + names[level]);
  }
  return text;
}

TEST_F(InvoiceDocuments, ZUGFeRD1DocumentConvertsSavesAndChecks) {
  Testing::CTempFolder folder("einv-zf1");
  const std::string comfort = ZF1Invoice(2);
  ASSERT_NE(comfort.find("invoice:1p0:comfort"), std::string::npos) << comfort;

  auto document = MakeRef<ZUGFeRD::CInvoiceDocument>();
  EXPECT_EQ(document->GetType(), 33);
  document->SetOptions(1);
  ISmartPtr<CMemoryStream> base = Base();
  ISmartPtr<CMemoryStream> xml = StreamOf(comfort);
  EXPECT_EQ(ErrorOf([&] { document->ConvertStreamWithInvoice(nullptr, xml.Get()); }), ErrorInvalidParam);
  document->ConvertStreamWithInvoice(base.Get(), xml.Get());
  ASSERT_NE(document->GetInvoice(), nullptr);
  EXPECT_TRUE(document->IsPdfAReady());
  document->SetAuthor(u"Buchhaltung");
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  document->Save(saved.Get());
  ISmartPtr<CMemoryStream> again = CMemoryStream::Create();
  document->Save(again.Get());
  const std::string path = folder.Write("zf1.pdf", TextOf(saved.Get()));

  // Read back by the peers: the file, one extension description of the invoice.
  EXPECT_NE(Testing::RunProgram({"pdfdetach", "-list", path}).output.find("ZUGFeRD-invoice.xml"),
            std::string::npos);
  const std::string schemas =
      Testing::RunProgram({"exiftool", "-struct", "-XMP-pdfaExtension:Schemas", path}).output;
  size_t count = 0;
  for (size_t at = schemas.find("urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#"); at != std::string::npos;
       at = schemas.find("urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << schemas;

  auto opened = MakeRef<ZUGFeRD::CInvoiceDocument>();
  EXPECT_EQ(opened->Open(saved.Get(), false), 10);
  EXPECT_NE(opened->GetInvoice(), nullptr);
  EXPECT_EQ(std::u16string(opened->GetAuthor()->GetText()), u"Buchhaltung");
  EXPECT_NE(ErrorOf([&] { opened->OpenFile(u"/nonexistent/zf1.pdf", false); }), 0);
  const std::u16string wide(path.begin(), path.end());
  EXPECT_EQ(opened->OpenFile(wide.c_str(), false), 10);

  // The same file with BASIC in its metadata: the COMFORT XML differs from it.
  ISmartPtr<PDF::CDoc> pdf = PDF::CDoc::CreateNew();
  saved->Rewind();
  pdf->Open(saved.Get());
  auto packet = MakeRef<XMP::CDocument>();
  ASSERT_EQ(packet->Load(pdf->GetDom().GetDocProps()->GetMetadataStream().Get(), 1), XMP::LoadDone);
  static_cast<XMP::CZUGFeRDScheme*>(packet->GetSchemeBorrowed(XMP::SchemeZugferd))
      ->SetConformanceLevel(u"BASIC");
  ISmartPtr<CMemoryStream> meta = CMemoryStream::Create();
  packet->Save(meta.Get());
  meta->Rewind();
  pdf->GetDom().GetDocProps()->SetMetadataStream(meta.Get());
  ISmartPtr<CMemoryStream> changed = CMemoryStream::Create();
  pdf->Save(changed.Get());
  EXPECT_EQ(opened->Open(changed.Get(), false), 8);
  EXPECT_EQ(opened->GetPDF(), nullptr);
  EXPECT_EQ(opened->GetInvoice(), nullptr);

  // A new, empty invoice over a PDF stream and over a PDF document shared with the caller.
  auto fresh = MakeRef<ZUGFeRD::CInvoiceDocument>();
  fresh->SetOptions(1);
  ISmartPtr<CMemoryStream> plain = Base();
  fresh->ConvertStream(plain.Get());
  ISmartPtr<CMemoryStream> empty = CMemoryStream::Create();
  fresh->Save(empty.Get());
  EXPECT_EQ(opened->Open(empty.Get(), false), 10);
  ISmartPtr<PDF::CDoc> shared = PDF::CDoc::CreateNew();
  plain->Rewind();
  shared->Open(plain.Get());
  EXPECT_EQ(ErrorOf([&] { fresh->ConvertDocument(nullptr, nullptr); }), ErrorInvalidParam);
  fresh->ConvertDocument(shared.Get(), xml.Get());
  EXPECT_EQ(fresh->GetPDF(), shared.Get());
  ISmartPtr<CMemoryStream> viaDocument = CMemoryStream::Create();
  fresh->Save(viaDocument.Get());
  EXPECT_EQ(opened->Open(viaDocument.Get(), false), 10);

  // A PDF that carries the invoice already is refused for another conversion.
  EXPECT_EQ(ErrorOf([&] { document->ConvertStream(saved.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { document->AddImagePage(nullptr); }), ErrorInvalidParam);
}

// A page made from a scan shows the bitmap at a point a pixel, and the invoice stays attached.
TEST(InvoiceDocument, ImagePagesShowTheirBitmap) {
  Testing::CTempFolder folder("invoice-image-page");
  ASSERT_TRUE(folder.Ok());
  std::string pixels(40 * 30 * 3, '\0');
  for (size_t i = 0; i < pixels.size(); i += 3) pixels[i] = static_cast<char>(0xC0);  // dark red
  ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
  rows->Write(pixels.data(), static_cast<uint32_t>(pixels.size()));
  rows->Rewind();
  auto bitmap = MakeRef<Graphics::CStreamBitmap>(rows.Get(), 40, 30, Graphics::BitmapRGB);
  auto document = MakeRef<ZUGFeRD::CInvoiceDocument>();
  document->SetOptions(1);
  document->AddImagePage(bitmap.Get());
  document->AddImagePage(bitmap.Get());
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  document->Save(saved.Get());
  const std::string path = folder.Write("scan.pdf", TextOf(saved.Get()));
  const Testing::ProgramResult images = Testing::RunProgram({"pdfimages", "-list", path}, false);
  ASSERT_EQ(images.status, 0) << images.output;
  // A header of two lines, then one line an image placement: both pages show a 40 x 30 image.
  size_t lines = 0;
  for (size_t at = 0; (at = images.output.find('\n', at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 4u) << images.output;
  EXPECT_NE(images.output.find("   40    30  rgb"), std::string::npos) << images.output;
  const Testing::ProgramResult info = Testing::RunProgram({"pdfinfo", path}, false);
  EXPECT_NE(info.output.find(" 40 x 30 pts\n"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find(" 2\nEncrypted:"), std::string::npos) << info.output;
  const Testing::ProgramResult files = Testing::RunProgram({"pdfdetach", "-list", path}, false);
  EXPECT_NE(files.output.find("ZUGFeRD-invoice.xml"), std::string::npos) << files.output;
}

}  // namespace
}  // namespace TQ::EInvoice
