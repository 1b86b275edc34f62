#pragma once
// The element model of ZUGFeRD 1.0 invoices: one element object per XML element node, viewed
// through the class table of its aggregate (child names, element classes, cardinalities, lowest
// profile, order, code list). Accessors, checks and the reordering pass are all driven by those
// tables; the value kinds (text, identifiers, codes, numbers, dates) live in the element class.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/date_record.h"

namespace TQ {
namespace XML {
class Node;
}

namespace ZUGFeRD {

class CInvoiceStream;
class CElement;

// The four namespaces element names use.
enum Namespace : uint8_t { NsNone = 0, NsRsm = 1, NsRam = 2, NsUdt = 3, NsQdt = 4 };
inline constexpr const char16_t* kRsmNamespace = u"urn:ferd:CrossIndustryDocument:invoice:1p0";
inline constexpr const char16_t* kRamNamespace =
    u"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:12";
inline constexpr const char16_t* kUdtNamespace =
    u"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:15";
inline constexpr const char16_t* kQdtNamespace = u"urn:un:unece:uncefact:data:standard:QualifiedDataType:12";
const char16_t* NamespaceUri(Namespace ns);

// Flags of Validate.
enum ValidationFlag : uint32_t {
  ValidateSchemaFlag = 0x1,
  ValidateContentFlag = 0x2,
  UnknownCodesAreErrors = 0x4,
  ProfileViolationsAreErrors = 0x8,
  ReorderChildrenFlag = 0x1000,
};

// Profile levels of the model: 0 undefined, 1 basic, 2 comfort, 3 extended.
enum ProfileLevel : int32_t {
  ProfileUndefined = 0,
  ProfileBasic = 1,
  ProfileComfort = 2,
  ProfileExtended = 3
};

// Up to four characters, each below 256, the first in the highest used byte; 0 is no code.
using PackedCode = uint32_t;
PackedCode PackCode(const char16_t* text);
WString UnpackCode(PackedCode code);
constexpr PackedCode Code(const char* text) {
  PackedCode code = 0;
  for (int i = 0; text[i] && i < 4; ++i) code = code << 8 | static_cast<uint8_t>(text[i]);
  return code;
}

enum CodeList : uint8_t {
  ListNone = 0,
  ListCountry,
  ListCurrency,
  ListLanguage,
  ListContent,
  ListDateFormat,
  ListDeliveryTerms,
  ListDocumentType,
  ListMeasureUnit,
  ListPaymentMeans,
  ListQuantityUnit,
  ListAllowanceReason,
  ListReferenceType,
  ListSubject,
  ListTaxCategory,
  ListTaxScheme,
  ListTaxType,
  ListTransportMode,
};
// 2 known and allowed at the profile, 1 known but above it, 0 unknown.
int32_t CodeStatus(CodeList list, PackedCode code, int32_t profile);
// The codes of a list in their order (for the schema files and the tests).
const PackedCode* CodeListCodes(CodeList list, uint32_t& count);

// Message codes.
enum MessageCode : int32_t {
  MessageSchema = 1,
  MessageAttributeNotAllowed = 2,
  MessageChildNotAllowed = 3,
  MessageAttributeMissing = 4,
  MessageChildMissing = 5,
  MessageChildRepeated = 6,
  MessageOptionalRepeated = 7,
  MessageEmptyValue = 8,
  MessageBadValue = 9,
  MessageAboveProfile = 10,
};

class IValidationMessage {
 public:
  // 1 error, 0 warning.
  virtual uint8_t GetSeverity() const = 0;
  virtual int32_t GetCode() const = 0;
  // The path of the element or attribute, or the schema validator's text for code 1.
  virtual const char16_t* GetText() const = 0;

 protected:
  ~IValidationMessage() = default;
};

class CValidationMessage final : public IValidationMessage {
 public:
  CValidationMessage(uint8_t severity, int32_t code, const char16_t* text)
      : m_severity(severity), m_code(code), m_text(text) {}
  uint8_t GetSeverity() const override { return m_severity; }
  int32_t GetCode() const override { return m_code; }
  const char16_t* GetText() const override { return m_text; }

