#pragma once
// The three property sets of an Office package over their parts: the core properties (title,
// creator, dates), the extended properties the writing application keeps (pages, words,
// heading lists) and the custom properties the user named. Each reads its part's XML tree and
// writes nothing; a set built without a part is empty.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/ooxml/properties.h"

namespace TQ {
namespace OPC {
class XmlPart;
}
namespace XML {
class Document;
class Node;
}  // namespace XML

namespace OOXML {

enum CoreProperty : int32_t {
  CoreUnknown = 0,
  CoreCategory = 1,
  CoreContentStatus = 2,
  CoreCreated = 3,
  CoreCreator = 4,
  CoreDescription = 5,
  CoreIdentifier = 6,
  CoreKeywords = 7,
  CoreLanguage = 8,
  CoreLastModifiedBy = 9,
  CoreLastPrinted = 10,
  CoreModified = 11,
  CoreRevision = 12,
  CoreSubject = 13,
  CoreTitle = 14,
};

enum AppProperty : int32_t {
  AppUnknown = 0,
  AppApplication = 1,
  AppAppVersion = 2,
  AppCharacters = 3,
  AppCharactersWithSpaces = 4,
  AppCompany = 5,
  AppDigSig = 6,
  AppDocSecurity = 7,
  AppHeadingPairs = 8,
  AppHiddenSlides = 9,
  AppHLinks = 10,
  AppHyperlinkBase = 11,
  AppHyperlinksChanged = 12,
  AppLines = 13,
  AppLinksUpToDate = 14,
  AppManager = 15,
  AppMMClips = 16,
  AppNotes = 17,
  AppPages = 18,
  AppParagraphs = 19,
  AppPresentationFormat = 20,
  AppScaleCrop = 21,
  AppSharedDoc = 22,
  AppSlides = 23,
  AppTemplate = 24,
  AppTitlesOfParts = 25,
  AppTotalTime = 26,
  AppWords = 27,
};

// Exact, case-sensitive element local names; other names give the unknown id, whose values are
// strings.
int32_t CorePropertyFromName(const char16_t* localName);
int32_t AppPropertyFromName(const char16_t* localName);
int32_t CorePropertyType(int32_t id);
int32_t AppPropertyType(int32_t id);

// Property parts are a few kilobytes; one past this size is refused before it is parsed.
inline constexpr uint64_t kMaxPropertyPartSize = uint64_t{16} << 20;

// What the three sets share: the part, its tree, and the root's child elements.
class CPropertySet : public IProperties {
 public:
  ~CPropertySet() override;

  XML::Node* GetRoot() const { return m_root; }

 protected:
  // Without a part the set starts from a tree of its own: a "Properties" root in `ns`, with the
  // variant-types prefix when `variantTypes`. A part past kMaxPropertyPartSize raises
  // ErrorInvalidFormat.
  CPropertySet(OPC::XmlPart* part, const char16_t* ns, bool variantTypes);

  ISmartPtr<OPC::XmlPart> m_part;
  XML::Document* m_document = nullptr;
  std::unique_ptr<XML::Document> m_ownDocument;
  XML::Node* m_root = nullptr;
};

// Core and extended properties: one property per child element of the root, in document order.
class CElementPropertySet : public CPropertySet {
 public:
  uint32_t GetCount() override { return static_cast<uint32_t>(m_elements.size()); }
  const char16_t* GetName(uint32_t index) override;
  int32_t GetType(uint32_t index) override;

 protected:
  CElementPropertySet(OPC::XmlPart* part, const char16_t* ns, bool variantTypes,
                      int32_t (*typeOf)(const char16_t*));
  // The first element of that local name whose type is `type` (any type for PropertyNone);
  // null when there is none.
  const XML::Node* Find(const char16_t* name, int32_t type) const;
  // The same, raising ErrorInvalidParam for a null name or no such element.
  const XML::Node* Require(const char16_t* name, int32_t type) const;

  tq_vector<const XML::Node*> m_elements;
  int32_t (*m_typeOf)(const char16_t*);
};

class CCoreSettings final : public CElementPropertySet {
 public:
  explicit CCoreSettings(OPC::XmlPart* part);

  // Any element's text; null for a null name, no element or no text.
  const char16_t* GetString(const char16_t* name) override;
  // No core property is a number: ErrorInvalidParam.
  double GetNumber(const char16_t* name) override;
  // "created", "modified" and "lastPrinted"; others and absent ones raise ErrorInvalidParam.
  DateRecord GetDate(const char16_t* name) override;
  // ErrorInvalidUse.
  bool GetBool(const char16_t* name) override;
  IProperties* GetNested(const char16_t* name) override;
};

class CAppSettings final : public CElementPropertySet {
 public:
  explicit CAppSettings(OPC::XmlPart* part);

  // Any element but a nested one; null for a null name, no element or no text.
  const char16_t* GetString(const char16_t* name) override;
  double GetNumber(const char16_t* name) override;
  // No extended property is a date: ErrorInvalidParam.
  DateRecord GetDate(const char16_t* name) override;
  bool GetBool(const char16_t* name) override;
  // The vector or array of a nested property, built once; null when the element holds none.
  IProperties* GetNested(const char16_t* name) override;

 private:
  tq_map<WString, ISmartPtr<CProperties>> m_nested;
};

class CCustomSettings final : public CPropertySet {
 public:
  explicit CCustomSettings(OPC::XmlPart* part);

  // Properties by name in code-unit order; every one is nested.
  uint32_t GetCount() override;
  const char16_t* GetName(uint32_t index) override;
  int32_t GetType(uint32_t index) override;
  // ErrorInvalidUse: values are read from the nested property.
  const char16_t* GetString(const char16_t* name) override;
  double GetNumber(const char16_t* name) override;
  DateRecord GetDate(const char16_t* name) override;
  bool GetBool(const char16_t* name) override;
  // A null or absent name raises ErrorInvalidParam.
  IProperties* GetNested(const char16_t* name) override;

 private:
  struct Named {
    const char16_t* name;  // in the part's tree
    const XML::Node* element;
    std::unique_ptr<CCustomProperty> property;  // made on first request
  };
  void Read();
  const Named& At(uint32_t index);

  bool m_read = false;
  tq_vector<Named> m_properties;
};

}  // namespace OOXML
}  // namespace TQ
