// ZUGFeRD 1.0 invoices through the invoice stream: invoices of each profile filled through the
// element objects validate with our schemas here and in xmllint; broken copies give their message
// code and path; the value kinds read and write as the tables below say; children added out of
// order are put into schema order; hostile texts end in clean errors.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/metadata/zugferd/invoice_stream.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::ZUGFeRD {
namespace {

using Testing::ErrorOf;

// Null comes back as an empty string, so getters that may return no text can be compared with a
// literal directly.
std::string U8(const char16_t* text) { return text ? Utf16ToUtf8(std::u16string_view(text)) : std::string(); }

// Holds the bytes in a memory stream positioned at its start. The rewind is needed because writing
// leaves the position behind the last byte, where a reader would find nothing. The length goes
// through a 32-bit cast, so texts must stay below 4 GiB; the largest one used here is just over 64
// MiB.
ISmartPtr<CMemoryStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

// Saves into a memory stream and copies it out, sizing the string first and rewinding before the
// read. An error raised by Save passes through to the caller, which lets tests wrap this call in
// ErrorOf to check that saving is refused.
std::string Saved(IInvoiceStream* stream) {
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  stream->Save(out.Get());
  std::string bytes(static_cast<size_t>(out->GetSize()), '\0');
  out->Rewind();
  out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// A copy of one validation message that stays usable after the callback has returned. Severity is
// 0 for a warning and 1 for an error; path holds the message text, which for content checks is the
// place in the invoice.
struct Message {
  int severity;
  int code;
  std::string path;
  bool operator==(const Message&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Message& m) {
  return out << "{" << m.severity << ", " << m.code << ", " << m.path << "}";
}

// Receiver that records each message and asks validation to go on. The return value matters: a
// receiver that answers false ends the run with ErrorBreakProcessing, so returning true is what
// lets a test see messages after the first.
struct Collector final : IValidationStatus {
  std::vector<Message> messages;
  bool OnValidationMessage(IValidationMessage* m) override {
    messages.push_back({m->GetSeverity(), m->GetCode(), U8(m->GetText())});
    return true;
  }
  // Looks for a message with exactly this code and path. A negative severity, the default, matches
  // warnings and errors alike.
  bool Has(int code, const std::string& path, int severity = -1) const {
    for (const Message& m : messages)
      if (m.code == code && m.path == path && (severity < 0 || m.severity == severity)) return true;
    return false;
  }
  int Errors() const {
    int n = 0;
    for (const Message& m : messages) n += m.severity;
    return n;
  }
};

// One line per message, appended to failed expectations so that the log shows what validation
// really reported.
std::string Dump(const Collector& c) {
  std::string s;
  for (const Message& m : c.messages)
    s += std::to_string(m.severity) + " " + std::to_string(m.code) + " " + m.path + "\n";
  return s;
}

// An invoice filled through the element objects, children created in schema order.
void Fill(IInvoiceStream* stream, int32_t profile) {
  // CreateNew drops whatever the stream held and builds the skeleton. That is why the header, the
  // transaction and its four parts are fetched below without asking for creation, while what lies
  // beneath them is asked for with true.
  stream->CreateNew();
  IInvoice* invoice = stream->GetInvoice();
  // The comparisons with >= below rely on the profile constants rising from basic through comfort
  // to extended. Fields added under such a condition are left out of the lower profiles.
  invoice->GetProfileElement(false)->SetProfile(profile);
  CElement* header = invoice->GetHeader(false);
  header->GetChild(u"ID", 0, true)->SetValue(u"RE-2026-0042");
  header->GetChild(u"Name", 0, true)->SetValue(u"RECHNUNG");
  header->SetCode(u"TypeCode", Code("380"));
  // No format is set, so the date is written in format 102, as 20261219. The tests that break
  // copies search for that text and for format="102", so changing the date or format here means
  // changing them too.
  header->GetChild(u"IssueDateTime", 0, true)->SetDate(MakeDate(2026, 12, 19, 0, 0, 0));
  if (profile == ProfileExtended) {
    // Written for the extended profile only: in a basic invoice the copy indicator draws a
    // warning, and the filled invoices are expected to validate without a single message.
    header->SetIndicator(u"CopyIndicator", true);
    header->GetChild(u"LanguageID", 0, true)->SetOwnCode(Code("de"));
  }
  CElement* note = header->GetChild(u"IncludedNote", 0, true);
  // The umlauts and the sharp s take two bytes each in UTF-8, so reading this note back also
  // checks the conversion between UTF-16 and UTF-8 in both directions.
  note->GetChild(u"Content", 0, true)->SetValue(u"Grüße aus Köln");
  if (profile >= ProfileComfort) note->GetChild(u"SubjectCode", 0, true)->SetOwnCode(Code("REG"));

  CElement* transaction = invoice->GetTransaction(false);
  CElement* agreement = transaction->GetChild(u"ApplicableSupplyChainTradeAgreement");
  if (profile >= ProfileComfort) agreement->GetChild(u"BuyerReference", 0, true)->SetValue(u"K-77");
  CElement* seller = agreement->GetChild(u"SellerTradeParty", 0, true);
  if (profile >= ProfileComfort) seller->GetChild(u"GlobalID", 0, true)->SetValue(u"4000001123452");
  seller->GetChild(u"Name", 0, true)->SetValue(u"Lieferant GmbH");
  CElement* address = seller->GetChild(u"PostalTradeAddress", 0, true);
  address->GetChild(u"PostcodeCode", 0, true)->SetValue(u"50667");
  address->GetChild(u"LineOne", 0, true)->SetValue(u"Domkloster 4");
  address->GetChild(u"CityName", 0, true)->SetValue(u"Köln");
  address->SetCode(u"CountryID", Code("DE"));
  CElement* tax = seller->GetChild(u"SpecifiedTaxRegistration", 0, true)->GetChild(u"ID", 0, true);
  // The scheme is given explicitly and does not rest on the default that SetValue supplies when
  // none is set. It is saved as schemeID="VA", the attribute one of the broken copies takes away.
  tax->SetScheme(Code("VA"));
  tax->SetValue(u"DE123456789");
  agreement->GetChild(u"BuyerTradeParty", 0, true)->GetChild(u"Name", 0, true)->SetValue(u"Kunde AG");

  CElement* delivery = transaction->GetChild(u"ApplicableSupplyChainTradeDelivery");
  delivery->GetChild(u"ActualDeliverySupplyChainEvent", 0, true)
      ->GetChild(u"OccurrenceDateTime", 0, true)
      ->SetDate(MakeDate(2026, 12, 18, 0, 0, 0));

  CElement* settlement = transaction->GetChild(u"ApplicableSupplyChainTradeSettlement");
  settlement->GetChild(u"PaymentReference", 0, true)->SetValue(u"RE-2026-0042");
  settlement->SetCode(u"InvoiceCurrencyCode", Code("EUR"));
  CElement* means = settlement->GetChild(u"SpecifiedTradeSettlementPaymentMeans", 0, true);
  if (profile >= ProfileComfort) means->SetCode(u"TypeCode", Code("31"));
  means->GetChild(u"PayeePartyCreditorFinancialAccount", 0, true)
      ->GetChild(u"IBANID", 0, true)
      ->SetValue(u"DE02120300000000202051");
  CElement* vat = settlement->GetChild(u"ApplicableTradeTax", 0, true);
  // Only the number is given for amounts. Two decimals and a currency are added on writing, so a
  // total of 119 is saved with currencyID="EUR" and the text 119.00.
  vat->GetChild(u"CalculatedAmount", 0, true)->SetNumber(19);
  vat->SetCode(u"TypeCode", Code("VAT"));
  vat->GetChild(u"BasisAmount", 0, true)->SetNumber(100);
  if (profile >= ProfileComfort) vat->SetCode(u"CategoryCode", Code("S"));
  vat->GetChild(u"ApplicablePercent", 0, true)->SetNumber(19);
  if (profile >= ProfileComfort)
    settlement->GetChild(u"SpecifiedTradePaymentTerms", 0, true)
        ->GetChild(u"Description", 0, true)
        ->SetValue(u"14 Tage netto");
  CElement* sums = settlement->GetChild(u"SpecifiedTradeSettlementMonetarySummation", 0, true);
  // The names are listed in schema order and the value is picked by the letters of the name.
  // GrandTotalAmount is the only one starting with G and gets 119, the value later read back and
  // searched for as 119.00. Content validation does not compare the totals with each other: copies
  // with a grand total of .5 pass without a message.
  for (const char16_t* name : {u"LineTotalAmount", u"ChargeTotalAmount", u"AllowanceTotalAmount",
                               u"TaxBasisTotalAmount", u"TaxTotalAmount", u"GrandTotalAmount"})
    sums->GetChild(name, 0, true)->SetNumber(name[1] == u'a' ? 19 : name[0] == u'G' ? 119 : 100);

  CElement* line = transaction->GetChild(u"IncludedSupplyChainTradeLineItem");
  CElement* lineDocument = line->GetChild(u"AssociatedDocumentLineDocument", 0, true);
  if (profile >= ProfileComfort) {
    lineDocument->GetChild(u"LineID", 0, true)->SetValue(u"1");
    line->GetChild(u"SpecifiedSupplyChainTradeAgreement", 0, true)
        ->GetChild(u"NetPriceProductTradePrice", 0, true)
        ->GetChild(u"ChargeAmount", 0, true)
        ->SetNumber(50);
  }
  // No unit is set here, yet the saved quantity carries unitCode="C62", which is filled in by
  // default. The missing unit case depends on finding that attribute.
  line->GetChild(u"SpecifiedSupplyChainTradeDelivery", 0, true)
      ->GetChild(u"BilledQuantity", 0, true)
      ->SetNumber(2);
  // Created in each profile, but filled only from comfort upwards; in a basic invoice it stays an
  // empty element.
  CElement* lineSettlement = line->GetChild(u"SpecifiedSupplyChainTradeSettlement", 0, true);
  if (profile >= ProfileComfort) {
    CElement* lineTax = lineSettlement->GetChild(u"ApplicableTradeTax", 0, true);
    lineTax->SetCode(u"TypeCode", Code("VAT"));
    lineTax->SetCode(u"CategoryCode", Code("S"));
    lineTax->GetChild(u"ApplicablePercent", 0, true)->SetNumber(19);
    lineSettlement->GetChild(u"SpecifiedTradeSettlementMonetarySummation", 0, true)
        ->GetChild(u"LineTotalAmount", 0, true)
        ->SetNumber(100);
  }
  CElement* product = line->GetChild(u"SpecifiedTradeProduct", 0, true);
  if (profile >= ProfileComfort) product->GetChild(u"SellerAssignedID", 0, true)->SetValue(u"A-1");
  product->GetChild(u"Name", 0, true)->SetValue(u"Schrauben");
  if (profile == ProfileExtended) {
    CElement* classification = product->GetChild(u"DesignatedProductClassification", 0, true);
    CElement* classCode = classification->GetChild(u"ClassCode", 0, true);
    // This code is a small number standing for a longer word and not packed letters, just as 7 is
    // written as BUYER_ASSIGNED in the value kinds test. The list identifier is set separately.
    classCode->SetOwnCode(4);
    classCode->SetListID(u"HS");
    classification->GetChild(u"ClassName", 0, true)->SetValue(u"Schrauben aus Stahl");
    product->GetChild(u"OriginTradeCountry", 0, true)->SetCode(u"ID", Code("SK"));
  }
}

// Each test gets a new fixture object, hence its own stream and an empty collector. Tests that
// validate repeatedly still use local collectors, since messages pile up in a shared one.
class ZugferdInvoice : public ::testing::Test {
 protected:
  ISmartPtr<IInvoiceStream> stream = CreateInvoiceStream();
  Collector collector;

  // Loads `xml` and runs Validate(flags) into the collector.
  bool LoadAndValidate(const std::string& xml, uint32_t flags) {
    stream->Load(StreamOf(xml).Get());
    return stream->GetInvoice()->Validate(flags, &collector);
  }
  // Returns a valid basic invoice as text, the starting point for the broken copies. The stream
  // still holds that invoice afterwards, until a Load or CreateNew replaces it.
  std::string Basic() {
    Fill(stream.Get(), ProfileBasic);
    return Saved(stream.Get());
  }
};

// Replaces the first occurrence only. A text that is not found fails the test but lets it run on;
// without that check a pattern that no longer fits the saved form would leave the copy unbroken,
// and the case would be testing the good invoice.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A loaded invoice is checked in the text it came from until it changes; a change counts even
// when the invoice was saved since, and loading again starts over.
TEST_F(ZugferdInvoice, TheSchemaCheckFollowsChangesAfterLoading) {
  const std::string xml = Basic();
  // The second round loads the same text after the invoice was changed, so it passes only if
  // loading forgets the earlier change.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(stream->Load(StreamOf(xml).Get()));
    EXPECT_TRUE(stream->GetInvoice()->Validate(ValidateSchemaFlag, &collector)) << Dump(collector);
    // Without its ID the header no longer fits the schema, while the text that was loaded still
    // does. The two outcomes therefore tell which of them was checked.
    stream->GetInvoice()->GetHeader(false)->GetChild(u"ID")->Remove();
    // The result is thrown away; the save itself is the point. If saving marked the invoice as
    // unchanged, the next check would go back to the loaded text and wrongly pass.
    Saved(stream.Get());
    Collector messages;
    EXPECT_FALSE(stream->GetInvoice()->Validate(ValidateSchemaFlag, &messages));
    EXPECT_FALSE(messages.messages.empty());
  }
}

TEST_F(ZugferdInvoice, FilledInvoicesOfEachProfileValidateHereAndInXmllint) {
  Testing::CTempFolder folder("zugferd");
  // The same schema is handed to xmllint, so our own check and an independent one are held against
  // each other on the same rules.
  const std::string schema = std::string(TQ_SOURCE_DIR) + "/resources/zugferd/ZUGFeRD1p0.xsd";
  for (int32_t profile : {ProfileBasic, ProfileComfort, ProfileExtended}) {
    SCOPED_TRACE(profile);
    Collector messages;
    Fill(stream.Get(), profile);
    EXPECT_TRUE(stream->GetInvoice()->Validate(ValidateSchemaFlag | ValidateContentFlag, &messages));
    // Asked for separately because warnings do not make Validate return false. A filled invoice
    // must not cause even a warning.
    EXPECT_TRUE(messages.messages.empty()) << Dump(messages);
    const std::string xml = Saved(stream.Get());
    const std::string path = folder.Path() + "/invoice" + std::to_string(profile) + ".xml";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it. Binary mode keeps the bytes as they were saved.
    std::ofstream(path, std::ios::binary) << xml;
    const Testing::ProgramResult lint = Testing::RunProgram({"xmllint", "--noout", "--schema", schema, path});
    EXPECT_EQ(lint.status, 0) << lint.output;
    // What was written reads back the same way.
    ISmartPtr<IInvoiceStream> again = CreateInvoiceStream();
    // A second stream object reads the text, so the values below can come only from the saved
    // bytes and not from what the first stream still holds in memory.
    ASSERT_TRUE(again->Load(StreamOf(xml).Get()));
    CElement* header = again->GetInvoice()->GetHeader(false);
    EXPECT_EQ(U8(header->GetChild(u"IncludedNote")->GetChild(u"Content")->GetValue()), "Grüße aus Köln");
    EXPECT_EQ(header->GetCode(u"TypeCode"), Code("380"));
    const DateRecord date = header->GetChild(u"IssueDateTime")->GetDate();
    EXPECT_EQ(std::make_tuple(date.year, date.month, date.day), std::make_tuple(2026, 12, 19));
    CElement* sums = again->GetInvoice()
                         ->GetTransaction(false)
                         ->GetChild(u"ApplicableSupplyChainTradeSettlement")
                         ->GetChild(u"SpecifiedTradeSettlementMonetarySummation");
    // Comparing doubles exactly is fine here: 119.00 is a whole number and has an exact binary
    // form.
    EXPECT_EQ(sums->GetChild(u"GrandTotalAmount")->GetNumber(), 119);
    EXPECT_EQ(sums->GetChild(u"GrandTotalAmount")->GetUnit(), Code("EUR"));
  }
}

TEST_F(ZugferdInvoice, NewInvoiceHoldsTheSkeletonWithAnEmptyTransaction) {
  stream->CreateNew();
  const std::string xml = Saved(stream.Get());
  EXPECT_NE(xml.find("urn:ferd:CrossIndustryDocument:invoice:1p0:basic"), std::string::npos);
  // The self-closing form is searched for on purpose: it shows that each part is present and also
  // empty. A part that was missing or already had children would not match.
  for (const char* part :
       {"<ram:ApplicableSupplyChainTradeAgreement/>", "<ram:ApplicableSupplyChainTradeDelivery/>",
        "<ram:ApplicableSupplyChainTradeSettlement/>", "<ram:IncludedSupplyChainTradeLineItem/>"})
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\n" << xml;
  EXPECT_NE(xml.find("\n"), std::string::npos);  // indented
  EXPECT_EQ(stream->GetInvoice()->GetProfileElement(false)->GetProfile(), ProfileBasic);
}

// Broken copies of a filled basic invoice, validated with the content flag.
TEST_F(ZugferdInvoice, BrokenCopiesGiveTheirCodeAndPath) {
  const std::string good = Basic();
  // The flags are plain numbers: 1 is the schema check, 2 the content check. Adding 4 turns
  // unknown codes from warnings into errors, and adding 8 does so for codes above the profile, so
  // 6 and 10 repeat a case of flag 2 with severity 1 in place of 0.
  struct Case {
    const char* what;
    std::string from, to;
    uint32_t flags;
    int code;
    std::string path;
    int severity;
  };
  const std::string header = "HeaderExchangedDocument\\";
  const std::string settlement =
      "SpecifiedSupplyChainTradeTransaction\\ApplicableSupplyChainTradeSettlement\\";
  // Codes seen here: 4 for a missing attribute, 5 for a missing element, 6 for one too many, 8 for
  // a text giving no date, 9 for a value outside what is accepted, 10 for something above the
  // profile. In paths a backslash parts the elements and @ leads to an attribute. For instance,
  // removing format="102" gives code 4 at IssueDateTime\DateTimeString@format.
  const Case cases[] = {
      {"missing name", "<ram:Name>RECHNUNG</ram:Name>", "", 2, 5, header + "Name", 1},
      {"second name", "<ram:Name>RECHNUNG</ram:Name>", "<ram:Name>RECHNUNG</ram:Name><ram:Name>X</ram:Name>",
       2, 6, header + "Name", 1},
      {"unknown type code", ">380<", ">381<", 2, 9, header + "TypeCode", 0},
      {"unknown type code as error", ">380<", ">381<", 6, 9, header + "TypeCode", 1},
      {"credit note above basic", ">380<", ">84<", 2, 10, header + "TypeCode", 0},
      {"credit note above basic as error", ">380<", ">84<", 10, 10, header + "TypeCode", 1},
      {"unknown date format", "format=\"102\"", "format=\"611\"", 2, 9,
       header + "IssueDateTime\\DateTimeString@format", 0},
      {"missing date format", "format=\"102\"", "", 2, 4, header + "IssueDateTime\\DateTimeString@format", 1},
      {"impossible date", ">20261219<", ">20260230<", 2, 8, header + "IssueDateTime\\DateTimeString", 1},
      {"copy indicator in basic", "<ram:Name>RECHNUNG</ram:Name>",
       "<ram:Name>RECHNUNG</ram:Name><ram:CopyIndicator><udt:Indicator>yes</udt:Indicator></"
       "ram:CopyIndicator>",
       2, 9, header + "CopyIndicator\\Indicator", 1},
      {"copy indicator above basic", "<ram:Name>RECHNUNG</ram:Name>",
       "<ram:Name>RECHNUNG</ram:Name><ram:CopyIndicator><udt:Indicator>true</udt:Indicator></"
       "ram:CopyIndicator>",
       2, 10, header + "CopyIndicator", 0},
      {"unknown currency", "currencyID=\"EUR\">119.00", "currencyID=\"CNH\">119.00", 2, 9,
       settlement + "SpecifiedTradeSettlementMonetarySummation\\GrandTotalAmount@currencyID", 0},
      {"amount with a comma", ">119.00<", ">119,00<", 2, 9,
       settlement + "SpecifiedTradeSettlementMonetarySummation\\GrandTotalAmount", 1},
      {"amount NaN", ">119.00<", ">NaN<", 2, 9,
       settlement + "SpecifiedTradeSettlementMonetarySummation\\GrandTotalAmount", 1},
      {"amount 1e300", ">119.00<", ">1e300<", 2, 9,
       settlement + "SpecifiedTradeSettlementMonetarySummation\\GrandTotalAmount", 1},
      {"missing unit", " unitCode=\"C62\"", "", 2, 4,
       "SpecifiedSupplyChainTradeTransaction\\IncludedSupplyChainTradeLineItem\\SpecifiedSupplyChainTradeDeli"
       "very\\"
       "BilledQuantity@unitCode",
       1},
      {"unknown country", ">DE<", ">XK<", 2, 9,
       "SpecifiedSupplyChainTradeTransaction\\ApplicableSupplyChainTradeAgreement\\SellerTradeParty\\PostalTr"
       "adeAddress\\"
       "CountryID",
       0},
      {"tax number without scheme", " schemeID=\"VA\"", "", 2, 4,
       "SpecifiedSupplyChainTradeTransaction\\ApplicableSupplyChainTradeAgreement\\SellerTradeParty\\"
       "SpecifiedTaxRegistration\\ID@schemeID",
       1},
      {"missing summation", "<ram:SpecifiedTradeSettlementMonetarySummation>", "<ram:X>", 2, 5,
       settlement + "SpecifiedTradeSettlementMonetarySummation", 1},
      {"second header", "<rsm:SpecifiedSupplyChainTradeTransaction>",
       "<rsm:HeaderExchangedDocument/><rsm:SpecifiedSupplyChainTradeTransaction>", 2, 6,
       "HeaderExchangedDocument", 1},
      {"schema: unknown child", "<ram:Name>RECHNUNG</ram:Name>", "<ram:Name>RECHNUNG</ram:Name><ram:Foo/>", 1,
       1, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string xml = Replace(good, c.from, c.to);
    // The table changes only the opening tag. The closing tag has to follow, or the text would not
    // be well-formed XML and Load would refuse it before validation could report the missing
    // element.
    if (std::string(c.what) == "missing summation")
      xml = Replace(xml, "</ram:SpecifiedTradeSettlementMonetarySummation>", "</ram:X>");
    Collector messages;
    ASSERT_TRUE(stream->Load(StreamOf(xml).Get()));
    const bool valid = stream->GetInvoice()->Validate(c.flags, &messages);
    // For schema errors only the failure and the code of the first message are checked; the path
    // in the table is left empty and not compared.
    if (c.code == MessageSchema) {
      EXPECT_FALSE(valid);
      ASSERT_FALSE(messages.messages.empty());
      EXPECT_EQ(messages.messages[0].code, 1);
      continue;
    }
    // Other messages may come along with the expected one, since one broken spot can cause
    // several. The test asks only that this one is among them with its exact severity.
    EXPECT_TRUE(messages.Has(c.code, c.path, c.severity)) << Dump(messages);
  }
}

// Indicator contents and number texts, each in a copy of a filled basic invoice.
TEST_F(ZugferdInvoice, IndicatorAndNumberTextsAreCheckedAsTheTablesSay) {
  const std::string good = Basic();
  const std::string indicator = "HeaderExchangedDocument\\CopyIndicator";
  // Contents of the copy indicator with the code expected at its Indicator, 0 meaning none. The
  // words are case-sensitive, so TRUE gives 9. No child at all gives 5, and a surplus child gives
  // 6 at the Indicator path even when it has another name.
  const std::pair<std::string, int> indicators[] = {
      {"<udt:Indicator>true</udt:Indicator>", 0},
      {"<udt:Indicator>false</udt:Indicator>", 0},
      {"<udt:Indicator>1</udt:Indicator>", 0},
      {"<udt:Indicator>0</udt:Indicator>", 0},
      {"<udt:Indicator>TRUE</udt:Indicator>", 9},
      {"<udt:Indicator>yes</udt:Indicator>", 9},
      {"<udt:Indicator/>", 9},
      {"", 5},
      {"<udt:Indicator>true</udt:Indicator><ram:X/>", 6},
  };
  for (const auto& [content, code] : indicators) {
    SCOPED_TRACE(content);
    Collector messages;
    const std::string xml =
        Replace(good, "<ram:Name>RECHNUNG</ram:Name>",
                "<ram:Name>RECHNUNG</ram:Name><ram:CopyIndicator>" + content + "</ram:CopyIndicator>");
    ASSERT_TRUE(stream->Load(StreamOf(xml).Get()));
    stream->GetInvoice()->Validate(ValidateContentFlag, &messages);
    bool found = false;
    // Only messages at the Indicator path count. The collector is not empty even for good
    // contents, because a copy indicator in a basic invoice draws its own warning one level
    // higher.
    for (const Message& m : messages.messages) found |= m.path == indicator + "\\Indicator";
    EXPECT_EQ(found, code != 0) << Dump(messages);
    if (code) EXPECT_TRUE(messages.Has(code, indicator + "\\Indicator", 1)) << Dump(messages);
    // Reading does not depend on validity. The case with a surplus child still reads as true from
    // its first child, while TRUE, yes and the empty forms read as false without raising an error.
    const bool value = content.starts_with("<udt:Indicator>true") || content.starts_with("<udt:Indicator>1");
    EXPECT_EQ(stream->GetInvoice()->GetHeader(false)->GetIndicator(u"CopyIndicator"), value);
  }

  const std::string amount =
      "SpecifiedSupplyChainTradeTransaction\\ApplicableSupplyChainTradeSettlement\\"
      "SpecifiedTradeSettlementMonetarySummation\\GrandTotalAmount";
  // Texts for the grand total. A point may come first or last and a sign may lead, but exponents,
  // commas and leading blanks give 9. Many decimals are accepted, so the thirtieth place passes
  // while 1e300 does not. An empty text has a code of its own, 8.
  const std::pair<const char*, int> numbers[] = {
      {"1.", 0},    {".5", 0},  {"-.5", 0}, {"+3", 0}, {"0.000000000000000000000000000001", 0},
      {"1.2.3", 9}, {"1,5", 9}, {" 1", 9},  {"-", 9},  {"1e300", 9},
      {"NaN", 9},   {"", 8},
  };
  for (const auto& [text, code] : numbers) {
    SCOPED_TRACE(text);
    Collector messages;
    ASSERT_TRUE(stream->Load(StreamOf(Replace(good, ">119.00<", std::string(">") + text + "<")).Get()));
    stream->GetInvoice()->Validate(ValidateContentFlag, &messages);
    // A text that is accepted must leave the collector quite empty, so warnings count as failures
    // here too.
    if (code)
      EXPECT_TRUE(messages.Has(code, amount, 1)) << Dump(messages);
    else
      EXPECT_TRUE(messages.messages.empty()) << Dump(messages);
  }
}

TEST_F(ZugferdInvoice, WithoutReceiverTheFirstErrorRaisesAndWarningsPass) {
  const std::string good = Basic();
  // The unknown type code 381 is only a warning under this flag, so validation without a receiver
  // gets through and returns true.
  ASSERT_TRUE(stream->Load(StreamOf(Replace(good, ">380<", ">381<")).Get()));
  EXPECT_TRUE(stream->GetInvoice()->Validate(ValidateContentFlag, nullptr));
  // A missing name is an error, and with nobody to report it to it is raised as ErrorNonConform.
  // The invoice stays loaded, which is why the next check can use it again.
  ASSERT_TRUE(stream->Load(StreamOf(Replace(good, "<ram:Name>RECHNUNG</ram:Name>", "")).Get()));
  EXPECT_EQ(ErrorOf([&] { stream->GetInvoice()->Validate(ValidateContentFlag, nullptr); }), ErrorNonConform);
  // Refuses the first message it is given. The same fault then surfaces as ErrorBreakProcessing
  // and not as ErrorNonConform, so callers can tell a stopped run from a failed one.
  struct Refuse final : IValidationStatus {
    bool OnValidationMessage(IValidationMessage*) override { return false; }
  } refuse;
  EXPECT_EQ(ErrorOf([&] { stream->GetInvoice()->Validate(ValidateContentFlag, &refuse); }),
            ErrorBreakProcessing);
}

TEST_F(ZugferdInvoice, LoadReadsOtherPrefixesAndRefusesIncompleteInvoices) {
  const std::string good = Basic();
  std::string other = good;
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"rsm:", "a:"}, {"ram:", "b:"}, {"udt:", "c:"}}) {
    // Renames the prefix wherever a colon follows it, as in element names. The loop ends because
    // the new prefix never contains the old one.
    for (size_t at; (at = other.find(from)) != std::string::npos;) other.replace(at, from.size(), to);
    // The declaration xmlns:rsm= has no colon after the prefix, so the loop above leaves it alone.
    // The offset of 6 skips "xmlns:", and the three letters behind it give way to the single new
    // one.
    for (size_t at; (at = other.find("xmlns:" + from.substr(0, 3) + "=")) != std::string::npos;)
      other.replace(at + 6, 3, to.substr(0, 1));
  }
  ASSERT_TRUE(stream->Load(StreamOf(other).Get())) << other;
  CElement* header = stream->GetInvoice()->GetHeader(false);
  EXPECT_EQ(U8(header->GetChild(u"Name")->GetValue()), "RECHNUNG");
  // One note exists, so index 1 appends a second. It must be written with the prefix this document
  // declares, b, and not with the usual ram, which is no longer bound to a namespace.
  header->GetChild(u"IncludedNote", 1, true);
  EXPECT_NE(Saved(stream.Get()).find("<b:IncludedNote/>"), std::string::npos);

