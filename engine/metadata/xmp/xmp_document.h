#pragma once
// One XMP metadata packet (an x:xmpmeta element holding one rdf:RDF, between xpacket
// processing instructions) as an engine XML tree. It parses a packet from a stream or text,
// writes it back, starts an empty one, and hands out one scheme object per namespace through
// which properties are read and written. Packets come from files: they go through the engine's
// XML reader, which loads nothing from outside and keeps the parser's limits, and a packet
// larger than kMaxPacketSize is refused. Validation reads schema files only from the "xmp/"
// folders of the resource package; a packet with a document type declaration never validates.

#include <cstdint>
#include <map>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/xml/xml_schema_set.h"

namespace TQ {
class IStream;
class ISequentialStream;
namespace XML {
class Document;
class Node;
}  // namespace XML

namespace XMP {

class IScheme;
class ICustomScheme;
class CCustomScheme;

// Results of Load and LoadString.
enum LoadResult : int32_t {
  LoadNoRoot = 1,
  LoadNotXmpMeta = 2,
  LoadBadStructure = 3,
  LoadInvalid = 4,
  LoadDone = 5,
};

// Validation levels of Load and LoadString: none, the PDF/A-1 schemas, the PDF/A-3 schemas;
// any other level validates with the plain PDF schemas.
enum ValidationLevel : int32_t {
  ValidateNone = 1,
  ValidatePdfA1 = 11,
  ValidatePdfA3 = 13,
};

class IDocument : public IRefObject {
 public:
  // Level 1 loads without validation; 11 and 13 validate against the PDF/A-1 and PDF/A-3 schema
  // files of the resource package, any other level against the plain ones. A failed load of any
  // kind, also one that raises, leaves the document without a packet.
  virtual int32_t Load(IStream* stream, int32_t level) = 0;
  virtual int32_t LoadString(const char16_t* text, int32_t level) = 0;
  // The bytes the target grew by; 0 without a packet.
  virtual uint64_t Save(ISequentialStream* target) = 0;
  // Null without a packet.
  virtual ISmartPtr<IStr> SaveString() = 0;
  // The scheme of an id, with a reference; null for unknown ids and without a packet.
  virtual ISmartPtr<IScheme> GetScheme(int32_t id) = 0;
  // Borrowed. Without a packet ErrorInvalidUse; a null, empty or known URI ErrorInvalidParam.
  virtual ICustomScheme* GetCustomScheme(const char16_t* uri) = 0;
  // The custom schemes in URI order, borrowed; one that is not listed raises ErrorInvalidParam.
  virtual ICustomScheme* NextCustomScheme(ICustomScheme* previous) = 0;
  // Starts an empty packet.
  virtual void CreateNew() = 0;

 protected:
  ~IDocument() = default;
};

class CDocument final : public CRefCounter<IDocument>, public XML::IXmlCallback {
 public:
  static constexpr int32_t kKind = 51;
  static constexpr uint64_t kMaxPacketSize = 64ull << 20;

  CDocument();

  int32_t GetType() const override { return kKind; }
  int32_t Load(IStream* stream, int32_t level) override;
  int32_t LoadString(const char16_t* text, int32_t level) override;
  uint64_t Save(ISequentialStream* target) override;
  ISmartPtr<IStr> SaveString() override;
  ISmartPtr<IScheme> GetScheme(int32_t id) override;
  ICustomScheme* GetCustomScheme(const char16_t* uri) override;
  ICustomScheme* NextCustomScheme(ICustomScheme* previous) override;
  void CreateNew() override;

  // Validator messages make the packet invalid.
  void OnError(XML::IXmlError* error) override;
  // The schema file of the current validation's folder; names with a path, a ".." or a scheme
  // (hints in the packet, entities) get none.
  void ResolveSchema(ISmartPtr<IStream>& stream, const char16_t* systemId) override;
  // The compiled schemas of a level's folder (which becomes the current one).
  std::shared_ptr<const XML::CSchemaSet> Schemas(int32_t level);
  // Whether the packet just parsed with schemas passed them.
  bool Validated() const;

  // GetScheme without the added reference; the scheme lives while the packet does.
  IScheme* GetSchemeBorrowed(int32_t id);
  // The packet's rdf:RDF element, or null without a packet.
  XML::Node* GetRdf() const;
  bool HasPacket() const { return m_packet != nullptr; }

 private:
  ~CDocument() override;

  int32_t LoadBytes(const uint8_t* bytes, size_t count, int32_t level);
  // Also validates the text when `schemas` are given (m_valid tells).
  int32_t Parse(const uint8_t* bytes, size_t count, const XML::CSchemaSet* schemas);
  void DropPacket();
  // A fresh liveness flag for the objects of a new packet tree.
  void NewTree();

  const std::map<WString, WString>& m_knownNamespaces;
  WString m_schemaFolder;
  std::unique_ptr<XML::Document> m_packet;
  bool m_valid = false;
  std::map<int32_t, ISmartPtr<IScheme>> m_schemes;
  std::map<WString, ISmartPtr<CCustomScheme>> m_customSchemes;
  // Cleared when the current tree is replaced or dropped; its objects hold it.
  std::shared_ptr<bool> m_live;
};

}  // namespace XMP
}  // namespace TQ
