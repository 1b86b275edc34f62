#pragma once
// Fills a document's tree from XML text through the platform's pull parser.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/xml/xml_reader.h"

namespace TQ {
class IStream;
namespace Platform {
class CXmlTextReader;
class CXmlSchemaSet;
class IXmlValidityReceiver;
}  // namespace Platform

namespace XML {

class Attribute;

// Answers the parser's requests for the MathML DTD and its modules from the resource package.
class XmlResolver {
 public:
  // Finds a resource of a package ("pdf-orvane.pds") by its path; null when absent.
  using PackageLookup = ISmartPtr<IStream> (*)(const char16_t* package, const char16_t* path);

  explicit XmlResolver(uint8_t options) : m_options(options) {}
  // The package path of a DTD file for the MathML version in the options; false for none.
  bool MapPath(const char* publicId, const char* systemId, WString& path) const;
  // The bytes of the DTD file; false when the options ask for no MathML or the package lacks it.
  bool Resolve(const char* publicId, const char* systemId, std::string& bytes) const;

  // The application object installs its package lookup here when it is made; null uninstalls
  // it, and nothing is resolved then.
  static void SetPackageLookup(PackageLookup lookup);

 private:
  uint8_t m_options;
};

class CXMLLiteReader final : public IXmlReader {
 public:
  CXMLLiteReader();
  void Init(Node* root, Node* prolog, Node* epilog, Document* document) override;
  void SetOptions(uint8_t options) override { m_options = options; }
  int32_t Parse(const uint8_t* bytes, uint32_t count) override;
  void Destroy() override;
  // The next Parse also validates its text against `schemas`, telling `receiver` (both must
  // outlive it); a validation that cannot be set up is told to the receiver as code 0.
  void ValidateNext(const Platform::CXmlSchemaSet* schemas, Platform::IXmlValidityReceiver* receiver) {
    m_schemas = schemas;
    m_validity = receiver;
  }

 private:
  ~CXMLLiteReader();
  const char16_t* QualifiedName();
  const char16_t* QualifiedName(const char* prefix, const char* local);
  const char16_t* Value();
  void GrowNames();
  Attribute* ReadAttributes();
  Attribute* InDocumentOrder(const char16_t* name, Attribute* head, uint64_t element);
  void AddDeclaration(const uint8_t* bytes, uint32_t count);
  Node* Container(bool elementSeen) const;

  Document* m_document = nullptr;
  Node* m_root = nullptr;
  Node* m_prolog = nullptr;
  Node* m_epilog = nullptr;
  std::vector<Node*, tq_allocator<Node*>> m_stack;
  // The names of one parse, each stored once in the document: slots of an open-addressed table
  // keyed by the UTF-8 qualified name, whose bytes are kept in the pool.
  struct NameSlot {
    uint32_t hash = 0;
    uint32_t length = 0;
    size_t key = 0;
    const char16_t* name = nullptr;
  };
  std::vector<NameSlot, tq_allocator<NameSlot>> m_names;
  std::vector<char, tq_allocator<char>> m_namePool;
  uint32_t m_nameCount = 0;
  // The text of the parse, scanned for start tags only when the parser's attribute order must
  // be checked against the text (it gives namespace declarations first).
  const uint8_t* m_text = nullptr;
  size_t m_textSize = 0;
  size_t m_scanAt = 0;
  uint64_t m_tagsScanned = 0;
  bool m_scanUsable = false;
  Platform::CXmlTextReader* m_reader = nullptr;
  const Platform::CXmlSchemaSet* m_schemas = nullptr;
  Platform::IXmlValidityReceiver* m_validity = nullptr;
  bool m_headerOnly = false;
  uint8_t m_options = 0;
};

}  // namespace XML
}  // namespace TQ
