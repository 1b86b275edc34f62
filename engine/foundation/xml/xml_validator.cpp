/*
 * Validates texts through a separately loaded parser module and turns that module's callbacks into
 * calls on IXmlCallback. Create starts the module's platform and Destroy stops it, so the two must
 * be paired. The setters collect schemas and options, which Parse packs into one call; during it
 * CCalls delivers diagnostics and fetches schema files. An exception raised there is stored, the
 * module is told to stop, and Parse raises it once the module has returned. HasDocumentType stands
 * apart and inspects a tree that is already loaded.
 */
#include "engine/foundation/xml/xml_validator.h"

#include <cstring>
#include <exception>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "platform/library_loader.h"
#include "platform/modules/xml_schema_module.h"

namespace TQ::XML {

namespace {

// A schema is read whole into memory; one that does not fit a transfer is refused.
constexpr uint64_t kMaxSchemaBytes = uint64_t{1} << 31;

// Whether every minOccurs and maxOccurs of the schema text is at most `limit` ("unbounded" is
// no number and stays allowed).
bool OccurrencesWithin(const AString& text, uint64_t limit) {
  // Searches the raw text for both names. A value such as "unbounded" has no digits, so it counts
  // as 0 and passes.
  for (const char* name : {"maxOccurs", "minOccurs"}) {
    const size_t length = std::strlen(name);
    for (size_t at = text.find(name); at != AString::npos; at = text.find(name, at + length)) {
      size_t i = at + length;
      auto space = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
      };
      space();
      if (i >= text.size() || text[i] != '=') continue;
      ++i;
      space();
      if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) continue;
      ++i;
      space();
      uint64_t value = 0;
      for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        // Leaving at the first excess keeps the value small: for 6000 and a limit of 5000 it runs
        // 6, 60, 600, 6000 and stops there.
        if (value > limit) return false;
      }
    }
  }
  return true;
}

// The pointer types are taken from the module's own declarations, so a changed signature there
// carries over here without linking against the module.
struct SchemaModule {
  decltype(&tq_xml_schema_start) start;
  decltype(&tq_xml_schema_stop) stop;
  decltype(&tq_xml_schema_validate) validate;
};

// The module is loaded on the first validator and stays for the life of the process; null when it
// cannot be loaded.
const SchemaModule* Module() {
  // A static local is initialised once, even with several threads, and a null result is kept too:
  // a module that failed to load is not tried again.
  static const SchemaModule* module = Platform::OpenLibraryTable<SchemaModule>(
      TQ_XML_SCHEMA_MODULE_PATH, "libtq-xmlschema.so", [](void* library, SchemaModule& bound) {
        return Platform::BindSymbol(library, "tq_xml_schema_start", bound.start) &&
               Platform::BindSymbol(library, "tq_xml_schema_stop", bound.stop) &&
               Platform::BindSymbol(library, "tq_xml_schema_validate", bound.validate);
      });
  return module;
}

}  // namespace

// Owns a copy of the module's text, with null stored as an empty string, so GetText has a string
// to return in either case.
class CXmlValidator::CXmlError final : public IXmlError {
 public:
  CXmlError(int32_t code, const char16_t* text) : m_code(code), m_text(text ? text : u"") {}
  int32_t GetCode() const override { return m_code; }
  const char16_t* GetText() const override { return m_text.c_str(); }

 private:
  int32_t m_code;
  WString m_text;
};

IXmlValidator* CXmlValidator::Create() {
  const SchemaModule* module = Module();
  if (!module) ThrowEngineError(ErrorLibrary);
  switch (module->start()) {
    case kTQXmlSchemaDone:
      break;
    case kTQXmlSchemaOutOfMemory:
      ThrowEngineError(ErrorOutOfMemory);
    default:
      ThrowEngineError(ErrorLibrary);
  }
  try {
    return new CXmlValidator();
  } catch (...) {
    // Gives back the start made above; without a validator there would be no Destroy to do it.
    module->stop();
    throw;
  }
}

void CXmlValidator::Init(Node*, Node*, Node*, Document*) {}

void CXmlValidator::SetOptions(uint8_t) {}

// The members are freed while the platform still runs, and after the delete only the free function
// Module is used, nothing of the object.
void CXmlValidator::Destroy() {
  delete this;
  // A validator exists only once the module was loaded.
  Module()->stop();
}

void CXmlValidator::AddSchema(const char16_t* uri, const char16_t* location) {
  if (!uri || !location) return;
  m_schemas[WString(uri)] = WString(location);
}

