// The embedded invoice tour: pages of a second PDF combined into a first, the combined document
// taken by an invoice document (which makes it PDF/A-3 and starts an empty invoice), the invoice
// filled and validated through the element classes, the invoice PDF saved and checked by qpdf and
// pdfdetach, and read back as a received invoice.

#include <string>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/platform_streams.h"
#include "samples/app-tour/tours.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/zugferd/amount.h"
#include "tq/uwp/zugferd/date_time.h"
#include "tq/uwp/zugferd/header.h"
#include "tq/uwp/zugferd/iid_element.h"
#include "tq/uwp/zugferd/invoice.h"
#include "tq/uwp/zugferd/invoice_document.h"
#include "tq/uwp/zugferd/monetary_summation.h"
#include "tq/uwp/zugferd/text_element.h"
#include "tq/uwp/zugferd/trade_agreement.h"
#include "tq/uwp/zugferd/trade_line_item.h"
#include "tq/uwp/zugferd/trade_party.h"
#include "tq/uwp/zugferd/trade_delivery.h"
#include "tq/uwp/zugferd/trade_product.h"
#include "tq/uwp/zugferd/trade_settlement.h"
#include "tq/uwp/zugferd/trade_tax.h"
#include "tq/uwp/zugferd/trade_transaction.h"
#include "tq/uwp/zugferd/validation_message.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;

namespace {

// Puts a short ASCII code into one integer, first character in the highest used byte: "VAT" gives
// 0x56, then 0x5641, then 0x564154. The cast to uint8_t keeps a char above 0x7F from being
// sign-extended over the bytes already placed. An int32_t has room for four characters; the codes
// passed here have three.
constexpr int32_t Packed(const char* text) {
  int32_t code = 0;
  for (int i = 0; text[i]; ++i) code = code << 8 | static_cast<uint8_t>(text[i]);
  return code;
}

// A basic invoice of one line over the empty one the document started.
void FillInvoice(ZUGFeRD::Invoice* invoice) {
  // Parts fetched with false are used without a null check, here and below, so the invoice must
  // already hold its header, transaction, agreement, settlement and first line item. An invoice
  // without them cannot be passed in.
  Platform::CRuntimePtr<ZUGFeRD::Header> header = invoice->GetHeader(false);
  header->GetID(true)->PutValue(Platform::HString(u"RE-2027-0001"));
  header->GetName(true)->PutValue(Platform::HString(u"RECHNUNG"));
  header->PutTypeCode(Packed("380"));
  header->GetIssueDateTime(true)->PutValue(Platform::DateTime{133800000000000000});
  Platform::CRuntimePtr<ZUGFeRD::TradeTransaction> transaction = invoice->GetTradeTransaction(false);
  Platform::CRuntimePtr<ZUGFeRD::TradeAgreement> agreement = transaction->GetApplicableSupplyChainTradeAgreement(false);
  agreement->GetSellerTradeParty(true)->GetName(true)->PutValue(Platform::HString(u"Lieferant GmbH"));
  agreement->GetBuyerTradeParty(true)->GetName(true)->PutValue(Platform::HString(u"Kunde AG"));
  Platform::CRuntimePtr<ZUGFeRD::TradeSettlement> settlement = transaction->GetApplicableSupplyChainTradeSettlement(false);
  settlement->PutInvoiceCurrencyCode(Packed("EUR"));
  Platform::CRuntimePtr<ZUGFeRD::TradeTax> vat = settlement->GetApplicableTradeTax(0, true);
  // The figures have to agree with each other: 19 percent of the basis 100 is the tax of 19. The
  // same 100 and 19 come back in the sums below, so a change here must be carried there.
  vat->GetCalculatedAmount(0, true)->PutValue(19);
  vat->PutTypeCode(Packed("VAT"));
  vat->GetBasisAmount(0, true)->PutValue(100);
  vat->GetApplicablePercent(true)->PutValue(19);
  // The totals follow from one another: line total 100 plus charges 0 minus allowances 0 is the
  // tax basis 100, and with tax 19 the grand total is 119.
  Platform::CRuntimePtr<ZUGFeRD::MonetarySummation> sums = settlement->GetSpecifiedTradeSettlementMonetarySummation(true);
  sums->GetLineTotalAmount(true)->PutValue(100);
  sums->GetChargeTotalAmount(true)->PutValue(0);
  sums->GetAllowanceTotalAmount(true)->PutValue(0);
  sums->GetTaxBasisTotalAmount(true)->PutValue(100);
  sums->GetTaxTotalAmount(true)->PutValue(19);
  sums->GetGrandTotalAmount(true)->PutValue(119);
  Platform::CRuntimePtr<ZUGFeRD::TradeLineItem> line = transaction->GetIncludedSupplyChainTradeLineItem(0, false);
  // The returned part is dropped; the call is made for its effect on the line, as is the one for
  // the line's settlement below.
  line->GetAssociatedDocumentLineDocument(true);
  line->GetSpecifiedSupplyChainTradeDelivery(true)->GetBilledQuantity(true)->PutValue(4);
  line->GetSpecifiedSupplyChainTradeSettlement(true);
  line->GetSpecifiedTradeProduct(true)->GetName(true)->PutValue(Platform::HString(u"Beratung"));
}

}  // namespace

