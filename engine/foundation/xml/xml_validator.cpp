#include "engine/foundation/xml/xml_validator.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"

namespace TQ::XML {

static_assert(std::is_same_v<XMLCh, char16_t>, "Xerces-C must be built with char16_t characters");

namespace {

// Xerces-C counts the uses of its platform, but the count itself is not guarded.
std::mutex& PlatformLock() {
  static std::mutex lock;
  return lock;
}

// A schema is read whole into memory; one that does not fit a transfer is refused.
constexpr uint64_t kMaxSchemaBytes = uint64_t{1} << 31;

// The parser's memory for one text. Content models are built as automata whose size can grow
// exponentially with the model (a DTD of 300 bytes, or nested occurrence counts of a schema, ask
// for gigabytes); past the budget the parser is stopped with its own out-of-memory exception.
class CBudgetedMemory final : public xercesc::MemoryManager {
 public:
  explicit CBudgetedMemory(uint64_t budget) : m_budget(budget) {}
  xercesc::MemoryManager* getExceptionMemoryManager() override {
    return xercesc::XMLPlatformUtils::fgMemoryManager;
  }
  void* allocate(XMLSize_t size) override {
    if (size > m_budget - m_used) throw xercesc::OutOfMemoryException();
    void* block = ::operator new(size + kHeader, std::nothrow);
    if (!block) throw xercesc::OutOfMemoryException();
    *static_cast<XMLSize_t*>(block) = size;
    m_used += size;
    return static_cast<char*>(block) + kHeader;
  }
  void deallocate(void* p) override {
    if (!p) return;
    void* block = static_cast<char*>(p) - kHeader;
    m_used -= *static_cast<XMLSize_t*>(block);
    ::operator delete(block);
  }

 private:
  // Keeps the blocks aligned as the parser expects of any allocator.
  static constexpr size_t kHeader = alignof(std::max_align_t);
  uint64_t m_budget;
  uint64_t m_used = 0;
};

// Whether every minOccurs and maxOccurs of the schema text is at most `limit` ("unbounded" is
// no number and stays allowed).
bool OccurrencesWithin(const AString& text, uint64_t limit) {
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
        if (value > limit) return false;
      }
    }
  }
  return true;
}

}  // namespace

class CXmlValidator::CXmlError final : public IXmlError {
 public:
  CXmlError(int32_t code, const char16_t* text) : m_code(code), m_text(text ? text : u"") {}
  int32_t GetCode() const override { return m_code; }
  const char16_t* GetText() const override { return m_text.c_str(); }

 private:
  int32_t m_code;
  WString m_text;
};

// The SAX2 reader, which also notes the number of the message it is reporting: the handler's
// exception carries only the text and the place.
class CXmlValidator::CReader final : public xercesc::SAX2XMLReaderImpl {
 public:
  explicit CReader(xercesc::MemoryManager* manager) : SAX2XMLReaderImpl(manager) {}

  void error(const unsigned int code, const XMLCh* const domain,
             const xercesc::XMLErrorReporter::ErrTypes type, const XMLCh* const text,
             const XMLCh* const systemId, const XMLCh* const publicId, const XMLFileLoc line,
             const XMLFileLoc column) override {
    m_code = static_cast<int32_t>(code);
    SAX2XMLReaderImpl::error(code, domain, type, text, systemId, publicId, line, column);
  }

  int32_t GetCode() const { return m_code; }

 private:
  int32_t m_code = 0;
};

IXmlValidator* CXmlValidator::Create() {
  {
    std::lock_guard<std::mutex> lock(PlatformLock());
    try {
      xercesc::XMLPlatformUtils::Initialize("en_US");
    } catch (const xercesc::OutOfMemoryException&) {
      ThrowEngineError(ErrorOutOfMemory);
    } catch (const xercesc::XMLException&) {
      ThrowEngineError(ErrorLibrary);
    }
  }
  try {
    return new CXmlValidator();
  } catch (...) {
    std::lock_guard<std::mutex> lock(PlatformLock());
    xercesc::XMLPlatformUtils::Terminate();
    throw;
  }
}

void CXmlValidator::Init(Node*, Node*, Node*, Document*) {}

void CXmlValidator::SetOptions(uint8_t) {}

void CXmlValidator::Destroy() {
  delete this;
  std::lock_guard<std::mutex> lock(PlatformLock());
  xercesc::XMLPlatformUtils::Terminate();
}

