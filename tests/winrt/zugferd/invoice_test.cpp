// Invoices through the public classes: an invoice filled entirely through the element classes
// validates here and with xmllint against our schema files and travels inside a PDF/A-3 file that
// pdfdetach and qpdf read; the validation handlers decide how far a validation goes; the value
// classes read and write the engine's forms; wrappers of removed elements and of replaced
// invoices raise the invalid-use error; a received invoice of 100,000 lines stays small and fast.

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/boundary_guard.h"
#include "tests/common/cpu_time.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/zugferd/amount.h"
#include "tq/uwp/zugferd/date_time.h"
#include "tq/uwp/zugferd/global_id.h"
#include "tq/uwp/zugferd/header.h"
#include "tq/uwp/zugferd/id_element.h"
#include "tq/uwp/zugferd/invoice.h"
#include "tq/uwp/zugferd/invoice_document.h"
#include "tq/uwp/zugferd/invoice_stream.h"
#include "tq/uwp/zugferd/line_document.h"
#include "tq/uwp/zugferd/measured_quantity.h"
#include "tq/uwp/zugferd/note.h"
#include "tq/uwp/zugferd/numeric_element.h"
#include "tq/uwp/zugferd/product_characteristic.h"
#include "tq/uwp/zugferd/product_characteristic_code.h"
#include "tq/uwp/zugferd/product_classification.h"
#include "tq/uwp/zugferd/product_classification_code.h"
#include "tq/uwp/zugferd/profile_element.h"
#include "tq/uwp/zugferd/quantity.h"
#include "tq/uwp/zugferd/subject_code.h"
#include "tq/uwp/zugferd/tax_id.h"
#include "tq/uwp/zugferd/tax_registration.h"
#include "tq/uwp/zugferd/text_element.h"
#include "tq/uwp/zugferd/time_period.h"
#include "tq/uwp/zugferd/trade_address.h"
#include "tq/uwp/zugferd/trade_agreement.h"
#include "tq/uwp/zugferd/trade_allowance_charge.h"
#include "tq/uwp/zugferd/trade_country.h"
#include "tq/uwp/zugferd/trade_delivery.h"
#include "tq/uwp/zugferd/trade_line_item.h"
#include "tq/uwp/zugferd/trade_party.h"
#include "tq/uwp/zugferd/trade_price.h"
#include "tq/uwp/zugferd/trade_product.h"
#include "tq/uwp/zugferd/trade_settlement.h"
#include "tq/uwp/zugferd/trade_tax.h"
#include "tq/uwp/zugferd/trade_transaction.h"
#include "tq/uwp/zugferd/chain_event.h"
#include "tq/uwp/zugferd/monetary_summation.h"
#include "tq/uwp/zugferd/payment_means.h"
#include "tq/uwp/zugferd/creditor_account.h"
#include "tq/uwp/zugferd/validation_message.h"