 private:
  uint8_t m_severity;
  int32_t m_code;
  const char16_t* m_text;
};

// Receives each message; false stops the validation with ErrorBreakProcessing.
class IValidationStatus {
 public:
  virtual bool OnValidationMessage(IValidationMessage* message) = 0;

 protected:
  ~IValidationStatus() = default;
};

// What an element object holds itself.
enum ElementKind : uint8_t {
  KindAggregate,
  KindText,
  KindID,              // plain identifier
  KindGlobalID,        // numeric scheme, "%04u"
  KindPaymentMeansID,  // needs schemeAgencyID, refuses schemeID
  KindTaxID,           // scheme FC or VA
  KindShipmentID,      // scheme 1-6 by name
  KindLanguageID,      // language code only
  KindCode,            // plain code text without a list
  KindTransportCode,   // digits 1-9
  KindCharacteristicCode,
  KindClassificationCode,
  KindSubjectCode,
  KindContentCode,
  KindNumeric,           // 2 decimals
  KindAmount,            // 2 decimals, currencyID
  KindQuantity,          // 4 decimals, unitCode of the quantity units
  KindMeasuredQuantity,  // 4 decimals, unitCode of the measure units
  KindDateTime,          // DateTimeString with its format
  KindProfile,           // the guideline identifier
};

// How a row of a class table is read and checked.
enum RowKind : uint8_t {
  RowElement,    // an element object of the row's class
  RowDate,       // an element whose DateTimeString child is the date object
  RowIndicator,  // an element whose udt:Indicator child holds true or false
  RowCodeChild,  // a child whose text is a code of the row's list
  RowPresence,   // only tested for presence (its inner rows checked inside it)
  RowDateText,   // a child holding a "D:" date text
};

// Variants of a class, as bits: an element's variant is fixed by the names around its node.
enum : uint8_t { V0 = 1, V1 = 2, V2 = 4, V3 = 8, VAll = 15 };

struct ElementClass;

struct ChildRow {
  const char16_t* name;
  Namespace ns;
  RowKind kind;
  const ElementClass* cls;  // RowElement: the child's class
  CodeList list;            // RowCodeChild
  uint8_t access;           // variants in which the accessor works
  uint8_t allowed;          // variants in which the child may occur
  uint8_t required;         // variants in which it must occur
  bool repeatable;
  uint8_t level[4];       // lowest profile, per variant
  bool ordered;           // gathered by the reordering pass (and placed so by the schema)
  const ChildRow* inner;  // RowPresence: the rows checked inside the child
  uint8_t innerCount;
};

struct ElementClass {
  const char* name;  // the schema's type name without "Type"
  ElementKind kind;
  // The element's variant (0-3) from the names around its node; null for classes without one.
  uint8_t (*variant)(const XML::Node* node);
  const ChildRow* rows;
  uint32_t rowCount;
  // Variants whose content checks run (the others only sort).
  uint8_t checked;
};

// The classes of the three top-level parts and of the date element.
extern const ElementClass kDocumentContextClass;
extern const ElementClass kHeaderClass;
extern const ElementClass kTradeTransactionClass;
extern const ElementClass kDateTimeClass;
extern const ElementClass kProfileClass;
// Every class, for the schema writer and the tests.
const ElementClass* const* AllElementClasses(uint32_t& count);

// The product characteristic codes (1-33) and classification schemes (1-7) by number.
const char16_t* CharacteristicCodeText(int32_t code);
const char16_t* ClassificationCodeText(int32_t code);
const char16_t* ShipmentSchemeText(int32_t scheme);

class IElement {
 public:
  virtual bool IsAttached() const = 0;
  virtual void Remove() = 0;

 protected:
  ~IElement() = default;
};

class IElementEx {
 public:
  virtual IElement* GetElement() = 0;
  virtual bool Validate(uint32_t flags) = 0;
  virtual void Destroy() = 0;

