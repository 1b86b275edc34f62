/*
 * Wraps nodes of an invoice tree in typed elements that read, write and check them by the class
 * tables. A CElement joins a node, its stream and its class, and settles its variant once at
 * construction. Child accessors start at FindRow, which matches name, kind and variant, and then
 * look up or create the node; value accessors test the class kind first. Code getters answer 0 for
 * text they do not accept, while the setters throw. Validation sorts and checks children through
 * the stream or checks the element's own value, and findings go to the stream's Report.
 */
#include "engine/metadata/zugferd/invoice_element.h"

#include <cmath>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/metadata/zugferd/invoice_stream.h"

namespace TQ {
namespace ZUGFeRD {

namespace {

// Two nulls are the same, but null and an empty string are not. The getters rely on this:
// comparing a missing text with u"true" is false and needs no test beforehand.
bool Same(const char16_t* a, const char16_t* b) {
  if (!a || !b) return a == b;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
bool IsEmpty(const char16_t* text) { return !text || !*text; }

// Value children are found by local name and namespace, whatever their prefix.
XML::Node* FindValueChild(XML::Node* parent, const char16_t* localName, Namespace ns, bool create,
                          uint32_t index) {
  const char16_t* uri = NamespaceUri(ns);
  uint32_t seen = 0;
  for (XML::Node* c = parent->GetFirstChild(); c; c = c->GetNextSibling()) {
    // Text nodes, comments and elements of another name are not counted, so `index` is a position
    // among the matching children.
    if (c->GetType() != XML::XmlElement || !c->IsNamed(uri, localName)) continue;
    if (seen++ == index) return c;
  }
  if (!create) return nullptr;
  // A new child may only take the next free position: with two matches index 2 appends a third,
  // while index 5 throws and leaves no gap.
  if (index != seen) ThrowEngineError(ErrorInvalidUse);
  // The prefix an xmlns: declaration of the parent or an ancestor gives the namespace.
  for (const XML::Node* n = parent; n; n = n->GetParent()) {
    for (const XML::Attribute* a = n->GetFirstAttribute(); a; a = a->GetNext()) {
      WString prefix;
      // Only declarations with a prefix count. The search starts at the parent and goes upwards,
      // so the nearest declaration of the namespace wins. If there is none the function returns
      // null even with `create` set, which is why callers test the result after creating.
      if (!a->GetPrefix(prefix) || prefix != u"xmlns" || !Same(a->GetValue(), uri)) continue;
      WString name(a->GetLocalName());
      name += u':';
      name += localName;
      // The child goes to the end of the parent, whatever the row order says; validation with
      // ReorderChildrenFlag can sort it later.
      return parent->AppendChild(name.c_str(), XML::XmlElement);
    }
  }
  return nullptr;
}

void ReplaceText(XML::Node* node, const char16_t* text) {
  // All children go, elements as well as text, so this is meant for nodes that hold just a value.
  // A null text is stored as an empty one.
  node->ClearChildren();
  node->AppendText(text ? text : u"");
  node->GetDocument()->MarkModified();
}

// Returns limit + 1 for empty text, a character that is no digit, or a value above the limit, so
// callers test against the limit. With 9999, "0088" gives 88, and "10000" and "12a" both give
// 10000.
uint32_t ParseUnsigned(const char16_t* text, uint32_t limit) {
  if (IsEmpty(text)) return limit + 1;
  uint64_t value = 0;
  for (const char16_t* c = text; *c; ++c) {
    if (*c < u'0' || *c > u'9') return limit + 1;
    value = value * 10 + (*c - u'0');
    // Testing after each digit keeps the value small enough that the next multiplication cannot
    // overflow 64 bits.
    if (value > limit) return limit + 1;
  }
  return static_cast<uint32_t>(value);
}

// Searches a text table from position 1 until it returns null. 0 means empty or not found, so
// entry 0 of a table is never a match.
int32_t IndexOf(const char16_t* (*text)(int32_t), const char16_t* value) {
  if (IsEmpty(value)) return 0;
  for (int32_t i = 1; text(i); ++i)
    if (Same(text(i), value)) return i;
  return 0;
}

// Texts of the numeric kinds: an optional sign, then digits with at most one point.
bool IsNumberText(const char16_t* text) {
  // The text is read without a null test, so callers must rule out null first. "12.", ".5" and
  // "-3.20" pass; "1.2.3", "1e5" and a text with a blank do not.
  if (*text == u'+' || *text == u'-') ++text;
  if (!*text) return false;
  bool point = false;
  for (; *text; ++text) {
    if (*text == u'.') {
      if (point) return false;
      point = true;
    } else if (*text < u'0' || *text > u'9') {
      return false;
    }
  }
  return true;
}

constexpr const char16_t* kProfilePrefix = u"urn:ferd:CrossIndustryDocument:invoice:1p0:";
constexpr const char16_t* kProfileNames[] = {u"basic", u"comfort", u"extended"};
constexpr const char16_t* kInsuranceTax = u"ZF_INSURANCE_TAX";

}  // namespace

// Builds the path from the node upwards by inserting each name in front, with the document root
// left out. An ID below SellerTradeParty ends in "SellerTradeParty\ID", and the root itself gives
// an empty path.
WString ElementPath(const XML::Node* node) {
  if (!node) return WString();
  const XML::Node* root = node->GetDocument() ? node->GetDocument()->GetRoot() : nullptr;
  WString path;
  for (const XML::Node* n = node; n && n != root; n = n->GetParent()) {
    // In a detached tree the root is never met, so the walk stops before the topmost node. The
    // node asked for is always named, even without a parent.
    if (n != node && !n->GetParent()) break;
    const char16_t* local = n->GetLocalName();
    WString part(local ? local : u"");
    if (!path.empty()) part += u'\\';
    path.insert(0, part);
  }
  return path;
}

// Reads as far as the text looks like a number and ignores the rest, so "12.5 EUR" gives 12.5 and
// "abc" gives 0. The point is fixed and no locale plays a part. Strict checking is left to
// IsNumberText.
double ParseDecimalText(const char16_t* text) {
  if (!text) return 0;
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  if (!(*text >= u'0' && *text <= u'9') && *text != u'.') return 0;
  double value = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) value = value * 10 + (*text - u'0');
  if (*text == u'.') {
    double scale = 0.1;
    for (++text; *text >= u'0' && *text <= u'9'; ++text, scale /= 10) value += (*text - u'0') * scale;
  }
  return negative ? -value : value;
}

// Rounds the magnitude half up on an integer scale. For 12.5 with 2 decimals p is 100, scaled is
// 1250.5 and n is 1250, which gives "12" and "50".
WString FormatNumberText(double value, int32_t decimals) {
  // 10 to the power of 18 still fits in 64 bits, which sets the upper bound for the decimals.
  if (!std::isfinite(value) || decimals < 0 || decimals > 18) ThrowEngineError(ErrorInvalidParam);
  uint64_t p = 1;
  for (int32_t i = 0; i < decimals; ++i) p *= 10;
  const double scaled = 0.5 + static_cast<double>(p) * std::fabs(value);
  // Written as a negated comparison, so that anything not below 2^63 is refused before the cast,
  // which is undefined for values out of range.
  if (!(scaled < 9223372036854775808.0)) ThrowEngineError(ErrorInvalidParam);
  const uint64_t n = static_cast<uint64_t>(scaled);
  WString text;
  // The sign depends on the rounded number, so -0.004 with 2 decimals becomes "0.00" and not
  // "-0.00".
  if (n != 0 && value < 0) text += u'-';
  for (char c : std::to_string(n / p)) text += static_cast<char16_t>(c);
  if (decimals > 0) {
    std::string fraction = std::to_string(n % p);
    text += u'.';
    // n % p loses its leading zeros: for 307 and p = 100 the remainder prints as "7" and is padded
    // to "07".
    for (size_t i = fraction.size(); i < static_cast<size_t>(decimals); ++i) text += u'0';
    for (char c : fraction) text += static_cast<char16_t>(c);
  }
  return text;
}

// Year 0 in the result means that the text was no date. Format 102 reads "20240315" as 15 March
// 2024, 610 reads "202403" as 1 March 2024, and 616 reads four digits of year and two of week.
// With any other format, 0 included, the year alone is read and 1 January stays.
DateRecord ParseDateValue(const char16_t* text, PackedCode format) {
  DateRecord date{};
  date.month = 1;
  date.day = 1;
  if (!text) {
    date.year = 0;
    return date;
  }
  size_t at = 0;
  // Moves `at` forward as it reads, so successive calls take successive fields. The terminator is
  // no digit, so a short text stops the read at its end.
  auto digits = [&](int count, int& out) {
    out = 0;
    for (int i = 0; i < count; ++i, ++at) {
      if (text[at] < u'0' || text[at] > u'9') return false;
      out = out * 10 + (text[at] - u'0');
    }
    return true;
  };
  int year = 0;
  if (!digits(4, year)) year = 0;
  date.year = static_cast<uint16_t>(year);
  if (year != 0) {
    int a = 0, b = 0;
    if (format == Code("102")) {
      if (digits(2, a) && digits(2, b)) {
        date.month = static_cast<uint16_t>(a);
        date.day = static_cast<uint16_t>(b);
      } else {
        date.year = 0;
      }
    } else if (format == Code("610")) {
      if (digits(2, a))
        date.month = static_cast<uint16_t>(a);
      else
        date.year = 0;
    } else if (format == Code("616")) {
      if (!digits(2, a) || a < 1 || a > 53 || !SetDateFromWeek(date, a, 4)) date.year = 0;
    }
  }
  // Catches values such as month 13 that the digit reads let through. The weekday is computed for
  // valid dates only.
  if (!IsValidDate(date))
    date.year = 0;
  else
    date.dayOfWeek = DayOfWeek(date);
  return date;
}

// The counterpart of ParseDateValue. An invalid date gives an empty text, and a format other than
// the three tested gives the year alone.
WString FormatDateValue(const DateRecord& date, PackedCode format) {
  if (!IsValidDate(date)) return WString();
  char buffer[16];
  if (format == Code("102")) {
    std::snprintf(buffer, sizeof buffer, "%04u%02u%02u", date.year % 10000u, date.month, date.day);
  } else if (format == Code("610")) {
    std::snprintf(buffer, sizeof buffer, "%04u%02u", date.year % 10000u, date.month);
  } else if (format == Code("616")) {
    // The week may belong to a neighbouring year, so GetISOWeek supplies the year as well: 30
    // December 2024 lies in week 1 of 2025 and becomes "202501".
    uint16_t weekYear = date.year;
    const int32_t week = GetISOWeek(date, weekYear);
    std::snprintf(buffer, sizeof buffer, "%04u%02d", weekYear % 10000u, week);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04u", date.year % 10000u);
  }
  WString text;
  for (const char* c = buffer; *c; ++c) text += static_cast<char16_t>(*c);
  return text;
}

// Returns 0 when the indicator is valid, else a message number. The count takes in nodes of any
// type, so a second child of whatever sort is reported as repeated.
int32_t CheckIndicatorValue(const XML::Node* node) {
  if (node->GetChildCount() > 1) return MessageChildRepeated;
  const XML::Node* indicator = nullptr;
  for (const XML::Node* c = node->GetFirstChild(); c; c = c->GetNextSibling())
    if (c->GetType() == XML::XmlElement && c->IsNamed(kUdtNamespace, u"Indicator")) indicator = c;
  if (!indicator) return MessageChildMissing;
  const char16_t* text = XML::XmlFirstChildText(indicator);
  if (IsEmpty(text)) return MessageBadValue;
  return Same(text, u"true") || Same(text, u"false") || Same(text, u"1") || Same(text, u"0")
             ? 0
             : MessageBadValue;
}

// ---------------------------------------------------------------------------------------------

CElement::CElement(XML::Node* node, CInvoiceStream* stream, const ElementClass* cls)
    : m_node(node), m_stream(stream), m_class(cls), m_variant(cls->variant ? cls->variant(node) : 0) {}

// The object must come from new and must not be touched after this call.
void CElement::Destroy() { delete this; }

// A null stream marks an element that can no longer be used. The other guards begin with this one,
// so such an element gives ErrorInvalidUse before anything else is looked at.
void CElement::RequireLive() const {
  if (!m_stream) ThrowEngineError(ErrorInvalidUse);
}

void CElement::RequireAttached() const {
  RequireLive();
  if (!m_node->GetParent()) ThrowEngineError(ErrorInvalidUse);
}

// The caller passes the outcome of its kind test. A wrong kind is ErrorInvalidParam, in contrast
// to ErrorInvalidUse for a dead or detached element.
void CElement::RequireKind(bool ok) const {
  RequireLive();
  if (!ok) ThrowEngineError(ErrorInvalidParam);
}

bool CElement::IsAttached() const {
  RequireLive();
  return m_node->GetParent() != nullptr;
}

void CElement::Remove() {
  RequireLive();
  // The header and the transaction cannot be taken out. Classes are compared by address, which
  // works because each is one global object.
  if (m_class == &kHeaderClass || m_class == &kTradeTransactionClass) ThrowEngineError(ErrorInvalidUse);
  // Removing a detached element does nothing.
  if (XML::Node* parent = m_node->GetParent()) parent->RemoveChild(m_node);
}

// Tells two failures apart: an unknown name or a row of another kind throws ErrorInvalidParam, and
// a child that exists in the class but not in this variant throws ErrorInvalidUse.
const ChildRow& CElement::FindRow(const char16_t* localName, RowKind kind) const {
  RequireLive();
  for (uint32_t i = 0; i < m_class->rowCount; ++i) {
    const ChildRow& row = m_class->rows[i];
    if (!Same(row.name, localName)) continue;
    const bool fits = kind == RowElement ? (row.kind == RowElement || row.kind == RowDate) : row.kind == kind;
    if (!fits) break;
    // The variant is a bit position: for variant 2 the test is against 1 << 2, which is 4. The
    // access mask is used here, not the one for allowed children, so validation may accept a child
    // that this refuses.
    if (!(row.access & (1u << m_variant))) ThrowEngineError(ErrorInvalidUse);
    return row;
  }
  ThrowEngineError(ErrorInvalidParam);
}

CElement* CElement::GetChild(const char16_t* localName, uint32_t index, bool create) {
  const ChildRow& row = FindRow(localName, RowElement);
  // Dates hang below an element of their own name; those accessors work on a detached element
  // as well, as they only look at its own children.
  if (row.kind == RowDate) {
    // The index picks the outer element, while the DateTimeString inside it is always the first.
    // With `create` both levels are made if missing.
    XML::Node* holder = m_stream->FindChild(m_node, row.name, row.ns, create, index);
    if (!holder) return nullptr;
    XML::Node* text = m_stream->FindChild(holder, u"DateTimeString", NsUdt, create, 0);
    return text ? m_stream->ElementOf(text, &kDateTimeClass) : nullptr;
  }
  RequireAttached();
  XML::Node* child = m_stream->FindChild(m_node, row.name, row.ns, create, index);
  return child ? m_stream->ElementOf(child, row.cls) : nullptr;
}

// A missing element, a missing inner Indicator and any text but "true" or "1" all give false, so
// the result does not show whether the indicator exists.
bool CElement::GetIndicator(const char16_t* localName) {
  const ChildRow& row = FindRow(localName, RowIndicator);
  RequireAttached();
  XML::Node* holder = FindValueChild(m_node, row.name, row.ns, false, 0);
  XML::Node* indicator = holder ? FindValueChild(holder, u"Indicator", NsUdt, false, 0) : nullptr;
  const char16_t* text = indicator ? XML::XmlFirstChildText(indicator) : nullptr;
  return Same(text, u"true") || Same(text, u"1");
}

void CElement::SetIndicator(const char16_t* localName, bool value) {
  const ChildRow& row = FindRow(localName, RowIndicator);
  RequireAttached();
  // A required indicator is always written; an optional one only when its value changes.
  const bool force = row.required != 0;
  if (!force && GetIndicator(localName) == value) return;
  // For an optional indicator only true may create the element. Getting here with false means that
  // it read as true, so it exists already and is rewritten as false.
  XML::Node* holder = FindValueChild(m_node, row.name, row.ns, force || value, 0);
  if (!holder) return;
  XML::Node* indicator = FindValueChild(holder, u"Indicator", NsUdt, true, 0);
  if (indicator) ReplaceText(indicator, value ? u"true" : u"false");
}

PackedCode CElement::GetCode(const char16_t* localName, uint32_t index) {
  const ChildRow& row = FindRow(localName, RowCodeChild);
  RequireAttached();
  XML::Node* child = FindValueChild(m_node, row.name, row.ns, false, index);
  const char16_t* text = child ? XML::XmlFirstChildText(child) : nullptr;
  // The insurance tax has a long text of its own and is represented as code 1, so it must be
  // recognised before the text is packed.
  if (row.list == ListTaxType && Same(text, kInsuranceTax)) return 1;
  const PackedCode code = PackCode(text);
  // Status 2 is the one the accessors accept. The test uses the extended profile whatever the
  // profile of the document, so a code is not hidden because of a lower level.
  return CodeStatus(row.list, code, ProfileExtended) == 2 ? code : 0;
}

void CElement::SetCode(const char16_t* localName, PackedCode code, uint32_t index) {
  const ChildRow& row = FindRow(localName, RowCodeChild);
  // The code is tested before the tree is touched, so a refused one leaves no empty child behind.
  if (code != 0 && CodeStatus(row.list, code, ProfileExtended) != 2) ThrowEngineError(ErrorInvalidParam);
  RequireAttached();
  // Code 0 means remove, so in that case nothing is created and a missing child simply ends the
  // call.
  XML::Node* child = FindValueChild(m_node, row.name, row.ns, code != 0, index);
  if (!child) return;
  if (code == 0) {
    m_node->RemoveChild(child);
    return;
  }
  // Both texts are temporaries that live until the call has finished; their pointers must not be
  // kept any longer.
  ReplaceText(child, row.list == ListTaxType && code == 1 ? WString(kInsuranceTax).c_str()
                                                          : UnpackCode(code).c_str());
}

DateRecord CElement::GetDateText(const char16_t* localName) {
  const ChildRow& row = FindRow(localName, RowDateText);
  RequireAttached();
  XML::Node* child = FindValueChild(m_node, row.name, row.ns, false, 0);
  const char16_t* text = child ? XML::XmlFirstChildText(child) : nullptr;
  // A missing or empty child gives a record of zeros.
  if (IsEmpty(text)) return DateRecord{};
  return ParseDateString(Utf16ToUtf8<AString>(text));
}

void CElement::SetDateText(const char16_t* localName, const DateRecord& date) {
  const ChildRow& row = FindRow(localName, RowDateText);
  RequireAttached();
  XML::Node* child = FindValueChild(m_node, row.name, row.ns, true, 0);
  if (!child) return;
  const AString text = FormatDateString(date, true);
  WString wide;
  // Widens byte by byte, which is right only as long as the formatted date is plain ASCII.
  for (char c : text) wide += static_cast<char16_t>(static_cast<uint8_t>(c));
  ReplaceText(child, wide.c_str());
}

// ---------------------------------------------------------------------------------------------
// Values of the element itself.

void CElement::WriteText(const char16_t* text) {
  RequireAttached();
  ReplaceText(m_node, text);
}

const char16_t* CElement::GetValue() {
  const ElementKind k = m_class->kind;
  RequireKind(k == KindText || k == KindID || k == KindGlobalID || k == KindPaymentMeansID ||
              k == KindTaxID || k == KindShipmentID || k == KindCode);
  RequireAttached();
  return XML::XmlFirstChildText(m_node);
}

void CElement::SetValue(const char16_t* text) {
  const ElementKind k = m_class->kind;
  RequireKind(k == KindText || k == KindID || k == KindGlobalID || k == KindPaymentMeansID ||
              k == KindTaxID || k == KindShipmentID || k == KindCode);
  if (k == KindGlobalID || k == KindTaxID || k == KindShipmentID) {
    // A default scheme is added when none is set or the present one is not recognised: 88, written
    // "0088", for a global ID, FC for a tax ID and number 6 of the shipment schemes. Set the
    // scheme first to have another one.
    if (GetScheme() == 0) SetScheme(k == KindGlobalID ? 88 : k == KindTaxID ? Code("FC") : 6);
  }
  WriteText(text);
}

double CElement::GetNumber() {
  const ElementKind k = m_class->kind;
  RequireKind(k == KindNumeric || k == KindAmount || k == KindQuantity || k == KindMeasuredQuantity);
  RequireAttached();
  return ParseDecimalText(XML::XmlFirstChildText(m_node));
}

void CElement::SetNumber(double value) {
  const ElementKind k = m_class->kind;
  RequireKind(k == KindNumeric || k == KindAmount || k == KindQuantity || k == KindMeasuredQuantity);
  RequireAttached();
  // The text first: a value that cannot be written leaves the element as it was.
  const WString text = FormatNumberText(value, k == KindNumeric || k == KindAmount ? 2 : 4);
  // GetUnit gives 0 for a missing and for an unlisted unit, so an unlisted one is replaced by the
  // default as well.
  if (k != KindNumeric && GetUnit() == 0)
    SetUnit(k == KindAmount ? Code("EUR") : k == KindQuantity ? Code("NE") : Code("C62"));
  WriteText(text.c_str());
}

namespace {
// These two choose the attribute and the code list by kind and must be called with an amount or
// quantity kind; the callers check that beforehand.
const char16_t* UnitAttribute(ElementKind k) { return k == KindAmount ? u"currencyID" : u"unitCode"; }
CodeList UnitList(ElementKind k) {
  return k == KindAmount ? ListCurrency : k == KindQuantity ? ListQuantityUnit : ListMeasureUnit;
}
}  // namespace

// 0 stands for no attribute and for a unit outside the list; ValidateValue tests the attribute
// separately to tell them apart.
PackedCode CElement::GetUnit() {
  const ElementKind k = m_class->kind;
  RequireKind(k == KindAmount || k == KindQuantity || k == KindMeasuredQuantity);
  RequireAttached();
  const PackedCode code = PackCode(m_node->GetAttribute(UnitAttribute(k)));
  return CodeStatus(UnitList(k), code, ProfileExtended) == 2 ? code : 0;
}

void CElement::SetUnit(PackedCode code) {
  const ElementKind k = m_class->kind;
  RequireKind(k == KindAmount || k == KindQuantity || k == KindMeasuredQuantity);
  if (CodeStatus(UnitList(k), code, ProfileExtended) != 2) ThrowEngineError(ErrorInvalidParam);
  RequireAttached();
  m_node->SetAttribute(UnitAttribute(k), UnpackCode(code).c_str());
}

// The number means something different for each kind: 1 to 9999 for a global ID, a packed code for
// a tax ID and a table position for a shipment ID. 0 is common to them and means none or not
// recognised.
uint32_t CElement::GetScheme() {
  const ElementKind k = m_class->kind;
  RequireKind(k == KindGlobalID || k == KindTaxID || k == KindShipmentID);
  RequireAttached();
  const char16_t* scheme = m_node->GetAttribute(u"schemeID");
  if (!scheme) return 0;
  if (k == KindGlobalID) {
    const uint32_t n = ParseUnsigned(scheme, 9999);
    return n <= 9999 ? n : 0;
  }
  if (k == KindTaxID) {
    const PackedCode code = PackCode(scheme);
    return CodeStatus(ListTaxScheme, code, ProfileExtended) == 2 ? code : 0;
  }
  return static_cast<uint32_t>(IndexOf(ShipmentSchemeText, scheme));
}

void CElement::SetScheme(uint32_t scheme) {
  const ElementKind k = m_class->kind;
  RequireKind(k == KindGlobalID || k == KindTaxID || k == KindShipmentID);
  WString text;
  if (k == KindGlobalID) {
    if (scheme < 1 || scheme > 9999) ThrowEngineError(ErrorInvalidParam);
    char buffer[8];
    // The range test above keeps the number to four digits, which fit the buffer. Leading zeros
    // are written, so 88 becomes "0088", and GetScheme reads that back as 88.
    std::snprintf(buffer, sizeof buffer, "%04u", scheme);
    for (const char* c = buffer; *c; ++c) text += static_cast<char16_t>(*c);
  } else if (k == KindTaxID) {
    if (CodeStatus(ListTaxScheme, scheme, ProfileExtended) != 2) ThrowEngineError(ErrorInvalidParam);
    text = UnpackCode(scheme);
  } else {
    // The bound is tested before the cast and the table call, so a large number is refused without
    // a lookup.
    const char16_t* name = scheme <= 6 ? ShipmentSchemeText(static_cast<int32_t>(scheme)) : nullptr;
    if (!name) ThrowEngineError(ErrorInvalidParam);
    text = name;
  }
  RequireAttached();
  m_node->SetAttribute(u"schemeID", text.c_str());
}

namespace {
// The two sets are disjoint. The setter accepts only the set of its own level, while validation
// reports a code from the other set.
bool IsHeaderOnlySubject(PackedCode c) {
  return c == Code("AAJ") || c == Code("AAK") || c == Code("PMT") || c == Code("REG");
}
bool IsLineOnlySubject(PackedCode c) { return c == Code("AAY") || c == Code("PRD") || c == Code("PRF"); }
// The subject code a content code needs: AAJ for EEV, VEV, WEV; AAK for ST1-ST3.
PackedCode SubjectForContent(PackedCode c) {
  if (c == Code("EEV") || c == Code("VEV") || c == Code("WEV")) return Code("AAJ");
  if (c == Code("ST1") || c == Code("ST2") || c == Code("ST3")) return Code("AAK");
  return 0;
}
}  // namespace

uint32_t CElement::GetOwnCode() {
  const ElementKind k = m_class->kind;
  RequireKind(k == KindLanguageID || k == KindTransportCode || k == KindCharacteristicCode ||
              k == KindClassificationCode || k == KindSubjectCode || k == KindContentCode);
  RequireAttached();
  const char16_t* text = XML::XmlFirstChildText(m_node);
  // These two kinds have texts of their own instead of packable codes, so they are looked up in
  // their tables and leave early.
  switch (k) {
    case KindCharacteristicCode:
      return static_cast<uint32_t>(IndexOf(CharacteristicCodeText, text));
    case KindClassificationCode:
      return static_cast<uint32_t>(IndexOf(ClassificationCodeText, text));
    default:
      break;
  }
  const CodeList list = k == KindLanguageID      ? ListLanguage
                        : k == KindTransportCode ? ListTransportMode
                        : k == KindSubjectCode   ? ListSubject
                                                 : ListContent;
  const PackedCode code = PackCode(text);
  return CodeStatus(list, code, ProfileExtended) == 2 ? code : 0;
}

void CElement::SetOwnCode(uint32_t code) {
  const ElementKind k = m_class->kind;
  RequireKind(k == KindLanguageID || k == KindTransportCode || k == KindCharacteristicCode ||
              k == KindClassificationCode || k == KindSubjectCode || k == KindContentCode);
  WString text;
  switch (k) {
    case KindCharacteristicCode:
    case KindClassificationCode: {
      const char16_t* name = code > 64 ? nullptr
                             : k == KindCharacteristicCode
                                 ? CharacteristicCodeText(static_cast<int32_t>(code))
                                 : ClassificationCodeText(static_cast<int32_t>(code));
      if (!name) ThrowEngineError(ErrorInvalidParam);
      text = name;
      break;
    }
    case KindLanguageID:
    case KindTransportCode:
      // Code 0 passes here without a lookup, because further down it removes the element.
      if (code != 0 &&
          CodeStatus(k == KindLanguageID ? ListLanguage : ListTransportMode, code, ProfileExtended) != 2)
        ThrowEngineError(ErrorInvalidParam);
      break;
    case KindSubjectCode:
      if (code != 0) {
        // The variant of a subject code comes from HeaderNoteVariant, so 1 means a note of the
        // header: AAJ is accepted there and AAY only in a line note.
        const bool header = m_variant == 1;
        if (!(header ? IsHeaderOnlySubject(code) : IsLineOnlySubject(code)))
          ThrowEngineError(ErrorInvalidParam);
      }
      break;
    default:  // content codes
      if (code != 0) {
        RequireAttached();
        const PackedCode needed = SubjectForContent(code);
        XML::Node* note = m_node->GetParent();
        XML::Node* subject = m_stream->FindChild(note, u"SubjectCode", NsRam, false, 0);
        if (!subject) ThrowEngineError(ErrorInvalidUse);
        if (!needed) ThrowEngineError(ErrorInvalidParam);
        // The subject has to be in place and right before the content code: ST2 needs AAK, and
        // with AAJ next to it the call throws ErrorInvalidUse. Removing the content code with 0
        // skips these tests.
        if (PackCode(XML::XmlFirstChildText(subject)) != needed) ThrowEngineError(ErrorInvalidUse);
      }
      break;
  }
  RequireAttached();
  // `text` is filled only for the two table kinds, so an empty text with code 0 asks for removal.
  // After that the element is detached, and accessors that need a parent throw.
  if (code == 0 && text.empty()) {
    m_node->GetParent()->RemoveChild(m_node);
    return;
  }
  WriteText(text.empty() ? UnpackCode(code).c_str() : text.c_str());
}

const char16_t* CElement::GetListID() {
  RequireLive();
  const ElementKind k = m_class->kind;
  const bool code = k == KindCode || k == KindTransportCode || k == KindCharacteristicCode ||
                    k == KindClassificationCode || k == KindSubjectCode || k == KindContentCode;
  // Decides which error a wrong kind gives: a detached code element throws ErrorInvalidUse here,
  // an attached one ErrorInvalidParam on the next line.
  if (code) RequireAttached();
  if (k != KindClassificationCode) ThrowEngineError(ErrorInvalidParam);
  return m_node->GetAttribute(u"listID");
}

void CElement::SetListID(const char16_t* text) {
  // Called for its checks alone, as they are the same for reading and writing.
  GetListID();
  if (text)
    m_node->SetAttribute(u"listID", text);
  else
    m_node->RemoveAttribute(u"listID");
}

DateRecord CElement::GetDate() {
  RequireKind(m_class->kind == KindDateTime);
  RequireAttached();
  DateRecord date{};
  const char16_t* text = XML::XmlFirstChildText(m_node);
  if (!IsEmpty(text)) date = ParseDateValue(text, GetFormat());
  // ParseDateValue leaves month and day filled when it fails, so the record is cleared and callers
  // see zeros throughout.
  if (date.year == 0) date = DateRecord{};
  return date;
}

void CElement::SetDate(const DateRecord& date) {
  RequireKind(m_class->kind == KindDateTime);
  RequireAttached();
  // The format has to stand before the text is written, because it decides the form of the text.
  // An existing valid format is kept: with 610, 15 March 2024 is stored as "202403" and the day is
  // lost.
  if (GetFormat() == 0) SetFormat(Code("102"));
  WriteText(FormatDateValue(date, GetFormat()).c_str());
}

PackedCode CElement::GetFormat() {
  RequireKind(m_class->kind == KindDateTime);
  RequireAttached();
  const PackedCode code = PackCode(m_node->GetAttribute(u"format"));
  return CodeStatus(ListDateFormat, code, ProfileExtended) == 2 ? code : 0;
}

void CElement::SetFormat(PackedCode format) {
  RequireKind(m_class->kind == KindDateTime);
  if (CodeStatus(ListDateFormat, format, ProfileExtended) != 2) ThrowEngineError(ErrorInvalidParam);
  RequireAttached();
  m_node->SetAttribute(u"format", UnpackCode(format).c_str());
}

int32_t CElement::GetProfile() {
  RequireKind(m_class->kind == KindProfile);
  RequireAttached();
  const char16_t* text = XML::XmlFirstChildText(m_node);
  if (!text) return 0;
  const size_t prefix = std::char_traits<char16_t>::length(kProfilePrefix);
  // The length is tested first so that the compare stays inside the text. The name after the
  // prefix must then match to its end, so a further suffix gives 0.
  if (std::char_traits<char16_t>::length(text) < prefix ||
      std::char_traits<char16_t>::compare(text, kProfilePrefix, prefix) != 0)
    return 0;
  for (int32_t i = 0; i < 3; ++i)
    if (Same(text + prefix, kProfileNames[i])) return i + 1;
  return 0;
}

void CElement::SetProfile(int32_t level) {
  RequireKind(m_class->kind == KindProfile);
  RequireAttached();
  if (level < 1 || level > 3) ThrowEngineError(ErrorInvalidParam);
  // Setting the level that the text already names does nothing, so the stream is not told either.
  if (GetProfile() == level) return;
  m_stream->SetProfileLevel(level);
  // Levels count from 1 and the names from 0; level 2 writes the prefix followed by "comfort".
  WriteText((WString(kProfilePrefix) + kProfileNames[level - 1]).c_str());
}

// ---------------------------------------------------------------------------------------------
// Validation.

void CElement::Report(bool error, int32_t code, const WString& path) {
  m_stream->Report(error, code, path.c_str());
}

// The result is true whatever is found; problems reach the caller only through the stream's
// Report. Without ValidateContentFlag a value element is left alone.
bool CElement::Validate(uint32_t flags) {
  RequireLive();
  if (m_class->kind == KindAggregate)
    ValidateAggregate(flags);
  else if (flags & ValidateContentFlag)
    ValidateValue(flags);
  return true;
}

void CElement::ValidateAggregate(uint32_t flags) {
  // Sorting does not depend on the content flag or the checked mask, so it also works on variants
  // that are not examined. The start node moves on with each gathered row, and a null one ends the
  // loop.
  if (flags & ReorderChildrenFlag) {
    XML::Node* start = CInvoiceStream::FirstChildToSort(m_node);
    for (uint32_t i = 0; start && i < m_class->rowCount; ++i)
      if (m_class->rows[i].ordered)
        start = m_stream->GatherChildren(m_node, start, m_class->rows[i].name, m_class->rows[i].ns);
  }
  if (!(flags & ValidateContentFlag) || !(m_class->checked & (1u << m_variant))) return;
  RequireAttached();
  for (uint32_t i = 0; i < m_class->rowCount; ++i) {
    // A copy, because the rule below changes `required` and the table is shared by all elements of
    // the class.
    ChildRow row = m_class->rows[i];
    // A characteristic's measure and its value text need each other.
    if (std::strcmp(m_class->name, "ProductCharacteristic") == 0 &&
        (Same(row.name, u"ValueMeasure") || Same(row.name, u"Value"))) {
      const char16_t* other = Same(row.name, u"Value") ? u"ValueMeasure" : u"Value";
      // With a Value present the ValueMeasure row becomes required, and the other way round. If
      // both are missing neither is asked for.
      if (m_stream->FindChild(m_node, other, NsRam, false, 0)) row.required = VAll;
    }
    m_stream->CheckRow(m_node, row, m_variant, flags);
  }
}

void CElement::ValidateValue(uint32_t flags) {
  RequireAttached();
  // Paths are made only for a message.
  struct LazyPath {
    const XML::Node* node;
    WString text;
    bool made = false;
    operator const WString&() {
      // The path is built on first use and kept, so several messages for one element walk the tree
      // once and an element without findings not at all.
      if (!made) text = ElementPath(node), made = true;
      return text;
    }
    WString operator+(const char16_t* tail) { return static_cast<const WString&>(*this) + tail; }
  } path{m_node};
  // Affects only codes that are not recognised: with the flag they are reported as errors, without
  // it as lesser findings. Missing values and wrong attributes are errors in either case.
  const bool codeErrors = (flags & UnknownCodesAreErrors) != 0;
  const char16_t* text = XML::XmlFirstChildText(m_node);
  auto has = [&](const char16_t* attribute) { return m_node->GetAttribute(attribute) != nullptr; };
  auto refuse = [&](const char16_t* attribute) {
    if (has(attribute)) Report(true, MessageAttributeNotAllowed, path + u"@" + attribute);
  };
  auto need = [&](const char16_t* attribute) {
    if (!has(attribute)) Report(true, MessageAttributeMissing, path + u"@" + attribute);
  };
  switch (m_class->kind) {
    case KindText:
      if (IsEmpty(text)) Report(true, MessageEmptyValue, path);
      break;
    case KindID:
      if (IsEmpty(text)) Report(true, MessageEmptyValue, path);
      refuse(u"schemeID");
      refuse(u"schemeAgencyID");
      break;
    case KindGlobalID:
      if (IsEmpty(text)) Report(true, MessageEmptyValue, path);
      need(u"schemeID");
      refuse(u"schemeAgencyID");
      // GetScheme also gives 0 for a missing attribute, so that case is reported twice, as missing
      // and as a bad value.
      if (GetScheme() == 0) Report(codeErrors, MessageBadValue, path + u"@schemeID");
      break;
    case KindPaymentMeansID:
      if (IsEmpty(text)) Report(true, MessageEmptyValue, path);
      refuse(u"schemeID");
      need(u"schemeAgencyID");
      break;
    case KindTaxID:
    case KindShipmentID:
      if (GetScheme() == 0) Report(codeErrors, MessageBadValue, path);
      need(u"schemeID");
      refuse(u"schemeAgencyID");
      break;
    case KindLanguageID:
      if (IsEmpty(text)) Report(true, MessageEmptyValue, path);
      if (GetOwnCode() == 0) Report(codeErrors, MessageBadValue, path);
      refuse(u"schemeID");
      refuse(u"schemeAgencyID");
      break;
    case KindCode:
      if (IsEmpty(text)) Report(true, MessageEmptyValue, path);
      refuse(u"listID");
      refuse(u"listVersionID");
      break;
    case KindTransportCode:
      if (GetOwnCode() == 0) Report(codeErrors, MessageBadValue, path);
      refuse(u"listID");
      refuse(u"listVersionID");
      break;
    case KindCharacteristicCode:
    case KindClassificationCode:
      if (IsEmpty(text))
        Report(true, MessageEmptyValue, path);
      else if (GetOwnCode() == 0)
        Report(codeErrors, MessageBadValue, path);
      if (m_class->kind == KindCharacteristicCode)
        refuse(u"listID");
      else
        need(u"listID");
      refuse(u"listVersionID");
      break;
    case KindSubjectCode: {
      const PackedCode code = PackCode(text);
      if (!IsEmpty(text) && CodeStatus(ListSubject, code, ProfileExtended) != 2)
        Report(codeErrors, MessageBadValue, path);
      else if ((m_variant == 1 && IsLineOnlySubject(code)) || (m_variant == 0 && IsHeaderOnlySubject(code)))
        Report(codeErrors, MessageBadValue, path);
      refuse(u"listID");
      refuse(u"listVersionID");
      break;
    }
    case KindContentCode: {
      if (IsEmpty(text)) {
        Report(true, MessageEmptyValue, path);
      } else {
        const PackedCode code = PackCode(text);
        XML::Node* subject = m_stream->FindChild(m_node->GetParent(), u"SubjectCode", NsRam, false, 0);
        const PackedCode needed = SubjectForContent(code);
        // The content code must be listed and its note must hold the fitting subject: WEV passes
        // next to AAJ and is reported next to AAK or without a subject.
        if (CodeStatus(ListContent, code, ProfileExtended) != 2 || !subject ||
            PackCode(XML::XmlFirstChildText(subject)) != needed)
          Report(codeErrors, MessageBadValue, path);
      }
      refuse(u"listID");
      refuse(u"listVersionID");
      break;
    }
    case KindNumeric:
    case KindAmount:
    case KindQuantity:
    case KindMeasuredQuantity: {
      if (IsEmpty(text))
        Report(true, MessageEmptyValue, path);
      else if (!IsNumberText(text))
        Report(true, MessageBadValue, path);
      // Plain numbers have no unit, so they leave before the attribute tests.
      if (m_class->kind == KindNumeric) break;
      const char16_t* attribute = UnitAttribute(m_class->kind);
      if (!has(attribute))
        Report(true, MessageAttributeMissing, path + u"@" + attribute);
      else if (GetUnit() == 0)
        Report(codeErrors, MessageBadValue, path + u"@" + attribute);
      break;
    }
    case KindDateTime:
      // The chain stops at the first finding. The format must be known before the date is tested,
      // since without one ParseDateValue would read the year alone and accept it.
      if (!has(u"format"))
        Report(true, MessageAttributeMissing, path + u"@format");
      else if (GetFormat() == 0)
        Report(codeErrors, MessageBadValue, path + u"@format");
      else if (GetDate().year == 0)
        Report(true, MessageEmptyValue, path);
      break;
    case KindProfile:
      // The guideline identifier must name one of the three profiles, whatever flag 0x4 says.
      if (GetProfile() == 0) Report(true, MessageBadValue, path);
      break;
    default:
      break;
  }
}

}  // namespace ZUGFeRD
}  // namespace TQ
