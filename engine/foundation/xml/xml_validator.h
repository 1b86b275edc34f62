#pragma once
// Validation of XML text against W3C XML Schema documents with the Xerces-C SAX2 parser, which
// runs in a module of ours loaded on the first validation (platform/modules/xml_schema_module). The
// caller registers one schema location per namespace and a callback that opens schema files and
// receives the diagnostics; the validator builds no tree and gives no verdict: every warning and
// error reaches the callback when the parser finds it. Only validating code includes this header.

#include <cstdint>
#include <deque>
#include <exception>
#include <map>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/xml/xml_reader.h"

namespace TQ {
class IStream;

namespace XML {

// One diagnostic of the parser, valid only during IXmlCallback::OnError.
class IXmlError {
 public:
  // The parser's number of the message (its XML error or validation code).
  virtual int32_t GetCode() const = 0;
  virtual const char16_t* GetText() const = 0;

 protected:
  ~IXmlError() = default;
};

class IXmlCallback {
 public:
  virtual void OnError(IXmlError* error) = 0;
  // The bytes of the schema (or other external entity) named by `systemId`, as written in the
  // referring text; none leaves it unread.
  virtual void ResolveSchema(ISmartPtr<IStream>& stream, const char16_t* systemId) = 0;

 protected:
  ~IXmlCallback() = default;
};

// Init and SetOptions do nothing; Parse validates the text and answers XmlReadEnd; Destroy frees
// the validator. Parse raises the engine error for a parser failure that is no diagnostic
// (ErrorOutOfMemory when the parser runs out of memory or past its budget for one text,
// ErrorOutOfRange for a schema with an occurrence count above kMaxOccurs, ErrorLibrary
// otherwise) and passes on an engine error the callback raised.
class IXmlValidator : public IXmlReader {
 public:
  // Not counted: the callback must outlive the validation. None silences the diagnostics.
  virtual void SetCallback(IXmlCallback* callback) = 0;
  // Sets the schema location of a namespace (the last call for a namespace wins); a missing
  // argument does nothing.
  virtual void AddSchema(const char16_t* uri, const char16_t* location) = 0;
  // Whether the text is also checked against its own document type declaration; off at first:
  // the schemas are what is validated, and a hostile DTD's content models cost the parser
  // exponential work.
  virtual void SetDtdValidation(bool on) = 0;
  // Names the schemas of the next validations: the first validation under a name reads them,
  // later ones reuse them, for the life of the process (until the parser's platform stops). The
  // caller gives one name to one set of schema locations and files; none (the default) reads
  // them for every validation.
  virtual void SetGrammarKey(const char16_t* key) = 0;

 protected:
  ~IXmlValidator() = default;
};

class CXmlValidator final : public IXmlValidator, public CBaseMemObject {
 public:
  class CXmlError;

  // A new validator with no schema and no callback; it holds one use of the parser's platform
  // until Destroy. A module that cannot be loaded or a platform that does not start raises
  // ErrorLibrary.
  static IXmlValidator* Create();

  void Init(Node* root, Node* prolog, Node* epilog, Document* document) override;
  void SetOptions(uint8_t options) override;
  int32_t Parse(const uint8_t* bytes, uint32_t count) override;
  void Destroy() override;
  void SetCallback(IXmlCallback* callback) override { m_callback = callback; }
  void AddSchema(const char16_t* uri, const char16_t* location) override;
  void SetDtdValidation(bool on) override { m_validateDtd = on; }
  void SetGrammarKey(const char16_t* key) override {
    m_grammarKey = key ? key : u"";
    m_hasGrammarKey = key != nullptr;
  }

  // The most entity references one text may expand; more is a fatal diagnostic. The texts
  // validated here (metadata packets, invoices) declare no entities of their own, and every
  // expansion costs the parser a reader of about 160 KB, so the bound is kept low.
  static constexpr uint32_t kEntityExpansionLimit = 100;
  // The parser's memory for one text, schemas and content models included.
  static constexpr uint64_t kParserMemoryBudget = uint64_t{96} << 20;
  // The largest minOccurs or maxOccurs a schema may give (as common validators allow).
  static constexpr uint64_t kMaxOccurs = 5000;

 private:
  struct CCalls;
  CXmlValidator() = default;
  ~CXmlValidator() = default;

  IXmlCallback* m_callback = nullptr;
  bool m_validateDtd = false;
  bool m_hasGrammarKey = false;
  WString m_grammarKey;
  std::map<WString, WString, std::less<WString>, tq_allocator<std::pair<const WString, WString>>> m_schemas;
  // While a parse runs: the bytes of the schemas read so far (in a deque, so that they never move)
  // and the exception of a failed callback, which stopped the parse.
  std::deque<AString, tq_allocator<AString>> m_schemaBytes;
  std::exception_ptr m_callbackFailure;
};

// A validator kept for the life of a thread: starting and stopping the parser's platform for each
// text would cost more than its validation. Each kind of text keeps its own (a thread_local of the
// validating code), so that the schemas one registers never reach another's.
class CKeptValidator {
 public:
  CKeptValidator() = default;
  CKeptValidator(const CKeptValidator&) = delete;
  CKeptValidator& operator=(const CKeptValidator&) = delete;
  ~CKeptValidator() {
    if (m_validator) m_validator->Destroy();
  }

  // The validator, made on the first call; none while it cannot be made (a later call tries again).
  IXmlValidator* Get();

 private:
  IXmlValidator* m_validator = nullptr;
};

// Gives a validator its callback until the end of the scope, when it clears it again.
class CCallbackScope {
 public:
  CCallbackScope(IXmlValidator* validator, IXmlCallback* callback) : m_validator(validator) {
    m_validator->SetCallback(callback);
  }
  CCallbackScope(const CCallbackScope&) = delete;
  CCallbackScope& operator=(const CCallbackScope&) = delete;
  ~CCallbackScope() { m_validator->SetCallback(nullptr); }

 private:
  IXmlValidator* m_validator;
};

// Whether the document's prolog or epilog holds a document type declaration (at their top or one
// level down); validating code refuses such texts rather than read their declarations.
bool HasDocumentType(const Document& document);

}  // namespace XML
}  // namespace TQ
