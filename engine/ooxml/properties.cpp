/*
 * Turns the variant-typed elements of document properties into keyed values and answers typed
 * reads of them. ReadValue makes one value of an element: a scalar keeps its text, while a vector
 * or array becomes a CProperties whose constructor calls ReadValue again for its children. Both
 * constructors add their entries and then seal them, which the binary search in Find depends on.
 * Each getter passes through Typed, which finds the key and checks the type, and only then
 * converts the stored text, so a malformed number or date goes unnoticed until it is read.
 */
#include "engine/ooxml/properties.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/ooxml/property_date.h"

namespace TQ::OOXML {

namespace {

// The position plus one is the VariantType code, so the order must follow the enum: "vector" at 0
// gives 1 and "lpstr" at 19 gives 20.
constexpr const char16_t* kVariantNames[] = {
    u"vector",  u"array",   u"blob",    u"oblob",    u"empty",   u"null",     u"i1",      u"i2", u"i4",
    u"i8",      u"int",     u"ui1",     u"ui2",      u"ui4",     u"ui8",      u"uint",    u"r4", u"r8",
    u"decimal", u"lpstr",   u"lpwstr",  u"bstr",     u"date",    u"filetime", u"bool",    u"cy", u"error",
    u"stream",  u"ostream", u"storage", u"ostorage", u"vstream", u"clsid",    u"variant",
};

// "1,3" or "0x2": decimal integers split by single characters, at most six of them.
uint32_t ReadBounds(const char16_t* text, int64_t* values) {
  // The caller's array must have room for six values. Reading ends at the first place without a
  // digit, so "1, 3" yields only 1: the comma is stepped over as the separator and the blank then
  // stops the loop.
  uint32_t count = 0;
  for (const char16_t* at = text; at && *at && count < 6;) {
    bool negative = false;
    if (*at == u'-') {
      negative = true;
      ++at;
    }
    int64_t value = 0;
    bool digits = false;
    for (; *at >= u'0' && *at <= u'9'; ++at) {
      // Digits are dropped once the value reaches 2^40, which keeps it below 10 * 2^40 and the
      // later subtraction of bounds far from overflow.
      if (value < (int64_t{1} << 40)) value = value * 10 + (*at - u'0');
      digits = true;
    }
    if (!digits) break;
    values[count++] = negative ? -value : value;
    if (!*at) break;
    ++at;
  }
  return count;
}

WString DecimalText(uint32_t value) {
  // Filled from the back; the largest uint32_t has ten digits, so twelve units are enough. The
  // loop body runs before its test so that 0 gives "0" and not an empty text.
  char16_t digits[12];
  char16_t* at = std::end(digits);
  do {
    *--at = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value);
  return WString(at, std::end(digits));
}

double NumberOf(const ISmartPtr<IStr>& text) { return text ? PropertyNumberOfText(text->GetText()) : 0; }

// A custom or vector value is false only when it says so.
bool BoolOf(const ISmartPtr<IStr>& text) {
  return PropertyBoolOfText(text ? text->GetText() : nullptr, true);
}

}  // namespace

double PropertyNumberOfText(const char16_t* text) {
  if (!text) return 0;
  // What the C library reads of the text's ASCII prefix; a number needs no more characters.
  char narrow[128];
  size_t n = 0;
  // One slot stays free for the terminator, so at most 127 characters are taken.
  for (; text[n] && text[n] < 0x80 && n + 1 < sizeof narrow; ++n) narrow[n] = static_cast<char>(text[n]);
  narrow[n] = 0;
  return std::strtod(narrow, nullptr);
}

bool PropertyBoolOfText(const char16_t* text, bool other) {
  if (!text) return other;
  const std::u16string_view value(text);
  if (value == u"true" || value == u"1") return true;
  if (value == u"false" || value == u"0") return false;
  return other;
}

int32_t VariantTypeFromName(const char16_t* localName) {
  if (!localName) return VariantUnknown;
  const std::u16string_view name(localName);
  for (size_t i = 0; i < std::size(kVariantNames); ++i)
    if (name == kVariantNames[i]) return static_cast<int32_t>(i + 1);
  return VariantUnknown;
}

int32_t PropertyTypeOfVariant(int32_t variantType) {
  switch (variantType) {
    case VariantVector:
    case VariantArray:
      return PropertyNested;
    case VariantEmpty:
    case VariantNull:
    case VariantBool:
      return PropertyBool;
    case VariantDate:
    case VariantFileTime:
      return PropertyDate;
    default:
      break;
  }
  // These range tests rely on the enum keeping related codes together. The date, file time and
  // bool codes 23 to 25 were answered by the switch; "variant" (34) lies past the last range and
  // falls through to PropertyNone.
  if (variantType >= VariantI1 && variantType <= VariantDecimal) return PropertyNumber;
  if ((variantType >= VariantBlob && variantType <= VariantOBlob) ||
      (variantType >= VariantLPStr && variantType <= VariantBStr) ||
      (variantType >= VariantCy && variantType <= VariantClsid))
    return PropertyString;
  return PropertyNone;
}

void CPropertyEntries::Add(WString key, PropertyValue value) {
  m_entries.push_back(Entry{std::move(key), std::move(value)});
}

// Must run after the last Add and before any Find. It also fixes what an index means: keys sort as
// text, so "lpstr10" comes before "lpstr2" and At(2) of an eleven-element vector is "lpstr10".
void CPropertyEntries::Seal() {
  // Stable, so that of two equal keys the one read first stays.
  std::stable_sort(m_entries.begin(), m_entries.end(),
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
  m_entries.erase(std::unique(m_entries.begin(), m_entries.end(),
                              [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                  m_entries.end());
}

const CPropertyEntries::Entry& CPropertyEntries::At(uint32_t index) const {
  if (index >= m_entries.size()) ThrowEngineError(ErrorOutOfRange);
  return m_entries[index];
}

const CPropertyEntries::Entry& CPropertyEntries::Find(const char16_t* key) const {
  if (!key) ThrowEngineError(ErrorInvalidParam);
  const std::u16string_view wanted(key);
  auto at =
      std::lower_bound(m_entries.begin(), m_entries.end(), wanted,
                       [](const Entry& e, std::u16string_view k) { return std::u16string_view(e.key) < k; });
  // The search gives the first key not less than the wanted one, which may be the end or a greater
  // key, so both are ruled out.
  if (at == m_entries.end() || std::u16string_view(at->key) != wanted) ThrowEngineError(ErrorInvalidParam);
  return *at;
}

// The element must not be null. A "variant" with no child element, or one still left after eight
// unwrappings, keeps the code VariantVariant, which the typed getters refuse with
// ErrorInvalidFormat.
PropertyValue CProperties::ReadValue(const XML::Node* element, uint32_t depth) {
  // The variants of a heading list wrap one value each; they answer as that value.
  for (uint32_t unwrapped = 0; unwrapped < 8; ++unwrapped) {
    if (VariantTypeFromName(element->GetLocalName()) != VariantVariant) break;
    const XML::Node* inner = XML::XmlFirstChildElement(element);
    if (!inner) break;
    element = inner;
  }
  PropertyValue value;
  value.variantType = VariantTypeFromName(element->GetLocalName());
  // A scalar without text leaves `text` null; GetString then answers null, GetNumber 0, GetDate an
  // empty record and GetBool true.
  if (value.variantType == VariantVector || value.variantType == VariantArray)
    value.nested = MakeRef<CProperties>(element, depth + 1);
  else if (const char16_t* text = XML::XmlFirstChildText(element))
    value.text = CRefString::Create(text);
  return value;
}

CProperties::CProperties(const XML::Node* element, uint32_t depth) {
  if (!element) return;
  const int32_t kind = VariantTypeFromName(element->GetLocalName());
  if (kind != VariantVector && kind != VariantArray) return;
  // The markup reader refuses deeper trees long before this; the bound keeps the recursion
  // finite for trees built in memory.
  if (depth > 256) ThrowEngineError(ErrorInvalidFormat);
  const char16_t* baseName = XML::XmlGetAttributeByLocalName(element, u"baseType");
  m_baseType = VariantTypeFromName(baseName);
  if (kind == VariantVector) {
    const XML::Attribute* sizeAttribute = XML::XmlFindAttributeByLocalName(element, u"size");
    const int32_t size = sizeAttribute ? sizeAttribute->GetInt() : 0;
    // A missing, zero or negative size means no elements, and the loop below then reads no child.
    m_elementCount = size > 0 ? static_cast<uint32_t>(size) : 0;
  } else {
    int64_t lower[6] = {}, upper[6] = {};
    const uint32_t lowerCount = ReadBounds(XML::XmlGetAttributeByLocalName(element, u"lBounds"), lower);
    const uint32_t upperCount = ReadBounds(XML::XmlGetAttributeByLocalName(element, u"uBounds"), upper);
    // Dimensions pair their bounds in order; the elements are the product of their lengths.
    const uint32_t dimensions = std::min(lowerCount, upperCount);
    // Without a complete pair of bounds the array has no elements. Bounds "0,1" and "1,3" give
    // lengths 2 and 3, so 6 elements.
    int64_t count = dimensions ? 1 : 0;
    for (uint32_t i = 0; i < dimensions; ++i) {
      const int64_t length = upper[i] - lower[i] + 1;
      // Both factors are held to 2^30, so the product is at most 2^60 and fits. A dimension with
      // no length makes the count 0, and it stays 0 through the remaining dimensions.
      count = length > 0 ? std::min<int64_t>(count * std::min<int64_t>(length, 1 << 30), 1 << 30) : 0;
    }
    m_elementCount = static_cast<uint32_t>(count);
  }
  // Keys take the declared base type and not the child's own name: "lpstr0", "lpstr1", or just "0"
  // without a base type. The declared count only limits the loop, so GetElementCount may exceed
  // GetCount when there are fewer children.
  const WString prefix = baseName ? WString(baseName) : WString();
  uint32_t index = 0;
  for (const XML::Node* child = XML::XmlFirstChildElement(element); child && index < m_elementCount;
       child = XML::XmlNextSiblingElement(child), ++index)
    m_entries.Add(prefix + DecimalText(index), ReadValue(child, depth));
  m_entries.Seal();
}

int32_t CProperties::GetType(uint32_t index) {
  const CPropertyEntries::Entry& entry = m_entries.At(index);
  // Only a vector or array of variants answers by the element's own type; otherwise the base type
  // speaks for every entry, and a missing or unknown one raises ErrorInvalidFormat.
  const int32_t type =
      PropertyTypeOfVariant(m_baseType == VariantVariant ? entry.value.variantType : m_baseType);
  if (type == PropertyNone) ThrowEngineError(ErrorInvalidFormat);
  return type;
}

// A null or absent key raises ErrorInvalidParam, a value without a usable type ErrorInvalidFormat,
// and a getter of the wrong type ErrorInvalidUse. The reference stays good because entries do not
// change after construction.
const PropertyValue& CProperties::Typed(const char16_t* key, int32_t type) {
  const PropertyValue& value = m_entries.Find(key).value;
  if (value.variantType < VariantVector || value.variantType > VariantClsid)
    ThrowEngineError(ErrorInvalidFormat);
  if (PropertyTypeOfVariant(value.variantType) != type) ThrowEngineError(ErrorInvalidUse);
  return value;
}

const char16_t* CProperties::GetString(const char16_t* name) {
  const PropertyValue& value = Typed(name, PropertyString);
  return value.text ? value.text->GetText() : nullptr;
}

double CProperties::GetNumber(const char16_t* name) { return NumberOf(Typed(name, PropertyNumber).text); }

DateRecord CProperties::GetDate(const char16_t* name) {
  const PropertyValue& value = Typed(name, PropertyDate);
  return value.text ? ParsePropertyDate(value.text->GetText()) : DateRecord{};
}

bool CProperties::GetBool(const char16_t* name) { return BoolOf(Typed(name, PropertyBool).text); }

// Only vector and array codes map to PropertyNested, and those are the values for which ReadValue
// builds an object.
IProperties* CProperties::GetNested(const char16_t* name) { return Typed(name, PropertyNested).nested.Get(); }

CCustomProperty::CCustomProperty(const char16_t* name, const XML::Node* element) : m_name(name ? name : u"") {
  uint32_t index = 0;
  for (const XML::Node* child = XML::XmlFirstChildElement(element); child;
       child = XML::XmlNextSiblingElement(child), ++index) {
    const char16_t* local = child->GetLocalName();
    // The key uses the name before unwrapping, so a variant around an lpwstr is "variant0" yet
    // reads as a string. The position counts all child elements: an i4 after an lpwstr is "i41",
    // and sorting then puts it at index 0.
    m_entries.Add(WString(local ? local : u"") + DecimalText(index), CProperties::ReadValue(child, 0));
  }
  m_entries.Seal();
}

int32_t CCustomProperty::GetType(uint32_t index) {
  const int32_t type = PropertyTypeOfVariant(m_entries.At(index).value.variantType);
  if (type == PropertyNone) ThrowEngineError(ErrorInvalidFormat);
  return type;
}

const PropertyValue& CCustomProperty::Typed(const char16_t* key, int32_t type) {
  const PropertyValue& value = m_entries.Find(key).value;
  const int32_t have = PropertyTypeOfVariant(value.variantType);
  // Elements of unknown name are still stored and counted; they fail only here or in GetType.
  if (have == PropertyNone) ThrowEngineError(ErrorInvalidFormat);
  if (have != type) ThrowEngineError(ErrorInvalidUse);
  return value;
}

const char16_t* CCustomProperty::GetString(const char16_t* name) {
  const PropertyValue& value = Typed(name, PropertyString);
  return value.text ? value.text->GetText() : nullptr;
}

double CCustomProperty::GetNumber(const char16_t* name) { return NumberOf(Typed(name, PropertyNumber).text); }

DateRecord CCustomProperty::GetDate(const char16_t* name) {
  const PropertyValue& value = Typed(name, PropertyDate);
  return value.text ? ParsePropertyDate(value.text->GetText()) : DateRecord{};
}

bool CCustomProperty::GetBool(const char16_t* name) { return BoolOf(Typed(name, PropertyBool).text); }

IProperties* CCustomProperty::GetNested(const char16_t* name) {
  return Typed(name, PropertyNested).nested.Get();
}

}  // namespace TQ::OOXML