namespace TQ::UWP::ZUGFeRD {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Platform::RtAs;
using Testing::ResultOf;

// The engine's error number sits in the low bits, 5, 7, 8 and 0xA. The tests compare ResultOf's
// answer with these literals, so a change in how the library maps its errors to results fails
// here. The literals are unsigned with the top bit set, hence the cast.
constexpr Platform::HResult kInvalidFormat = static_cast<Platform::HResult>(0x80074005u);
constexpr Platform::HResult kInvalidParam = static_cast<Platform::HResult>(0x80074007u);
constexpr Platform::HResult kInvalidUse = static_cast<Platform::HResult>(0x80074008u);
constexpr Platform::HResult kBreakProcessing = static_cast<Platform::HResult>(0x8007400Au);

// Packs a short text into an integer, first character highest: "DE" gives 0x44 << 8 | 0x45 =
// 0x4445 and "EUR" gives 0x455552. Digits are packed as characters too, so "380" becomes 0x333830
// and not the number 380. An empty text gives 0, and four characters are the most an int32_t
// holds.
constexpr int32_t Packed(const char* text) {
  int32_t code = 0;
  // The cast to uint8_t keeps a character above 0x7F from being sign-extended, which would set the
  // bits of the characters packed before it.
  for (int i = 0; text[i]; ++i) code = code << 8 | static_cast<uint8_t>(text[i]);
  return code;
}

CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

// The stream has to hold bytes of its own: callers pass temporaries, and the test of 100,000 lines
// clears its string before the stream is loaded. The length passes through 32 bits, so the input
// must stay below 4 GB.
CRuntimePtr<SequentialStream> StreamOf(const std::string& bytes) {
  return Factory()->CreateStreamFromBytes(Platform::PassArray<uint8_t>(
      reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
}

// Reads the whole stream whatever its position is. A stream that was just saved into stands at its
// end, so without the Rewind the read would find nothing. This also lets a caller take the bytes
// of one stream twice, as the PDF test does with `out`.
std::string BytesOf(SequentialStream* stream) {
  IStream* engine = stream->GetEngineStream();
  std::string bytes(static_cast<size_t>(engine->GetSize()), '\0');
  engine->Rewind();
  // An empty stream skips the read and gives an empty string.
  if (!bytes.empty()) engine->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Saves into a new stream on each call, so two saves of one invoice don't run together.
std::string Saved(InvoiceStream* stream) {
  CRuntimePtr<SequentialStream> out = Factory()->CreateStream();
  stream->Save(out.Get());
  return BytesOf(out.Get());
}

// Digits and the minus sign are ASCII, so widening each char gives the right UTF-16 text: 3
// becomes u"3".
std::u16string Digits(int n) {
  std::u16string text;
  for (char c : std::to_string(n)) text += static_cast<char16_t>(c);
  return text;
}

std::string Schema() { return std::string(TQ_SOURCE_DIR) + "/resources/zugferd/ZUGFeRD1p0.xsd"; }

// A one-page PDF with a correct cross-reference table.
std::string OnePagePdf() {
  // The array order is the object numbering: the entry at index i is written as object i + 1, and
  // the references "2 0 R", "3 0 R" and "1 0 R" rely on that. Reordering the entries breaks the
  // file.
  const char* objects[] = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>"};
  // Offsets in the cross-reference table count from the first byte of this header. It is 9 bytes
  // long, so object 1 starts at 9 and, being 49 bytes long, puts object 2 at 58.
  std::string pdf = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (int i = 0; i < 3; ++i) {
    // Taken before the object is appended, because the table must point at the object's first
    // byte.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // Four entries for three objects: entry 0 is the head of the free list that the format requires.
  pdf += "xref\n0 4\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    // A table entry is exactly 20 bytes, among them the space before the line feed; with the
    // terminating zero that makes 21, which fits. Offset 9 is written as "0000000009 00000 n ".
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  // startxref names the offset of the word "xref", which is why it was noted before the table was
  // appended.
  pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// A 2 by 2 grey PNG, written by python's zlib.
std::string TinyPng() {
  ::TQ::Testing::CTempFolder folder("invoice-png");
  // The folder is a local, so the picture is read into the returned string before the function
  // ends.
  const std::string path = folder.File("tiny.png");
  // The doubled backslashes reach python as single ones. Each of the two rows is a filter byte 0
  // and two pixels of 0x80. A chunk's length covers its data alone, while its checksum covers the
  // type and the data.
  const std::string script =
      "import struct,sys,zlib\n"
      "def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
      "raw=b'\\x00\\x80\\x80'*2\n"
      "png=b'\\x89PNG\\r\\n\\x1a\\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',2,2,8,0,0,0,0))"
      "+chunk(b'IDAT',zlib.compress(raw))+chunk(b'IEND',b'')\n"
      "open(sys.argv[1],'wb').write(png)\n";
  // A failed python run gives an empty string, which the caller asserts against before using the
  // picture.
  if (::TQ::Testing::RunProgram({"/usr/bin/python3", "-c", script, path}).status != 0) return {};
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Turns a calendar day into a platform time by way of the C library's local time.
Platform::DateTime Date(uint16_t year, uint16_t month, uint16_t day) {
  // Noon local time: the same calendar day in every zone the tests run in.
  struct tm local {};
  // struct tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = 12;
  // -1 lets mktime work out whether daylight saving time applies on that day; a fixed 0 or 1 could
  // shift the hour.
  local.tm_isdst = -1;
  // mktime counts seconds from 1970, so the 11,644,473,600 seconds between 1601 and 1970 are added
  // before scaling. Noon UTC on 1 January 1970 is 43,200 seconds and becomes
  // 116,445,168,000,000,000.
  const int64_t seconds = static_cast<int64_t>(mktime(&local));
  // Platform times count 100 ns from 1601.
  return Platform::DateTime{(seconds + 11644473600LL) * 10000000LL};
}

// One tax of the settlement or of a line: VAT in category S at `percent`.
void FillTax(TradeTax* tax, double percent, double basis, bool header) {
  // Only the settlement's tax carries an amount and a basis: 140 at 19 % gives 26.60 and 30 at 7 %
  // gives 2.10, together the 28.70 that Fill writes as the tax total. With `header` false the
  // basis is not used, so lines pass 0.
  if (header) tax->GetCalculatedAmount(0, true)->PutValue(basis * percent / 100);
  tax->PutTypeCode(Packed("VAT"));
  if (header) tax->GetBasisAmount(0, true)->PutValue(basis);
  tax->PutCategoryCode(Packed("S"));
  tax->GetApplicablePercent(true)->PutValue(percent);
}

// One row of the invoice: the net price of one unit, the quantity and the tax percentage. `name`
// points at a string literal, so a row owns nothing.
struct Line {
  const char16_t* name;
  double price;
  double quantity;
  double percent;
};
// The rows come to 100, 50 and 30, which is 150 at 19 % and 30 at 7 %. Fill writes its bases and
// totals as plain numbers, and the PDF test searches for texts such as "5.0000" and "198.70", so a
// changed row needs those changed with it.
constexpr Line kLines[] = {{u"Schrauben", 50, 2, 19}, {u"Muttern", 10, 5, 19}, {u"Fachbuch", 30, 1, 7}};

// Everything through the public classes, children in schema order: header, seller and buyer,
// delivery, a settlement with two tax rates and an allowance, three lines.
void Fill(InvoiceStream* stream) {
  // Has to come first: a stream has no invoice before CreateNew or Load, and GetInvoice gives
  // null.
  stream->CreateNew();
  CRuntimePtr<Invoice> invoice = stream->GetInvoice();
  // A new invoice starts with profile 1, so this is a real change. The false arguments here only
  // look up elements that CreateNew has already made; true also creates the element when it is
  // missing.
  invoice->GetProfile(false)->PutProfile(2);
  CRuntimePtr<Header> header = invoice->GetHeader(false);
  header->GetID(true)->PutValue(HString(u"RE-2026-0042"));
  header->GetName(true)->PutValue(HString(u"RECHNUNG"));
  // The code is passed as three packed characters, not as the number 380.
  header->PutTypeCode(Packed("380"));
  header->GetIssueDateTime(true)->PutValue(Date(2026, 12, 19));
  CRuntimePtr<Note> note = header->GetIncludedNote(0, true);
  // The umlauts take the text through UTF-16 and UTF-8. The test of removed elements later looks
  // for the end of this text in the saved XML.
  note->GetContent(true)->PutValue(HString(u"Grüße aus Köln"));
  note->GetSubjectCode(true)->PutCode(Packed("REG"));

  CRuntimePtr<TradeTransaction> transaction = invoice->GetTradeTransaction(false);
  CRuntimePtr<TradeAgreement> agreement = transaction->GetApplicableSupplyChainTradeAgreement(false);
  agreement->GetBuyerReference(0, true)->PutValue(HString(u"K-77"));
  CRuntimePtr<TradeParty> seller = agreement->GetSellerTradeParty(true);
  seller->GetGlobalID(0, true)->PutValue(HString(u"4000001123452"));
  seller->GetName(true)->PutValue(HString(u"Lieferant GmbH"));
  CRuntimePtr<TradeAddress> address = seller->GetPostalTradeAddress(true);
  address->PutPostcodeCode(HString(u"50667"));
  address->GetLineOne(true)->PutValue(HString(u"Domkloster 4"));
  address->GetCityName(true)->PutValue(HString(u"Köln"));
  address->PutCountryID(Packed("DE"));
  // GetID returns the interface shared by the identifier classes, which is enough for the value.
  // The scheme belongs to TaxID, so the same element is also reached through RtAs.
  CRuntimePtr<IIDElement> vatID = seller->GetSpecifiedTaxRegistration(0, true)->GetID(true);
  RtAs<TaxID>(vatID)->PutScheme(Packed("VA"));
  vatID->PutValue(HString(u"DE123456789"));
  CRuntimePtr<TradeParty> buyer = agreement->GetBuyerTradeParty(true);
  buyer->GetName(true)->PutValue(HString(u"Kunde AG"));
  CRuntimePtr<TradeAddress> buyerAddress = buyer->GetPostalTradeAddress(true);
  buyerAddress->PutPostcodeCode(HString(u"10115"));
  buyerAddress->GetCityName(true)->PutValue(HString(u"Berlin"));
  buyerAddress->PutCountryID(Packed("DE"));

  transaction->GetApplicableSupplyChainTradeDelivery(false)
      ->GetActualDeliverySupplyChainEvent(0, true)
      ->GetOccurrenceDateTime(0, true)
      ->PutValue(Date(2026, 12, 18));

  CRuntimePtr<TradeSettlement> settlement = transaction->GetApplicableSupplyChainTradeSettlement(false);
  settlement->GetPaymentReference(0, true)->PutValue(HString(u"RE-2026-0042"));
  settlement->PutInvoiceCurrencyCode(Packed("EUR"));
  CRuntimePtr<PaymentMeans> means = settlement->GetSpecifiedTradeSettlementPaymentMeans(0, true);
  means->PutTypeCode(Packed("31"));
  means->GetPayeePartyCreditorFinancialAccount(true)->GetIBANID(true)->PutValue(HString(u"DE02120300000000202051"));
  // Lines 150 at 19 % less a 10 allowance, 30 at 7 %.
  FillTax(settlement->GetApplicableTradeTax(0, true).Get(), 19, 140, true);
  FillTax(settlement->GetApplicableTradeTax(1, true).Get(), 7, 30, true);
  CRuntimePtr<TradeAllowanceCharge> allowance = settlement->GetSpecifiedTradeAllowanceCharge(0, true);
  // False marks the entry as an allowance instead of a charge; it is the "false" indicator the PDF
  // test looks for in the XML.
  allowance->PutChargeIndicator(false);
  allowance->GetActualAmount(0, true)->PutValue(10);
  allowance->GetReason(true)->PutValue(HString(u"Treuerabatt"));
  // The allowance names the 19 % rate, so its 10 comes off the 150 of that rate and leaves the
  // basis of 140 given to the first tax.
  CRuntimePtr<TradeTax> allowanceTax = allowance->GetCategoryTradeTax(0, true);
  allowanceTax->PutTypeCode(Packed("VAT"));
  allowanceTax->PutCategoryCode(Packed("S"));
  allowanceTax->GetApplicablePercent(true)->PutValue(19);
  // The totals have to agree with each other: 180 of lines plus 0 charges less 10 allowance is
  // 170, and with 28.70 tax the grand total is 198.70.
  CRuntimePtr<MonetarySummation> sums = settlement->GetSpecifiedTradeSettlementMonetarySummation(true);
  sums->GetLineTotalAmount(true)->PutValue(180);
  sums->GetChargeTotalAmount(true)->PutValue(0);
  sums->GetAllowanceTotalAmount(true)->PutValue(10);
  sums->GetTaxBasisTotalAmount(true)->PutValue(170);
  sums->GetTaxTotalAmount(true)->PutValue(28.7);
  sums->GetGrandTotalAmount(true)->PutValue(198.7);

  // Runs upwards because a repeatable child is made only at the next free index: 0 finds the line
  // that is already there, 1 and 2 each add one.
  for (int32_t i = 0; i < 3; ++i) {
    const Line& l = kLines[i];
    // The new invoice comes with its first line.
    CRuntimePtr<TradeLineItem> line = transaction->GetIncludedSupplyChainTradeLineItem(i, true);
    line->GetAssociatedDocumentLineDocument(true)->GetLineID(true)->PutValue(HString(Digits(i + 1)));
    line->GetSpecifiedSupplyChainTradeAgreement(true)
        ->GetNetPriceProductTradePrice(0, true)
        ->GetChargeAmount(true)
        ->PutValue(l.price);
    // Only the number is set, yet the saved XML carries unitCode="C62", which the PDF test checks.
    CRuntimePtr<INumericElement> billed = line->GetSpecifiedSupplyChainTradeDelivery(true)->GetBilledQuantity(true);
    billed->PutValue(l.quantity);
    CRuntimePtr<TradeSettlement> lineSettlement = line->GetSpecifiedSupplyChainTradeSettlement(true);
    FillTax(lineSettlement->GetApplicableTradeTax(0, true).Get(), l.percent, 0, false);
    // The line total is written without tax: 100, 50 and 30, the parts of the 180 above.
    lineSettlement->GetSpecifiedTradeSettlementMonetarySummation(true)->GetLineTotalAmount(true)->PutValue(
        l.price * l.quantity);
    CRuntimePtr<TradeProduct> product = line->GetSpecifiedTradeProduct(true);
    product->GetSellerAssignedID(true)->PutValue(HString(u"A-" + Digits(i + 1)));
    product->GetName(true)->PutValue(HString(l.name));
  }
}

// A copy of what a message said, so findings can be counted and printed once validation is over.
struct Finding {
  bool error;
  int32_t code;
  std::string text;
};

// One finding a line, "E" for an error and "W" for anything else, then the code and the text; it
// is the output of a failed check.
std::string Dump(const std::vector<Finding>& findings) {
  std::string s;
  for (const Finding& f : findings) s += (f.error ? "E " : "W ") + std::to_string(f.code) + " " + f.text + "\n";
  return s;
}

// Adds a handler to the invoice that keeps every finding and answers `answer`.
Platform::EventRegistrationToken Collect(Invoice* invoice, std::vector<Finding>& findings, bool answer) {
  // The handler holds a reference to `findings`, so the vector must live as long as validation can
  // call the handler. `answer` is copied. The message's text is turned into a string of its own
  // inside the handler.
  return invoice->AddValidationStatus([&findings, answer](ValidationMessage* message) {
    findings.push_back({message->GetIsError(), message->GetCode(), message->GetText().ToUtf8()});
    return answer;
  });
}

// One invoice goes the whole way: filled, validated by the library, checked by xmllint, embedded
// in a PDF, extracted by an outside program and loaded again. A failure at one step tells which
// side of the exchange broke.
TEST(InvoicePublic, AnInvoiceFilledThroughTheElementClassesValidatesAndTravelsInAPdfA3) {
  ::TQ::Testing::CTempFolder folder("invoice-public");
  CRuntimePtr<InvoiceStream> stream = Factory()->CreateInvoiceStream();
  Fill(stream.Get());
  CRuntimePtr<Invoice> invoice = stream->GetInvoice();
  std::vector<Finding> findings;
  // The answer true matters even though no finding is expected: a false would raise the break
  // error at the first finding, while this way a failing run prints the full list.
  Collect(invoice.Get(), findings, true);
  EXPECT_TRUE(invoice->Validate(0xF));
  EXPECT_TRUE(findings.empty()) << Dump(findings);

  const std::string xml = Saved(stream.Get());
  const std::string xmlPath = folder.Write("invoice.xml", xml);
  const ::TQ::Testing::ProgramResult lint = ::TQ::Testing::RunProgram({"xmllint", "--noout", "--schema", Schema(), xmlPath});
  EXPECT_EQ(lint.status, 0) << lint.output << xml;
  // Shows how values are written: percentages and amounts with two decimals, quantities with four,
  // so 7 becomes 7.00, the quantity 5 becomes 5.0000 and 198.7 becomes 198.70. LineID 3 shows that
  // the third line arrived.
  for (const char* text : {"schemeID=\"VA\"", "<ram:ApplicablePercent>7.00<",
                           "<ram:ApplicablePercent>19.00<", "<udt:Indicator>false</udt:Indicator>",
                           "<ram:BilledQuantity unitCode=\"C62\">5.0000<", "<ram:LineID>3<",
                           "<ram:GrandTotalAmount currencyID=\"EUR\">198.70<"}) {
    EXPECT_NE(xml.find(text), std::string::npos) << text;
  }

  // Into a PDF/A-3 file, and back.
  CRuntimePtr<InvoiceDocument> document = Factory()->CreateInvoiceDocument();
  document->PutFlags(1);  // PDF/A-3b: the page has no structure to claim the tagged level with
  document->OpenWithInvoice(StreamOf(OnePagePdf()).Get(), StreamOf(xml).Get());
  document->PutTitle(HString(u"Rechnung RE-2026-0042"));
  CRuntimePtr<SequentialStream> out = Factory()->CreateStream();
  document->Save(out.Get());
  const std::string pdfPath = folder.Write("invoice.pdf", BytesOf(out.Get()));
  // An outside reader has to see the attachment, and under this very name.
  const ::TQ::Testing::ProgramResult listing = ::TQ::Testing::RunProgram({"pdfdetach", "-list", pdfPath});
  EXPECT_EQ(listing.status, 0) << listing.output;
  EXPECT_NE(listing.output.find("ZUGFeRD-invoice.xml"), std::string::npos) << listing.output;
  // qpdf rewrites the file without object streams, so its dictionaries can be searched as plain
  // text; in the saved file they may be compressed.
  const std::string qdf = folder.File("qdf.pdf");
  ::TQ::Testing::RunProgram({"qpdf", "--qdf", "--object-streams=disable", pdfPath, qdf});
  // If qpdf wrote nothing, `flat` is empty and the search below fails, so its exit status needs no
  // check of its own.
  std::ifstream in(qdf, std::ios::binary);
  const std::string flat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(flat.find("/AFRelationship /Alternative"), std::string::npos);
  const std::string extracted = folder.File("extracted.xml");
  // pdfdetach numbers attachments from 1. The extracted XML is checked against the schema again,
  // which covers the embedding as well as the saving.
  EXPECT_EQ(::TQ::Testing::RunProgram({"pdfdetach", "-save", "1", "-o", extracted, pdfPath}).status, 0);
  EXPECT_EQ(::TQ::Testing::RunProgram({"xmllint", "--noout", "--schema", Schema(), extracted}).status, 0);

  CRuntimePtr<InvoiceDocument> received = Factory()->CreateInvoiceDocument();
  // Loads from a new stream over the saved bytes, so nothing of `document` can help the reading.
  EXPECT_EQ(received->Load(StreamOf(BytesOf(out.Get())).Get(), false), 10);
  EXPECT_EQ(received->GetTitle().ToUtf8(), "Rechnung RE-2026-0042");
  CRuntimePtr<Header> header = received->GetInvoice()->GetHeader(false);
  EXPECT_EQ(header->GetID(false)->GetValue().ToUtf8(), "RE-2026-0042");
  CRuntimePtr<TradeTransaction> transaction = received->GetInvoice()->GetTradeTransaction(false);
  // Index 2 is the third and last line. Asking for index 3 with false gives null and no error.
  EXPECT_TRUE(transaction->GetIncludedSupplyChainTradeLineItem(2, false));
  EXPECT_FALSE(transaction->GetIncludedSupplyChainTradeLineItem(3, false));
}

// No handler: the first finding of any kind stops the validation; a handler that answers false
// sees that one finding and stops it the same way; one that answers true sees them all, and the
// answer is the schema's.
TEST(InvoicePublic, ValidationHandlersDecideHowFarAValidationGoes) {
  CRuntimePtr<InvoiceStream> stream = Factory()->CreateInvoiceStream();
  stream->CreateNew();  // an empty header: findings of the schema and of the content checks
  // `answer` is that of the last handler; with two handlers the first one answers false.
  const struct {
    const char* name;
    int handlers;
    bool answer;
    Platform::HResult result;
  } cases[] = {{"no handler", 0, false, kBreakProcessing},
               {"stops at the first", 1, false, kBreakProcessing},
               {"accepts all", 1, true, 0},
               {"two handlers, the last decides", 2, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CRuntimePtr<Invoice> invoice = stream->GetInvoice();
    // The handlers registered below refer to these vectors, which end with each turn of the loop;
    // every case fetches the invoice anew and registers its own.
    std::vector<Finding> first, last;
    // The first handler answers false on purpose: the expected result 0 shows that the later
    // handler's answer counts.
    if (c.handlers == 2) Collect(invoice.Get(), first, false);
    if (c.handlers >= 1) Collect(invoice.Get(), last, c.answer);
    // Starts as true so that the check for false below proves Validate returned that answer.
    bool valid = true;
    EXPECT_EQ(ResultOf([&] { valid = invoice->Validate(3); }), c.result);
    if (c.handlers == 0) continue;
    // A refused finding ends the validation at once, so the handler has seen exactly one.
    if (!c.answer) {
      EXPECT_EQ(last.size(), 1u) << Dump(last);
      continue;
    }
    // Accepting the findings only lets the validation run on; it does not make the invoice valid.
    EXPECT_FALSE(valid);
    // Two or more findings prove that the validation went past the first one.
    EXPECT_GE(last.size(), 2u) << Dump(last);
    EXPECT_TRUE(last.front().error);
    // Both handlers are called for each finding, even though only the last one's answer decides.
    if (c.handlers == 2) EXPECT_EQ(first.size(), last.size());
  }
  // Flags 0 check nothing and call no handler.
  CRuntimePtr<Invoice> invoice = stream->GetInvoice();
  std::vector<Finding> none;
  // This handler answers false, so even one finding would raise the break error out of the
  // Validate call below.
  Collect(invoice.Get(), none, false);
  EXPECT_TRUE(invoice->Validate(0));
  EXPECT_TRUE(none.empty());
  // A message stays readable after its handler returned.
  CRuntimePtr<ValidationMessage> kept;
  // Keeps a counted reference to the first message only; the later ones are let go when the
  // handler returns.
  invoice->AddValidationStatus([&](ValidationMessage* m) {
    if (!kept) kept = CRuntimePtr<ValidationMessage>(m);
    return true;
  });
  // The handler that answers false is still registered, but the one added after it answers true
  // and decides, so the result is 0.
  EXPECT_EQ(ResultOf([&] { invoice->Validate(2); }), 0);
  ASSERT_TRUE(kept);
  EXPECT_GT(kept->GetCode(), 0);
  EXPECT_FALSE(kept->GetText().IsEmpty());
}

TEST(InvoicePublic, TheValueClassesReadAndWriteTheEngineForms) {
  CRuntimePtr<InvoiceStream> stream = Factory()->CreateInvoiceStream();
  // Null, not an error, before there is an invoice.
  EXPECT_FALSE(stream->GetInvoice());
  stream->CreateNew();
  CRuntimePtr<Invoice> invoice = stream->GetInvoice();
  CRuntimePtr<Header> header = invoice->GetHeader(false);
  // Identifiers by kind.
  CRuntimePtr<IIDElement> id = header->GetID(true);
  // RtAs gives null when the object is of another class, so it serves as a type test here: the
  // header's identifier is an IDElement and no GlobalID.
  EXPECT_TRUE(RtAs<IDElement>(id));
  EXPECT_FALSE(RtAs<GlobalID>(id));
  id->PutValue(HString(u"RE-1"));
  EXPECT_EQ(id->GetValue().ToUtf8(), "RE-1");
  // No scheme was set on this identifier, and asking for one raises an error instead of giving an
  // empty text.
  EXPECT_EQ(ResultOf([&] { id->GetSchemeID(); }), kInvalidParam);
  CRuntimePtr<TradeTransaction> transaction = invoice->GetTradeTransaction(false);
  CRuntimePtr<TradeParty> seller = transaction->GetApplicableSupplyChainTradeAgreement(false)->GetSellerTradeParty(true);
  CRuntimePtr<GlobalID> global = seller->GetGlobalID(0, true);
  // The scheme is a plain number here, not packed text: 88 comes back as 88, while 10000 is
  // refused.
  global->PutScheme(88);
  EXPECT_EQ(global->GetScheme(), 88);
  EXPECT_EQ(ResultOf([&] { global->PutScheme(10000); }), kInvalidParam);
  CRuntimePtr<TaxID> tax = RtAs<TaxID>(seller->GetSpecifiedTaxRegistration(0, true)->GetID(true));
  ASSERT_TRUE(tax);
  // Both codes are accepted and read back. "XX" below has the same length and is refused, so the
  // code itself is checked and not just its form.
  for (int32_t scheme : {Packed("FC"), Packed("VA")}) {
    tax->PutScheme(scheme);
    EXPECT_EQ(tax->GetScheme(), scheme);
  }
  EXPECT_EQ(ResultOf([&] { tax->PutScheme(Packed("XX")); }), kInvalidParam);
  // The profile.
  CRuntimePtr<ProfileElement> profile = invoice->GetProfile(false);
  // 1 is what CreateNew sets; 4 is refused below.
  EXPECT_EQ(profile->GetProfile(), 1);
  profile->PutProfile(2);
  EXPECT_EQ(profile->GetProfile(), 2);
  EXPECT_EQ(ResultOf([&] { profile->PutProfile(4); }), kInvalidParam);
  // A date not written yet, then written.
  CRuntimePtr<DateTime> issued = header->GetIssueDateTime(true);
  // The element exists but holds no date, so reading it raises the invalid-format error instead of
  // giving some default time.
  EXPECT_EQ(ResultOf([&] { issued->GetValue(); }), kInvalidFormat);
  issued->PutValue(Date(2026, 12, 19));
  // Nothing here set a format: PutValue wrote "102" along with the date.
  EXPECT_EQ(issued->GetFormat(), Packed("102"));
  EXPECT_EQ(ResultOf([&] { issued->PutFormat(Packed("999")); }), kInvalidParam);
  // Amounts take EUR unless a currency came first; numbers by kind.
  CRuntimePtr<TradeSettlement> settlement = transaction->GetApplicableSupplyChainTradeSettlement(false);
  CRuntimePtr<MonetarySummation> sums = settlement->GetSpecifiedTradeSettlementMonetarySummation(true);
  CRuntimePtr<Amount> total = sums->GetLineTotalAmount(true);
  // The value is rounded to two decimals when stored, so 12.345 reads back as 12.35, and the
  // currency is filled in as EUR.
  total->PutValue(12.345);
  EXPECT_EQ(total->GetCurrencyID(), Packed("EUR"));
  EXPECT_DOUBLE_EQ(total->GetValue(), 12.35);
  CRuntimePtr<Amount> grand = sums->GetGrandTotalAmount(true);
  // The currency has to come before the value to show that PutValue leaves a currency that is
  // already set alone.
  grand->PutCurrencyID(Packed("USD"));
  grand->PutValue(1);
  EXPECT_EQ(grand->GetCurrencyID(), Packed("USD"));
  // The bytes 0x45, 0x55, 0x52 are "E", "U", "R"; writing the literal and reading back the packed
  // text ties Packed to the form the library takes.
  settlement->PutInvoiceCurrencyCode(0x455552);
  EXPECT_EQ(settlement->GetInvoiceCurrencyCode(), Packed("EUR"));
  CRuntimePtr<TradeTax> vat = settlement->GetApplicableTradeTax(0, true);
  // The small number 1 comes back unchanged, although FillTax gives the same member packed text.
  vat->PutTypeCode(1);
  EXPECT_EQ(vat->GetTypeCode(), 1);
  CRuntimePtr<INumericElement> percent = vat->GetApplicablePercent(true);
  // Numbers are handed out through one interface, but the object behind it depends on the place: a
  // percentage is a NumericElement, a billed quantity a MeasuredQuantity.
  EXPECT_TRUE(RtAs<NumericElement>(percent));
  CRuntimePtr<TradeLineItem> line = transaction->GetIncludedSupplyChainTradeLineItem(0, false);
  CRuntimePtr<INumericElement> billed = line->GetSpecifiedSupplyChainTradeDelivery(true)->GetBilledQuantity(true);
  EXPECT_TRUE(RtAs<MeasuredQuantity>(billed));
  // Codes of the product.
  CRuntimePtr<TradeProduct> product = line->GetSpecifiedTradeProduct(true);
  CRuntimePtr<ProductCharacteristicCode> kind = product->GetApplicableProductCharacteristic(0, true)->GetTypeCode(true);
  // With code 5 set, GetCode gives it back while GetValue raises the invalid-param error.
  kind->PutCode(5);
  EXPECT_EQ(kind->GetCode(), 5);
  EXPECT_EQ(ResultOf([&] { kind->GetValue(); }), kInvalidParam);
  CRuntimePtr<ProductClassificationCode> system =
      product->GetDesignatedProductClassification(0, true)->GetClassCode(true);
  system->PutCode(4);
  EXPECT_EQ(system->GetCode(), 4);
  CRuntimePtr<TradeCountry> origin = product->GetOriginTradeCountry(0, true);
  // 0x4445 is "DE". A missing second entry reads as 0, but writing index 2 while only index 0
  // exists would leave a gap and is refused as invalid use. "QQ" has the right length and is still
  // refused, as an invalid parameter.
  origin->SetCountryID(0x4445, 0);
  EXPECT_EQ(origin->GetCountryID(0), 0x4445);
  EXPECT_EQ(origin->GetCountryID(1), 0);
  EXPECT_EQ(ResultOf([&] { origin->SetCountryID(Packed("DE"), 2); }), kInvalidUse);
  EXPECT_EQ(ResultOf([&] { origin->SetCountryID(Packed("QQ"), 0); }), kInvalidParam);
  // Where an element stands decides what it offers.
  CRuntimePtr<TradeSettlement> lineSettlement = line->GetSpecifiedSupplyChainTradeSettlement(true);
  // TradeSettlement serves both the invoice and its lines. What belongs to the whole invoice, such
  // as its currency or the grand total, raises the invalid-use error on a line.
  EXPECT_EQ(ResultOf([&] { lineSettlement->PutInvoiceCurrencyCode(Packed("EUR")); }), kInvalidUse);
  EXPECT_EQ(ResultOf([&] { lineSettlement->GetSpecifiedTradeSettlementMonetarySummation(true)->GetGrandTotalAmount(true); }),
            kInvalidUse);
  CRuntimePtr<TradeAgreement> lineAgreement = line->GetSpecifiedSupplyChainTradeAgreement(true);
  // The gross and the net price share a class as well, but only the gross price takes allowances
  // and charges.
  EXPECT_TRUE(lineAgreement->GetGrossPriceProductTradePrice(0, true)->GetAppliedTradeAllowanceCharge(0, true));
  EXPECT_EQ(ResultOf([&] { lineAgreement->GetNetPriceProductTradePrice(0, true)->GetAppliedTradeAllowanceCharge(0, true); }),
            kInvalidUse);
  // Repeatable children: null past the end, the next index makes one, a gap is refused.
  EXPECT_FALSE(header->GetIncludedNote(0, false));
  EXPECT_TRUE(header->GetIncludedNote(0, true));
  // One note exists, so index 1 would make the next; index 2 would leave a gap and raises, as does
  // a negative index.
  EXPECT_EQ(ResultOf([&] { header->GetIncludedNote(2, true); }), kInvalidUse);
  EXPECT_EQ(ResultOf([&] { header->GetIncludedNote(-1, true); }), kInvalidUse);
  // The header cannot be removed, unlike a note.
  EXPECT_EQ(ResultOf([&] { header->Remove(); }), kInvalidUse);
  CRuntimePtr<InvoiceDocument> document = Factory()->CreateInvoiceDocument();
  // Without a PDF the document raises an error for its title but answers null for its invoice;
  // callers have to handle the two differently.
  EXPECT_EQ(ResultOf([&] { document->GetTitle(); }), kInvalidUse);
  EXPECT_FALSE(document->GetInvoice());
  EXPECT_EQ(ResultOf([&] { document->Open(nullptr); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { stream->Load(nullptr); }), kInvalidParam);
}

// Removing an element leaves its wrappers refusing; replacing the XML of the stream or of the
// document leaves every older wrapper refusing, while new ones work on the new invoice.
TEST(InvoicePublic, WrappersOfRemovedElementsAndReplacedInvoicesRaiseInvalidUse) {
  CRuntimePtr<InvoiceStream> stream = Factory()->CreateInvoiceStream();
  Fill(stream.Get());
  CRuntimePtr<Header> header = stream->GetInvoice()->GetHeader(false);
  CRuntimePtr<Note> note = header->GetIncludedNote(0, false);
  CRuntimePtr<TextElement> content = note->GetContent(false);
  // A second wrapper of the same note, to show that a removal through one is seen by the other.
  CRuntimePtr<Note> again = header->GetIncludedNote(0, false);
  ASSERT_TRUE(note && content && again);
  note->Remove();
  // After a removal GetExists still answers, with false, while the other members raise.
  EXPECT_FALSE(note->GetExists());
  EXPECT_FALSE(again->GetExists());
  EXPECT_EQ(ResultOf([&] { note->GetContent(false); }), kInvalidUse);
  // Even the creating form refuses: no child can be added under a removed element.
  EXPECT_EQ(ResultOf([&] { again->GetSubjectCode(true); }), kInvalidUse);
  // It was the only note, so index 0 is free again and gives null.
  EXPECT_FALSE(header->GetIncludedNote(0, false));
  // The closing tag is part of the search because the seller's city is "Köln" too and stays in the
  // XML.
  EXPECT_EQ(Saved(stream.Get()).find("Köln</ram:Content>"), std::string::npos);

  // These wrappers belong to the first invoice and must go on refusing through every round of the
  // loop, after several replacements.
  CRuntimePtr<Invoice> oldInvoice = stream->GetInvoice();
  CRuntimePtr<TradeLineItem> line = stream->GetInvoice()->GetTradeTransaction(false)->GetIncludedSupplyChainTradeLineItem(2, false);
  CRuntimePtr<Amount> amount = line->GetSpecifiedSupplyChainTradeAgreement(false)
                                   ->GetNetPriceProductTradePrice(0, false)
                                   ->GetChargeAmount(false);
  ASSERT_TRUE(amount);
  // Saved before anything is replaced; the loop loads it again and the document further down
  // embeds it.
  const std::string xml = Saved(stream.Get());
  for (const char* how : {"CreateNew", "Load", "failed Load"}) {
    SCOPED_TRACE(how);
    // Taken anew in each round, so it goes stale by exactly one replacement.
    CRuntimePtr<Header> before = stream->GetInvoice()->GetHeader(false);
    if (std::string(how) == "CreateNew") stream->CreateNew();
    if (std::string(how) == "Load") stream->Load(StreamOf(xml).Get());
    if (std::string(how) == "failed Load") {
      // Well-formed XML with the wrong root. A failed Load also drops the invoice that was there:
      // the stream is left with none, not with the old one.
      EXPECT_EQ(ResultOf([&] { stream->Load(StreamOf("<not-an-invoice/>").Get()); }), kInvalidFormat);
      EXPECT_FALSE(stream->GetInvoice());
    }
    EXPECT_EQ(ResultOf([&] { before->GetID(false); }), kInvalidUse);
    // Unlike with a removed element, GetExists raises here, because the whole invoice behind the
    // wrapper was replaced.
    EXPECT_EQ(ResultOf([&] { before->GetExists(); }), kInvalidUse);
    EXPECT_EQ(ResultOf([&] { amount->GetValue(); }), kInvalidUse);
    EXPECT_EQ(ResultOf([&] { line->Remove(); }), kInvalidUse);
    // Flags 0 check nothing, so the error can only come from the stale invoice.
    EXPECT_EQ(ResultOf([&] { oldInvoice->Validate(0); }), kInvalidUse);
    if (std::string(how) != "failed Load") EXPECT_TRUE(stream->GetInvoice()->GetHeader(false)->GetExists());
    // Gives the stream an invoice again, which the next round needs for `before`; after a failed
    // Load there would be none.
    stream->CreateNew();
  }

  // The document's invoice goes stale when the document takes another.
  CRuntimePtr<InvoiceDocument> document = Factory()->CreateInvoiceDocument();
  document->PutFlags(1);  // PDF/A-3b: the page has no structure to claim the tagged level with
  document->OpenWithInvoice(StreamOf(OnePagePdf()).Get(), StreamOf(xml).Get());
  CRuntimePtr<Header> documentHeader = document->GetInvoice()->GetHeader(false);
  EXPECT_EQ(documentHeader->GetID(false)->GetValue().ToUtf8(), "RE-2026-0042");
  // This PDF carries no invoice. The document starts an empty one, so the old header refuses and
  // the new header has no ID.
  document->Open(StreamOf(OnePagePdf()).Get());
  EXPECT_EQ(ResultOf([&] { documentHeader->GetID(false); }), kInvalidUse);
  EXPECT_FALSE(document->GetInvoice()->GetHeader(false)->GetID(false));

  // A picture page keeps the invoice of a document that has a PDF, and starts both on one that
  // has none.
  const std::string png = TinyPng();
  ASSERT_FALSE(png.empty());
  CRuntimePtr<Header> kept = document->GetInvoice()->GetHeader(false);
  document->AddImagePage(StreamOf(png).Get());
  // The wrapper fetched before the page was added still works, so the invoice was not replaced.
  EXPECT_TRUE(kept->GetExists());
  CRuntimePtr<InvoiceDocument> pictures = Factory()->CreateInvoiceDocument();
  pictures->PutFlags(1);
  EXPECT_FALSE(pictures->GetInvoice());
  pictures->AddImagePage(StreamOf(png).Get());
  ASSERT_TRUE(pictures->GetInvoice());
  // The added picture gave this document a PDF, so the title is empty instead of raising as it
  // does on a document without one.
  EXPECT_EQ(pictures->GetTitle().ToUtf8(), "");
  EXPECT_EQ(ResultOf([&] { pictures->AddImagePage(nullptr); }), kInvalidParam);

  // An element outlives the objects it came from without reaching freed memory.
  CRuntimePtr<TextElement> name;
  {
    // The stream and all wrappers but `name` end with this block; the text read after it shows
    // that `name` keeps alive what it reads from.
    CRuntimePtr<InvoiceStream> gone = Factory()->CreateInvoiceStream();
    Fill(gone.Get());
    name = gone->GetInvoice()->GetHeader(false)->GetName(false);
  }
  EXPECT_EQ(name->GetValue().ToUtf8(), "RECHNUNG");
}

// A received invoice of 100,000 lines: loaded, validated with every finding taken and its last
// line read, within the time and memory every hostile input gets.
TEST(InvoicePublic, AnInvoiceOf100000LinesStaysSmallAndFast) {
  CRuntimePtr<InvoiceStream> stream = Factory()->CreateInvoiceStream();
  Fill(stream.Get());
  std::string xml = Saved(stream.Get());
  // Cuts from the first line item to the transaction's closing tag, so the three lines of Fill go
  // and everything before them, with its totals, stays.
  const size_t from = xml.find("<ram:IncludedSupplyChainTradeLineItem>");
  const size_t to = xml.rfind("</rsm:SpecifiedSupplyChainTradeTransaction>");
  ASSERT_NE(from, std::string::npos);
  // The smallest line the schema takes, so that the file stays below the largest invoice a
  // stream loads.
  const std::string line =
      "<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument/>"
      "<ram:SpecifiedSupplyChainTradeDelivery><ram:BilledQuantity unitCode=\"C62\">2.0000</ram:BilledQuantity>"
      "</ram:SpecifiedSupplyChainTradeDelivery><ram:SpecifiedSupplyChainTradeSettlement/>"
      "<ram:SpecifiedTradeProduct><ram:Name>Schrauben</ram:Name></ram:SpecifiedTradeProduct>"
      "</ram:IncludedSupplyChainTradeLineItem>\n";
  std::string lines;
  // Reserves the full size once, so that appending 100,000 copies doesn't move the text again and
  // again.
  lines.reserve(line.size() * 100000);
  for (int i = 0; i < 100000; ++i) lines += line;
  xml = xml.substr(0, from) + lines + xml.substr(to);
  CRuntimePtr<SequentialStream> input = StreamOf(xml);
  // clear alone keeps the buffer, so shrink_to_fit follows to ask for its release. From here on
  // the stream holds the XML.
  xml.clear();
  xml.shrink_to_fit();
  lines.clear();
  lines.shrink_to_fit();

  size_t findings = 0;
  bool valid = false;
  // Loading, validating and reading all run inside both measurements, and the memory of `received`
  // counts towards the peak. `input` is built outside, before the measuring starts.
  const int64_t peak = ::TQ::Testing::HeapPeak::Of([&] {
    const double seconds = ::TQ::Testing::CpuSeconds([&] {
      CRuntimePtr<InvoiceStream> received = Factory()->CreateInvoiceStream();
      received->Load(input.Get());
      CRuntimePtr<Invoice> invoice = received->GetInvoice();
      // Only counts. Without a handler the first finding would raise and end the run, and the
      // count checked below would be lost.
      invoice->AddValidationStatus([&](ValidationMessage*) {
        ++findings;
        return true;
      });
      valid = invoice->Validate(0xF);
      CRuntimePtr<TradeTransaction> transaction = invoice->GetTradeTransaction(false);
      // The last valid index is 99999; the next gives null, which shows that exactly 100,000 lines
      // were loaded.
      EXPECT_TRUE(transaction->GetIncludedSupplyChainTradeLineItem(99999, false));
      EXPECT_FALSE(transaction->GetIncludedSupplyChainTradeLineItem(100000, false));
    });
    // The limit is five seconds of processor time, stretched by the factor for sanitizer builds.
    EXPECT_LT(seconds, 5.0 * ::TQ::Testing::kSanitizerSlowdown);
  });
  // 256 << 20 is 268,435,456 bytes, computed in 64 bits to match the peak.
  EXPECT_LT(peak, int64_t{256} << 20);
  EXPECT_TRUE(valid);
  EXPECT_EQ(findings, 0u);
}

}  // namespace
}  // namespace TQ::UWP::ZUGFeRD
