// Loading and validating ZUGFeRD 1.0 invoices: every invoice of a folder (TQ_BENCH_ZUGFERD, as
// zugferd_compare.sh passes it, timing xmllint --noout --schema with our schema files on the same
// files), else 500 invoices written here, each loaded into an invoice stream and validated with
// the schema and content flags.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/invoice_validation.h"
#include "bench/listed_files.h"

using namespace TQ;

namespace {

// A basic invoice with `lines` line items.
std::string MakeInvoice(int number, int lines) {
  // The number goes into the document ID, the note, the buyer name and the payment reference, so
  // no two generated invoices have the same text.
  std::string n = std::to_string(number);
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<rsm:CrossIndustryDocument xmlns:rsm=\"urn:ferd:CrossIndustryDocument:invoice:1p0\" "
      "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12\" "
      "xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15\">\n"
      "<rsm:SpecifiedExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter>"
      "<ram:ID>urn:ferd:CrossIndustryDocument:invoice:1p0:basic</ram:ID>"
      "</ram:GuidelineSpecifiedDocumentContextParameter></rsm:SpecifiedExchangedDocumentContext>\n"
      "<rsm:HeaderExchangedDocument><ram:ID>RE-" +
      n +
      "</ram:ID><ram:Name>RECHNUNG</ram:Name>"
      "<ram:TypeCode>380</ram:TypeCode><ram:IssueDateTime><udt:DateTimeString format=\"102\">20261219"
      "</udt:DateTimeString></ram:IssueDateTime><ram:IncludedNote><ram:Content>Note " +
      n +
      "</ram:Content></ram:IncludedNote></rsm:HeaderExchangedDocument>\n"
      "<rsm:SpecifiedSupplyChainTradeTransaction><ram:ApplicableSupplyChainTradeAgreement>"
      "<ram:SellerTradeParty><ram:Name>Lieferant GmbH</ram:Name><ram:PostalTradeAddress>"
      "<ram:PostcodeCode>50667</ram:PostcodeCode><ram:LineOne>Domkloster 4</ram:LineOne>"
      "<ram:CityName>Köln</ram:CityName><ram:CountryID>DE</ram:CountryID></ram:PostalTradeAddress>"
      "<ram:SpecifiedTaxRegistration><ram:ID "
      "schemeID=\"VA\">DE123456789</ram:ID></ram:SpecifiedTaxRegistration>"
      "</ram:SellerTradeParty><ram:BuyerTradeParty><ram:Name>Kunde " +
      n +
      "</ram:Name></ram:BuyerTradeParty>"
      "</ram:ApplicableSupplyChainTradeAgreement>\n"
      "<ram:ApplicableSupplyChainTradeDelivery><ram:ActualDeliverySupplyChainEvent><ram:OccurrenceDateTime>"
      "<udt:DateTimeString format=\"102\">20261218</udt:DateTimeString></ram:OccurrenceDateTime>"
      "</ram:ActualDeliverySupplyChainEvent></ram:ApplicableSupplyChainTradeDelivery>\n"
      "<ram:ApplicableSupplyChainTradeSettlement><ram:PaymentReference>RE-" +
      n +
      "</ram:PaymentReference>"
      "<ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode><ram:ApplicableTradeTax>"
      "<ram:CalculatedAmount currencyID=\"EUR\">19.00</ram:CalculatedAmount><ram:TypeCode>VAT</ram:TypeCode>"
      "<ram:BasisAmount "
      "currencyID=\"EUR\">100.00</ram:BasisAmount><ram:ApplicablePercent>19.00</ram:ApplicablePercent>"
      "</ram:ApplicableTradeTax><ram:SpecifiedTradeSettlementMonetarySummation>";
  // Six totals of one shape, written in the order of this list with the same 100.00, however many
  // line items follow.
  for (const char* name : {"LineTotalAmount", "ChargeTotalAmount", "AllowanceTotalAmount",
                           "TaxBasisTotalAmount", "TaxTotalAmount", "GrandTotalAmount"})
    text += std::string("<ram:") + name + " currencyID=\"EUR\">100.00</ram:" + name + ">";
  // Only the settlement closes here. The transaction element stays open, because the line items
  // that follow are its children too.
  text += "</ram:SpecifiedTradeSettlementMonetarySummation></ram:ApplicableSupplyChainTradeSettlement>\n";
  // Quantities count from 1 and article names from 0: with lines = 2 the items are 1.0000 of
  // "Artikel 0" and 2.0000 of "Artikel 1".
  for (int i = 0; i < lines; ++i)
    text +=
        "<ram:IncludedSupplyChainTradeLineItem><ram:AssociatedDocumentLineDocument/>"
        "<ram:SpecifiedSupplyChainTradeDelivery><ram:BilledQuantity unitCode=\"C62\">" +
        std::to_string(i + 1) +
        ".0000</ram:BilledQuantity></ram:SpecifiedSupplyChainTradeDelivery>"
        "<ram:SpecifiedSupplyChainTradeSettlement/><ram:SpecifiedTradeProduct><ram:Name>Artikel " +
        std::to_string(i) +
        "</ram:Name></ram:SpecifiedTradeProduct></ram:IncludedSupplyChainTradeLineItem>\n";
  // Closes the two elements still open, the transaction and the document root.
  return text + "</rsm:SpecifiedSupplyChainTradeTransaction>\n</rsm:CrossIndustryDocument>\n";
}

// Returns whole texts in memory, so that neither reading files nor writing invoices falls into the
// timed loop.
std::vector<std::string> Invoices() {
  std::vector<std::string> texts = Bench::FolderFiles("TQ_BENCH_ZUGFERD", ".xml");
  // When the variable is set, an empty result is returned as it is. A folder without invoices then
  // shows up as a count of 0 instead of being replaced by timings of generated ones.
  if (!texts.empty() || std::getenv("TQ_BENCH_ZUGFERD")) return texts;
  // The line count cycles from 1 to 20: invoice 0 has 1 line, invoice 19 has 20, invoice 20 has 1
  // again. The 500 invoices make 25 cycles of 210 lines, 5250 line items in all.
  for (int i = 0; i < 500; ++i) texts.push_back(MakeInvoice(i, 1 + i % 20));
  return texts;
}

// Texts and streams are prepared before the loop and reused by each pass, so the loop body is the
// only part that is timed.
void BM_ZugferdLoadValidate(benchmark::State& state) {
  // Declared before the streams, so it is destroyed after them and the texts exist as long as the
  // streams do.
  const std::vector<std::string> texts = Invoices();
  const std::vector<ISmartPtr<CMemoryStream>> streams = Bench::InvoiceStreams(texts);
  const uint32_t flags = static_cast<uint32_t>(state.range(0));
  // Assigned, not summed, in the loop: the counter shows the valid invoices of the last pass, not
  // of all passes together.
  int64_t valid = 0;
  for (auto _ : state) valid = Bench::ValidateInvoices(streams, flags);
  // The size of the set is reported next to the valid count, so that a run over a wrong or empty
  // folder can be told from a slow or failing one.
  state.counters["invoices"] = static_cast<double>(streams.size());
  state.counters["valid"] = static_cast<double>(valid);
}
// 3: schema and content checks, as compared; 2: the content checks alone; 0: loading alone.
BENCHMARK(BM_ZugferdLoadValidate)->Arg(3)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Supplies main, which reads the library's command-line options and runs the benchmark registered
// above once for each of its three flag values.
BENCHMARK_MAIN();
