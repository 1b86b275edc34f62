#pragma once
// The read-only face of an Office package's document properties: every property set (core,
// extended, custom) and every vector or array value answers IProperties. Properties are listed
// by index (name and type) and read by name with a typed getter; custom properties, vectors and
// arrays are nested property objects.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace XML {
class Node;
}

namespace OOXML {

enum PropertyType : int32_t {
  PropertyNone = 0,
  PropertyString = 1,
  PropertyNumber = 2,
  PropertyDate = 3,
  PropertyBool = 4,
  PropertyNested = 10,
};

// The elements of the variant-types namespace, by local name.
enum VariantType : int32_t {
  VariantUnknown = 0,
  VariantVector = 1,
  VariantArray = 2,
  VariantBlob = 3,
  VariantOBlob = 4,
  VariantEmpty = 5,
  VariantNull = 6,
  VariantI1 = 7,
  VariantI2 = 8,
  VariantI4 = 9,
  VariantI8 = 10,
  VariantInt = 11,
  VariantUI1 = 12,
  VariantUI2 = 13,
  VariantUI4 = 14,
  VariantUI8 = 15,
  VariantUInt = 16,
  VariantR4 = 17,
  VariantR8 = 18,
  VariantDecimal = 19,
  VariantLPStr = 20,
  VariantLPWStr = 21,
  VariantBStr = 22,
  VariantDate = 23,
  VariantFileTime = 24,
  VariantBool = 25,
  VariantCy = 26,
  VariantError = 27,
  VariantStream = 28,
  VariantOStream = 29,
  VariantStorage = 30,
  VariantOStorage = 31,
  VariantVStream = 32,
  VariantClsid = 33,
  VariantVariant = 34,
};

inline constexpr char16_t kCorePropertiesNamespace[] =
    u"http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
inline constexpr char16_t kExtendedPropertiesNamespace[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
inline constexpr char16_t kCustomPropertiesNamespace[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties";
inline constexpr char16_t kVariantTypesNamespace[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";

class IProperties {
 public:
  // An index at or past the count raises ErrorOutOfRange.
  virtual uint32_t GetCount() = 0;
  virtual const char16_t* GetName(uint32_t index) = 0;
  virtual int32_t GetType(uint32_t index) = 0;
  // Texts and nested objects belong to this object and live as long as it.
  virtual const char16_t* GetString(const char16_t* name) = 0;
  virtual double GetNumber(const char16_t* name) = 0;
  // In the application's zone; a value without a time of day stays on its day.
  virtual DateRecord GetDate(const char16_t* name) = 0;
  virtual bool GetBool(const char16_t* name) = 0;
  virtual IProperties* GetNested(const char16_t* name) = 0;
  virtual ~IProperties() = default;
};

// Exact, case-sensitive; any other name gives VariantUnknown.
int32_t VariantTypeFromName(const char16_t* localName);
// PropertyNone for codes that carry no property value (unknown and "variant").
int32_t PropertyTypeOfVariant(int32_t variantType);

// A number as the C library reads it from the text (leading blanks, decimal or hexadecimal,
// what does not parse reads 0); null text reads 0.
double PropertyNumberOfText(const char16_t* text);
// The boolean words of the schema: "true" and "1" are true, "false" and "0" false; any other
// text, and none, gives `other`.
bool PropertyBoolOfText(const char16_t* text, bool other);

class CProperties;

// One typed value: a scalar's text, or the nested object of a vector or array.
struct PropertyValue {
  int32_t variantType = VariantUnknown;
  ISmartPtr<IStr> text;
  ISmartPtr<CProperties> nested;
};

// Keyed values kept in code-unit order of their keys; the first of two equal keys stays.
class CPropertyEntries {
 public:
  struct Entry {
    WString key;
    PropertyValue value;
  };

  void Add(WString key, PropertyValue value);
  // Sorts once all entries are in.
  void Seal();
  uint32_t GetCount() const { return static_cast<uint32_t>(m_entries.size()); }
  // ErrorOutOfRange past the count.
  const Entry& At(uint32_t index) const;
  // A null or absent key raises ErrorInvalidParam.
  const Entry& Find(const char16_t* key) const;

 private:
  tq_vector<Entry> m_entries;
};

// The values of one vector or array element (and the empty object for any other element).
class CProperties final : public IProperties, public CRefCounter<IRefObject> {
 public:
  // `depth` counts the vectors and arrays around this one.
  explicit CProperties(const XML::Node* element, uint32_t depth = 0);

  // The counted object's kind, beside the type of a value.
  using CRefCounter<IRefObject>::GetType;

  uint32_t GetCount() override { return m_entries.GetCount(); }
  const char16_t* GetName(uint32_t index) override { return m_entries.At(index).key.c_str(); }
  int32_t GetType(uint32_t index) override;
  const char16_t* GetString(const char16_t* name) override;
  double GetNumber(const char16_t* name) override;
  DateRecord GetDate(const char16_t* name) override;
  bool GetBool(const char16_t* name) override;
  IProperties* GetNested(const char16_t* name) override;

  int32_t GetBaseType() const { return m_baseType; }
  uint32_t GetElementCount() const { return m_elementCount; }

  // The value record of one element: its code and text, or the object a vector or array
  // makes; a "variant" stands for the element it wraps.
  static PropertyValue ReadValue(const XML::Node* element, uint32_t depth);

 private:
  ~CProperties() override = default;
  const PropertyValue& Typed(const char16_t* key, int32_t type);

  int32_t m_baseType = VariantUnknown;
  uint32_t m_elementCount = 0;
  CPropertyEntries m_entries;
};

// One custom property: the values of its element, keyed by local name and position
// ("lpwstr0").
class CCustomProperty final : public IProperties {
 public:
  CCustomProperty(const char16_t* name, const XML::Node* element);
  ~CCustomProperty() override = default;

  uint32_t GetCount() override { return m_entries.GetCount(); }
  const char16_t* GetName(uint32_t index) override { return m_entries.At(index).key.c_str(); }
  int32_t GetType(uint32_t index) override;
  const char16_t* GetString(const char16_t* name) override;
  double GetNumber(const char16_t* name) override;
  DateRecord GetDate(const char16_t* name) override;
  bool GetBool(const char16_t* name) override;
  IProperties* GetNested(const char16_t* name) override;

  const WString& GetPropertyName() const { return m_name; }

 private:
  const PropertyValue& Typed(const char16_t* key, int32_t type);

  WString m_name;
  CPropertyEntries m_entries;
};

}  // namespace OOXML
}  // namespace TQ