 protected:
  ~IElementEx() = default;
};

// An element object: a view on one node of the stream's document, owned by the stream's cache.
// Objects of a document that Load or CreateNew replaced stay allocated and raise ErrorInvalidUse.
class CElement final : public IElement, public IElementEx {
 public:
  CElement(XML::Node* node, CInvoiceStream* stream, const ElementClass* cls);

  bool IsAttached() const override;
  // Unlinks the node; the header and the transaction cannot be removed (ErrorInvalidUse).
  void Remove() override;
  IElement* GetElement() override { return this; }
  bool Validate(uint32_t flags) override;
  void Destroy() override;

  const ElementClass* GetClass() const { return m_class; }
  XML::Node* GetNode() const { return m_node; }
  uint8_t GetVariant() const { return m_variant; }

  // The element object of the index-th child of that local name in the class table (for a date
  // row the date object of its DateTimeString), created on request: an index equal to the count
  // of namesakes appends one, a larger one raises ErrorInvalidUse. ErrorInvalidParam for a name
  // the table lacks or whose row holds no element; ErrorInvalidUse outside the row's variants.
  CElement* GetChild(const char16_t* localName, uint32_t index = 0, bool create = false);

  // Rows of indicators, code children and date texts.
  bool GetIndicator(const char16_t* localName);
  void SetIndicator(const char16_t* localName, bool value);
  PackedCode GetCode(const char16_t* localName, uint32_t index = 0);
  void SetCode(const char16_t* localName, PackedCode code, uint32_t index = 0);
  DateRecord GetDateText(const char16_t* localName);
  void SetDateText(const char16_t* localName, const DateRecord& date);

  // Text value of the element itself (text, identifiers, plain codes).
  const char16_t* GetValue();
  void SetValue(const char16_t* text);
  // Numeric kinds.
  double GetNumber();
  void SetNumber(double value);
  // The currency of an amount, the unit of a quantity.
  PackedCode GetUnit();
  void SetUnit(PackedCode code);
  // The scheme of an identifier: the number of a global identifier, the packed code of a tax
  // number, the number of a shipment scheme.
  uint32_t GetScheme();
  void SetScheme(uint32_t scheme);
  // The code of the code classes and of the language identifier (packed, or the number of the
  // characteristic and classification lists).
  uint32_t GetOwnCode();
  void SetOwnCode(uint32_t code);
  // The list identifier of a classification code; every other class rejects them.
  const char16_t* GetListID();
  void SetListID(const char16_t* text);
  // Dates.
  DateRecord GetDate();
  void SetDate(const DateRecord& date);
  PackedCode GetFormat();
  void SetFormat(PackedCode format);
  // The guideline identifier.
  int32_t GetProfile();
  void SetProfile(int32_t level);

  // For the stream: the object belongs to a replaced document.
  void Orphan() { m_stream = nullptr; }

 private:
  ~CElement() = default;
  void RequireLive() const;
  void RequireAttached() const;
  void RequireKind(bool ok) const;
  const ChildRow& FindRow(const char16_t* localName, RowKind kind) const;
  void ValidateAggregate(uint32_t flags);
  void ValidateValue(uint32_t flags);
  void Report(bool error, int32_t code, const WString& path);
  void WriteText(const char16_t* text);

  XML::Node* m_node;
  CInvoiceStream* m_stream;
  const ElementClass* m_class;
  uint8_t m_variant;
};

// Path of a node: local names below the root element joined by backslashes.
WString ElementPath(const XML::Node* node);
// The decimal reader: sign, digits, an optional point and digits; no exponent.
double ParseDecimalText(const char16_t* text);
// Half away from zero at `decimals` places; ErrorInvalidParam for a value that is not finite,
// decimals outside 0-18 or a scaled magnitude of 2^63 or more.
WString FormatNumberText(double value, int32_t decimals);
DateRecord ParseDateValue(const char16_t* text, PackedCode format);
WString FormatDateValue(const DateRecord& date, PackedCode format);
// 0, or the message code (5, 6 or 9) of an indicator element's content.
int32_t CheckIndicatorValue(const XML::Node* node);

}  // namespace ZUGFeRD
}  // namespace TQ
