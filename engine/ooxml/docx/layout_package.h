#pragma once
// The parts of a word-processing package as the layouter reads them: the main document found
// through the package relationships, and the parts its own relationships name (styles,
// settings, numbering, theme, headers, footers, pictures, link targets). Every XML part is
// parsed here with the engine's reader; a part larger than the inflation cap or holding a
// document type declaration counts as missing. Targets marked External or written with a
// scheme are never opened: they exist only as link addresses.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;
namespace OPC {
class Package;
}
namespace Content {
class ISharedBitmap;
}
namespace XML {
class Document;
class Node;
}  // namespace XML
namespace OOXML::DOCX {

inline constexpr char16_t kRelationshipBase[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

struct Relationship {
  WString id;
  // The part of the path after the relationships base ("styles", "header", "hyperlink" …), or
  // the whole type for other vocabularies.
  WString type;
  WString target;
  bool external = false;
};

// The relationships of one part, which its relationship ids refer to.
struct PartRelationships {
  AString partName;
  tq_vector<Relationship> list;
  const Relationship* Find(const WString& id) const;
};

class CLayoutPackage {
 public:
  // Parts whose inflated data passes this are refused.
  static constexpr uint64_t kMaxPartBytes = uint64_t{64} << 20;

  explicit CLayoutPackage(OPC::Package* package);
  ~CLayoutPackage();

  // Finds and parses the main document; false without one.
  bool OpenMain();
  XML::Document* GetMainDocument() const { return m_main.get(); }
  const AString& GetMainPartName() const { return m_mainName; }
  OPC::Package* GetPackage() const { return m_package; }

  // The main part's relationship of that id, or null.
  const Relationship* FindById(const WString& id) const { return m_relationships.Find(id); }
  const PartRelationships* GetMainRelationships() const { return &m_relationships; }
  // The relationships of the part a relationship of the main part leads to (headers, footers).
  const PartRelationships* GetRelationshipsOf(const Relationship* relationship);
  // The main part's first relationship of that short type, or null.
  const Relationship* FindByType(const char16_t* type) const;
  // The XML part a relationship of the main part leads to, parsed; null when the relationship
  // is external, has a scheme, or its part is missing, too large or refused. The document
  // belongs to this object.
  XML::Document* OpenXml(const Relationship* relationship);
  // The data of the part a relationship leads to, under the same rules; null otherwise.
  ISmartPtr<IStream> OpenData(const Relationship* relationship);
  ISmartPtr<IStream> OpenData(const PartRelationships* source, const Relationship* relationship);

  // The picture of an image relationship of the main part, decoded once; null when it cannot
  // be read.
  ISmartPtr<Content::ISharedBitmap> GetPicture(const PartRelationships* source, const WString& id);

 private:
  // Parses `name`'s data under the size cap; null when refused.
  std::unique_ptr<XML::Document> ParsePart(const char* name);
  void ReadRelationships(const char* partName, tq_vector<Relationship>& out);
  // The part name of an internal target of `source`, empty when refused.
  AString PartNameOf(const PartRelationships* source, const Relationship* relationship) const;

  OPC::Package* m_package;
  AString m_mainName;
  std::unique_ptr<XML::Document> m_main;
  PartRelationships m_relationships;
  tq_map<AString, std::unique_ptr<PartRelationships>> m_partRelationships;
  tq_map<AString, std::unique_ptr<XML::Document>> m_parts;
  tq_map<WString, ISmartPtr<Content::ISharedBitmap>> m_pictures;
};

// Element walking beside the shared reading helpers: WordprocessingML is matched by local name
// only.
const char16_t* LocalName(const XML::Node* node);
bool IsElement(const XML::Node* node, const char16_t* local);
XML::Node* FirstElement(const XML::Node* parent);
XML::Node* NextElement(const XML::Node* node);
// The attribute as an integer; `fallback` when missing or malformed.
int64_t AttributeInt(const XML::Node* node, const char16_t* local, int64_t fallback);
// The text content of an element (its text children joined).
WString ElementText(const XML::Node* node);

}  // namespace OOXML::DOCX
}  // namespace TQ