// Adds up what Fail returns, so one failed check does not stop the later ones. Only a missing
// input PDF or a missing invoice ends the tour early, because nothing after them could run.
int RunEmbeddedInvoice() {
  const char* tour = "combine, PDF/A-3 and an embedded invoice";
  // One page and two pages: the sum of 3 is what the page count of the saved invoice is compared
  // with further down.
  if (!MakePdf("letter.pdf", "Letter", 1) || !MakePdf("annex.pdf", "Annex", 2))
    return Fail(tour, "ps2pdf could not make the PDFs");
  int failures = 0;
  {
    Platform::CRuntimePtr<AppFactory> factory = PDFOrvaneSDK::GetApplication()->GetFactory();
    Platform::CRuntimePtr<PDF::Document> letter = factory->CreatePDFDocument();
    letter->OpenFile(Platform::HString::FromUtf8(TourFile("letter.pdf")));
    Platform::CRuntimePtr<PDF::Document> annex = factory->CreatePDFDocument();
    annex->OpenFile(Platform::HString::FromUtf8(TourFile("annex.pdf")));
    // The copying is bracketed: CombineAll runs between BeginCombine, which names the source, and
    // EndCombine. The letter is the target and is the document attached below.
    letter->BeginCombine(annex.Get(), 0);
    letter->CombineAll(1, 0);
    letter->EndCombine();

    // The combined document becomes the invoice's PDF, converted to PDF/A-3b.
    Platform::CRuntimePtr<ZUGFeRD::InvoiceDocument> document = factory->CreateInvoiceDocument();
    // Set before Attach, so that the flags are in place when the letter is taken over.
    document->PutFlags(1);
    document->Attach(letter.Get(), nullptr);
    document->PutTitle(Platform::HString(u"Rechnung RE-2027-0001"));
    Platform::CRuntimePtr<ZUGFeRD::Invoice> invoice = document->GetInvoice();
    if (!invoice) return Fail(tour, "no invoice after Attach");
    FillInvoice(invoice.Get());
    int errors = 0;
    // The handler holds the counter by reference, so it must not be called after this block ends.
    // Messages that are not errors are neither printed nor counted.
    invoice->AddValidationStatus([&](ZUGFeRD::ValidationMessage* message) {
      if (message->GetIsError()) {
        ++errors;
        std::fprintf(stderr, "  %d %s\n", message->GetCode(), message->GetText().ToUtf8().c_str());
      }
      return true;
    });
    // Either sign is enough to fail: a false result, or a single message marked as an error even
    // if the result is true.
    if (!invoice->Validate(3) || errors) failures += Fail(tour, "the filled invoice does not validate");

    Platform::CRuntimePtr<SequentialStream> out = factory->CreateStream();
    document->Save(out.Get());
    const std::string saved = TourFile("invoice.pdf");
    // The write comes first and short-circuits, so qpdf does not run on a leftover file when
    // writing fails.
    if (!WriteFile(saved, BytesOf(out.Get())) || !RunTool({"qpdf", "--check", saved}))
      failures += Fail(tour, "qpdf does not accept the invoice PDF");
    // The shell substitution strips the newline qpdf prints, which lets the count be compared as
    // the plain string 3.
    if (!RunTool({"sh", "-c", "test \"$(qpdf --show-npages '" + saved + "')\" = 3"}))
      failures += Fail(tour, "the invoice PDF lost combined pages");
    if (!RunTool({"sh", "-c", "pdfdetach -list '" + saved + "' | grep -q ZUGFeRD-invoice.xml"}))
      failures += Fail(tour, "pdfdetach does not list the invoice");

    // Received: the file passes the invoice checks and its invoice reads back.
    Platform::CRuntimePtr<ZUGFeRD::InvoiceDocument> received = factory->CreateInvoiceDocument();
    // Loads from the stream that was saved to, not from the file on disk, into a second document
    // object that shares nothing with the one that was filled.
    if (received->Load(out.Get(), false) != 10) failures += Fail(tour, "the received file fails the checks");
    Platform::CRuntimePtr<ZUGFeRD::Invoice> read = received->GetInvoice();
    // The null test comes first because the chain after it dereferences the invoice. The number
    // expected is the one FillInvoice put in.
    if (!read || read->GetHeader(false)->GetID(false)->GetValue().ToUtf8() != "RE-2027-0001")
      failures += Fail(tour, "the received invoice's number");
    annex->CloseDocument();
    letter->CloseDocument();
  }
  return failures;
}

}  // namespace AppTour
