// Our four schema files of ZUGFeRD 1.0 invoices are written from the class tables of the element
// model: this test writes them again and compares them with resources/zugferd/ (with
// TQ_WRITE_ZUGFERD_SCHEMAS=1 in the environment it rewrites the files instead). xmllint then
// reads each of them as a schema.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/foundation/text/utf8.h"
#include "engine/metadata/zugferd/invoice_element.h"
#include "tests/common/run_program.h"

namespace TQ::ZUGFeRD {
namespace {

// Ends in a slash, since file names are appended to it directly. It is both the folder compared
// with and the one rewritten.
const std::string kFolder = std::string(TQ_SOURCE_DIR) + "/resources/zugferd/";

std::string U8(const char16_t* text) { return Utf16ToUtf8(std::u16string_view(text)); }

// The names lack the ending "Type", which RowType adds where it refers to a type and
// QualifiedSchema where it defines one. Both must go through this function, or a reference could
// point at a type that no file defines. Lists not named here share "Code".
const char* ListName(CodeList list) {
  switch (list) {
    case ListCountry:
      return "CountryID";
    case ListCurrency:
      return "CurrencyCode";
    case ListDocumentType:
      return "DocumentCode";
    case ListDeliveryTerms:
      return "DeliveryTermsCode";
    case ListAllowanceReason:
      return "AllowanceChargeReasonCode";
    case ListReferenceType:
      return "ReferenceCode";
    case ListTaxCategory:
      return "TaxCategoryCode";
    case ListTaxType:
      return "TaxTypeCode";
    case ListPaymentMeans:
      return "PaymentMeansCode";
    default:
      return "Code";
  }
}

// The schema type of a value class.
std::string ValueType(const ElementClass* cls) {
  // The class must not be null. The various code kinds fall together into one type, and an
  // aggregate leads to the type that AggregateSchema writes under the same name. A kind not listed
  // is treated as an identifier.
  switch (cls->kind) {
    case KindText:
      return "udt:TextType";
    case KindCode:
    case KindTransportCode:
    case KindCharacteristicCode:
    case KindClassificationCode:
    case KindSubjectCode:
    case KindContentCode:
      return "udt:CodeType";
    case KindNumeric:
      return "udt:NumericType";
    case KindAmount:
      return "udt:AmountType";
    case KindQuantity:
    case KindMeasuredQuantity:
      return "udt:QuantityType";
    case KindDateTime:
      return "udt:DateTimeType";
    case KindAggregate:
      return std::string("ram:") + cls->name + "Type";
    default:
      return "udt:IDType";
  }
}

std::string RowType(const ChildRow& row) {
  // The kind of the row decides first, and its class is looked at only where the kind alone does
  // not settle the type. A row that reaches the default branch must have a class.
  switch (row.kind) {
    case RowDate:
      return "udt:DateTimeType";
    case RowIndicator:
      return "udt:IndicatorType";
    case RowCodeChild:
      // A code row with a class takes the type of that class. Without one it takes a type named
      // after its list: ListCountry gives "qdt:CountryIDType".
      return row.cls ? ValueType(row.cls) : std::string("qdt:") + ListName(row.list) + "Type";
    case RowDateText:
      return "udt:TextType";
    default:
      return ValueType(row.cls);
  }
}

constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
constexpr char kXs[] = "http://www.w3.org/2001/XMLSchema";

// The declarations are put into the start tag as they are, so text that is not empty has to begin
// with a space. With elementFormDefault="qualified", child elements must carry the target
// namespace in an invoice.
std::string SchemaOpen(const char* target, const std::string& declarations) {
  return std::string(kHead) + "<xs:schema xmlns:xs=\"" + kXs + "\" targetNamespace=\"" + target + "\"" +
         declarations + " elementFormDefault=\"qualified\" attributeFormDefault=\"unqualified\">\n";
}
// The location is a bare file name, which is resolved beside the importing file. The four schemas
// therefore have to stay in one folder.
std::string Import(const char16_t* ns, const char* file) {
  return "  <xs:import namespace=\"" + U8(ns) + "\" schemaLocation=\"" + file + "\"/>\n";
}
// Writes a type with text content. Its attributes are optional, as no use is given; an empty list
// leaves just the base type.
std::string SimpleText(const char* name, const char* base, std::initializer_list<const char*> attributes) {
  std::string s = "  <xs:complexType name=\"" + std::string(name) +
                  "\">\n    <xs:simpleContent>\n      <xs:extension base=\"" + base + "\">\n";
  for (const char* a : attributes)
    s += "        <xs:attribute name=\"" + std::string(a) + "\" type=\"xs:token\"/>\n";
  return s + "      </xs:extension>\n    </xs:simpleContent>\n  </xs:complexType>\n";
}

std::string UnqualifiedSchema() {
  // The udt prefix is bound to the schema's own target namespace because DateTimeType below refers
  // to a type of this same file.
  std::string s = SchemaOpen("urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15",
                             " xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15\"");
  s += SimpleText("TextType", "xs:string", {});
  s += SimpleText("IDType", "xs:token", {"schemeID", "schemeAgencyID"});
  s += SimpleText("CodeType", "xs:token", {"listID", "listVersionID"});
  s += SimpleText("NumericType", "xs:decimal", {});
  s += SimpleText("AmountType", "xs:decimal", {"currencyID"});
  s += SimpleText("QuantityType", "xs:decimal", {"unitCode"});
  s += SimpleText("DateTimeStringType", "xs:token", {"format"});
  // These two types hold a child element instead of text, so SimpleText cannot write them.
  s += "  <xs:complexType name=\"DateTimeType\">\n    <xs:sequence>\n"
       "      <xs:element name=\"DateTimeString\" type=\"udt:DateTimeStringType\"/>\n"
       "    </xs:sequence>\n  </xs:complexType>\n";
  s += "  <xs:complexType name=\"IndicatorType\">\n    <xs:sequence>\n"
       "      <xs:element name=\"Indicator\" type=\"xs:boolean\"/>\n"
       "    </xs:sequence>\n  </xs:complexType>\n";
  return s + "</xs:schema>\n";
}

std::string QualifiedSchema() {
  std::string s = SchemaOpen("urn:un:unece:uncefact:data:standard:QualifiedDataType:12", "");
  // Several rows can use the same code list, but XML Schema forbids defining a type twice. The set
  // lets the first row write the type and skips the rest, so the order in the file follows the
  // class tables.
  std::set<std::string> done;
  uint32_t count = 0;
  const ElementClass* const* all = AllElementClasses(count);
  for (uint32_t c = 0; c < count; ++c) {
    for (uint32_t r = 0; r < all[c]->rowCount; ++r) {
      const ChildRow& row = all[c]->rows[r];
      // The same condition as in RowType: only a code row without a class refers to a qdt type. If
      // one of the two changes, the other has to follow.
      if (row.kind != RowCodeChild || row.cls) continue;
      const std::string name = std::string(ListName(row.list)) + "Type";
      if (done.insert(name).second) s += SimpleText(name.c_str(), "xs:token", {"listID", "listVersionID"});
    }
  }
  return s + "</xs:schema>\n";
}

std::string AggregateSchema() {
  std::string s = SchemaOpen(
      "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12",
      " xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12\""
      " xmlns:qdt=\"urn:un:unece:uncefact:data:standard:QualifiedDataType:12\""
      " xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15\"");
  // Imports have to come before the type definitions in a schema. The file names must be those
  // under which the test below stores the two texts.
  s += Import(kQdtNamespace, "ZUGFeRD1p0_QualifiedDataType_12.xsd");
  s += Import(kUdtNamespace, "ZUGFeRD1p0_UnqualifiedDataType_15.xsd");
  uint32_t count = 0;
  const ElementClass* const* all = AllElementClasses(count);
  for (uint32_t c = 0; c < count; ++c) {
    const ElementClass* cls = all[c];
    // The other kinds are values with a type in the udt namespace, so they need no definition
    // here.
    if (cls->kind != KindAggregate) continue;
    s += "  <xs:complexType name=\"" + std::string(cls->name) + "Type\">\n    <xs:sequence>\n";
    // Rows without a place of their own follow the others, as the reordering pass leaves them.
    for (bool ordered : {true, false}) {
      for (uint32_t r = 0; r < cls->rowCount; ++r) {
        const ChildRow& row = cls->rows[r];
        // The first pass writes the rows with a place of their own and the second the others, each
        // in table order. Rows A (ordered), B (not) and C (ordered) come out as A, C, B. The order
        // matters because xs:sequence demands it of the invoice.
        if (row.ordered != ordered) continue;
        // Required everywhere, in a class whose every variant is checked.
        const bool always = row.required == VAll && row.allowed == VAll && cls->checked == VAll;
        // A row that only some variants require gets minOccurs="0", since one schema serves them
        // all. Without maxOccurs the limit is one.
        s += "      <xs:element name=\"" + U8(row.name) + "\" type=\"" + RowType(row) + "\" minOccurs=\"" +
             (always ? "1" : "0") + "\"" + (row.repeatable ? " maxOccurs=\"unbounded\"" : "") + "/>\n";
      }
    }
    s += "    </xs:sequence>\n  </xs:complexType>\n";
  }
  return s + "</xs:schema>\n";
}

// This part is fixed text and does not come from the class tables. The three ram types it names
// must exist as aggregate classes called DocumentContext, Header and TradeTransaction, or the
// schema cannot be read. Each part must occur exactly once.
std::string DocumentSchema() {
  std::string s = SchemaOpen(
      "urn:ferd:CrossIndustryDocument:invoice:1p0",
      " xmlns:rsm=\"urn:ferd:CrossIndustryDocument:invoice:1p0\""
      " xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12\"");
  s += Import(kRamNamespace, "ZUGFeRD1p0_ReusableAggregateBusinessInformationEntity_12.xsd");
  s += "  <xs:element name=\"CrossIndustryDocument\" type=\"rsm:CrossIndustryDocumentType\"/>\n"
       "  <xs:complexType name=\"CrossIndustryDocumentType\">\n    <xs:sequence>\n"
       "      <xs:element name=\"SpecifiedExchangedDocumentContext\" type=\"ram:DocumentContextType\"/>\n"
       "      <xs:element name=\"HeaderExchangedDocument\" type=\"ram:HeaderType\"/>\n"
       "      <xs:element name=\"SpecifiedSupplyChainTradeTransaction\" type=\"ram:TradeTransactionType\"/>\n"
       "    </xs:sequence>\n  </xs:complexType>\n";
  return s + "</xs:schema>\n";
}

// A file that cannot be opened gives an empty string, so a missing schema shows up as a failed
// comparison. Binary mode keeps line ends as they are stored.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ZugferdSchemaFiles, MatchTheClassTablesAndReadAsSchemas) {
  const std::pair<const char*, std::string> files[] = {
      {"ZUGFeRD1p0.xsd", DocumentSchema()},
      {"ZUGFeRD1p0_QualifiedDataType_12.xsd", QualifiedSchema()},
      {"ZUGFeRD1p0_ReusableAggregateBusinessInformationEntity_12.xsd", AggregateSchema()},
      {"ZUGFeRD1p0_UnqualifiedDataType_15.xsd", UnqualifiedSchema()},
  };
  // Only the presence of the variable counts: a value of 0 rewrites the files too.
  const bool write = std::getenv("TQ_WRITE_ZUGFERD_SCHEMAS") != nullptr;
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    // The temporary stream is closed at the end of this statement, so the comparison below already
    // reads the new text from disk.
    if (write) std::ofstream(kFolder + name, std::ios::binary) << text;
    EXPECT_EQ(ReadFile(kFolder + name), text);
  }
  // An empty invoice of the right root is only one that lacks its parts.
  const Testing::ProgramResult result = Testing::RunProgram(
      {"xmllint", "--noout", "--schema", kFolder + "ZUGFeRD1p0.xsd", kFolder + "ZUGFeRD1p0.xsd"});
  // The schema file is passed as the document as well. Its root is xs:schema, which the schema
  // does not declare, so validation has to fail. Getting as far as this message shows that xmllint
  // could read the schema.
  EXPECT_NE(result.output.find("fails to validate"), std::string::npos) << result.output;
  // One run covers all four files, because the document schema imports the aggregate one, which in
  // turn imports both data type schemas.
  EXPECT_EQ(result.output.find("Schemas parser error"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace TQ::ZUGFeRD
