// The code lists of the invoice model and the packed form codes travel in.

#include <algorithm>
#include <iterator>

#include "engine/metadata/zugferd/invoice_element.h"

namespace TQ {
namespace ZUGFeRD {

namespace {

// Shorthand for the tables below, undefined again after them so the one-letter name does not leak.
// The tables are constexpr, so Code has to yield a compile-time constant.
#define C(x) Code(x)
// ISO 3166-1 alpha-2, every officially assigned code.
constexpr PackedCode kCountries[] = {
    C("AD"), C("AE"), C("AF"), C("AG"), C("AI"), C("AL"), C("AM"), C("AO"), C("AQ"), C("AR"), C("AS"),
    C("AT"), C("AU"), C("AW"), C("AX"), C("AZ"), C("BA"), C("BB"), C("BD"), C("BE"), C("BF"), C("BG"),
    C("BH"), C("BI"), C("BJ"), C("BL"), C("BM"), C("BN"), C("BO"), C("BQ"), C("BR"), C("BS"), C("BT"),
    C("BV"), C("BW"), C("BY"), C("BZ"), C("CA"), C("CC"), C("CD"), C("CF"), C("CG"), C("CH"), C("CI"),
    C("CK"), C("CL"), C("CM"), C("CN"), C("CO"), C("CR"), C("CU"), C("CV"), C("CW"), C("CX"), C("CY"),
    C("CZ"), C("DE"), C("DJ"), C("DK"), C("DM"), C("DO"), C("DZ"), C("EC"), C("EE"), C("EG"), C("EH"),
    C("ER"), C("ES"), C("ET"), C("FI"), C("FJ"), C("FK"), C("FM"), C("FO"), C("FR"), C("GA"), C("GB"),
    C("GD"), C("GE"), C("GF"), C("GG"), C("GH"), C("GI"), C("GL"), C("GM"), C("GN"), C("GP"), C("GQ"),
    C("GR"), C("GS"), C("GT"), C("GU"), C("GW"), C("GY"), C("HK"), C("HM"), C("HN"), C("HR"), C("HT"),
    C("HU"), C("ID"), C("IE"), C("IL"), C("IM"), C("IN"), C("IO"), C("IQ"), C("IR"), C("IS"), C("IT"),
    C("JE"), C("JM"), C("JO"), C("JP"), C("KE"), C("KG"), C("KH"), C("KI"), C("KM"), C("KN"), C("KP"),
    C("KR"), C("KW"), C("KY"), C("KZ"), C("LA"), C("LB"), C("LC"), C("LI"), C("LK"), C("LR"), C("LS"),
    C("LT"), C("LU"), C("LV"), C("LY"), C("MA"), C("MC"), C("MD"), C("ME"), C("MF"), C("MG"), C("MH"),
    C("MK"), C("ML"), C("MM"), C("MN"), C("MO"), C("MP"), C("MQ"), C("MR"), C("MS"), C("MT"), C("MU"),
    C("MV"), C("MW"), C("MX"), C("MY"), C("MZ"), C("NA"), C("NC"), C("NE"), C("NF"), C("NG"), C("NI"),
    C("NL"), C("NO"), C("NP"), C("NR"), C("NU"), C("NZ"), C("OM"), C("PA"), C("PE"), C("PF"), C("PG"),
    C("PH"), C("PK"), C("PL"), C("PM"), C("PN"), C("PR"), C("PS"), C("PT"), C("PW"), C("PY"), C("QA"),
    C("RE"), C("RO"), C("RS"), C("RU"), C("RW"), C("SA"), C("SB"), C("SC"), C("SD"), C("SE"), C("SG"),
    C("SH"), C("SI"), C("SJ"), C("SK"), C("SL"), C("SM"), C("SN"), C("SO"), C("SR"), C("SS"), C("ST"),
    C("SV"), C("SX"), C("SY"), C("SZ"), C("TC"), C("TD"), C("TF"), C("TG"), C("TH"), C("TJ"), C("TK"),
    C("TL"), C("TM"), C("TN"), C("TO"), C("TR"), C("TT"), C("TV"), C("TW"), C("TZ"), C("UA"), C("UG"),
    C("UM"), C("US"), C("UY"), C("UZ"), C("VA"), C("VC"), C("VE"), C("VG"), C("VI"), C("VN"), C("VU"),
    C("WF"), C("WS"), C("YE"), C("YT"), C("ZA"), C("ZM"), C("ZW"),
};
// A selection of currency codes, not the whole standard: "INR", for example, is absent and gets
// status 0 from CodeStatus.
constexpr PackedCode kCurrencies[] = {
    C("AUD"), C("BAM"), C("BGN"), C("CAD"), C("CHF"), C("CNY"), C("CZK"), C("DKK"),
    C("EUR"), C("GBP"), C("HKD"), C("HRK"), C("HUF"), C("ILS"), C("ISK"), C("JPY"),
    C("KRW"), C("MKD"), C("MXN"), C("MYR"), C("NOK"), C("NZD"), C("PLN"), C("RON"),
    C("RSD"), C("RUB"), C("SEK"), C("SGD"), C("TRY"), C("TWD"), C("UAH"), C("USD"),
};
// Lower case matters, because codes are compared as packed characters: "DE" packs to 0x4445 and
// does not match "de", 0x6465.
constexpr PackedCode kLanguages[] = {
    C("bg"), C("bs"), C("cs"), C("da"), C("de"), C("el"), C("en"), C("es"), C("et"), C("fi"),
    C("fr"), C("ga"), C("he"), C("hr"), C("hu"), C("is"), C("it"), C("ja"), C("ko"), C("lb"),
    C("lt"), C("lv"), C("mk"), C("mt"), C("nl"), C("no"), C("pl"), C("pt"), C("ro"), C("ru"),
    C("sk"), C("sl"), C("sr"), C("sv"), C("tr"), C("uk"), C("zh"),
};
constexpr PackedCode kContent[] = {C("EEV"), C("ST1"), C("ST2"), C("ST3"), C("VEV"), C("WEV")};
constexpr PackedCode kDateFormats[] = {C("102"), C("610"), C("616")};
constexpr PackedCode kDeliveryTerms[] = {C("CFR"), C("CIF"), C("CIP"), C("CPT"), C("DAP"), C("DAT"),
                                         C("DDP"), C("EXW"), C("FAS"), C("FCA"), C("FOB")};
// Being listed is not enough here: CodeStatus also weighs "84" and "389" against the profile,
// while "380" has no such condition.
constexpr PackedCode kDocumentTypes[] = {C("380"), C("84"), C("389")};
// Codes of different lengths can share a table, since a shorter one leaves its upper bytes zero:
// "P1" packs to 0x5031.
constexpr PackedCode kMeasureUnits[] = {C("C62"), C("DAY"), C("HAR"), C("HUR"), C("KGM"), C("KTM"), C("KWH"),
                                        C("LS"),  C("LTR"), C("MIN"), C("MMK"), C("MMT"), C("MTK"), C("MTQ"),
                                        C("MTR"), C("NAR"), C("NPR"), C("P1"),  C("SET"), C("TNE"), C("WEE")};
// These are digits as text, not numbers: "10" packs to 0x3130, so passing the integer 10 finds
// nothing.
constexpr PackedCode kPaymentMeans[] = {C("1"),  C("3"),  C("10"), C("20"), C("31"),
                                        C("42"), C("48"), C("49"), C("97")};
constexpr PackedCode kQuantityUnits[] = {C("BA"), C("BC"), C("BG"), C("BO"), C("BX"), C("CS"),
                                         C("CT"), C("CX"), C("NE"), C("PX"), C("RO"), C("SA")};
constexpr PackedCode kAllowanceReasons[] = {C("AA"), C("ADR"), C("AEO"), C("DI"), C("EAB"), C("FC"),
                                            C("IN"), C("MAC"), C("NAA"), C("PC"), C("RAA"), C("SH")};
constexpr PackedCode kReferenceTypes[] = {
    C("AAA"), C("AAB"), C("AAG"), C("AAJ"), C("AAL"), C("AAM"), C("AAS"), C("ABT"), C("AER"), C("AGG"),
    C("AJS"), C("ALO"), C("ALQ"), C("API"), C("ASI"), C("AUD"), C("AWR"), C("BC"),  C("BO"),  C("CD"),
    C("DL"),  C("MG"),  C("OI"),  C("PK"),  C("PL"),  C("POR"), C("PP"),  C("TIN"), C("VN")};
// The same code can appear in several lists: "AAJ" is also a reference type and a tax type. A
// packed code therefore means something only together with its CodeList.
constexpr PackedCode kSubjects[] = {C("AAJ"), C("AAK"), C("AAY"), C("PMT"), C("PRD"), C("PRF"), C("REG")};
constexpr PackedCode kTaxCategories[] = {C("AE"), C("E"), C("IC"), C("O"), C("S"), C("Z")};
constexpr PackedCode kTaxSchemes[] = {C("FC"), C("VA")};
// 1 stands for the insurance tax, written as "ZF_INSURANCE_TAX".
constexpr PackedCode kTaxTypes[] = {C("VAT"), C("AAJ"), 1};
constexpr PackedCode kTransportModes[] = {C("1"), C("2"), C("3"), C("4"), C("5"),
                                          C("6"), C("7"), C("8"), C("9")};
#undef C

// A view of one of the static tables; it owns nothing and stays valid for the life of the program.
struct List {
  const PackedCode* codes;
  uint32_t count;
};
// Takes the count from the array bound, so adding a code to a table needs no second edit.
template <size_t N>
constexpr List Of(const PackedCode (&codes)[N]) {
  return {codes, static_cast<uint32_t>(N)};
}

// A new CodeList value needs a case here; without one it behaves as an empty list, and CodeStatus
// rejects every code for it.
List GetList(CodeList list) {
  switch (list) {
    case ListCountry:
      return Of(kCountries);
    case ListCurrency:
      return Of(kCurrencies);
    case ListLanguage:
      return Of(kLanguages);
    case ListContent:
      return Of(kContent);
    case ListDateFormat:
      return Of(kDateFormats);
    case ListDeliveryTerms:
      return Of(kDeliveryTerms);
    case ListDocumentType:
      return Of(kDocumentTypes);
    case ListMeasureUnit:
      return Of(kMeasureUnits);
    case ListPaymentMeans:
      return Of(kPaymentMeans);
    case ListQuantityUnit:
      return Of(kQuantityUnits);
    case ListAllowanceReason:
      return Of(kAllowanceReasons);
    case ListReferenceType:
      return Of(kReferenceTypes);
    case ListSubject:
      return Of(kSubjects);
    case ListTaxCategory:
      return Of(kTaxCategories);
    case ListTaxScheme:
      return Of(kTaxSchemes);
    case ListTaxType:
      return Of(kTaxTypes);
    case ListTransportMode:
      return Of(kTransportModes);
    default:
      return {nullptr, 0};
  }
}

}  // namespace

// Gives null for a value that has no case here, so callers have to allow for it.
const char16_t* NamespaceUri(Namespace ns) {
  switch (ns) {
    case NsRsm:
      return kRsmNamespace;
    case NsRam:
      return kRamNamespace;
    case NsUdt:
      return kUdtNamespace;
    case NsQdt:
      return kQdtNamespace;
    default:
      return nullptr;
  }
}

// Packs up to four characters with the first in the highest used byte: "VAT" becomes 0x564154.
// Null, empty, overlong or non-Latin-1 text gives 0, which CodeStatus reports as not listed.
PackedCode PackCode(const char16_t* text) {
  if (!text || !*text) return 0;
  PackedCode code = 0;
  for (int i = 0; text[i]; ++i) {
    // A fifth character would push the first out of the four bytes UnpackCode reads, so the text
    // is refused whole, not cut. A character of 256 or more would spill into its neighbour's byte.
    if (i == 4 || text[i] >= 256) return 0;
    code = code << 8 | text[i];
  }
  return code;
}

// Reverses PackCode from the top byte down, skipping zero bytes so that short codes get no
// padding: 0x3834 gives "84", and 0 gives the empty text. The insurance tax value 1 comes out as
// the character U+0001, so its written name has to be supplied elsewhere.
WString UnpackCode(PackedCode code) {
  WString text;
  for (int shift = 24; shift >= 0; shift -= 8)
    if (const char16_t c = static_cast<char16_t>(code >> shift & 0xFF)) text.push_back(c);
  return text;
}

// Returns 0 for a code not in the list, 1 for a listed document type that needs a higher profile,
// and 2 otherwise. "389" gives 1 below ProfileExtended and 2 from there on; for the other lists
// `profile` has no effect.
int32_t CodeStatus(CodeList list, PackedCode code, int32_t profile) {
  if (code == 0) return 0;
  const List l = GetList(list);
  // A linear search, so the tables need not be sorted. An unknown list gives an empty range, whose
  // end is returned at once, and the result is 0.
  if (std::find(l.codes, l.codes + l.count, code) == l.codes + l.count) return 0;
  if (list == ListDocumentType) {
    if (code == Code("84") && profile < ProfileComfort) return 1;
    if (code == Code("389") && profile < ProfileExtended) return 1;
  }
  return 2;
}

// Lends the static table itself, which the caller must not free. For an unknown list it returns
// null and still sets `count`, to 0.
const PackedCode* CodeListCodes(CodeList list, uint32_t& count) {
  const List l = GetList(list);
  count = l.count;
  return l.codes;
}

namespace {
// The position is the code, counted from 1: LENGTH is 1 and DEPOSIT_TYPE is 33. Inserting or
// reordering entries would renumber those after them, so new ones belong at the end.
constexpr const char16_t* kCharacteristicCodes[] = {
    u"LENGTH",
    u"WIDTH",
    u"HEIGHT",
    u"DIAMETER",
    u"WEIGHT_GROSS",
    u"WEIGHT_NET",
    u"VOLUME_GROSS",
    u"VOLUME_NET",
    u"SIZE_TEXT",
    u"SIZE_CODE",
    u"SERIAL_NUMBER",
    u"LOT_NUMBER",
    u"EXPIRATION_DATE",
    u"MATERIAL",
    u"PACKAGING_MATERIAL",
    u"PACKAGING_TYPE",
    u"COLOR_TEXT",
    u"COLOR_CODE",
    u"ENERGY_CLASS",
    u"WEEE_NUMBER",
    u"PROMOTIONAL_VARIANT",
    u"METER_LOCATION",
    u"METER_NUMBER",
    u"SEAL_NUMBER",
    u"WASTE_CODE",
    u"WASTE_FRACTION",
    u"ORGANIC_CONTROL_BODY",
    u"KIND_OF_ARTICLE",
    u"FEE",
    u"COMMISSION",
    u"TRADING_UNIT",
    u"DEPOSIT_SYSTEM",
    u"DEPOSIT_TYPE",
};
// Numbered by position like the table above, from GPC as 1 to BUYER_ASSIGNED as 7.
constexpr const char16_t* kClassificationCodes[] = {
    u"GPC", u"ECL", u"UNSPSC", u"HS", u"CBV", u"SELLER_ASSIGNED", u"BUYER_ASSIGNED"};
// Also numbered by position, so SSCC is scheme 4.
constexpr const char16_t* kShipmentSchemes[] = {
    u"SHIPMENT_REFERENCE", u"FLIGHT_NO", u"NUMBER_PLATE", u"SSCC", u"GINC", u"GSIN"};
// Turns a 1-based code into its text: in the classification table 3 gives texts[2], "UNSPSC",
// while 0 and 8 give null. Testing n >= 1 first keeps 0 from reading before the array and negative
// values from reaching the unsigned cast.
template <size_t N>
const char16_t* Nth(const char16_t* const (&texts)[N], int32_t n) {
  return n >= 1 && static_cast<size_t>(n) <= N ? texts[n - 1] : nullptr;
}
}  // namespace

// These lookups return static literals that need no freeing, or null when the number is outside
// the table, so the result has to be tested before use.
const char16_t* CharacteristicCodeText(int32_t code) { return Nth(kCharacteristicCodes, code); }
const char16_t* ClassificationCodeText(int32_t code) { return Nth(kClassificationCodes, code); }
const char16_t* ShipmentSchemeText(int32_t scheme) { return Nth(kShipmentSchemes, scheme); }

}  // namespace ZUGFeRD
}  // namespace TQ