// The module's callbacks, which run the caller's; an exception the caller raises is kept for
// Parse and stops the parse.
struct CXmlValidator::CCalls {
  // A result of 1 lets the parse go on and 0 stops it. Without a callback the diagnostic is
  // dropped and the parse continues.
  static int Report(void* context, int32_t code, const char16_t* text) {
    auto* self = static_cast<CXmlValidator*>(context);
    if (!self->m_callback) return 1;
    try {
      CXmlError diagnostic(code, text);
      self->m_callback->OnError(&diagnostic);
      return 1;
    } catch (...) {
      self->m_callbackFailure = std::current_exception();
      return 0;
    }
  }

  // Returning 1 with null bytes means the file is left unread, which is no failure of the call; 0
  // is kept for an exception and stops the parse.
  static int Resolve(void* context, const char16_t* systemId, const uint8_t** bytes, uint64_t* count) {
    auto* self = static_cast<CXmlValidator*>(context);
    *bytes = nullptr;
    *count = 0;
    if (!self->m_callback || !systemId) return 1;
    try {
      ISmartPtr<IStream> stream;
      self->m_callback->ResolveSchema(stream, systemId);
      if (!stream) return 1;
      const uint64_t size = stream->GetSize();
      // Thrown only as far as the catch below, which stores it for Parse to raise; the same goes
      // for the occurrence check.
      if (size >= kMaxSchemaBytes) ThrowEngineError(ErrorOutOfMemory);
      AString data(static_cast<size_t>(size), '\0');
      stream->Rewind();
      size_t done = 0;
      while (done < data.size()) {
        const uint32_t read = stream->Read(data.data() + done, static_cast<uint32_t>(data.size() - done));
        if (read == 0) break;
        done += read;
      }
      data.resize(done);
      if (!OccurrencesWithin(data, kMaxOccurs)) ThrowEngineError(ErrorOutOfRange);
      // The module gets a pointer into the stored string, so it is taken after the move, and the
      // string must stay in place until the parse ends.
      self->m_schemaBytes.push_back(std::move(data));
      *bytes = reinterpret_cast<const uint8_t*>(self->m_schemaBytes.back().data());
      *count = self->m_schemaBytes.back().size();
      return 1;
    } catch (...) {
      self->m_callbackFailure = std::current_exception();
      return 0;
    }
  }
};

int32_t CXmlValidator::Parse(const uint8_t* bytes, uint32_t count) {
  // The validator is reused for many texts, so nothing of an earlier parse may remain.
  m_callbackFailure = nullptr;
  m_schemaBytes.clear();
  // "URI1 location1 URI2 location2", in the map's (ordinal) order.
  WString locations;
  for (const auto& [uri, location] : m_schemas) {
    if (!locations.empty()) locations.push_back(u' ');
    locations.append(uri).append(u" ").append(location);
  }
  // The options only point at the location list and the key, so both must live until validate
  // returns. A null key means that the schemas are read afresh.
  const TQXmlSchemaOptions options{locations.c_str(), m_validateDtd ? 1 : 0, kEntityExpansionLimit,
                                   kParserMemoryBudget, m_hasGrammarKey ? m_grammarKey.c_str() : nullptr};
  const TQXmlSchemaCallbacks callbacks{this, &CCalls::Report, &CCalls::Resolve};
  const int result = Module()->validate(bytes, count, &options, &callbacks);
  m_schemaBytes.clear();
  // Tested before the result code, so that the caller gets the exception its callback raised and
  // not a general engine error.
  if (m_callbackFailure) std::rethrow_exception(std::exchange(m_callbackFailure, nullptr));
  if (result == kTQXmlSchemaOutOfMemory) ThrowEngineError(ErrorOutOfMemory);
  if (result != kTQXmlSchemaDone) ThrowEngineError(ErrorLibrary);
  // Also the answer for a text with errors; only the callback learns of those.
  return XmlReadEnd;
}

IXmlValidator* CKeptValidator::Get() {
  if (!m_validator) {
    try {
      m_validator = CXmlValidator::Create();
    } catch (const CException&) {
      // The pointer stays null, so the next call runs Create again. That can help after a failed
      // start, but not after a failed load, which Module remembers. Exceptions other than
      // CException pass through.
      return nullptr;
    }
  }
  return m_validator;
}

bool HasDocumentType(const Document& document) {
  // A missing prolog or epilog is a null list and is simply skipped.
  for (const Node* list : {document.GetProlog(), document.GetEpilog()}) {
    for (const Node* node = list; node; node = node->GetNextSibling()) {
      if (node->GetType() == XmlDocumentType) return true;
      // Looks at direct children only, since the prolog and epilog can be container nodes that
      // hold the declaration one level down.
      for (const Node* child = node->GetFirstChild(); child; child = child->GetNextSibling())
        if (child->GetType() == XmlDocumentType) return true;
    }
  }
  return false;
}

}  // namespace TQ::XML