void CXmlValidator::AddSchema(const char16_t* uri, const char16_t* location) {
  if (!uri || !location) return;
  m_schemas[WString(uri)] = WString(location);
}

int32_t CXmlValidator::Parse(const uint8_t* bytes, uint32_t count) {
  using xercesc::XMLUni;
  m_callbackFailure = nullptr;
  m_schemaBytes.clear();
  // "URI1 location1 URI2 location2", in the map's (ordinal) order.
  WString locations;
  for (const auto& [uri, location] : m_schemas) {
    if (!locations.empty()) locations.push_back(u' ');
    locations.append(uri).append(u" ").append(location);
  }
  // Xerces-C's own exceptions end here: the engine's caller sees engine errors only.
  EngineErrorCode failure = 0;
  try {
    // Outlives the reader, which gives its memory back on destruction.
    CBudgetedMemory budget(kParserMemoryBudget);
    xercesc::MemoryManager* manager = &budget;
    CReader reader(manager);
    reader.setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    reader.setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, true);
    reader.setFeature(XMLUni::fgSAX2CoreValidation, true);
    // Nothing is fetched by the parser itself (no network, no files): what the callback
    // serves is all it reads besides the text.
    reader.setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader.setFeature(XMLUni::fgXercesDynamic, false);
    // A document type of the text is read (entities, default attributes), but the text is checked
    // against it only when the caller asks.
    reader.setFeature(XMLUni::fgXercesSkipDTDValidation, !m_validateDtd);
    // Bounds entity expansion ("billion laughs") and the size of content models.
    xercesc::SecurityManager security;
    security.setEntityExpansionLimit(kEntityExpansionLimit);
    reader.setProperty(XMLUni::fgXercesSecurityManager, &security);
    reader.setProperty(XMLUni::fgXercesSchemaExternalSchemaLocation,
                       const_cast<char16_t*>(locations.c_str()));
    reader.setContentHandler(this);
    reader.setErrorHandler(this);
    reader.setEntityResolver(this);
    static const XMLCh kNoId[] = {0};
    xercesc::MemBufInputSource source(bytes, count, kNoId, false, manager);
    m_reader = &reader;
    try {
      reader.parse(source);
    } catch (...) {
      m_reader = nullptr;
      throw;
    }
    m_reader = nullptr;
  } catch (const xercesc::OutOfMemoryException&) {
    failure = ErrorOutOfMemory;
  } catch (const std::bad_alloc&) {
    failure = ErrorOutOfMemory;
  } catch (const xercesc::XMLException&) {
    failure = ErrorLibrary;
  } catch (const xercesc::SAXException&) {
    failure = ErrorLibrary;
  }
  m_schemaBytes.clear();
  if (m_callbackFailure) std::rethrow_exception(std::exchange(m_callbackFailure, nullptr));
  if (failure) ThrowEngineError(failure);
  return XmlReadEnd;
}

void CXmlValidator::CallBack(const std::function<void()>& call) {
  try {
    call();
  } catch (...) {
    m_callbackFailure = std::current_exception();
    throw xercesc::SAXException(u"", xercesc::XMLPlatformUtils::fgMemoryManager);
  }
}

void CXmlValidator::Report(const xercesc::SAXParseException& e) {
  if (!m_callback) return;
  CallBack([&] {
    CXmlError diagnostic(m_reader ? m_reader->GetCode() : 0, e.getMessage());
    m_callback->OnError(&diagnostic);
  });
}

void CXmlValidator::warning(const xercesc::SAXParseException& e) { Report(e); }

void CXmlValidator::error(const xercesc::SAXParseException& e) { Report(e); }

void CXmlValidator::fatalError(const xercesc::SAXParseException& e) { Report(e); }

xercesc::InputSource* CXmlValidator::resolveEntity(const XMLCh*, const XMLCh* systemId) {
  if (!m_callback || !systemId) return nullptr;
  const AString* bytes = nullptr;
  CallBack([&] {
    ISmartPtr<IStream> stream;
    m_callback->ResolveSchema(stream, systemId);
    if (!stream) return;
    const uint64_t size = stream->GetSize();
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
    m_schemaBytes.push_back(std::move(data));
    bytes = &m_schemaBytes.back();
  });
  if (!bytes) return nullptr;
  xercesc::MemoryManager* manager = xercesc::XMLPlatformUtils::fgMemoryManager;
  return new (manager) xercesc::MemBufInputSource(reinterpret_cast<const XMLByte*>(bytes->data()),
                                                  bytes->size(), systemId, false, manager);
}

}  // namespace TQ::XML