  // An error of 0 means that the load succeeds. The one such case also changes the profile, so the
  // new invoice can be told from the basic one it replaces.
  struct Case {
    const char* what;
    std::string xml;
    EngineErrorCode error;
  };
  // A missing context gives ErrorInvalidUse, unlike the other refusals here. In the case with
  // namespaces below the root, the root uses a prefix that only its child declares; such a
  // declaration does not reach upwards, so the root has no namespace.
  const Case cases[] = {
      {"extended profile", Replace(good, ":1p0:basic<", ":1p0:extended<"), 0},
      {"unknown profile", Replace(good, ":1p0:basic<", ":1p0:basicwl<"), ErrorInvalidFormat},
      {"no header",
       Replace(Replace(good, "<rsm:HeaderExchangedDocument>", "<rsm:X>"), "</rsm:HeaderExchangedDocument>",
               "</rsm:X>"),
       ErrorInvalidFormat},
      {"no context",
       Replace(Replace(good, "<rsm:SpecifiedExchangedDocumentContext>", "<rsm:X>"),
               "</rsm:SpecifiedExchangedDocumentContext>", "</rsm:X>"),
       ErrorInvalidUse},
      {"namespaces below the root",
       "<?xml version=\"1.0\"?><rsm:CrossIndustryDocument><rsm:X "
       "xmlns:rsm=\"urn:ferd:CrossIndustryDocument:invoice:1p0\"/>"
       "</rsm:CrossIndustryDocument>",
       ErrorInvalidFormat},
      {"not XML", "<<<", ErrorInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled anew in each round, because a failed load leaves the stream without an invoice and
    // the next case needs a live one to take old from.
    Fill(stream.Get(), ProfileBasic);
    // Kept across the load on purpose. The element object has to outlive its document far enough
    // to answer later calls with an error.
    CElement* old = stream->GetInvoice()->GetHeader(false);
    const EngineErrorCode error = ErrorOf([&] { stream->Load(StreamOf(c.xml).Get()); });
    EXPECT_EQ(error, c.error);
    if (error) {
      // A failed load leaves no document; objects of the old one refuse to work.
      EXPECT_EQ(stream->GetInvoice(), nullptr);
      EXPECT_EQ(ErrorOf([&] { Saved(stream.Get()); }), ErrorInvalidUse);
    } else {
      EXPECT_EQ(stream->GetInvoice()->GetProfileElement(false)->GetProfile(), ProfileExtended);
    }
    // This holds after a successful load as well: objects belong to the document they came from
    // and do not move over to the new one. Even IsAttached raises and does not simply answer
    // false.
    EXPECT_EQ(ErrorOf([&] { old->GetChild(u"Name"); }), ErrorInvalidUse);
    EXPECT_EQ(ErrorOf([&] { old->IsAttached(); }), ErrorInvalidUse);
  }
}

TEST_F(ZugferdInvoice, AccessorsFollowTheIndexVariantAndAttachmentRules) {
  stream->CreateNew();
  IInvoice* invoice = stream->GetInvoice();
  CElement* header = invoice->GetHeader(false);
  CElement* note = header->GetChild(u"IncludedNote", 0, true);
  // Asking again for the same child gives the same object, so pointers can be compared.
  EXPECT_EQ(header->GetChild(u"IncludedNote", 0, false), note);
  EXPECT_NE(header->GetChild(u"IncludedNote", 1, true), note);
  // Two notes exist, at 0 and 1, so creating one at 3 would leave a gap at 2 and is refused.
  // Without creation the same index simply gives null.
  EXPECT_EQ(ErrorOf([&] { header->GetChild(u"IncludedNote", 3, true); }), ErrorInvalidUse);
  EXPECT_EQ(header->GetChild(u"IncludedNote", 3, false), nullptr);
  // A name the element does not know is a wrong parameter, whether or not creation is asked for
  // elsewhere. The header, in turn, is a fixed part of the invoice and cannot be removed.
  EXPECT_EQ(ErrorOf([&] { header->GetChild(u"NoSuchChild", 0, true); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { header->Remove(); }), ErrorInvalidUse);

  CElement* transaction = invoice->GetTransaction(false);
  CElement* agreement = transaction->GetChild(u"ApplicableSupplyChainTradeAgreement");
  // The name exists, but only in the agreement of a line item, not in that of the whole invoice.
  // That is why this gives ErrorInvalidUse, where an unknown name gives ErrorInvalidParam.
  EXPECT_EQ(ErrorOf([&] { agreement->GetChild(u"GrossPriceProductTradePrice", 0, true); }), ErrorInvalidUse);
  CElement* lineAgreement = transaction->GetChild(u"IncludedSupplyChainTradeLineItem")
                                ->GetChild(u"SpecifiedSupplyChainTradeAgreement", 0, true);
  EXPECT_NE(lineAgreement->GetChild(u"GrossPriceProductTradePrice", 0, true), nullptr);
  CElement* settlement = transaction->GetChild(u"ApplicableSupplyChainTradeSettlement");
  EXPECT_EQ(ErrorOf([&] { settlement->SetCode(u"InvoiceCurrencyCode", Code("XYZ")); }), ErrorInvalidParam);
  settlement->SetCode(u"InvoiceCurrencyCode", Code("EUR"));
  EXPECT_EQ(settlement->GetCode(u"InvoiceCurrencyCode"), Code("EUR"));
  // Setting code 0 takes the child out of the document altogether and does not leave an empty
  // element behind.
  settlement->SetCode(u"InvoiceCurrencyCode", 0);
  EXPECT_EQ(Saved(stream.Get()).find("InvoiceCurrencyCode"), std::string::npos);

  // A removed note is detached; so are its operations.
  CElement* content = note->GetChild(u"Content", 0, true);
  // Attachment concerns an element's own parent. The content still hangs on its note and so counts
  // as attached, although the note has left the document; the note itself refuses to hand out
  // children. Removing it a second time does nothing and raises no error.
  note->Remove();
  EXPECT_FALSE(note->IsAttached());
  EXPECT_EQ(ErrorOf([&] { note->GetChild(u"Content"); }), ErrorInvalidUse);
  EXPECT_TRUE(content->IsAttached());
  note->Remove();

  // Communication channels and periods have their variants.
  CElement* contact =
      agreement->GetChild(u"SellerTradeParty", 0, true)->GetChild(u"DefinedTradeContact", 0, true);
  // Both channels have a child named URIID in their vocabulary, but only the e-mail variant may
  // use it; the telephone one refuses.
  EXPECT_EQ(ErrorOf([&] {
              contact->GetChild(u"TelephoneUniversalCommunication", 0, true)->GetChild(u"URIID", 0, true);
            }),
            ErrorInvalidUse);
  EXPECT_NE(contact->GetChild(u"EmailURIUniversalCommunication", 0, true)->GetChild(u"URIID", 0, true),
            nullptr);
  // The header's period has only a completion date, so a start date is refused even though the
  // name is known. Looking without creation gives null until the child is made.
  CElement* period = header->GetChild(u"EffectiveSpecifiedPeriod", 0, true);
  EXPECT_EQ(ErrorOf([&] { period->GetChild(u"StartDateTime", 0, true); }), ErrorInvalidUse);
  EXPECT_EQ(period->GetChild(u"CompleteDateTime", 0, false), nullptr);
  EXPECT_NE(period->GetChild(u"CompleteDateTime", 0, true), nullptr);

  // Indicators: false where none exists writes nothing; true writes the indicator.
  invoice->SetTestIndicator(false);
  EXPECT_EQ(Saved(stream.Get()).find("TestIndicator"), std::string::npos);
  invoice->SetTestIndicator(true);
  EXPECT_TRUE(invoice->GetTestIndicator());
  EXPECT_NE(Saved(stream.Get()).find("<udt:Indicator>true</udt:Indicator>"), std::string::npos);
}

TEST_F(ZugferdInvoice, ChildrenAddedOutOfOrderAreGatheredIntoSchemaOrder) {
  stream->CreateNew();
  CElement* header = stream->GetInvoice()->GetHeader(false);
  // The children are created in roughly the reverse of their schema order, with the period first
  // and the ID last.
  header->GetChild(u"EffectiveSpecifiedPeriod", 0, true);
  header->GetChild(u"IncludedNote", 0, true)->GetChild(u"Content", 0, true)->SetValue(u"first");
  header->GetChild(u"IncludedNote", 1, true)->GetChild(u"Content", 0, true)->SetValue(u"second");
  header->GetChild(u"Name", 0, true)->SetValue(u"N");
  header->GetChild(u"ID", 0, true)->SetValue(u"1");
  // The reorder flag works alone, without any checks. With no receiver, an error would be raised
  // here, so returning true also shows that the unfinished invoice was not examined.
  ASSERT_TRUE(stream->GetInvoice()->Validate(ReorderChildrenFlag, nullptr));
  const std::string xml = Saved(stream.Get());
  const size_t id = xml.find("<ram:ID>1"), name = xml.find("<ram:Name>N"), first = xml.find("first"),
               second = xml.find("second"), period = xml.find("<ram:EffectiveSpecifiedPeriod");
  // Besides the schema order this checks that equal elements keep their order among themselves:
  // the first note stays ahead of the second.
  EXPECT_TRUE(id < name && name < first && first < second && second < period) << xml;

  // Deeper levels move with the content flag.
  CElement* product = stream->GetInvoice()
                          ->GetTransaction(false)
                          ->GetChild(u"IncludedSupplyChainTradeLineItem")
                          ->GetChild(u"SpecifiedTradeProduct", 0, true);
  product->GetChild(u"Name", 0, true)->SetValue(u"P");
  product->GetChild(u"GlobalID", 0, true)->SetValue(u"G");
  product->GetChild(u"Description", 0, true)->SetValue(u"D");
  Collector messages;
  // The result is ignored, since this invoice lacks much of what a complete one needs. The
  // collector is passed so that those errors are gathered; without a receiver the first would be
  // raised.
  stream->GetInvoice()->Validate(ReorderChildrenFlag | ValidateContentFlag, &messages);
  const std::string moved = Saved(stream.Get());
  EXPECT_LT(moved.find(">G<"), moved.find(">P<"));
  EXPECT_LT(moved.find(">P<"), moved.find(">D<"));
}

// After edits, validation first puts the top-level parts and their own children in schema order,
// so an invoice filled partly out of order still passes the schema check.
TEST_F(ZugferdInvoice, ValidationOfAnEditedInvoiceReordersTheTopLevelFirst) {
  Fill(stream.Get(), ProfileBasic);
  std::string xml = Saved(stream.Get());
  // The header's children reversed, and the header after the transaction.
  const size_t start = xml.find("<rsm:HeaderExchangedDocument>"),
               end = xml.find("</rsm:HeaderExchangedDocument>");
  // The closing tag is 30 characters long, so the copied piece ends just behind it. The same
  // length is then erased, and the piece is put back before the closing tag of the root.
  const std::string header = xml.substr(start, end + 30 - start);
  xml.erase(start, header.size());
  xml = Replace(xml, "</rsm:CrossIndustryDocument>", header + "</rsm:CrossIndustryDocument>");
  ASSERT_TRUE(stream->Load(StreamOf(xml).Get()));
  CElement* head = stream->GetInvoice()->GetHeader(false);
  // The edit is what makes the test work: an unchanged invoice is checked in the text it was
  // loaded from, where the header still follows the transaction. Once changed, it is reordered
  // before the schema check.
  head->GetChild(u"Name")->Remove();
  head->GetChild(u"Name", 0, true)->SetValue(u"RECHNUNG");  // now after the note
  Collector messages;
  EXPECT_TRUE(stream->GetInvoice()->Validate(ValidateSchemaFlag | ValidateContentFlag, &messages))
      << Dump(messages);
  // Validation moves elements in the document itself, so the corrected order also shows in what is
  // saved afterwards.
  const std::string saved = Saved(stream.Get());
  EXPECT_LT(saved.find("<rsm:HeaderExchangedDocument>"),
            saved.find("<rsm:SpecifiedSupplyChainTradeTransaction>"));
  EXPECT_LT(saved.find("<ram:Name>RECHNUNG"), saved.find("<ram:IncludedNote>"));
}

TEST(ZugferdValues, DatesPackedCodesAndCodeLists) {
  struct DateCase {
    const char16_t* text;
    const char* format;
    int year, month, day;
  };
  // Format 102 is a full day, 610 a month, read as its first day, and 616 a week, read as its
  // Thursday. So 201553 becomes 31 December 2015. A year of 0 marks a refusal: month 13, 30
  // February, week 54, a letter among the digits, or a year before 1900.
  const DateCase dates[] = {
      {u"20160107", "102", 2016, 1, 7}, {u"201601", "616", 2016, 1, 7}, {u"201553", "616", 2015, 12, 31},
      {u"201612", "610", 2016, 12, 1},  {u"201613", "610", 0, 0, 0},    {u"20160230", "102", 0, 0, 0},
      {u"201654", "616", 0, 0, 0},      {u"2016x107", "102", 0, 0, 0},  {u"18991231", "102", 0, 0, 0},
  };
  for (const DateCase& c : dates) {
    SCOPED_TRACE(U8(c.text));
    const DateRecord d = ParseDateValue(c.text, Code(c.format));
    EXPECT_EQ(d.year, c.year);
    if (c.year) {
      EXPECT_EQ(d.month, c.month);
      EXPECT_EQ(d.day, c.day);
    }
  }
  // A week belongs to the year its Thursday falls in. 1 January 2016 is a Friday whose Thursday is
  // 31 December 2015, hence 201553; 30 December 2024 is a Monday whose Thursday is 2 January 2025,
  // hence 202501.
  EXPECT_EQ(U8(FormatDateValue(MakeDate(2016, 1, 1, 0, 0, 0), Code("616")).c_str()), "201553");
  EXPECT_EQ(U8(FormatDateValue(MakeDate(2024, 12, 30, 0, 0, 0), Code("616")).c_str()), "202501");
  EXPECT_EQ(U8(FormatDateValue(MakeDate(2016, 3, 9, 0, 0, 0), Code("102")).c_str()), "20160309");
  EXPECT_EQ(U8(FormatDateValue(MakeDate(2016, 2, 30, 0, 0, 0), Code("102")).c_str()), "");

  // Each character takes one byte, the first one highest: 1, 0 and 2 are 0x31, 0x30 and 0x32,
  // giving 0x313032. Five characters do not fit into 32 bits and U+0100 does not fit into a byte,
  // so both give 0, the same as an empty text.
  EXPECT_EQ(PackCode(u"102"), 0x313032u);
  EXPECT_EQ(PackCode(u"EUR"), 0x455552u);
  EXPECT_EQ(PackCode(u"ABCDE"), 0u);
  EXPECT_EQ(PackCode(u"\u0100"), 0u);
  EXPECT_EQ(PackCode(u""), 0u);
  EXPECT_EQ(U8(UnpackCode(0x455552).c_str()), "EUR");

  struct StatusCase {
    CodeList list;
    const char* code;
    int32_t profile, status;
  };
  // Status 0 is an unknown code, 1 a known one that needs a higher profile, and 2 one the profile
  // allows. Code 84 thus goes from 1 to 2 between profiles 1 and 2. Letter case counts: DE is no
  // language here, while de is accepted elsewhere.
  const StatusCase statuses[] = {
      {ListDocumentType, "380", 1, 2}, {ListDocumentType, "84", 1, 1},  {ListDocumentType, "84", 2, 2},
      {ListDocumentType, "389", 2, 1}, {ListDocumentType, "389", 3, 2}, {ListDocumentType, "381", 3, 0},
      {ListCountry, "SK", 1, 2},       {ListCountry, "BE", 1, 2},       {ListCountry, "GR", 1, 2},
      {ListCountry, "XK", 1, 0},       {ListCurrency, "CNH", 3, 0},     {ListLanguage, "DE", 3, 0},
      {ListTaxType, "VAT", 1, 2},      {ListTransportMode, "0", 3, 0},  {ListTransportMode, "9", 3, 2},
  };
  for (const StatusCase& c : statuses) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(CodeStatus(c.list, Code(c.code), c.profile), c.status);
  }
  // The count comes back through the reference parameter. Adding or dropping a country in the list
  // needs a change here.
  uint32_t countries = 0;
  CodeListCodes(ListCountry, countries);
  EXPECT_EQ(countries, 249u);
}

TEST(ZugferdValues, DecimalTextsReadAndWriteAsTheTablesSay) {
  // Reading is more lenient than validation: it stops at the first character that does not fit and
  // keeps what it has, so 1,5 gives 1 and 1e3 also gives 1. Where nothing can be read, or the text
  // is null, the result is 0.
  const std::pair<const char16_t*, double> reads[] = {
      {u"-12.50", -12.5}, {u"+3", 3},        {u".5", 0.5}, {u"1,5", 1},
      {u"abc", 0},        {u"12.5kg", 12.5}, {u"1e3", 1},  {u"", 0},
  };
  for (const auto& [text, value] : reads) EXPECT_EQ(ParseDecimalText(text), value) << U8(text);
  EXPECT_EQ(ParseDecimalText(nullptr), 0);

  // Halves round away from zero, so -0.005 becomes -0.01. A negative value that rounds to nothing
  // loses its sign, so -0.004 is written as 0.00.
  const std::tuple<double, int, const char*> writes[] = {
      {2.5, 2, "2.50"},     {-0.004, 2, "0.00"},
      {-0.005, 2, "-0.01"}, {1234.56789, 4, "1234.5679"},
      {7, 0, "7"},          {0, 18, "0.000000000000000000"},
  };
  for (const auto& [value, decimals, text] : writes)
    EXPECT_EQ(U8(FormatNumberText(value, decimals).c_str()), text);
  // What cannot be written as a 64-bit count of the last place is refused, not wrapped.
  const std::pair<double, int> refused[] = {
      {std::numeric_limits<double>::quiet_NaN(), 2},
      {std::numeric_limits<double>::infinity(), 2},
      {1e300, 2},
      {1, 30},
      {1, -1},
      {1e17, 2},
  };
  // With two decimals, 1e17 would need a count of 1e19, above the signed 64-bit limit of about
  // 9.2e18; 1 with 30 decimals fails for the same reason. A negative number of decimals, infinity
  // and NaN are refused as well.
  for (const auto& c : refused)
    EXPECT_EQ(ErrorOf([&] { FormatNumberText(c.first, c.second); }), ErrorInvalidParam)
        << c.first << " " << c.second;
}

TEST_F(ZugferdInvoice, ValueKindsWriteTheirDefaultsAndRefuseOutsideTheirLists) {
  stream->CreateNew();
  CElement* header = stream->GetInvoice()->GetHeader(false);
  CElement* date = header->GetChild(u"IssueDateTime", 0, true);
  date->SetDate(MakeDate(2016, 1, 1, 0, 0, 0));
  EXPECT_EQ(date->GetFormat(), Code("102"));
  // SetDate keeps the format the element already has, so the same day is now written as a week.
  // Week texts do not hold the weekday: 1 January 2016 goes in and the Thursday, 31 December 2015,
  // comes out.
  date->SetFormat(Code("616"));
  date->SetDate(MakeDate(2016, 1, 1, 0, 0, 0));
  EXPECT_EQ(U8(date->GetNode()->GetFirstChild()->GetText()), "201553");
  EXPECT_EQ(date->GetDate().day, 31);  // Thursday of week 53 of 2015
  // Writing is stricter than checking. Format 611 and type code 381 are only warnings in a loaded
  // invoice, but the setters refuse to produce them.
  EXPECT_EQ(ErrorOf([&] { date->SetFormat(Code("611")); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { header->SetCode(u"TypeCode", Code("381")); }), ErrorInvalidParam);

  CElement* settlement =
      stream->GetInvoice()->GetTransaction(false)->GetChild(u"ApplicableSupplyChainTradeSettlement");
  CElement* amount = settlement->GetChild(u"SpecifiedTradeSettlementMonetarySummation", 0, true)
                         ->GetChild(u"GrandTotalAmount", 0, true);
  amount->SetNumber(12.5);
  EXPECT_EQ(U8(amount->GetNode()->GetFirstChild()->GetText()), "12.50");
  // No invoice currency was set in this document, so EUR comes from the amount's own default.
  EXPECT_EQ(amount->GetUnit(), Code("EUR"));
  // A value that cannot be written leaves the amount as it was.
  EXPECT_EQ(ErrorOf([&] { amount->SetNumber(std::numeric_limits<double>::quiet_NaN()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { amount->SetNumber(1e300); }), ErrorInvalidParam);
  EXPECT_EQ(amount->GetNumber(), 12.5);
  EXPECT_EQ(ErrorOf([&] { amount->SetUnit(Code("CNH")); }), ErrorInvalidParam);

  CElement* tax = settlement->GetChild(u"ApplicableTradeTax", 0, true);
  // Code 1 is one of the small numbers that stand for a word too long to pack into four
  // characters. It is written as that word and read back as the number.
  tax->SetCode(u"TypeCode", 1);
  EXPECT_NE(Saved(stream.Get()).find(">ZF_INSURANCE_TAX<"), std::string::npos);
  EXPECT_EQ(tax->GetCode(u"TypeCode"), 1u);

  CElement* party = stream->GetInvoice()
                        ->GetTransaction(false)
                        ->GetChild(u"ApplicableSupplyChainTradeAgreement")
                        ->GetChild(u"SellerTradeParty", 0, true);
  CElement* global = party->GetChild(u"GlobalID", 0, true);
  // Setting a value also fills in a missing scheme, here 0088, written with four digits. The
  // scheme is passed as a number, and 10000 would need a fifth digit.
  global->SetValue(u"4000001123452");
  EXPECT_EQ(U8(global->GetNode()->GetAttribute(u"schemeID")), "0088");
  EXPECT_EQ(ErrorOf([&] { global->SetScheme(10000); }), ErrorInvalidParam);
  CElement* taxNumber = party->GetChild(u"SpecifiedTaxRegistration", 0, true)->GetChild(u"ID", 0, true);
  // The default scheme depends on the kind of element: a tax registration number gets FC, where a
  // global ID gets 0088.
  taxNumber->SetValue(u"201/113/40209");
  EXPECT_EQ(taxNumber->GetScheme(), Code("FC"));

  CElement* code = stream->GetInvoice()
                       ->GetTransaction(false)
                       ->GetChild(u"IncludedSupplyChainTradeLineItem")
                       ->GetChild(u"SpecifiedTradeProduct", 0, true)
                       ->GetChild(u"DesignatedProductClassification", 0, true)
                       ->GetChild(u"ClassCode", 0, true);
  code->SetOwnCode(7);
  EXPECT_EQ(U8(code->GetNode()->GetFirstChild()->GetText()), "BUYER_ASSIGNED");
  // The element holds a code, so reading it as plain text is refused even though the saved
  // document has text there.
  EXPECT_EQ(ErrorOf([&] { code->GetValue(); }), ErrorInvalidParam);
  // The list identifier a classification code needs can be written.
  code->SetListID(u"HS");
  EXPECT_EQ(U8(code->GetListID()), "HS");

  CElement* language = header->GetChild(u"LanguageID", 0, true);
  language->SetOwnCode(Code("de"));
  EXPECT_EQ(language->GetOwnCode(), Code("de"));
  EXPECT_EQ(ErrorOf([&] { language->SetOwnCode(Code("xx")); }), ErrorInvalidParam);
  // As with SetCode, 0 removes the element, but here the object removes itself. The pointer stays
  // usable and reports that it is detached.
  language->SetOwnCode(0);
  EXPECT_FALSE(language->IsAttached());
}

TEST_F(ZugferdInvoice, HostileTextsEndInCleanErrors) {
  Testing::CTempFolder folder("zugferd-hostile");
  // The file holds a recognisable text. Entities and schema hints below point to it, so any
  // reading of outside files would have something to show.
  const std::string canary = folder.Path() + "/canary.txt";
  std::ofstream(canary) << "CANARY-7f3a";
  const std::string good = Basic();
  // A document type declaration must stand between the XML declaration and the root, so the root
  // is cut out here to allow one to be put in front of it.
  const std::string body = good.substr(good.find("<rsm:CrossIndustryDocument"));
  // Each entity repeats the one before it ten times: a stands for 10 characters, b for 100, and so
  // on up to f with 1,000,000, all from a few hundred bytes of text.
  const std::string laughs =
      "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>";
  // The three cases are an entity naming an outside file, a declaration that defines nothing, and
  // the nested entities. The second shows that a document type declaration is refused for itself,
  // before any entity comes into play.
  const std::string cases[] = {
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + canary + "\">]>" +
          Replace(body, "RECHNUNG", "&x;"),
      "<?xml version=\"1.0\"?><!DOCTYPE rsm:CrossIndustryDocument>" + body,
      "<?xml version=\"1.0\"?>" + laughs + Replace(body, "RECHNUNG", "&f;"),
  };
  for (const std::string& xml : cases) {
    EXPECT_EQ(ErrorOf([&] { stream->Load(StreamOf(xml).Get()); }), ErrorInvalidFormat);
    EXPECT_EQ(stream->GetInvoice(), nullptr);
  }
  // A schema location hint is not followed: validation uses our files only.
  const std::string hinted =
      Replace(good, "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"",
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\""
              "urn:ferd:CrossIndustryDocument:invoice:1p0 file://" +
                  canary + "\"");
  Collector messages;
  // The hint points to a file that is no schema at all, yet the invoice still passes both checks.
  // The loop below then looks for the file's text in the recorded messages.
  ASSERT_TRUE(stream->Load(StreamOf(hinted).Get()));
  EXPECT_TRUE(stream->GetInvoice()->Validate(ValidateSchemaFlag | ValidateContentFlag, &messages))
      << Dump(messages);
  for (const Message& m : messages.messages) EXPECT_EQ(m.path.find("CANARY"), std::string::npos);

  // Deep nesting below a header child and many notes load and validate without trouble.
  std::string deep;
  // Ten thousand levels, opened and then closed again. Code that calls itself once per level would
  // use up a good deal of stack on this, in loading, validating and saving alike.
  for (int i = 0; i < 10000; ++i) deep += "<ram:X>";
  for (int i = 0; i < 10000; ++i) deep += "</ram:X>";
  std::string notes;
  for (int i = 0; i < 20000; ++i)
    notes += "<ram:IncludedNote><ram:Content>n</ram:Content></ram:IncludedNote>";
  for (const std::string& xml :
       {Replace(good, "<ram:Name>RECHNUNG</ram:Name>", "<ram:Name>RECHNUNG" + deep + "</ram:Name>"),
        Replace(good, "<ram:Name>RECHNUNG</ram:Name>", "<ram:Name>RECHNUNG</ram:Name>" + notes)}) {
    Collector many;
    // A refusal to load is an accepted outcome here and ends the case. Once a text has loaded,
    // though, neither validating nor saving it may raise an error; messages in the collector are
    // allowed.
    if (ErrorOf([&] { stream->Load(StreamOf(xml).Get()); }) != 0) continue;
    EXPECT_EQ(
        ErrorOf([&] { stream->GetInvoice()->Validate(ValidateSchemaFlag | ValidateContentFlag, &many); }), 0);
    EXPECT_EQ(ErrorOf([&] { Saved(stream.Get()); }), 0);
  }

  // More than 64 MiB is refused before it is read.
  std::string huge = good;
  // Blanks fill the text up to exactly 17 bytes more than 64 MiB, whatever the length of the good
  // invoice. Blanks between elements keep the XML well-formed, so size is the only reason left to
  // refuse it.
  huge.insert(huge.find("<rsm:HeaderExchangedDocument>"), (size_t{64} << 20) + 1 - good.size() + 16, ' ');
  EXPECT_EQ(ErrorOf([&] { stream->Load(StreamOf(huge).Get()); }), ErrorInvalidFormat);
  // A null stream is a wrong parameter, reported differently from contents that cannot be used.
  EXPECT_EQ(ErrorOf([&] { stream->Load(nullptr); }), ErrorInvalidParam);
}

}  // namespace
}  // namespace TQ::ZUGFeRD
