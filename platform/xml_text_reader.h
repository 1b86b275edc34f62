#pragma once
// A pull parser over XML text: the platform's streaming reader behind a small interface that
// keeps the library's types and errors out of the engine. Nothing here throws; failures come
// back as return values.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace TQ::Platform {

enum class XmlReaderNode : int32_t {
  None = 0,
  Element = 1,
  Text = 3,
  CData = 4,
  ProcessingInstruction = 7,
  Comment = 8,
  DocumentType = 10,
  Whitespace = 13,
  SignificantWhitespace = 14,
  EndElement = 15,
};

// Supplies the bytes of an external DTD or DTD module. It must not throw; false means "none".
class IXmlDtdSource {
 public:
  virtual bool LoadDtd(const char* publicId, const char* systemId, std::string& bytes) noexcept = 0;

 protected:
  ~IXmlDtdSource() = default;
};

// Supplies the text to a reader piece by piece, so that a document of any size is read in the
// same memory. It must not throw.
class IXmlByteSource {
 public:
  // Fills up to `count` bytes; the number filled, 0 at the end, negative on a failure.
  virtual int32_t ReadBytes(uint8_t* buffer, int32_t count) noexcept = 0;

 protected:
  ~IXmlByteSource() = default;
};

// Receives the attributes of an element, namespace declarations first, each as the reader's
// Get functions would give it after a move to the attribute (the value never null). Strings are
// valid during the call.
class IXmlAttributeVisitor {
 public:
  virtual void OnAttribute(const char* prefix, const char* localName, const char* value) = 0;

 protected:
  ~IXmlAttributeVisitor() = default;
};

// Receives the diagnostics of a schema validation: the library's number of each and its text
// (UTF-8). It must not throw.
class IXmlValidityReceiver {
 public:
  virtual void OnValidity(int32_t code, const char* text) noexcept = 0;

 protected:
  ~IXmlValidityReceiver() = default;
};

// W3C XML Schema documents compiled into one grammar, read-only once made, so that any number of
// readers on any threads validate against it at the same time.
class CXmlSchemaSet {
 public:
  // Compiles the schema text `main` (which imports or includes the others by their file names);
  // every other file comes from `files`, and nothing from the file system or the network. The
  // diagnostics of the compilation go to `receiver` (may be null). Null when the library is
  // missing or the schemas do not compile.
  static std::unique_ptr<CXmlSchemaSet> Compile(const std::string& main, IXmlDtdSource* files,
                                                IXmlValidityReceiver* receiver);
  ~CXmlSchemaSet();
  CXmlSchemaSet(const CXmlSchemaSet&) = delete;
  CXmlSchemaSet& operator=(const CXmlSchemaSet&) = delete;

  // Validates `count` bytes of XML text against the grammar without building a tree; every
  // diagnostic goes to `receiver`, the parser's own included. True when the text is valid; false
  // when it is not, is malformed, is over a limit or the library failed (the receiver has been
  // told when the library said why).
  // `readBefore` says a reader of this platform read the same bytes to their end before, so that
  // they are known to stay within its limits.
  bool Validate(const uint8_t* bytes, size_t count, IXmlValidityReceiver* receiver,
                bool readBefore = false) const;

 private:
  friend class CXmlTextReader;
  explicit CXmlSchemaSet(void* schema) : m_schema(schema) {}
  void* m_schema;
};

class CXmlTextReader {
 public:
  CXmlTextReader();
  ~CXmlTextReader();
  CXmlTextReader(const CXmlTextReader&) = delete;
  CXmlTextReader& operator=(const CXmlTextReader&) = delete;

  // Starts on `count` bytes at `bytes`, which must stay valid until the next Open or the
  // destruction. Internal entities are expanded; nothing is fetched from the network, and an
  // external DTD or entity is read only through `dtdSource`, and only when `loadDtd` is set.
  // False when the parser cannot be created.
  bool Open(const uint8_t* bytes, size_t count, bool loadDtd, IXmlDtdSource* dtdSource);
  // The same over text pulled from `source`, which must outlive the reading.
  bool Open(IXmlByteSource* source, bool loadDtd, IXmlDtdSource* dtdSource);
  void Close();

