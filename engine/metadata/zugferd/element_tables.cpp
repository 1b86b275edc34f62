// The class tables of the invoice model: for every aggregate its children in schema order, each
// with the class or value kind it is read through, the variants it is allowed and required in,
// whether it repeats and the lowest profile it belongs to.

#include <cstring>

#include "engine/foundation/xml/xml_document.h"
#include "engine/metadata/zugferd/invoice_element.h"

namespace TQ {
namespace ZUGFeRD {

namespace {

// The compare runs one unit past the length of the name, so the terminator takes part and a longer
// local name does not match: for u"ID" three units are compared, and "IDs" fails on the third. A
// null node, or one without a local name, gives false, which lets callers pass in a missing
// parent.
bool LocalIs(const XML::Node* node, const char16_t* name) {
  const char16_t* local = node ? node->GetLocalName() : nullptr;
  return local &&
         std::char_traits<char16_t>::compare(local, name, std::char_traits<char16_t>::length(name) + 1) == 0;
}
// A detached node has a null parent, which LocalIs turns into false, so the variant functions
// below still return a number for it.
bool ParentIs(const XML::Node* node, const char16_t* name) {
  return node && LocalIs(node->GetParent(), name);
}

// Document-level (0) or line-level (1) agreement, delivery and settlement.
uint8_t LevelVariant(const XML::Node* node) {
  // Header and line items share the three classes under different element names. Just the
  // Applicable names give 0; the Specified ones, any other name and a null node give 1. The number
  // is later used as a bit position in the row masks.
  return LocalIs(node, u"ApplicableSupplyChainTradeAgreement") ||
                 LocalIs(node, u"ApplicableSupplyChainTradeDelivery") ||
                 LocalIs(node, u"ApplicableSupplyChainTradeSettlement")
             ? 0
             : 1;
}
// Telephone, fax and e-mail elements share one class. The e-mail element gives 1 and holds a
// URIID; the other two give 0 and hold a CompleteNumber.
uint8_t EmailVariant(const XML::Node* node) {
  return LocalIs(node, u"EmailURIUniversalCommunication") ? 1 : 0;
}
// Variant 1 is the period with a single CompleteDateTime. BillingSpecifiedPeriod gets 0, the form
// with a start and an end.
uint8_t EffectivePeriodVariant(const XML::Node* node) {
  return LocalIs(node, u"EffectiveSpecifiedPeriod") ? 1 : 0;
}
// This is handed the note itself, so the header is one step up. A note in a line document gives 0
// and may not hold a ContentCode.
uint8_t DocumentNoteVariant(const XML::Node* node) {
  return ParentIs(node, u"HeaderExchangedDocument") ? 1 : 0;
}
// This is handed a child of the note, so the header is two steps up. CElement uses the result to
// tell header subject codes from line subject codes.
uint8_t HeaderNoteVariant(const XML::Node* node) {
  return node && ParentIs(node->GetParent(), u"HeaderExchangedDocument") ? 1 : 0;
}
// Bit 0 line level, bit 1 additional document.
uint8_t ReferencedDocumentVariant(const XML::Node* node) {
  const bool line = ParentIs(node, u"SpecifiedSupplyChainTradeAgreement") ||
                    ParentIs(node, u"SpecifiedSupplyChainTradeDelivery");
  // The two bits are independent, which makes four variants. An AdditionalReferencedDocument in a
  // line agreement gives 1 | 2 = 3, while a BuyerOrderReferencedDocument in the header agreement
  // gives 0.
  return static_cast<uint8_t>((line ? 1 : 0) | (LocalIs(node, u"AdditionalReferencedDocument") ? 2 : 0));
}
// Here 1 means the header, the reverse of LevelVariant, so the kDoc and kLine masks do not fit the
// class that uses this function.
uint8_t HeaderDeliveryVariant(const XML::Node* node) {
  return ParentIs(node, u"ApplicableSupplyChainTradeDelivery") ? 1 : 0;
}
// Gross and net price share a class. The 1 for the gross price opens the
// AppliedTradeAllowanceCharge row, whose masks hold V1 alone.
uint8_t GrossPriceVariant(const XML::Node* node) {
  return LocalIs(node, u"GrossPriceProductTradePrice") ? 1 : 0;
}
// A charge directly in the header settlement gives 1 and may hold a CategoryTradeTax; one applied
// to a gross price gives 0 and may not.
uint8_t HeaderChargeVariant(const XML::Node* node) {
  return ParentIs(node, u"ApplicableSupplyChainTradeSettlement") ? 1 : 0;
}
// 0 category tax, 1 header settlement tax, 2 line settlement tax.
uint8_t TradeTaxVariant(const XML::Node* node) {
  // Zero is the fallback, so a tax below an allowance or logistics charge, or one without a
  // parent, counts as a category tax. The number has to agree with the V1 and V2 masks in
  // kTradeTaxRows and with the checked mask of kTradeTaxClass.
  if (ParentIs(node, u"SpecifiedSupplyChainTradeSettlement")) return 2;
  return ParentIs(node, u"ApplicableSupplyChainTradeSettlement") ? 1 : 0;
}
// The element name is the same at both levels, so the parent has to tell a line summation from the
// header one.
uint8_t LineSummationVariant(const XML::Node* node) {
  return ParentIs(node, u"SpecifiedSupplyChainTradeSettlement") ? 1 : 0;
}

// These names hold for classes whose variant 0 is the document level and variant 1 the line level.
// For other classes use V0 to V3 directly.
constexpr uint8_t kDoc = V0, kLine = V1, kBoth = V0 | V1;

// Carries the four profile levels of a row, one slot for each of the variants 0 to 3, as a single
// argument of R.
struct L {
  uint8_t a, b, c, d;
};
constexpr L Lv(uint8_t all) { return {all, all, all, all}; }
// Slots 0 and 2 take the first value and slots 1 and 3 the second, so Lv(2, 3) becomes {2, 3, 2,
// 3}. Variants with bit 0 set thus get the line value.
constexpr L Lv(uint8_t doc, uint8_t line) { return {doc, line, doc, line}; }

// A row: `in` the variants where the child is allowed and its accessor works, `req` those where
// it is required.
constexpr ChildRow R(const char16_t* name, RowKind kind, const ElementClass* cls, uint8_t in, uint8_t req,
                     bool rep, L level, bool ordered = true, CodeList list = ListNone, Namespace ns = NsRam) {
  // `in` is passed twice because a row keeps the variants where the child is allowed apart from
  // those where its accessor works. Both start out equal, and TaxRow narrows the second one
  // afterwards.
  return ChildRow{name,    ns,      kind, cls, list, in, in, req, rep, {level.a, level.b, level.c, level.d},
                  ordered, nullptr, 0};
}
// For children that do not depend on the variant: allowed everywhere, and required either in all
// variants or in none.
constexpr ChildRow El(const char16_t* name, const ElementClass* cls, bool req, bool rep, uint8_t level) {
  return R(name, RowElement, cls, VAll, req ? VAll : 0, rep, Lv(level));
}
// The name is that of the outer element, but the class describes the DateTimeString inside it.
// CElement::GetChild takes that extra step when it meets a RowDate row.
constexpr ChildRow Date(const char16_t* name, bool req, uint8_t level) {
  return R(name, RowDate, &kDateTimeClass, VAll, req ? VAll : 0, false, Lv(level));
}
// The class is null because such a child gets no element object: GetCode and SetCode on the parent
// read and write its text, and `list` decides which codes they accept.
constexpr ChildRow CodeRow(const char16_t* name, CodeList list, bool req, uint8_t level,
                           bool ordered = true) {
  return R(name, RowCodeChild, nullptr, VAll, req ? VAll : 0, false, Lv(level), ordered, list);
}

// The row count comes from sizeof, so `rows` must name an array that is already defined in full; a
// pointer would give a wrong count. `checked` is the mask of variants whose children
// ValidateAggregate looks at.
#define TQ_CLASS(id, name, kind, variant, rows, checked) \
  const ElementClass id = {name, kind, variant, rows, sizeof(rows) / sizeof(rows[0]), checked}
// Without a variant function the elements get variant 0, and without rows FindRow refuses any
// child name with ErrorInvalidParam.
#define TQ_VALUE(id, name, kind) const ElementClass id = {name, kind, nullptr, nullptr, 0, VAll}

}  // namespace

// Value classes.
TQ_VALUE(kTextClass, "Text", KindText);
// A plain ID may not carry schemeID or schemeAgencyID; the ID classes below differ from it in
// which of these attributes they demand.
TQ_VALUE(kIDClass, "ID", KindID);
TQ_VALUE(kGlobalIDClass, "GlobalID", KindGlobalID);
// The one ID kind for which validation demands schemeAgencyID. It refuses schemeID, and GetScheme
// does not work on it.
TQ_VALUE(kPaymentMeansIDClass, "PaymentMeansID", KindPaymentMeansID);
TQ_VALUE(kTaxIDClass, "TaxID", KindTaxID);
TQ_VALUE(kShipmentIDClass, "ShipmentID", KindShipmentID);
TQ_VALUE(kLanguageIDClass, "LanguageID", KindLanguageID);
// Read and written as plain text through GetValue and SetValue. The code kinds that follow go
// through GetOwnCode and SetOwnCode instead.
TQ_VALUE(kCodeClass, "Code", KindCode);
TQ_VALUE(kTransportCodeClass, "TransportCode", KindTransportCode);
// For this kind and the classification code GetOwnCode returns a position in a text table, counted
// from 1, and not a packed code.
TQ_VALUE(kCharacteristicCodeClass, "CharacteristicCode", KindCharacteristicCode);
TQ_VALUE(kClassificationCodeClass, "ClassificationCode", KindClassificationCode);
// Written out in full because TQ_VALUE leaves the variant function null, while a subject code has
// to know whether its note belongs to the header or to a line.
const ElementClass kSubjectCodeClass = {"SubjectCode", KindSubjectCode, HeaderNoteVariant, nullptr, 0, VAll};
TQ_VALUE(kContentCodeClass, "ContentCode", KindContentCode);
TQ_VALUE(kNumericClass, "Numeric", KindNumeric);
// Amounts are written with two decimals and a currencyID; the two quantity kinds below get four
// decimals and a unitCode.
TQ_VALUE(kAmountClass, "Amount", KindAmount);
TQ_VALUE(kQuantityClass, "Quantity", KindQuantity);
TQ_VALUE(kMeasuredQuantityClass, "MeasuredQuantity", KindMeasuredQuantity);
TQ_VALUE(kDateTimeClass, "DateTime", KindDateTime);
TQ_VALUE(kProfileClass, "Profile", KindProfile);

// The classes and the row arrays point at each other, so the classes must be declared before the
// arrays and defined after them. The extern also matters for linkage: a namespace-scope const
// without it would be local to this translation unit. Only addresses are taken here, so the later
// definitions do no harm.
extern const ElementClass kNoteClass, kTimePeriodClass, kTradeAgreementClass, kTradeDeliveryClass,
    kTradeSettlementClass, kTradeLineItemClass, kTradePartyClass, kTradeContactClass, kTradeAddressClass,
    kTaxRegistrationClass, kCommunicationClass, kDeliveryTermsClass, kReferencedDocumentClass,
    kChainConsignmentClass, kChainEventClass, kTransportMovementClass, kLogisticsServiceChargeClass,
    kLineDocumentClass, kTradePriceClass, kAllowanceChargeClass, kTradeTaxClass, kMonetarySummationClass,
    kPaymentMeansClass, kPaymentTermsClass, kAccountingAccountClass, kTradeProductClass,
    kCreditorAccountClass, kDebtorAccountClass, kCreditorInstitutionClass, kDebtorInstitutionClass,
    kPenaltyTermsClass, kDiscountTermsClass, kCharacteristicClass, kClassificationClass, kTradeCountryClass,
    kReferencedProductClass, kBusinessParameterClass, kGuidelineParameterClass;

namespace {

// A RowPresence row is not open to GetChild: FindRow lets a RowElement request match just
// RowElement and RowDate, so asking this class for u"ID" throws ErrorInvalidParam.
const ChildRow kBusinessParameterRows[] = {R(u"ID", RowPresence, &kIDClass, VAll, VAll, false, Lv(1))};
// The ID here has the profile class, so it is read as a level from 1 to 3 through GetProfile and
// not as text.
const ChildRow kGuidelineParameterRows[] = {El(u"ID", &kProfileClass, true, false, 1)};

// TestIndicator is optional, so SetIndicator with false on a context that lacks it writes nothing,
// and GetIndicator still answers false.
const ChildRow kDocumentContextRows[] = {
    R(u"TestIndicator", RowIndicator, nullptr, VAll, 0, false, Lv(1)),
    El(u"BusinessProcessSpecifiedDocumentContextParameter", &kBusinessParameterClass, false, false, 3),
    El(u"GuidelineSpecifiedDocumentContextParameter", &kGuidelineParameterClass, true, false, 1),
};

// Row order is data: with ReorderChildrenFlag ValidateAggregate gathers the children in the order
// of the rows, so a new row must be put at its schema position, not at the end.
const ChildRow kHeaderRows[] = {
    El(u"ID", &kIDClass, true, false, 1),
    El(u"Name", &kTextClass, true, false, 1),
    CodeRow(u"TypeCode", ListDocumentType, true, 1),
    Date(u"IssueDateTime", true, 1),
    R(u"CopyIndicator", RowIndicator, nullptr, VAll, 0, false, Lv(3)),
    El(u"LanguageID", &kLanguageIDClass, false, true, 3),
    El(u"IncludedNote", &kNoteClass, false, true, 1),
    El(u"EffectiveSpecifiedPeriod", &kTimePeriodClass, false, false, 3),
};

// The class has no variant function, so bit 0 of the masks is tested. The three sections share
// their classes with the line item below, and their Applicable names are what makes LevelVariant
// return 0.
const ChildRow kTradeTransactionRows[] = {
    El(u"ApplicableSupplyChainTradeAgreement", &kTradeAgreementClass, true, false, 1),
    El(u"ApplicableSupplyChainTradeDelivery", &kTradeDeliveryClass, true, false, 1),
    El(u"ApplicableSupplyChainTradeSettlement", &kTradeSettlementClass, true, false, 1),
    El(u"IncludedSupplyChainTradeLineItem", &kTradeLineItemClass, true, true, 1),
};

// One table serves the header and the line agreement. On a line agreement the variant is 1, so
// GetChild for SellerTradeParty tests kDoc against bit 1, finds it clear and throws
// ErrorInvalidUse. Parties belong to the header and prices to the line; the kBoth rows work at
// both levels.
const ChildRow kTradeAgreementRows[] = {
    R(u"BuyerReference", RowElement, &kTextClass, kDoc, 0, false, Lv(2)),
    R(u"SellerTradeParty", RowElement, &kTradePartyClass, kDoc, kDoc, false, Lv(1)),
    R(u"BuyerTradeParty", RowElement, &kTradePartyClass, kDoc, kDoc, false, Lv(1)),
    R(u"ProductEndUserTradeParty", RowElement, &kTradePartyClass, kDoc, 0, false, Lv(3)),
    R(u"ApplicableTradeDeliveryTerms", RowElement, &kDeliveryTermsClass, kDoc, 0, false, Lv(3)),
    R(u"BuyerOrderReferencedDocument", RowElement, &kReferencedDocumentClass, kBoth, 0, false, Lv(2, 3)),
    R(u"ContractReferencedDocument", RowElement, &kReferencedDocumentClass, kBoth, 0, false, Lv(2, 3)),
    R(u"AdditionalReferencedDocument", RowElement, &kReferencedDocumentClass, kBoth, 0, true, Lv(3)),
    R(u"GrossPriceProductTradePrice", RowElement, &kTradePriceClass, kLine, 0, false, Lv(2)),
    R(u"NetPriceProductTradePrice", RowElement, &kTradePriceClass, kLine, 0, false, Lv(2)),
    R(u"CustomerOrderReferencedDocument", RowElement, &kReferencedDocumentClass, kBoth, 0, false, Lv(2, 3)),
};

// BilledQuantity is allowed and required at line level alone, so a header delivery without it is
// complete. Rows with Lv(2, 3) need profile 2 in the header but 3 in a line.
const ChildRow kTradeDeliveryRows[] = {
    R(u"BilledQuantity", RowElement, &kMeasuredQuantityClass, kLine, kLine, false, Lv(1)),
    R(u"ChargeFreeQuantity", RowElement, &kMeasuredQuantityClass, kLine, 0, false, Lv(3)),
    R(u"PackageQuantity", RowElement, &kQuantityClass, kLine, 0, false, Lv(3)),
    R(u"RelatedSupplyChainConsignment", RowElement, &kChainConsignmentClass, kDoc, 0, false, Lv(3)),
    R(u"ShipToTradeParty", RowElement, &kTradePartyClass, kBoth, 0, false, Lv(3)),
    R(u"UltimateShipToTradeParty", RowElement, &kTradePartyClass, kBoth, 0, false, Lv(3)),
    R(u"ShipFromTradeParty", RowElement, &kTradePartyClass, kDoc, 0, false, Lv(3)),
    R(u"ActualDeliverySupplyChainEvent", RowElement, &kChainEventClass, kBoth, 0, false, Lv(1)),
    R(u"DespatchAdviceReferencedDocument", RowElement, &kReferencedDocumentClass, kBoth, 0, false, Lv(3)),
    R(u"ReceivingAdviceReferencedDocument", RowElement, &kReferencedDocumentClass, kLine, 0, false, Lv(3)),
    R(u"DeliveryNoteReferencedDocument", RowElement, &kReferencedDocumentClass, kBoth, 0, false, Lv(2, 3)),
};

// The summation is allowed at both levels but required in the header only, as its masks are kBoth
// and kDoc. InvoiceCurrencyCode is a code row in spite of its class, so GetCode reaches it and
// GetChild does not.
const ChildRow kTradeSettlementRows[] = {
    R(u"PaymentReference", RowElement, &kTextClass, kDoc, 0, false, Lv(1)),
    // Read and written as a packed currency; validated as a plain code element.
    R(u"InvoiceCurrencyCode", RowCodeChild, &kCodeClass, kDoc, kDoc, false, Lv(1), true, ListCurrency),
    R(u"InvoiceeTradeParty", RowElement, &kTradePartyClass, kDoc, 0, false, Lv(2)),
    R(u"PayeeTradeParty", RowElement, &kTradePartyClass, kDoc, 0, false, Lv(3)),
    R(u"SpecifiedTradeSettlementPaymentMeans", RowElement, &kPaymentMeansClass, kDoc, 0, true, Lv(1)),
    R(u"ApplicableTradeTax", RowElement, &kTradeTaxClass, kBoth, 0, true, Lv(1, 2)),
    R(u"BillingSpecifiedPeriod", RowElement, &kTimePeriodClass, kBoth, 0, false, Lv(2, 3)),
    R(u"SpecifiedTradeAllowanceCharge", RowElement, &kAllowanceChargeClass, kDoc, 0, true, Lv(2)),
    R(u"SpecifiedLogisticsServiceCharge", RowElement, &kLogisticsServiceChargeClass, kDoc, 0, true, Lv(2)),
    R(u"SpecifiedTradePaymentTerms", RowElement, &kPaymentTermsClass, kDoc, 0, true, Lv(2)),
    R(u"SpecifiedTradeAccountingAccount", RowElement, &kAccountingAccountClass, kLine, 0, false, Lv(3)),
    R(u"SpecifiedTradeSettlementMonetarySummation", RowElement, &kMonetarySummationClass, kBoth, kDoc, false,
      Lv(1, 2)),
    R(u"ReceivableSpecifiedTradeAccountingAccount", RowElement, &kAccountingAccountClass, kDoc, 0, false,
      Lv(3)),
};

// The Specified names make LevelVariant return 1 for the shared agreement, delivery and settlement
// classes. Renaming one here without changing that function and the ParentIs tests would switch
// the variants of its descendants.
const ChildRow kTradeLineItemRows[] = {
    El(u"AssociatedDocumentLineDocument", &kLineDocumentClass, true, false, 1),
    El(u"SpecifiedSupplyChainTradeAgreement", &kTradeAgreementClass, false, false, 2),
    El(u"SpecifiedSupplyChainTradeDelivery", &kTradeDeliveryClass, false, false, 1),
    El(u"SpecifiedSupplyChainTradeSettlement", &kTradeSettlementClass, true, false, 1),
    El(u"SpecifiedTradeProduct", &kTradeProductClass, false, false, 1),
};

// The three communication rows use one class; EmailVariant tells them apart by element name when
// the element object is made.
const ChildRow kTradeContactRows[] = {
    El(u"PersonName", &kTextClass, false, false, 3),
    El(u"DepartmentName", &kTextClass, false, false, 3),
    El(u"TelephoneUniversalCommunication", &kCommunicationClass, false, false, 3),
    El(u"FaxUniversalCommunication", &kCommunicationClass, false, false, 3),
    El(u"EmailURIUniversalCommunication", &kCommunicationClass, false, false, 3),
};

// PostcodeCode is an element with its own object and takes free text, whereas CountryID is read
// from the address through GetCode and must be in the country list.
const ChildRow kTradeAddressRows[] = {
    El(u"PostcodeCode", &kCodeClass, false, false, 1), El(u"LineOne", &kTextClass, false, false, 1),
    El(u"LineTwo", &kTextClass, false, false, 1),      El(u"CityName", &kTextClass, false, false, 1),
    CodeRow(u"CountryID", ListCountry, false, 1),
};

// Writing this ID through SetValue adds the scheme FC when no valid scheme is set yet.
const ChildRow kTaxRegistrationRows[] = {El(u"ID", &kTaxIDClass, false, false, 1)};
const ChildRow kTransportMovementRows[] = {
    El(u"ModeCode", &kTransportCodeClass, false, false, 3),
    El(u"ID", &kShipmentIDClass, false, false, 3),
};
// The payee's account belongs to profile level 1, the payer's account further down to level 2, and
// that one has no AccountName row.
const ChildRow kCreditorAccountRows[] = {
    El(u"IBANID", &kIDClass, false, false, 1),
    El(u"AccountName", &kTextClass, false, false, 1),
    El(u"ProprietaryID", &kIDClass, false, false, 1),
};
const ChildRow kCreditorInstitutionRows[] = {
    El(u"BICID", &kIDClass, false, false, 1),
    El(u"GermanBankleitzahlID", &kIDClass, false, false, 1),
    El(u"Name", &kTextClass, false, false, 1),
};
const ChildRow kDebtorAccountRows[] = {
    El(u"IBANID", &kIDClass, false, false, 2),
    El(u"ProprietaryID", &kIDClass, false, false, 2),
};
const ChildRow kDebtorInstitutionRows[] = {
    El(u"BICID", &kIDClass, false, false, 2),
    El(u"GermanBankleitzahlID", &kIDClass, false, false, 2),
    El(u"Name", &kTextClass, false, false, 2),
};
// The row for the amount at the end has another name than in the discount terms, so the two tables
// cannot be shared.
const ChildRow kPenaltyTermsRows[] = {
    Date(u"BasisDateTime", false, 3),
    El(u"BasisPeriodMeasure", &kMeasuredQuantityClass, false, false, 3),
    El(u"BasisAmount", &kAmountClass, false, false, 3),
    El(u"CalculationPercent", &kNumericClass, false, false, 3),
    El(u"ActualPenaltyAmount", &kAmountClass, false, false, 3),
};
const ChildRow kDiscountTermsRows[] = {
    Date(u"BasisDateTime", false, 3),
    El(u"BasisPeriodMeasure", &kMeasuredQuantityClass, false, false, 3),
    El(u"BasisAmount", &kAmountClass, false, false, 3),
    El(u"CalculationPercent", &kNumericClass, false, false, 3),
    El(u"ActualDiscountAmount", &kAmountClass, false, false, 3),
};
// "ValueMeasure" and "Value" are required when the other one is present (checked in code).
const ChildRow kCharacteristicRows[] = {
    El(u"TypeCode", &kCharacteristicCodeClass, true, false, 3),
    El(u"Description", &kTextClass, true, true, 3),
    El(u"ValueMeasure", &kMeasuredQuantityClass, false, false, 3),
    El(u"Value", &kTextClass, false, false, 3),
};
// Validation also wants a listID attribute on ClassCode, which SetListID writes; the
// characteristic code above must not have one.
const ChildRow kClassificationRows[] = {
    El(u"ClassCode", &kClassificationCodeClass, true, false, 3),
    El(u"ClassName", &kTextClass, true, true, 3),
};
// With a code row as the sole child, GetCode and SetCode on the country do the whole work, and
// SetCode with 0 removes the ID.
const ChildRow kTradeCountryRows[] = {CodeRow(u"ID", ListCountry, true, 3)};
// GlobalID, Name and Description repeat here, unlike in kTradeProductRows, so callers reach
// further ones by index.
const ChildRow kReferencedProductRows[] = {
    El(u"GlobalID", &kGlobalIDClass, false, true, 3),
    El(u"SellerAssignedID", &kIDClass, false, false, 3),
    El(u"BuyerAssignedID", &kIDClass, false, false, 3),
    El(u"Name", &kTextClass, true, true, 3),
    El(u"Description", &kTextClass, false, true, 3),
    El(u"UnitQuantity", &kMeasuredQuantityClass, false, true, 3),
};

// Each variant has exactly one child, allowed and required there. Asking a telephone element for
// URIID throws ErrorInvalidUse, because V1 does not contain bit 0.
const ChildRow kCommunicationRows[] = {
    R(u"URIID", RowElement, &kIDClass, V1, V1, false, Lv(3)),
    R(u"CompleteNumber", RowElement, &kTextClass, V0, V0, false, Lv(3)),
};
// An effective period needs CompleteDateTime and may not have the other two; any other period
// needs both a start and an end.
const ChildRow kTimePeriodRows[] = {
    R(u"StartDateTime", RowDate, &kDateTimeClass, V0, V0, false, Lv(1)),
    R(u"EndDateTime", RowDate, &kDateTimeClass, V0, V0, false, Lv(1)),
    R(u"CompleteDateTime", RowDate, &kDateTimeClass, V1, V1, false, Lv(3)),
};
// ContentCode comes first in the element order but has to be set last: SetOwnCode on it throws
// unless the note already has a SubjectCode that matches.
const ChildRow kNoteRows[] = {
    R(u"ContentCode", RowElement, &kContentCodeClass, V1, 0, false, Lv(3)),
    El(u"Content", &kTextClass, true, true, 1),
    El(u"SubjectCode", &kSubjectCodeClass, false, false, 2),
};

// Sellers, buyers and delivery parties share these rows without variants, so a Name is required in
// whichever role the party appears.
const ChildRow kTradePartyRows[] = {
    El(u"ID", &kIDClass, false, false, 2),
    El(u"GlobalID", &kGlobalIDClass, false, true, 2),
    El(u"Name", &kTextClass, true, false, 1),
    El(u"DefinedTradeContact", &kTradeContactClass, false, false, 1),
    El(u"PostalTradeAddress", &kTradeAddressClass, false, false, 1),
    El(u"SpecifiedTaxRegistration", &kTaxRegistrationClass, false, true, 1),
};
// The last argument makes the row unordered, so the reorder pass in ValidateAggregate skips it.
const ChildRow kDeliveryTermsRows[] = {CodeRow(u"DeliveryTypeCode", ListDeliveryTerms, true, 3, false)};
// Variants: bit 0 line level, bit 1 additional document.
const ChildRow kReferencedDocumentRows[] = {
    R(u"IssueDateTime", RowDateText, nullptr, VAll, 0, false, Lv(2)),
    R(u"LineID", RowElement, &kIDClass, V1 | V3, 0, false, Lv(2)),
    R(u"TypeCode", RowCodeChild, nullptr, V2, V2, false, Lv(2), true, ListDocumentType),
    El(u"ID", &kIDClass, true, false, 2),
    R(u"ReferenceTypeCode", RowCodeChild, nullptr, V3, V3, false, Lv(2), false, ListReferenceType),
};
const ChildRow kChainConsignmentRows[] = {
    R(u"SpecifiedLogisticsTransportMovement", RowElement, &kTransportMovementClass, VAll, 0, true, Lv(3),
      false),
};
// For this class variant 0 is the line and 1 the header, so Lv(3, 1) asks for profile 3 in a line
// and 1 in the header delivery.
const ChildRow kChainEventRows[] = {
    R(u"OccurrenceDateTime", RowDate, &kDateTimeClass, VAll, 0, false, Lv(3, 1), false),
};
// A tax in AppliedTradeTax has this charge as its parent and therefore gets variant 0, where the
// BasisAmount accessor throws.
const ChildRow kLogisticsServiceChargeRows[] = {
    El(u"Description", &kTextClass, true, true, 2),
    El(u"AppliedAmount", &kAmountClass, true, false, 2),
    El(u"AppliedTradeTax", &kTradeTaxClass, false, true, 2),
};
// Notes below this element are not children of the header, so they get variant 0 and have no
// ContentCode.
const ChildRow kLineDocumentRows[] = {
    El(u"LineID", &kIDClass, false, false, 2),
    El(u"IncludedNote", &kNoteClass, false, true, 2),
};

// The charge row is allowed in variant 1, the gross price. A net price may hold just the amount
// and the basis quantity.
const ChildRow kTradePriceRows[] = {
    El(u"ChargeAmount", &kAmountClass, true, false, 2),
    El(u"BasisQuantity", &kMeasuredQuantityClass, false, false, 2),
    R(u"AppliedTradeAllowanceCharge", RowElement, &kAllowanceChargeClass, V1, 0, true, Lv(2), false),
};
// ChargeIndicator is required, so SetIndicator writes it even when the value is false and the
// element is missing. CategoryTradeTax is open only to a charge in the header settlement, which is
// variant 1.
const ChildRow kAllowanceChargeRows[] = {
    R(u"ChargeIndicator", RowIndicator, nullptr, VAll, VAll, false, Lv(2)),
    El(u"SequenceNumeric", &kNumericClass, false, false, 3),
    El(u"CalculationPercent", &kNumericClass, false, false, 3),
    El(u"BasisAmount", &kAmountClass, false, false, 3),
    El(u"BasisQuantity", &kMeasuredQuantityClass, false, false, 3),
    El(u"ActualAmount", &kAmountClass, true, false, 2),
    CodeRow(u"ReasonCode", ListAllowanceReason, false, 3),
    El(u"Reason", &kTextClass, false, false, 2),
    R(u"CategoryTradeTax", RowElement, &kTradeTaxClass, V1, 0, true, Lv(2), false),
};
// Variants: 0 category tax, 1 header settlement tax, 2 line settlement tax; children are allowed
// everywhere, some accessors work only in the settlement variants.
constexpr ChildRow TaxRow(const char16_t* name, const ElementClass* cls, uint8_t access, bool req,
                          uint8_t level) {
  // Starts as a row that is allowed in all variants. `req` is set for all of them too, though it
  // takes effect just where the checked mask of the class lets the rows be examined.
  ChildRow row = R(name, RowElement, cls, VAll, req ? VAll : 0, false, Lv(level));
  // Only the accessor is narrowed. With access V1 | V2 a CalculatedAmount in a category tax is
  // still an allowed child, but GetChild for it throws ErrorInvalidUse.
  row.access = access;
  return row;
}
// The rows built with CodeRow and El work in all three variants, so rate, type and category can be
// read from a category tax although its amounts cannot.
const ChildRow kTradeTaxRows[] = {
    TaxRow(u"CalculatedAmount", &kAmountClass, V1 | V2, true, 1),
    CodeRow(u"TypeCode", ListTaxType, true, 1),
    TaxRow(u"ExemptionReason", &kTextClass, V1 | V2, false, 2),
    TaxRow(u"BasisAmount", &kAmountClass, V1, true, 1),
    TaxRow(u"LineTotalBasisAmount", &kAmountClass, V1, false, 3),
    TaxRow(u"AllowanceChargeBasisAmount", &kAmountClass, V1, false, 3),
    CodeRow(u"CategoryCode", ListTaxCategory, false, 2),
    El(u"ApplicablePercent", &kNumericClass, true, false, 1),
};
// A line summation can hold LineTotalAmount and TotalAllowanceChargeAmount; the other totals have
// kDoc masks. LineTotalAmount is required at both levels, but from profile 1 in the header and 2
// in a line.
const ChildRow kMonetarySummationRows[] = {
    R(u"LineTotalAmount", RowElement, &kAmountClass, kBoth, kBoth, false, Lv(1, 2)),
    R(u"ChargeTotalAmount", RowElement, &kAmountClass, kDoc, kDoc, false, Lv(1)),
    R(u"AllowanceTotalAmount", RowElement, &kAmountClass, kDoc, kDoc, false, Lv(1)),
    R(u"TaxBasisTotalAmount", RowElement, &kAmountClass, kDoc, kDoc, false, Lv(1)),
    R(u"TaxTotalAmount", RowElement, &kAmountClass, kDoc, kDoc, false, Lv(1)),
    R(u"GrandTotalAmount", RowElement, &kAmountClass, kDoc, kDoc, false, Lv(1)),
    R(u"TotalPrepaidAmount", RowElement, &kAmountClass, kDoc, 0, false, Lv(2)),
    R(u"TotalAllowanceChargeAmount", RowElement, &kAmountClass, kLine, 0, false, Lv(3)),
    R(u"DuePayableAmount", RowElement, &kAmountClass, kDoc, 0, false, Lv(2)),
};

// Apart from Name the rows start at profile 2 or 3. OriginTradeCountry may repeat, so GetChild
// takes an index for it.
const ChildRow kTradeProductRows[] = {
    El(u"GlobalID", &kGlobalIDClass, false, false, 2),
    El(u"SellerAssignedID", &kIDClass, false, false, 2),
    El(u"BuyerAssignedID", &kIDClass, false, false, 2),
    El(u"Name", &kTextClass, true, false, 1),
    El(u"Description", &kTextClass, false, false, 2),
    El(u"ApplicableProductCharacteristic", &kCharacteristicClass, false, true, 3),
    El(u"DesignatedProductClassification", &kClassificationClass, false, true, 3),
    El(u"OriginTradeCountry", &kTradeCountryClass, false, true, 3),
    El(u"IncludedReferencedProduct", &kReferencedProductClass, false, true, 3),
};
// PayeeSpecifiedCreditorFinancialInstitution is unordered, so the reorder pass gathers the rows
// before it and skips this one.
const ChildRow kPaymentMeansRows[] = {
    CodeRow(u"TypeCode", ListPaymentMeans, false, 2),
    El(u"Information", &kTextClass, false, true, 2),
    El(u"ID", &kPaymentMeansIDClass, false, false, 1),
    El(u"PayerPartyDebtorFinancialAccount", &kDebtorAccountClass, false, false, 2),
    El(u"PayeePartyCreditorFinancialAccount", &kCreditorAccountClass, false, false, 1),
    El(u"PayerSpecifiedDebtorFinancialInstitution", &kDebtorInstitutionClass, false, false, 2),
    R(u"PayeeSpecifiedCreditorFinancialInstitution", RowElement, &kCreditorInstitutionClass, VAll, 0, false,
      Lv(1), false),
};
// DueDateDateTime is a date row: the caller gets the inner DateTimeString, not the element of this
// name. Penalty and discount terms appear at most once per payment term.
const ChildRow kPaymentTermsRows[] = {
    El(u"Description", &kTextClass, true, true, 2),
    Date(u"DueDateDateTime", false, 2),
    El(u"PartialPaymentAmount", &kAmountClass, false, true, 3),
    El(u"ApplicableTradePaymentPenaltyTerms", &kPenaltyTermsClass, false, false, 3),
    El(u"ApplicableTradePaymentDiscountTerms", &kDiscountTermsClass, false, false, 3),
};
// Header and line settlement reach this class under two element names, and the ID is required
// under both.
const ChildRow kAccountingAccountRows[] = {R(u"ID", RowElement, &kIDClass, VAll, VAll, false, Lv(3), false)};

}  // namespace

// From here on the arrays are complete, which the sizeof in TQ_CLASS needs. A null variant
// function means variant 0.
TQ_CLASS(kBusinessParameterClass, "BusinessProcessParameter", KindAggregate, nullptr, kBusinessParameterRows,
         VAll);
TQ_CLASS(kGuidelineParameterClass, "GuidelineParameter", KindAggregate, nullptr, kGuidelineParameterRows,
         VAll);
TQ_CLASS(kDocumentContextClass, "DocumentContext", KindAggregate, nullptr, kDocumentContextRows, VAll);
TQ_CLASS(kHeaderClass, "Header", KindAggregate, nullptr, kHeaderRows, VAll);
TQ_CLASS(kTradeTransactionClass, "TradeTransaction", KindAggregate, nullptr, kTradeTransactionRows, VAll);
// LevelVariant must go with this class and the next two, because their rows use kDoc and kLine.
TQ_CLASS(kTradeAgreementClass, "TradeAgreement", KindAggregate, LevelVariant, kTradeAgreementRows, VAll);
TQ_CLASS(kTradeDeliveryClass, "TradeDelivery", KindAggregate, LevelVariant, kTradeDeliveryRows, VAll);
TQ_CLASS(kTradeSettlementClass, "TradeSettlement", KindAggregate, LevelVariant, kTradeSettlementRows, VAll);
TQ_CLASS(kTradeLineItemClass, "TradeLineItem", KindAggregate, nullptr, kTradeLineItemRows, VAll);
TQ_CLASS(kTradeContactClass, "TradeContact", KindAggregate, nullptr, kTradeContactRows, VAll);
TQ_CLASS(kTradeAddressClass, "TradeAddress", KindAggregate, nullptr, kTradeAddressRows, VAll);
TQ_CLASS(kTaxRegistrationClass, "TaxRegistration", KindAggregate, nullptr, kTaxRegistrationRows, VAll);
TQ_CLASS(kTransportMovementClass, "LogisticsTransportMovement", KindAggregate, nullptr,
         kTransportMovementRows, VAll);
TQ_CLASS(kCreditorAccountClass, "CreditorAccount", KindAggregate, nullptr, kCreditorAccountRows, VAll);
TQ_CLASS(kCreditorInstitutionClass, "CreditorInstitution", KindAggregate, nullptr, kCreditorInstitutionRows,
         VAll);
TQ_CLASS(kDebtorAccountClass, "DebtorAccount", KindAggregate, nullptr, kDebtorAccountRows, VAll);
TQ_CLASS(kDebtorInstitutionClass, "DebtorInstitution", KindAggregate, nullptr, kDebtorInstitutionRows, VAll);
TQ_CLASS(kPenaltyTermsClass, "PaymentPenaltyTerms", KindAggregate, nullptr, kPenaltyTermsRows, VAll);
TQ_CLASS(kDiscountTermsClass, "PaymentDiscountTerms", KindAggregate, nullptr, kDiscountTermsRows, VAll);
TQ_CLASS(kCharacteristicClass, "ProductCharacteristic", KindAggregate, nullptr, kCharacteristicRows, VAll);
TQ_CLASS(kClassificationClass, "ProductClassification", KindAggregate, nullptr, kClassificationRows, VAll);
TQ_CLASS(kTradeCountryClass, "TradeCountry", KindAggregate, nullptr, kTradeCountryRows, VAll);
TQ_CLASS(kReferencedProductClass, "ReferencedProduct", KindAggregate, nullptr, kReferencedProductRows, VAll);
TQ_CLASS(kCommunicationClass, "Communication", KindAggregate, EmailVariant, kCommunicationRows, VAll);
TQ_CLASS(kTimePeriodClass, "TimePeriod", KindAggregate, EffectivePeriodVariant, kTimePeriodRows, VAll);
TQ_CLASS(kNoteClass, "Note", KindAggregate, DocumentNoteVariant, kNoteRows, VAll);
TQ_CLASS(kTradePartyClass, "TradeParty", KindAggregate, nullptr, kTradePartyRows, VAll);
TQ_CLASS(kDeliveryTermsClass, "TradeDeliveryTerms", KindAggregate, nullptr, kDeliveryTermsRows, VAll);
// The variants run up to 3, so the row masks use V0 to V3 and the checked mask has to cover all
// four for the children to be examined.
TQ_CLASS(kReferencedDocumentClass, "ReferencedDocument", KindAggregate, ReferencedDocumentVariant,
         kReferencedDocumentRows, VAll);
TQ_CLASS(kChainConsignmentClass, "ChainConsignment", KindAggregate, nullptr, kChainConsignmentRows, VAll);
TQ_CLASS(kChainEventClass, "ChainEvent", KindAggregate, HeaderDeliveryVariant, kChainEventRows, VAll);
TQ_CLASS(kLogisticsServiceChargeClass, "LogisticsServiceCharge", KindAggregate, nullptr,
         kLogisticsServiceChargeRows, VAll);
TQ_CLASS(kLineDocumentClass, "LineDocument", KindAggregate, nullptr, kLineDocumentRows, VAll);
TQ_CLASS(kTradePriceClass, "TradePrice", KindAggregate, GrossPriceVariant, kTradePriceRows, VAll);
TQ_CLASS(kAllowanceChargeClass, "TradeAllowanceCharge", KindAggregate, HeaderChargeVariant,
         kAllowanceChargeRows, VAll);
// The checked mask is V1, so the children are examined only for a tax in the header settlement.
// Category and line taxes can still be reordered, since ValidateAggregate sorts before it tests
// this mask.
TQ_CLASS(kTradeTaxClass, "TradeTax", KindAggregate, TradeTaxVariant, kTradeTaxRows, V1);
TQ_CLASS(kMonetarySummationClass, "MonetarySummation", KindAggregate, LineSummationVariant,
         kMonetarySummationRows, VAll);
TQ_CLASS(kTradeProductClass, "TradeProduct", KindAggregate, nullptr, kTradeProductRows, VAll);
TQ_CLASS(kPaymentMeansClass, "PaymentMeans", KindAggregate, nullptr, kPaymentMeansRows, VAll);
TQ_CLASS(kPaymentTermsClass, "PaymentTerms", KindAggregate, nullptr, kPaymentTermsRows, VAll);
TQ_CLASS(kAccountingAccountClass, "AccountingAccount", KindAggregate, nullptr, kAccountingAccountRows, VAll);

// The list is kept by hand, value classes first and then the aggregates in the order of their
// definitions. A new class must be added here to be found through this function. The array is
// static, so the caller must not free it.
const ElementClass* const* AllElementClasses(uint32_t& count) {
  static const ElementClass* const kAll[] = {
      &kTextClass,
      &kIDClass,
      &kGlobalIDClass,
      &kPaymentMeansIDClass,
      &kTaxIDClass,
      &kShipmentIDClass,
      &kLanguageIDClass,
      &kCodeClass,
      &kTransportCodeClass,
      &kCharacteristicCodeClass,
      &kClassificationCodeClass,
      &kSubjectCodeClass,
      &kContentCodeClass,
      &kNumericClass,
      &kAmountClass,
      &kQuantityClass,
      &kMeasuredQuantityClass,
      &kDateTimeClass,
      &kProfileClass,
      &kBusinessParameterClass,
      &kGuidelineParameterClass,
      &kDocumentContextClass,
      &kHeaderClass,
      &kTradeTransactionClass,
      &kTradeAgreementClass,
      &kTradeDeliveryClass,
      &kTradeSettlementClass,
      &kTradeLineItemClass,
      &kTradeContactClass,
      &kTradeAddressClass,
      &kTaxRegistrationClass,
      &kTransportMovementClass,
      &kCreditorAccountClass,
      &kCreditorInstitutionClass,
      &kDebtorAccountClass,
      &kDebtorInstitutionClass,
      &kPenaltyTermsClass,
      &kDiscountTermsClass,
      &kCharacteristicClass,
      &kClassificationClass,
      &kTradeCountryClass,
      &kReferencedProductClass,
      &kCommunicationClass,
      &kTimePeriodClass,
      &kNoteClass,
      &kTradePartyClass,
      &kDeliveryTermsClass,
      &kReferencedDocumentClass,
      &kChainConsignmentClass,
      &kChainEventClass,
      &kLogisticsServiceChargeClass,
      &kLineDocumentClass,
      &kTradePriceClass,
      &kAllowanceChargeClass,
      &kTradeTaxClass,
      &kMonetarySummationClass,
      &kTradeProductClass,
      &kPaymentMeansClass,
      &kPaymentTermsClass,
      &kAccountingAccountClass,
  };
  // Derived from the array, so adding an entry needs no other change.
  count = sizeof(kAll) / sizeof(kAll[0]);
  return kAll;
}

}  // namespace ZUGFeRD
}  // namespace TQ