  // Validates the text opened last against `schemas` while it is read, from the next Read on;
  // the diagnostics go to `receiver`, which must outlive the reading. Validity errors do not stop
  // the reading. False when the validation cannot be set up (nothing is validated then).
  bool ValidateWith(const CXmlSchemaSet& schemas, IXmlValidityReceiver* receiver);

  // 1: a node was read; 0: the end of the text; -1: the text is malformed (or over a limit).
  int32_t Read();
  // Read and GetNodeType in one call; `type` is None unless a node was read.
  int32_t Read(XmlReaderNode& type);
  // The parser's error number of the last failure (0 when none).
  int32_t GetLastError() const { return m_lastError; }

  XmlReaderNode GetNodeType();
  // UTF-8, zero-terminated; null when the node has none. Valid until the next move.
  const char* GetPrefix();
  const char* GetLocalName();
  const char* GetValue();
  bool IsEmptyElement();
  bool MoveToFirstAttribute();
  bool MoveToNextAttribute();
  // The names of the element under the reader, as GetPrefix and GetLocalName give them, and its
  // attributes, without moving the reader. Nothing for other nodes.
  void GetElementName(const char*& prefix, const char*& localName);
  void VisitAttributes(IXmlAttributeVisitor& visitor);
  // The identifiers of the document type node under the reader (null when absent).
  const char* GetPublicId();
  const char* GetSystemId();

  static void SetLastErrorFromCallback(void* self, int32_t code) {
    static_cast<CXmlTextReader*>(self)->m_lastError = code;
  }
  static IXmlValidityReceiver* ValidityReceiver(void* self) {
    return static_cast<CXmlTextReader*>(self)->m_validity;
  }
  // Tells the validation, if any, that the text is not well-formed (once).
  static void ReportFatal(void* self, int32_t code, const char* text) {
    auto* reader = static_cast<CXmlTextReader*>(self);
    if (!reader->m_validity || reader->m_fatalReported) return;
    reader->m_fatalReported = true;
    reader->m_validity->OnValidity(code, text ? text : "the text is not well-formed XML");
  }

  // GetLastError after a text refused for costing the parser too much (see the .cpp).
  static constexpr int32_t kOverLimit = -2;
  class CAttributeBudget;
  struct CSourceContext;

 private:
  // Brings a validation context back to its state before a validation that stopped half-way.
  static void ResetContext(void* validation);

  void* m_reader = nullptr;
  // The reading of a text pulled from a source.
  std::unique_ptr<CAttributeBudget> m_budget;
  std::unique_ptr<CSourceContext> m_source;
  IXmlDtdSource* m_dtdSource = nullptr;
  // The validation of the text being read, if any (the library's context and the receiver).
  void* m_validation = nullptr;
  void* m_validationSchema = nullptr;
  // Whether the text was read to its end (Read answered 0).
  bool m_readToEnd = false;
  bool m_fatalReported = false;
  IXmlValidityReceiver* m_validity = nullptr;
  int32_t m_lastError = 0;
};

// `text` (UTF-16) in the character set named `charset`, as the XML declaration names it.
// False when the set is unknown or a character has no code in it (nothing is replaced).
bool EncodeXmlCharset(const char* charset, const char16_t* text, size_t count, std::string& out);

// Which element of a text CanonicalizeXml writes: the first, in document order, whose local name
// and namespace match (either null matches any) and whose "Id" attribute equals `id` (null: any).
struct XmlElementKey {
  const char* namespaceUri = nullptr;
  const char* localName = nullptr;
  const char* id = nullptr;
};

// Canonical XML 1.0 (without comments) of `count` bytes of XML text: the whole document, or with
// `element` the subtree of the element it picks, with the namespaces of its ancestors in scope.
// False when the text is malformed, declares a document type, the element is not found or the
// library is missing.
bool CanonicalizeXml(const uint8_t* bytes, size_t count, const XmlElementKey* element, std::string& out);

}  // namespace TQ::Platform
